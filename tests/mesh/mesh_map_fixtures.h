#pragma once
// Meshes for the tests of the mesh vertex map: a triangulated sheet with a border whose vertices
// have varied valences, and copies of a mesh renumbered, reordered or reversed.

#include <cmath>
#include <string>
#include <vector>

#include "mesh/flat_mesh.h"
#include "tests/mesh/mesh_test_helpers.h"

namespace mapfixture {

// One function of the name for files that also use the flat mesh tests' helpers.
using meshtest::contains;

// A small deterministic generator (no library shuffle, so every platform draws the same).
struct Lcg {
    unsigned state;
    explicit Lcg(unsigned seed) : state(seed) {}
    unsigned next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
};

// A permutation of 0 .. n - 1 (Fisher-Yates over the generator).
inline std::vector<int> permutation(int n, unsigned seed)
{
    std::vector<int> p(n);
    for (int i = 0; i < n; ++i)
        p[i] = i;
    Lcg g(seed);
    for (int i = n - 1; i > 0; --i) {
        const int j = int(g.next() % unsigned(i + 1));
        std::swap(p[i], p[j]);
    }
    return p;
}

// nx by ny cells of the given spacing over a gentle bump, each cell split into two triangles
// along a diagonal chosen by a generator (so inner valences range over 4 .. 8), counter-clockwise
// about +z; vertex (i, j) at index j (nx + 1) + i. The corner cell at (nx - 1, 0) is cut so that
// the corner vertex (nx, 0) belongs to one triangle only.
inline void buildSheet(CFlatMesh &mesh, int nx, int ny, double spacing = 1.0, unsigned seed = 7)
{
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            const double x = spacing * i, y = spacing * j;
            const double z = 0.1 * spacing * std::sin(0.3 * i) * std::cos(0.2 * j);
            meshtest::addPoint(mesh, float(x), float(y), float(z));
        }
    Lcg g(seed);
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const int a = j * (nx + 1) + i, b = a + 1, c = a + nx + 2, d = a + nx + 1;
            bool slash = (g.next() & 1u) != 0;
            if (i == nx - 1 && j == 0)
                slash = false;  // (b, c, d) and (a, b, d): b lies in one triangle
            if (slash) {
                meshtest::addFace(mesh, {a, b, c});
                meshtest::addFace(mesh, {a, c, d});
            } else {
                meshtest::addFace(mesh, {a, b, d});
                meshtest::addFace(mesh, {b, c, d});
            }
        }
    mesh.computeBoundingBox();
}

// A copy of the mesh: old vertex v becomes vertexOrder[v] (empty: unchanged), polygon k of the
// copy is polygon polygonOrder[k] of the original (empty: all in the same order; a shorter list
// copies only the polygons it names), each polygon's corners
// reversed when asked, every vertex moved by shift.
inline void copyMesh(const CFlatMesh &from, CFlatMesh &to, const std::vector<int> &vertexOrder,
                     const std::vector<int> &polygonOrder, bool reverse, double shiftX = 0.0)
{
    const int nv = from.getVertexCount();
    std::vector<int> where(nv);
    for (int v = 0; v < nv; ++v)
        where[v] = vertexOrder.empty() ? v : vertexOrder[v];
    std::vector<int> oldOf(nv);
    for (int v = 0; v < nv; ++v)
        oldOf[where[v]] = v;
    CLocalVertex3f p;
    for (int v = 0; v < nv; ++v) {
        from.getVertex(oldOf[v], p);
        meshtest::addPoint(to, float(p[0] + shiftX), p[1], p[2]);
    }
    const int np = polygonOrder.empty() ? from.getFacetCount() : int(polygonOrder.size());
    for (int k = 0; k < np; ++k) {
        const int polygon = polygonOrder.empty() ? k : polygonOrder[k];
        const int n = from.getCornerCount(polygon);
        std::vector<int> corners;
        for (int c = 0; c < n; ++c)
            corners.push_back(where[from.getCornerIndex(polygon, reverse ? (n - c) % n : c)]);
        to.addPolygon(corners.data(), n);
    }
    to.computeBoundingBox();
}

}  // namespace mapfixture
