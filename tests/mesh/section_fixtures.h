#pragma once
// Generated meshes for the section tests: open cylinders and an elliptic height-field patch.

#include <cmath>
#include <functional>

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

}  // namespace sectionfixture
