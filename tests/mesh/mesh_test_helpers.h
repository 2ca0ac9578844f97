#pragma once
// Small mesh builders shared by the mesh tests.

#include <cmath>
#include <string>
#include <vector>

#include "mesh/flat_mesh.h"
#include "support/mesh_fixtures.h"

namespace meshtest {

// The shared builders, so that a file using both namespaces sees one function of each name.
using meshfixture::addFace;
using meshfixture::addPoint;

inline bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

inline std::vector<int> cornersOf(const CFlatMesh &mesh, int polygon)
{
    std::vector<int> c;
    const int n = mesh.getCornerCount(polygon);
    for (int k = 0; k < n; ++k)
        c.push_back(mesh.getCornerIndex(polygon, k));
    return c;
}

inline std::vector<std::vector<int>> allCorners(const CFlatMesh &mesh)
{
    std::vector<std::vector<int>> all;
    for (int p = 0; p < mesh.getFacetCount(); ++p)
        all.push_back(cornersOf(mesh, p));
    return all;
}

// A regular octahedron around the origin with every triangle counter-clockwise seen from outside.
// Vertices: 0 +x, 1 -x, 2 +y, 3 -y, 4 +z, 5 -z.
inline void buildOctahedron(CFlatMesh &mesh)
{
    addPoint(mesh, 1, 0, 0);
    addPoint(mesh, -1, 0, 0);
    addPoint(mesh, 0, 1, 0);
    addPoint(mesh, 0, -1, 0);
    addPoint(mesh, 0, 0, 1);
    addPoint(mesh, 0, 0, -1);
    addFace(mesh, {0, 2, 4});
    addFace(mesh, {2, 1, 4});
    addFace(mesh, {1, 3, 4});
    addFace(mesh, {3, 0, 4});
    addFace(mesh, {2, 0, 5});
    addFace(mesh, {1, 2, 5});
    addFace(mesh, {3, 1, 5});
    addFace(mesh, {0, 3, 5});
}

// A grid of nx by ny unit quads in the plane z = 0, vertex (i, j) at index j (nx + 1) + i, every
// quad counter-clockwise about +z; the quad at (qi, qj) is left out when skip is set.
inline void buildQuadGrid(CFlatMesh &mesh, int nx, int ny, int skipI = -1, int skipJ = -1)
{
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i)
            addPoint(mesh, float(i), float(j), 0.0f);
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            if (i == skipI && j == skipJ)
                continue;
            const int a = j * (nx + 1) + i;
            addFace(mesh, {a, a + 1, a + nx + 2, a + nx + 1});
        }
}

}  // namespace meshtest
