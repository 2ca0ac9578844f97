#include "mesh/hole_patch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "mesh/boundary_loops.h"
#include "mesh/mesh_undo.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "support/capture_output.h"
#include "tests/mesh/hole_fixtures.h"

using holetest::buildTriangleGrid;
using holetest::cellTriangle;
using holetest::openSides;
using holetest::Snapshot;
typedef Mesh::CBaseMesh::CPolygonEdge Edge;

namespace {

// The bilinear patch over [0, 1]^2 with the four corners (u, v) -> (x0 + w u, y0 + h v, 0).
NurbsSurf *planarPatch(double x0, double y0, double w, double h)
{
    const knots k(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *s = new NurbsSurf(&k, &k);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            s->setControlPoint(i, j, Vector(x0 + w * i, y0 + h * j, 0.0));
    return s;
}

// The loop of the hole: the shortest boundary loop.
int shortestLoop(ZQ::List<ZQ::List<Edge *>> &loops)
{
    int best = 0;
    for (int l = 1; l < loops.count; ++l)
        if (loops.items[l].count < loops.items[best].count)
            best = l;
    return best;
}

}  // namespace

TEST(FaceMesh, PlanarHoleIsClosedAndTakenBackInOneStep)
{
    // A hole of 3 x 3 cells in a 7 x 7 grid of triangles; the face mesh adds points on the hole's
    // edges too, which the neighbours take up. In the second case one triangle of the hole's
    // bottom row stays: a neighbour on two hole edges, rebuilt once with the points of both.
    const int nx = 7;
    struct Case {
        const char *name;
        int kept;  // a triangle of the hole that stays, -1 for none
        int edges;
    };
    const Case cases[] = {{"square", -1, 12}, {"notch", cellTriangle(nx, 3, 2), 13}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::set<int> skip;
        holetest::holeCells(skip, nx, 2, 2, 3, 3);
        skip.erase(c.kept);
        CFlatMesh mesh;
        buildTriangleGrid(mesh, nx, nx, skip);
        const Snapshot before(mesh);
        const int vertices = before.vertices;

        ZQ::List<Edge> edges;
        ZQ::List<ZQ::List<Edge *>> loops;
        getBoundaryLoops(mesh, edges, loops);
        const ZQ::List<Edge *> &loop = loops.items[shortestLoop(loops)];
        ASSERT_EQ(loop.count, c.edges);
        ZQ::List<CVertex<float, 2>> polygon;
        CVertex<float, 3> p;
        for (int i = 0; i < loop.count; ++i) {
            mesh.getVertex(loop.items[i]->from, p);
            polygon.append(CVertex<float, 2>((p[0] - 2.0f) / 3.0f, (p[1] - 2.0f) / 3.0f));
        }
        std::unique_ptr<NurbsSurf> surface(planarPatch(2.0, 2.0, 3.0, 3.0));
        bool inserted = false;
        testsupport::captureStdout([&] { inserted = insertFaceMesh(polygon, loop, *surface, mesh); });
        ASSERT_TRUE(inserted);
        EXPECT_GT(mesh.getVertexCount(), vertices);
        int twisted = 0;
        EXPECT_EQ(openSides(mesh, &twisted), 4 * nx);  // every inner edge in two polygons
        EXPECT_EQ(twisted, 0);
        const auto now = holetest::sortedPolygons(mesh);
        EXPECT_EQ(std::adjacent_find(now.begin(), now.end()), now.end());  // no polygon twice
        ASSERT_EQ(mesh.undoItems.count, 1);
        auto *item = dynamic_cast<CMeshUndoAddFaceMesh *>(mesh.undoItems.items[0]);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->vertexOffsets.count, c.edges);
        EXPECT_GT(item->replacedPolygonStarts.count, 0);
        std::set<int> starts(item->replacedPolygonStarts.items,
                             item->replacedPolygonStarts.items + item->replacedPolygonStarts.count);
        EXPECT_EQ(int(starts.size()), item->replacedPolygonStarts.count);
        // The added polygons are numbered as they stand after the replaced ones were deleted.
        for (int i = 0; i < item->addedPolygons.count; ++i) {
            EXPECT_GE(item->addedPolygons.items[i], mesh.getFacetCount() - item->addedPolygons.count);
            EXPECT_LT(item->addedPolygons.items[i], mesh.getFacetCount());
        }

        EXPECT_TRUE(mesh.undo());
        before.expectRestored(mesh);
    }
}

TEST(FaceMesh, RefusesMismatchedOrDegeneratePolygons)
{
    CFlatMesh mesh;
    buildTriangleGrid(mesh, 3, 3, {cellTriangle(3, 1, 1), cellTriangle(3, 1, 1) + 1});
    ZQ::List<Edge> edges;
    ZQ::List<ZQ::List<Edge *>> loops;
    getBoundaryLoops(mesh, edges, loops);
    const ZQ::List<Edge *> &loop = loops.items[shortestLoop(loops)];
    std::unique_ptr<NurbsSurf> surface(planarPatch(1.0, 1.0, 1.0, 1.0));
    const int before = mesh.getFacetCount();

    ZQ::List<CVertex<float, 2>> three;
    three.append(CVertex<float, 2>(0.0f, 0.0f));
    three.append(CVertex<float, 2>(1.0f, 0.0f));
    three.append(CVertex<float, 2>(1.0f, 1.0f));
    std::string out = testsupport::captureStdout([&] { EXPECT_FALSE(insertFaceMesh(three, loop, *surface, mesh)); });
    EXPECT_NE(out.find("sorry, indices do not match."), std::string::npos);

    ZQ::List<CVertex<float, 2>> collapsed;
    for (int i = 0; i < loop.count; ++i)
        collapsed.append(CVertex<float, 2>(0.5f, 0.5f));
    testsupport::captureStdout([&] { EXPECT_FALSE(insertFaceMesh(collapsed, loop, *surface, mesh)); });
    EXPECT_EQ(mesh.getFacetCount(), before);
    EXPECT_EQ(mesh.undoItems.count, 0);
}

TEST(HolePatch, SampledTriangleRows)
{
    CFlatMesh mesh;
    meshtest::addPoint(mesh, 0.0f, 0.0f, 0.0f);
    meshtest::addPoint(mesh, 3.5f, 0.0f, 0.0f);
    meshtest::addPoint(mesh, 1.5f, 1.0f, 0.0f);
    meshtest::addFace(mesh, {0, 1, 2});
    // Spacing 1 / 0.9: edge counts (4, 3, 2), three rows of inner points.
    ZQ::List<CVertex<float, 3>> points;
    ASSERT_TRUE(sampleTriangle(mesh, points, 0, 1.0 / 0.9));
    ASSERT_GE(points.count, 3 + 3);
    EXPECT_EQ(points.items[1][0], 3.5f);
    for (int i = 3; i < points.count; ++i) {
        const CVertex<float, 3> &q = points.items[i];
        // Strictly inside: above y = 0, and on the inner side of the two other edges.
        EXPECT_GT(q[1], 1e-6f);
        EXPECT_GT(-2.0f * (q[1] - 0.0f) - 1.0f * (q[0] - 3.5f), 1e-6f);  // (c2 - c1) x (q - c1)
        EXPECT_GT(q[0] - 1.5f * q[1], 1e-6f);                             // (c0 - c2) x (q - c2)
    }
    // Spacing larger than every edge: the corners only.
    ZQ::List<CVertex<float, 3>> corners;
    ASSERT_TRUE(sampleTriangle(mesh, corners, 0, 10.0));
    EXPECT_EQ(corners.count, 3);
}

TEST(HolePatch, PlanarHoleFitsInOnePass)
{
    const int nx = 6;
    std::set<int> skip;
    holetest::holeCells(skip, nx, 2, 2, 2, 2);
    for (int samples : {0, 1}) {
        SCOPED_TRACE(samples);
        CFlatMesh mesh;
        buildTriangleGrid(mesh, nx, nx, skip);
        ZQ::List<Edge> edges;
        ZQ::List<ZQ::List<Edge *>> loops;
        getBoundaryLoops(mesh, edges, loops);
        bool patched = false;
        const std::string out = testsupport::captureStdout(
            [&] { patched = patchHoleWithSurface(&mesh, loops.items[shortestLoop(loops)], true, 0.01, samples); });
        EXPECT_TRUE(patched);
        EXPECT_NE(out.find("dTol=0.01"), std::string::npos);
        EXPECT_NE(out.find("eLenStat=n=8 in [1,1]"), std::string::npos);
        // One fit pass: one distance statistics line.
        EXPECT_EQ(testsupport::countOf(out, "\nn="), 1);
        EXPECT_EQ(openSides(mesh), 4 * nx);
        CVertex<float, 3> v;
        for (int i = 0; i < mesh.getVertexCount(); ++i) {
            mesh.getVertex(i, v);
            EXPECT_NEAR(v[2], 0.0f, 1e-4f);
        }
    }
    ZQ::List<Edge *> empty;
    testsupport::captureStdout([&] { EXPECT_FALSE(patchHoleWithSurface(nullptr, empty, true, 0.1, 0)); });
}

TEST(HolePatch, SphereHoleFollowsTheSphere)
{
    const double radius = 10.0, tolerance = 0.05;
    CFlatMesh mesh;
    holetest::buildSphere(mesh, radius, 24, 48);
    const int cut = holetest::cutHole(mesh, CVertex<float, 3>(float(radius), 0.0f, 0.0f), 3.0);
    ASSERT_GT(cut, 10);
    const Snapshot before(mesh);
    const int vertices = before.vertices;
    ZQ::List<Edge> edges;
    ZQ::List<ZQ::List<Edge *>> loops;
    getBoundaryLoops(mesh, edges, loops);
    ASSERT_EQ(loops.count, 1);
    bool patched = false;
    testsupport::captureStdout([&] { patched = patchHoleWithSurface(&mesh, loops.items[0], true, tolerance, 1); });
    ASSERT_TRUE(patched);
    EXPECT_GT(mesh.getVertexCount(), vertices);
    CVertex<float, 3> v;
    for (int i = vertices; i < mesh.getVertexCount(); ++i) {
        mesh.getVertex(i, v);
        const double r = std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
        EXPECT_NEAR(r, radius, tolerance) << i;
    }
    int twisted = 0;
    EXPECT_EQ(openSides(mesh, &twisted), 0);
    EXPECT_EQ(twisted, 0);
    // The new triangles face outwards like the sphere's own.
    for (int p = 0; p < mesh.getFacetCount(); ++p) {
        CVector<float, 3> n;
        CVertex<float, 3> c;
        ASSERT_TRUE(mesh.getFacetNormal(p, n));
        mesh.getFacetCentroid(p, c);
        EXPECT_GT(dot(n, c), 0.0) << p;
    }
    EXPECT_TRUE(mesh.undo());
    before.expectRestored(mesh);
}
