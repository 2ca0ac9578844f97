// Least-squares curves with the interpolation contract, and the constrained approximation
// of data points.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "nurbs/point_parametrisation.h"
#include "nurbs/boundary_constraint.h"
#include "nurbs/knots.h"
#include "nurbs/least_squares_curve.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/point_approximation.h"
#include "nurbs/point_inversion.h"
#include "support/capture_output.h"
#include "support/data_points.h"

namespace {

using Points = testsupport::DataPoints;
using testsupport::largestMiss;

std::vector<Vector> helix(int n, double turns = 1.0) {
    std::vector<Vector> v;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * turns * i / (n - 1);
        v.push_back(Vector(std::cos(a), std::sin(a), 0.3 * a));
    }
    return v;
}

// The boundary constraints of a curve as (position, fix type) pairs in list order.
std::vector<std::pair<int, int>> boundaryConstraints(NurbsSurf *curve) {
    // dynamic_cast yields null for constraints of other kinds, so those entries are skipped and
    // only boundary constraints are listed.
    std::vector<std::pair<int, int>> v;
    for (int k = 0; k < curve->constraints.count; ++k)
        if (const auto *b = dynamic_cast<const CBoundaryConstraint *>(curve->constraints.items[k]))
            v.push_back({b->position, b->fixType});
    return v;
}

}  // namespace

// Twelve helix points at degree 3 give a knot at every parameter: a clamped vector with 12
// distinct values has 12 + 2·3 = 18 entries, so 18 − 3 − 1 = 14 control points. Two points give
// one span and so 4 control points.
TEST(LeastSquaresCurve, KnotAtEveryParameterThroughEveryPoint) {
    Points p(helix(12));
    parametrizePoints(p.subset, 1.0, 1, 3);
    std::unique_ptr<NurbsSurf> c(leastSquaresCurve(p.subset, 3, 0));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->nuCtrlPts(), 12 + 2);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(c->uKnots->value(3 + i), p.subset[i].uv[0]) << i;
    EXPECT_LT(largestMiss(c.get(), p.subset), 1e-7);

    Points two({Vector(0, 0, 0), Vector(1, 2, 2)});
    parametrizePoints(two.subset, 1.0, 1, 3);
    std::unique_ptr<NurbsSurf> b(leastSquaresCurve(two.subset, 3, 0));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->nuCtrlPts(), 4);
    EXPECT_LT(largestMiss(b.get(), two.subset), 1e-7);
}

// Checks that a normal on an interior point is dropped while a normal on only one end is kept. It
// also checks that degenerate point sets give no curve.
TEST(LeastSquaresCurve, InteriorNormalsGoAndEqualParametersFail) {
    Points p(helix(6));
    parametrizePoints(p.subset, 1.0, 1, 3);
    p.array.items[0].Normal = Vector(0, 0, 1);  // one end only: no contract path
    p.array.items[2].Normal = Vector(1, 0, 0);
    std::unique_ptr<NurbsSurf> c(leastSquaresCurve(p.subset, 3, 0));
    ASSERT_TRUE(c);
    // The test expects the interior normal cleared to zero size with paramMode 2, and the end
    // normal kept with paramMode 1.
    EXPECT_EQ(p.array.items[2].Normal.n, 0);
    EXPECT_EQ(p.array.items[2].paramMode, 2);
    EXPECT_EQ(p.array.items[0].Normal.n, 3);
    EXPECT_EQ(p.array.items[0].paramMode, 1);

    Points same({Vector(0, 0, 0), Vector(1, 0, 0)});
    // Printed output is captured so it stays out of the test log. Only the null result is checked.
    testsupport::captureStdout([&] { EXPECT_EQ(leastSquaresCurve(same.subset, 3, 0), nullptr); });
    Points one({Vector(0, 0, 0)});
    EXPECT_EQ(leastSquaresCurve(one.subset, 3, 0), nullptr);
    // A coordinate that is no number gives an objective that is no number: no curve.
    Points broken(helix(6));
    parametrizePoints(broken.subset, 1.0, 1, 3);
    broken.array.items[3].Point[2] = std::nan("");
    NurbsSurf *none = nullptr;
    const std::string said = testsupport::captureStdout([&] { none = leastSquaresCurve(broken.subset, 3, 0); });
    EXPECT_EQ(none, nullptr);
    // rfind with position 0 tests whether the captured output starts with the given message.
    EXPECT_EQ(said.rfind("resz too large:", 0), 0u) << said;

}

// Adds tilted normals at three points of a fitted curve. It expects enforceInterpolationContract
// to pull both the positions and the tangent conditions into line in place.
TEST(EnforceInterpolationContract, MeetsPositionsAndTangentConditions) {
    Points p(helix(10));
    parametrizePoints(p.subset, 1.0, 1, 3);
    std::unique_ptr<NurbsSurf> K(leastSquaresCurve(p.subset, 3, 0));
    ASSERT_TRUE(K);
    // Three contract points whose normals lean 30 degrees towards the curve's tangent.
    for (int i : {0, 4, 9}) {
        MessPunkt &m = p.array.items[i];
        const Vector tau = normalizedVector(K->derivatives(1, m.uv[0], 0)[1][0]);
        // Crossing the tangent with the z axis gives a horizontal side vector, so its z component
        // is zero and the unscaled side[2] below adds nothing.
        const Vector side = normalizedVector(crossProduct(tau, Vector(0, 0, 1)));
        // The side is scaled by cos 30° and the tangent by sin 30° = 0.5, so the unit normal leans
        // 30 degrees towards the tangent. The test requires the contract angle to exceed 10 before
        // enforcement.
        m.Normal = vectorSum(Vector(side[0] * std::cos(M_PI / 6), side[1] * std::cos(M_PI / 6), side[2]),
                             Vector(tau[0] * 0.5, tau[1] * 0.5, tau[2] * 0.5));
        EXPECT_GT(contractAngle(K.get(), m), 10.0);
    }
    // The curve is changed in place, and the same pointer comes back on success.
    ASSERT_EQ(enforceInterpolationContract(K.get(), p.subset), K.get());
    EXPECT_EQ(K->nuCtrlPts(), 12);  // 3 contract points for 12 control points: no refinement
    for (int i : {0, 4, 9}) {
        const MessPunkt &m = p.array.items[i];
        EXPECT_LT(norm(vectorDifference(K->evalPoint(m.uv[0], 0), m.Point)), 0.001) << i;
        EXPECT_LT(contractAngle(K.get(), m), 0.5) << i;
    }
}

// Covers three cases: no normals leaves the curve untouched; five normals on a 7-point curve add a
// knot per span; contradictory positions give null.
TEST(EnforceInterpolationContract, NoContractRefinementAndFailure) {
    Points p(helix(5));
    parametrizePoints(p.subset, 1.0, 1, 3);
    std::unique_ptr<NurbsSurf> K(leastSquaresCurve(p.subset, 3, 0));
    const Vector before = K->cartesianControlPointValue(3, 0);
    EXPECT_EQ(enforceInterpolationContract(K.get(), p.subset), K.get());
    EXPECT_TRUE(nearlyEqual(K->cartesianControlPointValue(3, 0), before));

    // As many contract points as half the control points: one knot more in every span.
    for (int i = 0; i < 5; ++i)
        p.array.items[i].Normal = Vector(0, 0, 1);
    // Five distinct knot values bound four spans.
    const int spans = K->uKnots->distinctCount - 1;
    ASSERT_EQ(spans, 4);
    ASSERT_EQ(enforceInterpolationContract(K.get(), p.subset), K.get());
    // One knot inserted into each of the 4 spans adds 4 control points: 7 + 4 = 11.
    EXPECT_EQ(K->nuCtrlPts(), 7 + spans);

    // Two contract points at one parameter but 10 apart cannot both be met.
    Points clash({Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 0, 0), Vector(3, 0, 0)});
    parametrizePoints(clash.subset, 1.0, 1, 3);
    std::unique_ptr<NurbsSurf> L(leastSquaresCurve(clash.subset, 3, 0));
    ASSERT_TRUE(L);
    clash.array.items[1].Normal = Vector(0, 1, 0);
    clash.array.items[2].Normal = Vector(0, 1, 0);
    // Copying the parameter puts both contract points at one u. Moving point 2 ten units away in y
    // then makes them impossible to meet together.
    clash.array.items[2].uv[0] = clash.array.items[1].uv[0];
    clash.array.items[2].Point = Vector(1, 10, 0);
    NurbsSurf *answer = L.get();
    const std::string said =
        testsupport::captureStdout([&] { answer = enforceInterpolationContract(L.get(), clash.subset); });
    EXPECT_EQ(answer, nullptr);
    EXPECT_EQ(said.rfind("res too large:", 0), 0u);
}

// Points 0 and 7 get the helix's radial normals, and point 4 gets an interior normal that the test
// expects to be removed.
TEST(InterpolateWithContract, BothEndNormalsMeetTheContract) {
    // Both ends carry the helix's own normals: the contract path marks the points, fits
    // its start curve by the Newton curve fit and meets the contract.
    Points p(helix(8));
    parametrizePoints(p.subset, 1.0, 1, 3);
    for (int i : {0, 7}) {
        const double a = 2 * M_PI * i / 7;
        p.array.items[i].Normal = Vector(std::cos(a), std::sin(a), 0);
    }
    p.array.items[4].Normal = Vector(0, 0, 1);  // interior: cleared on the way
    NurbsSurf *c = nullptr;
    const std::string said = testsupport::captureStdout([&] { c = leastSquaresCurve(p.subset, 3, 0); });
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(said.find("not fulfilled"), std::string::npos) << said;
    EXPECT_EQ(p.array.items[4].Normal.n, 0);
    // The expected modes are 2 at both ends and 1 everywhere inside.
    const int modes[8] = {2, 1, 1, 1, 1, 1, 1, 2};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(p.array.items[i].paramMode, modes[i]) << i;
    for (int i : {0, 7}) {
        const MessPunkt &m = p.array.items[i];
        EXPECT_LT(norm(vectorDifference(c->evalPoint(m.uv[0], 0), m.Point)), 0.001) << i;
        EXPECT_LT(contractAngle(c, m), 0.5) << i;
    }
    delete c;

    Points one({Vector(0, 0, 0)});
    EXPECT_EQ(interpolateWithContract(one.subset, 3, 0), nullptr);
}

// Fits normals and positions in one system. Unlike leastSquaresCurve, it leaves the interior
// normal in place.
TEST(LeastSquaresCurveWithNormals, NormalRowsInTheSameSystem) {
    Points p(helix(9));
    parametrizePoints(p.subset, 1.0, 1, 3);
    for (int i : {0, 4, 8}) {
        MessPunkt &m = p.array.items[i];
        const double a = 2 * M_PI * i / 8;
        m.Normal = Vector(std::cos(a), std::sin(a), 0);  // the helix's own normal: a consistent contract
    }
    NurbsSurf *c = nullptr;
    const std::string said = testsupport::captureStdout([&] { c = leastSquaresCurveWithNormals(p.subset, 3); });
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->nuCtrlPts(), 9 + 3 + 1);
    EXPECT_EQ(p.array.items[4].Normal.n, 3);  // nothing is cleared
    // The output must start with the aStat line counting the 3 normals and contain a dStat line
    // counting the 9 points.
    EXPECT_EQ(said.rfind("aStat=n=3 in [", 0), 0u);
    EXPECT_NE(said.find("\ndStat=n=9 in ["), std::string::npos);
    EXPECT_LT(largestMiss(c, p.subset), 1e-3);
    for (int i : {0, 4, 8})
        EXPECT_LT(contractAngle(c, p.array.items[i]), 1.0);
    delete c;
}

TEST(ApproximatePoints, RefinementLowersTheError) {
    // Noisy samples of a helix: the refined curve lies closer to them than the unrefined.
    std::mt19937 gen(5);
    std::normal_distribution<double> noise(0.0, 0.002);
    auto samples = [&] {
        CMessPunktArray a;
        for (const Vector &v : helix(200, 1.5)) {
            Vector q(v);
            for (int c = 0; c < 3; ++c) q[c] += noise(gen);
            a.append(MessPunkt(q, Vector(0.0, 0.0)));
        }
        return a;
    };
    // Projects every sample onto the curve and returns the root mean square of the resulting
    // squared distances dist2.
    auto rms = [](NurbsSurf *curve, CMessPunktArray &a) {
        CMessPunktSubset all(a);
        all.selectAll();
        PointInversion(curve, &all, 20);
        double s = 0.0;
        for (int i = 0; i < a.count; ++i) s += a.items[i].dist2;
        return std::sqrt(s / a.count);
    };
    // Each fit gets its own identical copy, because approximatePoints writes parameters into the
    // points it is given.
    CMessPunktArray plain = samples(), refined = plain;
    std::unique_ptr<NurbsSurf> c0(approximatePoints(plain, false, 0.01, 3, false));
    std::unique_ptr<NurbsSurf> c1;
    testsupport::captureStdout([&] { c1.reset(approximatePoints(refined, false, 0.01, 3, true)); });
    ASSERT_TRUE(c0);
    ASSERT_TRUE(c1);
    EXPECT_LT(rms(c1.get(), refined), rms(c0.get(), plain));
    EXPECT_FALSE(c1->limitFitStep);
}

// Eleven points on one line collapse to a degree-1 segment through the end points, with C0
// constraints at both ends. A single point gives null.
TEST(ApproximatePoints, CollinearPointsGiveOneSegment) {
    CMessPunktArray line;
    for (int i = 0; i <= 10; ++i)
        line.append(MessPunkt(Vector(i, 2 * i, 0), Vector(0.0, 0.0)));
    std::unique_ptr<NurbsSurf> c(approximatePoints(line, false, 0.01, 3, false));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->uKnots->p, 1);
    EXPECT_EQ(c->nuCtrlPts(), 2);
    EXPECT_TRUE(nearlyEqual(c->cartesianControlPointValue(1, 0), Vector(10, 20, 0)));
    EXPECT_EQ(boundaryConstraints(c.get()),
              (std::vector<std::pair<int, int>>{{uvWest, FixType::C0Fix}, {uvEast, FixType::C0Fix}}));
    for (int i = 0; i <= 10; ++i)
        EXPECT_NEAR(line.items[i].uv[0], i / 10.0, 1e-15);  // spread by index between the ends

    CMessPunktArray one;
    one.append(MessPunkt(Vector(0, 0, 0), Vector(0.0, 0.0)));
    EXPECT_EQ(approximatePoints(one, false, 0.01, 3, false), nullptr);
}

TEST(ApproximatePoints, EndTangentsWithFourControlPointsOrMore) {
    // A zigzag keeps its corners: 3 or 4 selected points.
    const std::vector<Vector> three = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 0, 0), Vector(3, 3, 0),
                                       Vector(4, 6, 0)};
    const std::vector<Vector> four = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 0, 0), Vector(3, 3, 0),
                                      Vector(4, 6, 0), Vector(5, 6, 0), Vector(6, 6, 0)};
    const struct {
        const std::vector<Vector> *points;
        double tangentLength;
        int controlPoints;
        bool aligned;
    } cases[] = {{&three, 1.0, 3, false}, {&four, 1.0, 4, true}, {&four, 5e-7, 4, false}};
    for (const auto &c : cases) {
        CMessPunktArray array;
        for (const Vector &v : *c.points)
            array.append(MessPunkt(v, Vector(0.0, 0.0)));
        // Dividing by √2 makes the tangent (t, ±t) as long as tangentLength.
        const double t = c.tangentLength / std::sqrt(2.0);
        array.items[0].Tangent = Vector(t, t, 0);
        array.items[array.count - 1].Tangent = Vector(t, -t, 0);
        std::unique_ptr<NurbsSurf> curve(approximatePoints(array, false, 0.001, 3, false));
        ASSERT_TRUE(curve);
        ASSERT_EQ(curve->nuCtrlPts(), c.controlPoints);
        const Vector first = curve->cartesianControlPointValue(1, 0);
        const Vector before = curve->cartesianControlPointValue(c.controlPoints - 2, 0);
        if (c.aligned) {
            // (2, 0, 0) projected on the diagonal through the start; (4, 6, 0) on the falling
            // line through the end.
            EXPECT_TRUE(nearlyEqual(first, Vector(1, 1, 0)));
            // The projection of (4, 6) onto the line through (6, 6) along (1, −1) is (6, 6) + (−1,
            // 1) = (5, 7).
            EXPECT_TRUE(nearlyEqual(before, Vector(5, 7, 0)));
            EXPECT_EQ(boundaryConstraints(curve.get()),
                      (std::vector<std::pair<int, int>>{{uvWest, FixType::epsG1Fix}, {uvEast, FixType::epsG1Fix}}));
        } else {
            EXPECT_TRUE(nearlyEqual(first, (*c.points)[2]));
            EXPECT_EQ(boundaryConstraints(curve.get()),
                      (std::vector<std::pair<int, int>>{{uvWest, FixType::C0Fix}, {uvEast, FixType::C0Fix}}));
        }
    }
}

// Forty-one samples of a unit circle, with the last equal to the first, form a closed set. Its
// start parameters must equal those that gridStartParameters gives on the finished curve.
TEST(ApproximatePoints, ClosedSetsStartFromTheSampleGrid) {
    CMessPunktArray ring;
    for (int i = 0; i <= 40; ++i)  // the last point repeats the first
        ring.append(MessPunkt(Vector(std::cos(2 * M_PI * i / 40), std::sin(2 * M_PI * i / 40), 0), Vector(0.0, 0.0)));
    std::unique_ptr<NurbsSurf> c(approximatePoints(ring, false, 0.004, 3, false));
    ASSERT_TRUE(c);
    ASSERT_TRUE(c->isClosed());
    // The same start values as the curve's own sample grid gives.
    CMessPunktArray copy(ring);
    CMessPunktSubset all(copy);
    all.selectAll();
    c->gridStartParameters(all, 5, 1, 0);
    for (int i = 0; i <= 40; ++i)
        EXPECT_EQ(ring.items[i].uv[0], copy.items[i].uv[0]) << i;
}

// With the closed flag set, 12 circle points give a cyclic curve of 12 control points with no
// boundary constraints. Every parameter lies inside the knot domain.
TEST(ApproximatePoints, ClosedFormIsCyclicWithoutEndConstraints) {
    CMessPunktArray ring;
    for (int i = 0; i < 12; ++i)
        ring.append(MessPunkt(Vector(std::cos(M_PI * i / 6), std::sin(M_PI * i / 6), 0), Vector(0.0, 0.0)));
    std::unique_ptr<NurbsSurf> c(approximatePoints(ring, true, 0.001, 3, false));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->uKnots->endCondition, knots::CyclicEnd);
    EXPECT_EQ(c->nuCtrlPts(), 12);
    EXPECT_EQ(boundaryConstraints(c.get()).size(), 0u);
    for (int i = 0; i < 12; ++i) {
        EXPECT_GE(ring.items[i].uv[0], c->uKnots->ustart);
        EXPECT_LE(ring.items[i].uv[0], c->uKnots->uend);
    }
}

// Runs the closed cyclic 8-point polygon and the open 5-point quadratic through the same call.
// Each must return a curve silently with limitFitStep off.
TEST(ApproximateControlPoints, RefinedForOpenAndClosedCurves) {
    // The control polygon is approximated with refinement, open and closed curves alike;
    // the step limiting of the refinement is switched off again.
    const knots cyclic(7, 3, 0.0, 1.0, knots::CyclicEnd, knots::Uniform);
    NurbsSurf closed(&cyclic, nullptr);
    for (int i = 0; i < 8; ++i)
        closed.setControlPointWeighted(i, 0, Vector(std::cos(M_PI * i / 4), std::sin(M_PI * i / 4), 0), 1.0);
    const knots open(4, 2, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf arc(&open, nullptr);
    for (int i = 0; i < 5; ++i)
        arc.setControlPointWeighted(i, 0, Vector(i, i % 2, 0), 1.0);
    for (NurbsSurf *curve : {&closed, &arc}) {
        // c starts non-null, so the assertion checks the pointer that the call inside the capture
        // writes.
        NurbsSurf *c = &arc;
        const std::string said =
            testsupport::captureStdout([&] { c = approximateControlPoints(curve, 0.001, 3, 0, 0, 1); });
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(said, "");
        EXPECT_FALSE(c->limitFitStep);
        delete c;
    }
    EXPECT_EQ(approximateControlPoints(nullptr, 0.001, 3, 0, 0, 1), nullptr);
}
