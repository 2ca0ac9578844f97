#include "mesh/tangent_row_adjustment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "containers/vector.h"
#include "mesh/flat_mesh.h"
#include "mesh_test_helpers.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"

namespace {

// A plane mesh z = 0 over [0, 4] x [0, 4].
struct PlaneMesh {
    CFlatMesh mesh;
    PlaneMesh()
    {
        meshtest::buildQuadGrid(mesh, 4, 4);
        mesh.computeBoundingBox();
    }
};

// A surface over [1.3, 3.3] in x (two columns, degree 1: the columns are processed one
// after the other, and each sees the surface as the earlier ones left it) and [1.1, 2.9] in y (off the
// mesh edges), degree 1 in v:
// row 0 at z = 0 (on the mesh), row 1 at z = zFar; v runs over [v0, v0 + 1].
NurbsSurf *strip(double zFar, double v0 = 0.0)
{
    knots ku(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    knots kv(1, 1, v0, v0 + 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *s = new NurbsSurf(&ku, &kv);
    for (int i = 0; i < 2; ++i) {
        s->setCartesianControlPointAt(i, 0, Vector(1.3 + 2 * i, 1.1, 0.0));
        s->setCartesianControlPointAt(i, 1, Vector(1.3 + 2 * i, 2.9, zFar));
    }
    return s;
}

double rowZ(NurbsSurf *s, int j, int i = 1) { return s->cartesianControlPointValue(i, j)[2]; }

}  // namespace

TEST(TangentRowAdjustment, SlopeModeTable)
{
    // (far row height, expected far row height afterwards) for x = 0.4: samples on the mesh
    // (h = 0) give t = x; samples exactly x s in front give nothing; samples x s / 2 behind
    // give t = 1.5 x.
    const double x = 0.4;
    struct Case {
        double zFar, expected;
    } cases[] = {{0.0, x}, {x, x}, {-x / 2.0, -x / 2.0 + 1.5 * x}};
    for (const Case &c : cases) {
        PlaneMesh plane;
        std::unique_ptr<NurbsSurf> s(strip(c.zFar)), companion(strip(5.0));
        Vector dir(0, 0, 1);
        ASSERT_TRUE(adjustTangentRowToMesh(s.get(), x, &plane.mesh, &dir, true, companion.get(), nullptr));
        for (int i = 0; i < 2; ++i) {
            EXPECT_NEAR(rowZ(s.get(), 1, i), c.expected, 1e-5) << c.zFar;
            EXPECT_NEAR(rowZ(s.get(), 0, i), 0.0, 1e-12);
            // The companion's first row moves by the same amount.
            EXPECT_NEAR(rowZ(companion.get(), 0, i), c.expected - c.zFar, 1e-5);
        }
    }
}

TEST(TangentRowAdjustment, FarBoundaryModeLiftsByDepthPlusOffset)
{
    PlaneMesh plane;
    Vector dir(0, 0, 1);
    std::unique_ptr<NurbsSurf> behind(strip(-2.0)), inFront(strip(1.0));
    ASSERT_TRUE(adjustTangentRowToMesh(behind.get(), 0.5, &plane.mesh, &dir, false, nullptr, nullptr));
    EXPECT_NEAR(rowZ(behind.get(), 1), 0.5, 1e-6);
    ASSERT_TRUE(adjustTangentRowToMesh(inFront.get(), 0.5, &plane.mesh, &dir, false, nullptr, nullptr));
    EXPECT_NEAR(rowZ(inFront.get(), 1), 1.0, 1e-12);
}

TEST(TangentRowAdjustment, BoundaryIsTakenAtTheStartOfTheVDomain)
{
    // The same geometry on v in [-1, 0] must behave as on [0, 1]: the boundary point lies at
    // v = -1, not at v = 0, which is the far boundary here.
    PlaneMesh plane;
    Vector dir(0, 0, 1);
    std::unique_ptr<NurbsSurf> s(strip(-2.0, -1.0));
    ASSERT_TRUE(adjustTangentRowToMesh(s.get(), 0.5, &plane.mesh, &dir, false, nullptr, nullptr));
    EXPECT_NEAR(rowZ(s.get(), 1), 0.5, 1e-6);
}

TEST(TangentRowAdjustment, RefusedInputs)
{
    PlaneMesh plane;
    Vector dir(0, 0, 1);
    std::unique_ptr<NurbsSurf> s(strip(0.0));
    EXPECT_FALSE(adjustTangentRowToMesh(s.get(), 0.5, nullptr, &dir, true, nullptr, nullptr));
    EXPECT_FALSE(adjustTangentRowToMesh(nullptr, 0.5, &plane.mesh, &dir, true, nullptr, nullptr));
    // A companion with fewer columns would get wrapped displacements.
    knots k3(2, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    knots kv(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf wide(&k3, &kv);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j) wide.setCartesianControlPointAt(i, j, Vector(1.3 + i, 1.1 + 1.8 * j, 0.0));
    EXPECT_FALSE(adjustTangentRowToMesh(&wide, 0.5, &plane.mesh, &dir, true, s.get(), nullptr));
    EXPECT_NEAR(rowZ(&wide, 1), 0.0, 1e-12);
}
