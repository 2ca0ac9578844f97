#include "net/hermite_gaps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "containers/messpunkt.h"
#include "containers/vector.h"
#include "numerics/numeric_helpers.h"
#include "nurbs/knots.h"
#include "nurbs/line_curve.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/nurbs_test_support.h"
#include "nurbs/parametric_geometry.h"

namespace {

// A wavy cubic of 10 control points on uniform clamped knots.
NurbsSurf *wavyCubic() {
    std::vector<Vector> points;
    for (int i = 0; i < 10; ++i)
        points.push_back(Vector(i, std::sin(0.9 * i), 0.3 * std::cos(1.3 * i)));
    return nurbs_test::makeCurve({0, 0, 0, 0, 1 / 7., 2 / 7., 3 / 7., 4 / 7., 5 / 7., 6 / 7., 1, 1, 1, 1}, 3, points);
}

// Data points at the given first parameters.
struct Data {
    CMessPunktArray array;
    CMessPunktSubset subset;
    explicit Data(const std::vector<Vector> &uv) : array(int(uv.size())), subset(array) {
        for (const Vector &p : uv)
            array.append(MessPunkt(Vector(0.0, 0.0, 0.0), p));
        subset.selectAll();
    }
};

std::vector<Vector> curveData(double lo, double hi) {
    std::vector<Vector> uv;
    for (int k = 0; k <= 20; ++k)
        uv.push_back(Vector(lo + (hi - lo) * k / 20.0, 0.0));
    return uv;
}

Vector cp(NurbsSurf *s, int i, int j = 0) {
    double w = 1.0;
    const Vector p = s->pointAndWeight(i, j, w);
    return Vector(p[0], p[1], p[2]);
}

double sine(const Vector &a, const Vector &b) { return norm(crossProduct(a, b)) / (norm(a) * norm(b)); }

}  // namespace

// Data over the whole range: nothing recorded, nothing changed (curve and surface).
TEST(HermiteGaps, CoveredRangeChangesNothing) {
    std::unique_ptr<NurbsSurf> curve(wavyCubic());
    const NurbsSurf before(*curve);
    Data data(curveData(0.0, 1.0));
    CSeamTableArray records;
    collectHermiteGaps(curve.get(), data.subset, records);
    EXPECT_EQ(records.count, 0);
    fillHermiteGaps(curve.get(), data.subset);
    extendCurveEndsHermite(curve.get(), data.subset);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(norm(vectorDifference(cp(curve.get(), i), cp(const_cast<NurbsSurf *>(&before), i))), 0.0) << i;
}

// Data on [0.4, 1]: the start stretch runs to the first covered control point, arrives
// there along the curve's old tangent and leaves the start along the chord.
TEST(HermiteGaps, StartStretchOfAPartlyCoveredCubic) {
    std::unique_ptr<NurbsSurf> curve(wavyCubic());
    Data data(curveData(0.4, 1.0));
    CSeamTableArray records;
    collectHermiteGaps(curve.get(), data.subset, records);
    ASSERT_EQ(records.count, 1);
    const SeamTableRecord r = records.items[0];
    Vector G;
    curve->uKnots->greville(G);
    EXPECT_EQ(r.s, 0);
    EXPECT_LT(G[r.e - 1], 0.4);
    EXPECT_GE(G[r.e], 0.4);
    EXPECT_EQ(r.startTangent().n, 0);
    Vector **table = curve->evalDerivatives(1, G[r.e], 0.0, nullptr);
    const Vector tangent(table[1][0][0], table[1][0][1], table[1][0][2]);
    freeDerivativeTable(table, 2);
    const Vector A = cp(curve.get(), 0), B = cp(curve.get(), r.e);

    fillHermiteGaps(curve.get(), data.subset);
    EXPECT_LT(sine(vectorDifference(B, cp(curve.get(), r.e - 1)), tangent), 1e-9);
    EXPECT_LT(sine(vectorDifference(cp(curve.get(), 1), A), vectorDifference(B, A)), 1e-9);
    EXPECT_EQ(norm(vectorDifference(cp(curve.get(), 0), A)), 0.0);
    EXPECT_EQ(norm(vectorDifference(cp(curve.get(), r.e), B)), 0.0);
}

// Data on [0.1, 1] leave one uncovered control point before the first covered one
// (e - s = 2): it is control point 1 of the unrefined cubic, at 0.353552 of the chord.
TEST(HermiteGaps, ShortStretchRebuildsOnePoint) {
    std::unique_ptr<NurbsSurf> curve(wavyCubic());
    Data data(curveData(0.1, 1.0));
    CSeamTableArray records;
    collectHermiteGaps(curve.get(), data.subset, records);
    ASSERT_EQ(records.count, 1);
    EXPECT_EQ(records.items[0].s, 0);
    EXPECT_EQ(records.items[0].e, 2);
    const Vector A = cp(curve.get(), 0), B = cp(curve.get(), 2), C = cp(curve.get(), 3);
    fillHermiteGaps(curve.get(), data.subset);
    const Vector expected = vectorSum(A, scaledVector(0.353552, vectorDifference(B, A)));
    EXPECT_LT(norm(vectorDifference(cp(curve.get(), 1), expected)), 1e-12);
    EXPECT_EQ(norm(vectorDifference(cp(curve.get(), 2), B)), 0.0);
    EXPECT_EQ(norm(vectorDifference(cp(curve.get(), 3), C)), 0.0);
}

// Data on [0.4, 0.7] of the wavy cubic: both end stretches become Hermite segments from the
// first (last) covered control point, leaving it along the curve's own tangent there and
// running into the curve's start (end) point along the chord.
TEST(HermiteGaps, CurveEndsExtendFromTheCoveredMiddle) {
    std::unique_ptr<NurbsSurf> curve(wavyCubic());
    Data data(curveData(0.4, 0.7));
    Vector G;
    curve->uKnots->greville(G);
    const int K = 4, L = 5, n = 9;  // G[3] < 0.4 < G[4], G[5] < 0.7 < G[6]
    ASSERT_LT(G[K - 1], 0.4);
    ASSERT_GT(G[K], 0.4);
    ASSERT_LT(G[L], 0.7);
    ASSERT_GT(G[L + 1], 0.7);
    auto tangentAt = [&](double t) {
        Vector **table = curve->evalDerivatives(1, t, 0.0, nullptr);
        const Vector d(table[1][0][0], table[1][0][1], table[1][0][2]);
        freeDerivativeTable(table, 2);
        return d;
    };
    const Vector tK = tangentAt(G[K]), tL = tangentAt(G[L]);
    const Vector start = cp(curve.get(), 0), end = cp(curve.get(), n), A = cp(curve.get(), K), B = cp(curve.get(), L);
    const NurbsSurf before(*curve);
    extendCurveEndsHermite(curve.get(), data.subset);
    // The covered points and the end points stay; the stretches between them change.
    for (int i : {0, K, L, n}) EXPECT_EQ(norm(vectorDifference(cp(curve.get(), i), cp(const_cast<NurbsSurf *>(&before), i))), 0.0) << i;
    for (int i : {1, 2, 3, 6, 7, 8})
        EXPECT_GT(norm(vectorDifference(cp(curve.get(), i), cp(const_cast<NurbsSurf *>(&before), i))), 1e-3) << i;
    EXPECT_LT(sine(vectorDifference(cp(curve.get(), K - 1), A), tK), 1e-9);
    EXPECT_LT(sine(vectorDifference(cp(curve.get(), 1), start), vectorDifference(A, start)), 1e-9);
    EXPECT_LT(sine(vectorDifference(cp(curve.get(), L + 1), B), tL), 1e-9);
    EXPECT_LT(sine(vectorDifference(cp(curve.get(), n - 1), end), vectorDifference(B, end)), 1e-9);
}

// A surface: a v row whose Greville band holds no data gives no record for that row.
TEST(HermiteGaps, SurfaceBandWithoutData) {
    const knots k = nurbs_test::makeKnots({0, 0, 0, 0, 0.25, 0.5, 0.75, 1, 1, 1, 1}, 3);
    NurbsSurf surface(&k, &k);
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 7; ++j)
            surface.setControlPoint(i, j, Vector(i, j, 0.1 * std::sin(i + 2.0 * j)));
    Vector G;
    k.greville(G);
    // Data with u in [0.3, 1] only in the band of v row 3; nothing in the other bands.
    std::vector<Vector> uv;
    for (int m = 0; m <= 10; ++m)
        uv.push_back(Vector(0.3 + 0.07 * m, G[3]));
    Data data(uv);
    CSeamTableArray records;
    collectHermiteGaps(&surface, data.subset, records);
    int alongU = 0;
    for (int r = 0; r < records.count; ++r) {
        if (records.items[r].direction == 3) {
            ++alongU;
            EXPECT_EQ(records.items[r].row, 3);
            EXPECT_EQ(records.items[r].s, 0);
        }
    }
    EXPECT_EQ(alongU, 1);
}
