// The face lines of the report: a surface measured to the mesh along its normals.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app_fixture.h"
#include "app/mesh_input.h"
#include "app/run_report.h"
#include "mesh/flat_mesh.h"
#include "nurbs/nurbs_surf.h"
#include "support/sample_net.h"

namespace {

samplenet::Point3 planePoint(double s, double t) { return {s, t, 0.0}; }
samplenet::Point3 planeNormal(double, double) { return {0.0, 0.0, 1.0}; }

// A bicubic patch over [x0, x1]^2 at height z, tilted by `tilt` along x.
std::unique_ptr<NurbsSurf> patchOver(double x0, double x1, double z, double tilt)
{
    knots u(3, 3, 0.0, 1.0, 0, 0);
    knots v(3, 3, 0.0, 1.0, 0, 0);
    auto s = std::make_unique<NurbsSurf>(&u, &v);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            const double x = x0 + (x1 - x0) * i / 3.0;
            s->setControlPointWeighted(i, j, Vector(x, x0 + (x1 - x0) * j / 3.0, z + tilt * (x - x0)), 1.0);
        }
    return s;
}

}  // namespace

TEST(FaceFigures, DistancesToAPlaneMesh)
{
    const apptest::TempFolder folder("face_figures");
    const samplenet::Shape plane = {0.0, 10.0, 0.0, 10.0, planePoint, planeNormal};
    ASSERT_TRUE(samplenet::writeShapeStl(folder.file("plane.stl"), plane, 20, 20));
    std::string cause;
    std::unique_ptr<CFlatMesh> mesh(loadMesh(folder.file("plane.stl"), cause));
    ASSERT_NE(mesh, nullptr) << cause;

    // Parallel at 0.02: every sample 0.02 away.
    std::unique_ptr<NurbsSurf> parallel = patchOver(2.0, 8.0, 0.02, 0.0);
    const CFaceReport a = measureFace("Face 1", "ComplexApprox", parallel.get(), mesh.get());
    EXPECT_EQ(a.name, "Face 1");
    EXPECT_EQ(a.state, "ComplexApprox");
    EXPECT_TRUE(a.hasSurface);
    EXPECT_TRUE(a.measured);
    EXPECT_NEAR(a.maxDistance, 0.02, 1e-5);
    EXPECT_NEAR(a.rmsDistance, 0.02, 1e-5);

    // Crossing the plane: the largest distance at the high end, the rms below it.
    std::unique_ptr<NurbsSurf> tilted = patchOver(2.0, 8.0, -0.03, 0.01);
    const CFaceReport b = measureFace("Face 2", "Draft", tilted.get(), mesh.get());
    EXPECT_NEAR(b.maxDistance, 0.03, 1e-3);
    EXPECT_GT(b.rmsDistance, 0.005);
    EXPECT_LT(b.rmsDistance, b.maxDistance - 0.005);

    // Far beside the mesh: no normal line hits it.
    std::unique_ptr<NurbsSurf> beside = patchOver(50.0, 60.0, 0.0, 0.0);
    const CFaceReport c = measureFace("Face 3", "Draft", beside.get(), mesh.get());
    EXPECT_TRUE(c.hasSurface);
    EXPECT_FALSE(c.measured);

    const CFaceReport d = measureFace("Face 4", "Initial", nullptr, mesh.get());
    EXPECT_FALSE(d.hasSurface);
    EXPECT_FALSE(d.measured);
}
