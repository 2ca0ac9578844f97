// The line search of the constrained Newton fit and its two step estimates.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>

#include "containers/messpunkt.h"
#include "nurbs/control_polygon_turns.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/point_inversion.h"
#include "nurbs_test_support.h"

using namespace nurbs_test;

TEST(FitLineSearch, StepEstimates) {
    const double inf = 1e300;
    struct Case {
        const char *what;
        double value, expected;
    } cases[] = {
        {"quadratic on a line: t/4", quadraticStepEstimate(1.0, -2.0, 1.0 - 2.0 * 0.8, 0.8, inf), 0.2},
        {"quadratic minimum", quadraticStepEstimate(1.0, -2.0, 0.5, 1.0, inf), 2.0 / 3.0},
        {"quadratic minimum beyond u", quadraticStepEstimate(1.0, -2.0, 0.5, 1.0, 0.5), 0.25},
        {"quadratic bending down", quadraticStepEstimate(1.0, -2.0, -3.0, 1.0, inf), 0.25},
    };
    for (const Case &c : cases) EXPECT_NEAR(c.value, c.expected, 1e-14) << c.what;

    // The cubic 1 - 3 s + s^3 through its values at 0.5 and 2: minimum at 1.
    auto f = [](double s) { return 1.0 - 3.0 * s + s * s * s; };
    const double steps[] = {0.5, 2.0}, errors[] = {f(0.5), f(2.0)};
    EXPECT_NEAR(cubicStepEstimate(1.0, -3.0, errors, steps, 2, inf), 1.0, 1e-12);
    EXPECT_NEAR(cubicStepEstimate(1.0, -3.0, errors, steps, 2, 0.9), 1.0, 1e-12);  // t2 / 2 when 1 >= u
    // Two equal steps make the system singular: half the later step.
    const double same[] = {0.6, 0.6}, sameErrors[] = {0.2, 0.3};
    EXPECT_EQ(cubicStepEstimate(1.0, -3.0, sameErrors, same, 2, inf), 0.3);
    // Two positive stationary points: the lower one of the cubic, s (s - 1)(s - 2) + 1 shifted.
    auto g = [](double s) { return 1.0 + 2.0 * s - 3.0 * s * s + s * s * s; };  // stationary at 1 -+ 1/sqrt(3)
    const double gSteps[] = {0.5, 3.0}, gErrors[] = {g(0.5), g(3.0)};
    EXPECT_NEAR(cubicStepEstimate(1.0, 2.0, gErrors, gSteps, 2, inf), 1.0 + 1.0 / std::sqrt(3.0), 1e-12);
}

namespace {

struct FitFixture {
    std::unique_ptr<NurbsSurf> truth, surface;
    CMessPunktArray data;

    FitFixture() {
        const std::vector<double> k = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};
        truth.reset(makeRandomSurface(k, 3, k, 3, 21, 1.0, 1.0));
        surface.reset(new NurbsSurf(*truth));
        std::mt19937 gen(4);
        std::uniform_real_distribution<double> jitter(-0.05, 0.05);
        for (int j = 0; j < 5; ++j)
            for (int i = 0; i < 5; ++i) {
                Vector P = surface->cartesianControlPointValue(i, j);
                for (int c = 0; c < 3; ++c) P[c] += jitter(gen);
                surface->setCartesianControlPoint(i, j, P);
            }
        for (int a = 0; a <= 11; ++a)
            for (int b = 0; b <= 11; ++b) {
                const Vector uv(a / 11.0, b / 11.0);
                data.append(MessPunkt(truth->evalPoint(uv[0], uv[1]), uv));
            }
    }
};

double dataError(NurbsSurf &s, CMessPunktSubset &points) {
    double e = 0.0;
    for (int k = 0; k < points.size(); ++k) {
        const Vector S = s.evalPoint(points[k].uv[0], points[k].uv[1]);
        double d2 = 0.0;
        for (int c = 0; c < 3; ++c) d2 += (S[c] - points[k].Point[c]) * (S[c] - points[k].Point[c]);
        e += points[k].weight * d2;
    }
    return e;
}

// The Gauss-Newton step y of the reduced variables from the normal equations J^T J y = J^T r,
// r = S - P over the points (b = J^T r); false when they cannot be solved.
bool gaussNewtonStep(NurbsSurf &s, CMessPunktSubset &points, Vector &y, Vector &b) {
    const int R = s.numReducedVariables();
    CMatrix A(R, SymmetricPositiveDefinite);
    b = Vector(R);
    y = Vector(R);
    Vector **table = nullptr;
    Vector ***blocks = nullptr;
    ZQ::Array<int> touched;
    for (int k = 0; k < points.size(); ++k) {
        s.evalFitJacobian(points[k].uv, table, blocks, touched, 0);
        double r[3];
        for (int c = 0; c < 3; ++c) r[c] = table[0][0][c] - points[k].Point[c];
        for (int a = 0; a < touched.count; ++a) {
            const Vector &Ja = blocks[0][0][touched.items[a]];
            b[touched.items[a]] += Ja[0] * r[0] + Ja[1] * r[1] + Ja[2] * r[2];
            for (int c = 0; c <= a; ++c) {
                const Vector &Jc = blocks[0][0][touched.items[c]];
                A.at(touched.items[a], touched.items[c]) += Ja[0] * Jc[0] + Ja[1] * Jc[1] + Ja[2] * Jc[2];
            }
        }
    }
    freeFitJacobianBlocks(blocks, 0);
    freeDerivativeTable(table, 1);
    if (A.factorize(0, 1e-14) != 0) return false;
    A.solve(y, b);
    return true;
}

}  // namespace

TEST(FitLineSearch, GaussNewtonStepLowersTheError) {
    FitFixture f;
    CMessPunktSubset points(f.data);
    points.selectAll();
    NurbsSurf &s = *f.surface;
    s.constraints.deleteAll();
    s.replaceConstraint(new CFixWeightsConstraint());
    s.fixControlPoint(0, 0);
    ASSERT_TRUE(s.initFitSystem());
    const Vector pinned = s.cartesianControlPointValue(0, 0);
    PointInversion(&s, &points, 10);
    double f0 = 0.0, d2max = 0.0;
    for (int k = 0; k < points.size(); ++k) {
        f0 += points[k].dist2;
        d2max = std::max(d2max, points[k].dist2);
    }
    ASSERT_GT(f0, 1e-6);

    Vector y, b;
    ASSERT_TRUE(gaussNewtonStep(s, points, y, b));
    const double g0 = -2.0 * dotProduct(y, b);

    for (int k = 0; k < points.size(); ++k) points[k].auxVector = points[k].uv;
    double E = 0.0, P = -1.0;
    testing::internal::CaptureStdout();
    const double t = s.fitLineSearch(y, 1.0, points, f0, d2max, g0, E, 0, P, 0.0, 0.0);
    testing::internal::GetCapturedStdout();
    EXPECT_GT(t, 0.0);
    EXPECT_LT(E, 0.5 * f0);
    EXPECT_NEAR(E, dataError(s, points), 1e-15);
    EXPECT_EQ(P, 0.0);
    for (int k = 0; k < points.size(); ++k) EXPECT_EQ(points[k].uv, points[k].auxVector);
    // The fixed control point stayed.
    EXPECT_EQ(s.cartesianControlPointValue(0, 0), pinned);
    s.releaseFitDerivativeBlocks();
}

TEST(FitLineSearch, NoDescentLeavesEverythingAlone) {
    FitFixture f;
    CMessPunktSubset points(f.data);
    points.selectAll();
    NurbsSurf &s = *f.surface;
    s.initFitSystem();
    const Vector before = s.controlNet[7];
    double f0 = 3.5, d2max = 0.0, E = -1.0, P = 7.0;
    Vector y(s.numReducedVariables());
    y.fill(1.0);
    EXPECT_EQ(s.fitLineSearch(y, 1.0, points, f0, d2max, 0.0, E, 0, P, 1.0, 0.0), 0.0);
    EXPECT_EQ(E, 3.5);
    EXPECT_EQ(P, 7.0);
    EXPECT_EQ(s.controlNet[7], before);
    EXPECT_EQ(d2max, 0.0);
}

namespace {

// The start of one Gauss-Newton line search on the surface (or curve) over the points: the
// points projected, their error sum and largest squared distance, their parameters saved, and
// the step y with its right-hand side b.
void startLineSearch(NurbsSurf &s, CMessPunktSubset &points, double &f0, double &d2max, Vector &y, Vector &b) {
    PointInversion(&s, &points, 10);
    f0 = 0.0;
    d2max = 0.0;
    for (int i = 0; i < points.size(); ++i) {
        f0 += points[i].dist2;
        d2max = std::max(d2max, points[i].dist2);
        points[i].auxVector = points[i].uv;
    }
    EXPECT_TRUE(gaussNewtonStep(s, points, y, b));
}

// One Gauss-Newton line search of a straight cubic towards data of a cubic whose control
// polygon folds back at P1 (a turn of about 169 degrees); the parameters of the data are fixed,
// so the full step (t = 1) reaches the folded polygon exactly.  Answers the step taken and
// leaves the curve at it.
double foldingLineSearch(NurbsSurf &curve, bool checkPolygon) {
    const std::vector<double> k = {0, 0, 0, 0, 1, 1, 1, 1};
    std::unique_ptr<NurbsSurf> target(
        makeCurve(k, 3, {Vector(0, 0, 0), Vector(2, 0, 0), Vector(1, 0.2, 0), Vector(3, 0.2, 0)}));
    CMessPunktArray data;
    for (int a = 0; a < 30; ++a) {
        Vector uv(1);
        uv[0] = a / 29.0;
        MessPunkt p(target->evalPoint(uv[0], 0.0), uv);
        p.paramMode = 2;
        data.append(p);
    }
    CMessPunktSubset points(data);
    points.selectAll();
    curve.checkControlPolygonInLineSearch = checkPolygon;
    EXPECT_TRUE(curve.initFitSystem());
    double f0 = 0.0, d2max = 0.0;
    Vector y, b;
    startLineSearch(curve, points, f0, d2max, y, b);
    double E = 0.0, P = 0.0;
    const double t = curve.fitLineSearch(y, 1.0, points, f0, d2max, -2.0 * dotProduct(y, b), E, 0, P, 0.0, 0.0);
    curve.releaseFitDerivativeBlocks();
    return t;
}

}  // namespace

TEST(FitLineSearch, FoldingTrialStepIsCutToAQuarter) {
    const std::vector<double> k = {0, 0, 0, 0, 1, 1, 1, 1};
    const std::vector<Vector> straight = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 0, 0), Vector(3, 0, 0)};
    std::unique_ptr<NurbsSurf> unchecked(makeCurve(k, 3, straight)), checked(makeCurve(k, 3, straight));

    // Without the test the full step is taken and the polygon folds.
    EXPECT_DOUBLE_EQ(foldingLineSearch(*unchecked, false), 1.0);
    EXPECT_TRUE(hasSharpTurn(unchecked.get()));
    // With it every trial at the full step is rejected and cut to a quarter, which is kept.
    EXPECT_DOUBLE_EQ(foldingLineSearch(*checked, true), 0.25);
    EXPECT_FALSE(hasSharpTurn(checked.get()));
    EXPECT_NEAR(checked->cartesianControlPointValue(1, 0)[0], 1.25, 1e-9);
}

TEST(FitLineSearch, BestTrialBeforeTheLastLeavesTheDistancesOfTheNetApplied) {
    // A slope that promises alpha times the true descent: the first trial already does
    // better than the search then believes, which tries a shorter step that is worse
    // and ends there.  The net goes back to the best step, and every distance and the
    // error handed back belong to that net, not to the last trial.
    const struct {
        double alpha, t0, best;
    } cases[] = {{2.0, 1.0, 1.0}, {3.0, 0.5, 0.5}};
    for (const auto &c : cases) {
        FitFixture f;
        CMessPunktSubset points(f.data);
        points.selectAll();
        NurbsSurf &s = *f.surface;
        s.constraints.deleteAll();
        s.replaceConstraint(new CFixWeightsConstraint());
        ASSERT_TRUE(s.initFitSystem());
        double f0 = 0.0, d2max = 0.0;
        Vector y, b;
        startLineSearch(s, points, f0, d2max, y, b);
        double E = 0.0, P = -1.0;
        testing::internal::CaptureStdout();
        const double t = s.fitLineSearch(y, c.t0, points, f0, d2max, -2.0 * c.alpha * dotProduct(y, b), E, 0, P, 0.0, 0.0);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(t, c.best) << c.alpha;
        EXPECT_LT(E, f0);
        EXPECT_NEAR(E, dataError(s, points), 1e-15) << c.alpha;
        double worst = 0.0;  // of dist2 against the squared distance on the net applied
        for (int k = 0; k < points.size(); ++k) {
            EXPECT_EQ(points[k].uv, points[k].auxVector);
            const Vector S = s.evalPoint(points[k].uv[0], points[k].uv[1]);
            double d2 = 0.0;
            for (int i = 0; i < 3; ++i) d2 += (S[i] - points[k].Point[i]) * (S[i] - points[k].Point[i]);
            worst = std::max(worst, std::fabs(points[k].dist2 - d2));
        }
        EXPECT_LT(worst, 1e-15) << c.alpha;
        s.releaseFitDerivativeBlocks();
    }
}
