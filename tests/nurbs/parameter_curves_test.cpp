// Parameter curves turned into model-space curves, and the iso-line test.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "../support/capture_output.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/parameter_curves.h"
#include "nurbs/point_inversion.h"
#include "nurbs_test_support.h"

using namespace nurbs_test;

namespace {

// A single bicubic patch on [0, 1] in both directions, random from seed 21.
NurbsSurf *unitBicubic() { return makeRandomSurface({0, 0, 0, 0, 1, 1, 1, 1}, 3, {0, 0, 0, 0, 1, 1, 1, 1}, 3, 21); }

}  // namespace

// In this table kinds 1 and 2 hold v constant and kinds 3 and 4 hold u constant. Kinds 2 and 4
// occur only where the constant is 1, the end of the domain. start and end follow the line's
// direction and are not sorted. A single point gets kind 3 because u is tested first, and the
// diagonal is not an iso line and gets kind 0.
TEST(IsIsoParCurve, KindsTable) {
    std::unique_ptr<NurbsSurf> surface(unitBicubic());
    struct Case {
        double u0, v0, u1, v1;
        bool iso;
        int kind;
        double value, start, end;
    };
    const Case cases[] = {
        {0.2, 0.5, 0.8, 0.5, true, 1, 0.5, 0.2, 0.8},
        {0.2, 1.0, 0.8, 1.0, true, 2, 1.0, 0.2, 0.8},
        {0.8, 0.5, 0.2, 0.5, true, 1, 0.5, 0.8, 0.2},  // backwards
        {0.4, 0.1, 0.4, 0.9, true, 3, 0.4, 0.1, 0.9},
        {1.0, 0.9, 1.0, 0.3, true, 4, 1.0, 0.9, 0.3},
        {0.3, 0.3, 0.3, 0.3, true, 3, 0.3, 0.3, 0.3},  // a point: u is tested first
        {0.0, 0.0, 1.0, 1.0, false, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        std::unique_ptr<NurbsSurf> uv(uvLine(c.u0, c.v0, c.u1, c.v1));
        // Preset to -1 so that a value the function never writes shows up as a failure. For the
        // non-iso case only the returned kind, 0, is checked.
        double start = -1, end = -1, value = -1;
        int kind = -1;
        EXPECT_EQ(isIsoParCurve(uv.get(), surface.get(), start, end, kind, value), c.iso);
        EXPECT_EQ(kind, c.kind);
        if (!c.iso) continue;
        EXPECT_NEAR(value, c.value, 1e-15);
        EXPECT_NEAR(start, c.start, 1e-15);
        EXPECT_NEAR(end, c.end, 1e-15);
    }
}

TEST(ParCurveToNurbs, IsoLinesGiveTheExactPieceOfTheIsoCurve) {
    std::unique_ptr<NurbsSurf> surface(unitBicubic());
    struct Case {
        double u0, v0, u1, v1;
        bool runsInU;
        double fixed, lo, hi;
    };
    const Case cases[] = {
        {0.2, 0.5, 0.8, 0.5, true, 0.5, 0.2, 0.8},
        {0.8, 0.5, 0.2, 0.5, true, 0.5, 0.2, 0.8},  // a backwards line still runs with u
        {0.4, 0.1, 0.4, 0.9, false, 0.4, 0.1, 0.9},
        {1.0, 0.0, 1.0, 1.0, false, 1.0, 0.0, 1.0},
    };
    for (const Case &c : cases) {
        std::unique_ptr<NurbsSurf> uv(uvLine(c.u0, c.v0, c.u1, c.v1));
        for (bool swapped : {false, true}) {
            // The surface and the uv curve are accepted in either order and give the same piece.
            // The piece's domain runs from lo to hi even for the backwards line. deviationFrom
            // compares the piece with the iso curve at fixed, along u or along v.
            std::unique_ptr<NurbsSurf> piece(swapped ? parCurveToNurbs(surface.get(), uv.get(), true, 3, 0.01)
                                                     : parCurveToNurbs(uv.get(), surface.get(), true, 3, 0.01));
            ASSERT_TRUE(piece);
            EXPECT_NEAR(piece->startU(), c.lo, 1e-12);
            EXPECT_NEAR(piece->endU(), c.hi, 1e-12);
            EXPECT_LT(deviationFrom(*piece, *surface, c.runsInU, c.fixed), 1e-12);
        }
    }
    // A null curve argument gives a null result from both parCurveToNurbs and parCurveToCons.
    EXPECT_EQ(parCurveToNurbs(nullptr, surface.get(), true, 3, 0.01), nullptr);
    EXPECT_EQ(parCurveToCons(surface.get(), nullptr, true, 3, 0.01), nullptr);
}

TEST(ParCurveToNurbs, OtherCurvesAreInterpolatedAlongTheSurface) {
    // A uv polyline goes through the sampling road, a uv arc through the chord faceting;
    // both results keep within the tolerance of the surface over their whole length.
    std::unique_ptr<NurbsSurf> surface(unitBicubic());
    std::unique_ptr<NurbsSurf> polyline(
        makeCurve({0, 0, 0.5, 1, 1}, 1, {Vector(0.1, 0.1, 0), Vector(0.5, 0.6, 0), Vector(0.9, 0.2, 0)}));
    std::unique_ptr<NurbsSurf> arc(makeCurve({0, 0, 0, 1, 1, 1}, 2, {Vector(0.1, 0.1, 0), Vector(0.5, 0.9, 0), Vector(0.9, 0.1, 0)}));
    const double tolerance = 0.01;
    for (NurbsSurf *uv : {polyline.get(), arc.get()}) {
        NurbsSurf *result = nullptr;
        testsupport::captureStdout([&] { result = parCurveToNurbs(uv, surface.get(), true, 3, tolerance); });
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->uKnots->p, 3);
        CMessPunktArray samples;
        // 201 even samples of the result are inverted onto the surface, starting from a 4 x 4 grid
        // of parameters with 20 as the inversion argument. Each sample's distance must stay under
        // the tolerance.
        for (int k = 0; k <= 200; ++k)
            samples.append(MessPunkt(result->evalPoint(result->startU() + (result->endU() - result->startU()) * k / 200.0, 0),
                                     Vector(0.0, 0.0)));
        CMessPunktSubset all(samples);
        all.selectAll();
        surface->gridStartParameters(all, 4, 4, 0);
        PointInversion(surface.get(), &all, 20);
        for (int k = 0; k <= 200; ++k)
            EXPECT_LT(std::sqrt(samples.items[k].dist2), tolerance) << k;
        // Both ends sit on the surface at the uv curve's ends.
        EXPECT_LT(dist(result->evalPoint(result->startU(), 0), surface->evalPoint(0.1, 0.1)), 1e-7);
        // The polyline ends at uv (0.9, 0.2) and the arc at (0.9, 0.1), so the expected end point
        // differs for each.
        EXPECT_LT(dist(result->evalPoint(result->endU(), 0), surface->evalPoint(0.9, uv == arc.get() ? 0.1 : 0.2)), 1e-7);
        delete result;
    }
}

TEST(ParCurveToCons, PolylineRoadRefinesItsApproximation) {
    // Without interpolation the samples take the polyline road and its refined approximation.
    std::unique_ptr<NurbsSurf> surface(unitBicubic());
    std::unique_ptr<NurbsSurf> polyline(
        makeCurve({0, 0, 0.5, 1, 1}, 1, {Vector(0.1, 0.1, 0), Vector(0.5, 0.6, 0), Vector(0.9, 0.2, 0)}));
    NurbsSurf *result = nullptr;
    // Passing false takes the road without interpolation. The captured text must contain neither
    // the polyline fallback message nor "not available".
    const std::string out =
        testsupport::captureStdout([&] { result = parCurveToCons(polyline.get(), surface.get(), false, 3, 0.01); });
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(out.find("fallback to polyline"), std::string::npos);
    EXPECT_EQ(out.find("not available"), std::string::npos) << out;
    delete result;
}
