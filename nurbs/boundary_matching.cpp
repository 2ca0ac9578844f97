// Matching a curve and a boundary of a surface onto a neighbouring surface.
#include "nurbs/boundary_matching.h"

#include <cmath>

#include "containers/list.h"
#include "containers/pair.h"
#include "containers/vector.h"
#include "numerics/geometry_solvers.h"
#include "nurbs/boundary_curves.h"
#include "nurbs/boundary_fits.h"
#include "nurbs/curve_on_surface.h"
#include "nurbs/curve_surface_intersection.h"
#include "nurbs/line_curve.h"
#include "nurbs/nearest_parameters.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/projection_problems.h"

namespace {

// Replaces every backward run of the u sequence by values spaced between the run's
// neighbours and moves the run's control points onto the surface there.
void straightenBackwardRuns(NurbsSurf *curve, CParametricGeometry *surface, ZQ::List<c_pair<float, float>> &uv) {
    const int m = uv.count;
    int q = 1;
    while (q < m) {
        if (uv[q - 1].first > uv[q].first) {
            int b = q + 1;
            while (b < m && uv[b].first < uv[q - 1].first) ++b;
            const int d = clampIndex(q - 2, 0, m);
            b = clampIndex(b, 0, m);
            const double uStart = uv[d].first, uEnd = uv[b].first;
            for (int e = d + 1; e < b; ++e) {
                // Spacing between uv[d] and uv[b]; for example, u = 0.1, 0.3, 0.2, 0.25, 0.5 give
                // d = 0, b = 4 and new values 0.26, 0.34 and 0.42.
                const double t = double(e - d + 1) / double(b - d + 1);
                const double u = t * uEnd + (1.0 - t) * uStart;
                uv[e].first = float(u);
                // The control point moves onto the surface at the new u, keeping its own v.
                curve->setCartesianControlPoint(e, 0, surface->pointAt(u, uv[e].second));
            }
            // Scanning carries on after the run.
            q = b;
        }
        ++q;
    }
}

// The iso-parameter line of the side on the surface, running over its domain in the
// other direction.
CIsoParametricCurve *sideLine(NurbsSurf *surface, int side) {
    // Any value other than 1, 2 or 3 takes u = umax.
    switch (side) {
    case 1: return new CIsoParametricCurve(surface, surface->startV(), 3);
    case 2: return new CIsoParametricCurve(surface, surface->endV(), 3);
    case 3: return new CIsoParametricCurve(surface, surface->startU(), 2);
    default: return new CIsoParametricCurve(surface, surface->endU(), 2);
    }
}

// Moves every control point of the side curve s along the side direction of surface a
// onto surface b where that line meets b within 0.001.
void pushOntoSurface(NurbsSurf *a, CParametricGeometry *b, int side, NurbsSurf *s) {
    CIsoParametricCurve *iso = sideLine(a, side);
    Vector P;
    s->cartesianControlPoint(0, 0, P);
    // A degenerate line whose ends are reset for every control point.
    NurbsSurf *line = makeLineCurve(P, P);
    CCurveSurfaceIntersection record;
    record.surface = b;
    record.curve = line;
    // The search box is b's parameter domain plus [0, 1] on the line.
    record.lower[0] = b->startU();
    record.lower[1] = b->startV();
    record.lower[2] = 0.0;
    record.upper[0] = b->endU();
    record.upper[1] = b->endV();
    record.upper[2] = 1.0;
    double u = 0.0, v = 0.0;
    // Seeds the surface parameters from the first control point; later points start from the
    // previous refinement because the record is reused.
    nearestSurfaceParameters(b, u, v, P, 20);
    record.params[0] = u;
    record.params[1] = v;

    // The process-wide current intersection record is saved and restored after the loop.
    CCurveSurfaceIntersection *previous = currentCurveSurfaceIntersection;
    Vector greville;
    s->uKnots->greville(greville);
    for (int k = 0; k < s->nuCtrlPts(); ++k) {
        const Vector N = iso->sideVector(greville[k], true);
        s->cartesianControlPoint(k, 0, P);
        Vector from(P), to(P);
        for (int c = 0; c < 3; ++c) {
            // The line spans 20 times N on each side of the control point.
            from[c] -= 20.0 * N[c];
            to[c] += 20.0 * N[c];
        }
        line->setCartesianControlPoint(0, 0, from);
        line->setCartesianControlPoint(1, 0, to);
        // The line parameter restarts at 0.5, the control point itself.
        record.params[2] = 0.5;
        refineCurveSurfacePoint(&record, 0.001);
        const Vector X = line->pointAt(record.params[2], 0.0);
        const Vector Y = b->pointAt(record.params[0], record.params[1]);
        // A point whose refined line point and surface point differ by 0.001 or more stays where
        // it is.
        if (norm(vectorDifference(X, Y)) < 0.001) s->setCartesianControlPoint(k, 0, X);
    }
    currentCurveSurfaceIntersection = previous;
    delete line;
    delete iso;
}

}  // namespace

int matchCurveToSurface(NurbsSurf *curve, CParametricGeometry *surface) {
    if (!curve || !surface) return 0;
    Vector P;
    curve->cartesianControlPoint(0, 0, P);
    double u = 0.0, v = 0.0;
    // Seeds u and v from a 20 x 20 grid search before the first projection.
    nearestSurfaceParameters(surface, u, v, P, 20);

    ZQ::List<c_pair<float, float>> uv;
    bool backward = false;
    double previousU = u;
    int count = 0;
    const int n = curve->nuCtrlPts();
    for (int i = 0; i < n; ++i) {
        curve->cartesianControlPoint(i, 0, P);
        projectPointOnSurface(surface, P, u, v);
        uv.append(c_pair<float, float>(float(u), float(v)));
        // Records whether any projected u fell below the one before, which triggers straightening.
        if (i > 0 && u < previousU) backward = true;
        previousU = u;
        const Vector S = surface->pointAt(u, v);
        const Vector N = normalizedVector(surface->normalAt(u, v));
        const Vector e = normalizedVector(vectorDifference(P, S));
        // 0.95 keeps offsets within about 18.2 degrees of the normal, either side.
        if (std::fabs(dotProduct(e, N)) >= 0.95) {
            curve->setCartesianControlPoint(i, 0, S);
            ++count;
        }
    }
    if (backward) straightenBackwardRuns(curve, surface, uv);
    checkMatchedCurve(curve, surface, 15.0);
    return count;
}

int matchBoundaryToSurface(NurbsSurf *a, CParametricGeometry *b, int side, bool pushFirst) {
    if (!a || !b || side < 1 || side > 4) return 0;
    NurbsSurf *s = getBoundaryCurveWithConstraints(a, side);
    if (!s) return 0;
    if (pushFirst) pushOntoSurface(a, b, side, s);
    const int result = matchCurveToSurface(s, b);
    // s came from the same side of a, so the counts match; the neighbour row is not moved.
    setBoundaryFromCurve(a, side, s, false);
    delete s;
    return result;
}

bool checkMatchedCurve(NurbsSurf *, CParametricGeometry *, double) { return false; }
