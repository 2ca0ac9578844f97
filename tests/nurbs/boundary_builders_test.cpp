// Builders that hold one side of a patch (fixed rows, tangent planes, planes, symmetry)
// and the application of a symmetry plane.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "containers/messpunkt.h"
#include "dense_rows.h"
#include "nurbs/boundary_constraint.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/point_inversion.h"
#include "nurbs/single_constraint.h"
#include "nurbs_test_support.h"
#include "support/capture_output.h"

using namespace nurbs_test;
using testsupport::captureStdout;

namespace {

// A 5 x 4 bicubic (weights 1) that leaves the plane z = 0 tangentially along uvSouth (rows
// j = 0 and 1 in the plane, so N = (0, 0, 1) there); nv rows in v.
NurbsSurf *flatSouthBicubic(unsigned seed = 11, int nv = 4) {
    // nv = 4 gives a cubic with four rows in v; nv = 3 a quadratic with three. The u knots give
    // five columns.
    std::vector<double> vk = {0, 0, 0, 0, 1, 1, 1, 1};
    int pv = 3;
    if (nv == 3) {
        vk = {0, 0, 0, 1, 1, 1};
        pv = 2;
    }
    NurbsSurf *s = makeRandomSurface({0, 0, 0, 0, 0.4, 1, 1, 1, 1}, 3, vk, pv, seed, 1.0, 1.0);
    // Flattening rows 0 and 1 puts both the edge S(u, 0) and, with clamped v knots, the cross
    // derivative Sv(u, 0) in z = 0. That makes the normal along the edge (0, 0, 1).
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < s->nuCtrlPts(); ++i) {
            Vector P = s->cartesianControlPointValue(i, j);
            P[2] = 0.0;
            s->setCartesianControlPoint(i, j, P);
        }
    s->rational = false;
    return s;
}

// The (i, j) of the single-point constraints of the surface, in list order.
std::vector<std::pair<int, int>> singlePoints(const NurbsSurf &s, int kind = -1) {
    std::vector<std::pair<int, int>> out;
    for (int k = 0; k < s.constraints.count; ++k) {
        const CConstraint *c = s.constraints.items[k];
        // Only single-point constraints are listed, and a negative kind keeps every kind.
        if (c->type != singleCpConstraint) continue;
        const CIJSingleConstraint *single = static_cast<const CIJSingleConstraint *>(c);
        if (kind < 0 || single->kind == kind) out.push_back({single->i, single->j});
    }
    return out;
}

}  // namespace

TEST(BoundaryBuilders, TangentPlaneRowsKeepTheCrossDerivativeInThePlane) {
    std::unique_ptr<NurbsSurf> s(flatSouthBicubic());
    Vector greville;
    // The Greville abscissae of the u knots, five of them, one per column, are where the tangent
    // planes are checked.
    s->uKnots->greville(greville);
    std::vector<Vector> normals;
    // The normals are taken before fixg1 adds its rows, as the reference the moved surfaces are
    // tested against.
    for (int k = 0; k < greville.n; ++k) normals.push_back(s->unitNormalAt(greville[k], 0.0));

    // fixg1 on uvSouth prints nothing and adds five dense rows and five single-point constraints,
    // one per column.
    const std::string out = captureStdout([&] { s->fixg1(uvSouth); });
    EXPECT_EQ(out, "");
    ASSERT_EQ(s->linearConstraints.count, 5);
    EXPECT_EQ(singlePoints(*s).size(), 5u);
    for (int r = 0; r < 5; ++r) {
        int nonZero = 0;
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 5; ++i)
                for (int c = 0; c < 4; ++c) {
                    // With the normal (0, 0, 1), each row ties only the z coefficients (c == 2) of
                    // the control points; every other coefficient must be 0.
                    const double a = denserows::coefficient(*s, r, i, j, c);
                    if (c != 2) {
                        EXPECT_EQ(a, 0.0) << r << " " << i << " " << j << " " << c;
                    }
                    nonZero += a != 0.0 ? 1 : 0;
                }
        EXPECT_GT(nonZero, 0);
        // A row may touch at most 4 · 4 = 16 coefficients.
        EXPECT_LE(nonZero, 4 * 4);
        EXPECT_NEAR(s->linearConstraints.items[r].rhs, 0.0, 1e-12);
    }
    // Random steps inside the rows' null space must keep Sv perpendicular to the saved normal at
    // every Greville point, to 1e-12.
    for (unsigned seed = 1; seed <= 4; ++seed) {
        std::unique_ptr<NurbsSurf> moved(new NurbsSurf(*s));
        denserows::applyStep(*moved, denserows::nullSpaceStep(*s, seed));
        for (int k = 0; k < greville.n; ++k)
            EXPECT_NEAR(dotProduct(moved->derivativeV(greville[k], 0.0), normals[k]), 0.0, 1e-12) << seed << " " << k;
    }
    // A step outside the null space tilts the tangent plane.
    std::unique_ptr<NurbsSurf> tilted(new NurbsSurf(*s));
    // Lifting control point (2, 1) by 0.5 takes row 1 out of the plane, so Sv gains a z part at
    // greville[2].
    tilted->moveControlPointBy(2, 1, Vector(0.0, 0.0, 0.5));
    EXPECT_GT(std::fabs(dotProduct(tilted->derivativeV(greville[2], 0.0), normals[2])), 1e-3);
}

TEST(BoundaryBuilders, SidesCountsAndMessages) {
    struct Case {
        const char *name;
        std::function<void(NurbsSurf &)> call;
        int singles;  // new single-point constraints
        int rows;     // new dense rows
        std::string out;
    };
    const Vector n(1.0, 0.0, 0.0);
    const std::string bad = "invalid boundary position for ";
    // Counts on the 5 x 4 net: one side row is 5 points or, across v, 4. fixg2 holds two rows (10)
    // and fixThreeBoundaryRows three columns (12). Corner and undefined positions add nothing and
    // print one message per builder reached.
    const Case cases[] = {
        {"fixg0 south", [](NurbsSurf &s) { s.fixg0(uvSouth); }, 5, 0, ""},
        {"fixg2 north", [](NurbsSurf &s) { s.fixg2(uvNorth); }, 10, 0, ""},
        {"three west", [](NurbsSurf &s) { s.fixThreeBoundaryRows(uvWest); }, 12, 0, ""},
        {"fixg1 east", [](NurbsSurf &s) { s.fixg1(uvEast); }, 4, 4, ""},
        {"fixInPlane north", [n](NurbsSurf &s) { s.fixInPlane(uvNorth, n); }, 5, 0, ""},
        {"fixg0 corner", [](NurbsSurf &s) { s.fixg0(uvSouthWest); }, 0, 0, bad + "fixg0\n"},
        {"fixg1 undefined", [](NurbsSurf &s) { s.fixg1(undefinedPosition); }, 0, 0, bad + "fixg0\n" + bad + "fixg1\n"},
        {"fixg2 corner", [](NurbsSurf &s) { s.fixg2(uvSouthEast); }, 0, 0, bad + "fixg0\n" + bad + "fixg2\n"},
        {"three corner", [](NurbsSurf &s) { s.fixThreeBoundaryRows(uvNorthEast); }, 0, 0,
         bad + "fixg0\n" + bad + "fixg0\n" + bad + "fixg2\n" + bad + "fixg2\n"},
        {"fixInPlane corner", [n](NurbsSurf &s) { s.fixInPlane(uvSouthWest, n); }, 0, 0, bad + "fixInPlane\n"},
        {"symmetry corner", [n](NurbsSurf &s) { s.fixSymmetryPlane(uvNorthWest, n); }, 0, 0,
         bad + "fixSymmetryPlane\n"},
    };
    for (const Case &c : cases) {
        // A fresh surface for each case, so the counts measure only that call.
        std::unique_ptr<NurbsSurf> s(flatSouthBicubic());
        const std::string out = captureStdout([&] { c.call(*s); });
        EXPECT_EQ(out, c.out) << c.name;
        EXPECT_EQ(static_cast<int>(singlePoints(*s).size()), c.singles) << c.name;
        EXPECT_EQ(s->linearConstraints.count, c.rows) << c.name;
    }
    {
        // Exactly the rows named: fixg2 on uvNorth holds j = 3 and j = 2.
        std::unique_ptr<NurbsSurf> s(flatSouthBicubic());
        s->fixg2(uvNorth);
        // For uvNorth on four rows, the rows held are j = 3 and j = 2.
        for (const auto &p : singlePoints(*s)) EXPECT_TRUE(p.second == 3 || p.second == 2);
        s->fixg2(uvNorth);  // repeated: still one constraint per point
        EXPECT_EQ(singlePoints(*s).size(), 10u);
    }
    {
        // fixSymmetryPlane on uvEast with nv = 3: nine rows and three lines.
        std::unique_ptr<NurbsSurf> s(flatSouthBicubic(5, 3));
        const std::string out = captureStdout([&] { s->fixSymmetryPlane(uvEast, n); });
        EXPECT_EQ(s->linearConstraints.count, 9);
        EXPECT_EQ(testsupport::countOf(out, "fix equal residual on i0=4 j0="), 3);
        EXPECT_NE(out.find("fix equal residual on i0=4 j0=2 "), std::string::npos);
        // Rows: -1 at (4, j), I - n n^T at (3, j).
        EXPECT_EQ(denserows::coefficient(*s, 0, 4, 0, 0), -1.0);
        EXPECT_EQ(denserows::coefficient(*s, 0, 3, 0, 0), 0.0);
        EXPECT_EQ(denserows::coefficient(*s, 1, 3, 0, 1), 1.0);
        EXPECT_EQ(denserows::coefficient(*s, 1, 4, 0, 1), -1.0);
    }
    {
        // A curve has no tangent plane: fixg1 holds its end point and says so.
        std::unique_ptr<NurbsSurf> c(makeCurve({0, 0, 0, 1, 2, 2, 2}, 2,
                                               {Vector(0, 0, 0), Vector(1, 1, 0), Vector(2, 0, 0), Vector(3, 1, 0)}));
        // A curve's east end is control point (3, 0), the last of its four.
        const std::string out = captureStdout([&] { c->fixg1(uvEast); });
        EXPECT_EQ(out, bad + "fixg1\n");
        ASSERT_EQ(singlePoints(*c).size(), 1u);
        EXPECT_EQ(singlePoints(*c)[0], std::make_pair(3, 0));
        EXPECT_EQ(c->linearConstraints.count, 0);
    }
}

TEST(BoundaryBuilders, FixedPointsAreSkippedByPlaneAndSymmetryBuilders) {
    std::unique_ptr<NurbsSurf> s(flatSouthBicubic());
    s->fixControlPoint(2, 0);
    CSparseEquationList list;
    s->collectConstraintEquations(list);
    // The fixed state is checked only after the equations are collected.
    ASSERT_TRUE(s->isControlPointFixed(2, 0));

    // fixInPlane passes over the fixed point (2, 0), so only four of the five columns get an
    // inPlane constraint.
    s->fixInPlane(uvSouth, Vector(0.0, 0.0, 1.0));
    const auto inPlane = singlePoints(*s, SingleFixType::inPlane);
    EXPECT_EQ(inPlane.size(), 4u);
    for (const auto &p : inPlane) EXPECT_NE(p.first, 2);

    // fixEqualResidual on the fixed point adds no row and prints nothing.
    const std::string out = captureStdout([&] { s->fixEqualResidual(2, 0, 2, 1, Vector(0.0, 0.0, 1.0)); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(s->linearConstraints.count, 0);
    // fixg0 does not skip: the fixed point gets its constraint again (one in the list).
    s->fixg0(uvSouth);
    EXPECT_EQ(singlePoints(*s, SingleFixType::fixed).size(), 5u);
}

namespace {

// A bicubic reaching from near x = 0 into x > 0, weights 1, and samples of a bent copy.
struct SymmetryFit {
    // The net starts near x = 0.05 plus noise in [-0.1, 0.1], so column 0 lies close to the plane
    // x = 0 but not on it.
    std::unique_ptr<NurbsSurf> surface;
    CMessPunktArray data;
    CMessPunktSubset subset;

    // The subset is bound to data before the points are added; selectAll runs only after the 225
    // points are in.
    SymmetryFit() : subset(data) {
        const knots u = makeKnots({0, 0, 0, 0, 0.5, 1, 1, 1, 1}, 3);
        const knots v = makeKnots({0, 0, 0, 0, 0.4, 1, 1, 1, 1}, 3);
        surface.reset(new NurbsSurf(&u, &v));
        std::mt19937 gen(17);
        std::uniform_real_distribution<double> noise(-0.1, 0.1);
        for (int j = 0; j < 5; ++j)
            for (int i = 0; i < 5; ++i)
                surface->setCartesianControlPoint(
                    i, j, Vector(0.05 + i + noise(gen), j + noise(gen), 0.3 * std::sin(0.7 * i + 0.4 * j) + noise(gen)));
        // A 15 x 15 grid of samples over x, y in [0, 4], each given its grid parameters.
        for (int a = 0; a <= 14; ++a)
            for (int b = 0; b <= 14; ++b) {
                const double u0 = a / 14.0, v0 = b / 14.0;
                const double x = 4.0 * u0, y = 4.0 * v0;
                data.append(MessPunkt(Vector(x, y, 0.4 * std::cos(0.5 * x) * std::sin(0.6 * y) + 0.1 * x * x / 16),
                                      Vector(u0, v0)));
            }
        subset.selectAll();
    }

    void fit() {
        // The elimination is freed before and after the fit, so the fit builds it from the
        // constraints as they stand. The inversion refreshes the parameters first.
        surface->freeConstraintElimination();
        PointInversion(surface.get(), &subset, 10);
        NurbsSurf *ref = surface.get();
        captureStdout([&] { surface->fitSurfaceNewton(&subset, &ref, 4, false, false, 0, nullptr, 0.0, 0.0, -1.0); });
        surface->freeConstraintElimination();
    }
};

}  // namespace

TEST(SymmetryPlane, MirrorEditAndConstraintSurviveAFit) {
    SymmetryFit f;
    NurbsSurf &s = *f.surface;
    const CPlane plane(Vector(0.0, 0.0, 0.0), Vector(1.0, 0.0, 0.0));
    // Both flags held true: the first call puts column 0 on x = 0 and moves column 1 so it differs
    // from column 0 only in x.
    s.applySymmetryPlane(uvWest, plane, true, true, false);
    s.applySymmetryPlane(uvWest, plane, true, true, false);  // a second call replaces the first constraint
    EXPECT_EQ(countOfType(s, boundaryConstraint), 1);

    // Symmetry here means column 0 lies on x = 0 and column 1 sits straight across the plane from
    // it. The mirror image then meets the patch with the same normal.
    const auto checkSymmetric = [&](const char *when) {
        for (int j = 0; j < s.nvCtrlPts(); ++j) {
            const Vector B = s.cartesianControlPointValue(0, j), P1 = s.cartesianControlPointValue(1, j);
            EXPECT_NEAR(B[0], 0.0, 1e-9) << when << " " << j;
            EXPECT_NEAR(P1[1] - B[1], 0.0, 1e-9) << when << " " << j;
            EXPECT_NEAR(P1[2] - B[2], 0.0, 1e-9) << when << " " << j;
        }
        // The mirror image meets the patch with the same normal along x = 0.
        const Vector mirrorPlane[2] = {plane.origin, plane.normal};
        // mirrorSurface takes the plane as an array of origin and normal.
        std::unique_ptr<NurbsSurf> image(mirrorSurface(&s, mirrorPlane));
        for (int k = 0; k <= 10; ++k) {
            const double v = k / 10.0;
            // The image's u end is compared with the patch's u start.
            const Vector P = s.evalPoint(s.startU(), v), Q = image->evalPoint(image->endU(), v);
            ASSERT_LT(dist(P, Q), 1e-9) << when;
            const Vector N = s.unitNormalAt(s.startU(), v), M = image->unitNormalAt(image->endU(), v);
            EXPECT_LT(dist(N, M), 1e-9) << when << " " << v;
        }
    };
    checkSymmetric("before the fit");
    const Vector before = s.cartesianControlPointValue(2, 2);
    f.fit();
    // The fit must move the net by more than 1e-3, so the check after it tests the constraint and
    // not an untouched net.
    EXPECT_GT(dist(before, s.cartesianControlPointValue(2, 2)), 1e-3);  // the fit did move the net
    EXPECT_EQ(countOfType(s, boundaryConstraint), 1);
    checkSymmetric("after the fit");
}

TEST(SymmetryPlane, TangentToPlaneAndPlainProjection) {
    {
        SymmetryFit f;
        NurbsSurf &s = *f.surface;
        const CPlane plane(Vector(0.0, 0.0, 0.0), Vector(1.0, 0.0, 0.0));
        // With only the last flag set, columns 0 and 1 both land on x = 0, and column 1 is held in
        // the plane by five inPlane constraints.
        s.applySymmetryPlane(uvWest, plane, false, false, true);
        for (int j = 0; j < 5; ++j) {
            EXPECT_NEAR(s.cartesianControlPointValue(0, j)[0], 0.0, 1e-12);
            EXPECT_NEAR(s.cartesianControlPointValue(1, j)[0], 0.0, 1e-12);
        }
        const auto held = singlePoints(s, SingleFixType::inPlane);
        ASSERT_EQ(held.size(), 5u);
        for (const auto &p : held) EXPECT_EQ(p.first, 1);
        // Repeated calls with the second flag set add no further inPlane constraints and register
        // one boundaryConstraint.
        s.applySymmetryPlane(uvWest, plane, false, true, true);
        s.applySymmetryPlane(uvWest, plane, false, true, true);
        EXPECT_EQ(singlePoints(s, SingleFixType::inPlane).size(), 5u);
        EXPECT_EQ(countOfType(s, boundaryConstraint), 1);
    }
    {
        // Neither flag: only the boundary row moves, along the normal; weights stay.
        std::unique_ptr<NurbsSurf> s(makeRandomSurface({0, 0, 0, 0, 1, 1, 1, 1}, 3, {0, 0, 0, 1, 1, 1}, 2, 9));
        std::unique_ptr<NurbsSurf> before(new NurbsSurf(*s));
        const CPlane plane(Vector(0.0, 0.0, 0.25), Vector(0.0, 0.0, 1.0));
        // Row j = 0 is projected onto z = 0.25; x, y and the weights stay, the other rows are
        // untouched, and no constraint is registered.
        s->applySymmetryPlane(uvSouth, plane, false, false, false);
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 4; ++i) {
                double w0 = 0.0, w1 = 0.0;
                const Vector P0 = before->pointAndWeight(i, j, w0), P1 = s->pointAndWeight(i, j, w1);
                EXPECT_DOUBLE_EQ(w0, w1);
                EXPECT_NEAR(P1[0], P0[0], 1e-12);
                EXPECT_NEAR(P1[1], P0[1], 1e-12);
                EXPECT_NEAR(P1[2], j == 0 ? 0.25 : P0[2], 1e-12);
            }
        EXPECT_EQ(countOfType(*s, boundaryConstraint), 0);
    }
    {
        // Two rows across: the second inner row wraps onto the boundary row, which stays.
        std::unique_ptr<NurbsSurf> s(makeRandomSurface({0, 0, 0, 0, 1, 1, 1, 1}, 3, {0, 0, 1, 1}, 1, 4, 1.0, 1.0));
        const CPlane plane(Vector(0.0, 0.0, 0.0), Vector(0.0, 0.0, 1.0));
        s->applySymmetryPlane(uvSouth, plane, true, false, false);
        for (int i = 0; i < 4; ++i) {
            const Vector B = s->cartesianControlPointValue(i, 0), P1 = s->cartesianControlPointValue(i, 1);
            EXPECT_NEAR(B[2], 0.0, 1e-12);
            EXPECT_NEAR(P1[0], B[0], 1e-12);
            EXPECT_NEAR(P1[1], B[1], 1e-12);
        }
    }
    {
        // An invalid position edits nothing but still registers the constraint.
        SymmetryFit f;
        std::unique_ptr<NurbsSurf> before(new NurbsSurf(*f.surface));
        const std::string out = captureStdout([&] {
            // uvSouthWest is a corner: nothing is printed and the net is unchanged, yet one
            // boundaryConstraint is registered.
            f.surface->applySymmetryPlane(uvSouthWest, CPlane(Vector(0, 0, 0), Vector(1, 0, 0)), true, true, false);
        });
        EXPECT_EQ(out, "");
        EXPECT_EQ(countOfType(*f.surface, boundaryConstraint), 1);
        // k % 5 and k / 5 run over all 25 points of the 5 x 5 net.
        for (int k = 0; k < 25; ++k)
            EXPECT_EQ(f.surface->cartesianControlPointValue(k % 5, k / 5), before->cartesianControlPointValue(k % 5, k / 5));
    }
}
