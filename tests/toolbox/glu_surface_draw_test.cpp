// Drawing NURBS surfaces through the GLU tessellator, off-screen.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "nurbs/nurbs_surf.h"
#include "support/gl_offscreen.h"
#include "toolbox/glu_surface_draw.h"

namespace {

using gltest::FinishedContext;

std::vector<Vector> tessellated;

void GLAPIENTRY collectVertex(GLfloat *v)
{
    tessellated.push_back(Vector(double(v[0]), double(v[1]), double(v[2])));
}

// Vertices GLU produces for the surface (tessellator mode, nothing drawn).
std::vector<Vector> tessellate(NurbsSurf &s)
{
    tessellated.clear();
    GLUnurbs *renderer = gluNewNurbsRenderer();
    gluNurbsProperty(renderer, GLU_NURBS_MODE, GLU_NURBS_TESSELLATOR);
    gluNurbsProperty(renderer, GLU_SAMPLING_METHOD, GLU_DOMAIN_DISTANCE);
    gluNurbsProperty(renderer, GLU_U_STEP, 8);
    gluNurbsProperty(renderer, GLU_V_STEP, 8);
    gluNurbsCallback(renderer, GLU_NURBS_VERTEX, reinterpret_cast<_GLUfuncptr>(collectVertex));
    drawTrimmedSurfaceGLU(s, renderer, false);
    gluDeleteNurbsRenderer(renderer);
    return tessellated;
}

// A rational bicubic Bezier patch over [0, 3] x [0, 3] with heights z.  The weights are
// products of a u and a v factor, so x depends on u alone and y on v alone, both rising.
std::unique_ptr<NurbsSurf> bezierPatch()
{
    const knots k(3, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    std::unique_ptr<NurbsSurf> s(new NurbsSurf(&k, &k));
    const double wu[4] = {1.0, 2.0, 0.5, 1.5}, wv[4] = {1.0, 0.75, 1.25, 1.0};
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            s->setControlPointWeighted(i, j, Vector(double(i), double(j), 0.3 * ((i * 7 + j * 3) % 5)),
                                       wu[i] * wv[j]);
    s->rational = NurbsSurf::isRational(s.get());
    return s;
}

// The parameter where a rising coordinate of the patch reaches value (bisection).
double parameterOf(NurbsSurf &s, int coordinate, double value)
{
    double lo = 0.0, hi = 1.0;
    for (int k = 0; k < 60; ++k) {
        const double mid = 0.5 * (lo + hi);
        const Vector p = coordinate == 0 ? s.evalPoint(mid, 0.0) : s.evalPoint(0.0, mid);
        (p[coordinate] < value ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

// A closed degree-1 curve through the corners of a square in the parameter plane.
std::unique_ptr<NurbsSurf> squareTrim(bool counterClockwise)
{
    const knots k(4, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    std::unique_ptr<NurbsSurf> t(new NurbsSurf(&k, nullptr));
    const double ccw[5][2] = {{0.25, 0.25}, {0.75, 0.25}, {0.75, 0.75}, {0.25, 0.75}, {0.25, 0.25}};
    for (int i = 0; i < 5; ++i) {
        const int r = counterClockwise ? i : 4 - i;
        t->setControlPoint(i, 0, Vector(ccw[r][0], ccw[r][1], 0.0));
    }
    return t;
}

}  // namespace

TEST(GluSurfaceDraw, ClampedPatchIsHandedOverInRowOrder)
{
    FinishedContext gl(64, 64);
    ASSERT_TRUE(gl.valid());
    gltest::setOrthoView(0, 3, 0, 3, -5, 5);
    std::unique_ptr<NurbsSurf> s = bezierPatch();
    const std::vector<Vector> vertices = tessellate(*s);
    ASSERT_GT(vertices.size(), 20u);
    for (const Vector &p : vertices) {
        // Every vertex must be the surface point at the parameters of its x and y.
        const Vector q = s->evalPoint(parameterOf(*s, 0, p[0]), parameterOf(*s, 1, p[1]));
        EXPECT_NEAR(q[0], p[0], 1e-4);
        EXPECT_NEAR(q[1], p[1], 1e-4);
        EXPECT_NEAR(q[2], p[2], 1e-4);
    }
}

TEST(GluSurfaceDraw, CyclicDirectionRepeatsItsFirstPoints)
{
    FinishedContext gl(64, 64);
    ASSERT_TRUE(gl.valid());
    gltest::setOrthoView(-3, 3, -3, 3, -5, 5);
    const knots ku(3, 3, 0.0, 1.0, knots::CyclicEnd, knots::Uniform);
    const knots kv(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf tube(&ku, &kv);
    ASSERT_EQ(tube.nuCtrlPts(), 4);
    ASSERT_EQ(tube.uKnots->n, 6);
    const double square[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 4; ++i)
            tube.setControlPoint(i, j, Vector(2 * square[i][0], 2 * square[i][1], 3.0 * j));

    // The closed cross-section, sampled densely.
    std::vector<Vector> section;
    const double u0 = tube.startU(), u1 = tube.endU();
    for (int k = 0; k <= 4000; ++k)
        section.push_back(tube.evalPoint(u0 + (u1 - u0) * k / 4000.0, 0.0));

    const std::vector<Vector> vertices = tessellate(tube);
    ASSERT_GT(vertices.size(), 20u);
    for (const Vector &p : vertices) {
        double best = 1e9;
        for (const Vector &c : section)
            best = std::min(best, std::hypot(c[0] - p[0], c[1] - p[1]));
        EXPECT_LT(best, 5e-3);
        EXPECT_GE(p[2], -1e-4);
        EXPECT_LE(p[2], 3.0 + 1e-4);
    }
}

TEST(GluSurfaceDraw, SquareTrimKeepsTheInside)
{
    for (bool ccw : {true, false}) {
        FinishedContext gl(60, 60);
        ASSERT_TRUE(gl.valid());
        glViewport(0, 0, 60, 60);
        gltest::setOrthoView(0, 3, 0, 3, -5, 5);
        gl.clear(0, 0, 0, 1);
        glColor3f(1, 1, 1);

        std::unique_ptr<NurbsSurf> s = bezierPatch();
        for (int j = 0; j < 4; ++j)  // flat, so the colour is uniform
            for (int i = 0; i < 4; ++i)
                s->setControlPoint(i, j, Vector(double(i), double(j), 0.0));
        std::unique_ptr<NurbsSurf> trim = squareTrim(ccw);
        s->trimCurve = trim.get();

        GLUnurbs *renderer = gluNewNurbsRenderer();
        gluNurbsProperty(renderer, GLU_DISPLAY_MODE, GLU_FILL);
        gluNurbsProperty(renderer, GLU_SAMPLING_TOLERANCE, 5.0);
        drawTrimmedSurfaceGLU(*s, renderer, false);
        gluDeleteNurbsRenderer(renderer);
        s->trimCurve = nullptr;

        EXPECT_EQ(gl.pixel(30, 30).r, 255) << ccw;  // inside the square
        EXPECT_EQ(gl.pixel(20, 40).r, 255) << ccw;
        EXPECT_EQ(gl.pixel(3, 3).r, 0) << ccw;      // outside: background
        EXPECT_EQ(gl.pixel(56, 30).r, 0) << ccw;
        EXPECT_EQ(gl.pixel(30, 56).r, 0) << ccw;
        EXPECT_FALSE(glIsEnabled(GL_LIGHTING));  // not lit: left as it was
    }

    // Untrimmed, the whole patch is drawn; lit switches lighting on and off again.
    FinishedContext gl(60, 60);
    ASSERT_TRUE(gl.valid());
    glViewport(0, 0, 60, 60);
    gltest::setOrthoView(0, 3, 0, 3, -5, 5);
    gl.clear(0, 0, 0, 1);
    std::unique_ptr<NurbsSurf> s = bezierPatch();
    EXPECT_EQ(s->trimCurve, nullptr);
    GLUnurbs *renderer = gluNewNurbsRenderer();
    gluNurbsProperty(renderer, GLU_DISPLAY_MODE, GLU_FILL);
    glEnable(GL_LIGHT0);
    drawTrimmedSurfaceGLU(*s, renderer, true);
    gluDeleteNurbsRenderer(renderer);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
    EXPECT_GT(gl.pixel(3, 3).r + gl.pixel(3, 3).g + gl.pixel(3, 3).b, 0);
}

TEST(GluSurfaceDraw, ReportsThePendingError)
{
    FinishedContext gl(8, 8);
    ASSERT_TRUE(gl.valid());
    glEnable(GLenum(0x7FFF));
    testing::internal::CaptureStdout();
    reportNurbsError();
    reportNurbsError();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, std::string("Nurbs:Error:") + reinterpret_cast<const char *>(gluErrorString(GL_INVALID_ENUM)) +
                       "\nNurbs:Error:" + reinterpret_cast<const char *>(gluErrorString(GL_NO_ERROR)) + "\n");
}
