/*
 * Builds degree-1 and cubic curves as new NurbsSurf objects: each function makes a knot vector,
 * creates a curve on it and writes the first three coordinates of each control point. Open
 * polylines, closed polylines and subset polylines all go through polylineOnKnots, which takes an
 * index-to-point accessor so that arrays and subsets feed the same loop. A Hermite curve starts as
 * one cubic Bezier span whose four points placeHermiteControlPoints writes; hermiteCurve then
 * inserts knots to reach the requested count.
 */
#include "nurbs/line_curve.h"

#include <cmath>

#include "containers/vector.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"

namespace {

// A degree-1 curve on k whose control points i = 0 .. count-1 (indices wrapped on a cyclic
// vector) are the first three coordinates of pointAt(i).
template <class PointAt>
NurbsSurf *polylineOnKnots(const knots &k, int count, PointAt pointAt)
{
    NurbsSurf *curve = new NurbsSurf(&k, nullptr);
    for (int i = 0; i < count; ++i) {
        const Vector &P = pointAt(i);
        curve->setControlPoint(i, 0, Vector(P[0], P[1], P[2]));
    }
    return curve;
}

}  // namespace

NurbsSurf *makeLineCurve(const Vector &a, const Vector &b)
{
    knots k(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *curve = new NurbsSurf(&k, nullptr);
    curve->setControlPoint(0, 0, Vector(a[0], a[1], a[2]));
    curve->setControlPoint(1, 0, Vector(b[0], b[1], b[2]));
    return curve;
}

NurbsSurf *makeLineCurveF(const CVector<float, 3> &a, const CVector<float, 3> &b)
{
    // The float components are widened to double and passed on to makeLineCurve.
    return makeLineCurve(Vector(a[0], a[1], a[2]), Vector(b[0], b[1], b[2]));
}

NurbsSurf *makeClosedPolylineCurve(const Vector *points, int count)
{
    if (!points || count < 2)
        return nullptr;
    knots k(count - 1, 1, 0.0, 1.0, knots::CyclicEnd, knots::Uniform);
    return polylineOnKnots(k, count, [points](int i) -> const Vector & { return points[i]; });
}

NurbsSurf *polylineThroughSubset(CMessPunktSubset &subset, int cyclic)
{
    const int count = subset.size();
    // A ring needs three subset points because its last point repeats the first.
    if (count < 2 || (cyclic && count < 3))
        return nullptr;
    auto pointAt = [&subset](int i) -> const Vector & { return subset[i].Point; };
    if (!cyclic) {
        const knots k(count - 1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
        return polylineOnKnots(k, count, pointAt);
    }
    // count - 1 control points: the cyclic vector adds its wrapped point to the given index, and
    // its uniform spans run on past the given end by one span, so the end is chosen for the ring
    // to close at 1.
    const int m = count - 1;
    // Example: count 5 (four distinct points plus the repeat) gives m = 4 and knots(3, 1, 0,
    // 0.75): spans of 0.25 up to 0.75, and the span that runs on past the end reaches 1.
    const knots k(m - 1, 1, 0.0, double(m - 1) / m, knots::CyclicEnd, knots::Uniform);
    // The loop writes index m too, which the cyclic vector wraps onto control point 0, so the
    // repeated last point lands where the first one already is.
    return polylineOnKnots(k, count, pointAt);
}

NurbsSurf *polylineThroughArray(CMessPunktArray &points, int cyclic)
{
    CMessPunktSubset all(points);
    all.selectAll();
    return polylineThroughSubset(all, cyclic);
}

void placeHermiteControlPoints(NurbsSurf &curve, const Vector &p0, const Vector &t0, const Vector &p1,
                               const Vector &t1, int n, double s0, double s1)
{
    const Vector a(p0[0], p0[1], p0[2]), b(p1[0], p1[1], p1[2]);
    const Vector ta(t0[0], t0[1], t0[2]), tb(t1[0], t1[1], t1[2]);
    curve.setControlPoint(0, 0, a);
    curve.setControlPoint(3, 0, b);

    const Vector chord = vectorDifference(b, a);
    const double d = norm(chord);
    const Vector ua = normalizedVector(ta), ub = normalizedVector(tb);
    if (n == 3) {
        // The floor keeps a zero tangent from dividing by zero; g0 and g1 are the lengths of the
        // chord's projections on the tangent directions.
        const double la = std::fmax(norm(ta), 2.2e-16), lb = std::fmax(norm(tb), 2.2e-16);
        const double g0 = std::fabs(dotProduct(chord, ta) / la);
        const double g1 = std::fabs(dotProduct(chord, tb) / lb);
        // Example: d = 10, s0 = 0.5 and t0 at 80 degrees to the chord give g0 of about 1.74; 5
        // exceeds it, so s0 becomes about 0.058 and the inner point sits about 0.58 from a, a
        // third of g0.
        if (d * s0 > g0)
            s0 = g0 / (3.0 * d);
        if (std::fabs(d * s1) > g1)
            s1 = g1 / (3.0 * d);
    }
    // One vector serves both inner points: point 1 steps forward from a along unit ta, point 2
    // steps back from b along unit tb.
    Vector inner(3);
    for (int c = 0; c < 3; ++c)
        inner[c] = a[c] + s0 * d * ua[c];
    curve.setControlPoint(1, 0, inner);
    for (int c = 0; c < 3; ++c)
        inner[c] = b[c] - s1 * d * ub[c];
    curve.setControlPoint(2, 0, inner);
}

NurbsSurf *hermiteCurve(const Vector &p0, const Vector &t0, const Vector &p1, const Vector &t1, int n, double s0,
                        double s1)
{
    // Raising n to 3 leaves the insertion loop below empty.
    if (n < 3)
        n = 3;
    const knots bezier(3, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *curve = new NurbsSurf(&bezier, nullptr);
    placeHermiteControlPoints(*curve, p0, t0, p1, t1, n, s0, s1);
    // Example: n = 5 inserts 1/3 and 2/3, which gives six control points on three equal spans;
    // knot insertion leaves the curve's shape unchanged.
    for (int k = 1; k <= n - 3; ++k)
        curve->insertKnot(double(k) / (n - 2), 1, 0);
    return curve;
}
