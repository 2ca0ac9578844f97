/*
 * Per-point steps of the grid-driven tangent-plane estimators: a bounding-box reset, a plane fit
 * over a neighbourhood with an optional anchor, and progress output.
 */
#include "toolbox/point_set_planes.h"

#include <cmath>
#include <iostream>

#include "numerics/plane_fit.h"

double resetBlockBox(CPointBlock &block) {
    block.computeBoundingBox();
    return norm(vectorDifference(block.max, block.min));
}

bool appendNeighbourhoodPlane(const CPointBlock &neighbourhood, const Vector *anchor,
                              ZQ::Array<CIndexedPlane> &planes) {
    // At least six points are needed for a fit.
    if (neighbourhood.indices.count <= 5)
        return false;
    Vector centroid(3), normal(3);
    fitPlaneToBlock(neighbourhood, centroid, normal);
    CIndexedPlane plane(anchor != nullptr ? *anchor : centroid, normal);
    plane.index = -1;
    planes.append(plane);
    return true;
}

void printPlaneProgress(int i, int n) {
    // For n = 100 every 10th point prints, so i = 30 gives "30 % done."; for n under 20 every
    // point prints.
    const int tenth = n / 10 > 1 ? n / 10 : 1;
    if (i % tenth == 0)
        std::cout << static_cast<int>(static_cast<double>(i) / n * 100.0) << " % done." << std::endl;
}
