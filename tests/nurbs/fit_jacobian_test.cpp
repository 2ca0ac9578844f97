// The fit system: derivative blocks of the surface derivatives with respect to
// the reduced variables, held against central differences.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "nurbs/nurbs_surf.h"
#include "nurbs/relation_constraint.h"
#include "nurbs/single_constraint.h"
#include "nurbs_edit_support.h"
#include "nurbs_test_support.h"

using namespace nurbs_test;

namespace {

// A rational bicubic closed in u (7 x 5 control points) with a mix of free,
// fixed and coupled variables.
NurbsSurf *closedBicubic() {
    const knots u = edit_test::cyclicKnots(edit_test::kCyclicBreaks, edit_test::kCyclicPeriod, 3);
    const knots v = makeKnots({0, 0, 0, 0, 0.4, 1, 1, 1, 1}, 3);
    NurbsSurf *s = new NurbsSurf(&u, &v);
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> jitter(-0.2, 0.2), weight(0.6, 1.6);
    for (int j = 0; j < s->nvCtrlPts(); ++j)
        for (int i = 0; i < s->nuCtrlPts(); ++i) {
            const double a = 2 * M_PI * i / s->nuCtrlPts();
            s->setControlPointWeighted(i, j, Vector(std::cos(a) + jitter(gen), std::sin(a) + jitter(gen), j + jitter(gen)),
                                       weight(gen));
        }
    s->rational = true;
    s->constraints.deleteAll();
    s->replaceConstraint(new CFixWeightsConstraint(weightsConstraint, fixCornerWeights));
    s->replaceConstraint(new CIJSingleConstraint(s, 2, 2, Vector(3), Vector(3), SingleFixType::fixed));
    s->replaceConstraint(new CIJRelationConstraint(6, 1, 5, 1, 1, 0, 1, 0.5));  // across the seam
    s->replaceConstraint(new CIJRelationConstraint(1, 3, 1, 4, 0, -1, -1, 0.0));
    s->replaceConstraint(new CIJSingleConstraint(s, 3, 0, Vector(3), Vector(0, 0, 1), SingleFixType::inPlane));
    return s;
}

// S^(k,l) (k + l <= 2) of the surface with its net moved by h along the step.
std::vector<Vector> derivativesAlong(NurbsSurf &s, const std::vector<Vector> &base, const Vector &step, double h,
                                     double u, double v) {
    s.applyFitStep(base.data(), step, -h, 1.0);
    Vector **t = s.evalDerivatives(2, u, v, nullptr);
    std::vector<Vector> out = {t[0][0], t[1][0], t[0][1], t[2][0], t[0][2], t[1][1]};
    freeDerivativeTable(t, 3);
    return out;
}

const int orders[6][2] = {{0, 0}, {1, 0}, {0, 1}, {2, 0}, {0, 2}, {1, 1}};

}  // namespace

TEST(FitJacobian, BlocksMatchCentralDifferencesOnAClosedRationalBicubic) {
    std::unique_ptr<NurbsSurf> s(closedBicubic());
    testing::internal::CaptureStdout();
    ASSERT_TRUE(s->initFitSystem());
    testing::internal::GetCapturedStdout();
    ASSERT_GT(s->eliminationMatrix->cols, 0);
    ASSERT_GT(s->freeVariables.count, 0);
    const int R = s->numReducedVariables();
    const int count = s->nuCtrlPts() * s->nvCtrlPts();
    std::vector<Vector> base(count);
    for (int k = 0; k < count; ++k) {
        double w = 0.0;
        base[k] = homogeneousPoint(s->pointAndWeight(k % s->nuCtrlPts(), k / s->nuCtrlPts(), w), 1.0);
        base[k][3] = w;
    }

    // Points inside spans, the last ones in the last span of the closed direction.
    const double points[][2] = {{0.07, 0.2}, {0.41, 0.63}, {0.85, 0.9}, {1.03, 0.1}, {0.95, 0.5}};
    Vector **table = nullptr;
    Vector ***blocks = nullptr;
    ZQ::Array<int> touched;
    for (const auto &p : points) {
        const Vector uv(p[0], p[1]);
        s->evalFitJacobian(uv, table, blocks, touched, 2);

        // The same blocks from a fresh allocation.
        Vector **freshTable = nullptr;
        Vector ***fresh = nullptr;
        ZQ::Array<int> freshTouched;
        s->evalFitJacobian(uv, freshTable, fresh, freshTouched, 2);
        std::set<int> nonZero;
        for (int r = 0; r < R; ++r)
            for (const auto &o : orders)
                for (int c = 0; c < 3; ++c) {
                    ASSERT_EQ(fresh[o[0]][o[1]][r][c], blocks[o[0]][o[1]][r][c]);
                    if (blocks[o[0]][o[1]][r][c] != 0.0) nonZero.insert(r);
                }
        freeFitJacobianBlocks(fresh, 2);
        freeDerivativeTable(freshTable, 3);
        EXPECT_EQ(std::set<int>(touched.items, touched.items + touched.count), nonZero);
        for (int t = 1; t < touched.count; ++t) EXPECT_LT(touched.items[t - 1], touched.items[t]);
        if (p[0] > 1.0) {
            // The wrap: control point 0 is in the support of the last span.
            bool wrapped = false;
            for (int t = 0; t < touched.count; ++t)
                wrapped = wrapped || (touched.items[t] < s->freeVariables.count &&
                                      s->freeVariables.items[touched.items[t]] / 4 % s->nuCtrlPts() == 0);
            EXPECT_TRUE(wrapped);
        }

        const double h = 1e-5;
        for (int r = 0; r < R; ++r) {
            Vector y(R);
            y[r] = 1.0;
            const Vector step = s->expandReducedStep(y);
            const std::vector<Vector> plus = derivativesAlong(*s, base, step, h, p[0], p[1]);
            const std::vector<Vector> minus = derivativesAlong(*s, base, step, -h, p[0], p[1]);
            for (int o = 0; o < 6; ++o)
                for (int c = 0; c < 3; ++c)
                    ASSERT_NEAR(blocks[orders[o][0]][orders[o][1]][r][c], (plus[o][c] - minus[o][c]) / (2 * h), 1e-6)
                        << "reduced " << r << " order (" << orders[o][0] << "," << orders[o][1] << ") at " << p[0];
        }
        s->applyFitStep(base.data(), Vector(4 * count), 0.0, 1.0);
    }
    freeFitJacobianBlocks(blocks, 2);
    freeDerivativeTable(table, 3);
    s->releaseFitDerivativeBlocks();
    EXPECT_EQ(s->fitDerivativeBlocks, nullptr);
}

TEST(FitJacobian, CurvesAndLowOrders) {
    // A curve at order 2 fills (0,0), (1,0) and (2,0) only.
    std::unique_ptr<NurbsSurf> c(makeCircle(2.0));
    c->constraints.deleteAll();
    c->initFitSystem();
    Vector **table = nullptr;
    Vector ***blocks = nullptr;
    ZQ::Array<int> touched;
    c->evalFitJacobian(Vector(0.3, 0.0), table, blocks, touched, 2);
    const int R = c->numReducedVariables();
    ASSERT_EQ(R, 36);
    double filled[3][3] = {};
    for (int k = 0; k <= 2; ++k)
        for (int l = 0; l <= 2; ++l)
            for (int r = 0; r < R; ++r)
                for (int d = 0; d < 3; ++d) filled[k][l] += std::fabs(blocks[k][l][r][d]);
    for (int k = 0; k <= 2; ++k)
        for (int l = 0; l <= 2; ++l) EXPECT_EQ(filled[k][l] > 0.0, l == 0) << k << "," << l;
    freeFitJacobianBlocks(blocks, 2);
    freeDerivativeTable(table, 3);

    // Order 0 on a polynomial patch: the coordinate entry is the basis product, in its coordinate only.
    std::unique_ptr<NurbsSurf> s(makeRandomSurface({0, 0, 1, 2, 2}, 1, {0, 0, 0, 1, 1, 1}, 2, 3, 1.0, 1.0));
    s->constraints.deleteAll();
    s->replaceConstraint(new CFixWeightsConstraint());
    s->initFitSystem();
    s->evalFitJacobian(Vector(0.5, 0.5), table, blocks, touched, 1);
    const int x = s->variableIndex(1, 1, 1);  // free: its position among the free variables
    int r = 0;
    while (s->freeVariables.items[r] != x) ++r;
    const double N = 0.5, M = 0.5;   // N_1 at u = 0.5 of 0 0 1 2 2; M_1 of a quadratic Bezier at 0.5
    const double dN = 1.0, dM = 0.0;
    EXPECT_NEAR(blocks[0][0][r][1], N * M, 1e-15);
    EXPECT_EQ(blocks[0][0][r][0], 0.0);
    EXPECT_NEAR(blocks[1][0][r][1], dN * M, 1e-15);
    EXPECT_NEAR(blocks[0][1][r][1], N * dM, 1e-15);
    // The degree-1 direction: no weight variable reduced, every touched position a coordinate.
    for (int t = 0; t < touched.count; ++t) EXPECT_NE(s->freeVariables.items[touched.items[t]] % 4, 3);
    freeFitJacobianBlocks(blocks, 1);
    freeDerivativeTable(table, 2);
}
