#pragma once
// Generated meshes for the section tests (open cylinders, spheres, a torus, a box, a plate with
// holes, an elliptic height-field patch) and the exact length of a plane section of a mesh.

#include <cmath>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "mesh/edge_vertex.h"
#include "support/mesh_fixtures.h"

namespace sectionfixture {

// Sections leave their merge radius in the process-wide edge-vertex tolerance; a test puts the
// value back so that other tests see the one they expect.
struct MergeToleranceGuard {
    float saved;
    MergeToleranceGuard() : saved(edgeMergeTolerance2) {}
    ~MergeToleranceGuard() { edgeMergeTolerance2 = saved; }
};

// An open cylinder about the axis parallel to z through (cx, cy): `segments` vertices per ring,
// rings at z = 0, 1, ..., rings - 1, every quad split into two triangles. The quads of the last
// `slit` segments are left out, which opens a slit along the cylinder.
inline void addCylinder(Mesh::CBaseMesh &mesh, double radius, int segments, int rings, double cx = 0.0,
                        double cy = 0.0, int slit = 0)
{
    const int base = mesh.getVertexCount();
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const double a = 2.0 * M_PI * s / segments;
            meshfixture::addPoint(mesh, float(cx + radius * std::cos(a)), float(cy + radius * std::sin(a)), float(r));
        }
    for (int r = 0; r + 1 < rings; ++r)
        for (int s = 0; s + slit < segments; ++s) {
            const int a = base + r * segments + s, b = base + r * segments + (s + 1) % segments;
            meshfixture::addFace(mesh, {a, b, b + segments});
            meshfixture::addFace(mesh, {a, b + segments, a + segments});
        }
}

// A sphere about the origin in latitude bands: a vertex at each pole and `bands` - 1 rows of
// `segments` vertices, row k at the polar angle pi k / bands (so an even band count puts a row on
// the equator, at z = radius cos(pi / 2), not exactly 0), and segment s at the longitude
// 2 pi s / segments. Fans at the poles, every quad between two rows split into two triangles.
inline void addUVSphere(Mesh::CBaseMesh &mesh, double radius, int bands, int segments)
{
    const int north = meshfixture::addPoint(mesh, 0.0f, 0.0f, float(radius));
    for (int k = 1; k < bands; ++k)
        for (int s = 0; s < segments; ++s) {
            const double theta = M_PI * k / bands, phi = 2.0 * M_PI * s / segments;
            meshfixture::addPoint(mesh, float(radius * std::sin(theta) * std::cos(phi)),
                                  float(radius * std::sin(theta) * std::sin(phi)), float(radius * std::cos(theta)));
        }
    const int south = meshfixture::addPoint(mesh, 0.0f, 0.0f, float(-radius));
    auto at = [&](int k, int s) { return north + 1 + (k - 1) * segments + (s % segments); };
    for (int s = 0; s < segments; ++s) {
        meshfixture::addFace(mesh, {north, at(1, s), at(1, s + 1)});
        meshfixture::addFace(mesh, {south, at(bands - 1, s + 1), at(bands - 1, s)});
    }
    for (int k = 1; k + 1 < bands; ++k)
        for (int s = 0; s < segments; ++s) {
            meshfixture::addFace(mesh, {at(k, s), at(k + 1, s), at(k + 1, s + 1)});
            meshfixture::addFace(mesh, {at(k, s), at(k + 1, s + 1), at(k, s + 1)});
        }
}

// A patch over the ellipse with semi-axes ax (along x) and ay (along y): a centre vertex and
// `rings` rings of `segments` vertices (segments divisible by 4 puts vertices on the axes), the
// height z = h(x, y). The outer ring is the boundary.
inline void addEllipticPatch(Mesh::CBaseMesh &mesh, double ax, double ay, int rings, int segments,
                             const std::function<double(double, double)> &h)
{
    const int centre = meshfixture::addPoint(mesh, 0.0f, 0.0f, float(h(0.0, 0.0)));
    for (int r = 1; r <= rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const double a = 2.0 * M_PI * s / segments, f = double(r) / rings;
            const double x = f * ax * std::cos(a), y = f * ay * std::sin(a);
            meshfixture::addPoint(mesh, float(x), float(y), float(h(x, y)));
        }
    auto at = [&](int r, int s) { return centre + 1 + (r - 1) * segments + (s % segments); };
    for (int s = 0; s < segments; ++s)
        meshfixture::addFace(mesh, {centre, at(1, s), at(1, s + 1)});
    for (int r = 1; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            meshfixture::addFace(mesh, {at(r, s), at(r + 1, s), at(r + 1, s + 1)});
            meshfixture::addFace(mesh, {at(r, s), at(r + 1, s + 1), at(r, s + 1)});
        }
}

// A torus about the z axis through (cx, cy, 0): tube centre radius R, tube radius r, `around`
// vertices along the tube's centre circle and `across` around the tube, every quad split into
// two triangles.
inline void addTorus(Mesh::CBaseMesh &mesh, double R, double r, int around, int across, double cx = 0.0,
                     double cy = 0.0)
{
    const int base = mesh.getVertexCount();
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < across; ++j) {
            const double u = 2.0 * M_PI * i / around, v = 2.0 * M_PI * j / across;
            const double w = R + r * std::cos(v);
            meshfixture::addPoint(mesh, float(cx + w * std::cos(u)), float(cy + w * std::sin(u)),
                                  float(r * std::sin(v)));
        }
    auto at = [&](int i, int j) { return base + (i % around) * across + (j % across); };
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < across; ++j) {
            meshfixture::addFace(mesh, {at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            meshfixture::addFace(mesh, {at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
}

// The closed box [0, sx] x [0, sy] x [0, sz] of 12 triangles, shifted by (ox, oy, oz).
inline void addBox(Mesh::CBaseMesh &mesh, double sx, double sy, double sz, double ox = 0.0, double oy = 0.0,
                   double oz = 0.0)
{
    const int base = mesh.getVertexCount();
    for (int k = 0; k < 8; ++k)
        meshfixture::addPoint(mesh, float(ox + (k & 1 ? sx : 0.0)), float(oy + (k & 2 ? sy : 0.0)),
                              float(oz + (k & 4 ? sz : 0.0)));
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto &q : quads) {
        meshfixture::addFace(mesh, {base + q[0], base + q[1], base + q[2]});
        meshfixture::addFace(mesh, {base + q[0], base + q[2], base + q[3]});
    }
}

// A flat plate in z = 0 of nx by ny unit cells (each split into two triangles), scaled by
// `scale`, with the cells listed in `holes` (pairs of cell indices i, j) left out.
inline void addPlate(Mesh::CBaseMesh &mesh, int nx, int ny, double scale, const std::set<std::pair<int, int>> &holes)
{
    const int base = mesh.getVertexCount();
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i)
            meshfixture::addPoint(mesh, float(scale * i), float(scale * j), 0.0f);
    auto at = [&](int i, int j) { return base + j * (nx + 1) + i; };
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            if (holes.count({i, j}))
                continue;
            meshfixture::addFace(mesh, {at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            meshfixture::addFace(mesh, {at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
}

// The length of the section of a triangle mesh with the plane through `point` with normal
// `normal` (both as the section functions get them), worked out in double from the facets: every
// facet the plane crosses adds the segment between the two points where it meets the facet's
// boundary, and an edge lying in the plane counts once however many facets hold it. Corners
// closer to the plane than 1e-6 of the mesh's size or of its largest coordinate (where float
// corners meant to lie in a turned plane are off it by rounding) count as lying in it; a facet
// lying in the plane adds nothing of its own (its edges come from its neighbours).
inline double exactSectionLength(const Mesh::CBaseMesh &mesh, const CVertex<float, 3> &point,
                                 const CVector<float, 3> &normal)
{
    const auto vertices = meshfixture::vertexList(mesh);
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300}, largest = 0.0;
    for (const auto &v : vertices)
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], double(v[k]));
            hi[k] = std::max(hi[k], double(v[k]));
            largest = std::max(largest, std::fabs(double(v[k])));
        }
    const double size = std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                                  (hi[2] - lo[2]) * (hi[2] - lo[2]));
    const double nl = std::sqrt(double(normal[0]) * normal[0] + double(normal[1]) * normal[1] +
                                double(normal[2]) * normal[2]);
    std::vector<double> offset;
    for (const auto &v : vertices) {
        double d = 0.0;
        for (int k = 0; k < 3; ++k)
            d += (double(v[k]) - double(point[k])) * double(normal[k]) / nl;
        offset.push_back(std::fabs(d) <= 1e-6 * std::max(size, largest) ? 0.0 : d);
    }
    std::set<std::pair<int, int>> inPlane;
    double length = 0.0;
    for (const auto &f : meshfixture::cornerIndices(mesh)) {
        std::vector<std::array<double, 3>> points;
        std::vector<int> corners;
        const int m = int(f.size());
        for (int k = 0; k < m; ++k) {
            const int a = f[size_t(k)], b = f[size_t((k + 1) % m)];
            if (offset[size_t(a)] == 0.0) {
                corners.push_back(a);
                points.push_back({double(vertices[size_t(a)][0]), double(vertices[size_t(a)][1]),
                                  double(vertices[size_t(a)][2])});
            } else if (offset[size_t(a)] * offset[size_t(b)] < 0.0) {
                const double u = offset[size_t(a)] / (offset[size_t(a)] - offset[size_t(b)]);
                std::array<double, 3> x;
                for (int c = 0; c < 3; ++c)
                    x[size_t(c)] = (1.0 - u) * vertices[size_t(a)][size_t(c)] + u * vertices[size_t(b)][size_t(c)];
                points.push_back(x);
            }
        }
        if (points.size() != 2)
            continue;
        if (corners.size() == 2 &&
            !inPlane.insert({std::min(corners[0], corners[1]), std::max(corners[0], corners[1])}).second)
            continue;
        double l2 = 0.0;
        for (int c = 0; c < 3; ++c)
            l2 += (points[0][size_t(c)] - points[1][size_t(c)]) * (points[0][size_t(c)] - points[1][size_t(c)]);
        length += std::sqrt(l2);
    }
    return length;
}

}  // namespace sectionfixture
