/*
 * Makes the weights of two u control points of a NurbsSurf equal while keeping the shape. A single
 * Bezier span is handled by scaling the points geometrically. Otherwise CMakeEqualW searches for
 * the coefficients of a Mobius reparametrisation of u, and the net and knots are then rewritten.
 * mobiusWeight gives the weight a control point takes under coefficients c, evaluate scores a
 * coefficient set, and makeEqualWeights seeds, minimises and applies the result. The new weights
 * are computed from the unmapped knots, so the knot vector is mapped last.
 */
#include "nurbs/equal_weights.h"

#include <cmath>
#include <iostream>

#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"

double mobiusWeight(double w, const Vector &c, int index, knots *kv) {
    double factor = w;
    for (int k = 1; k <= kv->p; ++k)
        factor *= c.data[2] * mobiusMap(kv->value(index + k), c) - c.data[0];
    return factor;
}

// ---------------------------------------------------------------------------
// CMakeEqualW

CMakeEqualW::CMakeEqualW()
    : CConjugateGradient(4, true), t0(0.0), t1(1.0), wa(1.0), wb(1.0), a(0), b(0), surface(nullptr) {}

CMakeEqualW::~CMakeEqualW() {}

double CMakeEqualW::evaluate(int mode, Vector &, Vector &x, double alpha, Vector &d) {
    // Only the value is produced; gradients come from finite differences of this function.
    if (mode > 0)
        std::cout << "i do not expect d to be > 0." << std::endl;
    Vector y(4);
    for (int i = 0; i < 4; ++i)
        y.data[i] = x.data[i] + alpha * d.data[i];

    knots *kv = surface->uKnots;
    // The main term penalises unequal new weights at indices a and b, scaled by 10000.
    const double difference = mobiusWeight(wa, y, a, kv) - mobiusWeight(wb, y, b, kv);
    double E = 10000.0 * difference * difference;

    // The determinant y0 y3 - y2 y1 of the coefficients is pushed to at least 0.5, which keeps the
    // map away from degeneracy.
    const double det = y.data[0] * y.data[3] - y.data[2] * y.data[1];
    if (det < 0.5)
        E += 100.0 * det * det;

    const double L = t1 - t0;
    // D is the length of the mapped domain. It is penalised below L/1000 and above 1000 L.
    const double D = mobiusMap(t1, y) - mobiusMap(t0, y);
    if (D <= L / 1000.0)
        E += 1000.0 * (D - L / 1000.0) * (D - L / 1000.0);
    else if (D > 1000.0 * L)
        E += (D - 1000.0 * L) * (D - 1000.0 * L);
    return E / 2.0;
}

// ---------------------------------------------------------------------------
// NurbsSurf::makeEqualWeights

bool NurbsSurf::makeEqualWeights(int i, int k) {
    const int nu = nuCtrlPts(), nv = nvCtrlPts();
    // Indices wrap into 0 .. nu - 1: with nu = 5, index -1 maps to 4 and index 7 maps to 2.
    int a = i % nu, b = k % nu;
    if (a < 0)
        a += nu;
    if (b < 0)
        b += nu;
    const double wa = controlNet[a][dim], wb = controlNet[b][dim];
    // This also covers a == b, so the division by b - a below never sees zero.
    if (std::fabs(wa - wb) < 1e-8)
        return true;

    if (isSingleSpan()) {
        // One Bezier piece: scaling point j by r^j keeps the shape.
        const double r = std::pow(wa / wb, 1.0 / (b - a));
        for (int l = 0; l < nv; ++l) {
            double factor = 1.0;
            for (int j = 0; j < nu; ++j) {
                controlNet[j + l * nu].scaleBy(factor);
                factor *= r;
            }
        }
        return true;
    }

    CMakeEqualW problem;
    problem.t0 = uKnots->ustart;
    problem.t1 = uKnots->uend;
    problem.wa = wa;
    problem.wb = wb;
    problem.a = a;
    problem.b = b;
    problem.surface = this;
    problem.m_bFiniteDifferences = true;
    const double t0 = problem.t0, t1 = problem.t1;
    // The p-th roots of both weights build the starting coefficients, since mobiusWeight
    // multiplies p mapped factors.
    const double ra = std::pow(wa, 1.0 / uKnots->p), rb = std::pow(wb, 1.0 / uKnots->p);
    Vector y(4);
    y[0] = t1 * rb - t0 * ra;
    y[1] = t0 * t1 * (ra - rb);
    y[2] = rb - ra;
    y[3] = t1 * ra - t0 * rb;
    // At most 100 iterations. A result of 1e-12 or more, or NaN, returns false with the net and
    // knots unchanged.
    const double f = problem.minimize(y, 100, 0);
    if (!(f < 1e-12))
        return false;

    // The factor of u index j belongs to every row of the net.
    for (int l = 0; l < nv; ++l)
        for (int j = 0; j < nu; ++j) {
            const int flat = j + l * nu;
            // Reads uKnots before applyMobius changes it; reversing the two steps would use mapped
            // knots.
            setWeight(flat, mobiusWeight(controlNet[flat][dim], y, j, uKnots));
        }
    uKnots->applyMobius(y);
    return true;
}
