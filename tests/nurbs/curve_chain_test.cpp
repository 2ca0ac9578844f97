/*
 * Checks CCompositeCurve, which joins member curves under one chain parameter, and the free
 * function chainCurveList, which orders a list of curves by their nearest ends. The ThreeMembers
 * fixture gives members domains that differ from their places in the chain, so the mapping between
 * chain and member parameters can be seen in the numbers. Tests cover interval layout, sorting
 * with reversal flags or with members turned in place, bridging of gaps, kink detection,
 * closedness and tolerances, the behaviour of an empty or unrefreshed chain, normals of curves on
 * surfaces, and cyclic member indexing.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../support/capture_output.h"
#include "curve_fixtures.h"
#include "nurbs/composite_curve.h"
#include "nurbs/curve_chain.h"
#include "nurbs/curve_on_surface.h"

using curve_fixtures::distance;
using curve_fixtures::plane;
using curve_fixtures::segment;
using testsupport::captureStdout;
using testsupport::countOf;

namespace {

// Three segments on the domains [0,1], [0,2] and [5,6]: (0,0,0) -> (1,0,0) ->
// (0,1,0) -> back to the origin (closed) or on to (0,3,0) (open).
struct ThreeMembers {
    // The vector owns the segments while the chain holds raw pointers to them. Members are
    // destroyed in reverse order of declaration, so chain is destroyed before curves.
    std::vector<std::unique_ptr<NurbsSurf>> curves;
    CCompositeCurve chain;

    explicit ThreeMembers(bool closed)
    {
        curves.emplace_back(segment(Vector(0, 0, 0), Vector(1, 0, 0), 0, 1));
        curves.emplace_back(segment(Vector(1, 0, 0), Vector(0, 1, 0), 0, 2));
        curves.emplace_back(segment(Vector(0, 1, 0), closed ? Vector(0, 0, 0) : Vector(0, 3, 0), 5, 6));
        for (auto &c : curves) chain.addMember(c.get(), false);
        // Member domains of length 1, 2 and 1 are laid end to end as [0, 1], [1, 3] and [3, 4].
        // For example, the third member's own domain [5, 6] becomes chain interval [3, 4].
        chain.updateIntervals();
    }
};

// Copies the set's values, held through pointers, in the set's own order; callers compare them
// against ascending vectors.
std::vector<double> valuesOf(const ZQ::Set<double> &set)
{
    std::vector<double> v;
    for (int i = 0; i < set.count; ++i) v.push_back(*set.items[i]);
    return v;
}

}  // namespace

TEST(CurveChain, IntervalsAndParameterMapping)
{
    // Open cases: t = 1.0 maps to the start of member 1, and t = 2.0 maps to its local value 1.
    // Values past the chain clamp: 7 to member 2 at local 6, and -3 to member 0 at local 0. Closed
    // cases wrap by the length 4: 5 maps to 1 and -1 maps to 3 (member 2, local 5), but t = 4.0
    // stays at the end rather than wrapping to 0.
    const struct {
        bool closed;
        double t;
        int member;
        double local;
    } cases[] = {
        {false, 1.0, 1, 0.0}, {false, 4.0, 2, 6.0}, {false, 7.0, 2, 6.0}, {false, -3.0, 0, 0.0},
        {false, 2.0, 1, 1.0}, {true, 5.0, 1, 0.0},  {true, -1.0, 2, 5.0}, {true, 8.0, 0, 0.0},
        {true, 4.0, 2, 6.0},
    };
    for (const auto &c : cases) {
        ThreeMembers m(c.closed);
        // updateIntervals sets the closed flag from the geometry: only the closed fixture returns
        // to the origin.
        EXPECT_EQ(m.chain.closed, c.closed);
        ASSERT_EQ(m.chain.memberIntervals.count, 3);
        EXPECT_EQ(m.chain.memberIntervals[1].lo, 1.0);
        EXPECT_EQ(m.chain.memberIntervals[1].hi, 3.0);
        EXPECT_EQ(m.chain.memberIntervals[2].lo, 3.0);
        EXPECT_EQ(m.chain.memberIntervals[2].hi, 4.0);
        EXPECT_EQ(m.chain.chainDomain.lo, 0.0);
        EXPECT_EQ(m.chain.chainDomain.hi, 4.0);
        double local = -1;
        CParametricGeometry *member = nullptr;
        // localParameter returns false in every case here, including the clamped and wrapped ones;
        // the answer is read from its outputs.
        EXPECT_FALSE(m.chain.localParameter(c.t, local, member));
        EXPECT_EQ(member, m.curves[c.member].get()) << c.t << " closed " << c.closed;
        EXPECT_NEAR(local, c.local, 1e-12) << c.t << " closed " << c.closed;
    }
}

TEST(CurveChain, SortingReversedMembersAndBoundaries)
{
    // The second member runs backwards: its flag is set and its start as traversed
    // is its own end point.
    std::unique_ptr<NurbsSurf> a(segment(Vector(0, 0, 0), Vector(1, 0, 0), 0, 1));
    // b runs from (0, 1) to (1, 0), so after a it must be traversed backwards.
    std::unique_ptr<NurbsSurf> b(segment(Vector(0, 1, 0), Vector(1, 0, 0), 0, 2));
    std::unique_ptr<NurbsSurf> c(segment(Vector(0, 1, 0), Vector(0, 3, 0), 5, 6));
    CCompositeCurve chain;
    chain.addMember(c.get(), false);
    // The true flag passed for a does not survive sorting: sorting sets the flags anew, and a
    // comes out as not reversed.
    chain.addMember(a.get(), true);
    chain.addMember(b.get(), false);
    EXPECT_FALSE(chain.addMember(nullptr, false));
    chain.sortMembers(false);
    ASSERT_EQ(chain.memberCount(), 3);
    EXPECT_EQ(chain.members[0], a.get());
    EXPECT_EQ(chain.members[1], b.get());
    EXPECT_EQ(chain.members[2], c.get());
    EXPECT_FALSE(chain.isReversed(0));
    EXPECT_TRUE(chain.isReversed(1));
    // With three members, -2 wraps to index 1.
    EXPECT_TRUE(chain.isReversed(-2));  // indices wrap
    EXPECT_FALSE(b->isReversedU());     // not turned in place
    // The reversed member b covers chain parameters [1, 3] from (1, 0) to (0, 1), so its midpoint
    // 2.0 lies at (0.5, 0.5). Its tangent per unit of chain parameter is (-1, 1) / 2.
    EXPECT_LT(distance(chain.pointAt(1.0, 0.0), Vector(1, 0, 0)), 1e-15);
    EXPECT_LT(distance(chain.pointAt(2.0, 0.0), Vector(0.5, 0.5, 0)), 1e-15);
    EXPECT_LT(distance(chain.tangentAt(2.0), Vector(-0.5, 0.5, 0)), 1e-15);
    EXPECT_LT(distance(chain.endPoint(), Vector(0, 3, 0)), 1e-15);

    ZQ::Set<double> boundaries;
    // The seeded 99 is cleared; only the inner junctions 1 and 3 come back, not the chain ends.
    boundaries.insert(99.0);
    EXPECT_TRUE(chain.memberBoundaries(boundaries));
    EXPECT_EQ(valuesOf(boundaries), (std::vector<double>{1.0, 3.0}));

    // The nearest member to a point comes first; the flags travel with it.
    EXPECT_FALSE(chain.startAtNearestMember(CVertex<float, 3>(0.1f, 0.0f, 0.0f)));
    // The point (1, 0.1) is 0.1 from a but about 0.071 from b, so b comes first. The order becomes
    // b, c, a, and b keeps its flag and takes interval [0, 2].
    EXPECT_TRUE(chain.startAtNearestMember(CVertex<float, 3>(1.0f, 0.1f, 0.0f)));
    EXPECT_EQ(chain.members[0], b.get());
    EXPECT_TRUE(chain.isReversed(0));
    EXPECT_EQ(chain.members[2], a.get());
    EXPECT_EQ(chain.memberIntervals[0].hi, 2.0);

    // Turned in place instead: the member runs forwards and is no longer flagged.
    CCompositeCurve turned;
    turned.addMember(a.get(), false);
    turned.addMember(b.get(), false);
    turned.addMember(c.get(), false);
    // Passing true reverses b itself, so the chain no longer needs to flag it, while points and
    // tangents stay the same.
    turned.sortMembers(true);
    EXPECT_TRUE(b->isReversedU());
    EXPECT_FALSE(turned.isReversed(1));
    EXPECT_LT(distance(turned.pointAt(2.0, 0.0), Vector(0.5, 0.5, 0)), 1e-15);
    EXPECT_LT(distance(turned.tangentAt(2.0), Vector(-0.5, 0.5, 0)), 1e-15);
}

TEST(CurveChain, GapBridges)
{
    const struct {
        double gap;
        int bridges;
    } cases[] = {{0.02, 1}, {0.005, 0}};
    // A gap of 0.02 gets a bridging member, but a gap of 0.005 does not.
    for (const auto &c : cases) {
        std::unique_ptr<NurbsSurf> a(segment(Vector(0, 0, 0), Vector(1, 0, 0)));
        std::unique_ptr<NurbsSurf> b(segment(Vector(1 + c.gap, 0, 0), Vector(2, 0, 0)));
        CCompositeCurve chain;
        chain.addMember(b.get(), false);
        chain.addMember(a.get(), false);
        chain.sortCurves(false, true);
        ASSERT_EQ(chain.memberCount(), 2 + c.bridges) << c.gap;
        EXPECT_EQ(chain.members[0], a.get());
        EXPECT_EQ(chain.members.last(), b.get());
        if (c.bridges == 1) {
            // The bridge is wrapped so that the curve made by sortCurves is deleted at the end of
            // this block.
            std::unique_ptr<CParametricGeometry> bridge(chain.members[1]);
            EXPECT_LT(distance(bridge->startPoint(), Vector(1, 0, 0)), 1e-15);
            EXPECT_LT(distance(bridge->endPoint(), Vector(1 + c.gap, 0, 0)), 1e-15);
            // The junctions now meet.
            EXPECT_LT(distance(chain.pointAt(chain.memberIntervals[1].lo, 0), Vector(1, 0, 0)), 1e-15);
            EXPECT_LT(distance(chain.pointAt(chain.memberIntervals[2].lo, 0), Vector(1 + c.gap, 0, 0)), 1e-15);
        }
    }
}

TEST(CurveChain, KinksAndClosedness)
{
    // The closed triangle has corners at every junction, the closing one at the end parameter.
    ThreeMembers closed(true);
    // For the closed chain, the corner where it closes is reported at the end parameter 4.
    ZQ::Set<double> kinks;
    EXPECT_TRUE(closed.chain.addKinks(kinks, 10.0));
    EXPECT_EQ(valuesOf(kinks), (std::vector<double>{1.0, 3.0, 4.0}));
    EXPECT_TRUE(closed.chain.localizeEnds(1e-12));

    ThreeMembers open(false);
    EXPECT_TRUE(open.chain.addKinks(kinks, 10.0));
    EXPECT_EQ(valuesOf(kinks), (std::vector<double>{1.0, 3.0}));
    // The turn at (0,1,0) from (-1,1,0)/sqrt(2) to (0,1,0) is 45 degrees.
    EXPECT_TRUE(open.chain.addKinks(kinks, 50.0));
    // The turn at (1, 0, 0) from (1, 0, 0) to (-1, 1, 0) / sqrt 2 is 135 degrees, so it alone
    // passes the 50-degree limit. Each call replaces the set rather than adding to it.
    EXPECT_EQ(valuesOf(kinks), (std::vector<double>{1.0}));
    // The open chain's ends (0, 0, 0) and (0, 3, 0) are 3 apart, so they count as meeting only
    // with a tolerance above 3.
    EXPECT_FALSE(open.chain.localizeEnds(2.9));
    EXPECT_TRUE(open.chain.localizeEnds(3.1));
}

TEST(CurveChain, EmptyChainAnswersWithoutCrashing)
{
    CCompositeCurve chain;
    ZQ::Set<double> out;
    // The value 1.0 is seeded so that the following calls must empty the set.
    out.insert(1.0);
    EXPECT_FALSE(chain.localizeEnds(1.0));
    EXPECT_TRUE(chain.addKinks(out, 1.0));
    EXPECT_EQ(out.count, 0);
    out.insert(1.0);
    EXPECT_TRUE(chain.memberBoundaries(out));
    EXPECT_EQ(out.count, 0);
    chain.sortCurves(true, true);
    chain.updateIntervals();
    EXPECT_EQ(chain.memberIntervals.count, 0);
    EXPECT_FALSE(chain.startAtNearestMember(CVertex<float, 3>(0.0f, 0.0f, 0.0f)));
    Vector n;
    // The lookup fails, yet n is still sized to three components.
    EXPECT_FALSE(chain.normalAtGlobal(0.5, n));
    EXPECT_EQ(n.n, 3);

    // Evaluation writes the three lines of a failed lookup and answers zeros.
    Vector p;
    // A failed lookup prints three lines and returns the zero vector.
    const std::string text = captureStdout([&] { p = chain.pointAt(0.5, 0.0); });
    EXPECT_EQ(text, "getlocalParameter returned nothing. \nnCurves=0 u=0.5 ranges=\n\nusing first curve, expect problems.\n");
    EXPECT_LT(distance(p, Vector(0, 0, 0)), 1e-300);
    captureStdout([&] {
        EXPECT_LT(norm(chain.tangentAt(0.0)), 1e-300);
        EXPECT_LT(norm(chain.sideVector(0.0, true)), 1e-300);
        EXPECT_LT(norm(chain.normalAt(0.0, 0.0)), 1e-300);
    });

    // Members without Intervals: the lines, then the first member at its parameter 0.
    std::unique_ptr<NurbsSurf> a(segment(Vector(0, 0, 0), Vector(1, 0, 0), 0, 1));
    // No updateIntervals follows, so the lookup still fails, prints once, and falls back to the
    // first member at its parameter 0, which is (0, 0, 0).
    chain.addMember(a.get(), false);
    const std::string stale = captureStdout([&] { p = chain.pointAt(0.5, 0.0); });
    EXPECT_EQ(countOf(stale, "using first curve, expect problems."), 1);
    EXPECT_LT(distance(p, Vector(0, 0, 0)), 1e-15);
}

TEST(CurveChain, NormalAlongCurvesOnSurfaces)
{
    std::unique_ptr<NurbsSurf> s(plane());
    std::unique_ptr<NurbsSurf> uv(segment(Vector(0, 0, 0), Vector(1, 0, 0)));
    std::unique_ptr<NurbsSurf> space(segment(Vector(1, 0, 0), Vector(1, 1, 0)));
    CCONS cons(uv.get(), s.get());
    CCompositeCurve chain;
    chain.addMember(&cons, false);
    chain.addMember(space.get(), false);
    chain.updateIntervals();
    Vector n;
    // At 0.5 the chain is on the curve on the plane, whose normal is (0, 0, 1).
    EXPECT_TRUE(chain.normalAtGlobal(0.5, n));
    EXPECT_LT(distance(n, Vector(0, 0, 1)), 1e-15);
    EXPECT_FALSE(chain.normalAtGlobal(1.5, n));  // a plain curve has no surface
    EXPECT_EQ(n.n, 3);
    // hasNormal is false for this chain, which mixes a curve on a surface with a plain curve.
    EXPECT_FALSE(chain.hasNormal());
}

TEST(ChainCurveList, OrdersByNearestEnds)
{
    // s1 0 -> 1, s3 2 -> 3, s2 2 -> 1 in list order s1, s3, s2: the chain is s1, s2, s3.
    std::unique_ptr<NurbsSurf> s1(segment(Vector(0, 0, 0), Vector(1, 0, 0)));
    // s2 must be run backwards to join s1's end (1, 0, 0) to s3's start (2, 0, 0).
    std::unique_ptr<NurbsSurf> s2(segment(Vector(2, 0, 0), Vector(1, 0, 0)));
    std::unique_ptr<NurbsSurf> s3(segment(Vector(2, 0, 0), Vector(3, 0, 0)));
    ZQ::List<CParametricGeometry *> list;
    list.append(s1.get());
    list.append(s3.get());
    list.append(s2.get());
    // Seeding 9 shows that each flag of the three curves is overwritten; flags hold 1 for a curve
    // run backwards.
    unsigned char flags[4] = {9, 9, 9, 9};
    // The return value counts curves left out; here it is none.
    EXPECT_EQ(chainCurveList(list, 0.5, false, flags), 0);
    ASSERT_EQ(list.count, 3);
    EXPECT_EQ(list[0], s1.get());
    EXPECT_EQ(list[1], s2.get());
    EXPECT_EQ(list[2], s3.get());
    EXPECT_EQ(flags[0], 0);
    EXPECT_EQ(flags[1], 1);
    EXPECT_EQ(flags[2], 0);
    EXPECT_FALSE(s2->isReversedU());

    // Prepending: a curve that meets the head comes in front.
    std::unique_ptr<NurbsSurf> before(segment(Vector(-1, 0, 0), Vector(0, 0, 0)));
    list.append(before.get());
    // With apply set, s2 is turned in place, yet its flag stays 1. After the prepend, flags[2]
    // belongs to s2 at list index 2.
    EXPECT_EQ(chainCurveList(list, DBL_MAX, true, flags), 0);
    ASSERT_EQ(list.count, 4);
    EXPECT_EQ(list[0], before.get());
    EXPECT_TRUE(s2->isReversedU());  // turned in place, flag still recorded
    EXPECT_EQ(flags[2], 1);

    ZQ::List<CParametricGeometry *> empty;
    // An empty list with null flags returns 0.
    EXPECT_EQ(chainCurveList(empty, 1.0, true, nullptr), 0);
}

TEST(ChainCurveList, LeavesOutFarCurves)
{
    // A curve exactly tol away is left out; with apply it is deleted.
    for (bool apply : {false, true}) {
        std::unique_ptr<NurbsSurf> s1(segment(Vector(0, 0, 0), Vector(1, 0, 0)));
        // far starts 0.5 from s1's end (1 to 1.5), exactly the tolerance, yet it is still left
        // out.
        NurbsSurf *far = segment(Vector(1.5, 0, 0), Vector(2, 0, 0));
        ZQ::List<CParametricGeometry *> list;
        list.append(s1.get());
        list.append(far);
        unsigned char flags[2] = {};
        EXPECT_EQ(chainCurveList(list, 0.5, apply, flags), 1);
        EXPECT_EQ(list.count, 1);
        // Without apply the left-out curve is not deleted, so the test deletes it here.
        if (!apply) delete far;
    }
}

TEST(CurveChain, MemberAtWrapsCyclically)
{
    ThreeMembers three(false);
    struct Case {
        int index, member;
    } cases[] = {{0, 0}, {2, 2}, {3, 0}, {-1, 2}, {-4, 2}, {7, 1}};
    // Indices wrap modulo the member count: 3 gives 0, 7 gives 1, and both -1 and -4 give 2.
    for (const Case &c : cases)
        EXPECT_EQ(three.chain.memberAt(c.index), three.curves[c.member].get()) << c.index;
    CCompositeCurve empty;
    // An empty chain answers null for any index.
    EXPECT_EQ(empty.memberAt(0), nullptr);
}
