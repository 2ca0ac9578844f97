// Boundary equations from the surface's shape: tangent planes, normals and the
// direction across a side, held against the surface after admissible steps.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "nurbs/boundary_constraint.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/region_constraint.h"
#include "nurbs_edit_support.h"
#include "nurbs_test_support.h"

using namespace nurbs_test;

namespace {

// A non-rational bicubic with 6 x 6 control points on non-uniform knots.
NurbsSurf *bicubic6(unsigned seed) {
    // Ten knots at degree 3 give 6 control points per direction.
    const std::vector<double> u = {0, 0, 0, 0, 0.3, 0.5, 1, 1, 1, 1}, v = {0, 0, 0, 0, 0.4, 0.7, 1, 1, 1, 1};
    return makeRandomSurface(u, 3, v, 3, seed, 1.0, 1.0);
}

// First derivatives and unit normal at (u, v).
void frame(NurbsSurf &s, double u, double v, Vector &Su, Vector &Sv, Vector &N) {
    // t[a][b] is the derivative a times in u and b times in v, so the table of order 1 is freed
    // with size 2.
    Vector **t = s.evalDerivatives(1, u, v, nullptr);
    Su = t[1][0];
    Sv = t[0][1];
    freeDerivativeTable(t, 2);
    N = normalizedVector(crossProduct(Su, Sv));
}

// The parameters of the Greville samples of a side.
std::vector<std::pair<double, double>> samples(NurbsSurf &s, int position) {
    const bool alongU = position == uvSouth || position == uvNorth;
    Vector g;
    (alongU ? s.uKnots : s.vKnots)->greville(g);
    // Every bicubic6 domain is [0, 1], so the side's fixed parameter is 0 for south and west and 1
    // for north and east.
    const double fixed = position == uvSouth ? 0.0 : position == uvWest ? 0.0 : 1.0;
    std::vector<std::pair<double, double>> out;
    for (int k = 0; k < g.n; ++k) out.push_back(alongU ? std::make_pair(g[k], fixed) : std::make_pair(fixed, g[k]));
    return out;
}

// A random admissible step of the surface's constraints, applied to the net.
void takeAdmissibleStep(NurbsSurf &s, unsigned seed) {
    // Elimination is rebuilt for the current constraints, and its printed output is captured and
    // thrown away.
    s.freeConstraintElimination();
    testing::internal::CaptureStdout();
    s.constraintElimination();
    testing::internal::GetCapturedStdout();
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> value(-0.2, 0.2);
    // A random reduced vector in [-0.2, 0.2] is expanded to full variables and applied, so
    // anything the constraints preserve must survive it.
    Vector y(s.numReducedVariables());
    for (int k = 0; k < y.n; ++k) y[k] = value(gen);
    s.addFitStep(s.expandReducedStep(y));
}

}  // namespace

TEST(BoundaryShape, TangentPlanesKeptAlongEachSide) {
    // The seed equals the position, so each side gets its own surface.
    for (int position = uvSouth; position <= uvEast; ++position) {
        std::unique_ptr<NurbsSurf> s(bicubic6(position));
        s->replaceConstraint(new CBoundaryConstraint(position, FixType::epsG1Fix, Vector(3), Vector(3)));
        CSparseEquationList list;
        s->collectConstraintEquations(list);
        // 36 weights equations on a 6 x 6 net, 18 for the fixed row of 6 points times 3
        // coordinates, and one tangent-plane equation per Greville sample; equations 54 to 59 are
        // the tangent-plane ones.
        ASSERT_EQ(list.count, 36 + 18 + 6) << position;  // weights, fixed row, one per sample
        const bool alongU = position == uvSouth || position == uvNorth;
        for (int e = 54; e < 60; ++e) {
            EXPECT_LT(std::fabs(list.items[e].rhs), 1e-12);
            for (int k = 0; k < list.items[e].cellCount(); ++k) {
                int i = 0, j = 0, c = 0;
                s->decodeVariableIndex(list.items[e].cellIndex(k), i, j, c);
                const int across = alongU ? j : i;
                const int outer = (position == uvSouth || position == uvWest) ? 0 : 5;
                // Those equations touch only the outer row and the row next to it.
                EXPECT_TRUE(across == outer || across == (outer == 0 ? 1 : 4)) << position << " row " << across;
            }
        }
        std::vector<Vector> normals;
        for (const auto &p : samples(*s, position)) {
            Vector Su, Sv, N;
            frame(*s, p.first, p.second, Su, Sv, N);
            normals.push_back(N);
        }
        takeAdmissibleStep(*s, 7 + position);
        int k = 0;
        for (const auto &p : samples(*s, position)) {
            Vector Su, Sv, N;
            frame(*s, p.first, p.second, Su, Sv, N);
            // After the step the derivative across the side still lies in the original tangent
            // plane.
            EXPECT_LT(std::fabs(dotProduct(alongU ? Sv : Su, normals[k++])), 1e-12) << position;
        }
    }
}

TEST(BoundaryShape, NormalsAndDirectionAcross) {
    std::unique_ptr<NurbsSurf> s(bicubic6(3));
    s->replaceConstraint(new CBoundaryConstraint(uvNorth, FixType::normal, Vector(3), Vector(3)));
    CSparseEquationList list;
    s->collectConstraintEquations(list);
    // Normal fixing gives two equations per sample on top of the 36 weights equations.
    EXPECT_EQ(list.count, 36 + 2 * 6);
    std::vector<Vector> normals;
    for (const auto &p : samples(*s, uvNorth)) {
        Vector Su, Sv, N;
        frame(*s, p.first, p.second, Su, Sv, N);
        normals.push_back(N);
    }
    std::vector<std::pair<Vector, Vector>> before;
    for (const auto &p : samples(*s, uvNorth)) {
        Vector Su, Sv, N;
        frame(*s, p.first, p.second, Su, Sv, N);
        before.push_back({Su, Sv});
    }
    takeAdmissibleStep(*s, 2);
    int k = 0;
    for (const auto &p : samples(*s, uvNorth)) {
        Vector Su, Sv, N;
        frame(*s, p.first, p.second, Su, Sv, N);
        // Neither first derivative gains a component along the original normal, so the normal
        // direction is kept.
        EXPECT_LT(std::fabs(dotProduct(vectorDifference(Su, before[k].first), normals[k])), 1e-12);
        EXPECT_LT(std::fabs(dotProduct(vectorDifference(Sv, before[k].second), normals[k])), 1e-12);
        ++k;
    }

    // normalDirection: one equation per boundary control point, on that point only.
    std::unique_ptr<NurbsSurf> t(bicubic6(4));
    // Deleting all constraints removes the weights constraint too, so only the side's six
    // equations remain.
    t->constraints.deleteAll();
    t->replaceConstraint(new CBoundaryConstraint(uvWest, FixType::normalDirection, Vector(3), Vector(3)));
    t->collectConstraintEquations(list);
    ASSERT_EQ(list.count, 6);
    for (int e = 0; e < 6; ++e) {
        EXPECT_EQ(list.items[e].rhs, 0.0);
        for (int c = 0; c < list.items[e].cellCount(); ++c) {
            int i = 0, j = 0, coord = 0;
            t->decodeVariableIndex(list.items[e].cellIndex(c), i, j, coord);
            // Equation e touches only control point (0, e) of the west column.
            EXPECT_EQ(i, 0);
            EXPECT_EQ(j, e);
        }
    }
    // The unused builder: two rows of basis values per sample.
    list.clear();
    addNormalMotionEquations(t.get(), uvSouth, list);
    // Two rows of basis values for each of the six south samples.
    EXPECT_EQ(list.count, 12);
}

TEST(BoundaryShape, ClosedDirectionsSampleEachControlPointOnce) {
    // Closed in u: seven control points, seven Greville abscissae (not the wrapped eighth).
    const knots u = edit_test::cyclicKnots(edit_test::kCyclicBreaks, edit_test::kCyclicPeriod, 3);
    const knots v = makeKnots({0, 0, 0, 0, 0.4, 1, 1, 1, 1}, 3);
    // 9 v knots at degree 3 give 5 rows, so the net is 7 x 5.
    NurbsSurf s(&u, &v);
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 7; ++i) {
            const double a = 2 * M_PI * i / 7;
            s.setControlPoint(i, j, Vector(std::cos(a), std::sin(a), 0.5 * j));
        }
    // Four variables per control point, so every valid cell index lies in [0, N).
    const int N = 4 * 7 * 5;
    struct Case {
        const char *what;
        std::function<CConstraint *()> make;
        int equations;
    } cases[] = {
        {"all normals", [] { return new CAllNormalsConstraint(); }, 2 * 35},
        {"tangent planes along the closed side", [] { return new CBoundaryConstraint(uvNorth, FixType::epsG1Fix, Vector(3), Vector(3)); },
         21 + 7},
        {"normals along the closed side", [] { return new CBoundaryConstraint(uvSouth, FixType::normal, Vector(3), Vector(3)); }, 14},
        {"direction across the closed side", [] { return new CBoundaryConstraint(uvSouth, FixType::normalDirection, Vector(3), Vector(3)); },
         7},
    };
    for (const Case &c : cases) {
        s.constraints.deleteAll();
        s.replaceConstraint(c.make());
        CSparseEquationList list;
        s.collectConstraintEquations(list);
        EXPECT_EQ(list.count, c.equations) << c.what;
        for (int e = 0; e < list.count; ++e)
            for (int k = 0; k < list.items[e].cellCount(); ++k) {
                // Indices must fall inside [0, N), so samples on the closed direction map to the
                // seven real control points.
                ASSERT_GE(list.items[e].cellIndex(k), 0) << c.what;
                ASSERT_LT(list.items[e].cellIndex(k), N) << c.what;
            }
        s.freeConstraintElimination();
        testing::internal::CaptureStdout();
        s.constraintElimination();
        // The elimination's output must not contain the word "outside" for any case.
        EXPECT_EQ(testing::internal::GetCapturedStdout().find("outside"), std::string::npos) << c.what;
    }
}
