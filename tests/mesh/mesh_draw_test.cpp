#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "mesh/flat_mesh.h"
#include "support/gl_offscreen.h"
#include "support/mesh_fixtures.h"
#include "support/capture_output.h"

using namespace meshfixture;

namespace {

using testsupport::captureStdout;

// A triangle at x 0..1, a quad at x 2..3 and a pentagon at x 4..5, all in z = 0 facing +z.
void buildThreeShapes(CFlatMesh &mesh)
{
    addFace(mesh, {addPoint(mesh, 0, 0, 0), addPoint(mesh, 1, 0, 0), addPoint(mesh, 0.5f, 1, 0)});
    addFace(mesh, {addPoint(mesh, 2, 0, 0), addPoint(mesh, 3, 0, 0), addPoint(mesh, 3, 1, 0), addPoint(mesh, 2, 1, 0)});
    std::vector<int> corners;
    for (int k = 0; k < 5; ++k)
        corners.push_back(addPoint(mesh, float(4.5 + 0.5 * std::cos(2 * M_PI * k / 5)),
                                   float(0.5 + 0.5 * std::sin(2 * M_PI * k / 5)), 0));
    addFace(mesh, corners);
    mesh.computeBoundingBox();
}

// The mean window x of a feedback primitive.
float meanX(const gltest::CFeedbackPrimitive &p)
{
    float s = 0;
    for (const auto &v : p.vertices)
        s += v.x;
    return p.vertices.empty() ? 0.0f : s / float(p.vertices.size());
}

// A mesh of `count` facets that repeat four small triangles lying far apart.
void buildRepeatedTriangles(CFlatMesh &mesh, int count)
{
    for (int t = 0; t < 4; ++t) {
        const float x = 3.0f * float(t);
        addPoint(mesh, x, 0, 0);
        addPoint(mesh, x + 0.01f, 0, 0);
        addPoint(mesh, x, 0.01f, 0);
    }
    for (int f = 0; f < count; ++f) {
        const int t = f % 4;
        const int corners[3] = {3 * t, 3 * t + 1, 3 * t + 2};
        mesh.addPolygon(corners, 3);
    }
    mesh.computeBoundingBox();
}

}  // namespace

// CFlatMesh draws its own layers by mode bits; the base drawing is called directly here.
TEST(MeshDraw, RenderDrawsOnlyWhenModified)
{
    gltest::COffscreenContext gl(64, 64);
    ASSERT_TRUE(gl.valid());
    gltest::setOrthoView(-1, 6, -1, 6, -5, 5);
    CFlatMesh mesh;
    buildThreeShapes(mesh);
    glShadeModel(GL_SMOOTH);

    mesh.modified = false;
    gltest::CFeedbackCapture feedback(1000);
    feedback.begin();
    mesh.Mesh::CBaseMesh::render(0);
    EXPECT_EQ(feedback.end(), 0);
    GLint shade = 0;
    glGetIntegerv(GL_SHADE_MODEL, &shade);
    EXPECT_EQ(shade, GL_SMOOTH);

    // Modified: every facet in index order (Mesa reports an n-gon as n - 2 triangles), then the
    // flag is consumed.
    mesh.modified = true;
    feedback.begin();
    mesh.Mesh::CBaseMesh::render(0);
    ASSERT_GT(feedback.end(), 0);
    const auto primitives = feedback.primitives();
    ASSERT_EQ(primitives.size(), 1u + 2u + 3u);
    EXPECT_LT(meanX(primitives[0]), meanX(primitives[1]));
    EXPECT_LT(meanX(primitives[2]), meanX(primitives[3]));
    EXPECT_FALSE(mesh.modified);
    glGetIntegerv(GL_SHADE_MODEL, &shade);
    EXPECT_EQ(shade, GL_FLAT);
    feedback.begin();
    mesh.Mesh::CBaseMesh::render(0);
    EXPECT_EQ(feedback.end(), 0);
}

TEST(MeshDraw, LargeMeshesDrawOneSquarePerHashCell)
{
    gltest::COffscreenContext gl(64, 64);
    ASSERT_TRUE(gl.valid());
    gltest::setOrthoView(-1, 11, -1, 11, -5, 5);

    // 786432 facets are drawn one by one: a buffer of 100000 floats overflows.
    {
        CFlatMesh mesh;
        buildRepeatedTriangles(mesh, 786432);
        gltest::CFeedbackCapture feedback(100000);
        feedback.begin();
        const std::string out = captureStdout([&] { mesh.Mesh::CBaseMesh::render(0); });
        EXPECT_EQ(feedback.end(), -1);
        EXPECT_EQ(out.find("compute/render planes"), std::string::npos);
        EXPECT_EQ(mesh.centroidHash.cellCount(), 0);
    }
    // One facet more: the squares of the four hash cells, reported by the stopwatch.
    CFlatMesh mesh;
    buildRepeatedTriangles(mesh, 786433);
    gltest::CFeedbackCapture feedback(100000);
    feedback.begin();
    const std::string out = captureStdout([&] { mesh.Mesh::CBaseMesh::render(0); });
    ASSERT_GT(feedback.end(), 0);
    EXPECT_NE(out.find("compute/render planes"), std::string::npos);
    ASSERT_EQ(mesh.centroidHash.cellCount(), 4);
    EXPECT_NEAR(mesh.centroidHash.m_cellSize, 2.0 * 9.01 / 350.0, 1e-6);
    const auto primitives = feedback.primitives();
    ASSERT_EQ(primitives.size(), 8u);  // four quads
    // Each square is centred on its cell's point and a cell wide.
    const double pixelsPerUnit = 64.0 / 12.0;
    for (int q = 0; q < 4; ++q) {
        float minX = 1e9f, maxX = -1e9f;
        for (int h = 0; h < 2; ++h)
            for (const auto &v : primitives[2 * q + h].vertices) {
                minX = std::min(minX, v.x);
                maxX = std::max(maxX, v.x);
            }
        EXPECT_NEAR(maxX - minX, mesh.centroidHash.m_cellSize * pixelsPerUnit, 1e-3);
        const double centre = (3.0 * q + 0.01 / 3.0 + 1.0) * pixelsPerUnit;
        EXPECT_NEAR(0.5 * (minX + maxX), centre, 1e-3);
    }
    EXPECT_FALSE(mesh.modified);
}

TEST(MeshDraw, DrawFacetsGroupsTrianglesQuadsAndPolygons)
{
    gltest::COffscreenContext gl(120, 40);
    ASSERT_TRUE(gl.valid());
    gltest::setOrthoView(-0.5, 5.5, -0.5, 1.5, -5, 5);
    CFlatMesh mesh;
    buildThreeShapes(mesh);
    const int list[3] = {2, 1, 0};  // pentagon, quad, triangle

    gltest::CFeedbackCapture feedback(10000);
    feedback.begin();
    mesh.drawFacets(0, list, 3);
    ASSERT_GT(feedback.end(), 0);
    const auto p = feedback.primitives();
    // The triangle block, then the quad block, then the pentagon: each facet once.
    ASSERT_EQ(p.size(), 6u);
    // Window x = (world x + 0.5) * 20.
    EXPECT_LT(meanX(p[0]), 40.0f);
    for (int i = 1; i <= 2; ++i) {
        EXPECT_GT(meanX(p[i]), 45.0f);
        EXPECT_LT(meanX(p[i]), 75.0f);
    }
    for (int i = 3; i <= 5; ++i)
        EXPECT_GT(meanX(p[i]), 85.0f);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    GLfloat diffuse[4];
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    EXPECT_NEAR(diffuse[0], 0.6784f, 1e-4);
    EXPECT_NEAR(diffuse[2], 0.902f, 1e-4);

    // Red with 0x100, on screen too.
    glEnable(GL_LIGHT0);
    gl.clear();
    mesh.drawFacets(0x100, list, 3);
    glGetMaterialfv(GL_BACK, GL_DIFFUSE, diffuse);
    EXPECT_EQ(diffuse[0], 1.0f);
    EXPECT_EQ(diffuse[1], 0.0f);
    EXPECT_EQ(diffuse[2], 0.0f);
    const auto pixel = gl.pixel(int((2.5 + 0.5) / 6.0 * 120), int((0.5 + 0.5) / 2.0 * 40));
    EXPECT_GT(pixel.r, 200);
    EXPECT_LT(pixel.g, 40);
    EXPECT_LT(pixel.b, 40);
    const auto outside = gl.pixel(2, 38);
    EXPECT_EQ(outside.r, 0);

    // Nothing at all for count 0 or no list.
    glDisable(GL_LIGHTING);
    feedback.begin();
    mesh.drawFacets(0, list, 0);
    mesh.drawFacets(0, nullptr, 3);
    EXPECT_EQ(feedback.end(), 0);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
}

TEST(MeshDraw, FacetValuesAsColouredCentroids)
{
    gltest::COffscreenContext gl(64, 64);
    ASSERT_TRUE(gl.valid());
    gltest::setOrthoView(-0.5, 5.5, -0.5, 1.5, -5, 5);
    CFlatMesh mesh;
    buildThreeShapes(mesh);
    ZQ::List<int> all;
    for (int f = 0; f < 3; ++f)
        all.append(f);

    // Fewer values than facets: no points, lighting stays on.
    mesh.facetValues.values.append(0.0f);
    gltest::CFeedbackCapture feedback(10000);
    feedback.begin();
    mesh.drawFacetList(0, all);
    feedback.end();
    int points = 0;
    for (const auto &p : feedback.primitives())
        points += p.token == GL_POINT_TOKEN ? 1 : 0;
    EXPECT_EQ(points, 0);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));

    mesh.facetValues.values.append(0.5f);
    mesh.facetValues.values.append(1.0f);
    glEnable(GL_DEPTH_TEST);
    feedback.begin();
    mesh.drawFacetList(0, all);
    feedback.end();
    std::vector<gltest::CFeedbackPrimitive> centroids;
    for (const auto &p : feedback.primitives())
        if (p.token == GL_POINT_TOKEN)
            centroids.push_back(p);
    ASSERT_EQ(centroids.size(), 3u);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    GLfloat size = 0;
    glGetFloatv(GL_POINT_SIZE, &size);
    EXPECT_EQ(size, 2.0f);
    // The values 0 and 0.5 get different colours.
    const float *c0 = centroids[0].vertices[0].color, *c1 = centroids[1].vertices[0].color;
    EXPECT_GT(std::fabs(c0[0] - c1[0]) + std::fabs(c0[1] - c1[1]) + std::fabs(c0[2] - c1[2]), 0.1f);
}

TEST(MeshDraw, SingleFacets)
{
    gltest::COffscreenContext gl(64, 64);
    ASSERT_TRUE(gl.valid());
    gltest::setOrthoView(-0.5, 5.5, -0.5, 1.5, -5, 5);
    CFlatMesh mesh;
    buildThreeShapes(mesh);
    addFace(mesh, {0, 1});
    gltest::CFeedbackCapture feedback(10000);
    feedback.begin();
    EXPECT_TRUE(mesh.drawFacet(1, true));
    EXPECT_TRUE(mesh.drawFacet(3, false));  // two corners: nothing OpenGL can draw
    feedback.end();
    EXPECT_EQ(feedback.primitives().size(), 2u);
    GLfloat normal[4];
    glGetFloatv(GL_CURRENT_NORMAL, normal);
    EXPECT_NEAR(normal[2], 1.0f, 1e-6);
}
