#include "numerics/interval.h"

#include <gtest/gtest.h>

#include <cmath>

#include <vector>

#include "containers/set.h"
#include "numerics/line_search_values.h"

namespace {

std::vector<double> values(const Vector &v) { return std::vector<double>(v.data, v.data + v.n); }

}  // namespace

TEST(Interval, SetOrdersTheEnds) {
    Interval i;
    EXPECT_EQ(i.lo, 0.0);
    EXPECT_EQ(i.hi, 0.0);
    EXPECT_TRUE(i.valid);
    i.valid = false;
    i.set(3, 1);
    EXPECT_EQ(i.lo, 1);
    EXPECT_EQ(i.hi, 3);
    EXPECT_TRUE(i.valid);
    const Interval pair(5, -2);
    EXPECT_EQ(pair.lo, -2);
    EXPECT_EQ(pair.hi, 5);
}

TEST(Interval, ContainmentTable) {
    struct Case {
        Interval interval;
        double t;
        bool inside;
    } cases[] = {
        {Interval(3, 1), 1, true},
        {Interval(3, 1), 3, true},
        {Interval(3, 1), 3.0000001, false},
        {Interval(3, 1), 0.9999999, false},
        // The point interval measures its tolerance from lo.
        {Interval(0.0), 0, true},
        {Interval(0.0), 5e-16, true},
        {Interval(0.0), 1e-15, false},
        {Interval(), 0, true},
        {Interval(), 1e-16, true},
        {Interval(), 1e-15, true},
        {Interval(), 1.2e-15, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.interval.contains(c.t), c.inside) << "[" << c.interval.lo << "," << c.interval.hi << "] " << c.t;
    const Interval point(0.0);
    EXPECT_EQ(point.lo, -4.4e-16);
    EXPECT_EQ(point.hi, 4.4e-16);
}

TEST(Interval, AddWidensByTheRunningRangeRule) {
    // Each row: the interval before (lo, hi, valid), the value added, the interval after.
    const struct {
        double lo, hi;
        bool valid;
        double x, lo1, hi1;
    } cases[] = {
        {0, 0, false, 5, 5, 5},   // an unset range starts at the value
        {7, 9, false, -1, -1, -1},
        {1, 3, true, 4, 1, 4},    // above: the upper end moves
        {1, 3, true, 0, 0, 3},    // below: the lower end moves
        {1, 3, true, 2, 1, 3},    // inside: nothing changes
        {1, 3, true, 3, 1, 3},
    };
    for (const auto &c : cases) {
        Interval i;
        i.lo = c.lo;
        i.hi = c.hi;
        i.valid = c.valid;
        i.add(c.x);
        EXPECT_TRUE(i.valid);
        EXPECT_EQ(i.lo, c.lo1) << c.x;
        EXPECT_EQ(i.hi, c.hi1) << c.x;
    }
    // A range whose ends were stored crosswise keeps the rule's else: only the upper end moves.
    Interval crossed;
    crossed.lo = 5;
    crossed.hi = 1;
    crossed.add(7);
    EXPECT_EQ(crossed.lo, 5);
    EXPECT_EQ(crossed.hi, 7);
}

TEST(Interval, PiecesOfIntervalPairsOrderByTheFirstLowerEnd) {
    typedef c_pair<Interval, Interval> Piece;
    ZQ::Set<Piece> set;
    const double firstLo[] = {0.5, 0.1, 0.9, 0.1, 0.3};
    for (int k = 0; k < 5; ++k)
        set.insert(Piece(Interval(firstLo[k], 1.0), Interval(-k, 0.0)));
    // The second piece starting at 0.1 is equivalent to the first one and is not stored.
    ASSERT_EQ(set.count, 4);
    const double expected[] = {0.1, 0.3, 0.5, 0.9};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(set[k]->first.lo, expected[k]);
    EXPECT_EQ(set[0]->second.lo, -1.0);
    // Neither the upper end nor the second interval takes part in the order.
    EXPECT_FALSE(ZQ::lessThan(Piece(Interval(0.2, 5.0), Interval(0, 1)), Piece(Interval(0.2, 0.3), Interval(3, 4))));
    EXPECT_TRUE(ZQ::lessThan(Piece(Interval(0.2, 5.0), Interval(9, 9)), Piece(Interval(0.3, 0.3), Interval(0, 0))));
}

TEST(Line, DirectionIsNormalised) {
    const CLine line(Vector(1.0, 2.0, 3.0), Vector(0.0, 0.0, 5.0));
    EXPECT_EQ(values(line.direction), (std::vector<double>{0, 0, 1}));
    EXPECT_EQ(values(line.pointAt(2)), (std::vector<double>{1, 2, 5}));
    EXPECT_EQ(line.parameterOf(Vector(7.0, 7.0, 10.0)), 7);

    const CLine zero(Vector(1.0, 2.0, 3.0), Vector(0.0, 0.0, 0.0));
    EXPECT_EQ(values(zero.direction), (std::vector<double>{0, 0, 0}));

    // Longer arguments give three components.
    const double four[] = {1, 1, 1, 9};
    CLine fromFour(Vector(four, 4), Vector(four, 4));
    EXPECT_EQ(fromFour.origin.n, 3);
    EXPECT_EQ(fromFour.direction.n, 3);
    const double d[] = {0, 3, 4};
    fromFour.setDirection(d);
    EXPECT_EQ(values(fromFour.direction), (std::vector<double>{0, 0.6, 0.8}));
    CLine copy(fromFour);
    copy.direction[0] = 1;
    EXPECT_EQ(fromFour.direction[0], 0);
}

TEST(Line, DistanceOfPointsFromTheLine) {
    const CLine line(Vector(1.0, 2.0, 3.0), Vector(0.0, 0.0, 5.0));
    const struct {
        Vector p;
        double distance;
    } cases[] = {
        {Vector(1.0, 2.0, 3.0), 0.0},    // the origin
        {Vector(1.0, 2.0, -40.0), 0.0},  // on the line behind the origin
        {Vector(4.0, 6.0, 3.0), 5.0},    // beside the origin
        {Vector(4.0, -2.0, 17.0), 5.0},  // beside a point ahead
    };
    for (const auto &c : cases)
        EXPECT_NEAR(line.distanceTo(c.p), c.distance, 1e-14);
    // Rounding never makes the square negative: a point far out on a slanted line.
    const CLine slanted(Vector(0.0, 0.0, 0.0), Vector(1.0, 1.0, 1.0));
    const double d = slanted.distanceTo(Vector(1e8, 1e8, 1e8));
    EXPECT_FALSE(std::isnan(d));
    EXPECT_LT(d, 1e-6);
}

TEST(Plane, DistanceAndProjection) {
    const CPlane plane(Vector(0.0, 0.0, 1.0), Vector(0.0, 0.0, 2.0));
    EXPECT_EQ(values(plane.normal), (std::vector<double>{0, 0, 1}));
    EXPECT_EQ(plane.signedDistance(Vector(5.0, 5.0, 4.0)), 3);
    EXPECT_EQ(plane.signedDistance(Vector(5.0, 5.0, -1.0)), -2);
    EXPECT_EQ(values(plane.project(Vector(5.0, 5.0, 4.0))), (std::vector<double>{5, 5, 1}));

    CPlane unset;
    EXPECT_EQ(unset.origin.n, 3);
    EXPECT_EQ(unset.normal.n, 3);
    const double n[] = {3, 0, 4};
    unset.setNormal(n);
    EXPECT_EQ(values(unset.normal), (std::vector<double>{0.6, 0, 0.8}));

    CIndexedPlane indexed;
    EXPECT_EQ(indexed.index, -1);
    CIndexedPlane fromPoint(Vector(1.0, 1.0, 1.0), Vector(1.0, 0.0, 0.0));
    EXPECT_EQ(fromPoint.index, -1);
    fromPoint.index = 4;
    indexed = fromPoint;
    EXPECT_EQ(indexed.index, 4);
    EXPECT_EQ(indexed.origin[0], 1);
}

TEST(LineSearchValues, DefaultIsAStepOfZeroWithoutSlope) {
    const LineSearchValues v;
    EXPECT_EQ(v.alpha, 0.0);
    EXPECT_EQ(v.gtp, 1.7976931348623157e308);
}
