/*
 * Makes one data record per control point of a curve or surface and finds its closest parameter on
 * the geometry by point inversion, starting from the Greville abscissae. Those parameters give the
 * knot nearest a control point. removeControlRow builds on that: it drops the nearest knot, or a
 * degree of a single span, and shifts the later rows down. Records carry the control indices in
 * spanU and spanV, which the inversion overwrites and this code writes back.
 */
#include "nurbs/control_point_data.h"

#include <algorithm>

#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/point_inversion.h"

namespace {

// A null v knot vector or one with n = 0 counts as a curve.
bool isSurface(const NurbsSurf *s) { return s->vKnots != nullptr && s->vKnots->n != 0; }

}  // namespace

void controlPointParameters(NurbsSurf *S, CMessPunktArray &points) {
    Vector Gu, Gv;
    if (S->uKnots) S->uKnots->greville(Gu);
    if (S->vKnots) S->vKnots->greville(Gv);
    const int nu = S->nuCtrlPts(), nv = S->nvCtrlPts();
    // New records follow any already in the array, and only they join the subset.
    const int first = points.count;
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            double w;
            MessPunkt record(S->pointAndWeight(i, j, w),
                             Vector(i < Gu.n ? Gu[i] : 0.0, j < Gv.n ? Gv[j] : 0.0));
            record.spanU = i;
            record.spanV = j;
            points.append(record);
        }
    CMessPunktSubset subset(points);
    for (int k = first; k < points.count; ++k) subset.append(k);
    const int pu = S->uKnots ? S->uKnots->p : 0, pv = S->vKnots ? S->vKnots->p : 0;
    // For example, a bicubic surface gets 48 iterations, and a cubic curve without v knots 24.
    PointInversion(S, &subset, 8 * (pu + pv));
    // The inversion writes its own span indices: the control-point indices go back in.
    for (int i = 0, k = first; i < nu; ++i)
        for (int j = 0; j < nv; ++j, ++k) {
            points.items[k].spanU = i;
            points.items[k].spanV = j;
        }
    if (isSurface(S))
        for (int k = 0; k < subset.size(); ++k) subset[k].Normal = S->unitNormalAt(subset[k].uv[0], subset[k].uv[1]);
}

void nearestKnotOfControlPoint(NurbsSurf *S, int i, int j, int *ku, int *kv, bool keepOffEnds) {
    CMessPunktArray points(S->nuCtrlPts() * S->nvCtrlPts());
    controlPointParameters(S, points);
    // Control point (i, j) is taken as record j + i nv, i outer.
    const MessPunkt &r = points.items[j + i * S->nvCtrlPts()];
    const bool surface = isSurface(S);
    *ku = S->uKnots->nearestKnotIndex(r.uv[0]);
    *kv = surface ? S->vKnots->nearestKnotIndex(r.uv[1]) : 0;
    if (!keepOffEnds) return;
    auto keepOff = [](int &k, const knots *kn) {
        // For example, with p = 3 and n = 7, index 3 becomes 4 and index 8 becomes 7.
        if (k == kn->p)
            k = kn->p + 1;
        else if (k == kn->n + 1)
            k = kn->n;
    };
    keepOff(*ku, S->uKnots);
    if (surface) keepOff(*kv, S->vKnots);
}

void removeControlRow(NurbsSurf *S, int row, int direction) {
    // Any direction other than 2 removes a u row; 2 swaps the directions, removes, and swaps back.
    if (direction == 2) {
        S->swapUV();
        removeControlRow(S, row, 3);
        S->swapUV();
        return;
    }
    int ku = 0, kv = 0;
    nearestKnotOfControlPoint(S, row, 0, &ku, &kv, true);
    // The copy keeps the old control points readable after the knot vector changes.
    NurbsSurf K(*S);
    const int p = S->uKnots->p, n = S->uKnots->n;
    knots *reduced = nullptr;
    if (ku == p || ku == n + 1) {
        // A nearest knot at an end is only handled for a single Bezier span (p == n) of degree
        // above 1, which is replaced by a clamped uniform vector of degree p - 1. Any other case
        // returns with the surface unchanged.
        if (p != n || p <= 1) return;
        reduced = new knots(p - 1, p - 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    } else {
        reduced = new knots(*S->uKnots);
        // Removes one occurrence of the knot value nearest the row.
        reduced->removeKnotAt(S->uKnots->value(ku), 1);
    }
    S->setUKnots(reduced);
    const int nu = S->nuCtrlPts(), nv = S->nvCtrlPts();
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) S->controlPointRef(i, j) = K.controlPointRef(i < row ? i : i + 1, j);
    S->rational = NurbsSurf::isRational(S);
}
