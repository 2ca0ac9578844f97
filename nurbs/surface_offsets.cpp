/*
 * Finds points and curves lying a given distance across a surface, the distance measured as arc
 * length along the surface over a straight line in parameter space. CAdjustParamToLength is the
 * shared one-unknown solver: given a curve on the surface, it moves the curve parameter until the
 * arc length from a start parameter matches the target. offsetConsPoints builds that parameter
 * line from a start point and a direction and runs the solver on it. offsetPointAlongSurface first
 * turns a 3D point and direction into parameter space and then calls offsetConsPoints. offsetCons
 * repeats the walk at stations along a curve, carrying each solution into the next station, and
 * fits a uv curve through the offset points.
 */
#include "nurbs/surface_offsets.h"

#include <cmath>
#include <iostream>

#include "containers/list.h"
#include "numerics/numeric_helpers.h"
#include "containers/messpunkt.h"
#include "platform/stopwatch.h"
#include "nurbs/arc_length_samplers.h"
#include "nurbs/curve_on_surface.h"
#include "nurbs/curve_operations.h"
#include "nurbs/knots.h"
#include "nurbs/nearest_parameters.h"
#include "nurbs/cross_boundary_curve.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/projection_problems.h"
#include "nurbs/line_curve.h"

namespace {

// Length error below which the walked length counts as the target.
const double lengthBand = 1e-4;

}  // namespace

CAdjustParamToLength::CAdjustParamToLength()
    : CConjugateGradient(1, true), curve(nullptr), x(1), startParameter(0.0), targetLength(0.0), evaluations(0),
      lastLength(0.0)
{
    m_bFiniteDifferences = true;
    // Forward-difference step of 5e-6 in the curve parameter; evaluate never fills the gradient,
    // so the minimiser differences the objective itself.
    m_fdStep = 500 * 1e-8;
    // One-component bounds exist from construction on; solve replaces them with [t0, domain end]
    // before every run.
    setLowerBounds(Vector(1));
    setUpperBounds(Vector(1));
}

CAdjustParamToLength::~CAdjustParamToLength() = default;

double CAdjustParamToLength::evaluate(int, Vector &, Vector &xv, double alpha, Vector &d)
{
    ++evaluations;
    // The trial parameter on the search line; the objective depends only on it, so the mode and
    // gradient arguments go unused.
    const double t = xv[0] + alpha * d[0];
    const double L = arcLengthByBreakpoints(curve, startParameter, t);
    lastLength = L;
    // Inside the band the objective is flat zero, so the minimiser can stop once the length is
    // close enough: with target 2.0, L = 2.00005 gives 0, while L = 2.01 gives 0.5 * 0.01^2 =
    // 5e-5.
    if (std::fabs(L - targetLength) < lengthBand)
        return 0.0;
    return 0.5 * (L - targetLength) * (L - targetLength);
}

double CAdjustParamToLength::solve(CParametricGeometry *c, double t0, double target, double tStart)
{
    startParameter = t0;
    // Arc length from t0 is never negative, so only the size of the distance is matched.
    targetLength = std::fabs(target);
    curve = c;
    x[0] = tStart;
    Vector lower(1), upper(1);
    lower[0] = t0;
    // t may not pass below t0, where the length would run backwards, nor beyond the end of the
    // curve's domain.
    upper[0] = c->domain(0)->hi;
    setLowerBounds(lower);
    setUpperBounds(upper);
    // At most 20 iterations; x[0] carries tStart in and the found parameter out.
    minimize(x, 20, 0);
    return x[0];
}

bool offsetConsPoints(CParametricGeometry *surface, double u0, double v0, double du, double dv, double distance,
                      double &u, double &v, double &t, double &error, bool project)
{
    Vector **table = surface->derivatives(1, u0, v0);
    const Vector S(table[0][0]);
    // Unit surface tangent in the parameter direction (du, dv), built from the first partials Su
    // and Sv.
    const Vector T = normalizedVector(vectorSum(scaledVector(du, table[1][0]), scaledVector(dv, table[0][1])));
    if (project)
        projectPointOnSurface(surface, vectorSum(S, scaledVector(2.0 * distance, T)), u, v);
    // A starting t above 0.8 lies near the line's end, so the line is made three times as long;
    // setRange(0, 3) below keeps the parameter speed, so the same t still marks the same point.
    const bool tripled = t > 0.8;
    double e = std::hypot(u0 - u, v0 - v);
    if (tripled)
        e *= 3.0;
    const double h = std::hypot(du, dv);
    const Vector a(u0, v0, 0.0);
    // The estimate sets only the line's length and (du, dv) its heading. For example, start (0,
    // 0), estimate (0.3, 0.4) and direction (1, 0) give e = 0.5 and a line ending at (0.5, 0).
    // With h = 0 the line has zero length.
    const Vector b(u0 + (h > 0.0 ? e * du / h : 0.0), v0 + (h > 0.0 ? e * dv / h : 0.0), 0.0);
    NurbsSurf *line = makeLineCurve(a, b);
    if (tripled)
        line->uKnots->setRange(0.0, 3.0);
    bool reached = false;
    {
        // Scoped so the curve on the surface and the solver are destroyed before the line they
        // refer to is deleted.
        CCONS cons(line, surface);
        CAdjustParamToLength problem;
        t = problem.solve(&cons, line->domain(0)->lo, distance, t);
        const Vector uv = cons.uvPointAt(t);
        u = uv[0];
        v = uv[1];
        // The verdict on the point kept: its length error within the objective's band.
        const double gap = std::fabs(arcLengthByBreakpoints(&cons, line->domain(0)->lo, t) - std::fabs(distance));
        reached = gap < lengthBand;
        error = reached ? 0.0 : gap;
    }
    // The line is owned here and deleted once the result has been read.
    delete line;
    return reached;
}

bool offsetPointAlongSurface(CParametricGeometry *surface, const Vector &point, const Vector &direction,
                             double distance, double &u, double &v, double &uEnd, double &vEnd, double &t,
                             bool project, double tolerance)
{
    if (project) {
        // With project, the start for (u, v) and the end estimate (uEnd, vEnd) come from
        // nearest-parameter searches; the end is sought 1.2 times the distance ahead of the point.
        nearestSurfaceParameters(surface, u, v, point, 10);
        t = 0.6;
        const Vector ahead = vectorSum(point, scaledVector(1.2 * distance, direction));
        nearestSurfaceParameters(surface, uEnd, vEnd, ahead, 10);
        projectPointOnSurface(surface, ahead, uEnd, vEnd);
    }
    projectPointOnSurface(surface, point, u, v);
    Vector heading(2);
    // Turns the 3D direction into the parameter direction that best matches it at (u, v);
    // normalising leaves only the heading.
    surfaceProjectionNewtonStep(surface, direction, Vector(u, v), heading);
    heading = normalizedVector(heading);
    double error = 0.0;
    offsetConsPoints(surface, u, v, heading[0], heading[1], distance, uEnd, vEnd, t, error, project);
    // The second run starts from the t and (uEnd, vEnd) the first one left. When that t is above
    // 0.8, it works on a tripled line.
    if (error > tolerance)
        offsetConsPoints(surface, u, v, heading[0], heading[1], distance, uEnd, vEnd, t, error, project);
    return error <= tolerance;
}

CCONS *offsetCons(CCONS *curve, double distance, bool alongIsoLines)
{
    // Only a NurbsSurf base surface is accepted, since the cast further down hands it to
    // crossBoundaryCurve as one.
    if (!curve || !dynamic_cast<NurbsSurf *>(curve->surfaceRef))
        return nullptr;
    CParametricGeometry *surface = curve->surfaceRef;
    ZQ::List<double> stations;
    // Stations about 1.0 apart in arc length, at most 10000 of them.
    spacedArcLengthParameters(curve, 1.0, stations, 10000);
    if (stations.size() == 0)
        return nullptr;
    std::cout << "using " << stations.size() << " points." << std::endl;

    // w is the running end estimate in parameter space. It is seeded at the first station and
    // carried from station to station, and its zero third component lets it serve as a control
    // point.
    Vector w = curve->uvPointAt(stations[0]);
    w.resize(3);
    w[2] = 0.0;
    CAdjustParamToLength problem;
    StopUhr whole(true, "offsetCons");
    StopUhr marching(false, "marching");
    CMessPunktArray offsets(stations.size());
    double s = 0.0;
    // Degree-1 knot vector on [0, 1] shared by the two-point segment of each station.
    const knots unit(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    for (int k = 0; k < stations.size(); ++k) {
        const double t = stations[k];
        Vector o = curve->sideVector(t, true);
        const Vector uv = curve->uvPointAt(t);
        bool vRunning = false;
        if (alongIsoLines) {
            const Vector d = curve->uvTangentAt(t);
            // The larger uv tangent component decides whether the curve runs mainly along v. The
            // offset then walks along u with v held, or the other way round.
            vRunning = std::fabs(d[1]) > std::fabs(d[0]);
            Vector **table = surface->derivatives(1, uv[0], uv[1]);
            // across is the surface direction of the uv vector (-d[1], d[0]), perpendicular to the
            // uv tangent; it is flipped onto the side the side vector points to.
            Vector across =
                normalizedVector(vectorSum(scaledVector(-d[1], table[1][0]), scaledVector(d[0], table[0][1])));
            if (dotProduct(across, o) < 0.0)
                across = negatedVector(across);
            o = across;
        }
        const Vector target = vectorSum(curve->pointAt(t, 0.0), scaledVector(2.0 * distance, o));
        projectPointOnSurface(surface, target, w[0], w[1]);
        if (alongIsoLines) {
            // Holding the curve's own v (or u) puts the segment on an iso-line of the surface.
            if (vRunning)
                w[1] = uv[1];
            else
                w[0] = uv[0];
        }
        NurbsSurf segment(&unit, nullptr);
        segment.setControlPoint(0, 0, Vector(uv[0], uv[1], 0.0));
        segment.setControlPoint(1, 0, w);
        CCONS step(&segment, surface);
        const Interval range = *segment.domain(0);
        // Only the first station starts at 60% of its segment; later stations start from the
        // previous solution.
        if (k == 0)
            s = 0.6 * range.hi + 0.4 * range.lo;
        marching.start();
        s = problem.solve(&step, range.lo, distance, s);
        marching.stop();
        offsets.append(MessPunkt(step.pointAt(s, 0.0), step.uvPointAt(s)));
    }
    std::cout << "prob.nf=" << problem.evaluations << std::endl;

    // Each end is compared with both edges in u and in v, so an end within 1e-5 of an edge lies
    // exactly on it for the fit.
    MessPunkt &first = offsets[0], &last = offsets[offsets.count - 1];
    for (int c = 0; c < 2; ++c) {
        const double lo = c == 0 ? surface->startU() : surface->startV();
        const double hi = c == 0 ? surface->endU() : surface->endV();
        snapToTarget(first.uv[c], lo, 1e-5);
        snapToTarget(last.uv[c], lo, 1e-5);
        snapToTarget(first.uv[c], hi, 1e-5);
        snapToTarget(last.uv[c], hi, 1e-5);
    }

    CCONS *result = nullptr;
    if (NurbsSurf *uvCurve = crossBoundaryCurve(static_cast<NurbsSurf *>(surface), false, offsets, false,
                                                 1000.0 * 1e-8, 2)) {
        result = new CCONS(uvCurve, surface);
        result->ownsUvCurve = true;  // the curve was made for this result alone
    } else
        std::cout << "no uvCurve could be generated." << std::endl;
    marching.stop();
    whole.stop();
    return result;
}
