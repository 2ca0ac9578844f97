// The mesh of a run and the sample in data/.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/mesh_input.h"
#include "mesh/flat_mesh.h"
#include "support/sample_net.h"
#include "support/test_environment.h"

// The sample of the demo: 64 x 30 quads of the half cylinder, box and centroid hash built.
TEST(MeshInput, TheSampleOfTheDemo)
{
    std::string cause;
    std::unique_ptr<CFlatMesh> mesh(loadMesh(std::string(testDataDir()) + "/half_cylinder.stl", cause));
    ASSERT_NE(mesh, nullptr) << cause;
    EXPECT_EQ(mesh->getFacetCount(), 3840);
    EXPECT_NEAR(mesh->boundingBox.minData[0], -10.0, 1e-5);
    EXPECT_NEAR(mesh->boundingBox.maxData[1], 10.0, 1e-5);
    EXPECT_NEAR(mesh->boundingBox.maxData[2], 30.0, 1e-5);
    // Every vertex lies on the cylinder.
    ASSERT_GT(mesh->getVertexCount(), 0);
    for (int i = 0; i < mesh->getVertexCount(); ++i) {
        float xyz[3];
        CVertex<float, 3> v(xyz, false);
        ASSERT_TRUE(mesh->getVertex(i, v));
        EXPECT_NEAR(samplenet::cylinderDistance({xyz[0], xyz[1], xyz[2]}), 0.0, 1e-5);
    }
}
