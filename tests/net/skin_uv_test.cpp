/*
 * Tests how a skin topology gives its vertices (u, v) values, with -1 marking an unset coordinate.
 * Known values are carried along half-edges by integration and spread from known vertices by
 * propagation. Unset values are filled by interpolation, loop by loop completion or projection
 * onto a surface, and can be rescaled. Curves are then sampled for global uv. Most tests build a
 * grid through SkinFixture and connect it with a 0.01 tolerance before reading the vertices' u and
 * v.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>

#include "net/skin_fixture.h"
#include "numerics/rbf_interpolation.h"
#include "nurbs/circular_arc.h"
#include "nurbs/curve_on_surface.h"
#include "nurbs/line_curve.h"

using namespace TARVO_SKIN;
using skin_test::SkinFixture;

// --- integration along an axis -----------------------------------------------------------------

TEST(SkinIntegrateUV, AStraightEdgeAlongTheAxisRaisesVByItsLength)
{
    // An edge running along the axis (0, 0, 1) adds its length to v and leaves u alone, so v goes
    // from 1.0 to 1.0 + 3.0 = 4.0 and u stays 0.5.
    const double L = 3.0;
    CTopoV a(Vector(0, 0, 0)), b(Vector(0, 0, L));
    a.u = 0.5;
    a.v = 1.0;
    std::unique_ptr<NurbsSurf> line(makeLineCurve(Vector(0, 0, 0), Vector(0, 0, L)));
    CHalfEdge h(&b, line.get(), Interval(0, 1));
    h.start = &a;
    // The result is written into the end vertex b, starting from the uv of h.start.
    EXPECT_TRUE(h.integrateUV(Vector(0, 0, 1)));
    EXPECT_NEAR(b.v, 1.0 + L, 1e-12);
    EXPECT_NEAR(b.u, 0.5, 1e-12);
}

namespace {

// About the quarter of the cylinder of radius R about the z axis from (R, 0) to (0, R), heights
// 0 to H: the cubic arc swept along the axis.
NurbsSurf *quarterCylinder(double R, double H)
{
    // Start, end and centre of a quarter circle of radius R in the xy plane, turning from the x
    // axis to the y axis.
    const double s[3] = {R, 0, 0}, e[3] = {0, R, 0}, c[3] = {0, 0, 0};
    std::unique_ptr<NurbsSurf> arc(arcFromCentre(s, e, c, false));
    const knots kv(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *cylinder = new NurbsSurf(arc->uKnots, &kv);
    // Each of the two v rows copies the arc's control points, and row j = 1 is raised by H.
    for (int i = 0; i < arc->nuCtrlPts(); ++i) {
        for (int j = 0; j < 2; ++j) {
            Vector p = arc->cartesianControlPointValue(i, 0);
            p[2] += j * H;
            cylinder->setControlPoint(i, j, p);
        }
    }
    // The caller owns the returned surface.
    return cylinder;
}

}  // namespace

TEST(SkinIntegrateUV, AQuarterCircleAroundTheAxisAddsItsTenChordsToUAndBackwardsUndoesIt)
{
    const double R = 2.0;
    std::unique_ptr<NurbsSurf> cylinder(quarterCylinder(R, 1.0));
    // The uv line runs from (0, 0) to (1, 0), so on the cylinder it traces the bottom arc at
    // height 0.
    std::unique_ptr<NurbsSurf> uvLine(makeLineCurve(Vector(0, 0, 0), Vector(1, 0, 0)));
    CCONS arc(uvLine.get(), cylinder.get());
    // The arc is only about circular, so points on it lie within 1e-3 of radius R rather than
    // exactly on it.
    ASSERT_NEAR(norm(arc.pointAt(0.3, 0.0)), R, 1e-3);
    double chords = 0.0;
    // Ten equal parameter steps give ten chords; their sum lies between 99% of the arc length
    // R·π/2 ≈ 3.1416 and that length.
    for (int k = 0; k < 10; ++k)
        chords += norm(vectorDifference(arc.pointAt((k + 1) / 10.0, 0), arc.pointAt(k / 10.0, 0)));
    EXPECT_LT(chords, R * M_PI / 2);
    EXPECT_GT(chords, 0.99 * R * M_PI / 2);

    CTopoV a(Vector(R, 0, 0)), b(Vector(0, R, 0));
    a.u = 0.0;
    a.v = 0.0;
    CHalfEdge h(&b, &arc, Interval(0, 1));
    h.start = &a;
    // Around the axis u grows by the chord sum with a sign set by the direction, which is why the
    // check takes its absolute value; v stays 0 because the arc never rises.
    h.integrateUV(Vector(0, 0, 1));
    EXPECT_NEAR(std::abs(b.u), chords, 1e-9);
    EXPECT_NEAR(b.v, 0.0, 1e-12);

    // Both coordinates are set to -1 so the backward pass has to rebuild a's uv from b's alone.
    a.u = a.v = -1.0;
    EXPECT_TRUE(h.integrateUVBackwards(Vector(0, 0, 1)));
    EXPECT_NEAR(a.u, 0.0, 1e-9);
    EXPECT_NEAR(a.v, 0.0, 1e-12);
}

TEST(SkinIntegrateUV, PropagationWithoutAKnownStartChangesNothing)
{
    // No vertex gets a uv here, so propagation has nothing to start from and every value stays at
    // -1.
    SkinFixture f;
    f.makeGrid();
    ASSERT_TRUE(f.connect(0.01));
    f.skin.propagateUV(Vector(0, 0, 1));
    for (int i = 0; i < f.skin.vertices.count; ++i) {
        EXPECT_EQ(f.skin.vertices.items[i]->u, -1.0);
        EXPECT_EQ(f.skin.vertices.items[i]->v, -1.0);
    }
}

TEST(SkinIntegrateUV, PropagationReachesEveryVertexFromOneKnownVertex)
{
    SkinFixture f;
    // The patch lies in the xz plane, so height z should become v and x should become |u|.
    f.addFace(skin_test::quadPatch(Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 0, 1), Vector(1, 0, 1)));
    ASSERT_TRUE(f.connect(0.01));
    // The vertex at the origin is the single seed, with uv (0, 0).
    CTopoV *origin = nullptr;
    for (int i = 0; i < f.skin.vertices.count; ++i)
        if (norm(f.skin.vertices.items[i]->position()) < 1e-9)
            origin = f.skin.vertices.items[i];
    ASSERT_NE(origin, nullptr);
    origin->u = origin->v = 0.0;
    f.skin.propagateUV(Vector(0, 0, 1));
    for (int i = 0; i < f.skin.vertices.count; ++i) {
        const CTopoV *w = f.skin.vertices.items[i];
        ASSERT_TRUE(w->hasUV());
        EXPECT_NEAR(w->v, (*w)[2], 1e-9);
        EXPECT_NEAR(std::abs(w->u), (*w)[0], 1e-9);
    }
}

// --- interpolation and completion --------------------------------------------------------------

TEST(SkinVertexUV, InterpolationFillsOnlyUnsetVerticesAndSetsUAndVAsAPair)
{
    ZQ::List<CTopoV *> vertices;
    // Each vertex gets u = 2x and v = 3y, except the fifth, which is overwritten below.
    const double xy[5][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0.5, 0.25}};
    for (const auto &p : xy) {
        CTopoV *w = new CTopoV(Vector(p[0], p[1], 0));
        w->u = 2 * p[0];
        w->v = 3 * p[1];
        vertices.append(w);
    }
    vertices.items[4]->u = -1.0;  // v known, u not: both are interpolated
    vertices.items[4]->v = 7.0;
    // The fifth vertex counts as unset because its u is -1, so its v of 7 is replaced as well; the
    // planar data gives (2·0.5, 3·0.25) = (1, 0.75).
    EXPECT_TRUE(interpolateMissingUV(vertices));
    EXPECT_NEAR(vertices.items[4]->u, 1.0, 1e-9);
    EXPECT_NEAR(vertices.items[4]->v, 0.75, 1e-9);
    EXPECT_EQ(vertices.items[1]->u, 2.0);
    // Frees the vertices made with new above.
    vertices.deleteAll();
}

TEST(SkinLoops, AChainOfLinksRunningIntoACycleEndsAndTakesEveryHalfEdgeOnce)
{
    CSkinTopology skin;
    std::unique_ptr<NurbsSurf> c[3];
    for (int i = 0; i < 3; ++i) {
        c[i].reset(makeLineCurve(Vector(i, 0, 0), Vector(i + 1, 0, 0)));
        CTopoV *end = new CTopoV(Vector(i + 1, 0, 0));
        skin.vertices.append(end);
        skin.findOrInsertHalfEdge(CHalfEdge(end, c[i].get(), Interval(0, 1)));
    }
    // 0 -> 1 -> 2 -> 1: the chain from 0 enters the cycle of 1 and 2 without coming back.
    c[0]->setLinkA(c[1].get());
    c[1]->setLinkA(c[2].get());
    c[2]->setLinkA(c[1].get());
    // Edge 0 leads into the cycle 1 → 2 → 1, so the walk has to stop at a half-edge it has already
    // visited instead of waiting to get back to its start.
    const ZQ::List<HalfEdgeList> loops = skin.walkLoops();
    int total = 0;
    for (int l = 0; l < loops.count; ++l)
        total += loops.items[l].count;
    // Each of the three half-edges shows up in exactly one loop, so the counts add up to 3.
    EXPECT_EQ(total, 3);
    for (int i = 0; i < skin.halfEdges.count; ++i)
        EXPECT_EQ(skin.halfEdges.items[i]->visited, 1);
}

TEST(SkinVertexUV, NextLoopIsTheOneWithFewestUnsetVertices)
{
    SkinFixture f;
    f.makeGrid();
    ASSERT_TRUE(f.connect(0.01));
    f.setPlanarUV();
    ZQ::List<HalfEdgeList> loops = f.skin.walkLoops();
    ASSERT_EQ(loops.count, 4);
    for (int i = 0; i < loops.count; ++i)
        EXPECT_EQ(loops.items[i].count, 4);
    int index = 7;
    // With every vertex set, no loop needs completion: the function returns INT_MAX and sets index
    // to -1.
    EXPECT_EQ(nextLoopToComplete(loops, index), INT_MAX);
    EXPECT_EQ(index, -1);
    // Some unset vertices, shared by several loops: the loop chosen has the fewest.
    loops.items[0].items[0]->end->u = -1.0;
    loops.items[2].items[1]->end->v = -1.0;
    loops.items[2].items[2]->end->v = -1.0;
    const int best = nextLoopToComplete(loops, index);
    EXPECT_GE(best, 1);
    // The count returned belongs to the chosen loop, and no loop with a positive count has fewer.
    EXPECT_EQ(unsetVertexCount(loops.items[index]), best);
    for (int i = 0; i < loops.count; ++i) {
        const int unset = unsetVertexCount(loops.items[i]);
        if (unset > 0) {
            EXPECT_LE(best, unset);
        }
    }
}

TEST(SkinVertexUV, CompletionTerminatesWhenAVertexLacksOnlyU)
{
    SkinFixture f;
    f.makeGrid();
    ASSERT_TRUE(f.connect(0.01));
    f.setPlanarUV();
    CTopoV *w = f.skin.vertices.items[4];
    const double x = (*w)[0], y = (*w)[1];
    // Only u is cleared; completion has to restore (x, y) and still finish.
    w->u = -1.0;
    EXPECT_TRUE(f.skin.completeVertexUV());
    EXPECT_NEAR(w->u, x, 1e-6);
    EXPECT_NEAR(w->v, y, 1e-6);
    // After completion the ranges cover the grid's planar uv, from 0 to 2.
    ASSERT_TRUE(f.skin.uRange.set);
    EXPECT_NEAR(f.skin.uRange.min, 0.0, 1e-6);
    EXPECT_NEAR(f.skin.uRange.max, 2.0, 1e-6);
    EXPECT_NEAR(f.skin.vRange.max, 2.0, 1e-6);
}

TEST(SkinVertexUV, CompletionOfASkinWithoutAnyKnownVertexEnds)
{
    SkinFixture f;
    f.makeGrid();
    ASSERT_TRUE(f.connect(0.01));
    // With no known vertex, completion still returns true and leaves every value at -1.
    EXPECT_TRUE(f.skin.completeVertexUV());
    EXPECT_EQ(f.skin.vertices.items[0]->u, -1.0);
}

TEST(SkinVertexUV, ScaleVertexUTouchesExactlyTheLevelAndSkipsAZeroDivisor)
{
    SkinFixture f;
    f.makeGrid();
    ASSERT_TRUE(f.connect(0.01));
    f.setPlanarUV();
    // These arguments leave every u equal to its x.
    f.skin.scaleVertexU(2.0, 0.0, 0.0);
    for (int i = 0; i < f.skin.vertices.count; ++i)
        EXPECT_EQ(f.skin.vertices.items[i]->u, (*f.skin.vertices.items[i])[0]);
    // Vertex 0 is moved just off v = 0, so it must keep its u.
    f.skin.vertices.items[0]->v = 1e-12;
    const double kept = f.skin.vertices.items[0]->u;
    f.skin.scaleVertexU(2.0, 4.0, 0.0);
    for (int i = 1; i < f.skin.vertices.count; ++i) {
        const CTopoV *w = f.skin.vertices.items[i];
        // Only vertices with v exactly 0 are halved, so x = 2 gives u = 1; all the others keep u =
        // x.
        EXPECT_EQ(w->u, w->v == 0.0 ? (*w)[0] / 2 : (*w)[0]);
    }
    EXPECT_EQ(f.skin.vertices.items[0]->u, kept);
}

TEST(SkinVertexUV, UVFromASurfaceAreTheClosestParameters)
{
    SkinFixture f;
    f.makeGrid();
    ASSERT_TRUE(f.connect(0.01));
    std::unique_ptr<NurbsSurf> plane(skin_test::flatSquare(-1, -1, 3, 3));
    EXPECT_TRUE(f.skin.vertexUVFromSurface(plane.get()));
    for (int i = 0; i < f.skin.vertices.count; ++i) {
        const CTopoV *w = f.skin.vertices.items[i];
        // The square spans -1 to 3 on both axes and maps to [0, 1], so x = 1 gives u = (1 + 1)/4 =
        // 0.5.
        EXPECT_NEAR(w->u, ((*w)[0] + 1) / 4, 1e-6);
        EXPECT_NEAR(w->v, ((*w)[1] + 1) / 4, 1e-6);
    }
}

// --- samples ----------------------------------------------------------------------------------

TEST(SkinSamples, GlobalUVRunsLinearlyBetweenTheCurveEnds)
{
    SkinFixture f;
    f.makeGrid();
    ASSERT_TRUE(f.connect(0.01));
    f.setPlanarUV();
    // Every half-edge should end up with more than two sample parameters.
    f.skin.fillMissingSamples(0.25);
    int withOwn = 0;
    for (int i = 0; i < f.skin.halfEdges.count; ++i) {
        const CHalfEdge *h = f.skin.halfEdges.items[i];
        ASSERT_GT(h->params.count, 2);
        // A half-edge without samples of its own reads its partner's, sample by sample.
        const bool own = h->globalUV.count != 0;
        withOwn += own ? 1 : 0;
        const ZQ::List<Vector> &g = own ? h->globalUV : h->partner->globalUV;
        ASSERT_EQ(g.count, h->params.count);
        const CHalfEdge *sampler = own ? h : h->partner;
        const Vector a = sampler->uvAtCurveStart(), b = sampler->uvAtCurveEnd();
        const int n = g.count;
        for (int k = 0; k < n; ++k) {
            // Sample k sits at fraction k/(n-1) of the way from the curve's start uv to its end
            // uv.
            const Vector expected = lerp(a, b, double(k) / (n - 1));
            EXPECT_NEAR(g.items[k][0], expected[0], 1e-12);
            EXPECT_NEAR(g.items[k][1], expected[1], 1e-12);
            // Straight curves sampled evenly: sample k's global uv is the (x, y) of its point.
            const Vector p = h->curve->pointAt(h->params.items[k], 0);
            EXPECT_NEAR(g.items[k][0], p[0], 1e-5);
            EXPECT_NEAR(g.items[k][1], p[1], 1e-5);
        }
    }
    // A pair is sampled once, by its first half-edge: the partner's own list stays empty.
    EXPECT_EQ(withOwn, 8 + 4);
}

TEST(SkinMaps, ContainsNearVectorComparesTheSquaredDistance)
{
    ZQ::List<Vector> list;
    // An empty list contains nothing.
    EXPECT_FALSE(containsNearVector(list, Vector(0.0, 0.0), 1e-6));
    list.append(Vector(1.0, 1.0));
    list.append(Vector(2.0, 2.0));
    // An offset of 1e-7 is inside the 1e-6 tolerance; 2e-6 below is outside it.
    EXPECT_TRUE(containsNearVector(list, Vector(2.0, 2.0 + 1e-7), 1e-6));
    EXPECT_FALSE(containsNearVector(list, Vector(2.0, 2.0 + 2e-6), 1e-6));
}
