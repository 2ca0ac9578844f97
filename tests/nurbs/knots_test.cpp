/*
 * Tests the knots class: basis functions and their derivatives, span and parameter queries, basis
 * maxima, construction with its health check and printed messages, editing, cyclic vectors, and
 * the text form read by the stream constructor and produced by write. Basis values are checked
 * against coxDeBoor, a brute-force recursion, and against five-point central differences. describe
 * compresses a vector to its distinct values with multiplicities, allKnots expands it to all n + p
 * + 2 values, and fromKnots builds one from such a full list. Many cases also pin the exact text
 * printed to standard output, so the helpers capture it.
 */
#include "nurbs/knots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iomanip>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// "0(4) 0.5 1(4)": the distinct values in use with their multiplicities.
std::string describe(const knots &k, int precision = 10) {
    std::ostringstream s;
    s << std::setprecision(precision);
    // Walks the first distinctCount entries of values and mult in parallel and shows a
    // multiplicity only when it is not 1; for example n = 4, p = 3 clamped gives "0(4) 0.5 1(4)".
    for (int e = 0; e < k.distinctCount; ++e) {
        if (e) s << ' ';
        s << k.values[e];
        if (k.mult[e] != 1) s << '(' << k.mult[e] << ')';
    }
    return s.str();
}

std::vector<double> allKnots(knots &k) {
    std::vector<double> v;
    // A vector has n + p + 2 knots, indices 0 .. n + p + 1; for n = 3, p = 3 that is 8 values.
    for (int i = 0; i < k.n + k.p + 2; ++i) v.push_back(k.value(i));
    return v;
}

// A knot vector from a list of knot values (all n+p+2 of them).
knots *fromKnots(const std::vector<double> &t, int p) {
    Vector v(t.data(), static_cast<int>(t.size()));
    // n follows from the count as size - p - 2, so 11 values of degree 2 give n = 7, which is
    // eight control points for a clamped vector.
    return new knots(v, static_cast<int>(t.size()) - p - 2, p);
}

std::string captured(const std::function<void()> &f) {
    // Whatever f prints to standard output is returned instead of reaching the log.
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

std::string written(knots &k, int precision = 16) {
    std::ostringstream s;
    s << std::setprecision(precision);
    // Precision 16 by default so that written values can be compared as exact text and read back.
    k.write(s);
    return s.str();
}

// Brute-force recursive Cox-de Boor value and derivatives of N(i, p) at u
// (u strictly inside a knot interval).
double coxDeBoor(const std::vector<double> &t, int i, int p, double u, int d = 0) {
    // Derivatives beyond the degree of a polynomial piece vanish.
    if (d > p) return 0.0;
    // The half-open test puts a u that falls on a knot into the span to its right, so callers keep
    // u strictly inside a knot interval.
    if (p == 0) return (t[i] <= u && u < t[i + 1]) ? 1.0 : 0.0;
    // Value recursion; a term whose knot difference is zero (a repeated knot) is dropped, which is
    // the usual 0/0 = 0 rule.
    if (d == 0) {
        double a = 0.0, b = 0.0;
        if (t[i + p] != t[i]) a = (u - t[i]) / (t[i + p] - t[i]) * coxDeBoor(t, i, p - 1, u);
        if (t[i + p + 1] != t[i + 1]) b = (t[i + p + 1] - u) / (t[i + p + 1] - t[i + 1]) * coxDeBoor(t, i + 1, p - 1, u);
        return a + b;
    }
    // d-th derivative from (d-1)-th derivatives of degree p - 1: p times the difference of the two
    // quotients, each quotient again dropped on a zero knot difference.
    double a = 0.0, b = 0.0;
    if (t[i + p] != t[i]) a = coxDeBoor(t, i, p - 1, u, d - 1) / (t[i + p] - t[i]);
    if (t[i + p + 1] != t[i + 1]) b = coxDeBoor(t, i + 1, p - 1, u, d - 1) / (t[i + p + 1] - t[i + 1]);
    return p * (a - b);
}

// ---------------------------------------------------------------------------
// Basis functions and derivatives

TEST(KnotBasis, TextbookExampleAtTwoAndAHalf) {
    // n = 11 - 2 - 2 = 7; u = 2.5 lies in [2, 3), which runs from knot index 4 to 5, so the span
    // is 4.
    std::unique_ptr<knots> k(fromKnots({0, 0, 0, 1, 2, 3, 4, 4, 5, 5, 5}, 2));
    ASSERT_TRUE(k->isHealthy);
    double u = 2.5;
    const int s = k->findSpan(u);
    EXPECT_EQ(s, 4);
    const std::vector<Vector> &ders = k->basisDerivatives(s, 2, u);
    // Rows are the derivative orders 0, 1, 2 of N(2), N(3), N(4) at 2.5; the values 1/8, 3/4, 1/8
    // sum to 1 and the first derivatives sum to 0.
    const double expected[3][3] = {{1.0 / 8, 3.0 / 4, 1.0 / 8}, {-0.5, 0.0, 0.5}, {1.0, -2.0, 1.0}};
    for (int r = 0; r < 3; ++r)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(ders[r][j], expected[r][j], 1e-15) << "row " << r << " entry " << j;
    const Vector &N = k->basisFunctionsAt(s, u);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(N[j], expected[0][j], 1e-15);
    // oneBasisFunction takes the global index s - p + j, here 2 + j.
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(k->oneBasisFunction(s - 2 + j, u), expected[0][j], 1e-15);
}

// Random clamped, open and cyclic vectors of degree 1..5 against the recursive
// definition and against five-point central differences of the rows.
TEST(KnotBasis, MatchesRecursionAndCentralDifferencesOnRandomVectors) {
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> spacing(0.5, 1.5), unit(0.0, 1.0);
    // Step of the five-point stencil; its error grows like h^4, about 1e-12 at this step, far
    // below the 1e-9 tolerance.
    const double h = 1e-3;
    int checked = 0;
    for (int p = 1; p <= 5; ++p) {
        for (int kind = 0; kind < 3; ++kind) {
            for (int trial = 0; trial < 4; ++trial) {
                // 3, 5, 7 and 9 interior knots over the four trials.
                const int interior = 3 + trial * 2;
                std::unique_ptr<knots> k;
                if (kind == 0) {
                    std::vector<double> t(p + 1, 0.0);
                    double x = 0.0;
                    for (int i = 0; i < interior; ++i) {
                        x += spacing(rng);
                        t.push_back(x);
                        // Double knots only for p > 1: for p = 1 a double interior knot is
                        // multiplicity p + 1, which the health check rejects.
                        if (p > 1 && unit(rng) < 0.25) t.push_back(x);  // a double knot now and then
                    }
                    x += spacing(rng);
                    for (int i = 0; i <= p; ++i) t.push_back(x);
                    k.reset(fromKnots(t, p));
                } else {
                    // Open and cyclic vectors through their text form.
                    const int nText = p + interior;
                    std::ostringstream text;
                    // 17 digits so each value reads back as the same double.
                    text << std::setprecision(17) << "p=" << p << " n=" << nText << (kind == 1 ? " OpenEnd" : " CyclicEnd")
                         << " NonUniform\n";
                    double x = 0.0;
                    for (int i = 0; i < nText + p + 2; ++i) {
                        text << x << " 1\n";
                        x += spacing(rng);
                    }
                    std::istringstream in(text.str());
                    k.reset(new knots(in));
                    ASSERT_EQ(k->endCondition, kind == 1 ? knots::OpenEnd : knots::CyclicEnd);
                }
                ASSERT_TRUE(k->isHealthy) << "p=" << p << " kind=" << kind;
                const std::vector<double> t = allKnots(*k);
                for (int sample = 0; sample < 10; ++sample) {
                    double u = k->ustart + unit(rng) * (k->uend - k->ustart);
                    bool nearKnot = false;
                    // Samples within 3h of any knot are skipped so that u ± 2h stays inside one
                    // span, where every basis function is one polynomial and the differences are
                    // valid.
                    for (double v : t) nearKnot = nearKnot || std::fabs(v - u) < 3 * h;
                    if (nearKnot) continue;
                    double us = u;
                    const int s = k->findSpan(us);
                    // findSpan takes u by reference and may move it; an interior sample must come
                    // back unchanged.
                    ASSERT_DOUBLE_EQ(us, u);
                    ASSERT_TRUE(t[s] <= u && u < t[s + 1]);
                    // rows[d][r] holds the d-th derivative of N(s - p + r) at u; around[o] holds
                    // orders 0 .. p - 1 at u + offsets[o].
                    std::vector<std::vector<double>> rows(p + 1), around[4];
                    const std::vector<Vector> &ders = k->basisDerivatives(s, p, u);
                    for (int d = 0; d <= p; ++d)
                        for (int r = 0; r <= p; ++r) rows[d].push_back(ders[d][r]);
                    const double offsets[4] = {-2 * h, -h, h, 2 * h};
                    for (int o = 0; o < 4; ++o) {
                        // The rows are copied out at once rather than kept as the returned
                        // reference across the next call.
                        const std::vector<Vector> &dd = k->basisDerivatives(s, p, u + offsets[o]);
                        around[o].resize(p + 1);
                        for (int d = 0; d < p; ++d)
                            for (int r = 0; r <= p; ++r) around[o][d].push_back(dd[d][r]);
                    }
                    double sum = 0.0;
                    for (int r = 0; r <= p; ++r) {
                        sum += rows[0][r];
                        for (int d = 0; d <= p; ++d) {
                            const double expected = coxDeBoor(t, s - p + r, p, u, d);
                            EXPECT_NEAR(rows[d][r], expected, 1e-9 * std::max(1.0, std::fabs(expected)))
                                << "p=" << p << " kind=" << kind << " d=" << d << " r=" << r;
                        }
                        for (int d = 0; d < p; ++d) {
                            // Five-point central difference (f(-2h) - 8 f(-h) + 8 f(h) - f(2h)) /
                            // (12h) of order d, compared with order d + 1.
                            const double diff = (around[0][d][r] - 8 * around[1][d][r] + 8 * around[2][d][r] -
                                                 around[3][d][r]) /
                                                (12 * h);
                            EXPECT_NEAR(rows[d + 1][r], diff, 1e-9 * std::max(1.0, std::fabs(diff)))
                                << "p=" << p << " kind=" << kind << " d=" << d + 1 << " r=" << r;
                        }
                    }
                    // The p + 1 nonzero basis values at any u sum to 1.
                    EXPECT_NEAR(sum, 1.0, 1e-13);
                    ++checked;
                }
            }
        }
    }
    // 5 degrees × 3 kinds × 4 trials × 10 samples is 600; at least 300 must survive the near-knot
    // skip for the test to mean anything.
    EXPECT_GT(checked, 300);
}

TEST(KnotBasis, DerivativeOrderAboveDegreeIsCutToTheDegree) {
    // n = 4, p = 3 clamped on [0, 1]: 9 knots 0(4) 0.5 1(4).
    knots k(4, 3, 0.0, 1.0, knots::ClampedEnd, knots::NonUniform);  // 0(4) 0.5 1(4)
    double u = 0.3;
    const int s = k.findSpan(u);
    std::vector<double> ref;
    const std::vector<Vector> &d3 = k.basisDerivatives(s, 3, u);
    for (int d = 0; d <= 3; ++d)
        for (int r = 0; r <= 3; ++r) ref.push_back(d3[d][r]);
    const std::vector<Vector> &d5 = k.basisDerivatives(s, 5, u);
    // Asking for order 5 gives only p + 1 = 4 rows, identical to the rows for order 3.
    ASSERT_EQ(d5.size(), 4u);
    for (int d = 0; d <= 3; ++d)
        for (int r = 0; r <= 3; ++r) EXPECT_DOUBLE_EQ(d5[d][r], ref[d * 4 + r]);
}

TEST(KnotBasis, RowsAtAKnotFromBothSides) {
    // At the C1 knot 1 of a clamped quadratic the first derivatives agree from
    // both sides, the second derivatives jump.
    std::unique_ptr<knots> k(fromKnots({0, 0, 0, 1, 2, 2, 2}, 2));
    Vector left, right;
    // Knot index 3 has value 1; the left rows come from span 2 and the right rows from span 3, the
    // d-th derivatives of the p + 1 functions on each side.
    k->basisRowsAtKnot(3, 1, left, right);
    ASSERT_EQ(left.n, 3);
    std::vector<double> t = allKnots(*k);
    // From the right (span 3): N(1..3)'; from the left (span 2): N(0..2)'.
    for (int r = 0; r < 3; ++r) {
        EXPECT_NEAR(right[r], coxDeBoor(t, 1 + r, 2, 1.0 + 1e-12, 1), 1e-9);
        EXPECT_NEAR(left[r], coxDeBoor(t, r, 2, 1.0 - 1e-12, 1), 1e-9);
    }
    k->basisRowsAtKnot(3, 2, left, right);
    // Second derivatives: right of 1, N(1) = (2 - u)^2 / 2 gives 1; left of 1, N(0) = (1 - u)^2
    // gives 2. The jump shows the knot is C1 but not C2.
    EXPECT_NEAR(right[0], 1.0, 1e-12);  // N(1) = (2-u)^2/2 right of 1
    EXPECT_NEAR(left[0], 2.0, 1e-12);   // N(0) = (1-u)^2 left of 1
    for (int r = 0; r < 3; ++r) {
        EXPECT_NEAR(right[r], coxDeBoor(t, 1 + r, 2, 1.5, 2), 1e-9);
        EXPECT_NEAR(left[r], coxDeBoor(t, r, 2, 0.5, 2), 1e-9);
    }
    // Order 3 exceeds p = 2, so every entry is 0.
    k->basisRowsAtKnot(3, 3, left, right);  // above the degree: zeros
    for (int r = 0; r < 3; ++r) EXPECT_EQ(right[r], 0.0);
}

TEST(KnotBasis, SpanBasisTableMatchesMovedKnots) {
    // n = 11 - 3 - 2 = 6; u = 2.2 lies in [1, 2.5), knot indices 4 to 5, so the span is 4.
    std::unique_ptr<knots> k(fromKnots({0, 0, 0, 0, 1, 2.5, 3, 4, 4, 4, 4}, 3));
    const double u = 2.2;
    int s = -1;
    // Indexed as (basis function j of the span, derivative order, knot column). Column c stands
    // for knot s - p + c, so the 8 columns cover knots 1 .. 8 here.
    const CDenseArray3 &table = k->spanBasisTable(u, s);
    EXPECT_EQ(s, 4);
    ASSERT_EQ(table.d0, 4);
    ASSERT_EQ(table.d1, 3);
    ASSERT_EQ(table.d2, 8);
    EXPECT_EQ(k->uniformity, knots::NonUniform);
    // Derivative of N(s-p+j) with respect to knot 5 (value 2.5), by moving the knot;
    // derivatives with respect to knot 4 (value 1) as well.
    const std::vector<double> t0 = allKnots(*k);
    for (int j = 0; j <= 3; ++j) {
        std::vector<double> tp = t0, tm = t0;
        tp[5] += 1e-5;
        tm[5] -= 1e-5;
        const double expected = (coxDeBoor(tp, s - 3 + j, 3, u) - coxDeBoor(tm, s - 3 + j, 3, u)) / 2e-5;
        // Knot 5 sits in column 5 - (s - p) = 4; the table entry is compared with a central
        // difference over a knot shift of ±1e-5.
        EXPECT_NEAR(table.at(j, 0, 5 - s + 3), expected, 1e-4) << j;
        std::vector<double> tp4 = t0, tm4 = t0;
        tp4[4] += 1e-5;
        tm4[4] -= 1e-5;
        const double first = (coxDeBoor(tp4, s - 3 + j, 3, u, 1) - coxDeBoor(tm4, s - 3 + j, 3, u, 1)) / 2e-5;
        EXPECT_NEAR(table.at(j, 1, 4 - s + 3), first, 1e-4) << j;
        // Knots 0..3 and 7..10 are not interior: their columns stay zero.
        EXPECT_EQ(table.at(j, 0, 3 - s + 3), 0.0);
    }
    // The knot values are back where they were (up to rounding).
    const std::vector<double> t1 = allKnots(*k);
    // NEAR rather than EQ: the knots are moved and put back, and the restored values may differ by
    // rounding.
    for (size_t i = 0; i < t0.size(); ++i) EXPECT_NEAR(t1[i], t0[i], 1e-12);

    knots linear(3, 1, 0.0, 1.0, knots::ClampedEnd, knots::NonUniform);
    // For this degree-1 vector every entry of the table is 0.
    const CDenseArray3 &zero = linear.spanBasisTable(0.4, s);
    for (int i = 0; i < zero.size(); ++i) EXPECT_EQ(zero.data[i], 0.0);
}

// ---------------------------------------------------------------------------
// Queries

TEST(KnotQueries, CasesThatGuardRealFaults) {
    knots cubic(4, 3, 0.0, 1.0, knots::ClampedEnd, knots::NonUniform);  // 0(4) 0.5 1(4)
    // cubic is 0(4) 0.5 1(4); cyclic has period [0, 8]; seven is 0(4) 1 2 3 4(4); c0 has 0.5 of
    // multiplicity p = 3, c1 of multiplicity 2.
    ASSERT_EQ(describe(cubic), "0(4) 0.5 1(4)");
    std::istringstream cyclicText("p=2 n=7 CyclicEnd Uniform");
    knots cyclic(cyclicText);  // range [0, 8]
    ASSERT_TRUE(cyclic.isHealthy);
    knots seven(6, 3, 0.0, 4.0, knots::ClampedEnd, knots::Uniform);  // 0(4) 1 2 3 4(4)
    std::unique_ptr<knots> c0(fromKnots({0, 0, 0, 0, 0.5, 0.5, 0.5, 1, 1, 1, 1}, 3));
    std::unique_ptr<knots> c1(fromKnots({0, 0, 0, 0, 0.5, 0.5, 1, 1, 1, 1}, 3));

    // Spans of cubic: 3 on [0, 0.5) and 4 on [0.5, 1]; u = 1 maps to the last nonempty span 4, and
    // u = -2 is first clamped to 0 and so lands in span 3.
    auto span = [&cubic](double u) { return static_cast<double>(cubic.findSpan(u)); };
    auto spanU = [&cubic](double u) {
        cubic.findSpan(u);
        return u;
    };
    // wrapParameter maps into [0, 8): 9.5 → 1.5, -0.5 → 7.5, 16.25 → 0.25 across two periods, and
    // 8 + 5e-9 → 0 because it lies within tolerance of the period end.
    auto wrap = [&cyclic](double u) {
        cyclic.wrapParameter(u);
        return u;
    };
    auto basisSum = [&cubic](double u) {
        double v = u;
        const Vector &N = cubic.basisFunctionsAt(cubic.findSpan(v), v);
        return N[0] + N[1] + N[2] + N[3];
    };
    Vector g;
    // Greville abscissae of seven are averages of p consecutive knots: (0 + 0 + 1) / 3 = 1/3, (0 +
    // 1 + 2) / 3 = 1, (3 + 4 + 4) / 3 = 11/3.
    seven.greville(g);
    Vector breaks0, breaks1;
    // c0's triple 0.5 is a C0 break, so its list is 0, 0.5, 1; c1's double 0.5 keeps C1, so only
    // the two ends are listed and false comes back.
    const bool hasBreak0 = c0->c0Breaks(breaks0);
    const bool hasBreak1 = c1->c0Breaks(breaks1);
    Vector bp;
    seven.breakpoints(bp, 1);
    Interval iv2, ivNeg;
    seven.intervalAt(2, iv2);
    seven.intervalAt(-1, ivNeg);
    double first = 0.0, second = 0.0;
    seven.intervalPoints(4, 0.25, first, second);
    double one = 1.0;
    const Vector &atEnd = cubic.basisFunctionsAt(cubic.findSpan(one), one);
    const double lastAtEnd = atEnd[3];

    // More worked cases: grevilleAt clamps indices -1 and 7 to the end values 0 and 4; 0.5 + 5e-9
    // is found at distinct index 1 while 0.25, not a knot, gives -1 and multiplicity 0; 0.3 is
    // nearer 0.5 (knot index 4) than 0; seven has three simple interior knots 1, 2, 3; interval -1
    // collapses to [4, 4].
    const struct {
        const char *what;
        double got, expected;
    } cases[] = {
        {"span at 0.2", span(0.2), 3},
        {"span at 0", span(0.0), 3},
        {"span at 0.5", span(0.5), 4},
        {"span at 0.7", span(0.7), 4},
        {"span at 1", span(1.0), 4},
        {"span at -2", span(-2.0), 3},
        {"-2 clamped to", spanU(-2.0), 0.0},
        {"3 clamped to", spanU(3.0), 1.0},
        {"wrap 8", wrap(8.0), 0.0},
        {"wrap 9.5", wrap(9.5), 1.5},
        {"wrap -0.5", wrap(-0.5), 7.5},
        {"wrap 8 + 5e-9", wrap(8.0 + 5e-9), 0.0},
        {"wrap 16.25", wrap(16.25), 0.25},
        {"basis sum at 0.1", basisSum(0.1), 1.0},
        {"basis sum at 0.5", basisSum(0.5), 1.0},
        {"basis sum at 0.93", basisSum(0.93), 1.0},
        {"last basis at 1", lastAtEnd, 1.0},
        {"greville count", static_cast<double>(g.n), 7},
        {"greville 0", g[0], 0.0},
        {"greville 1", g[1], 1.0 / 3},
        {"greville 2", g[2], 1.0},
        {"greville 5", g[5], 11.0 / 3},
        {"greville 6", g[6], 4.0},
        {"grevilleAt -1", seven.grevilleAt(-1), 0.0},
        {"grevilleAt 7", seven.grevilleAt(7), 4.0},
        {"index of 0.5 + 5e-9", static_cast<double>(cubic.indexOfValue(0.5 + 5e-9)), 1},
        {"index of 0.25", static_cast<double>(cubic.indexOfValue(0.25)), -1},
        {"multiplicity of 0.25", static_cast<double>(cubic.multiplicityOf(0.25)), 0},
        {"multiplicity of 1", static_cast<double>(cubic.multiplicityOf(1.0)), 4},
        {"distinct index of 0.7", static_cast<double>(cubic.distinctIndexOf(0.7)), 1},
        {"distinct index of 1", static_cast<double>(cubic.distinctIndexOf(1.0)), 1},
        {"distinct index of 0", static_cast<double>(cubic.distinctIndexOf(0.0)), 0},
        {"nearest knot to 0.3", static_cast<double>(cubic.nearestKnotIndex(0.3)), 4},
        {"simple interior knots", static_cast<double>(seven.countSimpleInteriorKnots()), 3},
        {"C0 break found", hasBreak0 ? 1.0 : 0.0, 1.0},
        {"C0 breaks", static_cast<double>(breaks0.n), 3},
        {"C0 break middle", breaks0[1], 0.5},
        {"no C0 break", hasBreak1 ? 1.0 : 0.0, 0.0},
        {"no C0 break count", static_cast<double>(breaks1.n), 2},
        {"in different spans", cubic.inDifferentSpans(0.49, 0.51) ? 1.0 : 0.0, 1.0},
        {"in the same span", cubic.inDifferentSpans(0.51, 0.99) ? 1.0 : 0.0, 0.0},
        {"cyclic control points", static_cast<double>(cyclic.numCtrlPts()), 8},
        {"breakpoints", static_cast<double>(bp.n), 5},
        {"breakpoint 3", bp[3], 3.0},
        {"interval count", static_cast<double>(seven.intervalCount()), 8},
        {"cyclic interval count", static_cast<double>(cyclic.intervalCount()), 9},
        {"interval 2 lo", iv2.lo, 0.0},
        {"interval 2 hi", iv2.hi, 1.0},
        {"interval -1 lo", ivNeg.lo, 4.0},
        {"interval -1 hi", ivNeg.hi, 4.0},
        {"span length sum", seven.spanLengthSum(6), 3.0},
        {"interval point first", first, 0.5},
        {"interval point second", second, 1.25},
    };
    // Every case is a double compared to 1e-12, so counts and flags are cast to double to share
    // the table.
    for (const auto &c : cases) EXPECT_NEAR(c.got, c.expected, 1e-12) << c.what;
}

TEST(KnotQueries, SplitAtC0Breaks) {
    // 0(4) 0.25 0.5(3) 0.75 1(4): the triple 0.5 is a C0 break, and the pieces are the distinct
    // values 0, 0.25, 0.5 and 0.5, 0.75, 1, the break value ending one and starting the next.
    std::unique_ptr<knots> k(fromKnots({0, 0, 0, 0, 0.25, 0.5, 0.5, 0.5, 0.75, 1, 1, 1, 1}, 3));
    ZQ::List<ZQ::List<double>> pieces;
    EXPECT_TRUE(k->splitAtC0Breaks(pieces));
    ASSERT_EQ(pieces.count, 2);
    ASSERT_EQ(pieces[0].count, 3);
    ASSERT_EQ(pieces[1].count, 3);
    const double a[3] = {0, 0.25, 0.5}, b[3] = {0.5, 0.75, 1};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pieces[0][i], a[i]);
        EXPECT_EQ(pieces[1][i], b[i]);
    }
}

// ---------------------------------------------------------------------------
// Basis maxima

// Golden-section search for the maximum of a unimodal function on [a, b].
double goldenMaximum(const std::function<double(double)> &f, double a, double b) {
    // r is about 0.618; each step shrinks the bracket by r and reuses one of the two inner
    // evaluations.
    const double r = (std::sqrt(5.0) - 1.0) / 2.0;
    double c = b - r * (b - a), d = a + r * (b - a);
    double fc = f(c), fd = f(d);
    // Stops once the bracket is narrower than 1e-12 and returns its midpoint.
    while (b - a > 1e-12) {
        if (fc > fd) {
            b = d;
            d = c;
            fd = fc;
            c = b - r * (b - a);
            fc = f(c);
        } else {
            a = c;
            c = d;
            fc = fd;
            d = a + r * (b - a);
            fd = f(d);
        }
    }
    return 0.5 * (a + b);
}

TEST(KnotMaxima, BasisMaximumMatchesGoldenSectionOnNonUniformCubics) {
    std::mt19937 rng(99);
    std::uniform_real_distribution<double> spacing(0.3, 2.0);
    // Four random clamped cubics with 5 to 8 interior knots spaced 0.3 to 2 apart.
    for (int trial = 0; trial < 4; ++trial) {
        std::vector<double> t(4, 0.0);
        double x = 0.0;
        for (int i = 0; i < 5 + trial; ++i) t.push_back(x += spacing(rng));
        x += spacing(rng);
        for (int i = 0; i < 4; ++i) t.push_back(x);
        std::unique_ptr<knots> k(fromKnots(t, 3));
        ASSERT_TRUE(k->isHealthy);
        Vector maxima;
        k->basisMaxima(maxima);
        ASSERT_EQ(maxima.n, k->numCtrlPts());
        for (int i = 0; i < k->numCtrlPts(); ++i) {
            // A cubic N(i) lives on [t(i), t(i + 4)) and is unimodal there, so golden section over
            // its support finds the point of its maximum.
            const double expected =
                goldenMaximum([&k, i](double u) { return k->oneBasisFunction(i, u); }, k->value(i), k->value(i + 4));
            double u = -1.0;
            // basisMaximum writes the maximizing parameter into u and returns 1 - N(i, u); min
            // with uend - 1e-15 keeps the check off the closed end of the last span.
            const double last = k->basisMaximum(i, u);
            EXPECT_NEAR(u, expected, 1e-6) << "trial " << trial << " i " << i;
            // basisMaxima stores the maximizing parameters, the same ones basisMaximum writes.
            EXPECT_NEAR(maxima[i], u, 1e-12);
            EXPECT_NEAR(last, 1.0 - k->oneBasisFunction(i, std::min(u, k->uend - 1e-15)), 1e-9);
        }
    }
}

TEST(KnotMaxima, ObjectiveOutsideTheSupportIsLarge) {
    knots k(6, 3, 0.0, 4.0, knots::ClampedEnd, knots::NonUniform);  // 0(4) 1 2 3 4(4)
    // For 0(4) 1 2 3 4(4), N(1) is nonzero only on [0, 2).
    CBasisMax problem(1, &k);                                        // N(1) lives on [0, 2)
    Vector x(1), g(1), d(1);
    g[0] = 42.0;
    x[0] = 3.5;
    // The evaluated point is x + step × d; at 3.5, outside the support, 1e10 comes back and the
    // gradient is left as it was.
    EXPECT_EQ(problem.evaluate(1, g, x, 0.0, d), 1e10);
    EXPECT_EQ(g[0], 42.0);  // untouched
    x[0] = 0.5;
    const double v = problem.evaluate(1, g, x, 0.0, d);
    EXPECT_NEAR(v, 1.0 - k.oneBasisFunction(1, 0.5), 1e-14);
    EXPECT_EQ(problem.lastValue, v);
    // The step along d is part of the point.
    d[0] = 1.0;
    x[0] = -10.0;
    // -10 + 10.5 × 1 = 0.5, the same point as before, so the value matches.
    EXPECT_NEAR(problem.evaluate(0, g, x, 10.5, d), v, 1e-14);

    // The free-function objective uses a vector and index set beforehand; it returns -N(1, u) and
    // its gradient. 13.5 gives u = 3.5 outside the support, so value and gradient are 0. It is
    // reset to null at the end so later tests do not see it.
    setBasisValueObjective(&k, 1);
    EXPECT_EQ(basisValueObjective(1, g, x, 13.5, d), 0.0);  // u = 3.5
    EXPECT_EQ(g[0], 0.0);
    EXPECT_NEAR(basisValueObjective(1, g, x, 10.5, d), -k.oneBasisFunction(1, 0.5), 1e-14);
    double u = 0.5;
    const int s = k.findSpan(u);
    // The row position of N(1) in span s is 1 + 3 - s; at u = 0.5, s = 3, so that is row entry 1.
    EXPECT_NEAR(g[0], -k.basisDerivatives(s, 1, 0.5)[1][1 + 3 - s], 1e-14);
    setBasisValueObjective(nullptr, 0);
}

TEST(KnotMaxima, HalfMaximumPointSettlesRightOfTheMaximum) {
    knots k(6, 3, 0.0, 4.0, knots::ClampedEnd, knots::NonUniform);
    testing::internal::CaptureStdout();
    double uM = 0.0;
    // f is the objective 1 - N(3, uM), so the peak value is 1 - f.
    const double f = k.basisMaximum(3, uM);
    double u = 0.0, value = 0.0;
    // Searches to the right of the maximum for the u where N(3, u) falls to half its peak.
    const bool ok = k.halfMaximumPoint(3, u, value);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ok);
    EXPECT_GT(u, uM);
    // Half of the maximum value N(uM) = 1 - f, not half of the objective.
    EXPECT_NEAR(value, 0.5 * (1.0 - f), 1e-6);
    EXPECT_NEAR(value, 0.5 * k.oneBasisFunction(3, uM), 1e-6);
    EXPECT_NEAR(k.oneBasisFunction(3, u), value, 1e-12);
    // The search prints its progress, beginning with "fM=".
    EXPECT_EQ(out.rfind("fM=", 0), 0u);

    // Degree 0: the derivative vanishes; the iteration stops instead of dividing by it.
    knots flat(3, 0, 0.0, 1.0, knots::ClampedEnd, knots::NonUniform);
    testing::internal::CaptureStdout();
    // With degree 0 the derivative vanishes, so false comes back rather than a division by zero.
    EXPECT_FALSE(flat.halfMaximumPoint(1, u, value));
    testing::internal::GetCapturedStdout();
}

// ---------------------------------------------------------------------------
// Construction, health check and editing

struct EdgeCase {
    // Each case builds a vector inside captured output; the expected description is compared only
    // when the vector is healthy or a description is given, an empty message demands no output at
    // all, and more runs extra checks.
    const char *what;
    std::function<knots *()> make;
    const char *expected;  // distinct values with multiplicities
    int n;
    bool healthy;
    const char *message;  // part of the standard output, or ""
    std::function<void(knots &)> more;
};

// Clamped cubic on [0, 1]: four zeros, the interior values, four ones; n = 3 + interior count.
knots *clampedCubic(std::vector<double> interior) {
    std::vector<double> t = {0, 0, 0, 0};
    t.insert(t.end(), interior.begin(), interior.end());
    t.insert(t.end(), {1, 1, 1, 1});
    return fromKnots(t, 3);
}

TEST(KnotVector, EdgeCasesOfConstructionHealthAndEditing) {
    const EdgeCase cases[] = {
        {"counts n3 p3 clamped uniform", [] { return new knots(3, 3, 0, 1, knots::ClampedEnd, knots::Uniform); },
         "0(4) 1(4)", 3, true, "",
         [](knots &k) {
             // A Bezier vector keeps its Uniform flag, and range equals [ustart, uend] = [0, 1],
             // whereas the n6 case on [0, 4] comes out NonUniform.
             EXPECT_EQ(k.uniformity, knots::Uniform);
             EXPECT_EQ(k.ustart, 0.0);
             EXPECT_EQ(k.uend, 1.0);
             EXPECT_EQ(k.range.lo, 0.0);
             EXPECT_EQ(k.range.hi, 1.0);
         }},
        {"counts n6 p3 on [0,4]", [] { return new knots(6, 3, 0, 4, knots::ClampedEnd, knots::Uniform); },
         "0(4) 1 2 3 4(4)", 6, true, "", [](knots &k) { EXPECT_EQ(k.uniformity, knots::NonUniform); }},
        {"counts n0 p0 degenerate", [] { return new knots(0, 0, 0, 1, knots::ClampedEnd, knots::Uniform); }, "0(2)", 0,
         true, "",
         [](knots &k) {
             // n = 0, p = 0 gives just two knots, both 0, so uend is 0 rather than the requested
             // 1.
             EXPECT_EQ(k.uniformity, knots::Uniform);
             EXPECT_EQ(k.ustart, 0.0);
             EXPECT_EQ(k.uend, 0.0);
             EXPECT_EQ(k.range.hi, 0.0);
         }},
        {"counts open n3 p2", [] { return new knots(3, 2, 0, 1, knots::OpenEnd, knots::Uniform); },
         "-0.5(2) 0 0.5 1 1.5(2)", 3, true, "",
         [](knots &k) {
             // The open uniform vector keeps the 0.5 spacing past its ends, -0.5(2) and 1.5(2),
             // while range stays [0, 1].
             EXPECT_EQ(k.endCondition, knots::OpenEnd);
             EXPECT_EQ(k.range.lo, 0.0);
             EXPECT_EQ(k.range.hi, 1.0);
         }},
        {"merge at 4e-9", [] { return clampedCubic({0.3, 0.3 + 4e-9}); }, "0(4) 0.300000004(2) 1(4)", 5, true, "",
         nullptr},
        {"no merge at 6e-9", [] { return clampedCubic({0.3, 0.3 + 6e-9}); }, "0(4) 0.3 0.300000006 1(4)", 5, true, "",
         nullptr},
        {"interior multiplicity p+1", [] { return clampedCubic({0.5, 0.5, 0.5, 0.5}); }, "0(4) 0.5(4) 1(4)", 7, false,
         "Multiplicity too high mult=4 p=3 Knot=0.5", nullptr},
        {"start multiplicity above p+1", [] { return fromKnots({0, 0, 0, 0, 0, 1, 1, 1, 1}, 3); }, "0(5) 1(4)", 4, false,
         "setting isHealthy to false! start p=3", nullptr},
        {"open with clamped ends p2", [] { return fromKnots({0, 0, 0, 1, 2, 2, 2}, 2); }, "0(3) 1 2(3)", 3, true, "",
         [](knots &k) { EXPECT_EQ(k.endCondition, knots::ClampedEnd); }},
        {"open with clamped ends p1", [] {
             // Pairs of value and multiplicity: 0 2, 1 1, 2 2 give 0(2) 1 2(2); read from text it
             // stays OpenEnd, while the full-list constructor in the case above reports
             // ClampedEnd.
             std::istringstream in("p=1 n=2 OpenEnd NonUniform 0 2 1 1 2 2");
             return new knots(in);
         },
         "0(2) 1 2(2)", 2, true, "", [](knots &k) { EXPECT_EQ(k.endCondition, knots::OpenEnd); }},
        {"negative n", [] { return new knots(-1, 3, 0, 1, knots::ClampedEnd, knots::Uniform); }, "", 0, false,
         "knot-vector rejected: n=-1 p=3", nullptr},
        {"n below p", [] { return new knots(1, 3, 0, 1, knots::ClampedEnd, knots::Uniform); }, "", 0, false,
         "knot-vector rejected: n=1 p=3", nullptr},
        {"cyclic of degree 0", [] { return new knots(3, 0, 0, 1, knots::CyclicEnd, knots::Uniform); }, "", 0, false,
         "knot-vector rejected", nullptr},
        {"too few values", [] {
             // Too few values for n = 3, p = 3: the vector is rejected with a message naming both
             // counts.
             Vector v(3);
             return new knots(v, 3, 3);
         },
         "", 0, false, "knot-vector needs 6 values, got 3", nullptr},
        {"form without outer knots", [] {
             // 7 values for n = 4, p = 3, two fewer than n + p + 2 = 9; the outer knots are added,
             // giving 0(4) 0.5 1(4).
             const double t[] = {0, 0, 0, 0.5, 1, 1, 1};
             return new knots(Vector(t, 7), 4, 3);
         },
         "0(4) 0.5 1(4)", 4, true, "", nullptr},
        {"array constructor", [] {
             // 8 values of degree 2 give n = 8 - 2 - 2 = 4.
             const double t[] = {0, 0, 0, 1, 2, 3, 3, 3};
             return new knots(t, 8, 2, false);
         },
         "0(3) 1 2 3(3)", 4, true, "", nullptr},
        {"copy of unhealthy", [] {
             // Copying an unhealthy vector keeps p and n but copies no values, and the copy is
             // unhealthy too.
             std::unique_ptr<knots> bad(clampedCubic({0.5, 0.5, 0.5, 0.5}));
             return new knots(*bad);
         },
         "", 3, false, "Multiplicity too high",
         [](knots &k) {
             EXPECT_EQ(k.p, 3);
             EXPECT_EQ(k.values.n, 0);
         }},
        {"insert 0.5 twice", [] {
             // A new value inserted twice raises n by 2 and turns the vector NonUniform.
             knots *k = new knots(3, 3, 0, 1, knots::ClampedEnd, knots::Uniform);
             k->insertKnot(0.5, 2);
             return k;
         },
         "0(4) 0.5(2) 1(4)", 5, true, "", [](knots &k) { EXPECT_EQ(k.uniformity, knots::NonUniform); }},
        {"insert existing knot 5 times", [] {
             // 0.5 already has multiplicity 2; asking for 5 more adds only one, capping it at p =
             // 3, so n goes from 5 to 6.
             knots *k = clampedCubic({0.5, 0.5});
             k->insertKnot(0.5, 5);
             return k;
         },
         "0(4) 0.5(3) 1(4)", 6, true, "", nullptr},
        {"insert multiplicity 0", [] {
             // Multiplicity 0 changes nothing, and the Uniform flag is kept.
             knots *k = new knots(3, 3, 0, 1, knots::ClampedEnd, knots::Uniform);
             k->insertKnot(0.5, 0);
             return k;
         },
         "0(4) 1(4)", 3, true, "", [](knots &k) { EXPECT_EQ(k.uniformity, knots::Uniform); }},
        {"insert new value 4 times", [] {
             // A new value inserted 4 times is not capped: it reaches p + 1 and the vector turns
             // unhealthy, unlike the existing knot above.
             knots *k = new knots(3, 3, 0, 1, knots::ClampedEnd, knots::Uniform);
             k->insertKnot(0.5, 4);
             return k;
         },
         "0(4) 0.5(4) 1(4)", 7, false, "Multiplicity too high mult=4", nullptr},
        {"remove one copy", [] {
             // The first argument is the distinct index: 1 is 0.5, which loses one of its two
             // copies.
             knots *k = clampedCubic({0.5, 0.5});
             k->removeKnot(1, 1);
             return k;
         },
         "0(4) 0.5 1(4)", 4, true, "", nullptr},
        {"remove two copies", [] {
             // Called with 0.6, which is not a knot, the removal still takes both copies of 0.5.
             knots *k = clampedCubic({0.5, 0.5});
             k->removeKnotAt(0.6, 2);
             return k;
         },
         "0(4) 1(4)", 3, true, "", nullptr},
        {"remove more copies than there are", [] {
             // Distinct index 2 is 0.5 with two copies; asking for 5 removes just those two.
             knots *k = clampedCubic({0.25, 0.5, 0.5});
             k->removeKnot(2, 5);
             return k;
         },
         "0(4) 0.25 1(4)", 4, true, "", nullptr},
        {"extend end", [] {
             // Side 1 extends the end to 2: the old end 1 drops to multiplicity 3 and 2 takes 4, n
             // going from 3 to 6.
             knots *k = new knots(3, 3, 0, 1, knots::ClampedEnd, knots::Uniform);
             k->extendEnd(1, 2.0, 3);
             return k;
         },
         "0(4) 1(3) 2(4)", 6, true, "", [](knots &k) { EXPECT_EQ(k.uend, 2.0); }},
        {"extend start", [] {
             // Side 0 extends the start to -1 in the same way.
             knots *k = new knots(3, 3, 0, 1, knots::ClampedEnd, knots::Uniform);
             k->extendEnd(0, -1.0, 3);
             return k;
         },
         "-1(4) 0(3) 1(4)", 6, true, "", [](knots &k) { EXPECT_EQ(k.ustart, -1.0); }},
        {"extend open end: unchanged", [] {
             // An open end is not extended: the vector stays as built.
             knots *k = new knots(3, 2, 0, 1, knots::OpenEnd, knots::Uniform);
             k->extendEnd(1, 2.0, 2);
             return k;
         },
         "-0.5(2) 0 0.5 1 1.5(2)", 3, true, "", nullptr},
        {"elevate degree", [] {
             // Degree elevation raises each multiplicity by one, 0(5) 0.5(2) 1(5), and n from 4 to
             // 6.
             knots *k = clampedCubic({0.5});
             k->elevateDegree();
             return k;
         },
         "0(5) 0.5(2) 1(5)", 6, true, "", [](knots &k) { EXPECT_EQ(k.p, 4); }},
        {"reverse", [] {
             // Reversal maps u to ustart + uend - u: 0.25 becomes 0.75.
             knots *k = clampedCubic({0.25});
             k->reverse();
             return k;
         },
         "0(4) 0.75 1(4)", 4, true, "",
         [](knots &k) {
             EXPECT_EQ(k.range.lo, 0.0);
             EXPECT_EQ(k.range.hi, 1.0);
         }},
        {"reverse with a smaller range", [] {
             // A range of [0.2, 1] reverses to [1 - 1, 1 - 0.2] = [0, 0.8] and prints the range
             // with its default, at full precision.
             knots *k = clampedCubic({0.25});
             k->range.set(0.2, 1.0);
             k->reverse();
             return k;
         },
         "0(4) 0.75 1(4)", 4, true, "uninvertible knot-vector ! range=\n[0.2000000000000000111,1]defRange=\n[0,1]\n",
         [](knots &k) {
             EXPECT_EQ(k.range.lo, 0.0);
             EXPECT_NEAR(k.range.hi, 0.8, 1e-15);
             EXPECT_EQ(k.ustart, 0.0);
         }},
        {"set range", [] {
             // setRange scales knots linearly: 0.5 on [0, 1] becomes 5 on [0, 10].
             knots *k = clampedCubic({0.5});
             k->setRange(0, 10);
             return k;
         },
         "0(4) 5 10(4)", 4, true, "",
         [](knots &k) {
             EXPECT_EQ(k.range.hi, 10.0);
             EXPECT_EQ(k.uend, 10.0);
         }},
        {"Moebius identity", [] {
             // The identity coefficients leave every knot in place.
             knots *k = clampedCubic({0.5});
             k->applyMobius(Vector(std::vector<double>{1, 0, 0, 1}.data(), 4));
             return k;
         },
         "0(4) 0.5 1(4)", 4, true, "", nullptr},
        {"Moebius doubling", [] {
             // These coefficients double every knot: 0.5 becomes 1 and 1 becomes 2.
             knots *k = clampedCubic({0.5});
             k->applyMobius(Vector(std::vector<double>{2, 0, 0, 1}.data(), 4));
             return k;
         },
         "0(4) 1 2(4)", 4, true, "", nullptr},
    };
    for (const EdgeCase &c : cases) {
        knots *k = nullptr;
        const std::string out = captured([&] { k = c.make(); });
        ASSERT_NE(k, nullptr);
        // An unhealthy vector may hold no values, so its description is only compared when one is
        // expected.
        if (c.healthy || c.expected[0]) {
            EXPECT_EQ(describe(*k), c.expected) << c.what;
        }
        EXPECT_EQ(k->n, c.n) << c.what;
        EXPECT_EQ(k->isHealthy, c.healthy) << c.what;
        // A case with no message must print nothing at all.
        if (c.message[0]) {
            EXPECT_NE(out.find(c.message), std::string::npos) << c.what << ": " << out;
        } else {
            EXPECT_EQ(out, "") << c.what;
        }
        if (c.more) c.more(*k);
        delete k;
    }
}

TEST(KnotVector, UnknownEndConditionIsReportedOnTheErrorStream) {
    testing::internal::CaptureStderr();
    // 5 is not one of the named end conditions: a message goes to the error stream and the vector
    // is unhealthy.
    knots k(3, 3, 0, 1, 5, knots::Uniform);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "end Conditions not implemented\n");
    EXPECT_FALSE(k.isHealthy);
}

TEST(KnotVector, CollapsedRangeIsUnhealthyAndSetRangeUsesTinyDivisor) {
    std::string out = captured([] {
        std::unique_ptr<knots> k(fromKnots({0, 0, 0, 0, 1, 1, 1, 1}, 3));
        k->setRange(0.5, 0.5);  // knot(p) == knot(n+1) now
        k->setRange(0.0, 2.0);  // divisor 1e-16: no division by zero
        EXPECT_TRUE(std::isfinite(k->value(0)));
        EXPECT_EQ(k->uend, 2.0);
    });
    // Neither the collapse nor the rescale prints anything.
    EXPECT_EQ(out, "");
    // Nine equal knots collapse the whole range: unhealthy.
    std::unique_ptr<knots> flat(fromKnots({1, 1, 1, 1, 1, 1, 1, 1, 1}, 3));
    EXPECT_FALSE(flat->isHealthy);
}

TEST(KnotVector, CopyIsIndependentAndKeepsEverything) {
    std::unique_ptr<knots> a(clampedCubic({0.2, 0.6, 0.6}));
    a->range.set(0.1, 0.9);
    knots b(*a);
    EXPECT_EQ(describe(b), describe(*a));
    EXPECT_EQ(b.range.lo, 0.1);
    EXPECT_EQ(b.n, a->n);
    a->insertKnot(0.4, 1);
    EXPECT_NE(describe(b), describe(*a));
    double u = 0.65;
    // The copy still holds 0(4) 0.2 0.6(2) 1(4) after the original changed; 0.65 lies after knot
    // index 6, the second 0.6, so the span is 6.
    EXPECT_EQ(b.findSpan(u), 6);
}

TEST(KnotVector, InsertThenRemoveRestoresTheVector) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // 60 trials of degree 1 to 5 with 2 to 8 interior knots.
    for (int trial = 0; trial < 60; ++trial) {
        const int p = 1 + trial % 5;
        std::vector<double> t(p + 1, 0.0);
        double x = 0.0;
        for (int i = 0; i < 2 + trial % 7; ++i) t.push_back(x += 0.5 + unit(rng));
        x += 0.5 + unit(rng);
        for (int i = 0; i <= p; ++i) t.push_back(x);
        std::unique_ptr<knots> k(fromKnots(t, p));
        ASSERT_TRUE(k->isHealthy);
        const std::string before = describe(*k, 17);
        const int n = k->n;
        const double u = x * unit(rng);
        // a lies in 1 .. p, since unit stays below 1, so the insertion never exceeds multiplicity
        // p.
        const int a = 1 + static_cast<int>(unit(rng) * p);
        // Only fresh values are tried, so removing a copies gives back exactly the original
        // vector.
        if (k->multiplicityOf(u) != 0) continue;
        k->insertKnot(u, a);
        ASSERT_EQ(k->multiplicityOf(u), a);
        ASSERT_EQ(k->n, n + a);
        k->removeKnotAt(u, a);
        EXPECT_EQ(describe(*k, 17), before) << "p=" << p << " u=" << u << " a=" << a;
        EXPECT_EQ(k->n, n);
        EXPECT_TRUE(k->isHealthy);
        // range.hi stays at the last knot x through the insert and remove.
        EXPECT_EQ(k->range.hi, x);
    }
}

TEST(KnotVector, CyclicInsertAndRemoveKeepThePeriod) {
    // Cyclic cubic, n = 6, uniform.
    std::istringstream in("p=3 n=6 CyclicEnd Uniform");
    knots k(in);
    ASSERT_TRUE(k.isHealthy);
    const std::string before = describe(k, 17);
    const int n = k.n;
    k.insertKnot(2.5, 1);
    EXPECT_TRUE(k.isHealthy);
    EXPECT_EQ(k.numCtrlPts(), 8);
    // Interval lengths repeat with the period of the control points (the very
    // last knot repeats the one before it).
    const int period = k.numCtrlPts();
    // Interval lengths repeat with period numCtrlPts; the bound stops before the final knot, which
    // the comment above excludes.
    for (int i = 1; i + period + 1 < k.n + k.p + 1; ++i)
        EXPECT_NEAR(k.value(i + period + 1) - k.value(i + period), k.value(i + 1) - k.value(i), 1e-12) << i;
    k.removeKnotAt(2.5, 1);
    EXPECT_EQ(k.n, n);
    EXPECT_EQ(describe(k, 17), before);
}

// A cyclic knot vector of degree p whose period [0, T) has the breakpoints t
// (t[0] = 0, ascending, repeats allowed), one control point per breakpoint; built
// from the unrolled knot values.
knots *cyclicFromBreaks(const std::vector<double> &t, double T, int p) {
    // v[i] is breakpoint t[i - p] moved by whole periods: with N = 7, p = 3, T = 1.1, v[0] = t[4]
    // - 1.1 = -0.48 and v[10] = t[0] + 1.1 = 1.1.
    const int N = static_cast<int>(t.size());
    std::vector<double> v(N + p + 1);
    for (int i = 0; i <= N + p; ++i) {
        int k = i - p;
        double shift = 0.0;
        for (; k < 0; k += N) shift -= T;
        for (; k >= N; k -= N) shift += T;
        v[i] = t[k] + shift;
    }
    return new knots(v.data(), N + 2 * p + 1, p, true);
}

// The edited vector against the one rebuilt from the expected breakpoints: same
// counts and compressed entries, the same knots, and interval lengths that repeat
// with the number of control points as index period.
void expectSameCyclic(knots &edited, knots &expected, const std::string &what) {
    // Compares counts, compressed entries, every knot and the range against the rebuilt vector,
    // then checks the periodic interval lengths.
    SCOPED_TRACE(what);
    ASSERT_TRUE(expected.isHealthy);
    EXPECT_TRUE(edited.isHealthy);
    ASSERT_EQ(edited.n, expected.n);
    ASSERT_EQ(edited.distinctCount, expected.distinctCount);
    EXPECT_EQ(describe(edited, 12), describe(expected, 12));
    for (int i = 0; i < edited.n + edited.p + 2; ++i) EXPECT_NEAR(edited.value(i), expected.value(i), 1e-12) << i;
    EXPECT_NEAR(edited.range.lo, expected.range.lo, 1e-12);
    EXPECT_NEAR(edited.range.hi, expected.range.hi, 1e-12);
    const int period = edited.numCtrlPts();
    for (int i = 1; i + period + 1 < edited.n + edited.p + 1; ++i)
        EXPECT_NEAR(edited.value(i + period + 1) - edited.value(i + period), edited.value(i + 1) - edited.value(i),
                    1e-12)
            << i;
}

// Repeated knots near the end of the period make the knots before the start
// share one stored value; setting them one by one must not move the others.
TEST(KnotVector, CyclicEditsNearTheEndOfThePeriodWithRepeatedKnots) {
    // The last breaks 0.8 and 0.9 lie near the end of the period T = 1.1, so their copies shifted
    // by -T are the knots before the start.
    const std::vector<double> breaks = {0, 0.15, 0.3, 0.5, 0.62, 0.8, 0.9};
    const double T = 1.1;
    auto with = [&](std::vector<double> extra) {
        std::vector<double> t = breaks;
        t.insert(t.end(), extra.begin(), extra.end());
        std::sort(t.begin(), t.end());
        return std::unique_ptr<knots>(cyclicFromBreaks(t, T, 3));
    };
    std::unique_ptr<knots> k(with({}));
    // Each edit is checked against a vector rebuilt from the edited breakpoints.
    k->insertKnot(0.9, 1);
    expectSameCyclic(*k, *with({0.9}), "insert 0.9");
    k->insertKnot(1.0, 1);
    expectSameCyclic(*k, *with({0.9, 1.0}), "insert 1.0 after a double 0.9");
    k->removeKnotAt(1.0, 1);
    expectSameCyclic(*k, *with({0.9}), "remove 1.0");
    k->removeKnotAt(0.9, 1);
    expectSameCyclic(*k, *with({}), "remove one copy of the double 0.9");

    // Random vectors of degree 2 to 4 on a dyadic grid (exact arithmetic), with
    // multiplicities up to p, edited by one insertion or removal each.
    std::mt19937 rng(2024);
    // Uniform integer in [lo, hi], both ends included.
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int trial = 0; trial < 300; ++trial) {
        const int p = 2 + trial % 3;
        const double T = 2.0;
        // One time in three the seam at 0 gets multiplicity 1 .. p - 1.
        std::vector<double> t(pick(1, 3) == 1 ? pick(1, p - 1) : 1, 0.0);  // sometimes a repeated seam
        // Grid values g / 16 in [1/16, 31/16], each taken with chance 1/4, a third of the time
        // with multiplicity 1 .. p; all are dyadic, so shifts by T = 2 are exact.
        for (int g = 1; g < 32; ++g)
            if (pick(0, 3) == 0) t.insert(t.end(), pick(0, 2) == 0 ? pick(1, p) : 1, g / 16.0);
        // Too few breakpoints for the chosen degree: skipped.
        if (static_cast<int>(t.size()) < p + 2) continue;
        std::vector<double> expected = t;
        std::ostringstream what;
        what << "p=" << p << " breaks";
        for (double x : t) what << ' ' << x;
        std::unique_ptr<knots> edit(cyclicFromBreaks(t, T, p));
        ASSERT_TRUE(edit->isHealthy) << what.str();
        if (trial % 2 == 0) {
            const double u = pick(1, 31) / 16.0;
            const int m = static_cast<int>(std::count(t.begin(), t.end(), u));
            // A knot already at multiplicity p gets no insertion; a ≤ p - m keeps the result at
            // most p.
            if (m >= p) continue;
            const int a = pick(1, p - m);
            // The a copies go after any equal values, keeping expected sorted.
            expected.insert(std::upper_bound(expected.begin(), expected.end(), u), a, u);
            what << ": insert " << u << " x" << a;
            edit->insertKnot(u, a);
        } else {
            const double u = t[pick(1, static_cast<int>(t.size()) - 1)];
            // The seam at 0 is never removed.
            if (u == 0.0) continue;
            const int m = static_cast<int>(std::count(t.begin(), t.end(), u));
            const int c = pick(1, m);
            // At least p + 1 breakpoints must remain, the smallest closed vector.
            if (static_cast<int>(t.size()) - c < p + 1) continue;
            expected.erase(std::find(expected.begin(), expected.end(), u), std::find(expected.begin(), expected.end(), u) + c);
            what << ": remove " << u << " x" << c;
            edit->removeKnotAt(u, c);
        }
        std::unique_ptr<knots> rebuilt(cyclicFromBreaks(expected, T, p));
        expectSameCyclic(*edit, *rebuilt, what.str());
        // Stops at the first failure so a broken edit does not flood the log.
        if (HasFailure()) break;
    }
}

// ---------------------------------------------------------------------------
// Text form

TEST(KnotText, ReadsTheDocumentedTexts) {
    {
        // After the header come value–multiplicity pairs: 0 3, 1 2, 2 2, 3 3 add up to 10 = n + p
        // + 2 knots.
        std::istringstream in("p=2 n=6 ClampedEnd NonUniform 0 3 1 2 2 2 3 3");
        knots k(in);
        EXPECT_TRUE(k.isHealthy);
        EXPECT_EQ(describe(k), "0(3) 1(2) 2(2) 3(3)");
        EXPECT_EQ(k.endCondition, knots::ClampedEnd);
        EXPECT_EQ(k.range.lo, 0.0);
        EXPECT_EQ(k.range.hi, 3.0);
        // The written form adds a range line [0,3] and one pair per line.
        EXPECT_EQ(written(k), "p=2 n=6 ClampedEnd NonUniform\n[0,3]\n0 3\n1 2\n2 2\n3 3");
    }
    {
        knots k(4, 3, 0, 1, knots::ClampedEnd, knots::Uniform);
        // This uniform vector is written as the header alone; k6, built Uniform, comes out
        // NonUniform and is written with its range and pairs.
        EXPECT_EQ(written(k), "p=3 n=4 ClampedEnd Uniform");
        knots k6(6, 3, 0, 4, knots::ClampedEnd, knots::Uniform);
        EXPECT_EQ(written(k6), "p=3 n=6 ClampedEnd NonUniform\n[0,4]\n0 4\n1 1\n2 1\n3 1\n4 4");
    }
    {
        // Keywords are read regardless of case.
        std::istringstream in("p=3 n=6 clampedend UNIFORM");
        knots k(in);
        EXPECT_TRUE(k.isHealthy);
        EXPECT_EQ(describe(k), "0(4) 1 2 3 4(4)");
        EXPECT_EQ(k.uniformity, knots::NonUniform);
    }
    {
        // Text n = 7 gives a stored n of 9 with 8 control points over [0, 8].
        std::istringstream in("p=2 n=7 CyclicEnd Uniform");
        knots k(in);
        EXPECT_TRUE(k.isHealthy);
        EXPECT_EQ(k.n, 9);
        EXPECT_EQ(k.numCtrlPts(), 8);
        EXPECT_EQ(k.range.lo, 0.0);
        EXPECT_EQ(k.range.hi, 8.0);
        const std::string text = written(k);
        // The written form of a uniform cyclic vector lists its pairs and says NonUniform; reading
        // it back gives the same knots and n.
        EXPECT_EQ(text, "p=2 n=7 CyclicEnd NonUniform\n[0,8]\n-1 2\n0 1\n1 1\n2 1\n3 1\n4 1\n5 1\n6 1\n7 2");
        std::istringstream again(text);
        knots k2(again);
        EXPECT_EQ(describe(k2), describe(k));
        EXPECT_EQ(k2.n, k.n);
    }
    {
        // A nonuniform cyclic text: 6 control points over [0, 3].
        std::istringstream in("p=2 n=5 CyclicEnd NonUniform -1 1 0 2 1 2 2 2 3 2");
        knots k(in);
        EXPECT_TRUE(k.isHealthy);
        EXPECT_EQ(describe(k), "0(3) 1(2) 2(2) 3(2) 4(2)");
        EXPECT_EQ(k.numCtrlPts(), 6);
        EXPECT_EQ(k.range.lo, 0.0);
        EXPECT_EQ(k.range.hi, 3.0);
    }
    {
        // The range line sets range to [0.2, 0.8] while ustart and uend stay at the end knots 0
        // and 1; writing gives the same text back.
        std::istringstream in("p=3 n=3 ClampedEnd NonUniform\n[0.2,0.8]\n0 4\n1 4");
        knots k(in);
        EXPECT_EQ(k.range.lo, 0.2);
        EXPECT_EQ(k.range.hi, 0.8);
        EXPECT_EQ(k.ustart, 0.0);
        EXPECT_EQ(k.uend, 1.0);
        EXPECT_EQ(written(k), "p=3 n=3 ClampedEnd NonUniform\n[0.2,0.8]\n0 4\n1 4");
    }
    {
        // "degree p=" passes: only the last character before "=" counts.
        std::istringstream in("degree p=3 count n=3 ClampedEnd Uniform");
        knots k(in);
        EXPECT_TRUE(k.isHealthy);
        EXPECT_EQ(describe(k), "0(4) 1(4)");
    }
}

TEST(KnotText, WordAfterAUniformVectorStaysInTheStream) {
    // After a uniform header nothing more is consumed, so the word "reverse" is still in the
    // stream and a second vector can be read after it.
    std::istringstream in("p=3 n=3 ClampedEnd Uniform\nreverse p=2 n=2 ClampedEnd Uniform");
    knots u(in);
    EXPECT_TRUE(u.isHealthy);
    std::string word;
    in >> word;
    EXPECT_EQ(word, "reverse");
    knots v(in);
    EXPECT_TRUE(v.isHealthy);
    EXPECT_EQ(v.p, 2);
}

TEST(KnotText, WriteReadWriteIsByteIdentical) {
    // Clamped, open, uniform, cyclic and custom-range vectors, each written, read back and written
    // again.
    std::vector<std::function<knots *()>> makers = {
        [] { return new knots(7, 3, 0, 1, knots::ClampedEnd, knots::NonUniform); },
        [] { return clampedCubic({0.1, 0.25, 0.25, 1.0 / 3, 0.9}); },
        [] { return new knots(5, 2, 0, 1, knots::OpenEnd, knots::NonUniform); },
        [] { return new knots(3, 3, 0, 1, knots::ClampedEnd, knots::Uniform); },
        [] { return new knots(2, 2, 0, 1, knots::OpenEnd, knots::Uniform); },
        [] {
            std::istringstream in("p=3 n=6 CyclicEnd Uniform");
            return new knots(in);
        },
        [] {
            std::istringstream in("p=2 n=5 CyclicEnd NonUniform -1 1 0 2 1 2 2 2 3 2");
            return new knots(in);
        },
        [] {
            std::istringstream in("p=1 n=4 CyclicEnd NonUniform 0 1 0.5 1 1.25 1 2 1 3 1 3.5 1 4 1");
            return new knots(in);
        },
        [] {
            knots *k = clampedCubic({0.3, 0.7});
            k->range.set(0.125, 0.875);
            return k;
        },
    };
    for (size_t i = 0; i < makers.size(); ++i) {
        std::unique_ptr<knots> k(makers[i]());
        ASSERT_TRUE(k->isHealthy) << i;
        const std::string first = written(*k);
        std::istringstream in(first);
        knots back(in);
        EXPECT_TRUE(back.isHealthy) << i;
        EXPECT_EQ(written(back), first) << i;
        EXPECT_EQ(back.n, k->n) << i;
        EXPECT_EQ(describe(back, 17), describe(*k, 17)) << i;
    }
}

TEST(KnotText, DamagedTextsEndUnhealthyWithTheirMessage) {
    const struct {
        const char *text;
        const char *message;
        const char *error;  // on the error stream
        int lines = 0;      // lines on the standard output when checked (0: not counted)
    } cases[] = {
        {"", "unhealthy cause 1\n", ""},
        {"P=3 n=3 ClampedEnd Uniform", "unhealthy cause 2\ns='P'\n", ""},
        {"q=3 n=3 ClampedEnd Uniform", "unhealthy cause 2\ns='q'\n", ""},
        {"=3 n=3", "unhealthy cause 2\nempty string.", ""},
        {"p", "unhealthy cause 3\ns='p'\n", ""},
        {"p=x", "unhealthy cause 4\ns='p'\n", ""},
        {"p=3 m=3", "unhealthy cause 5\ns='m'\n", ""},
        {"p=3 n", "unhealthy cause 6\ns='n'\n", ""},
        {"p=3 n=", "unhealthy cause 7\n", ""},
        {"p=3 n=3", "unhealthy cause 8\n", ""},
        {"p=3 n=3 ClampedEnd NonUniform 0 4 1", "unhealthy cause 9\n", ""},
        {"p=3 n=3 ClampedEnd NonUniform [0,1", "unhealthy cause 9\n", ""},
        {"p=3 n=3 SomeEnd Uniform", "", "end Conditions not implemented\n"},
        {"p=3 n=3 SomeEnd NonUniform 0 4 1 4", "", "end Conditions not implemented\n"},
        {"p=3 n=3 ClampedEnd Regular", "unhealthy keyword='Regular'\n", ""},
        {"p=3 n=-1 ClampedEnd Uniform", "knot-vector rejected: n=-1 p=3", ""},
        {"p=3 n=2147483638 ClampedEnd Uniform", "knot-vector rejected: n=2147483638 p=3", ""},
        {"p=3 n=2147483638 ClampedEnd NonUniform 0 4 1 4", "knot-vector rejected: n=2147483638 p=3", ""},
        {"p=1000000 n=3 ClampedEnd Uniform", "knot-vector rejected: p=1000000", ""},
        {"p=-2 n=3 ClampedEnd Uniform", "knot-vector rejected: p=-2", ""},
        {"p=3 n=1 ClampedEnd Uniform", "knot-vector rejected: n=1 p=3", ""},
        {"p=0 n=3 CyclicEnd Uniform", "knot-vector rejected: n=3 p=0", ""},
        {"p=3 n=3 ClampedEnd NonUniform 0 0 0 4 1 4", "unhealthy multiplicity 0 of knot 0", ""},
        {"p=3 n=3 ClampedEnd NonUniform 0 -3 0 4 1 4", "unhealthy multiplicity -3 of knot 0", ""},
        // Multiplicities beyond the knots still missing (their sum would overflow).
        {"p=0 n=0 OpenEnd NonUniform 0 1 1 2147483647", "unhealthy multiplicity 2147483647 of knot 1\n", "", 1},
        {"p=0 n=0 OpenEnd NonUniform 0 1 1e-10 2147483646", "unhealthy multiplicity 2147483646 of knot 1e-10\n", "",
         1},
        {"p=2 n=2 ClampedEnd NonUniform 0 3 1 4", "unhealthy multiplicity 4 of knot 1\n", "", 1},
        // Values that do not ascend.
        {"p=1 n=1 ClampedEnd NonUniform 1 2 0 2", "knot values do not ascend: Knot=0 after 1, setting isHealthy to false\n",
         "", 1},
        {"p=2 n=3 ClampedEnd NonUniform 0 3 2 1 1 3", "knot values do not ascend: Knot=1 after 2", "", 1},
        // Closed vectors with fewer than p + 1 distinct control points.
        {"p=1 n=0 CyclicEnd Uniform", "knot-vector rejected: n=0 p=1, setting isHealthy to false\n", "", 1},
        {"p=4 n=0 CyclicEnd Uniform", "knot-vector rejected: n=0 p=4, setting isHealthy to false\n", "", 1},
        {"p=3 n=1 CyclicEnd NonUniform -0 1 0 2 1 1 3 2", "knot-vector rejected: n=1 p=3, setting isHealthy to false\n",
         "", 1},
    };
    // Each damaged text must end unhealthy, with its message on standard output and only the
    // listed text on the error stream.
    for (const auto &c : cases) {
        std::istringstream in(c.text);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        std::unique_ptr<knots> k(new knots(in));
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(k->isHealthy) << c.text;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.text << " gave: " << out;
        EXPECT_EQ(err, c.error) << c.text;
        if (c.lines > 0) {
            EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), c.lines) << c.text << " gave: " << out;
        }
        // Huge counts or multiplicities must not lead to large allocations: at most 16 values and
        // multiplicities remain.
        EXPECT_LE(k->values.n, 16) << c.text;  // nothing large was allocated
        EXPECT_LE(k->mult.count, 16) << c.text;
        // A damaged vector writes nothing and fails the stream.
        std::ostringstream o;
        testing::internal::CaptureStdout();
        k->write(o);
        const std::string w = testing::internal::GetCapturedStdout();
        EXPECT_EQ(o.str(), "") << c.text;
        EXPECT_TRUE(o.fail()) << c.text;
        // write prints two warnings to standard output, writes nothing to the stream, and leaves
        // it failed.
        EXPECT_EQ(w,
                  "Uh, Oh, try to export a corrupt knot-vector......\n"
                  "Uh, Oh, still corrupt after repair knot-vector......\n")
            << c.text;
    }
}

TEST(KnotVector, ValuesMustBeFiniteAndAscend) {
    // Not-a-number and infinity, each rejected as a knot value.
    const double nan = std::nan(""), inf = HUGE_VAL;
    const struct {
        std::vector<double> values;  // all n+p+2 knots of a quadratic
        bool healthy;
        const char *message;
    } cases[] = {
        {{0, 0, 0, 0.5, 1, 1, 1}, true, ""},
        {{0, 0, 0, 0.5, 0.5, 1, 1, 1}, true, ""},
        {{1, 1, 1, 0.5, 0, 0, 0}, false, "knot values do not ascend: Knot=0.5 after 1"},
        {{0, 0, 0, 0.7, 0.3, 1, 1, 1}, false, "knot values do not ascend: Knot=0.3 after 0.7"},
        {{0, 0, 0, nan, 1, 1, 1}, false, "knot value not finite: Knot=nan"},
        {{0, 0, 0, 0.5, inf, 1, 1, 1}, false, "knot value not finite: Knot=inf"},
        // An outermost knot of multiplicity 1 is dropped by the end repair before it is looked at.
        {{0, 0, 0, 0.5, 1, 1, inf}, true, ""},
        {{nan, nan, nan, nan, nan, nan, nan}, false, "knot value not finite: Knot=nan"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        std::unique_ptr<knots> k;
        const std::string out = captured([&] { k.reset(fromKnots(c.values, 2)); });
        EXPECT_EQ(k->isHealthy, c.healthy) << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        // At most one line is printed per case.
        EXPECT_LE(std::count(out.begin(), out.end(), '\n'), 1) << out;
    }

}

// Degrees 1 to 3, plus one nonuniform text of 8 pairs, each with n = p.
TEST(KnotText, ClosedVectorsNeedOneMoreControlPointThanTheDegree) {
    // n = p is the smallest closed vector: p + 1 distinct control points.
    for (const char *text : {"p=1 n=1 CyclicEnd Uniform", "p=2 n=2 CyclicEnd Uniform", "p=3 n=3 CyclicEnd Uniform",
                             "p=3 n=3 CyclicEnd NonUniform 0 1 1 1 2 1 3 1 4 1 5 1 6 1 7 1"}) {
        std::istringstream in(text);
        std::unique_ptr<knots> k;
        captured([&] { k.reset(new knots(in)); });
        ASSERT_TRUE(k->isHealthy) << text;
        // Every closed vector here has exactly p + 1 control points, finite knots, and a written
        // form that reads back unchanged.
        EXPECT_EQ(k->numCtrlPts(), k->p + 1) << text;
        for (double t : allKnots(*k)) EXPECT_TRUE(std::isfinite(t)) << text;
        const std::string first = written(*k);
        std::istringstream again(first);
        knots back(again);
        EXPECT_TRUE(back.isHealthy) << text;
        EXPECT_EQ(written(back), first) << text;
        EXPECT_EQ(allKnots(back), allKnots(*k)) << text;
    }
}

TEST(KnotText, ReaderNeverReadsPastTheKnotCount) {
    // Multiplicities that overshoot the knot count end the pairs; the rest stays.
    std::istringstream in("p=2 n=2 ClampedEnd NonUniform 0 3 1 5 7 7 tail");
    testing::internal::CaptureStdout();
    knots k(in);
    testing::internal::GetCapturedStdout();
    double next = 0;
    in >> next;
    EXPECT_EQ(next, 7.0);
}

TEST(KnotText, VectorPrints) {
    // printVectorArray prefixes each vector with Pv[i]=, and printVectorGrid with PPv[i][j]=.
    const double a[] = {1, 0}, b[] = {2.5};
    Vector row[2] = {Vector(a, 2), Vector(b, 1)};
    const std::string out = captured([&] { printVectorArray(row, 2); });
    EXPECT_EQ(out, "Pv[0]=[1,0]\nPv[1]=[2.5]\n");
    const Vector *grid[1] = {row};
    EXPECT_EQ(captured([&] { printVectorGrid(grid, 1, 2); }), "PPv[0][0]=[1,0]\nPPv[0][1]=[2.5]\n");
}

TEST(KnotText, DumpListsTheKnots) {
    knots k(4, 3, 0, 1, knots::ClampedEnd, knots::NonUniform);
    const std::string out = captured([&] { k.dump(); });
    // The header gives degree, n and length = n + p + 2 = 9, then the range.
    EXPECT_EQ(out.substr(0, 62), "degree=3 n=4 length=9\nustart=0 uend=1\nNumber of u,mult Pairs: ");
    EXPECT_NE(out.find("mult=1 Value 0.5\n"), std::string::npos);
    EXPECT_NE(out.find("jt[8]=2\n"), std::string::npos);
    // Knot index 4 holds 0.5.
    EXPECT_NE(out.find("nr: 4 =0.5\n"), std::string::npos);
}

}  // namespace

TEST(KnotQueries, CyclicGrevilleRowClosesOnePeriodOn) {
    // The closing entry of a cyclic row is the first one a period later: the row increases
    // through the whole loop (for the quarter-arc circle vector on [0, 4] it ends at 4, not 0).
    std::istringstream circleText("p=2 n=7 CyclicEnd NonUniform \n -1 1\n 0 2\n 1 2\n 2 2\n 3 2\n 4 2\n");
    const knots circle(circleText);
    const knots cubic(6, 3, 0.0, 1.0, knots::CyclicEnd, knots::Uniform);
    for (const knots *k : {&circle, &cubic}) {
        Vector g;
        k->greville(g);
        const int count = k->numCtrlPts();
        // A cyclic row has one entry more than there are control points; the extra one is the
        // first entry a period later.
        ASSERT_EQ(g.n, count + 1);
        for (int i = 1; i < g.n; ++i) EXPECT_GT(g[i], g[i - 1]) << i;
        // Last minus first is exactly one period, so the row increases through the whole loop.
        EXPECT_NEAR(g[count] - g[0], k->uend - k->ustart, 1e-12);
        // grevilleAt(i) equals row entry i wrapped into the parameter range.
        for (int i = 0; i < count; ++i) EXPECT_NEAR(k->grevilleAt(i), [&] { double u = g[i]; k->wrapParameter(u); return u; }(), 1e-12);
    }
    Vector g;
    circle.greville(g);
    // For the circle the row ends at 4, the end of the period, not at its wrapped value 0.
    EXPECT_EQ(g[g.n - 1], 4.0);
}
