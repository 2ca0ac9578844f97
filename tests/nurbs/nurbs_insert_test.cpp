// Knot insertion, appending a control point, seam moving, collapsed boundaries,
// the Greville-midpoint insertion, refinement and the rebuilt knot vectors.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "containers/messpunkt.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs_edit_support.h"

using namespace edit_test;
using nurbs_test::makeCurve;
using nurbs_test::textOf;

namespace {

// Counts entries that equal value exactly, so a value differing from a stored knot by 5e-9 counts
// as zero.
int multiplicityOf(knots &k, double value) {
    int c = 0;
    for (double x : knotValues(k))
        if (x == value) ++c;
    return c;
}

}  // namespace

// One row of the parameterised table: insertKnot must return expected, and only the net along
// direction (0 for u, 1 for v) grows, by exactly that many points.
struct InsertCase {
    const char *name;
    int which;  // 0 bicubic, 1 cyclic curve, 2 tube (cyclic v)
    double value;
    int copies;
    int direction;
    int expected;
};

// Lets gtest print just the case name when it reports a failing parameter.
void PrintTo(const InsertCase &c, std::ostream *out) { *out << c.name; }

class InsertKnotShape : public testing::TestWithParam<InsertCase> {};

// The shape is compared with a deep copy taken before insertion, with maxRelativeDeviation called
// in both argument orders, so neither surface may stray from the other by more than 1e-12.
TEST_P(InsertKnotShape, KeepsTheShape) {
    const InsertCase &c = GetParam();
    // Any which other than 0 or 1 falls through to the tube.
    std::unique_ptr<NurbsSurf> s(c.which == 0 ? randomBicubic() : c.which == 1 ? cyclicCurve() : cyclicTube());
    std::unique_ptr<NurbsSurf> original = copyOf(*s);
    const int nu = s->nuCtrlPts(), nv = s->nvCtrlPts();
    // The return value is the count actually inserted, which can be below the copies asked for:
    // v_on_double_knot asks for 5 copies of 0.7, but that knot already has multiplicity 2 on the
    // cubic, so only 1 fits.
    EXPECT_EQ(s->insertKnot(c.value, c.copies, c.direction), c.expected);
    EXPECT_EQ(s->nuCtrlPts(), nu + (c.direction == 0 ? c.expected : 0));
    EXPECT_EQ(s->nvCtrlPts(), nv + (c.direction == 1 ? c.expected : 0));
    // Both knot vectors must still report themselves healthy, not only the one that received the
    // knot.
    EXPECT_TRUE(s->uKnots->isHealthy && s->vKnots->isHealthy);
    EXPECT_LT(maxRelativeDeviation(*original, *s), 1e-12);
    EXPECT_LT(maxRelativeDeviation(*s, *original), 1e-12);
}

// The name generator turns each row's name into the test's suffix, so the suffix strings must stay
// unique and valid as identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, InsertKnotShape,
    testing::Values(InsertCase{"u_new_value", 0, 0.33, 1, 0, 1}, InsertCase{"u_three_copies", 0, 0.7, 3, 0, 3},
                    InsertCase{"u_on_existing_knot", 0, 0.45, 2, 0, 2}, InsertCase{"v_new_value", 0, 1.1, 2, 1, 2},
                    InsertCase{"v_on_double_knot", 0, 0.7, 5, 1, 1}, InsertCase{"u_near_start", 0, 1e-6, 1, 0, 1},
                    InsertCase{"cyclic_interior", 1, 0.4, 1, 0, 1}, InsertCase{"cyclic_full", 1, 0.55, 3, 0, 3},
                    InsertCase{"cyclic_first_span", 1, 0.05, 2, 0, 2}, InsertCase{"cyclic_last_span", 1, 1.0, 2, 0, 2},
                    InsertCase{"cyclic_seam", 1, 0.0, 2, 0, 2}, InsertCase{"cyclic_wrapped", 1, 1.1 + 0.4, 1, 0, 1},
                    InsertCase{"tube_cyclic_v", 2, 0.95, 2, 1, 2}, InsertCase{"tube_cyclic_v_seam", 2, 0.0, 1, 1, 1},
                    InsertCase{"tube_u", 2, 0.7, 1, 0, 1}),
    [](const testing::TestParamInfo<InsertCase> &info) { return std::string(info.param.name); });

// A request above the room left is clipped rather than refused, and a request at full multiplicity
// returns 0; multiplicity never passes the degree 3.
TEST(InsertKnot, CountsAreLimitedByTheDegree) {
    std::unique_ptr<NurbsSurf> s(randomBicubic());
    EXPECT_EQ(s->insertKnot(0.6, 5, 0), 3);  // a new value on a cubic: at most p copies
    EXPECT_EQ(multiplicityOf(*s->uKnots, 0.6), 3);
    EXPECT_EQ(s->insertKnot(0.6, 1, 0), 0);  // already at full multiplicity
    EXPECT_EQ(s->insertKnot(0.7, 2, 1), 1);  // the v knot 0.7 has multiplicity 2
    EXPECT_EQ(multiplicityOf(*s->vKnots, 0.7), 3);
}

// A request within 5e-9 of the stored knot 0.45 raises that knot's multiplicity from 1 to 2; the
// requested value itself never enters the vector.
TEST(InsertKnot, NearKnotValueInsertsTheStoredKnot) {
    std::unique_ptr<NurbsSurf> s(randomBicubic());
    EXPECT_EQ(s->insertKnot(0.45 + 5e-9, 1, 0), 1);
    EXPECT_EQ(multiplicityOf(*s->uKnots, 0.45), 2);
    EXPECT_EQ(multiplicityOf(*s->uKnots, 0.45 + 5e-9), 0);
}

// Every call here must return 0, and the textual dumps taken before must still match afterwards,
// so a rejected call may not touch either object.
TEST(InsertKnot, RejectionsLeaveTheSurfaceUnchanged) {
    std::unique_ptr<NurbsSurf> s(randomBicubic());
    std::unique_ptr<NurbsSurf> curve(
        makeCurve({0, 0, 0, 0, 0.5, 1, 1, 1, 1}, 3,
                  {Vector(0, 0, 0), Vector(1, 1, 0), Vector(2, 0, 1), Vector(3, 1, 0), Vector(4, 0, 0)}));
    const std::string before = textOf(*s), curveBefore = textOf(*curve);
    EXPECT_EQ(s->insertKnot(0.3, 0, 0), 0);
    EXPECT_EQ(s->insertKnot(0.0, 1, 0), 0);   // clamped domain start
    EXPECT_EQ(s->insertKnot(1.0, 1, 0), 0);   // clamped domain end
    EXPECT_EQ(s->insertKnot(-0.5, 1, 0), 0);  // outside
    EXPECT_EQ(s->insertKnot(2.0, 1, 1), 0);   // the v end already has full multiplicity
    EXPECT_EQ(s->insertKnot(2.5, 1, 1), 0);   // outside the v domain
    EXPECT_EQ(s->insertKnot(-1.0, 1, 1), 0);
    EXPECT_EQ(s->insertKnot(0.3, 1, 2), 0);  // no such direction
    EXPECT_EQ(curve->insertKnot(0.3, 1, 1), 0);
    EXPECT_EQ(textOf(*s), before);
    EXPECT_EQ(textOf(*curve), curveBefore);
    // Runs after the dump comparison, so the accepted insertion cannot disturb it; 1e-7 is inside
    // [0, 1] even though 0.0 itself was refused above.
    EXPECT_EQ(curve->insertKnot(1e-7, 1, 0), 1);  // a hair inside the domain
}

TEST(InsertKnot, OpenEndAcceptsItsEndsOnly) {
    // An open cubic on the knots 0 .. 9 (domain [3, 6]).
    knots k(5, 3, 0.0, 1.0, knots::OpenEnd, knots::Uniform);
    // Overwrites the uniform values with the integers 0 .. 9, one copy each; ten knots on a cubic
    // give the six control points checked below.
    for (int i = 0; i < 10; ++i) k.setDistinctKnot(i, 1, double(i));
    k.checkHealth(true);
    ASSERT_EQ(k.endCondition, knots::OpenEnd);
    NurbsSurf c(&k, nullptr);
    // Varying weights make the curve rational, so the deviation check also covers the weight
    // arithmetic.
    for (int i = 0; i < c.nuCtrlPts(); ++i)
        c.setControlPointWeighted(i, 0, Vector(i, i * i % 3, 0.5 * i), 1.0 + 0.1 * i);
    std::unique_ptr<NurbsSurf> original = copyOf(c);
    EXPECT_EQ(c.insertKnot(2.5, 1, 0), 0);  // before the domain
    EXPECT_EQ(c.insertKnot(6.5, 1, 0), 0);  // after it
    EXPECT_EQ(c.nuCtrlPts(), 6);
    // The open ends 3 and 6 start with multiplicity 1, so a request for 3 copies gets 2 and stops
    // at multiplicity p, not p + 1 as at a clamped end.
    EXPECT_EQ(c.insertKnot(6.0, 3, 0), 2);  // the domain end: up to the degree
    EXPECT_EQ(c.insertKnot(3.0, 3, 0), 2);
    EXPECT_LT(maxRelativeDeviation(*original, c), 1e-12);
}

// Inserting along cyclic v directly must give exactly what swapping, inserting along u and
// swapping back gives: zero net distance and identical knot values.
TEST(InsertKnot, CyclicVMatchesTheSwappedInsertion) {
    std::unique_ptr<NurbsSurf> a(cyclicTube()), b(cyclicTube());
    a->degenerateBoundaries.insert(uvWest);
    b->degenerateBoundaries.insert(uvWest);
    EXPECT_EQ(a->insertKnot(0.45, 2, 1), 2);
    b->swapUV();
    EXPECT_EQ(b->insertKnot(0.45, 2, 0), 2);
    b->swapUV();
    ASSERT_EQ(a->nvCtrlPts(), b->nvCtrlPts());
    EXPECT_EQ(netDistance(*a, *b), 0.0);
    EXPECT_EQ(knotValues(*a->vKnots), knotValues(*b->vKnots));
    // The insertion along v must leave the single marked boundary in place and unchanged.
    ASSERT_EQ(a->degenerateBoundaries.count, 1);
    EXPECT_EQ(*a->degenerateBoundaries.items[0], uvWest);
}

TEST(InsertKnot, CyclicSequenceNearTheSeam) {
    // Repeated knots at the end of the period have equal periodic images before its
    // start; further insertions there must keep those images apart.
    std::unique_ptr<NurbsSurf> c(cyclicCurve());
    std::unique_ptr<NurbsSurf> original = copyOf(*c);
    // Each of the six one-copy insertions must succeed, including both 1.0 and 0.0; streaming u
    // names the value that failed.
    for (double u : {0.9, 1.0, 1.05, 0.02, 0.0, 1.0}) EXPECT_GT(c->insertKnot(u, 1, 0), 0) << u;
    // Six successes mean exactly six new points, one per call.
    EXPECT_EQ(c->nuCtrlPts(), original->nuCtrlPts() + 6);
    EXPECT_LT(maxRelativeDeviation(*original, *c), 1e-12);
    EXPECT_LT(maxRelativeDeviation(*c, *original), 1e-12);
}

TEST(InsertKnot, CyclicSeamAtFullMultiplicityChangesNothing) {
    // After moving the seam onto a knot of multiplicity p the domain start occupies
    // knot indices 1 .. p; the knot vector takes no further copy there, so neither
    // does the net.
    std::unique_ptr<NurbsSurf> c(cyclicCurve());
    // 0.5 starts with multiplicity 1, so two copies bring it to p = 3 before the seam moves onto
    // it.
    ASSERT_EQ(c->insertKnot(0.5, 2, 0), 2);
    ASSERT_TRUE(c->moveSeam(0.5, false));
    // Confirms the layout described above before the insertion that must change nothing.
    ASSERT_EQ(c->uKnots->value(1), c->startU());
    const std::string before = textOf(*c);
    EXPECT_EQ(c->insertKnot(c->startU(), 1, 0), 0);
    EXPECT_EQ(textOf(*c), before);
}

TEST(AppendControlPoint, GrowsACurveByOnePoint) {
    // A degree-1 curve with three points on 0, 0, 0.25, 0.5, 0.5.
    std::unique_ptr<NurbsSurf> c(
        makeCurve({0, 0, 0.25, 0.5, 0.5}, 1, {Vector(0, 0, 0), Vector(1, 1, 0), Vector(2, 0, 0)}));
    // The fourth entry is the weight; pointAndWeight below returns (3, 3, 3) with weight 2, so the
    // first three entries are taken as the Cartesian point.
    const double h[4] = {3, 3, 3, 2.0};
    c->appendControlPoint(Vector(h, 4));
    ASSERT_EQ(c->nuCtrlPts(), 4);
    // The old end 0.5 becomes a single interior knot, and the new end 1 is doubled.
    EXPECT_EQ(knotValues(*c->uKnots), (std::vector<double>{0, 0, 0.25, 0.5, 1, 1}));
    double w = 0.0;
    const Vector last = c->pointAndWeight(3, 0, w);
    EXPECT_TRUE(nearlyEqual(last, Vector(3, 3, 3)));
    EXPECT_DOUBLE_EQ(w, 2.0);
    EXPECT_TRUE(nearlyEqual(c->cartesianControlPointValue(1, 0), Vector(1, 1, 0)));
    // At 0.75, halfway through span [0.5, 1], the numerator is 0.5 * (2, 0, 0) * 1 + 0.5 * (3, 3,
    // 3) * 2 = (4, 3, 3) and the denominator is 0.5 * 1 + 0.5 * 2 = 1.5, giving (4 / 1.5, 2, 2).
    EXPECT_TRUE(nearlyEqual(c->evalPoint(0.75, 0), Vector(4 / 1.5, 2, 2)));
    EXPECT_EQ(c->lastRationalBasis.n, 0);
}

// --- seam -----------------------------------------------------------------------------

TEST(MoveSeam, InsideASpanInsertsAndRotates) {
    std::unique_ptr<NurbsSurf> c(cyclicCurve());
    std::unique_ptr<NurbsSurf> original = copyOf(*c);
    const double t = 0.4;
    // Reference result: the same curve with t inserted once and not rotated.
    std::unique_ptr<NurbsSurf> refined = copyOf(*c);
    ASSERT_EQ(refined->insertKnot(t, 1, 0), 1);
    double tt = t;
    // findSpan takes its argument by reference, so a copy is passed and t stays untouched.
    const int k = refined->uKnots->findSpan(tt), p = 3;

    // With false no knots are removed; the seam at 0.4 lies inside a span, so one knot goes in and
    // the net is rotated.
    ASSERT_TRUE(c->moveSeam(t, false));
    EXPECT_EQ(c->nuCtrlPts(), original->nuCtrlPts() + 1);
    EXPECT_EQ(c->uKnots->endCondition, knots::CyclicEnd);
    EXPECT_NEAR(c->startU(), t, 1e-15);
    EXPECT_NEAR(c->endU() - c->startU(), kCyclicPeriod, 1e-12);
    // After the rotation the first point must be the refined net's point k - p, exactly.
    EXPECT_EQ(distance(c->controlNet[0], refined->controlNet[k - p]), 0.0);
    EXPECT_LT(maxRelativeDeviation(*c, *original), 1e-12);
}

TEST(MoveSeam, AtAKnotOnlyRotates) {
    std::unique_ptr<NurbsSurf> c(cyclicCurve());
    std::unique_ptr<NurbsSurf> original = copyOf(*c);
    // 0.5 + 1e-9 is taken as the stored knot 0.5, so nothing is inserted and the point count stays
    // the same.
    ASSERT_TRUE(c->moveSeam(0.5 + 1e-9, false));
    EXPECT_EQ(c->nuCtrlPts(), original->nuCtrlPts());
    EXPECT_NEAR(c->startU(), 0.5, 1e-15);
    EXPECT_LT(maxRelativeDeviation(*c, *original), 1e-12);
    // Knot 0.5 is knot index 6 of the original: the old point 6 - 3 comes first.
    EXPECT_EQ(distance(c->controlNet[0], original->controlNet[3]), 0.0);
}

TEST(MoveSeam, OnASurfaceRotatesEveryRowAndCanRemoveKnots) {
    std::unique_ptr<NurbsSurf> s(cyclicTube());
    // After the swap the tube's cyclic direction is u, which moveSeam works on.
    s->swapUV();  // cyclic in u
    std::unique_ptr<NurbsSurf> original = copyOf(*s);
    ASSERT_EQ(s->insertKnot(0.2, 1, 0), 1);  // removable again
    // With true, knots that can be removed without changing the shape may go: here 0.2 leaves, so
    // the net ends one point larger, not two.
    ASSERT_TRUE(s->moveSeam(0.7, true));
    // 0.7 went in and became the seam; 0.2 went out again.
    EXPECT_EQ(s->nuCtrlPts(), original->nuCtrlPts() + 1);
    EXPECT_EQ(s->uKnots->indexOfValue(0.2), -1);
    EXPECT_NEAR(s->startU(), 0.7, 1e-15);
    // The tolerance here is looser than the 1e-12 used elsewhere.
    EXPECT_LT(maxRelativeDeviation(*s, *original), 1e-9);
}

TEST(MoveSeam, ClampedCurveAnswersFalse) {
    std::unique_ptr<NurbsSurf> c(
        makeCurve({0, 0, 0, 0, 1, 1, 1, 1}, 3, {Vector(0, 0, 0), Vector(1, 1, 0), Vector(2, 0, 0), Vector(3, 1, 0)}));
    const std::string before = textOf(*c);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(c->moveSeam(0.5, true));
    // The message must match exactly, including the space before the newline.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "sorry, not a cyclic knot vector! \n");
    EXPECT_EQ(textOf(*c), before);
}

// --- collapsed boundaries -------------------------------------------------------------------

TEST(DegenerateBoundaries, RowsColumnsAndMarking) {
    std::unique_ptr<NurbsSurf> s(randomBicubic());
    const int nu = s->nuCtrlPts(), nv = s->nvCtrlPts();
    // The result is a bit mask: 1 for the first row or column along the direction, 2 for the last,
    // 3 for both.
    EXPECT_EQ(degenerateBoundaryRows(s.get(), 0), 0);
    EXPECT_EQ(degenerateBoundaryRows(s.get(), 1), 0);
    // First row within a box whose sides add up to 0.0003, weighted points.
    for (int i = 0; i < nu; ++i)
        s->setControlPointWeighted(i, 0, Vector(1 + 1e-4 * (i % 2), 2, 3 + 1e-4 * (i % 3 == 0)), 1.5);
    EXPECT_EQ(degenerateBoundaryRows(s.get(), 0), 1);
    // Marking must succeed and record the collapsed first row as uvSouth.
    EXPECT_TRUE(s->markDegenerateBoundaries());
    ASSERT_EQ(s->degenerateBoundaries.count, 1);
    EXPECT_EQ(*s->degenerateBoundaries.items[0], uvSouth);
    for (int i = 0; i < nu; ++i) s->setControlPointWeighted(i, nv - 1, Vector(5, 5, 5), 0.7);
    EXPECT_EQ(degenerateBoundaryRows(s.get(), 0), 3);
    for (int j = 0; j < nv; ++j) s->setControlPointWeighted(nu - 1, j, Vector(5, 5, 5), 1.0);
    EXPECT_EQ(degenerateBoundaryRows(s.get(), 1), 2);
    // A second call must not duplicate entries: the list holds each side once, in the order south,
    // north, east.
    s->markDegenerateBoundaries();
    s->markDegenerateBoundaries();
    std::vector<int> marked;
    for (int k = 0; k < s->degenerateBoundaries.count; ++k) marked.push_back(*s->degenerateBoundaries.items[k]);
    EXPECT_EQ(marked, (std::vector<int>{uvSouth, uvNorth, uvEast}));
    // A row whose sides add up to 0.0006 is not collapsed.
    for (int j = 0; j < nv; ++j)
        s->setControlPointWeighted(0, j, Vector(1 + 3e-4 * (j % 2), 2 + 3e-4 * (j % 2), 3), 1.0);
    EXPECT_EQ(degenerateBoundaryRows(s.get(), 1), 2);
    // Direction 2 is not a grid direction and yields no collapsed side.
    EXPECT_EQ(degenerateBoundaryRows(s.get(), 2), 0);
}

// --- Greville-midpoint insertion ----------------------------------------------------------

TEST(InsertKnotAtGrevilleMidpoint, PutsAnAbscissaAtTheMidpoint) {
    std::unique_ptr<NurbsSurf> s(randomBicubic());
    std::unique_ptr<NurbsSurf> original = copyOf(*s);
    // Abscissae 2 and 3 of 0(4) 0.2 0.45 0.5 1(4) are 0.65 / 3 and 1.15 / 3: the
    // target is 0.3 and the knot x with (x + 0 + 0.2) / 3 = 0.3 is 0.7.
    testing::internal::CaptureStdout();
    // Index 2 in direction 0 takes the midpoint of abscissae 2 and 3; the call prints the knot,
    // target and range it used.
    EXPECT_TRUE(insertKnotAtGrevilleMidpoint(s.get(), 2, 0));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "inserting knot=0.7 for target=0.3 into range=[0,1]\n");
    EXPECT_EQ(s->nuCtrlPts(), original->nuCtrlPts() + 1);
    // The inserted value is new to the vector, so it lands with multiplicity 1.
    EXPECT_EQ(multiplicityOf(*s->uKnots, s->uKnots->value(s->uKnots->nearestKnotIndex(0.7))), 1);
    EXPECT_NEAR(s->uKnots->value(s->uKnots->nearestKnotIndex(0.7)), 0.7, 1e-15);
    EXPECT_LT(maxRelativeDeviation(*original, *s), 1e-12);

    const std::string before = textOf(*s);
    // A bad direction, index -1 and index n are all refused without changing the surface.
    EXPECT_FALSE(insertKnotAtGrevilleMidpoint(s.get(), 1, 2));
    EXPECT_FALSE(insertKnotAtGrevilleMidpoint(s.get(), -1, 0));
    EXPECT_FALSE(insertKnotAtGrevilleMidpoint(s.get(), s->uKnots->n, 0));
    EXPECT_EQ(textOf(*s), before);
    std::unique_ptr<NurbsSurf> c(cyclicCurve());
    // On a cyclic curve index n - 1 has no following abscissa to pair with.
    EXPECT_FALSE(insertKnotAtGrevilleMidpoint(c.get(), c->uKnots->n - 1, 0));  // beyond the cyclic abscissae
}

// --- refinement -----------------------------------------------------------------------------

namespace {

// Builds a clamped curve with p + 1 copies of a and b around the interior breakpoints; the point
// count is knots minus p + 1, e.g. {1} on [0, 3] with p = 3 gives 9 knots and 5 points.
NurbsSurf *curveOnBreakpoints(const std::vector<double> &interior, double a, double b, int p) {
    std::vector<double> kv(p + 1, a);
    kv.insert(kv.end(), interior.begin(), interior.end());
    kv.insert(kv.end(), p + 1, b);
    std::vector<Vector> pts;
    for (size_t i = 0; i + p + 1 < kv.size(); ++i) pts.push_back(Vector(double(i), double(i % 2), 0.1 * i * i));
    return makeCurve(kv, p, pts);
}

// Returns the knots that refineKnots added as a multiset difference: each old value found removes
// one copy from old, so repeated values are counted correctly.
std::vector<double> insertedBy(NurbsSurf &c, int direction, int perSpan, bool endsOnly) {
    knots &before = direction == 0 ? *c.uKnots : *c.vKnots;
    std::vector<double> old = knotValues(before);
    EXPECT_TRUE(refineKnots(&c, direction, perSpan, endsOnly));
    std::vector<double> now = knotValues(direction == 0 ? *c.uKnots : *c.vKnots), added;
    for (double x : now) {
        auto it = std::find(old.begin(), old.end(), x);
        if (it == old.end())
            added.push_back(x);
        else
            old.erase(it);
    }
    return added;
}

}  // namespace

TEST(RefineKnots, InsertedValues) {
    std::unique_ptr<NurbsSurf> a(curveOnBreakpoints({1}, 0, 3, 3));
    // One knot per span puts midpoints into [0, 1] and [1, 3]: 0.5 and 2.
    EXPECT_EQ(insertedBy(*a, 0, 1, false), (std::vector<double>{0.5, 2}));
    std::unique_ptr<NurbsSurf> b(curveOnBreakpoints({}, 0, 10, 3));
    // With endsOnly and no interior knot, the single span [0, 10] receives 2 and 8.
    EXPECT_EQ(insertedBy(*b, 0, 0, true), (std::vector<double>{2, 8}));
    std::unique_ptr<NurbsSurf> c(curveOnBreakpoints({1, 2}, 0, 4, 2));
    // With endsOnly on a quadratic, only the first and last spans, [0, 1] and [2, 4], get a knot:
    // 0.5 and 3.
    EXPECT_EQ(insertedBy(*c, 0, 0, true), (std::vector<double>{0.5, 3}));
    std::unique_ptr<NurbsSurf> d(curveOnBreakpoints({1}, 0, 3, 3));
    // Two per span split each span in thirds: 1/3, 2/3 of [0, 1] and 5/3, 7/3 of [1, 3].
    EXPECT_EQ(insertedBy(*d, 0, 2, false), (std::vector<double>{1.0 / 3, 2.0 / 3, 5.0 / 3, 7.0 / 3}));
    // Zero per span without endsOnly adds nothing, yet refineKnots still returns true.
    EXPECT_EQ(insertedBy(*d, 0, 0, false), std::vector<double>{});
}

TEST(RefineKnots, RejectionsAndShape) {
    std::unique_ptr<NurbsSurf> c(curveOnBreakpoints({1}, 0, 3, 3));
    const std::string before = textOf(*c);
    // Direction 1 on a curve, direction 2 and status 0 are all refused; status is put back to 1
    // before the dump comparison.
    EXPECT_FALSE(refineKnots(c.get(), 1, 1, false));
    EXPECT_FALSE(refineKnots(c.get(), 2, 1, false));
    c->status = 0;
    EXPECT_FALSE(refineKnots(c.get(), 0, 1, false));
    c->status = 1;
    EXPECT_EQ(textOf(*c), before);

    std::unique_ptr<NurbsSurf> s(randomBicubic());
    std::unique_ptr<NurbsSurf> original = copyOf(*s);
    EXPECT_TRUE(refineKnots(s.get(), 0, 2, false));
    EXPECT_TRUE(refineKnots(s.get(), 1, 0, true));
    // The u knots 0, 0.2, 0.45, 0.5, 1 form four spans, so two knots per span add 8 points;
    // endsOnly along v adds 2.
    EXPECT_EQ(s->nuCtrlPts(), original->nuCtrlPts() + 8);
    EXPECT_EQ(s->nvCtrlPts(), original->nvCtrlPts() + 2);
    EXPECT_LT(maxRelativeDeviation(*original, *s), 1e-12);
}

TEST(KnotVectorFromParameters, AveragingRule) {
    CMessPunktArray pts;
    for (double t : {0.0, 1.0, 2.0, 3.0}) pts.append(MessPunkt(Vector(t, 0, 0), Vector(t, 0.0)));
    CMessPunktSubset all(pts);
    all.selectAll();
    // Four points whose parameters are 0 .. 3 give, for degree 2, a clamped vector with one
    // interior knot at 0.5.
    std::unique_ptr<knots> k(knotVectorFromParameters(&all, 2));
    ASSERT_TRUE(k && k->isHealthy);
    // n is one less than the point count: seven knots minus degree 2 minus 1 is 4 points.
    EXPECT_EQ(k->n, 3);
    EXPECT_EQ(k->endCondition, knots::ClampedEnd);
    EXPECT_EQ(knotValues(*k), (std::vector<double>{0, 0, 0, 0.5, 1, 1, 1}));
    // Four points are too few for degree 4, so nullptr comes back.
    EXPECT_EQ(knotVectorFromParameters(&all, 4), nullptr);  // too few points
}

TEST(OpenCyclicSurface, OpensEitherDirection) {
    std::unique_ptr<NurbsSurf> plain(randomBicubic());
    // A surface with no cyclic direction cannot be opened and yields nullptr.
    EXPECT_EQ(openCyclicSurface(plain.get()), nullptr);

    std::unique_ptr<NurbsSurf> c(cyclicCurve());
    std::unique_ptr<NurbsSurf> open(openCyclicSurface(c.get()));
    ASSERT_TRUE(open);
    EXPECT_EQ(open->uKnots->endCondition, knots::OpenEnd);
    // Opening the cubic cyclic curve adds 3 points.
    EXPECT_EQ(open->nuCtrlPts(), c->nuCtrlPts() + 3);
    EXPECT_LT(maxRelativeDeviation(*c, *open), 1e-12);

    std::unique_ptr<NurbsSurf> tube(cyclicTube());
    const std::string before = textOf(*tube);
    std::unique_ptr<NurbsSurf> openTube(openCyclicSurface(tube.get()));
    ASSERT_TRUE(openTube);
    // The input is left untouched; only the returned copy is opened, along its cyclic v direction.
    EXPECT_EQ(textOf(*tube), before);
    EXPECT_EQ(openTube->uKnots->endCondition, knots::ClampedEnd);
    EXPECT_EQ(openTube->vKnots->endCondition, knots::OpenEnd);
    EXPECT_EQ(openTube->nuCtrlPts(), tube->nuCtrlPts());
    EXPECT_LT(maxRelativeDeviation(*tube, *openTube), 1e-12);
}
