/*
 * Tests helpers that relate two curves: whether their ends meet and in which orientation, pairing
 * parameters of one curve with the other by sampling, coincidence within a tolerance, the first
 * crossing of two curves lying on a surface, and releasing an object. Curves are straight lines
 * from toolbox_test::line or quadratic bows built here. Each test also checks that a null curve
 * gives false and, where a list is passed, leaves it untouched.
 */
#include "toolbox/curve_matching.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "containers/vector.h"
#include "numerics/statistics.h"
#include "nurbs/circle_primitives.h"
#include "nurbs/curve_on_surface.h"
#include "nurbs/line_curve.h"
#include "nurbs/nurbs_surf.h"
#include "toolbox/curve_helpers.h"

namespace {

using toolbox_test::line;

// A quadratic arc-like curve and a copy of it moved by `shift`, optionally reversed.
std::unique_ptr<NurbsSurf> bow(const Vector &shift = Vector(0, 0, 0), bool reversed = false)
{
    const knots k(2, 2, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    std::unique_ptr<NurbsSurf> c(new NurbsSurf(&k, nullptr));
    const Vector p[3] = {Vector(0, 0, 0), Vector(1, 2, 0), Vector(2, 0, 1)};
    for (int i = 0; i < 3; ++i)
        c->setControlPointWeighted(reversed ? 2 - i : i, 0, vectorSum(p[i], shift), 1.0);
    return c;
}

}  // namespace

TEST(CurveMatching, CompareOrientationTable)
{
    auto a = line(Vector(0, 0, 0), Vector(5, 0, 0));
    auto same = line(Vector(0, 0.02, 0), Vector(5, 0.02, 0));
    // Its start lies at a's end and its end at a's start, 0.03 out of line, well inside the
    // tolerance of 0.1.
    auto against = line(Vector(5, 0, 0.03), Vector(0, 0, 0));
    auto far = line(Vector(0, 1, 0), Vector(5, 1, 0));
    auto dotA = line(Vector(0, 0, 0), Vector(0.01, 0, 0));
    // Start-to-start plus end-to-end distances sum to 0.02, and start-to-end plus end-to-start to
    // 0; both lie under 0.1, and the expected answer is the unreversed one.
    auto dotB = line(Vector(0.01, 0, 0), Vector(0, 0, 0));
    const struct {
        const char *what;
        NurbsSurf *a, *b;
        bool meets, reversed;
    } cases[] = {
        {"same curve", a.get(), a.get(), true, false},
        {"side by side", a.get(), same.get(), true, false},
        {"against", a.get(), against.get(), true, true},
        {"both sums below tol: same wins", dotA.get(), dotB.get(), true, false},
        {"apart", a.get(), far.get(), false, true},  // reversed stays as it was
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Starts true in every case so the "apart" case can show that a failed comparison leaves
        // it unchanged.
        bool reversed = true;
        EXPECT_EQ(compareCurveOrientation(c.a, c.b, reversed, 0.1), c.meets);
        EXPECT_EQ(reversed, c.reversed);
    }
    bool reversed = false;
    // A null first curve answers false.
    EXPECT_FALSE(compareCurveOrientation(nullptr, a.get(), reversed, 0.1));
}

TEST(CurveMatching, SpacingLargerThanBothCurvesGivesTwoSamplesEach)
{
    auto a = line(Vector(0, 0, 0), Vector(1, 0, 0));
    auto b = line(Vector(1, 0.1, 0), Vector(0, 0.1, 0));  // runs against a
    ZQ::List<parameter_pair> pairs;
    // Index 0 holds this sentinel, which is why the expected pairs are read from i + 1.
    pairs.append(parameter_pair(-7.0f, -7.0f));  // the list is appended to, not cleared
    ASSERT_TRUE(matchCurveParameters(a.get(), b.get(), 5.0, pairs, true));
    // Spacing 5 exceeds both curve lengths of 1, so each pass takes only the two ends: the
    // sentinel plus two forward and two backward pairs.
    ASSERT_EQ(pairs.size(), 5);
    // Forward pass (samples of a), then backward (samples of b reversed); a's parameter first.
    const float expected[4][2] = {{0, 1}, {1, 0}, {0, 1}, {1, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(pairs[i + 1].first, expected[i][0], 1e-6) << i;
        EXPECT_NEAR(pairs[i + 1].second, expected[i][1], 1e-6) << i;
    }
    ZQ::List<parameter_pair> none;
    EXPECT_FALSE(matchCurveParameters(a.get(), nullptr, 5.0, none, true));
    EXPECT_FALSE(matchCurveParametersByCount(nullptr, b.get(), 3, none, false));
    // The failing calls append nothing.
    EXPECT_EQ(none.size(), 0);
}

TEST(CurveMatching, SamplesWithoutAPerpendicularFootAreDropped)
{
    // b covers only the first half of a, one unit beside it: the samples of a beyond b's end
    // find no perpendicular foot.
    auto a = line(Vector(0, 0, 0), Vector(2, 0, 0));
    // a's five samples fall at x = 0, 0.5, 1, 1.5 and 2. The first three have feet on b at its
    // parameters 0, 0.5 and 1, while x = 1.5 and 2 lie beyond b's end.
    auto b = line(Vector(0, 1, 0), Vector(1, 1, 0));
    ZQ::List<parameter_pair> pairs;
    CStatistics stats;
    ASSERT_TRUE(matchCurveSamples(a.get(), b.get(), 5, pairs, stats, false, true));
    ASSERT_EQ(pairs.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(pairs[i].first, 0.25 * i, 1e-6);
        EXPECT_NEAR(pairs[i].second, 0.5 * i, 1e-6);
    }
    // Only the three kept samples enter the statistics, each exactly 1 from b, so the mean is 1.
    EXPECT_EQ(stats.count, 3);
    EXPECT_NEAR(stats.mean(), 1.0, 1e-6);
    // Without the foot test every sample is kept.
    ZQ::List<parameter_pair> all;
    CStatistics allStats;
    ASSERT_TRUE(matchCurveSamples(a.get(), b.get(), 5, all, allStats, false, false));
    // With the last flag false, all five samples stay, including those without a foot.
    EXPECT_EQ(all.size(), 5);
}

TEST(CurveMatching, CoincidenceTable)
{
    const double tol = 0.01;
    auto curve = bow();
    auto reversedCopy = bow(Vector(0, 0, 0), true);
    // Moved 0.005 in z, half the tolerance; offsetCopy is moved 0.02, twice it.
    auto nearCopy = bow(Vector(0, 0, 0.5 * tol));
    auto offsetCopy = bow(Vector(0, 0, 2 * tol));
    const struct {
        const char *what;
        NurbsSurf *b;
        bool coincide;
    } cases[] = {
        {"itself", curve.get(), true},
        {"reversed copy", reversedCopy.get(), true},
        {"copy within tol", nearCopy.get(), true},
        {"copy offset by 2 tol", offsetCopy.get(), false},
        {"null curve", nullptr, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(curvesCoincide(curve.get(), c.b, tol, 10), c.coincide);
    }
    // A null first curve also fails, not just a null second one.
    EXPECT_FALSE(curvesCoincide(nullptr, curve.get(), tol, 10));
}

TEST(CurveMatching, FirstIntersectionOfTwoUvLines)
{
    std::unique_ptr<NurbsSurf> plane(
        bilinearPatch(Vector(0, 0, 0), Vector(2, 0, 0), Vector(2, 2, 0), Vector(0, 2, 0), 0, 0, 1, 1));
    auto uvA = line(Vector(0, 0.5, 0), Vector(1, 0.5, 0));
    // a's line runs at height 0.5 and b's at 0.3 across, so they cross at (0.3, 0.5), which is 0.3
    // along a and 0.5 along b; c runs parallel to a at 0.9 and never meets it.
    auto uvB = line(Vector(0.3, 0, 0), Vector(0.3, 1, 0));
    auto uvC = line(Vector(0, 0.9, 0), Vector(1, 0.9, 0));
    CCONS a(uvA.get(), plane.get()), b(uvB.get(), plane.get()), c(uvC.get(), plane.get());
    double ta = -1, tb = -1;
    ASSERT_TRUE(firstIntersectionParameters(&a, &b, ta, tb, 1e-6));
    EXPECT_NEAR(ta, 0.3, 1e-6);
    EXPECT_NEAR(tb, 0.5, 1e-6);
    ta = tb = -1;
    EXPECT_FALSE(firstIntersectionParameters(&a, &c, ta, tb, 1e-6));  // parallel, apart
    // When no crossing is found, the output parameters keep their previous values.
    EXPECT_EQ(ta, -1);
    EXPECT_EQ(tb, -1);
}

TEST(CurveMatching, ReleaseObjectDeletesAndAnswersTrue)
{
    EXPECT_TRUE(releaseObject(makeLineCurve(Vector(0, 0, 0), Vector(1, 0, 0))));
    // A null pointer also answers true.
    EXPECT_TRUE(releaseObject(static_cast<NurbsSurf *>(nullptr)));
}
