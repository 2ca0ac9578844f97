/*
 * Edits one side of a surface's control net so it follows a curve. fitBoundaryToCurve samples the
 * curve by arc length into the boundary polygon, writes it with setBoundaryFromCurve, then turns
 * the next row with alignNeighbourRowToNormals. fitBoundaryToCons extracts the side with its
 * constraints and fits it with tierToCurve. It then inserts the fit's knots into the surface,
 * writes the row back, and can call matchTangentPlane, which builds a ribbon for
 * alignNeighbourRowToRibbon. Rows are reached through sideRowIndex: depth 0 is the boundary row
 * and depth 1 its neighbour.
 */
#include "nurbs/boundary_fits.h"

#include <cmath>
#include <iostream>

#include "containers/list.h"
#include "containers/vertex.h"
#include "containers/messpunkt.h"
#include "numerics/statistics.h"
#include "nurbs/arc_length.h"
#include "nurbs/boundary_constraint.h"
#include "nurbs/boundary_curves.h"
#include "nurbs/collocation.h"
#include "nurbs/curve_on_surface.h"
#include "nurbs/knots.h"
#include "nurbs/nearest_parameters.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/projection_problems.h"
#include "nurbs/tolerance_fit.h"

namespace {

bool knownSide(int side) { return side >= uvSouth && side <= uvEast; }

bool alongU(int side) { return side == uvSouth || side == uvNorth; }

// Control points along the side: nu for south and north, nv for west and east.
int sideCount(NurbsSurf *s, int side) { return alongU(side) ? s->nuCtrlPts() : s->nvCtrlPts(); }

Vector sidePoint(NurbsSurf *s, int side, int k, int depth) {
    int i, j;
    sideRowIndex(side, depth, k, s->nuCtrlPts(), s->nvCtrlPts(), i, j);
    return s->cartesianControlPointValue(i, j);
}

void setSidePoint(NurbsSurf *s, int side, int k, int depth, const Vector &P) {
    int i, j;
    sideRowIndex(side, depth, k, s->nuCtrlPts(), s->nvCtrlPts(), i, j);
    s->setCartesianControlPointAt(i, j, P);
}

double distance(const Vector &a, const Vector &b) { return norm(vectorDifference(a, b)); }

// Answers the distance; t is a reference, so the loops below carry the last parameter from one
// call to the next.
double projectOnto(CParametricGeometry *target, const Vector &P, double &t) {
    const CVertex<float, 3> vertex(P);
    return projectVertexOnCurve(target, vertex, t);
}

// The neighbour row turned so that the tangent plane along the side is the target's,
// then the distance and angle report.
void matchTangentPlane(NurbsSurf *surface, int side, CParametricGeometry *target, NurbsSurf *E) {
    Vector G;
    // G holds the parameters where E's u basis functions peak; they serve as both the sample and
    // the interpolation parameters.
    E->uKnots->basisMaxima(G);
    const bool u = alongU(side);
    const Interval *du = surface->domain(0), *dv = surface->domain(1);
    // c is the fixed parameter of the side: vmin, vmax, umin or umax.
    const double c = side == uvSouth ? dv->lo : side == uvNorth ? dv->hi : side == uvWest ? du->lo : du->hi;
    CIsoParametricCurve I(surface, c, u ? 3 : 2);
    double t = target->startU();
    nearestCurveParameter(target, I.startPoint(), t);
    // The seed is kept so that the report walk later starts from the same parameter.
    const double ts = t;
    const knots unit(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    ZQ::Array<NurbsSurf *> lines;
    for (int k = 0; k < G.n; ++k) {
        const Vector P = I.pointAt(G[k], 0.0);
        Vector S = I.sideVector(G[k], false);
        projectOnto(target, P, t);
        const Vector N = target->unitNormalAt(t, 0.0);
        const double sn = dotProduct(S, N);
        // Removing the component of S along the target's normal puts it in the target's tangent
        // plane; normalising with a floor of 2.2e-16 avoids dividing by zero.
        for (int i = 0; i < 3; ++i) S[i] -= sn * N[i];
        const double len = norm(S);
        S.divideBy(len > 2.2e-16 ? len : 2.2e-16);
        NurbsSurf *line = new NurbsSurf(&unit, nullptr);
        line->setControlPointWeighted(0, 0, P, 1.0);
        // Each sample gives a two-point line from P to P - S.
        line->setControlPointWeighted(1, 0, vectorDifference(P, S), 1.0);
        lines.append(line);
    }
    // The lines are interpolated at G on E's u knots; ribbon control point (1, k) is the far end
    // that belongs to side point k.
    NurbsSurf *ribbon = interpolateWithParameters(lines, 0, G, E->uKnots);
    lines.deleteAll();
    if (ribbon == nullptr) return;
    alignNeighbourRowToRibbon(surface, side, ribbon);
    CStatistics dStat, aStat;
    const Vector walk(G, 1);
    t = ts;
    for (int k = 0; k < walk.n; ++k) {
        const Vector P = I.pointAt(walk[k], 0.0);
        dStat.add(projectOnto(target, P, t));
        // Angle between the target normal and the surface normal, in degrees.
        aStat.add(angleBetween(target->unitNormalAt(t, 0.0), I.unitNormalAt(walk[k], 0.0)) * 180.0 / M_PI);
    }
    std::cout << " dStat = ";
    printStatistics(std::cout, dStat) << std::endl;
    std::cout << " aStat = ";
    printStatistics(std::cout, aStat) << std::endl;
    delete ribbon;
}

}  // namespace

bool setBoundaryFromCurve(NurbsSurf *surface, int side, NurbsSurf *curve, bool moveNeighbour) {
    if (!knownSide(side)) return false;
    const int count = sideCount(surface, side);
    // A count mismatch leaves the surface unchanged.
    if (curve->nuCtrlPts() != count) return false;
    for (int k = 0; k < count; ++k) {
        // D is taken before the overwrite, so it is boundary point k's displacement.
        const Vector D = vectorDifference(curve->cartesianControlPointValue(k, 0), sidePoint(surface, side, k, 0));
        int i, j;
        sideRowIndex(side, 0, k, surface->nuCtrlPts(), surface->nvCtrlPts(), i, j);
        // The homogeneous point is copied, weight included, while D compares Cartesian points.
        surface->controlPointRef(i, j) = curve->controlPointRef(k, 0);
        if (moveNeighbour) setSidePoint(surface, side, k, 1, vectorSum(sidePoint(surface, side, k, 1), D));
    }
    // Copied weights may differ from the old ones, so the rational flag is worked out again.
    surface->rational = NurbsSurf::isRational(surface);
    return true;
}

bool alignNeighbourRowToNormals(NurbsSurf *surface, int side, CMessPunktArray &records) {
    if (!knownSide(side) || records.count != sideCount(surface, side)) return false;
    for (int k = 0; k < records.count; ++k) {
        const Vector B = sidePoint(surface, side, k, 0);
        Vector Q = sidePoint(surface, side, k, 1);
        const Vector &N = records.items[k].Normal;
        const double a = dotProduct(vectorDifference(Q, B), N);
        // Subtracts the leg's component along N; for example, B = 0, Q = (1, 0, 2) and N = (0, 0,
        // 1) give a = 2 and Q = (1, 0, 0).
        for (int c = 0; c < 3; ++c) Q[c] -= a * N[c];
        setSidePoint(surface, side, k, 1, Q);
    }
    return true;
}

bool alignNeighbourRowToRibbon(NurbsSurf *surface, int side, NurbsSurf *ribbon) {
    if (!knownSide(side) || ribbon->nvCtrlPts() != sideCount(surface, side)) return false;
    for (int k = 0; k < sideCount(surface, side); ++k) {
        const Vector T = sidePoint(surface, side, k, 0);
        const Vector U = sidePoint(surface, side, k, 1);
        Vector d = vectorDifference(ribbon->cartesianControlPointValue(1, k), T);
        const double len = norm(d);
        d.divideBy(len > 2.2e-16 ? len : 2.2e-16);
        const double a = dotProduct(vectorDifference(U, T), d);
        Vector P = T;
        // Foot of U on the line T + a d; for example, T = 0, d = (1, 0, 0) and U = (2, 3, 0) give
        // P = (2, 0, 0).
        for (int c = 0; c < 3; ++c) P[c] += a * d[c];
        setSidePoint(surface, side, k, 1, P);
    }
    return true;
}

bool fitBoundaryToCurve(NurbsSurf *surface, int side, CParametricGeometry *curve) {
    if (!knownSide(side)) return false;
    CArcLengthParametrisation A(curve);
    // Row or column index of the boundary in the control net.
    const int index = side == uvSouth ? 0 : side == uvNorth ? surface->nvCtrlPts() - 1 : side == uvWest ? 0 : surface->nuCtrlPts() - 1;
    NurbsSurf *P0 = controlPolygonCurve(surface, index, alongU(side) ? 0 : 1, 0, -1);
    if (P0 == nullptr) return false;
    const Vector s0 = P0->startPoint(), e0 = P0->endPoint(), cs = curve->startPoint(), ce = curve->endPoint();
    // The curve is treated as reversed when pairing each polygon end with the curve's opposite end
    // is shorter in total.
    const bool reversed = distance(s0, ce) + distance(e0, cs) < distance(s0, cs) + distance(e0, ce);
    Vector legs;
    const double L = P0->curveLength(&legs);
    const bool withNormals = curve->hasNormal();
    const int m = P0->nuCtrlPts();
    CMessPunktArray records(m);
    double acc = 0.0;
    for (int k = 0; k < m; ++k) {
        // Fraction of the polygon length up to point k; legs of 1 and 3 (L = 4) give 0, 0.25 and
        // 1, or 1, 0.75 and 0 when reversed.
        const double f = reversed ? 1.0 - acc / L : acc / L;
        const double t = A.parameterAtFraction(f);
        const Vector P = curve->pointAt(t, 0.0);
        MessPunkt record;
        record.Point = P;
        if (withNormals) record.Normal = curve->normalAt(t, 0.0);
        records.append(record);
        P0->setCartesianControlPointAt(k, 0, P);
        // m points have only m - 1 legs, hence the guard.
        if (k < legs.n) acc += legs[k];
    }
    const bool ok = setBoundaryFromCurve(surface, side, P0, false);
    if (withNormals) alignNeighbourRowToNormals(surface, side, records);
    delete P0;
    return ok;
}

bool fitBoundaryToCons(NurbsSurf *surface, int side, CParametricGeometry *target, bool matchTangent,
                       bool snapBothEnds, bool snapNearestEnd, bool fixEnds, bool iterate, double tol, int nuMax) {
    // A two-point direction along the side becomes cubic first.
    if (alongU(side) && surface->uKnots && surface->uKnots->n == 1) {
        elevateDegree(surface, 0);
        elevateDegree(surface, 0);
    } else if ((side == uvWest || side == uvEast) && surface->vKnots && surface->vKnots->n == 1) {
        // Swapping u and v lets elevateDegree on direction 0 raise v; the second swap restores the
        // layout.
        surface->swapUV();
        elevateDegree(surface, 0);
        elevateDegree(surface, 0);
        surface->swapUV();
    }
    NurbsSurf *E = getBoundaryCurveWithConstraints(surface, side);
    if (E == nullptr) return false;
    const int m = E->nuCtrlPts();
    if (snapBothEnds || snapNearestEnd) {
        const Interval *range = target->domain(0);
        const double t0 = range->lo, t1 = range->hi;
        const Vector ts = target->startPoint(), te = target->endPoint(), es = E->startPoint(), ee = E->endPoint();
        // Pairs: 0 target start with E start, 1 target end with E start, 2 target start with E
        // end, 3 target end with E end; for example, best = 1 puts E's first point on the target
        // at t1.
        const double d[4] = {distance(ts, es), distance(te, es), distance(ts, ee), distance(te, ee)};
        int best = 0;
        for (int k = 1; k < 4; ++k)
            if (d[k] < d[best]) best = k;
        const int index = best < 2 ? 0 : m - 1;
        const double t = best % 2 == 0 ? t0 : t1;
        E->setCartesianControlPointAt(index, 0, target->pointAt(t, 0.0));
        // A fixed point is kept in place by the fit.
        E->fixControlPoint(index, 0);
        if (snapBothEnds) {
            const int other = index > 0 ? 0 : m - 1;
            const double tOther = t == t0 ? t1 : t0;
            E->setCartesianControlPointAt(other, 0, target->pointAt(tOther, 0.0));
            E->fixControlPoint(other, 0);
        }
    }
    if (fixEnds) {
        E->fixControlPoint(0, 0);
        E->fixControlPoint(m - 1, 0);
    }
    E->checkControlPolygonInLineSearch = true;
    ZQ::List<double> knotLog;
    // E is passed by address so the fit can replace the curve; knotLog collects the knots the fit
    // inserts.
    const bool ok = tierToCurve(&E, target, tol, &knotLog, true, iterate, false, false, false, nuMax);
    if (!ok && iterate) {
        delete E;
        return false;
    }
    // Inserting the same knots in the same order gives the side as many control points as E has,
    // which setBoundaryFromCurve requires.
    for (int k = 0; k < knotLog.count; ++k) surface->insertKnot(knotLog[k], 1, alongU(side) ? 0 : 1);
    setBoundaryFromCurve(surface, side, E, false);
    if (matchTangent) matchTangentPlane(surface, side, target, E);
    delete E;
    return true;
}
