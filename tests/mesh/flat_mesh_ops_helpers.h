#pragma once
// Meshes and helpers for the tests of the flat mesh's smoothing, curvature, offset and rendering.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "mesh/flat_mesh.h"
#include "support/capture_output.h"
#include "tests/mesh/mesh_test_helpers.h"

namespace opstest {

using testsupport::captureStdout;

using meshtest::contains;

// nx by ny quads of the given spacing over z = height(x, y), vertex (i, j) at index j (nx + 1) + i,
// every quad counter-clockwise seen from +z.
inline void buildHeightGrid(CFlatMesh &mesh, int nx, int ny, double spacing,
                            const std::function<double(double, double)> &height)
{
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            const double x = spacing * i, y = spacing * j;
            meshtest::addPoint(mesh, float(x), float(y), float(height(x, y)));
        }
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const int a = j * (nx + 1) + i;
            meshtest::addFace(mesh, {a, a + 1, a + nx + 2, a + nx + 1});
        }
    mesh.computeBoundingBox();
}

inline double flat(double, double) { return 0.0; }

// Vertex 0 at the origin with k neighbours on the unit circle around it, k triangles
// counter-clockwise about +z: vertex 0 is interior with k edge records.
inline void buildFan(CFlatMesh &mesh, int k)
{
    meshtest::addPoint(mesh, 0, 0, 0);
    for (int j = 0; j < k; ++j) {
        const double a = 2.0 * M_PI * j / k;
        meshtest::addPoint(mesh, float(std::cos(a)), float(std::sin(a)), 0.0f);
    }
    for (int j = 0; j < k; ++j)
        meshtest::addFace(mesh, {0, 1 + j, 1 + (j + 1) % k});
}

inline bool isBoundaryVertex(const CFlatMesh &mesh, int v)
{
    const CFlatMesh::MeshVertex &mv = mesh.derivedData.vertexRecords[v];
    for (int e = 0; e < mv.edges.count; ++e)
        if (mv.edges.items[e]->isBoundary())
            return true;
    return false;
}

}  // namespace opstest
