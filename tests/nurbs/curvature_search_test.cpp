// Local maxima of principal-curvature measures on surfaces of known curvature.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "intersection_fixtures.h"
#include "nurbs/curvature_search.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs_test_support.h"

using namespace nurbs_test;
using namespace intersection_test;

namespace {

// The rational torus of major radius R and minor radius r around the z axis: the
// quadratic circle (u) revolved along the quadratic circle of the tube (v).
NurbsSurf *makeTorus(double R, double r) {
    const double h = std::sqrt(0.5);
    const double circle[9][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}};
    const double w[9] = {1, h, 1, h, 1, h, 1, h, 1};
    const knots k = makeKnots({0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1}, 2);
    NurbsSurf *s = new NurbsSurf(&k, &k);
    for (int j = 0; j < 9; ++j)
        for (int i = 0; i < 9; ++i) {
            const double radius = R + r * circle[j][0];
            s->setControlPointWeighted(i, j, Vector(radius * circle[i][0], radius * circle[i][1], r * circle[j][1]),
                                       w[i] * w[j]);
        }
    s->rational = true;
    return s;
}

}  // namespace

TEST(CurvatureSearch, SphereCylinderTorusAndPlane) {
    std::unique_ptr<NurbsSurf> sphere(makeSphere(5.0, Vector(1.0, -2.0, 0.5)));
    const double expected[4] = {1.0 / 25.0, 2.0 / 5.0, 1.0 / 5.0, 1.0 / 5.0};
    for (int mode = 0; mode < 4; ++mode) {
        // Local searches away from the poles (an umbilic: the principal curvatures come
        // from a square root of a vanishing radicand, good to about 1e-8 relative).
        Vector U = refinedBreakpointGrid(sphere.get(), 0), V = refinedBreakpointGrid(sphere.get(), 1);
        EXPECT_EQ(U.n, 5 + 2 * 2 * 4);
        for (int i : {1, 7, 12})
            for (int j : {2, 5})
                EXPECT_NEAR(localCurvatureMaximum(sphere.get(), U, V, i, j, mode), expected[mode], 1e-7 * expected[mode]);
        // Over the whole grid (the poles' neighbourhoods included, where the evaluation
        // loses digits) the maximum is met.
        double rms = -1.0, largest = -1.0;
        EXPECT_TRUE(curvatureGridStatistics(sphere.get(), rms, largest, mode));
        EXPECT_GT(largest, expected[mode] * (1.0 - 1e-7)) << mode;
        EXPECT_LT(largest, expected[mode] * 1.01) << mode;
        EXPECT_GT(rms, 0.0);
    }
    std::unique_ptr<NurbsSurf> tube(makeTube());
    double rms = 0.0, largest = 0.0;
    curvatureGridStatistics(tube.get(), rms, largest, 0);
    EXPECT_NEAR(largest, 0.0, 1e-9);
    curvatureGridStatistics(tube.get(), rms, largest, 2);
    EXPECT_NEAR(largest, 0.0, 1e-9);

    // |k1 k2| on a torus is largest on the inner equator: 1 / (r (R - r)).
    std::unique_ptr<NurbsSurf> torus(makeTorus(3.0, 1.0));
    curvatureGridStatistics(torus.get(), rms, largest, 0);
    EXPECT_NEAR(largest, 1.0 / (1.0 * (3.0 - 1.0)), 1e-6);
    curvatureGridStatistics(torus.get(), rms, largest, 3);
    EXPECT_NEAR(largest, 1.0, 1e-6);

    std::unique_ptr<NurbsSurf> plane(makeBilinear(Vector(0, 0, 0), Vector(2, 0, 0), Vector(0, 3, 0), Vector(2, 3, 0)));
    rms = -1.0;
    EXPECT_TRUE(curvatureGridStatistics(plane.get(), rms, largest, 1));
    EXPECT_EQ(largest, 0.0);
    EXPECT_EQ(rms, 0.0);
    largest = 7.0;
    EXPECT_FALSE(curvatureGridStatistics(nullptr, rms, largest, 0));
    EXPECT_EQ(largest, 0.0);
}

TEST(CurvatureSearch, MeasuresAndTheFailedEvaluation) {
    EXPECT_EQ(curvatureMeasure(0, -2.0, 3.0, 9.0), 6.0);
    EXPECT_EQ(curvatureMeasure(1, -2.0, 3.0, 9.0), 5.0);
    EXPECT_EQ(curvatureMeasure(2, -2.0, 3.0, 9.0), 2.0);
    EXPECT_EQ(curvatureMeasure(3, -2.0, 3.0, 9.0), 3.0);
    EXPECT_EQ(curvatureMeasure(4, -2.0, 3.0, 9.0), 9.0);
    // On a curve no evaluation succeeds: the measure of k1 = k2 = 0.
    std::unique_ptr<NurbsSurf> curve(makeCurve({0, 0, 1, 1}, 1, {Vector(0, 0, 0), Vector(1, 1, 0)}));
    CFindMaxCurvature problem(curve.get(), 1);
    Vector x(0.5, 0.0), d(2);
    EXPECT_EQ(problem.evaluate(0, d, x, 0.0, d), 0.0);
    EXPECT_EQ(problem.best, 0.0);
}
