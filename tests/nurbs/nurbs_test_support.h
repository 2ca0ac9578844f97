#pragma once
// Builders of test surfaces and an independent reference evaluator (Cox-de Boor
// recursion for the basis, the quotient rule for the rational derivatives), and the
// small helpers the tests share (distances, text records, constraint counts).

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "containers/list.h"
#include "containers/vector.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"

namespace nurbs_test {

// A clamped knot vector from its full list of knot values.
inline knots makeKnots(const std::vector<double> &values, int p) {
    Vector v(values.data(), static_cast<int>(values.size()));
    return knots(v, static_cast<int>(values.size()) - p - 2, p);
}

// A curve of degree p on the full knot list with cartesian points and weights.
inline NurbsSurf *makeCurve(const std::vector<double> &knotValues, int p, const std::vector<Vector> &points,
                            const std::vector<double> &weights = {}) {
    const knots u = makeKnots(knotValues, p);
    NurbsSurf *c = new NurbsSurf(&u, nullptr);
    for (size_t i = 0; i < points.size(); ++i) {
        const double w = weights.empty() ? 1.0 : weights[i];
        c->setControlPointWeighted(static_cast<int>(i), 0, points[i], w);
    }
    c->rational = NurbsSurf::isRational(c);
    return c;
}

// The rational quadratic full circle of radius r in the xy plane: 9 control
// points, weights 1 and sqrt(2)/2, knots 0 0 0 1/4 1/4 1/2 1/2 3/4 3/4 1 1 1.
inline NurbsSurf *makeCircle(double r) {
    const double h = std::sqrt(0.5);
    const double xy[9][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}};
    std::vector<Vector> pts;
    std::vector<double> w;
    for (int i = 0; i < 9; ++i) {
        pts.push_back(Vector(r * xy[i][0], r * xy[i][1], 0.0));
        w.push_back(i % 2 == 0 ? 1.0 : h);
    }
    return makeCurve({0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1}, 2, pts, w);
}

// A bicubic tube of radius 1 around the z axis, cyclic in u (domain [0, 1.375]),
// straight in v (z from 0 to 2 over [0, 1]).
inline NurbsSurf *makeTube() {
    const knots u(10, 3, 0.0, 1.0, knots::CyclicEnd, knots::Uniform);
    const knots v(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *s = new NurbsSurf(&u, &v);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < s->nuCtrlPts(); ++i) {
            const double a = 2.0 * 3.14159265358979323846 * i / s->nuCtrlPts();
            s->setControlPoint(i, j, Vector(std::cos(a), std::sin(a), 2.0 * j));
        }
    return s;
}

// The bilinear patch over [0, 1] x [0, 1] with corner points p00, p10 (u = 1), p01
// (v = 1) and p11.
inline NurbsSurf *makeBilinear(const Vector &p00, const Vector &p10, const Vector &p01, const Vector &p11) {
    const knots k = makeKnots({0, 0, 1, 1}, 1);
    NurbsSurf *s = new NurbsSurf(&k, &k);
    s->setControlPoint(0, 0, p00);
    s->setControlPoint(1, 0, p10);
    s->setControlPoint(0, 1, p01);
    s->setControlPoint(1, 1, p11);
    return s;
}

// The degree-1 curve through the points on the full knot list.
inline NurbsSurf *polyline(const std::vector<double> &knotValues, const std::vector<Vector> &points) {
    return makeCurve(knotValues, 1, points);
}

// The degree-1 curve through the points, breakpoints 0, 1, 2, ...
inline NurbsSurf *polyline(const std::vector<Vector> &points) {
    std::vector<double> k = {0};
    for (size_t i = 0; i < points.size(); ++i) k.push_back(double(i));
    k.push_back(double(points.size() - 1));
    return makeCurve(k, 1, points);
}

// The rational quadratic quarter circle of radius r about the origin in the xy plane, from
// (r, 0, 0) to (0, r, 0).
inline NurbsSurf *quarterCircle(double r = 1.0) {
    return makeCurve({0, 0, 0, 1, 1, 1}, 2, {Vector(r, 0, 0), Vector(r, r, 0), Vector(0, r, 0)},
                     {1, std::sqrt(0.5), 1});
}

// The uv segment from (u0, v0) to (u1, v1) (points (u, v, 0)).
inline NurbsSurf *uvLine(double u0, double v0, double u1, double v1) {
    return makeCurve({0, 0, 1, 1}, 1, {Vector(u0, v0, 0), Vector(u1, v1, 0)});
}

// The knots of a cubic Bezier segment on [0, 1].
const std::vector<double> kBezier3 = {0, 0, 0, 0, 1, 1, 1, 1};

// A surface on two full knot lists with every point and weight drawn from a seeded generator.
inline NurbsSurf *makeRandomSurface(const std::vector<double> &uk, int pu, const std::vector<double> &vk, int pv,
                                    unsigned seed, double wLo = 0.5, double wHi = 2.0) {
    const knots u = makeKnots(uk, pu), v = makeKnots(vk, pv);
    NurbsSurf *s = new NurbsSurf(&u, &v);
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> coord(-1.0, 1.0), weight(wLo, wHi);
    for (int j = 0; j < s->nvCtrlPts(); ++j)
        for (int i = 0; i < s->nuCtrlPts(); ++i) {
            const double x = coord(gen), y = coord(gen), z = coord(gen);
            s->setControlPointWeighted(i, j, Vector(x + i, y + j, z), weight(gen));
        }
    s->rational = NurbsSurf::isRational(s);
    return s;
}

// k-th derivative of B-spline basis function i of degree p at t (Cox-de Boor;
// t at the last knot belongs to the last non-empty span).
inline double refBasis(const std::vector<double> &U, int i, int p, double t, int k) {
    if (k > p) return 0.0;
    if (k == 0 && p == 0) {
        const double last = U.back();
        if (t == last) return (U[i] < U[i + 1] && U[i + 1] == last) ? 1.0 : 0.0;
        return (U[i] <= t && t < U[i + 1]) ? 1.0 : 0.0;
    }
    if (k == 0) {
        double a = 0.0, b = 0.0;
        const double d1 = U[i + p] - U[i], d2 = U[i + p + 1] - U[i + 1];
        if (d1 > 0) a = (t - U[i]) / d1 * refBasis(U, i, p - 1, t, 0);
        if (d2 > 0) b = (U[i + p + 1] - t) / d2 * refBasis(U, i + 1, p - 1, t, 0);
        return a + b;
    }
    double a = 0.0, b = 0.0;
    const double d1 = U[i + p] - U[i], d2 = U[i + p + 1] - U[i + 1];
    if (d1 > 0) a = refBasis(U, i, p - 1, t, k - 1) / d1;
    if (d2 > 0) b = refBasis(U, i + 1, p - 1, t, k - 1) / d2;
    return p * (a - b);
}

// Rational derivatives S[k][l] (k + l <= 2) of a surface with full knot lists
// U (degree pu) and V (degree pv), cartesian points P[i + j nu] and weights.
struct RefSurface {
    std::vector<double> U, V;
    int pu, pv, nu, nv;
    std::vector<Vector> P;
    std::vector<double> w;

    void derivatives(double u, double v, double S[3][3][3]) const {
        double A[3][3][3] = {}, W[3][3] = {};
        for (int j = 0; j < nv; ++j)
            for (int i = 0; i < nu; ++i)
                for (int k = 0; k <= 2; ++k)
                    for (int l = 0; k + l <= 2; ++l) {
                        const double b = refBasis(U, i, pu, u, k) * refBasis(V, j, pv, v, l);
                        if (b == 0.0) continue;
                        const double ww = w[i + j * nu];
                        W[k][l] += b * ww;
                        for (int c = 0; c < 3; ++c) A[k][l][c] += b * ww * P[i + j * nu][c];
                    }
        for (int c = 0; c < 3; ++c) {
            const double s = A[0][0][c] / W[0][0];
            const double su = (A[1][0][c] - W[1][0] * s) / W[0][0];
            const double sv = (A[0][1][c] - W[0][1] * s) / W[0][0];
            S[0][0][c] = s;
            S[1][0][c] = su;
            S[0][1][c] = sv;
            S[2][0][c] = (A[2][0][c] - 2 * W[1][0] * su - W[2][0] * s) / W[0][0];
            S[1][1][c] = (A[1][1][c] - W[1][0] * sv - W[0][1] * su - W[1][1] * s) / W[0][0];
            S[0][2][c] = (A[0][2][c] - 2 * W[0][1] * sv - W[0][2] * s) / W[0][0];
        }
    }
};

// The reference of a surface built by makeRandomSurface (read back from its net).
inline RefSurface referenceOf(const NurbsSurf &s, const std::vector<double> &uk, int pu, const std::vector<double> &vk,
                              int pv) {
    RefSurface r{uk, vk, pu, pv, s.nuCtrlPts(), s.nvCtrlPts(), {}, {}};
    for (int j = 0; j < r.nv; ++j)
        for (int i = 0; i < r.nu; ++i) {
            double w = 0.0;
            r.P.push_back(s.pointAndWeight(i, j, w));
            r.w.push_back(w);
        }
    return r;
}

// Releases a table made by evalDerivatives with a null table.
struct OwnedTable {
    Vector **t;
    int rows;
    OwnedTable(Vector **table, int r) : t(table), rows(r) {}
    ~OwnedTable() { freeDerivativeTable(t, rows); }
};

// The distance of two points (over the coordinates both have).
inline double dist(const Vector &a, const Vector &b) {
    double s = 0.0;
    for (int k = 0; k < a.n && k < b.n; ++k) s += (a[k] - b[k]) * (a[k] - b[k]);
    return std::sqrt(s);
}

// The same distance under the longer name that the fixture namespaces pass on (so that a
// file using several of them finds one function).
inline double distance(const Vector &a, const Vector &b) { return dist(a, b); }

// The distance of the x, y and z parts of two points (a weight after them left out).
inline double dist3(const Vector &a, const Vector &b) {
    double s = 0.0;
    for (int c = 0; c < 3; ++c) s += (a[c] - b[c]) * (a[c] - b[c]);
    return std::sqrt(s);
}

inline double len(const Vector &a) { return std::sqrt(squaredNorm(a)); }

// Largest distance of piece(t) from the surface along the line u = t, v = fixed (runsInU) or
// u = fixed, v = t, over samples + 1 evenly spaced t of the piece's domain.
inline double deviationFrom(NurbsSurf &piece, NurbsSurf &surface, bool runsInU, double fixed, int samples = 100) {
    double worst = 0;
    for (int k = 0; k <= samples; ++k) {
        const double t = piece.startU() + (piece.endU() - piece.startU()) * k / samples;
        const Vector s = runsInU ? surface.evalPoint(t, fixed) : surface.evalPoint(fixed, t);
        worst = std::fmax(worst, dist(piece.evalPoint(t, 0), s));
    }
    return worst;
}

// How many constraints of the given type the surface carries.
inline int countOfType(const NurbsSurf &s, int type) {
    int n = 0;
    for (int k = 0; k < s.constraints.count; ++k) n += s.constraints.items[k]->type == type ? 1 : 0;
    return n;
}

// The text record of s (writeText).
inline std::string textOf(NurbsSurf &s) {
    std::ostringstream out;
    s.writeText(out);
    return out.str();
}

// The text record of s, expecting writeText to report success.
inline std::string checkedTextOf(NurbsSurf &s) {
    std::ostringstream out;
    EXPECT_TRUE(s.writeText(out));
    return out.str();
}

// The entries of a list.
inline std::vector<double> values(const ZQ::List<double> &list) {
    return std::vector<double>(list.items, list.items + list.count);
}

}  // namespace nurbs_test
