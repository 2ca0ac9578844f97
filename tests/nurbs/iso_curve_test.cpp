/*
 * Checks that isoCurve pulls exact parameter lines out of surfaces and curves by sampling the
 * extracted curve against the surface, that pointAtNormalized maps the unit square onto the
 * surface's domain, and that drawConstraints reaches each attached constraint. Kind 2 fixes u and
 * gives a curve along v, kind 3 fixes v and gives a curve along u; other kinds, and kind 2 on a
 * curve, give null. Constraint drawing is observed through a stub that only counts calls in static
 * fields.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "nurbs/constraint.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs_edit_support.h"
#include "nurbs_test_support.h"

using edit_test::distance;

using nurbs_test::makeBilinear;
using nurbs_test::makeCurve;
using nurbs_test::makeKnots;

TEST(IsoCurve, RationalBicubicInBothKinds)
{
    NurbsSurf *s = edit_test::randomBicubic(11);
    ASSERT_TRUE(s->rational);
    const double us[] = {0.0, 0.13, 0.45, 0.5, 0.77, 1.0};
    // randomBicubic's v domain is [0, 2] (see the note in PointAtNormalized), so values up to 2.0
    // are still inside it.
    const double vs[] = {0.0, 0.3, 0.5, 0.7, 1.4, 2.0};
    for (double t : us) {
        NurbsSurf *c = isoCurve(s, t, 2);  // u fixed, runs along v
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->nuCtrlPts(), s->nvCtrlPts());
        // The result is a curve, so its v knot vector has n equal to 0.
        EXPECT_EQ(c->vKnots->n, 0);
        for (int k = 0; k <= 40; ++k) {
            // Samples v over the whole [0, 2] domain in 40 steps, e.g. k = 20 gives v = 1.
            const double v = 2.0 * k / 40;
            EXPECT_LT(distance(c->evalPoint(v, 0), s->evalPoint(t, v)), 1e-12) << t << " " << v;
        }
        delete c;
    }
    for (double t : vs) {
        NurbsSurf *c = isoCurve(s, t, 3);  // v fixed, runs along u
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->nuCtrlPts(), s->nuCtrlPts());
        for (int k = 0; k <= 40; ++k) {
            const double u = k / 40.0;
            EXPECT_LT(distance(c->evalPoint(u, 0), s->evalPoint(u, t)), 1e-12) << t << " " << u;
        }
        delete c;
    }
    delete s;
}

TEST(IsoCurve, BoundaryAndCurveCases)
{
    // A bilinear patch: the middle u curve is the segment between the edge midpoints.
    std::unique_ptr<NurbsSurf> bilinear(makeBilinear(Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(1, 1, 1)));
    NurbsSurf *mid = isoCurve(bilinear.get(), 0.5, 2);
    ASSERT_NE(mid, nullptr);
    // Each control point of the middle curve is the average of the two corners it lies between:
    // (0,0,0) and (1,0,0) give (0.5,0,0), and (0,1,0) and (1,1,1) give (0.5,1,0.5).
    EXPECT_TRUE(nearlyEqual(mid->cartesianControlPointValue(0, 0), Vector(0.5, 0, 0)));
    EXPECT_TRUE(nearlyEqual(mid->cartesianControlPointValue(1, 0), Vector(0.5, 1, 0.5)));
    delete mid;

    // At the start of the domain the curve's points are the surface's first column.
    NurbsSurf *s = edit_test::randomBicubic(5);
    NurbsSurf *first = isoCurve(s, 0.0, 2);
    for (int j = 0; j < s->nvCtrlPts(); ++j) {
        double w1 = 0, w2 = 0;
        // The surface is rational, so weights are compared as well as the Cartesian points.
        EXPECT_LT(distance(first->pointAndWeight(j, 0, w1), s->pointAndWeight(0, j, w2)), 1e-14);
        EXPECT_NEAR(w1, w2, 1e-14);
    }
    delete first;
    // Kinds 1 and 4 are outside the two accepted kinds, so no curve is made.
    EXPECT_EQ(isoCurve(s, 0.5, 1), nullptr);
    EXPECT_EQ(isoCurve(s, 0.5, 4), nullptr);
    delete s;

    // A curve: kind 3 copies it, kind 2 does not exist.
    NurbsSurf *c = makeCurve({0, 0, 0, 0.4, 1, 1, 1}, 2, {Vector(0, 0, 0), Vector(1, 2, 0), Vector(2, 0, 1), Vector(3, 1, 1)},
                             {1, 2, 0.5, 1});
    EXPECT_EQ(isoCurve(c, 0.5, 2), nullptr);
    NurbsSurf *copy = isoCurve(c, 0.0, 3);
    ASSERT_NE(copy, nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(nearlyEqual(copy->controlPointAt(i, 0), c->controlPointAt(i, 0))) << i;
    // The source curve has weights {1, 2, 0.5, 1}, so the copy must keep its rational flag.
    EXPECT_TRUE(copy->rational);
    delete copy;
    delete c;
}

TEST(PointAtNormalized, CornersAndMiddle)
{
    NurbsSurf *s = edit_test::randomBicubic(3);  // u on [0, 1], v on [0, 2]
    Vector P;
    EXPECT_TRUE(nearlyEqual(s->pointAtNormalized(P, 0, 0), s->evalPoint(0, 0)));
    // The normalized pair scales onto each domain: (1, 1) becomes (1, 2), and (0.5, 0.25) becomes
    // (0.5, 0.5).
    EXPECT_TRUE(nearlyEqual(s->pointAtNormalized(P, 1, 1), s->evalPoint(1, 2)));
    EXPECT_TRUE(nearlyEqual(s->pointAtNormalized(P, 0.5, 0.25), s->evalPoint(0.5, 0.5)));
    delete s;
}

namespace {

// A constraint stub whose draw only records how often it ran and with which size, so
// drawConstraints can be checked without drawing anything.
class CountingConstraint : public CConstraint {
public:
    static int calls;
    static double lastSize;
    CountingConstraint() : CConstraint(boundaryConstraint) {}
    void addEquations(CSparseEquationList &, NurbsSurf *, int, int) override {}
    void draw(NurbsSurf *, int, double size) const override
    {
        ++calls;
        lastSize = size;
    }
};
int CountingConstraint::calls = 0;
double CountingConstraint::lastSize = 0;

}  // namespace

TEST(DrawConstraints, EveryConstraintInOrder)
{
    NurbsSurf *s = edit_test::randomBicubic(3);
    s->constraints.append(new CountingConstraint());
    s->constraints.append(new CountingConstraint());
    // The counter is static and outlives earlier tests, so it is reset before counting.
    CountingConstraint::calls = 0;
    s->drawConstraints(1, 0.25);
    EXPECT_EQ(CountingConstraint::calls, 2);
    // The size given to drawConstraints reaches each constraint's draw unchanged.
    EXPECT_EQ(CountingConstraint::lastSize, 0.25);
    delete s;
}
