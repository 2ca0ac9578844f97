// Evaluation of NurbsSurf: points, derivative tables (rational and polynomial),
// the cached evaluation of the fit, one-sided derivatives and the geometry
// interface's derivative table with its repairs.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <sstream>

#include "nurbs/nurbs_surf.h"
#include "nurbs_test_support.h"
#include "support/capture_output.h"

using namespace nurbs_test;
using testsupport::captureStdout;

namespace {

// With degree 3, u has 10 - 4 = 6 control points and v has 9 - 4 = 5; u has two interior knots and
// v has one.
const std::vector<double> kEvalU = {0, 0, 0, 0, 0.3, 0.55, 1, 1, 1, 1};
const std::vector<double> kEvalV = {0, 0, 0, 0, 0.4, 1, 1, 1, 1};

// The largest component difference is divided by the larger of 1 and want's largest component. The
// error is absolute below size 1 and relative above it: want (100, 0, 0) against got (100.01, 0,
// 0) gives 1e-4.
double relError(const Vector &got, const double *want) {
    double diff = 0.0, size = 0.0;
    for (int c = 0; c < 3; ++c) {
        diff = std::fmax(diff, std::fabs(got[c] - want[c]));
        size = std::fmax(size, std::fabs(want[c]));
    }
    return diff / std::fmax(size, 1.0);
}

}  // namespace

TEST(NurbsBinomial, TableAndIntegerFormulaAgree) {
    for (int n = 0; n <= 12; ++n) {
        long long row = 1;
        for (int k = 0; k <= n; ++k) {
            EXPECT_EQ(binomial(n, k), row) << n << " " << k;
            // Walks row n of Pascal's triangle by C(n, k + 1) = C(n, k) (n - k) / (k + 1). The
            // division is exact because C(n, k) (n - k) is a multiple of k + 1; for n = 4 it gives
            // 1, 4, 6, 4, 1.
            row = row * (n - k) / (k + 1);
        }
    }
}

TEST(NurbsEval, CircleOfRadiusTwo) {
    std::unique_ptr<NurbsSurf> c(makeCircle(2.0));
    ASSERT_TRUE(c->rational);
    double worstRadius = 0.0, worstCurvature = 0.0;
    // Takes 1001 samples, both ends of the domain included.
    for (int s = 0; s <= 1000; ++s) {
        const double t = s / 1000.0;
        const Vector p = c->evalPoint(t, 0.0);
        worstRadius = std::fmax(worstRadius, std::fabs(len(p) - 2.0));
        // Order 2 yields rows 0 to 2, hence the row count 3. The table's point is checked as well
        // as evalPoint.
        OwnedTable table(c->evalDerivatives(2, t, 0.0, nullptr), 3);
        worstRadius = std::fmax(worstRadius, std::fabs(len(table.t[0][0]) - 2.0));
        // A circle of radius 2 has curvature 0.5 everywhere.
        worstCurvature = std::fmax(worstCurvature, std::fabs(c->curvature(t) - 0.5));
    }
    EXPECT_LT(worstRadius, 1e-13);
    EXPECT_LT(worstCurvature, 1e-9);
}

TEST(NurbsEval, RandomRationalBicubicMatchesReference) {
    std::unique_ptr<NurbsSurf> s(makeRandomSurface(kEvalU, 3, kEvalV, 3, 7));
    ASSERT_TRUE(s->rational);
    const RefSurface ref = referenceOf(*s, kEvalU, 3, kEvalV, 3);
    // The table starts null and is handed back on every call, so later evaluations reuse it. It is
    // freed once at the end with its 3 rows.
    Vector **table = nullptr;
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> param(0.0, 1.0);
    // Fixed samples at the corners, at the knot 0.55 and near the end of v come before 40 samples
    // from a seeded generator, so every run tests the same parameters.
    std::vector<std::pair<double, double>> uvs = {{0, 0}, {1, 1}, {0.3, 0.4}, {0.55, 0.99}, {1, 0}};
    for (int k = 0; k < 40; ++k) uvs.push_back({param(gen), param(gen)});
    for (const auto &uv : uvs) {
        double S[3][3][3];
        ref.derivatives(uv.first, uv.second, S);
        table = s->evalDerivatives(2, uv.first, uv.second, table);
        // Only entries with k + l <= 2 exist for order 2.
        for (int k = 0; k <= 2; ++k)
            for (int l = 0; k + l <= 2; ++l)
                EXPECT_LT(relError(table[k][l], S[k][l]), 1e-10) << uv.first << "," << uv.second << " [" << k << "][" << l << "]";
        EXPECT_LT(relError(s->evalPoint(uv.first, uv.second), S[0][0]), 1e-10);
        // The cached evaluation agrees, and its rational basis reproduces the point.
        Vector basis;
        double W = 0.0;
        // The cached path also returns one rational basis value per control point, indexed i + j *
        // nuCtrlPts, and a weight W.
        OwnedTable cached(s->evalDerivativesCached(2, uv.first, uv.second, nullptr, &basis, &W), 3);
        for (int k = 0; k <= 2; ++k)
            for (int l = 0; k + l <= 2; ++l) EXPECT_LT(relError(cached.t[k][l], S[k][l]), 1e-10);
        // The rational basis must sum to 1 and, applied to the reference control points, give back
        // the point.
        double sum[3] = {0, 0, 0}, total = 0.0;
        for (int j = 0; j < s->nvCtrlPts(); ++j)
            for (int i = 0; i < s->nuCtrlPts(); ++i) {
                const double r = basis[i + j * s->nuCtrlPts()];
                total += r;
                for (int c = 0; c < 3; ++c) sum[c] += r * ref.P[i + j * s->nuCtrlPts()][c];
            }
        EXPECT_NEAR(total, 1.0, 1e-12);
        EXPECT_LT(relError(Vector(sum, 3), S[0][0]), 1e-10);
        // The cached evaluation leaves its mixed derivative and weight on the surface; both must
        // match what it returned.
        EXPECT_TRUE(nearlyEqual(s->lastDuv, cached.t[1][1]));
        EXPECT_DOUBLE_EQ(s->lastWeight, W);
    }
    freeDerivativeTable(table, 3);
}

TEST(NurbsEval, EqualWeightsOtherThanOneEvaluateLikeUnitWeights) {
    std::unique_ptr<NurbsSurf> unit(makeRandomSurface(kEvalU, 3, kEvalV, 3, 5, 1.0, 1.0));
    std::unique_ptr<NurbsSurf> twos(new NurbsSurf(*unit));
    // All weights become 2. Equal weights cancel in the quotient, so the shape stays the same and
    // isRational must report false.
    for (int k = 0; k < twos->nuCtrlPts() * twos->nvCtrlPts(); ++k) twos->setWeight(k, 2.0);
    twos->rational = NurbsSurf::isRational(twos.get());
    ASSERT_FALSE(unit->rational);
    ASSERT_FALSE(twos->rational);
    // Read back from a record, the all-2 net is not rational either.
    std::stringstream text;
    ASSERT_TRUE(twos->writeText(text));
    // status 1 marks a successful read; the record must not make the net rational.
    NurbsSurf read(text);
    ASSERT_EQ(read.status, 1);
    EXPECT_FALSE(read.rational);

    // The copy and the re-read net are compared with the unit-weight net through every evaluation
    // path: point, table, cached table and the geometry interface's table.
    for (NurbsSurf *other : {twos.get(), &read}) {
        for (double u : {0.0, 0.2, 0.55, 0.8, 1.0})
            for (double v : {0.0, 0.4, 0.7, 1.0}) {
                EXPECT_LT(dist(unit->evalPoint(u, v), other->evalPoint(u, v)), 1e-13);
                OwnedTable a(unit->evalDerivatives(2, u, v, nullptr), 3), b(other->evalDerivatives(2, u, v, nullptr), 3);
                for (int k = 0; k <= 2; ++k)
                    for (int l = 0; k + l <= 2; ++l) EXPECT_LT(dist(a.t[k][l], b.t[k][l]), 1e-11);
                OwnedTable c(other->evalDerivativesCached(2, u, v, nullptr, nullptr, nullptr), 3);
                EXPECT_LT(dist(a.t[1][1], c.t[1][1]), 1e-11);
                Vector **d = other->derivatives(2, u, v);
                EXPECT_LT(dist(a.t[2][0], d[2][0]), 1e-11);
            }
    }
}

TEST(NurbsEval, ZeroEntriesOfCurvesAndDegreeOne) {
    std::unique_ptr<NurbsSurf> cubic(makeCurve({0, 0, 0, 0, 1, 1, 1, 1}, 3,
                                               {Vector(0, 0, 0), Vector(1, 2, 0), Vector(2, -1, 1), Vector(3, 0, 0)}));
    // For a curve every v entry of the table is zero, while the second u derivative of this cubic
    // is not.
    OwnedTable t(cubic->evalDerivatives(2, 0.4, 0.0, nullptr), 3);
    EXPECT_EQ(len(t.t[0][1]), 0.0);
    EXPECT_EQ(len(t.t[0][2]), 0.0);
    EXPECT_EQ(len(t.t[1][1]), 0.0);
    EXPECT_GT(len(t.t[2][0]), 0.0);
    // A curve gives the same point for every v.
    EXPECT_LT(dist(cubic->evalPoint(0.4, 0.0), cubic->evalPoint(0.4, 0.7)), 1e-15);

    for (bool rational : {false, true}) {
        std::unique_ptr<NurbsSurf> line(makeCurve({0, 0, 0.5, 1, 1}, 1, {Vector(0, 0, 0), Vector(1, 1, 0), Vector(2, 0, 0)},
                                                  rational ? std::vector<double>{1, 3, 1} : std::vector<double>{}));
        ASSERT_EQ(line->rational, rational);
        // With degree 1 the second u derivative entry is zero for both weightings, while the first
        // is not.
        OwnedTable d(line->evalDerivatives(2, 0.3, 0.0, nullptr), 3);
        EXPECT_EQ(len(d.t[2][0]), 0.0);
        EXPECT_GT(len(d.t[1][0]), 0.0);
    }
}

TEST(NurbsEval, GivenTableIsFilledInPlaceAndHigherEntriesKept) {
    std::unique_ptr<NurbsSurf> s(makeRandomSurface(kEvalU, 3, kEvalV, 3, 3));
    Vector **own = nullptr;
    // An order-3 table has 4 rows. The order-1 call on the same table must return it and leave its
    // row 2 from the first evaluation untouched.
    own = s->evalDerivatives(3, 0.5, 0.5, own);
    const Vector keep = own[2][0];
    Vector **again = s->evalDerivatives(1, 0.2, 0.9, own);
    EXPECT_EQ(again, own);
    EXPECT_TRUE(nearlyEqual(own[2][0], keep));
    // Freed with the 4 rows of the order-3 allocation.
    freeDerivativeTable(own, 4);
}

TEST(NurbsEval, ParametersOutsideTheDomainClampAndTheEndIsTheEndPoint) {
    std::unique_ptr<NurbsSurf> c(makeCurve({0, 0, 0, 0, 0.5, 1, 1, 1, 1}, 3,
                                           {Vector(0, 0, 0), Vector(1, 1, 0), Vector(2, 0, 0), Vector(3, 2, 0), Vector(4, 0, 1)}));
    // The end parameter gives the last control point, and 7 and -1 give the end points.
    EXPECT_LT(dist(c->evalPoint(1.0, 0.0), Vector(4, 0, 1)), 1e-15);
    EXPECT_LT(dist(c->evalPoint(7.0, 0.0), Vector(4, 0, 1)), 1e-15);
    EXPECT_LT(dist(c->evalPoint(-1.0, 0.0), Vector(0, 0, 0)), 1e-15);
}

TEST(NurbsEval, CyclicCurveWrapsItsControlPoints) {
    // A cyclic cubic on 6 distinct control points.
    const knots u(5, 3, 0.0, 6.0, knots::CyclicEnd, knots::Uniform);
    // The assertions fix this cyclic cubic at 6 control points, placed evenly on the unit circle.
    ASSERT_TRUE(u.isHealthy);
    ASSERT_EQ(u.numCtrlPts(), 6);
    NurbsSurf c(&u, nullptr);
    const int n = c.nuCtrlPts();
    for (int i = 0; i < n; ++i)
        c.setControlPoint(i, 0, Vector(std::cos(2 * M_PI * i / n), std::sin(2 * M_PI * i / n), 0.0));
    const double a = c.startU(), b = c.endU();
    // Start and end meet, and a parameter 0.3 past the end gives the same point as 0.3 past the
    // start, so evaluation wraps.
    EXPECT_LT(dist(c.evalPoint(a, 0.0), c.evalPoint(b, 0.0)), 1e-12);
    EXPECT_LT(dist(c.evalPoint(a + 0.3, 0.0), c.evalPoint(b + 0.3, 0.0)), 1e-12);
    // The first derivative just before the end matches the one at the start, so the seam has no
    // kink in the tangent.
    OwnedTable t1(c.evalDerivatives(2, a, 0.0, nullptr), 3), t2(c.evalDerivatives(2, b - 1e-12, 0.0, nullptr), 3);
    EXPECT_LT(dist(t1.t[1][0], t2.t[1][0]), 1e-9);
}

TEST(NurbsEval, OneSidedDerivativesAtKnots) {
    // Interior knot 0.5 of multiplicity 3 (C0) on a cubic curve.
    std::unique_ptr<NurbsSurf> c0(makeCurve({0, 0, 0, 0, 0.5, 0.5, 0.5, 1, 1, 1, 1}, 3,
                                            {Vector(0, 0, 0), Vector(1, 1, 0), Vector(2, 1, 0), Vector(3, 0, 0),
                                             Vector(4, 2, 0), Vector(5, 2, 1), Vector(6, 0, 0)}));
    // For order 2, out receives three vectors per side: point, first and second derivative of the
    // left side, then the same for the right side.
    Vector out[6];
    EXPECT_TRUE(c0->oneSidedDerivatives(2, 6, 0.0, 0, out));  // knot index 6 is the last copy of 0.5
    EXPECT_LT(dist(out[0], out[3]), 1e-14);                   // the same point
    EXPECT_GT(dist(out[1], out[4]), 0.1);                     // first derivatives differ
    // After the call spanOffsetU must be back at 0.
    EXPECT_EQ(c0->spanOffsetU, 0);
    // Left and right limits agree with evaluations just beside the knot.
    OwnedTable left(c0->evalDerivatives(1, 0.5 - 1e-9, 0.0, nullptr), 2);
    // out[1] matches an evaluation just left of the knot, which shows that the first three entries
    // are the left limits.
    EXPECT_LT(dist(out[1], left.t[1][0]), 1e-6);
    EXPECT_TRUE(c0->oneSidedDerivativesAtC0(1, 0.5, 0.0, 0));
    // 0.3 is not a knot of c0, so no one-sided pair is produced there.
    EXPECT_FALSE(c0->oneSidedDerivativesAtC0(1, 0.3, 0.0, 0));

    // Surface: C0 knot in u, row 3 (along the knot line) identical for both sides.
    const std::vector<double> uk = {0, 0, 0, 0, 0.5, 0.5, 0.5, 1, 1, 1, 1};
    std::unique_ptr<NurbsSurf> s(makeRandomSurface(uk, 3, kEvalV, 3, 9));
    EXPECT_TRUE(s->oneSidedDerivatives(2, 6, 0.7, 0, out));
    EXPECT_GT(dist(out[1], out[4]), 1e-6);
    // After oneSidedDerivatives, row 3 of the surface's table holds the point and the v
    // derivatives along the knot line.
    Vector **T = s->lastDerivatives();
    Vector along[3] = {T[3][0], T[3][1], T[3][2]};
    // spanOffsetU set to 3 selects the span used at 0.5 for this evaluation. It is reset to 0 at
    // once, because it affects every later evaluation.
    s->spanOffsetU = 3;
    OwnedTable leftSide(s->evalDerivatives(2, 0.5, 0.7, nullptr), 3);
    s->spanOffsetU = 0;
    EXPECT_LT(dist(along[1], leftSide.t[0][1]), 1e-12);
    EXPECT_LT(dist(along[2], leftSide.t[0][2]), 1e-12);

    // At a simple knot first and second derivatives agree from both sides.
    std::unique_ptr<NurbsSurf> c2(makeCurve({0, 0, 0, 0, 0.5, 1, 1, 1, 1}, 3,
                                            {Vector(0, 0, 0), Vector(1, 1, 0), Vector(2, 0, 0), Vector(3, 2, 0), Vector(4, 0, 1)}));
    // Knot index 4 is the simple knot 0.5 of c2.
    EXPECT_TRUE(c2->oneSidedDerivatives(2, 4, 0.0, 0, out));
    EXPECT_LT(dist(out[1], out[4]), 1e-12);
    EXPECT_LT(dist(out[2], out[5]), 1e-12);
}

TEST(NurbsEval, CachedEvaluationOfACurveWritesOnlyTheFirstVRow) {
    std::unique_ptr<NurbsSurf> c(makeCurve({0, 0, 0, 0, 0.5, 1, 1, 1, 1}, 3,
                                           {Vector(0, 0, 0), Vector(1, 1, 0), Vector(2, 0, 0), Vector(3, 2, 0), Vector(4, 0, 1)},
                                           {1, 2, 1, 0.5, 1}));
    Vector basis;
    OwnedTable t(c->evalDerivativesCached(2, 0.3, 0.0, nullptr, &basis, nullptr), 3);
    // One basis value per control point of the curve.
    EXPECT_EQ(basis.n, 5);
    // For a curve the v basis has a single value 1, and its derivative row is zero.
    EXPECT_EQ(c->vBasisRows[0].n, 1);
    EXPECT_DOUBLE_EQ(c->vBasisRows[0][0], 1.0);
    EXPECT_EQ(c->vBasisRows[1][0], 0.0);
    double sum = 0.0;
    for (int i = 0; i < 5; ++i) sum += c->uBasisRows[1][i];
    EXPECT_NEAR(sum, 0.0, 1e-12);  // derivatives of a partition of unity
}

TEST(NurbsEval, SingleSpan) {
    const std::vector<double> b4 = {0, 0, 0, 0, 1, 1, 1, 1};
    std::unique_ptr<NurbsSurf> bez(makeRandomSurface(b4, 3, b4, 3, 1));
    // A curve counts as single span with only its u vector. kEvalV's knot 0.4 gives split two
    // spans in v.
    EXPECT_TRUE(bez->isSingleSpan());
    std::unique_ptr<NurbsSurf> curve(makeCurve(b4, 3, {Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 0, 0), Vector(3, 0, 0)}));
    EXPECT_TRUE(curve->isSingleSpan());
    std::unique_ptr<NurbsSurf> split(makeRandomSurface(b4, 3, kEvalV, 3, 1));
    EXPECT_FALSE(split->isSingleSpan());
}

// --- the geometry interface's table --------------------------------------------------

TEST(NurbsDerivatives, ReversedFlagReflectsTheParameter) {
    std::unique_ptr<NurbsSurf> s(makeRandomSurface(kEvalU, 3, kEvalV, 3, 21));
    std::unique_ptr<NurbsSurf> plain(new NurbsSurf(*s));
    // The reversal flags do not change the control net. The geometry interface reflects (u, v) to
    // (1 - u, 1 - v) on this [0, 1] domain, so first derivatives change sign, while second and
    // mixed ones keep it.
    s->reverseU();
    s->reverseV();
    for (double u : {0.1, 0.37, 0.8})
        for (double v : {0.2, 0.6}) {
            OwnedTable ref(plain->evalDerivatives(2, 1.0 - u, 1.0 - v, nullptr), 3);
            Vector **T = s->derivatives(2, u, v);
            EXPECT_LT(dist(T[0][0], ref.t[0][0]), 1e-13);
            for (int c = 0; c < 3; ++c) {
                EXPECT_NEAR(T[1][0][c], -ref.t[1][0][c], 1e-11);
                EXPECT_NEAR(T[0][1][c], -ref.t[0][1][c], 1e-11);
                EXPECT_NEAR(T[2][0][c], ref.t[2][0][c], 1e-9);
                EXPECT_NEAR(T[1][1][c], ref.t[1][1][c], 1e-9);
                EXPECT_NEAR(T[0][2][c], ref.t[0][2][c], 1e-9);
            }
        }
    // evalPoint ignores the flag; order 0 still reflects.
    EXPECT_LT(dist(s->evalPoint(0.1, 0.2), plain->evalPoint(0.1, 0.2)), 1e-15);
    // pointAt takes the reflection into account, while evalPoint, as the comment above notes, does
    // not.
    EXPECT_LT(dist(s->pointAt(0.1, 0.2), plain->evalPoint(0.9, 0.8)), 1e-13);
}

TEST(NurbsDerivatives, CollapsedSouthRowTakesTheSideDerivatives) {
    // A surface of revolution-like patch whose row j = 0 is one point.
    const std::vector<double> uk = {0, 0, 0, 0, 0.5, 1, 1, 1, 1}, vk = {0, 0, 0, 1, 1, 1};
    const knots u = makeKnots(uk, 3), v = makeKnots(vk, 2);
    NurbsSurf s(&u, &v);
    for (int i = 0; i < 5; ++i) {
        // Five points 1.2 radians apart span 4.8 radians, which gives the pole row distinct
        // neighbours.
        const double a = 1.2 * i;  // spread around the pole
        s.setControlPoint(i, 0, Vector(0, 0, 1));
        s.setControlPoint(i, 1, Vector(std::cos(a), std::sin(a), 1.0));
        s.setControlPoint(i, 2, Vector(2 * std::cos(a), 2 * std::sin(a), 0.0));
    }
    // Marks row j = 0 as collapsed, the only condition under which derivatives replaces entries.
    s.degenerateBoundaries.insert(uvSouth);
    OwnedTable atEnd(s.evalDerivatives(1, 1.0, 0.0, nullptr), 2), atStart(s.evalDerivatives(1, 0.0, 0.0, nullptr), 2);
    ASSERT_LT(len(atEnd.t[1][0]), 1e-12);  // the plain u derivative vanishes on the pole

    Vector **T = s.derivatives(1, 0.0, 0.0);
    // At u = 0 the vanishing Su is replaced by Sv taken at the other end of the pole row (u = 1).
    EXPECT_LT(dist(T[1][0], atEnd.t[0][1]), 1e-13);
    const Vector n0 = normalizedVector(crossProduct(T[1][0], T[0][1]));
    T = s.derivatives(1, 1.0, 0.0);
    // At u = 1 it is replaced by minus Sv taken at u = 0. That sign keeps both corner normals on
    // the same side, as the dot product checks.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(T[1][0][c], -atStart.t[0][1][c], 1e-13);
    const Vector n1 = normalizedVector(crossProduct(T[1][0], T[0][1]));
    EXPECT_GT(dotProduct(n0, n1), 0.0);
    // Away from the domain ends nothing is replaced.
    OwnedTable inside(s.evalDerivatives(1, 0.3, 0.5, nullptr), 2);
    T = s.derivatives(1, 0.3, 0.5);
    EXPECT_TRUE(nearlyEqual(T[1][0], inside.t[1][0]));
}

TEST(NurbsDerivatives, ParallelCornerIsEvaluatedJustInside) {
    // Corner (0, 0) with Su parallel to Sv, Su short and turning fast: just inside
    // the corner the two are no longer parallel.
    const std::vector<double> b = {0, 0, 0, 1, 1, 1};
    const knots u = makeKnots(b, 2);
    NurbsSurf s(&u, &u);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) s.setControlPoint(i, j, Vector(i + 0.3 * j * j, j + 0.2 * i * i, 0.1 * i * j));
    s.setControlPoint(0, 0, Vector(0, 0, 0));
    s.setControlPoint(1, 0, Vector(1e-4, 0, 0));
    s.setControlPoint(2, 0, Vector(1, 1, 0));
    s.setControlPoint(0, 1, Vector(1, 0, 0));
    OwnedTable plain(s.evalDerivatives(1, 0.0, 0.0, nullptr), 2);
    // At the exact corner the two first derivatives are parallel, which is the case being
    // repaired.
    ASSERT_TRUE(areParallel(plain.t[1][0], plain.t[0][1]));
    OwnedTable inside(s.evalDerivatives(1, 1e-6, 1e-6, nullptr), 2);
    // Collects the text derivatives prints. The repaired table is then read back through
    // lastDerivatives.
    const std::string out = captureStdout([&] { s.derivatives(1, 0.0, 0.0); });
    Vector **T = s.lastDerivatives();
    // The corner gets the derivatives at (1e-6, 1e-6), and nothing is printed because they are no
    // longer parallel there.
    EXPECT_TRUE(nearlyEqual(T[1][0], inside.t[1][0]));
    EXPECT_TRUE(nearlyEqual(T[0][1], inside.t[0][1]));
    EXPECT_EQ(out.find("still Collinear"), std::string::npos);

    // A corner that stays degenerate inside is reported once.
    NurbsSurf flat(&u, &u);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) flat.setControlPoint(i, j, Vector(i + j, 0, 0));
    EXPECT_EQ(captureStdout([&] { flat.derivatives(1, 0.0, 0.0); }), "u,v still Collinear!\n");
}

TEST(NurbsDerivatives, CurveTableAndOrderLimits) {
    std::unique_ptr<NurbsSurf> c(makeCircle(1.0));
    // Order 5 is accepted, and a point of radius 1 comes back.
    Vector **T = c->derivatives(5, 0.0, 0.0);  // orders above 3 are evaluated as 3
    EXPECT_NEAR(len(T[0][0]), 1.0, 1e-14);
    // derivatives returns the same table that lastDerivatives later reports.
    EXPECT_EQ(T, c->lastDerivatives());
    // A curve's table triggers no corner message.
    EXPECT_EQ(captureStdout([&] { c->derivatives(1, 0.0, 0.0); }), "");
}
