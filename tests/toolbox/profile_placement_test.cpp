#include "toolbox/profile_placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "containers/vector.h"
#include "numerics/numeric_helpers.h"
#include "nurbs/knots.h"
#include "nurbs/line_curve.h"
#include "nurbs/nurbs_surf.h"

namespace {

double xyzDistance(const Vector &a, const Vector &b)
{
    return norm(vectorDifference(Vector(a[0], a[1], a[2]), Vector(b[0], b[1], b[2])));
}

NurbsSurf *curveFrom(const knots &k, const std::vector<Vector> &points)
{
    NurbsSurf *c = new NurbsSurf(&k, nullptr);
    for (int i = 0; i < (int)points.size(); ++i) c->setCartesianControlPoint(i, 0, points[i]);
    return c;
}

NurbsSurf *polyline(const std::vector<Vector> &points)
{
    knots k((int)points.size() - 1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    return curveFrom(k, points);
}

// Degree 2, seven control points, three pieces joined at C0 corners: a straight leg
// along +y, a rounded corner and a straight leg along +x.
NurbsSurf *threePieceProfile()
{
    Vector v(10);
    const double values[10] = {0, 0, 0, 1, 1, 2, 2, 3, 3, 3};
    v.setValues(values);
    knots k(v, 6, 2);
    return curveFrom(k, {Vector(0, 0, 0), Vector(0, 1, 0), Vector(0, 2, 0), Vector(0, 3, 0), Vector(1, 3, 0),
                         Vector(2, 3, 0), Vector(3, 3, 0)});
}

}  // namespace

TEST(ProfilePlacement, ScaleAlongAxesTable)
{
    struct Case {
        Vector d1, d2;
        double s1, s2;
        Vector expectEnd;
    } cases[] = {
        {Vector(1, 0, 0), Vector(0, 1, 0), 2.0, -1.0, Vector(5, 4, 3)},   // s2 < 0 stands for s1
        {Vector(1, 0, 0), Vector(0, 0, 0), 2.0, 7.0, Vector(5, 2.5, 3)},  // zero d2: y untouched
        {Vector(1, 0, 0), Vector(0, 1, 0), 1.0, 1.0, Vector(3, 2.5, 3)},  // identity
    };
    for (const Case &c : cases) {
        std::unique_ptr<NurbsSurf> s(polyline({Vector(1, 1, 0), Vector(3, 2.5, 3)}));
        scaleCurveAlongAxes(s.get(), c.d1, c.d2, Vector(1, 1, 0), c.s1, c.s2);
        EXPECT_LT(xyzDistance(s->startPoint(), Vector(1, 1, 0)), 1e-12);
        EXPECT_LT(xyzDistance(s->endPoint(), c.expectEnd), 1e-12);
    }
}

TEST(ProfilePlacement, FitProfileEndMovesOnlyTheLegs)
{
    std::unique_ptr<NurbsSurf> s(threePieceProfile());
    const Vector T(4.5, 5.0, 0.0);
    fitProfileEnd(s.get(), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 0), T, 9.0, 9.0);
    EXPECT_LT(xyzDistance(s->endPoint(), T), 1e-9);
    EXPECT_LT(xyzDistance(s->cartesianControlPointValue(0, 0), Vector(0, 0, 0)), 1e-12);
    // First leg stays on the y axis, last leg keeps its direction +x.
    EXPECT_NEAR(s->cartesianControlPointValue(1, 0)[0], 0.0, 1e-12);
    const Vector a = s->cartesianControlPointValue(5, 0), b = s->cartesianControlPointValue(6, 0);
    EXPECT_NEAR(a[1], b[1], 1e-12);
    EXPECT_GT(b[0], a[0]);

    // One piece: T is ignored and the curve is scaled.
    std::unique_ptr<NurbsSurf> line(polyline({Vector(0, 0, 0), Vector(2, 0, 0)}));
    fitProfileEnd(line.get(), Vector(1, 0, 0), Vector(0, 0, 0), Vector(0, 0, 0), T, 3.0, -1.0);
    EXPECT_LT(xyzDistance(line->endPoint(), Vector(6, 0, 0)), 1e-12);
}

TEST(ProfilePlacement, FitProfileEndWithParallelLegsStaysFinite)
{
    // Both legs run along +x: a Z-shaped three-piece profile.
    Vector v(10);
    const double values[10] = {0, 0, 0, 1, 1, 2, 2, 3, 3, 3};
    v.setValues(values);
    knots k(v, 6, 2);
    std::unique_ptr<NurbsSurf> s(curveFrom(k, {Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 0, 0), Vector(2, 1, 0),
                                              Vector(2, 2, 0), Vector(3, 2, 0), Vector(4, 2, 0)}));
    fitProfileEnd(s.get(), Vector(), Vector(), Vector(), Vector(6, 2, 0), 1.0, 1.0);
    for (int i = 0; i < 7; ++i)
        for (int c = 0; c < 3; ++c) EXPECT_TRUE(std::isfinite(s->cartesianControlPointValue(i, 0)[c]));
    EXPECT_LT(xyzDistance(s->endPoint(), Vector(6, 2, 0)), 1e-9);
}

TEST(ProfilePlacement, WeightedSumAndCompatibility)
{
    std::unique_ptr<NurbsSurf> a(polyline({Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 0, 0)}));
    std::unique_ptr<NurbsSurf> b(polyline({Vector(0, 2, 0), Vector(2, 2, 0)}));
    ZQ::List<NurbsSurf *> list;
    list.append(a.get());
    list.append(b.get());
    makeCurveListCompatible(list);
    ASSERT_EQ(a->nuCtrlPts(), b->nuCtrlPts());
    ASSERT_EQ(a->uKnots->p, b->uKnots->p);
    std::unique_ptr<NurbsSurf> copy(weightedCurveSum(a.get(), b.get(), 1.0, 0.0));
    std::unique_ptr<NurbsSurf> mid(weightedCurveSum(a.get(), b.get(), 0.5, 0.5));
    for (double t : {0.0, 0.3, 0.5, 1.0}) {
        EXPECT_LT(xyzDistance(copy->pointAt(t, 0), a->pointAt(t, 0)), 1e-12);
        const Vector pa = a->pointAt(t, 0), pb = b->pointAt(t, 0);
        EXPECT_LT(xyzDistance(mid->pointAt(t, 0), lerp(pa, pb, 0.5)), 1e-12);
    }
}

TEST(ProfilePlacement, StraightnessTable)
{
    std::unique_ptr<NurbsSurf> line(polyline({Vector(0, 0, 0), Vector(3, 1, 0)}));
    std::unique_ptr<NurbsSurf> ell(polyline({Vector(0, 0, 0), Vector(2, 0, 0), Vector(2, 2, 0)}));
    EXPECT_TRUE(isStraightCurve(line.get()));
    EXPECT_FALSE(isStraightCurve(ell.get()));
}

TEST(ProfilePlacement, PlacementPutsTheChordOnKAndTurnsTheNormal)
{
    // A profile in the xy plane bulging to +y, chord along +x.
    knots k(2, 2, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    std::unique_ptr<NurbsSurf> p(curveFrom(k, {Vector(0, 0, 0), Vector(1, 1, 0), Vector(2, 0, 0)}));
    const Vector A(5, 5, 5), K(0, 0, 1);
    std::unique_ptr<NurbsSurf> s(placeProfileBetweenRails(p.get(), A, K, Vector(0, 1, 0), Vector(1, 0, 0), false));
    EXPECT_LT(xyzDistance(s->startPoint(), A), 1e-9);
    EXPECT_LT(xyzDistance(s->endPoint(), Vector(5, 5, 7)), 1e-9);
    // The bulge, turned with the chord, ends up along the target direction +x.
    const Vector m = s->pointAt(0.5, 0);
    EXPECT_NEAR(m[0], 5.5, 1e-9);
    EXPECT_NEAR(m[1], 5.0, 1e-9);

    std::unique_ptr<NurbsSurf> q(placeProfileAtPoint(p.get(), A, Vector(1, 0, 0), Vector(0, 1, 0)));
    EXPECT_LT(xyzDistance(q->startPoint(), A), 1e-9);
    EXPECT_LT(xyzDistance(q->endPoint(), Vector(5, 7, 5)), 1e-9);
}

namespace {

Vector unitOf(const Vector &v)
{
    const Vector r(v[0], v[1], v[2]);
    return scaledVector(1.0 / norm(r), r);
}

}  // namespace

TEST(ProfilePlacement, PlacementIsARigidMotionOntoTheChordAndTheTargetNormal)
{
    // A profile in the plane y = 0 (normal D = +y) bulging away from its chord (-2, 0, 2).
    // Placed at A with its chord along K and its normal along E, each point keeps its
    // coordinates in the frame of chord, normal and their cross product: the profile moves
    // as a whole.  Turning the chord turns the profile's normal too, so the second turn
    // has to start from the normal the profile has after the first.
    const knots k(2, 2, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    const std::unique_ptr<NurbsSurf> profile(curveFrom(k, {Vector(10, 0, 0), Vector(10, 0, 2), Vector(8, 0, 2)}));
    const Vector D(0, 1, 0), S0(10, 0, 0);
    const Vector c = unitOf(Vector(-2, 0, 2)), n = unitOf(D), b = crossProduct(c, n);
    const struct {
        const char *what;
        Vector K, E;
    } cases[] = {
        {"chord and normal kept", Vector(-2, 0, 2), Vector(0, 1, 0)},
        {"chord turned a third of a turn", Vector(0, -2, 2), Vector(1, 0, 0)},
        {"chord turned a third of a turn, normal reversed", Vector(0, -2, 2), Vector(-1, 0, 0)},
        {"chord along the diagonal", Vector(1, 1, 1), Vector(1, -1, 0)},
        {"chord onto the profile's own normal", Vector(0, 1, 0), Vector(0, 0, 1)},
        {"chord reversed", Vector(2, 0, -2), Vector(0, 0.6, 0.8)},
        {"chord kept, normal turned about it", Vector(-2, 0, 2), Vector(1, 0, 1)},
        {"chord kept, normal reversed", Vector(-2, 0, 2), Vector(0, -1, 0)},
        {"chord turned a third of a turn, normal reversed after the turn", Vector(0, -2, 2), Vector(0, -1, -1)},
    };
    const Vector A(1, 2, 3);
    for (const auto &tc : cases) {
        SCOPED_TRACE(tc.what);
        std::unique_ptr<NurbsSurf> placed(placeProfileBetweenRails(profile.get(), A, tc.K, D, tc.E, false));
        const Vector K = unitOf(tc.K);
        const Vector E = unitOf(vectorDifference(tc.E, scaledVector(dotProduct(tc.E, K), K)));
        const Vector B = crossProduct(K, E);
        double worst = 0.0;
        for (int i = 0; i <= 10; ++i) {
            const double t = i / 10.0;
            const Vector P = vectorDifference(profile->pointAt(t, 0.0), S0);
            const Vector expected = vectorSum(
                A, vectorSum(scaledVector(dotProduct(P, c), K),
                             vectorSum(scaledVector(dotProduct(P, n), E), scaledVector(dotProduct(P, b), B))));
            worst = std::max(worst, xyzDistance(placed->pointAt(t, 0.0), expected));
        }
        EXPECT_LT(worst, 1e-6);
    }
}

TEST(ProfilePlacement, ScaleCurveToVectorTable)
{
    // The quadratic (0,0) (1,1) (2,0): its chord 2 along x.  Scaling about Q along r by
    // |r| / |chord| stretches only the components along r.
    const struct {
        const char *what;
        Vector Q, r;
        const char *said;
        Vector expected[3];
    } cases[] = {
        {"along the chord", Vector(0, 0, 0), Vector(3, 0, 0), "dScale=1.5 Angle=0\n",
         {Vector(0, 0, 0), Vector(1.5, 1, 0), Vector(3, 0, 0)}},
        {"across the chord, about (0, 1)", Vector(0, 1, 0), Vector(0, 1, 0), "dScale=0.5 Angle=90\n",
         {Vector(0, 0.5, 0), Vector(1, 1, 0), Vector(2, 0.5, 0)}},
    };
    const knots k(2, 2, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<NurbsSurf> curve(curveFrom(k, {Vector(0, 0, 0), Vector(1, 1, 0), Vector(2, 0, 0)}));
        testing::internal::CaptureStdout();
        scaleCurveToVector(curve.get(), c.Q, c.r);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.said);
        for (int i = 0; i < 3; ++i)
            EXPECT_LT(xyzDistance(curve->cartesianControlPointValue(i, 0), c.expected[i]), 1e-12) << i;
    }
    // A closed curve (no chord) is left alone, silently.
    std::unique_ptr<NurbsSurf> loop(curveFrom(k, {Vector(0, 0, 0), Vector(1, 1, 0), Vector(0, 0, 0)}));
    testing::internal::CaptureStdout();
    scaleCurveToVector(loop.get(), Vector(0, 0, 0), Vector(3, 0, 0));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_LT(xyzDistance(loop->cartesianControlPointValue(1, 0), Vector(1, 1, 0)), 0.0 + 1e-15);
}

TEST(ProfilePlacement, AStraightProfileAlongItsOwnNormalIsPlacedOnTheChord)
{
    // A straight profile has no plane: the sweep gives it a normal that may lie along its
    // chord, leaving nothing across the chord to turn from or to.  Such a profile, lifted
    // off the origin and placed on chords at most rounding away from its normal, turned,
    // scaled and lifted further, lies on the chord from A with its own length, its control
    // points evenly spaced as before; it used to collapse onto A.
    const struct {
        const char *what;
        Vector D, E;
    } normals[] = {
        {"both normals along the chord", Vector(0, 0, 1), Vector(0, 0, 1)},
        {"normal along the chord, target across it", Vector(0, 0, 1), Vector(0, 1, 0)},
        {"normal across the chord, target along it", Vector(1, 0, 0), Vector(0, 0, -1)},
    };
    for (double scale : {1e-3, 1.0, 1e5})
        for (double h : {0.0, 4.0, 250.0, -250.0})
            for (const Vector &tilt : {Vector(0, 0, 0), Vector(1e-16, -3e-16, 0), Vector(2e-12, 1e-12, 0)})
                for (const auto &n : normals) {
                    SCOPED_TRACE(std::string(n.what) + " scale " + std::to_string(scale) + " h " +
                                 std::to_string(h) + " tilt " + std::to_string(tilt[0]));
                    const knots k(3, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
                    std::vector<Vector> points;
                    for (int i = 0; i <= 3; ++i)
                        points.push_back(scaledVector(scale, Vector(5, 0, h + 4.0 * i / 3.0)));
                    std::unique_ptr<NurbsSurf> profile(curveFrom(k, points));
                    const Vector A = scaledVector(scale, Vector(5, 0, 2 * h + 1));
                    const Vector K = vectorSum(Vector(0, 0, 4), tilt);
                    std::unique_ptr<NurbsSurf> placed(placeProfileBetweenRails(profile.get(), A, K, n.D, n.E, false));
                    for (int i = 0; i <= 3; ++i) {
                        const Vector expected = vectorSum(A, scaledVector(scale * i / 3.0, K));
                        EXPECT_LT(xyzDistance(placed->cartesianControlPointValue(i, 0), expected),
                                  1e-10 * scale * (10.0 + std::fabs(h)))
                            << i;
                    }
                }
}
