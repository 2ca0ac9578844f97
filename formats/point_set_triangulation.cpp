/*
 * Triangulates a planar point set with the shared triangulator and maps each triangle back to
 * input-point indices. triangulatePointSet traces the set's boundary first (with 12, and with 7
 * when that yields no boundary) and hands it to triangulatePointSetInside, which uses it as closed
 * segment constraints.
 */
#include "formats/point_set_triangulation.h"

#include <algorithm>
#include <iostream>
#include <vector>

#include "formats/point_set_boundary.h"
#include "toolbox/triangulator.h"

int triangulatePointSetInside(const double *xy, int n, const int *boundary, int b, int *&triangles)
{
    // Cleared first, so every early return leaves a null array.
    triangles = nullptr;
    if (n < 3) return 0;
    TriangulatorIn in;
    in.points.assign(xy, xy + 2 * static_cast<std::size_t>(n));
    // Fewer than three indices make no polygon: no segments are given and the "p" switch is left
    // out.
    if (b > 2)
        for (int k = 0; k < b; ++k) {
            in.segments.push_back(boundary[k]);
            in.segments.push_back(boundary[(k + 1) % b]);
        }
    TriangulatorOut out;
    if (triangulate(b > 2 ? "zp" : "z", in, out) != 0) return 0;
    if (out.numberOfPoints() != n)
        std::cout << "size schanged from " << n << " to " << out.numberOfPoints() << std::endl;

    std::vector<int> kept;
    for (int t = 0; t < out.numberOfTriangles(); ++t) {
        int corners[3];
        bool added = false;
        for (int k = 0; k < 3; ++k) {
            // inputIndex maps output points back to input indices; a negative entry marks a point
            // the triangulator added.
            corners[k] = out.inputIndex[out.triangles[3 * t + k]];
            added = added || corners[k] < 0;
        }
        if (!added) kept.insert(kept.end(), corners, corners + 3);
    }
    // No triangle survived, so triangles stays null.
    if (kept.empty()) return 0;
    triangles = new int[kept.size()];
    std::copy(kept.begin(), kept.end(), triangles);
    return static_cast<int>(kept.size() / 3);
}

int triangulatePointSet(const double *xy, const int &n, int *&triangles)
{
    int *boundary = nullptr;
    int b = boundaryOfPointSet2d(xy, n, boundary, 12);
    // When the second trace also yields nothing, b stays 0 and the convex hull is triangulated.
    if (b == 0) b = boundaryOfPointSet2d(xy, n, boundary, 7);
    const int count = triangulatePointSetInside(xy, n, boundary, b, triangles);
    delete[] boundary;
    return count;
}
