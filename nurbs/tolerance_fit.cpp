/*
 * Refines a NURBS curve in place until it follows a target curve within a tolerance, either by
 * repeated least-squares refits or by interpolation at Greville abscissae. Between fits it inserts
 * knots at the midpoints of spans that deviate too far. Both loops sample the curve at refined
 * breakpoints and project the samples onto the target, each projection warm-started from the
 * previous foot parameter. They then mark the spans of the worst samples, and insertSpanMidpoints
 * grows the knot vector and the optional knot log together. tierToCurve picks the loop and may add
 * a length check over the target range the projections reached.
 */
#include "nurbs/tolerance_fit.h"

#include <cmath>
#include <fstream>
#include <iostream>
#include <vector>

#include "containers/set.h"
#include "containers/vertex.h"
#include "numerics/point_records.h"
#include "nurbs/newton_fit.h"
#include "numerics/statistics.h"
#include "nurbs/curve_operations.h"
#include "nurbs/interpolate_knots.h"
#include "nurbs/knots.h"
#include "nurbs/nearest_parameters.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/point_inversion.h"
#include "nurbs/projection_problems.h"
#include "platform/debug_file.h"

namespace {

// The target parameter nearest to the curve's start point.
double startParameter(CParametricGeometry *target, NurbsSurf *curve) {
    // t is seeded with the target's start parameter before nearestCurveParameter sets it to the
    // one nearest the curve's start point.
    double t = target->startU();
    nearestCurveParameter(target, curve->startPoint(), t);
    return t;
}

// Distance of P from the target; t: warm start in, foot parameter out.
double project(CParametricGeometry *target, const Vector &P, double &t) {
    // The point is narrowed to a float vertex for the projection.
    const CVertex<float, 3> vertex(P);
    return projectVertexOnCurve(target, vertex, t);
}

// The projection of the curve point at u, searched afresh on the target when the foot
// point's tangent runs against the curve's.
double projectGuarded(CParametricGeometry *target, NurbsSurf *curve, double u, const Vector &P, double &t) {
    double d = project(target, P, t);
    // A negative dot product means the warm start landed where the target runs against the curve.
    // A fresh nearest search then replaces t before projecting again.
    const double along = dotProduct(curve->tangentAt(u), target->tangentAt(t));
    if (along < 0.0) {
        nearestCurveParameter(target, P, t);
        d = project(target, P, t);
    }
    return d;
}

void restoreLog(ZQ::List<double> *knotLog, const ZQ::List<double> &saved) {
    if (knotLog) *knotLog = saved;
}

// The samples into `mpName`, the curve (and the best curve) into `outName`.
void dumpState(const char *mpName, const char *outName, const CMessPunktArray &records, NurbsSurf *curve,
               NurbsSurf *best) {
    std::ofstream mp;
    if (Platform::openDebugStream(mp, mpName))
        for (int k = 0; k < records.count; ++k) writeMessPunkt(mp, records.items[k]) << "\n";
    std::ofstream out;
    if (Platform::openDebugStream(out, outName)) {
        curve->write(out);
        out << "\n";
        if (best) {
            best->write(out);
            out << "\n";
        }
    }
}

}  // namespace

knots *uniformKnots(int n, int p, double start, double end, int endCondition) {
    if (endCondition != knots::CyclicEnd)
        return new knots(n, p, start, end, endCondition, knots::Uniform);
    // The cyclic constructor counts the control points without the p wrapped ones and
    // spreads n - p + 1 of its n + 1 periodic spans over the range it is given.
    const int m = n - p;
    // Example: n = 10 and p = 3 over [0, 1] give m = 7 and an upper end of 5 / 8 = 0.625.
    return new knots(m, p, start, start + (end - start) * (m - p + 1) / (m + 1), knots::CyclicEnd, knots::Uniform);
}

knots *uniformKnotsLike(const knots &kv, double start, double end) {
    return uniformKnots(kv.n, kv.p, start, end, kv.endCondition);
}

// The distinct knot values of the active range, each interval refined by k.
Vector refinedBreakpoints(NurbsSurf *curve, int k) {
    Vector B;
    curve->uKnots->breakpoints(B, 0);
    return Vector(B, k);
}

void markKnotSpan(ZQ::Set<int> &spans, NurbsSurf *curve, double u) {
    spans.insert(curve->uKnots->findSpan(u));
}

// The midpoints of the marked spans, computed first, then inserted one by one and logged.
void insertSpanMidpoints(NurbsSurf *curve, const ZQ::Set<int> &spans, ZQ::List<double> *knotLog) {
    knots *kv = curve->uKnots;
    std::vector<double> values;
    // Midpoints are taken from the knot vector before any insertion, because each insertKnot
    // shifts the span indices of later knots. For example, span s between knots 0.25 and 0.5 gives
    // 0.375.
    for (int k = 0; k < spans.count; ++k) {
        const int s = *spans.items[k];
        values.push_back(0.5 * kv->value(s) + 0.5 * kv->value(s + 1));
    }
    for (double v : values) {
        curve->insertKnot(v, 1, 0);
        if (knotLog) knotLog->append(v);
    }
}

bool curveWithinTolerance(CParametricGeometry *target, NurbsSurf *curve, double tol, CMessPunktArray &records) {
    if (records.count < 2) return true;
    // Only the in-between points are tested, not the records' own parameters. For example, record
    // parameters 0.2 and 0.5 give u = 0.25, 0.3, ..., 0.45, and the first point beyond tol ends
    // the test with false.
    double t = startParameter(target, curve);
    for (int i = 1; i < records.count; ++i)
        for (int j = 1; j <= 5; ++j) {
            const double f = j / 6.0;
            const double u = f * records.items[i].uv[0] + (1.0 - f) * records.items[i - 1].uv[0];
            const Vector P = curve->evalPoint(u, 0.0);
            if (projectGuarded(target, curve, u, P, t) > tol) return false;
        }
    return true;
}

bool tierToCurveApproximating(NurbsSurf **curveRef, CParametricGeometry *target, double tol, Interval &range,
                              ZQ::List<double> *knotLog, bool iterate, bool uniformKnots, bool fixEnds, int nuMax) {
    NurbsSurf *curve = *curveRef;
    const double t0 = startParameter(target, curve);
    const bool isSurf = curve->isSurface();
    CStatistics current, best;
    NurbsSurf *bestCurve = nullptr;
    ZQ::List<double> savedLog;
    CMessPunktArray records;
    for (int pass = 0; pass <= 6; ++pass) {
        current.reset();
        knots *kv = curve->uKnots;
        // The uniform vector keeps the current control-point count, so knots inserted in the
        // previous pass are spread out evenly again; it replaces the knots only when there are
        // more control points than the degree.
        if (uniformKnots && kv->n > kv->p)
            curve->setUKnots(uniformKnotsLike(*kv, curve->startU(), curve->endU()));
        const Vector samples = refinedBreakpoints(curve, 4 * curve->uKnots->p);
        double t = t0;
        records.count = 0;
        // range restarts at t0 on each pass, so it ends up covering only the last sampling pass.
        range = Interval(t0);
        for (int k = 0; k < samples.n; ++k) {
            const double u = samples[k];
            const Vector P = curve->evalPoint(u, 0.0);
            current.add(projectGuarded(target, curve, u, P, t));
            range.add(t);
            MessPunkt record(target->pointAt(t, 0.0), Vector(u, 0.0));
            if (isSurf) {
                record.paramMode = 3;
                record.paramDirection[0] = 0.0;
                record.paramDirection[1] = 1.0;
            }
            records.append(record);
        }
        // Success returns the curve as it stands and drops the kept copy. This check (1.2 tol on
        // in-between points) differs from the marking thresholds below.
        if (curveWithinTolerance(target, curve, 1.2 * tol, records)) {
            delete bestCurve;
            return true;
        }
        // This is tested before any refit, so on the first pass there is no best copy yet and the
        // curve is left unchanged.
        if (curve->nuCtrlPts() > nuMax) {
            std::cout << "nuMax reached. terminating." << std::endl;
            dumpState("c:/tmp/tearToCurvenu.mp", "c:/tmp/solutionsnu.out", records, curve, bestCurve);
            if (bestCurve) curve->assign(*bestCurve);
            restoreLog(knotLog, savedLog);
            delete bestCurve;
            return false;
        }
        // The first best is the unrefitted start curve with its sample statistics, so later refits
        // are judged against the input.
        if (bestCurve == nullptr) {
            bestCurve = new NurbsSurf(*curve);
            best = current;
            if (knotLog) savedLog = *knotLog;
        }
        // Refit.
        CMessPunktSubset subset(records);
        subset.selectAll();
        PointInversion(curve, &subset, 20);
        curve->freeConstraintElimination();
        curve->limitFitStep = true;
        curve->fitStepLimitFactor = 5.0;
        if (fixEnds && !curve->isClosed()) {
            curve->fixControlPoint(0, 0);
            curve->fixControlPoint(curve->nuCtrlPts() - 1, 0);
        }
        curve->constraintElimination();
        curve->fitSurfaceNewton(&subset, curveRef, isSurf ? 25 : 5, false, true, 1, nullptr, 1.0, 0.0, -1.0);
        // Marking.
        current.reset();
        ZQ::Set<int> spans;
        for (int k = 0; k < records.count; ++k) {
            MessPunkt &r = records.items[k];
            // dist2 is read after the refit and is squared, so 4 tol² means a distance over 2 tol.
            // For example, tol = 0.01 marks records with dist2 above 0.0004.
            current.add(std::sqrt(r.dist2));
            if (r.dist2 > 4.0 * tol * tol) markKnotSpan(spans, curve, r.uv[0]);
        }
        // When the largest distance exceeds tol but no record passed 2 tol, the threshold falls to
        // tol so that some span still gets a knot.
        if (current.max > tol && spans.count == 0)
            for (int k = 0; k < records.count; ++k)
                if (records.items[k].dist2 > tol * tol) markKnotSpan(spans, curve, records.items[k].uv[0]);
        // Without iterate, the refitted curve is kept as it is and the best copy is not restored.
        if (!iterate) {
            delete bestCurve;
            return false;
        }
        if (current.max < best.max) {
            best = current;
            bestCurve->assign(*curve);
            if (knotLog) savedLog = *knotLog;
        } else if (current.max > 1.5 * best.max && current.mean() > 1.5 * best.mean()) {
            std::cout << "emergency break in tear to Curve, error is increasing ." << std::endl;
            dumpState("c:/tmp/tearToCurve0inc.mp", "c:/tmp/solutions.out", records, curve, bestCurve);
            curve->assign(*bestCurve);
            restoreLog(knotLog, savedLog);
            delete bestCurve;
            return false;
        }
        // The last pass inserts nothing, since the loop then ends and the best curve is restored.
        if (pass < 6 && current.max > tol) insertSpanMidpoints(curve, spans, knotLog);
    }
    curve->assign(*bestCurve);
    restoreLog(knotLog, savedLog);
    delete bestCurve;
    return curveWithinTolerance(target, curve, 1.2 * tol, records);
}

bool tierToCurveInterpolatory(NurbsSurf **curveRef, CParametricGeometry *target, double tol,
                              ZQ::List<double> *knotLog) {
    NurbsSurf *curve = *curveRef;
    const double t0 = startParameter(target, curve);
    CStatistics stats;
    for (int pass = 0; pass <= 10; ++pass) {
        stats.reset();
        const Vector samples = refinedBreakpoints(curve, curve->uKnots->p);
        double t = t0;
        ZQ::Set<int> spans;
        for (int k = 0; k < samples.n; ++k) {
            const double d = project(target, curve->evalPoint(samples[k], 0.0), t);
            stats.add(d);
            // Pass 0 marks nothing, so it inserts no knots and only refits.
            if (pass >= 1 && d > 1.2 * tol) markKnotSpan(spans, curve, samples[k]);
        }
        // From pass 1 on, a pass with no sample beyond 1.2 tol is also accepted, even when the
        // largest distance is not below tol.
        if (stats.max < tol || (pass >= 1 && spans.count == 0)) {
            std::cout << " << iter =" << pass << "dStat <dTol in Interpolatory tear to curve, good. = " << std::endl;
            printStatistics(std::cout, stats) << std::endl;
            std::cout << " used dTol=" << 1.41 * tol << std::endl;
            return true;
        }
        // Knots go in before the refit, so the Greville abscissae below come from the enlarged
        // knot vector.
        if (pass < 10) insertSpanMidpoints(curve, spans, knotLog);
        // Refit at the Greville abscissae of the current knots.
        Vector G;
        curve->uKnots->greville(G);
        CMessPunktArray records(G.n);
        t = t0;
        for (int k = 0; k < G.n; ++k) {
            project(target, curve->evalPoint(G[k], 0.0), t);
            records.append(MessPunkt(target->pointAt(t, 0.0), Vector(G[k], 0.0)));
        }
        CMessPunktSubset subset(records);
        subset.selectAll();
        // The interpolant is owned here and deleted below, and only its control points are copied.
        // A failed interpolation therefore leaves the curve as it was, and the loop continues.
        NurbsSurf *fresh = interpolateWithKnotVector(curve->uKnots, subset);
        if (fresh != nullptr && !fresh->isInvalid()) {
            for (int i = 0; i < curve->nuCtrlPts(); ++i) curve->controlPointRef(i, 0) = fresh->controlPointRef(i, 0);
        } else {
            std::cout << "Interpolation to a new curve failed." << std::endl;
        }
        delete fresh;
        if (!(stats.max > tol)) return false;
    }
    return false;
}

bool tierToCurve(NurbsSurf **curve, CParametricGeometry *target, double tol, ZQ::List<double> *knotLog,
                 bool approximating, bool iterate, bool uniformKnots, bool fixEnds, bool checkLength, int nuMax) {
    // The range starts empty at zero and the interpolatory loop never sets it, so its results skip
    // the length check.
    Interval range(0.0, 0.0);
    const bool ok = approximating ? tierToCurveApproximating(curve, target, tol, range, knotLog, iterate, uniformKnots,
                                                             fixEnds, nuMax)
                                  : tierToCurveInterpolatory(curve, target, tol, knotLog);
    if (!checkLength || range.hi - range.lo < 2.2e-15) return ok;
    const double L0 = arcLengthByBreakpoints(target, range.lo, range.hi);
    const double L1 = (*curve)->length();
    // Example: L0 = 10 accepts a curve length in [8.5, 11.5].
    double lower = 0.85 * L0, upper = 1.15 * L0;
    if (lower > upper) std::swap(lower, upper);
    // When the bounds are closer than 2.2e-15, as for a target length near zero, L1 must lie
    // within 1.1e-15 of the lower bound.
    const bool passes = upper - lower < 2.2e-15 ? std::fabs(L1 - lower) < 1.1e-15 : (lower <= L1 && L1 <= upper);
    if (passes) return ok;
    std::cout << "Length of Curves (tier to Curve) do not match." << L0 << " " << L1 << std::endl;
    return false;
}
