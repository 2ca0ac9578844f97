/*
 * Builds closed rational circles and, from them, surfaces of revolution and a sphere, plus
 * bilinear and ruled patches, each as a new NurbsSurf. Each circle reads a cyclic quadratic knot
 * vector from text, then gets its control points through setControlPointWeighted.
 * surfaceOfRevolution uses periodicCircle twice: once for its u knots and once per profile point
 * for a ring of control points. sphereSurface feeds it a half circle cut out by subSurface.
 */
#include "nurbs/circle_primitives.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "containers/vector.h"
#include "numerics/interval.h"
#include "numerics/matrix.h"
#include "numerics/rotation.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"

namespace {

// The cyclic quadratic knots of a closed circle, every integer parameter a double knot.
NurbsSurf *closedQuadraticCurve(const char *knotText)
{
    // The knot text is parsed by the knots stream constructor; passing no v knots makes the result
    // a curve.
    std::istringstream in(knotText);
    knots k(in);
    return new NurbsSurf(&k, nullptr);
}

}  // namespace

NurbsSurf *threeArcCircle(const double *centre, const double *axis, double r)
{
    const Vector c(centre, 3);
    const Vector n(axis, 3);
    NurbsSurf *circle = closedQuadraticCurve("p=2 n=5 CyclicEnd NonUniform \n -1 1\n 0 2\n 1 2\n 2 2\n 3 2\n");
    // perpendicularTo gives some vector normal to n, so the angular position of the first point
    // depends on that choice.
    Vector b = normalizedVector(perpendicularTo(n, 0.0));
    const CRotation turn(n, M_PI / 3.0);
    // Worked case: i = 0, 2, 4 lie on the circle at 60, 180 and 300 degrees with weight 1. i = 1,
    // 3, 5 lie at 120, 240 and 360 degrees, each the tangent corner of one 120 degree arc, at r /
    // cos 60 = 2r with weight cos 60 = 1/2.
    for (int i = 0; i < 6; ++i) {
        b = matrixTimesVector(turn, b);
        const bool onCircle = i % 2 == 0;
        const double rho = onCircle ? r : 2.0 * r;
        Vector p(c);
        for (int k = 0; k < 3; ++k)
            p[k] += rho * b[k];
        circle->setControlPointWeighted(i, 0, p, onCircle ? 1.0 : 0.5);
    }
    return circle;
}

NurbsSurf *periodicCircle(const double *O, const double *N, const double *M, double x, double a)
{
    const Vector origin(O, 3);
    const Vector normal(N, 3);
    const Vector axis(M, 3);
    Vector m(axis);
    // The 2.2e-16 floor avoids dividing by zero; a zero M, or an N x M that is zero, stays zero.
    m.divideBy(std::max(norm(m), 2.2e-16));
    Vector l = crossProduct(normal, axis);
    l.divideBy(std::max(norm(l), 2.2e-16));
    const double b = x * a;
    // (factor along M^, factor along L^, weight) of the eight control points.
    const double w = 1.0 / std::sqrt(2.0);
    // Rows run from +M^ towards +L^: the axis points have weight 1, and the corners of the
    // bounding rectangle have weight cos 45 degrees, which makes each span an exact quarter of the
    // ellipse.
    const double table[8][3] = {{a, 0, 1}, {a, b, w}, {0, b, 1}, {-a, b, w},
                                {-a, 0, 1}, {-a, -b, w}, {0, -b, 1}, {a, -b, w}};
    NurbsSurf *circle =
        closedQuadraticCurve("p=2 n=7 CyclicEnd NonUniform \n -1 1\n 0 2\n 1 2\n 2 2\n 3 2\n 4 2\n");
    for (int i = 0; i < 8; ++i) {
        Vector p(origin);
        for (int k = 0; k < 3; ++k)
            p[k] += table[i][0] * m[k] + table[i][1] * l[k];
        circle->setControlPointWeighted(i, 0, p, table[i][2]);
    }
    return circle;
}

NurbsSurf *surfaceOfRevolution(NurbsSurf *profile, const Vector &origin, Vector &direction)
{
    direction.divideBy(std::max(norm(direction), 2.2e-16));
    const Vector firstAxis = perpendicularTo(direction, 0.0);
    NurbsSurf *unit = periodicCircle(origin.data, direction.data, firstAxis.data, 1.0, 1.0);
    NurbsSurf *surface = new NurbsSurf(unit->uKnots, profile->uKnots);
    delete unit;
    const CLine axis(origin, direction);
    for (int j = 0; j < profile->nuCtrlPts(); ++j) {
        double wj = 1.0;
        const Vector P = profile->pointAndWeight(j, 0, wj);
        // foot is P projected onto the axis, and rj is the ring radius.
        const Vector foot = axis.pointAt(axis.parameterOf(P));
        const Vector radial = vectorDifference(P, foot);
        const double rj = norm(radial);
        Vector m = normalizedVector(radial);
        // A profile point on the axis gets a ring of radius zero; firstAxis only gives
        // periodicCircle a nonzero M there.
        if (norm(radial) < 1e-8)
            m = firstAxis;
        NurbsSurf *ring = periodicCircle(foot.data, direction.data, m.data, 1.0, rj);
        for (int i = 0; i < 8; ++i) {
            // Scaling the homogeneous point by wj multiplies the ring weight by the profile weight
            // and keeps the Cartesian position.
            Vector h(ring->controlPointAt(i, 0));  // stored homogeneous (w x, w y, w z, w)
            h.scaleBy(wj);
            surface->setControlPointRaw(i, j, h);
        }
        delete ring;
    }
    // The control points were set raw, so the rational flag is recomputed from them.
    surface->rational = NurbsSurf::isRational(surface);
    return surface;
}

NurbsSurf *sphereSurface(const Vector &centre, double r)
{
    if (r <= 0.0)
        return nullptr;
    const double N[3] = {0.0, 0.0, 1.0};
    const double M[3] = {0.0, -1.0, 0.0};
    NurbsSurf *circle = periodicCircle(centre.data, N, M, 1.0, r);
    if (!circle)
        return nullptr;
    const double start = circle->startU(), end = circle->endU();
    // The 0.01 margins stop the meridian just short of the poles at parameters 0 and 2, the start
    // and middle of the range [0, 4].
    NurbsSurf *meridian = subSurface(circle, start + 0.01, 0.5 * (start + end) - 0.01);
    delete circle;
    if (!meridian)
        return nullptr;
    Vector axis(0.0, -1.0, 0.0);
    NurbsSurf *sphere = surfaceOfRevolution(meridian, centre, axis);
    delete meridian;
    return sphere;
}

NurbsSurf *planarSquarePatch(const Vector &centre, const Vector &normal, double h)
{
    const knots linear(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *patch = new NurbsSurf(&linear, &linear);
    const CPlane plane(centre, normal);
    const Vector &n = plane.normal;
    // With n of unit length and e1 normal to it, e1, e2 and n form a right-handed orthonormal
    // frame.
    const Vector e1 = normalizedVector(perpendicularTo(n, 0.0));
    const Vector e2 = crossProduct(n, e1);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            const double s = i == 0 ? -h : h, t = j == 0 ? -h : h;
            Vector p(centre);
            for (int k = 0; k < 3; ++k)
                p[k] += s * e1[k] + t * e2[k];
            patch->setControlPointWeighted(i, j, p, 1.0);
        }
    return patch;
}

NurbsSurf *bilinearPatch(const Vector &P00, const Vector &P10, const Vector &P11, const Vector &P01, int nu, int nv,
                         int degreeU, int degreeV)
{
    const knots linear(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *patch = new NurbsSurf(&linear, &linear);
    patch->setControlPointWeighted(0, 0, P00, 1.0);
    patch->setControlPointWeighted(1, 0, P10, 1.0);
    patch->setControlPointWeighted(1, 1, P11, 1.0);
    patch->setControlPointWeighted(0, 1, P01, 1.0);
    // Knots i / (nu + 1) split [0, 1] evenly; for example, nu = 3 inserts 0.25, 0.5 and 0.75.
    for (int i = 1; i <= nu; ++i)
        patch->insertKnot(double(i) / (nu + 1), 1, 0);
    for (int j = 1; j <= nv; ++j)
        patch->insertKnot(double(j) / (nv + 1), 1, 1);
    if (degreeU != 1) {
        const int n = patch->nuCtrlPts() - 1;
        // n is the last control-point index, and the degree is capped at n so the knot vector fits
        // the existing control net.
        patch->setUKnots(new knots(n, std::min(n, degreeU), 0.0, 1.0, knots::ClampedEnd, knots::Uniform));
    }
    if (degreeV != 1) {
        const int n = patch->nvCtrlPts() - 1;
        patch->setVKnots(new knots(n, std::min(n, degreeV), 0.0, 1.0, knots::ClampedEnd, knots::Uniform));
    }
    return patch;
}

NurbsSurf *extrudeCurve(NurbsSurf *curve, const Vector &D, double s0, double s1)
{
    if (!curve)
        return nullptr;
    // The 1e-6 floor keeps the v range nonempty when s0 equals s1.
    const knots rows(1, 1, 0.0, std::max(std::fabs(s1 - s0), 1e-6), knots::ClampedEnd, knots::Uniform);
    NurbsSurf *surface = new NurbsSurf(curve->uKnots, &rows);
    for (int i = 0; i < curve->nuCtrlPts(); ++i) {
        double w = 1.0;
        const Vector P = curve->pointAndWeight(i, 0, w);
        Vector first(P), second(P);
        for (int k = 0; k < 3; ++k) {
            first[k] += s1 * D[k];
            second[k] += s0 * D[k];
        }
        // Row 0 is offset by s1 and row 1 by s0, and both rows keep the curve's weight.
        surface->setControlPointWeighted(i, 0, first, w);
        surface->setControlPointWeighted(i, 1, second, w);
    }
    return surface;
}
