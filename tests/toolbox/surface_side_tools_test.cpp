/*
 * Checks three boundary tools on the flat rectangle built by the local helper. nearestSurfaceSide
 * finds the domain side nearest in space to a (u, v) point and gives its foot in parameters.
 * offsetBoundaryRow shifts one side's row of control points outward, with switches for averaging
 * and knot insertion. boundaryControlPointData appends one record per control point of a side, or
 * of every side. Each test builds its own surface with new and deletes it at the end.
 */
#include "toolbox/surface_side_tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "containers/vector.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/nurbs_test_support.h"
#include "toolbox/boundary_side.h"

namespace {

// The flat rectangle [0, 2] x [0, 1] of nu x nv control points, degree min(3, n - 1).
NurbsSurf *rectangle(int nu, int nv)
{
    // The degree is capped at nu - 1 so that it stays below the control-point count: nu = 4 gives
    // degree 3, nu = 3 gives degree 2.
    const knots u(nu - 1, std::min(3, nu - 1), 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    const knots v(nv - 1, std::min(3, nv - 1), 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *S = new NurbsSurf(&u, &v);
    for (int i = 0; i < nu; ++i) {
        // Control points are spaced evenly from 0 to 2 in x and from 0 to 1 in y, all with z = 0,
        // so the net is a flat grid.
        for (int j = 0; j < nv; ++j)
            S->setControlPoint(i, j, Vector(2.0 * i / (nu - 1), double(j) / (nv - 1), 0.0));
    }
    return S;
}

}  // namespace

TEST(NearestSurfaceSide, QuadrantCandidatesAndFeet)
{
    // Sides are numbered by their feet below: 1 is v = 0, 2 is v = 1, 3 is u = 0 and 4 is u = 1.
    // Spatial distance is 2 * du to a u side and dv to a v side. For example, (0.9, 0.5) lies 2 *
    // 0.1 = 0.2 from side 4 and 0.5 from side 2.
    NurbsSurf *S = rectangle(4, 4);
    struct Case {
        double u, v;
        int side;
        double fu, fv;
    };
    // On [0, 2] x [0, 1] a step in u is twice as long in space as the same step in v.
    const Case cases[] = {
        {0.9, 0.5, 4, 1.0, 0.5},  // candidates 2 (0.5 away) and 4 (0.2 away)
        {0.6, 0.9, 2, 0.6, 1.0},  // candidates 2 (0.1) and 4 (0.8)
        {0.1, 0.2, 3, 0.0, 0.2},  // candidates 1 and 3, both 0.2 away: the u side
        {0.3, 0.1, 1, 0.3, 0.0},  // candidates 1 (0.1) and 3 (0.6)
    };
    for (const Case &c : cases) {
        Vector foot;
        EXPECT_EQ(nearestSurfaceSide(S, c.u, c.v, &foot), c.side) << c.u << "," << c.v;
        // The foot is resized to two parameter values, not a spatial point.
        ASSERT_EQ(foot.n, 2);
        EXPECT_DOUBLE_EQ(foot[0], c.fu);
        EXPECT_DOUBLE_EQ(foot[1], c.fv);
    }
    // The centre of the domain: candidates 2 (0.5 away) and 4 (1.0 away).
    EXPECT_EQ(nearestSurfaceSide(S, 0.5, 0.5, nullptr), 2);
    delete S;
}

TEST(OffsetBoundaryRowWithSwitches, MovesTheSideRowOutwardAndRefusesBadInput)
{
    // With offset 0.5, only the chosen side's row should move, straight outward: down in y for
    // side 1, up in y for side 2, left in x for side 3 and right in x for side 4. Both averaging
    // modes must give the same result on this flat grid.
    for (int side = 1; side <= 4; ++side) {
        for (bool average : {false, true}) {
            NurbsSurf *S = rectangle(4, 3);
            ASSERT_TRUE(offsetBoundaryRow(S, side, 0.5, average, false));
            for (int i = 0; i < 4; ++i) {
                for (int j = 0; j < 3; ++j) {
                    Vector expect(2.0 * i / 3, j / 2.0, 0.0);
                    if (side == 1 && j == 0) expect[1] -= 0.5;
                    if (side == 2 && j == 2) expect[1] += 0.5;
                    if (side == 3 && i == 0) expect[0] -= 0.5;
                    if (side == 4 && i == 3) expect[0] += 0.5;
                    EXPECT_LT(norm(vectorDifference(S->cartesianControlPointValue(i, j), expect)), 1e-12)
                        << side << " " << i << "," << j;
                }
            }
            delete S;
        }
    }
    // The knot switch puts one more knot in the middle of the last span across the side.
    NurbsSurf *S = rectangle(5, 3);
    ASSERT_TRUE(offsetBoundaryRow(S, 4, 0.25, true, true));
    // Inserting a knot adds one u control point, so 5 becomes 6, while v keeps its 3.
    EXPECT_EQ(S->nuCtrlPts(), 6);
    EXPECT_EQ(S->nvCtrlPts(), 3);
    // rectangle(5, 3) has cubic clamped knots 0,0,0,0,0.5,1,1,1,1. Its last u span is [0.5, 1],
    // whose middle is 0.75.
    EXPECT_EQ(S->uKnots->multiplicityOf(0.75), 1);
    // A zero distance, side 0 and a null surface are all refused. Side 0 is refused here even
    // though boundaryControlPointData accepts it.
    EXPECT_FALSE(offsetBoundaryRow(S, 4, 0.0, true, false));
    EXPECT_FALSE(offsetBoundaryRow(S, 0, 1.0, true, false));
    EXPECT_FALSE(offsetBoundaryRow(nullptr, 1, 1.0, true, false));
    delete S;

    // A curve's end control point moves along the end tangent with weight 1.
    NurbsSurf *c = nurbs_test::makeCurve({0, 0, 0, 1, 1, 1}, 2, {Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 0, 0)},
                                         {1, 1, 2});
    ASSERT_TRUE(offsetBoundaryRow(c, 2, 1.0, false, false));
    EXPECT_LT(norm(vectorDifference(c->cartesianControlPointValue(2, 0), Vector(3, 0, 0))), 1e-12);
    // The fourth homogeneous component is the weight. It becomes exactly 1 although the end point
    // was given weight 2.
    EXPECT_EQ(c->controlPointAt(2, 0)[3], 1.0);
    delete c;
}

TEST(BoundaryControlPointData, SideRecordsWithFramesLeaveEarlierRecordsAlone)
{
    NurbsSurf *S = rectangle(4, 3);
    CMessPunktArray points;
    points.append(MessPunkt(Vector(9, 9, 9), Vector(0.5, 0.5)));
    // Records are appended, so the record already in the array must come through untouched, with v
    // still 0.5 and no normal.
    boundaryControlPointData(S, points, 1);
    ASSERT_EQ(points.count, 5);
    EXPECT_DOUBLE_EQ(points.items[0].uv[1], 0.5);
    EXPECT_EQ(points.items[0].Normal.n, 0);
    for (int k = 1; k < 5; ++k) {
        const MessPunkt &m = points.items[k];
        // Side 1 on a 4 x 3 grid gives one record per u index. Each record carries its index in
        // spanU and v row 0.
        EXPECT_EQ(m.spanU, k - 1);
        EXPECT_EQ(m.spanV, 0);
        EXPECT_DOUBLE_EQ(m.uv[1], 0.0);
        // ot points out of the domain across side 1 (-y), Tangent runs along the side (+x), and
        // the normal is ±z for the flat grid.
        EXPECT_LT(norm(vectorDifference(m.ot, Vector(0, -1, 0))), 1e-12);
        EXPECT_LT(norm(vectorDifference(m.Tangent, Vector(1, 0, 0))), 1e-12);
        EXPECT_NEAR(std::fabs(m.Normal[2]), 1.0, 1e-12);
    }
    CMessPunktArray east;
    boundaryControlPointData(S, east, 4);
    // Side 4 gives one record per v index (3), each at u = 1 with ot along +x.
    ASSERT_EQ(east.count, 3);
    for (int k = 0; k < 3; ++k) {
        EXPECT_DOUBLE_EQ(east.items[k].uv[0], 1.0);
        EXPECT_LT(norm(vectorDifference(east.items[k].ot, Vector(1, 0, 0))), 1e-12);
    }
    CMessPunktArray all;
    boundaryControlPointData(S, all, 0);
    // Side 0 yields nu * nv = 12 records, one for every control point of the 4 x 3 grid, not just
    // the perimeter ones.
    EXPECT_EQ(all.count, 12);
    delete S;
}
