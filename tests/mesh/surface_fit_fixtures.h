#pragma once
// Generated meshes and patches for the tests of the mesh fits: triangulated height fields, flat
// and collapsed bicubic patches, and the distance of a point from a mesh by brute force.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <string>

#include "mesh/flat_mesh.h"
#include "nurbs/nurbs_surf.h"
#include "support/capture_output.h"
#include "support/mesh_fixtures.h"

namespace fitfixture {

// Adds a height field z = h(x, y) over [x0, x0 + n step] x [y0, y0 + n step], two triangles per
// cell, counter-clockwise about +z (facet normals up); cells whose centre has x beyond flipX get
// the reverse order (normals down).
inline void addHeightField(CFlatMesh &mesh, int n, double x0, double y0, double step,
                           const std::function<double(double, double)> &h, double flipX = DBL_MAX)
{
    const int base = mesh.getVertexCount(1);
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const double x = x0 + i * step, y = y0 + j * step;
            meshfixture::addPoint(mesh, float(x), float(y), float(h(x, y)));
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int a = base + j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
            if (x0 + (i + 0.5) * step > flipX) {
                meshfixture::addFace(mesh, {a, c, b});
                meshfixture::addFace(mesh, {a, d, c});
            } else {
                meshfixture::addFace(mesh, {a, b, c});
                meshfixture::addFace(mesh, {a, c, d});
            }
        }
}

// The height field of the plane z = 0.
inline double zeroHeight(double, double) { return 0.0; }

// Box, polygon edges and centroid hash (20 divisions of the box).
inline void finishMesh(CFlatMesh &mesh)
{
    mesh.computeBoundingBox();
    mesh.buildPolygonEdges();
    testsupport::captureStdout([&] { mesh.buildCentroidHash(20.0, -1.0); });
}

// One finished height field.  The default origin keeps the vertex lines and the cell diagonals
// off the samples of [0, 1]^2 that the tests take.
inline void buildHeightField(CFlatMesh &mesh, int n, double step, const std::function<double(double, double)> &h,
                             double flipX = DBL_MAX, double x0 = -0.53, double y0 = -0.51)
{
    addHeightField(mesh, n, x0, y0, step, h, flipX);
    finishMesh(mesh);
}

// A flat clamped patch of degree p with n x n control points on [x0, x1] x [y0, y1] at height z,
// each control point over its Greville abscissae (so the parameters map linearly onto x and y);
// normal +z.
inline NurbsSurf *flatPatch(int n, int p, double z, double x0 = 0.0, double x1 = 1.0, double y0 = 0.0,
                            double y1 = 1.0)
{
    const knots k(n - 1, p, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *s = new NurbsSurf(&k, &k);
    Vector g;
    k.greville(g);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            s->setControlPoint(i, j, Vector(x0 + (x1 - x0) * g[i], y0 + (y1 - y0) * g[j], z));
    return s;
}

// The closest point of triangle (a, b, c) to p.
inline void closestOnTriangle(const double *p, const double *a, const double *b, const double *c, double *out)
{
    auto sub = [](const double *x, const double *y, double *r) {
        for (int k = 0; k < 3; ++k)
            r[k] = x[k] - y[k];
    };
    auto dot = [](const double *x, const double *y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
    double ab[3], ac[3], ap[3], bp[3], cp[3];
    sub(b, a, ab);
    sub(c, a, ac);
    sub(p, a, ap);
    auto set = [&](const double *base, double s, const double *dir, double t, const double *dir2) {
        for (int k = 0; k < 3; ++k)
            out[k] = base[k] + s * (dir ? dir[k] : 0.0) + t * (dir2 ? dir2[k] : 0.0);
    };
    const double d1 = dot(ab, ap), d2 = dot(ac, ap);
    if (d1 <= 0 && d2 <= 0)
        return set(a, 0, nullptr, 0, nullptr);
    sub(p, b, bp);
    const double d3 = dot(ab, bp), d4 = dot(ac, bp);
    if (d3 >= 0 && d4 <= d3)
        return set(b, 0, nullptr, 0, nullptr);
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0)
        return set(a, d1 / (d1 - d3), ab, 0, nullptr);
    sub(p, c, cp);
    const double d5 = dot(ab, cp), d6 = dot(ac, cp);
    if (d6 >= 0 && d5 <= d6)
        return set(c, 0, nullptr, 0, nullptr);
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0)
        return set(a, 0, nullptr, d2 / (d2 - d6), ac);
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
        double bc[3];
        sub(c, b, bc);
        return set(b, (d4 - d3) / ((d4 - d3) + (d5 - d6)), bc, 0, nullptr);
    }
    const double den = 1.0 / (va + vb + vc);
    set(a, vb * den, ab, vc * den, ac);
}

// The distance of p from the nearest facet of a triangle mesh, over every facet.
inline double distanceToMesh(const Mesh::CBaseMesh &mesh, const Vector &p)
{
    double best = DBL_MAX;
    for (const auto &f : meshfixture::facetCorners(mesh)) {
        double a[3], b[3], c[3], q[3];
        for (int k = 0; k < 3; ++k) {
            a[k] = f[0][k];
            b[k] = f[1][k];
            c[k] = f[2][k];
        }
        closestOnTriangle(p.data, a, b, c, q);
        const double d = std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                                   (p[2] - q[2]) * (p[2] - q[2]));
        best = std::min(best, d);
    }
    return best;
}

}  // namespace fitfixture
