/*
 * Builds a swept surface for a four-sided boundary. splitProfilesAndRails removes negligible
 * curves and chains the rest into four chains. It picks two opposite profiles and the two rails
 * joining them, orients the rails from profile 0's ends, and turns profile 1 to start at rail 0's
 * end. cornerProfile replaces each profile by its tangent-corner polyline or by a line-arc-line
 * curve whose arc is shifted towards that corner, and sweepAlongTwoRails gives both to CRailSweep
 * and cuts each piece at its u breakpoints. The curvature sampling in curvatureStatistics and
 * estimateArcRadius decides which chains count as arcs and how far a corner may be rounded.
 */
#include "toolbox/two_rail_sweep.h"

#include <cfloat>
#include <cmath>
#include <memory>

#include "containers/sort.h"
#include "numerics/geometry_solvers.h"
#include "numerics/interval.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/parametric_geometry.h"
#include "nurbs/projection_problems.h"
#include "toolbox/curve_chaining.h"
#include "toolbox/curve_matching.h"
#include "toolbox/rail_sweep.h"
#include "toolbox/vector3.h"

namespace {

// The first three components of v, so longer vectors from the geometry calls become 3D points.
Vector p3(const Vector &v) { return Vector(v[0], v[1], v[2]); }
Vector along(const Vector &p, const Vector &d, double s)
{
    return Vector(p[0] + s * d[0], p[1] + s * d[1], p[2] + s * d[2]);
}

// The point given by closestPointsOfLines for the lines a + s da and b + t db; the parameters and
// the gap are discarded.
Vector linesMeet(const Vector &a, const Vector &da, const Vector &b, const Vector &db)
{
    double s = 0.0, t = 0.0, gap = 0.0;
    Vector point(3);
    closestPointsOfLines(CLine(a, da), CLine(b, db), &s, &t, point, &gap);
    return p3(point);
}

// The corner polyline through start, corner and end (knots 0 0 0.5 1 1).
NurbsSurf *cornerPolyline(const Vector &start, const Vector &corner, const Vector &end)
{
    knots k(2, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *P = new NurbsSurf(&k, nullptr);
    P->setCartesianControlPoint(0, 0, start);
    P->setCartesianControlPoint(1, 0, corner);
    P->setCartesianControlPoint(2, 0, end);
    return P;
}

// Line, rational quadratic arc round the corner, line: three pieces joined with C0.
NurbsSurf *roundedCornerProfile(NurbsSurf *P, double t0, double t1, double cornerWeight)
{
    // Ten knots for seven control points give degree 2 with three spans; the doubled inner knots 1
    // and 2 make the joins only C0, so the line, arc and line pieces stay independent.
    Vector values(10);
    const double v[10] = {0, 0, 0, 1, 1, 2, 2, 3, 3, 3};
    values.setValues(v);
    knots k(values, 6, 2);
    NurbsSurf *c = new NurbsSurf(&k, nullptr);
    const Vector start = p3(P->cartesianControlPointValue(0, 0));
    const Vector corner = p3(P->cartesianControlPointValue(1, 0));
    const Vector end = p3(P->cartesianControlPointValue(2, 0));
    const Vector a = p3(P->pointAt(t0, 0.0)), b = p3(P->pointAt(t1, 0.0));
    // The first span's control points lie on the leg start-a and the last span's on b-end, so
    // those spans are straight; only the middle span bends, through the corner control point.
    c->setCartesianControlPoint(0, 0, start);
    c->setCartesianControlPoint(1, 0, lerp(start, a, 0.5));
    c->setCartesianControlPoint(2, 0, a);
    c->setCartesianControlPoint(3, 0, corner);
    c->setCartesianControlPoint(4, 0, b);
    c->setCartesianControlPoint(5, 0, lerp(b, end, 0.5));
    c->setCartesianControlPoint(6, 0, end);
    // Only the corner control point carries a weight other than 1, making the middle span a
    // rational quadratic whose shape is set by cornerWeight.
    c->setWeight(3, cornerWeight);
    c->rational = true;
    return c;
}

double projectOnto(NurbsSurf *P, const Vector &point, double start)
{
    // projectPointOnCurve updates t from the start value, so the seed decides which nearby
    // parameter is found.
    double t = start;
    projectPointOnCurve(P, point, t);
    return t;
}

}  // namespace

bool railItemLess(const CRailItem &a, const CRailItem &b) { return a.meanRadius < b.meanRadius; }

CStatistics curvatureStatistics(CParametricGeometry *curve, double a, double b)
{
    // Curvature |d1 x d2| / |d1|^3 at 25 parameters j / 24 of the way from a to b; the samples are
    // kept because estimateArcRadius sorts them.
    CStatistics s(true);
    for (int j = 0; j <= 24; ++j) {
        const double t = a + (j / 24.0) * (b - a);
        Vector **table = curve->derivatives(2, t, 0.0);
        const Vector d1 = p3(table[1][0]), d2 = p3(table[2][0]);
        const double l = std::sqrt(std::max(0.0, dotProduct(d1, d1)));
        s.add(norm(crossProduct(d1, d2)) / (l * l * l));
    }
    return s;
}

CStatistics curvatureStatistics(CParametricGeometry *curve)
{
    const Interval d = *curve->domain(0);
    return curvatureStatistics(curve, d.lo, d.hi);
}

bool estimateArcRadius(CParametricGeometry *curve, double &radius)
{
    const CStatistics s = curvatureStatistics(curve);
    const int n = s.count;
    // With 25 samples, hi = min(24, floor(22.5)) = 22 and lo = 25 - 22 - 1 = 2, so sorted indices
    // 2 .. 22 are kept and the two smallest and two largest curvatures are dropped.
    ZQ::List<double> sorted(s.values);
    sortArray(sorted.items, sorted.count, ZQ::LessFn<double>(nullptr));
    const int hi = std::min(n - 1, (int)std::floor(n * 0.9));
    const int lo = std::max(n - hi - 1, 0);
    CStatistics T;
    for (int i = lo; i <= hi; ++i) T.add(sorted[i]);
    // All kept curvatures below 1e-8 mean a straight curve: it is reported as arc-like with radius
    // DBL_MAX, which callers test for.
    if (T.max < 1e-8) {
        radius = DBL_MAX;
        return true;
    }
    // The radius is the reciprocal of the mean trimmed curvature, floored so it stays finite; the
    // curve is arc-like when min / max >= 0.75, so curvatures 0.75 .. 1.0 pass and 0.7 .. 1.0
    // fail.
    radius = 1.0 / std::max(T.sum / T.count, 1e-16);
    return T.min / T.max >= 0.75;
}

NurbsSurf *cornerProfile(CParametricGeometry *curve, double r, double minArcRadius, double *used)
{
    const Vector start = p3(curve->startPoint()), end = p3(curve->endPoint());
    const Vector tA = p3(curve->startTangent()), tB = p3(curve->endTangent());
    const Vector dA = normalizedVector(tA), dB = normalizedVector(tB);
    // V is where the start and end tangent lines meet, the corner that the profile's straight legs
    // run to.
    const Vector V = linesMeet(start, dA, end, dB);
    NurbsSurf *P = cornerPolyline(start, V, end);
    if (used) *used = -1.0;
    // r <= 0, whether rounding is off or the shift is zero, keeps the sharp polyline with *used
    // left at -1.
    if (r <= 0.0) return P;
    // A straight or non-arc chain keeps t0 = 0.25, t1 = 0.75 and theta = 0, so it gets the rounded
    // profile with corner weight cos 0 = 1.
    double t0 = 0.25, t1 = 0.75, theta = 0.0, R = 0.0;
    // A straight chain (radius DBL_MAX) has no arc to move: it keeps the corner polyline's legs.
    if (estimateArcRadius(curve, R) && R < DBL_MAX) {
        theta = std::acos(std::max(-1.0, std::min(1.0, cosAngle(dA, dB))));
        const double L = distance3(start, V);
        // For an arc of radius R tangent to both legs of length L the corner lies sqrt(R^2 + L^2)
        // from its centre, so h is the arc-to-corner gap; the shift is capped at 80 % of it.
        const double h = std::sqrt(R * R + L * L) - R;
        double rho = std::min(r, 0.8 * h);
        const Vector n = normalizedVector(crossProduct(tA, tB));
        // M, where the lines perpendicular to both end tangents in their plane meet, is the arc's
        // centre; k = D - R is the measured gap, set to 1 when near zero so it can be divided by.
        const Vector M = linesMeet(end, normalizedVector(crossProduct(n, tB)), start,
                                   normalizedVector(crossProduct(n, tA)));
        const double D = distance3(V, M);
        double k = D - R;
        if (std::fabs(k) < 1e-12) k = 1.0;
        // R + rho - D rho / k equals R (k - rho) / k, the radius of the arc moved rho towards the
        // corner while tangent to both legs; below minArcRadius rho is solved back, e.g. R = 10, k
        // = 2, minimum 8 gives rho = 0.4.
        if (minArcRadius > 0.0 && (R + rho) - D * rho / k < minArcRadius) {
            const double q = std::min(1.0 - D / k, -1e-12);
            rho = std::min(rho, (minArcRadius - R) / q);
            if (rho <= 0.001) rho = 0.001;
        }
        if (used) *used = rho;
        // The shifted arc's tangent points lie L (k - rho) / k from the corner, so each moves s =
        // rho L / k along its leg; L = 4, k = 2, rho = 0.4 give s = 0.8.
        const double s = rho * L / k;
        t0 = projectOnto(P, along(start, dA, s), 0.25);
        t1 = projectOnto(P, along(end, dB, -s), 0.75);
    }
    // The arc's sweep equals the angle theta between the end tangents, and cos(theta / 2) is the
    // corner weight of a circular rational quadratic arc; the polyline served only for projection
    // and is deleted.
    NurbsSurf *profile = roundedCornerProfile(P, t0, t1, std::cos(theta / 2.0));
    delete P;
    return profile;
}

NurbsSurf *simpleCornerProfile(CParametricGeometry *curve)
{
    const Vector start = p3(curve->startPoint()), end = p3(curve->endPoint());
    const Vector dA = normalizedVector(p3(curve->startTangent())), dB = normalizedVector(p3(curve->endTangent()));
    const Vector V = linesMeet(start, dA, end, dB);
    NurbsSurf *P = cornerPolyline(start, V, end);
    const double theta = std::acos(std::max(-1.0, std::min(1.0, cosAngle(dA, dB))));
    // An arc tangent to both legs at distance L from the corner has radius L tan((pi - theta) /
    // 2); R averages this over the two leg lengths.
    const double tn = std::tan((M_PI - theta) / 2.0);
    const double R = (tn * distance3(end, V) + tn * distance3(start, V)) / 2.0;
    const double L = distance3(V, start);
    const double h = std::sqrt(R * R + L * L) - R;
    // The shift is capped at 1 as well as at 80 % of h; the tangent points go sqrt(2 R rho +
    // rho^2) along the legs, projected with seeds at the polyline's ends.
    const double rho = std::min(0.8 * h, 1.0);
    const double s = std::sqrt(2.0 * R * rho + rho * rho);
    const double t0 = projectOnto(P, along(start, dA, s), 0.0);
    const double t1 = projectOnto(P, along(end, dB, -s), 1.0);
    // The corner weight here is 1 / cos(theta / 2), unlike the cos(theta / 2) of cornerProfile.
    NurbsSurf *profile = roundedCornerProfile(P, t0, t1, 1.0 / std::cos(theta / 2.0));
    delete P;
    return profile;
}

bool splitProfilesAndRails(ZQ::List<CParametricGeometry *> &curves, ZQ::List<CParametricGeometry *> &profiles,
                           ZQ::List<CParametricGeometry *> &rails, CParametricGeometry *reference)
{
    // Lengths of 0.001 or less stay out of the statistics; curves shorter than 0.001 of the rms
    // length are then removed from the caller's list itself.
    CStatistics lengths;
    for (int i = 0; i < curves.count; ++i) {
        const double l = curves[i]->length();
        if (l > 0.001) lengths.add(l);
    }
    const double q = lengths.rms();
    for (int i = curves.count - 1; i >= 0; --i)
        if (curves[i]->length() < 0.001 * q) curves.removeAt(i);
    // Half the shortest counted length is the end gap allowed while chaining; with nothing counted
    // it is DBL_MAX.
    const double shortest = lengths.count > 0 ? lengths.min : DBL_MAX;
    ZQ::List<CParametricGeometry *> work(curves);
    ZQ::List<CParametricGeometry *> chains = chainCurves(work, shortest / 2.0, 5.0);
    // On any failure below, every chain made here is deleted.
    auto fail = [&chains]() {
        for (int i = 0; i < chains.count; ++i) delete chains[i];
        return false;
    };
    if (chains.count != 4) return fail();

    int first = -1, second = -1;
    // The chain matching the reference is one profile and the chain two places on is taken as its
    // opposite, which relies on the four chains coming in ring order.
    if (reference) {
        for (int i = 0; i < 4 && first < 0; ++i) {
            bool reversed = false;
            if (compareCurveOrientation(reference, chains[i], reversed, 0.1)) {
                first = i;
                second = (i + 2) % 4;
            }
        }
    } else {
        // Only arc-like, non-straight chains are candidates; sorted by ascending radius the two
        // most curved become profiles, and fewer than two candidates fail.
        ZQ::List<CRailItem> items;
        for (int i = 0; i < 4; ++i) {
            double radius = 0.0;
            if (estimateArcRadius(chains[i], radius) && radius < DBL_MAX) {
                CRailItem item;
                item.chainIndex = i;
                item.meanRadius = radius;
                items.append(item);
            }
        }
        sortArray(items.items, items.count, railItemLess);
        if (items.count >= 2) {
            first = items[0].chainIndex;
            second = items[1].chainIndex;
        }
    }
    if (first < 0) return fail();

    ZQ::List<CParametricGeometry *> found, candidates;
    found.append(chains[first]);
    found.append(chains[second]);
    for (int i = 0; i < 4; ++i)
        if (i != first && i != second) candidates.append(chains[i]);
    ZQ::List<CParametricGeometry *> railsFound;
    // For profile 0's start and end the nearest remaining candidate end gives a rail, reversed
    // when findNearestCurveEnd reports o == -1; a miss leaves that rail out.
    for (int e = 0; e < 2; ++e) {
        const Vector end = e == 0 ? found[0]->startPoint() : found[0]->endPoint();
        int o = 1;
        const int j = findNearestCurveEnd(&end, candidates, o, DBL_MAX);
        if (j < 0) continue;
        if (o == -1) candidates[j]->reverseU();
        railsFound.append(candidates[j]);
        candidates.removeAt(j);
    }
    // Profile 1 is reversed when rail 0's end lies nearest to it with o == -1.
    if (railsFound.count > 0) {
        ZQ::List<CParametricGeometry *> copy(found);
        const Vector end = railsFound[0]->endPoint();
        int o = 1;
        if (findNearestCurveEnd(&end, copy, o, DBL_MAX) == 1 && o == -1) found[1]->reverseU();
    }
    // Chains not taken are deleted; profiles and rails go to the caller even when the count check
    // then fails.
    for (int i = 0; i < candidates.count; ++i) delete candidates[i];
    for (int i = 0; i < found.count; ++i) profiles.append(found[i]);
    for (int i = 0; i < railsFound.count; ++i) rails.append(railsFound[i]);
    return rails.count == 2 && profiles.count == 2;
}

void isoCurvesAtInnerBreaks(ZQ::List<NurbsSurf *> &surfaces, ZQ::List<NurbsSurf *> &out)
{
    for (int i = 0; i < surfaces.count; ++i) {
        Vector b;
        surfaces[i]->uKnots->breakpoints(b, 1);
        // Only inner breakpoints: k runs from 1 to b.n - 2, so a surface with a single u span adds
        // nothing.
        for (int k = 1; k + 1 < b.n; ++k) out.append(isoCurve(surfaces[i], b[k], 2));
    }
}

void isoCurvesAtInnerBreaks(NurbsSurf *surface, ZQ::List<NurbsSurf *> &out)
{
    ZQ::List<NurbsSurf *> one;
    one.append(surface);
    isoCurvesAtInnerBreaks(one, out);
}

bool tiltCurveEnd(NurbsSurf *curve, double angle, Vector axis)
{
    const int count = curve->nuCtrlPts();
    if (count < 3) return true;
    const Vector Q = p3(curve->cartesianControlPointValue(count - 1, 0));
    const Vector R = p3(curve->cartesianControlPointValue(count - 2, 0));
    const Vector e = vectorDifference(R, Q);
    Vector c = e;
    // c is e with its component along axis removed, which holds for an axis of unit length.
    for (int k = 0; k < 3; ++k) c[k] -= dotProduct(e, axis) * axis[k];
    const double lc = norm(c);
    if (lc <= 0.0) return true;
    Vector d(3);
    // d moves c to length sin(angle) |e| in its own direction; |e| = 2, |c| = 1 and angle 30
    // degrees give d = 0.
    for (int k = 0; k < 3; ++k) d[k] = std::sin(angle) * norm(e) / lc * c[k] - c[k];
    // The shift fades linearly: full at the second-to-last point, none at point 0, the last point
    // untouched; with 5 points f is 0, 1/3, 2/3, 1.
    for (int i = count - 2; i >= 0; --i) {
        Vector P = p3(curve->cartesianControlPointValue(i, 0));
        const double f = (double)i / (count - 2);
        for (int k = 0; k < 3; ++k) P[k] += f * d[k];
        curve->setCartesianControlPointAt(i, 0, P);
    }
    return true;
}

NurbsSurf *midIsoCurve(NurbsSurf *, int) { return nullptr; }

ZQ::List<NurbsSurf *> sweepAlongTwoRails(ZQ::List<CParametricGeometry *> &curves, bool roundCorners,
                                         double cornerShift, double minArcRadius)
{
    ZQ::List<NurbsSurf *> result;
    ZQ::List<CParametricGeometry *> profiles, rails;
    const bool split = splitProfilesAndRails(curves, profiles, rails, nullptr);
    if (split) {
        // r = -1 without rounding and 0 for a non-positive shift; cornerProfile returns the sharp
        // polyline for both.
        const double r = roundCorners ? (cornerShift > 0.0 ? cornerShift : 0.0) : -1.0;
        // The corner profiles are owned here and freed on return; the sweep only borrows them and
        // the rails.
        std::unique_ptr<NurbsSurf> c0(cornerProfile(profiles[0], r, minArcRadius));
        std::unique_ptr<NurbsSurf> c1(cornerProfile(profiles[1], r, minArcRadius));
        CRailSweep sweep;
        sweep.railA = rails[0];
        sweep.railB = rails[1];
        sweep.profiles.append(c0.get());
        sweep.profiles.append(c1.get());
        if (sweep.buildSurface()) {
            for (int i = 0; i < sweep.pieces.count; ++i) {
                NurbsSurf *piece = sweep.pieces[i];
                Vector b;
                piece->uKnots->breakpoints(b, 1);
                // Each piece is cut into one sub-surface per u knot span b[k - 1] .. b[k]; with
                // sharp corners the piece's inner iso-curves follow its sub-surfaces.
                for (int k = 1; k < b.n; ++k) result.append(subSurface(piece, b[k - 1], b[k]));
                if (!roundCorners) isoCurvesAtInnerBreaks(piece, result);
            }
        }
        // The pieces and the whole surface are deleted even after a failed build; only the
        // sub-surfaces and iso-curves reach the caller.
        for (int i = 0; i < sweep.pieces.count; ++i) delete sweep.pieces[i];
        delete sweep.surface;
    }
    // The split's profile and rail chains are freed whether or not the split succeeded.
    for (int i = 0; i < profiles.count; ++i) delete profiles[i];
    for (int i = 0; i < rails.count; ++i) delete rails[i];
    return result;
}
