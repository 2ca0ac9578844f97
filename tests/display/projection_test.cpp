// Projection and screen utilities, markers and dashed circles of glTools, off-screen.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "display/gl_markers.h"
#include "display/gl_projection.h"
#include "support/gl_offscreen.h"

namespace {

using gltest::FinishedContext;

// Reads only the first three components; used to check that screen axes are unit length and
// perpendicular.
double dot3(const Vector &a, const Vector &b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Window-coordinate vertices of every line primitive, split into strips where a
// segment does not start at the end of the one before.
struct LineCapture {
    // Counts come straight from the feedback tokens; strips are derived by joining segments that
    // share an end.
    int strips = 0;
    int segments = 0;
    int polygons = 0;
    int points = 0;
    int pixelBlocks = 0;
    std::vector<gltest::CFeedbackVertex> vertices;  // first vertex of a strip, then each segment's end
};

// Window x and y match to a thousandth of a pixel and depth to 1e-6, so a segment starting where
// the last ended continues its strip.
bool sameVertex(const gltest::CFeedbackVertex &a, const gltest::CFeedbackVertex &b)
{
    return std::fabs(a.x - b.x) < 1e-3 && std::fabs(a.y - b.y) < 1e-3 && std::fabs(a.z - b.z) < 1e-6;
}

// Renders draw() in feedback mode into a 20000-entry buffer and fails the test if end() reports a
// negative count, so no primitives are read from a failed capture.
template <class Draw>
LineCapture capture(Draw draw)
{
    gltest::CFeedbackCapture feedback(20000);
    feedback.begin();
    draw();
    EXPECT_GE(feedback.end(), 0);
    LineCapture c;
    for (const gltest::CFeedbackPrimitive &p : feedback.primitives()) {
        // Both line tokens count, the reset token included, so a stippled line is not split into
        // extra strips by its reset.
        if (p.token == GL_LINE_RESET_TOKEN || p.token == GL_LINE_TOKEN) {
            if (c.vertices.empty() || !sameVertex(c.vertices.back(), p.vertices[0])) {
                ++c.strips;
                c.vertices.push_back(p.vertices[0]);
            }
            ++c.segments;
            c.vertices.push_back(p.vertices[1]);
        }
        if (p.token == GL_POLYGON_TOKEN)
            ++c.polygons;
        if (p.token == GL_POINT_TOKEN)
            ++c.points;
        if (p.token == GL_DRAW_PIXEL_TOKEN)
            ++c.pixelBlocks;
    }
    return c;
}

}  // namespace

TEST(GlProjection, ViewportAndWindowConvention)
{
    FinishedContext gl(80, 60);
    ASSERT_TRUE(gl.valid());
    glViewport(0, 0, 80, 60);
    gltest::setOrthoView(0, 80, 0, 60, -1, 1);
    int v[4] = {-1, -1, -1, -1};
    glTools::getViewport(v);
    EXPECT_EQ(v[2], 80);
    EXPECT_EQ(v[3], 60);
    EXPECT_EQ(glTools::viewportX(), 0);
    EXPECT_EQ(glTools::viewportY(), 0);
    EXPECT_EQ(glTools::viewportWidth(), 80);
    EXPECT_EQ(glTools::viewportHeight(), 60);

    int x = -7, y = -7;
    float depth = -1.0f;
    // The bottom row of OpenGL is window y = height; -0.5 truncates to 0.
    ASSERT_TRUE(glTools::projectToWindow(Vector(-0.5, 0.0, 0.0), x, y, depth));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 60);
    EXPECT_FLOAT_EQ(depth, 0.5f);
    // x 10.75 truncates to 10, y 59 becomes 60 - 59 = 1, and z 0.5 maps to depth 0.25.
    ASSERT_TRUE(glTools::projectToWindow(Vector(10.75, 59.0, 0.5), x, y, depth));
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 1);
    EXPECT_FLOAT_EQ(depth, 0.25f);

    Vector empty;
    // An empty vector is resized to three components; the return of 1 marks success, and window
    // (10, 1, 0.25) leads back to (10, 59, 0.5).
    EXPECT_EQ(glTools::unprojectFromWindow(empty, 10, 1, 0.25), 1);
    ASSERT_EQ(empty.n, 3);
    // OpenGL keeps its matrices in single precision.
    EXPECT_NEAR(empty[0], 10.0, 1e-5);
    EXPECT_NEAR(empty[1], 59.0, 1e-5);
    EXPECT_NEAR(empty[2], 0.5, 1e-5);
}

TEST(GlProjection, RoundTripOrthographicAndPerspective)
{
    FinishedContext gl(64, 64);
    ASSERT_TRUE(gl.valid());
    glViewport(0, 0, 64, 64);

    struct Setup {
        bool perspective;
        // Whole pixels matter because projectToWindow truncates x and y; any fraction would be
        // lost and the round trip would miss by up to a pixel.
        std::vector<Vector> points;  // points that land on whole pixels at dyadic depths
    };
    const Setup setups[] = {
        {false, {Vector(10, 20, 0), Vector(0, 63, 0.5), Vector(33, 1, -0.25), Vector(64, 0, 0.75)}},
        {true, {Vector(0.5, -0.25, -2), Vector(0, 0, -1.5), Vector(-0.75, 0.375, -3), Vector(1, 1, -2)}},
    };
    for (const Setup &s : setups) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        if (s.perspective)
            glFrustum(-1, 1, -1, 1, 1, 3);
        else
            glOrtho(0, 64, 0, 64, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        for (const Vector &p : s.points) {
            int x = 0, y = 0;
            float depth = 0.0f;
            ASSERT_TRUE(glTools::projectToWindow(p, x, y, depth));
            // A one-component vector holding 42 shows that unprojectFromWindow resizes and
            // overwrites its output.
            Vector back(1);
            back[0] = 42.0;
            EXPECT_EQ(glTools::unprojectFromWindow(back, x, y, depth), 1);
            ASSERT_EQ(back.n, 3);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(back[k], p[k], 1e-6) << (s.perspective ? "perspective " : "ortho ") << k;
        }
    }

    // A point in the eye plane of a perspective view cannot be projected: outputs kept.
    int x = 5, y = 6;
    float depth = 0.125f;
    // In the frustum's eye plane the clip w is 0, so the point has no window position; the call
    // returns false before writing x, y or depth.
    EXPECT_FALSE(glTools::projectToWindow(Vector(0.5, 0.5, 0.0), x, y, depth));
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);
    EXPECT_EQ(depth, 0.125f);
}

TEST(GlProjection, ModelSizesAndScreenAxes)
{
    FinishedContext gl(100, 50);
    ASSERT_TRUE(gl.valid());
    glViewport(0, 0, 100, 50);
    // Forty model units over 100 pixels is 2.5 pixels per unit, so 25 pixels is 10 units; the
    // height gives 20 units over 50 pixels at the same scale.
    gltest::setOrthoView(-20, 20, -10, 10, -5, 5);
    // OpenGL keeps its matrices in single precision.
    EXPECT_NEAR(glTools::viewportModelWidth(), 40.0, 1e-5);
    EXPECT_NEAR(glTools::viewportModelHeight(), 20.0, 1e-5);
    int x1 = 0, y1 = 0, x2 = 25, y2 = 0;
    EXPECT_NEAR(glTools::windowDistanceInModel(x1, y1, x2, y2), 10.0, 1e-5);
    EXPECT_EQ(x2, 25);  // by reference, not changed

    // A turned view: the axes are unit, perpendicular and agree with screenAxes.
    glRotated(30.0, 0.3, 0.2, 1.0);
    Vector up, right, axisRight, axisUp;
    EXPECT_TRUE(glTools::screenUpDirection(up));
    EXPECT_TRUE(glTools::screenRightDirection(right));
    // screenAxes fills right and up and returns the depth direction; its right and up must equal
    // the single-direction calls.
    const Vector depth = glTools::screenAxes(axisRight, axisUp);
    ASSERT_EQ(up.n, 3);
    ASSERT_EQ(right.n, 3);
    EXPECT_NEAR(dot3(up, up), 1.0, 1e-12);
    EXPECT_NEAR(dot3(right, right), 1.0, 1e-12);
    EXPECT_NEAR(dot3(up, right), 0.0, 1e-6);
    EXPECT_NEAR(dot3(depth, depth), 1.0, 1e-12);
    EXPECT_NEAR(dot3(depth, up), 0.0, 1e-6);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(axisRight[k], right[k], 1e-6) << k;
        EXPECT_NEAR(axisUp[k], up[k], 1e-6) << k;
    }
    // Moving along right and up moves right and up on the screen; depth moves away.
    int xa = 0, ya = 0, xb = 0, yb = 0;
    float da = 0, db = 0;
    const Vector origin(0.0, 0.0, 0.0);
    glTools::projectToWindow(origin, xa, ya, da);
    // Eight units along right at 2.5 pixels per unit is 20 pixels; truncation allows one pixel
    // either way.
    glTools::projectToWindow(vectorSum(origin, Vector(8 * right[0], 8 * right[1], 8 * right[2])), xb, yb, db);
    EXPECT_NEAR(xb - xa, 20, 1);  // whole pixels, truncated
    EXPECT_NEAR(yb, ya, 1);
    // Four units up is 10 pixels, and window y falls as the point rises because y counts from the
    // top.
    glTools::projectToWindow(vectorSum(origin, Vector(4 * up[0], 4 * up[1], 4 * up[2])), xb, yb, db);
    EXPECT_NEAR(xb, xa, 1);
    EXPECT_NEAR(ya - yb, 10, 1);
    glTools::projectToWindow(vectorSum(origin, Vector(depth[0], depth[1], depth[2])), xb, yb, db);
    EXPECT_GT(db, da);
}

TEST(GlProjection, RayReportsStickyErrors)
{
    FinishedContext gl(32, 32);
    ASSERT_TRUE(gl.valid());
    gltest::setOrthoView(0, 32, 0, 32, -1, 1);
    Vector nearPoint, farPoint;
    int x = 4, y = 2;
    // Without a pending GL error unprojectRay prints nothing; window (4, 2) in a 32-pixel view is
    // OpenGL row 30, on the near plane z = 1 and the far plane z = -1.
    testing::internal::CaptureStdout();
    glTools::unprojectRay(x, y, nearPoint, farPoint);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_NEAR(nearPoint[0], 4.0, 1e-9);
    EXPECT_NEAR(nearPoint[1], 30.0, 1e-9);
    EXPECT_NEAR(nearPoint[2], 1.0, 1e-9);
    EXPECT_NEAR(farPoint[2], -1.0, 1e-9);

    // Enabling a capability OpenGL does not accept sets an error flag that stays until read, so
    // unprojectRay's check after getViewport reports it.
    glEnable(GLenum(0x7FFF));  // an earlier error, still pending
    testing::internal::CaptureStdout();
    glTools::unprojectRay(x, y, nearPoint, farPoint);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "getViewport error\n");
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));  // read and thereby cleared

    // A singular projection cannot be inverted.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A zero y scale makes the projection singular, so gluUnProject fails for both the near and
    // the far point, each failure printed once.
    glScaled(1.0, 0.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    testing::internal::CaptureStdout();
    glTools::unprojectRay(x, y, nearPoint, farPoint);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "gluUnproject error\ngluUnproject error\n");
}

TEST(GlMarkers, ShapesAndFrames)
{
    FinishedContext gl(500, 500);
    ASSERT_TRUE(gl.valid());
    glViewport(0, 0, 500, 500);
    // A 500-pixel view over 100 units gives 5 pixels per unit, the scale every size below is
    // converted with.
    gltest::setOrthoView(-50, 50, -50, 50, -50, 50);  // 5 pixels per unit, model width 100

    // An unknown shape only prints.
    testing::internal::CaptureStdout();
    // Shape 9 matches no known shape: the call only prints and emits no line, polygon or point.
    LineCapture c = capture([] { glTools::drawMarker(0, 0, 0, 9, true, nullptr, 1.0); });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "undefined shape=9\n");
    EXPECT_EQ(c.segments + c.polygons + c.points, 0);

    // Shape 8: ten sides closed by repeating the first point, radius width / 500.
    c = capture([] { glTools::drawMarker(10, 0, 0, 8, false, nullptr, 1.0); });
    EXPECT_EQ(c.strips, 1);
    ASSERT_EQ(c.vertices.size(), 11u);
    for (const gltest::CFeedbackVertex &v : c.vertices)  // centre (300, 250), radius 0.2 units = 1 pixel
        EXPECT_NEAR(std::hypot(v.x - 300.0, v.y - 250.0), 1.0, 1e-3);
    EXPECT_NEAR(c.vertices.front().x, c.vertices.back().x, 1e-4);
    c = capture([] { glTools::drawMarker(10, 0, 0, 8, false, nullptr, 20.0); });
    EXPECT_NEAR(std::hypot(c.vertices[3].x - 300.0, c.vertices[3].y - 250.0), 20.0, 1e-3);

    // A null frame: half-size width / 300; the square spans twice that.
    c = capture([] { glTools::drawMarker(0, 0, 0, 2, false, nullptr, 1.0); });
    ASSERT_EQ(c.segments, 4);
    EXPECT_NEAR(c.vertices[1].x - c.vertices[0].x, 2.0 * 100.0 / 300.0 * 5.0, 1e-3);

    // A frame reused with factor 2 grows at every call.
    glTools::CMarkerFrame *frame = glTools::makeMarkerFrame();
    EXPECT_NEAR(frame->size, 100.0 / 300.0, 1e-6);
    frame->size = 2.0;
    // At factor 1 the side is 2 * 2.0 * 5 = 20 pixels, taken from the frame's size alone.
    c = capture([&] { glTools::drawMarker(0, 0, 0, 2, false, frame, 1.0); });
    EXPECT_NEAR(c.vertices[1].x - c.vertices[0].x, 2.0 * 2.0 * 5.0, 1e-3);  // exactly the frame's size
    capture([&] { glTools::drawMarker(0, 0, 0, 2, false, frame, 2.0); });
    // Each call with factor 2 multiplies the stored size, so two calls give 2 * 2 * 2 = 8 and a
    // side of 2 * 8 * 5 = 80 pixels.
    c = capture([&] { glTools::drawMarker(0, 0, 0, 2, false, frame, 2.0); });
    EXPECT_NEAR(c.vertices[1].x - c.vertices[0].x, 4.0 * 2.0 * 2.0 * 5.0, 1e-3);
    EXPECT_EQ(frame->position[0], 0.0);
    delete frame;
}

TEST(GlMarkers, ColoursOfTheShapes)
{
    FinishedContext gl(200, 200);
    ASSERT_TRUE(gl.valid());
    glViewport(0, 0, 200, 200);
    gltest::setOrthoView(-10, 10, -10, 10, -10, 10);

    // own picks the shape's own colour; without it the current colour 0.3, 0.4, 0.5 set before
    // each draw stays. strips is how many separate line runs the shape draws.
    struct Case {
        unsigned shape;
        bool own;
        float r, g, b;
        int strips;
    };
    const Case cases[] = {
        {0, true, 1, 0, 0, 2},       {1, true, 0.1f, 0.1f, 0.9f, 2}, {2, true, 0.2f, 0.8f, 0, 1},
        {3, true, 0.8f, 0, 0.7f, 1}, {4, true, 0.9f, 0.1f, 0.1f, 1}, {7, true, 1, 0.6f, 0.6f, 3},
        {0, false, 0.3f, 0.4f, 0.5f, 2}, {7, false, 0.3f, 0.4f, 0.5f, 3},
    };
    for (const Case &k : cases) {
        glColor3f(0.3f, 0.4f, 0.5f);
        const LineCapture c = capture([&] { glTools::drawMarker(1, 2, 0, k.shape, k.own, nullptr, 1.0); });
        EXPECT_EQ(c.strips, k.strips) << k.shape;
        ASSERT_FALSE(c.vertices.empty()) << k.shape;
        EXPECT_NEAR(c.vertices[0].color[0], k.r, 1e-3) << k.shape;
        EXPECT_NEAR(c.vertices[0].color[1], k.g, 1e-3) << k.shape;
        EXPECT_NEAR(c.vertices[0].color[2], k.b, 1e-3) << k.shape;
    }
    GLint mode = 0;
    // drawMarker leaves the matrix mode at GL_MODELVIEW even when called with GL_PROJECTION
    // current.
    glMatrixMode(GL_PROJECTION);
    glTools::drawMarker(1, 2, 0, 7, false, nullptr, 1.0);
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);

    // The sphere is always grey; the pixel block uses and prints the current colour.
    glColor3f(0.3f, 0.4f, 0.5f);
    gltest::CFeedbackCapture feedback(20000);
    feedback.begin();
    // Shape 5 is drawn grey at 0.6 whatever the current colour, so red and blue both read 0.6
    // instead of 0.3 and 0.5.
    glTools::drawMarker(1, 2, 0, 5, false, nullptr, 30.0);
    ASSERT_GT(feedback.end(), 0);
    const std::vector<gltest::CFeedbackPrimitive> sphere = feedback.primitives();
    ASSERT_FALSE(sphere.empty());
    EXPECT_NEAR(sphere[0].vertices[0].color[0], 0.6f, 1e-3);
    EXPECT_NEAR(sphere[0].vertices[0].color[2], 0.6f, 1e-3);

    glColor4f(0.5f, 0.25f, 1.0f, 1.0f);
    testing::internal::CaptureStdout();
    // Shape 6 prints the current colour and emits one pixel block and no lines.
    const LineCapture block = capture([] { glTools::drawMarker(1, 2, 0, 6, true, nullptr, 1.0); });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "curCol=0.5 0.25 1\n");
    EXPECT_EQ(block.pixelBlocks, 1);
}

TEST(GlMarkers, DashedCircles)
{
    FinishedContext gl(100, 100);
    ASSERT_TRUE(gl.valid());
    glViewport(0, 0, 100, 100);
    gltest::setOrthoView(0, 100, 0, 100, -1, 1);

    testing::internal::CaptureStdout();
    // The call prints a line starting with "dPos new= " and leaves line stippling disabled after
    // drawing.
    LineCapture c = capture([] { glTools::drawDashedCircleAtWindow(50, 50, 3, 0xF0F0, 1); });
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.rfind("dPos new= ", 0), 0u) << printed;
    EXPECT_EQ(c.polygons >= 1, true);
    EXPECT_EQ(c.strips, 1);
    // The segment count is half the window size with at least 1: size 3 gives max(1, 2) = 2 and
    // size 40 gives 20.
    EXPECT_EQ(c.segments, 2);  // size 3: n = max(1, 2) segments
    EXPECT_FALSE(glIsEnabled(GL_LINE_STIPPLE));

    c = capture([] { glTools::drawDashedCircleAtWindow(50, 50, 40, 0xF0F0, 1); });
    EXPECT_EQ(c.segments, 20);
    EXPECT_NEAR(std::hypot(c.vertices[5].x - 50.0, c.vertices[5].y - 50.0), 40.0, 1e-2);

    const double centre[3] = {50, 50, 0};
    // A model radius of 10 in a 100-unit, 100-pixel view is 10 pixels, so ceil(10) / 2 = 5 circle
    // segments after three axis segments.
    c = capture([&] { glTools::drawDashedCircle(centre, 10.0, 0xFF00, 2); });
    // Three axis segments through the centre, then a circle of ceil(10 / 100 * 100) / 2 = 5 segments.
    EXPECT_EQ(c.strips, 4);
    EXPECT_EQ(c.segments, 3 + 5);
    // The circle is centred on the whole pixel of the centre.
    ASSERT_EQ(c.vertices.size(), 12u);
    double cx = 0.0, cy = 0.0;
    // Averaging vertices 6 to 10, the five distinct circle points, finds the centre; it may sit up
    // to a pixel off because it is snapped to a whole pixel.
    for (size_t i = 6; i < 11; ++i) {
        cx += c.vertices[i].x / 5.0;
        cy += c.vertices[i].y / 5.0;
    }
    EXPECT_NEAR(cx, 50.0, 1.01);
    EXPECT_NEAR(cy, 50.0, 1.01);
    for (size_t i = 6; i < c.vertices.size(); ++i)
        EXPECT_NEAR(std::hypot(c.vertices[i].x - cx, c.vertices[i].y - cy), 10.0, 1e-3);
    // The first axis segment spans 2 * 10 / 7.5 pixels.
    EXPECT_NEAR(c.vertices[1].x - c.vertices[0].x, 2.0 * 10.0 / 7.5, 1e-3);
    // The call must leave the modelview mode current and the modelview stack back at depth 1, so
    // every matrix it pushes is popped.
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1);
}
