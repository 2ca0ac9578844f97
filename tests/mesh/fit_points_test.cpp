// The mesh vertices under a surface, the signed distances of a surface from the mesh, and the
// boundary-edge records.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <memory>
#include <vector>

#include "mesh/fit_points.h"
#include "mesh/measure_surface.h"
#include "mesh/search_polygon_edge.h"
#include "surface_fit_fixtures.h"
#include "toolbox/vertex_list.h"

using namespace fitfixture;
using testsupport::captureStdout;

namespace {

// 0.25-wide cells from (-0.53, -0.51): samples k/9 of [0, 1] fall into the cells 2 .. 6 of each
// direction.
const int cells = 8;
void quarterMesh(CFlatMesh &mesh, double flipX = DBL_MAX) { buildHeightField(mesh, cells, 0.25, zeroHeight, flipX); }
int vertexIndex(int i, int j) { return j * (cells + 1) + i; }
// Facet 2 (j cells + i) is the first triangle of cell (i, j).
int facetOf(int i, int j) { return 2 * (j * cells + i); }

struct Collected {
    int count;
    std::string line;
    std::vector<int> vertices;
};

// Seeds the point array with one marker point at (9, 9, 9) with uv (1, 1) before the call; since
// every returned point must have uv (0, 0) and the count must equal the array size, the marker
// passes only if collectFitPoints empties the array first.
Collected collect(NurbsSurf *s, CFlatMesh &mesh, bool sameDirection, const CVertexList *region,
                  const ZQ::List<int> *extra)
{
    CMessPunktArray points;
    points.append(MessPunkt(Vector(9.0, 9.0, 9.0), Vector(1.0, 1.0)));
    Collected c;
    // The stdout line is kept so callers can compare the facet and vertex counts that
    // collectFitPoints prints.
    c.line = captureStdout([&] { c.count = collectFitPoints(s, &mesh, points, sameDirection, 2, region, extra); });
    CLocalVertex3f v;
    for (int k = 0; k < points.count; ++k) {
        const MessPunkt &p = points.items[k];
        // Which vertex is it?
        int found = -1;
        // Linear search for an exact coordinate match; a point matching no vertex stays -1, and on
        // duplicate positions the highest index wins.
        for (int m = 0; m < mesh.getVertexCount(1); ++m) {
            mesh.getVertex(m, v);
            if (p.Point[0] == v[0] && p.Point[1] == v[1] && p.Point[2] == v[2])
                found = m;
        }
        c.vertices.push_back(found);
        // Every collected point must come out with these reset fields: uv 0, dist2 1e10, weight 1
        // and spanU -1.
        EXPECT_EQ(p.uv, Vector(0.0, 0.0));
        EXPECT_EQ(p.dist2, 1e10);
        EXPECT_EQ(p.weight, 1.0);
        EXPECT_EQ(p.spanU, -1);
    }
    EXPECT_EQ(c.count, points.count);
    return c;
}

// The corners, sorted and distinct, of the facets whose (x, y) shadow holds a sample k/9, l/9
// of the patch accepted by `inside`, and of the extra facets; found geometrically, facet by
// facet.  `samples` receives the number of samples that found a facet.
std::vector<int> expectedVertices(const CFlatMesh &mesh, const std::function<bool(double, double)> &inside,
                                  const std::vector<int> &extra, int &samples)
{
    const auto corners = meshfixture::cornerIndices(mesh);
    const auto positions = meshfixture::vertexList(mesh);
    std::set<int> result;
    samples = 0;
    // A 10 by 10 grid of samples k/9, l/9 in [0, 1], so at most 100 samples.
    for (int k = 0; k <= 9; ++k)
        for (int l = 0; l <= 9; ++l) {
            const double x = k / 9.0, y = l / 9.0;
            if (!inside(x, y))
                continue;
            for (std::size_t f = 0; f < corners.size(); ++f) {
                const auto &a = positions[corners[f][0]], &b = positions[corners[f][1]], &c = positions[corners[f][2]];
                // The 2D cross product of edge p->q with the vector from p to the sample; its sign
                // tells which side of the edge the sample lies on.
                auto side = [&](const std::array<float, 3> &p, const std::array<float, 3> &q) {
                    return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0]);
                };
                const double s0 = side(a, b), s1 = side(b, c), s2 = side(c, a);
                // Accepting all-nonnegative or all-nonpositive makes the test independent of
                // winding, so reversed facets are found too; a sample on a shared edge counts for
                // the first facet listed, and the break keeps each sample to one facet.
                if ((s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0)) {
                    result.insert(corners[f].begin(), corners[f].end());
                    ++samples;
                    break;
                }
            }
        }
    // Extra facets add their corners whether or not any sample lies over them.
    for (int f : extra)
        result.insert(corners[f].begin(), corners[f].end());
    // The set makes the list sorted and distinct, so collect must report vertices in ascending
    // index order for the comparison to pass.
    return std::vector<int>(result.begin(), result.end());
}

std::string countLine(int facets, std::size_t vertices)
{
    // Reproduces the line collectFitPoints prints, with the facet count and the distinct vertex
    // count.
    return "polNums.getCard() = " + std::to_string(facets) + " vNums.getCard() = " + std::to_string(vertices) + "\n";
}

}  // namespace

TEST(FitPoints, VerticesUnderThePatch)
{
    CFlatMesh mesh;
    quarterMesh(mesh);
    std::unique_ptr<NurbsSurf> s(flatPatch(4, 3, -0.5));
    // facetOf(0, 0) is 0 and lies outside the sampled cells 2 .. 6; facetOf(2, 2) is 2 * (16 + 2)
    // = 36.
    const std::vector<int> extraFacets = {facetOf(0, 0), facetOf(2, 2)};  // the second lies under the patch
    ZQ::List<int> extra;
    for (int f : extraFacets)
        extra.append(f);
    CVertexList middle, between;
    // Samples strictly inside 0.3 .. 0.7 are 3/9, 4/9, 5/9 and 6/9 on each axis, so 4 * 4 = 16
    // samples.
    for (auto c : {std::make_pair(0.3, 0.3), std::make_pair(0.7, 0.3), std::make_pair(0.7, 0.7),
                   std::make_pair(0.3, 0.7)})
        middle.addVertex(CVertex<double, 3>(c.first, c.second, 0.0));
    // The triangle lies between samples 0 and 1/9 = 0.111, so no sample falls in it and only the
    // extra facets' corners are expected.
    for (auto c : {std::make_pair(0.01, 0.01), std::make_pair(0.1, 0.01), std::make_pair(0.1, 0.1)})
        between.addVertex(CVertex<double, 3>(c.first, c.second, 0.0));
    auto all = [](double, double) { return true; };
    auto inMiddle = [](double x, double y) { return x > 0.3 && x < 0.7 && y > 0.3 && y < 0.7; };
    auto none = [](double, double) { return false; };

    struct Case {
        const char *what;
        const CVertexList *region;
        const ZQ::List<int> *extra;
        std::function<bool(double, double)> inside;
        int samples;
    } cases[] = {
        {"every sample", nullptr, nullptr, all, 100},
        {"with extra facets", nullptr, &extra, all, 100},
        {"inside a region", &middle, nullptr, inMiddle, 16},
        {"a region between the samples", &between, &extra, none, 0},
    };
    for (const Case &c : cases) {
        int samples = 0;
        const std::vector<int> expected =
            expectedVertices(mesh, c.inside, c.extra ? extraFacets : std::vector<int>(), samples);
        EXPECT_EQ(samples, c.samples) << c.what;
        // The printed facet count adds one per sample and one per extra facet, not distinct
        // facets: with every sample and both extras it is 100 + 2 = 102, even though facet 36 is
        // also found by samples.
        const int facets = samples + (c.extra ? 2 : 0);
        const Collected got = collect(s.get(), mesh, true, c.region, c.extra);
        EXPECT_EQ(got.line, countLine(facets, expected.size())) << c.what;
        EXPECT_EQ(got.vertices, expected) << c.what;
    }
    // Facets facing the way of the surface normal are not taken when the other way is asked for.
    const Collected away = collect(s.get(), mesh, false, nullptr, nullptr);
    EXPECT_EQ(away.line, countLine(0, 0));
    EXPECT_EQ(away.count, 0);

    // Null surface or mesh: 0, the points untouched.
    CMessPunktArray points;
    points.append(MessPunkt());
    // Each null argument gives 0, and the marker point left in the array shows that the array is
    // not emptied in that case.
    EXPECT_EQ(collectFitPoints(nullptr, &mesh, points, true, 2, nullptr, nullptr), 0);
    EXPECT_EQ(collectFitPoints(s.get(), nullptr, points, true, 2, nullptr, nullptr), 0);
    EXPECT_EQ(points.count, 1);
}

TEST(FitPoints, FacetsFacingAwayGiveOnlyTheExtraFacets)
{
    CFlatMesh mesh;
    // With flipX = -DBL_MAX every facet is built the other way round, so none face the way of the
    // surface normal.
    quarterMesh(mesh, -DBL_MAX);
    std::unique_ptr<NurbsSurf> s(flatPatch(4, 3, -0.5));
    ZQ::List<int> extra;
    extra.append(facetOf(5, 5));
    const Collected got = collect(s.get(), mesh, true, nullptr, &extra);
    // Only the one extra facet is taken, despite facing away, with its 3 corners.
    EXPECT_EQ(got.line, "polNums.getCard() = 1 vNums.getCard() = 3\n");
    // The reversed first triangle of cell (5, 5): corners a, c, b.
    EXPECT_EQ(got.vertices, (std::vector<int>{vertexIndex(5, 5), vertexIndex(6, 5), vertexIndex(6, 6)}));
    // Asking for the opposite direction on the flipped mesh takes all facets under the samples
    // again, matching the geometric search.
    int samples = 0;
    const std::vector<int> under = expectedVertices(mesh, [](double, double) { return true; }, {}, samples);
    EXPECT_EQ(collect(s.get(), mesh, false, nullptr, nullptr).vertices, under);
}

TEST(MeasureSurface, SignedDistancesOfAPatchBelowTheMesh)
{
    CFlatMesh mesh;
    buildHeightField(mesh, 20, 0.1, zeroHeight);
    std::unique_ptr<NurbsSurf> s(flatPatch(4, 3, -0.5));
    ZQ::List<float> values, points, refine0;
    EXPECT_TRUE(measureSurfaceToMesh(s.get(), &mesh, values, 1, 1));
    ASSERT_EQ(values.count, 294);
    for (int k = 0; k < 49; ++k) {
        EXPECT_NEAR(values.items[6 * k + 0], (k / 7) / 6.0, 1e-6);  // u outer
        EXPECT_NEAR(values.items[6 * k + 1], (k % 7) / 6.0, 1e-6);
        EXPECT_NEAR(values.items[6 * k + 2], 0.5, 1e-6);
        EXPECT_NEAR(values.items[6 * k + 3], values.items[6 * k + 0], 1e-6);  // the surface point
        EXPECT_NEAR(values.items[6 * k + 5], -0.5, 1e-6);
    }
    EXPECT_TRUE(measureSurfacePointsToMesh(s.get(), &mesh, points, 1, 1));
    ASSERT_EQ(points.count, 196);
    for (int k = 0; k < 49; ++k) {
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(points.items[4 * k + c], values.items[6 * k + 3 + c]);
        EXPECT_EQ(points.items[4 * k + 3], values.items[6 * k + 2]);
    }
    // Refinement below 1 counts as 1; the list is emptied first.
    refine0.append(7.0f);
    EXPECT_TRUE(measureSurfaceToMesh(s.get(), &mesh, refine0, 0, -3));
    ASSERT_EQ(refine0.count, values.count);
    for (int k = 0; k < values.count; ++k)
        EXPECT_EQ(refine0.items[k], values.items[k]);
    // Normal pointing down: the mesh lies behind, d = -0.5.
    s->reverse(0);
    EXPECT_TRUE(measureSurfaceToMesh(s.get(), &mesh, values, 2, 1));
    ASSERT_EQ(values.count, 6 * 10 * 7);
    for (int k = 0; k < 70; ++k)
        EXPECT_NEAR(values.items[6 * k + 2], -0.5, 1e-6);
    // A null mesh measures nothing.
    EXPECT_TRUE(measureSurfaceToMesh(s.get(), nullptr, values, 1, 1));
    EXPECT_EQ(values.count, 0);
}

TEST(MeasureSurface, MissesAndCollapsedSidesAddNothing)
{
    // The mesh covers x < 0.45 only; row v = 0 of the patch is collapsed.
    CFlatMesh mesh;
    buildHeightField(mesh, 9, 0.1, zeroHeight);
    std::unique_ptr<NurbsSurf> s(flatPatch(4, 3, -0.5));
    for (int i = 0; i < 4; ++i)
        s->setControlPoint(i, 0, Vector(0.2, 0.0, -0.5));
    ZQ::List<float> values;
    EXPECT_TRUE(measureSurfaceToMesh(s.get(), &mesh, values, 1, 1));
    ASSERT_GT(values.count, 0);
    double lastU = -1.0, lastV = 2.0;
    for (int k = 0; k < values.count / 6; ++k) {
        const double u = values.items[6 * k], v = values.items[6 * k + 1];
        EXPECT_GT(v, 0.0);
        EXPECT_LT(values.items[6 * k + 3], 0.37);
        EXPECT_TRUE(u > lastU || (u == lastU && v > lastV));
        lastU = u;
        lastV = v;
    }
}

TEST(PolygonEdgeRecords, DirectedOrder)
{
    typedef Mesh::CBaseMesh::CPolygonEdge Edge;
    struct Case {
        int a0, a1, b0, b1;
        bool less;
    } cases[] = {
        {2, 5, 3, 0, true}, {3, 0, 2, 5, false}, {2, 4, 2, 5, true}, {2, 5, 2, 4, false},
        {2, 5, 2, 5, false}, {3, 7, 7, 3, true}, {7, 3, 3, 7, false}, {-1, 9, 0, 0, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(comparePolygonEdges(Edge(c.a0, c.a1), Edge(c.b0, c.b1)), c.less)
            << c.a0 << "," << c.a1 << " vs " << c.b0 << "," << c.b1;
}

TEST(PolygonEdgeRecords, HashOfBoundaryEdgesByMidpoint)
{
    CFlatMesh mesh;
    buildHeightField(mesh, 3, 1.0, zeroHeight, DBL_MAX, 0.0, 0.0);
    MeshFunctions::CSearchPolygonEdgeHash hash;
    hash.setCellSize(2.2);
    int boundary = 0;
    CLocalVertex3f a, b;
    for (int k = 0; k < mesh.polygonEdges.count; ++k) {
        const Mesh::CBaseMesh::CPolygonEdge &e = mesh.polygonEdges.items[k];
        if (!e.isBoundary())
            continue;
        ++boundary;
        mesh.getVertex(e.from, a);
        mesh.getVertex(e.to, b);
        const CVertex<float, 3> mid((a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2);
        MeshFunctions::CSearchPolygonEdge record(e, mid, k);
        EXPECT_NE(hash.insert(&record, true, false), &record);  // a copy is stored
    }
    EXPECT_EQ(boundary, 12);
    EXPECT_EQ(hash.elementCount(), 12);
    // The edge from (1, 0) to (2, 0) by its midpoint.
    const MeshFunctions::CSearchPolygonEdge *found = hash.find(CVertex<float, 3>(1.5f, 0.0f, 0.0f));
    ASSERT_NE(found, nullptr);
    mesh.getVertex(found->from, a);
    mesh.getVertex(found->to, b);
    EXPECT_EQ(std::min(a[0], b[0]), 1.0f);
    EXPECT_EQ(std::max(a[0], b[0]), 2.0f);
    EXPECT_EQ(a[1] + b[1], 0.0f);
    EXPECT_EQ(mesh.polygonEdges.items[found->edgeIndex].from, found->from);
    EXPECT_EQ(found->other, -1);
    EXPECT_EQ(hash.find(CVertex<float, 3>(1.5f, 0.5f, 0.0f)), nullptr);
    // The copy carries record, position and index.
    const MeshFunctions::CSearchPolygonEdge copy(*found);
    EXPECT_EQ(copy.edgeIndex, found->edgeIndex);
    EXPECT_EQ(copy.polygon, found->polygon);
    EXPECT_EQ(copy[0], 1.5f);
}
