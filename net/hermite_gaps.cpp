/*
 * Rebuilds the control points that the fit's data do not reach. collectHermiteGaps checks each
 * inner control row against the points' parameter range inside that row's band and records the
 * uncovered stretch at either end, together with the fitted tangent at its covered end.
 * fillHermiteGaps then replaces each stretch's inner points with those of a cubic Hermite segment
 * refined by knot insertion. extendCurveEndsHermite does the same at the two ends of a curve
 * without a record list. The two end control points of a stretch are never moved.
 */
#include "net/hermite_gaps.h"

#include <cfloat>

#include "numerics/point_set_frames.h"
#include "nurbs/curve_loops.h"
#include "nurbs/knots.h"
#include "nurbs/line_curve.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/parametric_geometry.h"

namespace {

// Both factors go unchanged to every hermiteCurve call in this file.
const double kCoveredFactor = 0.353552;
const double kFreeFactor = 0.35355;

// A shape with no v knot vector, or an empty one, is treated as a curve whose one row is 0, with v
// fixed at 0.
bool isCurve(const NurbsSurf *shape) { return !shape->vKnots || shape->vKnots->n == 0; }

// The first k with G[k] <= x <= G[k + 1], or -1.
int span(const Vector &G, double x) {
    // The search runs from the left, so an x equal to an inner abscissa G[k + 1] lands in span k,
    // not k + 1; an x outside the abscissae gives -1.
    for (int k = 0; k + 1 < G.n; ++k)
        if (G[k] <= x && x <= G[k + 1])
            return k;
    return -1;
}

// The first partial derivative along u (which 0) or v (which 1) at (u, v).
Vector partial(NurbsSurf *shape, double u, double v, int which) {
    // Derivatives up to order one: table[1][0] is d/du and table[0][1] is d/dv. The result is
    // copied out before the two-row table is freed.
    Vector **table = shape->evalDerivatives(1, u, v, nullptr);
    const Vector d = which == 0 ? table[1][0] : table[0][1];
    freeDerivativeTable(table, 2);
    return d;
}

void append(CSeamTableArray &out, int s, int e, int row, int direction, int tangentSlot, const Vector &tangent) {
    SeamTableRecord r;
    r.s = s;
    r.e = e;
    r.row = row;
    r.direction = direction;
    // Only one tangent slot is set; the other stays empty, so fillHermiteGaps uses the chord at
    // that end.
    r.vectors[tangentSlot] = tangent;
    out.append(r);
}

// The records of one row whose covered range is [lo, hi] on the abscissae G; derivative
// gives the tangent at abscissa index k.
template <class Derivative>
void rowGaps(const Vector &G, double lo, double hi, int row, int direction, Derivative derivative,
             CSeamTableArray &out) {
    // Low end: with lo in span f > 0, points 1 .. f are uncovered and the stretch 0 .. f + 1 takes
    // its end tangent at abscissa f + 1. Example with G.n = 6 and G[2] <= lo <= G[3]: f = 2 gives
    // s = 0, e = 3, and points 1 and 2 are rebuilt. An f of 0 or -1 adds nothing.
    int f = span(G, lo);
    if (f > 0)
        append(out, 0, f + 1, row, direction, 5, derivative(f + 1));
    // High end, mirrored: with hi in a span f below G.n - 2, the stretch f .. G.n - 1 takes its
    // start tangent at f. With G.n = 6 and f = 2, points 3 and 4 are rebuilt; hi in the last span
    // adds nothing.
    f = span(G, hi);
    if (f >= 0 && f < G.n - 2)
        append(out, f, G.n - 1, row, direction, 2, derivative(f));
}

Vector controlPoint(NurbsSurf *shape, int k, int row, int direction) {
    double w = 1.0;
    // Direction 2 indexes (row, k) and any other direction (k, row); the weight output is
    // discarded.
    return direction == 2 ? shape->pointAndWeight(row, k, w) : shape->pointAndWeight(k, row, w);
}

Vector cartesian3(const Vector &p) { return Vector(p[0], p[1], p[2]); }

}  // namespace

void collectHermiteGaps(NurbsSurf *shape, const CMessPunktSubset &points, CSeamTableArray &out) {
    Vector GU;
    shape->uKnots->greville(GU);
    if (isCurve(shape)) {
        double lo = 0.0, hi = 0.0;
        parameterRangeInBand(points, 3, lo, hi, -DBL_MAX, DBL_MAX);
        rowGaps(GU, lo, hi, 0, 3, [&](int k) { return partial(shape, GU[k], 0.0, 0); }, out);
        return;
    }
    Vector GV;
    shape->vKnots->greville(GV);
    // The rows on the first and last v abscissae are skipped. Each inner row r only counts points
    // whose parameter lies between the midpoints to its neighbouring abscissae.
    for (int r = 1; r + 1 < GV.n; ++r) {
        double lo = 0.0, hi = 0.0;
        parameterRangeInBand(points, 3, lo, hi, 0.5 * (GV[r - 1] + GV[r]), 0.5 * (GV[r] + GV[r + 1]));
        rowGaps(GU, lo, hi, r, 3, [&](int k) { return partial(shape, GU[k], GV[r], 0); }, out);
    }
    // The v rows follow with the same banding on GU. All records are collected before any point
    // moves, so every tangent comes from the unchanged shape.
    for (int r = 1; r + 1 < GU.n; ++r) {
        double lo = 0.0, hi = 0.0;
        parameterRangeInBand(points, 2, lo, hi, 0.5 * (GU[r - 1] + GU[r]), 0.5 * (GU[r] + GU[r + 1]));
        rowGaps(GV, lo, hi, r, 2, [&](int k) { return partial(shape, GU[r], GV[k], 1); }, out);
    }
}

NurbsSurf *fillHermiteGaps(NurbsSurf *shape, const CMessPunktSubset &points) {
    CSeamTableArray records;
    collectHermiteGaps(shape, points, records);
    // Records are applied in order, so where rows cross, a v record may read end points that a u
    // record has already rebuilt.
    for (int r = 0; r < records.count; ++r) {
        const SeamTableRecord &rec = records.items[r];
        const Vector A = cartesian3(controlPoint(shape, rec.s, rec.row, rec.direction));
        const Vector B = cartesian3(controlPoint(shape, rec.e, rec.row, rec.direction));
        const Vector chord = vectorDifference(B, A);
        const Vector Ts = rec.startTangent().n > 0 ? rec.startTangent() : chord;
        const Vector Te = rec.endTangent().n > 0 ? rec.endTangent() : chord;
        NurbsSurf *H = hermiteCurve(A, Ts, B, Te, 3, kCoveredFactor, kFreeFactor);
        if (!H)
            continue;
        // m counts the stretch's control points, both ends included. The m - 4 evenly spaced knots
        // k / (m - 3) go into H before its points are read; for example, m = 6 inserts 1/3 and
        // 2/3, and m = 4 inserts none.
        const int m = rec.e - rec.s + 1;
        for (int k = 1; k <= m - 4; ++k)
            H->insertKnot(double(k) / (m - 3), 1, 0);
        // Only the inner points s + 1 .. e - 1 are replaced, by H's points 1 .. m - 2.
        for (int w = rec.s + 1; w < rec.e; ++w) {
            double weight = 1.0;
            const Vector P = cartesian3(H->pointAndWeight(w - rec.s, 0, weight));
            if (rec.direction == 2)
                shape->setControlPoint(rec.row, w, P);
            else
                shape->setControlPoint(w, rec.row, P);
        }
        delete H;
    }
    return shape;
}

NurbsSurf *extendCurveEndsHermite(NurbsSurf *curve, const CMessPunktSubset &points) {
    if (!isCurve(curve))
        return curve;
    // With no points, tmin and tmax stay at the extremes, no span test below succeeds, and the
    // curve comes back unchanged.
    double tmin = DBL_MAX, tmax = -DBL_MAX;
    for (int i = 0; i < points.size(); ++i) {
        const double t = points[i].uv[0];
        tmin = t < tmin ? t : tmin;
        tmax = t > tmax ? t : tmax;
    }
    Vector GU;
    curve->uKnots->greville(GU);
    const int n = GU.n - 1;
    int K = 0;
    // K is one past the first span that holds tmin strictly inside. A tmin equal to an abscissa,
    // or outside them, leaves K at 0.
    for (int k = 0; k + 1 < GU.n; ++k) {
        if (GU[k] < tmin && tmin < GU[k + 1]) {
            K = k + 1;
            break;
        }
    }
    int L = -1;
    for (int k = GU.n - 1; k >= 1; --k) {
        if (GU[k - 1] < tmax && tmax < GU[k]) {
            L = k - 1;
            break;
        }
    }
    // The start stretch runs from point K back to point 0 and needs K >= 2 to have an inner point.
    // The segment leaves A against the curve's tangent and reaches the start point along the
    // chord. Points K - 1 .. 1 take H's points 1 .. K - 1, so K = 3 rebuilds points 2 and 1 from
    // H's points 1 and 2 with no knot inserted.
    if (K >= 2) {
        const Vector A = cartesian3(controlPoint(curve, K, 0, 3));
        const Vector T = negatedVector(partial(curve, GU[K], 0.0, 0));
        Vector E;
        curveStartPoint(E, curve);
        E = cartesian3(E);
        NurbsSurf *H = hermiteCurve(A, T, E, vectorDifference(E, A), 3, kCoveredFactor, kFreeFactor);
        if (H) {
            for (int k = 1; k <= K - 3; ++k)
                H->insertKnot(double(k) / (K - 2), 1, 0);
            for (int p = K - 1; p >= 1; --p) {
                double w = 1.0;
                curve->setControlPoint(p, 0, cartesian3(H->pointAndWeight(K - p, 0, w)));
            }
            delete H;
        }
    }
    // The end stretch L .. n needs L <= n - 2. Points L + 1 .. n - 1 take H's points 1 .. n - L -
    // 1; for example, n = 7 and L = 4 rebuild points 5 and 6.
    if (L >= 0 && L <= n - 2) {
        const Vector A = cartesian3(controlPoint(curve, L, 0, 3));
        const Vector T = partial(curve, GU[L], 0.0, 0);
        Vector E;
        curveEndPoint(E, curve);
        E = cartesian3(E);
        NurbsSurf *H = hermiteCurve(A, T, E, vectorDifference(E, A), 3, kCoveredFactor, kFreeFactor);
        if (H) {
            for (int k = 1; k <= n - L - 3; ++k)
                H->insertKnot(double(k) / (n - L - 2), 1, 0);
            for (int p = L + 1; p <= n - 1; ++p) {
                double w = 1.0;
                curve->setControlPoint(p, 0, cartesian3(H->pointAndWeight(p - L, 0, w)));
            }
            delete H;
        }
    }
    return curve;
}
