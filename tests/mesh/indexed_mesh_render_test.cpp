#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "mesh/flat_mesh.h"
#include "mesh/indexed_mesh.h"
#include "support/capture_output.h"
#include "support/gl_offscreen.h"
#include "support/indexed_mesh_fixtures.h"
#include "support/mesh_fixtures.h"

using namespace weldedfixture;
using testsupport::captureStdout;

namespace {

struct Drawn {
    std::vector<gltest::CFeedbackPrimitive> polygons;
    std::vector<gltest::CFeedbackPrimitive> lines;
    std::string out;
};

// What render(flags) sends, in window coordinates of a 64 x 64 view of [-8, 8] x [-8, 8] (one
// unit is 4 pixels); Mesa reports every line segment as a line token.
Drawn draw(CSTLMesh &mesh, int flags, int size = 200000, GLenum type = GL_3D_COLOR)
{
    Drawn drawn;
    gltest::CFeedbackCapture feedback(size, type);
    feedback.begin();
    drawn.out = captureStdout([&] { mesh.render(flags); });
    EXPECT_GE(feedback.end(), 0) << "feedback buffer overflowed";
    for (const gltest::CFeedbackPrimitive &p : feedback.primitives()) {
        if (p.token == GL_POLYGON_TOKEN)
            drawn.polygons.push_back(p);
        else if (p.token == GL_LINE_TOKEN || p.token == GL_LINE_RESET_TOKEN)
            drawn.lines.push_back(p);
    }
    return drawn;
}

class IndexedMeshDrawing : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.valid());
        gltest::setOrthoView(-8, 8, -8, 8, -20, 20);
    }
    gltest::COffscreenContext gl{64, 64};
};

}  // namespace

// On a cylinder every vertex bends least along the axis: one segment of 0.6 cell sizes along z.
TEST_F(IndexedMeshDrawing, CylinderCurvatureLinesFollowTheAxis)
{
    CSTLMesh cylinder;
    buildCylinder(cylinder, 16, 4, 3.0f, 4.0f);
    // Look at the cylinder from the side: z up the window.
    glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
    const Drawn drawn = draw(cylinder, 0x40);
    EXPECT_NE(drawn.out.find("computng curvatures for 80 points "), std::string::npos) << drawn.out;
    EXPECT_TRUE(drawn.polygons.empty());
    ASSERT_EQ(drawn.lines.size(), 80u);
    for (const gltest::CFeedbackPrimitive &line : drawn.lines) {
        ASSERT_EQ(line.vertices.size(), 2u);
        EXPECT_NEAR(line.vertices[0].x, line.vertices[1].x, 1e-3);
        EXPECT_NEAR(std::fabs(line.vertices[1].y - line.vertices[0].y), 0.6 * 5.0 * 4.0, 1e-3);
    }
}

TEST_F(IndexedMeshDrawing, SphereWithRadialNormalsDrawsNoCurvatureLine)
{
    CFlatMesh flat;
    meshfixture::buildIcosphere(flat, 2, 5.0);
    CSTLMesh sphere;
    weldedFromFlat(sphere, flat);
    for (CSTLVertex *v : vertices(sphere)) {
        setNormal(v, (*v)[0], (*v)[1], (*v)[2]);
        v->normal.normalize();
    }
    const Drawn drawn = draw(sphere, 0x40);
    EXPECT_NE(drawn.out.find("computng curvatures for 162 points "), std::string::npos);
    EXPECT_TRUE(drawn.lines.empty());
}

// From 200000 triangles on only every (T / 100000)-th is drawn; quads are never thinned.
TEST_F(IndexedMeshDrawing, LargeMeshesAreThinned)
{
    struct Case {
        int triangles;
        std::size_t drawnTriangles;
        const char *message;
    };
    const Case cases[] = {
        {199999, 199999, nullptr},
        {200000, 100000, "Triangular restriction of200000 triangles  every inc=2\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.triangles);
        CSTLMesh mesh;
        CSTLVertex *v[4] = {at(mesh, 0, 0, 0), at(mesh, 1, 0, 0), at(mesh, 0, 1, 0), at(mesh, 1, 1, 0)};
        for (int t = 0; t < c.triangles; ++t)
            mesh.addTriangle(v[t % 2], v[1 + t % 2], v[2 + t % 2], false);
        mesh.addQuad(at(mesh, 3, 0, 0), at(mesh, 4, 0, 0), at(mesh, 4, 1, 0), at(mesh, 3, 1, 0), false);
        const Drawn drawn = draw(mesh, 0, 3000000, GL_3D);
        std::size_t triangles = 0, quadCorners = 0;
        for (const gltest::CFeedbackPrimitive &p : drawn.polygons) {
            if (p.vertices[0].x >= 8 * 4 + 3 * 4 - 1)
                quadCorners += p.vertices.size();
            else
                ++triangles;
        }
        EXPECT_EQ(triangles, c.drawnTriangles);
        EXPECT_GE(quadCorners, 4u);  // the quad, whole or as two triangles
        EXPECT_EQ(drawn.out, c.message ? c.message : "");
    }
}

// Flags: 0x50 is curvature lines alone; 0x30 is facets, boundary edges (0.4, 0, 0.6) and crease
// edges (0.5, 0, 0.8). A flat mesh has no creases; offset drawing without flagged vertices draws
// no facet.
TEST_F(IndexedMeshDrawing, FacetsBoundariesAndCreases)
{
    // Two triangles folded by 90 degrees along the edge from (0, 0, 0) to (2, 0, 0).
    CSTLMesh roof;
    CSTLVertex *a = at(roof, 0, 0, 0), *b = at(roof, 2, 0, 0);
    roof.addTriangle(a, b, at(roof, 1, 2, 0), true);
    roof.addTriangle(b, a, at(roof, 1, 0, -2), true);
    roof.normalizeVertexNormals();

    struct Case {
        const char *name;
        int flags;
        float drawOffset;
        std::size_t polygons, boundaryLines, creaseLines;
    };
    const Case cases[] = {
        {"curvature only", 0x50, -1.0f, 0, 0, 0},
        {"facets, boundary and creases", 0x30, -1.0f, 2, 4, 1},
        {"facets and creases", 0x20, -1.0f, 2, 0, 1},
        {"offset without flagged vertices", 0x10, 1.0f, 0, 4, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        roof.drawOffset = c.drawOffset;
        glEnable(GL_DEPTH_TEST);
        const Drawn drawn = draw(roof, c.flags);
        EXPECT_EQ(drawn.polygons.size(), c.polygons);
        std::size_t boundary = 0, crease = 0;
        for (const gltest::CFeedbackPrimitive &line : drawn.lines) {
            const float *colour = line.vertices[0].color;
            if (std::fabs(colour[0] - 0.4f) < 0.01f && std::fabs(colour[2] - 0.6f) < 0.01f)
                ++boundary;
            else if (std::fabs(colour[0] - 0.5f) < 0.01f && std::fabs(colour[2] - 0.8f) < 0.01f)
                ++crease;
        }
        EXPECT_EQ(boundary, c.boundaryLines);
        EXPECT_EQ(crease, c.creaseLines);
        if (c.flags & 0x40) {
            EXPECT_FALSE(drawn.lines.empty());
        }
        if (c.flags & 0x30) {
            EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
        }
    }

    CSTLMesh grid;
    buildGrid(grid, 3, 3, 1.0f);
    EXPECT_TRUE(draw(grid, 0x20).lines.empty());

    // Copies at the offset along the normals of the facets whose corners are all flagged.
    grid.drawOffset = 0.5f;
    for (CSTLVertex *v : vertices(grid))
        v->drawAbove = (*v)[0] <= 1.0f;
    EXPECT_EQ(draw(grid, 0).polygons.size(), 6u);
}
