#include "toolbox/curve_chaining.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "containers/vector.h"
#include "nurbs/circular_arc.h"
#include "nurbs/composite_curve.h"
#include "nurbs/line_curve.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/nurbs_test_support.h"
#include "nurbs/point_on_curve.h"

namespace {

using nurbs_test::dist;

// ChainCurves the test owns, listed in the form the chaining takes them.  Deleting the fixture
// deletes every curve exactly once, also those the chaining removed from the list.
struct ChainCurves {
    ZQ::List<CParametricGeometry *> list;
    std::vector<std::unique_ptr<NurbsSurf>> owned;

    NurbsSurf *add(NurbsSurf *c)
    {
        owned.emplace_back(c);
        list.append(c);
        return c;
    }
    NurbsSurf *line(double ax, double ay, double bx, double by)
    {
        return add(makeLineCurve(Vector(ax, ay, 0), Vector(bx, by, 0)));
    }
};

// The point where member i of the chain starts as traversed.
Vector traversedStart(CChainedCurves &chain, int i)
{
    return chain.isReversed(i) ? chain.members[i]->endPoint() : chain.members[i]->startPoint();
}
Vector traversedEnd(CChainedCurves &chain, int i)
{
    return chain.isReversed(i) ? chain.members[i]->startPoint() : chain.members[i]->endPoint();
}

}  // namespace

TEST(CurveChaining, ShuffledSquareWithADuplicateIsOneChain)
{
    ChainCurves c;
    // The square (0,0) (2,0) (2,2) (0,2) in six pieces, shuffled, some reversed, one duplicated.
    NurbsSurf *s3 = c.line(2, 0, 2, 2);
    NurbsSurf *s1 = c.line(1, 0, 0, 0);  // reversed
    NurbsSurf *s5 = c.line(1, 2, 0, 2);
    NurbsSurf *s2 = c.line(1, 0, 2, 0);
    NurbsSurf *dup = c.line(2, 0, 1, 0);  // s2 again, reversed
    NurbsSurf *s6 = c.line(0, 0, 0, 2);   // reversed
    NurbsSurf *s4 = c.line(2, 2, 1, 2);
    const ZQ::List<CParametricGeometry *> before(c.list);
    std::unique_ptr<CCompositeCurve> chain(longestCurveChain(c.list, 0.01));
    ASSERT_TRUE(chain);
    // The caller's list is unchanged.
    ASSERT_EQ(c.list.size(), before.size());
    for (int i = 0; i < before.size(); ++i)
        EXPECT_EQ(c.list[i], before[i]);
    ASSERT_EQ(chain->memberCount(), 6);
    int found = 0;
    for (NurbsSurf *s : {s1, s2, s3, s4, s5, s6})
        found += chain->members.contains(s) ? 1 : 0;
    EXPECT_EQ(found, 6);
    EXPECT_FALSE(chain->members.contains(dup));
    // Every member starts where the one before it ends, and the chain closes.
    for (int i = 0; i < 6; ++i)
        EXPECT_LT(dist(traversedEnd(*chain, i), traversedStart(*chain, (i + 1) % 6)), 1e-12) << i;
    // One sense round the square: the members against it are exactly those listed reversed
    // (or exactly the others, when the chain runs clockwise; s3 is listed counter-clockwise).
    int k3 = -1;
    ASSERT_TRUE(chain->members.find(s3, k3));
    const bool clockwise = chain->isReversed(k3);
    for (int i = 0; i < 6; ++i) {
        CParametricGeometry *m = chain->members[i];
        const bool listedReversed = m == s1 || m == s6;
        EXPECT_EQ(chain->isReversed(i), listedReversed != clockwise) << i;
    }
    EXPECT_NEAR(chain->length(), 8.0, 1e-9);
}

TEST(CurveChaining, NearestEndTiesTable)
{
    ChainCurves c;
    c.line(-1, 0, 0, 0);  // 0: ends at the origin
    c.line(0, 0, 1, 0);   // 1: starts at the origin
    c.line(0.05, 3, 0.05, 0.05);
    const struct {
        const char *what;
        Vector point;
        double tol;
        int index, orientation;
    } cases[] = {
        {"equal distances: curve 0's end first", Vector(0, 0.01, 0), 0.1, 0, -1},
        {"strictly nearest wins", Vector(0.05, 0.04, 0), 0.1, 2, -1},
        {"all ends beyond tol", Vector(0, 1, 0), 0.1, -1, 1},
        {"distance equal to tol does not count", Vector(0, -0.1, 0), 0.1, -1, 1},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.what);
        int orientation = 0;
        EXPECT_EQ(findNearestCurveEnd(&t.point, c.list, orientation, t.tol), t.index);
        EXPECT_EQ(orientation, t.orientation);
    }
    // The point-on-curve form: the earlier end on ties, start before end.
    std::unique_ptr<CPointOnCurve> end(nearestCurveEndPoint(c.list, Vector(0, 0.01, 0), 0.1));
    ASSERT_TRUE(end);
    EXPECT_EQ(end->curve, c.list[0]);
    EXPECT_EQ(end->parameter, 1.0);
    EXPECT_EQ(end->position[0], 0.0);
    EXPECT_EQ(nearestCurveEndPoint(c.list, Vector(0, 1, 0), 0.1), nullptr);
}

TEST(CurveChaining, ContinuingCurveWithCuspTable)
{
    ChainCurves chainOwner;
    NurbsSurf *chain = chainOwner.line(0, 0, 1, 0);  // ends at (1, 0), starts at (0, 0)
    const struct {
        const char *what;
        std::vector<std::vector<double>> candidates;  // x0 y0 x1 y1
        int index, orientation;
        bool turnsBack;
    } cases[] = {
        {"the chain's end wins a tie with its start", {{-1, 0.05, 0, 0.05}, {1, 0.05, 2, 0.05}}, 1, 1, false},
        {"nearest over both passes", {{1, 0.05, 2, 0.05}, {-1, 0.01, 0, 0.01}}, 1, 1, false},
        {"end touching the chain's end: against it", {{3, 1, 1, 0.02}}, 0, -1, false},
        {"start turning back along the chain", {{1, 0.02, 0, 0.3}}, 0, 1, true},
        {"end arriving at the chain's end along it: turns back", {{-1, 0.3, 1, 0.02}}, 0, -1, true},
        {"end touching the chain's start", {{-1, 0, 0, 0.02}}, 0, 1, false},
        {"start touching the chain's start: against it", {{0, 0.02, -1, 0}}, 0, -1, false},
        {"a zero tangent never turns back", {{1, 0.02, 1, 0.02}}, 0, 1, false},
        {"nothing within tol", {{5, 5, 6, 6}}, -1, 1, false},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.what);
        ChainCurves c;
        for (const auto &l : t.candidates)
            c.line(l[0], l[1], l[2], l[3]);
        int orientation = 0;
        bool turnsBack = !t.turnsBack;
        EXPECT_EQ(findContinuingCurveWithCusp(chain, c.list, orientation, 0.1, turnsBack), t.index);
        EXPECT_EQ(orientation, t.orientation);
        EXPECT_EQ(turnsBack, t.turnsBack);
        orientation = 0;
        EXPECT_EQ(findContinuingCurve(chain, c.list, orientation, 0.1), t.index);
        EXPECT_EQ(orientation, t.orientation);
    }
}

TEST(CurveChaining, LineAngleAndAngleSearch)
{
    const Vector x(1, 0, 0), minusX(-1, 0, 0), zero(0, 0, 0);
    const Vector at30(std::cos(M_PI / 6), std::sin(M_PI / 6), 0);
    EXPECT_TRUE(withinLineAngle(&x, &minusX, 1e-9));  // opposite: 0 degrees
    EXPECT_TRUE(withinLineAngle(&x, &at30, 30.001));
    EXPECT_FALSE(withinLineAngle(&x, &at30, 29.999));
    EXPECT_FALSE(withinLineAngle(&x, &zero, 90.0));  // a zero direction measures 90
    EXPECT_TRUE(withinLineAngle(&x, &zero, 90.001));

    ChainCurves c;
    NurbsSurf *first = c.line(0, 0, 1, 0);
    c.line(1, 1, 0, 0.01);   // 1: ends at the point, steep: rejected at 10 degrees
    c.line(0, 0.01, -1, 0);  // 2: starts at the point
    c.line(2, 0, 0, 0);      // 3: ends at the point: the last qualifying one
    const Vector point(0, 0, 0);
    int orientation = 0;
    EXPECT_EQ(findContinuingCurveByAngle(&point, &x, c.list, orientation, 0.1, 10.0, first), 3);
    EXPECT_EQ(orientation, -1);
    EXPECT_EQ(findContinuingCurveByAngle(&point, &x, c.list, orientation, 0.1, 10.0, c.list[3]), 2);
    EXPECT_EQ(orientation, 1);
    // 160 degrees accepts every direction: curve 1 qualifies, yet 2 comes later in the list.
    EXPECT_EQ(findContinuingCurveByAngle(&point, &x, c.list, orientation, 0.1, 160.0, c.list[3]), 2);
    const Vector away(5, 5, 0);
    EXPECT_EQ(findContinuingCurveByAngle(&away, &x, c.list, orientation, 0.1, 160.0, nullptr), -1);
    EXPECT_EQ(orientation, 1);
}

TEST(CurveChaining, ChainCurvesEmptiesTheListAndKeepsTheCurves)
{
    ChainCurves c;
    NurbsSurf *a = c.line(0, 0, 1, 0);
    NurbsSurf *far = c.line(10, 10, 11, 10);
    NurbsSurf *b = c.line(2, 0.5, 1, 0);  // continues a, reversed
    const Vector ring[3] = {Vector(5, 5, 0), Vector(6, 5, 0), Vector(5, 6, 0)};
    NurbsSurf *closed = c.add(makeClosedPolylineCurve(ring, 3));
    ZQ::List<CParametricGeometry *> chains = chainCurves(c.list, 0.01, 160.0);
    EXPECT_EQ(c.list.size(), 0);
    ASSERT_EQ(chains.size(), 3);
    std::vector<std::unique_ptr<CCompositeCurve>> owned;
    for (int i = 0; i < chains.size(); ++i)
        owned.emplace_back(static_cast<CCompositeCurve *>(chains[i]));
    // The closed curve first, alone; then the chain of a and b; then the far curve.
    ASSERT_EQ(owned[0]->memberCount(), 1);
    EXPECT_EQ(owned[0]->members[0], closed);
    ASSERT_EQ(owned[1]->memberCount(), 2);
    EXPECT_TRUE(owned[1]->members.contains(a));
    EXPECT_TRUE(owned[1]->members.contains(b));
    ASSERT_EQ(owned[2]->memberCount(), 1);
    EXPECT_EQ(owned[2]->members[0], far);
}

TEST(CurveChaining, GrowCompositeDropsShortAndTurningCurves)
{
    ChainCurves c;
    NurbsSurf *seed = c.line(0, 0, 3, 0);      // the longest
    NurbsSurf *next = c.line(3, 0, 4, 1);
    c.line(10, 0, 10.05, 0);                   // shorter than minLength: dropped
    NurbsSurf *back = c.line(4, 1, 3.2, 0.2);  // turns back at the end of `next`: dropped
    NurbsSurf *before = c.line(-2, 0, 0, 0);
    NurbsSurf *apart = c.line(20, 20, 22, 20);
    std::unique_ptr<CCompositeCurve> grown(growCompositeCurve(c.list, 0.1, 0.01, false, false));
    ASSERT_TRUE(grown);
    ASSERT_EQ(grown->memberCount(), 3);
    EXPECT_TRUE(grown->members.contains(seed));
    EXPECT_TRUE(grown->members.contains(next));
    EXPECT_TRUE(grown->members.contains(before));
    EXPECT_FALSE(grown->members.contains(back));
    // Used and dropped curves left the list; the one apart stays.
    ASSERT_EQ(c.list.size(), 1);
    EXPECT_EQ(c.list[0], apart);

    ChainCurves keep;
    keep.line(0, 0, 3, 0);
    keep.line(3, 0, 4, 1);
    keep.line(4, 1, 3.2, 0.2);
    std::unique_ptr<CCompositeCurve> withCusp(growCompositeCurve(keep.list, 0.1, 0.01, false, true));
    EXPECT_EQ(withCusp->memberCount(), 3);
    EXPECT_EQ(keep.list.size(), 0);

    ChainCurves tiny;
    tiny.line(0, 0, 0.01, 0);
    std::unique_ptr<CCompositeCurve> empty(growCompositeCurve(tiny.list, 0.1, 0.01, false, false));
    EXPECT_EQ(empty->memberCount(), 0);
    EXPECT_EQ(tiny.list.size(), 0);
}

TEST(CurveChaining, CurveThroughPoint)
{
    ChainCurves c;
    c.line(0, 0, 1, 0);
    NurbsSurf *second = c.line(0, 1, 2, 1);
    c.line(0, 1.5, 2, 1.5);
    double t = -1.0;
    EXPECT_EQ(findCurveThroughPoint(c.list, Vector(0.5, 1.001, 0), t, 0.01), second);
    EXPECT_NEAR(t, 0.25, 1e-6);
    EXPECT_EQ(findCurveThroughPoint(c.list, Vector(0.5, 0.7, 0), t, 0.01), nullptr);
}

TEST(CurveChaining, CurveFromLongestChain)
{
    ZQ::List<CParametricGeometry *> none;
    EXPECT_EQ(curveFromLongestChain(none, 0.01), nullptr);
    EXPECT_EQ(longestCurveChain(none, 0.01), nullptr);
    // Two quarter arcs of the unit circle: one half circle, refitted.
    ChainCurves c;
    const double o[3] = {0, 0, 0}, p0[3] = {1, 0, 0}, p1[3] = {0, 1, 0}, p2[3] = {-1, 0, 0};
    c.add(arcFromCentre(p1, p2, o, true));
    c.add(arcFromCentre(p0, p1, o, true));
    std::unique_ptr<NurbsSurf> fit(curveFromLongestChain(c.list, 0.001));
    ASSERT_TRUE(fit);
    EXPECT_EQ(c.list.size(), 2);
    for (int k = 0; k <= 20; ++k) {
        const double t = fit->startU() + (fit->endU() - fit->startU()) * k / 20;
        EXPECT_NEAR(norm(fit->evalPoint(t, 0)), 1.0, 0.002) << k;
    }
}
