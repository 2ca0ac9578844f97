/*
 * Tests orientSideToUEnd, restoreSideOrientation and offsetBoundaryRow. The orientation tests turn
 * a surface so that a chosen side becomes the u end, then restore it. After the restore they
 * require the knots, the degenerate-boundary list and every control point to be bit-identical,
 * except that general knots need only come back within 1e-15. On curves, only the start sides
 * reverse. offsetBoundaryRow must move exactly one row of a rational grid, leaving weights and
 * knots alone. On a curve it moves the end point along its end tangent.
 */
#include "toolbox/boundary_side.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "containers/vector.h"
#include "nurbs/constraint.h"
#include "nurbs/nurbs_edit_support.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/nurbs_test_support.h"

using edit_test::knotValues;
using nurbs_test::dist;

namespace {

// A bitwise comparison is stricter than ==: it also tells -0.0 from 0.0.
bool sameBits(const Vector &a, const Vector &b)
{
    return a.n == b.n && std::memcmp(a.data, b.data, sizeof(double) * a.n) == 0;
}

std::vector<int> boundarySet(NurbsSurf *s)
{
    // Collects the degenerate-boundary labels in stored order, so a comparison also requires the
    // same order.
    std::vector<int> v;
    for (int i = 0; i < s->degenerateBoundaries.count; ++i)
        v.push_back(*s->degenerateBoundaries.items[i]);
    return v;
}

// A planar 4 x 3 grid x = i, y = j on a quadratic u and a linear v direction.
NurbsSurf *planarGrid()
{
    // Seven u knots with degree 2 give four columns; five v knots with degree 1 give three rows.
    const knots u = nurbs_test::makeKnots({0, 0, 0, 0.5, 1, 1, 1}, 2);
    const knots v = nurbs_test::makeKnots({0, 0, 0.5, 1, 1}, 1);
    NurbsSurf *s = new NurbsSurf(&u, &v);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i)
            s->setControlPointWeighted(i, j, Vector(i, j, 0), 1.0 + 0.1 * i);
    return s;
}

}  // namespace

TEST(OrientSide, TurnAndRestoreGiveTheSameSurface)
{
    struct Case {
        int side;
        bool result, reversed, swapped;
    };
    // South both reverses and swaps, north only swaps, west only reverses, and east changes
    // nothing. An undefined side fails with both flags cleared; a corner side succeeds with no
    // change.
    const Case cases[] = {
        {undefinedPosition, false, false, false}, {uvSouth, true, true, true}, {uvNorth, true, false, true},
        {uvWest, true, true, false},              {uvEast, true, false, false}, {uvNorthWest, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.side);
        // Knots that reverse exactly in floating point (sums of powers of two).
        NurbsSurf *s = nurbs_test::makeRandomSurface({0, 0, 0, 0, 0.25, 0.375, 0.5, 1, 1, 1, 1}, 3,
                                                     {0, 0, 0, 0, 0.5, 1.25, 1.25, 2, 2, 2, 2}, 3, 4);
        // Two degenerate sides are set, so the turn must relabel them and the restore must put
        // them back.
        s->degenerateBoundaries.insert(uvSouth);
        s->degenerateBoundaries.insert(uvWest);
        NurbsSurf *original = new NurbsSurf(*s);
        // Copying the degenerate set explicitly means the comparison does not depend on the copy
        // constructor carrying it.
        original->degenerateBoundaries = s->degenerateBoundaries;
        // Both flags start true so the test sees every case clear the ones it does not set.
        bool reversed = true, swapped = true;
        EXPECT_EQ(orientSideToUEnd(s, c.side, reversed, swapped), c.result);
        EXPECT_EQ(reversed, c.reversed);
        EXPECT_EQ(swapped, c.swapped);
        EXPECT_TRUE(restoreSideOrientation(s, reversed, swapped));
        EXPECT_EQ(knotValues(*s->uKnots), knotValues(*original->uKnots));
        EXPECT_EQ(knotValues(*s->vKnots), knotValues(*original->vKnots));
        EXPECT_EQ(boundarySet(s), boundarySet(original));
        ASSERT_EQ(s->nuCtrlPts(), original->nuCtrlPts());
        for (int j = 0; j < s->nvCtrlPts(); ++j)
            for (int i = 0; i < s->nuCtrlPts(); ++i)
                EXPECT_TRUE(sameBits(s->controlPointAt(i, j), original->controlPointAt(i, j))) << i << " " << j;
        delete s;
        delete original;
    }
    bool r = true, w = true;
    // A null surface fails and clears the reversed flag.
    EXPECT_FALSE(orientSideToUEnd(nullptr, uvEast, r, w));
    EXPECT_FALSE(r);
    EXPECT_FALSE(restoreSideOrientation(nullptr, false, false));
}

TEST(OrientSide, OtherKnotsComeBackToAnUlp)
{
    // Reversing subtracts knot values from the end value: 1 - (1 - 0.2) is not 0.2 in floating
    // point, so general knots come back within rounding, the net exactly.
    NurbsSurf *s = edit_test::randomBicubic(4);
    NurbsSurf *original = new NurbsSurf(*s);
    bool reversed = false, swapped = false;
    // South both reverses and swaps, so u and v both go through a reversal.
    orientSideToUEnd(s, uvSouth, reversed, swapped);
    restoreSideOrientation(s, reversed, swapped);
    const std::vector<double> u = knotValues(*s->uKnots), u0 = knotValues(*original->uKnots);
    for (size_t i = 0; i < u.size(); ++i)
        EXPECT_NEAR(u[i], u0[i], 1e-15) << i;
    for (int j = 0; j < s->nvCtrlPts(); ++j)
        for (int i = 0; i < s->nuCtrlPts(); ++i)
            EXPECT_TRUE(sameBits(s->controlPointAt(i, j), original->controlPointAt(i, j)));
    delete s;
    delete original;
}

TEST(OrientSide, CurvesTurnOnlyForTheirStart)
{
    // Sides 0 to 8 all succeed on a curve; only south and west reverse it, and nothing swaps.
    for (int side = 0; side <= 8; ++side) {
        NurbsSurf *c = nurbs_test::makeCurve({0, 0, 0, 1, 1, 1}, 2, {Vector(0, 0, 0), Vector(1, 1, 0), Vector(2, 0, 0)});
        bool reversed = false, swapped = true;
        EXPECT_TRUE(orientSideToUEnd(c, side, reversed, swapped)) << side;
        EXPECT_EQ(reversed, side == uvSouth || side == uvWest) << side;
        EXPECT_FALSE(swapped);
        // After a reversal the start point is the old end point, x = 2.
        EXPECT_EQ(c->startPoint()[0], reversed ? 2.0 : 0.0) << side;
        delete c;
    }
}

TEST(OffsetBoundaryRow, MovesOneRowOutward)
{
    struct Case {
        int side;
        double distance;
        Vector move;  // expected translation of the side's row
    };
    const Case cases[] = {
        {uvEast, 0.5, Vector(0.5, 0, 0)},   {uvWest, 0.5, Vector(-0.5, 0, 0)},  {uvNorth, 0.25, Vector(0, 0.25, 0)},
        {uvSouth, 0.25, Vector(0, -0.25, 0)}, {uvEast, -0.5, Vector(-0.5, 0, 0)}, {uvEast, 0.0, Vector(0, 0, 0)},
        {undefinedPosition, 1.0, Vector(1, 0, 0)}, {uvNorthEast, 1.0, Vector(1, 0, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.side);
        NurbsSurf *s = planarGrid();
        NurbsSurf *original = planarGrid();
        EXPECT_TRUE(offsetBoundaryRow(s, c.distance, c.side));
        // Any value other than the four edge sides behaves as east.
        const int side = (c.side >= uvSouth && c.side <= uvEast) ? c.side : uvEast;
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 4; ++i) {
                // Only the side's row (i = 3 for east, i = 0 for west, j = 2 for north, j = 0 for
                // south) may move.
                const bool onSide = (side == uvEast && i == 3) || (side == uvWest && i == 0) ||
                                    (side == uvNorth && j == 2) || (side == uvSouth && j == 0);
                double w1 = 0, w2 = 0;
                const Vector moved = vectorDifference(s->pointAndWeight(i, j, w1), original->pointAndWeight(i, j, w2));
                EXPECT_LT(dist(moved, onSide ? c.move : Vector(0, 0, 0)), 1e-14) << i << " " << j;
                // Weights stay exactly as they were on every point, moved or not.
                EXPECT_EQ(w1, w2);
            }
        EXPECT_EQ(knotValues(*s->uKnots), knotValues(*original->uKnots));
        delete s;
        delete original;
    }
}

TEST(OffsetBoundaryRow, CurveEnds)
{
    // Start tangent along (1, 1), end tangent along +x.
    auto curve = [] {
        // The start tangent runs along (1, 1), the end tangent along +x.
        return nurbs_test::makeCurve({0, 0, 0, 1, 1, 1}, 2, {Vector(0, 0, 0), Vector(1, 1, 0), Vector(3, 1, 0)});
    };
    const double r = std::sqrt(0.5);
    struct Case {
        int side;
        int point;
        Vector expected;
    };
    // East and north move the last point (3, 1, 0) one unit along +x, to (4, 1, 0). West and south
    // move the first point one unit back along (1, 1) / sqrt(2), to (-0.707, -0.707, 0).
    const Case cases[] = {
        {uvEast, 2, Vector(4, 1, 0)},
        {uvNorth, 2, Vector(4, 1, 0)},
        {uvWest, 0, Vector(-r, -r, 0)},
        {uvSouth, 0, Vector(-r, -r, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.side);
        NurbsSurf *s = curve();
        EXPECT_TRUE(offsetBoundaryRow(s, 1.0, c.side));
        EXPECT_LT(dist(s->cartesianControlPointValue(c.point, 0), c.expected), 1e-14);
        EXPECT_LT(dist(s->cartesianControlPointValue(1, 0), Vector(1, 1, 0)), 1e-15);  // runs as before
        delete s;
    }
}
