// Offsets of curves along a reference direction and the removal of sharp turns.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "../support/capture_output.h"
#include "nurbs/directional_offsets.h"
#include "nurbs_test_support.h"

namespace {

// Builds one record per point and sets its side to the point's index, so the sharp-turn tests can
// tell which of the original records survive.
CMessPunktArray recordsAt(const std::vector<Vector> &points) {
    CMessPunktArray records;
    for (size_t k = 0; k < points.size(); ++k) {
        MessPunkt r(points[k], Vector(1));
        r.side = int(k);
        records.append(r);
    }
    return records;
}

}  // namespace

// On a circle of radius 2 about the z axis, cross moves each point radially and along moves it in
// z; for example, {0.3, 0.4} gives radius 2.4 at height 0.3.
TEST(OffsetCurveAlongDirection, CircleAcrossAndAlongTheDirection) {
    const double r = 2.0;
    std::unique_ptr<NurbsSurf> circle(nurbs_test::makeCircle(r));
    const Vector V(0, 0, 1);
    struct Case {
        double along, cross;
        double radius, height;
    };
    // T x V points outwards on a counter-clockwise circle; J is V itself.
    const Case cases[] = {{0, 0.5, r + 0.5, 0}, {0, -0.5, r - 0.5, 0}, {0.7, 0, r, 0.7}, {-0.7, 0, r, -0.7},
                          {0.3, 0.4, r + 0.4, 0.3}};
    for (const Case &c : cases) {
        ZQ::List<double> samples;
        CMessPunktArray points;
        std::string said;
        std::unique_ptr<NurbsSurf> poly;
        // Captured output must be empty, because a tangent of a circle in the xy plane never lies
        // along V.
        said = testsupport::captureStdout(
            [&] { poly.reset(offsetCurveAlongDirection(circle.get(), c.along, c.cross, V, samples, points)); });
        EXPECT_EQ(said, "");
        ASSERT_TRUE(poly);
        ASSERT_EQ(points.count, samples.count);
        for (int i = 0; i < points.count; ++i) {
            const Vector &p = points[i].Point;
            EXPECT_NEAR(std::hypot(p[0], p[1]), c.radius, 1e-9) << c.along << " " << c.cross << " " << i;
            EXPECT_NEAR(p[2], c.height, 1e-9);
            EXPECT_EQ(points[i].side, i);
            // The expected normal is -z only for a negative along; zero and positive along both
            // give +z.
            EXPECT_EQ(points[i].SurfNormal, Vector(0, 0, c.along < 0 ? -1 : 1));
        }
        // A closed curve gives a closed polyline.
        EXPECT_EQ(poly->uKnots->endCondition, knots::CyclicEnd);
    }
}

// The first leg runs along +x and the second along +y. T x z is (0,-1,0) on the first leg, so the
// sample at 0.25, the point (0.5,0,0), moves to (0.5,-0.1,0). On the second leg T x z is (1,0,0),
// so the sample at 0.75 moves to (1.1,0.5,0).
TEST(OffsetCurveAlongDirection, KinkGetsTheBisector) {
    std::unique_ptr<NurbsSurf> polyline(
        nurbs_test::makeCurve({0, 0, 0.5, 1, 1}, 1, {Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0)}));
    ZQ::List<double> samples;
    for (double t : {0.25, 0.5, 0.75}) samples.append(t);
    CMessPunktArray points;
    std::unique_ptr<NurbsSurf> poly(offsetCurveAlongDirection(polyline.get(), 0.0, 0.1, Vector(0, 0, 1), samples, points));
    ASSERT_TRUE(poly);
    ASSERT_EQ(points.count, 3);
    // At the corner the offset runs along the bisector (1,-1)/sqrt(2) with length 0.1, so each
    // component is 0.1/sqrt(2).
    const double h = 0.1 / std::sqrt(2.0);
    EXPECT_NEAR(norm(vectorDifference(points[0].Point, Vector(0.5, -0.1, 0))), 0.0, 1e-12);
    EXPECT_NEAR(norm(vectorDifference(points[1].Point, Vector(1 + h, -h, 0))), 0.0, 1e-9);
    EXPECT_NEAR(norm(vectorDifference(points[2].Point, Vector(1.1, 0.5, 0))), 0.0, 1e-12);
    EXPECT_EQ(poly->uKnots->endCondition, knots::ClampedEnd);
}

// The samples sit at (0.5,0,0.5) on the first leg and at (0.5,0,1.5) on the second leg, and both
// are expected at -0.1 in y.
TEST(OffsetCurveAlongDirection, OffsetStaysOnOneSideWhereTheCrossDirectionTurnsOver) {
    // Up to the right, then up to the left: T x z turns from -y to +y at the corner, and the second
    // sample is turned back to -y.
    std::unique_ptr<NurbsSurf> polyline(
        nurbs_test::makeCurve({0, 0, 0.5, 1, 1}, 1, {Vector(0, 0, 0), Vector(1, 0, 1), Vector(0, 0, 2)}));
    ZQ::List<double> samples;
    for (double t : {0.25, 0.75}) samples.append(t);
    CMessPunktArray points;
    // Only the offset points are checked, so the returned curve is deleted at once.
    delete offsetCurveAlongDirection(polyline.get(), 0.0, 0.1, Vector(0, 0, 1), samples, points);
    ASSERT_EQ(points.count, 2);
    EXPECT_NEAR(norm(vectorDifference(points[0].Point, Vector(0.5, -0.1, 0.5))), 0.0, 1e-12);
    EXPECT_NEAR(norm(vectorDifference(points[1].Point, Vector(0.5, -0.1, 1.5))), 0.0, 1e-12);
}

// A line along z has its tangent parallel to V, so the cross product is zero.
TEST(OffsetCurveAlongDirection, TangentAlongTheDirectionWarns) {
    std::unique_ptr<NurbsSurf> line(nurbs_test::makeCurve({0, 0, 1, 1}, 1, {Vector(0, 0, 0), Vector(0, 0, 2)}));
    ZQ::List<double> samples;
    samples.append(0.5);
    CMessPunktArray points;
    const std::string said = testsupport::captureStdout(
        [&] { delete offsetCurveAlongDirection(line.get(), 0.0, 0.0, Vector(0, 0, 1), samples, points); });
    // rfind with start 0 can only match at position 0, so this checks that the output starts with
    // the warning.
    EXPECT_EQ(said.rfind("instable Cross 0[", 0), 0u) << said;
    EXPECT_EQ(points.count, 1);  // d0 = 0 keeps the point itself
    EXPECT_EQ(points[0].Point, Vector(0, 0, 1));
}

TEST(OffsetCurveAlongDirection, Refusals) {
    std::unique_ptr<NurbsSurf> circle(nurbs_test::makeCircle(1.0));
    ZQ::List<double> samples;
    CMessPunktArray points;
    EXPECT_EQ(offsetCurveAlongDirection(nullptr, 0, 1, Vector(0, 0, 1), samples, points), nullptr);
    // A two-component direction is refused, and no points are added.
    EXPECT_EQ(offsetCurveAlongDirection(circle.get(), 0, 1, Vector(0.0, 1.0), samples, points), nullptr);
    EXPECT_EQ(points.count, 0);
    // Inwards beyond the centre nothing is kept.
    EXPECT_EQ(offsetCurveAlongDirection(circle.get(), 0, -1.5, Vector(0, 0, 1), samples, points), nullptr);
    EXPECT_EQ(points.count, 0);
}

// The limit is 0.9 pi. The first and last records stay in every case here.
TEST(RemoveSharpTurns, Cases) {
    struct Case {
        const char *name;
        std::vector<Vector> points;
        int removed;
        std::vector<int> left;  // the sides that stay
    };
    const Case cases[] = {
        {"a spike loses its tip", {Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 0, 0), Vector(1, 0.01, 0),
                                    Vector(0, 0.02, 0)}, 1, {0, 1, 3, 4}},
        // After the tip goes, the point before it turns sharply with its new neighbour.
        {"the point before is tested again", {Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 0, 0), Vector(0.5, 0.001, 0)},
         2, {0, 3}},
        {"coincident neighbours stay", {Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 0, 0), Vector(2, 0, 0)}, 0,
         {0, 1, 2, 3}},
        {"a right angle stays", {Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0)}, 0, {0, 1, 2}},
        {"two records", {Vector(0, 0, 0), Vector(1, 0, 0)}, 0, {0, 1}},
    };
    for (const Case &c : cases) {
        CMessPunktArray records = recordsAt(c.points);
        // In the spike case, the turn at (2,0,0) is about pi - 0.01, which is above 0.9 pi, so
        // that record goes. Record 1 then has a right-angle turn to (1,0.01) and stays.
        EXPECT_EQ(removeSharpTurns(records, 0.9 * M_PI), c.removed) << c.name;
        ASSERT_EQ(records.count, int(c.left.size())) << c.name;
        for (int k = 0; k < records.count; ++k) EXPECT_EQ(records[k].side, c.left[k]) << c.name;
    }
    // The same spike stays under a limit above its turn.
    CMessPunktArray records = recordsAt(cases[0].points);
    // A limit of pi is above the spike's turn of about pi - 0.01, so nothing is removed.
    EXPECT_EQ(removeSharpTurns(records, M_PI), 0);
}
