#include "toolbox/point_set_planes.h"

#include <cmath>
#include <iostream>

#include "numerics/plane_fit.h"

double resetBlockBox(CPointBlock &block) {
    block.min.resize(3);
    block.max.resize(3);
    for (int c = 0; c < 3; ++c) {
        block.min[c] = 1e10;
        block.max[c] = -1e10;
    }
    for (int k = 0; k < block.indices.count; ++k) {
        const double *p = block.pointData(k);
        for (int c = 0; c < 3; ++c) {
            if (!(p[c] >= block.min[c]))
                block.min[c] = p[c];
            if (p[c] > block.max[c])
                block.max[c] = p[c];
        }
    }
    return norm(vectorDifference(block.max, block.min));
}

bool appendNeighbourhoodPlane(const CPointBlock &neighbourhood, const Vector *anchor,
                              ZQ::Array<CIndexedPlane> &planes) {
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
    const int tenth = n / 10 > 1 ? n / 10 : 1;
    if (i % tenth == 0)
        std::cout << static_cast<int>(static_cast<double>(i) / n * 100.0) << " % done." << std::endl;
}
