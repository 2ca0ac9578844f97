// Arc-length tables, their samplers and the facet polyline.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analytic_geometry.h"
#include "curve_fixtures.h"
#include "nurbs/arc_length.h"
#include "nurbs/arc_length_samplers.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs_test_support.h"

using namespace nurbs_test;
using curve_fixtures::segment;

namespace {

// The rational ellipse with half axes a (x) and b (y).
NurbsSurf *makeEllipse(double a, double b) {
    // The unit circle is scaled to the ellipse point by point: x by a and y by b, each weight
    // kept. An affine image of a rational curve is the same map applied to its control points.
    NurbsSurf *c = makeCircle(1.0);
    for (int i = 0; i < c->nuCtrlPts(); ++i) {
        double w = 1.0;
        // pointAndWeight returns the Cartesian point and writes the weight into w, so
        // setControlPointWeighted can put the same weight back.
        const Vector p = c->pointAndWeight(i, 0, w);
        c->setControlPointWeighted(i, 0, Vector(a * p[0], b * p[1], 0.0), w);
    }
    return c;
}

}  // namespace

TEST(ArcLengthTable, EllipseLengthFallsShortByTheChordError) {
    // The exact circumference of the ellipse a = 2, b = 1.
    const double exact = 9.688448220547;
    std::unique_ptr<NurbsSurf> ellipse(makeEllipse(2.0, 1.0));
    CArcLengthParametrisation table(ellipse.get());
    // The table sums chords, and on a convex curve these fall short of the true length.
    EXPECT_LT(table.totalLength(), exact);
    // Chords of the faceting with one midpoint each fall short of a closed convex
    // curve by about pi dTol / 24 with dTol = 0.01.
    EXPECT_GT(table.totalLength(), exact - 2e-3);
}

TEST(ArcLengthTable, PairsRiseFromZeroToTheTotal) {
    std::unique_ptr<NurbsSurf> ellipse(makeEllipse(2.0, 1.0));
    CArcLengthParametrisation table(ellipse.get());
    // More than 10 pairs, so index 3 used below exists.
    ASSERT_GT(table.pairs.count, 10);
    EXPECT_EQ(table.pairs[0]->length, 0.0);
    EXPECT_EQ(table.pairs[0]->parameter, 0.0);
    EXPECT_EQ(table.pairs[table.pairs.count - 1]->parameter, 1.0);
    EXPECT_EQ(table.pairs[table.pairs.count - 1]->length, table.totalLength());
    for (int i = 1; i < table.pairs.count; ++i) {
        EXPECT_GT(table.pairs[i]->length, table.pairs[i - 1]->length);
        EXPECT_GT(table.pairs[i]->parameter, table.pairs[i - 1]->parameter);
    }
    // An equal length is not inserted twice.
    EXPECT_EQ(table.pairs.insert(CLengthParameterPair(table.pairs[3]->length, 17.0)), table.pairs[3]);
}

TEST(ArcLengthTable, UniformSegmentInvertsExactly) {
    // A straight segment of length 50 (a 30-40-50 triangle) on the parameter range [2, 5]. At
    // constant speed, fraction f maps to 2 + 3f: f = 0.5 gives 3.5 at length 25.
    std::unique_ptr<NurbsSurf> line(segment(Vector(0, 0, 0), Vector(30, 40, 0), 2.0, 5.0));
    CArcLengthParametrisation table(line.get());
    EXPECT_NEAR(table.totalLength(), 50.0, 1e-9);
    for (int k = 0; k <= 20; ++k) {
        const double f = k / 20.0;
        const double t = table.parameterAtFraction(f);
        EXPECT_NEAR(t, 2.0 + 3.0 * f, 1e-9);
        EXPECT_NEAR(table.fractionAtParameter(t), f, 1e-9);
        EXPECT_NEAR(table.parameterAtLength(50.0 * f), t, 1e-9);
    }
}

TEST(ArcLengthTable, LookupsAtTheEnds) {
    std::unique_ptr<NurbsSurf> circle(makeCircle(3.0));
    CArcLengthParametrisation table(circle.get());
    // Index of the last pair, which holds the total length and the end parameter.
    const int last = table.pairs.count - 1;
    // Fractions are clamped.
    EXPECT_EQ(table.parameterAtFraction(-0.5), table.parameterAtFraction(0.0));
    EXPECT_EQ(table.parameterAtFraction(0.0), table.pairs[0]->parameter);
    EXPECT_EQ(table.parameterAtFraction(2.0), table.pairs[last]->parameter);
    // A length that a pair holds gives that pair's parameter; beyond the table the ends.
    for (int i : {1, last / 2, last - 1}) EXPECT_EQ(table.parameterAtLength(table.pairs[i]->length), table.pairs[i]->parameter);
    EXPECT_EQ(table.parameterAtLength(-1.0), table.pairs[0]->parameter);
    EXPECT_EQ(table.parameterAtLength(1e9), table.pairs[last]->parameter);
    // A closed curve: its start is fraction 0 and its end fraction 1.
    EXPECT_EQ(table.fractionAtParameter(0.0), 0.0);
    EXPECT_EQ(table.fractionAtParameter(1.0), 1.0);
    // The middle parameter lies half way round the circle to within 1e-6.
    EXPECT_NEAR(table.fractionAtParameter(0.5), 0.5, 1e-6);
}

TEST(ArcLengthTable, NoCurveGivesAnEmptyTable) {
    // Without a curve the table stays empty, and every lookup and the total give 0.
    CArcLengthParametrisation table(nullptr);
    EXPECT_EQ(table.pairs.count, 0);
    EXPECT_EQ(table.totalLength(), 0.0);
    EXPECT_EQ(table.parameterAtFraction(0.5), 0.0);
    EXPECT_EQ(table.parameterAtLength(1.0), 0.0);
    EXPECT_EQ(table.fractionAtParameter(0.5), 0.0);
}

TEST(ArcLengthTable, LengthEstimates) {
    std::unique_ptr<NurbsSurf> circle(makeCircle(1.0));
    // With false the estimate sums chords between the 8 samples and falls more than 0.05 short of
    // 2 pi. With true it comes within 0.02.
    const double chords = estimatedCurveLength(circle.get(), 8, false);
    const double smooth = estimatedCurveLength(circle.get(), 8, true);
    EXPECT_LT(chords, 2 * M_PI - 0.05);
    EXPECT_NEAR(smooth, 2 * M_PI, 0.02);
    std::unique_ptr<NurbsSurf> line(segment(Vector(0, 0, 0), Vector(3, 4, 0), 0.0, 1.0));
    // On a line of length 5 over [0, 1], the span from 0.2 to 0.6 is 0.4 of it, which is 2. Both
    // modes are exact here.
    EXPECT_NEAR(estimatedSpanLength(line.get(), 0.2, 0.6, false), 2.0, 1e-12);
    EXPECT_NEAR(estimatedSpanLength(line.get(), 0.2, 0.6, true), 2.0, 1e-12);
}

TEST(ArcLengthSamplers, CasesTable) {
    std::unique_ptr<NurbsSurf> line(segment(Vector(0, 0, 0), Vector(10, 0, 0), 0.0, 1.0));
    // One full turn of the unit circle at constant speed, so its parameter equals its length
    // fraction, as on the line.
    std::unique_ptr<AnalyticCurve> circle(arc(1.0));  // closed, at constant speed
    struct Case {
        std::string what;
        std::function<bool(ZQ::List<double> &)> call;
        std::vector<double> expected;  // parameters (both curves' equal their length fractions)
        int count;                     // or just their number when expected is empty
    };
    const std::vector<Case> cases = {
        {"n = 0 counts as 1", [&](ZQ::List<double> &p) { return equalArcLengthParameters(line.get(), 0, p, 1000); },
         {0, 1}, 0},
        {"open n = 4", [&](ZQ::List<double> &p) { return equalArcLengthParameters(line.get(), 4, p, 1000); },
         {0, 0.25, 0.5, 0.75, 1}, 0},
        {"maxCount caps n", [&](ZQ::List<double> &p) { return equalArcLengthParameters(line.get(), 10, p, 2); },
         {0, 0.5, 1}, 0},
        {"maxCount 0 counts as 1", [&](ZQ::List<double> &p) { return equalArcLengthParameters(line.get(), 10, p, 0); },
         {0, 1}, 0},
        {"closed n = 4: the end is not repeated",
         [&](ZQ::List<double> &p) { return equalArcLengthParameters(circle.get(), 4, p, 1000); },
         {0, 0.2, 0.4, 0.6, 0.8}, 0},
        {"on a table built once, used twice",
         [&](ZQ::List<double> &p) {
             // The table is built once and used first for n = 2 into a throwaway list, then for n
             // = 4. The second result must match the direct n = 4 call on the curve.
             CArcLengthParametrisation table(circle.get());
             ZQ::List<double> first;
             return equalArcLengthParameters(table, 2, first, 1000) && equalArcLengthParameters(table, 4, p, 1000);
         },
         {0, 0.2, 0.4, 0.6, 0.8}, 0},
        {"spacing 2.5", [&](ZQ::List<double> &p) { return spacedArcLengthParameters(line.get(), 2.5, p, 1000); },
         {0, 0.25, 0.5, 0.75, 1}, 0},
        {"spacing 0 is capped by maxCount",
         [&](ZQ::List<double> &p) { return spacedArcLengthParameters(line.get(), 0.0, p, 10); }, {}, 11},
        {"fraction grid n = 0 counts as 1",
         [&](ZQ::List<double> &p) { return arcLengthParameterGrid(line.get(), 0, p); }, {0, 1}, 0},
        {"fraction grid of a closed curve reaches its end",
         [&](ZQ::List<double> &p) { return arcLengthParameterGrid(circle.get(), 4, p); }, {0, 0.25, 0.5, 0.75, 1}, 0},
        {"short curve still gives 3", [&](ZQ::List<double> &p) { return spacedParameterGrid(line.get(), 8.0, p); },
         {0, 0.5, 1}, 0},
        {"long curve gives at most 10001",
         [&](ZQ::List<double> &p) { return spacedParameterGrid(line.get(), 1e-9, p); }, {}, 10001},
        {"member: n points", [&](ZQ::List<double> &p) { return line->arcLengthSamples(p, 5, 1000); },
         {0, 0.25, 0.5, 0.75, 1}, 0},
        {"member: by spacing", [&](ZQ::List<double> &p) { return line->arcLengthSamplesBySpacing(p, 5.0, 1000); },
         {0, 0.5, 1}, 0},
    };
    for (const Case &c : cases) {
        ZQ::List<double> params;
        // The leading -7 shows that the samplers append to the list rather than clear it. It is
        // checked, then erased before the comparison.
        params.append(-7.0);  // samplers append
        EXPECT_TRUE(c.call(params)) << c.what;
        ASSERT_GE(params.count, 1) << c.what;
        EXPECT_EQ(params[0], -7.0) << c.what;
        std::vector<double> got = values(params);
        got.erase(got.begin());
        // Cases with no expected values compare only the count: spacing 0 with maxCount 10 gives
        // 11 values, and a spacing of 1e-9 is capped at 10001.
        if (c.expected.empty()) {
            EXPECT_EQ(int(got.size()), c.count) << c.what;
            continue;
        }
        ASSERT_EQ(got.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-5) << c.what << " " << i;
    }
    ZQ::List<double> none;
    // Failing calls return false: no curve, or a table built without one. None of them appends
    // anything, so none stays empty.
    EXPECT_FALSE(equalArcLengthParameters(nullptr, 4, none, 10));
    CArcLengthParametrisation empty(nullptr);
    EXPECT_FALSE(equalArcLengthParameters(empty, 4, none, 10));
    EXPECT_FALSE(spacedArcLengthParameters(nullptr, 1.0, none, 10));
    EXPECT_EQ(none.count, 0);
}

TEST(ArcLengthSamplers, FacetPolyline) {
    // A straight segment over [0, 2]. Faceting yields just its two ends, and the polyline is a
    // degree 1 curve on [0, 1].
    std::unique_ptr<NurbsSurf> line(segment(Vector(1, 2, 3), Vector(4, 6, 3), 0.0, 2.0));
    std::unique_ptr<NurbsSurf> poly(polylineFromFacets(line.get(), 0.01));
    ASSERT_TRUE(poly);
    EXPECT_EQ(poly->uKnots->p, 1);
    ASSERT_EQ(poly->nuCtrlPts(), 2);
    EXPECT_EQ(poly->cartesianControlPointValue(0, 0), Vector(1, 2, 3));
    EXPECT_EQ(poly->cartesianControlPointValue(1, 0), Vector(4, 6, 3));
    EXPECT_EQ(poly->startU(), 0.0);
    EXPECT_EQ(poly->endU(), 1.0);

    std::unique_ptr<NurbsSurf> circle(makeCircle(5.0));
    std::unique_ptr<NurbsSurf> ring(polylineFromFacets(circle.get(), 0.01));
    ZQ::List<double> facets;
    // Faceting the circle with the same 0.01 tolerance gives the parameters the polyline is built
    // from. The checks below require one control point per facet parameter, each on the circle.
    circle->facetCurve(facets, 0.01, true, 2000, false, false, -1);
    ASSERT_EQ(ring->nuCtrlPts(), facets.count);
    for (int i = 0; i < facets.count; ++i)
        EXPECT_LT(dist(ring->cartesianControlPointValue(i, 0), circle->pointAt(facets[i], 0)), 1e-12);
    // No curve gives no polyline.
    EXPECT_EQ(polylineFromFacets(nullptr, 0.01), nullptr);
}
