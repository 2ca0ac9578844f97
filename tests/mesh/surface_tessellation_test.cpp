/*
 * Tests tessellateSurface, which adds a grid of quads to a mesh with corners evaluated on a NURBS
 * surface. The checks cover the quad order, that vertices go after the vertices already there, the
 * single quad for zero divisions, and the result for a null surface. A mesh type without quad
 * support prints one message per cell and adds nothing, yet is marked modified.
 */
#include "mesh/surface_tessellation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "mesh/flat_mesh.h"
#include "mesh/indexed_mesh.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "support/capture_output.h"
#include "support/mesh_fixtures.h"

namespace {

// A bicubic surface of 4 x 4 control points over [1, 3] x [-1, 0.5], gently curved.
std::unique_ptr<NurbsSurf> bicubic() {
    // The u parameter runs over [1, 3] and v over [-1, 0.5], the domain ends the test uses below;
    // the control heights form a gentle saddle.
    const knots ku(3, 3, 1.0, 3.0, knots::ClampedEnd, 1), kv(3, 3, -1.0, 0.5, knots::ClampedEnd, 1);
    std::unique_ptr<NurbsSurf> s(new NurbsSurf(&ku, &kv));
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            s->setControlPoint(i, j, Vector(i, j, 0.3 * (i - 1.5) * (j - 1.5)));
    return s;
}

}  // namespace

TEST(SurfaceTessellation, QuadsInGridOrderWithCornersOnTheSurface) {
    std::unique_ptr<NurbsSurf> s = bicubic();
    CFlatMesh mesh;
    meshfixture::addPoint(mesh, 9, 9, 9);  // an existing vertex stays in front
    ASSERT_EQ(tessellateSurface(s.get(), mesh, 3, 2), 6);
    // 24 new vertices for 6 quads means each quad gets its own four corners; shared corners would
    // give only (3+1)(2+1) = 12.
    EXPECT_EQ(mesh.getVertexCount(), 1 + 24);
    ASSERT_EQ(mesh.getFacetCount(), 6);
    const double u0 = 1.0, u1 = 3.0, v0 = -1.0, v1 = 0.5;
    // Quads in the order (i, j) = (0,0), (0,1), (1,0), (1,1), (2,0), (2,1), corners
    // (i, j), (i+1, j), (i+1, j+1), (i, j+1).
    const int di[4] = {0, 1, 1, 0}, dj[4] = {0, 0, 1, 1};
    for (int q = 0; q < 6; ++q) {
        // i is the outer index and j the inner, e.g. q = 3 gives (i, j) = (1, 1).
        const int i = q / 2, j = q % 2;
        ASSERT_EQ(mesh.getCornerCount(q), 4);
        for (int k = 0; k < 4; ++k) {
            // For example, q = 5 and k = 2 give i + di = 3 and j + dj = 2, i.e. (u, v) = (3, 0.5).
            const double u = u0 + (u1 - u0) * (i + di[k]) / 3.0, v = v0 + (v1 - v0) * (j + dj[k]) / 2.0;
            const Vector p = s->pointAt(u, v);
            CLocalVertex3f c;
            ASSERT_TRUE(mesh.getCorner(q, k, c));
            for (int a = 0; a < 3; ++a)
                EXPECT_NEAR(c[a], p[a], 1e-6) << q << " " << k;
        }
    }

    CFlatMesh one;
    // Zero divisions in both directions still give one quad over the whole domain; its corner 2
    // must be the far corner (u1, v1).
    EXPECT_EQ(tessellateSurface(s.get(), one, 0, 0), 1);
    CLocalVertex3f corner;
    one.getCorner(0, 2, corner);
    const Vector far = s->pointAt(u1, v1);
    EXPECT_NEAR(corner[0], far[0], 1e-6);
    EXPECT_NEAR(corner[1], far[1], 1e-6);
    EXPECT_EQ(tessellateSurface(nullptr, one, 2, 2), 0);

    CFlatMesh byNet;
    // 16 is expected for this 4 x 4 control net with arguments 1, 1.
    EXPECT_EQ(tessellateSurfaceByControlPoints(s.get(), byNet, 1, 1), 16);
}

TEST(SurfaceTessellation, MeshWithoutQuadsReportsEveryCell) {
    std::unique_ptr<NurbsSurf> s = bicubic();
    Mesh::CMesh<Mesh::CSTLVertex> mesh;
    int added = -1;
    // Output is captured so that the failure messages can be counted: 2 x 3 cells give 6 messages.
    const std::string text = testsupport::captureStdout([&] { added = tessellateSurface(s.get(), mesh, 2, 3); });
    EXPECT_EQ(added, 0);
    EXPECT_EQ(testsupport::countOf(text, "Virtual Call addQuad is not Supported !\n"), 6);
    EXPECT_TRUE(mesh.modified);
}
