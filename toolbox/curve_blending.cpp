#include "toolbox/curve_blending.h"

#include <cmath>
#include <vector>

#include "containers/vector.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "toolbox/extend_surface.h"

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
    return R;
}
