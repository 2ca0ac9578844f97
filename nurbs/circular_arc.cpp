#include "nurbs/circular_arc.h"

#include <cmath>
#include <iostream>
#include <sstream>

#include <algorithm>

#include "numerics/geometry_solvers.h"
#include "numerics/interval.h"
#include "numerics/numeric_helpers.h"
#include "numerics/rotation.h"
#include "containers/messpunkt.h"
#include "containers/vector.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/point_inversion.h"
#include "nurbs/sampling.h"

NurbsSurf *circularArc(double angle)
{
    std::ostringstream text;
    text.precision(16);
    const double w = 1.0 / std::sqrt(2.0);
    if (angle == 90.0) {
        text << "p=2 n=2 ClampedEnd Uniform" << '\n'
             << "p=0 n=0 ClampedEnd Uniform" << '\n'
             << "P 0,0=[1,0,0] 1" << '\n'
             << "P 1,0=[1,1,0] " << w << '\n'
             << "P 2,0=[0,1,0] 1" << '\n';
    } else if (angle == 180.0 || angle == 360.0) {
        // The second span of the full circle repeats the corner (1, 1) with the negative
        // weight: the complementary three-quarter arc back to (1, 0, 0).
        const bool full = angle == 360.0;
        text << "p=2 n=4 ClampedEnd NonUniform" << '\n'
             << "0 3 0.5 2 1 3" << '\n'
             << "p=0 n=0 ClampedEnd Uniform" << '\n'
             << "P 0,0=[1,0,0] 1" << '\n'
             << "P 1,0=[1,1,0] " << w << '\n'
             << "P 2,0=[0,1,0] 1" << '\n'
             << (full ? "P 3,0=[1,1,0] " : "P 3,0=[-1,1,0] ") << (full ? -w : w) << '\n'
             << (full ? "P 4,0=[1,0,0] 1" : "P 4,0=[-1,0,0] 1") << '\n';
    } else {
        std::cerr << "circarc with angle=" << angle << " not yet implemented" << std::endl;
        return nullptr;
    }
    std::istringstream in(text.str());
    return new NurbsSurf(in);
}

int revolveCurve(NurbsSurf &profile)
{
    (void)profile;
    NurbsSurf *circle = circularArc(360.0);
    delete circle;
    std::cerr << "revolute has to be done !!" << std::endl;
    return 0;
}

double angleAroundAxis(const Vector &a, const Vector &b, const Vector &axis)
{
    const double axisSquare = dotProduct(axis, axis);
    Vector pa(a), pb(b);
    const double fa = dotProduct(a, axis) / axisSquare, fb = dotProduct(b, axis) / axisSquare;
    for (int k = 0; k < 3; ++k) {
        pa[k] -= fa * axis[k];
        pb[k] -= fb * axis[k];
    }
    double c = cosAngle(pa, pb);
    if (c > 1.0) c = 1.0;
    if (c < -1.0) c = -1.0;
    const double theta = std::acos(c);
    const double s = dotProduct(crossProduct(pa, pb), axis);
    if (s < 0.0 || std::isnan(s)) return 2.0 * M_PI - theta;
    return theta;
}

NurbsSurf *arcFromCentre(const double *start, const double *end, const double *centre, bool rational)
{
    if (!start || !end || !centre)
        return nullptr;
    const Vector S(start, 3);
    const Vector E(end, 3);
    const Vector Q(centre, 3);
    const Vector a = vectorDifference(S, Q);
    const Vector b = vectorDifference(E, Q);
    CPlane plane;
    const Vector cross = crossProduct(a, b);
    // Radii along one line (a half turn to the last bit, an end on the start or on the centre)
    // span no plane: no arc.
    const double spread = norm(cross);
    if (!(spread > 0.0) || !std::isfinite(spread))
        return nullptr;
    plane.setNormal(cross.data);
    const Vector &n = plane.normal;
    // n comes from a and b, so the sweep lies in [0, pi]: the shorter way round.
    const double theta = angleAroundAxis(a, b, n);
    // The corner where the tangent lines at the ends meet.
    const CLine startLine(S, crossProduct(n, normalizedVector(a)));
    const CLine endLine(E, crossProduct(n, normalizedVector(b)));
    double s = 0.0, t = 0.0, gap = 0.0;
    Vector corner(3);
    closestPointsOfLines(startLine, endLine, &s, &t, corner, &gap);
    double w = std::cos(0.5 * theta);
    if (w < 0.1 || !(gap < 1e20) || norm(a) <= 1e-9 || norm(b) <= 1e-9) {
        // Near a half turn the tangent lines grow parallel and both their crossing and the
        // arc cosine of the sweep drown in rounding (down to the chord's midpoint with a weight
        // near 0: the chord); the tangents of an arc of radius 1e-9 or less have no direction
        // at all (normalizedVector gives 0 there).  The half sweep comes from the
        // sine and cosine of the sweep, and the corner lies on the chord's perpendicular
        // bisector, tan(sweep / 2) half chords beyond its middle, away from the centre.
        const double half = 0.5 * std::atan2(spread, dotProduct(a, b));
        w = std::cos(half);
        const Vector chord = vectorDifference(E, S);
        const Vector side = crossProduct(chord, n);
        const double beyond = 0.5 * norm(chord) * std::tan(half) / norm(side);
        for (int i = 0; i < 3; ++i)
            corner[i] = 0.5 * (S[i] + E[i]) + beyond * side[i];
    }
    knots k(2, 2, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *arc = new NurbsSurf(&k, nullptr);
    arc->setControlPointWeighted(0, 0, S, 1.0);
    arc->setControlPointWeighted(1, 0, corner, w);
    arc->setControlPointWeighted(2, 0, E, 1.0);
    if (rational)
        return arc;

    // A polynomial cubic fitted to the rational arc: degree 3, k more spans per quarter turn,
    // the samples of the arc, weights 1, ends and end tangent directions kept.
    elevateDegree(arc, 0);
    Vector breaks;
    arc->uKnots->breakpoints(breaks, 1);
    const int extra = std::max(0, static_cast<int>(std::ceil(2.0 * theta / M_PI)));
    ZQ::List<double> inserted;
    for (int i = 0; i + 1 < breaks.n; ++i)
        for (int j = 1; j <= extra; ++j)
            inserted.append(breaks[i] + (breaks[i + 1] - breaks[i]) * j / (extra + 1));
    for (int i = 0; i < inserted.size(); ++i)
        arc->insertKnot(inserted[i], 1, 0);
    CMessPunktArray samples;
    sampleCurve(samples, std::max(20, static_cast<int>(std::ceil(100.0 * theta / M_PI))), arc, false, false);
    CMessPunktSubset all(samples);
    all.selectAll();
    for (int i = 0; i < arc->nuCtrlPts(); ++i) {
        double w = 1.0;
        const Vector p = arc->pointAndWeight(i, 0, w);
        arc->setControlPointWeighted(i, 0, p, 1.0);
    }
    PointInversion(arc, &all, 10);
    const int count = arc->nuCtrlPts();
    arc->fixBoundaryControlPoints();
    arc->fixWeights(1, 1);
    arc->fixControlPointInLine(1, 0, vectorDifference(arc->cartesianControlPointValue(1, 0),
                                                      arc->cartesianControlPointValue(0, 0)));
    arc->fixControlPointInLine(count - 2, 0, vectorDifference(arc->cartesianControlPointValue(count - 2, 0),
                                                              arc->cartesianControlPointValue(count - 1, 0)));
    NurbsSurf *fitted = arc;
    arc->fitSurfaceNewton(&all, &fitted, 10, false, true, 1, nullptr, 1.0, 0.0, -1.0);
    return arc;
}

NurbsSurf *arcFromRadius(const double *start, const double *end, double r, const double *plane,
                         const double *reference)
{
    const Vector S(start, 3), E(end, 3), R(reference, 3);
    const Vector chord = vectorDifference(E, S);
    const double h = 0.5 * norm(chord);
    Vector n(plane, 3);
    n.divideBy(std::max(norm(n), 2.2e-16));
    const double D = r * r - h * h;
    if (D <= 0.0)
        return nullptr;
    const double d = std::sqrt(D);
    const CRotation quarter(n, 0.5 * M_PI);
    const Vector l = matrixTimesVector(quarter, normalizedVector(chord));
    Vector plus(3), minus(3);
    for (int k = 0; k < 3; ++k) {
        const double M = 0.5 * (S[k] + E[k]);
        plus[k] = M + d * l[k];
        minus[k] = M - d * l[k];
    }
    const double ePlus = std::fabs(squaredNorm(vectorDifference(plus, R)) - r * r);
    const double eMinus = std::fabs(squaredNorm(vectorDifference(minus, R)) - r * r);
    const Vector &centre = ePlus >= eMinus ? minus : plus;
    return arcFromCentre(S.data, E.data, centre.data, true);
}

NurbsSurf *arcFromAngle(const Vector &P, const Vector &u, const Vector &t, double r, double degrees, bool rational)
{
    Vector Q(P);
    for (int k = 0; k < 3; ++k)
        Q[k] += r * t[k];
    const CRotation turn(crossProduct(u, t), -degrees * M_PI / 180.0);
    const Vector d = normalizedVector(matrixTimesVector(turn, normalizedVector(vectorDifference(P, Q))));
    Vector E(Q);
    for (int k = 0; k < 3; ++k)
        E[k] += r * d[k];
    return arcFromCentre(P.data, E.data, Q.data, rational);
}

NurbsSurf *arcFromTangent(const MessPunkt &start, const Vector &end)
{
    const Vector P(start.Point.data, 3);
    const Vector E(end.data, 3);
    // The caller's tangent stays as it is: the flip works on a copy.
    Vector T(start.Tangent.data, 3);
    CPlane normalPlane;
    normalPlane.setNormal(T.data);
    const Vector chord = vectorDifference(E, P);
    const bool flipped = dotProduct(chord, normalPlane.normal) <= 0.0;
    if (flipped)
        T.scaleBy(-1.0);
    const Vector f = normalizedVector(T);
    const double denominator = 2.0 * dotProduct(f, chord);
    if (!(std::fabs(denominator) > 1e-12 * norm(chord)))
        return nullptr;
    // The corner lies as far from P as from E.
    const double lambda = squaredNorm(chord) / denominator;
    Vector corner(P);
    for (int k = 0; k < 3; ++k)
        corner[k] += lambda * f[k];
    const double turn = angleBetween(vectorDifference(corner, P), vectorDifference(E, corner));
    const double c = std::cos(0.5 * turn);
    knots k(2, 2, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *arc = new NurbsSurf(&k, nullptr);
    arc->setControlPointWeighted(0, 0, P, 1.0);
    arc->setControlPointWeighted(1, 0, corner, flipped ? -c : c);
    arc->setControlPointWeighted(2, 0, E, 1.0);
    return arc;
}
