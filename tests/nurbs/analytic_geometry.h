#pragma once
// Curves and surfaces given in closed form with their derivatives, for tests of
// the CParametricGeometry bodies that work on any geometry.

#include <cmath>
#include <functional>
#include <utility>

#include "nurbs/parametric_geometry.h"

namespace nurbs_test {

// c(t) given with its first and second derivatives on [0, 1] (no C0 breaks).
class AnalyticCurve : public CParametricGeometry {
public:
    std::function<void(double, Vector &, Vector &, Vector &)> f;
    Vector **table = nullptr;
    Interval range{0.0, 1.0};
    Interval vRange{0.0, 0.0};

    explicit AnalyticCurve(std::function<void(double, Vector &, Vector &, Vector &)> fn) : f(std::move(fn)) {}
    ~AnalyticCurve() override { freeDerivativeTable(table, 4); }

    int storeSize() override { return 0; }
    bool writeText(std::ostream &) override { return true; }
    CParametricGeometry *clone() override { return new AnalyticCurve(f); }
    Vector **derivatives(int, double u, double) override {
        allocateDerivativeTable(table, 3);
        f(u, table[0][0], table[1][0], table[2][0]);
        return table;
    }
    Interval *domain(int dir) override { return dir == 0 ? &range : &vRange; }
    void setDomain(int dir, const Interval &i) override { *domain(dir) = i; }
    bool c0BreaksU(Vector &out) override {
        out = Vector(range.lo, range.hi);
        return false;
    }
    bool c0BreaksV(Vector &out) override { return c0BreaksU(out); }
};

// from + t dir.
inline AnalyticCurve *line(const Vector &from, const Vector &dir) {
    return new AnalyticCurve([from, dir](double t, Vector &p, Vector &d1, Vector &d2) {
        for (int k = 0; k < 3; ++k) {
            p[k] = from[k] + t * dir[k];
            d1[k] = dir[k];
            d2[k] = 0.0;
        }
    });
}

// An arc of the circle of radius r through the angle 2 pi a from (r, 0, 0), so that
// the end points lie |2 r sin(pi a)| apart and the length is 2 pi a r.
inline AnalyticCurve *arc(double a, double r = 1.0) {
    return new AnalyticCurve([a, r](double t, Vector &p, Vector &d1, Vector &d2) {
        const double w = 2 * M_PI * a;
        p[0] = r * std::cos(w * t);
        p[1] = r * std::sin(w * t);
        p[2] = 0.0;
        d1[0] = -r * w * std::sin(w * t);
        d1[1] = r * w * std::cos(w * t);
        d1[2] = 0.0;
        d2[0] = -r * w * w * std::cos(w * t);
        d2[1] = -r * w * w * std::sin(w * t);
        d2[2] = 0.0;
    });
}

// S(u, v) on [0, 1] x [0, 1] given with its derivatives up to order 2: f fills the
// point, Su, Sv, Suu, Suv, Svv.
class AnalyticSurface : public CParametricGeometry {
public:
    std::function<void(double, double, Vector **)> f;
    Vector **table = nullptr;
    Interval range{0.0, 1.0};

    explicit AnalyticSurface(std::function<void(double, double, Vector **)> fn) : f(std::move(fn)) {
        parametricKind = 1;
    }
    ~AnalyticSurface() override { freeDerivativeTable(table, 4); }

    int storeSize() override { return 0; }
    bool writeText(std::ostream &) override { return true; }
    CParametricGeometry *clone() override { return new AnalyticSurface(f); }
    Vector **derivatives(int, double u, double v) override {
        allocateDerivativeTable(table, 3);
        f(u, v, table);
        return table;
    }
    Interval *domain(int) override { return &range; }
    void setDomain(int, const Interval &i) override { range = i; }
    bool c0BreaksU(Vector &out) override {
        out = Vector(range.lo, range.hi);
        return false;
    }
    bool c0BreaksV(Vector &out) override { return c0BreaksU(out); }
};

// The plane S(u, v) = (a u, b v, 0).
inline AnalyticSurface *scaledPlane(double a, double b) {
    return new AnalyticSurface([a, b](double u, double v, Vector **t) {
        for (int k = 0; k < 3; ++k)
            for (int l = 0; l < 3; ++l) t[k][l].fill(0.0);
        t[0][0][0] = a * u;
        t[0][0][1] = b * v;
        t[1][0][0] = a;
        t[0][1][1] = b;
    });
}

}  // namespace nurbs_test
