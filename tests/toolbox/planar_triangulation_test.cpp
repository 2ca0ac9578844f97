/*
 * Checks how a planar vertex ring is cut into triangles by removing one corner at a time: the
 * order of the cuts (largest corner area first, or by abscissa), refusing reflex corners and
 * corners whose triangle would hold another ring vertex, and that the triangle areas add up to the
 * ring's area. The graph vertex and edge records that carry the corner links, priorities and edge
 * order are checked last. The helpers rebuild one reused ring from flat x, y pairs and measure a
 * triangle's signed area.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "containers/set.h"
#include "support/capture_output.h"
#include "toolbox/faceter.h"
#include "toolbox/planar_triangulation.h"
#include "toolbox/vertex_list.h"

using testsupport::captureStdout;

namespace {

// Clearing first lets each case reuse the same ring; the pairs are read two at a time, so a
// trailing odd value is ignored.
void fillRing(CVertexList &ring, const std::vector<double> &xy)
{
    ring.clear();
    for (std::size_t i = 0; i + 1 < xy.size(); i += 2) ring.addVertex(CVertex<double, 3>(xy[i], xy[i + 1], 0.0));
}

// Half the signed doubled area, positive when the three corners run counter-clockwise.
double faceArea(const CTGFace &f) { return 0.5 * twiceSignedArea(*f.vertex(0), *f.vertex(1), *f.vertex(2)); }

}  // namespace

TEST(RemoveVertices, ConvexRingCutsLargestCornerFirst)
{
    // A convex heptagon with one corner much larger than the others.
    CVertexList ring;
    fillRing(ring, {0, 0, 4, 0, 5, 1, 5.2, 2, 5, 3, 4, 4, 0, 4});
    ZQ::List<CTGFace *> faces;
    EXPECT_TRUE(ring.removeVertices(faces, false));
    // Seven vertices give five triangles, one fewer than the corners each cut leaves behind until
    // three remain.
    ASSERT_EQ(faces.count, 5);
    double largest = 0.0;
    // ring.vertex is called with k - 1 = -1 and k + 1 = count, so its index wraps round the ring.
    for (int k = 0; k < ring.count(); ++k)
        largest = std::max(largest, 0.5 * twiceSignedArea(*ring.vertex(k - 1), *ring.vertex(k), *ring.vertex(k + 1)));
    // The first triangle cut has the area of the largest corner of the whole ring, so corners are
    // ranked by area before cutting.
    EXPECT_DOUBLE_EQ(faceArea(*faces[0]), largest);
    double sum = 0.0;
    for (int f = 0; f < faces.count; ++f) {
        EXPECT_GT(faceArea(*faces[f]), 0.0);
        EXPECT_EQ(faces[f]->owner, &ring);
        sum += faceArea(*faces[f]);
    }
    double shoelace = 0.0;
    for (int k = 0; k < ring.count(); ++k)
        shoelace += 0.5 * ((*ring.vertex(k))[0] * (*ring.vertex(k + 1))[1] - (*ring.vertex(k + 1))[0] * (*ring.vertex(k))[1]);
    // The triangles cover the heptagon exactly, so their summed area equals the shoelace area of
    // the ring.
    EXPECT_NEAR(sum, shoelace, 1e-12);
    EXPECT_EQ(ring.count(), 7);  // the ring itself stays
    faces.deleteAll();
}

TEST(RemoveVertices, OrdersAndFailures)
{
    CVertexList ring;
    ZQ::List<CTGFace *> faces;
    // Counter-clockwise square by abscissa: the first corner cut has x = 0.
    fillRing(ring, {0, 0, 1, 0, 1, 1, 0, 1});
    EXPECT_TRUE(ring.removeVertices(faces, true));
    ASSERT_EQ(faces.count, 2);
    // corner[1] holds the ring index of the corner that was cut, so the first face's middle vertex
    // lies at x = 0.
    EXPECT_EQ((*ring.vertex(faces[0]->corner[1]))[0], 0.0);
    faces.deleteAll();

    // Clockwise in area mode: every corner counts as reflex, nothing is cut.
    fillRing(ring, {0, 0, 0, 1, 1, 1, 1, 0});
    EXPECT_FALSE(ring.removeVertices(faces, false));
    EXPECT_EQ(faces.count, 0);

    // An L: the reflex corner is never cut, yet the ring is triangulated completely.
    fillRing(ring, {0, 0, 2, 0, 2, 1, 1, 1, 1, 2, 0, 2});
    EXPECT_TRUE(ring.removeVertices(faces, false));
    EXPECT_EQ(faces.count, 4);
    double sum = 0.0;
    for (int f = 0; f < faces.count; ++f) {
        EXPECT_NE(faces[f]->corner[1], 3);
        sum += faceArea(*faces[f]);
    }
    EXPECT_NEAR(sum, 3.0, 1e-12);
    faces.deleteAll();

    // Two vertices leave nothing to cut: the call still succeeds with no faces.
    fillRing(ring, {0, 0, 1, 0});
    EXPECT_TRUE(ring.removeVertices(faces, false));
    EXPECT_EQ(faces.count, 0);
}

TEST(RemoveVertices, VertexInsideRejectsTheCorner)
{
    // A notched square: the corners at (4, 0) and (0, 0) would cut triangles holding the notch
    // vertex (2, 1); the triangulation goes round it.
    CVertexList ring;
    fillRing(ring, {0, 0, 4, 0, 4, 4, 2, 1, 0, 4});
    ZQ::List<CTGFace *> faces;
    EXPECT_TRUE(ring.removeVertices(faces, false));
    ASSERT_EQ(faces.count, 3);
    double sum = 0.0;
    for (int f = 0; f < faces.count; ++f) sum += faceArea(*faces[f]);
    // The notch triangle (4, 4), (2, 1), (0, 4) has base 4 and height 3, area 6, leaving 16 - 6 =
    // 10.
    EXPECT_NEAR(sum, 16.0 - 0.5 * 4 * 3, 1e-12);
    faces.deleteAll();
}

TEST(PlanarTriangulationRecords, GraphVertexAndEdgeOrders)
{
    CVertexList ring;
    fillRing(ring, {0, 0, 3, 0, 0, 4});
    // The ring is the 3-4-5 right triangle, with the right angle at a.
    CTGVertex a(0, &ring), b(1, &ring), c(2, &ring);
    a.prev = &c, a.next = &b, b.prev = &a, b.next = &c, c.prev = &b, c.next = &a;
    EXPECT_EQ(a.indexAt(-1), 2);
    EXPECT_EQ(a.indexAt(1), 1);
    EXPECT_EQ(a.indexAt(0), 0);
    EXPECT_EQ((*b.point(0))[0], 3.0);
    // Here 3/5 is the ratio of the side of length 3 to the hypotenuse of length 5.
    EXPECT_DOUBLE_EQ(a.edgeRatio(), 3.0 / 5.0);
    EXPECT_NEAR(a.largestTurn(), M_PI - std::atan2(3.0, 4.0), 1e-12);  // pi less the smallest angle
    a.priority = -1.0;
    b.priority = 2.0;
    // The vertex with the lower priority orders first.
    EXPECT_TRUE(tgVertexLess(a, b));
    EXPECT_FALSE(tgVertexLess(b, a));

    ZQ::Set<CTGEdge> edges;
    edges.insert(CTGEdge{2, 1, &ring});
    edges.insert(CTGEdge{1, 5, &ring});
    edges.insert(CTGEdge{1, 3, &ring});
    edges.insert(CTGEdge{1, 3, &ring});
    ASSERT_EQ(edges.count, 3);
    // Edges order by first index and then by second, and the repeated {1, 3} is kept once: (1, 3),
    // (1, 5), (2, 1).
    EXPECT_EQ(edges.items[0]->second, 3);
    EXPECT_EQ(edges.items[2]->first, 2);
}
