/*
 * Small curve helpers: a Gauss-Newton step for projecting onto a surface, arc length summed
 * piecewise, a polyline through curve points, and snapping a value onto a target.
 */
#include "nurbs/curve_operations.h"

#include <cmath>
#include <iostream>

#include "numerics/interval.h"
#include "numerics/matrix.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/parametric_geometry.h"

namespace {

double dot3(const Vector &a, const Vector &b) {
    double s = 0.0;
    // Only the components shared by both vectors are summed, and at most the first three.
    for (int k = 0; k < 3 && k < a.n && k < b.n; ++k) s += a[k] * b[k];
    return s;
}

}  // namespace

void surfaceProjectionNewtonStep(CParametricGeometry *surface, const Vector &r, const Vector &uv, Vector &duv) {
    Vector **table = surface->derivatives(1, uv[0], uv[1]);
    // Entry [i][j] of the table holds the derivative taken i times in u and j times in v.
    const Vector &su = table[1][0], &sv = table[0][1];
    CMatrix normal(2, SymmetricPositiveDefinite);
    normal.at(0, 0) = dot3(su, su);
    normal.at(1, 1) = dot3(sv, sv);
    // Only the lower off-diagonal entry is set; the matrix is declared symmetric positive
    // definite.
    normal.at(1, 0) = dot3(su, sv);
    const Vector b(dot3(r, su), dot3(r, sv));
    duv.resize(2);
    // A factorisation result of 1 stands for a singular system; duv is then the zero step.
    if (normal.factorize(SingularStop, 2.2e-16) == 1) {
        duv.fill(0.0);
        return;
    }
    normal.solve(duv, b);
}

double arcLengthByBreakpoints(CParametricGeometry *curve, double t0, double t1) {
    Vector greville;
    curve->grevilleU(greville);
    Vector g(greville, 5);
    if (g.n < 10) g = Vector(Vector(g), 3);

    Interval range;
    range.set(t0, t1);
    double sum = 0.0, previous = t0;
    for (int i = 0; i < g.n; ++i) {
        // Greville values outside [t0, t1] are skipped; each piece runs from the previous value
        // kept, and the last piece runs on to t1.
        if (!range.contains(g[i])) continue;
        sum += arcLength(curve, previous, g[i], 5);
        previous = g[i];
    }
    return sum + arcLength(curve, previous, t1, 5);
}

NurbsSurf *polylineAtParameters(CParametricGeometry *curve, const ZQ::List<double> &parameters) {
    const int m = parameters.count;
    if (m < 2) return nullptr;
    const knots line(m - 1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *polyline = new NurbsSurf(&line, nullptr);
    for (int i = 0; i < m; ++i) {
        const Vector p = curve->pointAt(parameters[i], 0.0);
        // Only the first three components of the point are kept.
        polyline->setCartesianControlPointAt(i, 0, Vector(p[0], p[1], p[2]));
    }
    return polyline;
}

bool snapToTarget(double &value, const double &target, double tol) {
    const double distance = std::fabs(value - target);
    // Written as !(distance < tol) so that a distance that is not a number never snaps.
    if (!(distance < tol)) return false;
    std::cout << "snap-dist=" << distance << " to target=" << target << std::endl;
    value = target;
    return true;
}
