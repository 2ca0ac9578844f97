/*
 * Tests rebuilding a NURBS surface with C1 or C2 knot lists, and choosing a control point count
 * from mesh sections. The rebuild test checks the exact knot vectors, the stdout warnings, the
 * surface corners and the null returns for unusable input. The count test checks the printed line
 * and the zero results when progress is aborted or when no section meets the region.
 */
#include "mesh/control_point_count.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "numerics/progress.h"
#include "support/capture_output.h"
#include "tests/mesh/region_fit_fixtures.h"
#include "tests/mesh/section_fixtures.h"

namespace {

// Collects all n + p + 2 knot values, indices 0 to n + p + 1, so whole knot vectors can be
// compared.
std::vector<double> knotValues(knots *k)
{
    std::vector<double> v;
    for (int i = 0; i <= k->n + k->p + 1; ++i)
        v.push_back(k->value(i));
    return v;
}

// A bicubic 10 x 10 surface over [0, 3] x [0, 2] with a small wave.
std::unique_ptr<NurbsSurf> source()
{
    // Index 9 and degree 3 give 10 control points per direction. The same knot vector serves u and
    // v.
    const knots u(9, 3, 0.0, 2.5, knots::ClampedEnd, knots::Uniform);
    std::unique_ptr<NurbsSurf> s(new NurbsSurf(&u, &u));
    for (int j = 0; j < 10; ++j)
        for (int i = 0; i < 10; ++i)
            s->setControlPoint(i, j, Vector(i / 3.0, j / 4.5, 0.1 * std::sin(i * 0.7) * std::cos(j * 0.5)));
    return s;
}

}  // namespace

TEST(RebuildSurface, KnotListsAndResampling)
{
    struct RebuildCase {
        const char *name;
        NurbsSurf *(*rebuild)(NurbsSurf *, int);
        std::vector<double> knots;
        bool warns;
    };
    // The C1 list has degree 3, interior knots 1 to 3 each doubled, and 14 values, hence 10
    // control points. The C2 list has simple interior knots 1 to 7 and 15 values, hence 11 control
    // points. Only the C1 rebuild prints the "too large" warnings.
    const RebuildCase cases[] = {
        {"C1", &rebuildSurfaceC1, {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 4, 4}, true},
        {"C2", &rebuildSurfaceC2, {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 8, 8, 8}, false},
    };
    for (const RebuildCase &c : cases) {
        SCOPED_TRACE(c.name);
        auto s = source();
        NurbsSurf *r = nullptr;
        const std::string out = testsupport::captureStdout([&] { r = c.rebuild(s.get(), 3); });
        ASSERT_NE(r, nullptr);
        std::unique_ptr<NurbsSurf> owned(r);
        EXPECT_EQ(knotValues(r->uKnots), c.knots);
        EXPECT_EQ(knotValues(r->vKnots), c.knots);
        EXPECT_EQ(testsupport::countOf(out, "newnu too large!\n"), c.warns ? 1 : 0);
        EXPECT_EQ(testsupport::countOf(out, "newnv too large!\n"), c.warns ? 1 : 0);
        // The rebuild leaves the source's first domain at 0..1.
        EXPECT_EQ(s->domain(0)->lo, 0.0);
        EXPECT_EQ(s->domain(0)->hi, 1.0);
        // Corners of the rebuilt net are the source's corners; the net lies on the source.
        const Vector a = s->evalPoint(1.0, 2.5), b = r->cartesianControlPointValue(r->nuCtrlPts() - 1, r->nvCtrlPts() - 1);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(a[k], b[k], 1e-9);
    }
    auto s = source();
    testsupport::captureStdout([&] {
        // These arguments give null: 1 for the C1 rebuild, 2 for the C2 rebuild, and a null
        // source.
        EXPECT_EQ(rebuildSurfaceC1(s.get(), 1), nullptr);
        EXPECT_EQ(rebuildSurfaceC2(s.get(), 2), nullptr);
        EXPECT_EQ(rebuildSurfaceC2(nullptr, 3), nullptr);
    });
    // Too few control points for one span.
    const knots small(2, 2, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf tiny(&small, &small);
    // Degree 2 with index 2 gives just three control points per direction, which is too few for
    // the rebuild to return a surface.
    testsupport::captureStdout([&] { EXPECT_EQ(rebuildSurfaceC2(&tiny, 4), nullptr); });
}

TEST(ChooseControlPointCount, CountFromTheSectionsOrZero)
{
    sectionfixture::MergeToleranceGuard guard;
    const Vector up(0.0, 0.0, 1.0);
    CFlatMesh flat;
    fitfixture::buildHeightField(flat, 40, 0.05, [](double, double) { return 0.0; });
    regionfixture::Region onFlat(1.0, [](double, double) { return 0.0; });
    // Straight sections facet into their two ends: ceil(2.5 x 2) = 5.
    std::string out = testsupport::captureStdout(
        [&] { EXPECT_EQ(chooseControlPointCount(onFlat.boundary, &flat, 0.01, up, nullptr), 5); });
    // The chosen count and the tolerance are printed as one line.
    EXPECT_EQ(out, "#ctrlPts = 5 for dTol=0.01\n");

    CFlatMesh bumpy;
    fitfixture::buildHeightField(bumpy, 40, 0.05, regionfixture::bump);
    regionfixture::Region onBump(1.0, regionfixture::bump);
    int count = 0;
    out = testsupport::captureStdout([&] { count = chooseControlPointCount(onBump.boundary, &bumpy, 0.001, up, nullptr); });
    // The exact count on the bump depends on the sections, so only the lower bound is checked.
    EXPECT_GE(count, 5);  // at least the two ends of every section
    EXPECT_EQ(out, "#ctrlPts = " + std::to_string(count) + " for dTol=0.001\n");

    CSimpleProgress progress;
    // With the abort already set, the function returns 0 and prints no count line.
    progress.setAbort(true);
    out = testsupport::captureStdout(
        [&] { EXPECT_EQ(chooseControlPointCount(onBump.boundary, &bumpy, 0.001, up, &progress), 0); });
    EXPECT_EQ(out.find("#ctrlPts"), std::string::npos);

    // A region beside the mesh: no section meets it.
    regionfixture::Region beside(1.0, [](double, double) { return 0.0; }, 20, 10.0);
    out = testsupport::captureStdout(
        [&] { EXPECT_EQ(chooseControlPointCount(beside.boundary, &bumpy, 0.001, up, nullptr), 0); });
    // When no section meets the region, the result is 0, but unlike the abort, the count line is
    // still printed.
    EXPECT_EQ(out, "#ctrlPts = 0 for dTol=0.001\n");
}
