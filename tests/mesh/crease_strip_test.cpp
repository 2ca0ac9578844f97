// The strip along a crease of a mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "mesh/crease_strip.h"
#include "mesh/flat_mesh.h"
#include "nurbs/circle_primitives.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "support/capture_output.h"
#include "support/debug_dir.h"
#include "surface_fit_fixtures.h"

namespace {

// A straight groove along y: z = slope |x|, vertex lines on x = 0.
void buildGroove(CFlatMesh &mesh, double slope)
{
    // The grid is 40 steps of 0.1, starting near -2. The small offset in the second start keeps
    // vertex lines off y = 0, while x = 0 stays on a vertex line, as stated above.
    fitfixture::addHeightField(mesh, 40, -2.0, -2.01, 0.1, [slope](double x, double) { return slope * std::fabs(x); });
    fitfixture::finishMesh(mesh);
}

// A line with a few interior control points, so that its faceting gives several guide points.
NurbsSurf *guideAlongY(double x, double z, double y0, double y1, int n)
{
    // Index n - 1 and degree 1 give a polyline of n control points.
    const knots k(n - 1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *c = new NurbsSurf(&k, nullptr);
    c->parametricKind = 0;
    for (int i = 0; i < n; ++i)
        c->setControlPoint(i, 0, Vector(x + 0.01 * (i % 2), y0 + (y1 - y0) * i / (n - 1), z));
    return c;
}

}  // namespace

TEST(CreaseStrip, ApexesOfAGrooveLieOnItsEdge)
{
    // Flanks at 30 degrees (a groove of 120 degrees): the probe along one flank's normal meets
    // the other flank.
    CFlatMesh mesh;
    // tan(30°) is the flank slope.
    buildGroove(mesh, std::tan(M_PI / 6.0));
    NurbsSurf *guide = guideAlongY(0.02, 0.05, -1.2, 1.2, 7);
    NurbsSurf *strip = nullptr;
    // No output is expected when the last argument is false.
    const std::string out = testsupport::captureStdout([&] { strip = fitCreaseCurve(&mesh, guide, 0.3, 0.001, false, false); });
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(out, "");
    // The strip has three control points across the crease: two flank edges and the middle apex
    // row.
    EXPECT_EQ(strip->nuCtrlPts(), 3);
    EXPECT_GE(strip->nvCtrlPts(), 3);
    // Every apex (the middle control point of each row) and the iso-curve u = 0.5 lie on the edge.
    for (int j = 0; j < strip->nvCtrlPts(); ++j) {
        double w = 1.0;
        // Row j's middle control point (u index 1) is the apex. It must lie on the groove's edge
        // at x = 0, z = 0.
        const Vector apex = strip->pointAndWeight(1, j, w);
        EXPECT_NEAR(apex[0], 0.0, 1e-3);
        EXPECT_NEAR(apex[2], 0.0, 1e-3);
    }
    for (int k = 0; k <= 20; ++k) {
        // The iso-curve u = 0.5 is sampled at 21 evenly spaced v values over the strip's whole v
        // range.
        const Vector p = strip->pointAt(0.5, strip->startV() + (strip->endV() - strip->startV()) * k / 20.0);
        EXPECT_NEAR(p[0], 0.0, 1e-3);
        EXPECT_NEAR(p[2], 0.0, 1e-3);
    }
    delete strip;
    delete guide;
}

TEST(CreaseStrip, FlatMeshGivesNoStripAndNullInputsGiveNull)
{
    CFlatMesh mesh;
    buildGroove(mesh, 0.0);
    NurbsSurf *guide = guideAlongY(0.02, 0.05, -1.2, 1.2, 7);
    // With slope 0 there is no crease, so no strip is returned.
    testsupport::captureStdout([&] { EXPECT_EQ(fitCreaseCurve(&mesh, guide, 0.3, 0.001, false, true), nullptr); });
    // A null mesh or a null guide gives null without any output to capture.
    EXPECT_EQ(fitCreaseCurve(nullptr, guide, 0.3, 0.001, false, true), nullptr);
    EXPECT_EQ(fitCreaseCurve(&mesh, nullptr, 0.3, 0.001, false, true), nullptr);
    delete guide;
}

TEST(CreaseStrip, ClosedGuideGivesAStripClosedAlongIt)
{
    // A circular groove about the z axis: z = 0.6 | rho - 1 |.
    CFlatMesh mesh;
    // The groove's edge is the unit circle z = 0.6 |rho - 1|, on an 80-step grid of spacing 0.05.
    fitfixture::addHeightField(mesh, 80, -2.0, -2.0, 0.05, [](double x, double y) {
        return 0.6 * std::fabs(std::sqrt(x * x + y * y) - 1.0);
    });
    fitfixture::finishMesh(mesh);
    const double centre[3] = {0.0, 0.0, 0.05}, axis[3] = {0.0, 0.0, 1.0};
    // The guide circle of radius 1 is raised 0.05 above the edge, like the straight guides above.
    NurbsSurf *guide = threeArcCircle(centre, axis, 1.0);
    NurbsSurf *strip = nullptr;
    testsupport::captureStdout([&] { strip = fitCreaseCurve(&mesh, guide, 0.25, 0.01, false, false); });
    ASSERT_NE(strip, nullptr);
    // A closed guide makes the strip cyclic along v.
    EXPECT_EQ(strip->vKnots->endCondition, knots::CyclicEnd);
    for (int k = 0; k <= 12; ++k) {
        const Vector p = strip->pointAt(0.5, strip->startV() + (strip->endV() - strip->startV()) * k / 12.0);
        // Samples of the middle iso-curve stay within 0.05 of radius 1.
        EXPECT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1]), 1.0, 0.05);
    }
    delete strip;
    delete guide;
}

TEST(CreaseStrip, EdgeFitWritesItsLinesAndDebugFilesOnlyUnderTheDebugFolder)
{
    CFlatMesh mesh;
    buildGroove(mesh, std::tan(M_PI / 6.0));
    NurbsSurf *guide = guideAlongY(0.02, 0.05, -1.2, 1.2, 7);
    debugdir::ScratchDir dir("crease");
    {
        debugdir::DebugDirGuard env(dir.path.c_str());
        NurbsSurf *strip = nullptr;
        const std::string out = testsupport::captureStdout([&] { strip = fitCreaseCurve(&mesh, guide, 0.3, 0.001, false, true); });
        ASSERT_NE(strip, nullptr);
        // With the last argument true, progress lines are printed: uMax, uselect and an "out of"
        // count.
        EXPECT_NE(out.find("uMax = "), std::string::npos);
        EXPECT_NE(out.find("uselect: "), std::string::npos);
        EXPECT_NE(out.find(" out of "), std::string::npos);
        // With the debug folder set, the fit writes vkante.mp and vkante.out into it.
        EXPECT_TRUE(std::filesystem::exists(dir.path + "/vkante.mp"));
        EXPECT_TRUE(std::filesystem::exists(dir.path + "/vkante.out"));
        // The fitted flank edges stay on the flanks.
        for (int k = 0; k <= 10; ++k) {
            const double v = strip->startV() + (strip->endV() - strip->startV()) * k / 10.0;
            for (double u : {0.0, 1.0}) {
                const Vector p = strip->pointAt(u, v);
                // The flank edges, u = 0 and u = 1, must stay within 0.02 of the flank height
                // tan(30°) |x|.
                EXPECT_NEAR(p[2], std::tan(M_PI / 6.0) * std::fabs(p[0]), 0.02);
            }
        }
        delete strip;
    }
    // With the debug folder unset, the same call must still return a strip.
    debugdir::DebugDirGuard unset(nullptr);
    NurbsSurf *again = nullptr;
    testsupport::captureStdout([&] { again = fitCreaseCurve(&mesh, guide, 0.3, 0.001, false, true); });
    EXPECT_NE(again, nullptr);
    delete again;
    delete guide;
}
