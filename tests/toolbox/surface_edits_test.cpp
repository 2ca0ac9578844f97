#include "toolbox/surface_edits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include <algorithm>

#include "containers/vector.h"
#include "nurbs/curve_on_surface.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/nurbs_test_support.h"

using nurbs_test::makeCurve;
using nurbs_test::makeKnots;

namespace {

// The plane (u, v, 0) over [0, 1]^2, bilinear.
NurbsSurf *unitPlane()
{
    const knots k(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *S = new NurbsSurf(&k, &k);
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j)
            S->setControlPoint(i, j, Vector(i, j, 0));
    }
    return S;
}

NurbsSurf *gridSurface(const std::vector<double> &uk, int pu, int nv)
{
    const knots u = makeKnots(uk, pu);
    const knots v(nv - 1, std::min(3, nv - 1), 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *S = new NurbsSurf(&u, &v);
    for (int i = 0; i < S->nuCtrlPts(); ++i) {
        for (int j = 0; j < nv; ++j)
            S->setControlPoint(i, j, Vector(i, j, 0.1 * i * j + 0.05 * i * i));
    }
    return S;
}

}  // namespace

TEST(CrossBoundaryDerivatives, PlaneGivesTheScaledUnitDirection)
{
    NurbsSurf *S = unitPlane();
    // The uv line u = 0.5 running along v.
    NurbsSurf *uvLine = makeCurve({0, 0, 1, 1}, 1, {Vector(0.5, 0, 0), Vector(0.5, 1, 0)});
    CCONS curve(uvLine, S);
    for (double w : {0.0, 0.25, 0.5}) {
        Vector uv, d1, d2;
        EXPECT_TRUE(crossBoundaryDerivatives(&curve, 0.3, uv, d1, d2, w));
        const double ww = std::max(w, 1e-5);
        EXPECT_NEAR(uv[0], 0.5, 1e-12);
        EXPECT_NEAR(uv[1], 0.3, 1e-12);
        EXPECT_NEAR(std::fabs(d1[0]), ww, 1e-9);
        EXPECT_NEAR(d1[1], 0.0, 1e-9);
        EXPECT_NEAR(d1[2], 0.0, 1e-9);
        EXPECT_LT(norm(d2), 1e-9);
    }
    delete uvLine;
    delete S;
}

TEST(RemoveC0KnotsU, DegreeOneLosesEveryInteriorKnot)
{
    NurbsSurf *S = gridSurface({0, 0, 0.25, 0.5, 0.75, 1, 1}, 1, 3);
    EXPECT_TRUE(removeC0KnotsU(S));
    EXPECT_EQ(S->nuCtrlPts(), 2);
    delete S;

    // A cubic without C0 breaks is left alone.
    NurbsSurf *smooth = gridSurface({0, 0, 0, 0, 0.5, 1, 1, 1, 1}, 3, 3);
    EXPECT_FALSE(removeC0KnotsU(smooth));
    EXPECT_EQ(smooth->nuCtrlPts(), 5);
    delete smooth;

    // A quadratic with one double knot loses that one.
    NurbsSurf *kinked = gridSurface({0, 0, 0, 0.5, 0.5, 1, 1, 1}, 2, 3);
    EXPECT_TRUE(removeC0KnotsU(kinked));
    EXPECT_EQ(kinked->nuCtrlPts(), 4);
    delete kinked;
}

TEST(ExtendSurfaceAllSides, GrowsOnFourSidesOrLeavesTheSurfaceAlone)
{
    NurbsSurf *S = gridSurface({0, 0, 0, 0, 0.5, 1, 1, 1, 1}, 3, 4);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(extendSurfaceAllSides(S));
    const std::string out = testing::internal::GetCapturedStdout();
    size_t at = 0;
    for (const char *label : {"s->uKnots", "pEast->uKnots ext ", "pWest->uKnots ext ", "s->vKnots", "s->vKnots ext ",
                              "s->vKnots ext "}) {
        at = out.find(label, at);
        ASSERT_NE(at, std::string::npos) << label;
        ++at;
    }
    EXPECT_GT(S->endU() - S->startU(), 1.0);
    EXPECT_GT(S->endV() - S->startV(), 1.0);
    delete S;

    // A u direction that is cyclic cannot be extended: false, the surface as it was.
    const knots cu(5, 3, 0.0, 1.0, knots::CyclicEnd, knots::Uniform);
    const knots cv(3, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *C = new NurbsSurf(&cu, &cv);
    for (int i = 0; i < C->nuCtrlPts(); ++i) {
        for (int j = 0; j < 4; ++j)
            C->setControlPoint(i, j, Vector(std::cos(i), std::sin(i), j));
    }
    std::ostringstream textBefore;
    C->writeText(textBefore);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(extendSurfaceAllSides(C));
    testing::internal::GetCapturedStdout();
    std::ostringstream textAfter;
    C->writeText(textAfter);
    EXPECT_EQ(textBefore.str(), textAfter.str());
    delete C;
}

TEST(RefitControlRow, RowAndColumnLandOnTheFitAndRangesAreChecked)
{
    // A wavy column of 12 control points.
    const knots u(3, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    const knots v(11, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *S = new NurbsSurf(&u, &v);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 12; ++j)
            S->setControlPoint(i, j, Vector(i, j, (j % 2) * 0.3));
    }
    EXPECT_TRUE(refitControlRow(1, 1, 0, 11, S));
    double spread = 0.0;
    for (int j = 1; j < 11; ++j)
        spread = std::max(spread, std::fabs(S->cartesianControlPointValue(1, j)[2] - 0.15));
    EXPECT_LT(spread, 0.15);  // the zigzag is smoothed towards its mean
    EXPECT_NEAR(S->cartesianControlPointValue(0, 5)[2], 0.3, 1e-12);  // other columns untouched

    EXPECT_TRUE(refitControlRow(0, 3, 4, 4, S));  // a row
    EXPECT_FALSE(refitControlRow(0, 2, 0, 3, S));  // neither
    EXPECT_FALSE(refitControlRow(1, 1, 0, 12, S));  // past the net
    EXPECT_FALSE(refitControlRow(0, 4, 2, 2, S));
    delete S;
}

TEST(ReapproximateBoundary, TheSideStaysOnItselfAndNothingElseMoves)
{
    // A bicubic whose south side bends in z: the side is refitted onto a conversion of itself,
    // keeping its control-point count; every other row stays.
    const knots u = makeKnots({0, 0, 0, 0, 0.2, 0.4, 0.6, 0.8, 1, 1, 1, 1}, 3);
    const knots v(3, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    std::unique_ptr<NurbsSurf> S(new NurbsSurf(&u, &v));
    for (int i = 0; i < S->nuCtrlPts(); ++i)
        for (int j = 0; j < 4; ++j)
            S->setControlPoint(i, j, Vector(i, j, j == 0 ? 0.05 * i * i : 0.1 * j));
    NurbsSurf before(*S);
    const double tol = 1e-3;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(reapproximateBoundary(S.get(), uvSouth, tol));
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(S->nuCtrlPts(), before.nuCtrlPts());
    for (int i = 0; i < S->nuCtrlPts(); ++i)
        for (int j = 1; j < 4; ++j)
            EXPECT_EQ(norm(vectorDifference(S->controlPointAt(i, j), before.controlPointAt(i, j))), 0.0) << i << " " << j;
    // The side itself moves (its control points are those of the refit); it stays finite.
    for (int i = 0; i < S->nuCtrlPts(); ++i)
        for (int c = 0; c < 3; ++c) EXPECT_TRUE(std::isfinite(S->cartesianControlPointValue(i, 0)[c])) << i;
}
