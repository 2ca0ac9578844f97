#include "toolbox/curvature_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "numerics/statistics.h"
#include "nurbs/curve_on_surface.h"
#include "nurbs/normal_curvature.h"
#include "nurbs/nurbs_surf.h"
#include "support/gl_offscreen.h"
#include "tests/nurbs/intersection_fixtures.h"

using intersection_test::makeCircleAt;
using intersection_test::makePlanePatch;
using intersection_test::makeSegment;
using intersection_test::makeSphere;

namespace {

// The exact cylinder of radius r around the z axis, height 1 (u around, v along).
NurbsSurf *makeCylinder(double r) {
    std::unique_ptr<NurbsSurf> circle(nurbs_test::makeCircle(r));
    const knots u = nurbs_test::makeKnots({0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1}, 2);
    const knots v = nurbs_test::makeKnots({0, 0, 1, 1}, 1);
    NurbsSurf *s = new NurbsSurf(&u, &v);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 9; ++i) {
            double w = 1.0;
            const Vector p = circle->pointAndWeight(i, 0, w);
            s->setControlPointWeighted(i, j, Vector(p[0], p[1], double(j)), w);
        }
    s->rational = NurbsSurf::isRational(s);
    return s;
}

// z = x^2 - y^2 over [-1, 1]^2, exactly, with (x, y) = (u, v).
NurbsSurf *makeSaddle() {
    const knots k = nurbs_test::makeKnots({-1, -1, -1, 1, 1, 1}, 2);
    NurbsSurf *s = new NurbsSurf(&k, &k);
    const double x[3] = {-1, 0, 1}, q[3] = {1, -1, 1};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            s->setControlPoint(i, j, Vector(x[i], x[j], q[i] - q[j]));
    return s;
}

struct Frame {
    double k1 = 0, k2 = 0;
    Vector point, uv1, uv2, d1, d2, a1, a2;
    bool ok = false;
    Frame(NurbsSurf *s, double u, double v) { ok = principalCurvatureFrame(s, u, v, k1, k2, point, uv1, uv2, d1, d2, a1, a2); }
};

double dot(const Vector &a, const Vector &b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The uv direction whose image Su du + Sv dv is the model direction w.
void uvOf(NurbsSurf *s, double u, double v, const Vector &w, double &du, double &dv) {
    Vector **t = s->evalDerivatives(1, u, v, nullptr);
    const double a = dot(t[1][0], t[1][0]), b = dot(t[1][0], t[0][1]), c = dot(t[0][1], t[0][1]);
    const double p = dot(t[1][0], w), q = dot(t[0][1], w), det = a * c - b * b;
    du = (c * p - b * q) / det;
    dv = (a * q - b * p) / det;
    freeDerivativeTable(t, 2);
}

}  // namespace

// One table of closed forms: principal curvatures (the negated normal curvatures of
// their directions) and normal curvatures in any direction.
TEST(PrincipalCurvature, ClosedFormsOfSphereCylinderAndSaddle) {
    std::unique_ptr<NurbsSurf> sphere(makeSphere(2.0, Vector(0.0, 0.0, 0.0)));
    std::unique_ptr<NurbsSurf> cylinder(makeCylinder(0.5));
    std::unique_ptr<NurbsSurf> saddle(makeSaddle());
    struct Case {
        NurbsSurf *s;
        double u, v, kSmall, kLarge;  // |k| sorted by magnitude
    } cases[] = {{sphere.get(), 0.3, 0.4, 0.5, 0.5},
                 {sphere.get(), 0.7, 0.65, 0.5, 0.5},
                 {cylinder.get(), 0.2, 0.5, 0.0, 2.0},
                 {saddle.get(), 0.0, 0.0, 2.0, 2.0}};
    for (const Case &c : cases) {
        Frame f(c.s, c.u, c.v);
        ASSERT_TRUE(f.ok);
        const double lo = std::fmin(std::fabs(f.k1), std::fabs(f.k2)), hi = std::fmax(std::fabs(f.k1), std::fabs(f.k2));
        EXPECT_NEAR(lo, c.kSmall, 1e-9);
        EXPECT_NEAR(hi, c.kLarge, 1e-9);
        // Each principal curvature is the negated normal curvature of its direction.
        for (int k = 0; k < 2 && f.k1 * f.k2 >= 0; ++k) {
            double kn = 0.0;
            const Vector &uv = k == 0 ? f.uv1 : f.uv2;
            normalCurvature(c.s, c.u, c.v, uv[0], uv[1], kn);
            EXPECT_NEAR(kn, -(k == 0 ? f.k1 : f.k2), 1e-9);
        }
        EXPECT_NEAR(std::sqrt(dot(f.d1, f.d1)), 1.0, 1e-12);
    }
    // Sphere: the same normal curvature in every direction (umbilic); the cylinder
    // is straight along its axis.
    for (int a = 0; a < 8; ++a) {
        double kn = 0.0;
        normalCurvature(sphere.get(), 0.3, 0.4, std::cos(a * 0.4), std::sin(a * 0.4), kn);
        EXPECT_NEAR(std::fabs(kn), 0.5, 1e-9);
    }
    {
        Frame f(cylinder.get(), 0.2, 0.5);
        const Vector &along = std::fabs(f.k1) < std::fabs(f.k2) ? f.d1 : f.d2;
        EXPECT_NEAR(std::fabs(along[2]), 1.0, 1e-9);
    }
    // Saddle at the origin: k = +-2, asymptotic directions at 45 degrees to the principal ones.
    {
        Frame f(saddle.get(), 0.0, 0.0);
        EXPECT_LT(f.k1 * f.k2, 0.0);
        EXPECT_NEAR(f.k1 * f.k2, -4.0, 1e-9);
        for (const Vector *a : {&f.a1, &f.a2})
            for (const Vector *d : {&f.d1, &f.d2})
                EXPECT_NEAR(std::fabs(dot(*a, *d)), std::sqrt(0.5), 1e-9);
        EXPECT_NEAR(dot(f.a1, f.a2), 0.0, 1e-9);
        EXPECT_EQ(f.point, Vector(0.0, 0.0, 0.0));
    }
    // Euler's formula at ten angles, away from any symmetry of the saddle.
    {
        const double u = 0.3, v = -0.2;
        Frame f(saddle.get(), u, v);
        ASSERT_TRUE(f.ok);
        // Orthonormal principal directions in the tangent plane.
        EXPECT_NEAR(dot(f.d1, f.d2), 0.0, 1e-9);
        for (int i = 0; i < 10; ++i) {
            const double t = i * 0.31;
            Vector w(3);
            for (int c = 0; c < 3; ++c)
                w[c] = std::cos(t) * f.d1[c] + std::sin(t) * f.d2[c];
            double du = 0, dv = 0, kn = 0;
            uvOf(saddle.get(), u, v, w, du, dv);
            normalCurvature(saddle.get(), u, v, du, dv, kn);
            EXPECT_NEAR(kn, -(f.k1 * std::cos(t) * std::cos(t) + f.k2 * std::sin(t) * std::sin(t)), 1e-9) << i;
        }
    }
    // The pole of the sphere has no normal: false.
    EXPECT_FALSE(Frame(sphere.get(), 0.3, 1.0).ok);
    EXPECT_FALSE(Frame(nullptr, 0.3, 1.0).ok);
}

TEST(Frames, CircleFrenetFrameAndPolylineTangents) {
    std::unique_ptr<NurbsSurf> circle(makeCircleAt(2.0, Vector(1.0, 1.0, 0.0)));
    for (double t : {0.1, 0.3, 0.62, 0.9}) {
        Vector T(3), B(3), N(3);
        ASSERT_TRUE(curveFrameAt(circle.get(), t, T, B, N));
        const Vector p = circle->evalPoint(t, 0.0), q = circle->evalPoint(t + 1e-6, 0.0);
        Vector motion(3), toCentre(3);
        for (int c = 0; c < 3; ++c) {
            motion[c] = q[c] - p[c];
            toCentre[c] = (c < 2 ? 1.0 : 0.0) - p[c];
        }
        EXPECT_NEAR(dot(T, motion) / std::sqrt(dot(motion, motion)), 1.0, 1e-6);
        EXPECT_NEAR(std::fabs(B[2]), 1.0, 1e-12);
        EXPECT_NEAR(dot(N, toCentre) / 2.0, 1.0, 1e-9);
    }
    Vector T(3), B(3), N(3);
    EXPECT_FALSE(curveFrameAt(nullptr, 0.0, T, B, N));

    // A polyline on the tilted plane z = x: first point answers the unit chord.
    std::unique_ptr<NurbsSurf> plane(makePlanePatch(Vector(0.0, 0.0, 0.0), Vector(1.0, 0.0, 1.0), Vector(0.0, 1.0, 0.0)));
    CUvPolyline poly;
    poly.append(CVertex<float, 2>(0.1f, 0.1f));
    poly.append(CVertex<float, 2>(0.4f, 0.5f));
    poly.append(CVertex<float, 2>(0.7f, 0.5f));
    double back = -1, forward = -1;
    ASSERT_TRUE(polylineTangentOnSurface(poly, plane.get(), 0, T, back, forward));
    EXPECT_EQ(back, 0.0);
    const Vector a = plane->evalPoint(0.1f, 0.1f), b = plane->evalPoint(0.4f, 0.5f);
    Vector chord(3);
    for (int c = 0; c < 3; ++c)
        chord[c] = b[c] - a[c];
    EXPECT_NEAR(forward, std::sqrt(dot(chord, chord)), 1e-12);
    EXPECT_NEAR(dot(T, chord) / forward, 1.0, 1e-12);
    // Index n: false, outputs untouched.
    Vector T0(1.0, 2.0, 3.0), B0(T0), N0(T0);
    EXPECT_FALSE(polylineFrameOnSurface(poly, plane.get(), 3, T0, B0, N0));
    EXPECT_EQ(T0, Vector(1.0, 2.0, 3.0));
    EXPECT_EQ(N0, Vector(1.0, 2.0, 3.0));
    // The middle point turns to the right within the plane: N lies in the plane's tangent plane.
    ASSERT_TRUE(polylineFrameOnSurface(poly, plane.get(), 1, T, B, N));
    EXPECT_NEAR(std::fabs(dot(B, Vector(-std::sqrt(0.5), 0.0, std::sqrt(0.5)))), 1.0, 1e-9);
    EXPECT_NEAR(dot(N, T), 0.0, 1e-12);
}

TEST(CurveBestPlane, PlanarityBandIsStrict) {
    std::unique_ptr<NurbsSurf> circle(makeCircleAt(1.0, Vector(0.0, 0.0, 0.0)));
    Vector centroid, normal;
    ASSERT_TRUE(fitPlaneToCurve(circle.get(), centroid, normal));
    EXPECT_NEAR(std::fabs(normal[2]), 1.0, 1e-9);
    EXPECT_TRUE(isCurvePlanar(circle.get(), centroid, normal));
    // The samples sit exactly 0.02 from a plane shifted by 0.02: not planar.
    EXPECT_FALSE(isCurvePlanar(circle.get(), Vector(0.0, 0.0, -0.02), Vector(0.0, 0.0, 1.0)));
    EXPECT_TRUE(isCurvePlanar(circle.get(), Vector(0.0, 0.0, -0.0199), Vector(0.0, 0.0, 1.0)));
    EXPECT_FALSE(fitPlaneToCurve(nullptr, centroid, normal));
    EXPECT_TRUE(isCurvePlanar(nullptr, centroid, normal));
}

namespace {

class GlTest : public testing::Test {
protected:
    gltest::COffscreenContext gl{200, 200};
    void SetUp() override {
        ASSERT_TRUE(gl.valid());
        gltest::setOrthoView(-10, 10, -10, 10, -10, 10);  // 10 pixels per unit
    }
    ~GlTest() override {
        if (gl.makeCurrent())
            glFinish();
    }
    // The lines drawn by f, in model units (x, y) and colours.
    template <class F>
    std::vector<gltest::CFeedbackPrimitive> lines(F f) {
        gltest::CFeedbackCapture feedback(200000);
        feedback.begin();
        f();
        EXPECT_GE(feedback.end(), 0);
        std::vector<gltest::CFeedbackPrimitive> out;
        for (const auto &p : feedback.primitives())
            if (p.vertices.size() == 2) {
                auto q = p;
                for (auto &v : q.vertices) {
                    v.x = v.x / 10.0f - 10.0f;
                    v.y = v.y / 10.0f - 10.0f;
                }
                out.push_back(q);
            }
        return out;
    }
};

double length2d(const gltest::CFeedbackPrimitive &p) {
    return std::hypot(p.vertices[1].x - p.vertices[0].x, p.vertices[1].y - p.vertices[0].y);
}

}  // namespace

TEST_F(GlTest, CircleCombIsPlanarRadialAndOfEqualTeeth) {
    std::unique_ptr<NurbsSurf> circle(makeCircleAt(3.0, Vector(0.0, 0.0, 0.0)));
    int n = 0;
    const auto teeth = lines([&] { n = drawCurveComb(circle.get(), 0.01, 1.5); });
    ASSERT_GT(n, 10);
    ASSERT_EQ(int(teeth.size()), n);
    for (const auto &t : teeth) {
        EXPECT_NEAR(length2d(t), 1.5 * std::log(11.0), 1e-3);
        const double r0 = std::hypot(t.vertices[0].x, t.vertices[0].y);
        const double r1 = std::hypot(t.vertices[1].x, t.vertices[1].y);
        EXPECT_NEAR(r0, 3.0, 1e-3);
        EXPECT_NEAR(r1 - r0, 1.5 * std::log(11.0), 1e-3);  // radially out
    }
}

TEST_F(GlTest, HelixIsNotPlanarAndItsTeethPointAwayFromTheAxis) {
    std::vector<Vector> pts;
    for (int i = 0; i < 12; ++i)
        pts.push_back(Vector(2.0 * std::cos(i * 0.6), 2.0 * std::sin(i * 0.6), 0.3 * i));
    std::vector<double> k = {0, 0, 0, 0};
    for (int i = 1; i <= 8; ++i)
        k.push_back(i / 9.0);
    k.insert(k.end(), {1, 1, 1, 1});
    std::unique_ptr<NurbsSurf> helix(nurbs_test::makeCurve(k, 3, pts));
    Vector centroid, normal;
    fitPlaneToCurve(helix.get(), centroid, normal);
    EXPECT_FALSE(isCurvePlanar(helix.get(), centroid, normal));
    const auto teeth = lines([&] { drawCurveComb(helix.get(), 0.01, 0.5); });
    ASSERT_GT(teeth.size(), 10u);
    int outwards = 0;
    for (const auto &t : teeth)
        outwards += std::hypot(t.vertices[1].x, t.vertices[1].y) > std::hypot(t.vertices[0].x, t.vertices[0].y);
    EXPECT_GT(outwards, int(teeth.size()) * 9 / 10);
}

TEST_F(GlTest, PolylineCombsCapNormaliseAndSkip) {
    // A cylinder of radius 0.5 along z seen from above: a polyline around it has
    // normal curvature 2, one along it 0.
    std::unique_ptr<NurbsSurf> cylinder(makeCylinder(0.5));
    CUvPolyline around;
    for (int i = 0; i < 5; ++i)
        around.append(CVertex<float, 2>(0.1f + 0.05f * i, 0.5f));
    int count = 0;
    const auto equal = lines([&] { count = drawPolylineComb(around, cylinder.get(), 2.0); });
    EXPECT_EQ(count, 5);
    ASSERT_EQ(equal.size(), 5u);
    for (const auto &t : equal)
        EXPECT_NEAR(length2d(t), 2.0, 1e-3);  // every curvature equals the mean
    std::unique_ptr<NurbsSurf> saddle(makeSaddle());
    CUvPolyline single;
    single.append(CVertex<float, 2>(0.3f, 0.3f));
    EXPECT_EQ(int(lines([&] { EXPECT_EQ(drawPolylineComb(single, saddle.get(), 1.0), 0); }).size()), 0);

    // A collapsed edge (Su = 0 along v = 0): the two points running along it have no curvature
    // and give no tooth; nothing non-finite reaches OpenGL.
    std::unique_ptr<NurbsSurf> collapsed(nurbs_test::makeBilinear(Vector(0.0, 0.0, 0.0), Vector(0.0, 0.0, 0.0),
                                                                  Vector(0.0, 1.0, 0.0), Vector(1.0, 1.0, 0.0)));
    CUvPolyline edge;
    for (float u : {0.2f, 0.4f, 0.6f})
        edge.append(CVertex<float, 2>(u, 0.0f));
    edge.append(CVertex<float, 2>(0.6f, 0.5f));
    const auto kept = lines([&] { EXPECT_EQ(drawPolylineComb(edge, collapsed.get(), 1.0), 2); });
    EXPECT_EQ(kept.size(), 2u);
    for (const auto &t : kept)
        for (const auto &v : t.vertices)
            EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));

    // buildPolylineComb then drawCombNormalized: min = max gives zero-length teeth.
    ZQ::List<porcupineData> teeth;
    CStatistics stats;
    buildPolylineComb(around, cylinder.get(), teeth, stats, nullptr);
    EXPECT_EQ(stats.count, 5);
    EXPECT_NEAR(stats.mean(), 2.0, 1e-9);
    ASSERT_EQ(teeth.count, 5);
    const auto zero = lines([&] { EXPECT_EQ(drawCombNormalized(teeth, 3.0, 2.0, 2.0), 0); });
    ASSERT_EQ(zero.size(), 5u);
    for (const auto &t : zero)
        EXPECT_EQ(length2d(t), 0.0);
    const auto spread = lines([&] { drawCombNormalized(teeth, 3.0, 0.0, 4.0); });
    for (const auto &t : spread)
        EXPECT_NEAR(length2d(t), 1.5, 1e-3);  // half of scale, against N (away from the axis)
}

TEST_F(GlTest, PolylineCombCapsAtFourTimesScale) {
    std::unique_ptr<NurbsSurf> cylinder(makeCylinder(0.5));
    // Along the ruling (curvature 0) then across (curvature 2): teeth of |k / mean|.
    CUvPolyline poly;
    const float pts[][2] = {{0.1f, 0.1f}, {0.1f, 0.2f}, {0.1f, 0.3f}, {0.1f, 0.4f}, {0.1f, 0.5f},
                            {0.1f, 0.6f}, {0.1f, 0.7f}, {0.1f, 0.8f}, {0.1f, 0.9f}, {0.15f, 0.9f}, {0.2f, 0.9f}};
    for (const auto &p : pts)
        poly.append(CVertex<float, 2>(p[0], p[1]));
    double maxLength = 0.0;
    for (const auto &t : lines([&] { drawPolylineComb(poly, cylinder.get(), 1.0); }))
        maxLength = std::fmax(maxLength, length2d(t));
    EXPECT_NEAR(maxLength, 4.0, 1e-3);
}

TEST_F(GlTest, CurvatureCrossesBySurfaceKindAndColourRestored) {
    std::unique_ptr<NurbsSurf> sphere(makeSphere(2.0, Vector(0.0, 0.0, 0.0)));
    std::unique_ptr<NurbsSurf> cylinder(makeCylinder(0.5));
    std::unique_ptr<NurbsSurf> saddle(makeSaddle());
    std::unique_ptr<NurbsSurf> uvSphere(makeSegment(Vector(0.1, 0.3, 0.0), Vector(0.4, 0.6, 0.0)));
    std::unique_ptr<NurbsSurf> uvCylinder(makeSegment(Vector(0.1, 0.2, 0.0), Vector(0.3, 0.8, 0.0)));
    std::unique_ptr<NurbsSurf> uvSaddle(makeSegment(Vector(0.0, 0.0, 0.0), Vector(0.0, 0.0, 0.0)));
    CCONS onSphere(uvSphere.get(), sphere.get()), onCylinder(uvCylinder.get(), cylinder.get()),
        onSaddle(uvSaddle.get(), saddle.get());
    ZQ::List<double> params;
    for (double t : {0.0, 0.5, 1.0})
        params.append(t);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glColor4f(0.1f, 0.2f, 0.9f, 1.0f);
    EXPECT_EQ(lines([&] { drawCurvatureCrosses(&onSphere, params, 0.2); }).size(), 0u);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[0], 0.1f);
    EXPECT_FLOAT_EQ(colour[2], 0.9f);

    // Cylinder: one grey segment per sample along the ruling (seen end-on from above: a point).
    glMatrixMode(GL_MODELVIEW);
    glRotated(90.0, 1.0, 0.0, 0.0);  // look along y: z becomes the screen's y
    const auto cyl = lines([&] { drawCurvatureCrosses(&onCylinder, params, 0.2); });
    glLoadIdentity();
    ASSERT_EQ(cyl.size(), 3u);
    for (const auto &s : cyl) {
        EXPECT_NEAR(length2d(s), 0.4, 1e-3);
        EXPECT_NEAR(s.vertices[0].x, s.vertices[1].x, 1e-3);  // vertical: along z
        EXPECT_NEAR(s.vertices[0].color[0], 0.3, 0.01);
        EXPECT_NEAR(s.vertices[0].color[2], 0.3, 0.01);
    }
    // Saddle: red, blue and two grey segments per sample.
    const auto sad = lines([&] { drawCurvatureCrosses(&onSaddle, params, 0.2); });
    ASSERT_EQ(sad.size(), 12u);
    for (int k = 0; k < 3; ++k) {
        int red = 0, blue = 0, grey = 0;
        for (int i = 4 * k; i < 4 * k + 4; ++i) {
            const float *c = sad[i].vertices[0].color;
            red += c[0] > 0.65f && c[2] < 0.05f;
            blue += c[2] > 0.65f && c[0] < 0.05f;
            grey += std::fabs(c[0] - 0.3f) < 0.01f && std::fabs(c[2] - 0.3f) < 0.01f;
        }
        EXPECT_EQ(red, 1);
        EXPECT_EQ(blue, 1);
        EXPECT_EQ(grey, 2);
    }
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[1], 0.2f);
}
