/*
 * Smooths control polygons in place. fairCurveControlPoints copies a curve's cartesian control
 * points, sweeps the inner points upward, blending each with a knot-removal estimate built from
 * its neighbours, and writes them back as a non-rational curve. fairSurfaceControlNet passes each
 * inner row or column of a surface through that routine by way of a one-row work surface that
 * shares the along knot vector.
 */
#include "nurbs/fairing.h"

#include <vector>

#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"

namespace {

// (a P + b Q) / d, or the undivided combination when d is 0.
Vector combination(double a, const Vector &P, double b, const Vector &Q, double d) {
    Vector r(3);
    for (int k = 0; k < 3; ++k) r[k] = a * P[k] + b * Q[k];
    if (d != 0.0) r.divideBy(d);
    return r;
}

}  // namespace

void fairCurveControlPoints(NurbsSurf *curve, int a, int b) {
    knots *kv = curve->uKnots;
    if (kv == nullptr || kv->p < 3) return;  // the rule reads three points and knots back
    const int p = kv->p, n = kv->n;
    std::vector<Vector> P(n + 1);
    for (int i = 0; i <= n; ++i) {
        double w;
        P[i] = curve->pointAndWeight(i, 0, w);
    }
    // With a >= p >= 3, every read of P[c - 3] stays at index 0 or above, and b <= n keeps P[c +
    // 1] within the n + 1 points.
    if (a < p) a = p;
    if (b > n) b = n;
    auto t = [kv](int i) { return kv->value(i); };
    for (int c = a; c < b; ++c) {
        const Vector L = combination(t(c + 2) - t(c - 2), P[c - 2], -(t(c + 2) - t(c + 1)), P[c - 3],
                                     t(c + 1) - t(c - 2));
        const Vector R = combination(t(c + 4) - t(c), P[c], -(t(c + 1) - t(c)), P[c + 1], t(c + 4) - t(c + 1));
        const Vector F = combination(t(c + 3) - t(c + 1), L, t(c + 1) - t(c - 1), R, t(c + 3) - t(c - 1));
        // P[c - 1] is overwritten at once, so the next step reads the moved point as its P[c - 2].
        P[c - 1] = combination(0.1, P[c - 1], 0.9, F, 1.0);
    }
    for (int i = 0; i <= n; ++i) curve->setControlPoint(i, 0, P[i]);
    curve->rational = false;
}

void fairSurfaceControlNet(NurbsSurf *surface, bool alongU) {
    knots *along = alongU ? surface->uKnots : surface->vKnots;
    knots *across = alongU ? surface->vKnots : surface->uKnots;
    if (along == nullptr || across == nullptr) return;
    const int nAlong = along->n, nAcross = across->n;
    const knots degenerate(0, 0, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf work(along, &degenerate);
    for (int i = 1; i < nAcross; ++i) {
        for (int j = 0; j <= nAlong; ++j)
            work.controlPointRef(j, 0) = alongU ? surface->controlPointRef(j, i) : surface->controlPointRef(i, j);
        fairCurveControlPoints(&work, 0, nAlong);
        for (int j = 0; j <= nAlong; ++j)
            (alongU ? surface->controlPointRef(j, i) : surface->controlPointRef(i, j)) = work.controlPointRef(j, 0);
    }
    // Rational status is recomputed because the faired rows now carry weight 1, while the first
    // and last rows keep their weights.
    if (nAcross > 1) surface->rational = NurbsSurf::isRational(surface);
}
