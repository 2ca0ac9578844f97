/*
 * Tests the arc builders: circularArc for the fixed angles 90, 180 and 360, arcFromCentre in its
 * rational quadratic and polynomial cubic forms, arcFromRadius, arcFromAngle and arcFromTangent,
 * together with angleAroundAxis and transformSurface. Each curve comes back as a NurbsSurf that is
 * evaluated with v = 0. The tests check its end points, control points and weights, and measure
 * how far sampled points stray from the expected circle, mostly through the radialError helper.
 * Each returned curve is owned by the test and is freed with delete or held in a std::unique_ptr.
 * Failures show up as null returns and, for circularArc and revolveCurve, as text captured from
 * stderr.
 */
#include "nurbs/circular_arc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <algorithm>

#include "containers/messpunkt.h"
#include "containers/vector.h"
#include "nurbs/curve_on_surface.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/transformation.h"
#include "nurbs/face_transformation.h"
#include "nurbs/nurbs_edit_support.h"

using edit_test::distance;

TEST(CircularArc, SupportedAnglesLieOnTheUnitCircle)
{
    // One supported angle: the end point the arc must reach, and a parameter whose point is known
    // exactly, e.g. 0.5 on the half circle gives (0, 1, 0).
    struct Case {
        double angle;
        Vector end;
        double midU;  // a parameter with a known point
        Vector mid;
    };
    // cos 45° = sin 45° = sqrt(1/2), the point halfway along the quarter arc.
    const double h = std::sqrt(0.5);
    const Case cases[] = {
        {90.0, Vector(0, 1, 0), 0.5, Vector(h, h, 0)},
        {180.0, Vector(-1, 0, 0), 0.5, Vector(0, 1, 0)},
        {360.0, Vector(1, 0, 0), 0.5, Vector(0, 1, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.angle);
        NurbsSurf *arc = circularArc(c.angle);
        ASSERT_NE(arc, nullptr);
        EXPECT_EQ(arc->status, 1);
        // Every supported angle is built as a rational quadratic.
        EXPECT_EQ(arc->uKnots->p, 2);
        EXPECT_TRUE(arc->rational);
        EXPECT_LT(distance(arc->evalPoint(arc->startU(), 0), Vector(1, 0, 0)), 1e-12);
        EXPECT_LT(distance(arc->evalPoint(arc->endU(), 0), c.end), 1e-12);
        EXPECT_LT(distance(arc->evalPoint(c.midU, 0), c.mid), 1e-12);
        // The samples k/199 run from 0 to 1 inclusive, and each must lie on the unit circle.
        for (int k = 0; k < 200; ++k) {
            const Vector P = arc->evalPoint(k / 199.0, 0);
            EXPECT_NEAR(std::sqrt(P[0] * P[0] + P[1] * P[1]), 1.0, 1e-12) << k;
            // Compared exactly, so every control point must have z exactly 0.
            EXPECT_EQ(P[2], 0.0);
        }
        delete arc;
    }
}

TEST(CircularArc, FullCirclePassesTheLowestPointInItsSecondSpan)
{
    NurbsSurf *circle = circularArc(360.0);
    ASSERT_NE(circle, nullptr);
    // The second span covers 270 degrees; x vanishes in it at the local parameter
    // s = 2 - sqrt(2) (where the weighted corner term cancels the end term), at (0, -1, 0).
    const double s = 2.0 - std::sqrt(2.0);
    // Local s in the second span [0.5, 1] maps to the global parameter 0.5 + 0.5 s.
    EXPECT_LT(distance(circle->evalPoint(0.5 + 0.5 * s, 0), Vector(0, -1, 0)), 1e-12);
    // The negative corner weight is kept through a write and read.
    double w = 0.0;
    // Control point 3 carries the weight -sqrt(1/2), the negative corner that lets one quadratic
    // span cover 270 degrees.
    circle->pointAndWeight(3, 0, w);
    EXPECT_NEAR(w, -std::sqrt(0.5), 1e-15);
    std::stringstream text;
    circle->write(text);
    // Reading back what write produced must keep the sign of that weight and the shape at every
    // sampled parameter.
    NurbsSurf back(text);
    EXPECT_EQ(back.status, 1);
    back.pointAndWeight(3, 0, w);
    EXPECT_NEAR(w, -std::sqrt(0.5), 1e-15);
    for (int k = 0; k <= 50; ++k)
        EXPECT_LT(distance(back.evalPoint(k / 50.0, 0), circle->evalPoint(k / 50.0, 0)), 1e-12);
    delete circle;
}

TEST(CircularArc, OtherAnglesAndRevolutionFail)
{
    testing::internal::CaptureStderr();
    // The angle must match exactly: even 1e-7 degrees past 90 is refused, like 45.
    EXPECT_EQ(circularArc(90.0000001), nullptr);
    EXPECT_EQ(circularArc(45.0), nullptr);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("circarc with angle="), std::string::npos);
    EXPECT_NE(said.find(" not yet implemented"), std::string::npos);

    NurbsSurf *profile = circularArc(90.0);
    testing::internal::CaptureStderr();
    // revolveCurve only reports on stderr and returns 0; it does not stop the process.
    EXPECT_EQ(revolveCurve(*profile), 0);  // the process goes on
    EXPECT_NE(testing::internal::GetCapturedStderr().find("revolute has to be done !!"), std::string::npos);
    delete profile;
}

// angleAroundAxis gives the turn from a to b counterclockwise seen from the axis tip, in [0, 2π).
// Reversing the axis turns a quarter turn into 3π/2. Only the parts of a and b across the axis
// count: (1, 0, 5) and (0, 3, -4) act as (1, 0, 0) and (0, 3, 0). The axis length plays no part.
// In the tilted case a × b = (-1, -1, 0) points against the axis (1, 1, 0), so the answer is 3π/2.
TEST(AngleAroundAxis, CounterClockwiseSeenFromTheAxisTip)
{
    const struct Case {
        const char *name;
        Vector a, b, axis;
        double expected;
        // Most cases use 1e-12; the parallel case loosens this.
        double tolerance = 1e-12;
    } cases[] = {
        {"quarter turn", Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1), M_PI / 2},
        {"against the axis", Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, -2), 3 * M_PI / 2},
        {"axial parts removed", Vector(1, 0, 5), Vector(0, 3, -4), Vector(0, 0, 3), M_PI / 2},
        // 0, not 2 pi; the arc cosine near 1 is good to about 1e-8.
        {"parallel", Vector(2, 2, 0), Vector(1, 1, 7), Vector(0, 0, 1), 0.0, 1e-7},
        {"opposite", Vector(1, 0, 0), Vector(-1, 0, 0), Vector(0, 0, 1), M_PI},
        {"three quarters", Vector(0, 1, 0), Vector(-1, 0, 0), Vector(0, 0, -1), 3 * M_PI / 2},
        {"tilted axis", Vector(1, -1, 0), Vector(0, 0, 1), Vector(1, 1, 0), 3 * M_PI / 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(angleAroundAxis(c.a, c.b, c.axis), c.expected, c.tolerance);
    }
}

// The middle control point is the corner where the end tangents meet, at r·tan(sweep/2) from the
// start along its tangent. For 150° about (1, 2, 3) with r = 2, this gives (3, 2 + 2 tan 75°, 3).
// Its weight is cos(sweep/2). The arc always takes the shorter way, whichever end is listed first.
TEST(ArcFromCentre, RationalArcsOfTheShorterWay)
{
    const struct Case {
        const char *name;
        double start[3], end[3], centre[3];
        double sweep;
        double corner[3];
    } cases[] = {
        {"quarter", {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, M_PI / 2, {1, 1, 0}},
        {"quarter listed the other way", {0, 1, 0}, {1, 0, 0}, {0, 0, 0}, M_PI / 2, {1, 1, 0}},
        {"150 degrees about (1, 2, 3)",
         {3, 2, 3},
         {1 + 2 * std::cos(150 * M_PI / 180), 2 + 2 * std::sin(150 * M_PI / 180), 3},
         {1, 2, 3},
         150 * M_PI / 180,
         {3, 2 + 2 * std::tan(75 * M_PI / 180), 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NurbsSurf *arc = arcFromCentre(c.start, c.end, c.centre, true);
        ASSERT_NE(arc, nullptr);
        EXPECT_EQ(arc->uKnots->p, 2);
        // n is the last control point index: three control points over the single Bézier span
        // 0,0,0,1,1,1.
        EXPECT_EQ(arc->uKnots->n, 2);
        for (int i = 0; i <= 5; ++i)
            EXPECT_DOUBLE_EQ(arc->uKnots->value(i), i < 3 ? 0.0 : 1.0);
        double w = 0.0;
        // pointAndWeight returns the Cartesian point and writes its weight into w.
        EXPECT_LT(distance(arc->pointAndWeight(0, 0, w), Vector(c.start, 3)), 1e-15);
        EXPECT_EQ(w, 1.0);
        EXPECT_LT(distance(arc->pointAndWeight(1, 0, w), Vector(c.corner, 3)), 1e-12);
        EXPECT_NEAR(w, std::cos(c.sweep / 2), 1e-15);
        EXPECT_LT(distance(arc->pointAndWeight(2, 0, w), Vector(c.end, 3)), 1e-15);
        const double radius = distance(Vector(c.start, 3), Vector(c.centre, 3));
        for (int k = 0; k <= 50; ++k)
            EXPECT_NEAR(distance(arc->evalPoint(k / 50.0, 0), Vector(c.centre, 3)), radius, 1e-12);
        delete arc;
    }
}

TEST(ArcFromCentre, NearAHalfTurnKeepsToItsCircle)
{
    // Sweeps up to a half turn less a rounding, radii 1e-10 to 1e3 about a shifted centre, in the
    // plane z = const and in a tilted plane: the rational arc keeps to its circle, ends at the
    // given points and passes through the middle of the sweep (in a tilted plane three points so
    // nearly on one line fix the plane only to the rounding over the angle left to a half turn).
    const double pi = M_PI;
    // Two orthonormal directions spanning a plane tilted out of z = const.
    const double tilt[2][3] = {{0.6, 0.0, 0.8}, {0.0, 1.0, 0.0}};  // orthonormal
    const double flat[2][3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}};
    for (const bool tilted : {false, true})
        for (double r : {1e-10, 1e-3, 1.0, 1e3})
            for (double left : {0.5, 1e-2, 1e-4, 1e-6, 1e-9, 1e-12, 1e-15})
                for (double start : {0.0, 0.3, 2.0, 4.4}) {
                    SCOPED_TRACE(std::string(tilted ? "tilted" : "flat") + " r " + std::to_string(r) + " pi - " +
                                 std::to_string(left) + " from " + std::to_string(start));
                    const double(&e)[2][3] = tilted ? tilt : flat;
                    // The centre's x shifts with r, so the coordinates are not all small.
                    const double centre[3] = {2.5 * r - 0.75, 1.25, -3.0};
                    // The sweep falls short of π by left, from 0.5 down to 1e-15.
                    const double theta = pi - left;
                    double S[3], E[3], M[3];
                    for (int i = 0; i < 3; ++i) {
                        S[i] = centre[i] + r * (std::cos(start) * e[0][i] + std::sin(start) * e[1][i]);
                        E[i] = centre[i] + r * (std::cos(start + theta) * e[0][i] + std::sin(start + theta) * e[1][i]);
                        M[i] = centre[i] + r * (std::cos(start + 0.5 * theta) * e[0][i] +
                                                std::sin(start + 0.5 * theta) * e[1][i]);
                    }
                    std::unique_ptr<NurbsSurf> arc(arcFromCentre(S, E, centre, true));
                    if (!arc)
                        continue;  // radii on one line to the last bit: no plane, no arc
                    // The rounding of the points, against the radius and the angle left.
                    const double points = 1e-15 * (1.0 + 4.0 / r);
                    // With radii so nearly opposite, the plane normal is fixed only to
                    // points/left. For left = 1e-9, the middle point may be off by about
                    // points·1e9.
                    const double plane = tilted ? points / left : 0.0;
                    double off = 0.0;
                    for (int k = 0; k <= 64; ++k)
                        off = std::max(off, std::fabs(distance(arc->evalPoint(k / 64.0, 0), Vector(centre, 3)) - r) / r);
                    EXPECT_LE(off, 1e-9 + points);
                    EXPECT_LE(distance(arc->evalPoint(0, 0), Vector(S, 3)) / r, points);
                    EXPECT_LE(distance(arc->evalPoint(1, 0), Vector(E, 3)) / r, points);
                    EXPECT_LE(distance(arc->evalPoint(0.5, 0), Vector(M, 3)) / r, 1e-9 + points + plane);
                }

    // Radii along one line span no plane: no arc.
    const double q[3] = {1, 2, 3}, a[3] = {3, 2, 3}, b[3] = {-1, 2, 3};
    // Exactly opposite radii span no plane; equal radii and a zero radius do not either.
    EXPECT_EQ(nullptr, arcFromCentre(a, b, q, true));  // a half turn, exactly
    EXPECT_EQ(nullptr, arcFromCentre(a, a, q, false));  // the start again
    EXPECT_EQ(nullptr, arcFromCentre(q, a, q, true));   // the start on the centre
}

// The non-rational form approximates the arc with cubic spans: two spans up to 90°, three at 150°.
// It holds the radius only to 1e-3, while the end points stay exact.
TEST(ArcFromCentre, PolynomialCubicsFollowTheArc)
{
    const struct Case {
        double degrees;
        int spans;
    } cases[] = {{30, 2}, {90, 2}, {150, 3}};
    const double start[3] = {1, 0, 0}, centre[3] = {0, 0, 0};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.degrees);
        const double a = c.degrees * M_PI / 180;
        const double end[3] = {std::cos(a), std::sin(a), 0};
        NurbsSurf *arc = arcFromCentre(start, end, centre, false);
        ASSERT_NE(arc, nullptr);
        EXPECT_EQ(arc->uKnots->p, 3);
        // With s spans there are s + 3 control points, so the last index is 2 + s.
        EXPECT_EQ(arc->uKnots->n, 2 + c.spans);
        EXPECT_FALSE(NurbsSurf::isRational(arc));
        EXPECT_LT(distance(arc->evalPoint(0, 0), Vector(start, 3)), 1e-12);
        EXPECT_LT(distance(arc->evalPoint(1, 0), Vector(end, 3)), 1e-12);
        for (int k = 0; k <= 60; ++k)
            EXPECT_NEAR(distance(arc->evalPoint(k / 60.0, 0), Vector(centre, 3)), 1.0, 1e-3);
        delete arc;
    }
}

TEST(ArcFromCentre, NullPointsGiveNoArc)
{
    const double p[3] = {1, 0, 0};
    // A null start, end or centre gives no arc.
    EXPECT_EQ(nullptr, arcFromCentre(nullptr, p, p, true));
    EXPECT_EQ(nullptr, arcFromCentre(p, nullptr, p, false));
    EXPECT_EQ(nullptr, arcFromCentre(p, p, nullptr, true));
}

TEST(TransformSurface, MovesControlPointsKeepsWeights)
{
    NurbsSurf *arc = circularArc(90.0);
    C3DTransformation T;
    T.translation[0] = 1;
    T.translation[1] = 2;
    T.translation[2] = 3;
    // Translating by (1, 2, 3) moves the corner (1, 1, 0) to (2, 3, 3) and leaves its weight
    // sqrt(1/2). The end (0, 1, 0) therefore moves to (1, 3, 3).
    ASSERT_TRUE(transformSurface(arc, T));
    double w = 0.0;
    EXPECT_LT(distance(arc->pointAndWeight(1, 0, w), Vector(2, 3, 3)), 1e-15);
    EXPECT_NEAR(w, std::sqrt(0.5), 1e-15);
    EXPECT_LT(distance(arc->evalPoint(1, 0), Vector(1, 3, 3)), 1e-14);
    delete arc;
    CCONS notNurbs(nullptr, nullptr);
    // For an object that is not a NurbsSurf, transformSurface returns false.
    EXPECT_FALSE(transformSurface(&notNurbs, T));
}

namespace {

// Largest | |C(t) - centre| - r | over `count` parameters of the curve's range.
double radialError(NurbsSurf *arc, const Vector &centre, double r, int count = 1000)
{
    double worst = 0.0;
    for (int k = 0; k < count; ++k) {
        // The samples run from startU to endU inclusive, so count must be at least 2.
        const double t = arc->startU() + (arc->endU() - arc->startU()) * k / (count - 1);
        worst = std::max(worst, std::fabs(distance(arc->evalPoint(t, 0), centre) - r));
    }
    return worst;
}

}  // namespace

TEST(ArcFromRadius, PicksTheCentreNearestTheReferenceAndEndsOnThePoints)
{
    // The chord (-1, 1, 0) has length sqrt 2, so each centre lies sqrt(1 - 1/2) from the midpoint
    // (0.5, 0.5, 0).
    const double S[3] = {1, 0, 0}, E[3] = {0, 1, 0};
    // Only the direction (0, 0, 2) serves as the plane normal.
    const double plane[4] = {0, 0, 2, 7};  // any length, the offset has no effect
    // Centres: the chord's midpoint +- sqrt(1/2) (n x chord)/|chord|, i.e. (0, 0, 0) and (1, 1, 0).
    const struct {
        const char *what;
        Vector reference;
        Vector centre;
    } cases[] = {
        {"reference near the arc about the origin", Vector(0.7, 0.7, 0), Vector(0, 0, 0)},
        {"reference near the arc about (1, 1, 0)", Vector(0.3, 0.3, 0), Vector(1, 1, 0)},
        {"reference on the circle about (1, 1, 0)", Vector(2, 1, 0), Vector(1, 1, 0)},
        {"reference on the circle about the origin", Vector(-1, 0, 0), Vector(0, 0, 0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<NurbsSurf> arc(arcFromRadius(S, E, 1.0, plane, c.reference.data));
        ASSERT_TRUE(arc);
        EXPECT_TRUE(arc->rational);
        EXPECT_LT(distance(arc->evalPoint(0, 0), Vector(S, 3)), 1e-12);
        EXPECT_LT(distance(arc->evalPoint(1, 0), Vector(E, 3)), 1e-12);
        EXPECT_LT(radialError(arc.get(), c.centre, 1.0), 1e-12);
    }
    // In 3D, a radius of 5 over a chord of length sqrt(2).
    const double A[3] = {1, 2, 3}, B[3] = {2, 2, 4}, tilted[4] = {1, 0, -1, 0}, R[3] = {0, 0, 0};
    std::unique_ptr<NurbsSurf> arc(arcFromRadius(A, B, 5.0, tilted, R));
    ASSERT_TRUE(arc);
    EXPECT_LT(distance(arc->evalPoint(1, 0), Vector(B, 3)), 1e-12);
    double w = 0.0;
    arc->pointAndWeight(1, 0, w);
    const Vector mid = arc->evalPoint(0.5, 0);
    // The centre lies on the bisector in the plane (normal (1, 0, -1)) at sqrt(25 - 0.5).
    const Vector M(1.5, 2, 3.5);
    const double d = std::sqrt(24.5);
    const Vector c1(M[0], M[1] + d, M[2]), c2(M[0], M[1] - d, M[2]);
    const double e1 = radialError(arc.get(), c1, 5.0), e2 = radialError(arc.get(), c2, 5.0);
    // Either side of the chord is accepted as the centre.
    EXPECT_LT(std::min(e1, e2), 1e-12);
    // The short arc's middle lies within the sagitta 5 - sqrt(24.5) ≈ 0.05 of M.
    EXPECT_LT(std::fabs(distance(mid, M)), 0.2);  // the short arc
}

TEST(ArcFromRadius, NoArcUnlessTheRadiusExceedsHalfTheChord)
{
    const double S[3] = {-1, 0, 0}, E[3] = {1, 0, 0}, plane[4] = {0, 0, 1, 0}, R[3] = {0, -5, 0};
    // A radius equal to or below half the chord (1 here) gives no arc.
    EXPECT_EQ(arcFromRadius(S, E, 1.0, plane, R), nullptr);
    EXPECT_EQ(arcFromRadius(S, E, 0.5, plane, R), nullptr);
    std::unique_ptr<NurbsSurf> almostHalf(arcFromRadius(S, E, 1.0 + 1e-9, plane, R));
    ASSERT_TRUE(almostHalf);
    // The true centre lies sqrt((1 + 1e-9)² - 1) ≈ 4.5e-5 from the origin, hence the 1e-4 bound.
    EXPECT_LT(radialError(almostHalf.get(), Vector(0, 0, 0), 1.0, 200), 1e-4);
    EXPECT_LT(distance(almostHalf->evalPoint(1, 0), Vector(E, 3)), 1e-12);
}

TEST(ArcFromAngle, TurnsAboutTheCentreInBothForms)
{
    // P at the origin, the centre 2 along y, the axis u x t = z x y = -x: -90 degrees about it
    // turn the radius direction (0, -1, 0) into (0, 0, -1).
    const Vector P(0, 0, 0), u(0, 0, 1), t(0, 1, 0);
    std::unique_ptr<NurbsSurf> quarter(arcFromAngle(P, u, t, 2.0, 90.0, true));
    ASSERT_TRUE(quarter);
    EXPECT_LT(distance(quarter->evalPoint(1, 0), Vector(0, 2, -2)), 1e-12);
    EXPECT_LT(radialError(quarter.get(), Vector(0, 2, 0), 2.0), 1e-12);

    std::unique_ptr<NurbsSurf> cubic(arcFromAngle(P, u, t, 2.0, 150.0, false));
    ASSERT_TRUE(cubic);
    EXPECT_EQ(cubic->uKnots->p, 3);
    // Three cubic spans at 150°, as for arcFromCentre.
    EXPECT_EQ(cubic->uKnots->n, 2 + 3);  // three cubic spans
    EXPECT_FALSE(NurbsSurf::isRational(cubic.get()));
    const double a = 150.0 * M_PI / 180.0;
    // The radius direction (0, -1, 0) turns toward (0, 0, -1) by a about the centre (0, 2, 0); a =
    // 90° gives (0, 2, -2) as above.
    const Vector end(0, 2 - 2 * std::cos(a), -2 * std::sin(a));
    EXPECT_LT(distance(cubic->evalPoint(0, 0), P), 1e-12);
    EXPECT_LT(distance(cubic->evalPoint(1, 0), end), 1e-12);
    // End tangents are those of the circle: along -z at P, and perpendicular to the end radius.
    EXPECT_LT(distance(cubic->unitTangent(0.0), Vector(0, 0, -1)), 1e-12);
    const Vector radius = normalizedVector(vectorDifference(end, Vector(0, 2, 0)));
    EXPECT_LT(std::fabs(dotProduct(cubic->unitTangent(1.0), radius)), 1e-12);
    EXPECT_LT(radialError(cubic.get(), Vector(0, 2, 0), 2.0), 1e-3);
}

TEST(ArcFromTangent, LeavesAlongTheTangentAndKeepsTheDataPoint)
{
    const struct {
        const char *what;
        Vector T, E;
        double weightSign;
        Vector centre;
        double r;
    } cases[] = {
        {"end ahead: the short quarter", Vector(1, 0, 0), Vector(1, 1, 0), 1.0, Vector(0, 1, 0), 1.0},
        {"end behind: the long way round", Vector(1, 0, 0), Vector(-1, 1, 0), -1.0, Vector(0, 1, 0), 1.0},
        {"tilted", Vector(0, 3, 0), Vector(0, 2, 2), 1.0, Vector(0, 0, 2), 2.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        MessPunkt start(Vector(0, 0, 0), Vector(1));
        start.Tangent = c.T;
        std::unique_ptr<NurbsSurf> arc(arcFromTangent(start, c.E));
        ASSERT_TRUE(arc);
        // arcFromTangent must leave the point's Tangent as given, e.g. not normalised in place.
        EXPECT_EQ(start.Tangent, c.T);  // the caller's tangent is unchanged
        double w = 0.0;
        arc->pointAndWeight(1, 0, w);
        EXPECT_GT(w * c.weightSign, 0.0);
        EXPECT_NEAR(std::fabs(w), std::cos(M_PI / 4), 1e-12);
        EXPECT_LT(distance(arc->evalPoint(0, 0), start.Point), 1e-12);
        EXPECT_LT(distance(arc->evalPoint(1, 0), c.E), 1e-12);
        EXPECT_LT(distance(arc->unitTangent(0.0), normalizedVector(c.T)), 1e-12);
        EXPECT_LT(radialError(arc.get(), c.centre, c.r), 1e-12);
    }
    MessPunkt start(Vector(0, 0, 0), Vector(1));
    start.Tangent = Vector(1, 0, 0);
    // The end (0, 1, 0) makes a half circle about (0, 0.5, 0); its end tangents are parallel, so
    // no corner exists. An end equal to the start gives no arc either.
    EXPECT_EQ(arcFromTangent(start, Vector(0, 1, 0)), nullptr);  // no corner exists
    EXPECT_EQ(arcFromTangent(start, Vector(0, 0, 0)), nullptr);
    EXPECT_EQ(start.Tangent, Vector(1, 0, 0));
}
