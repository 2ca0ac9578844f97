/*
 * Finds the parameter at a given arc length along a curve by bisecting on quadrature lengths, and
 * inserts knots at given distances along the legs of a curve's control polygon. The two functions
 * are independent: both read the curve's knot vector and degree, but only the second changes the
 * curve.
 */
#include "toolbox/arc_length_tools.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "containers/vector.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"

double parameterAtArcLength(NurbsSurf *curve, double t0, double a, double b, double L)
{
    // The quadrature uses the curve's degree, capped at 10.
    const int q = std::min(curve->uKnots->p, 10);
    if (NurbsSurf::spanArcLength(curve, a, b, q) < L)
        return b;
    if (L <= 0)
        return a;
    double t = t0, lo = a, hi = b;
    for (int k = 0; k < 10; ++k) {
        const double l = NurbsSurf::spanArcLength(curve, a, t, q);
        // L is positive here, so the relative test cannot divide by zero; for example, L = 2 and l
        // = 2.00001 give 5e-6 and the search stops.
        if (std::fabs(l - L) / L <= 1e-5)
            break;
        if (l >= L)
            hi = t;
        else
            lo = t;
        t = (lo + hi) / 2;
    }
    return t;
}

bool insertKnotsAtLegDistances(NurbsSurf *curve, const Vector &d)
{
    // The loop bound is checked again on every leg because each insertion adds a knot.
    for (int i = 0; i < d.n && curve->uKnots->n < d.n; ++i) {
        const int p = curve->uKnots->p;
        const Vector Pi = curve->cartesianControlPointValue(i, 0), Pj = curve->cartesianControlPointValue(i + 1, 0);
        const Vector leg = vectorDifference(Pj, Pi);
        const double len2 = squaredNorm(leg);
        if (len2 <= 0.0)
            return false;
        const double r = d[i] / std::sqrt(len2);
        const double u0 = curve->uKnots->value(i + 1), u1 = curve->uKnots->value(i + p + 1);
        const Vector H = lerp(Pi, Pj, r);
        // H lies on the leg, so the projected fraction equals r and t = u0 + (u1 - u0) r; for
        // example, r = 0.25 on [0, 1] gives t = 0.25.
        const double t = u0 + (u1 - u0) * dotProduct(vectorDifference(H, Pi), leg) / len2;
        std::cout << "inserting at: " << t << " u0=" << u0 << " u1=" << u1 << std::endl;
        curve->insertKnot(t, 1, 0);
    }
    return true;
}
