#include "mesh/hole_front.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "containers/mesh_sorts.h"
#include "mesh/boundary_loops.h"
#include "support/capture_output.h"
#include "tests/mesh/hole_fixtures.h"

using holetest::buildTriangleGrid;
using holetest::cellTriangle;
using holetest::openSides;
using holetest::worstTurnFromOutward;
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

// Holes beside the poles of a UV sphere leave the front a last loop of three neighbours on one
// ring, closed across their reflex side unless the last two triangles are chosen together.
// Every triangle added faces outward, within 90 degrees, and every hole is closed (the last case
// was left open while only the last four corners were kept from folding).
TEST(AdvancingFront, LastTrianglesNeverStandAgainstTheSurface)
{
    struct Case {
        const char *name;
        int rings;                      // of the sphere of radius 10, twice as many segments; 0: plane
        float offset, azimuth, radius;  // hole centres beside both poles
    };
    const Case cases[] = {
        {"24 rings, 4.75 off, radius 3", 24, 4.75f, 0.0f, 3.0f},
        {"24 rings, 4.75 off, radius 3.75, turned", 24, 4.75f, 0.3f, 3.75f},
        {"24 rings, 4 off, radius 2, turned", 24, 4.0f, 0.3f, 2.0f},
        {"24 rings, 3 off, radius 2", 24, 3.0f, 0.0f, 2.0f},
        {"12 rings, 6.5 off, radius 4, turned", 12, 6.5f, 0.3f, 4.0f},
        {"24 rings, 4.75 off, radius 2, turned", 24, 4.75f, 0.3f, 2.0f},
        {"plane", 0, 0.0f, 0.0f, 0.0f},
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
        for (int l = 0; l < loops.count; ++l) {
            bool closed = false;
            testsupport::captureStdout([&] { closed = fillHoleByAdvancingFront(&mesh, loops.items[l], true); });
            // The plate's outer border is not cut at all.
            if (!closed && (c.rings > 0 || loops.items[l].count < 20))
                ++leftOpen;
        }
        EXPECT_LT(worstTurnFromOutward(mesh, before, outward), 90.0);
        int twisted = 0;
        const int open = openSides(mesh, &twisted);
        EXPECT_EQ(twisted, 0);
        EXPECT_EQ(leftOpen, 0);
        EXPECT_EQ(open, c.rings > 0 ? 0 : 2 * (6 + 5));
    }
}

namespace {

// The loop of the ring's hole: the one through the inner corners.
ZQ::List<Edge *> innerLoop(CFlatMesh &mesh, int sides, ZQ::List<Edge> &edges, ZQ::List<ZQ::List<Edge *>> &loops)
{
    getBoundaryLoops(mesh, edges, loops);
    for (int l = 0; l < loops.count; ++l)
        if (loops.items[l].items[0]->from < sides)
            return loops.items[l];
    ADD_FAILURE() << "no loop through the inner corners";
    return ZQ::List<Edge *>();
}

// A plate in z = 0 around a star-shaped hole: `corners` corners at even angles (each moved by up
// to 0.4 of the step) and radii from `inner` to 1, then three rings of as many vertices at radii
// 1.6, 2.3 and 3; every cell of two triangles split over the diagonal that keeps both
// counter-clockwise. plane receives the vertices' (x, y).
void buildStarHolePlate(CFlatMesh &mesh, int corners, double inner, std::mt19937 &generator,
                        std::vector<holetest::PlanePoint> &plane)
{
    auto uniform = [&generator]() { return double(generator() >> 5) / double(1u << 27); };
    plane.clear();
    for (int k = 0; k < corners; ++k) {
        const double r = inner + (1.0 - inner) * uniform();
        const double a = 2.0 * M_PI * (k + 0.4 * (uniform() - 0.5)) / corners;
        plane.push_back({r * std::cos(a), r * std::sin(a)});
    }
    for (double r : {1.6, 2.3, 3.0})
        for (int k = 0; k < corners; ++k)
            plane.push_back({r * std::cos(2.0 * M_PI * k / corners), r * std::sin(2.0 * M_PI * k / corners)});
    for (const holetest::PlanePoint &p : plane)
        meshtest::addPoint(mesh, float(p[0]), float(p[1]), 0.0f);
    auto counterClockwise = [&plane](int a, int b, int c) {
        return (plane[b][0] - plane[a][0]) * (plane[c][1] - plane[a][1]) -
                   (plane[b][1] - plane[a][1]) * (plane[c][0] - plane[a][0]) >
               0.0;
    };
    for (int ring = 0; ring < 3; ++ring)
        for (int k = 0; k < corners; ++k) {
            const int a = ring * corners + k, b = a + corners, c = (ring + 1) * corners + (k + 1) % corners,
                      d = ring * corners + (k + 1) % corners;
            if (counterClockwise(a, b, c) && counterClockwise(a, c, d)) {
                meshtest::addFace(mesh, {a, b, c});
                meshtest::addFace(mesh, {a, c, d});
            } else {
                meshtest::addFace(mesh, {a, b, d});
                meshtest::addFace(mesh, {b, c, d});
            }
        }
}

// The hole loop of a mesh with one loop.
ZQ::List<Edge *> onlyLoop(CFlatMesh &mesh, ZQ::List<Edge> &edges, ZQ::List<ZQ::List<Edge *>> &loops)
{
    getBoundaryLoops(mesh, edges, loops);
    EXPECT_EQ(loops.count, 1);
    return loops.count > 0 ? loops.items[0] : ZQ::List<Edge *>();
}

}  // namespace

// A square hole three of whose four neighbours are folded over it: both of its splits stand
// against the surface, and the front adds nothing, says so once and leaves the loop's records as
// they came; so too turned, scaled and shifted.
TEST(AdvancingFront, AddsNothingWhenBothDiagonalsFold)
{
    for (const holetest::Placement &at : holetest::placements()) {
        SCOPED_TRACE(at.name);
        CFlatMesh mesh;
        holetest::buildFoldedRing(mesh, 4, 3, 0.3f);
        holetest::place(mesh, at);
        const std::vector<std::vector<int>> before = meshtest::allCorners(mesh);
        ZQ::List<Edge> edges;
        ZQ::List<ZQ::List<Edge *>> loops;
        ZQ::List<Edge *> loop = innerLoop(mesh, 4, edges, loops);
        ASSERT_EQ(loop.count, 4);
        std::vector<std::pair<int, int>> records;
        for (int i = 0; i < loop.count; ++i)
            records.push_back({loop.items[i]->to, loop.items[i]->polygon});
        bool closed = true;
        const std::string out =
            testsupport::captureStdout([&] { closed = fillHoleByAdvancingFront(&mesh, loop, true); });
        EXPECT_FALSE(closed);
        EXPECT_EQ(meshtest::allCorners(mesh), before);
        EXPECT_EQ(testsupport::countOf(out, "closing triangles would fold over the surface; hole left open."), 1);
        for (int i = 0; i < loop.count; ++i)
            EXPECT_EQ(std::make_pair(loop.items[i]->to, loop.items[i]->polygon), records[i]) << i;
    }
}

// A simple polygon in a plane can always be cut into triangles: the front closes every one of 300
// star-shaped holes (4 to 27 corners at radii from 0.2 to 1, unevenly turned), and none of its
// triangles covers a part of the plate. Some were left open, and their triangles overlapped the
// plate's, while the front cut the smallest corner whatever its triangle covered.
TEST(AdvancingFront, SimplePlanarPolygonsAreAlwaysFinished)
{
    std::mt19937 generator(20240611u);
    int leftOpen = 0, overlapping = 0;
    for (int star = 0; star < 300; ++star) {
        const int corners = 4 + star % 24;
        const double inner = 0.2 + 0.1 * (star % 4);
        CFlatMesh mesh;
        std::vector<holetest::PlanePoint> plane;
        buildStarHolePlate(mesh, corners, inner, generator, plane);
        ASSERT_EQ(openSides(mesh), 2 * corners) << star;  // the plate is sound
        const int before = mesh.getFacetCount();
        ZQ::List<Edge> edges;
        ZQ::List<ZQ::List<Edge *>> loops;
        ZQ::List<Edge *> loop = innerLoop(mesh, corners, edges, loops);
        bool closed = false;
        testsupport::captureStdout([&] { closed = fillHoleByAdvancingFront(&mesh, loop, true); });
        const double overlap = holetest::largestOverlap(mesh, before, plane);
        leftOpen += !closed || openSides(mesh) != corners;
        overlapping += overlap > 1e-9;
        EXPECT_TRUE(closed) << star;
        EXPECT_LE(overlap, 1e-9) << star;
    }
    EXPECT_EQ(leftOpen, 0);
    EXPECT_EQ(overlapping, 0);
}

// Large round holes in spheres (a cap of 30 to 60 degrees around the centre, on icospheres and a
// UV sphere): the front advances over the whole cap and closes it; no triangle it adds, however
// far from the border, turns more than a right angle from the outward direction. Each was closed
// with triangles up to 118 degrees from outward, or left open, while only the last four corners
// were kept from folding. The same turned, scaled and shifted.
TEST(AdvancingFront, NoTriangleFoldsAnywhereInTheFront)
{
    struct Case {
        const char *name;
        int level;       // icosphere level; 0: UV sphere of 24 rings and 48 segments
        int direction;   // of 60 on a spiral from the north pole
        double radius;   // of the cut, on a sphere of radius 10
    };
    const Case cases[] = {{"icosphere 4, 2, 8.5", 4, 2, 8.5},  {"icosphere 4, 51, 7.5", 4, 51, 7.5},
                          {"icosphere 3, 37, 8.5", 3, 37, 8.5}, {"UV, 6, 8.5", 0, 6, 8.5},
                          {"UV, 20, 5.5", 0, 20, 5.5},          {"UV, 20, 8.5", 0, 20, 8.5},
                          {"UV, 48, 7.5", 0, 48, 7.5}};
    const double r = 10.0;
    for (const Case &c : cases)
        for (const holetest::Placement &at : holetest::placements()) {
            SCOPED_TRACE(std::string(c.name) + ", " + at.name);
            CFlatMesh mesh;
            if (c.level > 0)
                meshfixture::buildIcosphere(mesh, c.level, r);
            else
                holetest::buildSphere(mesh, r, 24, 48);
            const double z = 1.0 - 2.0 * (c.direction + 0.5) / 60.0, s = std::sqrt(1.0 - z * z);
            const double phi = c.direction * 2.399963;
            const CVertex<float, 3> middle(float(r * s * std::cos(phi)), float(r * s * std::sin(phi)), float(r * z));
            holetest::cutHole(mesh, middle, c.radius);
            holetest::place(mesh, at);
            const int before = mesh.getFacetCount();
            ZQ::List<Edge> edges;
            ZQ::List<ZQ::List<Edge *>> loops;
            ZQ::List<Edge *> loop = onlyLoop(mesh, edges, loops);
            bool closed = false;
            testsupport::captureStdout([&] { closed = fillHoleByAdvancingFront(&mesh, loop, true); });
            EXPECT_TRUE(closed);
            EXPECT_EQ(mesh.getFacetCount() - before, loop.count - 2);
            const std::array<double, 3> centre = at.shift;
            EXPECT_LE(worstTurnFromOutward(mesh, before,
                                           [centre](const CVertex<double, 3> &p) {
                                               return CVector<double, 3>(p[0] - centre[0], p[1] - centre[1],
                                                                         p[2] - centre[2]);
                                           }),
                      holetest::squareToTheSurface);
            int twisted = 0;
            EXPECT_EQ(openSides(mesh, &twisted), 0);
            EXPECT_EQ(twisted, 0);
            EXPECT_EQ(holetest::edgesOfMoreThanTwoPolygons(mesh), 0);
        }
}

namespace stuckring {

// A ring of 2 n triangles in z = 0 around a hole of n corners at angles 2 pi k / n and radii
// from 0.85 to 1 (a fixed scatter), its outer corners about an edge's length beyond, but those of
// the first `folded` cells, which are folded over the hole (to 0.3 of the radius, 0.3 above it).
void build(CFlatMesh &mesh, int n, int folded)
{
    std::vector<double> x(n), y(n);
    for (int k = 0; k < n; ++k) {
        unsigned h = unsigned(k) * 2654435761u;
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        h ^= h >> 15;
        const double a = 2.0 * M_PI * k / n, r = 0.85 + 0.15 * (h % 1000) / 1000.0;
        x[k] = r * std::cos(a);
        y[k] = r * std::sin(a);
        meshtest::addPoint(mesh, float(x[k]), float(y[k]), 0.0f);
    }
    const double gap = 2.0 * M_PI / n;
    for (int k = 0; k < n; ++k) {
        const double mx = 0.5 * (x[k] + x[(k + 1) % n]), my = 0.5 * (y[k] + y[(k + 1) % n]);
        const double dx = x[(k + 1) % n] - x[k], dy = y[(k + 1) % n] - y[k], l = std::hypot(dx, dy);
        if (k < folded)
            meshtest::addPoint(mesh, float(0.3 * mx), float(0.3 * my), 0.3f);
        else
            meshtest::addPoint(mesh, float(mx + gap * dy / l), float(my - gap * dx / l), 0.0f);
    }
    for (int i = 0; i < n; ++i) {
        meshtest::addFace(mesh, {(i + 1) % n, i, n + i});
        meshtest::addFace(mesh, {i, n + (i + n - 1) % n, n + i});
    }
}

}  // namespace stuckring

// A hole of 300 scattered corners whose front gets stuck at its end (ten of the cells around it
// folded over it: the last corners only close standing against the surface), in both orders of
// cutting: the front says so once and leaves the mesh and the loop's records as they came. The
// same hole without the folded cells is closed. So too turned, scaled and shifted. (The corners
// that cannot be cut keep their verdicts from pass to pass; here they must still be taken back
// when a neighbour is cut or the vertex they cover leaves the front.)
TEST(AdvancingFront, ALargeHoleStuckAtItsEndIsLeftAsItCame)
{
    const int n = 300;
    for (int folded : {0, 10})
        for (const holetest::Placement &at : holetest::placements()) {
            SCOPED_TRACE(std::to_string(folded) + " folded, " + at.name);
            CFlatMesh mesh;
            stuckring::build(mesh, n, folded);
            holetest::place(mesh, at);
            const std::vector<std::vector<int>> before = meshtest::allCorners(mesh);
            ZQ::List<Edge> edges;
            ZQ::List<ZQ::List<Edge *>> loops;
            ZQ::List<Edge *> loop = innerLoop(mesh, n, edges, loops);
            ASSERT_EQ(loop.count, n);
            std::vector<std::pair<int, int>> records;
            for (int i = 0; i < loop.count; ++i)
                records.push_back({loop.items[i]->to, loop.items[i]->polygon});
            bool closed = folded > 0;
            const std::string out =
                testsupport::captureStdout([&] { closed = fillHoleByAdvancingFront(&mesh, loop, true); });
            int twisted = 0;
            if (folded == 0) {
                EXPECT_TRUE(closed);
                EXPECT_EQ(mesh.getFacetCount(), int(before.size()) + n - 2);
                EXPECT_EQ(openSides(mesh, &twisted), n);  // the outer border
                EXPECT_EQ(twisted, 0);
                continue;
            }
            EXPECT_FALSE(closed);
            EXPECT_EQ(meshtest::allCorners(mesh), before);
            EXPECT_EQ(testsupport::countOf(out, "closing triangles would fold over the surface; hole left open."), 1);
            for (int i = 0; i < loop.count; ++i)
                EXPECT_EQ(std::make_pair(loop.items[i]->to, loop.items[i]->polygon), records[i]) << i;
        }
}
