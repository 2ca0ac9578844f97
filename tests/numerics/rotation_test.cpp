/*
 * Checks rotation matrices built from two directions or from an axis and an angle, by comparing
 * axis, angle and images of vectors. It also checks the colour conversions between HLS and RGB,
 * and the blend and cube variants. The last tests cover the quadratic root solver and the
 * minimum-component helper. Each test builds its own values, so the tests are independent.
 */
#include "numerics/rotation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/numerics/vector_helpers.h"

namespace {
using numtest::vec;
// Compares the first expected.size() components. i has already advanced inside the check, so i - 1
// names the component just compared.
void expectComponents(const Vector &v, std::initializer_list<double> expected, double tol) {
    int i = 0;
    for (double x : expected) EXPECT_NEAR(v[i++], x, tol) << "component " << i - 1;
}
const double pi = 3.141592653589793;
}  // namespace

TEST(Rotation, FromTwoDirections) {
    // Turning x onto y gives axis z and a quarter turn, stored as a Dense matrix.
    CRotation r(vec({1, 0, 0}), vec({0, 1, 0}));
    EXPECT_EQ(r.matrixType, Dense);
    expectComponents(r.axis, {0, 0, 1}, 1e-15);
    EXPECT_NEAR(r.angle, pi / 2, 1e-15);
    expectComponents(matrixTimesVector(r, vec({1, 0, 0})), {0, 1, 0}, 1e-15);
    expectComponents(r.getAxis(), {0, 0, 1}, 1e-15);

    CRotation back(vec({1, 0, 0}), vec({-1, 0, 0}));
    EXPECT_NEAR(back.angle, pi, 1e-15);
    expectComponents(back.axis, {0, 1, 0}, 1e-15);  // perpendicularTo((1, 0, 0), 0), normalised
    expectComponents(matrixTimesVector(back, vec({1, 0, 0})), {-1, 0, 0}, 1e-15);

    // Parallel inputs of different length give an angle of exactly 0 and the identity.
    CRotation same(vec({1, 2, 3}), vec({2, 4, 6}));
    EXPECT_EQ(same.angle, 0.0);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(same.at(i, j), i == j ? 1.0 : 0.0, 1e-15);

    // A zero from-vector still gives a quarter turn. at(0,0) equals cos(pi/2) to 1e-30, which is
    // not exactly 0.
    CRotation zero(vec({0, 0, 0}), vec({1, 0, 0}));
    EXPECT_NEAR(zero.angle, pi / 2, 1e-15);
    EXPECT_NEAR(zero.at(0, 0), std::cos(pi / 2), 1e-30);
    EXPECT_EQ(zero.at(0, 1), 0.0);

    // a general pair: R from is parallel to to
    Vector from = vec({1, 2, -1}), to = vec({-3, 0.5, 2});
    // The image of from must point along to, within 1e-14 in the cosine, and keep the length of
    // from.
    CRotation g(from, to);
    Vector rf = matrixTimesVector(g, from);
    EXPECT_NEAR(cosAngle(rf, to), 1.0, 1e-14);
    EXPECT_NEAR(norm(rf), norm(from), 1e-14);
}

TEST(Rotation, AxisAndAngle) {
    // The axis length 2 is normalised exactly to 1, and the sine of pi/2 comes out exactly 1.
    CRotation r(vec({0, 0, 2}), pi / 2);
    expectComponents(r.axis, {0, 0, 1}, 0);
    EXPECT_NEAR(r.cosine, 0.0, 1e-15);
    EXPECT_EQ(r.sine, 1.0);
    expectComponents(matrixTimesVector(r, vec({1, 0, 0})), {0, 1, 0}, 1e-15);  // right-hand rule
    // axisRotationMatrix rebuilds r in place. A third of a turn about (1,1,1) maps x to y and z to
    // x.
    r.axisRotationMatrix(vec({1, 1, 1}), 2 * pi / 3);
    expectComponents(matrixTimesVector(r, vec({1, 0, 0})), {0, 1, 0}, 1e-15);
    expectComponents(matrixTimesVector(r, vec({0, 0, 1})), {1, 0, 0}, 1e-15);
}

// Reference values of the HSL colour model of CSS Color 3 (hsl(h, s%, l%)).
TEST(Colour, HlsAndRgbAgainstReferenceValues) {
    // h is in degrees and s, l lie in [0, 1]. Note that hlsToRgb takes l before h and s.
    struct Case {
        double h, s, l;
        double r, g, b;
    } cases[] = {
        {0, 1, 0.5, 1, 0, 0},      {120, 1, 0.5, 0, 1, 0},      {240, 1, 0.5, 0, 0, 1},
        {60, 1, 0.5, 1, 1, 0},     {180, 1, 0.5, 0, 1, 1},      {300, 1, 0.5, 1, 0, 1},
        {0, 1, 0.25, 0.5, 0, 0},   {0, 1, 0.75, 1, 0.5, 0.5},   {120, 1, 0.25, 0, 0.5, 0},
        {0, 0, 1, 1, 1, 1},        {77, 0, 0.3, 0.3, 0.3, 0.3}, {30, 1, 0.5, 1, 0.5, 0},
        {210, 0.5, 0.5, 0.25, 0.5, 0.75},
    };
    for (const Case &c : cases) {
        double r, g, b;
        hlsToRgb(c.l, c.h, c.s, &r, &g, &b);
        EXPECT_NEAR(r, c.r, 1e-12) << "hsl(" << c.h << "," << c.s << "," << c.l << ")";
        EXPECT_NEAR(g, c.g, 1e-12) << "hsl(" << c.h << "," << c.s << "," << c.l << ")";
        EXPECT_NEAR(b, c.b, 1e-12) << "hsl(" << c.h << "," << c.s << "," << c.l << ")";
        double l, h, s;
        rgbToHls(c.r, c.g, c.b, &l, &h, &s);
        EXPECT_NEAR(l, c.l, 1e-12);
        EXPECT_NEAR(s, c.s, 1e-12);
        // The hue is compared only for chromatic colours; grey, black and white have no defined
        // hue.
        if (c.s > 0 && c.l > 0 && c.l < 1) {
            EXPECT_NEAR(h, c.h, 1e-10);
        }
    }
    double l, h, s;
    rgbToHls(0, 0, 1, &l, &h, &s);
    EXPECT_EQ(h, 240.0);
    rgbToHls(0.2, 0.2, 0.2, &l, &h, &s);
    EXPECT_EQ(l, 0.2);
    EXPECT_EQ(h, 0.0);
    EXPECT_EQ(s, 0.0);
    rgbToHls(1, 0, 0.5, &l, &h, &s);  // a negative hue fraction wraps into [0, 360)
    EXPECT_NEAR(h, 330.0, 1e-12);

    // The third argument wraps with period 1, so -0.9 acts as 0.1. At 0.5 the result is the second
    // argument, and at 0.9 it is the first.
    EXPECT_DOUBLE_EQ(hlsValue(0, 1, -0.9), hlsValue(0, 1, 0.1));
    EXPECT_DOUBLE_EQ(hlsValue(0, 1, 0.5), 1.0);
    EXPECT_DOUBLE_EQ(hlsValue(0, 1, 0.9), 0.0);
}

TEST(Colour, BlendAndCubeModels) {
    double r, g, b;
    // Lightness 0.5, hue 60 and full saturation give yellow.
    hlsToRgbBlend(0.5, 60, 1, &r, &g, &b);
    EXPECT_DOUBLE_EQ(r, 1);
    EXPECT_DOUBLE_EQ(g, 1);
    EXPECT_DOUBLE_EQ(b, 0);
    hlsToRgbBlend(0.75, 0, 1, &r, &g, &b);
    EXPECT_DOUBLE_EQ(r, 1);
    EXPECT_DOUBLE_EQ(g, 0.5);
    EXPECT_DOUBLE_EQ(b, 0.5);
    // A hue beyond 360 still yields r = 1 and g = 0; b is not checked.
    hlsToRgbBlend(0.5, 400, 1, &r, &g, &b);
    EXPECT_DOUBLE_EQ(r, 1);
    EXPECT_DOUBLE_EQ(g, 0);
    hlsToRgbBlend(0.4, 200, 0, &r, &g, &b);  // no saturation: grey
    EXPECT_DOUBLE_EQ(b, 0.4);
    hlsToRgbBlend(0.25, 240, 1, &r, &g, &b);
    EXPECT_DOUBLE_EQ(b, 0.5);
    EXPECT_DOUBLE_EQ(r, 0);

    // The red direction from the grey centre, turned about the grey diagonal.
    hlsToRgbCube(0.5, 0, 1, &r, &g, &b);
    EXPECT_NEAR(r, 1, 1e-12);
    EXPECT_NEAR(g, 0, 1e-12);
    EXPECT_NEAR(b, 0, 1e-12);
    hlsToRgbCube(0.5, 120, 1, &r, &g, &b);
    EXPECT_NEAR(r, 0, 1e-12);
    EXPECT_NEAR(g, 1, 1e-12);
    EXPECT_NEAR(b, 0, 1e-12);
    // Half saturation moves the red direction halfway back towards grey: 0.75 and 0.25.
    hlsToRgbCube(0.5, 0, 0.5, &r, &g, &b);
    EXPECT_NEAR(r, 0.75, 1e-12);
    EXPECT_NEAR(g, 0.25, 1e-12);
    hlsToRgbCube(0.3, 77, 0, &r, &g, &b);
    EXPECT_DOUBLE_EQ(r, 0.3);
    EXPECT_DOUBLE_EQ(b, 0.3);
}

TEST(Roots, SolveQuadratic) {
    double x1 = 7, x2 = 7;
    // The larger root comes first.
    EXPECT_EQ(solveQuadratic(1, -3, 2, &x1, &x2), 2);
    EXPECT_EQ(x1, 2.0);
    EXPECT_EQ(x2, 1.0);
    // A double root is counted once and written to both outputs.
    EXPECT_EQ(solveQuadratic(1, 2, 1, &x1, &x2), 1);
    EXPECT_EQ(x1, -1.0);
    EXPECT_EQ(x2, -1.0);
    x1 = x2 = 7;
    // With no real root the count is 0 and the outputs are left untouched.
    EXPECT_EQ(solveQuadratic(1, 0, 1, &x1, &x2), 0);
    EXPECT_EQ(x1, 7.0);
    EXPECT_EQ(solveQuadratic(1, 0, 0, &x1, &x2), 2);  // double root at 0 with b = 0 counts twice
    EXPECT_EQ(x1, 0.0);
    EXPECT_EQ(solveQuadratic(0, 2, -4, &x1, &x2), 2);  // a = 0 divides by 1e-300
    EXPECT_TRUE(std::isfinite(x1));
}

TEST(Roots, MinComponent) {
    int index = -1;
    // The minimum 1 occurs at indices 1 and 2; the first is reported.
    EXPECT_EQ(minComponent(vec({3, 1, 1}), &index), 1.0);
    EXPECT_EQ(index, 1);
    // A null index pointer is accepted, and a one-component vector returns its only entry.
    EXPECT_EQ(minComponent(vec({-2}), nullptr), -2.0);
}
