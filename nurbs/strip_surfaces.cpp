/*
 * Builds two-row ruled NurbsSurf strips along a curve on a surface. Both builders convert the
 * curve to a NURBS curve, visit its Greville abscissae and project that point back onto the curve
 * for a parameter. Row 0 is set to the conversion's control point and row 1 to it offset along a
 * direction found at that parameter, with a degree 1 knot vector across.
 */
#include "nurbs/strip_surfaces.h"

#include <cmath>
#include <iostream>

#include "numerics/numeric_helpers.h"
#include "containers/vertex.h"
#include "nurbs/cons_to_nurbs.h"
#include "nurbs/curve_conversion.h"
#include "nurbs/curve_on_surface.h"
#include "nurbs/curve_operations.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/projection_problems.h"

namespace {

// Homogeneous (w P, w) of a cartesian point.
Vector weighted(const Vector &P, double w)
{
    Vector h(4);
    for (int k = 0; k < 3; ++k)
        h[k] = w * P[k];
    h[3] = w;
    return h;
}

}  // namespace

Vector consInSurfaceNormal(CCONS *curve, double t)
{
    Vector **uv = curve->uvDerivatives(1, t);
    double du = uv[1][0][0], dv = uv[1][0][1];
    Vector **sd = curve->surfaceDerivatives(1, t);
    const Vector Su(sd[1][0]), Sv(sd[0][1]);
    Vector T = curve->tangentAt(t);
    double L = std::sqrt(std::max(0.0, dotProduct(T, T)));
    du /= L;
    dv /= L;
    T.divideBy(L);
    // The pair (Su·T, Sv·T) maps a uv direction (a, b) to a Su·T + b Sv·T, so its perpendicular is
    // the uv direction whose surface image is orthogonal to T.
    Vector n = normalizedVector(perpendicularTo(Vector(dotProduct(Su, T), dotProduct(Sv, T)), 0.0));
    // A positive cross product of (du, dv) with n puts n to the left of the uv curve's direction;
    // otherwise n is flipped.
    if (du * n[1] - dv * n[0] < 0.0)
        n = negatedVector(n);
    return normalizedVector(vectorSum(scaledVector(n[0], Su), scaledVector(n[1], Sv)));
}

NurbsSurf *consStripSurface(CCONS *curve, int degree, double tol, bool lengthChecked)
{
    if (!curve)
        return nullptr;
    NurbsSurf *c = lengthChecked ? toNurbsLengthChecked(curve, tol, degree, true, false, false, true, nullptr)
                                 : consToNurbs(curve, degree, tol, false);
    if (!c)
        return nullptr;
    Vector G;
    c->uKnots->greville(G);
    double r = curve->startU();
    const knots across(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *strip = new NurbsSurf(c->uKnots, &across);
    const double len = arcLengthByBreakpoints(c, c->startU(), c->endU());
    if (!std::isfinite(0.1 * len))
        std::cout << "len not finite, attention!" << std::endl;
    const double w = 0.1;
    const bool rational = NurbsSurf::isRational(c);
    if (dotProduct(c->startTangent(), curve->startTangent()) < 0.0)
        std::cout << " !Gegenlauf!" << std::endl;
    const int nu = strip->nuCtrlPts();
    Vector previous;
    for (int i = 0; i < G.n; ++i) {
        projectPointOnCurve(curve, c->pointAt(G[i], 0.0), r);
        Vector s = negatedVector(consInSurfaceNormal(curve, r));
        const Vector T = normalizedVector(curve->tangentAt(r));
        Vector N = curve->normalAt(r, 0.0);
        N = vectorDifference(N, scaledVector(dotProduct(N, T), T));
        // N is made orthogonal to T, then s loses its part along that N before rescaling; the
        // 2.2e-16 floor keeps a vanishing s from dividing by zero.
        s = vectorDifference(s, scaledVector(dotProduct(s, N), N));
        const double sl = norm(s);
        s.divideBy(sl > 2.2e-16 ? sl : 2.2e-16);
        if (i == 0)
            previous = s;
        // Flipping against the previous direction keeps row 1 on one side even where the direction
        // turns by more than 90 degrees between abscissae.
        if (dotProduct(s, previous) < 0.0)
            s = negatedVector(s);
        const int k = i % nu;
        const int source = i < c->nuCtrlPts() ? i : k;
        Vector h = c->controlPointRef(source, 0);
        if (!rational)
            h = weighted(c->cartesianControlPointValue(source, 0), 1.0);
        strip->setControlPointRaw(k, 0, h);
        strip->setControlPointRaw(k, 1, h);
        // Row 1 is first copied from row 0, then its cartesian position is set to row 0's plus 0.1
        // s.
        strip->setCartesianControlPointAt(k, 1, vectorSum(strip->cartesianControlPointValue(k, 0), scaledVector(w, s)));
        previous = s;
    }
    strip->rational = rational;
    delete c;
    return strip;
}

NurbsSurf *CCONS::consNormalRibbon(int degree, double tolerance, double width, bool twoSided,
                                   const Vector *direction)
{
    NurbsSurf *c = consToNurbs(this, degree, tolerance, false);
    if (!c)
        return nullptr;
    Vector G;
    c->uKnots->greville(G);
    const knots across(1, 1, twoSided ? -1.0 : 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *ribbon = new NurbsSurf(c->uKnots, &across);
    double q = startU();
    float xyz[3];
    CVertex<float, 3> vertex(xyz, false);
    const double s = twoSided ? width : 0.0;
    const int m = c->nuCtrlPts();
    for (int i = 0; i < m && i < G.n; ++i) {
        const Vector P = c->pointAt(G[i], 0.0);
        for (int k = 0; k < 3; ++k)
            xyz[k] = float(P[k]);
        projectVertexOnCurve(this, vertex, q);
        // A given direction replaces the surface normal at every control point, so the ribbon is
        // swept along that one direction.
        const Vector N = direction ? *direction : unitNormalAt(q, 0.0);
        const Vector C = c->cartesianControlPointValue(i, 0);
        // The conversion's weight stays with both rows, so row 0 keeps its shape.
        const double w = c->controlPointRef(i, 0)[3];
        // With twoSided and width 2, row 0 is C - 2N and row 1 is C + 2N over v in [-1, 1], so v =
        // 0 gives C. One-sided, row 0 is C itself at v = 0.
        ribbon->setControlPointRaw(i, 0, weighted(vectorDifference(C, scaledVector(s, N)), w));
        ribbon->setControlPointRaw(i, 1, weighted(vectorSum(C, scaledVector(width, N)), w));
    }
    ribbon->rational = NurbsSurf::isRational(ribbon);
    delete c;
    return ribbon;
}
