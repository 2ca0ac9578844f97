// Four curves around a mesh patch.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "mesh/flat_mesh.h"
#include "mesh/four_boundary_curves.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "section_fixtures.h"
#include "support/capture_output.h"
#include "support/debug_dir.h"
#include "support/mesh_fixtures.h"

namespace {

// Lays (n+1) x (n+1) points in z = 0, spaced size / n and numbered row by row as j * (n + 1) + i.
// Each cell is split into two triangles along its diagonal from lower left to upper right. With n
// = 8 and size = 4 this gives 81 points 0.5 apart and 128 triangles.
void buildSquare(CFlatMesh &mesh, int n, double size)
{
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            meshfixture::addPoint(mesh, float(size * i / n), float(size * j / n), 0.0f);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // a is the cell's lower-left point; a + 1 is to its right, a + n + 1 above it and a +
            // n + 2 diagonally opposite. For n = 8 the cell (0, 0) gives the triangles {0, 1, 10}
            // and {0, 10, 9}.
            const int a = j * (n + 1) + i;
            meshfixture::addFace(mesh, {a, a + 1, a + n + 2});
            meshfixture::addFace(mesh, {a, a + n + 2, a + n + 1});
        }
    mesh.computeBoundingBox();
}

// The test owns the curves that findFourBoundaryCurves appends and deletes them here.
void release(ZQ::Array<CParametricGeometry *> &curves)
{
    for (int i = 0; i < curves.count; ++i)
        delete curves[i];
    // The count goes back to zero so the same array can be passed, empty, to the next call.
    curves.count = 0;
}

}  // namespace

TEST(FourBoundaryCurves, SquarePatchGivesFourCubicSidesThroughItsCorners)
{
    CFlatMesh mesh;
    buildSquare(mesh, 8, 4.0);
    ZQ::Array<CParametricGeometry *> curves;
    Vector origin, normal;
    NurbsSurf *boundary = nullptr;
    bool cornersUsed = false;
    debugdir::ScratchDir dir("fourcurves");
    bool ok = false;
    {
        // The guard's block ends before the checks, so lin.out and rect.out must already have been
        // written into the scratch directory during the call.
        debugdir::DebugDirGuard env(dir.path.c_str());
        testsupport::captureStdout([&] {
            ok = findFourBoundaryCurves(&mesh, curves, true, &origin, &normal, &boundary, &cornersUsed, 0);
        });
    }
    ASSERT_TRUE(ok);
    EXPECT_TRUE(cornersUsed);
    ASSERT_EQ(curves.count, 4);
    EXPECT_TRUE(std::filesystem::exists(dir.path + "/lin.out"));
    EXPECT_TRUE(std::filesystem::exists(dir.path + "/rect.out"));
    // The square spans [0, 4] x [0, 4] in z = 0, so the normal is along z (either sign) and the
    // origin is its centre (2, 2).
    EXPECT_NEAR(std::fabs(normal[2]), 1.0, 1e-9);
    EXPECT_NEAR(origin[0], 2.0, 1e-6);
    EXPECT_NEAR(origin[1], 2.0, 1e-6);
    ASSERT_NE(boundary, nullptr);
    EXPECT_EQ(boundary->uKnots->p, 1);
    // Each side is a cubic from one corner of the square to the next.
    const std::vector<Vector> square = {Vector(0, 0, 0), Vector(4, 0, 0), Vector(4, 4, 0), Vector(0, 4, 0)};
    auto isCorner = [&](const Vector &p) {
        for (const Vector &c : square)
            if (norm(vectorDifference(p, c)) < 1e-3)
                return true;
        return false;
    };
    for (int i = 0; i < 4; ++i) {
        NurbsSurf *side = dynamic_cast<NurbsSurf *>(curves[i]);
        ASSERT_NE(side, nullptr);
        EXPECT_EQ(side->uKnots->p, 3);
        EXPECT_TRUE(isCorner(side->startPoint())) << i;
        EXPECT_TRUE(isCorner(side->endPoint())) << i;
        // A distance of 4 between a side's ends means they are neighbouring corners, not the same
        // corner (0) or diagonal ones (about 5.66).
        EXPECT_NEAR(norm(vectorDifference(side->startPoint(), side->endPoint())), 4.0, 1e-3) << i;
    }
    release(curves);
    delete boundary;

    // Without the corner split: the rectangle's four straight sides.
    CFlatMesh again;
    buildSquare(again, 8, 4.0);
    // With no debug directory set and null out-pointers, only the curves and the corner flag are
    // returned.
    debugdir::DebugDirGuard unset(nullptr);
    testsupport::captureStdout([&] { ok = findFourBoundaryCurves(&again, curves, false, nullptr, nullptr, nullptr, &cornersUsed, 0); });
    EXPECT_TRUE(ok);
    EXPECT_FALSE(cornersUsed);
    ASSERT_EQ(curves.count, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(dynamic_cast<NurbsSurf *>(curves[i])->uKnots->p, 1);
    release(curves);
}

TEST(FourBoundaryCurves, DiscGivesTheEnlargedRectangleAndAClosedMeshNothing)
{
    CFlatMesh disc;
    sectionfixture::addEllipticPatch(disc, 1.0, 1.0, 6, 48, [](double, double) { return 0.0; });
    disc.computeBoundingBox();
    ZQ::Array<CParametricGeometry *> curves;
    // It starts true so that the expected false shows the call wrote it.
    bool cornersUsed = true;
    bool ok = false;
    debugdir::DebugDirGuard unset(nullptr);
    testsupport::captureStdout([&] { ok = findFourBoundaryCurves(&disc, curves, true, nullptr, nullptr, nullptr, &cornersUsed, 20); });
    ASSERT_TRUE(ok);
    EXPECT_FALSE(cornersUsed);
    ASSERT_EQ(curves.count, 4);
    // The rectangle around the unit circle, enlarged by 20 percent: sides of about 2.4, corners at
    // about 1.2 sqrt 2 from the centre (pinned to the nearest mesh point when off the disc).
    for (int i = 0; i < 4; ++i) {
        NurbsSurf *side = dynamic_cast<NurbsSurf *>(curves[i]);
        ASSERT_NE(side, nullptr);
        EXPECT_EQ(side->uKnots->p, 1);
        EXPECT_NEAR(side->startPoint()[2], 0.0, 1e-6);
    }
    release(curves);

    CFlatMesh sphere;
    meshfixture::buildIcosphere(sphere, 2, 1.0);
    sphere.computeBoundingBox();
    testsupport::captureStdout([&] { ok = findFourBoundaryCurves(&sphere, curves, true, nullptr, nullptr, nullptr, &cornersUsed, 0); });
    // A closed icosphere has no boundary, so the call fails and appends no curves.
    EXPECT_FALSE(ok);
    EXPECT_EQ(curves.count, 0);
    EXPECT_FALSE(cornersUsed);
}
