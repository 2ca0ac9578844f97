/*
 * Estimates one tangent plane per point from its grid neighbourhood, printing progress as it goes.
 * Each neighbourhood is created, used and deleted within a single pass of the loop.
 */
#include "mesh/grid_planes.h"

#include <iostream>

#include "toolbox/point_set_planes.h"

void estimatePlanesFromGrid(const CPointBlock &points, ZQ::Array<CIndexedPlane> &planes, const CBlockGrid &grid) {
    const int n = points.indices.count;
    std::cout << "New computing " << n << " Normals" << std::endl;
    const int stored = grid.points != nullptr ? grid.points->n / 3 : 0;
    // Clamping the non-empty cell count to at least 1 keeps the printed average points per cell
    // from dividing by zero.
    const int cells = grid.nonEmptyCells > 1 ? grid.nonEmptyCells : 1;
    std::cout << "pHash->getAverage()=" << double(stored) / cells << std::endl;
    for (int i = 0; i < n; ++i) {
        // The neighbourhood belongs to this loop and is deleted right after its plane is appended.
        CPointBlock *neighbourhood = grid.getNeighbourhood(points.pointView(i), nullptr, 0.95);
        appendNeighbourhoodPlane(*neighbourhood, nullptr, planes);
        delete neighbourhood;
        printPlaneProgress(i, n);
    }
    std::cout << "HLPlanes New now contains:" << planes.count << " values" << std::endl;
}

void estimatePlanes(CPointBlock &points, ZQ::Array<CIndexedPlane> &planes, double x) {
    // Example: a box diagonal of 10 with x = 5 gives a cell size of 1.
    const double cellSize = resetBlockBox(points) / (2.0 * x);
    CCellGrid grid(points, cellSize);
    const int n = points.indices.count;
    std::cout << "computing " << n << " Normals" << std::endl;
    for (int k = 0; k < n; ++k) {
        CPointBlock *neighbourhood = grid.getNeighbourhood(points.indices.items[k], 0.3);
        // Anchors the plane at point k's own coordinates rather than at a centroid.
        const Vector anchor(points.pointData(k), 3);
        appendNeighbourhoodPlane(*neighbourhood, &anchor, planes);
        delete neighbourhood;
        printPlaneProgress(k, n);
    }
    std::cout << "HLPlanes now contains:" << planes.count << " values" << std::endl;
}
