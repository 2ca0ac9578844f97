// NurbsSurf data model: construction, copies, knot replacement, control-point
// access, the constraint list and the geometry-interface answers of the surface.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "nurbs/nurbs_surf.h"
#include "nurbs/region_constraint.h"
#include "nurbs_test_support.h"

using namespace nurbs_test;

namespace {

// Counts the entries whose getType is weightsConstraint.
int weightsConstraints(const NurbsSurf &s) {
    int n = 0;
    for (int k = 0; k < s.constraints.count; ++k) n += s.constraints[k]->getType() == weightsConstraint;
    return n;
}

// A constraint of another type, for the replacement rule.
typedef CAllNormalsConstraint OtherConstraint;

// Builds a four-entry vector; in the setters below the last entry is the weight.
Vector vec4(double a, double b, double c, double d) {
    Vector v(4);
    v[0] = a;
    v[1] = b;
    v[2] = c;
    v[3] = d;
    return v;
}

}  // namespace

TEST(NurbsModel, CurveFromUKnotsAlone) {
    const knots u = makeKnots(kBezier3, 3);
    NurbsSurf c(&u, nullptr);
    // With no v knots the net has one row, v knots with n and p both 0, and an empty v domain at
    // 0.
    EXPECT_EQ(c.nvCtrlPts(), 1);
    EXPECT_EQ(c.nuCtrlPts(), 4);
    EXPECT_EQ(c.vKnots->n, 0);
    EXPECT_EQ(c.vKnots->p, 0);
    EXPECT_EQ(c.domain(1)->lo, 0.0);
    EXPECT_EQ(c.domain(1)->hi, 0.0);
    EXPECT_TRUE(c.isCurve());
    EXPECT_FALSE(c.isSurface());
    EXPECT_FALSE(c.hasNormal());
    EXPECT_EQ(c.dimension(), 3);
    EXPECT_FALSE(c.isReversedU());
    EXPECT_EQ(c.status, 1);
    EXPECT_TRUE(c.hasKnownStatus());
    Vector g(5);
    // grevilleV resizes the five-entry vector down to one abscissa at 0.
    c.grevilleV(g);
    ASSERT_EQ(g.n, 1);
    EXPECT_EQ(g[0], 0.0);

    NurbsSurf bare;
    // Even a default-constructed object reports one u point and a net of size 2.
    EXPECT_EQ(bare.nuCtrlPts(), 1);
    EXPECT_EQ(bare.controlNetSize, 2);
}

TEST(NurbsModel, OneWeightsConstraintThroughEveryAllocation) {
    std::unique_ptr<NurbsSurf> s(makeRandomSurface(kBezier3, 3, kBezier3, 3, 1));
    EXPECT_EQ(s->constraints.count, 1);
    EXPECT_EQ(weightsConstraints(*s), 1);

    CFixWeightsConstraint *corner = new CFixWeightsConstraint(weightsConstraint, fixCornerWeights);
    // A constraint of a type already held replaces the old one, so the count stays 1 and the
    // stored pointer is the new object.
    s->replaceConstraint(corner);
    EXPECT_EQ(s->constraints.count, 1);
    EXPECT_EQ(s->constraints[0], corner);
    // A constraint of another type is appended rather than replacing.
    s->replaceConstraint(new OtherConstraint());
    EXPECT_EQ(s->constraints.count, 2);

    NurbsSurf copy(*s);
    // The copy holds one weights constraint of kind fixAllWeights, not the source's corner kind or
    // its other constraint.
    EXPECT_EQ(copy.constraints.count, 1);
    EXPECT_EQ(static_cast<CFixWeightsConstraint *>(copy.constraints[0])->kind, fixAllWeights);

    NurbsSurf target(*s);
    target.assign(*s);
    EXPECT_EQ(target.constraints.count, 1);

    // A weights constraint already held survives a further allocation with its kind.
    s->allocateControlNet();
    EXPECT_EQ(weightsConstraints(*s), 1);
    EXPECT_EQ(static_cast<CFixWeightsConstraint *>(s->constraints[0])->kind, fixCornerWeights);

    s->linearConstraints.append(CLinearConstraint(new Vector(3), 1.0, CLinearConstraint::Equality));
    s->weightsFixed = true;
    // deleteConstraints empties the linear constraints and clears weightsFixed, yet one weights
    // constraint remains.
    s->deleteConstraints();
    EXPECT_EQ(s->linearConstraints.count, 0);
    EXPECT_FALSE(s->weightsFixed);
    EXPECT_EQ(weightsConstraints(*s), 1);

    s->setUKnots(nullptr);
    EXPECT_EQ(s->constraints.count, 1);
    EXPECT_EQ(weightsConstraints(*s), 1);
}

TEST(NurbsModel, SetUKnotsNullKeepsTheNet) {
    const std::vector<double> uk = {0, 0, 0, 0, 0.2, 0.5, 0.7, 1, 1, 1, 1};
    std::unique_ptr<NurbsSurf> c(makeCurve(uk, 3, {Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 1, 0), Vector(3, 1, 0),
                                                     Vector(4, 0, 0), Vector(5, 0, 0), Vector(6, 2, 0)},
                                           {1, 1, 2, 1, 1, 1, 1}));
    ASSERT_EQ(c->nuCtrlPts(), 7);
    const Vector before = c->controlPointAt(2, 0);
    // Seven cubic points get a generated vector with n 6 and p 3 over [0, 4], the domain length
    // equalling points minus degree; the points stay in place.
    EXPECT_TRUE(c->setUKnots(nullptr));
    EXPECT_EQ(c->uKnots->n, 6);
    EXPECT_EQ(c->uKnots->p, 3);
    EXPECT_EQ(c->domain(0)->lo, 0.0);
    EXPECT_EQ(c->domain(0)->hi, 4.0);
    EXPECT_EQ(c->nuCtrlPts(), 7);
    EXPECT_TRUE(nearlyEqual(c->controlPointAt(2, 0), before));

    // A vector for more points than the net holds keeps the old points in front.
    const knots longer(9, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    // The longer vector needs 10 points; the net grows to at least that and keeps the old points
    // at the front.
    EXPECT_TRUE(c->setUKnots(new knots(longer)));
    EXPECT_EQ(c->nuCtrlPts(), 10);
    EXPECT_GE(c->controlNetSize, 10);
    EXPECT_TRUE(nearlyEqual(c->controlPointAt(2, 0), before));
    // The new last slot, index 9, must be writable.
    c->setControlPoint(9, 0, Vector(9, 9, 9));
}

TEST(NurbsModel, CopyAssignAndClone) {
    std::unique_ptr<NurbsSurf> s(makeRandomSurface(kBezier3, 3, kBezier3, 3, 4));
    s->reverseU();
    s->layer = 7;
    s->setColour(1, 0, 0);
    s->degenerateBoundaries.insert(uvSouth);
    s->commentLines.push_back("#note");
    s->setDomain(0, Interval(0.25, 0.75));

    // The copy constructor carries layer, colour and rationality but not reversal, boundaries or
    // comments, and gets a new identifier.
    NurbsSurf copy(*s);
    EXPECT_FALSE(copy.isReversedU());
    EXPECT_EQ(copy.layer, 7);
    EXPECT_EQ(copy.colour.n, 3);
    EXPECT_EQ(copy.degenerateBoundaries.count, 0);
    EXPECT_TRUE(copy.commentLines.empty());
    EXPECT_TRUE(copy.rational);
    EXPECT_NE(std::string(copy.identifier.text), std::string(s->identifier.text));

    // clone keeps the reversal and the restricted u domain, so points match to 1e-15.
    std::unique_ptr<CParametricGeometry> cl(s->clone());
    EXPECT_TRUE(cl->isReversedU());
    EXPECT_EQ(cl->domain(0)->lo, 0.25);
    EXPECT_EQ(cl->domain(0)->hi, 0.75);
    EXPECT_LT(dist(cl->pointAt(0.3, 0.6), s->pointAt(0.3, 0.6)), 1e-15);

    NurbsSurf target(*s);
    target.status = 0;
    // assign copies boundaries and layer yet keeps the target's status 0.
    target.assign(*s);
    EXPECT_EQ(target.degenerateBoundaries.count, 1);
    EXPECT_EQ(target.status, 0);
    EXPECT_EQ(target.layer, 7);
    EXPECT_LT(dist(target.evalPoint(0.3, 0.6), s->evalPoint(0.3, 0.6)), 1e-15);
}

TEST(NurbsModel, IndexWrapAndSetters) {
    const std::vector<double> uk = {0, 0, 0, 0, 0.3, 1, 1, 1, 1};  // 5 points
    const knots u = makeKnots(uk, 3), v = makeKnots({0, 0, 1, 1}, 1);
    NurbsSurf s(&u, &v);
    ASSERT_EQ(s.nuCtrlPts(), 5);
    struct Case {
        int i, expected;
    } cases[] = {{-1, 4}, {5, 0}, {-6, 4}, {2, 2}, {12, 2}};
    for (const Case &c : cases) {
        s.setControlPoint(c.i, 1, Vector(100.0 + c.i, 0, 0));
        EXPECT_EQ(s.controlPointAt(c.expected, 1)[0], 100.0 + c.i) << c.i;
        EXPECT_EQ(&s.controlPointRef(c.i, 1), &s.controlPointAt(c.expected, 1));
    }

    EXPECT_FALSE(s.rational);
    // A four-entry point multiplies x, y, z by the weight, (1, 2, 3, 2) to (2, 4, 6, 2), and sets
    // rational.
    s.setControlPoint(1, 0, vec4(1, 2, 3, 2));
    EXPECT_TRUE(nearlyEqual(s.controlPointAt(1, 0), vec4(2, 4, 6, 2)));
    EXPECT_TRUE(s.rational);
    // A three-entry point is stored with weight 1.
    s.setControlPoint(1, 0, Vector(1, 2, 3));
    EXPECT_TRUE(nearlyEqual(s.controlPointAt(1, 0), vec4(1, 2, 3, 1)));

    s.setControlPoint(3, 0, vec4(0, 0, 0, 2));
    // The Cartesian setter keeps the stored weight 2, so (1, 1, 1) is stored as (2, 2, 2, 2).
    s.setCartesianControlPoint(3, 0, Vector(1, 1, 1));
    EXPECT_TRUE(nearlyEqual(s.controlPointAt(3, 0), vec4(2, 2, 2, 2)));
    double w = 0;
    EXPECT_TRUE(nearlyEqual(s.pointAndWeight(3, 0, w), Vector(1, 1, 1)));
    EXPECT_EQ(w, 2.0);
    EXPECT_TRUE(nearlyEqual(s.homogeneousControlPoint(3, 0), vec4(1, 1, 1, 1)));
    EXPECT_TRUE(nearlyEqual(s.cartesianControlPointValue(-2, 0), Vector(1, 1, 1)));
    EXPECT_TRUE(nearlyEqual(s.cartesianOf(vec4(2, 4, 6, 2)), Vector(1, 2, 3)));
    // A zero weight yields the zero vector.
    EXPECT_TRUE(nearlyEqual(s.cartesianOf(vec4(2, 4, 6, 0)), Vector(0, 0, 0)));

    s.setWeight(3, 4.0);  // flat index 3: point (3, 0)
    // Changing the weight rescales the stored entries, so the Cartesian point stays (1, 1, 1).
    EXPECT_TRUE(nearlyEqual(s.controlPointAt(3, 0), vec4(4, 4, 4, 4)));

    // The raw setter stores the vector as given, without scaling.
    s.setControlPointRaw(0, 1, vec4(9, 9, 9, 9));
    EXPECT_TRUE(nearlyEqual(s.controlPointAt(0, 1), vec4(9, 9, 9, 9)));
}

TEST(NurbsModel, DegenerateBoundariesStayDegenerate) {
    const knots u = makeKnots(kBezier3, 3);
    NurbsSurf s(&u, &u);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) s.setControlPoint(i, j, Vector(i, j, 0));
    s.degenerateBoundaries.insert(uvSouth);
    // On a degenerate south side, setting one point of row 0 moves every point of that row; row 1
    // is left alone.
    s.setCartesianControlPoint(2, 0, Vector(5, 5, 5));
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(nearlyEqual(s.cartesianControlPointValue(i, 0), Vector(5, 5, 5)));
    s.setCartesianControlPoint(2, 1, Vector(7, 7, 7));
    EXPECT_TRUE(nearlyEqual(s.cartesianControlPointValue(1, 1), Vector(1, 1, 0)));

    // A corner on two degenerate sides moves both.
    s.degenerateBoundaries.insert(uvEast);
    // Index -1 wraps to 3, the corner shared by south and east.
    s.setCartesianControlPoint(-1, 0, Vector(8, 8, 8));
    for (int k = 0; k < 4; ++k) {
        EXPECT_TRUE(nearlyEqual(s.cartesianControlPointValue(k, 0), Vector(8, 8, 8)));
        EXPECT_TRUE(nearlyEqual(s.cartesianControlPointValue(3, k), Vector(8, 8, 8)));
    }
    // -1 wraps to the last row, north; 4 wraps to 0, south, so it is not north.
    EXPECT_TRUE(s.isOnBoundary(0, -1, uvNorth));
    EXPECT_FALSE(s.isOnBoundary(0, 4, uvNorth));
    EXPECT_FALSE(s.isOnBoundary(0, 0, uvSouthWest));
    EXPECT_EQ(s.boundaryPositions(), &s.degenerateBoundaries);
}

TEST(NurbsModel, RationalThresholds) {
    const knots u = makeKnots({0, 0, 0, 1, 1, 1}, 2);
    struct Case {
        double w3;
        bool rational;
    } cases[] = {{1.0, false}, {1.000000005, false}, {1.00001, true}, {0.5, true}};
    for (const Case &c : cases) {
        NurbsSurf s(&u, nullptr);
        s.setControlPointWeighted(0, 0, Vector(0, 0, 0), 1.0);
        s.setControlPointWeighted(1, 0, Vector(1, 0, 0), 1.0);
        s.setControlPointWeighted(2, 0, Vector(2, 0, 0), c.w3);
        EXPECT_EQ(NurbsSurf::isRational(&s), c.rational) << c.w3;
    }
    EXPECT_FALSE(NurbsSurf::isRational(nullptr));
}

TEST(NurbsModel, StoreSizeGrevilleDomainsAndBreakpoints) {
    const knots b = makeKnots(kBezier3, 3);
    NurbsSurf s(&b, &b);
    // A bicubic Bezier surface stores 3040, and each comment line adds 160.
    EXPECT_EQ(s.storeSize(), 3040);
    s.commentLines.push_back("#x");
    EXPECT_EQ(s.storeSize(), 3040 + 160);

    const knots u = makeKnots({0, 0, 0, 0, 1, 2, 3, 4, 4, 4, 4}, 3);
    NurbsSurf c(&u, nullptr);
    Vector g;
    c.grevilleU(g);
    // Each abscissa is the mean of three consecutive knots: (0 + 0 + 1) / 3 = 1/3, (0 + 1 + 2) / 3
    // = 1, (3 + 4 + 4) / 3 = 11/3.
    const double expected[] = {0, 1.0 / 3, 1, 2, 3, 11.0 / 3, 4};
    ASSERT_EQ(g.n, 7);
    for (int i = 0; i < 7; ++i) EXPECT_NEAR(g[i], expected[i], 1e-15);
    c.setDomain(0, Interval(1.0, 3.0));
    EXPECT_EQ(c.domain(0)->lo, 1.0);
    EXPECT_EQ(c.domain(0)->hi, 3.0);
    // Restricting the domain leaves ustart and uend of the knots at 0 and 4.
    EXPECT_EQ(c.uKnots->ustart, 0.0);
    EXPECT_EQ(c.uKnots->uend, 4.0);
    c.grevilleU(g);
    // Only the abscissae inside [1, 3] are returned.
    ASSERT_EQ(g.n, 3);
    EXPECT_EQ(g[0], 1.0);
    EXPECT_EQ(g[1], 2.0);
    EXPECT_EQ(g[2], 3.0);

    const knots k = makeKnots({0, 0, 0, 0, 0.5, 1, 1, 1, 1}, 3);
    NurbsSurf d(&k, nullptr);
    ZQ::List<double> list;
    list.append(9.0);
    // Without ends, only the interior 0.5 is appended after the 9.0 already there.
    EXPECT_TRUE(d.addBreakpointsU(list, false));
    ASSERT_EQ(list.count, 2);
    EXPECT_EQ(list[1], 0.5);
    d.addBreakpointsU(list, true);
    // With ends, three more entries are added, 0, 0.5 and 1, without removing the earlier 0.5.
    ASSERT_EQ(list.count, 5);
    EXPECT_EQ(list[2], 0.0);
    EXPECT_EQ(list[4], 1.0);
    Vector breaks;
    // The single interior knot of a cubic gives no C0 break.
    EXPECT_FALSE(d.c0BreaksU(breaks));
}

TEST(NurbsModel, ClosedCacheIsResetWhenTheGeometryIsReplaced) {
    std::unique_ptr<NurbsSurf> circle(makeCircle(1.0));
    std::unique_ptr<NurbsSurf> open(makeCurve({0, 0, 1, 1}, 1, {Vector(0, 0, 0), Vector(1, 0, 0)}));
    EXPECT_TRUE(circle->isClosed());
    // assign must drop the cached closed answer along with the replaced geometry.
    circle->assign(*open);
    EXPECT_FALSE(circle->isClosed());
    EXPECT_FALSE(open->isClosed());
}

TEST(NurbsModel, ReadIntoKeepsTheTargetOnFailure) {
    std::unique_ptr<NurbsSurf> s(makeRandomSurface(kBezier3, 3, kBezier3, 3, 2));
    const Vector before = s->evalPoint(0.3, 0.3);
    std::istringstream empty("");
    // A failed read from an empty stream leaves the geometry and status as they were.
    EXPECT_FALSE(s->readInto(empty));
    EXPECT_LT(dist(s->evalPoint(0.3, 0.3), before), 1e-15);
    EXPECT_EQ(s->status, 1);

    std::unique_ptr<NurbsSurf> other(makeRandomSurface(kBezier3, 3, kBezier3, 3, 3));
    std::stringstream text;
    ASSERT_TRUE(other->writeText(text));
    // Reading text written by another surface reproduces its points to 1e-14.
    EXPECT_TRUE(s->readInto(text));
    EXPECT_LT(dist(s->evalPoint(0.3, 0.3), other->evalPoint(0.3, 0.3)), 1e-14);
}
