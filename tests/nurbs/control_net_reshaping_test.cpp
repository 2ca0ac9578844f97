// Control-net reshaping: block refits, respacing after the boundary, removal of straight rows.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "../support/capture_output.h"
#include "nurbs/control_net_reshaping.h"
#include "nurbs_test_support.h"
#include "offset_fixtures.h"

namespace {

// A net of nu x nv control points (i, j) at f(i, j) on uniform clamped knots of degree p.
template <class F>
NurbsSurf *netOf(int nu, int nv, int p, F f) {
    // The degree is capped at nu - 1 so that a thin net still gets valid knots. For example, nv =
    // 2 with p = 3 gives degree 1 in v, which the two-across case in ScoresAndTolerances needs.
    const knots ku(nu - 1, std::min(p, nu - 1), 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    const knots kv(nv - 1, std::min(p, nv - 1), 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *s = new NurbsSurf(&ku, &kv);
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) s->setControlPoint(i, j, f(i, j));
    return s;
}

// Checks that a knot vector has the given n, p and domain [lo, hi], and that each of its values
// matches a uniform vector built with the same end condition, so only the spacing is judged.
void expectUniformOn(const knots *k, int n, int p, double lo, double hi) {
    EXPECT_EQ(k->n, n);
    EXPECT_EQ(k->p, p);
    EXPECT_DOUBLE_EQ(k->ustart, lo);
    EXPECT_DOUBLE_EQ(k->uend, hi);
    const knots uniform(n, p, lo, hi, k->endCondition, knots::Uniform);
    // Indices run from 0 to n + p + 1; for n = 2, p = 2 that is six knots.
    for (int i = 0; i <= n + p + 1; ++i) EXPECT_DOUBLE_EQ(const_cast<knots *>(k)->value(i), const_cast<knots &>(uniform).value(i)) << i;
}

}  // namespace

// Every row and column of (i, 2j, 0) is straight, so with tolerance 1.0 the 6 x 6 net drops three
// rows in each direction, and the three points left get degree 2 on [0, 1].
TEST(RemoveStraightControlRows, FlatNetLosesItsInteriorRows) {
    std::unique_ptr<NurbsSurf> s(netOf(6, 6, 3, [](int i, int j) { return Vector(i, 2.0 * j, 0.0); }));
    bool removed = false;
    const std::string out = testsupport::captureStdout([&] { removed = removeStraightControlRows(s.get(), 1.0); });
    EXPECT_TRUE(removed);
    // Two lines of three removals each, matching the drop from 6 to 3 in u and in v.
    EXPECT_EQ(out, "total removing=3\ntotal removing=3\n");
    ASSERT_EQ(s->nuCtrlPts(), 3);
    ASSERT_EQ(s->nvCtrlPts(), 3);
    expectUniformOn(s->uKnots, 2, 2, 0.0, 1.0);
    expectUniformOn(s->vKnots, 2, 2, 0.0, 1.0);
    // Rows and columns 0, 4 and 5 stay.
    const int kept[3] = {0, 4, 5};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(s->cartesianControlPointValue(i, j), Vector(kept[i], 2.0 * kept[j], 0.0));
}

TEST(RemoveStraightControlRows, ScoresAndTolerances) {
    // A ridge along u index 2 keeps every u row; the lines along v are straight.
    auto ridge = [](int i, int j) { return Vector(i, j, i == 2 ? 0.5 : 0.0); };
    struct Case {
        const char *name;
        int nu, nv;
        bool ridged;
        double tolerance;
        int nuAfter, nvAfter;
        bool answer;
    };
    // Going by the case names, a straight line is scored by its points across: three points give
    // one angle and score 0, two give none and score -1. Tolerances of 1e-9 and -0.5 therefore
    // still allow removal, while tolerance 0 on a 6 x 6 net removes nothing and returns false.
    const Case cases[] = {
        {"tolerance 0 removes nothing", 6, 6, false, 0.0, 6, 6, false},
        {"a ridge keeps the u rows", 5, 4, true, 1.0, 5, 3, true},
        {"three across: one angle, score 0", 5, 3, false, 1e-9, 3, 3, true},
        {"two across: no angle, score -1", 5, 2, false, -0.5, 3, 2, true},
    };
    for (const Case &c : cases) {
        std::unique_ptr<NurbsSurf> s(netOf(c.nu, c.nv, 3, [&](int i, int j) {
            return c.ridged ? ridge(i, j) : Vector(i, j, 0.0);
        }));
        bool answer = false;
        testsupport::captureStdout([&] { answer = removeStraightControlRows(s.get(), c.tolerance); });
        EXPECT_EQ(answer, c.answer) << c.name;
        EXPECT_EQ(s->nuCtrlPts(), c.nuAfter) << c.name;
        EXPECT_EQ(s->nvCtrlPts(), c.nvAfter) << c.name;
        // The net is rebuilt on uniform knots over [0, 1] in any case.
        EXPECT_DOUBLE_EQ(s->uKnots->uend, 1.0) << c.name;
        EXPECT_DOUBLE_EQ(s->vKnots->uend, 1.0) << c.name;
    }
}

// Seed 7 makes the noise repeatable. The block spans indices 1 to 5, and only its 3 x 3 interior,
// indices 2 to 4, may move.
TEST(RefitControlBlock, ChangesOnlyTheInnerPointsOfTheBlock) {
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> noise(-0.1, 0.1);
    std::unique_ptr<NurbsSurf> s(
        netOf(7, 7, 3, [&](int i, int j) { return Vector(i + noise(gen), j + noise(gen), noise(gen) + 0.05 * i * j); }));
    // Flat index 3 + 7 * 3 = 24 is point (3, 3) in either storage order of a 7 x 7 net, which is
    // the block's centre. The loop below checks that this weight and every other weight survive
    // the refit.
    s->setWeight(3 + 7 * 3, 0.8);
    s->rational = true;
    std::unique_ptr<NurbsSurf> before(new NurbsSurf(*s));
    ASSERT_TRUE(refitControlBlock(1, 1, 5, 5, s.get(), 1, 2));
    int changed = 0;
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 7; ++j) {
            double w = 0.0, w0 = 0.0;
            const Vector p = s->pointAndWeight(i, j, w), q = before->pointAndWeight(i, j, w0);
            EXPECT_DOUBLE_EQ(w, w0);
            // Points on the block's border and outside it must stay bit for bit; inner points may
            // move, but by less than 0.3.
            const bool inner = i >= 2 && i <= 4 && j >= 2 && j <= 4;
            if (!inner) {
                EXPECT_EQ(p, q) << i << " " << j;
            }
            if (inner && norm(vectorDifference(p, q)) > 1e-6) ++changed;
            // The refit smooths: the inner points move less than the noise amplitude.
            EXPECT_LT(norm(vectorDifference(p, q)), 0.3) << i << " " << j;
        }
    EXPECT_EQ(changed, 9);
}

// With the last two arguments 1, 1 and the block covering the whole 5 x 5 net, the control points
// of z = 0.1 i j must come back within 1e-6.
TEST(RefitControlBlock, BilinearBlockStaysWithDegreeOne) {
    // Points on the bilinear patch z = x y at a regular grid: the degree-1 fit reproduces them.
    std::unique_ptr<NurbsSurf> s(netOf(5, 5, 3, [](int i, int j) { return Vector(i, j, 0.1 * i * j); }));
    std::unique_ptr<NurbsSurf> before(new NurbsSurf(*s));
    ASSERT_TRUE(refitControlBlock(0, 0, 4, 4, s.get(), 1, 1));
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            EXPECT_NEAR(norm(vectorDifference(s->cartesianControlPointValue(i, j),
                                              before->cartesianControlPointValue(i, j))),
                        0.0, 1e-6)
                << i << " " << j;
}

// Each call below must return false and leave the net untouched. The cases are reversed corners in
// i ({3, 0, 1, 4}) or in j ({0, 4, 4, 0}), a negative index, an index of 5 on a net whose last
// index is 4, a last argument of 0, and a null surface.
TEST(RefitControlBlock, RefusesBlocksOutsideTheNet) {
    std::unique_ptr<NurbsSurf> s(netOf(5, 5, 3, [](int i, int j) { return Vector(i, j, 0.3 * ((i * j) % 2)); }));
    std::unique_ptr<NurbsSurf> before(new NurbsSurf(*s));
    const int blocks[][4] = {{3, 0, 1, 4}, {0, 4, 4, 0}, {-1, 0, 3, 3}, {0, 0, 5, 3}, {0, 0, 3, 5}};
    for (const auto &b : blocks) EXPECT_FALSE(refitControlBlock(b[0], b[1], b[2], b[3], s.get(), 1, 2));
    EXPECT_FALSE(refitControlBlock(0, 0, 4, 4, s.get(), 1, 0));
    EXPECT_FALSE(refitControlBlock(0, 0, 4, 4, nullptr, 1, 2));
    for (int k = 0; k < 25; ++k) EXPECT_EQ(s->controlNet[k], before->controlNet[k]);
}

// u has degree 3 with 9 knots, so 5 points on [0, 2]; v has degree 2 with 7 knots, so 4 points on
// [0, 1]. Both start non-uniform, with inner knots at 0.5 and 0.2.
TEST(RespaceControlRowsByBoundary, FollowsTheBoundarySpacing) {
    // Evenly spaced straight rows stay; knots become uniform over the same domain.
    const knots ku = nurbs_test::makeKnots({0, 0, 0, 0, 0.5, 2, 2, 2, 2}, 3);
    const knots kv = nurbs_test::makeKnots({0, 0, 0, 0.2, 1, 1, 1}, 2);
    std::unique_ptr<NurbsSurf> even(new NurbsSurf(&ku, &kv));
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j) even->setControlPoint(i, j, Vector(0.5 * i, j, 0.0));
    std::unique_ptr<NurbsSurf> before(new NurbsSurf(*even));
    EXPECT_TRUE(respaceControlRowsByBoundary(even.get()));
    for (int k = 0; k < 20; ++k) EXPECT_NEAR(norm(vectorDifference(even->controlNet[k], before->controlNet[k])), 0.0, 1e-12);
    // The knot vectors must be rebuilt uniform, as n = 4, p = 3 on [0, 2] and n = 3, p = 2 on [0,
    // 1].
    expectUniformOn(even->uKnots, 4, 3, 0.0, 2.0);
    expectUniformOn(even->vKnots, 3, 2, 0.0, 1.0);

    // Interior rows bunched up: moved to the boundary rows' spacing along their own polygon.
    std::unique_ptr<NurbsSurf> bunched(new NurbsSurf(*before));
    // Row j = 1 gets x = 0, 0.1, 0.3, 1.7, 2, and row j = 2 the mirror 2 - xs[4 - i] = 0, 0.3,
    // 1.7, 1.9, 2. The boundary rows j = 0 and 3 keep x = 0.5 i, so both inner rows must come out
    // at 0, 0.5, 1, 1.5, 2.
    const double xs[5] = {0.0, 0.1, 0.3, 1.7, 2.0};
    for (int i = 0; i < 5; ++i) {
        bunched->setControlPoint(i, 1, Vector(xs[i], 1.0, 0.0));
        bunched->setControlPoint(i, 2, Vector(2.0 - xs[4 - i], 2.0, 0.0));
    }
    respaceControlRowsByBoundary(bunched.get());
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(norm(vectorDifference(bunched->cartesianControlPointValue(i, j), Vector(0.5 * i, j, 0.0))), 0.0,
                        1e-9)
                << i << " " << j;
}

// The first and last rows are spaced differently. Every row, the boundary rows included, must end
// at their mean: for example i = 1 at (0.2 + 0.4) / 2 = 0.3 and i = 3 at (1.2 + 1.4) / 2 = 1.3.
TEST(RespaceControlRowsByBoundary, UnevenBoundariesAreAveraged) {
    const double first[5] = {0.0, 0.2, 0.6, 1.2, 2.0}, last[5] = {0.0, 0.4, 0.8, 1.4, 2.0};
    std::unique_ptr<NurbsSurf> s(netOf(5, 4, 3, [&](int i, int j) {
        return Vector(j == 0 ? first[i] : (j == 3 ? last[i] : 0.5 * i), j, 0.0);
    }));
    respaceControlRowsByBoundary(s.get());
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(norm(vectorDifference(s->cartesianControlPointValue(i, j),
                                              Vector(0.5 * (first[i] + last[i]), j, 0.0))),
                        0.0, 1e-9)
                << i << " " << j;
}
