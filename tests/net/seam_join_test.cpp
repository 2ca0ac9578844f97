// Joining the two patches of a seam: the knot comparisons, the row average and the
// knot-removal join.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "net/coedge.h"
#include "net/seam_join.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "seam_faces.h"
#include "support/capture_output.h"

namespace {

// Appends the values in the order given; an empty brace list yields an empty list, as the case of
// {3} against {} needs.
ZQ::List<double> listOf(std::initializer_list<double> values)
{
    ZQ::List<double> l;
    for (double v : values)
        l.append(v);
    return l;
}

// The flat patch over [x0, x0 + 10] x [0, 10] at z = 0, cubic in u on 4 control points and of
// degree 2 in v on the given knots; its points lie at the Greville abscissae, so y runs
// linearly with v (from 10 down to 0 with reversedV).
NurbsSurf *patchOnKnots(double x0, const std::vector<double> &vk, bool reversedV = false)
{
    // Clamped cubic knots give four control points with Greville abscissae 0, 1/3, 2/3 and 1, so
    // the u rows sit at x0, x0 + 10/3, x0 + 20/3 and x0 + 10; the last row of the patch at x0 = 0
    // and the first row of the one at x0 = 10 both lie on x = 10.
    const knots ku = nurbs_test::makeKnots({0, 0, 0, 0, 1, 1, 1, 1}, 3);
    const knots kv = nurbs_test::makeKnots(vk, 2);
    NurbsSurf *s = new NurbsSurf(&ku, &kv);
    const double v0 = kv.ustart, v1 = kv.uend;
    for (int i = 0; i < s->nuCtrlPts(); ++i)
        for (int j = 0; j < s->nvCtrlPts(); ++j) {
            // f maps each abscissa onto [0, 1] whatever the knot range. The degree-2 knots {10,
            // 10, 10, 12, 14, 14, 14} give abscissae 10, 11, 13, 14 and f = 0, 0.25, 0.75, 1, the
            // same as {0, 0, 0, 0.5, 1, 1, 1}, so both patches put their seam points at the same
            // y.
            const double f = (kv.grevilleAt(j) - v0) / (v1 - v0);
            s->setControlPoint(i, j, Vector(x0 + 10.0 * ku.grevilleAt(i), 10.0 * (reversedV ? 1.0 - f : f), 0.0));
        }
    return s;
}

// The base subobject is built before edge, so a and b already hold their grid points when the
// coedge takes them; the surfaces go onto the faces before the coedge is located on them.
struct Join : patchtest::SeamFaces {
    std::unique_ptr<CCoEdge> edge{new CCoEdge(a.get(), b.get(), &list)};

    Join(NurbsSurf *l, NurbsSurf *r)
    {
        left.setSurface(l);
        right.setSurface(r);
        edge->locateOnSurfaces(l, uvEast, getSideRange(l, uvEast), false, leftLoop);
        edge->locateOnSurfaces(r, uvWest, getSideRange(r, uvWest), false, rightLoop);
    }

    // Cartesian control points of u row i in ascending j; the tests read the last row of the left
    // patch and row 0 of the right, the two rows along the seam.
    std::vector<Vector> row(NurbsSurf *s, int i) const
    {
        std::vector<Vector> out;
        for (int j = 0; j < s->nvCtrlPts(); ++j)
            out.push_back(s->cartesianControlPointValue(i, j));
        return out;
    }
};

}  // namespace

// The true cases are B = 10 + 2 A and a one-knot A against an empty B; 0.5 against 0.4 between the
// same ends breaks the proportion, and so does a B with fewer knots than A.
TEST(SeamJoin, ProportionalKnotSpacing)
{
    struct Case {
        ZQ::List<double> A, B;
        bool expected;
    } cases[] = {
        {listOf({0, 1, 2}), listOf({10, 12, 14}), true},
        {listOf({0, 0.5, 1}), listOf({0, 0.4, 1}), false},
        {listOf({3}), listOf({}), true},
        // B shorter than A is no image of it (and is never read past its end).
        {listOf({0, 1, 2}), listOf({0, 1}), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isProportionalKnotSpacing(c.A, c.B), c.expected) << c.A.count << " " << c.B.count;
}

TEST(SeamJoin, BoundaryRowsAveraged)
{
    const std::vector<double> uniform = {0, 0, 0, 0.5, 1, 1, 1};
    struct Case {
        const char *name;
        std::vector<double> leftKnots, rightKnots;
        bool reversed;
        double endGap;  // lift of the right boundary row
        bool joined;
    } cases[] = {
        {"identical knots", uniform, uniform, false, 0.05, true},
        {"right side reversed", uniform, uniform, true, 0.05, true},
        {"knots not proportional", uniform, {0, 0, 0, 0.4, 1, 1, 1}, false, 0.05, false},
        {"proportional knots", {0, 0, 0, 1, 2, 2, 2}, {10, 10, 10, 12, 14, 14, 14}, false, 0.05, true},
        {"row ends too far apart", uniform, uniform, false, 0.2, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NurbsSurf *l = patchOnKnots(0.0, c.leftKnots);
        NurbsSurf *r = patchOnKnots(10.0, c.rightKnots, c.reversed);
        // The right row lifted, unevenly, so that the pairing shows in the averages.
        for (int j = 0; j < r->nvCtrlPts(); ++j) {
            Vector p = r->cartesianControlPointValue(0, j);
            // With four points the lifts are 0.05, 0.06, 0.07 and 0.08. Pairing L[0] with R[3]
            // averages its z to 0.04, while pairing it with R[0] gives 0.025, so a wrong pairing
            // fails the checks.
            p[2] = c.endGap + 0.01 * j;
            r->setCartesianControlPointAt(0, j, p);
        }
        Join s(l, r);
        EXPECT_EQ(s.edge->rightReversed, c.reversed);
        const std::vector<Vector> L = s.row(l, l->nuCtrlPts() - 1), R = s.row(r, 0);
        std::string said;
        // joinSurfaces(true) is expected to return true whether or not it joins; only the printed
        // text and the rows tell which happened.
        said = testsupport::captureStdout([&] { EXPECT_TRUE(s.edge->joinSurfaces(true)); });
        EXPECT_EQ(said.find("rk unreversed=") != std::string::npos, c.reversed);
        const std::vector<Vector> L2 = s.row(l, l->nuCtrlPts() - 1), R2 = s.row(r, 0);
        const int n = static_cast<int>(L.size());
        for (int k = 0; k < n; ++k) {
            // Reversed sides pair mirrored indices: with n = 4, k = 0 meets m = 3.
            const int m = c.reversed ? n - 1 - k : k;
            if (c.joined) {
                for (int d = 0; d < 3; ++d) {
                    EXPECT_DOUBLE_EQ(L2[k][d], 0.5 * (L[k][d] + R[m][d])) << k;
                    // The right row takes exactly the averaged values.
                    EXPECT_EQ(L2[k][d], R2[m][d]) << k;
                }
            } else {
                EXPECT_LT(patchtest::distance(L2[k], L[k]), 1e-15);
                EXPECT_LT(patchtest::distance(R2[k], R[k]), 1e-15);
            }
        }
    }
}

// With joinSurfaces(false), a right row lifted by 0.01 is fused so that both patches agree along
// the seam to 1e-9 at eleven v values, while the outer domain ends stay at 0 and 1.
TEST(SeamJoin, KnotRemovalJoinClosesACoveredSeam)
{
    const std::vector<double> uniform = {0, 0, 0, 0.5, 1, 1, 1};
    NurbsSurf *l = patchOnKnots(0.0, uniform);
    NurbsSurf *r = patchOnKnots(10.0, uniform);
    for (int j = 0; j < r->nvCtrlPts(); ++j) {
        Vector p = r->cartesianControlPointValue(0, j);
        p[2] = 0.01;
        r->setCartesianControlPointAt(0, j, p);
    }
    Join s(l, r);
    EXPECT_TRUE(s.edge->joinSurfaces(false));
    // The two halves of one fused surface meet exactly along the seam and keep their domains.
    for (int k = 0; k <= 10; ++k) {
        const double v = k / 10.0;
        EXPECT_LT(patchtest::distance(l->evalPoint(l->endU(), v), r->evalPoint(r->startU(), v)), 1e-9) << v;
    }
    EXPECT_EQ(l->startU(), 0.0);
    EXPECT_EQ(r->endU(), 1.0);
}

// Limiting leftRange to [0, 0.5] makes the seam cover half the left side. Both calls still return
// true, the false call prints the two ranges, the true call prints nothing, and the text of the
// left patch is compared with this snapshot at the end.
TEST(SeamJoin, PartialSeamIsReportedAndLeftAlone)
{
    const std::vector<double> uniform = {0, 0, 0, 0.5, 1, 1, 1};
    NurbsSurf *l = patchOnKnots(0.0, uniform);
    NurbsSurf *r = patchOnKnots(10.0, uniform);
    Join s(l, r);
    s.edge->leftRange = Interval(0.0, 0.5);
    const std::string before = testsupport::captureStdout([&] { l->writeText(std::cout); });
    std::string said = testsupport::captureStdout([&] { EXPECT_TRUE(s.edge->joinSurfaces(false)); });
    EXPECT_NE(said.find("can not join,[0,0.5] [0,1]"), std::string::npos) << said;
    said = testsupport::captureStdout([&] { EXPECT_TRUE(s.edge->joinSurfaces(true)); });
    EXPECT_EQ(said, "");
    EXPECT_FALSE(s.edge->canJoinByRows());
    EXPECT_EQ(testsupport::captureStdout([&] { l->writeText(std::cout); }), before);
}
