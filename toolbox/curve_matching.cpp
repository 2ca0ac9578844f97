/*
 * Pairs up two curves that lie side by side or end to end. The orientation test and the sampler
 * both compare the four end points, and the sampler turns the second curve's samples to run with
 * the first. It then projects each sample onto the other curve, carrying the foot parameter from
 * one sample to the next so the projections walk along the curve in order. The coincidence test
 * reuses that sampler without refinement and judges the rms of the collected distances. The
 * crossing lookup defers to the curve intersection with points only.
 */
#include "toolbox/curve_matching.h"

#include <algorithm>
#include <cmath>

#include "containers/pair.h"
#include "containers/vector.h"
#include "numerics/interval.h"
#include "numerics/statistics.h"
#include "nurbs/curve_on_surface.h"
#include "nurbs/nearest_parameters.h"
#include "nurbs/parametric_geometry.h"
#include "nurbs/projection_problems.h"
#include "toolbox/curve_curve_intersection.h"

namespace {

double distance(const Vector &a, const Vector &b) { return norm(vectorDifference(a, b)); }

// The foot of `point` on `curve` is accepted when it is within 0.001 or the offset from the
// point to it stands within 0.1 rad of a right angle on the curve's tangent.
bool footIsPerpendicular(CParametricGeometry *curve, const Vector &point, double t, float d)
{
    // A foot within 0.001 of the point is never rejected by the angle test below.
    if (d <= 0.001f)
        return true;
    const Vector T = curve->tangentAt(t);
    const Vector D = vectorDifference(curve->pointAt(t, 0.0), point);
    // The cosine is clamped into [-1, 1] so that rounding just outside cannot make acos return
    // NaN. With D perpendicular to T, acos gives pi/2 and the difference is 0.
    const double c = std::min(1.0, std::max(-1.0, cosAngle(D, T)));
    return std::fabs(std::acos(c) - 0.5 * M_PI) <= 0.1;
}

// One sampling pass: every parameter s of `from` projected onto `onto`, t running on from its
// start value.  `fromIsFirst` tells which side of the pair s belongs to.
void matchPass(CParametricGeometry *from, CParametricGeometry *onto, const ZQ::List<double> &samples, double t,
               bool fromIsFirst, ZQ::List<parameter_pair> &pairs, CStatistics &stats, bool refine)
{
    for (int i = 0; i < samples.size(); ++i) {
        const double s = samples[i];
        const Vector P = from->pointAt(s, 0.0);
        // t is both input and output: the foot found for one sample seeds the projection of the
        // next, so the samples must come in curve order.
        float d = projectPointOnCurve(onto, P, t);
        if (refine && !footIsPerpendicular(onto, P, t, d)) {
            // A rejected foot is searched again from nearestCurveParameter's result and projected
            // once more. A second failure leaves the sample out of both pairs and stats.
            nearestCurveParameter(onto, P, t);
            d = projectPointOnCurve(onto, P, t);
            if (!footIsPerpendicular(onto, P, t, d))
                continue;
        }
        // Whichever curve was sampled, the pair is always ordered (parameter on a, parameter on b)
        // of matchCurveSamples.
        pairs.append(fromIsFirst ? parameter_pair(float(s), float(t)) : parameter_pair(float(t), float(s)));
        stats.add(d);
    }
}

}  // namespace

bool compareCurveOrientation(CParametricGeometry *a, CParametricGeometry *b, bool &reversed, double tol)
{
    if (!a || !b)
        return false;
    const Vector as = a->startPoint(), ae = a->endPoint(), bs = b->startPoint(), be = b->endPoint();
    if (distance(as, bs) + distance(ae, be) < tol) {
        reversed = false;
        return true;
    }
    if (distance(as, be) + distance(ae, bs) < tol) {
        reversed = true;
        return true;
    }
    return false;
}

bool matchCurveParameters(CParametricGeometry *a, CParametricGeometry *b, double spacing,
                          ZQ::List<parameter_pair> &pairs, bool bothWays)
{
    if (!a || !b)
        return false;
    // Example: lengths 10 and 7.5 with spacing 0.5 give n = int(20) + 1 = 21.
    const int n = int(std::max(a->length(), b->length()) / spacing) + 1;
    return matchCurveParametersByCount(a, b, n, pairs, bothWays);
}

bool matchCurveParametersByCount(CParametricGeometry *a, CParametricGeometry *b, int n,
                                 ZQ::List<parameter_pair> &pairs, bool bothWays)
{
    CStatistics stats;
    return matchCurveSamples(a, b, n, pairs, stats, bothWays, true);
}

bool matchCurveSamples(CParametricGeometry *a, CParametricGeometry *b, int n, ZQ::List<parameter_pair> &pairs,
                       CStatistics &stats, bool bothWays, bool refine)
{
    if (!a || !b)
        return false;
    ZQ::List<double> sa, sb;
    a->arcLengthSamples(sa, n, 10000);
    b->arcLengthSamples(sb, n, 10000);
    if (sa.size() == 0 || sb.size() == 0)
        return true;
    const Vector A0 = a->pointAt(sa[0], 0.0), Al = a->pointAt(sa.last(), 0.0);
    const Vector B0 = b->pointAt(sb[0], 0.0), Bl = b->pointAt(sb.last(), 0.0);
    // Crossed end distances smaller than the straight ones mean b runs against a. Reversing b's
    // samples makes sb[0] the sample near a's start, and that sample seeds the forward pass.
    if (distance(A0, Bl) + distance(Al, B0) < distance(A0, B0) + distance(Al, Bl))
        std::reverse(sb.items, sb.items + sb.size());
    matchPass(a, b, sa, sb[0], true, pairs, stats, refine);
    if (bothWays)
        matchPass(b, a, sb, sa[0], false, pairs, stats, refine);
    return true;
}

bool curvesCoincide(CParametricGeometry *a, CParametricGeometry *b, double tol, int n)
{
    if (!a || !b)
        return false;
    ZQ::List<parameter_pair> pairs;
    CStatistics stats;
    // Only the forward pass runs, and without the foot test, so every sample of a adds its
    // distance.
    matchCurveSamples(a, b, n, pairs, stats, false, false);
    // Fewer than two distances leave no rms to judge by.
    if (stats.count < 2)
        return false;
    return stats.rms() <= tol;
}

bool firstIntersectionParameters(CCONS *a, CCONS *b, double &ta, double &tb, double tol)
{
    ZQ::List<c_pair<Interval, Interval>> pieces;
    bool opposite = false;
    // With pointsOnly every piece is a tiny span around one refined crossing, so its middle is
    // that crossing's parameter.
    if (!intersectCurves(a, b, pieces, &opposite, tol, true, 2500) || pieces.size() == 0)
        return false;
    ta = 0.5 * (pieces[0].first.lo + pieces[0].first.hi);
    tb = 0.5 * (pieces[0].second.lo + pieces[0].second.hi);
    return true;
}
