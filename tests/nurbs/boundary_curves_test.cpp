// The sides of a four-sided patch as curves: with their constraints, and in pieces.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../support/capture_output.h"
#include "nurbs/boundary_curves.h"
#include "nurbs/boundary_constraint.h"
#include "nurbs/curve_on_surface.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/relation_constraint.h"
#include "nurbs/single_constraint.h"
#include "nurbs_test_support.h"

using namespace nurbs_test;

namespace {

// The single control-point constraints of a curve, in list order.
std::vector<const CIJSingleConstraint *> singleConstraints(const NurbsSurf &c) {
    // Keeps only the entries that are CIJSingleConstraint, so relation, boundary and weights
    // constraints drop out, and it keeps list order so the result can be checked index by index
    // against an expected sequence.
    std::vector<const CIJSingleConstraint *> r;
    for (int k = 0; k < c.constraints.count; ++k)
        if (auto *s = dynamic_cast<const CIJSingleConstraint *>(c.constraints[k])) r.push_back(s);
    return r;
}

}  // namespace

// The domain is twice as long in u as in v, yet each side is parameterised on [0, 1]; the expected
// end points give the direction: south left to right, east upwards, north right to left, west
// downwards.
TEST(BoundaryCons, SidesRunCounterClockwiseAroundTheDomain) {
    // S(u, v) = (u, v, 0) over [0, 2] x [0, 1].
    const knots ku = makeKnots({0, 0, 2, 2}, 1), kv = makeKnots({0, 0, 1, 1}, 1);
    // Degree 1 with doubled end knots gives two control points per direction, so the four corners
    // alone define the patch and it is exactly S(u, v) = (u, v, 0).
    std::unique_ptr<NurbsSurf> surface(new NurbsSurf(&ku, &kv));
    surface->setControlPoint(0, 0, Vector(0, 0, 0));
    surface->setControlPoint(1, 0, Vector(2, 0, 0));
    surface->setControlPoint(0, 1, Vector(0, 1, 0));
    surface->setControlPoint(1, 1, Vector(2, 1, 0));
    struct Case {
        int side;
        Vector start, end;
    };
    const Case cases[] = {
        {1, Vector(0, 0, 0), Vector(2, 0, 0)},
        {2, Vector(2, 1, 0), Vector(0, 1, 0)},
        {3, Vector(0, 1, 0), Vector(0, 0, 0)},
        {4, Vector(2, 0, 0), Vector(2, 1, 0)},
    };
    for (const Case &c : cases) {
        std::unique_ptr<CCONS> side(boundaryCons(surface.get(), c.side));
        ASSERT_NE(side, nullptr) << c.side;
        EXPECT_EQ(side->surfaceRef, surface.get());
        // Both ends are compared exactly, so a side's parameter range is [0, 1] even for the south
        // side, which spans u from 0 to 2.
        EXPECT_EQ(side->startU(), 0.0);
        EXPECT_EQ(side->endU(), 1.0);
        EXPECT_LT(dist(side->pointAt(0.0, 0), c.start), 1e-15) << c.side;
        EXPECT_LT(dist(side->pointAt(1.0, 0), c.end), 1e-15) << c.side;
        // Every side maps linearly, so a quarter of the way gives the lerp; for side 2 that is (2,
        // 1, 0) + 0.25 * ((0, 1, 0) - (2, 1, 0)) = (1.5, 1, 0).
        const Vector expected = lerp(c.start, c.end, 0.25);
        EXPECT_LT(dist(side->pointAt(0.25, 0), expected), 1e-15) << c.side;
    }
    // Sides 0 and 5 lie outside 1 to 4: the call returns null and prints the message, which is
    // captured so it can be checked without reaching the test log.
    for (int side : {0, 5}) {
        std::string out = testsupport::captureStdout([&] { EXPECT_EQ(boundaryCons(surface.get(), side), nullptr); });
        EXPECT_EQ(out, "unknown boundaryposition!\n");
    }
}

TEST(BoundaryCurveWithConstraints, SidesFollowTheSurfaceEdges) {
    std::unique_ptr<NurbsSurf> surface(
        makeRandomSurface({0, 0, 0, 0, 0.5, 2, 2, 2, 2}, 3, {0, 0, 0, 0.4, 1, 1, 1}, 2, 4));
    const struct {
        int side;
        bool runsInU;
        double fixed;
        int count;
    } sides[] = {{1, true, 0.0, 5}, {2, true, 1.0, 5}, {3, false, 0.0, 4}, {4, false, 2.0, 4}};
    for (const auto &s : sides) {
        std::unique_ptr<NurbsSurf> curve(getBoundaryCurveWithConstraints(surface.get(), s.side));
        ASSERT_TRUE(curve) << s.side;
        EXPECT_FALSE(curve->isSurface());
        EXPECT_EQ(curve->nuCtrlPts(), s.count) << s.side;
        // The curve is checked against the surface's iso-line at the fixed parameter, with 200
        // samples.
        EXPECT_LT(deviationFrom(*curve, *surface, s.runsInU, s.fixed, 200), 1e-12) << s.side;
        // The surface has no constraints yet, so nothing is carried.
        EXPECT_TRUE(singleConstraints(*curve).empty());
    }
    // Side numbers outside 1 to 4, and a null surface, both give null.
    EXPECT_EQ(getBoundaryCurveWithConstraints(surface.get(), 0), nullptr);
    EXPECT_EQ(getBoundaryCurveWithConstraints(surface.get(), 5), nullptr);
    EXPECT_EQ(getBoundaryCurveWithConstraints(nullptr, 1), nullptr);
}

TEST(BoundaryCurveWithConstraints, CarriesTheSidesSingleConstraints) {
    // Eight knots at degree 3 in each direction give a 4 x 4 net, so n = 3 is the last index.
    std::unique_ptr<NurbsSurf> surface(makeRandomSurface({0, 0, 0, 0, 1, 1, 1, 1}, 3, {0, 0, 0, 0, 1, 1, 1, 1}, 3, 8));
    const int n = 3;  // last index in both directions
    const Vector anywhere(0, 0, 0), up(0, 0, 1);
    // Of the three single constraints only the corners lie on a side: (0, 0) on south and west,
    // (n, n) on north and east; (2, 1) is interior and lies on none.
    surface->replaceConstraint(new CIJSingleConstraint(surface.get(), 0, 0, anywhere, up, SingleFixType::fixed));
    surface->replaceConstraint(new CIJSingleConstraint(surface.get(), n, n, anywhere, up, SingleFixType::fixed));
    surface->replaceConstraint(new CIJSingleConstraint(surface.get(), 2, 1, anywhere, up, SingleFixType::fixed));
    surface->replaceConstraint(new CIJRelationConstraint(0, 0, 1, 0, 0, 0, 0, 0.5));
    surface->replaceConstraint(new CBoundaryConstraint(uvSouth, FixType::C0Fix, anywhere, up));
    const int before = surface->constraints.count;

    struct Expect {
        int side;
        std::vector<int> indices;  // along the side, in the surface's list order
    };
    // The carried index is the point's u index on sides 1 and 2 and its v index on sides 3 and 4,
    // so (n, n) becomes (n, 0) on both the north and the east curve.
    const Expect cases[] = {{1, {0}}, {2, {n}}, {3, {0}}, {4, {n}}};
    for (const Expect &e : cases) {
        std::unique_ptr<NurbsSurf> curve(getBoundaryCurveWithConstraints(surface.get(), e.side));
        ASSERT_TRUE(curve);
        const std::vector<const CIJSingleConstraint *> carried = singleConstraints(*curve);
        ASSERT_EQ(carried.size(), e.indices.size()) << e.side;
        for (size_t k = 0; k < carried.size(); ++k) {
            EXPECT_EQ(carried[k]->i, e.indices[k]) << e.side;
            EXPECT_EQ(carried[k]->j, 0);
            EXPECT_EQ(carried[k]->kind, SingleFixType::fixed);
            EXPECT_EQ(carried[k]->type, singleCpConstraint);
        }
        // Besides them only the weights constraint of every new curve.
        EXPECT_EQ(curve->constraints.count, int(carried.size()) + 1) << e.side;
    }
    // Building the curves leaves the surface's constraint list at its original length.
    EXPECT_EQ(surface->constraints.count, before);
}

TEST(BoundaryCurveWithConstraints, InPlaneConstraintsSnapTheCurveOnly) {
    std::unique_ptr<NurbsSurf> surface(makeRandomSurface({0, 0, 0, 0, 1, 1, 1, 1}, 3, {0, 0, 0, 0, 1, 1, 1, 1}, 3, 9));
    // Put the constraint on, then move the control point off its plane z = 5 again.
    surface->replaceConstraint(
        new CIJSingleConstraint(surface.get(), 2, 0, Vector(0, 0, 5), Vector(0, 0, 1), SingleFixType::inPlane));
    // The weight read back is passed in again unchanged, so only the z coordinate moves, off the
    // constraint's plane z = 5.
    double w = 1;
    Vector p = surface->pointAndWeight(2, 0, w);
    p[2] = 1.0;
    surface->setControlPointWeighted(2, 0, p, w);

    std::unique_ptr<NurbsSurf> curve(getBoundaryCurveWithConstraints(surface.get(), 1));
    ASSERT_EQ(singleConstraints(*curve).size(), 1u);
    EXPECT_EQ(singleConstraints(*curve)[0]->kind, SingleFixType::inPlane);
    // The curve's copy of the point is snapped back onto z = 5 while x is kept, and the surface
    // itself still has z = 1.
    EXPECT_NEAR(curve->cartesianControlPointValue(2, 0)[2], 5.0, 1e-12);
    EXPECT_NEAR(curve->cartesianControlPointValue(2, 0)[0], p[0], 1e-12);
    EXPECT_EQ(surface->cartesianControlPointValue(2, 0)[2], 1.0);
}

TEST(BoundaryCurveWithConstraints, CurvesGiveACopyForSideOne) {
    std::unique_ptr<NurbsSurf> curve(makeCurve({0, 0, 0, 1, 1, 1}, 2, {Vector(0, 0, 0), Vector(1, 2, 0), Vector(3, 0, 1)}));
    // Index 1 is the middle of three control points, so this constraint is not at an end of the
    // curve and is not carried.
    curve->replaceConstraint(new CIJSingleConstraint(curve.get(), 1, 0, Vector(0, 0, 0), Vector(0, 0, 1), SingleFixType::fixed));
    std::unique_ptr<NurbsSurf> copy(getBoundaryCurveWithConstraints(curve.get(), 1));
    ASSERT_TRUE(copy);
    // A curve as input gives a new object for side 1, while side 3 gives null.
    EXPECT_NE(copy.get(), curve.get());
    EXPECT_TRUE(singleConstraints(*copy).empty());
    EXPECT_LT(deviationFrom(*copy, *curve, true, 0.0), 1e-15);
    EXPECT_EQ(getBoundaryCurveWithConstraints(curve.get(), 3), nullptr);
}

TEST(BoundarySubCurve, PiecesOfTheSides) {
    std::unique_ptr<NurbsSurf> surface(
        makeRandomSurface({0, 0, 0, 0, 0.5, 2, 2, 2, 2}, 3, {0, 0, 0, 1, 1, 1}, 2, 4));
    struct Case {
        int side;
        double t0, t1;
        bool runsInU;
        double fixed, lo, hi;
    };
    const Case cases[] = {
        {1, 0.3, 1.5, true, 0.0, 0.3, 1.5},
        {2, 1.5, 0.3, true, 1.0, 1.5, 2.0},   // t1 below t0: on to the end of the side
        {3, -4.0, 0.6, false, 0.0, 0.0, 0.6},  // t0 below the start: from the start
        {4, 0.2, 0.7, false, 2.0, 0.2, 0.7},
    };
    for (const Case &c : cases) {
        std::unique_ptr<NurbsSurf> piece(getBoundarySubCurve(surface.get(), c.side, c.t0, c.t1));
        ASSERT_TRUE(piece) << c.side;
        // Unlike boundaryCons, a piece keeps the surface's own parameter, so the south piece runs
        // over [0.3, 1.5] and not over [0, 1].
        EXPECT_NEAR(piece->startU(), c.lo, 1e-12) << c.side;
        EXPECT_NEAR(piece->endU(), c.hi, 1e-12) << c.side;
        EXPECT_LT(deviationFrom(*piece, *surface, c.runsInU, c.fixed), 1e-12) << c.side;
    }
    EXPECT_EQ(getBoundarySubCurve(surface.get(), 5, 0.0, 1.0), nullptr);
    std::unique_ptr<NurbsSurf> curve(uvLine(0, 0, 1, 1));
    // A curve has only side 1, so side 3 gives null.
    EXPECT_EQ(getBoundarySubCurve(curve.get(), 3, 0.0, 1.0), nullptr);
    std::unique_ptr<NurbsSurf> side1(getBoundarySubCurve(curve.get(), 1, 0.25, 0.5));
    ASSERT_TRUE(side1);
    // The piece is evaluated in the line's own parameter: 0.25 lies inside [0.25, 0.5] and gives
    // the point a quarter of the way to (1, 1).
    EXPECT_LT(dist(side1->evalPoint(0.25, 0), Vector(0.25, 0.25, 0)), 1e-15);
}
