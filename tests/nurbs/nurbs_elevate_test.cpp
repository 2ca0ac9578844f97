// Degree elevation of curves and surfaces, the Bezier decomposition and the
// direct formula for one Bezier segment.
#include <gtest/gtest.h>

#include <memory>

#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs_edit_support.h"

using namespace edit_test;
using nurbs_test::makeCurve;

namespace {

// A single-span rational quadratic on the domain [0, 2] with weights 1, 0.5, 2, so elevation must
// cope with a domain other than [0, 1] and with unequal weights.
NurbsSurf *bezierQuadric() {
    return makeCurve({0, 0, 0, 2, 2, 2}, 2, {Vector(0, 0, 0), Vector(1, 3, 1), Vector(4, 0, 2)}, {1.0, 0.5, 2.0});
}

// The homogeneous points of the closed-form elevation of a Bezier segment.
std::vector<Vector> closedForm(const NurbsSurf &c) {
    // For a Bezier segment of degree p, Q_i = a P_(i-1) + (1 - a) P_i with a = i / (p + 1),
    // applied to all four coordinates. Terms outside 0..p are dropped, so Q_0 = P_0 and Q_(p+1) =
    // P_p. For p = 2, Q_1 = P_0 / 3 + 2 P_1 / 3.
    const int p = c.uKnots->p;
    std::vector<Vector> Q;
    for (int i = 0; i <= p + 1; ++i) {
        const double a = double(i) / (p + 1);
        Vector q(4);
        for (int k = 0; k < 4; ++k)
            q[k] = (i > 0 ? a * c.controlNet[i - 1][k] : 0.0) + (i <= p ? (1 - a) * c.controlNet[i][k] : 0.0);
        Q.push_back(q);
    }
    return Q;
}

}  // namespace

TEST(ElevateDegree, BezierMatchesTheClosedForm) {
    auto c = own(bezierQuadric());
    const std::vector<Vector> Q = closedForm(*c);
    auto original = own(new NurbsSurf(*c));
    // elevateBezierCurve builds a new curve. The next line checks against the copy that c is
    // untouched.
    auto direct = own(elevateBezierCurve(c.get()));
    EXPECT_EQ(netDistance(*c, *original), 0.0);  // the argument stays as it was
    elevateDegree(c.get(), 1);                   // the direction does not matter on a curve
    for (NurbsSurf *e : {c.get(), direct.get()}) {
        EXPECT_EQ(e->uKnots->p, 3);
        // Degree 3 on [0, 2] with no interior knots: four copies of each end value.
        EXPECT_EQ(knotValues(*e->uKnots), (std::vector<double>{0, 0, 0, 0, 2, 2, 2, 2}));
        ASSERT_EQ(e->nuCtrlPts(), 4);
        for (int i = 0; i < 4; ++i) EXPECT_LT(distance(e->controlNet[i], Q[i]), 1e-15) << i;
        // maxRelativeDeviation samples the original's domain and evaluates e at the same
        // parameters, so both results must keep the shape, not just the degree.
        EXPECT_LT(maxRelativeDeviation(*original, *e), 1e-12);
    }
    EXPECT_TRUE(c->rational);
}

TEST(ElevateDegree, CubicWithOneInteriorKnot) {
    auto c = own(makeCurve({0, 0, 0, 0, 0.4, 1, 1, 1, 1}, 3,
                           {Vector(0, 0, 0), Vector(1, 2, 0), Vector(2, -1, 1), Vector(3, 1, 0), Vector(4, 0, 2)},
                           {1, 1.5, 0.7, 1.2, 1}));
    auto original = own(new NurbsSurf(*c));
    elevateDegree(c.get(), 0);
    EXPECT_EQ(c->uKnots->p, 4);
    // Elevation takes the end multiplicities from 4 to 5 and the simple knot 0.4 to 2, which gives
    // 12 knots and 12 - 5 = 7 control points.
    EXPECT_EQ(c->nuCtrlPts(), 5 + 2);
    EXPECT_EQ(knotValues(*c->uKnots), (std::vector<double>{0, 0, 0, 0, 0, 0.4, 0.4, 1, 1, 1, 1, 1}));
    EXPECT_LT(maxRelativeDeviation(*original, *c), 1e-12);
}

TEST(ElevateDegree, SurfaceInEachDirection) {
    for (int direction : {0, 1}) {
        SCOPED_TRACE(direction);
        auto s = own(randomBicubic());
        auto original = own(new NurbsSurf(*s));
        elevateDegree(s.get(), direction);
        // These references select which knot vector was raised and which was kept; direction 0 is
        // u.
        knots &raised = direction == 0 ? *s->uKnots : *s->vKnots;
        knots &kept = direction == 0 ? *s->vKnots : *s->uKnots;
        knots &keptBefore = direction == 0 ? *original->vKnots : *original->uKnots;
        EXPECT_EQ(raised.p, 4);
        EXPECT_EQ(knotValues(kept), knotValues(keptBefore));
        EXPECT_EQ(kept.p, 3);
        // Every distinct interior value gains one copy: 4 spans add 4 points.
        const int before = direction == 0 ? original->nuCtrlPts() : original->nvCtrlPts();
        // u has 4 non-empty spans (breaks 0.2, 0.45, 0.5); v has 3, because its double knot 0.7
        // opens no new span.
        const int spans = direction == 0 ? 4 : 3;
        EXPECT_EQ(direction == 0 ? s->nuCtrlPts() : s->nvCtrlPts(), before + spans);
        EXPECT_TRUE(s->rational);
        EXPECT_LT(maxRelativeDeviation(*original, *s), 1e-12);
    }
}

TEST(ElevateDegree, CyclicCurve) {
    auto c = own(cyclicCurve());
    auto original = own(new NurbsSurf(*c));
    elevateDegree(c.get(), 0);
    EXPECT_EQ(c->uKnots->p, 4);
    // The elevated knot vector must stay cyclic rather than being clamped.
    EXPECT_EQ(c->uKnots->endCondition, knots::CyclicEnd);
    EXPECT_LT(maxRelativeDeviation(*original, *c), 1e-12);
    // The second call samples the elevated curve's own domain, so a change of domain would also
    // show up.
    EXPECT_LT(maxRelativeDeviation(*c, *original), 1e-12);

    auto tube = own(cyclicTube());
    auto tubeBefore = own(new NurbsSurf(*tube));
    elevateDegree(tube.get(), 1);
    EXPECT_EQ(tube->vKnots->p, 4);
    EXPECT_EQ(tube->vKnots->endCondition, knots::CyclicEnd);
    // Only v is raised; u keeps degree 3.
    EXPECT_EQ(tube->uKnots->p, 3);
    EXPECT_LT(maxRelativeDeviation(*tubeBefore, *tube), 1e-12);
}

TEST(ElevateDegree, RowsEndOnOneKnotVector) {
    // One row far out (coordinates near 1e11) cannot lose the decomposition knots
    // within 1e-6; all rows keep them, and the surface its shape.
    auto s = own(randomBicubic());
    for (int i = 0; i < s->nuCtrlPts(); ++i) {
        Vector &P = s->controlPointAt(i, 3);
        // Only x, y and z of row 3 are scaled, and the weights are left as they are.
        for (int k = 0; k < 3; ++k) P[k] *= 1e11;
    }
    auto original = own(new NurbsSurf(*s));
    elevateDegree(s.get(), 0);
    EXPECT_EQ(s->uKnots->p, 4);
    // A plain elevation adds exactly 4 points here (one per u span), so more than 4 shows that the
    // decomposition knots stayed in every row.
    EXPECT_GT(s->nuCtrlPts(), original->nuCtrlPts() + 4);
    EXPECT_LT(maxRelativeDeviation(*original, *s), 1e-12);
}

TEST(DecomposeToBezier, ReportsWhatItInserted) {
    auto c = own(makeCurve({0, 0, 0, 0, 0.3, 0.6, 0.6, 1, 1, 1, 1}, 3,
                           {Vector(0, 0, 0), Vector(1, 1, 0), Vector(2, 0, 0), Vector(3, 1, 0), Vector(4, 0, 1),
                            Vector(5, 2, 0), Vector(6, 0, 0)}));
    auto original = own(new NurbsSurf(*c));
    ZQ::Array<int> counts;
    ZQ::Array<double> values;
    // counts starts with a stale entry, and after the call it must hold exactly four entries.
    counts.append(42);
    decomposeToBezier(c.get(), &counts, &values);
    ASSERT_EQ(values.count, 4);
    ASSERT_EQ(counts.count, 4);
    const double v[] = {0, 0.3, 0.6, 1};
    // Degree 3 needs multiplicity 3 at each interior value: 0.3 has 1, so 2 are inserted; 0.6 has
    // 2, so 1 is inserted. The ends are already full. values lists every distinct knot, the ends
    // included.
    const int n[] = {0, 2, 1, 0};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(values.items[k], v[k]);
        EXPECT_EQ(counts.items[k], n[k]);
    }
    EXPECT_LT(maxRelativeDeviation(*original, *c), 1e-12);
    decomposeToBezier(c.get(), nullptr, nullptr);  // nothing more to insert
    // 7 control points plus the 3 inserted make 10. The repeated call inserts nothing and accepts
    // null outputs.
    EXPECT_EQ(c->nuCtrlPts(), 10);
}
