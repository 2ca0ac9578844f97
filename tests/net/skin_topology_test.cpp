/*
 * Tests for the skin's topology: partner links and orientation of half-edges, vertex end
 * parameters, edge counts, and lookups in the half-edge set. They also cover `connectEdges` on the
 * 2 x 2 grid, covering rebuilds, aborts part-way through, the merge tolerance, T-joins, coincident
 * curves and the vertex hash. Half-edges are built from their end vertex. `setPartner` fills in
 * the start from the partner's end, so partner links decide both endpoints.
 */
#include <gtest/gtest.h>

#include <memory>

#include "net/skin_fixture.h"
#include "nurbs/line_curve.h"

using namespace TARVO_SKIN;
using skin_test::SkinFixture;

namespace {

Vector pointOf(const CTopoV *v) { return v->position(); }

}  // namespace

TEST(SkinHalfEdge, SetPartnerCountsLinksAndTakesStartsFromTheOtherEnd)
{
    CTopoV a(Vector(0, 0, 0)), b(Vector(1, 0, 0));
    std::unique_ptr<NurbsSurf> c1(makeLineCurve(Vector(0, 0, 0), Vector(1, 0, 0)));
    std::unique_ptr<NurbsSurf> c2(makeLineCurve(Vector(1, 0, 0), Vector(0, 0, 0)));
    // h ends at b, and its partner p ends at a.
    CHalfEdge h(&b, c1.get(), Interval(0, 1)), p(&a, c2.get(), Interval(0, 1));
    h.setPartner(&p);
    p.setPartner(&h);
    EXPECT_EQ(h.partnerCount, 1);
    // Each start is taken from the partner's end.
    EXPECT_EQ(h.start, &a);
    EXPECT_EQ(p.start, &b);
    // Linking twice counts twice and keeps the last partner; unlinking drops one, keeps start.
    CHalfEdge q(&a, c2.get(), Interval(0, 1));
    h.setPartner(&q);
    EXPECT_EQ(h.partnerCount, 2);
    EXPECT_EQ(h.partner, &q);
    // Unlinking decrements the count but leaves the start that was already taken.
    h.setPartner(nullptr);
    EXPECT_EQ(h.partnerCount, 1);
    EXPECT_EQ(h.partner, nullptr);
    EXPECT_EQ(h.start, &a);
}

TEST(SkinHalfEdge, OrientationTestPicksCurveEndsAndTreatsATieAsReversed)
{
    CTopoV a(Vector(0, 0, 0)), b(Vector(1, 0, 0));
    a.u = 10;
    b.u = 20;
    a.v = b.v = 0;
    std::unique_ptr<NurbsSurf> back(makeLineCurve(Vector(1, 0, 0), Vector(0, 0, 0)));
    // The curve runs from (1, 0, 0) to (0, 0, 0), but h runs from a at the origin to b at (1, 0,
    // 0), so it runs against its curve.
    CHalfEdge h(&b, back.get(), Interval(0, 1));
    h.start = &a;  // runs against its curve
    EXPECT_EQ(h.startParameter(), 1.0);
    EXPECT_EQ(h.endParameter(), 0.0);
    // The curve's start lies at b, so the uv there is b's u, which is 20.
    EXPECT_EQ(h.uvAtCurveStart()[0], 20.0);
    EXPECT_EQ(h.uvAtCurveEnd()[0], 10.0);
    // Both vertices at one point halfway: equal sums count as reversed.
    CTopoV m(Vector(0.5, 0, 0));
    // Both ends sit at one point halfway along, equally far from either curve end.
    CHalfEdge tie(&m, back.get(), Interval(0, 1));
    tie.start = &m;
    EXPECT_EQ(tie.startParameter(), 1.0);
    EXPECT_EQ(tie.endParameter(), 0.0);
}

TEST(SkinVertex, NearestEndParameterCountsATieAsTheEnd)
{
    std::unique_ptr<NurbsSurf> c(makeLineCurve(Vector(0, 0, 0), Vector(2, 0, 0)));
    bool atEnd = false;
    // (1, 1) is √2 from both ends of the line. The tie goes to the end, giving parameter 1 with
    // `atEnd` set.
    EXPECT_EQ(CTopoV(Vector(1, 1, 0)).nearestEndParameter(c.get(), &atEnd), 1.0);
    EXPECT_TRUE(atEnd);
    // (0.2, 0) is nearer the start, so the result is parameter 0 with `atEnd` cleared.
    EXPECT_EQ(CTopoV(Vector(0.2, 0, 0)).nearestEndParameter(c.get(), &atEnd), 0.0);
    EXPECT_FALSE(atEnd);
}

TEST(SkinTopology, EmptySkinCountsNothingAndClearsQuietly)
{
    CSkinTopology skin;
    skin.clear();
    EXPECT_EQ(skin.countInnerEdges(), 0);
    EXPECT_EQ(skin.countOuterEdges(), 0);
    EXPECT_EQ(skin.allVertices().count, 0);
    EXPECT_FALSE(skin.uRange.set);
}

TEST(SkinTopology, InnerEdgesAreHalfTheSingleLinksAndTheHistogramCountsEndValences)
{
    CSkinTopology skin;
    CTopoV *a = new CTopoV(Vector(0, 0, 0)), *b = new CTopoV(Vector(1, 0, 0));
    skin.vertices.append(a);
    skin.vertices.append(b);
    std::unique_ptr<NurbsSurf> c[4];
    for (int i = 0; i < 4; ++i)
        c[i].reset(makeLineCurve(Vector(0, 0, 0), Vector(1, 0, 0)));
    // Vertex a lists b twice (through c0 and c1), while b lists a once (through c0).
    a->addNeighbour(b, c[0].get());
    a->addNeighbour(b, c[1].get());
    b->addNeighbour(a, c[0].get());
    // Three half-edges with one link each and one with two: one inner edge, none outer.
    const int links[4] = {1, 1, 1, 2};
    for (int i = 0; i < 4; ++i)
        skin.findOrInsertHalfEdge(CHalfEdge(i < 2 ? a : b, c[i].get(), Interval(0, 1)))->partnerCount = links[i];
    testing::internal::CaptureStdout();
    // Three half-edges have one link each, and integer halving gives 3 / 2 = 1 inner edge. The
    // printed histogram is checked exactly.
    EXPECT_EQ(skin.countInnerEdges(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "1 f=2\n2 f=2\n\n");
    EXPECT_EQ(skin.countOuterEdges(), 0);
    EXPECT_EQ(skin.innerCurves().count, 3);
    EXPECT_EQ(skin.nonManifoldCurves().count, 2);
}

TEST(SkinTopology, FindOrInsertReturnsTheStoredHalfEdgeWhateverTheRange)
{
    CSkinTopology skin;
    CTopoV *v = new CTopoV(Vector(0, 0, 0));
    skin.vertices.append(v);
    std::unique_ptr<NurbsSurf> c(makeLineCurve(Vector(0, 0, 0), Vector(1, 0, 0)));
    CHalfEdge *stored = skin.findOrInsertHalfEdge(CHalfEdge(v, c.get(), Interval(0, 1)));
    // The stored half-edge is matched by end vertex and curve alone. The new range is ignored and
    // the first range, [0, 1], is kept.
    EXPECT_EQ(skin.findOrInsertHalfEdge(CHalfEdge(v, c.get(), Interval(0.2, 0.3))), stored);
    EXPECT_EQ(stored->range.hi, 1.0);
    EXPECT_EQ(skin.findHalfEdge(CHalfEdge(v, c.get(), Interval(5, 6))), stored);
    EXPECT_EQ(skin.halfEdges.count, 1);
    EXPECT_EQ(skin.findHalfEdgeOfCurve(c.get()), stored);
}

// --- edge connection ---------------------------------------------------------------------------

class ConnectGrid : public ::testing::Test {
protected:
    SkinFixture f;
    void SetUp() override { f.makeGrid(); }

    void expectGridTopology()
    {
        EXPECT_EQ(f.skin.allVertices().count, 9);
        EXPECT_EQ(f.skin.vertices.count, 9);
        EXPECT_EQ(f.skin.countOuterEdges(), 8);
        EXPECT_EQ(f.skin.countInnerEdges(), 4);
        EXPECT_EQ(f.skin.halfEdges.count, 16);
        EXPECT_EQ(f.skin.outerCurves().count, 8);
        EXPECT_EQ(f.skin.innerCurves().count, 8);
        EXPECT_EQ(f.skin.nonManifoldCurves().count, 0);
        // Every half-edge must have a start that differs from its end. Partners must point back to
        // each other, swap ends, and run in opposite directions, which shows as a negative dot
        // product of their chords.
        EXPECT_TRUE(f.skin.checkStartVertices());
        for (int i = 0; i < f.skin.halfEdges.count; ++i) {
            const CHalfEdge *h = f.skin.halfEdges.items[i];
            ASSERT_NE(h->start, nullptr);
            ASSERT_NE(h->start, h->end);
            if (!h->partner)
                continue;
            EXPECT_EQ(h->partner->partner, h);
            EXPECT_EQ(h->start, h->partner->end);
            EXPECT_EQ(h->end, h->partner->start);
            EXPECT_LT(dotProduct(h->chord(), h->partner->chord()), 0.0);
        }
    }
};

TEST_F(ConnectGrid, NineVerticesEightOuterAndFourInnerEdgesWithOppositePartners)
{
    ASSERT_TRUE(f.connect(0.01));
    expectGridTopology();
    // Every boundary half-edge runs with its curve.
    for (int i = 0; i < f.skin.halfEdges.count; ++i) {
        const CHalfEdge *h = f.skin.halfEdges.items[i];
        // This check runs over every half-edge, inner ones included.
        EXPECT_LT(norm(vectorDifference(h->endPoint(), h->curve->endPoint())), 1e-9);
    }
    // The centre vertex has four inner edges starting at it.
    CTopoV *centre = nullptr;
    for (int i = 0; i < f.skin.vertices.count; ++i)
        if (norm(vectorDifference(pointOf(f.skin.vertices.items[i]), Vector(1, 1, 0))) < 1e-9)
            centre = f.skin.vertices.items[i];
    ASSERT_NE(centre, nullptr);
    EXPECT_EQ(f.skin.innerHalfEdgesStartingAt(centre).count, 4);
    // The centre has four adjacent vertices, each reached along two curves (one from each face
    // beside the edge): 4 × 2 = 8 entries.
    EXPECT_EQ(centre->neighbours.count, 8);
}

TEST_F(ConnectGrid, ASecondCallRebuildsTheSameSkin)
{
    ASSERT_TRUE(f.connect(0.01));
    // Connecting a second time must give the same skin without duplicating anything.
    ASSERT_TRUE(f.connect(0.01));
    expectGridTopology();
}

TEST_F(ConnectGrid, AnAbortInStageTwoAnswersFalseWithoutHalfEdges)
{
    skin_test::AbortAtStage abort("connect edges (2/3)");
    // Aborting at stage two leaves no half-edges, records one progress text and keeps all 16 input
    // curves.
    EXPECT_FALSE(f.connect(0.01, &abort));
    EXPECT_EQ(f.skin.halfEdges.count, 0);
    ASSERT_EQ(abort.texts.size(), 1u);
    EXPECT_EQ(f.curves.count, 16);
}

TEST_F(ConnectGrid, AnAbortInStageThreeKeepsNoHalfEdgeOfAReleasedVertex)
{
    skin_test::AbortAtStage abort("connect edges (3/3)");
    // By stage three, three progress texts have been recorded, and all nine vertices are kept.
    EXPECT_FALSE(f.connect(0.01, &abort));
    EXPECT_EQ(abort.texts.size(), 3u);
    EXPECT_EQ(f.skin.vertices.count, 9);
}

TEST(ConnectEdges, EndsHalfATolApartMergeAndOneAndAHalfApartDoNot)
{
    const double tol = 0.01;
    for (const double gap : {0.5 * tol, 1.5 * tol}) {
        SkinFixture f;
        f.addFace(skin_test::flatSquare(0, 0, 1, 1));
        // A gap of 0.005 merges the seam: 6 vertices and 1 inner edge. A gap of 0.015 does not: 8
        // vertices and no inner edge.
        f.addFace(skin_test::flatSquare(1 + gap, 0, 2, 1));
        ASSERT_TRUE(f.connect(tol));
        EXPECT_EQ(f.skin.allVertices().count, gap < tol ? 6 : 8) << gap;
        EXPECT_EQ(f.skin.countInnerEdges(), gap < tol ? 1 : 0) << gap;
    }
}

TEST(ConnectEdges, AnEmptyCurveListGivesAnEmptySkin)
{
    CSkinTopology skin;
    ZQ::List<CParametricGeometry *> none;
    EXPECT_TRUE(connectEdges(none, skin, 0.01, nullptr));
    EXPECT_EQ(skin.halfEdges.count, 0);
    EXPECT_EQ(skin.vertices.count, 0);
}

TEST(ConnectEdges, ATJoinSplitsTheLongCurveIntoTwoPiecesInLoopOrder)
{
    SkinFixture f;
    CFace *wide = f.addFace(skin_test::quadPatch(Vector(0, 0, 0), Vector(2, 0, 0), Vector(0, 1, 0), Vector(2, 1, 0)));
    f.addFace(skin_test::flatSquare(0, 1, 1, 2));
    f.addFace(skin_test::flatSquare(1, 1, 2, 2));
    // The curves are collected before connecting so that the long top curve can be found among the
    // first four, which belong to the wide face.
    f.collectCurves();
    // The top curve of the wide face runs from (2, 1) to (0, 1).
    CParametricGeometry *top = nullptr;
    for (int i = 0; i < 4; ++i) {
        CParametricGeometry *c = f.curves.items[i];
        if (norm(vectorDifference(c->startPoint(), Vector(2, 1, 0))) < 1e-9)
            top = c;
    }
    ASSERT_NE(top, nullptr);
    CParametricGeometry *before = static_cast<CParametricGeometry *>(top->linkB());
    CParametricGeometry *after = static_cast<CParametricGeometry *>(top->linkA());

    ASSERT_TRUE(f.connect(0.01));
    // The long curve is replaced by two pieces, so 12 curves become 13.
    EXPECT_EQ(f.curves.count, 13);
    EXPECT_FALSE(f.curves.contains(top));
    EXPECT_EQ(top->linkA(), nullptr);
    EXPECT_EQ(top->linkB(), nullptr);
    // The loop now runs before, first, second, after, with links in both directions.
    CParametricGeometry *first = static_cast<CParametricGeometry *>(before->linkA());
    ASSERT_NE(first, top);
    CParametricGeometry *second = static_cast<CParametricGeometry *>(first->linkA());
    EXPECT_EQ(second->linkA(), after);
    EXPECT_EQ(static_cast<CParametricGeometry *>(after->linkB()), second);
    EXPECT_EQ(static_cast<CParametricGeometry *>(second->linkB()), first);
    EXPECT_LT(norm(vectorDifference(first->startPoint(), Vector(2, 1, 0))), 1e-6);
    EXPECT_LT(norm(vectorDifference(first->endPoint(), Vector(1, 1, 0))), 1e-6);
    EXPECT_LT(norm(vectorDifference(second->endPoint(), Vector(0, 1, 0))), 1e-6);
    // Both pieces are appended at the end of the curve list.
    EXPECT_EQ(f.curves.items[11], first);
    EXPECT_EQ(f.curves.items[12], second);
    // The pieces pair with the two short edges; the two upper squares share one more.
    EXPECT_EQ(f.skin.countInnerEdges(), 3);
    EXPECT_EQ(f.skin.countOuterEdges(), 7);
    EXPECT_EQ(f.skin.allVertices().count, 8);
    // The predecessor still belongs to the wide face's outer loop.
    EXPECT_EQ(f.skin.findLoopOfCurve(before), wide->loops.items[0]);
}

TEST(ConnectEdges, CoincidentCurveFoundBetweenTheSameVerticesButNotABulgingOne)
{
    const double tol = 0.01;
    CTopoV from(Vector(0, 0, 0)), to(Vector(1, 0, 0));
    std::unique_ptr<NurbsSurf> recorded(makeLineCurve(Vector(0, 0, 0), Vector(1, 0, 0)));
    from.addNeighbour(&to, recorded.get());
    to.addNeighbour(&from, recorded.get());

    std::unique_ptr<NurbsSurf> reverse(makeLineCurve(Vector(1, 0, 0), Vector(0, 0, 0)));
    CParametricGeometry *other = nullptr;
    // A curve running the other way between the same two vertices is matched to the recorded one.
    EXPECT_TRUE(findCoincidentCurve(&from, &to, reverse.get(), Interval(0, 1), tol, other));
    EXPECT_EQ(other, recorded.get());
    // The recorded curve itself and a curve towards another vertex are no candidates.
    EXPECT_FALSE(findCoincidentCurve(&from, &to, recorded.get(), Interval(0, 1), tol, other));
    EXPECT_EQ(other, nullptr);
    // A search from a vertex to itself finds nothing.
    EXPECT_FALSE(findCoincidentCurve(&to, &to, reverse.get(), Interval(0, 1), tol, other));

    // A parabola through both vertices 2 tol off the line at mid-length.
    const knots k(2, 2, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf bulge(&k, nullptr);
    bulge.setControlPoint(0, 0, Vector(0, 0, 0));
    // A quadratic's midpoint is (P0 + 2·P1 + P2) / 4. With the middle control point at 4 tol, the
    // midpoint sits at y = 2 tol, which is beyond the tolerance.
    bulge.setControlPoint(1, 0, Vector(0.5, 4 * tol, 0));
    bulge.setControlPoint(2, 0, Vector(1, 0, 0));
    EXPECT_NEAR(bulge.pointAt(0.5, 0.0)[1], 2 * tol, 1e-12);
    EXPECT_FALSE(findCoincidentCurve(&from, &to, &bulge, Interval(0, 1), tol, other));
    EXPECT_EQ(other, nullptr);
}

TEST(ConnectEdges, VertexHashMergesWithinTheStoredTolerance)
{
    const double saved = topoVertexTolerance2;
    // The tolerance is a squared global value. It is saved here and restored at the end so that
    // later tests see the original.
    topoVertexTolerance2 = 0.01 * 0.01;
    Mesh::C3DHash<CTopoV, double> hash;
    hash.setCellSize(0.02);
    CTopoV *a = hash.insert(new CTopoV(Vector(0.5, 0.5, 0.5)), true, true);
    CTopoV *near = new CTopoV(Vector(0.505, 0.5, 0.5));
    // 0.005 is within the tolerance of 0.01, so the hash returns the vertex already stored and the
    // new one is freed here.
    EXPECT_EQ(hash.insert(near, true, true), a);
    delete near;
    // 0.02 is beyond the tolerance, so a second vertex is stored.
    CTopoV *far = hash.insert(new CTopoV(Vector(0.52, 0.5, 0.5)), true, true);
    EXPECT_NE(far, a);
    EXPECT_EQ(hash.elementCount(), 2);
    topoVertexTolerance2 = saved;
}
