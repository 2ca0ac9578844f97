// Skinning rows of curves by a mid-curve, filtering rows, and chain orientation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "../support/capture_output.h"
#include "nurbs/adaptive_curve_fit.h"
#include "nurbs/skinning.h"
#include "nurbs_test_support.h"
#include "nurbs/line_curve.h"

namespace {

struct LineRow {
    ZQ::Array<NurbsSurf *> curves;
    ~LineRow() { curves.deleteAll(); }
    void line(const Vector &a, const Vector &b) { curves.append(makeLineCurve(a, b)); }
};

void expectPoint(const Vector &got, const Vector &want, double tol = 1e-9) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], tol) << k;
}

}  // namespace

TEST(SkinCurvesByMidCurve, ParallelLinesGiveARuledSurface) {
    for (bool reversed : {false, true}) {
        LineRow row;
        row.line(Vector(0, 0, 0), Vector(2, 0, 0));
        if (reversed)
            row.line(Vector(2, 1, 1), Vector(0, 1, 1));
        else
            row.line(Vector(0, 1, 1), Vector(2, 1, 1));
        const Vector b0 = row.curves.items[1]->controlPointRef(0, 0);
        Vector params;
        std::unique_ptr<NurbsSurf> s(skinCurvesByMidCurve(row.curves, 3, false, &params, 0.5, true));
        ASSERT_TRUE(s);
        EXPECT_EQ(s->vKnots->p, 1);  // two curves: degree 1 across
        ASSERT_EQ(params.n, 2);
        EXPECT_DOUBLE_EQ(params[0], 0.0);
        EXPECT_DOUBLE_EQ(params[1], 1.0);
        // Not twisted: both ends of the ruling at u = 0 are curve starts of the same side.
        expectPoint(s->evalPoint(0.0, 0.0), Vector(0, 0, 0));
        expectPoint(s->evalPoint(0.0, 1.0), Vector(0, 1, 1));
        expectPoint(s->evalPoint(0.25, 0.5), Vector(0.5, 0.5, 0.5));
        EXPECT_EQ(row.curves.items[1]->controlPointRef(0, 0), b0);  // the caller's curve is untouched
        EXPECT_FALSE(s->rational);
    }
}

TEST(SkinCurvesByMidCurve, TooFewCurves) {
    LineRow one;
    one.line(Vector(0, 0, 0), Vector(1, 0, 0));
    one.curves.append(nullptr);
    NurbsSurf *none = nullptr;
    EXPECT_EQ(testsupport::captureStdout([&] { none = skinCurvesByMidCurve(one.curves, 3, false, nullptr, 0.5, true); }),
              "");
    EXPECT_EQ(none, nullptr);

}

TEST(SkinCurvesByMidCurve, RationalCurvesSetTheFlag) {
    LineRow row;
    for (int k = 0; k < 3; ++k) {
        NurbsSurf *c = nurbs_test::makeCircle(1.0 + k);
        for (int i = 0; i < c->nuCtrlPts(); ++i) c->controlPointRef(i, 0)[2] = k * c->controlPointRef(i, 0)[3];
        row.curves.append(c);
    }
    std::unique_ptr<NurbsSurf> s(skinCurvesByMidCurve(row.curves, 2, false, nullptr, 0.5, false));
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->rational);
    // Every curve is an iso-curve of the result.
    Vector params;
    std::unique_ptr<NurbsSurf> again(skinCurvesByMidCurve(row.curves, 2, false, &params, 0.5, false));
    for (int k = 0; k < 3; ++k)
        for (double u : {0.1, 0.4, 0.8}) expectPoint(again->evalPoint(u, params[k]), row.curves.items[k]->evalPoint(u, 0), 1e-8);
}

TEST(FilterCurves, CollinearMidpointsKeepFewCurvesOnce) {
    LineRow row;
    for (int i = 0; i < 9; ++i) row.line(Vector(i, 0, -1), Vector(i, 0, 1));
    ZQ::Array<NurbsSurf *> *kept = nullptr;
    const std::string out = testsupport::captureStdout([&] { kept = filterCurves(row.curves, 3, false, 0.2); });
    std::unique_ptr<ZQ::Array<NurbsSurf *>> owner(kept);
    int removed = -1;
    ASSERT_EQ(std::sscanf(out.c_str(), "filterCurves dTol=0.2 removed %d curves \n", &removed), 1) << out;
    EXPECT_GT(removed, 0);
    ASSERT_GE(kept->count, 2);
    ASSERT_LE(kept->count, 9 - removed);
    EXPECT_EQ(kept->items[0], row.curves.items[0]);
    EXPECT_EQ(kept->items[kept->count - 1], row.curves.items[8]);
    for (int i = 1; i < kept->count; ++i)  // in the order of the abscissae, each once
        EXPECT_LT(kept->items[i - 1]->controlPointRef(0, 0)[0], kept->items[i]->controlPointRef(0, 0)[0]);
}

// The midpoints alone would let the twisted middle line go; it lies 0.5 off the skin of the
// others, so the row is kept whole, and the filter's line says that nothing was removed.
TEST(FilterCurves, CurveOffTheSkinOfTheKeptOnesKeepsTheRow) {
    LineRow row;
    for (int i = 0; i < 9; ++i) {
        const double twist = i == 4 ? 0.5 : 0.0;
        row.line(Vector(i, -twist, -1), Vector(i, twist, 1));
    }
    std::unique_ptr<ZQ::Array<NurbsSurf *>> kept;
    const std::string out = testsupport::captureStdout([&] { kept.reset(filterCurves(row.curves, 3, false, 0.2)); });
    EXPECT_EQ(out, "filterCurves dTol=0.2 removed 0 curves \n");
    ASSERT_EQ(kept->count, 9);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(kept->items[i], row.curves.items[i]);
}

TEST(FilterCurves, NothingRemovableKeepsTheRow) {
    LineRow row;
    for (int i = 0; i < 6; ++i) {
        const double a = 0.5 * i;
        row.line(Vector(std::cos(a), std::sin(a), -1), Vector(std::cos(a), std::sin(a), 1));
    }
    ZQ::Array<NurbsSurf *> *kept = nullptr;
    const std::string out = testsupport::captureStdout([&] { kept = filterCurves(row.curves, 3, false, 1e-9); });
    std::unique_ptr<ZQ::Array<NurbsSurf *>> owner(kept);
    EXPECT_EQ(out, "filterCurves dTol=1e-09 removed 0 curves \n");
    ASSERT_EQ(kept->count, 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(kept->items[i], row.curves.items[i]);
}

// Mid-points in pairs a hair apart with long jumps between them: the cubic through them
// loops far beyond the polygon, so neither the skin nor the filter trusts it.
TEST(SkinCurvesByMidCurve, OscillatingMidCurveIsRejected) {
    const double mids[7][2] = {{0.001, 0.009}, {0.010, 0.013}, {-5.570, -3.787}, {-5.578, -3.777},
                               {3.172, 0.103},  {3.178, 0.098}, {3.173, 0.106}};
    LineRow row;
    for (const auto &m : mids) row.line(Vector(m[0], m[1], -1), Vector(m[0], m[1], 1));
    NurbsSurf *skin = nullptr;
    const std::string skinOut =
        testsupport::captureStdout([&] { skin = skinCurvesByMidCurve(row.curves, 3, false, nullptr, 0.5, true); });
    EXPECT_EQ(skin, nullptr);
    EXPECT_NE(skinOut.find(" interpolation is oscillatory. len="), std::string::npos) << skinOut;

    ZQ::Array<NurbsSurf *> *kept = nullptr;
    const std::string filterOut = testsupport::captureStdout([&] { kept = filterCurves(row.curves, 3, false, 0.01); });
    std::unique_ptr<ZQ::Array<NurbsSurf *>> owner(kept);
    EXPECT_NE(filterOut.find(" filterCurves is oscillatory. len="), std::string::npos) << filterOut;
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->count, 0);
}

TEST(OrientCurveChain, ReversesAgainstThePreviousChord) {
    LineRow row;
    row.line(Vector(0, 0, 0), Vector(1, 0, 0));
    row.line(Vector(2, 0, 0), Vector(1, 0.1, 0));    // against: reversed
    row.line(Vector(0, 0, 0), Vector(0, 0, 0));      // zero chord: kept
    row.line(Vector(5, 0, 0), Vector(4, 0, 0));      // after a zero chord: kept
    row.line(Vector(0, 1, 0), Vector(1, 1, 0));      // against the (unreversed) fourth: reversed
    orientCurveChain(row.curves);
    const double startX[] = {0, 1, 0, 5, 1};
    for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(row.curves.items[i]->cartesianControlPointValue(0, 0)[0], startX[i]) << i;
}

TEST(RefinePolylineToPoints, InsertsWorstPointsUpToTheLimit) {
    CMessPunktArray points;
    for (int k = 0; k <= 40; ++k) {
        const double x = k / 40.0;
        points.append(MessPunkt(Vector(x, std::sin(3.0 * x), 0), Vector(0.0, 0.0)));
    }
    CMessPunktSubset subset(points);
    subset.selectAll();
    NurbsSurf *L = makeLineCurve(points.items[0].Point, points.items[40].Point);
    double half = -1.0;
    refinePolylineToPoints(L, subset, 6, &half, 0.0);
    EXPECT_EQ(L->nuCtrlPts(), 6);
    EXPECT_EQ(subset.size(), 41 - 4);  // the inserted points left the subset
    EXPECT_GE(half, 0.0);
    for (int i = 1; i < 5; ++i) {  // new vertices are data points
        const Vector v = L->cartesianControlPointValue(i, 0);
        EXPECT_NEAR(v[1], std::sin(3.0 * v[0]), 1e-12);
    }
    // With a loose tolerance nothing is inserted.
    CMessPunktSubset all(points);
    all.selectAll();
    NurbsSurf *L2 = makeLineCurve(points.items[0].Point, points.items[40].Point);
    refinePolylineToPoints(L2, all, 6, &half, 10.0);
    EXPECT_EQ(L2->nuCtrlPts(), 2);
    delete L;
    delete L2;
}
