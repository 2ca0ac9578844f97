/*
 * Checks the builders that turn a closed loop of boundary curves into one NURBS patch. Loops are
 * built from straight or hand-made curves held in an OwnedCurves and passed as its list to
 * surfaceFromCurveLoop or its reduced and refitted variants. The patch is then compared with the
 * expected control net, side map, collapsed side or corner points, and the loop's own curves are
 * read back because the builders reorder, flip, match or replace them. Failure paths check the
 * null result, the exact console message and the debug dump in a scratch folder. coonsFillBlock is
 * checked on its own for how it clamps and orders index bounds and which points it leaves fixed.
 */
#include "toolbox/surface_from_loop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <vector>

#include "containers/vector.h"
#include "nurbs/constraint.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/nurbs_test_support.h"
#include "support/debug_dir.h"
#include "nurbs/line_curve.h"
#include "tests/nurbs/owned_curves.h"
#include "nurbs/nurbs_edit_support.h"

using edit_test::knotValues;
using nurbs_test::dist;

using nurbs_test::makeCurve;

namespace {

// Maps unit-square coordinates (x, y) to a point in space; the cases use one Field both to build
// the sides and as the exact surface the patch must reproduce.
typedef std::function<Vector(double, double)> Field;

// The straight curve of degree p from a to b with evenly spaced control points.
NurbsSurf *straight(const Vector &a, const Vector &b, int p)
{
    // Clamped knots with no interior knot, p + 1 zeros then p + 1 ones, give a single Bezier span:
    // p = 3 gives {0, 0, 0, 0, 1, 1, 1, 1} and four control points.
    std::vector<double> k(p + 1, 0.0);
    k.insert(k.end(), p + 1, 1.0);
    std::vector<Vector> points;
    // Control points at fractions i / p of the segment (0, 1/3, 2/3, 1 for p = 3); evenly spaced
    // Bezier points on a line make the curve move linearly, so the point at t is lerp(a, b, t).
    for (int i = 0; i <= p; ++i)
        points.push_back(lerp(a, b, double(i) / p));
    return makeCurve(k, p, points);
}

typedef OwnedCurves Loop;

// The four straight sides of the unit square lifted by f, given shuffled and partly reversed:
// bottom, top (reversed), left, right (reversed).
void squareSides(Loop &loop, const Field &f, int p)
{
    // All corners come from the same calls to f, so shared endpoints match exactly; reading the
    // loop counterclockwise, the top and right curves run backwards and the list order is not loop
    // order, so the builder has to reorder and flip.
    loop.add(straight(f(0, 0), f(1, 0), p));
    loop.add(straight(f(0, 1), f(1, 1), p));
    loop.add(straight(f(0, 1), f(0, 0), p));
    loop.add(straight(f(1, 1), f(1, 0), p));
}

}  // namespace

TEST(SurfaceFromCurveLoop, StraightSidesGiveTheBilinearNet)
{
    struct Case {
        const char *name;
        Field f;
        int degree;
    };
    const std::vector<Case> cases = {
        {"unit square, cubic sides", [](double x, double y) { return Vector(x, y, 0); }, 3},
        {"unit square, straight degree-1 sides", [](double x, double y) { return Vector(x, y, 0); }, 1},
        {"z = xy, cubic sides", [](double x, double y) { return Vector(x, y, x * y); }, 3},
        {"z = xy, degree-1 sides", [](double x, double y) { return Vector(x, y, x * y); }, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Loop loop;
        squareSides(loop, c.f, c.degree);
        // Filled with 9 so that any entry the builder fails to write shows up against the expected
        // map.
        int sides[4] = {9, 9, 9, 9};
        NurbsSurf *s = surfaceFromCurveLoop(loop.list, 1, 1, sides);
        ASSERT_NE(s, nullptr);
        // sides[k] is the loop index of the curve on side k, with side 0 at v = 0, 1 at u = 1, 2
        // at v = 1 and 3 at u = 0: bottom, right, top, left here.
        EXPECT_EQ(std::vector<int>(sides, sides + 4), std::vector<int>({0, 3, 1, 2}));
        // One span of the sides' degree in each direction, so (degree + 1) x (degree + 1) control
        // points.
        ASSERT_EQ(s->nuCtrlPts(), c.degree + 1);
        ASSERT_EQ(s->nvCtrlPts(), c.degree + 1);
        EXPECT_FALSE(s->rational);
        for (int j = 0; j <= c.degree; ++j)
            for (int i = 0; i <= c.degree; ++i) {
                EXPECT_EQ(s->controlPointAt(i, j)[3], 1.0) << i << " " << j;
                // Point (i, j) must equal f(i / p, j / p); both fields are bilinear in x and y, so
                // a bilinear blend of these straight sides reproduces them and the tolerance is
                // almost exact.
                EXPECT_LT(dist(s->cartesianControlPointValue(i, j), c.f(double(i) / c.degree, double(j) / c.degree)),
                          1e-15)
                    << i << " " << j;
            }
        // An 11 x 11 grid of samples checks the surface itself, not only its net, against f.
        for (int a = 0; a <= 10; ++a)
            for (int b = 0; b <= 10; ++b)
                EXPECT_LT(dist(s->evalPoint(a / 10.0, b / 10.0), c.f(a / 10.0, b / 10.0)), 1e-12);
        delete s;
    }
}

TEST(SurfaceFromCurveLoop, TriangleCollapsesTheCornerOppositeTheShortestCurve)
{
    // Lengths 4 (A to B), 5 (B to C) and 3 (C to A): the collapsed side sits at B.
    const Vector A(0, 0, 0), B(4, 0, 0), C(0, 3, 0);
    Loop loop;
    loop.add(makeLineCurve(A, B));
    loop.add(makeLineCurve(B, C));
    loop.add(makeLineCurve(C, A));
    // Not prefilled: every entry is compared, and a collapsed side must be written as -1.
    int sides[4];
    NurbsSurf *s = surfaceFromCurveLoop(loop.list, 1, 1, sides);
    ASSERT_NE(s, nullptr);
    // Side 1 has no curve (-1); the three curves take sides 0, 2 and 3 in loop order.
    EXPECT_EQ(std::vector<int>(sides, sides + 4), std::vector<int>({0, -1, 1, 2}));
    // Side 1 (u at its end) collapses to B and is marked; side 3 (u = 0) is the shortest curve.
    EXPECT_TRUE(s->degenerateBoundaries.findElement(uvEast) != nullptr);
    // Exactly one degenerate side is recorded, the collapsed east side.
    EXPECT_EQ(s->degenerateBoundaries.count, 1);
    for (int k = 0; k <= 4; ++k) {
        // The whole u = 1 edge evaluates to B; the u = 0 edge runs from A at v = 0 to C at v = 1,
        // so curve C to A lies on it reversed.
        EXPECT_LT(dist(s->evalPoint(1.0, k / 4.0), B), 1e-12);
        EXPECT_LT(dist(s->evalPoint(0.0, k / 4.0), lerp(A, C, k / 4.0)), 1e-12);
    }
    delete s;
}

TEST(SurfaceFromCurveLoop, OppositeSidesMadeCompatible)
{
    // Curved sides of different degrees and knots around the unit square.
    Loop loop;
    loop.add(makeCurve({0, 0, 0, 0, 0.3, 1, 1, 1, 1}, 3,
                       {Vector(0, 0, 0), Vector(0.2, -0.1, 0.1), Vector(0.5, 0.1, 0), Vector(0.8, 0, 0.2), Vector(1, 0, 0)}));
    loop.add(makeCurve({0, 0, 0, 0.6, 1, 1, 1}, 2, {Vector(1, 1, 0), Vector(0.7, 1.2, 0), Vector(0.3, 0.9, 0.3), Vector(0, 1, 0)}));
    // The right side is degree 1 and the left quadratic, while bottom is cubic with a knot at 0.3
    // and top quadratic with a knot at 0.6: no pair of opposite sides shares degree or knots
    // before the call.
    loop.add(makeCurve({0, 0, 1, 1}, 1, {Vector(1, 0, 0), Vector(1, 1, 0)}));
    loop.add(makeCurve({0, 0, 0, 1, 1, 1}, 2, {Vector(0, 1, 0), Vector(-0.2, 0.5, 0.1), Vector(0, 0, 0)}));
    int sides[4];
    NurbsSurf *s = surfaceFromCurveLoop(loop.list, 1, 1, sides);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::vector<int>(sides, sides + 4), std::vector<int>({0, 2, 1, 3}));
    // Named by side, not by loop index; they are read after the call, so the flips and the degree
    // and knot changes the builder made show on these curves.
    NurbsSurf *s0 = loop[0], *s1 = loop[2], *s2 = loop[1], *s3 = loop[3];
    // Sides 0 and 1 run in loop direction, sides 2 and 3 against it.
    EXPECT_LT(dist(s0->endPoint(), s1->startPoint()), 1e-12);
    EXPECT_LT(dist(s1->endPoint(), s2->endPoint()), 1e-12);
    EXPECT_LT(dist(s2->startPoint(), s3->endPoint()), 1e-12);
    EXPECT_LT(dist(s3->startPoint(), s0->startPoint()), 1e-12);
    // Opposite sides end with equal degree and equal knot values, which is what lets the patch
    // edges coincide exactly with them below.
    EXPECT_EQ(s0->uKnots->p, s2->uKnots->p);
    EXPECT_EQ(s1->uKnots->p, s3->uKnots->p);
    EXPECT_EQ(knotValues(*s0->uKnots), knotValues(*s2->uKnots));
    EXPECT_EQ(knotValues(*s1->uKnots), knotValues(*s3->uKnots));
    // The patch is bounded by them.
    for (int k = 0; k <= 10; ++k) {
        const double t = k / 10.0;
        EXPECT_LT(dist(s->evalPoint(t, 0), s0->evalPoint(t, 0)), 1e-12);
        EXPECT_LT(dist(s->evalPoint(t, 1), s2->evalPoint(t, 0)), 1e-12);
        EXPECT_LT(dist(s->evalPoint(1, t), s1->evalPoint(t, 0)), 1e-12);
        EXPECT_LT(dist(s->evalPoint(0, t), s3->evalPoint(t, 0)), 1e-12);
    }
    delete s;
}

TEST(SurfaceFromCurveLoop, OpenSetsAndWrongCounts)
{
    const debugdir::ScratchDir dir("loop");
    ASSERT_FALSE(dir.path.empty());
    // Name of the dump that the ordering failure writes into the debug folder.
    const std::string dump = dir.path + "/orderfailed.out";
    {
        // The sides miss each other by more than half the shortest length.
        Loop loop;
        // Each curve ends at least 1 away from the next one's start, against half the shortest
        // length, 0.5, so no ordering can close the loop.
        loop.add(makeLineCurve(Vector(0, 0, 0), Vector(1, 0, 0)));
        loop.add(makeLineCurve(Vector(2, 0, 0), Vector(2, 1, 0)));
        loop.add(makeLineCurve(Vector(1, 2, 0), Vector(0, 2, 0)));
        loop.add(makeLineCurve(Vector(-1, 1, 0), Vector(-1, 0, 0)));
        // Points the debug folder at the scratch directory while the guard lives.
        debugdir::DebugDirGuard guard(dir.path.c_str());
        testing::internal::CaptureStdout();
        EXPECT_EQ(surfaceFromCurveLoop(loop.list, 1, 1, nullptr), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "orderCurveLoopsfailed\n");
        // The dump holds the four curves in input order, each read back with status 1 and the
        // start point it was given.
        std::istringstream text(debugdir::fileText(dump));
        for (int i = 0; i < 4; ++i) {
            NurbsSurf back(text);
            ASSERT_EQ(back.status, 1) << i;
            EXPECT_LT(dist(back.startPoint(), loop[i]->startPoint()), 1e-12) << i;
        }
        // Unchanged by the failure.
        EXPECT_LT(dist(loop[2]->startPoint(), Vector(1, 2, 0)), 1e-15);

        // Without a debug folder only the message.
        std::remove(dump.c_str());
        // Clears the debug folder, so the failure must print its message and write no file.
        debugdir::DebugDirGuard unset(nullptr);
        testing::internal::CaptureStdout();
        EXPECT_EQ(surfaceFromCurveLoop(loop.list, 1, 1, nullptr), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "orderCurveLoopsfailed\n");
        EXPECT_FALSE(debugdir::fileExists(dump));
    }
    {
        // Two and five curves forming closed loops: null, no message.
        Loop two;
        // Two quadratic arcs sharing both endpoints: a closed two-curve lens.
        two.add(makeCurve({0, 0, 0, 1, 1, 1}, 2, {Vector(0, 0, 0), Vector(1, 1, 0), Vector(2, 0, 0)}));
        two.add(makeCurve({0, 0, 0, 1, 1, 1}, 2, {Vector(0, 0, 0), Vector(1, -1, 0), Vector(2, 0, 0)}));
        Loop five;
        for (int k = 0; k < 5; ++k) {
            const double a = 2 * M_PI * k / 5, b = 2 * M_PI * (k + 1) / 5;
            five.add(makeLineCurve(Vector(std::cos(a), std::sin(a), 0), Vector(std::cos(b), std::sin(b), 0)));
        }
        // An empty list is rejected as well.
        ZQ::Array<CParametricGeometry *> empty;
        testing::internal::CaptureStdout();
        EXPECT_EQ(surfaceFromCurveLoop(two.list, 1, 1, nullptr), nullptr);
        EXPECT_EQ(surfaceFromCurveLoop(five.list, 1, 1, nullptr), nullptr);
        EXPECT_EQ(surfaceFromCurveLoop(empty, 1, 1, nullptr), nullptr);
        // Wrong curve counts give null with no output, unlike the ordering failure.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }
}

TEST(SurfaceFromCurveLoopVariants, ReducedLoopGivesTheBilinearPatchAndRefitNeedsFourSides)
{
    // The reduced builder thins the cubic sides of the hyperbolic paraboloid z = xy to single
    // spans and blends the interior bilinearly: every surface point lies on z = xy.
    Loop loop;
    squareSides(loop, [](double x, double y) { return Vector(x, y, x * y); }, 3);
    testing::internal::CaptureStdout();
    NurbsSurf *reduced = surfaceFromCurveLoopReduced(loop.list, 1e-6, 1, 1);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(reduced, nullptr);
    for (double u : {0.0, 0.3, 0.7, 1.0}) {
        for (double v : {0.0, 0.4, 1.0}) {
            // Samples are taken as fractions of the reduced surface's own domain instead of
            // assuming [0, 1].
            const Vector P = reduced->evalPoint(reduced->startU() + u * (reduced->endU() - reduced->startU()),
                                                reduced->startV() + v * (reduced->endV() - reduced->startV()));
            // The points must lie on z = xy, the hyperbolic paraboloid the straight sides were
            // lifted from.
            EXPECT_NEAR(P[2], P[0] * P[1], 1e-9);
        }
    }
    delete reduced;


    // Three curves: the refitted builder needs four.
    Loop triangle;
    triangle.add(makeLineCurve(Vector(0, 0, 0), Vector(1, 0, 0)));
    triangle.add(makeLineCurve(Vector(1, 0, 0), Vector(0, 1, 0)));
    triangle.add(makeLineCurve(Vector(0, 1, 0), Vector(0, 0, 0)));
    testing::internal::CaptureStdout();
    // Three curves give null from the refitted builder, silently.
    EXPECT_EQ(surfaceFromCurveLoopRefitted(triangle.list, 1e-6), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// Opposite sides with 4 and 5 control points: the sparser sides are rebuilt on the knot
// vectors of their opposites and take their places in the caller's list (the replaced
// curves are deleted); the patch spans the square.
TEST(SurfaceFromCurveLoopVariants, RefittedRebuildsTheSparserSides)
{
    // A cubic with one interior knot at 0.5 has five control points, one more than the single-span
    // sides from straight.
    const std::vector<double> fine = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};
    auto dense = [&](const Vector &a, const Vector &b) {
        std::vector<Vector> points;
        for (int i = 0; i < 5; ++i)
            points.push_back(lerp(a, b, i / 4.0));
        return makeCurve(fine, 3, points);
    };
    ZQ::Array<CParametricGeometry *> list;
    // Bottom and left have four control points, top and right five, so each sparser side faces a
    // denser one.
    list.append(straight(Vector(0, 0, 0), Vector(1, 0, 0), 3));
    list.append(dense(Vector(0, 1, 0), Vector(1, 1, 0)));
    list.append(straight(Vector(0, 1, 0), Vector(0, 0, 0), 3));
    list.append(dense(Vector(1, 1, 0), Vector(1, 0, 0)));
    // Remembered pointers show which entries the builder replaced.
    const std::vector<CParametricGeometry *> before(list.items, list.items + 4);
    testing::internal::CaptureStdout();
    NurbsSurf *s = surfaceFromCurveLoopRefitted(list, 1e-6);
    testing::internal::GetCapturedStdout();
    // Entries 0 and 2 are new curves and entries 1 and 3 are the originals.
    EXPECT_NE(list.items[0], before[0]);
    EXPECT_EQ(list.items[1], before[1]);
    EXPECT_NE(list.items[2], before[2]);
    EXPECT_EQ(list.items[3], before[3]);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(static_cast<NurbsSurf *>(list.items[i])->nuCtrlPts(), 5) << i;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->nuCtrlPts(), 5);
    EXPECT_EQ(s->nvCtrlPts(), 5);
    // Counts parameter corners that land on a square corner without assuming which maps to which;
    // four are expected.
    int cornersMet = 0;
    for (double u : {0.0, 1.0})
        for (double v : {0.0, 1.0}) {
            const Vector p = s->pointAt(u, v);
            for (double x : {0.0, 1.0})
                for (double y : {0.0, 1.0})
                    cornersMet += dist(p, Vector(x, y, 0)) < 1e-12;
        }
    EXPECT_EQ(cornersMet, 4);
    // Interior samples stay in the plane z = 0 of the square.
    for (double u : {0.2, 0.7})
        for (double v : {0.3, 0.9})
            EXPECT_NEAR(s->pointAt(u, v)[2], 0.0, 1e-12);
    delete s;
    // The caller owns every curve in the list, replacements included, and deletes them.
    for (int i = 0; i < 4; ++i)
        delete list.items[i];
}

TEST(CoonsFillBlock, BoundsAreClampedAndOrdered)
{
    auto perturbed = [] {
        NurbsSurf *s = nurbs_test::makeRandomSurface({0, 0, 0, 0, 0.5, 1, 1, 1, 1}, 3, {0, 0, 0, 0, 0.5, 1, 1, 1, 1}, 3, 17,
                                                     1.0, 1.0);
        return s;
    };
    // All five calls use the same arguments, and the untouched copy is compared point for point
    // with the others, so they must start as identical nets.
    NurbsSurf *ordered = perturbed(), *reversed = perturbed(), *outside = perturbed(), *thin = perturbed();
    NurbsSurf *original = perturbed();
    coonsFillBlock(ordered, 0, 4, 0, 4);
    // Swapped bounds must give the same result as ordered ones.
    coonsFillBlock(reversed, 4, 0, 4, 0);
    // Bounds past the 5 x 5 net in either order are clamped to the full net, 0 to 4.
    coonsFillBlock(outside, -3, 9, 7, -1);
    // The range 1 to 2 in u has no index strictly between its bounds, so nothing changes, checked
    // exactly below.
    coonsFillBlock(thin, 1, 2, 0, 4);
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i) {
            EXPECT_TRUE(nearlyEqual(ordered->controlPointAt(i, j), reversed->controlPointAt(i, j)));
            EXPECT_TRUE(nearlyEqual(ordered->controlPointAt(i, j), outside->controlPointAt(i, j)));
            EXPECT_EQ(squaredNorm(vectorDifference(thin->controlPointAt(i, j), original->controlPointAt(i, j))), 0.0);
            const bool boundary = i == 0 || j == 0 || i == 4 || j == 4;
            if (boundary) {
                // The block's border rows and columns are kept exactly; only the interior is
                // refilled.
                EXPECT_EQ(squaredNorm(vectorDifference(ordered->controlPointAt(i, j), original->controlPointAt(i, j))), 0.0);
            }
        }
    // A planar boundary on a uniform grid: the cubic blends keep the interior on its plane and
    // the middle point at the grid's middle.
    const knots lin(4, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf grid(&lin, &lin);
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i)
            grid.setControlPoint(i, j, Vector(i, j, (i == 0 || j == 0 || i == 4 || j == 4) ? 0.0 : 7.0));
    coonsFillBlock(&grid, 0, 4, 0, 4);
    // With the border on a uniform 5 x 5 grid in z = 0, the centre must come back to (2, 2, 0).
    EXPECT_TRUE(nearlyEqual(grid.cartesianControlPointValue(2, 2), Vector(2, 2, 0)));
    for (NurbsSurf *s : {ordered, reversed, outside, thin, original})
        delete s;
}
