// Fold tests of control polygons and the unfolding of a curve's polygon.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "nurbs/control_polygon_turns.h"
#include "nurbs/nurbs_surf.h"

namespace {

const double deg = M_PI / 180.0;

// A degree-1 curve through the points (one control point each).
NurbsSurf *polygonCurve(const std::vector<Vector> &points) {
    const int n = int(points.size());
    const knots u(n - 1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *c = new NurbsSurf(&u, nullptr);
    for (int i = 0; i < n; ++i) c->setControlPoint(i, 0, points[i]);
    return c;
}

// A degree-1 surface of two rows: row 0 the points, row 1 the same points one unit higher, so
// that only the rows have interior angles.
NurbsSurf *twoRowSurface(const std::vector<Vector> &row) {
    const int n = int(row.size());
    const knots u(n - 1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    const knots v(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *s = new NurbsSurf(&u, &v);
    for (int i = 0; i < n; ++i) {
        s->setControlPoint(i, 0, row[i]);
        s->setControlPoint(i, 1, Vector(row[i][0], row[i][1], row[i][2] + 1.0));
    }
    return s;
}

// A planar polygon that starts at the origin along +x and turns left by the given angles
// (degrees), with legs of unit length.
std::vector<Vector> turningPolygon(const std::vector<double> &turns) {
    std::vector<Vector> p = {Vector(-1.0, 0.0, 0.0), Vector(0.0, 0.0, 0.0)};
    double heading = 0.0;
    for (double t : turns) {
        heading += t * deg;
        const Vector &last = p.back();
        p.push_back(Vector(last[0] + std::cos(heading), last[1] + std::sin(heading), 0.0));
    }
    return p;
}

// Interior angles (degrees) along a row: the turn at each inner point is 180 minus the angle.
std::vector<Vector> rowWithInteriorAngles(const std::vector<double> &angles) {
    std::vector<double> turns;
    for (double a : angles) turns.push_back(180.0 - a);
    return turningPolygon(turns);
}

}  // namespace

TEST(ControlPolygonTurns, TurnTestsTable) {
    const double c = std::cos(0.9 * M_PI), s = std::sin(0.9 * M_PI);
    struct Case {
        const char *what;
        std::unique_ptr<NurbsSurf> object;
        bool surface;
        bool expected;
    };
    std::vector<Case> cases;
    auto curve = [&](const char *what, std::vector<Vector> p, bool expected) {
        cases.push_back({what, std::unique_ptr<NurbsSurf>(polygonCurve(p)), false, expected});
    };
    auto surf = [&](const char *what, NurbsSurf *object, bool expected) {
        cases.push_back({what, std::unique_ptr<NurbsSurf>(object), true, expected});
    };
    curve("straight curve", {Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 0, 0), Vector(3, 0, 0)}, false);
    curve("two control points", {Vector(0, 0, 0), Vector(1, 5, 0)}, false);
    cases.push_back({"null curve", nullptr, false, true});
    curve("P2 = P0: a complete reversal", {Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 0, 0)}, true);
    curve("turns of 110 and 110 degrees", turningPolygon({110.0, 110.0}), true);
    curve("turns of 100 and 100 degrees", turningPolygon({100.0, 100.0}), false);
    curve("one turn of exactly 0.9 pi", {Vector(-1, 0, 0), Vector(0, 0, 0), Vector(c, s, 0)}, false);
    curve("a zero-length leg: two quarter turns", {Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 0, 0), Vector(2, 0, 0)},
          false);
    curve("a zero-length leg beside a real turn", {Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0)},
          false);

    surf("flat surface", twoRowSurface({Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 0, 0), Vector(3, 0, 0)}), false);
    surf("surface without a net", new NurbsSurf(), true);
    cases.push_back({"null surface", nullptr, true, true});
    surf("a row with a 34 degree interior angle", twoRowSurface(rowWithInteriorAngles({34.0})), true);
    surf("a row with a 36 degree interior angle", twoRowSurface(rowWithInteriorAngles({36.0})), false);
    surf("a row with 70 and 69 degrees", twoRowSurface(rowWithInteriorAngles({70.0, 69.0})), true);
    surf("a row with 75 and 70 degrees", twoRowSurface(rowWithInteriorAngles({75.0, 70.0})), false);
    surf("a collinear fold-back", twoRowSurface({Vector(0, 0, 0), Vector(2, 0, 0), Vector(1, 0, 0)}), true);

    for (const Case &k : cases) {
        const bool got = k.surface ? hasSharpTurnSurface(k.object.get()) : hasSharpTurn(k.object.get());
        EXPECT_EQ(got, k.expected) << k.what;
    }
}

TEST(ControlPolygonTurns, ColumnsAreTestedLikeRows) {
    // The surface swapped: the spike now lies in a column.
    std::unique_ptr<NurbsSurf> s(twoRowSurface(rowWithInteriorAngles({34.0})));
    s->swapUV();
    ASSERT_EQ(s->nuCtrlPts(), 2);
    EXPECT_TRUE(hasSharpTurnSurface(s.get()));
}

TEST(ControlPolygonTurns, InteriorAngles) {
    std::unique_ptr<NurbsSurf> fold(twoRowSurface({Vector(0, 0, 0), Vector(2, 0, 0), Vector(1, 0, 0)}));
    EXPECT_EQ(controlPolygonAngle(fold.get(), 1, 0, false), 0.0);  // on the neighbours' line, outside them

    std::unique_ptr<NurbsSurf> s(twoRowSurface(rowWithInteriorAngles({70.0, 69.0})));
    EXPECT_NEAR(controlPolygonAngle(s.get(), 1, 0, false), 70.0, 1e-9);
    EXPECT_NEAR(controlPolygonAngle(s.get(), 2, 1, false), 69.0, 1e-9);
    // Along v from row 0 through row 1 and back to row 0 (indices wrap): the neighbours coincide.
    EXPECT_EQ(controlPolygonAngle(s.get(), 1, 1, true), 0.0);
    Vector w0(3), w1(3), w2(3);
    EXPECT_NEAR(controlPolygonAngle(s.get(), 2, 0, false, w0, w1, w2), 69.0, 1e-9);
    EXPECT_EQ(w1, s->cartesianControlPointValue(2, 0));
    EXPECT_EQ(w0, s->cartesianControlPointValue(1, 0));
    EXPECT_EQ(w2, s->cartesianControlPointValue(3, 0));
    // Between P(0, 0) and P(3, 0), and straight up along v.
    const double expected = std::acos(dotProduct(normalizedVector(vectorDifference(w0, w2)),
                                                 normalizedVector(vectorDifference(s->cartesianControlPointValue(0, 0),
                                                                                   w2)))) / deg;
    EXPECT_NEAR(controlPolygonAngleBetween(s.get(), 3, 0, 1, 0, false), expected, 1e-9);
    EXPECT_NEAR(controlPolygonAngleBetween(s.get(), 0, 0, 0, 1, true), 180.0, 1e-9);
}

TEST(ControlPolygonTurns, UnfoldExchangesFoldedPairs) {
    // Positions 0, 2, 1, 3 on a line; the slots' weights stay with the slots.
    std::unique_ptr<NurbsSurf> c(polygonCurve({Vector(0, 0, 0), Vector(2, 0, 0), Vector(1, 0, 0), Vector(3, 0, 0)}));
    c->setControlPointWeighted(1, 0, Vector(2, 0, 0), 2.0);
    c->setControlPointWeighted(2, 0, Vector(1, 0, 0), 3.0);
    EXPECT_TRUE(unfoldControlPolygon(c.get()));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(c->cartesianControlPointValue(i, 0), Vector(i, 0, 0)) << i;
    EXPECT_DOUBLE_EQ(c->controlPointAt(1, 0)[3], 2.0);
    EXPECT_DOUBLE_EQ(c->controlPointAt(2, 0)[3], 3.0);
    EXPECT_FALSE(unfoldControlPolygon(c.get()));

    // After an exchange the walk goes on two further, judged by the angles from before: in
    // 0, 2, 1, 3, 2.5, 4 every inner point reverses; (1, 2) is exchanged, (2, 3) is not looked
    // at, (3, 4) is exchanged.
    const double from[] = {0, 2, 1, 3, 2.5, 4}, to[] = {0, 1, 2, 2.5, 3, 4};
    std::vector<Vector> line;
    for (double x : from) line.push_back(Vector(x, 0, 0));
    std::unique_ptr<NurbsSurf> d(polygonCurve(line));
    EXPECT_TRUE(unfoldControlPolygon(d.get()));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(d->cartesianControlPointValue(i, 0), Vector(to[i], 0, 0)) << i;

    std::unique_ptr<NurbsSurf> two(polygonCurve({Vector(0, 0, 0), Vector(1, 0, 0)}));
    EXPECT_FALSE(unfoldControlPolygon(two.get()));
}
