// Surface interpolation through a point grid.

#include "nurbs/grid_interpolation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "numerics/progress.h"
#include "numerics/sparse_matrix.h"
#include "numerics/sparse_solvers.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs_test_support.h"
#include "support/capture_output.h"

namespace {

// A grid of the surface's points at the Greville abscissae of its knot vectors (u varying
// fastest), every record's uv set to a marker the Greville mode must not touch.
void sampleAtGreville(NurbsSurf *s, ZQ::Grid<MessPunkt> &grid) {
    Vector gu, gv;
    s->uKnots->greville(gu);
    s->vKnots->greville(gv);
    // i varies fastest to match grid.at(i, j). The Greville vectors have one entry per control
    // point, so callers size the grid from nuCtrlPts() and nvCtrlPts().
    for (int j = 0; j < grid.sizeJ; ++j)
        for (int i = 0; i < grid.sizeI; ++i) {
            grid.at(i, j)->Point = s->evalPoint(gu[i], gv[j]);
            grid.at(i, j)->uv = Vector(7.0, 7.0);
        }
}

// A reporter that counts and can refuse to go on.
class TestProgress : public CProgress {
public:
    int abortAtStep = -1;
    int steps = 0;
    std::vector<std::string> texts;
    // The reporter aborts once the running step total reaches abortAtStep; the default of -1 never
    // aborts.
    bool isAborted() override { return abortAtStep >= 0 && steps >= abortAtStep; }
    void start(int, int) override {}
    // steps adds up the reported units of work, not the number of calls.
    void step(int n) override { steps += n; }
    void resetCount(int) override {}
    bool setText(const char *text) override {
        texts.push_back(text);
        return true;
    }
    const char *text() override { return texts.empty() ? "" : texts.back().c_str(); }
    void setAbort(bool) override {}
};

}  // namespace

// For linear clamped knots each Greville abscissa is the node where one basis function is 1 and
// all others are 0. The collocation matrix is therefore the identity, and the control points must
// equal the grid points exactly, with no tolerance.
TEST(ParamFromBase, DegreeOneInGrevilleModeReturnsTheGrid) {
    ZQ::Grid<MessPunkt> grid(4, 3);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i) {
            grid.at(i, j)->Point = Vector(i + 0.1 * j * j, j - 0.2 * i, 0.5 * i * j);
            grid.at(i, j)->uv = Vector(9.0, -9.0);
        }
    TestProgress progress;
    std::unique_ptr<NurbsSurf> s(paramFromBase(grid, nullptr, nullptr, true, false, 1, 1, &progress, 1e-6));
    ASSERT_TRUE(s);
    ASSERT_EQ(s->nuCtrlPts(), 4);
    ASSERT_EQ(s->nvCtrlPts(), 3);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(s->controlPointAt(i, j)[0], grid.at(i, j)->Point[0]);
            EXPECT_EQ(s->controlPointAt(i, j)[1], grid.at(i, j)->Point[1]);
            EXPECT_EQ(s->controlPointAt(i, j)[2], grid.at(i, j)->Point[2]);
            // Component 3 is the weight, which is 1 for this non-rational fit.
            EXPECT_EQ(s->controlPointAt(i, j)[3], 1.0);
            EXPECT_EQ(grid.at(i, j)->uv[0], 9.0);  // neither read nor changed
        }
    EXPECT_EQ(progress.texts, (std::vector<std::string>{"create system", "solve system"}));
    // The total is 15: one step for each of the 4 x 3 = 12 grid points plus 3 more. The test fixes
    // only the sum, not how it splits between building and solving.
    EXPECT_EQ(progress.steps, 12 + 3);
}

// Cubic degrees are requested, but two points per direction allow only degree 1, so the fit lowers
// the degree. The recomputed parameters land on the unit-square corners in u-fastest item order.
TEST(ParamFromBase, TwoByTwoGridWithRecomputedParametersIsBilinear) {
    ZQ::Grid<MessPunkt> grid(2, 2);
    const double corners[4][3] = {{0, 0, 0}, {2, 0, 1}, {0, 1, 0}, {2, 1, 3}};
    for (int k = 0; k < 4; ++k)
        grid.items[k].Point = Vector(corners[k][0], corners[k][1], corners[k][2]);
    std::unique_ptr<NurbsSurf> s(paramFromBase(grid, nullptr, nullptr, false, true, 3, 3, nullptr, 1e-6));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->uKnots->p, 1);
    EXPECT_EQ(s->vKnots->p, 1);
    const double uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(grid.items[k].uv[0], uv[k][0], 1e-12) << k;
        EXPECT_NEAR(grid.items[k].uv[1], uv[k][1], 1e-12) << k;
    }
    // At (0.5, 0.5) a bilinear patch gives the mean of the corners: x = 4/4 = 1, y = 2/4 = 0.5, z
    // = 4/4 = 1. At (0.25, 1) it lies a quarter of the way from (0,1,0) to (2,1,3), which is (0.5,
    // 1, 0.75).
    EXPECT_TRUE(nearlyEqual(s->evalPoint(0.5, 0.5), Vector(1, 0.5, 1)));
    EXPECT_TRUE(nearlyEqual(s->evalPoint(0.25, 1.0), Vector(0.5, 1, 0.75)));
}

TEST(ParamFromBase, RandomBicubicAtItsGrevillePoints) {
    const std::vector<double> uk = {0, 0, 0, 0, 0.1, 0.35, 0.4, 0.7, 1, 1, 1, 1};
    const std::vector<double> vk = {0, 0, 0, 0, 0.3, 0.45, 1, 1, 1, 1};
    std::unique_ptr<NurbsSurf> S(nurbs_test::makeRandomSurface(uk, 3, vk, 3, 11, 1.0, 1.0));
    ZQ::Grid<MessPunkt> grid(S->nuCtrlPts(), S->nvCtrlPts());
    sampleAtGreville(S.get(), grid);
    // The grid has one point per control point (8 x 6 from 12 and 10 cubic knots), so the system
    // is square.
    std::unique_ptr<NurbsSurf> R(paramFromBase(grid, S->uKnots, S->vKnots, true, false, 1, 1, nullptr, 1e-6));
    ASSERT_TRUE(R);
    // The degrees of 1 passed in are ignored in favour of the knots' own degree 3.
    EXPECT_EQ(R->uKnots->p, 3);  // the requested degrees do not count for given knots

    // The solver's reported best residual of each coordinate on the same system, against
    // the squared residual of the returned surface at the Greville points.
    std::unique_ptr<CSparseMatrix> A(gridCollocationMatrix(R.get(), grid, true, nullptr));
    ASSERT_TRUE(A);
    const int N = R->nuCtrlPts() * R->nvCtrlPts();
    Vector gu, gv;
    R->uKnots->greville(gu);
    R->vKnots->greville(gv);
    for (int c = 0; c < 3; ++c) {
        Vector b(N), x(N);
        for (int r = 0; r < N; ++r)
            b[r] = x[r] = grid.items[r].Point[c];
        const double reported = solveSparseLeastSquares2(A.get(), &b, &x, 60, 1e-6);
        // Convergence to 1e-6 is not required; this test checks consistency, not accuracy.
        EXPECT_TRUE(reported <= 1e-6 || reported < 0.1) << c;
        double recomputed = 0.0;
        for (int j = 0; j < R->nvCtrlPts(); ++j)
            for (int i = 0; i < R->nuCtrlPts(); ++i) {
                const double d = R->evalPoint(gu[i], gv[j])[c] - grid.at(i, j)->Point[c];
                recomputed += d * d;
            }
        // The reported value must be the sum of squared differences at the Greville points, within
        // 1e-9 absolute plus 1e-6 relative.
        EXPECT_NEAR(recomputed, reported, 1e-9 + 1e-6 * reported) << c;
        // Exact equality holds because the fit and this solve run on identical inputs.
        for (int r = 0; r < N; ++r)
            EXPECT_EQ(R->controlNet[r][c], x[r]) << c;
    }
    // r % nu and r / nu recover (i, j) from the u-fastest index r. Each fitted control point must
    // lie within 1e-2 of the original one.
    for (int r = 0; r < N; ++r)
        EXPECT_LT(norm(vectorDifference(R->cartesianControlPointValue(r % R->nuCtrlPts(), r / R->nuCtrlPts()),
                                        S->cartesianControlPointValue(r % S->nuCtrlPts(), r / S->nuCtrlPts()))),
                  1e-2);
}

TEST(ParamFromBase, CyclicKnotsWrapTheSeamColumns) {
    std::unique_ptr<NurbsSurf> tube(nurbs_test::makeTube());
    ZQ::Grid<MessPunkt> grid(tube->nuCtrlPts(), tube->nvCtrlPts());
    sampleAtGreville(tube.get(), grid);
    std::unique_ptr<NurbsSurf> R(paramFromBase(grid, tube->uKnots, tube->vKnots, true, false, 3, 3, nullptr, 1e-12));
    ASSERT_TRUE(R);
    std::unique_ptr<CSparseMatrix> A(gridCollocationMatrix(R.get(), grid, true, nullptr));
    const int ncu = R->nuCtrlPts();
    // The first point's row reaches back over the seam to the last columns.
    bool wraps = false;
    // Row 0 belongs to the first Greville point. With cyclic knots its basis functions overlap the
    // seam, so the row reaches the last u column, ncu - 1.
    for (int k = 0; k < A->rows[0].columns.count; ++k)
        wraps = wraps || A->rows[0].columns.items[k] == ncu - 1;
    EXPECT_TRUE(wraps);
    // Wrapped indices are folded into the column range rather than running past the net.
    for (int r = 0; r < A->nRows; ++r)
        for (int k = 0; k < A->rows[r].columns.count; ++k)
            ASSERT_LT(A->rows[r].columns.items[k], A->nCols);
    Vector gu, gv;
    R->uKnots->greville(gu);
    R->vKnots->greville(gv);
    for (int j = 0; j < R->nvCtrlPts(); ++j)
        for (int i = 0; i < ncu; ++i)
            EXPECT_LT(norm(vectorDifference(R->evalPoint(gu[i], gv[j]), grid.at(i, j)->Point)), 1e-5) << i << "," << j;
}

TEST(ParamFromBase, FailuresGiveNull) {
    // Two grid points at the same parameters, 1 apart in x.
    ZQ::Grid<MessPunkt> grid(2, 2);
    const double points[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    const double uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {0, 1}};
    for (int k = 0; k < 4; ++k) {
        grid.items[k].Point = Vector(points[k][0], points[k][1], points[k][2]);
        grid.items[k].uv = Vector(uv[k][0], uv[k][1]);
    }
    NurbsSurf *s = nullptr;
    // Parameters are taken as given, so items 2 and 3 produce equal rows with different right-hand
    // sides. The x fit cannot meet both, and x is reported first.
    std::string said = testsupport::captureStdout([&] { s = paramFromBase(grid, nullptr, nullptr, false, false, 1, 1, nullptr, 1e-6); });
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(said.rfind("resx too large:", 0), 0u) << said;

    // A point that is no number makes a residual that is no number: it fails like a large one.
    ZQ::Grid<MessPunkt> broken(2, 2);
    for (int k = 0; k < 4; ++k)
        broken.items[k].Point = Vector(points[k][0], points[k][1], points[k][2]);
    // A NaN only in y lets x solve normally; the NaN residual then fails the tolerance test, and
    // the message names y.
    broken.items[3].Point[1] = std::nan("");
    said = testsupport::captureStdout([&] { s = paramFromBase(broken, nullptr, nullptr, true, false, 1, 1, nullptr, 1e-6); });
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(said.rfind("resy too large:", 0), 0u) << said;

    // An abort while the system is made, or before the solve: null, nothing printed.
    for (int at : {1, 5}) {
        ZQ::Grid<MessPunkt> g(2, 2);
        for (int k = 0; k < 4; ++k)
            g.items[k].Point = Vector(points[k][0], points[k][1], k);
        TestProgress progress;
        progress.abortAtStep = at;
        said = testsupport::captureStdout([&] { s = paramFromBase(g, nullptr, nullptr, true, false, 1, 1, &progress, 1e-6); });
        EXPECT_EQ(s, nullptr) << at;
        EXPECT_EQ(said, "") << at;
    }

    // Knots asking for more control points than the grid has points.
    const knots five(4, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    said = testsupport::captureStdout([&] { s = paramFromBase(grid, &five, nullptr, true, false, 1, 1, nullptr, 1e-6); });
    EXPECT_EQ(s, nullptr);
    EXPECT_NE(said.find("paramFromBase: 2 x 2 grid points for 5 x 2 control points"), std::string::npos);
}
