#pragma once
// Point clouds and mesh checks shared by the tests of the point-cloud triangulation and the
// retriangulation.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "mesh/flat_mesh.h"
#include "tests/mesh/mesh_test_helpers.h"

namespace cloudtest {

// n points spread evenly over the sphere of the given radius (a Fibonacci spiral).
inline void addSpherePoints(CFlatMesh &mesh, int n, double radius = 1.0)
{
    const double golden = 3.14159265358979323846 * (3.0 - std::sqrt(5.0));
    for (int i = 0; i < n; ++i) {
        const double y = 1.0 - 2.0 * (i + 0.5) / n;
        const double r = std::sqrt(1.0 - y * y);
        const double phi = golden * i;
        meshtest::addPoint(mesh, float(radius * r * std::cos(phi)), float(radius * y),
                           float(radius * r * std::sin(phi)));
    }
}

// The spacing of n evenly spread points on the sphere: the side of the equilateral triangles
// that cover its area.
inline double sphereSpacing(int n, double radius = 1.0)
{
    const double area = 4.0 * 3.14159265358979323846 * radius * radius / n;
    return std::sqrt(2.0 * area / std::sqrt(3.0));
}

// An nx by ny grid of unit spacing near the plane z = 0.5 with small, deterministic height and
// in-plane offsets, so that no four points lie on one circle and no cell is exactly flat.
inline void addNearlyFlatGrid(CFlatMesh &mesh, int nx, int ny)
{
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const int h = (i * 7 + j * 13) % 11;
            const int g = (i * 5 + j * 3) % 7;
            meshtest::addPoint(mesh, float(i + 0.03 * (g - 3)), float(j + 0.02 * (h - 5)), float(0.5 + 0.01 * (h - 5)));
        }
}

// A uniform number in [0, 1) from a counter: the same sequence on every platform.
inline double uniformAt(std::uint64_t i)
{
    std::uint64_t z = i * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return double(z >> 11) / 9007199254740992.0;
}

// n points at random on the sphere of the given radius (uniform by area).
inline void addRandomSpherePoints(CFlatMesh &mesh, int n, double radius = 1.0)
{
    for (int i = 0; i < n; ++i) {
        const double z = 1.0 - 2.0 * uniformAt(2 * std::uint64_t(i));
        const double phi = 2.0 * 3.14159265358979323846 * uniformAt(2 * std::uint64_t(i) + 1);
        const double r = std::sqrt(std::max(0.0, 1.0 - z * z));
        meshtest::addPoint(mesh, float(radius * r * std::cos(phi)), float(radius * r * std::sin(phi)), float(radius * z));
    }
}

// n points at random over the square [0, side]^2, at the heights z = amplitude sin(x) cos(0.7 y).
inline void addRandomSheetPoints(CFlatMesh &mesh, int n, double side, double amplitude)
{
    for (int i = 0; i < n; ++i) {
        const double x = side * uniformAt(2 * std::uint64_t(i) + 7), y = side * uniformAt(2 * std::uint64_t(i) + 8);
        meshtest::addPoint(mesh, float(x), float(y), float(amplitude * std::sin(x) * std::cos(0.7 * y)));
    }
}

// How the polygons use each undirected edge: per edge the directed uses (+1 when the polygon runs
// from the smaller to the larger vertex, -1 otherwise).
inline std::map<std::pair<int, int>, std::vector<int>> edgeUses(const CFlatMesh &mesh)
{
    std::map<std::pair<int, int>, std::vector<int>> uses;
    for (int p = 0; p < mesh.getFacetCount(); ++p) {
        const int n = mesh.getCornerCount(p);
        for (int k = 0; k < n; ++k) {
            const int a = mesh.getCornerIndex(p, k);
            const int b = mesh.getCornerIndex(p, k + 1);
            uses[std::make_pair(std::min(a, b), std::max(a, b))].push_back(a < b ? 1 : -1);
        }
    }
    return uses;
}

// The edges that more than two polygons use (overused), and those that two polygons use the
// same way (sameWay).
inline void countEdgeFaults(const CFlatMesh &mesh, int &overused, int &sameWay)
{
    overused = sameWay = 0;
    for (const auto &edge : edgeUses(mesh)) {
        if (edge.second.size() > 2)
            ++overused;
        else if (edge.second.size() == 2 && edge.second[0] + edge.second[1] != 0)
            ++sameWay;
    }
}

// The number of distinct vertices the polygons use.
inline int usedVertexCount(const CFlatMesh &mesh)
{
    std::vector<char> used(static_cast<size_t>(mesh.getVertexCount()), 0);
    int count = 0;
    for (int p = 0; p < mesh.getFacetCount(); ++p)
        for (int k = 0; k < mesh.getCornerCount(p); ++k) {
            const int v = mesh.getCornerIndex(p, k);
            if (!used[v]) {
                used[v] = 1;
                ++count;
            }
        }
    return count;
}

inline int occurrences(const std::string &text, const std::string &part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

}  // namespace cloudtest
