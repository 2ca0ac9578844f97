#include "toolbox/surface_edits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include <algorithm>

#include "containers/vector.h"
#include "nurbs/boundary_curves.h"
#include "nurbs/curve_on_surface.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/nurbs_test_support.h"
#include "support/curve_fixtures.h"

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

namespace {

// A surface on the knot vectors with control point (i, j) at point(i, j) and weight
// weight(i, j).
template <class Point, class Weight>
NurbsSurf *surfaceFrom(const knots &u, const knots &v, Point point, Weight weight)
{
    NurbsSurf *S = new NurbsSurf(&u, &v);
    for (int i = 0; i < S->nuCtrlPts(); ++i)
        for (int j = 0; j < S->nvCtrlPts(); ++j) S->setControlPointWeighted(i, j, point(i, j), weight(i, j));
    return S;
}

}  // namespace

TEST(ReapproximateBoundary, TheSideStaysOnItselfAndNothingElseMoves)
{
    // Each side is refitted onto a conversion of itself and written back: the surface's side
    // is the refit boundary curve, it lies within the tolerance of the side it was (these
    // sides are exactly what they are, nothing for the refit to smooth away), and no other
    // control point moves.  Open and closed, polynomial and rational sides, on all four
    // sides of a patch.
    const double tol = 1e-3;
    const knots u = makeKnots({0, 0, 0, 0, 0.2, 0.4, 0.6, 0.8, 1, 1, 1, 1}, 3);
    const knots cubic(3, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    const knots six(5, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    const knots line(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    const knots quarter(2, 2, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    auto one = [](int, int) { return 1.0; };
    const double r = std::sqrt(0.5);
    const struct {
        const char *what;
        int side;
        std::function<NurbsSurf *()> make;
    } cases[] = {
        {"south side bending in z", uvSouth,
         [&] { return surfaceFrom(u, cubic, [](int i, int j) { return Vector(i, j, j == 0 ? 0.05 * i * i : 0.1 * j); }, one); }},
        {"a curved patch, north", uvNorth,
         [&] { return surfaceFrom(six, six, [](int i, int j) { return Vector(i, j, 0.05 * i * i - 0.04 * j * j + 0.02 * i * j); }, one); }},
        {"a curved patch, west", uvWest,
         [&] { return surfaceFrom(six, six, [](int i, int j) { return Vector(i, j, 0.05 * i * i - 0.04 * j * j + 0.02 * i * j); }, one); }},
        {"a curved patch, east", uvEast,
         [&] { return surfaceFrom(six, six, [](int i, int j) { return Vector(i, j, 0.05 * i * i - 0.04 * j * j + 0.02 * i * j); }, one); }},
        {"a closed south side", uvSouth,
         [&] {
             return surfaceFrom(u, cubic, [](int i, int j) {
                 const double a = 2.0 * M_PI * (i % 7) / 7.0;
                 return Vector((3 + j) * std::cos(a), (2 + j) * std::sin(a), j);
             }, one);
         }},
        {"a rational quarter circle, south", uvSouth,
         [&] {
             return surfaceFrom(quarter, line, [](int i, int j) {
                 return Vector(i == 2 ? 0 : 5, i == 0 ? 0 : 5, j);
             }, [r](int i, int) { return i == 1 ? r : 1.0; });
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<NurbsSurf> S(c.make());
        NurbsSurf before(*S);
        std::unique_ptr<NurbsSurf> oldSide(getBoundaryCurveWithConstraints(S.get(), c.side));
        std::unique_ptr<NurbsSurf> refit(getBoundaryCurveWithConstraints(S.get(), c.side));
        testing::internal::CaptureStdout();
        ASSERT_TRUE(reapproximateCurve(refit.get(), tol, false));
        EXPECT_TRUE(reapproximateBoundary(S.get(), c.side, tol));
        testing::internal::GetCapturedStdout();
        std::unique_ptr<NurbsSurf> side(getBoundaryCurveWithConstraints(S.get(), c.side));
        ASSERT_EQ(side->nuCtrlPts(), refit->nuCtrlPts());
        double moved = 0.0;
        for (int k = 0; k < side->nuCtrlPts(); ++k) {
            EXPECT_LT(norm(vectorDifference(side->controlPointAt(k, 0), refit->controlPointAt(k, 0))), 1e-12) << k;
            moved = std::max(moved, norm(vectorDifference(refit->controlPointAt(k, 0), oldSide->controlPointAt(k, 0))));
        }
        // The refit does move these sides, so a side left as it was would show.
        EXPECT_GT(moved, 1e-9);
        EXPECT_LE(curvefixture::farthestFromCurve(side.get(), oldSide.get()), tol);
        EXPECT_LE(curvefixture::farthestFromCurve(oldSide.get(), side.get()), tol);
        const bool alongU = c.side == uvSouth || c.side == uvNorth;
        const int fixed = c.side == uvSouth || c.side == uvWest ? 0 : (alongU ? S->nvCtrlPts() : S->nuCtrlPts()) - 1;
        for (int i = 0; i < S->nuCtrlPts(); ++i)
            for (int j = 0; j < S->nvCtrlPts(); ++j) {
                if ((alongU ? j : i) == fixed) continue;
                EXPECT_EQ(norm(vectorDifference(S->controlPointAt(i, j), before.controlPointAt(i, j))), 0.0) << i << " " << j;
            }
    }
}

// A side with a corner cannot be re-approximated within a tight tolerance: the surface keeps
// its control net and the call answers false with the curve's one line; so does a side the
// surface does not have.  (It used to answer true after moving the side 24 times the
// tolerance.)
TEST(ReapproximateBoundary, ASideThatCannotBeReapproximatedStaysAndAnswersFalse)
{
    std::unique_ptr<NurbsSurf> corner(curvefixture::kinkedCubic(2.0, 1.0));
    const knots line(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    std::unique_ptr<NurbsSurf> S(surfaceFrom(*corner->uKnots, line, [&](int i, int j) {
        const Vector P = corner->cartesianControlPointValue(i, 0);
        return Vector(P[0], P[1], P[2] + 3.0 * j);
    }, [](int, int) { return 1.0; }));
    NurbsSurf before(*S);
    for (int side : {int(uvSouth), 7}) {
        SCOPED_TRACE(side);
        testing::internal::CaptureStdout();
        const bool ok = reapproximateBoundary(S.get(), side, 2e-6);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(ok);
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        for (int i = 0; i < S->nuCtrlPts(); ++i)
            for (int j = 0; j < S->nvCtrlPts(); ++j)
                EXPECT_EQ(norm(vectorDifference(S->controlPointAt(i, j), before.controlPointAt(i, j))), 0.0) << i << " " << j;
    }
}
