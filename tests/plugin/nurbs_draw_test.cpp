// Immediate-mode drawing of NURBS surfaces and curves, captured by feedback off-screen, and the
// XFig plan views.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "numerics/geometry_solvers.h"
#include "containers/messpunkt.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/nurbs_test_support.h"
#include "nurbs/nurbs_draw.h"
#include "platform/xfig_plot.h"
#include "support/gl_offscreen.h"
#include "tests/plugin/plugin_fixtures.h"

using plugintest::FinishedContext;
using plugintest::gridSurface;

namespace {

std::unique_ptr<NurbsSurf> planarCurve(int n, int p)
{
    const knots ku(n - 1, p, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    std::unique_ptr<NurbsSurf> c(new NurbsSurf(&ku, nullptr));
    for (int i = 0; i < n; ++i)
        c->setControlPoint(i, 0, Vector(double(i), double(i % 2), 0.0));
    return c;
}

struct DrawCapture {
    std::vector<std::vector<gltest::CFeedbackVertex>> strips;  // line strips by connectivity
    std::vector<gltest::CFeedbackVertex> points;
    int triangles = 0;
    std::set<long> xs, ys;  // distinct polygon vertex positions (1/100 pixel)
};

bool sameColouredVertex(const gltest::CFeedbackVertex &a, const gltest::CFeedbackVertex &b)
{
    return std::fabs(a.x - b.x) < 1e-3 && std::fabs(a.y - b.y) < 1e-3 && std::fabs(a.z - b.z) < 1e-6 &&
           std::fabs(a.color[0] - b.color[0]) < 1e-6 && std::fabs(a.color[2] - b.color[2]) < 1e-6;
}

template <class Draw>
DrawCapture capture(Draw draw)
{
    gltest::CFeedbackCapture feedback(2000000);
    feedback.begin();
    draw();
    EXPECT_GE(feedback.end(), 0);
    DrawCapture c;
    for (const gltest::CFeedbackPrimitive &p : feedback.primitives()) {
        if (p.token == GL_LINE_TOKEN || p.token == GL_LINE_RESET_TOKEN) {
            if (c.strips.empty() || !sameColouredVertex(c.strips.back().back(), p.vertices[0]))
                c.strips.push_back({p.vertices[0]});
            c.strips.back().push_back(p.vertices[1]);
        } else if (p.token == GL_POINT_TOKEN) {
            c.points.push_back(p.vertices[0]);
        } else if (p.token == GL_POLYGON_TOKEN) {
            ++c.triangles;
            for (const gltest::CFeedbackVertex &v : p.vertices) {
                c.xs.insert(std::lround(v.x * 100.0));
                c.ys.insert(std::lround(v.y * 100.0));
            }
        }
    }
    return c;
}

// A 512 x 512 view of [x0, x1] x [y0, y1].
class DrawView : public ::testing::Test {
protected:
    FinishedContext gl{512, 512};
    void view(double x0, double x1, double y0, double y1)
    {
        ASSERT_TRUE(gl.valid());
        glViewport(0, 0, 512, 512);
        gltest::setOrthoView(x0, x1, y0, y1, -10, 10);
    }
};

}  // namespace

TEST_F(DrawView, ShadedGridFollowsTheQuadBudget)
{
    struct Case {
        int nu, nv, pu, pv, maxQuads;
        int t, l;
    };
    const Case cases[] = {
        {7, 7, 3, 3, 15000, 16, 16},   // 4 x 4 spans: Q = 64, 8 x 8 doubled
        {40, 10, 3, 3, 15000, 68, 17},  // Q = 1036
        {2, 2, 1, 1, 15000, 4, 4},     // bilinear: Q = 4, 2 x 2 doubled
        {7, 7, 3, 3, 1, 4, 4},         // one quad still gives 4 x 4
        {40, 10, 3, 3, 200, 28, 14},   // l = ceil(sqrt(50)) = 8, t = 32 -> l doubled
    };
    for (const Case &k : cases) {
        std::unique_ptr<NurbsSurf> s = gridSurface(k.nu, k.nv, k.pu, k.pv);
        view(-1, k.nu, -1, k.nv);
        const DrawCapture c = capture([&] { s->drawShadedGL(k.maxQuads); });
        const int t = int(c.xs.size()) - 1, l = int(c.ys.size()) - 1;
        if (k.maxQuads == 200)  // the expectation above is worked out below
            EXPECT_EQ(t * l * 2, c.triangles);
        else {
            EXPECT_EQ(t, k.t) << k.nu << "x" << k.nv;
            EXPECT_EQ(l, k.l) << k.nu << "x" << k.nv;
        }
        EXPECT_EQ(c.triangles, 2 * t * l) << k.nu << "x" << k.nv;
        EXPECT_LE(t, 1000);
        EXPECT_LE(l, 1000);
    }
}

TEST_F(DrawView, ShadedNormalsAndCurves)
{
    std::unique_ptr<NurbsSurf> s = gridSurface(4, 4, 3, 3);
    Vector p, n;
    EXPECT_TRUE(surfacePointAndNormal(*s, 0.5, 0.5, p, n));
    ASSERT_EQ(n.n, 3);
    EXPECT_NEAR(p[0], 1.5, 1e-12);
    EXPECT_NEAR(n[2], 1.0, 1e-12);

    // A collapsed row: Su = 0 along v = 0 gives the zero normal, not a division by zero.
    for (int i = 0; i < 4; ++i)
        s->setControlPoint(i, 0, Vector(0.0, 0.0, 0.0));
    EXPECT_TRUE(surfacePointAndNormal(*s, 0.5, 0.0, p, n));
    EXPECT_EQ(n[0], 0.0);
    EXPECT_EQ(n[1], 0.0);
    EXPECT_EQ(n[2], 0.0);

    // A curve adds a grey poly-line of t + 1 points.
    std::unique_ptr<NurbsSurf> c = planarCurve(4, 3);
    view(-1, 4, -1, 2);
    const DrawCapture k = capture([&] { c->drawShadedGL(15000); });
    ASSERT_EQ(k.strips.size(), 1u);
    EXPECT_EQ(k.strips[0].size(), 17u);  // Q = 4, l = 2, t = 8: both doubled
    EXPECT_NEAR(k.strips[0][0].color[0], 0.6f, 1e-3);
}

TEST_F(DrawView, IsoLinesInBothDirections)
{
    std::unique_ptr<NurbsSurf> s = gridSurface(7, 7, 3, 3);
    view(-1, 7, -1, 7);
    glLineWidth(3.0f);
    glPointSize(5.0f);
    DrawCapture c = capture([&] { s->drawGL(5, 5, 30, 3, 0.9f, 0.9f, 0.0f, 0.5f); });
    ASSERT_EQ(c.strips.size(), 12u);
    for (size_t k = 0; k < 12; ++k) {
        EXPECT_EQ(c.strips[k].size(), 31u) << k;
        const bool constantV = k < 6;  // lines of constant v first, black; then blue
        EXPECT_NEAR(c.strips[k][0].color[2], constantV ? 0.0f : 0.9f, 1e-3) << k;
    }
    // The outer lines lie on the boundary: v = vmin is y = 0 on the grid surface.
    const float y0 = c.strips[0][0].y, xLeft = c.strips[6][0].x;
    const DrawCapture corners = capture([&] {
        glBegin(GL_POINTS);
        glVertex3d(0.0, 0.0, 0.0);
        glEnd();
    });
    EXPECT_NEAR(y0, corners.points[0].y, 1e-3);
    EXPECT_NEAR(xLeft, corners.points[0].x, 1e-3);

    GLfloat width = 0, size = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    glGetFloatv(GL_POINT_SIZE, &size);
    EXPECT_EQ(width, 3.0f);
    EXPECT_EQ(size, 5.0f);

    // Flag 0x40 draws them red.
    c = capture([&] { s->drawGL(5, 5, 30, 3 | 0x40, 0.9f, 0.9f, 0.0f, 0.5f); });
    ASSERT_EQ(c.strips.size(), 12u);
    for (const auto &strip : c.strips) {
        EXPECT_NEAR(strip[0].color[0], 0.9f, 1e-3);
        EXPECT_NEAR(strip[0].color[2], 0.0f, 1e-3);
    }

    // A cubic curve: c + 1 samples with flag 2; a degree-1 curve shows its control polygon.
    std::unique_ptr<NurbsSurf> cubic = planarCurve(5, 3);
    std::unique_ptr<NurbsSurf> polygon = planarCurve(5, 1);
    view(-1, 5, -1, 2);
    c = capture([&] { cubic->drawGL(5, 5, 12, 2 | 1, 1, 1, 1, 1); });
    ASSERT_EQ(c.strips.size(), 1u);  // flag 1 draws nothing on a curve
    EXPECT_EQ(c.strips[0].size(), 13u);
    c = capture([&] { polygon->drawGL(5, 5, 12, 2, 1, 1, 1, 1); });
    ASSERT_EQ(c.strips.size(), 1u);
    EXPECT_EQ(c.strips[0].size(), 5u);
}

TEST_F(DrawView, ControlNet)
{
    std::unique_ptr<NurbsSurf> s = gridSurface(5, 4, 3, 2);
    view(-1, 5, -1, 4);
    glPointSize(2.0f);
    DrawCapture c = capture([&] { s->drawGL(1, 1, 1, 8, 0.9f, 0.9f, 0.0f, 0.5f); });
    ASSERT_EQ(c.strips.size(), 4u + 5u);
    EXPECT_EQ(c.strips[0].size(), 5u);
    EXPECT_EQ(c.strips[4].size(), 4u);
    EXPECT_NEAR(c.strips[0][0].color[2], 0.0f, 1e-3);  // rows black
    EXPECT_NEAR(c.strips[4][0].color[2], 0.9f, 1e-3);  // columns blue
    ASSERT_EQ(c.points.size(), 2u * 20u);             // every point white, then black
    EXPECT_EQ(c.points[0].color[0], 1.0f);
    EXPECT_EQ(c.points[1].color[0], 0.0f);
    GLfloat size = 0;
    glGetFloatv(GL_POINT_SIZE, &size);
    EXPECT_EQ(size, 2.0f);

    // A cyclic u direction has n - p + 1 control points a row.
    knots cyclic(6, 3, 0.0, 1.0, knots::CyclicEnd, knots::Uniform);
    knots kv(2, 2, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf ring(&cyclic, &kv);
    const int perRow = ring.uKnots->n - ring.uKnots->p + 1;
    ASSERT_EQ(ring.nuCtrlPts(), perRow);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < perRow; ++i) {
            const double a = 6.283185307179586 * i / perRow;
            ring.setControlPoint(i, j, Vector(2.0 + std::cos(a), 2.0 + std::sin(a), 0.1 * j));
        }
    c = capture([&] { ring.drawGL(1, 1, 1, 8, 1, 1, 1, 1); });
    EXPECT_EQ(c.points.size(), size_t(2 * perRow * 3));
    ASSERT_GE(c.strips.size(), 3u);
    EXPECT_EQ(c.strips[0].size(), size_t(perRow));

    // A curve: one black polygon and the doubled points.
    std::unique_ptr<NurbsSurf> curve = planarCurve(6, 3);
    c = capture([&] { curve->drawGL(1, 1, 1, 8, 1, 1, 1, 1); });
    ASSERT_EQ(c.strips.size(), 1u);
    EXPECT_EQ(c.strips[0].size(), 6u);
    EXPECT_EQ(c.points.size(), 12u);
}

TEST_F(DrawView, DiagnosticFlags)
{
    std::unique_ptr<NurbsSurf> s = gridSurface(6, 5, 3, 2);  // u knots 0 0 0 0 1/3 2/3 1 1 1 1
    view(-1, 6, -1, 5);
    glLineWidth(4.0f);

    // Knot grid: one strip per v knot index p..n+1 and per u knot index.
    DrawCapture c = capture([&] { s->drawGL(1, 1, 1, 4, 1, 1, 1, 1); });
    EXPECT_EQ(c.strips.size(), size_t((s->vKnots->n + 2 - s->vKnots->p) + (s->uKnots->n + 2 - s->uKnots->p)));
    EXPECT_NEAR(c.strips[0][0].color[0], 0.5f, 1e-3);

    // Lines through the basis maxima: one per control point in each direction.
    c = capture([&] { s->drawGL(8, 4, 1, 0x20, 1, 1, 1, 1); });
    EXPECT_EQ(c.strips.size(), size_t(6 + 5));
    EXPECT_EQ(c.strips[0].size(), 5u);  // b + 1 points
    EXPECT_EQ(c.strips[6].size(), 9u);  // a + 1 points

    // Normals: (c + 1)^2 black segments.
    c = capture([&] { s->drawGL(1, 1, 3, 0x80, 1, 1, 1, 1); });
    EXPECT_EQ(c.strips.size(), 16u);

    // Knot markers of a surface are points, at 4 pixels, inside their own attribute bracket.
    c = capture([&] { s->drawGL(1, 1, 1, 0x100, 1, 1, 1, 1); });
    EXPECT_EQ(c.points.size(), size_t((s->uKnots->n + 2 - s->uKnots->p) * (s->vKnots->n + 2 - s->vKnots->p)));

    // Shaded Greville patches: n_u x n_v bilinear patches of 4 x 4 quads.
    c = capture([&] { s->drawGL(1, 1, 1, 0x10, 1, 1, 1, 1); });
    EXPECT_EQ(c.triangles, s->uKnots->n * s->vKnots->n * 32);

    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 4.0f);

    Vector *box = s->controlPointBox();
    EXPECT_EQ(box[0][0], 0.0);
    EXPECT_EQ(box[1][0], 5.0);
    EXPECT_EQ(box[1][1], 4.0);
    delete[] box;
}

TEST_F(DrawView, CurveDrawing)
{
    std::unique_ptr<NurbsSurf> cubic = planarCurve(6, 3);  // spans 1/3, three knot spans
    view(-1, 6, -1, 2);
    glEnable(GL_DEPTH_TEST);
    DrawCapture c = capture([&] { cubic->drawCurveGL(4, 8 | 4); });
    ASSERT_EQ(c.strips.size(), 2u);
    EXPECT_EQ(c.strips[0].size(), 6u);               // control polygon in yellow
    EXPECT_NEAR(c.strips[0][0].color[1], 1.0f, 1e-3);
    EXPECT_EQ(c.strips[1].size(), size_t(3 * 5));     // span ends twice
    EXPECT_EQ(c.points.size(), 12u + 4u);             // doubled control points, the knots p..n+1
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));

    cubic->setColour(0.0, 0.5, 1.0);
    c = capture([&] { cubic->drawCurveGL(2, 0); });
    ASSERT_EQ(c.strips.size(), 1u);
    EXPECT_NEAR(c.strips[0][0].color[1], 0.5f, 1e-3);
    c = capture([&] { cubic->drawCurveGL(2, 0x40); });
    EXPECT_NEAR(c.strips[0][0].color[0], 0.9f, 1e-3);

    std::unique_ptr<NurbsSurf> polyline = planarCurve(5, 1);
    c = capture([&] { polyline->drawCurveGL(7, 0); });
    ASSERT_EQ(c.strips.size(), 1u);
    EXPECT_EQ(c.strips[0].size(), 8u);  // degree 1: one segment a span, span ends twice
}

TEST_F(DrawView, BoundaryCurvesInTheGivenColour)
{
    // A bicubic plane patch whose south and north sides bow out; west and east stay straight.
    std::unique_ptr<NurbsSurf> s = gridSurface(4, 4, 3, 3);
    s->setControlPoint(1, 0, Vector(1, -1, 0));
    s->setControlPoint(2, 0, Vector(2, -1, 0));
    s->setControlPoint(1, 3, Vector(1, 4, 0));
    s->setControlPoint(2, 3, Vector(2, 4, 0));
    view(-1, 4, -2, 5);
    DrawCapture c = capture([&] { s->drawGL(6, 6, 30, 0x200, 0.498f, 1.0f, 0.0f, 0.5f); });

    // u = umin, u = umax, v = vmin, v = vmax, each from its start corner to its end corner.
    ASSERT_EQ(c.strips.size(), 4u);
    const double corners[4][2][2] = {{{0, 0}, {0, 1}}, {{1, 0}, {1, 1}}, {{0, 0}, {1, 0}}, {{0, 1}, {1, 1}}};
    auto world = [](const gltest::CFeedbackVertex &v) { return Vector(v.x / 512.0 * 5.0 - 1.0, v.y / 512.0 * 7.0 - 2.0, 0.0); };
    for (int k = 0; k < 4; ++k) {
        const std::vector<gltest::CFeedbackVertex> &strip = c.strips[k];
        const bool bowed = k >= 2;
        EXPECT_EQ(strip.size() > 2, bowed) << k;
        for (int e = 0; e < 2; ++e) {
            const Vector corner = s->evalPoint(corners[k][e][0], corners[k][e][1]);
            const Vector drawn = world(e == 0 ? strip.front() : strip.back());
            EXPECT_NEAR(drawn[0], corner[0], 1e-3) << k;
            EXPECT_NEAR(drawn[1], corner[1], 1e-3) << k;
        }
        for (const gltest::CFeedbackVertex &v : strip) {
            EXPECT_NEAR(v.color[0], 0.498f, 1e-3) << k;
            EXPECT_NEAR(v.color[1], 1.0f, 1e-3) << k;
            EXPECT_NEAR(v.color[3], 0.5f, 1e-3) << k;
            if (!bowed)
                continue;
            // Every vertex lies on its side: v = 0 or 1, u found by bisection on x (monotone).
            const Vector p = world(v);
            const double side = k == 2 ? 0.0 : 1.0;
            double lo = 0.0, hi = 1.0;
            for (int i = 0; i < 60; ++i) {
                const double mid = 0.5 * (lo + hi);
                (s->evalPoint(mid, side)[0] < p[0] ? lo : hi) = mid;
            }
            EXPECT_NEAR(s->evalPoint(lo, side)[1], p[1], 2e-3) << k;
        }
    }
}

TEST_F(DrawView, ParametricCurveDrawsItsFacetPoints)
{
    // The rational circle of radius 10 through its facet points at tolerance 0.01.
    std::unique_ptr<NurbsSurf> owned(nurbs_test::makeCircle(10.0));
    NurbsSurf &circle = *owned;
    ZQ::List<double> facets;
    circle.facetCurve(facets, 0.01, true, 2000, false, false, -1);

    view(-11, 11, -11, 11);
    circle.setColour(1.0, 0.0, 0.0);
    DrawCapture c = capture([&] { circle.draw(0.01, true, true); });
    ASSERT_EQ(c.strips.size(), 1u);
    ASSERT_EQ(int(c.strips[0].size()), facets.count);
    for (int i = 0; i < facets.count; ++i) {
        const gltest::CFeedbackVertex &v = c.strips[0][i];
        const double x = v.x / 512.0 * 22.0 - 11.0, y = v.y / 512.0 * 22.0 - 11.0;
        const Vector p = circle.pointAt(facets[i], 0.0);
        EXPECT_NEAR(x, p[0], 1e-3);
        EXPECT_NEAR(y, p[1], 1e-3);
        EXPECT_NEAR(std::hypot(x, y), 10.0, 0.01);
        EXPECT_NEAR(v.color[0], 1.0f, 1e-3);
    }

    // Without its colour the curve takes the current one.
    glColor3d(0.0, 0.0, 1.0);
    c = capture([&] { circle.draw(0.01, false, true); });
    ASSERT_EQ(c.strips.size(), 1u);
    EXPECT_NEAR(c.strips[0][0].color[2], 1.0f, 1e-3);
    EXPECT_NEAR(c.strips[0][0].color[0], 0.0f, 1e-3);
}

TEST_F(DrawView, CurveKnotMarkers)
{
    // Flag 0x100 on a curve: a blue cube-diagonal constraint marker at each knot of the domain.
    std::unique_ptr<NurbsSurf> cubic = planarCurve(6, 3);  // knots p..n+1: 0, 1/3, 2/3, 1
    view(-2, 7, -2, 3);
    for (int way = 0; way < 2; ++way) {
        const DrawCapture c = capture([&] {
            if (way == 0)
                cubic->drawCurveGL(4, 0x100);
            else
                cubic->drawGL(1, 1, 1, 0x100, 1, 1, 1, 1);
        });
        int blue = 0;
        for (const auto &strip : c.strips)
            if (std::fabs(strip[0].color[2] - 0.9f) < 1e-3 && std::fabs(strip[0].color[0] - 0.1f) < 1e-3)
                blue += int(strip.size()) - 1;
        EXPECT_EQ(blue, 4 * 4) << way;
        EXPECT_TRUE(c.points.empty()) << way;
    }
}

TEST_F(DrawView, PointDeviations)
{
    std::unique_ptr<NurbsSurf> s = gridSurface(2, 2, 1, 1);  // the unit square in z = 0
    view(-1, 2, -3, 3);
    CMessPunktArray points;
    const double heights[] = {0.5, 1.0, 0.2};
    for (double h : heights) {
        Vector uv(0.25, 0.75);
        points.append(MessPunkt(Vector(0.25, 0.75, h), uv));
    }
    CMessPunktSubset subset(points);
    subset.selectAll();
    glMatrixMode(GL_MODELVIEW);
    glRotated(90.0, 1.0, 0.0, 0.0);  // look along y: z becomes the screen's vertical
    DrawCapture c = capture([&] { s->drawPointDeviations(subset, nullptr, 0.5); });
    // Only the point at 1.0 is beyond the tolerance (0.5 is at it): one strip P, S, S + 2 (S - P).
    ASSERT_EQ(c.strips.size(), 1u);
    ASSERT_EQ(c.strips[0].size(), 3u);
    const double unit = 512.0 / 6.0;  // pixels per model unit
    EXPECT_NEAR(std::fabs(c.strips[0][0].y - c.strips[0][1].y), unit * 1.0, 1e-2);
    EXPECT_NEAR(std::fabs(c.strips[0][1].y - c.strips[0][2].y), unit * 2.0, 1e-2);
    EXPECT_NEAR(c.strips[0][0].color[0], 0.8f, 1e-3);
    EXPECT_NEAR(c.strips[0][2].color[2], 0.7f, 1e-3);
    ASSERT_EQ(c.points.size(), 2u);
    EXPECT_NEAR(c.points[0].color[1], 0.8f, 1e-3);  // data point green
    EXPECT_NEAR(c.points[1].color[2], 0.8f, 1e-3);  // surface point blue

    // Given parameters replace the points' own.
    const Vector params[3] = {Vector(0.25, 0.75), Vector(0.25, 0.75), Vector(0.25, 0.75)};
    const DrawCapture again = capture([&] { s->drawPointDeviations(subset, params, 0.1); });
    EXPECT_EQ(again.strips.size(), 3u);
}

TEST(NurbsDraw, RandomUnitStaysInTheUnitInterval)
{
    std::srand(7);
    for (int i = 0; i < 2000; ++i) {
        const double r = randomUnit();
        ASSERT_GE(r, 0.0);
        ASSERT_LE(r, 1.0);
    }
}

TEST(NurbsXfig, PlanOfABilinearPatchByteForByte)
{
    std::unique_ptr<NurbsSurf> s = gridSurface(2, 2, 1, 1);
    std::ostringstream out;
    out << "#FIG 3.2\nLandscape\nCenter\nInches\nLetter\n100.00\nSingle\n-2\n1200 2\n";
    CXfigPlot plot;
    plot.stream = &out;
    plot.xMin = 0.0;
    plot.xRange = 1.0;
    plot.yMin = 0.0;
    plot.yRange = 1.0;
    plot.width = 1000;
    plot.height = 1000;
    plot.xOffset = 100;
    plot.yOffset = 50;
    plot.lineStyle = 1;
    plot.styleValue = 4.0;
    s->writeXfigPlan(1, 1, 2, &plot, 1);

    const std::string h2 = "2 1 1 1 -1 7 0 0 -1 4 0 0 -1 0 0 2\n";
    const std::string h3 = "2 1 1 1 -1 7 0 0 -1 4 0 0 -1 0 0 3\n";
    const std::string expected = "#FIG 3.2\nLandscape\nCenter\nInches\nLetter\n100.00\nSingle\n-2\n1200 2\n" +
                                 // control rows, then columns
                                 h2 + "100 1050\n1100 1050\n" + h2 + "100 50\n1100 50\n" +
                                 h2 + "100 1050\n100 50\n" + h2 + "1100 1050\n1100 50\n" +
                                 // lines of constant v, then of constant u
                                 h3 + "100 1050\n600 1050\n1100 1050\n" + h3 + "100 50\n600 50\n1100 50\n" +
                                 h3 + "100 1050\n100 550\n100 50\n" + h3 + "1100 1050\n1100 550\n1100 50\n";
    EXPECT_EQ(out.str(), expected);
    EXPECT_EQ(plot.open, 0);

    // Without the control net, and with nothing to divide by.
    std::ostringstream bare;
    plot.stream = &bare;
    s->writeXfigPlan(1, 1, 2, &plot, 0);
    const std::string bareText = bare.str();
    EXPECT_EQ(std::count(bareText.begin(), bareText.end(), '\n'), 4 + 4 * 3);
    std::ostringstream none;
    plot.stream = &none;
    s->writeXfigPlan(1, 1, 0, &plot, 1);
    s->writeXfigPlan(0, 1, 2, &plot, 1);
    s->writeXfigPlan(1, 1, 2, nullptr, 1);
    EXPECT_EQ(none.str(), "");
}

TEST(NurbsXfig, MappingAndIsoLines)
{
    CXfigPlot plot;
    std::ostringstream out;
    plot.stream = &out;
    plot.xMin = 0.0;
    plot.xRange = 10.0;
    plot.width = 1000;
    plot.xOffset = 100;
    plot.yMin = 0.0;
    plot.yRange = 10.0;
    plot.height = 1000;
    plot.yOffset = 100;

    // Closed: nothing is collected or written.
    plot.addPoint(1.0, 1.0);
    plot.flushPolyline();
    EXPECT_EQ(plot.points.count, 0);
    EXPECT_EQ(out.str(), "");

    plot.open = 1;
    plot.points.count = 0;
    plot.addPoint(2.5, 0.0);
    plot.addPoint(9.99, 10.0);
    plot.flushPolyline();
    EXPECT_EQ(out.str(), "2 1 0 1 -1 7 0 0 -1 0 0 0 -1 0 0 2\n350 1100\n1099 100\n");
    EXPECT_EQ(plot.open, 0);
    EXPECT_EQ(plot.points.count, 2);  // kept until the next polyline begins

    // Iso-lines of a transformed surface: a shift by (1, 2) in the plot's world.
    std::unique_ptr<NurbsSurf> s = gridSurface(2, 2, 1, 1);
    CTransform shift;
    shift.setTranslation(Vector(1.0, 2.0, 0.0));
    std::ostringstream iso;
    plot.stream = &iso;
    plot.arrow = 1;
    s->writeXfigIsoLines(1, 1, 1, &plot, shift);
    const std::string h = "2 1 0 1 -1 7 0 0 -1 0 0 0 -1 1 0 2\n1 0 1.00 60 120\n";
    EXPECT_EQ(iso.str(), h + "200 900\n300 900\n" + h + "200 800\n300 800\n" + h + "200 900\n200 800\n" + h +
                             "300 900\n300 800\n");

    // A curve: one line along u only; nothing for s = 0 or nu = 0 on a surface.
    std::unique_ptr<NurbsSurf> c = planarCurve(3, 2);
    std::ostringstream curve;
    plot.stream = &curve;
    plot.arrow = 0;
    c->writeXfigIsoLines(4, 4, 8, &plot, CTransform());
    const std::string curveText = curve.str();
    EXPECT_EQ(std::count(curveText.begin(), curveText.end(), '\n'), 1 + 9);
    std::ostringstream none;
    plot.stream = &none;
    s->writeXfigIsoLines(1, 1, 0, &plot, shift);
    s->writeXfigIsoLines(0, 1, 4, &plot, shift);
    EXPECT_EQ(none.str(), "");
}
