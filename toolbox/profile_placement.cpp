#include "toolbox/profile_placement.h"

#include <cmath>
#include <iostream>

#include "containers/array.h"
#include "numerics/numeric_helpers.h"
#include "numerics/rotation.h"
#include "nurbs/curve_faceting.h"
#include "nurbs/face_transformation.h"
#include "nurbs/knot_merge.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/transformation.h"

namespace {

Vector point3(const Vector &v) { return Vector(v[0], v[1], v[2]); }

void moveCartesianPoint(NurbsSurf *curve, int i, const Vector &d)
{
    Vector P = curve->cartesianControlPointValue(i, 0);
    for (int k = 0; k < 3; ++k) P[k] += d[k];
    curve->setCartesianControlPointAt(i, 0, P);
}

void translateCurve(NurbsSurf *curve, const Vector &by)
{
    C3DTransformation T;
    for (int k = 0; k < 3; ++k) T.translation[k] = by[k];
    transformSurface(curve, T);
}

// Turns the curve about the point A by the rotation R.
void rotateCurveAbout(NurbsSurf *curve, const Vector &A, const CRotation &R)
{
    const double a[3] = {A[0], A[1], A[2]};
    C3DTransformation T;
    T.setRotationAbout(R, a, a);
    transformSurface(curve, T);
}

// Turns the curve about the point A by the rotation from `from` to `to`.
void rotateCurveAbout(NurbsSurf *curve, const Vector &A, const Vector &from, const Vector &to)
{
    rotateCurveAbout(curve, A, CRotation(from, to));
}

double clampedAngle(const Vector &a, const Vector &b)
{
    return std::acos(std::max(-1.0, std::min(1.0, cosAngle(a, b))));
}

}  // namespace

void makeCurveListCompatible(ZQ::List<NurbsSurf *> &curves)
{
    ZQ::Array<CParametricGeometry *> all;
    for (int i = 0; i < curves.count; ++i) all.append(curves[i]);
    makeCompatible(all, 1);
}

void scaleCurveAlongAxes(NurbsSurf *curve, Vector d1, Vector d2, Vector Q, double s1, double s2)
{
    if (s2 < 0.0) s2 = s1;
    const int count = curve->uKnots ? curve->nuCtrlPts() : 1;
    const double l1 = dotProduct(d1, d1), l2 = dotProduct(d2, d2);
    for (int i = 0; i < count; ++i) {
        Vector P = vectorDifference(point3(curve->cartesianControlPointValue(i, 0)), Q);
        if (l1 > 0.0) {
            const double a = dotProduct(P, d1);
            for (int k = 0; k < 3; ++k) P[k] += (s1 * a - a / l1) * d1[k];
        }
        if (l2 > 0.0) {
            const double a = dotProduct(P, d2);
            for (int k = 0; k < 3; ++k) P[k] += (s2 * a - a / l2) * d2[k];
        }
        curve->setCartesianControlPointAt(i, 0, vectorSum(P, Q));
    }
}

void fitProfileEnd(NurbsSurf *curve, Vector d1, Vector d2, Vector Q, Vector T, double s1, double s2)
{
    ZQ::List<ZQ::List<double>> pieces;
    if (curve->uKnots) curve->uKnots->splitAtC0Breaks(pieces);
    if (pieces.count < 3) {
        scaleCurveAlongAxes(curve, d1, d2, Q, s1, s2);
        return;
    }
    const Vector m = vectorDifference(point3(T), point3(curve->endPoint()));
    const int p = curve->uKnots->p, n = curve->nuCtrlPts();
    const int c1 = pieces[pieces.count - 1].count, c2 = pieces[pieces.count - 2].count;
    const int k0 = n - 2 * p - 2 - (c1 - 2) - (c2 - 2), k1 = n - 2;
    const Vector u = normalizedVector(point3(curve->tangentAt(curve->uKnots->grevilleAt(k0))));
    const Vector t = normalizedVector(point3(curve->tangentAt(curve->uKnots->grevilleAt(k1))));
    const double c = dotProduct(u, t), mu = dotProduct(m, u);
    double alpha = mu, beta = 0.0;
    // Parallel piece directions leave no second direction to split along: the whole
    // displacement goes along u.
    if (1.0 - c * c >= 1e-12) {
        beta = (dotProduct(m, t) - mu * c) / (1.0 - c * c);
        alpha = mu - beta * c;
    }
    Vector a = u, b = t;
    a.scaleBy(alpha);
    b.scaleBy(beta);
    for (int i = k0; i < n; ++i) moveCartesianPoint(curve, i, a);
    for (int i = k1; i < n; ++i) moveCartesianPoint(curve, i, b);
}

void scaleCurveToVector(NurbsSurf *curve, Vector Q, Vector r)
{
    const Vector chord = vectorDifference(point3(curve->endPoint()), point3(curve->startPoint()));
    const double len = norm(chord);
    if (len <= 0.0) return;
    const double s = norm(r) / len;
    const double angle = clampedAngle(r, chord) * 180.0 / M_PI;
    std::cout << "dScale=" << s << " Angle=" << angle << std::endl;
    scaleCurveAlongAxes(curve, normalizedVector(r), Vector(0.0, 0.0, 0.0), Q, s, -1.0);
}

NurbsSurf *weightedCurveSum(NurbsSurf *A, NurbsSurf *B, double a, double b)
{
    NurbsSurf *sum = new NurbsSurf(*A);
    const int n = A->uKnots ? A->uKnots->n : 0;
    for (int i = 0; i <= n; ++i) {
        Vector PA = A->controlPointRef(i, 0), PB = B->controlPointRef(i, 0);
        Vector &out = sum->controlPointRef(i, 0);
        for (int k = 0; k < out.n && k < PB.n; ++k) out[k] = a * PA[k] + b * PB[k];
    }
    return sum;
}

bool isStraightCurve(NurbsSurf *curve)
{
    ZQ::List<double> t;
    curve->facetCurve(t, 0.001, true, 2000, false, false, -1.0);
    if (t.count <= 2) return true;
    double sum = 0.0;
    for (int i = 1; i + 1 < t.count; ++i)
        sum += clampedAngle(curve->tangentAt(t[i] - 1e-6), curve->tangentAt(t[i] + 1e-6));
    for (int i = 1; i + 1 < t.count; ++i)
        sum += clampedAngle(curve->tangentAt((t[i - 1] + t[i]) / 2.0), curve->tangentAt((t[i] + t[i + 1]) / 2.0));
    return sum < M_PI / 180.0;
}

NurbsSurf *placeProfileBetweenRails(NurbsSurf *profile, Vector A, Vector K, Vector D, Vector E,
                                    bool keepOrientation)
{
    NurbsSurf *S = new NurbsSurf(*profile);
    A = point3(A);
    translateCurve(S, vectorDifference(A, point3(S->startPoint())));
    D = point3(D);
    E = point3(E);
    const double lengthD = norm(D), lengthE = norm(E);
    if (!keepOrientation) {
        // D is the profile's own normal: it turns with the chord, or the second turn starts
        // from a normal the turned profile no longer has.
        const Vector chord = vectorDifference(point3(S->endPoint()), point3(S->startPoint()));
        rotateCurveAbout(S, A, chord, K);
        D = matrixTimesVector(CRotation(chord, K), D);
        removeComponentAlong(D, K);
    }
    removeComponentAlong(E, K);
    // A normal with (almost) nothing across the chord names no turn: a straight profile
    // has no plane of its own, and the normal it is given may lie along its chord.
    const double across = 1e-9;
    if (!(norm(D) > across * lengthD) || !(norm(E) > across * lengthE)) return S;
    if (keepOrientation) {
        rotateCurveAbout(S, A, D, E);
        return S;
    }
    // D and E both lie across the chord: the turn from D to E is the turn about the chord
    // line by the signed angle between them, opposite normals included.
    const Vector k = scaledVector(1.0 / norm(point3(K)), point3(K));
    rotateCurveAbout(S, A, CRotation(k, std::atan2(dotProduct(crossProduct(D, E), k), dotProduct(D, E))));
    return S;
}

NurbsSurf *placeProfileAtPoint(NurbsSurf *profile, Vector P, Vector from, Vector to)
{
    NurbsSurf *S = new NurbsSurf(*profile);
    P = point3(P);
    translateCurve(S, vectorDifference(P, point3(S->startPoint())));
    rotateCurveAbout(S, P, from, to);
    return S;
}
