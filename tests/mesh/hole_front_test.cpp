#include "mesh/hole_front.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "containers/mesh_sorts.h"
#include "mesh/boundary_loops.h"
#include "support/capture_output.h"
#include "tests/mesh/hole_fixtures.h"

using holetest::buildTriangleGrid;
using holetest::cellTriangle;
using holetest::openSides;
typedef Mesh::CBaseMesh::CPolygonEdge Edge;

namespace {

// The loop of the grid's hole: the loop that does not run along the grid's outer border (the
// one holding the fewest edges).
ZQ::List<Edge *> holeLoop(CFlatMesh &mesh, ZQ::List<Edge> &edges, ZQ::List<ZQ::List<Edge *>> &loops)
{
    getBoundaryLoops(mesh, edges, loops);
    int best = 0;
    for (int l = 1; l < loops.count; ++l)
        if (loops.items[l].count < loops.items[best].count)
            best = l;
    return loops.items[best];
}

}  // namespace

TEST(AdvancingFront, ClosesHolesWithTheirOwnVertices)
{
    struct Case {
        const char *name;
        std::set<int> skip;
        int triangles;
    };
    const int nx = 4;
    const Case cases[] = {
        {"triangle", {cellTriangle(nx, 1, 1)}, 1},
        {"square", {cellTriangle(nx, 1, 1), cellTriangle(nx, 1, 1) + 1}, 2},
        {"two cells", {cellTriangle(nx, 1, 1), cellTriangle(nx, 1, 1) + 1, cellTriangle(nx, 2, 1),
                       cellTriangle(nx, 2, 1) + 1}, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CFlatMesh mesh;
        buildTriangleGrid(mesh, nx, 3, c.skip);
        const int before = mesh.getFacetCount();
        const int vertices = mesh.getVertexCount();
        ZQ::List<Edge> edges;
        ZQ::List<ZQ::List<Edge *>> loops;
        ZQ::List<Edge *> loop = holeLoop(mesh, edges, loops);
        EXPECT_TRUE(fillHoleByAdvancingFront(&mesh, loop, true));
        EXPECT_EQ(mesh.getFacetCount() - before, c.triangles);
        EXPECT_EQ(mesh.getVertexCount(), vertices);
        int twisted = 0;
        EXPECT_EQ(openSides(mesh, &twisted), 2 * (nx + 3));  // only the outer border is left
        EXPECT_EQ(twisted, 0);
    }
}

TEST(AdvancingFront, StraightCornersAreNotCut)
{
    // The outer border of a grid taken as a hole: corners of 270 degrees and straight ones.
    CFlatMesh mesh;
    buildTriangleGrid(mesh, 3, 2);
    ZQ::List<Edge> edges;
    ZQ::List<ZQ::List<Edge *>> loops;
    getBoundaryLoops(mesh, edges, loops);
    ASSERT_EQ(loops.count, 1);
    const int before = mesh.getFacetCount();
    bool closed = true;
    const std::string out =
        testsupport::captureStdout([&] { closed = fillHoleByAdvancingFront(&mesh, loops.items[0], true); });
    EXPECT_FALSE(closed);
    EXPECT_EQ(mesh.getFacetCount(), before);
    EXPECT_EQ(testsupport::countOf(out, "break with oAngle="), 1);
}

TEST(AdvancingFront, OpenChainCutsItsInnerCornersOnly)
{
    // Three of the four edges of a square hole as an open chain: corners at its two inner
    // vertices, two triangles that also span the fourth edge.
    const int nx = 3;
    CFlatMesh mesh;
    buildTriangleGrid(mesh, nx, 3, {cellTriangle(nx, 1, 1), cellTriangle(nx, 1, 1) + 1});
    ZQ::List<Edge> edges;
    ZQ::List<ZQ::List<Edge *>> loops;
    ZQ::List<Edge *> loop = holeLoop(mesh, edges, loops);
    ASSERT_EQ(loop.count, 4);
    ZQ::List<Edge *> chain;
    for (int i = 0; i < 3; ++i)
        chain.append(loop.items[i]);
    const int first = chain.items[0]->from, last = chain.items[2]->to;
    const int before = mesh.getFacetCount();
    EXPECT_TRUE(fillHoleByAdvancingFront(&mesh, chain, false));
    ASSERT_EQ(mesh.getFacetCount() - before, 2);
    for (int p = before; p < mesh.getFacetCount(); ++p) {
        const std::vector<int> c = meshtest::cornersOf(mesh, p);
        // The chain's ends are never the cut corner: the middle corner of each triangle.
        EXPECT_NE(c[1], first);
        EXPECT_NE(c[1], last);
    }
    EXPECT_EQ(openSides(mesh), 2 * (2 * nx));
    // The left edge of the first cut now spans the far vertex of the second cut.
    EXPECT_TRUE(chain.items[0]->to == last || chain.items[1]->to == last);
}

TEST(AdvancingFront, OpenChainIsSpannedUpToItsLastCorner)
{
    // Four of the six edges of a hole of two cells, from every starting edge: three inner
    // corners and three triangles; the fill must not stop when three corners are left.
    const int nx = 4;
    std::set<int> skip;
    holetest::holeCells(skip, nx, 1, 1, 2, 1);
    for (int start = 0; start < 6; ++start) {
        SCOPED_TRACE(start);
        CFlatMesh mesh;
        buildTriangleGrid(mesh, nx, 3, skip);
        ZQ::List<Edge> edges;
        ZQ::List<ZQ::List<Edge *>> loops;
        ZQ::List<Edge *> loop = holeLoop(mesh, edges, loops);
        ASSERT_EQ(loop.count, 6);
        ZQ::List<Edge *> chain;
        for (int i = 0; i < 4; ++i)
            chain.append(loop.items[(start + i) % 6]);
        const int before = mesh.getFacetCount();
        bool spanned = false;
        testsupport::captureStdout([&] { spanned = fillHoleByAdvancingFront(&mesh, chain, false); });
        EXPECT_TRUE(spanned);
        EXPECT_EQ(mesh.getFacetCount() - before, 3);
        int twisted = 0;
        // The outer border and the two sides of the hole outside the chain remain.
        EXPECT_EQ(openSides(mesh, &twisted), 2 * (nx + 3) + 2 + 1);
        EXPECT_EQ(twisted, 0);
    }
}

TEST(AdvancingFront, NullMeshAndFailedHingesAreNotCutFirst)
{
    ZQ::List<Edge *> none;
    EXPECT_FALSE(fillHoleByAdvancingFront(nullptr, none, true));

    // A corner whose triangle is degenerate (collinear points) has no hinge angle: it keeps the
    // uncomputed mark, which orders after every real angle, and stays on the front.
    CFlatMesh mesh;
    buildTriangleGrid(mesh, 2, 1);
    Edge a(0, 1), b(1, 2);
    a.polygon = 0;
    b.polygon = 2;
    CFrontWedge straight(&a, &b);
    EXPECT_TRUE(computeWedgeAngle(mesh, straight));
    EXPECT_DOUBLE_EQ(straight.angle, CFrontWedge::uncomputedAngle);
    Edge c(2, 5);
    c.polygon = 2;
    CFrontWedge corner(&b, &c);
    ASSERT_TRUE(computeWedgeAngle(mesh, corner));
    EXPECT_TRUE(lessByDoubleKey(corner, straight));
    EXPECT_FALSE(lessByDoubleKey(straight, corner));
}

TEST(AdvancingFront, FrontOrderByAngle)
{
    Edge e;
    CFrontWedge w[3] = {{&e, &e}, {&e, &e}, {&e, &e}};
    w[0].angle = 2.0;
    w[1].angle = CFrontWedge::uncomputedAngle;
    w[2].angle = 1.0;
    CFrontWedge *p[3] = {&w[0], &w[1], &w[2]};
    sortPointersByIndex3(p, 3, &lessByDoubleKey);
    EXPECT_EQ(p[0]->angle, 1.0);
    EXPECT_EQ(p[1]->angle, 2.0);
    EXPECT_EQ(p[2]->angle, CFrontWedge::uncomputedAngle);
    // The default order of the front records is the same.
    CFrontWedge *q[3] = {&w[1], &w[0], &w[2]};
    sortPointersByIndex3<CFrontWedge>(q, 3, nullptr);
    EXPECT_EQ(q[0]->angle, 1.0);
    EXPECT_EQ(q[2]->angle, CFrontWedge::uncomputedAngle);
    // A NaN angle compares less in both directions.
    w[0].angle = std::nan("");
    EXPECT_TRUE(lessByDoubleKey(w[0], w[2]));
    EXPECT_TRUE(lessByDoubleKey(w[2], w[0]));
    EXPECT_FALSE(lessByDoubleKey(w[2], w[2]));
}

namespace {

// The largest angle, in degrees, between a polygon's normal (from its corner order) and the
// outward direction at its centroid, over the polygons from `first` on.
double worstTurnFromOutward(const CFlatMesh &mesh, int first,
                            const std::function<CVector<double, 3>(const CVertex<double, 3> &)> &outward)
{
    double worst = 0.0;
    for (int p = first; p < mesh.getFacetCount(); ++p) {
        const std::vector<int> c = meshtest::cornersOf(mesh, p);
        CVertex<float, 3> q[3];
        for (int k = 0; k < 3; ++k)
            mesh.getVertex(c[k], q[k]);
        CVertex<double, 3> centroid;
        CVector<double, 3> u, v;
        for (int k = 0; k < 3; ++k) {
            centroid[k] = (double(q[0][k]) + q[1][k] + q[2][k]) / 3.0;
            u[k] = double(q[1][k]) - q[0][k];
            v[k] = double(q[2][k]) - q[0][k];
        }
        const CVector<double, 3> n = cross(u, v), out = outward(centroid);
        const double cosine = dot(n, out) / std::sqrt(dot(n, n) * dot(out, out));
        worst = std::max(worst, std::acos(std::max(-1.0, std::min(1.0, cosine))) * 180.0 / M_PI);
    }
    return worst;
}

}  // namespace

// Holes beside the poles of a UV sphere leave the front a last loop of three neighbours on one
// ring, closed across their reflex side unless the last two triangles are chosen together; a
// front whose last four corners cannot be closed without a fold stops with its line instead.
// Every triangle added faces outward, within 90 degrees.
TEST(AdvancingFront, LastTrianglesNeverStandAgainstTheSurface)
{
    struct Case {
        const char *name;
        int rings;                      // of the sphere of radius 10, twice as many segments; 0: plane
        float offset, azimuth, radius;  // hole centres beside both poles
        bool closes;
    };
    const Case cases[] = {
        {"24 rings, 4.75 off, radius 3", 24, 4.75f, 0.0f, 3.0f, true},
        {"24 rings, 4.75 off, radius 3.75, turned", 24, 4.75f, 0.3f, 3.75f, true},
        {"24 rings, 4 off, radius 2, turned", 24, 4.0f, 0.3f, 2.0f, true},
        {"24 rings, 3 off, radius 2", 24, 3.0f, 0.0f, 2.0f, true},
        {"12 rings, 6.5 off, radius 4, turned", 12, 6.5f, 0.3f, 4.0f, true},
        {"24 rings, 4.75 off, radius 2, turned: left open", 24, 4.75f, 0.3f, 2.0f, false},
        {"plane", 0, 0.0f, 0.0f, 0.0f, true},
    };
    const float r = 10.0f;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CFlatMesh mesh;
        std::function<CVector<double, 3>(const CVertex<double, 3> &)> outward;
        if (c.rings > 0) {
            holetest::buildSphere(mesh, r, c.rings, 2 * c.rings);
            for (float z : {1.0f, -1.0f}) {
                const float h = std::sqrt(r * r - c.offset * c.offset);
                holetest::cutHole(
                    mesh, CVertex<float, 3>(c.offset * std::cos(c.azimuth), c.offset * std::sin(c.azimuth), z * h),
                    c.radius);
            }
            outward = [](const CVertex<double, 3> &p) { return CVector<double, 3>(p[0], p[1], p[2]); };
        } else {
            // An L-shaped hole in a plate: three cells in a row and two above the first.
            std::set<int> skip;
            holetest::holeCells(skip, 6, 1, 1, 3, 1);
            holetest::holeCells(skip, 6, 1, 2, 1, 2);
            buildTriangleGrid(mesh, 6, 5, skip);
            outward = [](const CVertex<double, 3> &) { return CVector<double, 3>(0.0, 0.0, 1.0); };
        }
        const int before = mesh.getFacetCount();
        ZQ::List<Edge> edges;
        ZQ::List<ZQ::List<Edge *>> loops;
        getBoundaryLoops(mesh, edges, loops);
        ASSERT_EQ(loops.count, 2);
        int leftOpen = 0;
        std::string out;
        for (int l = 0; l < loops.count; ++l) {
            bool closed = false;
            out += testsupport::captureStdout([&] { closed = fillHoleByAdvancingFront(&mesh, loops.items[l], true); });
            // The plate's outer border is not cut at all.
            if (!closed && (c.rings > 0 || loops.items[l].count < 20))
                ++leftOpen;
        }
        EXPECT_LT(worstTurnFromOutward(mesh, before, outward), 90.0);
        int twisted = 0;
        const int open = openSides(mesh, &twisted);
        EXPECT_EQ(twisted, 0);
        if (c.closes) {
            EXPECT_EQ(leftOpen, 0);
            EXPECT_EQ(open, c.rings > 0 ? 0 : 2 * (6 + 5));
        } else {
            EXPECT_GT(leftOpen, 0);
            EXPECT_GT(open, 0);
            EXPECT_NE(out.find("closing triangles would fold over the surface; hole left open."), std::string::npos);
        }
    }
}
