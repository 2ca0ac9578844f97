// Equations of the constraints and their elimination into reduced variables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "nurbs/boundary_constraint.h"
#include "nurbs/knot_continuity_constraint.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/region_constraint.h"
#include "nurbs/relation_constraint.h"
#include "nurbs/single_constraint.h"
#include "nurbs_edit_support.h"
#include "nurbs_test_support.h"

using namespace nurbs_test;

namespace {

// A bicubic-by-quadratic 5 x 4 net, or the random rational surface of a seed.
NurbsSurf *net5x4(unsigned seed = 11) {
    // u has 9 knots of degree 3, giving 5 control points. v has 7 knots of degree 2, giving 4
    // control points. 20 points with 4 homogeneous coordinates each give the N = 80 variables used
    // below.
    return makeRandomSurface({0, 0, 0, 0, 0.4, 1, 1, 1, 1}, 3, {0, 0, 0, 0.5, 1, 1, 1}, 2, seed);
}

void clearConstraints(NurbsSurf &s) { s.constraints.deleteAll(); }

std::set<int> asSet(const ZQ::Array<int> &a) { return std::set<int>(a.items, a.items + a.count); }

// Variable indices of the coordinates of the given control points.
std::set<int> coordinatesOf(const NurbsSurf &s, std::initializer_list<std::pair<int, int>> points) {
    std::set<int> out;
    for (const auto &p : points)
        for (int c = 0; c < 3; ++c) out.insert(s.variableIndex(p.first, p.second, c));
    return out;
}

// constraintElimination prints some outcomes, such as a loss of rank, and the tests compare the
// captured text.
std::string elimination(NurbsSurf &s) {
    testing::internal::CaptureStdout();
    s.constraintElimination();
    return testing::internal::GetCapturedStdout();
}

// Largest |a.step| over the equations, each in homogeneous form.
double largestResidual(const CSparseEquationList &list, const Vector &step) {
    double worst = 0.0;
    for (int e = 0; e < list.count; ++e) {
        double r = 0.0;
        for (int k = 0; k < list.items[e].cellCount(); ++k) r += list.items[e].cellValue(k) * step[list.items[e].cellIndex(k)];
        worst = std::max(worst, std::fabs(r));
    }
    return worst;
}

}  // namespace

TEST(ConstraintEquations, EquationRecords) {
    CSparseLinearEquation empty;
    EXPECT_EQ(empty.cellCount(), 0);
    EXPECT_EQ(empty.kind, 2);

    // The list copies its records, cells included, also when it grows.
    CSparseEquationList list;
    // The last equation has a coefficient of 0.0, which stores no cell, so item 12 ends up with
    // cellCount 0. A coefficient looked up at an index with no cell reads 0.
    for (int e = 0; e < 12; ++e) appendSingleCellEquation(list, e, e + 1.0);
    appendSingleCellEquation(list, 3, 0.0);
    ASSERT_EQ(list.count, 13);
    for (int e = 0; e < 12; ++e) {
        ASSERT_EQ(list.items[e].cellCount(), 1);
        EXPECT_EQ(list.items[e].coefficient(e), e + 1.0);
        EXPECT_EQ(list.items[e].coefficient(e + 1), 0.0);
    }
    EXPECT_EQ(list.items[12].cellCount(), 0);

    // Dense rows belong to the surface.
    std::unique_ptr<NurbsSurf> s(net5x4());
    Vector row(80);
    row[7] = 2.0;
    // addLinearConstraint returns the running count of dense rows, 1 and then 2.
    EXPECT_EQ(s->addLinearConstraint(row, 0.5), 1);
    row[7] = 3.0;
    EXPECT_EQ(s->addLinearConstraint(row, 0.0), 2);
    EXPECT_EQ((*s->linearConstraints.items[0].coefficients)[7], 2.0);
    EXPECT_EQ(s->linearConstraints.items[0].rhs, 0.5);
    EXPECT_EQ(s->linearConstraints.items[1].kind, 0);

    // Helpers: homogeneous points, projections, curves in the xy plane.
    EXPECT_EQ(homogeneousPoint(Vector(1, 2, 3), 2.0), Vector(std::vector<double>{2, 4, 6, 2}.data(), 4));
    Vector v(3, 4, 5);
    // The direction need not have unit length: projecting (3, 4, 5) onto (0, 2, 0) gives (0, 4,
    // 0).
    vectorProjectionOnto(v, Vector(0, 2, 0));
    EXPECT_EQ(v, Vector(0, 4, 0));
    std::unique_ptr<NurbsSurf> flat(makeCurve({0, 0, 1, 1}, 1, {Vector(0, 0, 0), Vector(1, 1, 0)}));
    EXPECT_TRUE(isCurveInXYPlane(flat.get()));
    // A z of 1e-10 is enough to fail the test, so the plane check uses no tolerance.
    flat->setControlPoint(1, 0, Vector(1, 1, 1e-10));
    EXPECT_FALSE(isCurveInXYPlane(flat.get()));
    EXPECT_FALSE(isCurveInXYPlane(s.get()));
    EXPECT_FALSE(isCurveInXYPlane(nullptr));
}

TEST(ConstraintEquations, PointBuildersAndOrder) {
    std::unique_ptr<NurbsSurf> s(net5x4());
    clearConstraints(*s);
    CSparseEquationList list;

    // C1Fix on uvEast fixes columns 4 and 3: 24 single-cell equations, exactly their coordinates.
    s->replaceConstraint(new CBoundaryConstraint(uvEast, FixType::C1Fix, Vector(3), Vector(3)));
    // uvEast C1Fix covers 2 columns × 4 rows × 3 coordinates = 24 equations, one per coordinate
    // with coefficient 1.
    s->collectConstraintEquations(list);
    ASSERT_EQ(list.count, 24);
    std::set<int> cells;
    for (int e = 0; e < list.count; ++e) {
        ASSERT_EQ(list.items[e].cellCount(), 1);
        EXPECT_EQ(list.items[e].cellValue(0), 1.0);
        EXPECT_EQ(list.items[e].kind, 0);
        cells.insert(list.items[e].cellIndex(0));
    }
    std::set<int> columns;
    for (int j = 0; j < 4; ++j) {
        const std::set<int> c = coordinatesOf(*s, {{3, j}, {4, j}});
        columns.insert(c.begin(), c.end());
    }
    EXPECT_EQ(cells, columns);
    elimination(*s);
    EXPECT_EQ(asSet(s->fixedVariables), columns);
    EXPECT_EQ(s->eliminationMatrix->rows, 0);
    // All 24 variables become fixed and Z has no rows, which leaves 80 − 24 = 56 reduced
    // variables.
    EXPECT_EQ(s->numReducedVariables(), 80 - 24);

    // C2Fix on uvSouth, then inPlane on uvWest: (0,0), (0,1), (0,2) are fixed first.
    clearConstraints(*s);
    s->replaceConstraint(new CBoundaryConstraint(uvSouth, FixType::C2Fix, Vector(3), Vector(3)));
    s->replaceConstraint(new CBoundaryConstraint(uvWest, FixType::inPlane, Vector(3), Vector(0.6, 0, 0.8)));
    s->collectConstraintEquations(list);
    // uvSouth C2Fix covers the rows j = 0 to 2: 15 points × 3 = 45 equations. Points (0, 0) to (0,
    // 2) of the west side are already fixed, so inPlane adds only one equation, for (0, 3).
    ASSERT_EQ(list.count, 45 + 1);
    const CSparseLinearEquation &inPlane = list.items[45];
    EXPECT_EQ(inPlane.cellCount(), 2);
    // The normal (0.6, 0, 0.8) has no y part, so the equation has cells on x and z only.
    EXPECT_EQ(inPlane.coefficient(s->variableIndex(0, 3, 0)), 0.6);
    EXPECT_EQ(inPlane.coefficient(s->variableIndex(0, 3, 2)), 0.8);
    EXPECT_EQ(s->fixedControlPoints.count, 15);

    // In the other order both appear; a point fixed twice gets three equations.
    clearConstraints(*s);
    s->replaceConstraint(new CBoundaryConstraint(uvWest, FixType::inPlane, Vector(3), Vector(0, 0, 1)));
    s->replaceConstraint(new CBoundaryConstraint(uvSouth, FixType::C0Fix, Vector(3), Vector(3)));
    s->replaceConstraint(new CIJSingleConstraint(s.get(), 2, 0, Vector(3), Vector(3), SingleFixType::fixed));
    s->collectConstraintEquations(list);
    // The 4 inPlane equations of column 0 are kept even though (0, 0) is fixed afterwards. The 15
    // are the five south points, and the single fix at (2, 0) adds nothing more.
    EXPECT_EQ(list.count, 4 + 15);

    // inLine along an axis: two equations spanning the plane across it.
    CSparseEquationList line;
    addInLineEquations(s.get(), 1, 1, Vector(0, 0, 2), line);
    ASSERT_EQ(line.count, 2);
    for (int e = 0; e < 2; ++e) EXPECT_EQ(line.items[e].coefficient(s->variableIndex(1, 1, 2)), 0.0);
    const double a = line.items[0].coefficient(s->variableIndex(1, 1, 0)), b = line.items[0].coefficient(s->variableIndex(1, 1, 1));
    const double c = line.items[1].coefficient(s->variableIndex(1, 1, 0)), d = line.items[1].coefficient(s->variableIndex(1, 1, 1));
    // The two rows carry no z cell, and an xy determinant of magnitude 1 means they are
    // independent across the direction (0, 0, 2).
    EXPECT_NEAR(std::fabs(a * d - b * c), 1.0, 1e-12);

    // Relation builders: a ratio of 0 leaves the P2 cells out.
    CSparseEquationList relation;
    addPointOnSegmentEquations(s.get(), 1, 1, 0, 1, 2, 1, 0.0, relation);
    // With ratio 0, the point at (0, 1) enters with −1 and the one at (2, 1) has no cells, so each
    // of the 3 equations has 2 cells.
    ASSERT_EQ(relation.count, 3);
    EXPECT_EQ(relation.items[0].cellCount(), 2);
    EXPECT_EQ(relation.items[0].coefficient(s->variableIndex(0, 1, 0)), -1.0);

    // Symmetry with n = z: x and y steps equal the inner neighbour's, z step 0.
    CSparseEquationList symmetry;
    addSymmetryEquations(s.get(), 0, 0, 0, 1, Vector(0, 0, 1), symmetry);
    ASSERT_EQ(symmetry.count, 3);
    EXPECT_EQ(symmetry.items[0].cellCount(), 2);
    // The x and y equations tie (0, 0) to its neighbour (0, 1) with two cells each. The z equation
    // holds only a −1 on (0, 0).
    EXPECT_EQ(symmetry.items[2].cellCount(), 1);
    EXPECT_EQ(symmetry.items[2].coefficient(s->variableIndex(0, 0, 2)), -1.0);

    // Weights: the corners of a 5 x 4 net, every weight of fixAllWeights.
    CSparseEquationList weights;
    // On a 5 × 4 net the corner weights give 4 equations, and the last is the weight (c = 3) of
    // (4, 3).
    CFixWeightsConstraint(weightsConstraint, fixCornerWeights).addEquations(weights, s.get(), 5, 4);
    ASSERT_EQ(weights.count, 4);
    EXPECT_EQ(weights.items[3].cellIndex(0), s->variableIndex(4, 3, 3));
    // On a 1 × 1 net all four corners are one point, so only one equation is added.
    CFixWeightsConstraint(weightsConstraint, fixCornerWeights).addEquations(weights, s.get(), 1, 1);
    EXPECT_EQ(weights.count, 5);
}

TEST(ConstraintElimination, Cases) {
    std::unique_ptr<NurbsSurf> s(net5x4());
    // 5 × 4 points × 4 coordinates. Each case lists fixed, free, the rows and columns of Z;
    // coupled is the rest.
    const int N = 80;
    struct Case {
        const char *what;
        std::function<void(NurbsSurf &)> setUp;
        const char *printed;
        int fixed, free, zRows, zCols;
    } cases[] = {
        {"no constraints", [](NurbsSurf &) {}, "", 0, N, 0, 0},
        {"weights", [](NurbsSurf &t) { t.replaceConstraint(new CFixWeightsConstraint()); }, "", 20, 60, 0, 0},
        {"one fixed point",
         [](NurbsSurf &t) { t.replaceConstraint(new CIJSingleConstraint(&t, 1, 2, Vector(3), Vector(3), SingleFixType::fixed)); },
         "", 3, N - 3, 0, 0},
        {"fixed twice",
         [](NurbsSurf &t) {
             t.replaceConstraint(new CIJSingleConstraint(&t, 1, 3, Vector(3), Vector(3), SingleFixType::fixed));
             t.replaceConstraint(new CBoundaryConstraint(uvNorth, FixType::C0Fix, Vector(3), Vector(3)));
         },
         "", 15, N - 15, 0, 0},
        {"relation twice, swapped",
         [](NurbsSurf &t) {
             t.replaceConstraint(new CIJRelationConstraint(1, 1, 2, 1, 0, -1, -1, 0.0));
             t.replaceConstraint(new CIJRelationConstraint(2, 1, 1, 1, 0, -1, -1, 0.0));
         },
         "loss of rank 3 columns from 6 columns \n", 0, N - 6, 6, 3},
        {"region after others",
         [](NurbsSurf &t) {
             t.replaceConstraint(new CIJSingleConstraint(&t, 0, 0, Vector(3), Vector(0, 0, 1), SingleFixType::inPlane));
             t.replaceConstraint(new CIJRegionConstraint(1, 3, 1, 2));
         },
         "", 3 * 14, N - 42, 0, 0},
        {"line and plane through one point: full rank, Z empty, three coupled",
         [](NurbsSurf &t) {
             t.replaceConstraint(new CIJSingleConstraint(&t, 2, 2, Vector(3), Vector(1, 2, 2), SingleFixType::inLine));
             t.replaceConstraint(new CIJSingleConstraint(&t, 2, 2, Vector(3), Vector(1, 2, 2), SingleFixType::inPlane));
         },
         "", 0, N - 3, 0, 0},
    };
    for (const Case &c : cases) {
        clearConstraints(*s);
        s->freeConstraintElimination();
        c.setUp(*s);
        EXPECT_EQ(elimination(*s), c.printed) << c.what;
        EXPECT_EQ(s->fixedVariables.count, c.fixed) << c.what;
        EXPECT_EQ(s->freeVariables.count, c.free) << c.what;
        EXPECT_EQ(s->eliminationMatrix->rows, c.zRows) << c.what;
        EXPECT_EQ(s->eliminationMatrix->cols, c.zCols) << c.what;
        EXPECT_EQ(s->coupledVariables.count, N - c.fixed - c.free) << c.what;
        EXPECT_EQ(s->numReducedVariables(), c.free + c.zCols) << c.what;
        for (int v = 0; v < N; ++v) {
            // variableKinds has to read 1 for free variables, 2 for coupled ones and 0 for the
            // rest.
            const int expected = asSet(s->freeVariables).count(v) ? 1 : asSet(s->coupledVariables).count(v) ? 2 : 0;
            ASSERT_EQ(s->variableKinds.items[v], expected) << c.what << " variable " << v;
        }
        // Orthonormal columns.
        const CMatrix &Z = *s->eliminationMatrix;
        // With zero columns the loop checks nothing. Otherwise Zᵀ Z must be the identity to within
        // 1e-12.
        for (int a = 0; a < Z.cols; ++a)
            for (int b = 0; b < Z.cols; ++b) {
                double dot = 0.0;
                for (int r = 0; r < Z.rows; ++r) dot += Z.at(r, a) * Z.at(r, b);
                EXPECT_NEAR(dot, a == b ? 1.0 : 0.0, 1e-12) << c.what;
            }
    }

    // The last case: the coupled variables without rows of Z do not move.
    Vector ones(s->numReducedVariables());
    ones.fill(1.0);
    const Vector step = s->expandReducedStep(ones);
    for (int k = 0; k < s->coupledVariables.count; ++k) EXPECT_EQ(step[s->coupledVariables.items[k]], 0.0);
    EXPECT_EQ(step[s->variableIndex(1, 1, 0)], 1.0);

    // The cache: computed once, kept until freed.
    CMatrix *Z = s->constraintElimination();
    // A second call returns the same pointer instead of recomputing. After
    // freeConstraintElimination the matrix is null and no reduced variables remain.
    EXPECT_EQ(s->constraintElimination(), Z);
    s->freeConstraintElimination();
    EXPECT_EQ(s->eliminationMatrix, nullptr);
    EXPECT_EQ(s->numReducedVariables(), 0);

    // A single cell on v together with v - w/2 - x/2 = 0: v leaves the coupled
    // variables after the factorisation, w and x move by equal and opposite steps.
    clearConstraints(*s);
    // v = w/2 + x/2 from the relation, together with inPlane normal (1, 0, 0) fixing the step of
    // v, leaves w and x coupled in Z.
    s->replaceConstraint(new CIJRelationConstraint(1, 1, 2, 1, 1, 3, 1, 0.5));
    s->replaceConstraint(new CIJSingleConstraint(s.get(), 1, 1, Vector(3), Vector(1, 0, 0), SingleFixType::inPlane));
    elimination(*s);
    const int v = s->variableIndex(1, 1, 0), w = s->variableIndex(2, 1, 0), x = s->variableIndex(3, 1, 0);
    EXPECT_TRUE(asSet(s->fixedVariables).count(v));
    const ZQ::Array<int> &coupled = s->coupledVariables;
    const int rw = int(std::find(coupled.items, coupled.items + coupled.count, w) - coupled.items);
    const int rx = int(std::find(coupled.items, coupled.items + coupled.count, x) - coupled.items);
    // rx must be a real row of Z; rw is used as it is found.
    ASSERT_LT(rx, coupled.count);
    for (int q = 0; q < s->eliminationMatrix->cols; ++q)
        EXPECT_NEAR(s->eliminationMatrix->at(rw, q), -s->eliminationMatrix->at(rx, q), 1e-15);
}

TEST(ConstraintElimination, ReducedStepsSatisfyEveryEquation) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::unique_ptr<NurbsSurf> s(
            makeRandomSurface({0, 0, 0, 0, 0.3, 0.6, 1, 1, 1, 1}, 3, {0, 0, 0, 0.25, 0.5, 1, 1, 1}, 2, seed));
        const int nu = s->nuCtrlPts(), nv = s->nvCtrlPts();
        std::mt19937 gen(seed);
        std::uniform_int_distribution<int> pick(0, 7);
        auto someI = [&] { return int(gen() % nu); };
        auto someJ = [&] { return int(gen() % nv); };
        for (int k = 0; k < 6; ++k) {
            switch (pick(gen)) {
            case 0:
                s->replaceConstraint(new CBoundaryConstraint(1 + int(gen() % 4), int(gen() % 2) ? FixType::C1Fix : FixType::inPlane,
                                                             Vector(3), Vector(0.36, 0.48, 0.8)));
                break;
            case 1:
                s->replaceConstraint(new CBoundaryConstraint(1 + int(gen() % 4), FixType::symmetry, Vector(3),
                                                             Vector(0, 0.6, 0.8)));
                break;
            case 2:
                s->replaceConstraint(new CIJRelationConstraint(someI(), someJ(), someI(), someJ(), 1, someI(), someJ(), 0.3));
                break;
            case 3:
                s->replaceConstraint(new CIJRelationConstraint(someI(), someJ(), someI(), someJ(), 0, -1, -1, 0.0));
                break;
            case 4:
                s->replaceConstraint(new CIJSingleConstraint(s.get(), someI(), someJ(), Vector(0.1, 0.2, 0.3),
                                                             Vector(1, 2, 2), int(gen() % 3)));
                break;
            case 5:
                s->replaceConstraint(new CRemoveKnotsConstraint(4, 5, 0, nv - 1, true, false));
                break;
            case 6:
                s->replaceConstraint(new CAllNormalsConstraint());
                break;
            default:
                s->replaceConstraint(new CIJRegionConstraint(1, nu - 2, 0, nv - 2));
                break;
            }
        }
        // Odd seeds fix every weight and even seeds only the corners.
        s->replaceConstraint(new CFixWeightsConstraint(weightsConstraint, seed % 2 ? fixAllWeights : fixCornerWeights));
        testing::internal::CaptureStdout();
        s->constraintElimination();
        // The captured text is dropped, since rank messages may appear with random constraints.
        testing::internal::GetCapturedStdout();
        CSparseEquationList list;
        s->collectConstraintEquations(list);
        std::uniform_real_distribution<double> value(-1.0, 1.0);
        for (int trial = 0; trial < 5; ++trial) {
            Vector y(s->numReducedVariables());
            for (int k = 0; k < y.n; ++k) y[k] = value(gen);
            const Vector step = s->expandReducedStep(y);
            ASSERT_EQ(step.n, 4 * nu * nv);
            // Every equation collected after the elimination must hold for any reduced step, and
            // fixed variables must not move at all.
            EXPECT_LT(largestResidual(list, step), 1e-12) << "seed " << seed;
            for (int k = 0; k < s->fixedVariables.count; ++k) EXPECT_EQ(step[s->fixedVariables.items[k]], 0.0);
        }
    }
}

TEST(FitVariables, NumberingAndSteps) {
    // 3 x 2 net: 24 variables; 13 = (0, 1, 1).
    std::unique_ptr<NurbsSurf> s(makeRandomSurface({0, 0, 0, 1, 1, 1}, 2, {0, 0, 1, 1}, 1, 3));
    int i = -1, j = -1, c = -1;
    s->decodeVariableIndex(13, i, j, c);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(j, 1);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(s->variableIndex(0, 1, 1), 13);

    // A cyclic cubic u with n = 9 has 7 control points: variable 28 is (0, 1, 0).
    const knots cyclic = edit_test::cyclicKnots(edit_test::kCyclicBreaks, edit_test::kCyclicPeriod, 3);
    const knots v(2, 2, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf tube(&cyclic, &v);
    // The cyclic u has n = 9 but only 7 control points, so (0, 1, 0) is at 4·(1·7 + 0) + 0 = 28.
    ASSERT_EQ(tube.uKnots->n, 9);
    ASSERT_EQ(tube.nuCtrlPts(), 7);
    tube.decodeVariableIndex(28, i, j, c);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(j, 1);
    EXPECT_EQ(c, 0);

    // Without constraints the reduced step is the full step.
    s->constraints.deleteAll();
    s->constraintElimination();
    Vector y(24);
    for (int k = 0; k < 24; ++k) y[k] = k + 0.5;
    // With no constraints, expandReducedStep returns its input unchanged.
    EXPECT_EQ(s->expandReducedStep(y), y);

    // isNearBoundary on a 6 x 6 net: only the four inner points are away from it.
    std::unique_ptr<NurbsSurf> six(makeRandomSurface({0, 0, 0, 0, 1, 2, 3, 3, 3, 3}, 3, {0, 0, 0, 0, 1, 2, 3, 3, 3, 3}, 3, 5));
    int away = 0, corners = 0;
    for (int a = 0; a < 6; ++a)
        for (int b = 0; b < 6; ++b) {
            // With distance 1, only the points with a and b both in 2..3 are away from the border.
            // With distance 0, only the border itself counts.
            away += six->isNearBoundary(a, b, 1) ? 0 : 1;
            corners += six->isCornerControlPoint(a, b) ? 1 : 0;
            EXPECT_EQ(six->isNearBoundary(a, b, 0), a == 0 || a == 5 || b == 0 || b == 5);
            EXPECT_FALSE(six->isNearBoundary(a, b, 2));
        }
    EXPECT_EQ(away, 4);
    EXPECT_EQ(corners, 4);
}

TEST(FitVariables, ApplyAndAddSteps) {
    // A bilinear 2 × 2 net, with point k at (k % 2, k / 2).
    std::unique_ptr<NurbsSurf> s(makeRandomSurface({0, 0, 1, 1}, 1, {0, 0, 1, 1}, 1, 9));
    Vector base[4];
    for (int k = 0; k < 4; ++k) {
        double w = 1.0;
        // base holds the cartesian point with its weight in entry 3, not multiplied by the weight.
        base[k] = homogeneousPoint(s->pointAndWeight(k % 2, k / 2, w), 1.0);
        base[k][3] = w;
    }
    Vector step(16);
    struct Case {
        const char *what;
        bool limit;
        double factor, scale, coordinateStep, weightStep, moved, weight;
    } cases[] = {
        {"plain", false, 0.0, 1.0, 0.25, 0.5, 0.25, base[0][3] - 0.5},
        {"weight floor", false, 0.0, 1.0, 0.0, 100.0, 0.0, 1e-4},
        {"limited large", true, 5.0, 0.2, 10.0, 0.0, 10.0 / std::sqrt(101.0), base[0][3]},
        {"limited small", true, 5.0, 0.2, 0.01, 0.0, 0.01 / std::sqrt(1.0 + 1e-4), base[0][3]},
    };
    for (const Case &c : cases) {
        s->limitFitStep = c.limit;
        s->fitStepLimitFactor = c.factor;
        step.fill(0.0);
        step[0] = c.coordinateStep;
        step[3] = c.weightStep;
        s->applyFitStep(base, step, 1.0, c.scale);
        double w = 0.0;
        const Vector P = s->pointAndWeight(0, 0, w);
        EXPECT_NEAR(base[0][0] - P[0], c.moved, 1e-12) << c.what;
        EXPECT_NEAR(P[1], base[0][1], 1e-12) << c.what;
        EXPECT_NEAR(w, c.weight, 1e-12) << c.what;
        // controlNet holds x multiplied by the weight.
        EXPECT_NEAR(s->controlNet[0][0], P[0] * w, 1e-12) << c.what;
    }

    // addFitStep strides by the control-point count of u: every point gets its own entries.
    std::unique_ptr<NurbsSurf> wide(makeRandomSurface({0, 0, 0, 1, 2, 2, 2}, 2, {0, 0, 1, 1}, 1, 4));
    // u has 7 knots of degree 2, giving 4 points. Point k gets a z step of k + 1 at index 4k + 2,
    // and the weight of point 0 gets −50.
    const int nu = wide->nuCtrlPts(), nv = wide->nvCtrlPts();
    Vector full(4 * nu * nv);
    for (int k = 0; k < nu * nv; ++k) full[4 * k + 2] = k + 1.0;
    full[3] = -50.0;
    std::vector<Vector> before;
    for (int k = 0; k < nu * nv; ++k) before.push_back(wide->cartesianControlPointValue(k % nu, k / nu));
    wide->addFitStep(full);
    for (int k = 0; k < nu * nv; ++k)
        EXPECT_NEAR(wide->cartesianControlPointValue(k % nu, k / nu)[2] - before[k][2], k + 1.0, 1e-12) << k;
    double w = 0.0;
    wide->pointAndWeight(0, 0, w);
    // A weight step of −50 leaves exactly 0.01.
    EXPECT_EQ(w, 0.01);
}
