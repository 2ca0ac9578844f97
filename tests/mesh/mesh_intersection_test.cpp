// Where two meshes cross, and the split of the first along the second.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "mesh/flat_mesh.h"
#include "mesh/mesh_intersection.h"
#include "section_fixtures.h"
#include "support/capture_output.h"
#include "support/debug_dir.h"
#include "support/mesh_fixtures.h"

namespace {

double meshArea(const Mesh::CBaseMesh &mesh)
{
    double area = 0.0;
    for (const auto &f : meshfixture::facetCorners(mesh)) {
        const std::array<double, 3> n = meshfixture::triangleCross(f);
        area += 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    }
    return area;
}

// The gap between a unit icosphere and its facets, from its longest edge.
double sagitta(const Mesh::CBaseMesh &mesh)
{
    const double longest = meshfixture::longestTriangleEdge(mesh);
    return longest * longest / 8.0;
}

// A segment in the plane z = 0, its coordinates scaled by 100 (the facet of the split table is
// 100 units wide).
CISectSegm segment(float x1, float y1, float x2, float y2)
{
    CISectSegm s;
    s.p1[0] = 100 * x1, s.p1[1] = 100 * y1;
    s.p2[0] = 100 * x2, s.p2[1] = 100 * y2;
    s.facetA = 0;
    s.facetB = 0;
    return s;
}

// The facet that the split cases cut: (0, 0), (100, 0), (0, 100) in the plane z = 0.
void addSplitFacet(CFlatMesh &mesh)
{
    meshfixture::addPoint(mesh, 0, 0, 0);
    meshfixture::addPoint(mesh, 100, 0, 0);
    meshfixture::addPoint(mesh, 0, 100, 0);
    meshfixture::addFace(mesh, {0, 1, 2});
}

// Two icospheres of the same subdivision level and radius, B's centre moved by dx along x, both
// with their bounding boxes computed.
void twoSpheres(CFlatMesh &A, CFlatMesh &B, int level, double radius, double dx)
{
    meshfixture::buildIcosphere(A, level, radius);
    meshfixture::buildIcosphere(B, level, radius, dx, 0.0, 0.0);
    A.computeBoundingBox();
    B.computeBoundingBox();
}

}  // namespace

TEST(MeshIntersection, TwoSpheresMeetOnTheirCircleAndTheFirstIsCutWithoutGaps)
{
    sectionfixture::MergeToleranceGuard guard;
    CFlatMesh A, B;
    twoSpheres(A, B, 5, 1.0, 1.0);
    const double err = 4.0 * sagitta(A);

    ZQ::List<CISectSegm> segments;
    int pairs = 0;
    testsupport::captureStdout([&] { pairs = collectIntersectionSegments(&A, &B, segments, nullptr); });
    ASSERT_GT(segments.count, 100);
    EXPECT_GE(pairs, segments.count);
    for (int i = 0; i < segments.count; ++i)
        for (const CVertex<float, 3> *p : {&segments[i].p1, &segments[i].p2}) {
            EXPECT_NEAR((*p)[0], 0.5, err);
            EXPECT_NEAR(std::hypot((*p)[1], (*p)[2]), std::sqrt(0.75), err);
        }

    // The cut leaves no gap: A keeps its area.
    const double areaBefore = meshArea(A);
    debugdir::ScratchDir dir("imesh");
    int cut = 0;
    {
        debugdir::DebugDirGuard env(dir.path.c_str());
        testsupport::captureStdout([&] { cut = intersectMeshes(&A, &B); });
    }
    EXPECT_EQ(cut, pairs);
    EXPECT_TRUE(std::filesystem::exists(dir.path + "/iMesh.pol"));
    EXPECT_NEAR(meshArea(A), areaBefore, 1e-5 * areaBefore);
}

TEST(MeshIntersection, SmallSpheresMeetOnTheirCircle)
{
    // The same pair of level-3 icospheres at shrinking radius r (B's centre r along x): the
    // circle x = r/2, at r sqrt(3/4) from the x axis, is found alike at every size.
    sectionfixture::MergeToleranceGuard guard;
    int atUnitRadius = 0;
    for (double r : {1.0, 0.1, 0.05, 0.01}) {
        SCOPED_TRACE(r);
        CFlatMesh A, B;
        twoSpheres(A, B, 3, r, r);
        const double err = 4.0 * sagitta(A) / (r * r);  // relative to r
        ZQ::List<CISectSegm> segments;
        testsupport::captureStdout([&] { collectIntersectionSegments(&A, &B, segments, nullptr); });
        if (r == 1.0)
            atUnitRadius = segments.count;
        ASSERT_GT(segments.count, 40);
        EXPECT_GE(segments.count, atUnitRadius * 9 / 10);
        for (int i = 0; i < segments.count; ++i)
            for (const CVertex<float, 3> *p : {&segments[i].p1, &segments[i].p2}) {
                EXPECT_NEAR((*p)[0] / r, 0.5, err);
                EXPECT_NEAR(std::hypot((*p)[1], (*p)[2]) / r, std::sqrt(0.75), err);
            }
    }
}

TEST(MeshIntersection, LargeSpheresAreCutAlongTheirCircleWithoutGaps)
{
    sectionfixture::MergeToleranceGuard guard;
    CFlatMesh A, B;
    twoSpheres(A, B, 4, 100.0, 100.0);
    const double err = 4.0 * sagitta(A);
    const double areaBefore = meshArea(A);
    const int verticesBefore = A.getVertexCount(), facetsBefore = A.getFacetCount();
    debugdir::DebugDirGuard unset(nullptr);
    int cut = 0;
    testsupport::captureStdout([&] { cut = intersectMeshes(&A, &B); });
    EXPECT_GT(cut, 0);
    EXPECT_NEAR(meshArea(A), areaBefore, 1e-5 * areaBefore);
    ASSERT_GT(A.getVertexCount(), verticesBefore + 20);
    EXPECT_GT(A.getFacetCount(), facetsBefore);
    CVertex<float, 3> v;
    for (int i = verticesBefore; i < A.getVertexCount(); ++i) {
        A.getVertex(i, v);
        const double r = std::sqrt((v[0] - 100.0) * (v[0] - 100.0) + v[1] * v[1] + v[2] * v[2]);
        EXPECT_NEAR(r, 100.0, err) << i;
        EXPECT_NEAR(v[0], 50.0, err) << i;
    }
}

TEST(MeshIntersection, DisjointMeshesLeaveTheFirstAloneAndNoDebugFileWithoutTheFolder)
{
    sectionfixture::MergeToleranceGuard guard;
    CFlatMesh A, B;
    twoSpheres(A, B, 2, 1.0, 3.0);
    const int facets = A.getFacetCount(), vertices = A.getVertexCount();
    debugdir::ScratchDir dir("imesh-none");
    debugdir::DebugDirGuard unset(nullptr);
    int cut = -1;
    testsupport::captureStdout([&] { cut = intersectMeshes(&A, &B); });
    EXPECT_EQ(cut, 0);
    EXPECT_EQ(A.getFacetCount(), facets);
    EXPECT_EQ(A.getVertexCount(), vertices);
    EXPECT_FALSE(std::filesystem::exists(dir.path + "/iMesh.pol"));
    EXPECT_EQ(intersectMeshes(nullptr, &B), 0);
}

TEST(MeshIntersection, SplitOfOneFacetTable)
{
    sectionfixture::MergeToleranceGuard guard;
    struct Case {
        const char *name;
        std::vector<CISectSegm> segments;
        bool replaced;
    };
    const Case cases[] = {
        {"one chain from edge 1 to edge 3", {segment(0.5f, 0.0f, 0.3f, 0.25f), segment(0.3f, 0.25f, 0.0f, 0.5f)}, true},
        {"one chain from edge 1 to edge 2", {segment(0.4f, 0.0f, 0.45f, 0.55f)}, true},
        {"both ends on edge 1", {segment(0.2f, 0.0f, 0.3f, 0.2f), segment(0.3f, 0.2f, 0.6f, 0.0f)}, false},
        {"two pieces", {segment(0.5f, 0.0f, 0.4f, 0.1f), segment(0.0f, 0.5f, 0.1f, 0.3f)}, false},
    };
    for (const Case &c : cases) {
        CFlatMesh mesh;
        addSplitFacet(mesh);
        ZQ::List<CISectSegm> segments;
        for (const CISectSegm &s : c.segments)
            segments.append(s);
        ZQ::List<int> toDelete;
        testsupport::captureStdout([&] { EXPECT_TRUE(splitFacetAlongSegments(segments, 0, segments.count - 1, &mesh, toDelete)); });
        if (!c.replaced) {
            EXPECT_EQ(toDelete.count, 0) << c.name;
            EXPECT_EQ(mesh.getFacetCount(), 1) << c.name;
            continue;
        }
        ASSERT_EQ(toDelete.count, 1) << c.name;
        EXPECT_EQ(mesh.getFacetCount(), 4) << c.name;  // the facet and the three that cover it
        mesh.deleteFacets(toDelete.items, toDelete.count, false);
        EXPECT_NEAR(meshArea(mesh), 5000.0, 1e-3) << c.name;
        // Every new triangle keeps the facet's orientation (+z).
        for (const auto &f : meshfixture::facetCorners(mesh)) {
            const double z = (f[1][0] - f[0][0]) * (f[2][1] - f[0][1]) - (f[1][1] - f[0][1]) * (f[2][0] - f[0][0]);
            EXPECT_GT(z, 0.0) << c.name;
        }
    }
}

namespace {

// A sphere of radius r cut by a plane mesh at height 0.3 r: the crossing facets of the sphere, and
// the sphere after the cut.
struct PlaneCut {
    int crossing = 0, facetsBefore = 0, facetsAfter = 0, verticesBefore = 0;
    double worstOffPlane = 0.0;  // of the new vertices, in units of r
};

PlaneCut cutSphereByPlane(double r)
{
    CFlatMesh A, B;
    meshfixture::buildIcosphere(A, 3, r);
    A.computeBoundingBox();
    const float h = float(0.3 * r), w = float(2.0 * r);
    meshfixture::addPoint(B, -w, -w, h);
    meshfixture::addPoint(B, w, -w, h);
    meshfixture::addPoint(B, w, w, h);
    meshfixture::addPoint(B, -w, w, h);
    meshfixture::addFace(B, {0, 1, 2});
    meshfixture::addFace(B, {0, 2, 3});
    B.computeBoundingBox();
    PlaneCut cut;
    ZQ::List<CISectSegm> segments;
    testsupport::captureStdout([&] { collectIntersectionSegments(&A, &B, segments, nullptr); });
    ZQ::List<int> facets;
    for (int i = 0; i < segments.count; ++i)
        facets.append(segments[i].facetA);
    facets.sortUnique(nullptr);
    cut.crossing = facets.count;
    cut.facetsBefore = A.getFacetCount();
    cut.verticesBefore = A.getVertexCount();
    debugdir::DebugDirGuard unset(nullptr);
    testsupport::captureStdout([&] { intersectMeshes(&A, &B); });
    cut.facetsAfter = A.getFacetCount();
    CVertex<float, 3> v;
    for (int i = cut.verticesBefore; i < A.getVertexCount(); ++i) {
        A.getVertex(i, v);
        cut.worstOffPlane = std::max(cut.worstOffPlane, std::fabs(double(v[2]) - double(h)) / r);
    }
    return cut;
}

}  // namespace

TEST(MeshIntersection, APlaneSplitsTheSameFacetsOfASphereAtAnyScale)
{
    sectionfixture::MergeToleranceGuard guard;
    const PlaneCut small = cutSphereByPlane(1.0), large = cutSphereByPlane(100.0);
    ASSERT_GT(small.crossing, 20);
    EXPECT_EQ(small.crossing, large.crossing);
    for (const PlaneCut &c : {small, large}) {
        // Every crossing triangle becomes the three triangles on either side of its cut.
        EXPECT_EQ(c.facetsAfter, c.facetsBefore + 2 * c.crossing);
        EXPECT_LT(c.worstOffPlane, 1e-5);
    }
    EXPECT_EQ(small.facetsAfter, large.facetsAfter);
}

TEST(MeshIntersection, AChainEndPastACornerCutsAtTheCorner)
{
    sectionfixture::MergeToleranceGuard guard;
    // The chain ends just beyond corner (100, 0) of the facet, within reach of both edges there,
    // and inside the facet at its other end: the two edge hits lie on the edges' extensions.
    CFlatMesh mesh;
    addSplitFacet(mesh);
    ZQ::List<CISectSegm> segments;
    segments.append(segment(1.00005f, -0.00003f, 0.3f, 0.3f));
    ZQ::List<int> toDelete;
    testsupport::captureStdout([&] { splitFacetAlongSegments(segments, 0, 0, &mesh, toDelete); });
    ASSERT_EQ(toDelete.count, 1);
    ASSERT_GT(mesh.getVertexCount(), 3);
    CVertex<float, 3> v;
    for (int i = 3; i < mesh.getVertexCount(); ++i) {
        mesh.getVertex(i, v);
        EXPECT_GE(v[0], 0.0f) << i;
        EXPECT_GE(v[1], 0.0f) << i;
        EXPECT_LE(v[0] + v[1], 100.0f) << i;
    }
}

TEST(MeshIntersection, SegmentRecords)
{
    CISectSegm a = segment(0, 0, 1, 1), b = segment(0, 0, 1, 1);
    a.facetA = 3, a.facetB = 9;
    b.facetA = 5, b.facetB = 2;
    EXPECT_TRUE(compareISectSegm(a, b));
    EXPECT_FALSE(compareISectSegm(b, a));
    EXPECT_TRUE(compareISectSegmSecond(b, a));
    std::ostringstream text;
    text << a;
    EXPECT_EQ(text.str(), "3 9");
    CIndexedVertex grid[2];
    EXPECT_EQ(grid[0].column, -1);
    EXPECT_EQ(grid[1].row, -1);
    grid[0][0] = 4.0f;
    grid[1] = grid[0];
    EXPECT_EQ(grid[1][0], 4.0f);
    EXPECT_EQ(grid[1].coords, grid[1].position);
}
