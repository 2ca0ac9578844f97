/*
 * Tests projecting NURBS patches and curves onto one shared height-field mesh of tiltedWave. The
 * mesh is built once in SetUpTestSuite, and each test lays a flat cubic patch or cubic line over
 * it before calling exactSurfaceApprox or exactCurveApprox. The tests check control-point counts
 * and the printed statistics. They also check which control points keep their input values, and
 * that samples off the mesh or over a collapsed side keep their own points. A null mesh, or a
 * curve with too few samples over the mesh, yields a null result.
 */
#include "mesh/exact_approximation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "nurbs/nurbs_surf.h"
#include "support/capture_output.h"
#include "tests/mesh/surface_fit_fixtures.h"

namespace {

// A small sine bump plus a slope of 0.05 in x, so the mesh's normals tilt away from z and points
// moved along them shift sideways.
double tiltedWave(double x, double y) { return 0.1 * std::sin(x) * std::sin(y) + 0.05 * x; }

// A flat cubic patch of nu x nv control points over [0.1, 0.9] x [0.2, 0.8] at height z, each
// control point over its Greville abscissae.
std::unique_ptr<NurbsSurf> flatCubicPatch(int nu, int nv, double z)
{
    // Clamped uniform cubic knots on [0, 1]. Because each control point sits at its Greville
    // abscissae, the patch reproduces the linear map, so (u, v) = (0.5, 0.5) evaluates to (0.5,
    // 0.5, z).
    const knots u(nu - 1, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    const knots v(nv - 1, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    std::unique_ptr<NurbsSurf> s(new NurbsSurf(&u, &v));
    Vector gu, gv;
    u.greville(gu);
    v.greville(gv);
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i)
            s->setControlPoint(i, j, Vector(0.1 + 0.8 * gu[i], 0.2 + 0.6 * gv[j], z));
    return s;
}

// A cubic curve from (x0, y, z) to (x1, y, z); Greville placement makes the parameter run
// linearly, so t = 0.5 lands at x = (x0 + x1) / 2.
std::unique_ptr<NurbsSurf> cubicLine(double x0, double x1, double y, double z, int n)
{
    const knots u(n - 1, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    // A null second knot vector makes a curve rather than a surface, which isSurface reports
    // below.
    std::unique_ptr<NurbsSurf> c(new NurbsSurf(&u, nullptr));
    Vector g;
    u.greville(g);
    for (int i = 0; i < n; ++i)
        c->setControlPoint(i, 0, Vector(x0 + (x1 - x0) * g[i], y, z));
    return c;
}

// The mesh is static and shared by every test in the suite, so tests must not modify it.
class ExactApproximation : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        mesh = new CFlatMesh;
        fitfixture::buildHeightField(*mesh, 40, 0.05, tiltedWave);
    }
    static void TearDownTestSuite()
    {
        delete mesh;
        mesh = nullptr;
    }
    static CFlatMesh *mesh;
};

CFlatMesh *ExactApproximation::mesh = nullptr;

}  // namespace

TEST_F(ExactApproximation, SurfacePassesThroughTheHitsOfItsGrevillePoints)
{
    // For 5 and 4 cubic control points the Greville abscissae are 0, 1/6, 1/2, 5/6, 1 in u and 0,
    // 1/3, 2/3, 1 in v, giving 20 samples.
    auto input = flatCubicPatch(5, 4, 0.5);
    Vector gu, gv;
    input->uKnots->greville(gu);
    input->vKnots->greville(gv);
    for (bool exact : {false, true}) {
        SCOPED_TRACE(exact ? "exact" : "not exact");
        NurbsSurf *result = nullptr;
        const std::string out = testsupport::captureStdout(
            [&] { result = exactSurfaceApprox(input.get(), mesh, exact, false, nullptr); });
        ASSERT_NE(result, nullptr);
        std::unique_ptr<NurbsSurf> owned(result);
        EXPECT_EQ(result->nuCtrlPts(), 5);
        EXPECT_EQ(result->nvCtrlPts(), 4);
        EXPECT_NE(out.find("interpolate dStat = \nn=12 in ["), std::string::npos) << out;
        // Boundary control points are the input's with exact, the interpolation's without.
        EXPECT_EQ(result->cartesianControlPointValue(0, 0)[2] == 0.5, exact);
        EXPECT_EQ(result->cartesianControlPointValue(4, 2)[2] == 0.5, exact);
        // The interior control point (2, 1) moves in both modes.
        EXPECT_NE(result->cartesianControlPointValue(2, 1)[2], 0.5);
        if (exact)
            continue;
        // The interpolation stops at a squared residual of 1e-6 per coordinate.
        for (int i = 0; i < gu.n; ++i)
            for (int j = 0; j < gv.n; ++j) {
                const Vector above = input->evalPoint(gu[i], gv[j]);
                const Vector p = result->evalPoint(gu[i], gv[j]);
                // A tolerance of 1e-3 is the square root of the 1e-6 squared residual at which the
                // interpolation stops.
                EXPECT_NEAR(p[0], above[0], 1e-3);
                EXPECT_NEAR(p[1], above[1], 1e-3);
                EXPECT_NEAR(p[2], tiltedWave(p[0], p[1]), 1e-3);
            }
    }
    // keepSecondRows copies the second rows as well.
    NurbsSurf *result = nullptr;
    // keepSecondRows is tried only together with exact.
    testsupport::captureStdout([&] { result = exactSurfaceApprox(input.get(), mesh, true, true, nullptr); });
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->cartesianControlPointValue(1, 1)[2], 0.5);
    EXPECT_EQ(result->cartesianControlPointValue(3, 2)[2], 0.5);
    delete result;

    // Without a mesh the call returns null before producing any output, so it needs no capture.
    EXPECT_EQ(exactSurfaceApprox(input.get(), nullptr, false, false, nullptr), nullptr);
}

TEST_F(ExactApproximation, SampleOffTheMeshKeepsTheSurfacePoint)
{
    // The patch reaches beyond the mesh at x > 1.47; those samples keep their own points.
    auto input = flatCubicPatch(6, 4, 0.5);
    // Moving column 5 to x = 3 puts its samples off the mesh; at gu[5] = 1 the clamped patch
    // passes through that column.
    for (int j = 0; j < 4; ++j) {
        Vector p = input->cartesianControlPointValue(5, j);
        p[0] = 3.0;
        input->setCartesianControlPointAt(5, j, p);
    }
    NurbsSurf *result = nullptr;
    testsupport::captureStdout([&] { result = exactSurfaceApprox(input.get(), mesh, false, false, nullptr); });
    ASSERT_NE(result, nullptr);
    Vector gu, gv;
    input->uKnots->greville(gu);
    input->vKnots->greville(gv);
    const Vector kept = result->evalPoint(gu[5], gv[1]);
    // The sample off the mesh is unchanged: x stays 3 and z stays at the patch height of 0.5.
    EXPECT_NEAR(kept[0], 3.0, 1e-6);
    EXPECT_NEAR(kept[2], 0.5, 1e-6);
    delete result;
}

TEST_F(ExactApproximation, CurveThroughItsHitsOrNothing)
{
    // Six cubic control points along y = 0.3, z = 0.4 spanning x from 0 to 1, all over the mesh.
    auto line = cubicLine(0.0, 1.0, 0.3, 0.4, 6);
    NurbsSurf *curve = exactCurveApprox(line.get(), mesh);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->uKnots->p, 3);
    EXPECT_FALSE(curve->isSurface());
    const Interval d = *curve->domain(0);
    // At the domain ends the curve passes through its hits to within 1e-6; the midpoint lies
    // between hits, so it is allowed 2e-3.
    for (double t : {d.lo, d.hi, 0.5 * (d.lo + d.hi)}) {
        const Vector p = curve->evalPoint(t, 0.0);
        EXPECT_NEAR(p[1], 0.3, 0.05);  // carried along the mesh's normal, which leans in y
        EXPECT_NEAR(fitfixture::distanceToMesh(*mesh, p), 0.0, t == 0.5 * (d.lo + d.hi) ? 2e-3 : 1e-6);
    }
    delete curve;

    // Only the first sample lies over the mesh.
    auto offMesh = cubicLine(1.4, 5.0, 0.3, 0.4, 6);
    // A curve with only one sample over the mesh gives null.
    EXPECT_EQ(exactCurveApprox(offMesh.get(), mesh), nullptr);
    EXPECT_EQ(exactCurveApprox(line.get(), nullptr), nullptr);
    // exactSurfaceApprox hands a curve on.
    curve = exactSurfaceApprox(line.get(), mesh, true, true, nullptr);
    ASSERT_NE(curve, nullptr);
    EXPECT_FALSE(curve->isSurface());
    delete curve;
}

TEST_F(ExactApproximation, CollapsedSideKeepsItsPoint)
{
    // Row j = 0 collapsed to one point: no normal there, so no query; the point stays.
    auto input = flatCubicPatch(5, 4, 0.5);
    // Every control point of row 0 is set to one point, so the whole v = 0 edge evaluates to (0.5,
    // 0.2, 0.5).
    for (int i = 0; i < 5; ++i)
        input->setCartesianControlPointAt(i, 0, Vector(0.5, 0.2, 0.5));
    NurbsSurf *result = nullptr;
    testsupport::captureStdout([&] { result = exactSurfaceApprox(input.get(), mesh, false, false, nullptr); });
    ASSERT_NE(result, nullptr);
    Vector gu;
    input->uKnots->greville(gu);
    for (int i = 0; i < gu.n; ++i) {
        const Vector p = result->evalPoint(gu[i], 0.0);
        EXPECT_NEAR(p[0], 0.5, 1e-3);
        EXPECT_NEAR(p[1], 0.2, 1e-3);
        EXPECT_NEAR(p[2], 0.5, 1e-3);
    }
    delete result;
}
