/*
 * Checks coonsPatchByRowBlending and blendedRuledPatch on loops of four straight cubic curves
 * lying in the tilted plane z = 0.5x + 0.25y. Because every boundary lies in that plane, any
 * control point off it shows a blending fault, and offTiltedPlane measures that offset. The Coons
 * tests chain the sides head to tail, while the blended tests give opposite sides the same
 * direction. Inputs other than four cubic curves with matching counts are expected to give null.
 */
#include "toolbox/ruled_patches.h"

#include <gtest/gtest.h>

#include <vector>

#include "containers/list.h"
#include "containers/vector.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/nurbs_test_support.h"
#include "toolbox/curve_helpers.h"

using nurbs_test::makeCurve;

namespace {

// A straight cubic (n control points, n >= 4, uniform knots) from a to b.
NurbsSurf *cubicLine(const Vector &a, const Vector &b, int n)
{
    // Clamped degree-3 knots: four zeros, n - 4 uniform interior knots, then four ones, so n + 4
    // knots in all. For n = 5 this is {0,0,0,0,0.5,1,1,1,1}, and for n = 4 it is a single Bezier
    // span.
    std::vector<double> k(4, 0.0);
    for (int i = 1; i < n - 3; ++i)
        k.push_back(double(i) / (n - 3));
    k.insert(k.end(), 4, 1.0);
    std::vector<Vector> pts;
    // Control points evenly spaced on the segment from a to b make the curve straight.
    for (int i = 0; i < n; ++i)
        pts.push_back(lerp(a, b, double(i) / (n - 1)));
    return makeCurve(k, 3, pts);
}

using toolbox_test::OwnedCurveList;

// Lifts (x, y) onto the tilted plane; offTiltedPlane gives the signed vertical offset from it,
// which is zero on the plane.
Vector plane(double x, double y) { return Vector(x, y, 0.5 * x + 0.25 * y); }
double offTiltedPlane(const Vector &P) { return P[2] - 0.5 * P[0] - 0.25 * P[1]; }

}  // namespace

TEST(CoonsPatchByRowBlending, InteriorRowsEndOnTheSideColumns)
{
    for (int nv : {4, 6}) {
        SCOPED_TRACE(nv);
        OwnedCurveList c;
        c.list.append(cubicLine(plane(0, 0), plane(4, 0), 5));
        // The side curves carry nv control points, so the patch must have Nv == nv rows.
        c.list.append(cubicLine(plane(4, 0), plane(4.5, 3), nv));
        c.list.append(cubicLine(plane(4.5, 3), plane(-0.5, 3), 5));
        c.list.append(cubicLine(plane(-0.5, 3), plane(0, 0), nv));
        NurbsSurf *S = coonsPatchByRowBlending(c.list);
        ASSERT_NE(S, nullptr);
        const int Nu = S->nuCtrlPts(), Nv = S->nvCtrlPts();
        ASSERT_EQ(Nv, nv);
        for (int j = 0; j < Nv; ++j) {
            // The row ends are the side columns of the straight sides.
            const double t = double(j) / (Nv - 1);
            // The fourth curve runs from (-0.5, 3) to (0, 0), but row j is expected a fraction t
            // up from (0, 0), so that side is read reversed. The second curve already runs upward
            // to (4.5, 3).
            EXPECT_LT(norm(vectorDifference(S->cartesianControlPointValue(0, j), plane(-0.5 * t, 3 * t))), 1e-9) << j;
            EXPECT_LT(norm(vectorDifference(S->cartesianControlPointValue(Nu - 1, j), plane(4 + 0.5 * t, 3 * t))), 1e-9)
                << j;
            for (int i = 0; i < Nu; ++i)
                EXPECT_NEAR(offTiltedPlane(S->cartesianControlPointValue(i, j)), 0.0, 1e-9) << i << "," << j;
        }
        delete S;
    }
}

TEST(CoonsPatchByRowBlending, LoopsOtherThanFourCurvesGiveNull)
{
    OwnedCurveList c;
    c.list.append(cubicLine(Vector(0, 0, 0), Vector(2, 0, 0), 4));
    c.list.append(cubicLine(Vector(2, 0, 0), Vector(0, 2, 0), 4));
    c.list.append(cubicLine(Vector(0, 2, 0), Vector(0, 0, 0), 4));
    EXPECT_EQ(coonsPatchByRowBlending(c.list), nullptr);
    OwnedCurveList none;
    EXPECT_EQ(coonsPatchByRowBlending(none.list), nullptr);
}

TEST(BlendedRuledPatch, PlanarSquareStaysPlanarAndChecksItsCurves)
{
    OwnedCurveList c;
    c.list.append(cubicLine(plane(0, 0), plane(3, 0), 5));
    c.list.append(cubicLine(plane(3, 0), plane(3, 3), 4));
    c.list.append(cubicLine(plane(0, 3), plane(3, 3), 5));
    c.list.append(cubicLine(plane(0, 0), plane(0, 3), 4));
    for (double w : {0.0, 0.5, 1.0}) {
        NurbsSurf *S = blendedRuledPatch(c.list, w);
        ASSERT_NE(S, nullptr);
        ASSERT_EQ(S->nuCtrlPts(), 5);
        ASSERT_EQ(S->nvCtrlPts(), 4);
        // Five control points make two cubic spans, and the u knots are expected to end at 2, not
        // at cubicLine's 1.
        EXPECT_DOUBLE_EQ(S->uKnots->uend, 2.0);
        EXPECT_DOUBLE_EQ(S->vKnots->uend, 1.0);  // four control points: one span on [0, 1]
        for (int i = 0; i < 5; ++i) {
            for (int j = 0; j < 4; ++j)
                EXPECT_NEAR(offTiltedPlane(S->cartesianControlPointValue(i, j)), 0.0, 1e-12);
        }
        // Interior point (1, 1): both ruled blends give (0.75, 1) in x, y.
        const Vector P = S->cartesianControlPointValue(1, 1);
        // Bottom and top control point 1 sit at x = 0.75, and the sides' point 1 sits at y = 1, a
        // third of 3. Both ruled blends therefore agree for every weight w.
        EXPECT_NEAR(P[0], 0.75, 1e-12);
        EXPECT_NEAR(P[1], 1.0, 1e-12);
        delete S;
    }

    // The top row one point short, and the sides of three control points: null.
    OwnedCurveList shortTop;
    shortTop.list.append(cubicLine(plane(0, 0), plane(3, 0), 5));
    shortTop.list.append(cubicLine(plane(3, 0), plane(3, 3), 4));
    shortTop.list.append(cubicLine(plane(0, 3), plane(3, 3), 4));
    shortTop.list.append(cubicLine(plane(0, 0), plane(0, 3), 4));
    EXPECT_EQ(blendedRuledPatch(shortTop.list, 0.5), nullptr);
    OwnedCurveList quadratic;
    // Four degree-2 curves, rejected because the patch takes cubics only.
    for (int k = 0; k < 4; ++k)
        quadratic.list.append(makeCurve({0, 0, 0, 1, 1, 1}, 2, {Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 0, 0)}));
    EXPECT_EQ(blendedRuledPatch(quadratic.list, 0.5), nullptr);
    OwnedCurveList three;
    for (int k = 0; k < 3; ++k)
        three.list.append(cubicLine(plane(0, 0), plane(3, 0), 4));
    EXPECT_EQ(blendedRuledPatch(three.list, 0.5), nullptr);
    // fourSidedPatch is expected to give null for the same loop that blendedRuledPatch accepts.
    EXPECT_EQ(fourSidedPatch(c.list), nullptr);
}
