/*
 * Builds surfaces from curves. surfaceFromSectionCurves sorts compatible sections by where their
 * first control points project onto the base. It interpolates the steps between consecutive
 * section control points linearly along the base and accumulates those steps from each base
 * control point. ruledHermiteSurface orients the tangents consistently, builds one interpolating
 * cubic per point row on a shared knot vector and uses the two cubics as the v rows of a ruled
 * surface.
 */
#include "nurbs/section_surfaces.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <numeric>
#include <vector>

#include "nurbs/interpolate_knots.h"
#include "nurbs/knot_merge.h"
#include "nurbs/knots.h"
#include "nurbs/line_curve.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/point_inversion.h"
#include "nurbs/point_parametrisation.h"

namespace {

// The cubic row through the Hermite chain of the row's points, or null.
NurbsSurf *hermiteRow(const CMessPunktArray &row, const ZQ::Array<Vector> &T, knots &uk, double a, double b) {
    CMessPunktArray samples;
    const int m = row.count;
    for (int i = 1; i < m; ++i) {
        std::unique_ptr<NurbsSurf> H(
            hermiteCurve(row.items[i - 1].Point, T[i - 1], row.items[i].Point, T[i], 3, b, b));
        if (!H)
            return nullptr;
        // Three samples per segment at 0, a and 1 - a, plus the final end, give 3(m - 1) + 1
        // points. This matches the control points of a cubic with last index 3m - 3.
        for (double t : {0.0, a, 1.0 - a})
            samples.append(MessPunkt(H->evalPoint(t, 0.0), Vector(0.0, 0.0)));
        if (i == m - 1)
            samples.append(MessPunkt(H->evalPoint(1.0, 0.0), Vector(0.0, 0.0)));
    }
    CMessPunktSubset all(samples);
    all.selectAll();
    parametrizePoints(all, 1.0, 4, 3);
    return interpolateWithKnotVector(&uk, all);
}

}  // namespace

NurbsSurf *surfaceFromSectionCurves(NurbsSurf *base, ZQ::Array<NurbsSurf *> &sections) {
    const int count = sections.count;
    if (count < 2)
        return nullptr;
    ZQ::Array<CParametricGeometry *> geometry;
    for (int i = 0; i < count; ++i)
        geometry.append(sections[i]);
    // The sections must share a knot vector before their control points can be paired index by
    // index.
    if (!makeCompatible(geometry, 1))
        return nullptr;

    CMessPunktArray starts;
    for (int i = 0; i < count; ++i)
        starts.append(MessPunkt(sections[i]->cartesianControlPointValue(0, 0), Vector(0.0, 0.0)));
    CMessPunktSubset all(starts);
    all.selectAll();
    base->gridStartParameters(all, 8, 1, 0);
    // The first control point of each section gets a grid-searched start parameter on the base,
    // then 20 projection iterations.
    PointInversion(base, &all, 20);

    // The sections in the order of their start parameters along the base.
    std::vector<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    // The sort is stable, so sections with equal parameters keep their input order.
    std::stable_sort(order.begin(), order.end(),
                     [&](int x, int y) { return starts.items[x].uv[0] < starts.items[y].uv[0]; });
    Vector t(count);
    for (int i = 0; i < count; ++i)
        t[i] = starts.items[order[i]].uv[0];
    // Two coincident parameters would give a degenerate linear knot vector, so the second is
    // nudged by 2e-8.
    if (count == 2 && t[1] - t[0] < 1e-8)
        t[1] += 2e-8;
    const knots K(t, count - 1, 1);

    const int M = sections[0]->nuCtrlPts();
    std::vector<std::unique_ptr<NurbsSurf>> D(M);
    // D[k] interpolates, along the base, the step from control point k - 1 to k of the sorted
    // sections. D[0] stays empty.
    for (int k = 1; k < M; ++k) {
        D[k].reset(new NurbsSurf(&K, nullptr));
        for (int i = 0; i < count; ++i) {
            NurbsSurf *s = sections[order[i]];
            D[k]->setControlPointWeighted(
                i, 0, vectorDifference(s->cartesianControlPointValue(k, 0), s->cartesianControlPointValue(k - 1, 0)), 1.0);
        }
    }

    const int nb = base->nuCtrlPts();
    Vector b;
    base->uKnots->basisMaxima(b);
    const bool baseIsSurface = base->vKnots && base->vKnots->n != 0;
    NurbsSurf *S = new NurbsSurf(base->uKnots, sections[0]->uKnots);
    for (int P = 0; P < nb; ++P) {
        Vector G = base->cartesianControlPointValue(P, 0);
        S->setControlPointWeighted(P, 0, G, 1.0);
        for (int N = 1; N < M; ++N) {
            // The step is evaluated at the basis-maximum parameter of base control point P.
            Vector a = D[N]->evalPoint(b[P], 0.0);
            // For a surface base, the first step is projected into the tangent plane by removing
            // its component along the unit normal.
            if (N == 1 && baseIsSurface) {
                const Vector n = base->unitNormalAt(b[P], 0.0);
                const double along = dotProduct(a, n);
                for (int c = 0; c < 3; ++c)
                    a[c] -= along * n[c];
            }
            // Row N is the base point plus the sum of steps 1..N.
            G = vectorSum(G, a);
            S->setControlPointWeighted(P, N, G, 1.0);
        }
    }
    return S;
}

NurbsSurf *ruledHermiteSurface(CMessPunktArray &A, CMessPunktArray &B, ZQ::Array<Vector> &T, double a, double b) {
    const int m = A.count;
    if (m < 2 || B.count != m || T.count < m) {
        std::cerr << "ruledHermiteSurface: rows of " << m << " and " << B.count << " points with " << T.count
                  << " tangents do not match" << std::endl;
        return nullptr;
    }
    // Tangents are flipped to follow the point order: the first one against the first chord, each
    // later one against its predecessor. The negated test also flips on NaN.
    if (!(dotProduct(vectorDifference(A.items[1].Point, A.items[0].Point), T[0]) >= 0.0))
        T[0] = negatedVector(T[0]);
    for (int j = 1; j < m; ++j)
        if (!(dotProduct(T[j], T[j - 1]) >= 0.0))
            T[j] = negatedVector(T[j]);

    knots uk(3 * m - 3, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    const knots vk(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    std::unique_ptr<NurbsSurf> R(new NurbsSurf(&uk, &vk));
    CMessPunktArray *rows[2] = {&A, &B};
    for (int r = 0; r < 2; ++r) {
        std::unique_ptr<NurbsSurf> Q(hermiteRow(*rows[r], T, uk, a, b));
        if (!Q)
            return nullptr;
        for (int k = 0; k < Q->nuCtrlPts(); ++k) {
            const Vector h = Q->homogeneousControlPoint(k, 0);  // divided by its weight
            // Both rows use uk, so control point k of A's row and of B's row form one ruled
            // column.
            R->setControlPointWeighted(k, r, Vector(h[0], h[1], h[2]), 1.0);
        }
    }
    // The caller takes ownership of the surface.
    return R.release();
}
