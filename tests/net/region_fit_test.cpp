/*
 * Checks the multi-step region fit and the fit refinement against one height-field mesh that is
 * built once in SetUpTestSuite, shared by every test as a static and deleted in TearDownTestSuite.
 * Each test builds a region fixture from a width and a height function and passes its boundary
 * curves in. Every fitter call runs inside captureStdout, so its console output is kept out of the
 * test log and is compared only where a message is expected. The checks cover the reached
 * deviation, how close the kept boundary lies to the curves, debug files and their control-point
 * counts, rejected inputs, and in-place refinement of a given patch.
 */
#include "net/region_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "numerics/progress.h"
#include "nurbs/nurbs_surf.h"
#include "support/capture_output.h"
#include "support/debug_dir.h"
#include "tests/mesh/region_fit_fixtures.h"
#include "tests/mesh/section_fixtures.h"

namespace {

// The distance of p from the nearest boundary curve (their polylines).
double distanceToBoundary(const regionfixture::Region &region, const Vector &p)
{
    // Starting at 1e300 lets the first segment always win; a region with no owned curves returns
    // 1e300.
    double best = 1e300;
    for (const auto &c : region.owned)
        for (int i = 0; i + 1 < c->nuCtrlPts(); ++i) {
            // Consecutive control points serve as the polyline, so the distance is measured to
            // each curve's control polygon.
            const Vector a = c->cartesianControlPointValue(i, 0), b = c->cartesianControlPointValue(i + 1, 0);
            const Vector ab = vectorDifference(b, a);
            // The max keeps a zero-length segment from dividing by zero (t becomes 0). Example: a
            // = (0,0,0), b = (2,0,0), p = (3,1,0) gives t = 6/4 = 1.5, which is clamped to 1, so q
            // = b and the distance is 1.
            double t = dotProduct(vectorDifference(p, a), ab) / std::max(dotProduct(ab, ab), 1e-300);
            t = std::max(0.0, std::min(1.0, t));
            Vector q = a;
            for (int k = 0; k < 3; ++k)
                q[k] += t * ab[k];
            best = std::min(best, norm(vectorDifference(p, q)));
        }
    return best;
}

// The control-point counts of the objects recorded in a debug file of the region fit: every record
// begins with "GeoObject Begin" and holds one "P i,j" line per control point.
std::vector<int> recordedControlPointCounts(const std::string &path)
{
    std::ifstream in(path);
    std::vector<int> counts;
    std::string line;
    while (std::getline(in, line)) {
        // rfind at position 0 is a starts-with test. "P " lines that come before the first record
        // are dropped because counts is still empty.
        if (line.rfind("GeoObject Begin", 0) == 0)
            counts.push_back(0);
        else if (line.rfind("P ", 0) == 0 && !counts.empty())
            ++counts.back();
    }
    return counts;
}

class RegionFit : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        mesh = new CFlatMesh;
        fitfixture::buildHeightField(*mesh, 60, 0.04, regionfixture::bump, DBL_MAX, -0.7, -0.7);
    }
    static void TearDownTestSuite()
    {
        delete mesh;
        mesh = nullptr;
    }
    static CFlatMesh *mesh;
    sectionfixture::MergeToleranceGuard guard;
};

CFlatMesh *RegionFit::mesh = nullptr;

}  // namespace

TEST_F(RegionFit, AutomaticCountReachesTheTolerance)
{
    regionfixture::Region region(1.0, regionfixture::bump);
    // The value 99 makes the later bound below 0.005 fail unless the fit actually writes the
    // deviation through the pointer.
    double deviation = 99.0;
    NurbsSurf *s = nullptr;
    testsupport::captureStdout(
        [&] { s = fitSurfaceInSteps(mesh, region.boundary, 0, nullptr, true, 0.005, 3, false, &deviation); });
    ASSERT_NE(s, nullptr);
    std::unique_ptr<NurbsSurf> owned(s);
    EXPECT_TRUE(s->isSurface());
    EXPECT_GE(deviation, 0.0);
    EXPECT_LT(deviation, 0.005);
}

TEST_F(RegionFit, KeptBoundaryIsTightenedOntoTheCurves)
{
    regionfixture::Region region(1.0, regionfixture::bump);
    NurbsSurf *s = nullptr;
    testsupport::captureStdout(
        [&] { s = fitSurfaceInSteps(mesh, region.boundary, 6, nullptr, false, 0.01, 3, true, nullptr); });
    ASSERT_NE(s, nullptr);
    std::unique_ptr<NurbsSurf> owned(s);
    const Interval du = *s->domain(0), dv = *s->domain(1);
    double worst = 0.0;
    // There are 41 samples per side, corners included, along all four domain edges. The 1.2e-3
    // bound is tighter than the 0.01 passed to the fit.
    for (int k = 0; k <= 40; ++k) {
        const double f = k / 40.0, u = du.lo + f * (du.hi - du.lo), v = dv.lo + f * (dv.hi - dv.lo);
        for (const Vector &p : {s->evalPoint(u, dv.lo), s->evalPoint(u, dv.hi), s->evalPoint(du.lo, v),
                                s->evalPoint(du.hi, v)})
            worst = std::max(worst, distanceToBoundary(region, p));
    }
    EXPECT_LT(worst, 1.2e-3);
}

TEST_F(RegionFit, StartSidesFollowTheCountAndDebugRecordsGoToTheDebugFolder)
{
    const std::string dir = meshfixture::scratchPath("region-fit-debug");
    struct CountCase {
        const char *name;
        int count;
        double width;
        bool abortAtOnce;
        std::vector<int> startSides;  // control points of the four new sides
    };
    // The third case uses width 10, which selects the flat height function, and a progress object
    // that is aborted before the fit starts. That case must still write start.out and 1.out but
    // none of the later files.
    const CountCase cases[] = {
        {"count 16", 16, 1.0, false, {6, 6, 6, 6}},
        {"count 0", 0, 1.0, false, {4, 4, 4, 4}},
        {"count 1600 on a long region, aborted", 1600, 10.0, true, {201, 24, 201, 24}},
    };
    for (const CountCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the folder for each case keeps files from an earlier case from passing the
        // exists checks.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        debugdir::DebugDirGuard guard(dir.c_str());
        regionfixture::Region region(c.width, c.width > 1.0 ? [](double, double) { return 0.0; } : regionfixture::bump);
        CSimpleProgress progress;
        progress.setAbort(c.abortAtOnce);
        NurbsSurf *s = nullptr;
        testsupport::captureStdout([&] {
            s = fitSurfaceInSteps(mesh, region.boundary, c.count, c.abortAtOnce ? &progress : nullptr, false, 0.01, 3,
                                  c.abortAtOnce, nullptr);
        });
        ASSERT_NE(s, nullptr);
        delete s;
        const std::vector<int> counts = recordedControlPointCounts(dir + "/start.out");
        ASSERT_EQ(counts.size(), 9u);  // the start surface, the four given sides, the four new ones
        // Records 0 to 4 are the start surface and the four given sides, so the comparison begins
        // at index 5.
        EXPECT_EQ(std::vector<int>(counts.begin() + 5, counts.end()), c.startSides);
        EXPECT_TRUE(std::filesystem::exists(dir + "/1.out"));
        for (const char *later : {"2.out", "3.out", "4.out"})
            EXPECT_EQ(std::filesystem::exists(dir + "/" + later), !c.abortAtOnce) << later;
    }
    // Without a debug folder nothing is written.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // With the debug folder unset, the freshly emptied folder must stay empty.
    debugdir::DebugDirGuard unset(nullptr);
    regionfixture::Region region(1.0, regionfixture::bump);
    testsupport::captureStdout(
        [&] { delete fitSurfaceInSteps(mesh, region.boundary, 4, nullptr, false, 0.01, 3, false, nullptr); });
    EXPECT_TRUE(std::filesystem::is_empty(dir));
    std::filesystem::remove_all(dir);
}

TEST_F(RegionFit, BoundaryMustBeFourCurves)
{
    regionfixture::Region region(1.0, regionfixture::bump);
    ZQ::Array<CParametricGeometry *> three;
    for (int j = 0; j < 3; ++j)
        three.append(region.boundary[j]);
    // Three boundary curves, and separately a null mesh, must each return nullptr.
    EXPECT_EQ(fitSurfaceInSteps(mesh, three, 6, nullptr, false, 0.01, 3, false, nullptr), nullptr);
    EXPECT_EQ(fitSurfaceInSteps(nullptr, region.boundary, 6, nullptr, false, 0.01, 3, false, nullptr), nullptr);

    std::unique_ptr<NurbsSurf> patch(fitfixture::flatPatch(4, 3, 0.0));
    ZQ::Array<CParametricGeometry *> withSurface(region.boundary);
    // Side 2 becomes a surface patch, so the call returns nullptr and prints the exact message
    // checked below.
    withSurface[2] = patch.get();
    NurbsSurf *s = nullptr;
    const std::string out = testsupport::captureStdout(
        [&] { s = fitSurfaceInSteps(mesh, withSurface, 6, nullptr, false, 0.01, 3, false, nullptr); });
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(out, "fitSurfaceInSteps: the four sides must be NurbsSurf curves\n");
}

TEST_F(RegionFit, RefineSurfaceFitSnapsAGivenSurface)
{
    regionfixture::Region region(1.0, regionfixture::bump);
    std::unique_ptr<NurbsSurf> s(fitfixture::flatPatch(5, 3, 0.3, 0.0, 1.0, 0.0, 1.0));
    CStatistics result;
    // refineSurfaceFit changes s in place. The test expects zero in count, more than the 5
    // starting control points in u, and the centre within 0.02 of the bump height.
    testsupport::captureStdout([&] { result = refineSurfaceFit(mesh, s.get(), false, region.boundary, nullptr); });
    EXPECT_EQ(result.count, 0);
    EXPECT_TRUE(result.keepValues);  // three steps without spikes
    EXPECT_GT(s->nuCtrlPts(), 5);
    const Vector centre = s->evalPoint(0.5, 0.5);
    EXPECT_NEAR(centre[2], regionfixture::bump(centre[0], centre[1]), 0.02);
}
