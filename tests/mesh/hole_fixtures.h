#pragma once
// Meshes with holes for the hole filling tests, and the checks that a mesh is closed.

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "mesh/flat_mesh.h"
#include "tests/mesh/mesh_test_helpers.h"

namespace holetest {

// nx by ny unit cells in z = 0, vertex (i, j) at j (nx + 1) + i, each cell split into the
// triangles (a, a+1, c) and (a, c, a+nx+1) with c = a+nx+2, counter-clockwise about +z.
// Triangles named in `skip` (by the index they would have had) are left out.
inline void buildTriangleGrid(CFlatMesh &mesh, int nx, int ny, const std::set<int> &skip = {})
{
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i)
            meshtest::addPoint(mesh, float(i), float(j), 0.0f);
    int t = 0;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const int a = j * (nx + 1) + i, c = a + nx + 2;
            if (!skip.count(t))
                meshtest::addFace(mesh, {a, a + 1, c});
            ++t;
            if (!skip.count(t))
                meshtest::addFace(mesh, {a, c, a + nx + 1});
            ++t;
        }
}

// The index of the first triangle of cell (i, j) in buildTriangleGrid.
inline int cellTriangle(int nx, int i, int j) { return 2 * (j * nx + i); }

// The triangles of the w x h cells from cell (i0, j0) in buildTriangleGrid, added to `skip`.
inline std::set<int> &holeCells(std::set<int> &skip, int nx, int i0, int j0, int w, int h)
{
    for (int j = j0; j < j0 + h; ++j)
        for (int i = i0; i < i0 + w; ++i) {
            skip.insert(cellTriangle(nx, i, j));
            skip.insert(cellTriangle(nx, i, j) + 1);
        }
    return skip;
}

// Directed sides of every polygon: how often each occurs.
inline std::map<std::pair<int, int>, int> directedSides(const CFlatMesh &mesh)
{
    std::map<std::pair<int, int>, int> sides;
    for (int p = 0; p < mesh.getFacetCount(); ++p) {
        const std::vector<int> c = meshtest::cornersOf(mesh, p);
        for (size_t k = 0; k < c.size(); ++k)
            ++sides[{c[k], c[(k + 1) % c.size()]}];
    }
    return sides;
}

// The number of directed sides without their reverse; a side used twice the same way counts as
// a fault too (returned in `twisted`).
inline int openSides(const CFlatMesh &mesh, int *twisted = nullptr)
{
    const auto sides = directedSides(mesh);
    int open = 0, bad = 0;
    for (const auto &s : sides) {
        if (s.second > 1)
            ++bad;
        if (!sides.count({s.first.second, s.first.first}))
            ++open;
    }
    if (twisted)
        *twisted = bad;
    return open;
}

// A sphere of the given radius as a UV mesh of triangles (poles as single vertices), every
// triangle counter-clockwise seen from outside.
inline void buildSphere(CFlatMesh &mesh, double radius, int rings, int segments)
{
    meshtest::addPoint(mesh, 0.0f, 0.0f, float(radius));
    for (int r = 1; r < rings; ++r) {
        const double theta = M_PI * r / rings;
        for (int s = 0; s < segments; ++s) {
            const double phi = 2.0 * M_PI * s / segments;
            meshtest::addPoint(mesh, float(radius * std::sin(theta) * std::cos(phi)),
                               float(radius * std::sin(theta) * std::sin(phi)), float(radius * std::cos(theta)));
        }
    }
    const int south = meshtest::addPoint(mesh, 0.0f, 0.0f, float(-radius));
    auto at = [segments](int r, int s) { return 1 + (r - 1) * segments + (s % segments); };
    for (int s = 0; s < segments; ++s)
        meshtest::addFace(mesh, {0, at(1, s), at(1, s + 1)});
    for (int r = 1; r + 1 < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            meshtest::addFace(mesh, {at(r, s), at(r + 1, s), at(r + 1, s + 1)});
            meshtest::addFace(mesh, {at(r, s), at(r + 1, s + 1), at(r, s + 1)});
        }
    for (int s = 0; s < segments; ++s)
        meshtest::addFace(mesh, {at(rings - 1, s), south, at(rings - 1, s + 1)});
}

// Deletes (without undo) every polygon whose centroid lies within `radius` of the point.
inline int cutHole(CFlatMesh &mesh, const CVertex<float, 3> &centre, double radius)
{
    std::vector<int> cut;
    CVertex<float, 3> c;
    for (int p = 0; p < mesh.getFacetCount(); ++p) {
        mesh.getFacetCentroid(p, c);
        double d = 0.0;
        for (int k = 0; k < 3; ++k)
            d += (c[k] - centre[k]) * (c[k] - centre[k]);
        if (std::sqrt(d) < radius)
            cut.push_back(p);
    }
    mesh.deleteFacets(cut.data(), int(cut.size()), false);
    mesh.buildPolygonEdges();
    return int(cut.size());
}

inline std::vector<std::vector<int>> sortedPolygons(const CFlatMesh &mesh)
{
    std::vector<std::vector<int>> all = meshtest::allCorners(mesh);
    for (auto &c : all)
        std::rotate(c.begin(), std::min_element(c.begin(), c.end()), c.end());
    std::sort(all.begin(), all.end());
    return all;
}

inline std::vector<float> positions(const CFlatMesh &mesh, int count)
{
    std::vector<float> p;
    CVertex<float, 3> v;
    for (int i = 0; i < count; ++i) {
        mesh.getVertex(i, v);
        p.insert(p.end(), {v[0], v[1], v[2]});
    }
    return p;
}

// The polygons and vertex positions of a mesh, to compare with after an undo: the same polygons
// (in any order) and the first vertices back where they were.
struct Snapshot {
    std::vector<std::vector<int>> polygons;
    int vertices;
    std::vector<float> coordinates;

    explicit Snapshot(const CFlatMesh &mesh)
        : polygons(sortedPolygons(mesh)), vertices(mesh.getVertexCount()), coordinates(positions(mesh, vertices))
    {
    }
    void expectRestored(const CFlatMesh &mesh) const
    {
        EXPECT_EQ(sortedPolygons(mesh), polygons);
        const std::vector<float> now = positions(mesh, vertices);
        ASSERT_EQ(now.size(), coordinates.size());
        for (size_t i = 0; i < now.size(); ++i)
            EXPECT_NEAR(now[i], coordinates[i], 1e-5f) << i / 3;
    }
};

}  // namespace holetest
