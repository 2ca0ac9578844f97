// Signed distances between two meshes.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "mesh/flat_mesh.h"
#include "mesh/mesh_distances.h"
#include "support/capture_output.h"
#include "support/indexed_mesh_fixtures.h"
#include "support/mesh_fixtures.h"
#include "surface_fit_fixtures.h"

namespace {

void sphere(CFlatMesh &mesh, double r, int level = 4)
{
    meshfixture::buildIcosphere(mesh, level, r);
    mesh.computeBoundingBox();
}

// The largest gap between an icosphere of radius r and its facets: the centre of a facet lies
// about r (1 - cos(edge / r)) inside; twice that bounds it.
double tessellationError(const CFlatMesh &mesh, double r)
{
    return 2.0 * r * (1.0 - std::cos(meshfixture::longestTriangleEdge(mesh) / r));
}

}  // namespace

TEST(MeshDistances, ConcentricSpheresMeasureTheirGapWithOneSign)
{
    CFlatMesh inner, outer;
    sphere(inner, 1.0);
    sphere(outer, 1.02);
    // Whatever hash the outer sphere has is replaced by one of 350 divisions of its box (cells of
    // about 0.0117): the widened search (0.45 * 4.22 cells) reaches across the gap of 0.02.
    testsupport::captureStdout([&] { outer.buildCentroidHash(20.0, -1.0); });
    ZQ::List<float> values;
    ASSERT_TRUE(meshToMeshDistances(&inner, &outer, values, true));
    ASSERT_EQ(values.count, inner.getFacetCount());
    const double err = tessellationError(outer, 1.1) + tessellationError(inner, 1.0);
    const float first = values[0];
    for (int i = 0; i < values.count; ++i) {
        EXPECT_NEAR(std::fabs(values[i]), 0.02, err) << i;
        EXPECT_EQ(values[i] > 0, first > 0) << i;
    }

    // The welded form of the inner sphere: measured at its vertices, averaged per facet.
    weldedfixture::CSTLMesh welded;
    weldedfixture::weldedFromFlat(welded, inner);
    ZQ::List<float> weldedValues;
    const std::string out = testsupport::captureStdout([&] { EXPECT_TRUE(meshToMeshDistances(&welded, &outer, weldedValues, false)); });
    EXPECT_NE(out.find("we have a normal mesh as mesh 0 here pointCount = "), std::string::npos);
    EXPECT_NE(out.find(" fStat=n="), std::string::npos) << out;
    ASSERT_EQ(weldedValues.count, welded.getFacetCount());
    for (int i = 0; i < weldedValues.count; ++i)
        EXPECT_NEAR(std::fabs(weldedValues[i]), 0.02, err) << i;
}

TEST(MeshDistances, IdenticalAndShiftedPlates)
{
    CFlatMesh B, same, above;
    fitfixture::buildHeightField(B, 10, 0.1, [](double, double) { return 0.0; });
    fitfixture::buildHeightField(same, 10, 0.1, [](double, double) { return 0.0; });
    fitfixture::buildHeightField(above, 10, 0.1, [](double, double) { return 0.005; });
    ZQ::List<float> values;
    ASSERT_TRUE(meshToMeshDistances(&same, &B, values, true));
    for (int i = 0; i < values.count; ++i)
        EXPECT_NEAR(values[i], 0.0f, 1e-6);
    // B lies behind the plate's +z normals: -0.005 (B's hash has cells of 1/175, and only the
    // widened search reaches it).
    ASSERT_TRUE(meshToMeshDistances(&above, &B, values, true));
    ASSERT_EQ(values.count, above.getFacetCount());
    for (int i = 0; i < values.count; ++i)
        EXPECT_NEAR(values[i], -0.005f, 1e-6);
    ASSERT_TRUE(meshToMeshDistances(&above, &B, values, false));
    for (int i = 0; i < values.count; ++i)
        EXPECT_EQ(values[i], -FLT_MAX) << "not widened: " << i;
}

TEST(MeshDistances, MissesAndNullMeshes)
{
    CFlatMesh B;
    fitfixture::buildHeightField(B, 10, 0.1, [](double, double) { return 0.0; });
    Mesh::CBaseMesh::CBaseHitInfo hit;
    float d = 0.0f;
    CVertex<float, 3> far;
    far[0] = 40.0f;
    CVector<float, 3> up;
    up[2] = 1.0f;
    EXPECT_FALSE(signedMeshDistance(far, up, B, hit, d, true));
    EXPECT_EQ(d, std::sqrt(FLT_MAX));
    EXPECT_FLOAT_EQ(d, 1.8446743e19f);

    ZQ::List<float> values;
    values.append(1.0f);
    EXPECT_FALSE(meshToMeshDistances(nullptr, &B, values, true));
    EXPECT_EQ(values.count, 0);
    values.append(1.0f);
    EXPECT_FALSE(meshToMeshDistances(&B, nullptr, values, true));
    EXPECT_EQ(values.count, 0);

    // A facet far from B keeps the no-hit marker.
    CFlatMesh lonely;
    meshfixture::addPoint(lonely, 30, 30, 0);
    meshfixture::addPoint(lonely, 31, 30, 0);
    meshfixture::addPoint(lonely, 30, 31, 0);
    meshfixture::addFace(lonely, {0, 1, 2});
    ASSERT_TRUE(meshToMeshDistances(&lonely, &B, values, true));
    ASSERT_EQ(values.count, 1);
    EXPECT_EQ(values[0], -FLT_MAX);
}

TEST(MeshDistances, AMovedSecondMeshIsMeasuredWhereItNowLies)
{
    CFlatMesh A, B;
    fitfixture::buildHeightField(A, 20, 0.1, [](double, double) { return 0.0; });
    fitfixture::buildHeightField(B, 20, 0.1, [](double, double) { return 0.0; });
    ZQ::List<float> values;
    testsupport::captureStdout([&] { ASSERT_TRUE(meshToMeshDistances(&A, &B, values, false)); });
    ASSERT_EQ(values.count, 800);
    // B moved by +1 in x now lies under the half of A beyond x = 0.47.
    CVertex<float, 3> v;
    for (int i = 0; i < B.getVertexCount(); ++i) {
        B.getVertex(i, v);
        v[0] += 1.0f;
        B.setVertex(i, v);
    }
    B.computeBoundingBox();
    testsupport::captureStdout([&] { ASSERT_TRUE(meshToMeshDistances(&A, &B, values, false)); });
    ASSERT_EQ(values.count, 800);
    CVertex<float, 3> centroid;
    int measured = 0;
    for (int f = 0; f < values.count; ++f) {
        A.getFacetCentroid(f, centroid);
        const bool over = centroid[0] > 0.47f;
        EXPECT_EQ(values[f] != -FLT_MAX, over) << f;
        if (values[f] != -FLT_MAX) {
            ++measured;
            EXPECT_NEAR(values[f], 0.0f, 1e-6) << f;
        }
    }
    EXPECT_EQ(measured, 400);
}

TEST(MeshDistances, TheNearestHitDecidesAndAMissedSearchIsRetriedWider)
{
    // Two sheets over and under a point, both found by the same search: the nearer one decides,
    // whichever of them comes first. The far sheet's centroid lies right over the point, the near
    // sheet is shifted sideways, so its centroid lies farther from the point than its hit (and
    // the search lists the far sheet, in the lower cells, first).
    for (const double shift : {0.02, -0.02})
    for (const bool nearFirst : {true, false}) {
        CFlatMesh B;
        auto nearSheet = [&] {
            fitfixture::addHeightField(B, 4, -0.2 + shift, -0.2 + shift, 0.1, [](double, double) { return 0.001; });
        };
        auto farSheet = [&] { fitfixture::addHeightField(B, 4, -0.2, -0.2, 0.1, [](double, double) { return -0.003; }); };
        if (nearFirst) {
            nearSheet();
            farSheet();
        } else {
            farSheet();
            nearSheet();
        }
        B.computeBoundingBox();
        testsupport::captureStdout([&] { B.buildCentroidHash(1.0, 0.1); });
        CVertex<float, 3> centroid;
        B.getFacetCentroid(nearFirst ? 32 + 11 : 11, centroid);
        centroid[2] = 0.0f;
        CVector<float, 3> up;
        up[2] = 1.0f;
        Mesh::CBaseMesh::CBaseHitInfo hit;
        float d = 0.0f;
        ASSERT_TRUE(signedMeshDistance(centroid, up, B, hit, d, false)) << nearFirst << " " << shift;
        EXPECT_NEAR(d, 0.001f, 1e-6) << nearFirst << " " << shift;
    }

    // An oblique line from just over a facet's centroid meets the plate a cell away: the first
    // search (0.45 cells) finds only that facet, which the line misses; the retry at 3.9 times
    // the radius finds the facet it meets.
    CFlatMesh B;
    fitfixture::addHeightField(B, 6, -0.3, -0.3, 0.1, [](double, double) { return 0.0; });
    B.computeBoundingBox();
    testsupport::captureStdout([&] { B.buildCentroidHash(1.0, 0.1); });
    CVertex<float, 3> point;
    B.getFacetCentroid(14, point);
    point[2] = 0.03f;
    CVector<float, 3> oblique;
    const float length = std::sqrt(1.0f + 0.09f);
    oblique[0] = 1.0f / length;
    oblique[2] = -0.3f / length;
    Mesh::CBaseMesh::CBaseHitInfo hit;
    float d = 0.0f;
    ASSERT_TRUE(signedMeshDistance(point, oblique, B, hit, d, false));
    EXPECT_NEAR(d, std::sqrt(0.01f + 0.0009f), 1e-5);
}
