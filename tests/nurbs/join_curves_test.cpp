/*
 * Tests concatCurves, which joins the curves picked by a CCurveSubset into one curve, taking each
 * with its orientation, and the joint helpers matchJoinParametrisation and alignJoinTangents.
 * Small cases are checked against exact knot vectors and control points. The smooth-joint mode is
 * checked by comparing the first derivative just left and right of the joint. concatCurves changes
 * the input curves in place (reversing and shifting their ranges), so each test deletes the inputs
 * separately after the joined curve.
 */
#include "nurbs/join_curves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "containers/vector.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/nurbs_test_support.h"
#include "nurbs/line_curve.h"
#include "nurbs/nurbs_edit_support.h"

using edit_test::distance;
using edit_test::knotValues;

using nurbs_test::makeCurve;

namespace {

// Copies a std::vector into the ZQ::Array that concatCurves takes; an empty vector gives an empty
// array.
ZQ::Array<int> orientations(const std::vector<int> &o)
{
    ZQ::Array<int> a;
    for (int x : o)
        a.append(x);
    return a;
}

// The first derivative of the curve just left of u and at u (the span to the right).
void derivativesAround(NurbsSurf *c, double u, Vector &left, Vector &right)
{
    // Evaluating 1e-13 below u makes the evaluation use the span to the left of the joint; row 1
    // holds the first derivative. The call with nullptr returns a table that the second call
    // reuses, and the table is freed with its 2 rows.
    Vector **table = c->evalDerivatives(1, u - 1e-13, 0, nullptr);
    left = table[1][0];
    c->evalDerivatives(1, u, 0, table);
    right = table[1][0];
    freeDerivativeTable(table, 2);
}

}  // namespace

TEST(ConcatCurves, Cases)
{
    struct Case {
        const char *name;
        std::vector<NurbsSurf *> curves;
        std::vector<int> orientation;
        int degree;
        std::vector<double> knots;
        std::vector<Vector> points;  // expected control points (empty: not checked)
    };
    const Vector o(0, 0, 0), x(1, 0, 0), xy(1, 1, 0);
    std::vector<Case> cases;
    // Each unit segment takes one unit of parameter, one after the other, so the joint sits at the
    // single inner knot 1.
    cases.push_back({"two segments", {makeLineCurve(o, x), makeLineCurve(x, xy)}, {1, 1}, 1, {0, 0, 1, 2, 2}, {o, x, xy}});
    cases.push_back(
        {"second segment reversed", {makeLineCurve(o, x), makeLineCurve(xy, x)}, {1, -1}, 1, {0, 0, 1, 2, 2}, {o, x, xy}});
    // The line is raised to degree 3 before joining, which puts its inner control points at thirds
    // (1/3 and 2/3); the joint knot 1 then appears 3 times, once per degree.
    cases.push_back({"segment then cubic",
                     {makeLineCurve(o, x),
                      makeCurve({0, 0, 0, 0, 1, 1, 1, 1}, 3, {x, Vector(2, 1, 0), Vector(3, 1, 0), Vector(4, 0, 0)})},
                     {1, 1},
                     3,
                     {0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2},
                     {o, Vector(1.0 / 3, 0, 0), Vector(2.0 / 3, 0, 0), x, Vector(2, 1, 0), Vector(3, 1, 0), Vector(4, 0, 0)}});
    // A single curve on [2, 5] is shifted by -2, so its knots become [0, 3] with the inner knot 3
    // becoming 1.
    cases.push_back({"single curve moved to start at 0",
                     {makeCurve({2, 2, 2, 3, 5, 5, 5}, 2, {o, xy, Vector(2, 0, 0), Vector(3, 1, 0)})},
                     {1},
                     2,
                     {0, 0, 0, 1, 3, 3, 3},
                     {o, xy, Vector(2, 0, 0), Vector(3, 1, 0)}});
    cases.push_back({"missing orientation entries count as +1", {makeLineCurve(o, x), makeLineCurve(x, xy)}, {}, 1,
                     {0, 0, 1, 2, 2}, {o, x, xy}});
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        ZQ::Array<CParametricGeometry *> base;
        for (NurbsSurf *curve : c.curves)
            base.append(curve);
        CCurveSubset all(base);
        all.selectAll();
        NurbsSurf *joined = concatCurves(all, orientations(c.orientation), 1000, false, false);
        ASSERT_NE(joined, nullptr);
        EXPECT_EQ(joined->uKnots->p, c.degree);
        const std::vector<double> k = knotValues(*joined->uKnots);
        ASSERT_EQ(k.size(), c.knots.size());
        for (size_t i = 0; i < k.size(); ++i)
            EXPECT_NEAR(k[i], c.knots[i], 1e-15) << i;
        ASSERT_EQ(joined->nuCtrlPts(), int(c.points.size()));
        for (size_t i = 0; i < c.points.size(); ++i)
            EXPECT_LT(distance(joined->cartesianControlPointValue(int(i), 0), c.points[i]), 1e-15) << i;
        delete joined;
        for (NurbsSurf *curve : c.curves)
            delete curve;
    }
}

TEST(ConcatCurves, InputCurvesChangedInPlace)
{
    NurbsSurf *a = makeLineCurve(Vector(0, 0, 0), Vector(1, 0, 0));
    NurbsSurf *b = makeLineCurve(Vector(1, 1, 0), Vector(1, 0, 0));
    ZQ::Array<CParametricGeometry *> base;
    base.append(b);
    base.append(a);
    // The subset selects by index into base, so the chain is a (index 1) followed by b (index 0).
    CCurveSubset chain(base);  // a then b, by index
    chain.append(1);
    chain.append(0);
    // b runs from (1,1,0) to (1,0,0); orientation -1 reverses it so that it starts at a's end, and
    // its range follows a's [0, 1].
    NurbsSurf *joined = concatCurves(chain, orientations({1, -1}), 1000, false, false);
    ASSERT_NE(joined, nullptr);
    // b was reversed and moved onto [1, 2].
    EXPECT_LT(distance(b->startPoint(), Vector(1, 0, 0)), 1e-15);
    EXPECT_EQ(b->startU(), 1.0);
    EXPECT_EQ(b->endU(), 2.0);
    delete joined;
    ZQ::Array<CParametricGeometry *> none;
    CCurveSubset empty(none);
    // A subset that selects nothing gives no curve.
    EXPECT_EQ(concatCurves(empty, orientations({}), 1000, false, false), nullptr);
    delete a;
    delete b;
}

TEST(ConcatCurves, SmoothJoints)
{
    struct Case {
        const char *name;
        std::vector<Vector> a, b;
        double expectedEnd;  // end of the joined range, 0: not checked
    };
    // In the first case a's last leg (2,0,0) to (3,0,0) has length 1 and b's first leg (3,0,0) to
    // (5,0,0) has length 2, so b's range is stretched to length 2 and the joined range ends at 1 +
    // 2 = 3.
    const std::vector<Case> cases = {
        {"collinear legs of lengths 1 and 2: the second range doubles",
         {Vector(0, 0, 0), Vector(1, 1, 0), Vector(2, 0, 0), Vector(3, 0, 0)},
         {Vector(3, 0, 0), Vector(5, 0, 0), Vector(6, 1, 0), Vector(7, 0, 0)},
         3.0},
        {"legs at an angle are turned onto one line",
         {Vector(0, 0, 0), Vector(1, 1, 0), Vector(2, 0, 0), Vector(3, 0, 0)},
         {Vector(3, 0, 0), Vector(4, 1, 1), Vector(6, 1, 0), Vector(7, 0, 0)},
         0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NurbsSurf *a = makeCurve({0, 0, 0, 0, 1, 1, 1, 1}, 3, c.a);
        NurbsSurf *b = makeCurve({0, 0, 0, 0, 1, 1, 1, 1}, 3, c.b);
        ZQ::Array<CParametricGeometry *> base;
        base.append(a);
        base.append(b);
        CCurveSubset all(base);
        all.selectAll();
        // Unlike the other concatCurves calls, the last argument is true here.
        NurbsSurf *joined = concatCurves(all, orientations({1, 1}), 1e-5, false, true);
        ASSERT_NE(joined, nullptr);
        if (c.expectedEnd > 0) {
            EXPECT_NEAR(joined->endU(), c.expectedEnd, 1e-15);
            EXPECT_NEAR(b->endU() - b->startU(), 2.0, 1e-15);
        }
        Vector left, right;
        derivativesAround(joined, 1.0, left, right);
        // Left and right first derivatives at the joint agree, so the tangent is continuous in
        // direction and length.
        EXPECT_LT(distance(left, right), 1e-9);
        EXPECT_GT(norm(left), 1.0);
        delete joined;
        delete a;
        delete b;
    }
}

TEST(JoinHelpers, AlignAndMatch)
{
    // Different degrees: matchJoinParametrisation changes nothing.
    NurbsSurf *line = makeLineCurve(Vector(0, 0, 0), Vector(1, 0, 0));
    NurbsSurf *quad = makeCurve({0, 0, 0, 1, 1, 1}, 2, {Vector(1, 0, 0), Vector(2, 1, 0), Vector(3, 0, 0)});
    // The degrees differ, so it returns false and b keeps its range starting at 0.
    EXPECT_FALSE(matchJoinParametrisation(line, quad));
    EXPECT_EQ(quad->startU(), 0.0);
    // Opposite legs: the second follows with its own length.
    NurbsSurf *a = makeCurve({0, 0, 0, 1, 1, 1}, 2, {Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 0, 0)});
    NurbsSurf *b = makeCurve({0, 0, 0, 1, 1, 1}, 2, {Vector(2, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0)});
    // a's last leg runs from (1,0,0) to (2,0,0) while b's first leg runs back from (2,0,0) to
    // (1,0,0); the call still returns false but places b after a on a range as long as b itself.
    EXPECT_FALSE(matchJoinParametrisation(a, b));
    EXPECT_EQ(b->startU(), 1.0);
    EXPECT_NEAR(b->endU(), 1.0 + b->length(), 1e-12);
    // Alignment puts both legs on one line through the joint's middle.
    NurbsSurf *c = makeCurve({0, 0, 0, 1, 1, 1}, 2, {Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 0, 0)});
    NurbsSurf *d = makeCurve({0, 0, 0, 1, 1, 1}, 2, {Vector(2, 0.2, 0), Vector(3, 1.2, 0), Vector(4, 1, 0)});
    // d starts at (2,0.2,0) but c ends at (2,0,0); alignment moves both ends onto one common point
    // and turns the end legs onto one line, so the cosine of their angle is 1.
    EXPECT_TRUE(alignJoinTangents(c, d));
    EXPECT_TRUE(nearlyEqual(c->endPoint(), d->startPoint()));
    const Vector legA = vectorDifference(c->cartesianControlPointValue(2, 0), c->cartesianControlPointValue(1, 0));
    const Vector legB = vectorDifference(d->cartesianControlPointValue(1, 0), d->cartesianControlPointValue(0, 0));
    EXPECT_NEAR(cosAngle(legA, legB), 1.0, 1e-12);
    for (NurbsSurf *s : {line, quad, a, b, c, d})
        delete s;
}
