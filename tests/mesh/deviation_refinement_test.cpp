#include "mesh/deviation_refinement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "numerics/progress.h"
#include "nurbs/nurbs_surf.h"
#include "support/capture_output.h"
#include "tests/mesh/surface_fit_fixtures.h"

namespace {

// Records every text it is given; aborts once a chosen text has been set.
class RecordingProgress : public CSimpleProgress {
public:
    std::vector<std::string> texts;
    std::string abortAfter;
    bool setText(const char *text) override
    {
        texts.push_back(text ? text : "");
        if (!abortAfter.empty() && texts.back() == abortAfter)
            setAbort(true);
        return CSimpleProgress::setText(text);
    }
    void step(int) override {}
    // The span count |b_u| |b_v| each measurement starts with, in order.
    std::vector<int> measured;
    void start(int from, int to) override
    {
        if (!texts.empty() && texts.back() == "check distance")
            measured.push_back(to - from);
        CSimpleProgress::start(from, to);
    }
};

std::unique_ptr<NurbsSurf> patchAt(double x0, double y0, double z, int n = 4)
{
    return std::unique_ptr<NurbsSurf>(fitfixture::flatPatch(n, 3, z, x0, x0 + 1.0, y0, y0 + 1.0));
}

}  // namespace

TEST(RefineByDeviation, ReachesTheToleranceOnAWavyMesh)
{
    CFlatMesh mesh;
    fitfixture::buildHeightField(mesh, 40, 0.05, [](double x, double y) { return 0.1 * std::sin(x) * std::sin(y); });
    auto s = patchAt(0.0, 0.0, 0.05);
    double deviation = 99.0;
    bool ok = false;
    const std::string out = testsupport::captureStdout([&] { ok = refineByDeviation(s.get(), &mesh, 0.01, nullptr, &deviation); });
    EXPECT_TRUE(ok);
    EXPECT_GE(deviation, 0.0);
    EXPECT_LT(deviation, 0.01);
    EXPECT_NE(out.find("V2 Maximal Deviation (0.98%quantile)= "), std::string::npos);
    EXPECT_NE(out.find("V2 success!, tolerance level reached.\n"), std::string::npos);
}

TEST(RefineByDeviation, ZeroToleranceNoHitAndTooManyControlPoints)
{
    // A flat mesh under a flat patch: even a deviation of 1e-16 misses tolerance 0, so the first
    // step refines instead of succeeding (the run is cut short after it).
    CFlatMesh flat;
    fitfixture::buildHeightField(flat, 20, 0.1, [](double, double) { return 0.0; });
    auto s = patchAt(0.0, 0.0, 0.3);
    RecordingProgress progress;
    progress.abortAfter = "intermediate step (2/100)";
    double deviation = 99.0;
    std::string out = testsupport::captureStdout(
        [&] { EXPECT_FALSE(refineByDeviation(s.get(), &flat, 0.0, &progress, &deviation)); });
    EXPECT_GE(deviation, 0.0);
    EXPECT_LT(deviation, 1e-9);
    EXPECT_EQ(out.find("V2 success!"), std::string::npos);
    EXPECT_GT(s->nuCtrlPts(), 4);  // knots went in

    // Lines from a patch far from a closed mesh meet nothing: nothing measured is no success.
    CFlatMesh sphere;
    meshfixture::buildIcosphere(sphere, 2);
    fitfixture::finishMesh(sphere);
    auto far = patchAt(10.0, 10.0, 0.0);
    out = testsupport::captureStdout([&] { EXPECT_FALSE(refineByDeviation(far.get(), &sphere, 0.01, nullptr, &deviation)); });
    EXPECT_EQ(deviation, -1.0);
    EXPECT_EQ(out.find("V2 success!"), std::string::npos);

    // More than 160000 control points: not stepped, not measured.
    const knots k(160000, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf big(&k, nullptr);
    ASSERT_EQ(big.nuCtrlPts() * big.nvCtrlPts(), 160001);
    deviation = 99.0;
    out = testsupport::captureStdout([&] { EXPECT_FALSE(refineByDeviation(&big, &flat, 0.01, nullptr, &deviation)); });
    EXPECT_EQ(deviation, -1.0);
    EXPECT_EQ(out, "");
}

TEST(RefineByDeviation, ProgressTextsOfEachStepAndAbort)
{
    CFlatMesh mesh;
    fitfixture::buildHeightField(mesh, 40, 0.05, [](double x, double y) { return 0.3 * std::sin(4 * x) * std::sin(4 * y); });
    auto s = patchAt(0.0, 0.0, 0.0);
    RecordingProgress progress;
    progress.abortAfter = "intermediate step (8/100)";
    double deviation = 99.0;
    bool ok = true;
    testsupport::captureStdout([&] { ok = refineByDeviation(s.get(), &mesh, 1e-9, &progress, &deviation); });
    EXPECT_FALSE(ok);
    EXPECT_GE(deviation, 0.0);  // the last completed measurement
    // Step 3 in order: its step text, the exact step's texts, the check, the intermediate step.
    std::vector<std::string> want = {"step (3/50)", "get hits", "perform exact approx", "check distance",
                                     "intermediate step (8/100)"};
    size_t at = 0;
    for (const std::string &t : progress.texts)
        if (at < want.size() && t == want[at])
            ++at;
    EXPECT_EQ(at, want.size());
    EXPECT_EQ(progress.texts.back(), "step (4/50)");  // the abort is seen there
}

TEST(RefineByDeviation, BelowTheMeshChordItStopsAtTheSecondMeasurementWithoutGainAndHandsBackTheBest)
{
    // A wave on a coarse mesh: the quantile falls while the knots resolve the wave, then rises
    // and wavers once the surface chases the facets (0.0465, 0.0111, 0.0114, 0.00168, 0.00149,
    // 0.00188, 0.00155 on this mesh). A rise that is followed by a new lowest does not count.
    CFlatMesh mesh;
    fitfixture::buildHeightField(mesh, 40, 0.05, [](double x, double y) { return 0.3 * std::sin(4 * x) * std::sin(4 * y); });
    auto s = patchAt(0.0, 0.0, 0.0);
    RecordingProgress progress;
    double deviation = 99.0;
    bool ok = true;
    const std::string out =
        testsupport::captureStdout([&] { ok = refineByDeviation(s.get(), &mesh, 1e-9, &progress, &deviation); });
    EXPECT_FALSE(ok);
    std::vector<double> q;
    std::istringstream lines(out);
    const std::string label = "V2 Maximal Deviation (0.98%quantile)= ";
    for (std::string line; std::getline(lines, line);)
        if (line.compare(0, label.size(), label) == 0)
            q.push_back(std::stod(line.substr(label.size())));
    ASSERT_EQ(q.size(), progress.measured.size());
    const size_t best = size_t(std::min_element(q.begin(), q.end()) - q.begin());
    bool roseAndFellAgain = false;  // the case that must not end the run
    for (size_t k = 1; k + 1 < best; ++k)
        roseAndFellAgain = roseAndFellAgain || (q[k] >= *std::min_element(q.begin(), q.begin() + k));
    EXPECT_TRUE(roseAndFellAgain);
    // Two measurements after the lowest, both higher, and no third.
    ASSERT_EQ(q.size(), best + 3);
    EXPECT_GE(q[best + 1], q[best]);
    EXPECT_GE(q[best + 2], q[best]);
    std::ostringstream stop;
    stop << "V2 deviation no longer falling, best= " << q[best] << "\n";
    EXPECT_NE(out.find(stop.str()), std::string::npos);
    EXPECT_EQ(out.find("V2 success!"), std::string::npos);
    // The surface handed back is the one of the lowest measurement (its span grid, not the grid
    // of the last one), with its quantile.
    Vector bu, bv;
    s->uKnots->breakpoints(bu, 0);
    s->vKnots->breakpoints(bv, 0);
    EXPECT_EQ(bu.n * bv.n, progress.measured[best]);
    EXPECT_NE(progress.measured[best], progress.measured.back());
    EXPECT_NEAR(deviation, q[best], 1e-5 * q[best]);  // the line prints six digits
}
