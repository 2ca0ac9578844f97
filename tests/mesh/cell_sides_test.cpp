/*
 * Tests plane crossings of segments, drawPlaneInCell, and the point-side comparisons of
 * comparePlaneSides and CCellGrid::compareCellSides. The drawing tests run in a 64 by 64 offscreen
 * GL context with an orthographic view. They record in feedback mode and count primitive tokens,
 * colours and window positions. Printed text is captured from stdout and matched against expected
 * counts. The report test writes through a debug directory guard into a scratch folder and counts
 * the objects appended to partial.out.
 */
#include "mesh/cell_sides.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "mesh/point_grids.h"
#include "support/capture_output.h"
#include "support/debug_dir.h"
#include "support/gl_offscreen.h"

namespace {

// Counts the feedback primitives whose token matches, such as points or polygons.
int countTokens(const std::vector<gltest::CFeedbackPrimitive> &primitives, GLenum token) {
    int n = 0;
    for (const auto &p : primitives)
        if (p.token == token)
            ++n;
    return n;
}

// Packed points: a large sheet of 10 x 10 points at z = 0 over [0, 0.9]^2 and, with small, a
// concentric sheet of 4 x 4 points at z = height over [0.3, 0.6]^2.
Vector twoSheets(bool small, double height) {
    // The Vector holds x, y, z in sequence, so point k starts at index 3k: 100 points, or 116 with
    // the small sheet.
    std::vector<double> v;
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j)
            v.insert(v.end(), {0.1 * i, 0.1 * j, 0.0});
    if (small)
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                v.insert(v.end(), {0.3 + 0.1 * i, 0.3 + 0.1 * j, height});
    return Vector(v.data(), int(v.size()));
}

}  // namespace

TEST(CellSides, SegmentCrossingsOfAPlane) {
    // The normal (0, 0, 2) is not of unit length. In the cases below, 1 means a crossing at t, 2 a
    // segment lying in the plane, and 0 no crossing.
    const CPlane plane(Vector(0.0, 0.0, 0.5), Vector(0.0, 0.0, 2.0));
    struct Case {
        Vector a, b;
        int answer;
        double t;  // checked when the answer is not 2
    };
    // For the fourth case, from z = 1 to z = 2, the plane at z = 0.5 lies at t = (0.5 - 1) / 1 =
    // -0.5. That gives 0, yet t is still reported.
    const Case cases[] = {
        {Vector(0, 0, 0), Vector(0, 0, 1), 1, 0.5},            // crossing inside
        {Vector(3, 1, 0.5), Vector(4, 2, 0.5), 2, 0.0},         // lying in the plane
        {Vector(0, 0, 0), Vector(1, 0, 0), 0, 0.0},             // parallel beside it
        {Vector(0, 0, 1), Vector(0, 0, 2), 0, -0.5},            // crossing before the start
        {Vector(0, 0, 0), Vector(0, 0, 0.5 - 1e-9), 1, 1.0},    // within the slack at the end
    };
    for (const Case &c : cases) {
        double t = 0.0;
        EXPECT_EQ(plane.intersectSegment(CLineSegment(c.a, c.b, 0.0, 1.0), t), c.answer);
        if (c.answer != 2) {
            EXPECT_NEAR(t, c.t, 1e-6);
        }
    }
    const CLineSegment s(Vector(1, 2, 3), Vector(3, 2, 1), 0.0, 1.0);
    // (1, 2, 3) + 0.25 × (2, 0, -2) = (1.5, 2, 2.5).
    EXPECT_EQ(s.pointAt(0.25), Vector(1.5, 2.0, 2.5));
}

TEST(CellSides, PlanePatchOfACell) {
    gltest::COffscreenContext gl(64, 64);
    ASSERT_TRUE(gl.valid());
    gltest::setOrthoView(-1, 5, -1, 5, -10, 10);
    // The cell is [0, 1] x [0, 2] x [0, 3]. The corner plane touches it only at the origin, where
    // three box edges meet, and three points are expected.
    const Vector corner(0.0, 0.0, 0.0), size(1.0, 2.0, 3.0);
    Vector none;
    CPointBlock empty(&none);
    struct Case {
        const char *name;
        CPlane plane;
        int points;
    };
    const Case cases[] = {
        {"through the centre, parallel to a face", CPlane(Vector(0.5, 1.0, 1.5), Vector(0.0, 0.0, 1.0)), 4},
        {"a face", CPlane(Vector(0.0, 0.0, 0.0), Vector(0.0, 0.0, 1.0)), 4},
        {"a corner", CPlane(Vector(0.0, 0.0, 0.0), Vector(1.0, 1.0, 1.0)), 3},
    };
    for (const Case &c : cases) {
        glEnable(GL_DEPTH_TEST);
        gltest::CFeedbackCapture feedback(10000);
        feedback.begin();
        const std::string text = testsupport::captureStdout(
            [&] { drawPlaneInCell(c.plane, corner, size, empty, false); });
        ASSERT_GE(feedback.end(), 0);
        const std::vector<gltest::CFeedbackPrimitive> primitives = feedback.primitives();
        EXPECT_TRUE(text.empty()) << c.name;
        EXPECT_EQ(countTokens(primitives, GL_POINT_TOKEN), c.points) << c.name;
        // After drawing, depth testing is expected off and the point size 2.
        EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST)) << c.name;
        GLfloat pointSize = 0;
        glGetFloatv(GL_POINT_SIZE, &pointSize);
        EXPECT_EQ(pointSize, 2.0f);
        // A full patch: four distinct polygon corners, all black, and no point drawn twice at the
        // same window position.
        if (c.points == 4) {
            // Each point once: four distinct window positions, and a black polygon through them
            // (feedback hands it back in triangles).
            std::set<std::pair<float, float>> polygonCorners;
            for (const auto &p : primitives)
                if (p.token == GL_POLYGON_TOKEN)
                    for (const auto &v : p.vertices) {
                        polygonCorners.emplace(v.x, v.y);
                        EXPECT_EQ(v.color[0] + v.color[1] + v.color[2], 0.0f) << c.name;
                    }
            EXPECT_EQ(polygonCorners.size(), 4u) << c.name;
            std::vector<std::pair<float, float>> seen;
            for (const auto &p : primitives)
                if (p.token == GL_POINT_TOKEN)
                    seen.emplace_back(p.vertices[0].x, p.vertices[0].y);
            for (std::size_t a = 0; a < seen.size(); ++a)
                for (std::size_t b = a + 1; b < seen.size(); ++b)
                    EXPECT_NE(seen[a], seen[b]) << c.name;
        }
    }
    // A plane that misses the box draws nothing.
    gltest::CFeedbackCapture feedback(10000);
    // Nothing is drawn, so feedback ends with 0. With the last argument true, the miss prints
    // "iPoints=0 ?".
    feedback.begin();
    const std::string text = testsupport::captureStdout(
        [&] { drawPlaneInCell(CPlane(Vector(0.0, 0.0, 9.0), Vector(0.0, 0.0, 1.0)), corner, size, empty, true); });
    EXPECT_EQ(feedback.end(), 0);
    EXPECT_EQ(text, "iPoints=0 ?\n");

    // Needles: blue on or above the plane (zero length on it), green below.
    Vector coords{0.5, 0.5, 2.0};
    // Point 0 at (0.5, 0.5, 2) lies above the plane z = 1.5, and point 1 at (0.5, 0.5, 1) below
    // it. The needles come out in index order.
    coords.resize(6);
    coords[3] = 0.5;
    coords[4] = 0.5;
    coords[5] = 1.0;
    CPointBlock block(&coords);
    block.indices.append(0);
    block.indices.append(1);
    gltest::CFeedbackCapture needles(10000);
    needles.begin();
    drawPlaneInCell(CPlane(Vector(0.5, 1.0, 1.5), Vector(0.0, 0.0, 1.0)), corner, size, block, true);
    ASSERT_GT(needles.end(), 0);
    const std::vector<gltest::CFeedbackPrimitive> drawn = needles.primitives();
    std::vector<const gltest::CFeedbackPrimitive *> lines;
    for (const auto &p : drawn)
        if (p.token == GL_LINE_TOKEN || p.token == GL_LINE_RESET_TOKEN)
            lines.push_back(&p);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]->vertices[0].color[2], 1.0f);  // above: blue
    EXPECT_EQ(lines[1]->vertices[0].color[1], 1.0f);  // below: green
}

TEST(CellSides, SmallSheetOverALargeOneIsReported) {
    debugdir::ScratchDir folder("cell-sides");
    ASSERT_FALSE(folder.path.empty());
    debugdir::DebugDirGuard guard(folder.path.c_str());
    gltest::COffscreenContext gl(64, 64);
    ASSERT_TRUE(gl.valid());
    gltest::setOrthoView(-1, 2, -1, 2, -10, 10);

    // The small sheet floats 0.1 above the middle of the large one.
    Vector coords = twoSheets(true, 0.1);
    CPointBlock block(&coords);
    for (int i = 0; i < coords.n / 3; ++i)
        block.indices.append(i);
    block.computeBoundingBox();
    CCellGrid grid(block, 1, 1, 1);  // one cell holding both sheets
    gltest::CFeedbackCapture feedback(200000);
    feedback.begin();
    const std::string text = testsupport::captureStdout([&] { grid.compareCellSides(); });
    ASSERT_GE(feedback.end(), 0);
    // 100 + 16 = 116 points counted in the single cell.
    EXPECT_NE(text.find("total=116 green="), std::string::npos) << text;
    EXPECT_NE(text.find("\tGreenInBlue="), std::string::npos);
    // The red axis of the inner side was drawn.
    bool red = false;
    for (const auto &p : feedback.primitives())
        if (p.token == GL_LINE_TOKEN && p.vertices[0].color[0] == 1.0f && p.vertices[0].color[1] == 0.0f &&
            p.vertices[0].color[2] == 0.0f)
            red = true;
    EXPECT_TRUE(red);
    // The polygon mode is expected to be left at GL_LINE after the report.
    GLint modes[2] = {0, 0};
    glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], GL_LINE);
    const std::string partial = folder.path + "/partial.out";
    EXPECT_EQ(testsupport::countOf(debugdir::fileText(partial), "GeoObject Begin"), 1);
    // Each call appends one more object to partial.out rather than rewriting it.
    testsupport::captureStdout([&] { grid.compareCellSides(); });
    EXPECT_EQ(testsupport::countOf(debugdir::fileText(partial), "GeoObject Begin"), 2);
}

TEST(CellSides, EqualSheetsAndCoplanarCellsAreNotReported) {
    // Two equal overlapping sheets, 0.1 apart: each side lies mostly inside the other's hull.
    std::vector<double> v;
    // The upper sheet is shifted in x by only 0.013 × 0.1 = 0.0013, so the two sheets nearly
    // coincide.
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j)
            for (double z : {0.0, 0.1})
                v.insert(v.end(), {0.1 * i + 0.013 * z, 0.1 * j, z});
    Vector equal(v.data(), int(v.size()));
    CPointBlock block(&equal);
    for (int i = 0; i < equal.n / 3; ++i)
        block.indices.append(i);
    block.computeBoundingBox();
    const Vector size(1.0, 1.0, 1.0);
    std::string text = testsupport::captureStdout([&] {
        EXPECT_EQ(comparePlaneSides(CPlane(Vector(0.45, 0.45, 0.05), Vector(0.0, 0.0, 1.0)), block, size), 0);
    });
    // The plane z = 0.05 splits them 100 below and 100 above, and the result is 0, meaning not
    // reported.
    EXPECT_NE(text.find("total=200 green=100 blue=100"), std::string::npos) << text;

    // All points on the plane: every one on the blue side, nothing printed.
    Vector flat = twoSheets(false, 0.0);
    // Every point lies on the plane z = 0, and all are counted on the blue side.
    CPointBlock sheet(&flat);
    for (int i = 0; i < 100; ++i)
        sheet.indices.append(i);
    // The result is 0 and nothing is printed, not even the totals line.
    text = testsupport::captureStdout([&] {
        EXPECT_EQ(comparePlaneSides(CPlane(Vector(0.4, 0.4, 0.0), Vector(0.0, 0.0, 1.0)), sheet, size), 0);
    });
    EXPECT_TRUE(text.empty());
}
