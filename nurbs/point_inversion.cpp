// Point inversion: the Newton iteration with active domain bounds and its coarse
// variant, the polyline projection, the one-point Newton inversion with its step
// clamp, the cyclic parameter wrap, and the start-parameter estimators (samples
// matched through a cell grid of the data points, bilinear patches over the net).
#include "nurbs/point_inversion.h"

#include <cmath>
#include <iostream>
#include <vector>

#include "containers/grid.h"
#include "containers/point_set_geometry.h"
#include "nurbs/nurbs_surf.h"

namespace {

// Dot product of the first three components only; every caller passes xyz data, so anything past
// index 2 is not read.
inline double dot3(const double *a, const double *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Euclidean length of a 3-vector, used for derivative sizes, residual lengths and the step mapped
// into space.
inline double abs3(const double *a) { return std::sqrt(dot3(a, a)); }

}  // namespace

// --- records -------------------------------------------------------------------------

CInversionRecord::CInversionRecord() : t(1e10), dist2(0.0), param(0.0), t0(0.0), t1(0.0), length2(0.0) {
    // Every record starts with two entries in extra; t starts at 1e10, far outside the 0..1
    // segment range that polylineInversion tests.
    extra.resize(2);
}

void reserveInversionRecords(ZQ::Array<CInversionRecord> &records, int n) {
    // Only grows the capacity; a request not larger than the current capacity leaves the array as
    // it is.
    if (n > records.capacity) records.reserve(n);
}

void deleteInversionRecords(ZQ::Array<CInversionRecord> &records) { records.clear(true); }

// --- cyclic wrap -------------------------------------------------------------------------

void NurbsSurf::wrapCyclicParameters(double *uv) {
    // A cyclic u is shifted by one period when it passes an end: with [0, 1], -0.2 becomes 0.8 and
    // 1.2 becomes 0.2, while 0.005 is lifted to 1.005 by the first test and brought back to 0.005
    // by the second. Only one period is added or taken per side, so a value more than a period out
    // stays out.
    if (uKnots && uKnots->endCondition == knots::CyclicEnd) {
        const double a = startU(), b = endU(), period = b - a;
        if (uv[0] < a + 0.01) uv[0] += period;
        if (uv[0] > b - 0.01) uv[0] -= period;
    }
    // The v wrap has no 0.01 margin and is skipped for a curve, whose vKnots is missing or empty.
    if (vKnots && vKnots->n != 0 && vKnots->endCondition == knots::CyclicEnd) {
        const double a = startV(), b = endV(), period = b - a;
        if (uv[1] < a) uv[1] += period;
        if (uv[1] > b) uv[1] -= period;
    }
}

// Copies up to two components into a pair, wraps the pair and copies back; a one-component uv
// wraps u with v read as 0.
void NurbsSurf::wrapCyclicParameters(Vector *uv) {
    if (!uv || uv->n < 1) return;
    double h[2] = {uv->data[0], uv->n > 1 ? uv->data[1] : 0.0};
    wrapCyclicParameters(h);
    uv->data[0] = h[0];
    if (uv->n > 1) uv->data[1] = h[1];
}

// --- the Newton core -----------------------------------------------------------------------

CInversionNewton::CInversionNewton(NurbsSurf *s, double tol)
    : surface(s),
      tolerance(tol),
      distance2(1e10),
      passes(0),
      table(nullptr),
      hessian(2, Symmetric),
      gradient(2),
      step(2) {
    // A curve is a NurbsSurf whose v knot vector is missing or empty; run and degenerate then
    // leave every v term out.
    isSurface = s->vKnots && s->vKnots->n > 0;
    cyclicU = s->uKnots->endCondition == knots::CyclicEnd;
    cyclicV = isSurface && s->vKnots->endCondition == knots::CyclicEnd;
    pu = s->uKnots->p;
    pv = s->vKnots ? s->vKnots->p : 0;
    startU = s->startU();
    endU = s->endU();
    startV = isSurface ? s->startV() : 0.0;
    endV = isSurface ? s->endV() : 0.0;
    // residual holds S(h) - P from the latest evaluate; run reads it for the gradient, the Hessian
    // and the side test.
    residual[0] = residual[1] = residual[2] = 0.0;
    active.reserve(4);
    // table[i][j] holds the derivative taken i times in u and j times in v, up to second order, as
    // evaluate, degenerate and run read it.
    s->allocateDerivativeTable(table, 2);
}

CInversionNewton::~CInversionNewton() { freeDerivativeTable(table, 3); }

// Fills the derivative table at h, stores the residual and returns the squared distance from P to
// S(h).
double CInversionNewton::evaluate(const double *P, const double *h) {
    surface->evalDerivatives(2, h[0], h[1], table);
    const double *S = table[0][0].data;
    for (int c = 0; c < 3; ++c) residual[c] = S[c] - P[c];
    return dot3(residual, residual);
}

// A point counts as degenerate when its first derivatives vanish or, with more than one u control
// span, its second derivatives vanish; run stops there only when stopOnDegenerate is set.
bool CInversionNewton::degenerate() const {
    const double su = abs3(table[1][0].data) + (isSurface ? abs3(table[0][1].data) : 0.0);
    if (su < 1e-16) return true;
    if (surface->uKnots->n > 1) {
        const double second = abs3(table[2][0].data) + (surface->vKnots->n > 1 ? abs3(table[0][2].data) : 0.0);
        if (second < 1e-16) return true;
    }
    return false;
}

// Reports the most recently activated bound plus one: 1 start u, 2 end u, 3 start v, 4 end v, and
// 0 when no bound is active.
int CInversionNewton::boundaryCode() const { return active.count > 0 ? active.items[active.count - 1] + 1 : 0; }

// For each direction, the span of h and the largest of the p + 1 values in row 0 of that knot
// vector's dersTable give the global index span + best - p; with p = 3, span 7 and best 2 the
// index is 6.
void CInversionNewton::largestBasisIndices(const double *h, int &iu, int &iv) {
    knots *K[2] = {surface->uKnots, surface->vKnots};
    int *out[2] = {&iu, &iv};
    for (int d = 0; d < 2; ++d) {
        double t = h[d];
        const int span = K[d]->findSpan(t);
        const Vector &row = K[d]->dersTable[0];
        int best = 0;
        for (int j = 1; j <= K[d]->p; ++j)
            if (row.data[j] > row.data[best]) best = j;
        *out[d] = span + best - K[d]->p;
    }
}

// Projected Newton minimisation of |S(h) - P|^2 with bounds 0..3 (start u, end u, start v, end v)
// held in active; h is updated in place and distance2 gets the last squared distance. restrictTo
// removes one step direction, side receives the normal side, and the return is false only when
// stopOnDegenerate ends the run.
bool CInversionNewton::run(const double *P, double *h, int N, bool boostAfterSnap, const double *restrictTo, int *side,
                           bool stopOnDegenerate) {
    active.count = 0;
    // The bound the current step was shortened to reach; it is released again if that step has to
    // be cut back.
    int lastBound = -1;
    auto addActive = [this](int b) {
        int at = 0;
        if (!active.find(b, at)) active.append(b);
    };
    auto removeActive = [this](int b) {
        int at = 0;
        if (active.find(b, at)) active.removeAt(at);
    };

    // Start values close to a domain end start on it, with that bound active.
    if (!cyclicU) {
        // A start within 1/500 of the range from a non-cyclic end is moved onto it: on [0, 2] the
        // margin is 0.004, so u = 0.003 becomes 0 with bound 0 active.
        const double R = endU - startU;
        if (R / 500 > std::fabs(h[0] - startU)) {
            addActive(0);
            h[0] = startU;
        } else if (R / 500 > std::fabs(h[0] - endU)) {
            addActive(1);
            h[0] = endU;
        }
    }
    if (isSurface && !cyclicV) {
        const double R = endV - startV;
        if (R / 500 > std::fabs(h[1] - startV)) {
            addActive(2);
            h[1] = startV;
        } else if (R / 500 > std::fabs(h[1] - endV)) {
            addActive(3);
            h[1] = endV;
        }
    }

    // A start snapped onto a bound gets four times as many passes when boostAfterSnap is set.
    const int limit = boostAfterSnap && active.count > 0 ? 4 * N : N;
    double d[2] = {0.0, 0.0};
    // dPrev starts at 1e10 so the first evaluation is never treated as an increase; d starts at
    // zero so the first pass evaluates at the start value.
    double alpha = 1.0, dPrev = 1e10, D = 0.0;
    double g[2] = {0.0, 0.0};
    // H11 = 1 and H10 = 0 keep the curve case a 2x2 system whose v row gives no v step.
    double H00 = 0.0, H10 = 0.0, H11 = 1.0;
    int counter = 0;
    bool done = false;
    passes = 0;
    do {
        ++passes;
        if (restrictTo) {
            // Subtracts the component of d along restrictTo, so with a unit direction the step
            // moves only across that direction.
            const double along = d[0] * restrictTo[0] + d[1] * restrictTo[1];
            d[0] -= along * restrictTo[0];
            d[1] -= along * restrictTo[1];
        }
        const double previous[2] = {h[0], h[1]};
        h[0] += alpha * d[0];
        h[1] += alpha * d[1];
        surface->wrapCyclicParameters(h);
        D = evaluate(P, h);
        // side is +1 when S - P points along Su x Sv, which puts P on the side opposite the
        // normal, and -1 otherwise, including a zero product.
        if (side && isSurface) {
            double n[3];
            const double *Su = table[1][0].data, *Sv = table[0][1].data;
            n[0] = Su[1] * Sv[2] - Su[2] * Sv[1];
            n[1] = Su[2] * Sv[0] - Su[0] * Sv[2];
            n[2] = Su[0] * Sv[1] - Su[1] * Sv[0];
            *side = dot3(residual, n) > 0.0 ? 1 : -1;
        }
        // The run stops before any step from a degenerate point, leaving its squared distance in
        // distance2.
        if (stopOnDegenerate && degenerate()) {
            distance2 = D;
            return false;
        }

        // A step that increases the distance is shortened tenfold until it does not.
        if (D > dPrev && alpha > 0.0) {
            if (lastBound >= 0) removeActive(lastBound);
            do {
                alpha *= 0.1;
                h[0] = previous[0] + alpha * d[0];
                h[1] = previous[1] + alpha * d[1];
                surface->wrapCyclicParameters(h);
                D = evaluate(P, h);
            } while (D > dPrev && alpha > 1e-16);
        }
        dPrev = D;

        // g is the gradient of half the squared distance and H its Hessian; the second-derivative
        // terms r·Suu and r·Svv are added only for degree 2 or more.
        const double *Su = table[1][0].data, *Sv = table[0][1].data;
        g[0] = dot3(residual, Su);
        g[1] = isSurface ? dot3(residual, Sv) : 0.0;
        H00 = dot3(Su, Su) + (pu >= 2 ? dot3(residual, table[2][0].data) : 0.0);
        if (isSurface) {
            H10 = dot3(Su, Sv) + dot3(residual, table[1][1].data);
            H11 = dot3(Sv, Sv) + (pv >= 2 ? dot3(residual, table[0][2].data) : 0.0);
        } else {
            H10 = 0.0;
            H11 = 1.0;
        }

        // With no active bound, the full 2x2 system is solved; when the factorisation reports a
        // singular matrix, d takes the gradient, which becomes steepest descent after the negation
        // below.
        if (active.count == 0) {
            hessian.matrixType = Symmetric;
            hessian.method = CMatrix::MethodNone;
            hessian.failed = false;
            hessian.rowData[0].data[0] = H00;
            hessian.rowData[1].data[0] = H10;
            hessian.rowData[1].data[1] = H11;
            gradient.data[0] = g[0];
            gradient.data[1] = g[1];
            if (hessian.factorize(SingularStop, 1e-16) != 0) {
                d[0] = g[0];
                d[1] = g[1];
            } else {
                hessian.solve(step, gradient);
                d[0] = step.data[0];
                d[1] = step.data[1];
            }
        } else if (active.count == 1) {
            if (active.items[0] >= 2) {
                d[0] = g[0] / H00;
                d[1] = 0.0;
            } else {
                d[0] = 0.0;
                d[1] = g[1] / H11;
            }
        } else {
            d[0] = d[1] = 0.0;
        }
        // After the negation, a step that still climbs has each climbing component flipped: with g
        // = (1, 1) and d = (2, -1), the sum 1 is positive, so d becomes (-2, -1).
        d[0] = -d[0];
        d[1] = -d[1];
        if (d[0] * g[0] + d[1] * g[1] > 0.0)
            for (int i = 0; i < 2; ++i)
                if (d[i] * g[i] > 0.0) d[i] = -d[i];

        done = false;
        lastBound = -1;
        // s is the scaled step length; a step below tolerance with no active bound ends the
        // iteration.
        const double s = std::sqrt(d[0] * d[0] + d[1] * d[1]) * alpha;
        if (s < tolerance && active.count == 0) done = true;
        // L[b] is the step factor at which h reaches bound b. The nearest inactive bound with a
        // factor in (0, 1] sets alpha and becomes active: with u = 0.9, end 1 and d0 = 0.5, L[1] =
        // 0.2, so alpha is 0.2 and bound 1 is added. A component no larger than tolerance leaves
        // its factors at 1e10.
        if (s >= tolerance || active.count == 0) {
            // The step factor stops the next step on the nearest domain end it would cross.
            double L[4] = {1e10, 1e10, 1e10, 1e10};
            if (std::fabs(d[0]) > tolerance) {
                L[0] = (startU - h[0]) / d[0];
                L[1] = (endU - h[0]) / d[0];
            }
            if (isSurface && std::fabs(d[1]) > tolerance) {
                L[2] = (startV - h[1]) / d[1];
                L[3] = (endV - h[1]) / d[1];
            }
            alpha = 1.0;
            for (int b = 0; b < 4; ++b) {
                int at = 0;
                if (!active.find(b, at) && 0.0 < L[b] && L[b] <= alpha) {
                    alpha = L[b];
                    lastBound = b;
                }
            }
            if (lastBound >= 0) active.append(lastBound);
        } else {
            // A tiny step against active bounds: release a bound the gradient leads away from.
            bool released[4] = {false, false, false, false};
            bool any = false;
            for (int a = 0; a < active.count; ++a) {
                switch (active.items[a]) {
                    case 0:
                        if (g[0] < 0.0) {
                            released[0] = any = true;
                            d[0] = std::fabs(g[0] / H00);
                            d[1] = 0.0;
                        }
                        break;
                    case 1:
                        if (g[0] > 0.0) {
                            released[1] = any = true;
                            d[0] = -std::fabs(g[0] / H00);
                            d[1] = 0.0;
                        }
                        break;
                    case 2:
                        if (g[1] < 0.0 && !any) {
                            released[2] = any = true;
                            d[0] = 0.0;
                            d[1] = std::fabs(g[1] / H11);
                        }
                        break;
                    case 3:
                        if (g[1] > 0.0 && !any) {
                            released[3] = any = true;
                            d[0] = 0.0;
                            d[1] = -std::fabs(g[1] / H11);
                        }
                        break;
                    default:
                        break;
                }
            }
            if (any) {
                for (int b = 0; b < 4; ++b)
                    if (released[b]) removeActive(b);
                alpha = 1.0;
            } else {
                const int first = active.items[0];
                if ((first <= 1 && std::fabs(g[1]) < tolerance) || (first >= 2 && std::fabs(g[0]) < tolerance))
                    done = true;
            }
        }
    } while (!done && counter++ < limit);
    distance2 = D;
    return true;
}

// --- polyline ----------------------------------------------------------------------------

void polylineInversion(NurbsSurf *curve, CMessPunktSubset *points) {
    // Treats the curve as its control polygon: segment i joins control points i and i + 1 and maps
    // to the knot values t0 = value(p + i) and t1 = value(p + i + 1).
    knots *K = curve->uKnots;
    const int n = K->n, p = K->p;
    if (n < 1) return;
    ZQ::Array<CInversionRecord> records;
    reserveInversionRecords(records, n);
    for (int i = 0; i < n; ++i) {
        CInversionRecord r;
        r.t0 = K->value(p + i);
        r.t1 = K->value(p + i + 1);
        curve->cartesianControlPoint(i, 0, r.A);
        curve->cartesianControlPoint(i + 1, 0, r.B);
        double l2 = 0.0;
        for (int c = 0; c < 3; ++c) l2 += (r.B[c] - r.A[c]) * (r.B[c] - r.A[c]);
        r.length2 = l2;
        records.append(r);
    }
    const double firstT0 = records.items[0].t0, lastT1 = records.items[n - 1].t1;
    // Each point is projected onto every segment and clamped to its ends, and the parameter is
    // interpolated linearly: with t0 = 0.2, t1 = 0.6 and t = 0.5 the parameter is 0.4.
    for (int k = 0; k < points->size(); ++k) {
        MessPunkt &mp = (*points)[k];
        // Points with fewer than three coordinates are skipped and keep their uv.
        if (mp.Point.n < 3) continue;
        if (mp.uv.n < 1) mp.uv.resize(1);
        const double *X = mp.Point.data;
        int best = -1;
        double bestD = 0.0;
        for (int i = 0; i < n; ++i) {
            CInversionRecord &r = records.items[i];
            const double *A = r.A.data, *B = r.B.data;
            double AB[3], AX[3];
            for (int c = 0; c < 3; ++c) {
                AB[c] = B[c] - A[c];
                AX[c] = X[c] - A[c];
            }
            r.t = dot3(AX, AB) / r.length2;
            double e[3];
            if (r.t >= 1.0) {
                for (int c = 0; c < 3; ++c) e[c] = X[c] - B[c];
                r.param = r.t1;
            } else if (r.t > 0.0 && r.t < 1.0) {
                for (int c = 0; c < 3; ++c) e[c] = AX[c] - r.t * AB[c];
                r.param = (1.0 - r.t) * r.t0 + r.t * r.t1;
            } else {
                for (int c = 0; c < 3; ++c) e[c] = AX[c];
                r.param = r.t0;
            }
            r.dist2 = dot3(e, e);
            // Ties keep the earlier segment because the test is strict.
            if (best < 0 || r.dist2 < bestD) {
                best = i;
                bestD = r.dist2;
            }
        }
        const CInversionRecord &w = records.items[best];
        mp.uv[0] = w.param;
        mp.boundaryCode = 0;
        // A point whose nearest place is the polygon's first or last parameter and lies more than
        // 0.01 away (squared 1e-4) is marked 1 or 2; when both hold, 2 is kept.
        if (std::fabs(mp.uv[0] - firstT0) < 1e-8 && w.dist2 > 1e-4) mp.boundaryCode = 1;
        if (std::fabs(mp.uv[0] - lastT1) < 1e-8 && w.dist2 > 1e-4) mp.boundaryCode = 2;
        mp.dist2 = w.dist2;
    }
    deleteInversionRecords(records);
}

// --- PointInversion and the coarse variant ---------------------------------------------------

namespace {

// A polyline is a curve, with no v knots, of degree 1.
bool isPolyline(const NurbsSurf *s) { return (!s->vKnots || s->vKnots->n == 0) && s->uKnots->p == 1; }

// The parameter pair of a point, its uv made long enough for the direction count.
void startParameters(MessPunkt &mp, bool surface, double *h) {
    const int need = surface ? 2 : 1;
    if (mp.uv.n < need) mp.uv.resize(need);
    h[0] = mp.uv[0];
    h[1] = mp.uv.n > 1 ? mp.uv[1] : 0.0;
}

}  // namespace

// Polylines go to polylineInversion; all other surfaces and curves share one Newton core with
// tolerance 1e-12 over every point. A null vKnots ends the call even for a curve. paramMode 2
// keeps the parameters and only recomputes the distance, and paramMode 3 removes the
// paramDirection component from every step.
void PointInversion(NurbsSurf *surface, CMessPunktSubset *points, int N) {
    if (!surface || !points || !surface->uKnots || !surface->vKnots) return;
    noMessage("PointInversion start");
    if (isPolyline(surface)) {
        polylineInversion(surface, points);
        noMessage("PointInversion ends");
        return;
    }
    const bool isSurface = surface->vKnots->n > 0;
    CInversionNewton core(surface, 1e-12);
    for (int k = 0; k < points->size(); ++k) {
        MessPunkt &mp = (*points)[k];
        if (mp.Point.n < 3) continue;
        double h[2];
        startParameters(mp, isSurface, h);
        if (mp.paramMode == 2) {
            mp.dist2 = core.evaluate(mp.Point.data, h);
            continue;
        }
        // side starts from the point's stored value and is kept only for surfaces; run overwrites
        // it on each pass.
        int side = mp.side;
        core.run(mp.Point.data, h, N, true, mp.paramMode == 3 ? mp.paramDirection : nullptr,
                 isSurface ? &side : nullptr, false);
        mp.dist2 = core.distance2;
        mp.uv[0] = h[0];
        if (isSurface) {
            mp.uv[1] = h[1];
            mp.side = side;
        }
        // spanU, spanV and boundaryCode are written for every inverted point, after its
        // parameters.
        core.largestBasisIndices(h, mp.spanU, mp.spanV);
        mp.boundaryCode = core.boundaryCode();
    }
    noMessage("PointInversion ends");
}

// Same loop as PointInversion with tolerance 1e-5, no pass boost, no restriction or side, and a
// stop at degenerate points. A paramMode 2 point keeps its uv and distance unless the run stopped
// at a degenerate point, but its span indices and boundary code come from the moved h.
void NurbsSurf::pointInversionCoarse(CMessPunktSubset *points, int N) {
    if (!points || !uKnots || !vKnots) return;
    if (isPolyline(this)) {
        polylineInversion(this, points);
        return;
    }
    const bool isSurface = vKnots->n > 0;
    CInversionNewton core(this, 1e-5);
    for (int k = 0; k < points->size(); ++k) {
        MessPunkt &mp = (*points)[k];
        if (mp.Point.n < 3) continue;
        double h[2];
        startParameters(mp, isSurface, h);
        const bool finished = core.run(mp.Point.data, h, N, false, nullptr, nullptr, true);
        if (!finished || mp.paramMode != 2) {
            mp.dist2 = core.distance2;
            mp.uv[0] = h[0];
            if (isSurface) mp.uv[1] = h[1];
        }
        core.largestBasisIndices(h, mp.spanU, mp.spanV);
        mp.boundaryCode = core.boundaryCode();
    }
}

// --- one-point Newton inversion --------------------------------------------------------------

void NurbsSurf::clampNewtonStep(Vector &uv, Vector &delta) {
    // Non-finite step components are zeroed before any clamp.
    for (int i = 0; i < 2; ++i)
        if (!std::isfinite(delta[i])) delta[i] = 0.0;
    const double su = startU(), eu = endU();
    const bool surface = vKnots && vKnots->n > 0;
    const double sv = surface ? startV() : 0.0, ev = surface ? endV() : 0.0;
    // d holds the room to the u end, the v end, from the u start and from the v start.
    const double d[4] = {eu - uv[0], ev - uv[1], uv[0] - su, uv[1] - sv};

    // A step out of a bound already reached is cut to zero, and a step overshooting an end is cut
    // to half the remaining room: with u = 0.8, end 1 and step 0.5 the step becomes 0.1.
    auto clampOne = [](double &step, double toEnd, double toStart) {
        if (std::fabs(toEnd) < 1e-16 && step > 0.0)
            step = 0.0;
        else if (std::fabs(toStart) < 1e-16 && step < 0.0)
            step = 0.0;
        else if (step > toEnd)
            step = toEnd / 2;
        else if (-step > toStart)
            step = -toStart / 2;
    };
    if (uKnots->endCondition != knots::CyclicEnd) {
        clampOne(delta[0], d[0], d[2]);
    } else {
        // A target outside the period is wrapped into it: the parameter moves to the
        // seam and the step to the wrapped position.
        const double T = eu - su;
        // With [0, 1], u = 0.9 and step 0.3, the target 1.2 gives k = 1 and w = 0.2, so u moves to
        // 0 and the step becomes 0.2. With u = 0.1 and step -0.3, w = -0.2, so u moves to 1 and
        // the step to -0.2, giving 0.8. This case returns before the v clamp and the final checks.
        const double s = uv[0] + delta[0];
        const double k = std::trunc((s - su) / T);
        const double w = s - su - k * T;
        if (k != 0.0 || w < 0.0) {
            if (w > 0.0) {
                uv[0] = su;
                delta[0] = w;
            } else if (w < 0.0) {
                uv[0] = eu;
                delta[0] = w;
            } else {
                uv[0] = su;
                delta[0] = 0.0;
            }
            return;
        }
    }
    // v is clamped only for a non-cyclic v direction.
    if (surface && vKnots->endCondition != knots::CyclicEnd) clampOne(delta[1], d[1], d[3]);

    std::cerr.precision(16);
    // A target still below the u start is reported on the error stream and pinned to the start
    // with a zero step; the v checks pin a target outside either v end.
    if (su > uv[0] + delta[0]) {
        std::cerr << " sum=" << std::endl << uv[0] + delta[0] << std::endl;
        std::cerr << delta[0] << " " << uv[0] << "s[0]+uv[0]=" << uv[0] + delta[0] << " " << su << " " << eu
                  << std::endl;
        delta[0] = 0.0;
        uv[0] = su;
    }
    if (surface) {
        if (sv > uv[1] + delta[1]) {
            delta[1] = 0.0;
            uv[1] = sv;
        }
        if (!(ev >= uv[1] + delta[1])) {
            delta[1] = 0.0;
            uv[1] = ev;
        }
    }
}

namespace {

// Working storage of newtonInversion, made by its first call and reused.
struct NewtonStorage {
    // Allocated for order 2 with the surface of the first call on this thread and reused by later
    // calls there; the destructor frees it when the thread ends.
    Vector **table = nullptr;
    ~NewtonStorage() { freeDerivativeTable(table, 3); }
};

thread_local NewtonStorage newtonStorage;

// The step-size test compares the spatial step with the square of epsDistance, 1e-12.
const double epsDistance = 1e-6;
const double epsCosine = 1e-6;

// |cos| of the angle between two vectors; either one shorter than 1e-8 gives 0, so a vanishing
// residual counts as perpendicular to the tangents.
double absCos(const double *a, const double *b) {
    const double la = abs3(a), lb = abs3(b);
    if (la <= 1e-8 || lb <= 1e-8) return 0.0;
    return std::fabs(dot3(a, b) / (la * lb));
}

}  // namespace

// Newton minimisation of |S(uv) - P| from start. limit gives the iteration cap on entry and the
// count used on return. status: 1 residual perpendicular to both tangents, 2 to Su, 3 to Sv, 4
// distance at most 1e-12, else 5 with the last line search accepted and 6 without. A null surface
// or a short point returns start without touching the outputs, and the degenerate exit sets only
// distance.
Vector newtonInversion(NurbsSurf *surface, const Vector &point, const Vector &start, int &limit, double *distance,
                       int *status) {
    Vector uv(2);
    uv[0] = start.n > 0 ? start[0] : 0.0;
    uv[1] = start.n > 1 ? start[1] : 0.0;
    if (!surface || point.n < 3) return uv;
    if (!newtonStorage.table) surface->allocateDerivativeTable(newtonStorage.table, 2);
    Vector **T = newtonStorage.table;
    const bool curve = !surface->vKnots || surface->vKnots->n == 0;
    const double *P = point.data;

    Vector delta(2), g(2);
    int j = 0;
    bool accepted = true;
    double dist = 0.0, cosU = 1.0, cosV = 1.0;
    for (;;) {
        // delta is zero on the first pass, so the start itself is evaluated first.
        uv[0] += delta[0];
        uv[1] += delta[1];
        surface->evalDerivatives(2, uv[0], uv[1], T);
        double r[3];
        for (int c = 0; c < 3; ++c) r[c] = T[0][0][c] - P[c];
        const double D = dot3(r, r);
        const double *Su = T[1][0].data, *Sv = T[0][1].data;
        const double *Suu = T[2][0].data, *Suv = T[1][1].data, *Svv = T[0][2].data;
        // Vanishing first or second derivatives end the iteration at the current uv with its
        // distance.
        if (abs3(Su) + abs3(Sv) < 1e-16 || abs3(Suu) + abs3(Svv) < 1e-16) {
            std::cout << (abs3(Su) + abs3(Sv) < 1e-16 ? "Singularit\"at at:" : "no second derivative at:") << uv
                      << std::endl;
            if (distance) *distance = std::sqrt(D);
            return uv;
        }
        // Hessian J and negated gradient g of half the squared distance; for a curve the v row is
        // made trivial so delta[1] is 0.
        double J00 = dot3(Su, Su) + dot3(r, Suu);
        double J01 = dot3(Su, Sv) + dot3(r, Suv);
        double J11 = dot3(Sv, Sv) + dot3(r, Svv);
        g[0] = -dot3(r, Su);
        g[1] = -dot3(r, Sv);
        if (curve) {
            J11 = 1.0;
            J01 = 0.0;
            g[1] = 0.0;
        }
        const double det = J00 * J11 - J01 * J01;
        // For a near-singular J the step is g, plain steepest descent.
        if (std::fabs(det) <= 1e-10) {
            delta[0] = g[0];
            delta[1] = g[1];
        } else {
            delta[0] = (J11 * g[0] - J01 * g[1]) / det;
            delta[1] = (-J01 * g[0] + J00 * g[1]) / det;
        }
        surface->clampNewtonStep(uv, delta);
        // If clamping left a step that climbs against g, g itself is clamped and used; if that
        // also climbs, a tenth of it reversed is tried.
        if (delta[0] * g[0] + delta[1] * g[1] < 0.0) {
            delta = g;
            surface->clampNewtonStep(uv, delta);
            if (delta[0] * g[0] + delta[1] * g[1] < 0.0) {
                delta[0] *= -0.1;
                delta[1] *= -0.1;
                surface->clampNewtonStep(uv, delta);
            }
        }
        // Halving line search on the distance.
        accepted = true;
        // The step is halved until the distance does not grow; if it drops to 1e-8 or below first,
        // accepted stays false, which ends the loop.
        if (std::sqrt(delta[0] * delta[0] + delta[1] * delta[1]) > 1e-10) {
            do {
                const Vector S = surface->evalPoint(uv[0] + delta[0], uv[1] + delta[1]);
                double e[3];
                for (int c = 0; c < 3; ++c) e[c] = S[c] - P[c];
                if (dot3(e, e) <= D) {
                    accepted = true;
                    break;
                }
                delta[0] *= 0.5;
                delta[1] *= 0.5;
                accepted = false;
            } while (std::sqrt(delta[0] * delta[0] + delta[1] * delta[1]) > 1e-8);
        }
        // change is the step mapped into space through the first derivatives.
        double moved[3];
        for (int c = 0; c < 3; ++c) moved[c] = delta[0] * Su[c] + delta[1] * Sv[c];
        const double change = abs3(moved);
        dist = abs3(r);
        cosU = absCos(Su, r);
        cosV = curve ? 1.0 : absCos(Sv, r);
        // On a break the latest delta is not applied, so uv is the last evaluated position and
        // dist its distance.
        if (!(change > epsDistance * epsDistance && dist > epsDistance &&
              (cosU > epsCosine || curve || cosV > epsCosine) && j++ < limit && accepted))
            break;
    }
    if (status) {
        if (cosU <= epsCosine && cosV <= epsCosine)
            *status = 1;
        else if (cosU <= epsCosine)
            *status = 2;
        else if (!curve && cosV <= epsCosine)
            *status = 3;
        else if (dist <= epsDistance * epsDistance)
            *status = 4;
        else
            *status = accepted ? 5 : 6;
    }
    if (distance) *distance = dist;
    limit = j;
    return uv;
}

// --- start-parameter estimators -------------------------------------------------------------

namespace {

// ns u samples by ms v samples, stored with v as the outer index.
struct SampleGrid {
    std::vector<MessPunkt> samples;  // record [j ns + i]: point, (u_i, v_j)
    int ns = 0, ms = 0;
};

// Samples sit on the u and v values built from the basis maxima and the refine counts, with
// negative counts passed as 0. spanU and spanV hold the sample indices i and j, and unit normals
// (surfaces) or tangents (curves) are added on request.
void buildSamples(NurbsSurf *s, int refineU, int refineV, bool withDirections, SampleGrid &grid) {
    Vector mu, mv;
    s->uKnots->basisMaxima(mu);
    s->vKnots->basisMaxima(mv);
    const Vector us(mu, refineU > 0 ? refineU : 0), vs(mv, refineV > 0 ? refineV : 0);
    grid.ns = us.n;
    grid.ms = vs.n;
    grid.samples.assign(static_cast<size_t>(grid.ns) * grid.ms, MessPunkt());
    const bool surface = s->vKnots->n > 0;
    for (int j = 0; j < grid.ms; ++j) {
        for (int i = 0; i < grid.ns; ++i) {
            MessPunkt &m = grid.samples[static_cast<size_t>(j) * grid.ns + i];
            m.Point = s->evalPoint(us[i], vs[j]);
            m.uv = Vector(us[i], vs[j]);
            m.spanU = i;
            m.spanV = j;
            if (withDirections) {
                if (surface)
                    m.Normal = s->unitNormalAt(us[i], vs[j]);
                else
                    m.Tangent = s->unitTangent(us[i]);
            }
        }
    }
}

// The cell size is the bounding-box diagonal over 45: a diagonal of 90 gives cells of 2.
double cellSizeOf(const CMessPunktArray &array) {
    Vector *box = pointArrayBoundingBox(array);
    double s = 0.0;
    for (int c = 0; c < 3; ++c) s += (box[1][c] - box[0][c]) * (box[1][c] - box[0][c]);
    delete[] box;
    return std::sqrt(s) / 45;
}

// Copies both parameters of the sample into the point, widening its uv to two entries.
void setParameters(MessPunkt &target, const MessPunkt &sample) {
    if (target.uv.n < 2) target.uv.resize(2);
    target.uv[0] = sample.uv[0];
    target.uv[1] = sample.uv[1];
}

}  // namespace

// Each sample looks for its nearest data point with factors 0.49, 3 and 9 until one is found. A
// point chosen by several samples keeps the parameters of the closest, points chosen by none keep
// their uv, and reached lists each chosen point once.
void EstimateUV(NurbsSurf *surface, CMessPunktSubset *points, CMessPunktSubset *reached, int refineU, int refineV) {
    if (!surface || !points || points->size() == 0) return;
    SampleGrid grid;
    buildSamples(surface, refineU, refineV, false, grid);
    if (reached) reached->clear();
    CMessPunktArray &array = *points->base;
    double h = cellSizeOf(array);
    CPointHashGrid *hash = new CPointHashGrid(array, h);
    const double usedCells = hash->usedCells > 1 ? hash->usedCells : 1;
    // An average above 10 points per used cell rebuilds the grid at half the cell size: 5000
    // points in 200 used cells give 25.
    if (array.count / usedCells > 10) {
        std::cout << "EstimateUV: setting up second hash on " << array.count << " points" << std::endl;
        delete hash;
        h /= 2;
        hash = new CPointHashGrid(array, h);
    }
    // listed marks points already given a sample, so later samples replace them only when closer.
    std::vector<char> listed(array.count, 0);
    for (const MessPunkt &sample : grid.samples) {
        int nearest = -1;
        double d2 = 1e10;
        CMessPunktSubset *near = nullptr;
        for (double factor : {0.49, 3.0, 9.0}) {
            delete near;
            near = hash->findNear(sample, &nearest, factor, &d2);
            if (nearest >= 0) break;
        }
        if (nearest >= 0) {
            // nearest indexes the returned subset; its indices map it to the base array.
            const int index = near->indices.items[nearest];
            MessPunkt &target = array.items[index];
            if (listed[index]) {
                if (d2 < target.dist2) {
                    setParameters(target, sample);
                    target.dist2 = d2;
                }
            } else {
                setParameters(target, sample);
                target.dist2 = d2;
                listed[index] = 1;
                if (reached) reached->append(index);
            }
        }
        delete near;
    }
    delete hash;
}

// Each non-empty cell gives all its points the parameters of the sample nearest the cell centre,
// found by checking every sample. reached is cleared but not filled here.
void EstimateUVByCellCentres(NurbsSurf *surface, CMessPunktSubset *points, CMessPunktSubset *reached, int refineU,
                             int refineV) {
    if (!surface || !points) return;
    SampleGrid grid;
    buildSamples(surface, refineU, refineV, true, grid);
    if (reached) reached->clear();
    CMessPunktArray &array = *points->base;
    CPointHashGrid hash(array, cellSizeOf(array));
    std::cout << "examing " << hash.usedCells << " cell centers , and " << grid.samples.size() << " points."
              << std::endl;
    if (!hash.grid) return;
    for (int i = 0; i < hash.grid->nx; ++i) {
        for (int j = 0; j < hash.grid->ny; ++j) {
            for (int k = 0; k < hash.grid->nz; ++k) {
                CMessPunktSubset *cell = hash.cell(i, j, k);
                if (!cell || cell->size() == 0) continue;
                const Vector centre = hash.cellCentre(i, j, k);
                const MessPunkt *best = nullptr;
                double bestD = 0.0;
                for (int su = 0; su < grid.ns; ++su) {
                    for (int sv = 0; sv < grid.ms; ++sv) {
                        const MessPunkt &sample = grid.samples[static_cast<size_t>(sv) * grid.ns + su];
                        double e[3];
                        for (int c = 0; c < 3; ++c) e[c] = sample.Point[c] - centre[c];
                        const double d = dot3(e, e);
                        if (!best || d < bestD) {
                            best = &sample;
                            bestD = d;
                        }
                    }
                }
                if (!best) continue;
                for (int e = 0; e < cell->size(); ++e) setParameters((*cell)[e], *best);
            }
        }
    }
}

// Builds a bilinear patch from four control points between each pair of neighbouring Greville
// abscissae and inverts every point on it with three passes from the patch centre. Each point
// keeps the parameters and distance of the patch that came nearest.
void NurbsSurf::bilinearStartPatches(CMessPunktSubset *points) {
    if (!points || !uKnots || !vKnots) return;
    Vector gu, gv;
    uKnots->greville(gu);
    vKnots->greville(gv);
    const int count = points->size();
    std::vector<double> bestD(count, 0.0), bestU(count, 0.0), bestV(count, 0.0);
    bool first = true;
    // i and j stop where either the knot count or the Greville abscissae run out.
    for (int i = 0; i < uKnots->n && i + 1 < gu.n; ++i) {
        for (int j = 0; j < vKnots->n && j + 1 < gv.n; ++j) {
            std::cout << "Processing Patch:" << i << " " << j << std::endl;
            const knots ku(1, 1, gu[i], gu[i + 1], knots::ClampedEnd, knots::Uniform);
            const knots kv(1, 1, gv[j], gv[j + 1], knots::ClampedEnd, knots::Uniform);
            NurbsSurf patch(&ku, &kv);
            for (int b = 0; b < 2; ++b)
                for (int a = 0; a < 2; ++a) patch.setControlPoint(a, b, cartesianControlPointValue(i + a, j + b));
            for (int k = 0; k < count; ++k) {
                MessPunkt &mp = (*points)[k];
                if (mp.uv.n < 2) mp.uv.resize(2);
                mp.uv[0] = 0.5 * (gu[i] + gu[i + 1]);
                mp.uv[1] = 0.5 * (gv[j] + gv[j + 1]);
            }
            PointInversion(&patch, points, 3);
            for (int k = 0; k < count; ++k) {
                const MessPunkt &mp = (*points)[k];
                // The first patch fills every entry; later patches replace one only when strictly
                // closer.
                if (first || mp.dist2 < bestD[k]) {
                    bestD[k] = mp.dist2;
                    bestU[k] = mp.uv[0];
                    bestV[k] = mp.uv[1];
                }
            }
            first = false;
        }
    }
    // With no patch built, the points keep what they had before the call.
    if (first) return;
    // Every point ends with the parameters of the patch that came nearest.
    for (int k = 0; k < count; ++k) {
        MessPunkt &mp = (*points)[k];
        mp.dist2 = bestD[k];
        mp.uv[0] = bestU[k];
        mp.uv[1] = bestV[k];
    }
}
