// Builders that pin control points and weights before a fit, and the knot
// insertion and fixing between fitting passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "containers/messpunkt.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/single_constraint.h"
#include "nurbs_edit_support.h"
#include "nurbs_test_support.h"

using namespace nurbs_test;

namespace {

// Counts the constraints of type singleCpConstraint, and with kind >= 0 only those of that kind;
// the default -1 counts every single constraint whatever its kind, and constraints of other types
// are never counted.
int singleCount(const NurbsSurf &s, int kind = -1) {
    int n = 0;
    for (int k = 0; k < s.constraints.count; ++k)
        if (s.constraints.items[k]->getType() == singleCpConstraint &&
            (kind < 0 || static_cast<CIJSingleConstraint *>(s.constraints.items[k])->kind == kind))
            ++n;
    return n;
}

// (i, j) of the weight variable of every dense row, in row order.
std::vector<std::pair<int, int>> weightRows(const NurbsSurf &s) {
    // Each nonzero coefficient adds one pair, so each row is expected to hold a single 1.0 on a
    // weight: variables come four per control point with the weight fourth, and the point index v
    // / 4 runs fastest in i. Example: with 3 points in u, v = 19 is point 4, so i = 4 % 3 = 1 and
    // j = 4 / 3 = 1.
    std::vector<std::pair<int, int>> out;
    for (int r = 0; r < s.linearConstraints.count; ++r) {
        const Vector &a = *s.linearConstraints.items[r].coefficients;
        EXPECT_EQ(s.linearConstraints.items[r].kind, 0);
        for (int v = 0; v < a.n; ++v)
            if (a[v] != 0.0) {
                EXPECT_EQ(v % 4, 3);
                EXPECT_EQ(a[v], 1.0);
                out.push_back({v / 4 % s.nuCtrlPts(), v / 4 / s.nuCtrlPts()});
            }
    }
    return out;
}

typedef std::vector<std::pair<int, int>> IndexPairs;

}  // namespace

TEST(FixingBuilders, SinglePointsRowsAndBoundaries) {
    std::unique_ptr<NurbsSurf> s(makeRandomSurface({0, 0, 0, 0, 1, 1, 1, 1}, 3, {0, 0, 0, 1, 1, 1}, 2, 2));
    // Fixing the same point twice must still leave a single constraint.
    s->fixControlPoint(1, 1);
    s->fixControlPoint(1, 1);
    EXPECT_EQ(singleCount(*s), 1);

    // Points of the last equation collection are skipped by the line and plane builders.
    CSparseEquationList list;
    // Collecting marks (1, 1) as fixed, so the line and plane calls on it below add nothing and
    // the count stays at 1.
    s->collectConstraintEquations(list);
    ASSERT_TRUE(s->isControlPointFixed(1, 1));
    s->fixControlPointInLine(1, 1, Vector(1, 0, 0));
    s->fixControlPointInPlane(1, 1, Vector(0, 0, 1));
    EXPECT_EQ(singleCount(*s), 1);
    const Vector before = s->cartesianControlPointValue(2, 1);
    // (2, 1) was not in the collection: the line and the plane each add one constraint, bringing
    // the count to 3, and neither moves the point.
    s->fixControlPointInLine(2, 1, Vector(0, 1, 0));
    s->fixControlPointInPlane(2, 1, Vector(0, 0, 1));
    EXPECT_EQ(singleCount(*s), 3);
    EXPECT_EQ(s->cartesianControlPointValue(2, 1), before);

    // Both the constraints and the record of fixed points are cleared, so the row and column
    // builders start from nothing.
    s->constraints.deleteAll();
    s->fixedControlPoints.clear(false);
    // The net is 4 x 3 (degree 3 over eight u knots, degree 2 over six v knots): row j = 2 fixes
    // its 4 points, and column i = 0 then adds only 2, since (0, 2) is fixed already.
    s->fixControlPointRow(2);
    EXPECT_EQ(singleCount(*s), 4);
    s->fixControlPointColumn(0);
    EXPECT_EQ(singleCount(*s), 6);
    s->constraints.deleteAll();
    // The boundary of the 4 x 3 net is the 4 points of each of rows 0 and 2 plus the 2 ends of row
    // 1, each fixed once.
    s->fixBoundaryControlPoints();
    EXPECT_EQ(singleCount(*s, SingleFixType::fixed), 4 + 4 + 2);

    // A curve: both ends, each once.
    std::unique_ptr<NurbsSurf> c(makeCircle(1.0));
    c->constraints.deleteAll();
    // On a curve only the first and last control points are fixed, here indices 0 and 8, in that
    // order.
    c->fixBoundaryControlPoints();
    ASSERT_EQ(singleCount(*c), 2);
    EXPECT_EQ(static_cast<CIJSingleConstraint *>(c->constraints[0])->i, 0);
    EXPECT_EQ(static_cast<CIJSingleConstraint *>(c->constraints[1])->i, 8);
}

TEST(FixingBuilders, Weights) {
    const knots cyclic = edit_test::cyclicKnots(edit_test::kCyclicBreaks, edit_test::kCyclicPeriod, 3);
    const knots u4(3, 2, 0.0, 1.0, knots::ClampedEnd, knots::Uniform), v3(2, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    const knots u3(2, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform), v2(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    const knots u5(4, 2, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    // Each case builds a fresh surface from its knots (no v knots for the curve), calls one
    // builder and lists the expected weight rows in row order; those orders show rows added with i
    // in the outer loop and j in the inner one.
    struct Case {
        const char *what;
        const knots *u, *v;
        bool presetFixed;
        std::function<void(NurbsSurf &)> call;
        IndexPairs rows;
    } cases[] = {
        {"all weights of 3 x 2", &u3, &v2, false, [](NurbsSurf &s) { s.fixWeights(1, 1); },
         {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}},
        {"every second u", &u3, &v2, false, [](NurbsSurf &s) { s.fixWeights(2, 1); }, {{0, 0}, {0, 1}, {2, 0}, {2, 1}}},
        {"steps of 0 advance by 1", &u3, &v2, false, [](NurbsSurf &s) { s.fixWeights(0, -2); },
         {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}},
        {"second call adds nothing", &u3, &v2, false,
         [](NurbsSurf &s) {
             // Calling again with the same steps must not duplicate any row.
             s.fixWeights(1, 1);
             s.fixWeights(1, 1);
         },
         {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}},
        {"corners of a cyclic surface", &cyclic, &v2, false, [](NurbsSurf &s) { s.fixCornerWeights(); }, {{0, 0}}},
        {"corners of a curve", &u5, nullptr, false, [](NurbsSurf &s) { s.fixCornerWeights(); }, {{0, 0}, {4, 0}}},
        {"corners of 4 x 3", &u4, &v3, false, [](NurbsSurf &s) { s.fixCornerWeights(); }, {{0, 0}, {0, 2}, {3, 0}, {3, 2}}},
        {"corners of 4 x 3 once fixed", &u4, &v3, true, [](NurbsSurf &s) { s.fixCornerWeights(); },
         {{0, 0}, {0, 2}, {3, 0}, {3, 2}}},
    };
    for (const Case &c : cases) {
        NurbsSurf s(c.u, c.v);
        // presetFixed marks the weights as fixed before the call; the corner builder must still
        // add its four rows.
        s.weightsFixed = c.presetFixed;
        c.call(s);
        EXPECT_EQ(weightRows(s), c.rows) << c.what;
        if (std::string(c.what).find("corners of 4") == std::string::npos) {
            EXPECT_TRUE(s.weightsFixed) << c.what;
        }
        // deleteConstraints both clears the flag and drops every dense row, so the next case
        // starts clean.
        s.deleteConstraints();
        EXPECT_FALSE(s.weightsFixed);
        EXPECT_EQ(s.linearConstraints.count, 0);
    }

    // Weights of the points the last collection fixed.
    NurbsSurf s(&u4, &v3);
    // Only the weights of points fixed at the last collection get rows, and they come out as (0,
    // 2) then (2, 1), not in the order the points were fixed.
    s.constraints.deleteAll();
    s.fixControlPoint(2, 1);
    s.fixControlPoint(0, 2);
    CSparseEquationList list;
    s.collectConstraintEquations(list);
    s.fixWeightsOfFixedControlPoints();
    EXPECT_EQ(weightRows(s), (IndexPairs{{0, 2}, {2, 1}}));
}

TEST(FixingBuilders, ByResidual) {
    // 9 x 9 cubic net; the data cover [0, 1] x [0, 1] of the domain [0, 6]^2 only.
    const std::vector<double> k = {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 6, 6, 6};
    // The net has 9 x 9 = 81 control points, and the corner (8, 8) lies far from the data, which
    // sit in the first of six spans in each direction.
    std::unique_ptr<NurbsSurf> s(makeRandomSurface(k, 3, k, 3, 8, 1.0, 1.0));
    CMessPunktArray data;
    for (int a = 0; a <= 10; ++a)
        for (int b = 0; b <= 10; ++b) {
            const Vector uv(a / 10.0, b / 10.0);
            data.append(MessPunkt(s->evalPoint(uv[0], uv[1]), uv));
        }
    CMessPunktSubset points(data), none(data);
    points.selectAll();

    // With data on the surface only unsupported points get constraints, and only with
    // fixUnsupported; lifted data give the near corner a line or a plane, and with no data at all
    // every one of the 81 points is fixed.
    struct Case {
        const char *what;
        bool noData;
        double lift;
        bool inPlane, fixUnsupported;
        int nearKind, farKind;  // kinds at (0, 0) and (8, 8); -1: no constraint
        bool everyPointFixed;
    } cases[] = {
        {"data on the surface, fix the rest", false, 0.0, false, true, SingleFixType::fixed, SingleFixType::fixed, true},
        {"data on the surface", false, 0.0, false, false, -1, -1, false},
        {"lifted data: lines", false, 0.1, false, false, SingleFixType::inLine, -1, false},
        {"lifted data: planes, fix the rest", false, 0.1, true, true, SingleFixType::inPlane, SingleFixType::fixed, false},
        {"no data", true, 0.0, true, true, SingleFixType::fixed, SingleFixType::fixed, true},
    };
    for (const Case &c : cases) {
        // Each case sets the data height to the surface height plus lift: lift 0 puts every point
        // on the surface, 0.1 raises it along z.
        for (int p = 0; p < data.count; ++p)
            data.items[p].Point[2] = s->evalPoint(data.items[p].uv[0], data.items[p].uv[1])[2] + c.lift;
        s->constraints.deleteAll();
        // none shares the data but selects no point, which gives the no-data case.
        s->fixControlPointsByResidual(c.noData ? none : points, c.inPlane, c.fixUnsupported);
        int nearKind = -1, farKind = -1;
        for (int q = 0; q < s->constraints.count; ++q) {
            const CIJSingleConstraint *one = static_cast<const CIJSingleConstraint *>(s->constraints[q]);
            if (one->i == 0 && one->j == 0) nearKind = one->kind;
            if (one->i == 8 && one->j == 8) farKind = one->kind;
            // Line and plane constraints must carry the z direction, the axis along which the
            // lifted data deviate.
            if (one->kind != SingleFixType::fixed) {
                EXPECT_NEAR(one->direction[2], 1.0, 1e-12) << c.what;
            }
        }
        EXPECT_EQ(nearKind, c.nearKind) << c.what;
        EXPECT_EQ(farKind, c.farKind) << c.what;
        if (c.everyPointFixed) {
            EXPECT_EQ(singleCount(*s, SingleFixType::fixed), 81) << c.what;
        }
    }
}

TEST(FixUnsupported, KnotsWhereTheDataDeviate) {
    // Ten cubic spans in u, one in v; one point in the middle of every u span.
    const knots u(12, 3, 0.0, 10.0, knots::ClampedEnd, knots::Uniform), v(3, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    // dist2 of the single point in span g; spans 1 and 2 share the largest value, 9.
    const double deviation[10] = {5, 9, 9, 1, 2, 3, 4, 6, 7, 8};
    // The cases require dist2 to be compared with tol squared: 3.5^2 = 12.25 exceeds every
    // deviation, 2.9^2 = 8.41 leaves spans 1 and 2, and 2.2^2 = 4.84 leaves spans 0, 1, 2, 7, 8
    // and 9. Of the tied spans 1 and 2 only span 1 gets a knot at its middle, with tol 0.5 only
    // the seven worst spans do, and with insertV the single v span gets one knot.
    struct Case {
        const char *what;
        double tol;
        bool insertU, insertV;
        int skipSpan;
        std::set<double> middles;
        int vKnots;
    } cases[] = {
        {"within tolerance", 3.5, true, true, -1, {}, 0},
        {"seven worst, equal maxima keep the lower span", 0.5, true, false, -1, {1.5, 9.5, 8.5, 7.5, 0.5, 6.5, 5.5}, 0},
        {"a span without points is no candidate", 0.5, true, false, 1, {2.5, 9.5, 8.5, 7.5, 0.5, 6.5, 5.5}, 0},
        {"above the tolerance in a few spans", 2.2, true, false, -1, {0.5, 1.5, 7.5, 8.5, 9.5}, 0},
        {"both directions", 2.9, true, true, -1, {1.5}, 1},
    };
    for (const Case &c : cases) {
        NurbsSurf s(&u, &v);
        CMessPunktArray data;
        for (int g = 0; g < 10; ++g) {
            // skipSpan leaves one span without a point; with span 1 empty the tie is gone and span
            // 2 gets the knot instead.
            if (g == c.skipSpan) continue;
            MessPunkt p(Vector(3), Vector(g + 0.5, 0.5));
            p.dist2 = deviation[g];
            data.append(p);
        }
        CMessPunktSubset points(data);
        points.selectAll();
        Vector before;
        s.uKnots->breakpoints(before, 1);
        const bool inserted = NurbsSurf::fixUnsupportedControlPoints(&s, points, c.tol, false, c.insertU, c.insertV);
        EXPECT_EQ(inserted, !c.middles.empty()) << c.what;
        Vector after;
        s.uKnots->breakpoints(after, 1);
        std::set<double> added;
        // A breakpoint counts as added when it is absent from the breakpoints taken before the
        // call.
        for (int k = 0; k < after.n; ++k)
            if (std::find(before.data, before.data + before.n, after[k]) == before.data + before.n) added.insert(after[k]);
        EXPECT_EQ(added, c.middles) << c.what;
        // uKnots->n grows by one per inserted knot from 12, and vKnots->n likewise from 3.
        EXPECT_EQ(s.uKnots->n, 12 + int(c.middles.size())) << c.what;
        EXPECT_EQ(s.vKnots->n, 3 + c.vKnots) << c.what;
    }
}

TEST(FixUnsupported, FixingMode) {
    const std::vector<double> k = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};
    // A 5 x 5 cubic net (nine knots, degree 3) with no constraints before the runs.
    std::unique_ptr<NurbsSurf> s(makeRandomSurface(k, 3, k, 3, 12));
    s->constraints.deleteAll();
    // Data near the lower half in v only (below the Greville abscissa midway to control row 2).
    CMessPunktArray data;
    for (int a = 0; a <= 20; ++a)
        for (int b = 0; b <= 6; ++b) {
            // The data cover u in [0, 1] and v in [0, 0.3] at steps of 0.05.
            MessPunkt p(Vector(3), Vector(a / 20.0, b / 20.0));
            p.dist2 = (a == 20 && b == 0) ? 1.0 : 1e-6;  // one far point at the corner (4, 0)
            data.append(p);
        }
    CMessPunktSubset points(data);
    points.selectAll();
    // A second run on the already constrained surface must print and keep the same 24, so fixing
    // the same points again adds nothing.
    for (int run = 0; run < 2; ++run) {
        testing::internal::CaptureStdout();
        EXPECT_TRUE(NurbsSurf::fixUnsupportedControlPoints(s.get(), points, 0.01, true, true, true));
        const std::string printed = testing::internal::GetCapturedStdout();
        // Rows j = 0, 1 hold data; j = 2..4 have none.  The corner cell's worst 2 % are
        // its single far point only when the cell has more than 50 points, so (4, 0)
        // stays free.
        EXPECT_EQ(printed, "fixCount=24 out of 25\n");
        EXPECT_EQ(s->constraints.count, 24);
    }
    for (int q = 0; q < s->constraints.count; ++q) {
        const CIJSingleConstraint *one = static_cast<const CIJSingleConstraint *>(s->constraints[q]);
        EXPECT_FALSE(one->i == 4 && one->j == 0);
        EXPECT_EQ(one->kind, SingleFixType::fixed);
    }
}

TEST(FixingBuilders, SingleConstraintsFollowKnotInsertion) {
    // A 7 x 3 net: degree 3 over eleven u knots, degree 2 over six v knots.
    std::unique_ptr<NurbsSurf> s(makeRandomSurface({0, 0, 0, 0, 1, 2, 3, 4, 4, 4, 4}, 3, {0, 0, 0, 1, 1, 1}, 2, 7));
    s->constraints.deleteAll();
    for (int i : {2, 3, 6}) s->fixControlPoint(i, 1);
    // An in-plane constraint at (4, 2) must follow the knot insertion like the fixed ones.
    s->replaceConstraint(new CIJSingleConstraint(s.get(), 4, 2, Vector(3), Vector(1, 0, 0), SingleFixType::inPlane));
    const Vector kept = s->cartesianControlPointValue(2, 1), last = s->cartesianControlPointValue(6, 1);
    // Two copies of 2.5 go into span 5: indices above 5 - 3 move up by 2.
    ASSERT_EQ(s->insertKnot(2.5, 2, 0), 2);
    std::vector<std::pair<int, int>> at;
    for (int k = 0; k < s->constraints.count; ++k) {
        const CIJSingleConstraint *one = static_cast<const CIJSingleConstraint *>(s->constraints[k]);
        at.push_back({one->i, one->j});
    }
    // (2, 1) stays, (3, 1) and (6, 1) move to 5 and 8, (4, 2) moves to (6, 2), and the constraint
    // order is unchanged.
    EXPECT_EQ(at, (std::vector<std::pair<int, int>>{{2, 1}, {5, 1}, {8, 1}, {6, 2}}));
    // The control point left at its index and the last one, moved from 6 to 8, keep their values.
    EXPECT_EQ(s->cartesianControlPointValue(2, 1), kept);
    EXPECT_EQ(s->cartesianControlPointValue(8, 1), last);
    // In v the v indices follow, against the v degree.
    ASSERT_EQ(s->insertKnot(0.5, 1, 1), 1);
    EXPECT_EQ(static_cast<CIJSingleConstraint *>(s->constraints[0])->j, 2);  // span 2: 1 > 2 - 2
    // The in-plane constraint at j = 2 also moves up, to 3.
    EXPECT_EQ(static_cast<CIJSingleConstraint *>(s->constraints[3])->j, 3);
}
