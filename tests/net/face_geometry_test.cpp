// The per-face steps of the geometry pass: fit options, equispaced counts and resampling,
// index knots, exact ribbon sides and sample statistics.
#include <gtest/gtest.h>

#include <memory>

#include "grid_fixture.h"
#include "net/face.h"
#include "net/face_steps.h"
#include "nurbs/constraint.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/nurbs_test_support.h"
#include "patch_fixture.h"

using gridtest::TestGrid;

TEST(FaceGeometry, FitOptionsOfTheFourVariants)
{
    TestGrid grid;
    TD::Face face;
    NurbsSurf *s = reinterpret_cast<NurbsSurf *>(0x10);
    grid.depthDisplay = true;
    {
        // The imprint fit snaps, pushes along the normal and retries misses, with margin 2 and
        // cosine limit −1; it passes the surface pointer through as is.
        const CMeshFitOptions o = faceFitOptions(imprintFit, s, grid, &face, true);
        EXPECT_TRUE(o.snap && o.pushAlongNormal && o.retryMisses);
        EXPECT_FALSE(o.keepBoundary || o.values || o.colours || o.planar || o.sameSide);
        EXPECT_EQ(o.margin, 2.0);
        EXPECT_EQ(o.cosLimit, -1.0);
        EXPECT_EQ(o.surface, s);
    }
    {
        face.setState(TD::Planar);
        // With the Planar state, the draft fit turns planar on and points to the face's samples
        // and the grid's colour coding.
        const CMeshFitOptions o = faceFitOptions(draftFit, s, grid, &face, true);
        EXPECT_TRUE(o.snap && o.keepBoundary && o.pushAlongNormal && o.planar);
        EXPECT_EQ(o.values, &face.getSamples());
        EXPECT_EQ(o.colours, &grid.colourCoding);
        face.setState(TD::Draft);
        // Back in the Draft state with the last argument false, planar is off.
        EXPECT_FALSE(faceFitOptions(draftFit, s, grid, &face, false).planar);
    }
    // Mode 3 is the one that turns off pushing along the normal, for both complex fits.
    for (int mode : {0, 3}) {
        grid.mode = mode;
        const CMeshFitOptions first = faceFitOptions(firstComplexFit, s, grid, &face, false);
        EXPECT_TRUE(first.snap);
        EXPECT_EQ(first.values, nullptr);
        EXPECT_EQ(first.pushAlongNormal, mode != 3);
        // Unlike the first complex fit, the second does not snap; it keeps the boundary and the
        // same side and takes the face's samples.
        const CMeshFitOptions second = faceFitOptions(secondComplexFit, s, grid, &face, true);
        EXPECT_FALSE(second.snap);
        EXPECT_TRUE(second.keepBoundary && second.sameSide);
        EXPECT_EQ(second.values, &face.getSamples());
        EXPECT_EQ(second.pushAlongNormal, mode != 3);
    }
}

TEST(FaceGeometry, EquispacedCounts)
{
    TD::Face plain, imprint;
    imprint.setState(TD::Imprint);
    imprint.setImprint(30, 12);
    struct Case {
        double lu, lv;
        int percent;
        const TD::Face *face;
        int nu, nv;
    };
    // The longer side gets percent samples and the shorter side percent × its length ratio: 10 by
    // 4 at 100 gives 100 and 40, and 10 by 0.01 still gives 1. At 900 the longer side stops at 500
    // while the shorter keeps 900 × 0.4 = 360. An imprint face uses its own counts, with the
    // larger count on the longer side.
    const Case cases[] = {
        {10.0, 4.0, 100, &plain, 100, 40},
        {4.0, 10.0, 100, &plain, 40, 100},
        {3.0, 3.0, 50, nullptr, 50, 50},
        {10.0, 0.01, 100, nullptr, 100, 1},
        {10.0, 4.0, 900, nullptr, 500, 360},
        {10.0, 4.0, 100, &imprint, 30, 12},
        {4.0, 10.0, 100, &imprint, 12, 30},
    };
    for (const Case &c : cases) {
        int nu = 0, nv = 0;
        equispacedCounts(c.lu, c.lv, c.percent, c.face, nu, nv);
        EXPECT_EQ(nu, c.nu) << c.lu << " " << c.lv;
        EXPECT_EQ(nv, c.nv) << c.lu << " " << c.lv;
    }
}

TEST(FaceGeometry, ResampleAtEqualArcLength)
{
    // A straight line from (0,0,0) to (10,0,0) whose parameter runs unevenly along it.
    std::unique_ptr<NurbsSurf> line(nurbs_test::makeCurve({0, 0, 0, 1, 1, 1}, 2,
                                                          {Vector(0, 0, 0), Vector(1, 0, 0), Vector(10, 0, 0)}));
    // The control points x = 0, 1, 10 crowd the parameter toward the start. Five samples by arc
    // length still give x ≈ 0, 2.5, 5, 7.5, 10.
    std::unique_ptr<NurbsSurf> r(resampleByArcLength(line.get(), 5));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->nuCtrlPts(), 5);
    EXPECT_EQ(r->uKnots->p, 3);
    EXPECT_DOUBLE_EQ(r->startU(), 0.0);
    EXPECT_DOUBLE_EQ(r->endU(), 1.0);
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(r->cartesianControlPointValue(i, 0)[0], 2.5 * i, 0.02);
    // Asking for one sample still gives a degree-1 curve of two control points.
    std::unique_ptr<NurbsSurf> two(resampleByArcLength(line.get(), 1));
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->nuCtrlPts(), 2);
    EXPECT_EQ(two->uKnots->p, 1);
    // With no curve given, there is no result.
    EXPECT_EQ(resampleByArcLength(nullptr, 5), nullptr);
}

TEST(FaceGeometry, IndexKnotsKeepCountsAndShape)
{
    std::unique_ptr<NurbsSurf> s(patchtest::flatPatch(4, 3));
    // Index knots make each domain run from 0 to count − 1, here [0, 3] by [0, 2], while the
    // control point counts stay the same.
    ASSERT_TRUE(setIndexKnots(s.get()));
    EXPECT_EQ(s->nuCtrlPts(), 4);
    EXPECT_EQ(s->nvCtrlPts(), 3);
    EXPECT_DOUBLE_EQ(s->startU(), 0.0);
    EXPECT_DOUBLE_EQ(s->endU(), 3.0);
    EXPECT_DOUBLE_EQ(s->endV(), 2.0);
    // The shape is kept: the far corner is still at x = 10.
    EXPECT_NEAR(s->pointAt(3.0, 2.0)[0], 10.0, 1e-9);
    EXPECT_FALSE(setIndexKnots(nullptr));
}

TEST(FaceGeometry, RibbonSideKeepsItsBoundaryRow)
{
    const int positions[] = {uvSouth, uvNorth, uvWest, uvEast};
    for (int position : positions) {
        SCOPED_TRACE(position);
        std::unique_ptr<NurbsSurf> before(patchtest::flatPatch(4, 5));
        std::unique_ptr<NurbsSurf> s(patchtest::flatPatch(4, 5));
        // The fit lifted every control point by its index sum.
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 5; ++j)
                s->controlPointAt(i, j)[2] = i + j + 1.0;
        // The row at depth 0 from the given side goes back to z = 0. The row at depth 1 goes to
        // the midpoint between that row and the row at depth 2, and deeper rows keep their fitted
        // heights.
        ASSERT_TRUE(restoreRibbonSide(*s, *before, position));
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 5; ++j) {
                const bool alongU = position == uvSouth || position == uvNorth;
                // Depth counts rows in from the restored side; for uvEast, column i = 3 is depth
                // 0.
                const int depth = position == uvSouth ? j : position == uvNorth ? 4 - j : position == uvWest ? i : 3 - i;
                double expected = i + j + 1.0;
                if (depth == 0)
                    expected = 0.0;
                else if (depth == 1) {
                    // Midway between the restored boundary (z = 0) and the row at depth 2.
                    const int i2 = alongU ? i : (position == uvWest ? 2 : 1);
                    // From either south or north the depth-2 row is row 2, since 4 − 2 = 2.
                    const int j2 = !alongU ? j : (position == uvSouth ? 2 : 2);
                    expected = (i2 + j2 + 1.0) / 2;
                }
                EXPECT_DOUBLE_EQ(s->controlPointAt(i, j)[2], expected) << i << "," << j;
            }
    }
    std::unique_ptr<NurbsSurf> a(patchtest::flatPatch(4, 5)), b(patchtest::flatPatch(3, 5)), c(patchtest::flatPatch(4, 2));
    // Calls with mismatched control point counts, a corner position, or a patch of only two rows
    // (too few for a depth-2 row) are refused.
    EXPECT_FALSE(restoreRibbonSide(*a, *b, uvSouth));
    EXPECT_FALSE(restoreRibbonSide(*a, *a, uvSouthWest));
    EXPECT_FALSE(restoreRibbonSide(*c, *c, uvSouth));
}

TEST(FaceGeometry, SampleDeviationStatisticsUseAbsoluteValues)
{
    ZQ::List<float> samples;
    for (float v : {0.f, 0.f, -0.3f, 1.f, 2.f, 3.f, 1.f, 1.f, 0.1f, 1.f, 2.f, 3.f, 9.f})
        samples.append(v);
    const CStatistics s = sampleDeviationStatistics(samples);
    // Only two of the values are counted. −0.3 enters as 0.3, so the maximum is 0.3 and the
    // minimum is 0.1.
    EXPECT_EQ(s.count, 2);
    EXPECT_NEAR(s.max, 0.3, 1e-6);
    EXPECT_NEAR(s.min, 0.1, 1e-6);
}
