#pragma once
// Generated meshes and scratch files for the mesh and file-format tests.

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "mesh/flat_mesh.h"
#include "support/test_environment.h"

namespace meshfixture {

// A scratch directory of this test process under /tmp (removed when the process ends) and a path
// in it.
inline std::string scratchPath(const std::string &name)
{
    static const std::string dir = [] {
        static std::string d;
        d = "/tmp/velmora-tests-" + std::to_string(long(getpid()));
        mkdir(d.c_str(), 0700);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(d, ignored);
        });
        return d;
    }();
    return dir + "/" + name;
}

// A file of the data folder.
inline std::string dataPath(const std::string &name) { return std::string(testDataDir()) + "/" + name; }

inline std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

inline int addPoint(Mesh::CBaseMesh &mesh, float x, float y, float z)
{
    CLocalVertex3f v;
    v[0] = x;
    v[1] = y;
    v[2] = z;
    return mesh.addVertex(v);
}

inline int addFace(Mesh::CBaseMesh &mesh, std::vector<int> corners)
{
    return mesh.addPolygon(corners.data(), int(corners.size()));
}

// The icosphere of the given subdivision level around centre with radius r: 20 * 4^level
// triangles, counter-clockwise seen from outside, vertices shared.
inline void buildIcosphere(Mesh::CBaseMesh &mesh, int level, double r = 1.0, double cx = 0.0, double cy = 0.0,
                           double cz = 0.0)
{
    std::vector<std::array<double, 3>> v;
    const double t = (1.0 + std::sqrt(5.0)) / 2.0;
    const double base[12][3] = {{-1, t, 0}, {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                                {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
    auto push = [&v](double x, double y, double z) {
        const double l = std::sqrt(x * x + y * y + z * z);
        v.push_back({x / l, y / l, z / l});
        return int(v.size()) - 1;
    };
    for (auto &b : base)
        push(b[0], b[1], b[2]);
    std::vector<std::array<int, 3>> faces = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                             {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                             {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                             {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    for (int l = 0; l < level; ++l) {
        std::map<std::pair<int, int>, int> middle;
        auto mid = [&](int a, int b) {
            const std::pair<int, int> key(std::min(a, b), std::max(a, b));
            auto it = middle.find(key);
            if (it != middle.end())
                return it->second;
            const int m = push(v[a][0] + v[b][0], v[a][1] + v[b][1], v[a][2] + v[b][2]);
            middle[key] = m;
            return m;
        };
        std::vector<std::array<int, 3>> next;
        for (auto &f : faces) {
            const int a = mid(f[0], f[1]), b = mid(f[1], f[2]), c = mid(f[2], f[0]);
            next.push_back({f[0], a, c});
            next.push_back({f[1], b, a});
            next.push_back({f[2], c, b});
            next.push_back({a, b, c});
        }
        faces.swap(next);
    }
    for (auto &p : v)
        addPoint(mesh, float(cx + r * p[0]), float(cy + r * p[1]), float(cz + r * p[2]));
    for (auto &f : faces)
        addFace(mesh, {f[0], f[1], f[2]});
}

// Every facet as the list of its corner positions, in facet order.
inline std::vector<std::vector<std::array<float, 3>>> facetCorners(const Mesh::CBaseMesh &mesh)
{
    std::vector<std::vector<std::array<float, 3>>> all;
    CLocalVertex3f c;
    for (int f = 0; f < mesh.getFacetCount(); ++f) {
        std::vector<std::array<float, 3>> corners;
        for (int k = 0; k < mesh.getCornerCount(f); ++k) {
            mesh.getCorner(f, k, c);
            corners.push_back({c[0], c[1], c[2]});
        }
        all.push_back(corners);
    }
    return all;
}

// The cross product of a triangle's edges from its first corner, in double: its length is twice
// the triangle's area, its direction the triangle's normal by its corner order.
inline std::array<double, 3> triangleCross(const std::vector<std::array<float, 3>> &corners)
{
    double a[3], b[3];
    for (int c = 0; c < 3; ++c) {
        a[c] = double(corners[1][c]) - corners[0][c];
        b[c] = double(corners[2][c]) - corners[0][c];
    }
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// The longest edge of the mesh's triangles: with it the chord error of a tessellated sphere.
inline double longestTriangleEdge(const Mesh::CBaseMesh &mesh)
{
    double longest = 0.0;
    for (const auto &f : facetCorners(mesh))
        for (int k = 0; k < 3; ++k) {
            double l2 = 0.0;
            for (int c = 0; c < 3; ++c)
                l2 += (f[k][c] - f[(k + 1) % 3][c]) * (f[k][c] - f[(k + 1) % 3][c]);
            longest = std::max(longest, std::sqrt(l2));
        }
    return longest;
}

// Vertex coordinates in index order.
inline std::vector<std::array<float, 3>> vertexList(const Mesh::CBaseMesh &mesh)
{
    std::vector<std::array<float, 3>> all;
    CLocalVertex3f c;
    for (int i = 0; i < mesh.getVertexCount(1); ++i) {
        mesh.getVertex(i, c);
        all.push_back({c[0], c[1], c[2]});
    }
    return all;
}

// Corner indices of every facet.
inline std::vector<std::vector<int>> cornerIndices(const Mesh::CBaseMesh &mesh)
{
    std::vector<std::vector<int>> all;
    for (int f = 0; f < mesh.getFacetCount(); ++f) {
        std::vector<int> c;
        for (int k = 0; k < mesh.getCornerCount(f); ++k)
            c.push_back(mesh.getCornerIndex(f, k));
        all.push_back(c);
    }
    return all;
}

}  // namespace meshfixture
