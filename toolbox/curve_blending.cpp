#include "toolbox/curve_blending.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

#include "containers/vector.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "toolbox/extend_surface.h"

namespace {

// Relative tolerance of the shape check: deviations are measured against 1 + the extent.
const double kSameShape = 1e-7;

// The diagonal of the box around the curve's cartesian control points.
double controlPolygonExtent(NurbsSurf *C)
{
    Vector lo, hi;
    for (int i = 0; i < C->nuCtrlPts(); ++i) {
        const Vector P = C->cartesianControlPointValue(i, 0);
        if (i == 0) {
            lo = P;
            hi = P;
        }
        for (int c = 0; c < P.n && c < lo.n; ++c) {
            lo[c] = std::min(lo[c], P[c]);
            hi[c] = std::max(hi[c], P[c]);
        }
    }
    return lo.n > 0 ? norm(vectorDifference(hi, lo)) : 0.0;
}

// The largest distance between the closed curve and its periodic form at equal fractions of
// their domains (which have the same length).
double largestDeviation(NurbsSurf *G, NurbsSurf *R)
{
    const int samples = 16 * (G->uKnots->n + 1);
    double worst = 0.0;
    for (int k = 0; k <= samples; ++k) {
        const double s = double(k) / samples;
        const Vector a = G->evalPoint(G->startU() + s * (G->endU() - G->startU()), 0.0);
        const Vector b = R->evalPoint(R->startU() + s * (R->endU() - R->startU()), 0.0);
        worst = std::max(worst, norm(vectorDifference(a, b)));
    }
    return worst;
}

}  // namespace

NurbsSurf *blendCurveControlPoints(NurbsSurf *A, NurbsSurf *B, double t)
{
    if (!A || !B || A->nuCtrlPts() != B->nuCtrlPts())
        return nullptr;
    NurbsSurf *R = new NurbsSurf(*A);
    for (int i = 0; i < R->nuCtrlPts(); ++i)
        R->setControlPoint(i, 0, lerp(A->homogeneousControlPoint(i, 0), B->homogeneousControlPoint(i, 0), t));
    R->rational = NurbsSurf::isRational(R);
    return R;
}

NurbsSurf *periodicFromClosedCurve(NurbsSurf *G)
{
    if (!G || !G->uKnots)
        return nullptr;
    const Vector F = G->controlPointAt(0, 0), L = G->controlPointAt(G->nuCtrlPts() - 1, 0);
    double gap = 0.0;
    for (int c = 0; c < F.n; ++c)
        gap += (F[c] - L[c]) * (F[c] - L[c]);
    if (std::sqrt(gap) > 1e-8)
        return nullptr;
    knots &k = *G->uKnots;
    const int p = k.p, n = k.n;
    if (p < 2)
        return nullptr;
    Vector widths(p - 1);
    double W = 0.0;
    for (int j = 0; j <= p - 2; ++j) {
        widths[j] = k.value(n + 1 - j) - k.value(n - j);
        W += widths[j];
    }
    NurbsSurf *E = extendSurface(G, p, W / (k.value(p + 1) - k.value(p)), 3, false, true, false);
    if (!E)
        return nullptr;
    // The old start inside the extended curve (whose parameters may have been shifted).
    double s = E->uKnots->value(p) + W;
    for (int j = 0; j <= p - 3; ++j) {
        s -= widths[j];
        E->insertKnot(s, 1, 0);
    }
    knots &e = *E->uKnots;
    // The periodic knots t_0 .. t_(m + 2p) of m = n - p + 1 control points: from the extension
    // on, t_i = E's knot i + p - 1; the values before the extension's clamped start and beyond
    // those given repeat the others one period (the closed curve's domain length) away.
    const int m = n - p + 1;
    const double period = k.value(n + 1) - k.value(p);
    knots K(m - 1, p, 0.0, 1.0, knots::CyclicEnd, knots::NonUniform);
    std::vector<double> t(m + 2 * p + 1, 0.0);
    for (int i = 1; i <= m; ++i)
        t[i] = e.value(i + p - 1);
    t[0] = t[m] - period;
    for (int i = m + 1; i <= m + 2 * p; ++i)
        t[i] = t[i - m] + period;
    t[m + 2 * p] = t[m + 2 * p - 1];  // the outermost knot repeats its neighbour, as generated
    for (int i = 0; i <= m + 2 * p && i <= K.n + K.p + 1; ++i)
        K.setKnotValue(i, t[i]);
    K.checkHealth(false);
    NurbsSurf *R = new NurbsSurf(&K, nullptr);
    for (int i = 0; i < R->nuCtrlPts() && i + p - 1 < E->nuCtrlPts(); ++i)
        R->setControlPointRaw(i, 0, E->controlPointAt(i + p - 1, 0));
    R->rational = NurbsSurf::isRational(R);
    delete E;
    // The extension repeats the last spans only when the curve runs smoothly (to order
    // p - 1) through its closing point; otherwise (a rational circle of quarter arcs, say)
    // the periodic curve would leave the shape.  Such curves are refused.
    const double off = largestDeviation(G, R);
    if (!(off <= kSameShape * (1.0 + controlPolygonExtent(G)))) {
        std::cout << "periodicFromClosedCurve: the curve is not smooth through its closing point (the periodic "
                     "form is "
                  << off << " off)" << std::endl;
        delete R;
        return nullptr;
    }
    return R;
}
