// Dense relation rows between control points, and collinearity at C0 knots.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "dense_rows.h"
#include "numerics/numeric_helpers.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/relation_constraint.h"
#include "nurbs/single_constraint.h"
#include "nurbs_test_support.h"
#include "support/capture_output.h"

using namespace nurbs_test;
using testsupport::captureStdout;

namespace {

// The u knots give 6 control points and the v knots 5, so this is a 6 x 5 bicubic net of 30
// points.
NurbsSurf *unitWeightBicubic(unsigned seed) {
    return makeRandomSurface({0, 0, 0, 0, 0.3, 0.6, 1, 1, 1, 1}, 3, {0, 0, 0, 0, 0.5, 1, 1, 1, 1}, 3, seed, 1.0, 1.0);
}

// Picks the x, y, z entries of control point (i, j) out of a step over all variables, through the
// surface's variableIndex.
Vector stepOf(const NurbsSurf &s, const Vector &step, int i, int j) {
    Vector d(3);
    for (int c = 0; c < 3; ++c) d[c] = step[s.variableIndex(i, j, c)];
    return d;
}

}  // namespace

// Equal points and the point on a segment each add three rows, one per coordinate; the plane row
// and the plane relation add one each. At 0.25 the segment point is 0.75 P(2,2) + 0.25 P(4,2),
// hence the coefficients 1, -0.75, -0.25 on x only.
TEST(RelationRows, NullSpaceStepsKeepTheRelations) {
    std::unique_ptr<NurbsSurf> s(unitWeightBicubic(3));
    const Vector n(0.3, -0.4, 0.866), m(1.0, 0.0, 0.0);
    s->fixEqualControlPoints(1, 1, 2, 3);
    s->fixControlPointOnSegment(3, 2, 2, 2, 4, 2, 0.25);
    s->fixControlPointPlaneRow(5, 0, n, 0.0);
    s->fixControlPointPlaneRelation(0, 4, n, 1, 4, m);
    ASSERT_EQ(s->linearConstraints.count, 3 + 3 + 1 + 1);
    // The segment rows: 1, -0.75, -0.25 on one coordinate.
    EXPECT_EQ(denserows::coefficient(*s, 3, 3, 2, 0), 1.0);
    EXPECT_EQ(denserows::coefficient(*s, 3, 2, 2, 0), -0.75);
    EXPECT_EQ(denserows::coefficient(*s, 3, 4, 2, 0), -0.25);
    EXPECT_EQ(denserows::coefficient(*s, 3, 2, 2, 1), 0.0);
    // Steps drawn from the null space of all rows, for several seeds, must keep every relation
    // while points outside them still move.
    for (unsigned seed = 1; seed <= 5; ++seed) {
        const Vector step = denserows::nullSpaceStep(*s, seed);
        EXPECT_LT(dist(stepOf(*s, step, 1, 1), stepOf(*s, step, 2, 3)), 1e-12);
        Vector blend = scaledVector(0.75, stepOf(*s, step, 2, 2));
        blend.addInPlace(scaledVector(0.25, stepOf(*s, step, 4, 2)));
        EXPECT_LT(dist(stepOf(*s, step, 3, 2), blend), 1e-12);
        EXPECT_NEAR(dotProduct(n, stepOf(*s, step, 5, 0)), 0.0, 1e-12);
        EXPECT_NEAR(dotProduct(n, stepOf(*s, step, 0, 4)) - dotProduct(m, stepOf(*s, step, 1, 4)), 0.0, 1e-12);
        EXPECT_GT(norm(stepOf(*s, step, 0, 0)), 1e-3);  // unrelated points move freely
    }
}

TEST(RelationRows, ShapeAndNormalMotion) {
    {
        std::unique_ptr<NurbsSurf> s(unitWeightBicubic(4));
        // Row 0 is P(0,0) - P(1,0) in x; 3 x 29 rows for 30 points leave only a common
        // translation, which the loop checks point by point.
        s->fixShape();
        EXPECT_EQ(s->linearConstraints.count, 3 * (6 * 5 - 1));
        EXPECT_EQ(denserows::coefficient(*s, 0, 0, 0, 0), 1.0);
        EXPECT_EQ(denserows::coefficient(*s, 0, 1, 0, 0), -1.0);
        const Vector step = denserows::nullSpaceStep(*s, 8);
        const Vector t = stepOf(*s, step, 0, 0);
        EXPECT_GT(norm(t), 1e-3);
        for (int j = 0; j < 5; ++j)
            for (int i = 0; i < 6; ++i) EXPECT_LT(dist(stepOf(*s, step, i, j), t), 1e-12);
        std::unique_ptr<NurbsSurf> small(makeRandomSurface({0, 0, 0, 1, 1, 1}, 2, {0, 0, 1, 1}, 1, 2));
        small->fixShape();
        EXPECT_EQ(small->linearConstraints.count, 15);  // 3 x 2 net
    }
    {
        std::unique_ptr<NurbsSurf> s(unitWeightBicubic(5));
        // The fixed point gets no normal-motion rows, leaving two rows for each of the other 29
        // points.
        s->fixControlPoint(2, 2);
        CSparseEquationList list;
        s->collectConstraintEquations(list);
        s->fixNormalMotion();
        EXPECT_EQ(s->linearConstraints.count, 2 * (6 * 5 - 1));
        Vector us, vs;
        // basisMaxima gives one parameter per control point in each direction, and each point's
        // step must be parallel to the normal there.
        s->uKnots->basisMaxima(us);
        s->vKnots->basisMaxima(vs);
        const Vector step = denserows::nullSpaceStep(*s, 9);
        for (int j = 0; j < 5; ++j)
            for (int i = 0; i < 6; ++i) {
                if (i == 2 && j == 2) continue;
                const Vector N = s->unitNormalAt(us[i], vs[j]);
                EXPECT_LT(norm(crossProduct(stepOf(*s, step, i, j), N)), 1e-12) << i << " " << j;
            }
        // The fixed point got no rows: it moves freely.
        EXPECT_GT(norm(crossProduct(stepOf(*s, step, 2, 2), s->unitNormalAt(us[2], vs[2]))), 1e-3);
    }
    {
        // On the plane z = 0 the rows have no z coefficient; the boundary version walks
        // the boundary once, a single row once.
        std::unique_ptr<NurbsSurf> s(makeRandomSurface({0, 0, 0, 1, 1, 1}, 2, {0, 0, 0, 1, 1, 1}, 2, 6, 1.0, 1.0));
        // Flattening all nine control points to z = 0 puts the surface in that plane, and the rows
        // then carry no z coefficient; the 3 x 3 net has 8 boundary points, so 16 rows.
        for (int k = 0; k < 9; ++k) {
            Vector P = s->cartesianControlPointValue(k % 3, k / 3);
            P[2] = 0.0;
            s->setCartesianControlPoint(k % 3, k / 3, P);
        }
        s->fixBoundaryNormalMotion();
        ASSERT_EQ(s->linearConstraints.count, 2 * 8);
        for (int r = 0; r < 16; ++r)
            for (int k = 0; k < 9; ++k) EXPECT_EQ(denserows::coefficient(*s, r, k % 3, k / 3, 2), 0.0);
        // A single row of three points (v degree 0) is all boundary, and each point is counted
        // once, giving 6 rows.
        std::unique_ptr<NurbsSurf> strip(makeRandomSurface({0, 0, 0, 1, 1, 1}, 2, {0, 1}, 0, 6, 1.0, 1.0));
        strip->fixBoundaryNormalMotion();
        EXPECT_EQ(strip->linearConstraints.count, 2 * 3);
    }
}

TEST(RelationRows, KnotContinuityKeepsTheThirdDerivativeJumpZero) {
    // A cubic curve whose knot 0.5 came in by insertion: no third-derivative jump there.
    std::unique_ptr<NurbsSurf> c(makeCurve({0, 0, 0, 0, 1, 1, 1, 1}, 3,
                                           {Vector(0, 0, 0), Vector(1, 2, 0.5), Vector(2, -1, 1), Vector(3, 0.5, 0)}));
    // After the two insertions the knots are 0 0 0 0 0.5 0.75 1 1 1 1, giving six control points,
    // with 0.5 at knot index 4 and 0.75 at index 5.
    c->insertKnot(0.5, 1, 0);
    c->insertKnot(0.75, 1, 0);
    // oneSidedDerivatives fills eight vectors; the jump is measured between entries 3 and 7, taken
    // here as the third derivative from either side.
    const auto jump = [&](NurbsSurf &curve, int knotIndex) {
        Vector sides[8];
        curve.oneSidedDerivatives(3, knotIndex, 0.0, 0, sides);
        return norm(vectorDifference(sides[7], sides[3]));
    };
    ASSERT_LT(jump(*c, 4), 1e-9);
    // The printed lines are compared verbatim, spelling included, so any change to the message
    // breaks this check; each fixed knot adds three rows, six in all.
    std::string out = captureStdout([&] { c->fixKnotContinuity(0, 100, 0, 0); });
    EXPECT_EQ(out, "fixing 0.5 the 1 -th intenal knot \nfixing 0.75 the 2 -th intenal knot \n");
    ASSERT_EQ(c->linearConstraints.count, 6);
    // Right minus left: -L0 = 48 at control point 0, R3 > 0 at control point 4.
    EXPECT_NEAR(denserows::coefficient(*c, 0, 0, 0, 0), 48.0, 1e-9);
    EXPECT_GT(denserows::coefficient(*c, 0, 4, 0, 0), 0.0);
    // Copies moved by a null-space step keep both jumps zero, while a direct move of control point
    // 2 makes the jump at 0.5 appear.
    for (unsigned seed = 1; seed <= 3; ++seed) {
        std::unique_ptr<NurbsSurf> moved(new NurbsSurf(*c));
        denserows::applyStep(*moved, denserows::nullSpaceStep(*c, seed));
        EXPECT_LT(jump(*moved, 4), 1e-9);
        EXPECT_LT(jump(*moved, 5), 1e-9);
    }
    std::unique_ptr<NurbsSurf> moved(new NurbsSurf(*c));
    moved->moveControlPointBy(2, 0, Vector(0.0, 0.3, 0.0));
    EXPECT_GT(jump(*moved, 4), 1e-3);

    // Only the range asked for; a quadratic gets nothing; a double knot is skipped with a line.
    std::unique_ptr<NurbsSurf> one(new NurbsSurf(*c));
    // Constraints are cleared first so the count shows only what the call with 2 and 3 adds: one
    // knot's three rows.
    one->deleteConstraints();
    captureStdout([&] { one->fixKnotContinuity(2, 3, 0, 0); });
    EXPECT_EQ(one->linearConstraints.count, 3);
    // The quadratic gets no rows and prints nothing.
    std::unique_ptr<NurbsSurf> q(makeCurve({0, 0, 0, 0.5, 1, 1, 1}, 2, {Vector(0, 0, 0), Vector(1, 1, 0), Vector(2, 0, 0), Vector(3, 1, 0)}));
    out = captureStdout([&] { q->fixKnotContinuity(0, 100, 0, 0); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(q->linearConstraints.count, 0);
    std::unique_ptr<NurbsSurf> doubled(new NurbsSurf(*c));
    doubled->deleteConstraints();
    // Inserting 0.5 once more gives it multiplicity 2, so it is skipped with a line and only 0.75
    // gets its three rows.
    doubled->insertKnot(0.5, 1, 0);
    out = captureStdout([&] { doubled->fixKnotContinuity(0, 100, 0, 0); });
    EXPECT_EQ(out, "skipping 0.5 the 1 -th intenal knot of multiplicity 2\nfixing 0.75 the 2 -th intenal knot \n");
    EXPECT_EQ(doubled->linearConstraints.count, 3);
    // Direction 1 only reports.
    std::unique_ptr<NurbsSurf> s(unitWeightBicubic(2));
    // In direction 1 the call prints its indices and adds no rows.
    out = captureStdout([&] { s->fixKnotContinuity(0, 3, 1, 1); });
    EXPECT_EQ(out.find("j0=0 j1=3 i=1\n v0="), 0u);
    EXPECT_EQ(s->linearConstraints.count, 0);
}

namespace {

// A bicubic with the triple u knot 0.5 (control columns 2, 3, 4 around it), weights random.
NurbsSurf *c0Surface(unsigned seed) {
    // Eleven u knots at degree 3 give 7 columns and six v knots at degree 2 give 3 rows, so 21
    // points, which the later loops index as k % 7, k / 7.
    return makeRandomSurface({0, 0, 0, 0, 0.5, 0.5, 0.5, 1, 1, 1, 1}, 3, {0, 0, 0, 1, 1, 1}, 2, seed);
}

}  // namespace

// fixAroundC0Knots removes the planted relation, makes the three points around the C0 knot
// collinear in each row and ties the middle one with a relation. Row 0, with all three points
// held, is left unchanged and the test looks for no relation there, so two remain.
TEST(C0KnotCollinearity, RowsBecomeCollinearAndTied) {
    std::unique_ptr<NurbsSurf> s(c0Surface(12));
    s->replaceConstraint(new CIJRelationConstraint(0, 0, 1, 0, 0, -1, -1, 0.0));  // someone else's: removed
    // Row 0 fully held, row 1 held at its outer points, row 2 free.
    s->fixControlPoint(2, 0);
    s->fixControlPoint(3, 0);
    s->fixControlPoint(4, 0);
    s->fixControlPoint(2, 1);
    s->fixControlPoint(4, 1);
    std::unique_ptr<NurbsSurf> before(new NurbsSurf(*s));
    const std::string out = captureStdout([&] { s->fixAroundC0Knots(); });
    EXPECT_EQ(out, "fixing around i=3\nnothing left to do, continuing. \n");
    ASSERT_EQ(countOfType(*s, ijRelationConstraint), 2);
    for (int j = 0; j < 3; ++j) {
        double wl = 0, wm = 0, wr = 0, w0 = 0;
        const Vector Pl = s->pointAndWeight(2, j, wl), Pm = s->pointAndWeight(3, j, wm), Pr = s->pointAndWeight(4, j, wr);
        before->pointAndWeight(3, j, w0);
        EXPECT_DOUBLE_EQ(wm, w0);  // weights kept
        if (j == 0) {
            for (int i = 2; i <= 4; ++i)
                EXPECT_EQ(s->cartesianControlPointValue(i, 0), before->cartesianControlPointValue(i, 0));
            continue;
        }
        // Collinearity is tested relative to the chord length, so the bound scales with the row's
        // size.
        EXPECT_LT(norm(crossProduct(vectorDifference(Pm, Pl), vectorDifference(Pr, Pl))), 1e-9 * norm(vectorDifference(Pr, Pl)));
        if (j == 1) {
            EXPECT_LT(dist(Pl, before->cartesianControlPointValue(2, 1)), 1e-12);
            EXPECT_LT(dist(Pr, before->cartesianControlPointValue(4, 1)), 1e-12);
        }
        // The relation constraint of the row holds the middle point's relative position.
        const CIJRelationConstraint *rel = nullptr;
        for (int k = 0; k < s->constraints.count; ++k)
            if (s->constraints.items[k]->type == ijRelationConstraint) {
                const auto *r = static_cast<const CIJRelationConstraint *>(s->constraints.items[k]);
                if (r->j0 == j) rel = r;
            }
        ASSERT_NE(rel, nullptr);
        EXPECT_EQ(rel->i0, 3);
        EXPECT_EQ(rel->i1, 2);
        EXPECT_EQ(rel->i2, 4);
        EXPECT_EQ(rel->threePoint, 1);
        // The ratio is the middle point's projection parameter on the chord from Pl to Pr; a
        // middle point at the chord's midpoint would give 0.5.
        EXPECT_NEAR(rel->ratio, dotProduct(vectorDifference(Pm, Pl), vectorDifference(Pr, Pl)) /
                                    squaredNorm(vectorDifference(Pr, Pl)),
                    1e-9);
    }
    // Already collinear rows stay; a surface without a C0 knot only loses its relations.
    std::unique_ptr<NurbsSurf> again(new NurbsSurf(*s));
    for (int k = 0; k < s->constraints.count; ++k)
        if (s->constraints.items[k]->type == singleCpConstraint) {
            const auto *c = static_cast<const CIJSingleConstraint *>(s->constraints.items[k]);
            again->fixControlPoint(c->i, c->j);
        }
    // again holds the same points as s, so running the fix on rows that are already collinear must
    // leave all 21 control points within 1e-12.
    captureStdout([&] { again->fixAroundC0Knots(); });
    for (int k = 0; k < 21; ++k)
        EXPECT_LT(dist(again->cartesianControlPointValue(k % 7, k / 7), s->cartesianControlPointValue(k % 7, k / 7)), 1e-12);
    // With no C0 knot nothing is printed, and the planted relation is still removed.
    std::unique_ptr<NurbsSurf> smooth(unitWeightBicubic(1));
    smooth->replaceConstraint(new CIJRelationConstraint(0, 0, 1, 0, 0, -1, -1, 0.0));
    EXPECT_EQ(captureStdout([&] { smooth->fixAroundC0Knots(); }), "");
    EXPECT_EQ(countOfType(*smooth, ijRelationConstraint), 0);
}
