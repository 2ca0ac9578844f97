// The orthogonal-distance approximation: convergence, its four ends, the interrupt, the
// missing non-orthogonal mode, the dump, and its use by the adaptive curve fit.
#include <gtest/gtest.h>

#include <signal.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "containers/messpunkt.h"
#include "nurbs/adaptive_curve_fit.h"
#include "numerics/numeric_helpers.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/ortho_approximation.h"
#include "nurbs/point_inversion.h"
#include "nurbs_test_support.h"
#include "support/capture_output.h"
#include "support/debug_dir.h"

using namespace nurbs_test;
using testsupport::captureStdout;

namespace {

// An 8 x 8 bicubic (weights 1), a copy with its interior control points moved and its
// boundary fixed, and samples of the original with their exact unit normals.
struct OrthoFit {
    // truth is the unperturbed surface that every sample is taken from, and surface is the copy
    // that approximateSurfaceOrtho edits in run. c weights the normal part of each error and d the
    // tangential part, in residual and in the fit alike.
    std::unique_ptr<NurbsSurf> truth, surface;
    CMessPunktArray data;
    CMessPunktSubset subset;
    double c = 1.0, d = 0.1;

    // subset is built over data while data is still empty, so selectAll must wait until every
    // sample has been appended. The boundary is fixed and PointInversion run on the perturbed
    // surface before any test calls run, so each fit starts from that surface.
    explicit OrthoFit(int samples = 400, unsigned seed = 5, bool normals = true) : subset(data) {
        const knots u = makeKnots({0, 0, 0, 0, 0.15, 0.3, 0.55, 0.7, 1, 1, 1, 1}, 3);
        const knots v = makeKnots({0, 0, 0, 0, 0.2, 0.35, 0.5, 0.8, 1, 1, 1, 1}, 3);
        truth.reset(new NurbsSurf(&u, &v));
        for (int j = 0; j < 8; ++j)
            for (int i = 0; i < 8; ++i)
                truth->setCartesianControlPoint(
                    i, j, Vector(i + 0.1 * std::sin(j), j, 0.4 * std::sin(0.8 * i) * std::cos(0.6 * j)));
        surface.reset(new NurbsSurf(*truth));
        std::mt19937 gen(seed);
        std::uniform_real_distribution<double> move(-0.08, 0.08), unit(0.0, 1.0);
        // Only indices 1 to 6 move, so the 28 boundary points of the 8 x 8 net keep the values of
        // truth. The boundary check at the end of ResidualFallsAndNeverRises relies on this
        // together with fixBoundaryControlPoints.
        for (int j = 1; j < 7; ++j)
            for (int i = 1; i < 7; ++i) {
                Vector P = surface->cartesianControlPointValue(i, j);
                P[2] += move(gen);
                surface->setCartesianControlPoint(i, j, P);
            }
        for (int k = 0; k < samples; ++k) {
            const Vector uv(unit(gen), unit(gen));
            // Without normals each MessPunkt has a Normal of length 0. residual skips such points,
            // and EachEndReason uses this to build a fit with no rows at all.
            if (normals)
                data.append(MessPunkt(truth->evalPoint(uv[0], uv[1]), uv, truth->unitNormalAt(uv[0], uv[1])));
            else
                data.append(MessPunkt(truth->evalPoint(uv[0], uv[1]), uv));
        }
        subset.selectAll();
        surface->fixBoundaryControlPoints();
        PointInversion(surface.get(), &subset, 10);
    }

    // sum |M (S - P)|^2 over the points with a normal, at their parameters.
    double residual() {
        // Splits e = S(uv) - P into ne along the unit normal and the tangential rest. For example,
        // with c = 1 and d = 0.1, an error of 0.1 along the normal adds 0.01, but the same error
        // across it adds only 0.0001.
        double res = 0.0;
        for (int k = 0; k < subset.size(); ++k) {
            const MessPunkt &p = subset[k];
            if (p.Normal.n == 0) continue;
            const Vector e = vectorDifference(surface->evalPoint(p.uv[0], p.uv[1]), p.Point);
            const double ne = dotProduct(p.Normal, e);
            const Vector tangential = vectorDifference(e, scaledVector(ne, p.Normal));
            res += c * c * ne * ne + d * d * squaredNorm(tangential);
        }
        return res;
    }

    // stdout is captured so that the tests can parse the printed statistics. Passing false for
    // orthogonal selects the mode that NonOrthogonalModeAndZeroIterationsChangeNothing expects to
    // do nothing.
    std::string run(int iterations, bool orthogonal = true) {
        return captureStdout([&] { surface->approximateSurfaceOrtho(subset, iterations, orthogonal, c, d); });
    }

    // Flattens the 64 control points, taking k to (k % 8, k / 8), with all 4 stored coordinates of
    // each: 256 values. Comparing two such arrays detects any change to the net.
    std::vector<double> net() const {
        std::vector<double> out;
        for (int k = 0; k < 64; ++k)
            for (int a = 0; a < 4; ++a) out.push_back(surface->controlPointRef(k % 8, k / 8)[a]);
        return out;
    }
};

// The values after every "res2=" that is followed by " alpha=".
std::vector<double> stepResiduals(const std::string &out) {
    // A line that starts with "res2=" but lacks " alpha=" is not counted, so the count equals the
    // number of steps that were printed. stod reads the number that starts after the 5 characters
    // of "res2=".
    std::vector<double> values;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind("res2=", 0) == 0 && line.find(" alpha=") != std::string::npos)
            values.push_back(std::stod(line.substr(5)));
    return values;
}

// Reads b at every index of a, so b must be at least as long as a.
double largestDifference(const std::vector<double> &a, const std::vector<double> &b) {
    double m = 0.0;
    for (std::size_t k = 0; k < a.size(); ++k) m = std::max(m, std::fabs(a[k] - b[k]));
    return m;
}

}  // namespace

TEST(OrthoApproximation, ResidualFallsAndNeverRises) {
    debugdir::DebugDirGuard noDump(nullptr);
    OrthoFit f;
    const double start = f.residual();
    const std::string out = f.run(8);
    EXPECT_EQ(out.find("Normals=400\n"), 0u);
    EXPECT_NE(out.find("SparseMatrix[2400,"), std::string::npos);
    EXPECT_NE(out.find(" MB.\nv.dim=="), std::string::npos);
    EXPECT_NE(out.find("final stat:\nres2="), std::string::npos);
    const std::vector<double> steps = stepResiduals(out);
    ASSERT_GE(steps.size(), 2u);
    for (std::size_t k = 1; k < steps.size(); ++k) EXPECT_LE(steps[k], steps[k - 1]) << k;
    // The first printed value is the residual before any step. It matches within 1e-5 relative
    // because it is printed with six digits.
    EXPECT_NEAR(steps[0], start, 1e-5 * start);  // printed with six digits
    EXPECT_LT(f.residual(), start / 100.0);
    for (int k = 0; k < f.subset.size(); ++k) {
        // After a run every point has weight 1 and an auxVector of length 2.
        EXPECT_EQ(f.subset[k].weight, 1.0);
        ASSERT_EQ(f.subset[k].auxVector.n, 2);
    }
    // The boundary constraints held.
    EXPECT_LT(dist(f.surface->cartesianControlPointValue(0, 3), f.truth->cartesianControlPointValue(0, 3)), 1e-12);
}

// Covers each way a run can end: the iteration limit, a zero-length step when no point has a
// normal, and a rise that is taken back.
TEST(OrthoApproximation, EachEndReason) {
    debugdir::DebugDirGuard noDump(nullptr);
    {
        OrthoFit f;
        const std::string out = f.run(2);
        EXPECT_EQ(stepResiduals(out).size(), 2u);
        EXPECT_NE(out.find("end Approx  maxiter reached.\n"), std::string::npos);
        EXPECT_EQ(out.find("interrupted"), std::string::npos);
    }
    {
        // No point with a normal: no rows, a step of length 0.
        OrthoFit f(50, 5, false);
        const std::vector<double> before = f.net();
        const std::string out = f.run(5);
        EXPECT_EQ(out.find("Normals=0\n"), 0u);
        EXPECT_NE(out.find("end Approx alpha*delta to small.\n"), std::string::npos);
        EXPECT_EQ(largestDifference(before, f.net()), 0.0);
    }
    // A rise after the first step (the data moved away by the hook): the step is taken back.
    static OrthoFit *active = nullptr;
    for (const bool nan : {false, true}) {
        OrthoFit f;
        active = &f;
        const std::vector<double> before = f.net();
        // Either hook makes the next residual fail to fall: a NaN compares false, and a 5-unit
        // shift of every z raises the error. So only one step residual is printed, the net returns
        // to its first values within 1e-12, and the run ends without "maxiter".
        orthoStepHook = nan ? +[](int) { active->subset[7].Point[0] = std::numeric_limits<double>::quiet_NaN(); }
                            : +[](int) {
                                  for (int k = 0; k < active->subset.size(); ++k) active->subset[k].Point[2] += 5.0;
                              };
        const std::string out = f.run(6);
        // Cleared at once so that later runs in this test and in other tests run without the hook.
        orthoStepHook = nullptr;
        EXPECT_EQ(stepResiduals(out).size(), 1u) << nan;
        EXPECT_LT(largestDifference(before, f.net()), 1e-12) << nan;
        EXPECT_NE(out.find("end Approx \n"), std::string::npos) << nan;
        EXPECT_EQ(out.find("interrupted"), std::string::npos);
        EXPECT_EQ(out.find("maxiter"), std::string::npos);
    }
    active = nullptr;
}

// Installs its own SIGINT handler first. The raise inside the run must not reach it (ownCalls
// stays 0), but the raise after the run must, which shows that the approximation puts back the
// handler it found.
TEST(OrthoApproximation, InterruptEndsAfterTheIterationAndRestoresTheHandler) {
    debugdir::DebugDirGuard noDump(nullptr);
    static volatile std::sig_atomic_t ownCalls = 0;
    struct sigaction own, previous, after;
    std::memset(&own, 0, sizeof(own));
    own.sa_handler = [](int) { ownCalls = ownCalls + 1; };
    sigemptyset(&own.sa_mask);
    ASSERT_EQ(sigaction(SIGINT, &own, &previous), 0);

    OrthoFit f;
    // Raising SIGINT during iteration 2 lets that iteration finish, so exactly 2 step residuals
    // are printed and orthoInterruptFlag reads 1.
    orthoStepHook = [](int iterations) {
        if (iterations == 2) raise(SIGINT);
    };
    const std::string out = f.run(8);
    orthoStepHook = nullptr;
    EXPECT_NE(out.find("CTRL-C received, terminating on Next Iteration.\n"), std::string::npos);
    EXPECT_NE(out.find(" interrupted by user.\n"), std::string::npos);
    EXPECT_EQ(stepResiduals(out).size(), 2u);
    EXPECT_EQ(orthoInterruptFlag, 1);
    EXPECT_EQ(ownCalls, 0);

    ASSERT_EQ(sigaction(SIGINT, nullptr, &after), 0);
    EXPECT_EQ(after.sa_handler, own.sa_handler);
    raise(SIGINT);
    EXPECT_EQ(ownCalls, 1);
    // Puts back the handler that was active before the test, so later tests see the process
    // unchanged.
    sigaction(SIGINT, &previous, nullptr);
}

TEST(OrthoApproximation, NonOrthogonalModeAndZeroIterationsChangeNothing) {
    debugdir::DebugDirGuard noDump(nullptr);
    OrthoFit f(100);
    f.subset[3].weight = 2.5;
    const std::vector<double> before = f.net();
    const Vector uv = f.subset[3].uv;
    testing::internal::CaptureStderr();
    const std::string out = f.run(5, false);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "normal mod for ortho not implemented\n");
    EXPECT_EQ(largestDifference(before, f.net()), 0.0);
    EXPECT_EQ(f.subset[3].weight, 2.5);
    EXPECT_EQ(f.subset[3].uv, uv);

    EXPECT_EQ(f.run(0), "");
    EXPECT_EQ(f.subset[3].weight, 2.5);
}

// Without a debug folder no NewVersion.out appears. Inside the scratch folder both calls write to
// the same file, and the expected counts of 2 and 4 show that the second call appends rather than
// overwrites.
TEST(OrthoApproximation, DumpOnlyInTheDebugFolder) {
    {
        debugdir::DebugDirGuard noDump(nullptr);
        OrthoFit f(100);
        f.run(1);
        EXPECT_FALSE(debugdir::fileExists("NewVersion.out"));
    }
    debugdir::ScratchDir dir("ortho");
    ASSERT_FALSE(dir.path.empty());
    debugdir::DebugDirGuard guard(dir.path.c_str());
    for (int call = 0; call < 2; ++call) {
        OrthoFit f(100);
        f.run(2);
    }
    const std::string text = debugdir::fileText(dir.path + "/NewVersion.out");
    // Two calls appended: per call the blocks after 0 and 1 steps, the closing block.
    EXPECT_EQ(testsupport::countOf(text, "# surface after 0 iterations\n"), 2);
    EXPECT_EQ(testsupport::countOf(text, "# surface after 2 iterations\n"), 2);
    EXPECT_EQ(testsupport::countOf(text, " NormalError=0\n#\n"), 4);
}

// 61 samples with x = k/60 on y = sin(4x), each with uv (x, 0). Each normal (-slope, 1)/len is
// perpendicular to the tangent (1, slope). The starting cubic has 4 control points on the sine,
// and its two end points are fixed.
TEST(OrthoApproximation, AdaptiveCurveFitInOrthogonalMode) {
    debugdir::DebugDirGuard noDump(nullptr);
    // Points on y = sin(4x) with their unit normals in the xy plane.
    CMessPunktArray points;
    for (int k = 0; k <= 60; ++k) {
        const double x = k / 60.0, y = std::sin(4.0 * x), slope = 4.0 * std::cos(4.0 * x);
        const double len = std::sqrt(1.0 + slope * slope);
        points.append(MessPunkt(Vector(x, y, 0.0), Vector(x, 0.0), Vector(-slope / len, 1.0 / len, 0.0)));
    }
    CMessPunktSubset all(points);
    all.selectAll();
    const knots kv(3, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *curve = new NurbsSurf(&kv, nullptr);
    for (int i = 0; i < 4; ++i) curve->setControlPoint(i, 0, Vector(i / 3.0, std::sin(4.0 * i / 3.0), 0));
    curve->fixControlPoint(0, 0);
    curve->fixControlPoint(3, 0);
    PointInversion(curve, &all, 10);
    // The printed "ortho: maxDist=" values must fall below 1e-2 by the last one. The curve must
    // end with more than 4 control points, and no eliminationMatrix may remain afterwards.
    const std::string out = captureStdout([&] { adaptCurve(curve, 1e-3, all, 4, true, 0.0, 1.0, 0.1); });
    EXPECT_EQ(out.find("not available"), std::string::npos);
    std::vector<double> distances;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind("ortho: maxDist=", 0) == 0) distances.push_back(std::stod(line.substr(15)));
    ASSERT_GE(distances.size(), 2u);
    EXPECT_LT(distances.back(), distances.front());
    EXPECT_LT(distances.back(), 1e-2);
    EXPECT_GT(curve->nuCtrlPts(), 4);
    EXPECT_EQ(curve->eliminationMatrix, nullptr);
    delete curve;
}
