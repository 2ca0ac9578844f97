/*
 * Draws a CFlatMesh into a 64 by 64 offscreen GL context in feedback mode and checks what arrives:
 * the number of polygon and line primitives, the mesh's stdout messages and the GL state left
 * behind. The mode argument of render is a bit set: 0x8 gives the base drawing, 0x80 the coloured
 * facet-value polygons, 0x200 the vertex normals and 0x10 the open boundary, and tests combine
 * bits to see which drawing wins. The facet values are computed on the first coloured render, and
 * the tests check that later renders reuse them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "mesh/flat_mesh.h"
#include "support/gl_offscreen.h"
#include "support/mesh_fixtures.h"
#include "tests/mesh/flat_mesh_ops_helpers.h"

using opstest::buildHeightGrid;
using opstest::captureStdout;
using opstest::contains;

namespace {

// Result of one capture: polygons counts polygon tokens, lines counts both kinds of line token,
// and out holds whatever render printed.
struct DrawCounts {
    int polygons = 0;
    int lines = 0;
    std::string out;
};

// Renders in feedback mode into a view of [-1, 11]^2 and counts what arrived.
DrawCounts renderCounting(CFlatMesh &mesh, int mode)
{
    // 400000 is the feedback buffer size; end() must not be negative, since GL reports a negative
    // count when the feedback buffer overflowed.
    gltest::CFeedbackCapture feedback(400000);
    feedback.begin();
    DrawCounts d;
    // Only the render call is wrapped, so out holds just the mesh's own messages and none from the
    // capture setup.
    d.out = captureStdout([&] { mesh.render(mode); });
    EXPECT_GE(feedback.end(), 0);
    for (const auto &p : feedback.primitives()) {
        // A line strip sends a reset token for its first segment and plain line tokens after it,
        // so counting both gives one per segment.
        if (p.token == GL_POLYGON_TOKEN)
            ++d.polygons;
        else if (p.token == GL_LINE_TOKEN || p.token == GL_LINE_RESET_TOKEN)
            ++d.lines;
    }
    return d;
}

class FlatMeshRender : public ::testing::Test {
protected:
    // An invalid context fails every test here at once. The view x, y in [-1, 11] holds every grid
    // used, which reaches at most 10 units.
    void SetUp() override
    {
        ASSERT_TRUE(gl.valid());
        gltest::setOrthoView(-1, 11, -1, 11, -10, 10);
    }
    gltest::COffscreenContext gl{64, 64};
};

// Non-planar heights, so neighbouring quads fold by different amounts and the facet values vary.
// The x squared term makes the surface asymmetric.
double wave(double x, double y) { return 0.4 * std::sin(1.1 * x) * std::cos(0.7 * y) + 0.03 * x * x; }

// Two unit quads hinged along x = 1, the second one raised (roof: its far end down, valley: up).
void buildHinge(CFlatMesh &mesh, double rise)
{
    // Vertices 0 to 2 run along y = 0 and 3 to 5 along y = 1. The first quad climbs from z 0 to 1.
    // The second climbs by rise, so a rise of 1 continues the plane, a smaller one bends down
    // (convex) and a larger one bends up (concave).
    meshtest::addPoint(mesh, 0, 0, 0);
    meshtest::addPoint(mesh, 1, 0, 1);
    meshtest::addPoint(mesh, 2, 0, float(1 + rise));
    meshtest::addPoint(mesh, 0, 1, 0);
    meshtest::addPoint(mesh, 1, 1, 1);
    meshtest::addPoint(mesh, 2, 1, float(1 + rise));
    meshtest::addFace(mesh, {0, 1, 4, 3});
    meshtest::addFace(mesh, {1, 2, 5, 4});
}

}  // namespace

TEST_F(FlatMeshRender, BaseDrawingOrColouredPolygonsNeverBoth)
{
    CFlatMesh mesh;
    buildHeightGrid(mesh, 5, 5, 1.0, wave);
    // The base drawing clears modified, so setting it before each render lets the check after the
    // coloured render show whether the base drawing ran.
    mesh.modified = true;
    const DrawCounts base = renderCounting(mesh, 0x8);
    EXPECT_EQ(base.polygons, 2 * 25);  // Mesa reports a quad as two triangles
    EXPECT_FALSE(contains(base.out, "Extreme Range=")) << base.out;

    mesh.modified = true;
    // 0x88 has both bits set. Only the coloured path runs: it prints its range and leaves modified
    // set, depth test on and lighting off.
    const DrawCounts coloured = renderCounting(mesh, 0x88);
    EXPECT_EQ(coloured.polygons, 2 * 25);
    EXPECT_TRUE(contains(coloured.out, "Extreme Range=")) << coloured.out;
    EXPECT_TRUE(contains(coloured.out, "render colored polygons: ")) << coloured.out;
    EXPECT_TRUE(mesh.modified);  // the base drawing did not run
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
}

TEST_F(FlatMeshRender, BendingValuesBySignOfTheFold)
{
    struct Case {
        const char *name;
        double rise;
        float value;
        const char *range;
    };
    const Case cases[] = {
        {"convex", -1.5, 1.0f, "Extreme Range=1 to 1\n"},
        {"concave", 1.5, -1.0f, "Extreme Range=-1 to -1\n"},
        {"plane", 1.0, 0.0f, "Extreme Range=0 to 0\n"},
    };
    for (const Case &c : cases) {
        CFlatMesh mesh;
        buildHinge(mesh, c.rise);
        // One shared edge between two facets: both get the same value, +1 for a convex fold, -1
        // for a concave one and 0 for a flat hinge. The printed extreme range then has equal ends.
        const DrawCounts d = renderCounting(mesh, 0x80);
        ASSERT_EQ(mesh.facetValues.values.count, 2) << c.name;
        EXPECT_EQ(mesh.facetValues.values.items[0], c.value) << c.name;
        EXPECT_EQ(mesh.facetValues.values.items[1], c.value) << c.name;
        EXPECT_TRUE(contains(d.out, c.range)) << c.name << "\n" << d.out;
        EXPECT_EQ(mesh.polygonEdges.count, 0) << c.name;  // built for the values only
    }
}

TEST_F(FlatMeshRender, RangeQuantilesAndValuesComputedOnce)
{
    struct Case {
        int nx, ny;
        int lower, upper;  // sorted positions of rangeMin and rangeMax
    };
    // Expected quantile positions: with 50 facets the range spans sorted positions 0 to 49, with
    // 100 facets 1 to 99, and a single facet gives 0 to 0.
    const Case cases[] = {{5, 10, 0, 49}, {10, 10, 1, 99}, {1, 1, 0, 0}};
    for (const Case &c : cases) {
        CFlatMesh mesh;
        buildHeightGrid(mesh, c.nx, c.ny, 1.0, wave);
        renderCounting(mesh, 0x80);
        const int F = c.nx * c.ny;
        ASSERT_EQ(mesh.facetValues.values.count, F);
        std::vector<float> sorted(mesh.facetValues.values.items, mesh.facetValues.values.items + F);
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(mesh.facetValues.rangeMin, double(sorted[c.lower])) << F;
        EXPECT_EQ(mesh.facetValues.rangeMax, double(sorted[c.upper])) << F;
        for (float v : sorted) {
            EXPECT_GE(v, -1.0f);
            EXPECT_LE(v, 1.0f);
        }
        const float *kept = mesh.facetValues.values.items;
        // A second render with the values kept prints no range and keeps the same value array
        // pointer, so the values were not computed again.
        const DrawCounts again = renderCounting(mesh, 0x80);
        EXPECT_FALSE(contains(again.out, "Extreme Range=")) << again.out;
        EXPECT_EQ(mesh.facetValues.values.items, kept);
        EXPECT_EQ(again.polygons, 2 * F);
    }
}

TEST_F(FlatMeshRender, CoincidentCentroidsGiveNoBending)
{
    // Both sides of one triangle: every edge is shared, the centroids coincide.
    CFlatMesh mesh;
    meshtest::addPoint(mesh, 1, 1, 0);
    meshtest::addPoint(mesh, 3, 1, 0);
    meshtest::addPoint(mesh, 1, 3, 0);
    meshtest::addFace(mesh, {0, 1, 2});
    // The second face lists the corners in reverse order, so each side of the first triangle is
    // matched by the second; with equal centroids the value is 0 for both.
    meshtest::addFace(mesh, {1, 0, 2});
    const DrawCounts d = renderCounting(mesh, 0x80);
    ASSERT_EQ(mesh.facetValues.values.count, 2);
    EXPECT_EQ(mesh.facetValues.values.items[0], 0.0f);
    EXPECT_EQ(mesh.facetValues.values.items[1], 0.0f);
    EXPECT_TRUE(contains(d.out, "Extreme Range=0 to 0\n")) << d.out;
}

TEST_F(FlatMeshRender, VertexNormalsOnlyWithDerivedData)
{
    CFlatMesh mesh;
    buildHeightGrid(mesh, 3, 2, 1.0, wave);
    // Without derived data mode 0x200 draws nothing and prints nothing. After computeDerivedData
    // each of the 12 vertices of the 3 by 2 grid gets one line of length 1.
    DrawCounts d = renderCounting(mesh, 0x200);
    EXPECT_EQ(d.lines, 0);
    EXPECT_FALSE(contains(d.out, "drawing VertexNormals"));

    captureStdout([&] { mesh.computeDerivedData(); });
    d = renderCounting(mesh, 0x200);
    EXPECT_EQ(d.lines, 12);
    EXPECT_TRUE(contains(d.out, "drawing VertexNormals with len = 1")) << d.out;
}

TEST_F(FlatMeshRender, OpenBoundaryOfAGridWithAHole)
{
    CFlatMesh mesh;
    meshtest::buildQuadGrid(mesh, 4, 4, 1, 2);
    const DrawCounts d = renderCounting(mesh, 0x10);
    // A 4 by 4 grid has 16 outer boundary sides and the hole adds 4 more. Boundary drawing leaves
    // the depth test off and the current colour red.
    EXPECT_EQ(d.lines, 16 + 4);
    EXPECT_EQ(d.polygons, 0);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[0], 1.0f);
    EXPECT_EQ(colour[1], 0.0f);
}
