#include "nurbs/cons_to_nurbs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "containers/vector.h"
#include "nurbs/curve_fixtures.h"
#include "nurbs/curve_on_surface.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/nurbs_test_support.h"
#include "nurbs/projection_problems.h"
#include "support/capture_output.h"

using curve_fixtures::distance;
using curve_fixtures::largestDeviation;
using curve_fixtures::segment;

namespace {


}  // namespace

// A diagonal of the parameter square on curved rational surfaces: the interpolation road
// meets the tolerance everywhere along the curve, quietly.
TEST(ConsToNurbs, DiagonalOnRationalSurfacesStaysWithinTolerance)
{
    std::unique_ptr<NurbsSurf> cylinder(curve_fixtures::quarterCylinder());
    std::unique_ptr<NurbsSurf> sphere(curve_fixtures::sphereOctant());
    std::unique_ptr<NurbsSurf> diagonal(segment(Vector(0.05, 0.05, 0), Vector(0.95, 0.9, 0)));
    for (NurbsSurf *surface : {cylinder.get(), sphere.get()}) {
        CCONS cons(diagonal.get(), surface);
        NurbsSurf *raw = nullptr;
        const std::string out = testsupport::captureStdout([&] { raw = consToNurbs(&cons, 3, 0.01, false); });
        std::unique_ptr<NurbsSurf> c(raw);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->uKnots->p, 3);
        EXPECT_LT(largestDeviation(&cons, c.get(), 2000), 0.01);
        EXPECT_EQ(out, "");
    }
}

// A straight uv curve on a plane is met by the first interpolation: no message at all.
TEST(ConsToNurbs, CurveMetByTheFirstInterpolationIsQuiet)
{
    std::unique_ptr<NurbsSurf> plane(curve_fixtures::plane(0.3));
    std::unique_ptr<NurbsSurf> uv(segment(Vector(0.1, 0.2, 0), Vector(0.8, 0.9, 0)));
    CCONS cons(uv.get(), plane.get());
    NurbsSurf *raw = nullptr;
    const std::string out = testsupport::captureStdout([&] { raw = consToNurbs(&cons, 3, 0.01, false); });
    std::unique_ptr<NurbsSurf> c(raw);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(out, "");
    EXPECT_LT(distance(c->startPoint(), plane->evalPoint(0.1, 0.2)), 1e-9);
    EXPECT_LT(distance(c->endPoint(), plane->evalPoint(0.8, 0.9)), 1e-9);
}

// Iso-parameter lines give the surface's iso-curve: whole, the covered piece, reversed when
// the uv curve runs backwards, not reversed when it carries the reversed flag.
TEST(ConsToNurbs, IsoLinesGiveTheIsoCurve)
{
    std::unique_ptr<NurbsSurf> s(nurbs_test::makeRandomSurface({0, 0, 0, 0, 0.5, 1, 1, 1, 1}, 3,
                                                               {0, 0, 0, 0, 1, 1, 1, 1}, 3, 7));
    std::unique_ptr<NurbsSurf> iso(isoCurve(s.get(), 0.3, 2));
    struct Case {
        const char *name;
        double v0, v1;
        bool flagged;
        double expectStart, expectEnd;
        bool whole;
    };
    const Case cases[] = {
        {"whole side", 0.0, 1.0, false, 0.0, 1.0, true},
        {"part of a side", 0.2, 0.7, false, 0.2, 0.7, false},
        {"backwards", 1.0, 0.0, false, 1.0, 0.0, true},
        {"backwards, flagged", 1.0, 0.0, true, 0.0, 1.0, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        std::unique_ptr<NurbsSurf> uv(segment(Vector(0.3, k.v0, 0), Vector(0.3, k.v1, 0)));
        CCONS cons(uv.get(), s.get());
        if (k.flagged)
            uv->reversedU = true;
        std::unique_ptr<NurbsSurf> c(consToNurbs(&cons, 3, 0.01, false));
        ASSERT_NE(c, nullptr);
        EXPECT_LT(distance(c->startPoint(), s->evalPoint(0.3, k.expectStart)), 1e-12);
        EXPECT_LT(distance(c->endPoint(), s->evalPoint(0.3, k.expectEnd)), 1e-12);
        if (k.whole) {
            ASSERT_EQ(c->nuCtrlPts(), iso->nuCtrlPts());
            const int m = c->nuCtrlPts();
            for (int i = 0; i < m; ++i) {
                const int j = k.expectStart == 0.0 ? i : m - 1 - i;
                EXPECT_EQ(c->controlPointAt(i, 0)[0], iso->controlPointAt(j, 0)[0]);
            }
        }
    }
}

// A uv corner that the interpolant rounds off: eight passes do not reach a tiny
// tolerance; the failure line comes and a curve is still returned.
TEST(ConsToNurbs, ToleranceNotMetReportsAndReturnsTheKeptCurve)
{
    std::unique_ptr<NurbsSurf> plane(curve_fixtures::plane());
    std::unique_ptr<NurbsSurf> corner(
        nurbs_test::makeCurve({0, 0, 0.5, 1, 1}, 1, {Vector(0.1, 0.1, 0), Vector(0.9, 0.1, 0), Vector(0.9, 0.9, 0)}));
    CCONS cons(corner.get(), plane.get());
    NurbsSurf *raw = nullptr;
    const std::string out = testsupport::captureStdout([&] { raw = consToNurbs(&cons, 3, 1e-4, false); });
    std::unique_ptr<NurbsSurf> c(raw);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(out.rfind("failure with dTol=0.0001", 0), 0u) << out;
    EXPECT_LT(largestDeviation(&cons, c.get(), 400), 0.05);
}

// The approximation road makes one least-squares curve with tangents and reports its
// positional and tangent errors.
TEST(ConsToNurbs, ApproximationRoadReports)
{
    std::unique_ptr<NurbsSurf> cylinder(curve_fixtures::quarterCylinder());
    std::unique_ptr<NurbsSurf> diagonal(segment(Vector(0.05, 0.05, 0), Vector(0.95, 0.9, 0)));
    CCONS cons(diagonal.get(), cylinder.get());
    NurbsSurf *raw = nullptr;
    const std::string out = testsupport::captureStdout([&] { raw = consToNurbs(&cons, 3, 0.01, true); });
    std::unique_ptr<NurbsSurf> c(raw);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(out.rfind("dTol=0.01\n Positional Error:\nn=", 0), 0u) << out;
    EXPECT_NE(out.find("\ntangent statistic = n="), std::string::npos) << out;
}

// The plain interpolation of the facet points, and the closed curve whose duplicate last
// facet point is dropped.
TEST(FacetAndFitCurve, InterpolatesTheFacetPoints)
{
    std::unique_ptr<NurbsSurf> bent(nurbs_test::makeCurve(
        {0, 0, 0, 0, 1, 1, 1, 1}, 3, {Vector(0, 0, 0), Vector(1, 2, 0), Vector(2, -1, 0), Vector(3, 0, 1)}));
    std::unique_ptr<NurbsSurf> plain(facetAndFitCurve(bent.get(), 0.01, 3, false));
    ASSERT_NE(plain, nullptr);
    EXPECT_LT(distance(plain->startPoint(), bent->startPoint()), 1e-7);
    EXPECT_LT(distance(plain->endPoint(), bent->endPoint()), 1e-7);
    std::unique_ptr<NurbsSurf> adapted(facetAndFitCurve(bent.get(), 0.005, 3, true));
    ASSERT_NE(adapted, nullptr);
    EXPECT_LT(largestDeviation(bent.get(), adapted.get(), 500), 0.005);

    std::unique_ptr<NurbsSurf> circle(nurbs_test::makeCircle(2.0));
    std::unique_ptr<NurbsSurf> loop(facetAndFitCurve(circle.get(), 0.01, 3, false));
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->uKnots->endCondition, knots::CyclicEnd);
    EXPECT_LT(largestDeviation(circle.get(), loop.get(), 500), 0.02);

    EXPECT_EQ(facetAndFitCurve(nullptr, 0.01, 3, false), nullptr);
}
