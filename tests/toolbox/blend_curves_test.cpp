/*
 * Tests the corner fillet and the curve blends. filletCorner is run over a table of corners, each
 * with its expected centre, tangent points, reported angle and fit flag. An IFastBlendVertex is
 * taken through its incremental order of calls: empty queries, then setRadius, setCurve, the
 * queries, refine, range-limited radius changes and trimCurves. blendArcOfCurves is run over a
 * table of line pairs. CBlendCurves is checked on parallel lines and on a line meeting a cubic.
 * Tolerances scale with the radius, so a small radius is held to a tighter absolute limit.
 */
#include "toolbox/blend_curves.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>

#include "containers/vector.h"
#include "nurbs/line_curve.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/nurbs_test_support.h"
#include "toolbox/curve_helpers.h"

namespace {

using nurbs_test::dist;
using toolbox_test::line;

// Each coordinate is narrowed to float, so the results can match the double expectations only to
// float precision; the relative tolerances of 2e-5 * r below allow for that.
CVertex<float, 3> vertex(double x, double y, double z) { return CVertex<float, 3>(float(x), float(y), float(z)); }

// Widens a float vertex into a three-component Vector, read from its coords array, so dist can
// compare it with the table's double values.
Vector toVector(const CVertex<float, 3> &p) { return Vector(p.coords, 3); }

}  // namespace

TEST(FilletCorner, CornersOfTheTable)
{
    const double s3 = std::sqrt(3.0);
    // Each row gives the leg ends P1 and P2 around the vertex Q, the radius, the expected centre,
    // the tangent points T1 and T2, the reported angle and the fit flag. For the L corner with r =
    // 1, the tangent points lie r / tan 45 = 1 along each leg. With r = 20 they lie 20 along legs
    // only 10 long, so the flag is false.
    const struct {
        const char *what;
        CVertex<float, 3> P1, Q, P2;
        double r;
        Vector centre, T1, T2;
        double angle;
        bool fits;
    } cases[] = {
        {"L corner", vertex(-10, 0, 0), vertex(0, 0, 0), vertex(0, 10, 0), 1.0, Vector(-1, 1, 0), Vector(-1, 0, 0),
         Vector(0, 1, 0), 90.0, true},
        {"radius too large: written anyway", vertex(-10, 0, 0), vertex(0, 0, 0), vertex(0, 10, 0), 20.0,
         Vector(-20, 20, 0), Vector(-20, 0, 0), Vector(0, 20, 0), 90.0, false},
        // Interior angle 60 degrees: tangent points r / tan 30 from the vertex, the centre r / sin 30.
        {"60 degree corner", vertex(10, 0, 0), vertex(0, 0, 0), vertex(5, 5 * s3, 0), 1.0, Vector(s3, 1, 0),
         Vector(s3, 0, 0), Vector(0.5 * s3, 1.5, 0), 120.0, true},
        {"straight on", vertex(-1, 0, 0), vertex(0, 0, 0), vertex(3, 0, 0), 1.0, Vector(0, 0, 0), Vector(0, 0, 0),
         Vector(0, 0, 0), 0.0, true},
        {"doubling back", vertex(-1, 2, 3), vertex(1, 2, 3), vertex(0, 2, 3), 1.0, Vector(1, 2, 3), Vector(1, 2, 3),
         Vector(1, 2, 3), 0.0, true},
        {"first leg empty", vertex(1, 1, 1), vertex(1, 1, 1), vertex(0, 2, 3), 1.0, Vector(1, 1, 1),
         Vector(1, 1, 1), Vector(1, 1, 1), 0.0, true},
        {"second leg empty", vertex(0, 2, 3), vertex(1, 1, 1), vertex(1, 1, 1), 1.0, Vector(1, 1, 1),
         Vector(1, 1, 1), Vector(1, 1, 1), 0.0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CVertex<float, 3> centre, T1, T2;
        // Starting at -1 means a call that never writes the angle fails even the rows that expect
        // 0.
        double angle = -1.0;
        // The reported angle is the turn between the leg directions, not the interior angle: 90
        // for the L corner, but 120 for the 60 degree corner. The degenerate rows expect 0 with
        // everything collapsed onto Q.
        EXPECT_EQ(filletCorner(c.P1, c.Q, c.P2, c.r, centre, T1, T2, &angle), c.fits);
        EXPECT_LT(dist(toVector(centre), c.centre), 2e-5 * c.r);
        EXPECT_LT(dist(toVector(T1), c.T1), 2e-5 * c.r);
        EXPECT_LT(dist(toVector(T2), c.T2), 2e-5 * c.r);
        EXPECT_NEAR(angle, c.angle, 1e-3);
    }
}

TEST(BlendCurves, LCornerThroughTheIncrementalInterface)
{
    auto A = line(Vector(-10, 0, 0), Vector(0, 0, 0));
    auto B = line(Vector(0, 0, 0), Vector(0, 10, 0));
    std::unique_ptr<IFastBlendVertex> blend(createFastBlendVertex());
    ASSERT_TRUE(blend);
    // A fresh blend has radius 0, no centre and no arc, and a failed centre call leaves its
    // argument untouched.
    EXPECT_EQ(blend->radius(), 0.0);
    Vector out(1.0, 2.0, 3.0);
    EXPECT_FALSE(blend->centre(out));  // no curves yet
    EXPECT_EQ(out, Vector(1.0, 2.0, 3.0));
    EXPECT_EQ(blend->blendArc(), nullptr);
    EXPECT_TRUE(blend->setRadius(1.0, nullptr, nullptr));  // unsolved: only stored
    blend->setCurve(A.get(), 0, DBL_MAX);
    blend->setCurve(B.get(), 1, DBL_MAX);
    EXPECT_EQ(blend->curve(0), A.get());
    EXPECT_EQ(blend->curve(1), B.get());
    // Only slots 0 and 1 exist, so slot 2 answers null.
    EXPECT_EQ(blend->curve(2), nullptr);
    // A runs from (-10, 0, 0) to the vertex, so its foot (-1, 0, 0) is 9/10 of the way along,
    // parameter 0.9. B's foot (0, 1, 0) is 1/10 along B, parameter 0.1.
    EXPECT_NEAR(blend->parameterA(), 0.9, 1e-6);
    EXPECT_NEAR(blend->parameterB(), 0.1, 1e-6);
    ASSERT_TRUE(blend->centre(out));
    EXPECT_LT(dist(out, Vector(-1, 1, 0)), 1e-5);
    EXPECT_NEAR(blend->openingAngle(), 90.0, 1e-3);
    std::unique_ptr<CParametricGeometry> arc(blend->blendArc());
    ASSERT_TRUE(arc);
    EXPECT_LT(dist(arc->startPoint(), Vector(-1, 0, 0)), 1e-5);
    EXPECT_LT(dist(arc->endPoint(), Vector(0, 1, 0)), 1e-5);
    // Every sampled arc point stays at distance 1 from the centre.
    for (int k = 0; k <= 20; ++k)
        EXPECT_NEAR(dist(arc->pointAt(k / 20.0, 0), Vector(-1, 1, 0)), 1.0, 1e-5);
    EXPECT_TRUE(blend->refine());

    // A larger radius within the ranges moves the feet; one that leaves range A is undone.
    Interval wide(0.0, 1.0), narrow(0.85, 1.0);
    // At r = 2 the feet move to (-2, 0, 0) and (0, 2, 0), parameters 0.8 and 0.2, both inside [0,
    // 1].
    EXPECT_TRUE(blend->setRadius(2.0, &wide, nullptr));
    EXPECT_NEAR(blend->parameterA(), 0.8, 1e-5);
    EXPECT_NEAR(blend->parameterB(), 0.2, 1e-5);
    // At r = 3 A's foot would sit at parameter 0.7, below narrow's 0.85, so the call fails and the
    // radius and feet keep the values they had at r = 2.
    EXPECT_FALSE(blend->setRadius(3.0, &narrow, &wide));
    EXPECT_EQ(blend->radius(), 2.0);
    EXPECT_NEAR(blend->parameterA(), 0.8, 1e-5);
    // Going back to r = 1 puts the feet at 0.9 and 0.1 again, ready for the trim.
    EXPECT_TRUE(blend->setRadius(1.0, nullptr, nullptr));

    // Trimming keeps each curve's outer end and cuts it at its foot: A ends at 0.9 and B starts at
    // 0.1.
    blend->trimCurves();
    EXPECT_EQ(A->domain(0)->lo, 0.0);
    EXPECT_NEAR(A->domain(0)->hi, 0.9, 1e-6);
    EXPECT_NEAR(B->domain(0)->lo, 0.1, 1e-6);
    EXPECT_EQ(B->domain(0)->hi, 1.0);
}

// Each row gives two lines, a radius, whether an arc is expected, and the expected centre and
// feet.
TEST(BlendCurves, ArcOfTwoCurvesTable)
{
    const double s3 = std::sqrt(3.0);
    const struct {
        const char *what;
        Vector a0, a1, b0, b1;
        double r;
        bool built;
        Vector centre, footA, footB;
    } cases[] = {
        {"L corner", Vector(-10, 0, 0), Vector(0, 0, 0), Vector(0, 0, 0), Vector(0, 10, 0), 1.0, true,
         Vector(-1, 1, 0), Vector(-1, 0, 0), Vector(0, 1, 0)},
        // A radius a thousandth of the curves' length: the feet must settle within r / 100.
        {"L corner, r = 0.01", Vector(-10, 0, 0), Vector(0, 0, 0), Vector(0, 0, 0), Vector(0, 10, 0), 0.01, true,
         Vector(-0.01, 0.01, 0), Vector(-0.01, 0, 0), Vector(0, 0.01, 0)},
        // Curve A runs into the vertex from (10, 0, 0), B leaves it at 60 degrees: feet r / tan 30
        // from the vertex, the centre r / sin 30.
        {"60 degree corner", Vector(10, 0, 0), Vector(0, 0, 0), Vector(0, 0, 0), Vector(5, 5 * s3, 0), 0.5, true,
         Vector(0.5 * s3, 0.5, 0), Vector(0.5 * s3, 0, 0), Vector(0.25 * s3, 0.75, 0)},
        {"ends reversed, gap at the vertex", Vector(0, 0.2, 0), Vector(0, 10, 0), Vector(-10, 0, 0),
         Vector(-0.2, 0, 0), 1.0, true, Vector(-1, 1, 0), Vector(0, 1, 0), Vector(-1, 0, 0)},
        {"parallel lines", Vector(0, 0, 0), Vector(10, 0, 0), Vector(10, 2, 0), Vector(0, 2, 0), 1.0, false,
         Vector(), Vector(), Vector()},
        {"collinear lines", Vector(0, 0, 0), Vector(10, 0, 0), Vector(10, 0, 0), Vector(20, 0, 0), 1.0, false,
         Vector(), Vector(), Vector()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto A = line(c.a0, c.a1);
        auto B = line(c.b0, c.b1);
        // The caller owns the returned arc; null means no blend was built.
        std::unique_ptr<CParametricGeometry> arc(blendArcOfCurves(A.get(), B.get(), c.r));
        ASSERT_EQ(arc != nullptr, c.built);
        if (!c.built)
            continue;
        EXPECT_LT(dist(arc->startPoint(), c.footA), 1e-5 * c.r);
        EXPECT_LT(dist(arc->endPoint(), c.footB), 1e-5 * c.r);
        // The arc's midpoint must also lie on the circle, not just its ends.
        EXPECT_NEAR(dist(arc->pointAt(0.5, 0), c.centre), c.r, 1e-5 * c.r);
    }
}

TEST(BlendCurves, ParallelFeetAreNotSolved)
{
    auto A = line(Vector(0, 0, 0), Vector(10, 0, 0));
    auto B = line(Vector(10, 2, 0), Vector(0, 2, 0));
    // Lines two apart that run in opposite directions meet at no corner, and every query must
    // report that.
    CBlendCurves blend(1.0);
    blend.setCurve(A.get(), 0, DBL_MAX);
    blend.setCurve(B.get(), 1, DBL_MAX);
    EXPECT_FALSE(blend.isSolved());
    Vector out(3);
    EXPECT_FALSE(blend.centre(out));
    EXPECT_EQ(blend.blendArc(), nullptr);
    EXPECT_EQ(blend.openingAngle(), 0.0);  // no start fillet for parallel ends
    EXPECT_FALSE(blend.refine());
}

TEST(BlendCurves, ArcTouchesACurvedCurve)
{
    // A cubic bending away from a straight line that meets its start; the radius 0.01 asks
    // the minimiser to settle the feet within a ten-thousandth of a unit.
    const knots k(3, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    std::unique_ptr<NurbsSurf> bent(new NurbsSurf(&k, nullptr));
    const Vector pts[4] = {Vector(0, 0, 0), Vector(1, 3, 0), Vector(3, 5, 0), Vector(6, 6, 0)};
    for (int i = 0; i < 4; ++i)
        bent->setControlPointWeighted(i, 0, pts[i], 1.0);
    // The straight line ends at (0, 0, 0), the cubic's start, so the two curves meet there at an
    // angle.
    auto straight = line(Vector(-8, -2, 0), Vector(0, 0, 0));
    for (const double r : {0.5, 0.01}) {
        SCOPED_TRACE(r);
        CBlendCurves blend(r);
        blend.setCurve(straight.get(), 0, DBL_MAX);
        blend.setCurve(bent.get(), 1, DBL_MAX);
        ASSERT_TRUE(blend.isSolved());
        Vector centre(3);
        ASSERT_TRUE(blend.centre(centre));
        const double tA = blend.parameterA(), tB = blend.parameterB();
        // At each foot the distance to the centre must be r to within 1 %, and the radius must be
        // perpendicular to the tangent: |cos| below 0.02.
        for (auto foot : {std::make_pair(straight.get(), tA), std::make_pair(bent.get(), tB)}) {
            const Vector p = foot.first->pointAt(foot.second, 0);
            const Vector radius = vectorDifference(p, centre);
            EXPECT_NEAR(norm(radius), r, r / 100);
            // The radius meets the curve at a right angle.
            EXPECT_LT(std::fabs(cosAngle(radius, foot.first->tangentAt(foot.second))), 0.02);
        }
        // (Feet closer than sqrt(0.001) give no arc.)
        std::unique_ptr<CParametricGeometry> arc(blend.blendArc());
        // At r = 0.01 the feet are at most about 2r = 0.02 apart, below sqrt(0.001) ≈ 0.032, so
        // only r = 0.5 yields an arc.
        ASSERT_EQ(arc != nullptr, r > 0.1);
        if (!arc)
            continue;
        // The arc's ends must coincide with the curve points at the solved parameters, not just
        // lie near them.
        EXPECT_LT(dist(arc->startPoint(), straight->pointAt(tA, 0)), 1e-12);
        EXPECT_LT(dist(arc->endPoint(), bent->pointAt(tB, 0)), 1e-12);
    }
}
