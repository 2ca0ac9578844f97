// Cutting trimmed faces: crossing parameters, the parts of a curve inside a face, the cut of a
// face by a chain of curves and by one curve.

#include <gtest/gtest.h>

#include <cmath>

#include "nurbs/line_curve.h"
#include "nurbs/nurbs_surf.h"
#include "toolbox/topology.h"
#include "face_fixtures.h"

using face_test::makeParameterPlane;
using face_test::squareLoop;
using face_test::uvSegment;

namespace {

// Shoelace area of a loop's uv polygon: positive counter-clockwise.
double signedArea(CLoop &loop)
{
    CVertexList polygon;
    loop.appendUVPolygon(polygon);
    // Sums the cross products of consecutive vertices. A counter-clockwise unit square gives a = 2
    // and an area of 1.
    double a = 0.0;
    for (int i = 0; i < polygon.count(); ++i) {
        const CVertex<double, 3> &p = *polygon.vertex(i), &q = *polygon.vertex(i + 1);
        a += p[0] * q[1] - q[0] * p[1];
    }
    return 0.5 * a;
}

// The area of a face: its outer loop less its holes.
double faceArea(CFace &face)
{
    // Hole loops have negative signed area, so adding them subtracts the holes.
    double a = 0.0;
    for (int i = 0; i < face.loops.count; ++i)
        a += signedArea(*face.loops[i]);
    return a;
}

// A unit-square face on the plane whose points are their parameters, with an optional square
// hole [h0, h1]^2.
CFace *unitFace(double h0 = -1.0, double h1 = -1.0)
{
    CFace *face = new CFace(makeParameterPlane(0, 1, 0, 1));
    // The default of −1 means the face has no hole.
    if (h0 >= 0.0)
        face->addInnerLoop(squareLoop(face->baseSurface, h0, h0, h1, h1));
    return face;
}

}  // namespace

TEST(InsideIntervals, LineAcrossAndLineInside)
{
    CFace *face = unitFace();
    // (-0.5, 0.25) + t (2, 0.5): enters at t = 0.25 (u = 0), leaves at t = 0.75 (u = 1).
    CParCurve *across = uvSegment(face->baseSurface, -0.5, 0.25, 1.5, 0.75);
    ZQ::List<Interval> out;
    // The intervals are ranges of the curve's own parameter that lie inside the face.
    ASSERT_TRUE(face->insideIntervals(across, out));
    ASSERT_EQ(out.count, 1);
    EXPECT_NEAR(out[0].lo, 0.25, 1e-6);
    EXPECT_NEAR(out[0].hi, 0.75, 1e-6);

    CParCurve *inside = uvSegment(face->baseSurface, 0.2, 0.2, 0.8, 0.3);
    ASSERT_TRUE(face->insideIntervals(inside, out));
    ASSERT_EQ(out.count, 1);
    // A curve lying wholly inside comes back as its full domain [0, 1].
    EXPECT_DOUBLE_EQ(out[0].lo, 0.0);
    EXPECT_DOUBLE_EQ(out[0].hi, 1.0);

    CParCurve *outside = uvSegment(face->baseSurface, 1.2, 0.2, 1.8, 0.3);
    // No overlap returns false, and the list is still emptied before the call ends.
    EXPECT_FALSE(face->insideIntervals(outside, out));
    EXPECT_EQ(out.count, 0);

    CFace bare(makeParameterPlane(0, 1, 0, 1), nullptr);
    out.append(Interval(3.0, 4.0));
    // A face built with no loop, or a null curve, returns false and leaves the list untouched.
    EXPECT_FALSE(bare.insideIntervals(inside, out));
    EXPECT_FALSE(face->insideIntervals(nullptr, out));
    EXPECT_EQ(out.count, 1);  // untouched
    delete across;
    delete inside;
    delete outside;
    delete face;
}

TEST(InsideIntervals, HoleSplitsTheInterval)
{
    CFace *face = unitFace(0.4, 0.6);
    // The segment runs u = 0.1 + 0.8t, so the hole edges u = 0.4 and u = 0.6 fall at t = 0.375 and
    // t = 0.625.
    CParCurve *across = uvSegment(face->baseSurface, 0.1, 0.5, 0.9, 0.5);  // through the hole
    ZQ::List<Interval> out;
    ASSERT_TRUE(face->insideIntervals(across, out));
    ASSERT_EQ(out.count, 2);
    EXPECT_NEAR(out[0].lo, 0.0, 1e-12);
    EXPECT_NEAR(out[0].hi, 0.375, 1e-6);
    EXPECT_NEAR(out[1].lo, 0.625, 1e-6);
    EXPECT_NEAR(out[1].hi, 1.0, 1e-12);
    delete across;
    delete face;
}

TEST(CollectIntersections, EachCrossingOncePerCurve)
{
    NurbsSurf *plane = makeParameterPlane(0, 1, 0, 1);
    CLoop loop;
    loop.curves.append(uvSegment(plane, 0.0, 0.5, 1.0, 0.5));
    CParCurve *other = uvSegment(plane, 0.25, 0.0, 0.25, 1.0);
    CConsParameterTable table;
    double gap = -1.0;
    // The crossing is stored once under each curve's own parameter: 0.5 along the vertical curve
    // and 0.25 along the loop curve.
    EXPECT_TRUE(loop.collectIntersections(other, table, gap, false));
    // Repeating the call adds no duplicates, because the parameters are kept in sets.
    EXPECT_TRUE(loop.collectIntersections(other, table, gap, false));  // again: nothing doubles
    EXPECT_GE(gap, 1e-6);
    const ZQ::Set<double> &mine = parametersOf(table, other);
    ASSERT_EQ(mine.count, 1);
    EXPECT_NEAR(*mine[0], 0.5, 1e-6);
    const ZQ::Set<double> &theirs = parametersOf(table, loop.curves[0]);
    ASSERT_EQ(theirs.count, 3);  // crossing and domain ends, ascending
    EXPECT_DOUBLE_EQ(*theirs[0], 0.0);
    EXPECT_NEAR(*theirs[1], 0.25, 1e-6);
    EXPECT_DOUBLE_EQ(*theirs[2], 1.0);
    // The table holds one entry per curve that has recorded parameters.
    EXPECT_EQ(table.count, 2);

    CParCurve *apart = uvSegment(plane, 0.0, 0.7, 1.0, 0.9);
    CConsParameterTable second;
    // A curve that never meets the loop returns false and leaves gap at 1e-6.
    EXPECT_FALSE(loop.collectIntersections(apart, second, gap, true));
    EXPECT_NEAR(gap, 1e-6, 1e-12);
    EXPECT_EQ(parametersOf(second, loop.curves[0]).count, 2);  // the ends only, with addEnds
    delete other;
    delete apart;
    delete plane;
}

TEST(SplitByCurves, LineAcrossASquareGivesTwoFaces)
{
    // The same line as one curve and as a chain of two whose members are given out of order:
    // it runs at v = 0.375 + 0.15 u over the square, 0.45 below it, 0.55 above.
    for (int members : {1, 2}) {
        CFace *face = unitFace();
        ZQ::List<CParCurve *> cuts;
        if (members == 1) {
            // A single segment whose ends lie outside the square on both sides.
            cuts.append(uvSegment(face->baseSurface, -0.5, 0.3, 1.5, 0.6));
        } else {
            // The second piece is listed before the first, so the chain has to be put in order by
            // the call.
            cuts.append(uvSegment(face->baseSurface, 1.5, 0.6, 0.5, 0.45));
            cuts.append(uvSegment(face->baseSurface, -0.5, 0.3, 0.5, 0.45));
        }
        ZQ::List<CParametricGeometry *> curves;
        for (int i = 0; i < cuts.count; ++i)
            curves.append(cuts[i]);
        curves.append(nullptr);  // skipped
        ZQ::List<CFace *> out;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(face->splitByCurves(curves, out));
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(out.count, 2) << members;
        double total = 0.0;
        for (int i = 0; i < out.count; ++i) {
            ASSERT_EQ(out[i]->loops.count, 1);
            CVertexList polygon;
            out[i]->loops[0]->appendUVPolygon(polygon);
            EXPECT_EQ(polygon.convexity(), -1);
            // Each new piece gets its own base surface rather than sharing the original.
            EXPECT_NE(out[i]->baseSurface, face->baseSurface);
            const double a = signedArea(*out[i]->loops[0]);
            EXPECT_GT(a, 0.0);
            total += a;
        }
        EXPECT_NEAR(total, 1.0, 1e-6) << members;
        // The smaller piece is the part below the line: its mean height (0.375 + 0.525)/2 = 0.45
        // over unit width.
        EXPECT_NEAR(std::min(faceArea(*out[0]), faceArea(*out[1])), 0.45, 1e-6) << members;
        EXPECT_EQ(face->loops.count, 1);  // the cut face keeps its loops
        EXPECT_EQ(face->loops[0]->numCurves(), 4);
        out.deleteAll();
        cuts.deleteAll();
        delete face;
    }
}

TEST(SplitByCurves, HoleTheCutMissesStaysInItsPiece)
{
    CFace *face = unitFace(0.6, 0.8);
    // The cut at v = 0.3 misses the hole [0.6, 0.8]², which therefore stays with the upper piece.
    CParCurve *cut = uvSegment(face->baseSurface, -0.5, 0.3, 1.5, 0.3);
    ZQ::List<CParametricGeometry *> curves;
    curves.append(cut);
    ZQ::List<CFace *> out;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(face->splitByCurves(curves, out));
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(out.count, 2);
    CFace *upper = faceArea(*out[0]) > 0.5 ? out[0] : out[1];
    CFace *lower = upper == out[0] ? out[1] : out[0];
    ASSERT_EQ(upper->loops.count, 2);
    EXPECT_EQ(lower->loops.count, 1);
    // The upper piece is 0.7 minus the 0.2² hole; the lower piece is 0.3.
    EXPECT_NEAR(faceArea(*upper), 0.7 - 0.04, 1e-6);
    EXPECT_NEAR(faceArea(*lower), 0.3, 1e-6);
    EXPECT_FALSE(upper->isInterior(0.7, 0.7));
    EXPECT_TRUE(upper->isInterior(0.5, 0.5));
    out.deleteAll();
    delete cut;
    delete face;
}

TEST(SplitByCurves, FaceWithoutLoopsAndOutAlreadyFilled)
{
    CFace bare(makeParameterPlane(0, 1, 0, 1), nullptr);
    ZQ::List<CParametricGeometry *> curves;
    ZQ::List<CFace *> out;
    // A face without loops cannot be split, even with no curves given.
    EXPECT_FALSE(bare.splitByCurves(curves, out));

    CFace *face = unitFace();
    CParCurve *outside = uvSegment(face->baseSurface, 2.0, 0.0, 3.0, 1.0);
    curves.append(outside);
    out.append(nullptr);  // a face the caller had: counts for the answer
    testing::internal::CaptureStdout();
    EXPECT_TRUE(face->splitByCurves(curves, out));
    testing::internal::GetCapturedStdout();
    // Index 0 is the caller's null entry, so only the pieces appended after it are deleted.
    for (int i = 1; i < out.count; ++i)
        delete out[i];
    delete outside;
    delete face;
}

TEST(CutByCurve, OpenLineDividesTheFace)
{
    CFace *face = unitFace(0.6, 0.8);
    NurbsSurf *line = makeLineCurve(Vector(-0.5, 0.3, 0.0), Vector(1.5, 0.3, 0.0));
    testing::internal::CaptureStdout();
    // The 3D line serves as a uv curve because the plane's points equal their parameters. One
    // piece stays in face and the other is returned.
    CFace *other = face->cutByCurve(line);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(other, nullptr);
    ASSERT_GE(face->loops.count, 1);
    ASSERT_EQ(other->loops.count + face->loops.count, 3);  // two outer loops and the hole
    EXPECT_NEAR(faceArea(*face) + faceArea(*other), 1.0 - 0.04, 1e-6);
    // The hole lands in whichever piece lies above the cut: 0.7 − 0.04 = 0.66.
    CFace *withHole = face->loops.count == 2 ? face : other;
    EXPECT_NEAR(faceArea(*withHole), 0.66, 1e-6);
    EXPECT_FALSE(withHole->isInterior(0.7, 0.7));
    EXPECT_NE(other->baseSurface, face->baseSurface);
    delete other;
    delete line;
    delete face;
}

TEST(CutByCurve, OpenCurveThatDoesNotDivideLeavesTheFace)
{
    CFace *face = unitFace(0.6, 0.8);
    NurbsSurf *inside = makeLineCurve(Vector(0.2, 0.2, 0.0), Vector(0.4, 0.3, 0.0));
    NurbsSurf *outside = makeLineCurve(Vector(2.0, 0.2, 0.0), Vector(3.0, 0.3, 0.0));
    for (NurbsSurf *line : {inside, outside}) {
        testing::internal::CaptureStdout();
        // A curve that does not divide the face returns null and leaves both loops and their four
        // curves as they were.
        EXPECT_EQ(face->cutByCurve(line), nullptr);
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(face->loops.count, 2);
        EXPECT_EQ(face->loops[0]->numCurves(), 4);
        EXPECT_EQ(face->loops[1]->numCurves(), 4);
        EXPECT_NEAR(faceArea(*face), 0.96, 1e-9);
    }
    // A null curve returns null as well.
    EXPECT_EQ(face->cutByCurve(nullptr), nullptr);
    delete inside;
    delete outside;
    delete face;
}

namespace {

// The closed square ring [a, b]^2 of the parameter plane, clockwise or counter-clockwise.
NurbsSurf *closedSquare(double a, double b, bool clockwise)
{
    // Corner orders around the square, running one way in ccw and the other in cw.
    const Vector ccw[4] = {Vector(a, a, 0.0), Vector(b, a, 0.0), Vector(b, b, 0.0), Vector(a, b, 0.0)};
    const Vector cw[4] = {Vector(a, a, 0.0), Vector(a, b, 0.0), Vector(b, b, 0.0), Vector(b, a, 0.0)};
    return makeClosedPolylineCurve(clockwise ? cw : ccw, 4);
}

}  // namespace

TEST(CutByCurve, ClosedCurveBecomesAHoleAndANewFace)
{
    for (bool clockwise : {true, false}) {
        CFace *face = unitFace();
        NurbsSurf *ring = closedSquare(0.3, 0.5, clockwise);
        // Either orientation of the ring works: the face keeps it as a clockwise hole, and the
        // returned face takes it as a counter-clockwise outer loop.
        CFace *inner = face->cutByCurve(ring);
        ASSERT_NE(inner, nullptr);
        ASSERT_EQ(face->loops.count, 2);
        // The ring encloses 0.2² = 0.04.
        EXPECT_NEAR(signedArea(*face->loops[1]), -0.04, 1e-9);  // a clockwise hole
        ASSERT_EQ(inner->loops.count, 1);
        EXPECT_NEAR(signedArea(*inner->loops[0]), 0.04, 1e-9);  // a counter-clockwise outer loop
        EXPECT_NEAR(faceArea(*face) + faceArea(*inner), 1.0, 1e-9);
        EXPECT_FALSE(face->isInterior(0.4, 0.4));
        EXPECT_TRUE(inner->isInterior(0.4, 0.4));
        delete inner;
        delete ring;
        delete face;
    }
}

TEST(LoopSplitByCurve, ClosedCurveTakesTheLoopOver)
{
    for (bool clockwise : {true, false}) {
        NurbsSurf *plane = makeParameterPlane(0, 1, 0, 1);
        CLoop *loop = squareLoop(plane, 0, 0, 1, 1);
        CParCurve *former = loop->curves[0];
        CParCurve *ring = new CParCurve(closedSquare(0.3, 0.5, clockwise), plane, true);
        CLoop *first = nullptr, *second = nullptr;
        // With a closed curve, first becomes the ring and second takes over the loop's own curves,
        // which leaves the original loop empty.
        ASSERT_TRUE(loop->splitByCurve(ring, first, second, nullptr));
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_NEAR(signedArea(*first), 0.04, 1e-9);  // turned counter-clockwise when needed
        EXPECT_EQ(loop->numCurves(), 0);
        ASSERT_EQ(second->numCurves(), 4);
        EXPECT_EQ(second->curves[0], former);  // the same curves in the same order
        delete first;
        delete second;
        delete ring;
        delete loop;
        delete plane;
    }
}

TEST(LoopSplitByCurve, OpenCurveWithAFaceAddsConnectors)
{
    CFace *face = unitFace();
    CParCurve *inward = uvSegment(face->baseSurface, 0.5, 0.5, 1.5, 0.5);  // starts inside
    CLoop *first = nullptr, *second = nullptr;
    testing::internal::CaptureStdout();
    // A curve that starts inside and leaves divides nothing and returns false, but with a face
    // given it still records one connector in that face.
    EXPECT_FALSE(face->loops[0]->splitByCurve(inward, first, second, face));  // divides nothing
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(face->ListOfCONS.count, 1);  // the connector from the loop to the inner start
    EXPECT_EQ(face->loops[0]->numCurves(), 4);
    CLoop *a = nullptr, *b = nullptr;
    testing::internal::CaptureStdout();
    // When no face is passed, the same call adds no connector.
    face->loops[0]->splitByCurve(inward, a, b, nullptr);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(face->ListOfCONS.count, 1);  // without a face nothing is added
    delete inward;
    delete face;
}
