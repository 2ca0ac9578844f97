/*
 * Builds a 4 x 4 grid of unit quads with one quad missing, wraps it in a COpenGLMesh, and counts
 * the polygon and line primitives that OpenGL feedback captures for two render modes. The counts
 * show which of the flat mesh's layers each mode draws.
 */
#include <gtest/gtest.h>

#include "mesh/flat_mesh.h"
#include "plugin/gl_entities.h"
#include "support/gl_offscreen.h"
#include "support/mesh_fixtures.h"
#include "support/capture_output.h"

namespace {

struct Counts {
    int polygons = 0;
    int lines = 0;
};

// Anything the draw prints to stdout is captured and dropped; line and line-reset tokens both
// count as one segment each.
Counts drawCounting(COpenGLEntity &entity)
{
    gltest::CFeedbackCapture feedback(200000);
    feedback.begin();
    testsupport::captureStdout([&] { entity.draw(); });
    EXPECT_GT(feedback.end(), 0);
    Counts c;
    for (const gltest::CFeedbackPrimitive &p : feedback.primitives()) {
        c.polygons += p.token == GL_POLYGON_TOKEN;
        c.lines += p.token == GL_LINE_TOKEN || p.token == GL_LINE_RESET_TOKEN;
    }
    return c;
}

}  // namespace

// The mesh entity hands its render mode to the flat mesh's own layers.
TEST(MeshEntity, RenderModeReachesTheFlatMeshLayers)
{
    gltest::COffscreenContext gl(64, 64);
    ASSERT_TRUE(gl.valid());
    gltest::setOrthoView(-1, 5, -1, 5, -5, 5);
    CFlatMesh mesh;
    // 4 x 4 unit quads without the one at (1, 2).
    for (int j = 0; j <= 4; ++j)
        for (int i = 0; i <= 4; ++i)
            meshfixture::addPoint(mesh, float(i), float(j), 0.0f);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            if (i != 1 || j != 2)
                meshfixture::addFace(mesh, {5 * j + i, 5 * j + i + 1, 5 * j + i + 6, 5 * j + i + 5});
    COpenGLMesh entity("mesh", &mesh, 1.0f, 0.5f, 0.25f, 1.0f);

    entity.setRenderMode(0x18);  // shaded mesh and its open boundary
    Counts c = drawCounting(entity);
    // 15 quads, each drawn as 2 triangles. The open boundary is the 16 outer edges plus the 4
    // edges around the missing quad, 20 in all.
    EXPECT_EQ(c.polygons, 2 * 15);
    EXPECT_EQ(c.lines, 16 + 4);

    entity.setRenderMode(0x80);  // coloured by bending only
    c = drawCounting(entity);
    EXPECT_EQ(c.polygons, 2 * 15);
    EXPECT_EQ(c.lines, 0);
    // The bending mode leaves one facet value per face, 15 in all.
    EXPECT_EQ(mesh.facetValues.values.count, 15);
}
