/*
 * Builds flat cubic nets at (i, j, 0), raises chosen points, and checks how the repairs change
 * their heights. Healed spikes must return to the plane, small bumps must be refilled only inside
 * a healed block, and every other point must keep its exact value. Block smoothing is checked for
 * corner order, thin or out-of-range blocks, null input and a progress abort. Respacing is checked
 * on even rows and uniform knots, and the roughness measure on a line and on circles.
 */
#include "nurbs/control_polygon_repairs.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "numerics/progress.h"
#include "nurbs/nurbs_surf.h"
#include "support/capture_output.h"
#include "tests/nurbs/nurbs_test_support.h"

namespace {

// A flat n x n cubic net with P(i, j) = (i, j, 0).
std::unique_ptr<NurbsSurf> flatNet(int nu, int nv = -1)
{
    if (nv < 0)
        nv = nu;
    const knots u(nu - 1, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    const knots v(nv - 1, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    std::unique_ptr<NurbsSurf> s(new NurbsSurf(&u, &v));
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i)
            s->setControlPoint(i, j, Vector(i, j, 0.0));
    return s;
}

double z(NurbsSurf &s, int i, int j) { return s.cartesianControlPointValue(i, j)[2]; }

// Sets the whole point to (i, j, dz), so dz is an absolute height and x, y go back onto the grid.
void lift(NurbsSurf &s, int i, int j, double dz) { s.setCartesianControlPointAt(i, j, Vector(i, j, dz)); }

}  // namespace

TEST(HealSpikes, SpikesAreHealedAndTheirBlocksRefilled)
{
    struct SpikeCase {
        const char *name;
        std::vector<std::pair<int, int>> spikes;
        std::vector<std::pair<int, int>> refilled;  // small bumps inside a healed block
        std::vector<std::pair<int, int>> kept;      // small bumps outside every block or on a border
        bool tooSpiky;
        int reported;
    };
    // The spikes lie at odd i in rows 0, 2 and 4; ten drops (5, 4). healSpikes must return false
    // for ten and true for eleven, although both sets are healed and reported.
    std::vector<std::pair<int, int>> eleven = {{1, 0}, {3, 0}, {5, 0}, {7, 0}, {1, 2}, {3, 2},
                                               {5, 2}, {7, 2}, {1, 4}, {3, 4}, {5, 4}};
    std::vector<std::pair<int, int>> ten(eleven.begin(), eleven.end() - 1);
    const SpikeCase cases[] = {
        {"no fold", {}, {}, {{4, 4}}, false, 0},
        {"one spike at (3, 4)", {{3, 4}}, {{2, 3}, {4, 5}}, {{7, 7}, {8, 1}}, false, 1},
        {"block clamped at i = 1", {{1, 4}}, {{2, 3}}, {{6, 4}, {8, 8}}, false, 1},
        {"ten spikes", ten, {}, {}, false, 10},
        {"eleven spikes", eleven, {}, {}, true, 11},
    };
    for (const SpikeCase &c : cases) {
        SCOPED_TRACE(c.name);
        auto s = flatNet(10);
        for (auto p : c.spikes)
            lift(*s, p.first, p.second, 5.0);
        for (auto p : c.refilled)
            lift(*s, p.first, p.second, 0.01);
        for (auto p : c.kept)
            lift(*s, p.first, p.second, 0.01);
        bool result = false;
        // 30.0 is passed unchanged in every case. The output must name the healed count, and it
        // must be empty when nothing is healed.
        const std::string out = testsupport::captureStdout([&] { result = healSpikes(s.get(), 30.0); });
        EXPECT_EQ(result, c.tooSpiky);
        if (c.reported > 0)
            EXPECT_NE(out.find("healed #spikes=" + std::to_string(c.reported) + "\n"), std::string::npos) << out;
        else
            EXPECT_EQ(out, "");
        for (auto p : c.spikes)
            EXPECT_NEAR(z(*s, p.first, p.second), 0.0, 1e-3);
        for (auto p : c.refilled)
            EXPECT_NEAR(z(*s, p.first, p.second), 0.0, 2e-3);
        for (auto p : c.kept)
            EXPECT_EQ(z(*s, p.first, p.second), 0.01);
        // The healed flat net stays in its plane, its points where they were.
        EXPECT_NEAR(s->cartesianControlPointValue(3, 5)[0], 3.0, 2e-3);
        EXPECT_NEAR(s->cartesianControlPointValue(3, 5)[1], 5.0, 2e-3);
    }
}

TEST(SmoothControlBlock, CornersInAnyOrderAndThinBlocks)
{
    auto a = flatNet(8), b = flatNet(8);
    for (NurbsSurf *s : {a.get(), b.get()}) {
        lift(*s, 3, 3, 1.0);
        lift(*s, 2, 4, -0.5);
        lift(*s, 1, 1, 0.3);  // on the border of the block
    }
    // Reversed corners must give results identical bit for bit, so the order of the corners does
    // not matter.
    EXPECT_TRUE(smoothControlBlock(1, 1, 5, 5, a.get(), 1));
    EXPECT_TRUE(smoothControlBlock(5, 5, 1, 1, b.get(), 1));
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(z(*a, i, j), z(*b, i, j));
    // (1, 1) lies on the block's border and keeps 0.3 exactly.
    EXPECT_EQ(z(*a, 1, 1), 0.3);
    EXPECT_LT(std::fabs(z(*a, 3, 3)), 0.3);
    EXPECT_NEAR(z(*a, 4, 4), 0.0, 0.1);

    auto c = flatNet(8);
    lift(*c, 3, 3, 1.0);
    // A one-column block (i = 3 to 3) is refused. So is j = 9 to 12 on an 8-row net, which is
    // clamped onto the single row 7. None of these calls may change (3, 3).
    EXPECT_FALSE(smoothControlBlock(3, 0, 3, 7, c.get(), 1));
    EXPECT_FALSE(smoothControlBlock(0, 9, 7, 12, c.get(), 1));  // clamped onto the last row
    EXPECT_FALSE(smoothControlBlock(0, 0, 4, 4, nullptr, 1));
    EXPECT_EQ(z(*c, 3, 3), 1.0);
}

TEST(SmoothControlNetInBlocks, SizesAndAbort)
{
    auto s = flatNet(6);
    lift(*s, 2, 2, 1.0);
    // Block size 7 exceeds the 6 x 6 net and is refused.
    EXPECT_FALSE(smoothControlNetInBlocks(s.get(), 7, 1, 1, nullptr));
    EXPECT_FALSE(smoothControlNetInBlocks(nullptr, 3, 1, 1, nullptr));
    // 1 x 1 blocks return true yet leave every point unchanged, including the bump at (2, 2).
    EXPECT_TRUE(smoothControlNetInBlocks(s.get(), 1, 1, 1, nullptr));  // 1 x 1 blocks change nothing
    EXPECT_EQ(z(*s, 2, 2), 1.0);
    CSimpleProgress progress;
    // An aborted progress makes the call return false; its output is captured to keep the test log
    // quiet.
    progress.setAbort(true);
    testsupport::captureStdout([&] { EXPECT_FALSE(smoothControlNetInBlocks(s.get(), 3, 1, 1, &progress)); });
    EXPECT_TRUE(smoothControlNetInBlocks(s.get(), 4, 1, 1, nullptr));
    EXPECT_LT(std::fabs(z(*s, 2, 2)), 1.0);
}

TEST(RespaceControlRows, EvenStraightRowsStayAndKnotsBecomeUniform)
{
    auto s = flatNet(7, 5);
    ASSERT_TRUE(respaceControlRows(s.get()));
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 7; ++i) {
            const Vector p = s->cartesianControlPointValue(i, j);
            EXPECT_NEAR(p[0], i, 1e-12);
            EXPECT_NEAR(p[1], j, 1e-12);
        }
    for (knots *k : {s->uKnots, s->vKnots}) {
        // Spacing is checked on spans p to n only; for the 7-point u vector, that is spans 3 to 6.
        const double step = k->value(k->p + 1) - k->value(k->p);
        for (int i = k->p; i <= k->n; ++i)
            EXPECT_NEAR(k->value(i + 1) - k->value(i), step, 1e-12);
    }
    EXPECT_EQ(s->nuCtrlPts(), 7);
    EXPECT_EQ(s->nvCtrlPts(), 5);
    // Four spans over a width of 4 give a knot step of 1 in u; in v, two spans over a width of 2
    // give the same step.
    EXPECT_DOUBLE_EQ(s->domain(0)->hi - s->domain(0)->lo, 4.0);  // count - degree
    EXPECT_DOUBLE_EQ(s->domain(1)->hi - s->domain(1)->lo, 2.0);

    // Uneven points of a straight row are spaced evenly.
    auto t = flatNet(5);
    // Row j = 2 then runs x = 0, 0.2, 2, 3, 4; even spacing between its ends at 0 and 4 puts point
    // 1 back at x = 1.
    t->setCartesianControlPointAt(1, 2, Vector(0.2, 2.0, 0.0));
    respaceControlRows(t.get());
    EXPECT_NEAR(t->cartesianControlPointValue(1, 2)[0], 1.0, 1e-12);
}

TEST(ControlPolygonRoughness, LineAndCircle)
{
    std::unique_ptr<NurbsSurf> line(nurbs_test::makeCurve({0, 0, 1, 1}, 1, {Vector(0, 0, 0), Vector(3, 1, 0)}));
    // A straight line must yield exactly 1e16, while a circle of radius r must yield r within a
    // relative 1e-9.
    EXPECT_DOUBLE_EQ(controlPolygonRoughness(line.get()), 1e16);
    for (double r : {0.5, 4.0}) {
        std::unique_ptr<NurbsSurf> circle(nurbs_test::makeCircle(r));
        EXPECT_NEAR(controlPolygonRoughness(circle.get()), r, 1e-9 * r);
    }
}
