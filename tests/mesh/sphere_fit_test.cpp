/*
 * Tests fitSphere on lists of vertex pointers. It checks exact recovery from six points on the
 * axes, the mean with radius -1 when there are fewer than four points, accuracy on noisy points,
 * and agreement with a CSphereFit solved by hand from the same start. It also checks the residuals
 * and Jacobian of a two-point problem. PointSet owns the vertices, and its list hands out raw
 * pointers to them. Other tests check that the trace file lc.out appears in the scratch folder
 * only while a DebugDirGuard names that folder, and that each fit appends to it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "mesh/sphere_fit.h"
#include "numerics/statistics.h"
#include "support/debug_dir.h"
#include "support/mesh_fixtures.h"

namespace {

// Owns the points of a list of vertex pointers.
struct PointSet {
    // Keeps the vertices alive for as long as the raw pointers in list are used; they are freed
    // when the set is destroyed.
    std::vector<std::unique_ptr<CVertex<float, 3>>> owned;
    ZQ::List<CVertex<float, 3> *> list;

    void add(double x, double y, double z)
    {
        owned.emplace_back(new CVertex<float, 3>(float(x), float(y), float(z)));
        // The vertex lives on the heap, so returning a PointSet by value leaves the pointer in
        // list valid.
        list.append(owned.back().get());
    }
};

// Six points at distance 2 from (1, 2, 3), one on each side along each axis, e.g. axis 0 gives
// (-1, 2, 3) and (3, 2, 3).
PointSet sixAxisPoints()
{
    PointSet s;
    for (int axis = 0; axis < 3; ++axis) {
        for (int sign = -1; sign <= 1; sign += 2) {
            double p[3] = {1.0, 2.0, 3.0};
            p[axis] += 2.0 * sign;
            s.add(p[0], p[1], p[2]);
        }
    }
    return s;
}

// count points spread over the sphere (a spiral), each moved radially by up to +-noise.
PointSet noisySphere(int count, double cx, double cy, double cz, double r, double noise)
{
    PointSet s;
    // The fixed seed makes the jitter, and so the fitted result, repeatable from run to run.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> jitter(-noise, noise);
    for (int i = 0; i < count; ++i) {
        // z falls in equal steps from just under 1 to just over -1; for count = 500 the first
        // point has z = 1 - 1/500 = 0.998.
        const double z = 1.0 - 2.0 * (i + 0.5) / count;
        const double ring = std::sqrt(1.0 - z * z);
        const double phi = 2.399963229728653 * i;
        // The jitter changes only the distance from the centre, so each point stays on its ray.
        const double rr = r + jitter(random);
        s.add(cx + rr * ring * std::cos(phi), cy + rr * ring * std::sin(phi), cz + rr * z);
    }
    return s;
}

}  // namespace

TEST(SphereFit, SixAxisPointsGiveTheirSphereAndTraceOnlyUnderTheDebugFolder)
{
    const debugdir::ScratchDir scratch("sphere-fit");
    const std::string &folder = scratch.path;
    ASSERT_FALSE(folder.empty());
    const std::string trace = folder + "/lc.out";
    PointSet points = sixAxisPoints();
    CVertex<float, 3> centre;
    double radius = 0.0;
    {
        // With no debug folder in force inside this block, the fit must leave no trace, which is
        // checked after the block ends.
        debugdir::DebugDirGuard guard(nullptr);
        EXPECT_TRUE(fitSphere(points.list, centre, radius));
    }
    EXPECT_NEAR(centre[0], 1.0, 1e-6);
    EXPECT_NEAR(centre[1], 2.0, 1e-6);
    EXPECT_NEAR(centre[2], 3.0, 1e-6);
    EXPECT_NEAR(radius, 2.0, 1e-6);
    EXPECT_FALSE(std::filesystem::exists(trace));

    // Under the debug folder every fit appends one curve record.
    debugdir::DebugDirGuard guard(folder.c_str());
    ASSERT_TRUE(fitSphere(points.list, centre, radius));
    // The size after one fit is the size of one record; doubling after the second fit shows the
    // record was appended, not written over.
    const auto once = std::filesystem::file_size(trace);
    EXPECT_GT(once, 0u);
    ASSERT_TRUE(fitSphere(points.list, centre, radius));
    EXPECT_EQ(std::filesystem::file_size(trace), 2 * once);
}

TEST(SphereFit, FewerThanFourPointsGiveTheMeanWithoutAFitOrTrace)
{
    const debugdir::ScratchDir scratch("sphere-few");
    const std::string &folder = scratch.path;
    ASSERT_FALSE(folder.empty());
    debugdir::DebugDirGuard guard(folder.c_str());
    struct Case {
        int count;
        float mean[3];
    };
    // Expected means: 0 points give (0, 0, 0), one point gives itself, and three give ((1+3+2)/3,
    // (2+2+5)/3, (3+3+6)/3) = (2, 3, 4).
    const Case cases[] = {{0, {0, 0, 0}}, {1, {1, 2, 3}}, {3, {2, 3, 4}}};
    for (const Case &c : cases) {
        PointSet points;
        const double all[3][3] = {{1, 2, 3}, {3, 2, 3}, {2, 5, 6}};
        for (int i = 0; i < c.count; ++i)
            points.add(all[i][0], all[i][1], all[i][2]);
        // The start values differ from every expected result, so the checks show that fitSphere
        // overwrote them.
        CVertex<float, 3> centre(9.0f, 9.0f, 9.0f);
        double radius = 5.0;
        EXPECT_FALSE(fitSphere(points.list, centre, radius)) << c.count;
        EXPECT_EQ(radius, -1.0) << c.count;
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(centre[k], c.mean[k], 1e-6) << c.count;
    }
    // The debug folder is set, yet none of the refused fits may write a trace.
    EXPECT_FALSE(std::filesystem::exists(folder + "/lc.out"));
}

TEST(SphereFit, NoisyPointsOfAKnownSphere)
{
    debugdir::DebugDirGuard guard(nullptr);
    PointSet points = noisySphere(500, 5.0, -3.0, 2.0, 7.0, 1e-3);
    CVertex<float, 3> centre;
    double radius = 0.0;
    EXPECT_TRUE(fitSphere(points.list, centre, radius));
    EXPECT_NEAR(centre[0], 5.0, 1e-3);
    EXPECT_NEAR(centre[1], -3.0, 1e-3);
    EXPECT_NEAR(centre[2], 2.0, 1e-3);
    EXPECT_NEAR(radius, 7.0, 1e-3);
}

TEST(SphereFit, AnswersTheSolversFinalParametersNotItsLastTrial)
{
    debugdir::DebugDirGuard guard(nullptr);
    // Noisy points: near the end the solver's trial steps no longer lower the residual and are
    // not taken.
    PointSet points = noisySphere(200, 1.0, 2.0, -1.0, 3.0, 1e-2);
    CSphereFit<ZQ::List<CVertex<float, 3> *>> reference(&points.list);
    CVertex<float, 3> centre;
    double radius = 0.0;
    fitSphere(points.list, centre, radius);

    // The same solve by hand, from the same start.
    double mean[3] = {0, 0, 0}, spread = 0.0;
    for (int i = 0; i < points.list.count; ++i)
        for (int k = 0; k < 3; ++k)
            mean[k] += (*points.list.items[i])[k] / double(points.list.count);
    // The start radius is four times the sum of the per-axis RMS deviations from the mean; the
    // start centre is the mean.
    for (int k = 0; k < 3; ++k) {
        CStatistics s;
        for (int i = 0; i < points.list.count; ++i)
            s.add(double((*points.list.items[i])[k]) - mean[k]);
        spread += s.rms();
        reference.x[k] = mean[k];
    }
    reference.x[3] = 4.0 * spread;
    reference.solve(100);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(centre[k], float(reference.x[k]));
    EXPECT_EQ(radius, reference.x[3]);
    // If the last trial values in radius and centre matched x, the equalities above could not tell
    // which of the two fitSphere returns.
    EXPECT_TRUE(reference.radius != reference.x[3] || reference.centre[0] != float(reference.x[0]) ||
                reference.centre[2] != float(reference.x[2]))
        << "the fixture no longer tells the last trial from the result";
}

TEST(SphereFit, APointOnTheCentreGivesTheRadiusColumnOnly)
{
    PointSet points;
    points.add(1.0, 1.0, 1.0);
    points.add(4.0, 1.0, 1.0);
    CSphereFit<ZQ::List<CVertex<float, 3> *>> problem(&points.list);
    CSparseMatrix J(2, 4);
    problem.prepareJacobian(J);
    Vector r(2);
    // Centre (1, 1, 1) and radius 2: the residual is distance minus radius, so the first point
    // gives 0 - 2 = -2 and the second 3 - 2 = 1. The second row is -(4 - 1)/3 = -1 in the x column
    // and -1 for the radius. The first point lies on the centre, so its distance is zero and its
    // row keeps only the radius entry.
    ASSERT_TRUE(problem.residuals(true, Vector(std::vector<double>{1.0, 1.0, 1.0, 2.0}.data(), 4), r, J));
    EXPECT_EQ(r[0], -2.0);
    EXPECT_EQ(r[1], 1.0);
    const double first[4] = {0.0, 0.0, 0.0, -1.0};
    const double second[4] = {-1.0, 0.0, 0.0, -1.0};
    for (int k = 0; k < 4; ++k) {
        // Row 0 must hold all four columns in order, even where their values are zero.
        EXPECT_EQ(J.rows[0].columns[k], k);
        EXPECT_EQ(J.rows[0].values[k], first[k]);
        EXPECT_EQ(J.rows[1].values[k], second[k]);
    }
}
