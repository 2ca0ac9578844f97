/*
 * Tests how a NurbsSurf assigns start parameters to measured points: sampling a curve per control
 * point, the grid search in cell-centroid and per-point mode, the nearest knot-grid node, clamping
 * into the domain, and matching interval ends. The expected values come from helpers built apart
 * from the searched code. Samples lays the same evenly spaced parameter grid and finds nearest
 * samples by brute force. UnparameterisedPoints marks each point's uv as (-1, -1), so a point the
 * search never reached stays visible.
 */
#include "nurbs/start_parameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "containers/point_set_geometry.h"
#include "containers/voxel_grid.h"
#include "containers/messpunkt.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs_test_support.h"

namespace {

// Squared distance over the first three coordinates only; comparisons need no root, and the one
// length taken later applies std::sqrt itself.
double d2(const Vector &a, const Vector &b) {
    double s = 0.0;
    for (int c = 0; c < 3; ++c)
        s += (a[c] - b[c]) * (a[c] - b[c]);
    return s;
}

// The samples the start-parameter search lays on a surface, built independently.
struct Samples {
    std::vector<Vector> points;
    std::vector<Vector> params;
    CMessPunktArray array;

    // Builds su = a * nU columns and sv = b * nV rows, with u varying fastest, so sample index = i
    // * su + j. For makeRaisedCorner with a = b = 3 that is 12 x 12 = 144 samples, and points[14]
    // is row 1, column 2.
    Samples(NurbsSurf &s, int a, int b) {
        const int su = a * s.nuCtrlPts(), sv = b * s.nvCtrlPts();
        for (int i = 0; i < sv; ++i)
            for (int j = 0; j < su; ++j) {
                // A single column or row falls back to the domain start instead of dividing by
                // zero.
                const double t = su > 1 ? double(j) / (su - 1) : 0.0;
                const double r = sv > 1 ? double(i) / (sv - 1) : 0.0;
                const double u = t * s.endU() + (1.0 - t) * s.startU();
                const double v = r * s.endV() + (1.0 - r) * s.startV();
                points.push_back(s.evalPoint(u, v));
                params.push_back(Vector(u, v));
                array.append(MessPunkt(points.back(), params.back()));
            }
    }

    // The parameter of the sample nearest to q over all samples (the first on ties).
    const Vector &nearest(const Vector &q) const {
        // The strict < keeps the earliest sample when distances tie, matching the rule the search
        // is expected to follow.
        size_t best = 0;
        for (size_t k = 1; k < points.size(); ++k)
            if (d2(points[k], q) < d2(points[best], q))
                best = k;
        return params[best];
    }
};

// A bicubic Bezier patch over [0, 3]^2, flat but for a corner raised to z = 3.
NurbsSurf *makeRaisedCorner() {
    // The control points span [0, 3] in x and y, while the knots keep the parameter domain at [0,
    // 1].
    const knots u(3, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *s = new NurbsSurf(&u, &u);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            s->setControlPoint(i, j, Vector(i, j, i == 3 && j == 3 ? 3.0 : 0.0));
    return s;
}

struct UnparameterisedPoints {
    CMessPunktArray array;
    // The (-1, -1) uv lies outside every domain used here, so a later check that uv[0] != -1
    // proves that the point was assigned.
    void add(const Vector &p) { array.append(MessPunkt(p, Vector(-1.0, -1.0))); }
};

}  // namespace

// a = 1 on a curve with 4 control points samples t = 0, 1/3, 2/3, 1 and nothing else.
TEST(StartParametersTest, CurveSamplesPerControlPoint) {
    // The control points are evenly spaced on the x axis, so the curve is x = 3t. With four
    // samples at t = 0, 1/3, 2/3 and 1, x = 1.35 is nearest to 1 (t = 1/3) and x = 2.4 is nearest
    // to 2 (t = 2/3).
    std::unique_ptr<NurbsSurf> line(nurbs_test::makeCurve(
        {0, 0, 0, 0, 1, 1, 1, 1}, 3, {Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 0, 0), Vector(3, 0, 0)}));
    UnparameterisedPoints data;
    for (double x : {0.0, 1.0, 2.0, 3.0, 1.35, 2.4})  // x = 3t
        data.add(Vector(x, 0.0, 0.0));
    CMessPunktSubset subset(data.array);
    subset.selectAll();
    // The per-point flag is 1 here, yet the subset keeps all six points.
    line->gridStartParameters(subset, 1, 1, 1);  // a curve ignores the per-point flag
    const double expected[6] = {0.0, 1.0 / 3.0, 2.0 / 3.0, 1.0, 1.0 / 3.0, 2.0 / 3.0};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(data.array.items[k].uv[0], expected[k]) << k;
        EXPECT_EQ(data.array.items[k].uv[1], 0.0) << k;
    }
    EXPECT_EQ(subset.size(), 6);

    // a nU = 1: one sample at startU
    const knots single(0, 0, 2.0, 5.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf point(&single, nullptr);
    point.setControlPoint(0, 0, Vector(1, 1, 1));
    point.gridStartParameters(subset, 1, 1, 0);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(data.array.items[k].uv[0], point.startU());
}

// Cell-centroid mode: every point of the base array (inside the subset or not) gets
// the sample nearest to the centroid of its cell of a grid with cell size L/45.
TEST(StartParametersTest, CellCentroidModeGivesEveryCellItsNearestSample) {
    const std::vector<double> uk = {0, 0, 0, 0, 0.4, 1, 1, 1, 1};
    // The interior knot 0.4 makes the spans uneven, and the fixed seed keeps the random control
    // net reproducible.
    std::unique_ptr<NurbsSurf> surface(nurbs_test::makeRandomSurface(uk, 3, uk, 3, 5));
    UnparameterisedPoints data;
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> unit(0.0, 1.0), noise(-0.05, 0.05);
    for (int k = 0; k < 400; ++k) {
        const Vector S = surface->evalPoint(unit(gen), unit(gen));
        data.add(Vector(S[0] + noise(gen), S[1] + noise(gen), S[2] + noise(gen)));
    }
    CMessPunktSubset subset(data.array);
    // Only every third point, 134 of 400, is in the subset; the loop at the end still expects
    // parameters on all 400.
    for (int k = 0; k < 400; k += 3)
        subset.append(k);
    const int subsetSize = subset.size();

    // Mode 0 prints nothing and does not shrink the subset.
    testing::internal::CaptureStdout();
    surface->gridStartParameters(subset, 2, 3, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(subset.size(), subsetSize);

    const Samples samples(*surface, 2, 3);
    // The cell size L / 45 is taken from the diagonal of the bounding box of the whole array, so
    // this grid's cells match the search's.
    Vector *box = pointArrayBoundingBox(data.array);
    const double L = std::sqrt(d2(box[0], box[1]));
    delete[] box;
    CVoxelGrid grid(data.array, L / 45.0);
    int sharedCells = 0;
    for (int i = 0; i < grid.nx; ++i)
        for (int j = 0; j < grid.ny; ++j)
            for (int k = 0; k < grid.nz; ++k) {
                CMessPunktSubset &cell = grid.cells[i][j][k];
                if (cell.size() == 0)
                    continue;
                // The centroid of the cell's points; every point in the cell must carry the sample
                // nearest to it, not the sample nearest to the point itself.
                Vector centre(3);
                for (int m = 0; m < cell.size(); ++m)
                    for (int c = 0; c < 3; ++c)
                        centre[c] += cell[m].Point[c];
                for (int c = 0; c < 3; ++c)
                    centre[c] /= cell.size();
                const Vector &expected = samples.nearest(centre);
                for (int m = 0; m < cell.size(); ++m) {
                    EXPECT_EQ(cell[m].uv[0], expected[0]);
                    EXPECT_EQ(cell[m].uv[1], expected[1]);
                }
                // Counting cells with several points ensures that the centroid rule, not a
                // per-point rule, was actually exercised.
                if (cell.size() > 1)
                    ++sharedCells;
            }
    EXPECT_GT(sharedCells, 0);
    for (int k = 0; k < data.array.count; ++k)
        EXPECT_NE(data.array.items[k].uv[0], -1.0);
}

// Per-point mode: fixed records are skipped and leave the subset, points of empty
// cells get the nearest of all samples and leave, the others keep their order.
TEST(StartParametersTest, PerPointModeReducesTheSubset) {
    std::unique_ptr<NurbsSurf> surface(makeRaisedCorner());
    Samples samples(*surface, 3, 3);
    UnparameterisedPoints data;
    data.add(samples.points[14]);       // 0: on a sample
    data.add(Vector(0.2, 0.2, 2.5));   // 1: above the flat part: empty cell
    data.add(samples.points[40]);       // 2: fixed
    data.add(Vector(1.01, 2.02, 0.0)); // 3: near the sheet
    data.add(Vector(-4.0, 9.0, -7.0)); // 4: outside the box: a border cell
    data.add(samples.points[90]);       // 5: on a sample
    // paramMode 2 marks the record as fixed; the out-of-domain uv (7, 7) makes any overwrite show.
    data.array.items[2].paramMode = 2;
    data.array.items[2].uv = Vector(7.0, 7.0);

    CMessPunktSubset subset(data.array);
    // The subset order 5, 3, 2, 1, 0, 4 is deliberately scrambled, so the check below can confirm
    // that survivors keep this order and not index order.
    for (int k : {5, 3, 2, 1, 0, 4})
        subset.append(k);

    testing::internal::CaptureStdout();
    surface->gridStartParameters(subset, 3, 3, 1);
    // Six points were in the subset, and the printed hit count is expected to be five.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "hits=5 out of 6\n");

    // expectations from an independent grid over the same samples
    CVoxelGrid grid(samples.array, 30, 30, 30);
    std::vector<int> kept;
    for (int k : {5, 3, 1, 0, 4}) {
        const MessPunkt &p = data.array.items[k];
        int found = 0, index = -1;
        const MessPunkt *nearest = grid.findNearest(p.Point, found, index);
        const Vector &expected = found ? nearest->uv : samples.nearest(p.Point);
        EXPECT_EQ(p.uv[0], expected[0]) << k;
        EXPECT_EQ(p.uv[1], expected[1]) << k;
        if (found)
            kept.push_back(k);
    }
    EXPECT_EQ(data.array.items[2].uv[0], 7.0);
    EXPECT_EQ(data.array.items[0].uv[0], samples.params[14][0]);
    EXPECT_EQ(data.array.items[0].uv[1], samples.params[14][1]);
    // Point 1 hovers above the flat part, where no sample lies near it, so its cell must be empty.
    ASSERT_EQ(std::find(kept.begin(), kept.end(), 1), kept.end());  // the empty cell
    // The subset shrinks to exactly the found points, in their original relative order, and stays
    // on the same base array.
    ASSERT_EQ(subset.size(), static_cast<int>(kept.size()));
    for (size_t m = 0; m < kept.size(); ++m)
        EXPECT_EQ(subset.indices[static_cast<int>(m)], kept[m]);
    EXPECT_EQ(subset.base, &data.array);

    // an empty subset prints a zero count
    CMessPunktSubset none(data.array);
    testing::internal::CaptureStdout();
    // An empty subset still prints its line, with both counts at zero.
    surface->gridStartParameters(none, 2, 2, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "hits=0 out of 0\n");
}

TEST(StartParametersTest, NearestKnotGridParameter) {
    const std::vector<double> uk = {0, 0, 0, 0, 0.25, 0.6, 1, 1, 1, 1}, vk = {0, 0, 0, 0.5, 1, 1, 1};
    std::unique_ptr<NurbsSurf> surface(nurbs_test::makeRandomSurface(uk, 3, vk, 2, 9));
    const Vector node = surface->evalPoint(0.6, 0.5);
    const Vector near(node[0] + 1e-3, node[1], node[2] - 1e-3);
    // The node at knots (0.6, 0.5) is the nearest grid node to a point 1e-3 off it, and its exact
    // knot values come back.
    const Vector uv = surface->nearestKnotGridParameter(near);
    EXPECT_EQ(uv[0], 0.6);
    EXPECT_EQ(uv[1], 0.5);

    // A point far off along x is expected to map to the node (0, 0).
    const Vector far = surface->nearestKnotGridParameter(Vector(1e11, 0, 0));
    EXPECT_EQ(far[0], 0.0);
    EXPECT_EQ(far[1], 0.0);

    // a curve: v = 0 and v = 1 give the same points, the first (v = 0) stays
    std::unique_ptr<NurbsSurf> curve(nurbs_test::makeCurve(
        {0, 0, 0, 0.5, 1, 1, 1}, 2, {Vector(0, 0, 0), Vector(1, 1, 0), Vector(2, 0, 1), Vector(3, 1, 1)}));
    // On a curve the v grid holds 0 and 1, which give the same point; the tie keeps v = 0.
    const Vector c = curve->nearestKnotGridParameter(curve->evalPoint(1.0, 0.0));
    EXPECT_EQ(c[0], 1.0);
    EXPECT_EQ(c[1], 0.0);
}

TEST(StartParametersTest, ClampStartParametersWarnsAboveTheTolerance) {
    // The domain is u in [1, 3] and v in [0, 2]. The cases show that an overshoot of 1e-9 is
    // clamped silently, while 0.125 or more prints a warning with its amount.
    const std::vector<double> uk = {1, 1, 1, 1, 3, 3, 3, 3}, vk = {0, 0, 2, 2};
    std::unique_ptr<NurbsSurf> surface(nurbs_test::makeRandomSurface(uk, 3, vk, 1, 4));
    const struct {
        double u, v;
        const char *text;
        double u1, v1;
    } cases[] = {
        {0.5, 1.0, "Warning: u (start) corrected by0.5\n", 1.0, 1.0},
        {1.0 - 1e-9, 1.0, "", 1.0, 1.0},
        {3.25, 1.0, "Warning: u (end) corrected by0.25\n", 3.0, 1.0},
        {2.0, -0.125, "Warning: v (start) corrected by0.125\n", 2.0, 0.0},
        {2.0, 2.0 + 1e-9, "", 2.0, 2.0},
        {4.0, 3.0, "Warning: u (end) corrected by1\nWarning: v (end) corrected by1\n", 3.0, 2.0},
        {2.0, 1.5, "", 2.0, 1.5},
    };
    // The warnings are compared as text at precision 6, and each call must leave the stream's
    // precision as it found it.
    std::cout.precision(6);
    for (const auto &c : cases) {
        Vector uv(c.u, c.v);
        testing::internal::CaptureStdout();
        clampStartParameters(surface.get(), uv);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.text);
        EXPECT_EQ(uv[0], c.u1);
        EXPECT_EQ(uv[1], c.v1);
        EXPECT_EQ(std::cout.precision(), 6);
    }
}

TEST(StartParametersTest, IntervalEndsMatch) {
    // With tol = 0 the ends still match within 4 * DBL_EPSILON but not at 5 or 6. A reversed
    // interval fails even with a positive tolerance.
    const double eps = DBL_EPSILON;
    const double a[2] = {1.0, 2.0};
    const struct {
        double b0, b1, tol;
        bool expected;
    } cases[] = {
        {1.0, 2.0, 0.0, true},
        {1.0 + 4 * eps, 2.0, 0.0, true},  // 8.9e-16: within 1.1e-15
        {1.0 + 5 * eps, 2.0, 0.0, false}, // 1.1e-15 and a little
        {1.0, 2.0 - 6 * eps, 0.0, false},
        {1.0 + 4e-9, 2.0 - 4e-9, 5e-9, true},
        {1.0 + 6e-9, 2.0, 5e-9, false},
        {2.0, 1.0, 5e-9, false},
    };
    for (const auto &c : cases) {
        const double b[2] = {c.b0, c.b1};
        EXPECT_EQ(intervalEndsMatch(a, b, c.tol), c.expected) << c.b0 << " " << c.b1 << " " << c.tol;
    }
}
