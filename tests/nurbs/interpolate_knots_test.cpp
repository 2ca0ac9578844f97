#include "nurbs/interpolate_knots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs_test_support.h"

using nurbs_test::dist3;

namespace {

typedef NurbsSurf *(*Interpolator)(knots *, CMessPunktSubset &);

struct Variant {
    const char *name;
    Interpolator run;
};

const Variant variants[] = {{"sparse", interpolateWithKnotVector}, {"dense", interpolateWithKnotVectorDense}};

// Data points with positions and curve parameters, all selected.
struct ParameterisedPoints {
    CMessPunktArray array;
    CMessPunktSubset subset;

    ParameterisedPoints() : subset(array) {}
    void add(const Vector &p, double t) { array.append(MessPunkt(p, Vector(t, 0.0))); }
    CMessPunktSubset &all() {
        subset.clear();
        for (int i = 0; i < array.count; ++i)
            subset.append(i);
        return subset;
    }
};

// A cubic on uneven clamped knots and eight parameters along it.
const std::vector<double> knownCubicKnots = {0, 0, 0, 0, 0.2, 0.45, 0.6, 0.8, 1, 1, 1, 1};
const std::vector<double> knownCubicParameters = {0.0, 0.07, 0.25, 0.4, 0.55, 0.7, 0.9, 1.0};
NurbsSurf *knownCubic() {
    return nurbs_test::makeCurve(knownCubicKnots, 3,
                                 {Vector(0, 0, 0), Vector(1, 2, 0), Vector(2, 3, 1), Vector(4, 2, 1), Vector(5, 0, 2),
                                  Vector(6, -1, 1), Vector(8, 1, 0), Vector(9, 3, 0)});
}

}  // namespace

// Degree 1 at the Greville abscissae: the collocation matrix is the identity, the
// control points are the data points.
TEST(InterpolateKnotsTest, DegreeOneAtGrevilleIsTheIdentity) {
    knots kv(5, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    Vector g;
    kv.greville(g);
    ASSERT_EQ(g.n, 6);
    for (const Variant &variant : variants) {
        SCOPED_TRACE(variant.name);
        ParameterisedPoints data;
        for (int k = 0; k < 6; ++k)
            data.add(Vector(k * k, 3.0 - k, std::sin(k)), g[k]);
        std::unique_ptr<NurbsSurf> curve(variant.run(&kv, data.all()));
        ASSERT_NE(curve, nullptr);
        ASSERT_EQ(curve->nuCtrlPts(), 6);
        EXPECT_FALSE(curve->isSurface());
        for (int k = 0; k < 6; ++k) {
            double w = 0.0;
            const Vector P = curve->pointAndWeight(k, 0, w);
            EXPECT_LT(dist3(P, data.array.items[k].Point), 1e-12) << k;
            EXPECT_EQ(w, 1.0);
        }
    }
}

// A cubic through 8 points of a known cubic on the same knots reproduces them.
TEST(InterpolateKnotsTest, CubicThroughPointsOfAKnownCurve) {
    std::unique_ptr<NurbsSurf> known(knownCubic());
    const std::vector<double> &params = knownCubicParameters;
    for (const Variant &variant : variants) {
        SCOPED_TRACE(variant.name);
        knots kv = nurbs_test::makeKnots(knownCubicKnots, 3);
        ParameterisedPoints data;
        for (double t : params)
            data.add(known->evalPoint(t, 0.0), t);
        std::unique_ptr<NurbsSurf> curve(variant.run(&kv, data.all()));
        ASSERT_NE(curve, nullptr);
        for (int k = 0; k < 8; ++k)
            EXPECT_LT(dist3(curve->evalPoint(params[k], 0.0), data.array.items[k].Point), 1e-9) << k;
        EXPECT_FALSE(NurbsSurf::isRational(curve.get()));
    }
}

// The points of a known cubic, and of a closed quintic on unevenly spaced knots, at sizes
// from 1e-3 to 1e5 and far from the origin: the curve meets them to the same share of
// their size at every size and place.
TEST(InterpolateKnotsTest, PointsAreMetAlikeAtAnySizeAndPlace) {
    std::unique_ptr<NurbsSurf> known(knownCubic());
    // 24 points round a circle, their gaps growing by a fifth each, on a cyclic quintic
    // with its knots at the points' parameters.
    std::vector<double> cyclicParameters;
    double gap = 1.0, total = 0.0;
    for (int k = 0; k < 24; ++k, gap *= 1.2) {
        cyclicParameters.push_back(total);
        total += gap;
    }
    std::vector<double> cyclicValues;
    for (int j = -5; j <= 24 + 5; ++j) {
        const int i = ((j % 24) + 24) % 24;
        cyclicValues.push_back(cyclicParameters[i] / total + (j < 0 ? -1.0 : 0.0) + (j >= 24 ? 1.0 : 0.0));
    }
    struct Case {
        const char *name;
        double size;
        Vector shift;
    };
    const Case cases[] = {{"unit", 1.0, Vector(0, 0, 0)},
                          {"1e-3", 1e-3, Vector(0, 0, 0)},
                          {"1e-3 shifted", 1e-3, Vector(0.02, -0.03, 0.01)},
                          {"1e5", 1e5, Vector(0, 0, 0)},
                          {"unit far away", 1.0, Vector(300, -200, 100)}};
    for (const Variant &variant : variants)
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(variant.name) + ", " + c.name);
            const auto placed = [&](const Vector &p) {
                return Vector(c.size * p[0] + c.shift[0], c.size * p[1] + c.shift[1], c.size * p[2] + c.shift[2]);
            };
            knots clamped = nurbs_test::makeKnots(knownCubicKnots, 3);
            ParameterisedPoints onCubic;
            for (double t : knownCubicParameters)
                onCubic.add(placed(known->evalPoint(t, 0.0)), t);
            std::unique_ptr<NurbsSurf> cubic(variant.run(&clamped, onCubic.all()));
            ASSERT_NE(cubic, nullptr);
            for (int k = 0; k < onCubic.array.count; ++k)
                EXPECT_LT(dist3(cubic->evalPoint(knownCubicParameters[k], 0.0), onCubic.array.items[k].Point),
                          1e-12 * 10.0 * c.size) << k;

            knots cyclic(cyclicValues.data(), int(cyclicValues.size()), 5, true);
            ParameterisedPoints round;
            for (int k = 0; k < 24; ++k) {
                const double a = 2.0 * M_PI * cyclicParameters[k] / total;
                round.add(placed(Vector(std::cos(a), std::sin(a), 0.0)), cyclicParameters[k] / total);
            }
            std::unique_ptr<NurbsSurf> quintic(variant.run(&cyclic, round.all()));
            ASSERT_NE(quintic, nullptr);
            for (int k = 0; k < round.array.count; ++k)
                EXPECT_LT(dist3(quintic->evalPoint(round.array.items[k].uv[0], 0.0), round.array.items[k].Point),
                          1e-12 * c.size) << k;
        }
}

// A cyclic knot vector: the last basis functions fold onto the first control points,
// and the curve closes smoothly through the points.
TEST(InterpolateKnotsTest, CyclicKnotVectorClosesSmoothly) {
    for (const Variant &variant : variants) {
        SCOPED_TRACE(variant.name);
        knots kv(9, 3, 0.0, 1.0, knots::CyclicEnd, knots::Uniform);
        const int m = kv.numCtrlPts();
        const double lo = kv.range.lo, hi = kv.range.hi;
        ParameterisedPoints data;
        for (int k = 0; k < m; ++k) {
            const double t = lo + (hi - lo) * (k + 0.3) / m;
            const double a = 2.0 * 3.14159265358979 * k / m;
            data.add(Vector(3.0 * std::cos(a), 2.0 * std::sin(a), 0.1 * k), t);
        }
        std::unique_ptr<NurbsSurf> curve(variant.run(&kv, data.all()));
        ASSERT_NE(curve, nullptr);
        for (int k = 0; k < m; ++k)
            EXPECT_LT(dist3(curve->evalPoint(data.array.items[k].uv[0], 0.0), data.array.items[k].Point), 1e-9);
        // closed with matching first and second derivatives across the seam
        Vector **start = curve->derivatives(2, lo, 0.0);
        const Vector p0 = start[0][0], d0 = start[1][0], dd0 = start[2][0];
        Vector **end = curve->derivatives(2, hi - 1e-12, 0.0);
        EXPECT_LT(dist3(p0, end[0][0]), 1e-9);
        EXPECT_LT(dist3(d0, end[1][0]), 1e-6 * (1.0 + std::sqrt(squaredNorm(d0))));
        EXPECT_LT(dist3(dd0, end[2][0]), 1e-5 * (1.0 + std::sqrt(squaredNorm(dd0))));
    }
}

// Two points 10 apart in x with one parameter: the sparse fit is too poor and says so,
// the dense matrix is singular; both answer null.
TEST(InterpolateKnotsTest, SharedParameterGivesNull) {
    knots kv(2, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    ParameterisedPoints data;
    data.add(Vector(0, 0, 0), 0.0);
    data.add(Vector(0, 1, 0), 0.5);
    data.add(Vector(10, 1, 0), 0.5);

    testing::internal::CaptureStdout();
    NurbsSurf *sparse = interpolateWithKnotVector(&kv, data.all());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(sparse, nullptr);
    EXPECT_EQ(out.rfind("resx too large:", 0), 0u) << out;
    EXPECT_EQ(out.find("resy"), std::string::npos);  // the other coordinates are not solved
    EXPECT_NEAR(std::stod(out.substr(15)), 25.0, 1e-6);  // half of (5^2 + 5^2)

    testing::internal::CaptureStdout();
    NurbsSurf *dense = interpolateWithKnotVectorDense(&kv, data.all());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(dense, nullptr);
}

// A subset whose size differs from the control-point count is refused with one line.
TEST(InterpolateKnotsTest, CountMismatchIsRefused) {
    knots kv(4, 2, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);  // 5 control points
    ParameterisedPoints data;
    for (int k = 0; k < 4; ++k)
        data.add(Vector(k, 0, 0), k / 3.0);
    for (const Variant &variant : variants) {
        SCOPED_TRACE(variant.name);
        testing::internal::CaptureStdout();
        NurbsSurf *curve = variant.run(&kv, data.all());
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(curve, nullptr);
        EXPECT_NE(out.find("4 points for 5 control points"), std::string::npos) << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
    }
}
