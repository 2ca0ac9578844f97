// Curve and surface differential quantities and arc length of NurbsSurf.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "nurbs/nurbs_surf.h"
#include "nurbs_test_support.h"

using namespace nurbs_test;

namespace {

// A rational biquadratic patch of the sphere of radius R about the origin: the
// quarter meridian from the equator towards the pole (stopping short of it),
// revolved through a quarter turn.
NurbsSurf *northernSpherePatch(double R) {
    const double h = std::sqrt(0.5);
    const std::vector<double> b = {0, 0, 0, 1, 1, 1};
    const knots k = makeKnots(b, 2);
    NurbsSurf *s = new NurbsSurf(&k, &k);
    // Meridian arc from latitude 0 to 60 degrees: control points and weights.
    const double a = M_PI / 3.0;
    const double wm = std::cos(a / 2.0);
    const double rx[3] = {R, R, R * std::cos(a)}, rz[3] = {0.0, R * std::tan(a / 2.0), R * std::sin(a)};
    const double mw[3] = {1.0, wm, 1.0};
    const double cx[3] = {1, 1, 0}, cy[3] = {0, 1, 1}, cw[3] = {1.0, h, 1.0};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            s->setControlPointWeighted(i, j, Vector(rx[i] * cx[j], rx[i] * cy[j], rz[i]), mw[i] * cw[j]);
    return s;
}

// Legendre P_n and its derivative at x.
void legendre(int n, double x, double &p, double &dp) {
    double p0 = 1.0, p1 = x;
    for (int k = 2; k <= n; ++k) {
        const double p2 = ((2 * k - 1) * x * p1 - (k - 1) * p0) / k;
        p0 = p1;
        p1 = p2;
    }
    p = p1;
    dp = n * (x * p1 - p0) / (x * x - 1.0);
}

}  // namespace

TEST(NurbsCurvature, SpherePlaneAndCurve) {
    std::unique_ptr<NurbsSurf> sphere(northernSpherePatch(3.0));
    ASSERT_LT(std::fabs(len(sphere->evalPoint(0.4, 0.7)) - 3.0), 1e-12);
    for (double u : {0.2, 0.5, 0.9})
        for (double v : {0.1, 0.6}) {
            double k1 = 0, k2 = 0;
            Vector n;
            ASSERT_TRUE(sphere->principalCurvatures(u, v, k1, k2, n));
            EXPECT_NEAR(std::fabs(k1), 1.0 / 3.0, 1e-7);
            EXPECT_NEAR(k1, k2, 1e-7);
            EXPECT_NEAR(std::fabs(dotProduct(n, normalizedVector(sphere->evalPoint(u, v)))), 1.0, 1e-12);
        }

    const std::vector<double> b = {0, 0, 1, 1};
    const knots k = makeKnots(b, 1);
    NurbsSurf plane(&k, &k);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) plane.setControlPoint(i, j, Vector(i, j, 0.0));
    double k1 = 1, k2 = 1;
    Vector n;
    EXPECT_TRUE(plane.principalCurvatures(0.3, 0.6, k1, k2, n));
    EXPECT_EQ(k1, 0.0);
    EXPECT_EQ(k2, 0.0);
    EXPECT_TRUE(nearlyEqual(n, Vector(0, 0, 1)));
    EXPECT_TRUE(nearlyEqual(plane.unitNormalAt(0.3, 0.6), Vector(0, 0, 1)));

    std::unique_ptr<NurbsSurf> circle(makeCircle(1.0));
    k1 = k2 = 7.0;
    EXPECT_FALSE(circle->principalCurvatures(0.3, 0.0, k1, k2, n));
    EXPECT_EQ(k1, 7.0);
    EXPECT_EQ(sphere->curvature(0.3), 0.0);  // curvature of a surface is 0
}

TEST(NurbsCurvature, TangentAndCurvatureAtKnots) {
    // Cubic with a C0 knot at 0.5: the unit tangent there bisects the two sides.
    std::unique_ptr<NurbsSurf> c0(makeCurve({0, 0, 0, 0, 0.5, 0.5, 0.5, 1, 1, 1, 1}, 3,
                                            {Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 0, 0), Vector(3, 0, 0),
                                             Vector(3, 1, 0), Vector(3, 2, 0), Vector(3, 3, 0)}));
    EXPECT_TRUE(nearlyEqual(c0->unitTangent(0.5), normalizedVector(Vector(1, 1, 0))));
    EXPECT_TRUE(nearlyEqual(c0->unitTangent(0.25), Vector(1, 0, 0)));
    // At the clamped ends no one-sided treatment takes place.
    EXPECT_TRUE(nearlyEqual(c0->unitTangent(0.0), Vector(1, 0, 0)));
    EXPECT_TRUE(nearlyEqual(c0->unitTangent(1.0), Vector(0, 1, 0)));
    EXPECT_TRUE(nearlyEqual(c0->leftUnitTangent(0.5), Vector(1, 0, 0)));
    EXPECT_TRUE(nearlyEqual(c0->rightUnitTangent(0.5), Vector(0, 1, 0)));

    // At a double knot of the quadratic circle the one-sided values are averaged.
    std::unique_ptr<NurbsSurf> circle(makeCircle(2.0));
    Vector dir;
    EXPECT_NEAR(circle->curvatureVector(0.25, &dir), 0.5, 1e-9);
    EXPECT_TRUE(nearlyEqual(dir, Vector(0, -1, 0)));
    std::unique_ptr<NurbsSurf> straight(makeCurve({0, 0, 0, 0, 1, 1, 1, 1}, 3,
                                                  {Vector(0, 0, 0), Vector(1, 1, 1), Vector(2, 2, 2), Vector(3, 3, 3)}));
    EXPECT_EQ(straight->curvatureVector(0.4, &dir), 0.0);
    EXPECT_EQ(len(dir), 0.0);

    // Mean of the two one-sided curvatures at a C1 knot of a cubic.
    std::unique_ptr<NurbsSurf> c1(makeCurve({0, 0, 0, 0, 0.5, 0.5, 1, 1, 1, 1}, 3,
                                            {Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 0.5, 0), Vector(3, 1, 0),
                                             Vector(4, 1.5, 0), Vector(5, 3, 0)}));
    OwnedTable left(c1->evalDerivatives(2, 0.5 - 1e-4, 0.0, nullptr), 3), right(c1->evalDerivatives(2, 0.5 + 1e-4, 0.0, nullptr), 3);
    const double kl = len(crossProduct(left.t[1][0], left.t[2][0])) / std::pow(len(left.t[1][0]), 3);
    const double kr = len(crossProduct(right.t[1][0], right.t[2][0])) / std::pow(len(right.t[1][0]), 3);
    ASSERT_GT(std::fabs(kl - kr), 1e-5);
    EXPECT_NEAR(c1->curvature(0.5), (kl + kr) / 2.0, 1e-12);
}

TEST(NurbsCurvature, PolylineEstimate) {
    // A regular polygon on a circle of radius 5: the turning angle per length is about 1/5.
    std::vector<Vector> ring;
    for (int i = 0; i < 25; ++i) {
        const double a = 2 * M_PI * i / 40.0;
        ring.push_back(Vector(5 * std::cos(a), 5 * std::sin(a), 0.0));
    }
    std::unique_ptr<NurbsSurf> arc(polyline(ring));
    Vector dir;
    EXPECT_NEAR(arc->curvature(12.0), 1.0 / 5.0, 0.01);
    EXPECT_NEAR(arc->polylineCurvature(12.0, &dir), 1.0 / 5.0, 0.01);
    const Vector inward = normalizedVector(vectorDifference(Vector(0, 0, 0), ring[12]));
    EXPECT_GT(dotProduct(dir, inward), 0.99);
    // Near the start the window reaches the first point and the fit gets an extra
    // point in front; the estimate stays near.
    EXPECT_NEAR(arc->curvature(0.5), 1.0 / 5.0, 0.05);

    // A straight poly-line, and one whose legs are all too short.
    std::unique_ptr<NurbsSurf> line(polyline({Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 0, 0), Vector(3, 0, 0)}));
    EXPECT_EQ(line->curvature(1.5), 0.0);
    std::unique_ptr<NurbsSurf> tiny(polyline({Vector(0, 0, 0), Vector(1e-7, 0, 0), Vector(1e-7, 1e-7, 0), Vector(0, 1e-7, 0)}));
    EXPECT_EQ(tiny->polylineCurvature(1.5, &dir), 0.0);
    EXPECT_EQ(len(dir), 0.0);
    std::unique_ptr<NurbsSurf> two(polyline({Vector(0, 0, 0), Vector(1, 0, 0)}));
    EXPECT_EQ(two->polylineCurvature(0.5, &dir), 0.0);

    // A vertex turning by 90 degrees is left out of the angle fit but turns the direction.
    std::unique_ptr<NurbsSurf> corner(polyline({Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 0, 0), Vector(2, 1, 0), Vector(2, 2, 0)}));
    EXPECT_NEAR(corner->polylineCurvature(2.0, &dir), 0.0, 1e-12);
    EXPECT_TRUE(nearlyEqual(dir, normalizedVector(Vector(-1, 1, 0))));

    // Vertex curvature: 2 angle / (L1 + L2), clamped to the interior vertices.
    const double k = corner->polylineVertexCurvature(2, &dir);
    EXPECT_NEAR(k, 2 * (M_PI / 2) / 2.0, 1e-12);
    EXPECT_TRUE(nearlyEqual(dir, normalizedVector(Vector(-1, 1, 0))));
    EXPECT_EQ(corner->polylineVertexCurvature(0, &dir), corner->polylineVertexCurvature(1, &dir));
    EXPECT_EQ(corner->polylineVertexCurvature(9, &dir), corner->polylineVertexCurvature(3, &dir));
}

TEST(NurbsCurvature, LineFit) {
    ZQ::List<c_pair<double, double>> pairs;
    double a = 0, b = 0;
    pairs.append(c_pair<double, double>(2.0, 1.0));
    EXPECT_FALSE(fitLineLeastSquares(pairs, &a, &b));  // one point fixes no line
    for (int i = 0; i < 5; ++i) pairs.append(c_pair<double, double>(i, 3.0 * i - 1.0));
    pairs.removeAt(0);
    ASSERT_TRUE(fitLineLeastSquares(pairs, &a, &b));
    EXPECT_NEAR(a, 3.0, 1e-12);
    EXPECT_NEAR(b, -1.0, 1e-12);
}

TEST(NurbsLength, GaussLegendreRules) {
    for (int n = 3; n <= 10; ++n) {
        const double *x = gaussLegendreAbscissae(n), *w = gaussLegendreWeights(n);
        double total = n % 2 ? w[n / 2] : 0.0;
        for (int g = 0; g < n / 2; ++g) {
            // Newton on P_n from the tabulated root must not move it.
            double p, dp;
            legendre(n, x[g], p, dp);
            EXPECT_LT(std::fabs(p / dp), 1e-15) << n << " " << g;
            EXPECT_NEAR(w[g], 2.0 / ((1 - x[g] * x[g]) * dp * dp), 1e-15);
            if (g > 0) {
                EXPECT_LT(x[g - 1], x[g]);
            }
            EXPECT_LT(x[g], 0.0);
            total += 2 * w[g];
        }
        if (n % 2) {
            double p, dp;
            legendre(n, 0.0, p, dp);
            EXPECT_NEAR(w[n / 2], 2.0 / (dp * dp), 1e-15);
        }
        EXPECT_NEAR(total, 2.0, 1e-15);
    }
}

TEST(NurbsLength, CurvesOfKnownLength) {
    // Straight cubic, uniform: the chord.
    std::unique_ptr<NurbsSurf> straight(makeCurve({0, 0, 0, 0, 1, 1, 1, 1}, 3,
                                                  {Vector(0, 0, 0), Vector(1, 2, 2), Vector(2, 4, 4), Vector(3, 6, 6)}));
    EXPECT_NEAR(straight->length(), 9.0, 1e-12);

    // Parabola y = x^2 on [0, 1] and the full circle of radius 2: their control
    // polygons are 9 % and 27 % too long.
    std::unique_ptr<NurbsSurf> parabola(makeCurve({0, 0, 0, 1, 1, 1}, 2, {Vector(0, 0, 0), Vector(0.5, 0, 0), Vector(1, 1, 0)}));
    const double exact = std::sqrt(5.0) / 2.0 + std::asinh(2.0) / 4.0;
    EXPECT_NEAR(parabola->length() / exact, 1.0, 1e-3);
    std::unique_ptr<NurbsSurf> circle(makeCircle(2.0));
    EXPECT_NEAR(circle->length() / (4 * M_PI), 1.0, 1e-3);
    Vector pieces;
    EXPECT_NEAR(circle->curveLength(&pieces), circle->length(), 0.0);
    EXPECT_EQ(pieces.n, 7);  // one per knot span, the empty ones 0
    int empty = 0;
    for (int i = 0; i < pieces.n; ++i) empty += pieces[i] == 0.0;
    EXPECT_EQ(empty, 3);

    // Degree 1: the legs.
    std::unique_ptr<NurbsSurf> legs(polyline({Vector(0, 0, 0), Vector(3, 4, 0), Vector(3, 4, 2)}));
    EXPECT_DOUBLE_EQ(legs->curveLength(&pieces), 7.0);
    ASSERT_EQ(pieces.n, 2);
    EXPECT_DOUBLE_EQ(pieces[0], 5.0);

    // A double interior knot of a cubic leaves an empty span.
    std::unique_ptr<NurbsSurf> dbl(makeCurve({0, 0, 0, 0, 0.5, 0.5, 1, 1, 1, 1}, 3,
                                             {Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 1, 0), Vector(3, 1, 0),
                                              Vector(4, 0, 0), Vector(5, 0, 0)}));
    dbl->curveLength(&pieces);
    ASSERT_EQ(pieces.n, 3);
    EXPECT_EQ(pieces[1], 0.0);

    // The base arc length through the geometry interface agrees.
    EXPECT_NEAR(arcLength(straight.get(), 0.0, 1.0, 5), 9.0, 1e-12);
    EXPECT_NEAR(arcLength(straight.get(), 0.0, 1.0, 99), 9.0, 1e-12);  // n clamped
    EXPECT_NEAR(NurbsSurf::spanArcLength(straight.get(), 0.0, 1.0, 1), 9.0, 1e-12);
    EXPECT_NEAR(NurbsSurf::spanArcLength(straight.get(), 1.0, 0.0, 4), -9.0, 1e-12);
}

TEST(NurbsLength, SmoothRamp) {
    EXPECT_NEAR(smoothRamp(-1e4), 0.1, 1e-4);
    EXPECT_NEAR(smoothRamp(1e4), 1e4 - 0.101, 1e-4);
    EXPECT_NEAR(smoothRamp(0.2), -0.001 * 0.5 + 0.1, 1e-15);
}
