/*
 * Checks that makeLineCurve builds a degree-1 curve with two control points on the knot vector {0,
 * 0, 1, 1}. It is stored as a NurbsSurf and evaluated with v = 0, and u runs linearly between the
 * two points: u = 0.5 gives (1, 0) for the ends (0, 0, 0) and (2, 0, 0). The caller deletes the
 * result.
 */
#include "toolbox/line_curve.h"

#include <gtest/gtest.h>

#include "numerics/vector.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"

TEST(LineCurve, DegreeOneSegmentOnTheUnitInterval)
{
    NurbsSurf *line = makeLineCurve(Vector(0.0, 0.0, 0.0), Vector(2.0, 0.0, 0.0));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->uKnots->p, 1);
    EXPECT_EQ(line->uKnots->n, 1);
    EXPECT_EQ(line->nuCtrlPts(), 2);
    const double expected[4] = {0.0, 0.0, 1.0, 1.0};
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(line->uKnots->value(i), expected[i]) << i;
    const Vector mid = line->evalPoint(0.5, 0.0);
    EXPECT_DOUBLE_EQ(mid[0], 1.0);
    EXPECT_DOUBLE_EQ(mid[1], 0.0);
    const Vector end = line->evalPoint(1.0, 0.0);
    EXPECT_DOUBLE_EQ(end[0], 2.0);
    delete line;
}
