/*
 * Builds a new NURBS curve or surface at signed distance d from the input. offsetGeometry chooses
 * the surface path when a non-empty v knot vector exists, and the curve path otherwise. A surface
 * is copied, and each control point is shifted in homogeneous form along the unit normal taken at
 * the basis-function maxima, so weights are kept. A curve is sampled at those maxima, each sample
 * is pushed sideways within the curve's fitted plane, and a cubic is interpolated through the
 * samples.
 */
#include "nurbs/offset_geometry.h"

#include <algorithm>
#include <iostream>

#include "containers/messpunkt.h"
#include "nurbs/curve_interpolation.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"

namespace {

NurbsSurf *offsetSurface(NurbsSurf *S, double d) {
    NurbsSurf *R = new NurbsSurf(*S);
    Vector Gu, Gv;
    S->uKnots->basisMaxima(Gu);
    S->vKnots->basisMaxima(Gv);
    // Taking the minimum keeps (i, j) inside both the maxima vectors and the control net when
    // their counts differ.
    const int nu = std::min(Gu.n, S->nuCtrlPts()), nv = std::min(Gv.n, S->nvCtrlPts());
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            const Vector N = S->unitNormalAt(Gu[i], Gv[j]);
            // P + d N at weight w, written in homogeneous form: w (P + d N) = wP + w d N.
            Vector &h = R->controlPointRef(i, j);
            const double w = h[3];
            for (int k = 0; k < 3; ++k) h[k] += w * d * N[k];
        }
    return R;
}

NurbsSurf *offsetCurve(NurbsSurf *S, double d) {
    Vector N, Q;
    S->fitPlane(N, Q);
    std::cout << "plNormal=" << N << std::endl;
    Vector Gu;
    S->uKnots->basisMaxima(Gu);
    if (NurbsSurf::isRational(S)) Gu = Vector(Gu, 2);
    const double range = S->endU() - S->startU();
    const bool cyclic = S->uKnots->endCondition == knots::CyclicEnd;
    CMessPunktArray samples(Gu.n);
    for (int k = 0; k < Gu.n; ++k) {
        const double u = Gu[k];
        // Skips maxima lying a full period or more past the first, so a cyclic curve gets no
        // repeated point. For example, with range 1 and Gu[0] = 0.1, u = 1.1 is dropped.
        if (cyclic && u - Gu[0] >= range) continue;
        const Vector E = normalizedVector(crossProduct(S->unitTangent(u), N));
        Vector P = S->evalPoint(u, 0.0);
        for (int c = 0; c < 3; ++c) P[c] += d * E[c];
        samples.append(MessPunkt(P, Vector(u, 0.0), E));
    }
    CMessPunktSubset subset(samples);
    subset.selectAll();
    return interpolateCurve(subset, 2, 3, true, cyclic);
}

}  // namespace

NurbsSurf *offsetGeometry(NurbsSurf *geometry, double d) {
    if (geometry == nullptr || geometry->uKnots == nullptr) return nullptr;
    const bool surface = geometry->vKnots != nullptr && geometry->vKnots->n != 0;
    return surface ? offsetSurface(geometry, d) : offsetCurve(geometry, d);
}
