#include <gtest/gtest.h>

#include <cmath>

#include "mesh/flat_mesh.h"
#include "support/mesh_fixtures.h"

using namespace meshfixture;

namespace {

void buildTriangle(CFlatMesh &mesh)
{
    addFace(mesh, {addPoint(mesh, 0, 0, 0), addPoint(mesh, 1, 0, 0), addPoint(mesh, 0, 1, 0)});
    mesh.buildPolygonEdges();
    mesh.computeBoundingBox();
}

// A grid of nx by ny unit quads in z = 0 without the quad at (hi, hj); vertex (i, j) at
// j (nx + 1) + i.
void buildGridWithHole(CFlatMesh &mesh, int nx, int ny, int hi, int hj)
{
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i)
            addPoint(mesh, float(i), float(j), 0.0f);
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            if (i == hi && j == hj)
                continue;
            const int a = j * (nx + 1) + i;
            addFace(mesh, {a, a + 1, a + nx + 2, a + nx + 1});
        }
    mesh.buildPolygonEdges();
    mesh.computeBoundingBox();
}

int recordOf(const Mesh::CBaseMesh &mesh, int from, int to)
{
    for (int e = 0; e < mesh.polygonEdges.count; ++e)
        if (mesh.polygonEdges.items[e].from == from && mesh.polygonEdges.items[e].to == to)
            return e;
    return -1;
}

void expectVector(const CVertex<float, 3> &v, double x, double y, double z)
{
    EXPECT_NEAR(v[0], x, 1e-6);
    EXPECT_NEAR(v[1], y, 1e-6);
    EXPECT_NEAR(v[2], z, 1e-6);
}

}  // namespace

TEST(MeshBoundary, TriangleWithAndWithoutDerivedData)
{
    for (int derived = 0; derived < 2; ++derived) {
        SCOPED_TRACE(derived ? "derived data" : "base");
        CFlatMesh mesh;
        buildTriangle(mesh);
        if (derived)
            mesh.computeDerivedData();
        CVector<float, 3> d, n;
        const int e01 = recordOf(mesh, 0, 1);
        ASSERT_GE(e01, 0);
        ASSERT_TRUE(mesh.evalBoundaryEdge(mesh.polygonEdges.items[e01], d, n));
        expectVector(d, 0, -1, 0);
        expectVector(n, 0, 0, 1);
        ASSERT_TRUE(mesh.getBoundaryVertexDirection(0, d, n));
        expectVector(d, -std::sqrt(0.5), -std::sqrt(0.5), 0);
        expectVector(n, 0, 0, 1);
        EXPECT_NEAR(mesh.getBoundaryAngle(0), M_PI / 2, 1e-6);
        EXPECT_NEAR(mesh.getBoundaryAngle(1), 3 * M_PI / 4, 1e-6);
        ASSERT_TRUE(mesh.getBoundaryEdgeDirection(1, 0, d, n));
        expectVector(d, 0, -1, 0);
        // No open side joins a vertex with itself or with a missing vertex.
        EXPECT_FALSE(mesh.getBoundaryEdgeDirection(0, 7, d, n));
    }
}

TEST(MeshBoundary, InteriorVerticesAndSharedEdges)
{
    CFlatMesh mesh;
    buildGridWithHole(mesh, 2, 2, -1, -1);  // no hole: vertex 4 is inside
    CVector<float, 3> d(7.0f, 7.0f, 7.0f), n(7.0f, 7.0f, 7.0f);
    // A record with a facet on both sides: false, outputs untouched.
    const int shared = recordOf(mesh, 1, 4);
    ASSERT_GE(shared, 0);
    ASSERT_FALSE(mesh.polygonEdges.items[shared].isBoundary());
    EXPECT_FALSE(mesh.evalBoundaryEdge(mesh.polygonEdges.items[shared], d, n));
    expectVector(d, 7, 7, 7);
    EXPECT_DOUBLE_EQ(mesh.getBoundaryAngle(4), -1.0);
    // The base: true with zero vectors; the flat mesh over derived data: false.
    EXPECT_TRUE(mesh.CBaseMesh::getBoundaryVertexDirection(4, d, n));
    expectVector(d, 0, 0, 0);
    expectVector(n, 0, 0, 0);
    mesh.computeDerivedData();
    EXPECT_FALSE(mesh.getBoundaryVertexDirection(4, d, n));
    EXPECT_DOUBLE_EQ(mesh.getBoundaryAngle(4), -1.0);
    // A straight boundary turns by 0; the corners by pi/2.
    EXPECT_NEAR(mesh.getBoundaryAngle(1), 0.0, 1e-6);
    EXPECT_NEAR(mesh.getBoundaryAngle(0), M_PI / 2, 1e-6);

    // Without polygon edges there is no boundary.
    CFlatMesh bare;
    addFace(bare, {addPoint(bare, 0, 0, 0), addPoint(bare, 1, 0, 0), addPoint(bare, 0, 1, 0)});
    EXPECT_DOUBLE_EQ(bare.getBoundaryAngle(0), -1.0);
}

TEST(MeshBoundary, BrokenChainHasNoTurningAngle)
{
    for (int derived = 0; derived < 2; ++derived) {
        CFlatMesh mesh;
        buildTriangle(mesh);
        // The side 2 -> 0 no longer counts as open: vertex 0 keeps only its outgoing side.
        const int e20 = recordOf(mesh, 2, 0);
        ASSERT_GE(e20, 0);
        if (derived)
            mesh.computeDerivedData();
        mesh.polygonEdges.items[e20].other = 0;
        EXPECT_DOUBLE_EQ(mesh.getBoundaryAngle(0), -1.0);
        EXPECT_DOUBLE_EQ(mesh.getBoundaryAngle(2), -1.0);
        EXPECT_NEAR(mesh.getBoundaryAngle(1), 3 * M_PI / 4, 1e-6);
    }
}

TEST(MeshBoundary, EdgeListRebuiltAfterTheDerivedData)
{
    CFlatMesh mesh;
    buildTriangle(mesh);
    mesh.computeDerivedData();
    mesh.buildPolygonEdges();  // the derived edge sets now name records of the old list
    EXPECT_NEAR(mesh.getBoundaryAngle(0), M_PI / 2, 1e-6);
    CVector<float, 3> d, n;
    ASSERT_TRUE(mesh.getBoundaryVertexDirection(0, d, n));
    expectVector(n, 0, 0, 1);
}

TEST(MeshBoundary, FlatOverridesAgreeWithTheBase)
{
    CFlatMesh mesh;
    buildGridWithHole(mesh, 4, 4, 1, 2);
    CFlatMesh copy;
    buildGridWithHole(copy, 4, 4, 1, 2);
    copy.computeDerivedData();
    CVector<float, 3> d1, n1, d2, n2;
    int boundary = 0;
    for (int v = 0; v < mesh.getVertexCount(1); ++v) {
        SCOPED_TRACE(v);
        // Without derived data the flat mesh is the base exactly.
        const double base = mesh.CBaseMesh::getBoundaryAngle(v);
        EXPECT_EQ(mesh.getBoundaryAngle(v), base);
        EXPECT_NEAR(copy.getBoundaryAngle(v), base, 1e-6);
        const bool b1 = mesh.CBaseMesh::getBoundaryVertexDirection(v, d1, n1);
        EXPECT_TRUE(b1);
        if (n1[2] == 0.0f)
            continue;  // interior vertex
        ++boundary;
        ASSERT_TRUE(copy.getBoundaryVertexDirection(v, d2, n2));
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(d1[k], d2[k], 1e-6);
            EXPECT_NEAR(n1[k], n2[k], 1e-6);
        }
    }
    EXPECT_EQ(boundary, 16 + 4);
    // The hole's corners turn clockwise about the normal: 3 pi / 2.
    EXPECT_NEAR(copy.getBoundaryAngle(2 * 5 + 1), 3 * M_PI / 2, 1e-6);
    for (int e = 0; e < mesh.polygonEdges.count; ++e) {
        const auto &edge = mesh.polygonEdges.items[e];
        if (!edge.isBoundary())
            continue;
        ASSERT_TRUE(mesh.CBaseMesh::evalBoundaryEdge(edge, d1, n1));
        ASSERT_TRUE(copy.evalBoundaryEdge(copy.polygonEdges.items[e], d2, n2));
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(d1[k], d2[k], 1e-6);
    }
}

TEST(MeshBoundary, ClearanceOutsideABoundaryPoint)
{
    const float d = 0.1f;
    for (int height = 0; height < 3; ++height) {
        SCOPED_TRACE(height);
        // A plate 0..1 x 0..1 in z = 0 with its boundary x = 1; a second, parallel sheet
        // reaching past that boundary at 2d or 4d above it (none in case 0).
        CFlatMesh mesh;
        buildGridWithHole(mesh, 1, 1, -1, -1);
        if (height > 0) {
            const float z = height == 1 ? 2 * d : 4 * d;
            addFace(mesh, {addPoint(mesh, 0.5f, 0, z), addPoint(mesh, 2, 0, z), addPoint(mesh, 2, 1, z),
                           addPoint(mesh, 0.5f, 1, z)});
            mesh.buildPolygonEdges();
        }
        const int e = recordOf(mesh, 1, 3);
        ASSERT_GE(e, 0);
        const bool expected = height != 1;
        EXPECT_EQ(mesh.testEdgeOffset(mesh.polygonEdges.items[e], 0.5f, d), expected);
        EXPECT_EQ(mesh.testOffsetPoint(CVertex<float, 3>(1.0f, 0.5f, 0.0f), CVector<float, 3>(1.0f, 0.0f, 0.0f),
                                       CVertex<float, 3>(0.0f, 0.0f, 1.0f), d),
                  expected);
    }
}

TEST(MeshBoundary, HingeAngles)
{
    CFlatMesh mesh;
    buildTriangle(mesh);
    // c beyond the edge 0 -> 1 from its facet, in the same plane: the triangle (0, 1, c) faces
    // against the hinge normal, so the answer is pi - theta with theta the angle between 1 - 0
    // and c - 1.
    const int c = addPoint(mesh, 2, -1, 0);
    const CVector<float, 3> up(0.0f, 0.0f, 1.0f);
    EXPECT_NEAR(mesh.getHingeAngle(0, 1, c, &up), M_PI - M_PI / 4, 1e-6);
    // Without a normal the facet with the edge 0 -> 1 gives it.
    EXPECT_NEAR(mesh.getHingeAngle(0, 1, c, nullptr), M_PI - M_PI / 4, 1e-6);
    const int above = addPoint(mesh, 0.5f, 1, 0);
    EXPECT_NEAR(mesh.getHingeAngle(0, 1, above, &up), M_PI + std::acos(-0.5 / std::sqrt(1.25)), 1e-6);
    // No facet has the edge 1 -> 0; a degenerate triangle has no normal.
    EXPECT_DOUBLE_EQ(mesh.getHingeAngle(1, 0, c, nullptr), -1.0);
    EXPECT_DOUBLE_EQ(mesh.getHingeAngle(0, 1, 0, &up), -1.0);
}

TEST(MeshBoundary, SlicesAcrossAGap)
{
    // Two strips side by side, x in 0..1 and 1.5..2.5, y in 0..3; the gap between them is 0.5.
    CFlatMesh mesh;
    for (int s = 0; s < 2; ++s) {
        const float x0 = s == 0 ? 0.0f : 1.5f;
        std::vector<int> v;
        for (int j = 0; j <= 3; ++j) {
            v.push_back(addPoint(mesh, x0, float(j), 0));
            v.push_back(addPoint(mesh, x0 + 1, float(j), 0));
        }
        for (int j = 0; j < 3; ++j)
            addFace(mesh, {v[2 * j], v[2 * j + 1], v[2 * j + 3], v[2 * j + 2]});
    }
    mesh.buildPolygonEdges();
    mesh.computeBoundingBox();
    // Vertex 3 is (1, 1, 0) on the first strip's side x = 1; its outward direction is +x.
    ZQ::Set<Mesh::CBaseMesh::Slice> slices;
    slices.insertAt(new Mesh::CBaseMesh::Slice(), -1);  // emptied first
    ASSERT_TRUE(mesh.getSlices(3, slices, nullptr, 0.1f, 0));
    // The plane y = 1 crosses the second strip's sides x = 1.5 and x = 2.5 (at their vertices,
    // which two records each share) and the first strip's side x = 0 behind.
    ASSERT_GE(slices.count, 2);
    bool gap = false;
    for (int i = 0; i < slices.count; ++i) {
        const auto *s = slices.items[i];
        if (i > 0) {
            EXPECT_LT(slices.items[i - 1]->along, s->along);
        }
        if (std::fabs(s->along - 0.5f) < 1e-6f) {
            gap = true;
            EXPECT_NEAR(s->height, 0.0f, 1e-6);
            EXPECT_NEAR(s->distance, 0.5f, 1e-6);
            ASSERT_NE(s->edge, nullptr);
            EXPECT_TRUE(s->edge->isBoundary());
        }
    }
    EXPECT_TRUE(gap);
    // A candidate list restricts the records; indices outside the list are skipped.
    ZQ::List<int> candidates;
    candidates.append(-1);
    candidates.append(100000);
    EXPECT_FALSE(mesh.getSlices(3, slices, &candidates, 0.1f, 0));
    EXPECT_EQ(slices.count, 0);
    // The flat mesh with derived data forwards to the base and finds the same slices.
    mesh.computeDerivedData();
    ZQ::Set<Mesh::CBaseMesh::Slice> again;
    ASSERT_TRUE(mesh.getSlices(3, again, nullptr, 0.1f, 7));
    EXPECT_GE(again.count, 2);
}
