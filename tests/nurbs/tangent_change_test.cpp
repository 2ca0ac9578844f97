#include "nurbs/tangent_change.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "containers/list.h"
#include "containers/vector.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/nurbs_test_support.h"

using nurbs_test::values;

namespace {

// The degree-1 curve through the points, breakpoints 0, 1, 2, ...
std::unique_ptr<NurbsSurf> ownedPolyline(const std::vector<Vector> &points)
{
    return std::unique_ptr<NurbsSurf>(nurbs_test::polyline(points));
}

// Segments of length 1 turning by the given angles in the xy plane.
std::unique_ptr<NurbsSurf> turningPolyline(const std::vector<double> &turns)
{
    std::vector<Vector> points = {Vector(0, 0, 0)};
    double heading = 0.0;
    for (size_t i = 0; i <= turns.size(); ++i) {
        const Vector &p = points.back();
        points.push_back(Vector(p[0] + std::cos(heading), p[1] + std::sin(heading), 0));
        if (i < turns.size())
            heading += turns[i];
    }
    return ownedPolyline(points);
}

std::vector<std::pair<double, double>> entries(const CTotalTangentChangeParmetrisation &t)
{
    std::vector<std::pair<double, double>> out;
    for (int i = 0; i < t.table.count; ++i)
        out.push_back({t.table.items[i]->length, t.table.items[i]->parameter});
    return out;
}

void expectNear(const std::vector<double> &actual, const std::vector<double> &expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-12) << i;
}

}  // namespace

TEST(TangentChangeTable, PolylineTurnsAtItsBreakpoints)
{
    {
        SCOPED_TRACE("turns 0.5 at 1 and 0.25 at 2");
        auto c = turningPolyline({0.5, 0.25});
        CTotalTangentChangeParmetrisation t(c.get());
        t.build();
        const auto e = entries(t);
        ASSERT_EQ(e.size(), 4u);
        const double expected[4][2] = {{0, 0}, {0.5, 1}, {0.75, 2}, {1.0, 3}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(e[i].first, expected[i][0], 1e-12) << i;
            EXPECT_EQ(e[i].second, expected[i][1]) << i;
        }
        EXPECT_NEAR(t.total, 1.0, 1e-12);
        // Between, before and beyond the table.
        EXPECT_NEAR(t.parameterAtTangentChange(0.25), 0.5, 1e-12);
        EXPECT_NEAR(t.parameterAtTangentChange(0.875), 2.5, 1e-12);
        EXPECT_EQ(t.parameterAtTangentChange(-1.0), 0.0);
        EXPECT_EQ(t.parameterAtTangentChange(7.0), 3.0);
        // Building again starts from an empty table.
        t.build();
        EXPECT_EQ(entries(t).size(), 4u);
    }
    {
        SCOPED_TRACE("straight segment");
        auto c = ownedPolyline({Vector(0, 0, 0), Vector(2, 1, 0)});
        CTotalTangentChangeParmetrisation t(c.get());
        t.build();
        ASSERT_EQ(entries(t).size(), 1u);
        EXPECT_EQ(t.total, 0.0);
        EXPECT_EQ(t.parameterAtTangentChange(0.5), 0.0);
    }
}

TEST(TangentChangeTable, GeneralRuleWeighsTurningByTheRootOfTheChord)
{
    // A straight cubic turns nowhere.
    std::unique_ptr<NurbsSurf> line(nurbs_test::makeCurve(
        {0, 0, 0, 0, 1, 1, 1, 1}, 3, {Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 0, 0), Vector(3, 0, 0)}));
    CTotalTangentChangeParmetrisation straight(line.get());
    straight.build();
    EXPECT_EQ(straight.table.count, 1);
    EXPECT_EQ(straight.total, 0.0);

    // Circles of radius 1 and 4 sampled alike: the same turning over chords four times as
    // long halves the total; the table rises strictly over the whole domain.
    std::unique_ptr<NurbsSurf> small(nurbs_test::makeCircle(1.0)), large(nurbs_test::makeCircle(4.0));
    CTotalTangentChangeParmetrisation a(small.get()), b(large.get());
    a.build();
    b.build();
    ASSERT_GE(a.table.count, 20);
    EXPECT_EQ(a.table.count, b.table.count);
    EXPECT_NEAR(b.total, a.total / 2.0, 1e-9 * a.total);
    EXPECT_EQ(a.table.items[0]->parameter, 0.0);
    EXPECT_EQ(a.table.items[a.table.count - 1]->parameter, 1.0);
    for (int i = 1; i < a.table.count; ++i) {
        EXPECT_GT(a.table.items[i]->length, a.table.items[i - 1]->length) << i;
        EXPECT_GT(a.table.items[i]->parameter, a.table.items[i - 1]->parameter) << i;
    }
    // On the unit circle a span turns by about its chord, well below 1: divided by the
    // root of the chord, the total exceeds the plain turning 2 pi.
    EXPECT_GT(a.total, 2 * M_PI * 0.99);
}

TEST(TangentChangeParameters, EqualFractionsOfTheTotal)
{
    struct Case {
        const char *name;
        std::unique_ptr<NurbsSurf> curve;
        int n;
        bool ok;
        std::vector<double> expected;
    };
    std::vector<Case> cases;
    cases.push_back({"open, n = 5", turningPolyline({0.5, 0.25}), 5, true, {0, 0.5, 1, 2, 3}});
    // A closed square: quarter turns at 1, 2, 3 and the last segment's share, total 2 pi.
    cases.push_back({"closed square, n = 5",
                     ownedPolyline({Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0), Vector(0, 1, 0), Vector(0, 0, 0)}),
                     5, true, {0, 0.8, 1.6, 2.4, 3.2}});
    cases.push_back({"open, n = 1 takes the end", turningPolyline({0.5, 0.25}), 1, true, {3}});
    cases.push_back({"n = 0", turningPolyline({0.5}), 0, false, {}});
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        ZQ::List<double> parameters;
        EXPECT_EQ(c.curve->tangentChangeParameters(parameters, c.n), c.ok);
        expectNear(values(parameters), c.expected);
    }
    // The answer counts the whole list: appending to a non-empty list answers false.
    auto c = turningPolyline({0.5, 0.25});
    ZQ::List<double> parameters;
    parameters.append(-1.0);
    EXPECT_FALSE(c->tangentChangeParameters(parameters, 3));
    EXPECT_EQ(parameters.count, 4);
}
