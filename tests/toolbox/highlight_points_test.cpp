/*
 * Tests two samplers that turn a surface into sample points with unit normals, and three drawing
 * functions that emit GL points only near the highlight lines. The samplers are checked on a flat
 * patch and on a Bezier patch. The drawing calls run in a 100 x 100 offscreen GL context and are
 * read back through feedback capture. Each drawing assertion counts the drawn points and maps x
 * from the ortho range [-20, 20] onto pixels.
 */
#include "toolbox/highlight_points.h"

#include <gtest/gtest.h>

#include <memory>

#include "nurbs/nurbs_surf.h"
#include "support/gl_offscreen.h"
#include "tests/nurbs/intersection_fixtures.h"

using intersection_test::makePlanePatch;

// The plane patch spans (0, 0, 0) to (1, 1, 0). A step count of 2 samples u and v at 0, 0.5 and 1,
// so the sample at grid cell (i, j) lies at (0.5 i, 0.5 j, 0) with normal +z.
TEST(HighlightSamplers, PlaneGridAndKnotGridPairs) {
    std::unique_ptr<NurbsSurf> plane(makePlanePatch(Vector(0.0, 0.0, 0.0), Vector(1.0, 0.0, 0.0), Vector(0.0, 1.0, 0.0)));
    ZQ::Array<CIndexedPlane> planes;
    sampleSurfaceNormalPlanes(plane.get(), planes, 0);  // no step: nothing
    EXPECT_EQ(planes.count, 0);
    sampleSurfaceNormalPlanes(plane.get(), planes, 2);
    ASSERT_EQ(planes.count, 9);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const CIndexedPlane &p = planes.items[3 * i + j];  // u outer, v inner
            EXPECT_EQ(p.origin, Vector(0.5 * i, 0.5 * j, 0.0));
            EXPECT_EQ(p.normal, Vector(0.0, 0.0, 1.0));
            // Every sample from this sampler carries index -1.
            EXPECT_EQ(p.index, -1);
        }

    // A bicubic Bezier patch: breakpoints 0 and 1, refined by one value: 3 x 3 pairs.
    std::unique_ptr<NurbsSurf> bezier(nurbs_test::makeRandomSurface({0, 0, 0, 0, 1, 1, 1, 1}, 3,
                                                                    {0, 0, 0, 0, 1, 1, 1, 1}, 3, 5, 1.0, 1.0));
    Vector pairs(7.0, 8.0, 9.0);
    // The sampler appends to the vector and keeps its first triple (7, 8, 9). It then adds 9
    // samples of 6 components each, a point triple and a normal triple, which gives 3 + 54
    // components.
    appendKnotGridNormals(bezier.get(), pairs, 1);
    ASSERT_EQ(pairs.n, 3 + 18 * 3);
    EXPECT_EQ(pairs[0], 7.0);
    EXPECT_EQ(pairs[2], 9.0);
    // m counts triples: triple m is a sample point and triple m + 1 is its normal. The count
    // starts at 1 so that it skips the kept triple.
    int m = 1;
    for (double u : {0.0, 0.5, 1.0})
        for (double v : {0.0, 0.5, 1.0}) {
            const Vector s = bezier->evalPoint(u, v);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(pairs[3 * m + c], s[c], 1e-12);
            // Only the normal's length is checked, not its direction: the squared components must
            // sum to 1.
            EXPECT_NEAR(pairs[3 * (m + 1)] * pairs[3 * (m + 1)] + pairs[3 * (m + 1) + 1] * pairs[3 * (m + 1) + 1] +
                            pairs[3 * (m + 1) + 2] * pairs[3 * (m + 1) + 2],
                        1.0, 1e-12);
            m += 2;
        }
}

namespace {

// The points drawn by f.
template <class F>
std::vector<gltest::CFeedbackPrimitive> drawnPoints(F f) {
    // The capture buffer holds 100000 values, and end() must not report a negative count.
    gltest::CFeedbackCapture feedback(100000);
    feedback.begin();
    f();
    EXPECT_GE(feedback.end(), 0);
    return feedback.primitives();
}

}  // namespace

TEST(HighlightPointsDrawing, StrictBandAroundTheLightLinesAndWholePairsOnly) {
    gltest::COffscreenContext gl(100, 100);
    ASSERT_TRUE(gl.valid());
    // Each x maps to pixel (x + 20) * 2.5 across the 100-pixel width. For example, x = -6.25 lands
    // at 34.375.
    gltest::setOrthoView(-20, 20, -20, 20, -20, 20);
    // Light along y, spaced along x = y x z; d = 5: line 0 passes through (-6.25, 0, 5).
    const Vector centre(0.0, 0.0, 0.0), offset(0.0, 0.0, 0.0), axis(0.0, 0.0, 1.0), light(0.0, 1.0, 0.0);
    ZQ::Array<CIndexedPlane> planes;
    planes.append(CIndexedPlane(Vector(-6.25, 3.0, 0.0), Vector(0.0, 0.0, 1.0)));  // on line 0
    // The band is strict: with d = 5 its half-width is 0.05 * 5 = 0.25. A point exactly 0.25 away
    // is dropped, while -6.1, which is 0.15 away, is kept.
    planes.append(CIndexedPlane(Vector(-6.0, 3.0, 0.0), Vector(0.0, 0.0, 1.0)));   // exactly 0.05 d away
    planes.append(CIndexedPlane(Vector(-6.1, 3.0, 0.0), Vector(0.0, 0.0, 1.0)));   // inside the band
    const auto points = drawnPoints([&] { drawHighlightPointsInFrame(planes, centre, offset, axis, light, 5.0); });
    // Points come back in input order, so the second drawn point is the third plane.
    ASSERT_EQ(points.size(), 2u);
    EXPECT_NEAR(points[0].vertices[0].x, (-6.25 + 20.0) * 2.5, 1e-3);
    EXPECT_NEAR(points[1].vertices[0].x, (-6.1 + 20.0) * 2.5, 1e-3);

    // 20 components: three whole pairs, all on line 0; the remainder is ignored.
    Vector pairs(20);
    for (int j = 0; j < 3; ++j) {
        pairs[6 * j] = -6.25;
        pairs[6 * j + 1] = j;
        pairs[6 * j + 5] = 1.0;
    }
    pairs[18] = -6.25;
    EXPECT_EQ(drawnPoints([&] { drawHighlightPointPairs(pairs, centre, offset, axis, light, 5.0); }).size(), 3u);

    // Angles 0: light along y, H = z, lines over x = 0 .. 2.5 d above the centre.
    ZQ::Array<CIndexedPlane> level;
    for (double x : {0.0, -1.0, 5.0})
        level.append(CIndexedPlane(Vector(x, 0.0, 0.0), Vector(0.0, 0.0, 1.0)));
    // With d = 2, x = -1 must fall outside every band, so only the points at x = 0 and x = 5 (2.5
    // d) are drawn.
    const auto rotated = drawnPoints([&] { drawHighlightPoints(level, centre, 0.0, 0.0, 0.0, 2.0); });
    ASSERT_EQ(rotated.size(), 2u);
    EXPECT_NEAR(rotated[1].vertices[0].x, (5.0 + 20.0) * 2.5, 1e-3);
}
