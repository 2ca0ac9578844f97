// Boundary fits: a patch side made to follow a curve.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "../support/capture_output.h"
#include "curve_fixtures.h"
#include "nurbs/boundary_fits.h"
#include "nurbs/constraint.h"
#include "nurbs/curve_on_surface.h"
#include "nurbs_test_support.h"
#include "nurbs/line_curve.h"

using curve_fixtures::distance;
using nurbs_test::makeCurve;
using nurbs_test::quarterCircle;

namespace {

// The vertical bilinear strip over the chord of the quarter circle, z from 0 to 5.
NurbsSurf *chordStrip() {
    return nurbs_test::makeBilinear(Vector(10, 0, 0), Vector(0, 10, 0), Vector(10, 0, 5), Vector(0, 10, 5));
}

// A surface with rows of four points, row j at height j (cubic in u on [0, 1], linear in v).
NurbsSurf *fourByTwo() {
    const knots u(3, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    const knots v(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *s = new NurbsSurf(&u, &v);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 4; ++i) s->setControlPoint(i, j, Vector(i, 0, j));
    return s;
}

}  // namespace

TEST(FitBoundaryToCons, SouthSideOntoAnArc) {
    std::unique_ptr<NurbsSurf> target(quarterCircle(10.0));
    std::unique_ptr<NurbsSurf> s(chordStrip());
    bool ok = false;
    testsupport::captureStdout(
        [&] { ok = fitBoundaryToCons(s.get(), uvSouth, target.get(), false, true, false, true, true, 0.001, 2500); });
    ASSERT_TRUE(ok);
    EXPECT_EQ(s->uKnots->p, 3);  // the two-point direction became cubic
    EXPECT_EQ(s->vKnots->p, 1);
    for (int k = 0; k <= 1000; ++k) {
        const Vector P = s->evalPoint(k / 1000.0, 0.0);
        EXPECT_LE(std::fabs(norm(P) - 10.0), 1.2e-3) << k;
        EXPECT_NEAR(P[2], 0.0, 1e-9);
        // The other side only gained knots: still the straight chord at height 5.
        const Vector Q = s->evalPoint(k / 1000.0, 1.0);
        EXPECT_NEAR(Q[0] + Q[1], 10.0, 1e-9);
        EXPECT_NEAR(Q[2], 5.0, 1e-9);
    }
    EXPECT_GT(s->nuCtrlPts(), 4);  // knots went in
    // Snapped ends.
    EXPECT_LT(distance(s->cartesianControlPointValue(0, 0), Vector(10, 0, 0)), 1e-12);
    EXPECT_LT(distance(s->cartesianControlPointValue(s->nuCtrlPts() - 1, 0), Vector(0, 10, 0)), 1e-12);
}

TEST(FitBoundaryToCons, FailedFitKeepsTheBoundaryButNotTheRaise) {
    std::unique_ptr<NurbsSurf> target(quarterCircle(10.0));
    std::unique_ptr<NurbsSurf> s(chordStrip());
    bool ok = true;
    const std::string out = testsupport::captureStdout(
        [&] { ok = fitBoundaryToCons(s.get(), uvSouth, target.get(), false, true, false, true, true, 0.001, 4); });
    EXPECT_FALSE(ok);
    EXPECT_NE(out.find("nuMax reached. terminating."), std::string::npos);
    EXPECT_EQ(s->uKnots->p, 3);
    EXPECT_EQ(s->nuCtrlPts(), 4);
    for (int k = 0; k <= 10; ++k) EXPECT_NEAR(s->evalPoint(k / 10.0, 0.0)[0] + s->evalPoint(k / 10.0, 0.0)[1], 10.0, 1e-12);
    // A west side of a two-point v direction is raised through the swapped surface.
    std::unique_ptr<NurbsSurf> w(chordStrip());
    EXPECT_FALSE(fitBoundaryToCons(w.get(), 7, target.get(), false, false, false, false, true, 0.001, 2500));
    testsupport::captureStdout([&] { fitBoundaryToCons(w.get(), uvWest, target.get(), false, false, false, false, false, 100.0, 2500); });
    EXPECT_EQ(w->vKnots->p, 3);
    EXPECT_EQ(w->uKnots->p, 1);
}

TEST(FitBoundaryToCons, SnapOrder) {
    // The target runs from (3, 0.2, 0) to (0, 0.2, 0): its end is nearest to the side's start.
    std::unique_ptr<NurbsSurf> target(makeLineCurve(Vector(3, 0.2, 0), Vector(0, 0.2, 0)));
    struct Case {
        bool both;
        Vector first, last;
    };
    const Case cases[] = {{false, Vector(0, 0.2, 0), Vector(3, 0, 0)}, {true, Vector(0, 0.2, 0), Vector(3, 0.2, 0)}};
    for (const Case &c : cases) {
        std::unique_ptr<NurbsSurf> s(fourByTwo());
        // A loose tolerance accepts the snapped side as it is.
        testsupport::captureStdout([&] {
            EXPECT_TRUE(fitBoundaryToCons(s.get(), uvSouth, target.get(), false, c.both, !c.both, false, false, 100.0, 2500));
        });
        EXPECT_LT(distance(s->cartesianControlPointValue(0, 0), c.first), 1e-12);
        EXPECT_LT(distance(s->cartesianControlPointValue(3, 0), c.last), 1e-12);
        EXPECT_LT(distance(s->cartesianControlPointValue(1, 0), Vector(1, 0, 0)), 1e-12);
    }
}

TEST(BoundaryRows, SetAndAlignCases) {
    // setBoundaryFromCurve: a wrong count changes nothing; moveNeighbour shifts the neighbour row.
    std::unique_ptr<NurbsSurf> s(fourByTwo());
    std::unique_ptr<NurbsSurf> three(makeCurve({0, 0, 0, 1, 1, 1}, 2, {Vector(0, 0, 0), Vector(1, 1, 0), Vector(2, 0, 0)}));
    EXPECT_FALSE(setBoundaryFromCurve(s.get(), uvSouth, three.get(), true));
    EXPECT_FALSE(setBoundaryFromCurve(s.get(), 0, three.get(), true));
    std::unique_ptr<NurbsSurf> shifted(makeCurve({0, 0, 0, 0, 1, 1, 1, 1}, 3,
                                                 {Vector(0, 2, -1), Vector(1, 2, -1), Vector(2, 2, -1), Vector(3, 2, -1)},
                                                 {1, 2, 2, 1}));
    EXPECT_TRUE(setBoundaryFromCurve(s.get(), uvSouth, shifted.get(), true));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s->controlPointRef(i, 0), shifted->controlPointRef(i, 0));  // homogeneous copy
        EXPECT_LT(distance(s->cartesianControlPointValue(i, 1), Vector(i, 2, 0)), 1e-12);
    }
    EXPECT_TRUE(s->rational);

    // alignNeighbourRowToNormals: the leg loses its normal component only.
    std::unique_ptr<NurbsSurf> t(fourByTwo());
    for (int i = 0; i < 4; ++i) t->setControlPoint(i, 1, Vector(i, 0.5 * (i % 2), 1));  // neighbours 0 and 2 lie in plane y = 0
    CMessPunktArray normals;
    for (int i = 0; i < 4; ++i) normals.append(MessPunkt(Vector(3), Vector(1), Vector(0, 1, 0)));
    CMessPunktArray tooFew;
    EXPECT_FALSE(alignNeighbourRowToNormals(t.get(), uvSouth, tooFew));
    EXPECT_TRUE(alignNeighbourRowToNormals(t.get(), uvSouth, normals));
    for (int i = 0; i < 4; ++i) EXPECT_LT(distance(t->cartesianControlPointValue(i, 1), Vector(i, 0, 1)), 1e-12);

    // alignNeighbourRowToRibbon: neighbours projected onto the ribbon's lines; a neighbour on
    // its line, or at its boundary point, stays.
    std::unique_ptr<NurbsSurf> r(fourByTwo());
    r->setControlPoint(1, 1, Vector(1, 0, 0));  // at its boundary point
    const knots two(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform), four(3, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf ribbon(&two, &four);
    for (int k = 0; k < 4; ++k) {
        ribbon.setControlPoint(0, k, Vector(k, 0, 0));
        ribbon.setControlPoint(1, k, k == 0 ? Vector(k, 0, 2) : Vector(k, 1, 1));
    }
    NurbsSurf wrongRibbon(&two, &two);
    EXPECT_FALSE(alignNeighbourRowToRibbon(r.get(), uvSouth, &wrongRibbon));
    EXPECT_TRUE(alignNeighbourRowToRibbon(r.get(), uvSouth, &ribbon));
    EXPECT_LT(distance(r->cartesianControlPointValue(0, 1), Vector(0, 0, 1)), 1e-12);   // on its line
    EXPECT_LT(distance(r->cartesianControlPointValue(1, 1), Vector(1, 0, 0)), 1e-12);   // at its boundary point
    EXPECT_LT(distance(r->cartesianControlPointValue(2, 1), Vector(2, 0.5, 0.5)), 1e-12);  // projected
}

TEST(FitBoundaryToCurve, ReversedCurveAndCurveItself) {
    // Equal legs along the south side; the curve runs the other way.
    const knots u(3, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    const knots v(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf s(&u, &v);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 4; ++i) s.setControlPoint(i, j, Vector(i, 0, j));
    std::unique_ptr<NurbsSurf> curve(makeLineCurve(Vector(3, 1, 0), Vector(0, 1, 0)));
    EXPECT_TRUE(fitBoundaryToCurve(&s, uvSouth, curve.get()));
    for (int i = 0; i < 4; ++i) EXPECT_LT(distance(s.cartesianControlPointValue(i, 0), Vector(i, 1, 0)), 1e-9) << i;
    EXPECT_FALSE(fitBoundaryToCurve(&s, 5, curve.get()));

    // A curve as the surface: its own control points are placed on the other curve.
    std::unique_ptr<NurbsSurf> own(makeCurve({0, 0, 0.5, 1, 1}, 1, {Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 0, 0)}));
    std::unique_ptr<NurbsSurf> other(makeLineCurve(Vector(0, 0, 4), Vector(4, 0, 4)));
    EXPECT_TRUE(fitBoundaryToCurve(own.get(), uvSouth, other.get()));
    EXPECT_LT(distance(own->cartesianControlPointValue(1, 0), Vector(2, 0, 4)), 1e-9);
    EXPECT_LT(distance(own->cartesianControlPointValue(2, 0), Vector(4, 0, 4)), 1e-9);
}

TEST(FitBoundaryToCons, TangentPlaneOfACurveOnAPlane) {
    // The target: a curve on the plane z = 0 (parameters are model coordinates there).
    std::unique_ptr<NurbsSurf> plane(curve_fixtures::plane());
    std::unique_ptr<NurbsSurf> uv(makeCurve({0, 0, 0, 1, 1, 1}, 2, {Vector(0.1, 0.1, 0), Vector(0.5, 0.3, 0), Vector(0.9, 0.1, 0)}));
    CCONS target(uv.get(), plane.get());
    // A patch rising out of the plane, linear along the side, quadratic across.
    const knots u(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    const knots v(2, 2, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf s(&u, &v);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 2; ++i) s.setControlPoint(i, j, Vector(0.1 + 0.8 * i, 0.1 + 0.35 * j, 0.3 * j));
    bool ok = false;
    const std::string out = testsupport::captureStdout(
        [&] { ok = fitBoundaryToCons(&s, uvSouth, &target, true, true, false, true, false, 1e-3, 2500); });
    EXPECT_TRUE(ok);
    EXPECT_NE(out.find(" dStat = n="), std::string::npos) << out;
    EXPECT_NE(out.find(" aStat = n="), std::string::npos);
    for (int i = 0; i < s.nuCtrlPts(); ++i) EXPECT_NEAR(s.cartesianControlPointValue(i, 1)[2], 0.0, 1e-9) << i;
    for (int k = 0; k <= 20; ++k) {
        const Vector n = s.unitNormalAt(k / 20.0, 0.0);
        const double a = angleBetween(n, Vector(0, 0, 1));
        EXPECT_LE(std::min(a, M_PI - a), 1e-6) << k;
    }
}
