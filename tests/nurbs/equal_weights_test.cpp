#include "nurbs/equal_weights.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs_test_support.h"

using nurbs_test::dist3;

namespace {

Vector y4(double a, double b, double c, double d) {
    Vector y(4);
    y[0] = a;
    y[1] = b;
    y[2] = c;
    y[3] = d;
    return y;
}

// A rational cubic with three spans on [0, 1].
NurbsSurf *makeRationalCubic() {
    return nurbs_test::makeCurve({0, 0, 0, 0, 0.3, 0.7, 1, 1, 1, 1}, 3,
                                 {Vector(0, 0, 0), Vector(1, 2, 0), Vector(2, 3, 1), Vector(4, 2, 1), Vector(5, 0, 2),
                                  Vector(6, 1, 1)},
                                 {1.0, 1.7, 0.8, 2.5, 1.2, 0.9});
}

double objectiveAt(CMakeEqualW &problem, const Vector &y, int mode = 0) {
    Vector x(y), g(4), d(4);
    return problem.evaluate(mode, g, x, 0.0, d);
}

}  // namespace

// The terms of the objective: equal weights, determinant and range length.
TEST(EqualWeightsTest, ObjectiveTerms) {
    std::unique_ptr<NurbsSurf> curve(makeRationalCubic());
    CMakeEqualW problem;
    problem.surface = curve.get();
    problem.t0 = 0.0;
    problem.t1 = 1.0;
    problem.a = 1;
    problem.b = 3;
    problem.wa = 2.0;
    problem.wb = 2.0;

    const struct {
        const char *name;
        Vector y;
        double expected;
    } cases[] = {
        {"identity", y4(1, 0, 0, 1), 0.0},
        {"det 0.25", y4(0.5, 0, 0, 0.5), 3.125},
        {"range shrunk to exactly L/1000", y4(1, 0, 0, 1000), 0.0},
        {"range reversed", y4(-1, 0, 0, 1), (100.0 + 1000.0 * 1.001 * 1.001) / 2.0},
        {"range stretched beyond 1000 L", y4(2000, 0, 0, 1), 1e6 / 2.0},
        {"offset map", y4(1, 5, 0, 1), 0.0},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(objectiveAt(problem, c.y), c.expected, 1e-9 * (1.0 + c.expected)) << c.name;

    // unequal weights under the identity: 10000 (2 - 3)^2 / 2
    problem.wb = 3.0;
    EXPECT_NEAR(objectiveAt(problem, y4(1, 0, 0, 1)), 5000.0, 1e-9);
}

// A gradient request is only reported; the value is that of mode 0.
TEST(EqualWeightsTest, GradientRequestPrintsOnce) {
    std::unique_ptr<NurbsSurf> curve(makeRationalCubic());
    CMakeEqualW problem;
    problem.surface = curve.get();
    problem.a = 0;
    problem.b = 2;
    problem.wa = 1.0;
    problem.wb = 0.8;
    const Vector y = y4(1.2, 0.1, 0.3, 0.9);
    Vector x(y), g(4), d(4);
    g.fill(7.0);
    const double value0 = problem.evaluate(0, g, x, 0.0, d);
    testing::internal::CaptureStdout();
    const double value1 = problem.evaluate(1, g, x, 0.0, d);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "i do not expect d to be > 0.\n");
    EXPECT_EQ(value1, value0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(g[i], 7.0);
}

// The weight factors keep the shape under any Moebius map of the knots: the new
// curve at mu(t) is the old one at t.
TEST(EqualWeightsTest, MoebiusWeightsKeepTheShape) {
    const Vector maps[] = {y4(2, 1, 1, 3), y4(1, 0, 0.5, 1), y4(3, -1, -0.4, 2)};
    for (const Vector &y : maps) {
        std::unique_ptr<NurbsSurf> original(makeRationalCubic());
        std::unique_ptr<NurbsSurf> mapped(makeRationalCubic());
        for (int i = 0; i < mapped->nuCtrlPts(); ++i) {
            double w = 0.0;
            original->pointAndWeight(i, 0, w);
            mapped->setWeight(i, mobiusWeight(w, y, i, original->uKnots));
        }
        mapped->uKnots->applyMobius(y);
        mapped->rational = true;
        for (int k = 0; k <= 20; ++k) {
            const double t = k / 20.0;
            EXPECT_LT(dist3(mapped->evalPoint(mobiusMap(t, y), 0.0), original->evalPoint(t, 0.0)), 1e-12)
                << y[0] << " " << t;
        }
    }
}

namespace {

// Bit-level copy of a net and its u knots, to see that nothing changed.
struct Snapshot {
    std::vector<double> net, knotValues;
    explicit Snapshot(const NurbsSurf &s) {
        for (int k = 0; k < s.nuCtrlPts() * s.nvCtrlPts(); ++k)
            for (int c = 0; c < 4; ++c)
                net.push_back(s.controlNet[k][c]);
        for (int i = 0; i < s.uKnots->n + s.uKnots->p + 2; ++i)
            knotValues.push_back(s.uKnots->value(i));
    }
    bool operator==(const Snapshot &o) const { return net == o.net && knotValues == o.knotValues; }
};

double weightOf(const NurbsSurf &s, int i, int j = 0) { return s.controlNet[i + j * s.nuCtrlPts()][3]; }

// The Moebius map through three (old knot, new knot) pairs, y3 = 1.
Vector mapThrough(const double *t, const double *s) {
    // y0 t + y1 - y2 t s = s for the three pairs (Cramer's rule)
    double A[3][3], b[3];
    for (int r = 0; r < 3; ++r) {
        A[r][0] = t[r];
        A[r][1] = 1.0;
        A[r][2] = -t[r] * s[r];
        b[r] = s[r];
    }
    auto det3 = [](double M[3][3]) {
        return M[0][0] * (M[1][1] * M[2][2] - M[1][2] * M[2][1]) - M[0][1] * (M[1][0] * M[2][2] - M[1][2] * M[2][0]) +
               M[0][2] * (M[1][0] * M[2][1] - M[1][1] * M[2][0]);
    };
    const double D = det3(A);
    Vector y(4);
    for (int c = 0; c < 3; ++c) {
        double M[3][3];
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                M[r][k] = k == c ? b[r] : A[r][k];
        y[c] = det3(M) / D;
    }
    y[3] = 1.0;
    return y;
}

}  // namespace

TEST(EqualWeightsTest, AlmostEqualWeightsChangeNothing) {
    std::unique_ptr<NurbsSurf> curve(makeRationalCubic());
    curve->setWeight(3, weightOf(*curve, 1) + 5e-9);
    const Snapshot before(*curve);
    EXPECT_TRUE(curve->makeEqualWeights(1, 3));
    EXPECT_TRUE(Snapshot(*curve) == before);
}

// One Bezier piece: the weights 1, 2, 4 become 1, 1, 1 (indices taken modulo the
// count), the control points and the curve's shape stay.
TEST(EqualWeightsTest, BezierWeightsInClosedForm) {
    const std::vector<Vector> points = {Vector(0, 0, 0), Vector(1, 2, 0), Vector(3, 1, 1)};
    std::unique_ptr<NurbsSurf> original(nurbs_test::makeCurve({0, 0, 0, 1, 1, 1}, 2, points, {1, 2, 4}));
    std::unique_ptr<NurbsSurf> curve(nurbs_test::makeCurve({0, 0, 0, 1, 1, 1}, 2, points, {1, 2, 4}));
    EXPECT_TRUE(curve->makeEqualWeights(-3, 5));  // u indices 0 and 2
    for (int i = 0; i < 3; ++i) {
        double w = 0.0;
        const Vector P = curve->pointAndWeight(i, 0, w);
        EXPECT_NEAR(w, 1.0, 1e-15) << i;
        EXPECT_LT(dist3(P, points[i]), 1e-15) << i;
    }
    // same curve, new parametrisation: with r = 1/2 the new point at s is the old
    // one at r s / (1 - s + r s)
    for (int k = 0; k <= 10; ++k) {
        const double s = k / 10.0, t = 0.5 * s / (1.0 - s + 0.5 * s);
        EXPECT_LT(dist3(curve->evalPoint(s, 0.0), original->evalPoint(t, 0.0)), 1e-14) << k;
    }
}

// Several spans: the search either equalises the two weights, keeping the shape at
// the mapped parameters, or gives up with the curve untouched.
TEST(EqualWeightsTest, MultiSpanCurveEqualisesOrStaysUntouched) {
    int equalised = 0;
    const int pairs[][2] = {{1, 3}, {0, 2}, {2, 5}, {1, 4}};
    for (const auto &pair : pairs) {
        std::unique_ptr<NurbsSurf> original(makeRationalCubic());
        std::unique_ptr<NurbsSurf> curve(makeRationalCubic());
        const Snapshot before(*curve);
        testing::internal::CaptureStdout();
        const bool ok = curve->makeEqualWeights(pair[0], pair[1]);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        if (!ok) {
            EXPECT_TRUE(Snapshot(*curve) == before) << pair[0] << " " << pair[1];
            continue;
        }
        ++equalised;
        // accepted below an objective of 1e-12: 10000 (wa - wb)^2 / 2 < 1e-12
        EXPECT_NEAR(weightOf(*curve, pair[0]), weightOf(*curve, pair[1]), std::sqrt(2e-16));
        const double t[3] = {original->uKnots->value(3), original->uKnots->value(4), original->uKnots->value(6)};
        const double s[3] = {curve->uKnots->value(3), curve->uKnots->value(4), curve->uKnots->value(6)};
        const Vector y = mapThrough(t, s);
        EXPECT_NEAR(mobiusMap(original->uKnots->value(5), y), curve->uKnots->value(5), 1e-9);
        for (int k = 0; k <= 40; ++k) {
            const double u = k / 40.0;
            EXPECT_LT(dist3(curve->evalPoint(mobiusMap(u, y), 0.0), original->evalPoint(u, 0.0)), 1e-9)
                << pair[0] << " " << pair[1] << " " << u;
        }
    }
    EXPECT_GE(equalised, 1);
}

// On a surface the factor of u index j scales the weights of the whole column j,
// so every row keeps its shape.
TEST(EqualWeightsTest, MultiSpanSurfaceKeepsEveryRow) {
    const std::vector<double> uk = {0, 0, 0, 0, 0.3, 0.7, 1, 1, 1, 1}, vk = {0, 0, 0, 1, 1, 1};
    auto build = [&]() {
        NurbsSurf *s = nurbs_test::makeRandomSurface(uk, 3, vk, 2, 17, 0.7, 1.6);
        return s;
    };
    std::unique_ptr<NurbsSurf> original(build());
    std::unique_ptr<NurbsSurf> surface(build());
    int a = -1, b = -1;
    for (int i = 0; i < 6 && a < 0; ++i)
        for (int k = i + 1; k < 6 && a < 0; ++k) {
            std::unique_ptr<NurbsSurf> trial(build());
            if (trial->makeEqualWeights(i, k)) {
                a = i;
                b = k;
            }
        }
    ASSERT_GE(a, 0) << "no pair could be equalised";
    ASSERT_TRUE(surface->makeEqualWeights(a, b));
    EXPECT_NEAR(weightOf(*surface, a), weightOf(*surface, b), std::sqrt(2e-16));
    const double t[3] = {original->uKnots->value(3), original->uKnots->value(4), original->uKnots->value(6)};
    const double s[3] = {surface->uKnots->value(3), surface->uKnots->value(4), surface->uKnots->value(6)};
    const Vector y = mapThrough(t, s);
    for (int j = 0; j <= 8; ++j)
        for (int k = 0; k <= 20; ++k) {
            const double u = k / 20.0, v = j / 8.0;
            EXPECT_LT(dist3(surface->evalPoint(mobiusMap(u, y), v), original->evalPoint(u, v)), 1e-9) << u << " " << v;
        }
}
