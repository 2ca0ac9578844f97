// Knot placement by quadratic programming.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../support/capture_output.h"
#include "nurbs/knot_placement.h"
#include "nurbs/knots.h"

namespace {

CMessPunktArray pointsAt(const std::vector<double> &u) {
    CMessPunktArray points;
    for (double t : u) points.append(MessPunkt(Vector(t, 0.0, 0.0), Vector(t, 0.0)));
    return points;
}

struct Placed {
    std::unique_ptr<knots> K;
    std::string out;
};

Placed place(const std::vector<double> &u, int p, double gap) {
    CMessPunktArray points = pointsAt(u);
    Placed r;
    knots *K = nullptr;
    r.out = testsupport::captureStdout([&] { K = placeKnotsQP(points, p, gap); });
    r.K.reset(K);
    return r;
}

}  // namespace

TEST(PlaceKnotsQP, Cases) {
    {
        // u_i = i / n with p = 1: the interior knots are the parameters themselves.
        const Placed r = place({0, 0.2, 0.4, 0.6, 0.8, 1.0}, 1, 0.05);
        ASSERT_NE(r.K, nullptr);
        EXPECT_EQ(r.K->uniformity, knots::NonUniform);
        EXPECT_EQ(r.K->n, 5);
        for (int k = 2; k <= 5; ++k) EXPECT_NEAR(r.K->value(k), 0.2 * (k - 1), 1e-9) << k;
        EXPECT_NE(r.out.find("x after qp=Optimization=\n["), std::string::npos) << r.out;
    }
    {
        // N = p + 1: the clamped Bezier vector over [0, 1].
        const Placed r = place({0, 0.3, 0.7, 1.0}, 3, 0.01);
        ASSERT_NE(r.K, nullptr);
        EXPECT_EQ(r.K->n, 3);
        for (int k = 0; k <= 3; ++k) EXPECT_EQ(r.K->value(k), 0.0);
        for (int k = 4; k <= 7; ++k) EXPECT_EQ(r.K->value(k), 1.0);
    }
    {
        // Parameters on [2, 5] are mapped onto [0, 1]: a sorted vector on [0, 1].
        const Placed r = place({2.0, 2.4, 3.0, 3.3, 3.9, 4.4, 5.0}, 3, 0.01);
        ASSERT_NE(r.K, nullptr);
        EXPECT_EQ(r.K->value(0), 0.0);
        EXPECT_EQ(r.K->value(r.K->n + r.K->p + 1), 1.0);
        for (int k = 1; k <= r.K->n + r.K->p + 1; ++k) EXPECT_LE(r.K->value(k - 1), r.K->value(k)) << k;
        EXPECT_GT(r.K->value(4), 0.0);
        EXPECT_LT(r.K->value(6), 1.0);
    }
    {
        // Degree 0: the uniform vector (N - 1, 0) at once, with the fallback line.
        const Placed r = place({0.0, 0.5, 1.0}, 0, 0.01);
        ASSERT_NE(r.K, nullptr);
        EXPECT_EQ(r.K->uniformity, knots::Uniform);
        EXPECT_EQ(r.out.rfind("no feasible solution found, returning uniform-knot-vector.\n", 0), 0u);
        EXPECT_EQ(r.out.find("x after qp"), std::string::npos);
        EXPECT_TRUE(r.K->isHealthy);
        EXPECT_EQ(r.K->n, 2);
    }
    for (const auto &c : std::vector<std::pair<std::vector<double>, int>>{{{0.0, 0.5, 1.0}, 3}, {{}, 1}, {{0.0}, 1}, {{0.0, 1.0}, -1}}) {
        // Fewer than p + 1 points (or a negative degree): no knot vector of that degree
        // exists; null and one line, not an unhealthy vector.
        const Placed r = place(c.first, c.second, 0.01);
        EXPECT_EQ(r.K, nullptr) << c.first.size() << " " << c.second;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
        EXPECT_EQ(r.out.find("knot-vector rejected"), std::string::npos) << r.out;
    }
    {
        // A gap no interior knot can keep: the feasibility phase fails, the uniform vector
        // comes back with the rows it could not satisfy.
        const Placed r = place({0, 0.1, 0.2, 0.3, 0.4, 0.5, 1.0}, 2, 0.5);
        ASSERT_NE(r.K, nullptr);
        EXPECT_EQ(r.K->uniformity, knots::Uniform);
        EXPECT_NE(r.out.find("no feasible solution found, returning uniform-knot-vector.\ninfeasibilitys=MaxCard="),
                  std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find(" members=("), std::string::npos);
    }
}
