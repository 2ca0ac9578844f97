/*
 * Tests how curves and surfaces are made compatible by merging their knot vectors:
 * classicKnotMerge, makeCompatible in modes 1 to 3, mergeKnotsOfPair, the CallKnots set,
 * missingKnotsOfPair, bezierFromControlPolygon, insertAtLongestSpans and the degree unifiers. A
 * shape is checked by sampling each curve at equal fractions of its domain before and after a
 * call, so a curve whose parameter range moves is still compared point for point. Failures print a
 * message to stdout, which the tests capture and compare word for word.
 */
#include "nurbs/knot_merge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs_edit_support.h"
#include "nurbs_test_support.h"

using edit_test::distance;
using edit_test::knotValues;

using nurbs_test::makeCurve;

namespace {

// Samples of a curve at fractions of its domain, to compare shapes across reparametrisation.
std::vector<Vector> shapeOf(NurbsSurf *c, int samples = 60)
{
    // Takes samples + 1 points at the fractions k / samples of the domain, e.g. 61 points for the
    // default 60.
    std::vector<Vector> out;
    for (int k = 0; k <= samples; ++k)
        out.push_back(c->evalPoint(c->startU() + (c->endU() - c->startU()) * k / samples, 0));
    return out;
}

// Largest pointwise distance between two samplings; both come from shapeOf with the same count, so
// the sizes match.
double shapeDifference(const std::vector<Vector> &a, const std::vector<Vector> &b)
{
    double worst = 0;
    for (size_t k = 0; k < a.size(); ++k)
        worst = std::max(worst, distance(a[k], b[k]));
    return worst;
}

// A single rational cubic Bezier span, made rational by the weights {1, 2, 0.5, 1}.
NurbsSurf *cubicA() { return makeCurve({0, 0, 0, 0, 1, 1, 1, 1}, 3, {Vector(0, 0, 0), Vector(1, 1, 0), Vector(2, 1, 1), Vector(3, 0, 0)}, {1, 2, 0.5, 1}); }
NurbsSurf *cubicB()
{
    // A non-rational cubic with one inner knot at 0.5, so it has 5 control points.
    return makeCurve({0, 0, 0, 0, 0.5, 1, 1, 1, 1}, 3,
                     {Vector(0, 2, 0), Vector(1, 3, 0), Vector(2, 2, 1), Vector(3, 3, 1), Vector(4, 2, 0)});
}

}  // namespace

TEST(ClassicKnotMerge, InsertsMissingKnotsKeepingShapes)
{
    struct Case {
        const char *name;
        std::vector<double> k1, k2;
        int p1, p2;
        std::vector<double> expected;  // common knots (empty: not checked)
    };
    // In the second case the range [0, 1] is stretched onto [0, 2], so its knot 0.5 becomes 1; in
    // the third, the union keeps 0.4 twice and adds 0.7; in the fourth, 0.5 and 0.5 + 5e-9 are
    // treated as one knot.
    const std::vector<Case> cases = {
        {"one knot missing", {0, 0, 0, 0, 1, 1, 1, 1}, {0, 0, 0, 0, 0.5, 1, 1, 1, 1}, 3, 3,
         {0, 0, 0, 0, 0.5, 1, 1, 1, 1}},
        {"ranges [0,1] and [0,2] onto [0,2]", {0, 0, 0, 0.5, 1, 1, 1}, {0, 0, 0, 1.5, 2, 2, 2}, 2, 2,
         {0, 0, 0, 1, 1.5, 2, 2, 2}},
        {"double knot wins", {0, 0, 0, 0, 0.4, 0.4, 1, 1, 1, 1}, {0, 0, 0, 0, 0.4, 0.7, 1, 1, 1, 1}, 3, 3,
         {0, 0, 0, 0, 0.4, 0.4, 0.7, 1, 1, 1, 1}},
        {"values closer than 1e-8 are one knot", {0, 0, 0, 0.5, 1, 1, 1}, {0, 0, 0, 0.5 + 5e-9, 1, 1, 1}, 2, 2,
         {0, 0, 0, 0.5, 1, 1, 1}},
        {"mixed degrees elevated first", {0, 0, 0, 0.5, 1, 1, 1}, {0, 0, 0, 0, 0.25, 1, 1, 1, 1}, 2, 3, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Vector> P1, P2;
        // A curve has knot count minus degree minus 1 control points, e.g. 8 knots of degree 3
        // give 4.
        for (size_t i = 0; i + c.p1 + 1 < c.k1.size(); ++i)
            P1.push_back(Vector(double(i), std::sin(double(i)), 0.3 * i));
        for (size_t i = 0; i + c.p2 + 1 < c.k2.size(); ++i)
            P2.push_back(Vector(double(i), 2 + std::cos(double(i)), 0));
        NurbsSurf *a = makeCurve(c.k1, c.p1, P1);
        NurbsSurf *b = makeCurve(c.k2, c.p2, P2);
        const std::vector<Vector> shapeA = shapeOf(a), shapeB = shapeOf(b);
        ZQ::Array<CParametricGeometry *> list;
        list.append(a);
        list.append(b);
        EXPECT_TRUE(makeCompatible(list, 1));
        EXPECT_EQ(a->uKnots->p, b->uKnots->p);
        EXPECT_EQ(a->nuCtrlPts(), b->nuCtrlPts());
        const std::vector<double> ka = knotValues(*a->uKnots), kb = knotValues(*b->uKnots);
        ASSERT_EQ(ka.size(), kb.size());
        for (size_t i = 0; i < ka.size(); ++i)
            EXPECT_NEAR(ka[i], kb[i], 1e-8) << i;
        if (!c.expected.empty()) {
            ASSERT_EQ(ka.size(), c.expected.size());
            for (size_t i = 0; i < ka.size(); ++i)
                EXPECT_NEAR(ka[i], c.expected[i], 1e-8) << i;
        }
        // Knot insertion and degree elevation leave the shape unchanged, so the samples agree to
        // rounding.
        EXPECT_LT(shapeDifference(shapeOf(a), shapeA), 1e-12);
        EXPECT_LT(shapeDifference(shapeOf(b), shapeB), 1e-12);
        delete a;
        delete b;
    }
}

TEST(ClassicKnotMerge, FailuresAndTheEmptyList)
{
    ZQ::Array<CParametricGeometry *> none;
    // An empty list has nothing to merge and counts as success for both calls.
    EXPECT_TRUE(classicKnotMerge(none, 0));
    EXPECT_TRUE(makeCompatible(none, 1));

    NurbsSurf *quadratic = makeCurve({0, 0, 0, 1, 1, 1}, 2, {Vector(0, 0, 0), Vector(1, 1, 0), Vector(2, 0, 0)});
    NurbsSurf *cubic = cubicA();
    ZQ::Array<CParametricGeometry *> mixed;
    mixed.append(quadratic);
    mixed.append(cubic);
    const std::vector<double> before = knotValues(*quadratic->uKnots);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(classicKnotMerge(mixed, 0));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "classicmerge failed, u-degrees are not homogen. \n");
    // The failure happens before any knot is inserted, so the quadratic's knots are unchanged.
    EXPECT_EQ(knotValues(*quadratic->uKnots), before);

    // Surfaces merged in v: the message names v.
    NurbsSurf *s1 = nurbs_test::makeRandomSurface({0, 0, 1, 1}, 1, {0, 0, 0, 1, 1, 1}, 2, 1);
    NurbsSurf *s2 = nurbs_test::makeRandomSurface({0, 0, 1, 1}, 1, {0, 0, 0, 0, 1, 1, 1, 1}, 3, 2);
    ZQ::Array<CParametricGeometry *> surfaces;
    surfaces.append(s1);
    surfaces.append(s2);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(classicKnotMerge(surfaces, 1));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "classicmerge failed, v-degrees are not homogen. \n");
    delete quadratic;
    delete cubic;
    delete s1;
    delete s2;
}

TEST(ClassicKnotMerge, SurfacesInV)
{
    NurbsSurf *s1 = edit_test::randomBicubic(1);
    // s2 shares s1's u knots and degree, but its v knots on [0, 2] add 1 and 1.5; r1 and r2 are
    // copies kept for comparing shapes.
    NurbsSurf *s2 = nurbs_test::makeRandomSurface(edit_test::kBicubicU, 3, {0, 0, 0, 0, 1, 1.5, 2, 2, 2, 2}, 3, 4);
    NurbsSurf *r1 = new NurbsSurf(*s1), *r2 = new NurbsSurf(*s2);
    ZQ::Array<CParametricGeometry *> surfaces;
    surfaces.append(s1);
    surfaces.append(s2);
    EXPECT_TRUE(classicKnotMerge(surfaces, 1));
    EXPECT_EQ(s1->nvCtrlPts(), s2->nvCtrlPts());
    // Merging in v leaves the u direction alone, so the u control point count is unchanged.
    EXPECT_EQ(s1->nuCtrlPts(), r1->nuCtrlPts());
    for (int i = 0; i <= 10; ++i)
        for (int j = 0; j <= 10; ++j) {
            // 0.2 * j with j up to 10 covers the v domain [0, 2].
            EXPECT_LT(distance(s1->evalPoint(i / 10.0, 0.2 * j), r1->evalPoint(i / 10.0, 0.2 * j)), 1e-12);
            EXPECT_LT(distance(s2->evalPoint(i / 10.0, 0.2 * j), r2->evalPoint(i / 10.0, 0.2 * j)), 1e-12);
        }
    delete s1;
    delete s2;
    delete r1;
    delete r2;
}

TEST(MergeKnotVectors, ApproximateModes)
{
    // Mode 2 with equal counts changes nothing and succeeds; with the knot vectors still apart.
    NurbsSurf *a = makeCurve({0, 0, 0, 0.3, 1, 1, 1}, 2, {Vector(0, 0, 0), Vector(1, 1, 0), Vector(2, 0, 0), Vector(3, 1, 0)});
    NurbsSurf *b = makeCurve({0, 0, 0, 0.6, 1, 1, 1}, 2, {Vector(0, 2, 0), Vector(1, 3, 0), Vector(2, 2, 0), Vector(3, 3, 0)});
    ZQ::Array<CParametricGeometry *> list;
    list.append(a);
    list.append(b);
    EXPECT_TRUE(makeCompatible(list, 2));
    // Both curves have 4 control points, so mode 2 leaves their differing inner knots 0.3 and 0.6
    // as they are.
    EXPECT_EQ(knotValues(*a->uKnots), std::vector<double>({0, 0, 0, 0.3, 1, 1, 1}));
    EXPECT_EQ(knotValues(*b->uKnots), std::vector<double>({0, 0, 0, 0.6, 1, 1, 1}));

    // Mode 2 with different counts: the reference gains the union.
    NurbsSurf *c = makeCurve({0, 0, 0, 0.2, 0.8, 1, 1, 1}, 2,
                             {Vector(0, 0, 0), Vector(1, 1, 0), Vector(2, 0, 0), Vector(3, 1, 0), Vector(4, 0, 0)});
    ZQ::Array<CParametricGeometry *> two;
    two.append(a);
    two.append(c);
    EXPECT_TRUE(makeCompatible(two, 2));
    // c gains a's inner knot 0.3, so it ends with 6 end knots plus 0.2, 0.3 and 0.8, 9 values.
    EXPECT_EQ(knotValues(*c->uKnots).size(), 9u);

    // Mode 3: every curve takes the reference's knot vector.
    NurbsSurf *d = makeCurve({0, 0, 0, 1, 1, 1}, 2, {Vector(0, 0, 0), Vector(1, 1, 0), Vector(2, 0, 0)});
    NurbsSurf *e = makeCurve({0, 0, 0, 0.1, 0.2, 0.9, 1, 1, 1}, 2,
                             {Vector(0, 0, 0), Vector(1, 1, 0), Vector(2, 0, 0), Vector(3, 1, 0), Vector(4, 0, 0), Vector(5, 1, 0)});
    ZQ::Array<CParametricGeometry *> adopt;
    adopt.append(d);
    adopt.append(e);
    EXPECT_TRUE(makeCompatible(adopt, 3));
    // d, a single Bezier span with 3 points, ends with e's knot vector and so with e's 6 control
    // points.
    EXPECT_EQ(knotValues(*d->uKnots), knotValues(*e->uKnots));
    EXPECT_EQ(d->nuCtrlPts(), 6);
    delete a;
    delete b;
    delete c;
    delete d;
    delete e;
}

TEST(MergeKnotsOfPair, EqualOrientationsReverseTheSecond)
{
    NurbsSurf *a = cubicA(), *b = cubicB();
    const Vector bStart = b->startPoint();
    int o1 = 1, o2 = 1;
    // With both orientations 1 the second curve is reversed and o2 is set to -1, so b's new end is
    // its old start.
    EXPECT_TRUE(mergeKnotsOfPair(a, b, o1, o2));
    EXPECT_EQ(o2, -1);
    EXPECT_TRUE(nearlyEqual(b->endPoint(), bStart));
    EXPECT_EQ(a->nuCtrlPts(), b->nuCtrlPts());
    delete a;
    delete b;
}

TEST(CallKnots, FindAndMissing)
{
    CallKnots set;
    set.merge(1, 0.5);
    set.merge(3, 0.0);
    set.merge(2, 0.5 + 1e-9);  // the same knot, raised to 2
    int index = -1;
    EXPECT_TRUE(set.find(0.5, index));
    EXPECT_EQ(index, 1);
    // Merging values within tolerance keeps the larger multiplicity, 2, rather than the sum 3.
    EXPECT_EQ(set.items[1]->multiplicity, 2);
    EXPECT_FALSE(set.find(0.7, index));
    // The entries are sorted (0.0 at index 0, 0.5 at index 1), and a failed find sets index to
    // where 0.7 would go, 2.
    EXPECT_EQ(index, 2);
    const knots kv = nurbs_test::makeKnots({0, 0, 0, 0.5, 1, 1, 1}, 2);
    // kv holds 0.5 once against the set's two, so one 0.5 is missing; 0.0 appears 3 times in kv,
    // so nothing is missing there.
    const CallKnots missing = set.missingKnots(kv);
    ASSERT_EQ(missing.count, 1);
    EXPECT_EQ(missing.items[0]->multiplicity, 1);
    EXPECT_EQ(missing.items[0]->value, 0.5);
}

TEST(KnotFamily, PairListsAndBezierFromPolygon)
{
    knots first = nurbs_test::makeKnots({0, 0, 0, 0.5, 1, 1, 1}, 2);
    // The inner knots 1 and 3 on [0, 4] map onto [0, 1] as 0.25 and 0.75.
    knots second = nurbs_test::makeKnots({0, 0, 0, 1, 3, 4, 4, 4}, 2);  // 0.25, 0.75 on [0, 1]
    ZQ::Array<double> l1, l2;
    EXPECT_TRUE(missingKnotsOfPair(&first, &second, l1, l2));  // 3 + 2 = 4 + 1
    ASSERT_EQ(l1.count, 2);
    EXPECT_NEAR(l1.items[0], 0.25, 1e-15);
    EXPECT_NEAR(l1.items[1], 0.75, 1e-15);
    ASSERT_EQ(l2.count, 1);
    EXPECT_NEAR(l2.items[0], 0.5, 1e-15);
    knots cubic = nurbs_test::makeKnots({0, 0, 0, 0, 1, 1, 1, 1}, 3);
    ZQ::Array<double> l3, l4;
    // Degrees 2 and 3 differ, so it returns false and adds nothing to the lists.
    EXPECT_FALSE(missingKnotsOfPair(&first, &cubic, l3, l4));
    EXPECT_EQ(l3.count, 0);

    // The control polygon (0,0)-(3,0)-(3,3) sampled at thirds of its length.
    NurbsSurf *q = makeCurve({0, 0, 0, 1, 1, 1}, 2, {Vector(0, 0, 0), Vector(3, 0, 0), Vector(3, 3, 0)});
    NurbsSurf *bez = bezierFromControlPolygon(q);
    ASSERT_NE(bez, nullptr);
    EXPECT_EQ(bez->nuCtrlPts(), 3);
    EXPECT_TRUE(nearlyEqual(bez->cartesianControlPointValue(0, 0), Vector(0, 0, 0)));
    EXPECT_TRUE(nearlyEqual(bez->cartesianControlPointValue(1, 0), Vector(3, 0, 0)));
    // For this polygon the Bezier control points equal the corners of the input polygon.
    EXPECT_TRUE(nearlyEqual(bez->cartesianControlPointValue(2, 0), Vector(3, 3, 0)));
    delete bez;
    delete q;

    // insertAtLongestSpans: one knot in the middle of the longest piece, then the target's knots.
    NurbsSurf *line = makeCurve({0, 0, 0.25, 1, 1}, 1, {Vector(0, 0, 0), Vector(1, 0, 0), Vector(5, 0, 0)});
    const knots target = nurbs_test::makeKnots({0, 0, 0.2, 0.5, 1, 1}, 1);
    // The longest control-polygon piece runs from (1,0,0) to (5,0,0), so its middle (3,0,0)
    // becomes the new third control point, and the knot vector ends up equal to the target's.
    insertAtLongestSpans(line, &target);
    EXPECT_EQ(line->nuCtrlPts(), 4);
    EXPECT_TRUE(nearlyEqual(line->cartesianControlPointValue(2, 0), Vector(3, 0, 0)));
    EXPECT_EQ(knotValues(*line->uKnots), std::vector<double>({0, 0, 0.2, 0.5, 1, 1}));
    delete line;
}

TEST(UnifyDegrees, SubsetPairAndList)
{
    NurbsSurf *line = makeCurve({0, 0, 1, 1}, 1, {Vector(0, 0, 0), Vector(1, 1, 0)});
    NurbsSurf *quad = makeCurve({0, 0, 0, 1, 1, 1}, 2, {Vector(0, 0, 0), Vector(1, 1, 0), Vector(2, 0, 0)});
    NurbsSurf *cubic = cubicA();
    const std::vector<Vector> lineShape = shapeOf(line);
    ZQ::Array<CParametricGeometry *> list;
    list.append(line);
    list.append(quad);
    list.append(cubic);
    CCurveSubset firstTwo(list);
    firstTwo.append(0);
    firstTwo.append(1);
    // Only the line and the quadratic are in the subset, so the line is raised to degree 2 and the
    // cubic keeps degree 3.
    EXPECT_TRUE(unifyDegrees(firstTwo, 0));
    EXPECT_EQ(line->uKnots->p, 2);
    EXPECT_EQ(cubic->uKnots->p, 3);
    // The whole list is raised to the highest degree present, 3.
    EXPECT_TRUE(unifyCurveDegrees(list, 0));
    EXPECT_EQ(line->uKnots->p, 3);
    EXPECT_EQ(quad->uKnots->p, 3);
    EXPECT_LT(shapeDifference(shapeOf(line), lineShape), 1e-12);
    NurbsSurf *other = makeCurve({0, 0, 1, 1}, 1, {Vector(0, 0, 0), Vector(1, 1, 0)});
    // The pair is raised to the higher of its two degrees, which is 3 because quad was raised
    // earlier.
    EXPECT_TRUE(unifyDegreesOfPair(other, quad, 0));
    EXPECT_EQ(other->uKnots->p, 3);
    delete line;
    delete quad;
    delete cubic;
    delete other;
}
