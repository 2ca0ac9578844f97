/*
 * Checks small geometry helpers against hand-worked values. These are the closest points of two 3D
 * lines, the squared distance from a point to a segment with its projection parameter,
 * interpolation and index helpers, a product with a transposed matrix, and a transform built from
 * a translation and angles. expectVec first requires the exact component count, then compares each
 * component within a tolerance.
 */
#include "numerics/geometry_solvers.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/numerics/vector_helpers.h"

namespace {
using numtest::vec;
void expectVec(const Vector &v, std::initializer_list<double> expected, double tol) {
    // ASSERT here ends only this helper, so it stops reading past a shorter vector.
    ASSERT_EQ(v.n, int(expected.size()));
    int i = 0;
    for (double x : expected) EXPECT_NEAR(v[i++], x, tol) << "component " << i - 1;
}
}  // namespace

TEST(ClosestPointsOfLines, IntersectingSkewAndParallel) {
    double s, t, gap;
    Vector point(3);
    // The first line runs along x and the second along y through (2,-1,0); they meet at (2,0,0),
    // two units along the first line, so s is 2 and gap is 0.
    closestPointsOfLines(CLine(vec({0, 0, 0}), vec({1, 0, 0})), CLine(vec({2, -1, 0}), vec({0, 1, 0})), &s, &t, point,
                         &gap);
    EXPECT_NEAR(gap, 0.0, 1e-15);
    EXPECT_NEAR(s, 2.0, 1e-15);
    EXPECT_NEAR(t, -1.0, 1e-15);
    expectVec(point, {2, 0, 0}, 1e-15);

    // Skew lines one unit apart in z: the reported point is the midpoint (0,0,0.5) between the
    // closest points (0,0,0) and (0,0,1).
    closestPointsOfLines(CLine(vec({0, 0, 0}), vec({1, 0, 0})), CLine(vec({0, 0, 1}), vec({0, 1, 0})), &s, &t, point,
                         &gap);
    EXPECT_NEAR(gap, 1.0, 1e-15);
    expectVec(point, {0, 0, 0.5}, 1e-15);

    // Parallel lines, here with opposite directions: s, t and gap become 1e20, and the point is
    // the midpoint of the two origins, (0,1,0).
    closestPointsOfLines(CLine(vec({0, 0, 0}), vec({1, 0, 0})), CLine(vec({0, 2, 0}), vec({-1, 0, 0})), &s, &t, point,
                         &gap);
    EXPECT_EQ(s, 1e20);
    EXPECT_EQ(t, 1e20);
    EXPECT_EQ(gap, 1e20);
    expectVec(point, {0, 1, 0}, 0.0);

    // oblique lines crossing at (1, 1, 1)
    closestPointsOfLines(CLine(vec({0, 0, 0}), vec({1, 1, 1})), CLine(vec({1, 1, 0}), vec({0, 0, 1})), &s, &t, point,
                         &gap);
    EXPECT_NEAR(gap, 0.0, 1e-15);
    // s is measured along the normalised direction, so reaching (1,1,1) from the origin takes sqrt
    // 3.
    EXPECT_NEAR(s, std::sqrt(3.0), 1e-14);
    EXPECT_NEAR(t, -1.0, 1e-14);
    expectVec(point, {1, 1, 1}, 1e-14);
}

// Each case gives the raw projection parameter of c on ab, unclamped, and the squared distance to
// the nearest point of the segment. For example, (3,1) projects at 1.5, beyond b, so the distance
// is measured to (2,0): 1 + 1 = 2. When a equals b, raw is -1 and the distance is measured to a: 9
// + 16 = 25.
TEST(BlendFactor, SquaredDistanceToASegment) {
    struct Case {
        double a[2], b[2], c[2];
        double raw, result;
    } cases[] = {
        {{0, 0}, {2, 0}, {1, 1}, 0.5, 1.0},
        {{0, 0}, {2, 0}, {3, 1}, 1.5, 2.0},
        {{0, 0}, {2, 0}, {-1, 0}, -0.5, 1.0},
        {{1, 1}, {1, 1}, {4, 5}, -1.0, 25.0},
    };
    for (const Case &c : cases) {
        double raw = 99;
        EXPECT_DOUBLE_EQ(blendFactor(c.a, c.b, c.c, 2, &raw), c.result);
        EXPECT_DOUBLE_EQ(raw, c.raw);
        EXPECT_DOUBLE_EQ(blendFactor(c.a, c.b, c.c, 2, nullptr), c.result);
    }
    // Float overload in 3D: c projects halfway up the z axis at (0,0,2), which is 3 away.
    const float a[3] = {0, 0, 0}, b[3] = {0, 0, 4}, c[3] = {3, 0, 2};
    double raw;
    EXPECT_DOUBLE_EQ(blendFactor(a, b, c, 3, &raw), 9.0);
    EXPECT_DOUBLE_EQ(raw, 0.5);
}

TEST(SmallSolvers, InterpolationAndIndexHelpers) {
    const double p = 1, q = 3;
    // lerpByIndex moves i/(n-1) of the way from p to q: i=1 of 3 gives 2; with n=1 it gives p.
    EXPECT_EQ(lerpByIndex(&p, &q, 0, 3), 1.0);
    EXPECT_EQ(lerpByIndex(&p, &q, 2, 3), 3.0);
    EXPECT_EQ(lerpByIndex(&p, &q, 1, 3), 2.0);
    EXPECT_EQ(lerpByIndex(&p, &q, 0, 1), 1.0);

    struct Cyc {
        int a, n, r;
    } cyc[] = {{-1, 5, 4}, {7, 5, 2}, {3, 0, 0}, {5, 1, 0}, {-10, 5, 0}, {-11, 5, 4}, {4, 5, 4}};
    for (const Cyc &c : cyc) EXPECT_EQ(cyclicIndex(c.a, c.n), c.r) << c.a << " mod " << c.n;
    EXPECT_EQ(clampIndex(5, 0, 5), 4);
    EXPECT_EQ(clampIndex(-2, 0, 5), 0);
    EXPECT_EQ(clampIndex(3, 0, 5), 3);

    // On a tie of absolute values the first index wins; an empty vector gives 0.
    EXPECT_EQ(indexOfMaxAbs(vec({1, -3, 3})), 1);
    EXPECT_EQ(indexOfMaxAbs(Vector()), 0);

    Vector r(2);
    // Only the two components that the result holds are written, and the count written is
    // returned.
    EXPECT_EQ(subtractArrays(vec({5, 6, 7}), vec({1, 2, 3}), r), 2);
    expectVec(r, {4, 4}, 0);
}

TEST(SmallSolvers, TransposedDenseProduct) {
    CMatrix a(2, 3);
    a.at(0, 0) = 1;
    a.at(0, 1) = 2;
    a.at(0, 2) = 3;
    a.at(1, 0) = 4;
    a.at(1, 1) = 5;
    a.at(1, 2) = 6;
    Vector result(7);
    // Computes the transpose of a times x: (1,-1) combines rows (1,2,3) and (4,5,6) into
    // (-3,-3,-3). The result shrinks from 7 to 3 components, and the same object is returned.
    EXPECT_EQ(&multiplyTransposedDense(result, vec({1, -1}), a), &result);
    expectVec(result, {-3, -3, -3}, 0);
}

TEST(Transform, TranslationAndRotationFromAngles) {
    CTransform t;
    t.setTranslation(vec({1, 2, 3}));
    Vector r;
    t.transformPoint(r, vec({1, 1, 1}));
    expectVec(r, {2, 3, 4}, 0);

    // Angles are in degrees. Setting the rotation leaves column 3, the translation (1,2,3),
    // untouched.
    t.rotationFromAngles(vec({90, 0, 0}));
    const double expected[3][3] = {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(t.m[i][j], expected[i][j], 1e-15);
        EXPECT_EQ(t.m[i][3], i + 1.0);
    }
    // Rx Ry Rz applied to a point: z-rotation first
    t.rotationFromAngles(vec({0, 90, 90}));
    t.setTranslation(vec({0, 0, 0}));
    // The z rotation turns (1,0,0) into (0,1,0); the y rotation that follows leaves the y axis
    // fixed.
    t.transformPoint(r, vec({1, 0, 0}));
    expectVec(r, {0, 1, 0}, 1e-15);
}
