/*
 * Tests that check how the skin maps a global (u, v) to a face, that face's local parameters and a
 * 3D point. The maps come either from the half-edge samples through `buildGlobalToLocalMaps` or
 * from projection onto a reference surface through `buildProjectedFaceMaps`. Further tests cover
 * chaining of border half-edges, cutting and parametrising a tube, corner moves for G1 and debug
 * file output. Maps from samples need a fixed order of calls: connect the curves, give the
 * vertices a global uv, fill the samples, then build. On flat unit faces whose global uv is (x,
 * y), the expected local uv is simply the fractional part of the global one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "net/skin_fixture.h"
#include "support/debug_dir.h"
#include "toolbox/face_fixtures.h"
#include "numerics/rbf_interpolation.h"
#include "nurbs/composite_curve.h"
#include "nurbs/curve_on_surface.h"

using namespace TARVO_SKIN;
using skin_test::SkinFixture;

namespace {

// A connected skin with every vertex's global uv = its (x, y), sampled.
void prepare(SkinFixture &f, double spacing = 0.25)
{
    // A failed ASSERT inside this void helper returns only from the helper, so the calling test
    // goes on with whatever state was reached.
    ASSERT_TRUE(f.connect(0.01));
    f.setPlanarUV();
    // The samples on each half-edge hold the global uv that the map build reads, so they must come
    // after `setPlanarUV`.
    f.skin.fillMissingSamples(spacing);
}

// Neither relocation finds the global point: no face, no point, the outputs left as they were.
void expectRelocatesNowhere(CSkinTopology &skin, double u, double v)
{
    // The sentinels -5 and 9.0 lie outside every result the tests expect, so an output left
    // untouched can be told apart from one that was written.
    double lu = -5, lv = -5;
    EXPECT_EQ(skin.globalToLocal(u, v, lu, lv), nullptr);
    EXPECT_EQ(lu, -5);
    EXPECT_EQ(lv, -5);
    Vector p(9.0, 9.0, 9.0);
    EXPECT_FALSE(skin.globalToPoint(u, v, p));
    EXPECT_EQ(p[0], 9.0);
}

}  // namespace

// --- maps from the samples ---------------------------------------------------------------------

TEST(SkinGlobalMaps, AFaceWhoseGlobalUVIsItsLocalUVMapsTheSamplesOntoThemselves)
{
    SkinFixture f;
    f.addFace(skin_test::flatSquare(0, 0, 1, 1));
    prepare(f);
    // One face with one loop gives exactly one map.
    ASSERT_TRUE(f.skin.buildGlobalToLocalMaps());
    ASSERT_EQ(f.skin.maps.count, 1);
    CSkinTopology::CGlobalToLocalFace *m = f.skin.maps.items[0];
    // The unit square's outline polygon has four corners, and its loop holds four curves.
    EXPECT_EQ(m->polygon.count(), 4);
    EXPECT_EQ(m->loops.items[0].count, 4);
    int checked = 0;
    for (int i = 0; i < f.skin.halfEdges.count; ++i) {
        const CHalfEdge *h = f.skin.halfEdges.items[i];
        for (int k = 0; k < h->globalUV.count; ++k, ++checked) {
            const Vector g(h->globalUV.items[k][0], h->globalUV.items[k][1], 0.0);
            // Global uv equals (x, y) here, and the test name says local uv does too, so the
            // interpolator must return every sample unchanged to within 1e-9.
            const Vector local = m->interpolator->evaluate(g);
            EXPECT_NEAR(local[0], g[0], 1e-9);
            EXPECT_NEAR(local[1], g[1], 1e-9);
        }
    }
    // This guards against a loop that passes without checking anything: four edges sampled at 0.25
    // give more than eight samples in all.
    EXPECT_GT(checked, 8);
    // Each curve of the loop is held by the map; another curve by none.
    EXPECT_EQ(f.skin.findMapOfCurve(f.curves.items[0]), m);
    EXPECT_EQ(f.skin.findMapOfCurve(nullptr), nullptr);
}

// The first square adds curves 0 to 3 and the second square adds curves 4 to 7.
TEST(SkinGlobalMaps, ALoopOnTwoSurfacesEndsTheBuildWithFalse)
{
    SkinFixture f;
    f.addFace(skin_test::flatSquare(0, 0, 1, 1));
    f.addFace(skin_test::flatSquare(1, 0, 2, 1));
    prepare(f);
    // Tie the first face's first curve to the second face's loop.
    CParametricGeometry *c0 = f.curves.items[0];
    CParametricGeometry *c4 = f.curves.items[4];
    // `linkA` of curve 4 is its successor in the second square's loop. Pointing curve 0 at it
    // makes the first loop run into the other face.
    CParametricGeometry *next = static_cast<CParametricGeometry *>(c4->linkA());
    c0->setLinkA(next);
    EXPECT_FALSE(f.skin.buildGlobalToLocalMaps());
    // The build answers false, but at least one map stays in the list.
    EXPECT_GE(f.skin.maps.count, 1);
}

// Each test starts with the 2 x 2 grid of unit faces over [0, 2]^2, connected and sampled, with
// one map per face.
class GridMaps : public ::testing::Test {
protected:
    SkinFixture f;
    void SetUp() override
    {
        f.makeGrid();
        prepare(f);
        ASSERT_TRUE(f.skin.buildGlobalToLocalMaps());
        ASSERT_EQ(f.skin.maps.count, 4);
    }
};

TEST_F(GridMaps, GlobalToLocalFindsTheQuadrantAndItsLocalParameters)
{
    // There is one point in each face, in the faces' own order: lower left, lower right, upper
    // left, upper right. For example, (1.7, 0.4) should give face 1 with local uv (0.7, 0.4).
    const double points[4][2] = {{0.25, 0.3}, {1.7, 0.4}, {0.6, 1.8}, {1.35, 1.65}};
    for (int q = 0; q < 4; ++q) {
        const double gu = points[q][0], gv = points[q][1];
        double lu = -5, lv = -5;
        CFace *face = f.skin.globalToLocal(gu, gv, lu, lv);
        ASSERT_EQ(face, f.skin.faces.items[q]) << q;
        EXPECT_NEAR(lu, gu - std::floor(gu), 1e-6);
        EXPECT_NEAR(lv, gv - std::floor(gv), 1e-6);
        Vector p;
        // The faces are flat and global uv is (x, y), so the point found has x and y equal to the
        // global u and v.
        EXPECT_TRUE(f.skin.globalToPoint(gu, gv, p));
        EXPECT_NEAR(p[0], gu, 1e-6);
        EXPECT_NEAR(p[1], gv, 1e-6);
    }
    // (3, 3) lies outside the grid.
    expectRelocatesNowhere(f.skin, 3.0, 3.0);
}

TEST(SkinGlobalMaps, FacesSpanningAThirdOfTheGlobalSquareMapExactly)
{
    // The same grid with global uv = (x, y) / 3: each face spans a third in global uv, and the
    // linear map from global to local uv (and on to the point) must stay exact at that scale.
    SkinFixture f;
    f.makeGrid();
    ASSERT_TRUE(f.connect(0.01));
    for (int i = 0; i < f.skin.vertices.count; ++i) {
        // The vertex uv is set by hand to (x / 3, y / 3) instead of by `setPlanarUV`, so the
        // samples filled next carry the scaled values.
        f.skin.vertices.items[i]->u = (*f.skin.vertices.items[i])[0] / 3.0;
        f.skin.vertices.items[i]->v = (*f.skin.vertices.items[i])[1] / 3.0;
    }
    f.skin.fillMissingSamples(0.25);
    ASSERT_TRUE(f.skin.buildGlobalToLocalMaps());
    ASSERT_EQ(f.skin.maps.count, 4);
    double worstLocal = 0.0, worstPoint = 0.0;
    // The fifth point, (0.9, 0.1), sits close to the inner seam at x = 1. Each query divides by 3:
    // (1.7, 0.4) becomes (0.5667, 0.1333), and the test expects local (0.7, 0.4) and the point
    // (1.7, 0.4).
    const double points[5][2] = {{0.25, 0.3}, {1.7, 0.4}, {0.6, 1.8}, {1.35, 1.65}, {0.9, 0.1}};
    for (const auto &q : points) {
        double lu = -5, lv = -5;
        CFace *face = f.skin.globalToLocal(q[0] / 3.0, q[1] / 3.0, lu, lv);
        ASSERT_NE(face, nullptr) << q[0] << " " << q[1];
        // The worst error over all points is kept, so a single bad point fails the final check.
        worstLocal = std::max(worstLocal, std::max(std::fabs(lu - (q[0] - std::floor(q[0]))), std::fabs(lv - (q[1] - std::floor(q[1])))));
        Vector p;
        ASSERT_TRUE(f.skin.globalToPoint(q[0] / 3.0, q[1] / 3.0, p));
        worstPoint = std::max(worstPoint, std::hypot(p[0] - q[0], p[1] - q[1]));
    }
    EXPECT_LT(worstLocal, 1e-6);
    EXPECT_LT(worstPoint, 1e-6);
}

TEST_F(GridMaps, ASecondBuildAppendsAndClearDropsTheMaps)
{
    ASSERT_TRUE(f.skin.buildGlobalToLocalMaps());
    // A second build adds four more maps rather than replacing the first four.
    EXPECT_EQ(f.skin.maps.count, 8);
    // Every point now lies in two outlines: no unique face.
    double lu = 0, lv = 0;
    // Each face now has two maps covering the same region. Because no single map is found, the
    // lookup gives no face.
    EXPECT_EQ(f.skin.globalToLocal(0.5, 0.5, lu, lv), nullptr);
    // `clear` drops the maps along with the half-edges and vertices.
    f.skin.clear();
    EXPECT_EQ(f.skin.maps.count, 0);
    EXPECT_EQ(f.skin.halfEdges.count, 0);
    EXPECT_EQ(f.skin.vertices.count, 0);
}

TEST(SkinGlobalMaps, APointInTheHoleOfAFaceRelocatesNowhere)
{
    SkinFixture f;
    CFace *face = f.addFace(skin_test::flatSquare(0, 0, 3, 3));
    // The hole is given in the face's own parameters. On this 3-wide square local uv is (x / 3, y
    // / 3), so the hole covers x and y in [1, 2].
    ASSERT_TRUE(face->addInnerLoop(face_test::squareLoop(face->baseSurface, 1.0 / 3, 1.0 / 3, 2.0 / 3, 2.0 / 3)));
    prepare(f);
    // The count is four edges on the outer loop plus four on the hole.
    EXPECT_EQ(f.skin.countOuterEdges(), 8);
    ASSERT_TRUE(f.skin.buildGlobalToLocalMaps());
    // The one face with a hole is expected to give two maps.
    ASSERT_EQ(f.skin.maps.count, 2);
    double lu = -5, lv = -5;
    // (1.5, 1.5) lies in the middle of the hole.
    EXPECT_EQ(f.skin.globalToLocal(1.5, 1.5, lu, lv), nullptr);
    Vector p;
    EXPECT_FALSE(f.skin.globalToPoint(1.5, 1.5, p));
    // (0.5, 2.4) lies in the face outside the hole, so its local uv is (0.5 / 3, 2.4 / 3) =
    // (0.1667, 0.8).
    EXPECT_EQ(f.skin.globalToLocal(0.5, 2.4, lu, lv), face);
    EXPECT_NEAR(lu, 0.5 / 3, 1e-6);
    EXPECT_NEAR(lv, 2.4 / 3, 1e-6);
    EXPECT_TRUE(f.skin.globalToPoint(0.5, 2.4, p));
    EXPECT_NEAR(p[0], 0.5, 1e-6);
    EXPECT_NEAR(p[1], 2.4, 1e-6);
}

// --- projected maps ----------------------------------------------------------------------------

TEST(SkinProjectedMaps, ProjectionModeRelocatesInsideAndAnswersFalseOutside)
{
    SkinFixture f;
    f.makeGrid();
    // The reference square spans [0, 2]^2, the same extent as the grid.
    std::unique_ptr<NurbsSurf> reference(skin_test::flatSquare(0, 0, 2, 2));
    f.skin.buildProjectedFaceMaps(reference.get());
    // Projection mode switches off the sample maps and builds a loop, a polygon and a map for each
    // of the four faces.
    EXPECT_EQ(f.skin.useGlobalMaps, 0);
    ASSERT_EQ(f.skin.faceLoops.count, 4);
    ASSERT_EQ(f.skin.facePolygons.count, 4);
    ASSERT_EQ(f.skin.maps.count, 4);
    // The u range covers the reference parameters of the grid: x from 0 to 2 gives u from 0 to 1.
    ASSERT_TRUE(f.skin.uRange.set);
    EXPECT_NEAR(f.skin.uRange.min, 0.0, 1e-6);
    EXPECT_NEAR(f.skin.uRange.max, 1.0, 1e-6);

    // The reference (u, v) of (x, y) is (x / 2, y / 2); face 3 holds (1.5, 1.5).
    double lu = 0, lv = 0;
    EXPECT_EQ(f.skin.globalToLocal(0.75, 0.75, lu, lv), f.skin.faces.items[3]);
    // Projection goes through the reference surface and the looser tolerance of 1e-3 allows for
    // that.
    EXPECT_NEAR(lu, 0.5, 1e-3);
    EXPECT_NEAR(lv, 0.5, 1e-3);
    Vector p;
    EXPECT_TRUE(f.skin.globalToPoint(0.75, 0.75, p));
    EXPECT_NEAR(p[0], 1.5, 1e-3);
    EXPECT_NEAR(p[1], 1.5, 1e-3);
    // Reference (1.5, 1.5) is the point (3, 3), which lies outside every face.
    expectRelocatesNowhere(f.skin, 1.5, 1.5);
}

TEST(SkinProjectedMaps, ANormalLineThatMissesTheFaceGivesNoPoint)
{
    SkinFixture f;
    f.makeGrid();
    std::unique_ptr<NurbsSurf> reference(skin_test::flatSquare(0, 0, 2, 2));
    f.skin.buildProjectedFaceMaps(reference.get());
    // Lift face 3 far beyond the reach of the normal line (100 each way).
    NurbsSurf *lifted = f.skin.faces.items[3]->nurbsSurface();
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            lifted->setControlPoint(i, j, vectorSum(lifted->cartesianControlPointValue(i, j), Vector(0, 0, 500)));
    // (0.75, 0.75) belongs to the lifted face, so no point is found and the outputs stay as they
    // were.
    expectRelocatesNowhere(f.skin, 0.75, 0.75);
    Vector p;
    // (0.25, 0.25) falls in face 0, which was not moved, so it still gives a point.
    EXPECT_TRUE(f.skin.globalToPoint(0.25, 0.25, p));
}

TEST(SkinProjectedMaps, ANullSurfaceOnlyClearsTheModeAndRanges)
{
    SkinFixture f;
    f.makeGrid();
    // A range that is set beforehand makes the clearing visible.
    f.skin.uRange.add(3.0);
    f.skin.buildProjectedFaceMaps(nullptr);
    EXPECT_EQ(f.skin.useGlobalMaps, 0);
    EXPECT_FALSE(f.skin.uRange.set);
    EXPECT_EQ(f.skin.faceLoops.count, 0);
    EXPECT_EQ(f.skin.maps.count, 0);
}

// --- boundary ---------------------------------------------------------------------------------

TEST(SkinBoundary, TheGridBorderIsOneClosedCompositeCurveOfEightMembers)
{
    SkinFixture f;
    f.makeGrid();
    ASSERT_TRUE(f.connect(0.01));
    // The border curves are new objects owned by the caller and are freed by `deleteAll` further
    // down.
    ZQ::List<CParametricGeometry *> curves = f.skin.buildBoundaryCurves();
    ASSERT_EQ(curves.count, 1);
    CCompositeCurve *cc = dynamic_cast<CCompositeCurve *>(curves.items[0]);
    ASSERT_NE(cc, nullptr);
    // The composite has eight members, one for each outer edge of the 2 x 2 grid.
    EXPECT_EQ(cc->memberCount(), 8);
    EXPECT_TRUE(cc->isClosed());
    ASSERT_EQ(f.skin.boundaryLoops.count, 1);
    const HalfEdgeList &loop = f.skin.boundaryLoops.items[0];
    ASSERT_EQ(loop.count, 8);
    // The chain follows the border's own direction from the first border half-edge.
    EXPECT_EQ(loop.items[0], f.skin.boundaryHalfEdges().items[0]);
    for (int i = 0; i + 1 < loop.count; ++i)
        EXPECT_EQ(loop.items[i]->end, loop.items[i + 1]->start);
    // The `false` and `true` arguments select the neighbour before and the neighbour after in the
    // loop.
    EXPECT_EQ(findAdjacentHalfEdge(loop, loop.items[1], false), loop.items[0]);
    EXPECT_EQ(findAdjacentHalfEdge(loop, loop.items[0], true), loop.items[1]);
    EXPECT_EQ(findHalfEdgeEndingAt(loop, loop.items[0]->end), loop.items[0]);
    curves.deleteAll();
    // A flat grid is expected to be refused as a tube.
    EXPECT_FALSE(f.skin.parametrizeTube());
}

TEST(SkinBoundary, ContinuationIsTheLastMatchAndNoneForAnEmptyList)
{
    CTopoV a(Vector(0, 0, 0)), b(Vector(1, 0, 0)), c(Vector(0, 1, 0)), d(Vector(1, 1, 0));
    // The constructor takes the end vertex, and the start is assigned afterwards. So `ab` runs a
    // to b, `ca` runs c to a and `ad` runs a to d.
    CHalfEdge ab(&b, nullptr, Interval(0, 1)), ca(&a, nullptr, Interval(0, 1)), ad(&d, nullptr, Interval(0, 1));
    ab.start = &a;
    ca.start = &c;
    ad.start = &a;
    HalfEdgeList edges;
    CTopoV *far = nullptr;
    // An empty list finds nothing and leaves `far` unset.
    EXPECT_EQ(findContinuation(edges, &a, far), nullptr);
    EXPECT_EQ(far, nullptr);
    edges.append(&ab);
    edges.append(&ca);
    edges.append(&ad);
    // `ab` and `ad` both touch a, and the later one in the list wins. `far` becomes d, the end
    // away from a.
    EXPECT_EQ(findContinuation(edges, &a, far), &ad);
    EXPECT_EQ(far, &d);
    EXPECT_EQ(findContinuation(edges, &c, far), &ca);
    EXPECT_EQ(far, &a);
    far = &b;
    // No half-edge starts at d, yet `ad` is found through its end, and the earlier value of `far`
    // (b) is replaced by the other end, a.
    EXPECT_EQ(findContinuation(edges, &d, far), &ad);
    EXPECT_EQ(far, &a);
}

TEST(SkinBoundary, AFourFaceTubeIsCutOpenAndParametrisedAroundAndAlongItsAxis)
{
    // The four side faces stand on the unit square and rise to a height of L along z, which is set
    // as the axis below.
    const double L = 2.0;
    SkinFixture f;
    const Vector c[4] = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0), Vector(0, 1, 0)};
    for (int i = 0; i < 4; ++i) {
        const Vector &a = c[i], &b = c[(i + 1) % 4];
        f.addFace(skin_test::quadPatch(a, b, Vector(a[0], a[1], L), Vector(b[0], b[1], L)));
    }
    f.skin.axis = Vector(0, 0, 1);
    ASSERT_TRUE(f.connect(0.01));
    // There are four vertical seams inside, plus four bottom and four top edges on the border.
    ASSERT_EQ(f.skin.countInnerEdges(), 4);
    ASSERT_EQ(f.skin.countOuterEdges(), 8);

    // Standard output is captured because the cut reports itself in a printed message. The run
    // must print the first string and must not print the second.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(f.skin.parametrizeTube());
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("got a BreakEdge !"), std::string::npos);
    EXPECT_EQ(said.find("uupps"), std::string::npos);
    // Cutting the tube open adds copies of the two vertices on the cut: 8 + 2 = 10. The copies are
    // items 8 and 9.
    ASSERT_EQ(f.skin.vertices.count, 10);
    // u runs around the tube by arc length, so a full turn of the unit square measures 4 × 1 = 4,
    // and the cut copies close the range at that value.
    const double u0 = 4.0;
    int seam = 0;
    for (int i = 0; i < f.skin.vertices.count; ++i) {
        const CTopoV *w = f.skin.vertices.items[i];
        const bool bottom = std::abs((*w)[2]) < 1e-9;
        // v measures height along the axis: 0 at the bottom and L at the top.
        EXPECT_NEAR(w->v, bottom ? 0.0 : L, 1e-9);
        EXPECT_GE(w->u, -1e-9);
        EXPECT_LE(w->u, u0 + 1e-9);
        if (i >= 8) {
            EXPECT_NEAR(w->u, u0, 1e-6);  // the copies made by the cut
            ++seam;
        }
    }
    EXPECT_EQ(seam, 2);
    // The two loops run the same way round: every top vertex has the u of the bottom vertex
    // below it (the originals among themselves, the cut copies among themselves).
    int matched = 0;
    for (int i = 0; i < f.skin.vertices.count; ++i) {
        const CTopoV *top = f.skin.vertices.items[i];
        if (std::abs((*top)[2] - L) > 1e-9)
            continue;
        for (int k = 0; k < f.skin.vertices.count; ++k) {
            const CTopoV *bottom = f.skin.vertices.items[k];
            if (std::abs((*bottom)[2]) < 1e-9 && (i >= 8) == (k >= 8) && std::abs((*bottom)[0] - (*top)[0]) < 1e-9 &&
                std::abs((*bottom)[1] - (*top)[1]) < 1e-9) {
                EXPECT_NEAR(top->u, bottom->u, 1e-6) << (*top)[0] << " " << (*top)[1];
                ++matched;
            }
        }
    }
    // Five top vertices are expected (four originals plus one copy), each with exactly one bottom
    // partner.
    EXPECT_EQ(matched, 5);
    // The cut vertices themselves sit at u = 0, as copies and originals share one position.
    int atZero = 0;
    // The originals on the cut keep u = 0, while their copies carry u = 4.
    for (int i = 0; i < 8; ++i)
        atZero += std::abs(f.skin.vertices.items[i]->u) < 1e-9 ? 1 : 0;
    EXPECT_EQ(atZero, 2);
    // Exactly one half-edge lies on the cut seam, and the set is still ordered.
    int flagged = 0;
    for (int i = 0; i < f.skin.halfEdges.count; ++i) {
        flagged += f.skin.halfEdges.items[i]->seamFlag ? 1 : 0;
        if (i > 0) {
            // The half-edges must still be sorted under `operator<` after the cut.
            EXPECT_TRUE(*f.skin.halfEdges.items[i - 1] < *f.skin.halfEdges.items[i]);
        }
    }
    EXPECT_EQ(flagged, 1);
}

// --- corner moves ------------------------------------------------------------------------------

namespace {

// Two cubic squares side by side, the second raised by `gap`: the seam at x = 1 is open.
void makeSteppedPair(SkinFixture &f, double gap)
{
    // The last argument makes both squares cubic, as the helper's comment says. The step height
    // `gap` opens the shared seam in z.
    f.addFace(skin_test::flatSquare(0, 0, 1, 1, 0.0, 3));
    f.addFace(skin_test::flatSquare(1, 0, 2, 1, gap, 3));
    // With a tolerance of 0.05, the 0.01 step still merges, leaving exactly one inner edge.
    ASSERT_TRUE(f.connect(0.05));
    ASSERT_EQ(f.skin.countInnerEdges(), 1);
}

// The largest distance between index-aligned samples across the seams.
double largestSeamGap(const CSkinTopology &skin)
{
    double worst = 0.0;
    for (int i = 0; i < skin.halfEdges.count; ++i) {
        const CHalfEdge *h = skin.halfEdges.items[i];
        if (!h->partner)
            continue;
        // Only indices present on both sides are compared, so a partner with fewer samples is
        // never read past its count.
        for (int k = 0; k < h->params.count && k < h->partner->params.count; ++k) {
            const Vector a = h->curve->pointAt(h->params.items[k], 0.0);
            const Vector b = h->partner->curve->pointAt(h->partner->params.items[k], 0.0);
            worst = std::max(worst, norm(vectorDifference(a, b)));
        }
    }
    return worst;
}

}  // namespace

TEST(SkinCornerMoves, TwoFacesAcrossAGapOfOneHundredthMeetAfterBothMoves)
{
    SkinFixture f;
    makeSteppedPair(f, 0.01);
    // A spacing of 2.0 is longer than every edge, so each half-edge gets only a few samples.
    f.skin.fillMissingSamples(2.0);
    // Before any move, the gap across the seam is the step itself, 0.01.
    EXPECT_NEAR(largestSeamGap(f.skin), 0.01, 1e-6);
    for (int i = 0; i < f.skin.halfEdges.count; ++i) {
        // Dropping all samples makes `moveCornersForG1` work without them. The single-face test
        // below shows it fills them itself.
        f.skin.halfEdges.items[i]->params.clear();
        f.skin.halfEdges.items[i]->globalUV.clear();
    }
    EXPECT_TRUE(f.skin.moveCornersForG1());
    // After both faces move, the gap is expected to drop below half the step.
    EXPECT_LT(largestSeamGap(f.skin), 0.005);
    // The mean point of a seam vertex is halfway between the two faces' corners.
    const CHalfEdge *inner = f.skin.findHalfEdgeOfCurve(f.skin.innerCurves().items[0]);
    // The mean point of the seam vertex is expected at z = (0 + 0.01) / 2 = 0.005.
    EXPECT_NEAR(inner->end->meanPoint[2], 0.005, 1e-9);
    EXPECT_NEAR(norm(inner->end->meanNormal), 1.0, 1e-9);
}

TEST(SkinCornerMoves, APartnerWithFewerSamplesIsReadOnlyAsFarAsItGoes)
{
    SkinFixture f;
    makeSteppedPair(f, 0.01);
    f.skin.fillMissingSamples(0.1);
    for (int i = 0; i < f.skin.halfEdges.count; ++i) {
        CHalfEdge *h = f.skin.halfEdges.items[i];
        // A buffer of exactly the shorter length, so that a read past it shows under ASan.
        if (h->partner && h->params.count > 2 && h->globalUV.count != 0)
            h->partner->params.reserve(h->params.count / 2, true);
    }
    int shortened = 0;
    for (int i = 0; i < f.skin.halfEdges.count; ++i) {
        const CHalfEdge *h = f.skin.halfEdges.items[i];
        if (h->partner && h->partner->params.count < h->params.count) {
            // This confirms each shortened buffer is exactly full, with no spare capacity to hide
            // an overrun.
            EXPECT_EQ(h->partner->params.capacity, h->partner->params.count);
            ++shortened;
        }
    }
    EXPECT_GT(shortened, 0);
    EXPECT_TRUE(f.skin.moveCornersForG1());
}

TEST(SkinCornerMoves, ASkinWithoutInnerEdgesMovesNothingButGetsSamples)
{
    SkinFixture f;
    f.addFace(skin_test::flatSquare(0, 0, 1, 1));
    ASSERT_TRUE(f.connect(0.01));
    f.setPlanarUV();
    NurbsSurf *surface = f.skin.faces.items[0]->nurbsSurface();
    const Vector before = surface->pointAt(0.3, 0.7);
    EXPECT_TRUE(f.skin.moveCornersForG1());
    // With no inner edge there is nothing to move, so the surface must stay bit for bit the same.
    EXPECT_EQ(norm(vectorDifference(surface->pointAt(0.3, 0.7), before)), 0.0);
    for (int i = 0; i < f.skin.halfEdges.count; ++i)
        EXPECT_GT(f.skin.halfEdges.items[i]->params.count, 0);
}

// --- debug files -------------------------------------------------------------------------------

TEST(SkinDebugFiles, GoToTheDebugFolderOnlyWhenOneIsNamed)
{
    debugdir::ScratchDir scratch("skin");
    ASSERT_FALSE(scratch.path.empty());
    // These are the debug files the calls below are expected to write. Each must exist only in the
    // run with a named folder.
    const char *names[] = {"uv-inc.out", "guvall.out", "cy.out",  "guv.log", "cy-final.out", "uvdeb.out",
                           "ll.out",     "guv.out",    "x0.out",  "corner.mp", "move.out",   "g1.mp"};
    for (const bool named : {false, true}) {
        // The guard sets the debug folder for its scope, and null names none.
        debugdir::DebugDirGuard guard(named ? scratch.path.c_str() : nullptr);
        {
            SkinFixture f;
            f.makeGrid(3);
            ASSERT_TRUE(f.connect(0.01));
            CTopoV *first = f.skin.vertices.items[0];
            // The first vertex is seeded with uv (x, y) so that `propagateUV` has a start.
            first->u = (*first)[0];
            first->v = (*first)[1];
            f.skin.propagateUV(Vector(0, 0, 1));
            f.setPlanarUV();
            // A u of -1 on vertex 3 gives `completeVertexUV` a vertex to fill in.
            f.skin.vertices.items[3]->u = -1.0;
            EXPECT_TRUE(f.skin.completeVertexUV());
            f.skin.fillMissingSamples(0.5);
            EXPECT_TRUE(f.skin.buildGlobalToLocalMaps());
            ZQ::List<CParametricGeometry *> border = f.skin.buildBoundaryCurves();
            EXPECT_EQ(border.count, 1);
            border.deleteAll();
            EXPECT_TRUE(f.skin.moveCornersForG1());
            std::unique_ptr<NurbsSurf> reference(skin_test::flatSquare(0, 0, 2, 2));
            f.skin.buildProjectedFaceMaps(reference.get());
        }
        {
            // The tube run is there to produce the tube parametrisation's own debug output.
            SkinFixture tube;
            const Vector c[4] = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0), Vector(0, 1, 0)};
            for (int i = 0; i < 4; ++i) {
                const Vector &a = c[i], &b = c[(i + 1) % 4];
                tube.addFace(skin_test::quadPatch(a, b, Vector(a[0], a[1], 1.0), Vector(b[0], b[1], 1.0)));
            }
            ASSERT_TRUE(tube.connect(0.01));
            EXPECT_TRUE(tube.skin.parametrizeTube());
        }
        for (const char *name : names) {
            const std::string path = scratch.path + "/" + name;
            EXPECT_EQ(debugdir::fileExists(path), named) << name;
        }
        if (named) {
            // In the named run, three of the files must also have content.
            EXPECT_NE(debugdir::fileText(scratch.path + "/guvall.out"), "");
            EXPECT_NE(debugdir::fileText(scratch.path + "/guv.log").find("localPointCount="), std::string::npos);
            EXPECT_NE(debugdir::fileText(scratch.path + "/ll.out"), "");
        }
    }
}
