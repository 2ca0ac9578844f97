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
    sphere(outer, 1.1);
    // A hash coarse enough for the gap (0.45 cells): one that exists is kept.
    testsupport::captureStdout([&] { outer.buildCentroidHash(20.0, -1.0); });
    ZQ::List<float> values;
    ASSERT_TRUE(meshToMeshDistances(&inner, &outer, values, true));
    ASSERT_EQ(values.count, inner.getFacetCount());
    const double err = tessellationError(outer, 1.1) + tessellationError(inner, 1.0);
    const float first = values[0];
    for (int i = 0; i < values.count; ++i) {
        EXPECT_NEAR(std::fabs(values[i]), 0.1, err) << i;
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
        EXPECT_NEAR(std::fabs(weldedValues[i]), 0.1, err) << i;
}

TEST(MeshDistances, IdenticalAndShiftedPlates)
{
    CFlatMesh B, same, above;
    fitfixture::buildHeightField(B, 10, 0.1, [](double, double) { return 0.0; });
    fitfixture::buildHeightField(same, 10, 0.1, [](double, double) { return 0.0; });
    fitfixture::buildHeightField(above, 10, 0.1, [](double, double) { return 0.1; });
    ZQ::List<float> values;
    ASSERT_TRUE(meshToMeshDistances(&same, &B, values, true));
    for (int i = 0; i < values.count; ++i)
        EXPECT_NEAR(values[i], 0.0f, 1e-6);
    // B lies behind the plate's +z normals: -0.1 (only the widened search reaches it).
    ASSERT_TRUE(meshToMeshDistances(&above, &B, values, true));
    ASSERT_EQ(values.count, above.getFacetCount());
    for (int i = 0; i < values.count; ++i)
        EXPECT_NEAR(values[i], -0.1f, 1e-5);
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
