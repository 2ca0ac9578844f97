// Equations that hold a surface by its current shape: knot continuity, normals
// of the whole net, and the tangent conditions at a curve's ends.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>

#include "nurbs/boundary_constraint.h"
#include "nurbs/knot_continuity_constraint.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/region_constraint.h"
#include "nurbs_test_support.h"
#include "support/capture_output.h"

using namespace nurbs_test;
using testsupport::captureStdout;

namespace {

// A random step in the admissible space of the surface's constraints.
Vector admissibleStep(NurbsSurf &s, unsigned seed) {
    // Discards any earlier elimination so that the one rebuilt next reflects the constraints
    // installed just before this call.
    s.freeConstraintElimination();
    captureStdout([&] { s.constraintElimination(); });
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> value(-0.3, 0.3);
    // Random reduced coordinates in [-0.3, 0.3] are expanded into a full variable step that lies
    // in the space the constraints admit.
    Vector y(s.numReducedVariables());
    for (int k = 0; k < y.n; ++k) y[k] = value(gen);
    return s.expandReducedStep(y);
}

// Right minus left derivative of `order` across knot index k of a curve.
Vector jump(NurbsSurf &c, int k, int order) {
    // Eight slots, four per side: sides[0..3] hold the left derivatives of orders 0 to 3 and
    // sides[4..7] the right ones, so order 3 compares sides[7] with sides[3].
    Vector sides[8];
    c.oneSidedDerivatives(3, k, 0.0, 0, sides);
    return vectorDifference(sides[4 + order], sides[order]);
}

}  // namespace

TEST(ShapeEquations, KnotContinuityKeepsTheJumps) {
    // Cubic curve with a simple knot (index 4, value 1) and a triple one (indices 5..7, value 2).
    std::vector<Vector> points;
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> coord(-1.0, 1.0);
    for (int i = 0; i < 8; ++i) points.push_back(Vector(i + coord(gen), coord(gen), coord(gen)));
    // Twelve knots at degree 3 give eight control points.
    std::unique_ptr<NurbsSurf> c(makeCurve({0, 0, 0, 0, 1, 2, 2, 2, 3, 3, 3, 3}, 3, points));
    c->constraints.deleteAll();
    c->replaceConstraint(new CFixWeightsConstraint());
    c->replaceConstraint(new CRemoveKnotsConstraint(4, 4, 0, 0, true, false));
    c->replaceConstraint(new CRemoveKnotsConstraint(7, 7, 0, 0, true, false));
    CSparseEquationList list;
    c->collectConstraintEquations(list);
    // Eight equations come before the knot ones, matching the eight control points, and each knot
    // constraint then adds three, one per coordinate.
    ASSERT_EQ(list.count, 8 + 3 + 3);
    for (int e = 8; e < 11; ++e) {
        EXPECT_EQ(list.items[e].cellCount(), 5);  // control points 0..4 of spans 3 and 4
        // Four variables per control point, so cell 4 * k + c is coordinate c of point k; equation
        // e - 8 is coordinate 0, 1 or 2.
        for (int k = 0; k < 5; ++k) EXPECT_EQ(list.items[e].cellIndex(k), 4 * k + (e - 8));
    }
    for (int e = 11; e < 14; ++e) EXPECT_LE(list.items[e].cellCount(), 8);

    // At the simple knot the curve is C2, so the third derivative jumps; at the triple knot only
    // C0 holds, so the first derivative jumps. Both must be nonzero for the later checks to mean
    // anything.
    const Vector third = jump(*c, 4, 3), first = jump(*c, 7, 1);
    ASSERT_GT(norm(third), 1e-3);
    ASSERT_GT(norm(first), 1e-3);
    for (unsigned seed = 1; seed <= 3; ++seed) {
        // The copy gets its own constraint set, built the same way as c's.
        std::unique_ptr<NurbsSurf> moved(new NurbsSurf(*c));
        moved->constraints.deleteAll();
        moved->replaceConstraint(new CFixWeightsConstraint());
        moved->replaceConstraint(new CRemoveKnotsConstraint(4, 4, 0, 0, true, false));
        moved->replaceConstraint(new CRemoveKnotsConstraint(7, 7, 0, 0, true, false));
        const Vector step = admissibleStep(*moved, seed);
        moved->addFitStep(step);
        // The jumps survive the step to 1e-9, so the constraint keeps the jumps as they are rather
        // than forcing them to zero.
        EXPECT_LT(norm(vectorDifference(jump(*moved, 4, 3), third)), 1e-9) << seed;
        EXPECT_LT(norm(vectorDifference(jump(*moved, 7, 1), first)), 1e-9) << seed;
        // The step is not trivial: some control point moved.
        EXPECT_GT(norm(step), 0.1);
    }

    // alongU false: the v direction's degree and knots, rows along u.
    std::unique_ptr<NurbsSurf> s(makeRandomSurface({0, 0, 0, 1, 1, 1}, 2, {0, 0, 0, 0, 0.5, 1, 1, 1, 1}, 3, 6));
    // Knot index 4 of the v knots has value 0.5; with degree 3 there are five v control points per
    // row, and u has three.
    CRemoveKnotsConstraint across(4, 4, 0, 2, false, false);
    list.clear();
    across.addEquations(list, s.get(), 3, 5);
    // Three rows (i = 0..2) times three coordinates; equation e spans all five points of row e / 3
    // in coordinate e % 3.
    ASSERT_EQ(list.count, 9);
    for (int e = 0; e < 9; ++e) {
        EXPECT_EQ(list.items[e].cellCount(), 5);
        for (int k = 0; k < 5; ++k) {
            int i = 0, j = 0, coord = 0;
            s->decodeVariableIndex(list.items[e].cellIndex(k), i, j, coord);
            EXPECT_EQ(i, e / 3);
            EXPECT_EQ(coord, e % 3);
        }
    }
}

TEST(ShapeEquations, AllNormalsOnAFlatPatchMoveOnlyInZ) {
    const std::vector<double> k = {0, 0, 0, 0.3, 1, 1, 1};
    // Seven knots at degree 2 give a 4 x 4 net.
    std::unique_ptr<NurbsSurf> s(makeRandomSurface(k, 2, k, 2, 4));
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            Vector P = s->cartesianControlPointValue(i, j);
            P[2] = 0.0;
            s->setCartesianControlPoint(i, j, P);
        }
    s->constraints.deleteAll();
    s->replaceConstraint(new CAllNormalsConstraint());
    // Installing the same kind twice still leaves one constraint.
    s->replaceConstraint(new CAllNormalsConstraint());
    EXPECT_EQ(s->constraints.count, 1);
    const Vector step = admissibleStep(*s, 9);
    double z = 0.0;
    for (int v = 0; v < step.n; ++v) {
        // Variables come in fours per point: x and y (v % 4 of 0 and 1) must not move on a flat
        // patch, while z (index 2) must move somewhere.
        if (v % 4 < 2) {
            EXPECT_NEAR(step[v], 0.0, 1e-15) << v;
        }
        if (v % 4 == 2) z += std::fabs(step[v]);
    }
    EXPECT_GT(z, 0.1);
    // 16 points times the two fixed coordinates x and y.
    EXPECT_EQ(s->fixedVariables.count, 32);

    // A region covering the net adds nothing; an empty box fixes every point.
    CSparseEquationList list;
    CIJRegionConstraint(0, 3, 0, 3).addEquations(list, s.get(), 4, 4);
    EXPECT_EQ(list.count, 0);
    // The i range 2..1 is empty, so all 16 points are fixed in 3 coordinates: 48 equations.
    CIJRegionConstraint(2, 1, 0, 3).addEquations(list, s.get(), 4, 4);
    EXPECT_EQ(list.count, 48);
}

TEST(ShapeEquations, CurveEndTangentsAndInvalidPositions) {
    std::unique_ptr<NurbsSurf> c(makeCurve({0, 0, 0, 0, 1, 2, 2, 2, 2}, 3,
                                           {Vector(0, 0, 0), Vector(1, 1, 0), Vector(2, 1, 1), Vector(3, 0, 1), Vector(4, 0, 0)}));
    c->constraints.deleteAll();
    // Each end gets three equations fixing its end point and two holding the neighbour on the end
    // tangent.
    c->replaceConstraint(new CBoundaryConstraint(uvWest, FixType::epsG1Fix, Vector(3), Vector(3)));
    c->replaceConstraint(new CBoundaryConstraint(uvEast, FixType::epsG1Fix, Vector(3), Vector(3)));
    CSparseEquationList list;
    c->collectConstraintEquations(list);
    ASSERT_EQ(list.count, 3 + 2 + 3 + 2);
    // Start: point 0 fixed, point 1 kept on the start tangent (1, 1, 0) / sqrt(2).
    const Vector T0 = normalizedVector(Vector(1, 1, 0)), T1 = normalizedVector(Vector(1, 0, -1));
    // Two in-plane equations on control point `point`, both across the tangent.
    auto expectAcross = [&](int first, int point, const Vector &T) {
        for (int e = first; e < first + 2; ++e) {
            double dot = 0.0;
            for (int k = 0; k < list.items[e].cellCount(); ++k) {
                int i = 0, j = 0, coord = 0;
                c->decodeVariableIndex(list.items[e].cellIndex(k), i, j, coord);
                EXPECT_EQ(i, point);
                // A zero dot product means moving the point along T leaves the equation satisfied.
                dot += list.items[e].cellValue(k) * T[coord];
            }
            EXPECT_NEAR(dot, 0.0, 1e-15);
        }
    };
    expectAcross(3, 1, T0);
    // Equations 5 to 7 fix point 4, so the east pair starts at 8.
    expectAcross(8, 3, T1);

    // Corner positions of a surface: a line and no equations.
    std::unique_ptr<NurbsSurf> s(makeRandomSurface({0, 0, 0, 1, 1, 1}, 2, {0, 0, 0, 1, 1, 1}, 2, 1));
    struct Case {
        int fix;
        const char *line;
    } cases[] = {
        {FixType::epsG1Fix, "invalid boundary position for fixg1\n"},
        {FixType::normal, "invalid boundary position for fixNormal\n"},
        {FixType::normalDirection, "invalid boundary position for fixNormal\n"},
    };
    for (const Case &k : cases) {
        // A corner is not an edge position: one line of output and no equations, and
        // normalDirection reports the fixNormal message.
        CBoundaryConstraint corner(uvNorthEast, k.fix, Vector(3), Vector(3));
        list.clear();
        EXPECT_EQ(captureStdout([&] { corner.addEquations(list, s.get(), 3, 3); }), k.line);
        EXPECT_EQ(list.count, 0);
    }
    list.clear();
    EXPECT_EQ(captureStdout([&] { addNormalMotionEquations(s.get(), undefinedPosition, list); }),
              "invalid boundary position for fixNormal\n");
}
