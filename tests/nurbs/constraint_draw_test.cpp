// OpenGL markers of the constraints, captured off-screen by feedback.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "nurbs/boundary_constraint.h"
#include "nurbs/knot_continuity_constraint.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/region_constraint.h"
#include "nurbs/relation_constraint.h"
#include "nurbs/single_constraint.h"
#include "support/gl_offscreen.h"

namespace {

// Holds the feedback primitives counted by token, together with every vertex in capture order, so
// that colours and positions can be inspected.
struct Drawn {
    int lines = 0, polygons = 0, points = 0;
    std::vector<gltest::CFeedbackVertex> vertices;
};

Drawn drawnBy(const std::function<void()> &draw) {
    // The capture uses a buffer of 200000 values. A negative end() fails the test.
    gltest::CFeedbackCapture feedback(200000);
    feedback.begin();
    draw();
    EXPECT_GE(feedback.end(), 0);
    Drawn d;
    for (const gltest::CFeedbackPrimitive &p : feedback.primitives()) {
        // Line and line-reset tokens both count as lines, so each segment of a strip counts once.
        if (p.token == GL_LINE_TOKEN || p.token == GL_LINE_RESET_TOKEN) ++d.lines;
        if (p.token == GL_POLYGON_TOKEN) ++d.polygons;
        if (p.token == GL_POINT_TOKEN) ++d.points;
        d.vertices.insert(d.vertices.end(), p.vertices.begin(), p.vertices.end());
    }
    return d;
}

// A flat 5 x 4 grid, control point (i, j) at (i, j, 0).
std::unique_ptr<NurbsSurf> grid() {
    // u with 4 and degree 3 holds the 5 columns, and v with 3 and degree 2 holds the 4 rows that
    // the loop fills.
    const knots u(4, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform), v(3, 2, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    std::unique_ptr<NurbsSurf> s(new NurbsSurf(&u, &v));
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 5; ++i) s->setControlPoint(i, j, Vector(double(i), double(j), 0.0));
    return s;
}

}  // namespace

class ConstraintDraw : public ::testing::Test {
protected:
    gltest::COffscreenContext gl{256, 256};
    void SetUp() override {
        ASSERT_TRUE(gl.valid());
        glViewport(0, 0, 256, 256);
        // The view spans [−2, 6] on both axes over 256 pixels, which is 32 pixels per unit. The
        // tests convert coordinates to window pixels with that scale.
        gltest::setOrthoView(-2, 6, -2, 6, -10, 10);
    }
    void TearDown() override { glFinish(); }
};

TEST_F(ConstraintDraw, MarkersByType) {
    struct Case {
        int type, lines;
        float r, g, b;
    } cases[] = {
        {1, 3, 0.0f, 0.0f, 0.0f}, {2, 4, 0.1f, 0.1f, 0.9f}, {3, 4, 0.8f, 0.8f, 0.8f},
        {4, 3, 0.8f, 0.0f, 0.7f}, {5, 3, 0.9f, 0.1f, 0.1f},
    };
    for (const Case &c : cases) {
        // Marker (1, 2) lands at pixel ((1+2)·32, (2+2)·32) = (96, 128), and size 0.5 covers 16
        // pixels, which is the bound checked below.
        const Drawn d = drawnBy([&] { drawConstraintMarker(1.0, 2.0, 0.0, c.type, 0.5); });
        EXPECT_EQ(d.lines, c.lines) << c.type;
        ASSERT_FALSE(d.vertices.empty());
        EXPECT_NEAR(d.vertices[0].color[0], c.r, 1e-3) << c.type;
        EXPECT_NEAR(d.vertices[0].color[1], c.g, 1e-3) << c.type;
        EXPECT_NEAR(d.vertices[0].color[2], c.b, 1e-3) << c.type;
        // Around (1, 2): the window spans [-2, 6] over 256 pixels, 32 pixels per unit.
        for (const gltest::CFeedbackVertex &v : d.vertices) {
            EXPECT_LE(std::fabs(v.x - 96.0f), 16.01f);
            EXPECT_LE(std::fabs(v.y - 128.0f), 16.01f);
        }
    }
    // Types 0, 6 and −1 draw nothing. The colour set here must survive those calls, which the
    // check of the green channel confirms.
    glColor3d(0.25, 0.5, 0.75);
    for (int type : {0, 6, -1}) EXPECT_EQ(drawnBy([&] { drawConstraintMarker(1, 2, 0, type, 0.5); }).vertices.size(), 0u);
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_NEAR(colour[1], 0.5f, 1e-6);
}

TEST_F(ConstraintDraw, ConstraintsOverTheirSurface) {
    std::unique_ptr<NurbsSurf> s = grid();
    glLineWidth(3.0f);
    struct Case {
        const char *what;
        std::function<CConstraint *()> make;
        int lines;  // line segments, counting a quadrilateral drawn as lines as four
    } cases[] = {
        {"single point: a square", [&] { return new CIJSingleConstraint(s.get(), 1, 1, Vector(1, 1, 0), Vector(3), SingleFixType::fixed); }, 4},
        {"two-point relation: a square", [] { return new CIJRelationConstraint(1, 1, 2, 1, 0, -1, -1, 0); }, 4},
        {"three-point relation: a strip", [] { return new CIJRelationConstraint(1, 1, 0, 1, 1, 2, 1, 0.5); }, 2},
        {"C1Fix: triangles on two rows", [] { return new CBoundaryConstraint(uvSouth, FixType::C1Fix, Vector(3), Vector(3)); }, 3 * 10},
        {"inPlane: squares on the side", [] { return new CBoundaryConstraint(uvEast, FixType::inPlane, Vector(3), Vector(0, 0, 1)); }, 4 * 4},
        {"corner: nothing", [] { return new CBoundaryConstraint(uvSouthWest, FixType::C0Fix, Vector(3), Vector(3)); }, 0},
        {"normal: nothing", [] { return new CBoundaryConstraint(uvNorth, FixType::normal, Vector(3), Vector(3)); }, 0},
        {"region of 2 x 2 cells", [] { return new CIJRegionConstraint(1, 3, 0, 2); }, 4 * 4},
        {"flat region", [] { return new CIJRegionConstraint(2, 2, 0, 3); }, 0},
        {"weights and all normals: nothing", [] { return new CAllNormalsConstraint(); }, 0},
    };
    for (const Case &c : cases) {
        std::unique_ptr<CConstraint> constraint(c.make());
        const Drawn d = drawnBy([&] { constraint->draw(s.get(), 0, 0.2); });
        // A polygon counts as its four edges, so markers drawn as quads or as four lines give the
        // same total.
        EXPECT_EQ(d.lines + 4 * d.polygons, c.lines) << c.what;
        GLfloat width = 0.0f;
        glGetFloatv(GL_LINE_WIDTH, &width);
        // Every draw must restore the line width of 3 that was set before the loop.
        EXPECT_EQ(width, 3.0f) << c.what;
    }

    // Knot markers of a knot-continuity constraint: one per knot and row.
    const knots u(5, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform), v(3, 2, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf t(&u, &v);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 6; ++i) t.setControlPoint(i, j, Vector(0.8 * i, double(j), 0.0));
    // The second constraint's ranges, 4..5 and 0..1, each hold two values against one in the
    // first. By the one-per-knot-and-row rule, it draws four times as much.
    CRemoveKnotsConstraint one(4, 4, 1, 1, true, false), four(4, 5, 0, 1, true, false);
    const Drawn a = drawnBy([&] { one.draw(&t, 0, 1.0); });
    const Drawn b = drawnBy([&] { four.draw(&t, 0, 1.0); });
    EXPECT_GT(a.lines + a.polygons + a.points, 0);
    EXPECT_EQ(b.lines + b.polygons + b.points, 4 * (a.lines + a.polygons + a.points));
}
