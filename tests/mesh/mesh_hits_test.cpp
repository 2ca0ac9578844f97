#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <random>

#include "mesh/flat_mesh.h"
#include "mesh/mesh_hits.h"
#include "support/mesh_fixtures.h"
#include "support/capture_output.h"

using namespace meshfixture;

namespace {

typedef Mesh::CBaseMesh::CBaseHitInfo Hit;
typedef ZQ::Set<Hit> HitSet;

using testsupport::captureStdout;

// The unit cube 0..1 of six quads, counter-clockwise seen from outside.
void buildCube(CFlatMesh &mesh)
{
    for (int k = 0; k < 8; ++k)
        addPoint(mesh, float(k & 1), float((k >> 1) & 1), float((k >> 2) & 1));
    addFace(mesh, {0, 2, 3, 1});  // z = 0
    addFace(mesh, {4, 5, 7, 6});  // z = 1
    addFace(mesh, {0, 1, 5, 4});  // y = 0
    addFace(mesh, {2, 6, 7, 3});  // y = 1
    addFace(mesh, {0, 4, 6, 2});  // x = 0
    addFace(mesh, {1, 3, 7, 5});  // x = 1
    mesh.computeBoundingBox();
}

// A square plate 0..2 x 0..2 in z = 0 of 2 x 2 unit quads.
void buildPlate(CFlatMesh &mesh)
{
    for (int j = 0; j <= 2; ++j)
        for (int i = 0; i <= 2; ++i)
            addPoint(mesh, float(i), float(j), 0.0f);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            const int a = 3 * j + i;
            addFace(mesh, {a, a + 1, a + 4, a + 3});
        }
    mesh.computeBoundingBox();
    mesh.buildPolygonEdges();
}

CVertex<float, 3> point(float x, float y, float z) { return CVertex<float, 3>(x, y, z); }
CVector<float, 3> vec(float x, float y, float z) { return CVector<float, 3>(x, y, z); }

}  // namespace

// Hits through the hash against hits over every facet, on 1000 random rays through the sphere.
void compareWithBruteForce(double divisions, int rayCount)
{
    CFlatMesh brute, hashed;
    buildIcosphere(brute, 3, 1.0, 0.1, -0.2, 0.3);
    buildIcosphere(hashed, 3, 1.0, 0.1, -0.2, 0.3);
    ASSERT_EQ(hashed.getFacetCount(), 1280);
    hashed.computeBoundingBox();
    testing::internal::CaptureStdout();
    hashed.buildCentroidHash(divisions, -1.0);
    testing::internal::GetCapturedStdout();
    ASSERT_GT(hashed.centroidHash.cellCount(), 0);

    std::mt19937 rng(42);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    HitSet a, b;
    int hitRays = 0;
    for (int ray = 0; ray < rayCount; ++ray) {
        // A ray through a random point inside the sphere, in a random direction.
        float p[3];
        do {
            for (float &c : p)
                c = 0.9f * u(rng);
        } while (p[0] * p[0] + p[1] * p[1] + p[2] * p[2] > 0.81f);
        CVector<float, 3> d(u(rng), u(rng), u(rng));
        d.normalize();
        const CVertex<float, 3> origin(0.1f + p[0] - 3 * d[0], -0.2f + p[1] - 3 * d[1], 0.3f + p[2] - 3 * d[2]);
        const bool fa = brute.getHits(origin, d, a, true, false, false, nullptr, 0.0);
        const bool fb = hashed.getHits(origin, d, b, true, false, false, nullptr, 0.0);
        ASSERT_EQ(fa, fb) << ray;
        ASSERT_EQ(a.count, b.count) << ray;
        hitRays += fa ? 1 : 0;
        for (int h = 0; h < a.count; ++h) {
            EXPECT_EQ(a.items[h]->facet, b.items[h]->facet);
            EXPECT_EQ(a.items[h]->distance, b.items[h]->distance);
            EXPECT_EQ(a.items[h]->isFallback, 0);
        }
        // Two hits, entry behind exit along the ray.
        ASSERT_EQ(a.count, 2) << ray;
        EXPECT_LE(a.items[0]->distance, a.items[1]->distance);
    }
    EXPECT_EQ(hitRays, rayCount);
}

TEST(MeshHits, HashedHitsEqualBruteForceOnAnIcosphere)
{
    compareWithBruteForce(60.0, 1000);
}

TEST(MeshHits, HashedHitsEqualBruteForceWithTheImportHash)
{
    compareWithBruteForce(500.0, 1000);
}

TEST(MeshHits, UnitCubeBothSidesAndFromBehind)
{
    CFlatMesh mesh;
    buildCube(mesh);
    HitSet hits;
    const CVertex<float, 3> origin = point(-1.0f, 0.3f, 0.4f);
    const CVector<float, 3> x = vec(1, 0, 0);
    ASSERT_TRUE(mesh.getHits(origin, x, hits, true, false, false, nullptr, 0.0));
    ASSERT_EQ(hits.count, 2);
    EXPECT_NEAR(hits.items[0]->distance, 1.0, 1e-6);
    EXPECT_NEAR(hits.items[1]->distance, 2.0, 1e-6);
    EXPECT_EQ(hits.items[0]->facet, 4);
    EXPECT_EQ(hits.items[1]->facet, 5);
    EXPECT_NEAR(hits.items[0]->normal[0], -1.0f, 1e-6);
    EXPECT_NEAR(hits.items[1]->normal[0], 1.0f, 1e-6);
    EXPECT_NEAR((*hits.items[1])[0], 1.0f, 1e-6);
    EXPECT_NEAR((*hits.items[1])[1], 0.3f, 1e-6);

    // Without a hash and without bothSides, the far face is met from behind and skipped.
    ASSERT_TRUE(mesh.getHits(origin, x, hits, false, false, false, nullptr, 0.0));
    ASSERT_EQ(hits.count, 1);
    EXPECT_EQ(hits.items[0]->facet, 4);
    // firstOnly stops at the lowest facet hit.
    const CVertex<float, 3> inside = point(0.5f, 0.3f, 0.4f);
    ASSERT_TRUE(mesh.getHits(inside, x, hits, true, false, true, nullptr, 0.0));
    ASSERT_EQ(hits.count, 1);
    EXPECT_EQ(hits.items[0]->facet, 4);
    // From inside: the hit behind the origin (0.5) before the one ahead (0.5 as well), and with
    // an origin at 0.3 the one behind (0.3) before the one ahead (0.7).
    const CVertex<float, 3> nearLeft = point(0.3f, 0.3f, 0.4f);
    ASSERT_TRUE(mesh.getHits(nearLeft, x, hits, true, false, false, nullptr, 0.0));
    ASSERT_EQ(hits.count, 2);
    EXPECT_EQ(hits.items[0]->facet, 4);
    EXPECT_NEAR(hits.items[0]->distance, 0.3, 1e-6);

    // With a hash, bothSides has no effect: both faces are hit.
    mesh.buildCentroidHash(10.0, -1.0);
    ASSERT_GT(mesh.centroidHash.cellCount(), 0);
    ASSERT_TRUE(mesh.getHits(origin, x, hits, false, false, false, nullptr, 0.0));
    EXPECT_EQ(hits.count, 2);

    // getFirstHit: the nearest point.
    CVertex<float, 3> first;
    ASSERT_TRUE(mesh.getFirstHit(origin, x, first, 0.0));
    EXPECT_NEAR(first[0], 0.0f, 1e-6);
}

TEST(MeshHits, SharedEdgeGivesOneHitAndMissesGiveNothing)
{
    CFlatMesh mesh;
    buildPlate(mesh);
    HitSet hits;
    // Down through the middle vertex shared by all four quads: one hit.
    ASSERT_TRUE(mesh.getHits(point(1, 1, 5), vec(0, 0, -1), hits, true, false, false, nullptr, 0.0));
    EXPECT_EQ(hits.count, 1);
    // Through the edge between two quads.
    ASSERT_TRUE(mesh.getHits(point(1, 0.5f, 5), vec(0, 0, -1), hits, true, false, false, nullptr, 0.0));
    EXPECT_EQ(hits.count, 1);
    // Close to the edge between two quads (and their sub-triangles), on either side of it.
    for (float offset : {3e-5f, -3e-5f, 1e-7f, 0.0f}) {
        for (float x : {0.3f, 0.7f, 1.3f, 1.7f}) {
            SCOPED_TRACE(testing::Message() << offset << " " << x);
            ASSERT_TRUE(mesh.getHits(point(x, 1.0f + offset, 5), vec(0, 0, -1), hits, true, false, false, nullptr, 0.0));
            EXPECT_EQ(hits.count, 1);
            ASSERT_TRUE(mesh.getHits(point(1.0f + offset, x, 5), vec(0, 0, -1), hits, true, false, false, nullptr, 0.0));
            EXPECT_EQ(hits.count, 1);
        }
    }
    // Beside the plate, no fallback wanted: false and empty.
    EXPECT_FALSE(mesh.getHits(point(3, 1, 5), vec(0, 0, -1), hits, true, false, false, nullptr, 0.0));
    EXPECT_EQ(hits.count, 0);
}

TEST(MeshHits, BoundaryFallbackBesideAPlate)
{
    for (int hashed = 0; hashed < 2; ++hashed) {
        SCOPED_TRACE(hashed ? "hashed" : "brute force");
        CFlatMesh mesh;
        buildPlate(mesh);
        if (hashed)
            mesh.buildCentroidHash(10.0, -1.0);
        HitSet hits;
        // A slanted line passing beside the side x = 2.
        ASSERT_TRUE(mesh.getHits(point(2.5f, 1.2f, 4), vec(0, 0, -1), hits, true, true, false, nullptr, 0.0));
        ASSERT_EQ(hits.count, 1);
        const Hit &h = *hits.items[0];
        EXPECT_EQ(h.isFallback, 1);
        EXPECT_TRUE(h.facet == 1 || h.facet == 3);
        EXPECT_NEAR(h[0], 2.5f, 1e-6);
        EXPECT_NEAR(h[2], 0.0f, 1e-6);
        EXPECT_TRUE(std::isfinite(h.distance));
        EXPECT_NEAR(h.distance, 4.0, 1e-6);
        EXPECT_NEAR(h.normal[2], 1.0f, 1e-6);

        // A line parallel to the plate's plane: the foot of the side's first vertex.
        ASSERT_TRUE(mesh.getHits(point(3, -5, 0.5f), vec(0, 1, 0), hits, true, true, false, nullptr, 0.0));
        ASSERT_EQ(hits.count, 1);
        EXPECT_EQ(hits.items[0]->isFallback, 1);
        EXPECT_TRUE(std::isfinite(hits.items[0]->distance));
        EXPECT_NEAR((*hits.items[0])[0], 3.0f, 1e-6);
        EXPECT_NEAR((*hits.items[0])[2], 0.5f, 1e-6);
    }
    // A closed mesh has no boundary: no fallback.
    CFlatMesh cube;
    buildCube(cube);
    cube.buildPolygonEdges();
    HitSet hits;
    EXPECT_FALSE(cube.getHits(point(5, 5, 5), vec(0, 0, 1), hits, true, true, false, nullptr, 0.0));
}

TEST(MeshHits, HeptagonClosingTriangleIsHit)
{
    CFlatMesh mesh;
    std::vector<int> corners;
    float c[7][2];
    for (int k = 0; k < 7; ++k) {
        c[k][0] = float(std::cos(2 * M_PI * k / 7));
        c[k][1] = float(std::sin(2 * M_PI * k / 7));
        corners.push_back(addPoint(mesh, c[k][0], c[k][1], 0));
    }
    addFace(mesh, corners);
    // The centroid of the triangle (4, 6, 0), which no other triangle of the split covers.
    const float x = (c[4][0] + c[6][0] + c[0][0]) / 3, y = (c[4][1] + c[6][1] + c[0][1]) / 3;
    HitSet hits;
    ASSERT_TRUE(mesh.getHits(point(x, y, 1), vec(0, 0, -1), hits, true, false, false, nullptr, 0.0));
    EXPECT_NEAR(hits.items[0]->distance, 1.0, 1e-6);
}

TEST(MeshHits, FacetTestDetails)
{
    CFlatMesh mesh;
    const int a = addPoint(mesh, 0, 0, 0), b = addPoint(mesh, 1, 0, 0), c = addPoint(mesh, 0, 1, 0);
    addFace(mesh, {a, b, c});
    addFace(mesh, {a, b, 99});  // a corner that does not exist
    addFace(mesh, {a, b});      // two corners
    Hit hit;
    mesh.setHitLine(point(0.2f, 0.2f, 1), vec(0, 0, -1));
    EXPECT_TRUE(mesh.hitFacet(0, hit, false, 0.0));
    EXPECT_NEAR(hit.distance, 1.0, 1e-6);
    // The corner that cannot be fetched ends the test of its triangle: no hit on stale corners.
    std::string out = captureStdout([&] { EXPECT_FALSE(mesh.hitFacet(1, hit, true, 0.0)); });
    EXPECT_NE(out.find("p2 not found."), std::string::npos);
    EXPECT_FALSE(mesh.hitFacet(2, hit, true, 0.0));
    // A line through a corner counts as a hit; tolerance widens the bounds.
    mesh.setHitLine(point(1, 0, 1), vec(0, 0, -1));
    EXPECT_TRUE(mesh.hitFacet(0, hit, true, 0.0));
    mesh.setHitLine(point(-0.01f, 0.5f, 1), vec(0, 0, -1));
    EXPECT_FALSE(lineHitsTriangle(CVertex<float, 3>(0.0f, 0.0f, 0.0f), CVertex<float, 3>(1.0f, 0.0f, 0.0f),
                                  CVertex<float, 3>(0.0f, 1.0f, 0.0f), mesh.hitLine, 0.0));
}

TEST(MeshHits, CellListAndEmptyHash)
{
    CFlatMesh mesh;
    buildCube(mesh);
    mesh.buildCentroidHash(4.0, -1.0);
    ZQ::List<int> cells;
    cells.append(-3);
    cells.append(1000000);
    HitSet hits;
    EXPECT_FALSE(mesh.getHits(point(-1, 0.5f, 0.5f), vec(1, 0, 0), hits, true, false, false, &cells, 0.0));
    for (int c = 0; c < mesh.centroidHash.cellCount(); ++c)
        cells.append(c);
    EXPECT_TRUE(mesh.getHits(point(-1, 0.5f, 0.5f), vec(1, 0, 0), hits, true, false, false, &cells, 0.0));

    // The preselections and free queries on a mesh without hash cells.
    CFlatMesh bare;
    buildCube(bare);
    ZQ::List<int> facets;
    facets.append(42);
    EXPECT_FALSE(facetsNearPoint(bare, point(0, 0, 0), facets, 1.0));
    EXPECT_FALSE(facetsNearLine(bare, point(0, 0, 0), vec(1, 0, 0), facets, 1.0));
    EXPECT_EQ(facets.count, 1);
    hits.clear(true, false);
    EXPECT_FALSE(getHitsNearLine(bare, point(-1, 0.5f, 0.5f), vec(1, 0, 0), hits, 4.0));
    EXPECT_FALSE(getHitsAlongLine(&bare, point(-1, 0.5f, 0.5f), vec(1, 0, 0), hits));
    EXPECT_FALSE(getHitsAlongLine(nullptr, point(-1, 0.5f, 0.5f), vec(1, 0, 0), hits));
    EXPECT_FALSE(getHitsAlongLocalNormal(&bare, point(0.5f, 0.5f, 0), hits));
    EXPECT_EQ(hits.count, 0);
}

TEST(MeshHits, LineQueriesOfTheMeshQueries)
{
    CFlatMesh mesh;
    buildPlate(mesh);
    mesh.buildCentroidHash(10.0, -1.0);  // cell 0.4
    HitSet hits;
    // A line that misses the plate but passes beside its side x = 2, parallel to it.
    const CVertex<float, 3> origin = point(2.05f, 0.5f, 1.0f);
    const CVector<float, 3> down = vec(0, 0, -1);
    EXPECT_FALSE(getHitsAlongLine(&mesh, origin, down, hits));
    EXPECT_EQ(hits.count, 0);
    ASSERT_TRUE(getHitsNearLine(mesh, origin, down, hits, 4.0));
    ASSERT_EQ(hits.count, 1);
    EXPECT_EQ(hits.items[0]->distance, DBL_MAX);
    EXPECT_EQ(hits.items[0]->isFallback, 0);
    EXPECT_NEAR((*hits.items[0])[0], 2.05f, 1e-6);
    EXPECT_NEAR(hits.items[0]->normal[2], 1.0f, 1e-6);

    // Along a line and along the local normal, under the lock.
    ASSERT_TRUE(getHitsAlongLine(&mesh, point(0.7f, 0.6f, 0.1f), down, hits));
    EXPECT_NEAR(hits.items[0]->distance, 0.1, 1e-6);
    ASSERT_TRUE(getHitsAlongLocalNormal(&mesh, point(0.7f, 0.6f, 0.05f), hits));
    EXPECT_NEAR(hits.items[0]->distance, 0.05, 1e-6);
    EXPECT_TRUE(mesh.mtLock != nullptr);
    ASSERT_TRUE(getHitsNearPoint(mesh, point(0.7f, 0.6f, 0.1f), down, hits, 2.0));

    // Normals of lists: empty is zero; equal areas facing opposite ways give the first.
    ZQ::List<int> none;
    CVector<float, 3> n = averageFacetNormal(mesh, none);
    EXPECT_EQ(n[0], 0.0f);
    EXPECT_EQ(n[2], 0.0f);
    CFlatMesh pair;
    addFace(pair, {addPoint(pair, 0, 0, 0), addPoint(pair, 1, 0, 0), addPoint(pair, 0, 1, 0)});
    addFace(pair, {addPoint(pair, 0, 0, 1), addPoint(pair, 0, 1, 1), addPoint(pair, 1, 0, 1)});
    ZQ::List<int> both;
    both.append(0);
    both.append(1);
    n = averageFacetNormal(pair, both);
    EXPECT_NEAR(n[2], 1.0f, 1e-6);
    CVector<float, 3> m;
    EXPECT_TRUE(averageFacetNormal(pair, both, m));
    EXPECT_NEAR(m[2], 1.0f, 1e-6);
    EXPECT_FALSE(averageFacetNormal(pair, none, m));
    n = smoothedFacetNormal(pair, both, 1, false);
    EXPECT_NEAR(n[2], -1.0f, 1e-6);
    n = meanMeshNormal(mesh);
    EXPECT_NEAR(n[2], 1.0f, 1e-6);
}
