#include "numerics/interval.h"

#include <gtest/gtest.h>

#include <vector>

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
