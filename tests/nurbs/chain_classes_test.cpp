/*
 * Tests the chained-curve classes (composite curve, uv chain, chain of curves on a surface) for
 * breakpoints, Greville values, derivative signs under reversal, cloning, evaluation on a surface
 * and text records. Every test builds its chains from segments held in a Pool, so member curves
 * outlive the chains that point at them without the chains owning them. Each chain is filled with
 * addMember and then prepared with updateIntervals or sortMembers before it is queried.
 * Diagnostics printed to stdout are captured and compared word for word, as part of the behaviour
 * under test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../support/capture_output.h"
#include "curve_fixtures.h"
#include "nurbs/chained_cons.h"
#include "nurbs/composite_curve.h"
#include "nurbs/geo_object.h"
#include "nurbs/tokens.h"
#include "nurbs_test_support.h"

using curve_fixtures::distance;
using curve_fixtures::plane;
using curve_fixtures::segment;
using curve_fixtures::sphereOctant;
using testsupport::captureStdout;
using testsupport::countOf;

namespace {

// Curves that outlive the chains of one test.
struct Pool {
    // Owns every curve a test creates; the curves are deleted when the Pool goes out of scope at
    // the end of the test or loop pass.
    std::vector<std::unique_ptr<CParametricGeometry>> items;
    template <class T>
    T *keep(T *p)
    {
        items.emplace_back(p);
        return p;
    }
};

// Segments on [0,1], [0,2] and [5,6] chained in that order.
template <class Chain>
Chain *threeSegments(Pool &pool, Chain *chain)
{
    // The member ranges have lengths 1, 2 and 1, so the chain's domain is [0,4] with breaks at
    // their running sums 1 and 3, as the tests expect.
    chain->addMember(pool.keep(segment(Vector(0, 0, 0), Vector(1, 0, 0), 0, 1)), false);
    chain->addMember(pool.keep(segment(Vector(1, 0, 0), Vector(1, 2, 0), 0, 2)), false);
    chain->addMember(pool.keep(segment(Vector(1, 2, 0), Vector(2, 2, 0), 5, 6)), false);
    // Called after the last addMember so the chain's intervals cover all three members before any
    // query.
    chain->updateIntervals();
    return chain;
}

// A curve on the plane along a uv segment.
CCONS *consOn(Pool &pool, CParametricGeometry *surface, const Vector &a, const Vector &b)
{
    // Both the uv segment and the CCONS built on it go into the pool; the surface stays owned by
    // whoever kept it.
    return pool.keep(new CCONS(pool.keep(segment(a, b)), surface));
}

}  // namespace

// Each case's expected breaks follow from its member lengths and domain, e.g. the composite moved
// to [4,8] keeps its length 4 and shifts 0, 1, 3, 4 to 4, 5, 7, 8.
TEST(ChainClasses, BreaksAndGrevilleValues)
{
    struct Case {
        const char *name;
        std::function<CParametricGeometry *(Pool &)> make;
        std::vector<double> breaks;
        int greville;        // number of Greville values, evenly spaced over the domain
    };
    // The uv chain over [0.5, 1.5] squeezes its length 2 into 1, so the middle break 1 of {0, 1,
    // 2} stays at 1 while the ends become 0.5 and 1.5.
    const Case cases[] = {
        {"composite of three", [](Pool &p) { return threeSegments(p, p.keep(new CCompositeCurve())); },
         {0, 1, 3, 4}, 19},
        {"composite over [4, 8]",
         [](Pool &p) {
             CCompositeCurve *c = threeSegments(p, p.keep(new CCompositeCurve()));
             c->setDomain(0, Interval(4, 8));
             return c;
         },
         {4, 5, 7, 8}, 19},
        {"composite of one member",
         [](Pool &p) {
             CCompositeCurve *c = p.keep(new CCompositeCurve());
             c->addMember(p.keep(segment(Vector(0, 0, 0), Vector(1, 0, 0))), false);
             c->updateIntervals();
             return c;
         },
         {0, 1}, 67},
        {"uv chain of two",
         [](Pool &p) {
             CChainedUVCurves *c = p.keep(new CChainedUVCurves());
             c->addMember(p.keep(segment(Vector(0, 0, 0), Vector(0.5, 0, 0))), false);
             c->addMember(p.keep(segment(Vector(0.5, 0, 0), Vector(0.5, 0.5, 0))), false);
             c->updateIntervals();
             return c;
         },
         {0, 1, 2}, 7},
        {"uv chain over [0.5, 1.5]",
         [](Pool &p) {
             CChainedUVCurves *c = p.keep(new CChainedUVCurves());
             c->addMember(p.keep(segment(Vector(0, 0, 0), Vector(0.5, 0, 0))), false);
             c->addMember(p.keep(segment(Vector(0.5, 0, 0), Vector(0.5, 0.5, 0))), false);
             c->updateIntervals();
             c->setDomain(0, Interval(0.5, 1.5));
             return c;
         },
         {0.5, 1, 1.5}, 7},
        {"chain of curves on a surface",
         [](Pool &p) {
             NurbsSurf *s = p.keep(plane());
             // The chain of curves on a surface is prepared with sortMembers, not updateIntervals,
             // before its breaks are read.
             CChainedCONS *c = p.keep(new CChainedCONS(s));
             c->addMember(consOn(p, s, Vector(0, 0, 0), Vector(0.5, 0, 0)), false);
             c->addMember(consOn(p, s, Vector(0.5, 0, 0), Vector(0.5, 0.5, 0)), false);
             c->sortMembers(false);
             return c;
         },
         {0, 1, 2}, 7},
    };
    for (const Case &c : cases) {
        // A fresh pool per case, so each case's curves are deleted before the next is built.
        Pool pool;
        CParametricGeometry *g = c.make(pool);
        Vector breaks;
        // The ends count as breaks: breaks.n is the member count plus one.
        EXPECT_TRUE(g->c0BreaksU(breaks)) << c.name;
        ASSERT_EQ(breaks.n, static_cast<int>(c.breaks.size())) << c.name;
        for (int i = 0; i < breaks.n; ++i) EXPECT_NEAR(breaks[i], c.breaks[i], 1e-15) << c.name << " " << i;
        Vector greville;
        g->grevilleU(greville);
        ASSERT_EQ(greville.n, c.greville) << c.name;
        // step is the spacing of evenly spread values, e.g. 2 / 6 = 1/3 for the seven values of a
        // uv chain over [0,2].
        const double lo = g->startU(), step = (g->endU() - lo) / (c.greville - 1);
        if (c.greville != 19) {  // the three-member composite is refined between uneven breaks
            for (int i = 0; i < greville.n; ++i) EXPECT_NEAR(greville[i], lo + i * step, 1e-14) << c.name << " " << i;
        }
        // The chains have no v direction, so asking for v breaks answers false in every case.
        EXPECT_FALSE(g->c0BreaksV(breaks)) << c.name;
    }

    // The composite's breakpoints carry the members' own ones into their Intervals.
    Pool pool;
    CCompositeCurve *composite = threeSegments(pool, pool.keep(new CCompositeCurve()));
    // The leading -1 checks that addBreakpointsU appends to the list rather than replacing it.
    ZQ::List<double> list;
    list.append(-1.0);
    // With false only the inner breaks 1 and 3 are appended after -1, giving three entries.
    EXPECT_TRUE(composite->addBreakpointsU(list, false));
    ASSERT_EQ(list.count, 3);
    EXPECT_EQ(list[1], 1.0);
    EXPECT_EQ(list[2], 3.0);
    list.truncate(0);
    // With true the domain ends are included too: 0, 1, 3, 4.
    composite->addBreakpointsU(list, true);
    ASSERT_EQ(list.count, 4);
    EXPECT_EQ(list[0], 0.0);
    EXPECT_EQ(list[3], 4.0);

    // An empty composite has no breaks; an empty uv chain answers its domain ends.
    CCompositeCurve empty;
    // keep is preset with two values to show that a failed query leaves it untouched.
    Vector keep(5.0, 6.0);
    const std::string text = captureStdout([&] { EXPECT_FALSE(empty.c0BreaksU(keep)); });
    EXPECT_EQ(text, "oops, unexpected getNumCurves=0\n");
    EXPECT_EQ(keep.n, 2);
    // Unlike the empty composite, the empty uv chain reports its domain ends 2 and 3 as breaks and
    // prints nothing.
    CChainedUVCurves emptyUv;
    emptyUv.setDomain(0, Interval(2, 3));
    EXPECT_TRUE(emptyUv.c0BreaksU(keep));
    EXPECT_EQ(keep.n, 2);
    EXPECT_EQ(keep[0], 2.0);
    EXPECT_EQ(keep[1], 3.0);
}

TEST(ChainClasses, ReversalSigns)
{
    // One cubic member: derivatives of odd order flip once per reversal (member and chain).
    const struct {
        bool chainReversed, memberReversed;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto &c : cases) {
        std::unique_ptr<NurbsSurf> cubic(nurbs_test::makeCurve(
            {0, 0, 0, 0, 1, 1, 1, 1}, 3, {Vector(0, 0, 0), Vector(1, 2, 0), Vector(2, -1, 1), Vector(3, 0, 2)}));
        CCompositeCurve chain;
        chain.addMember(cubic.get(), false);
        chain.updateIntervals();
        // Sets the flag of member 0 directly, marking it as running backwards without sorting.
        if (c.memberReversed) chain.reversedFlags.assign(1, 1);
        if (c.chainReversed) chain.reverseU();
        const double u = 0.3;
        // Maps the chain parameter to the member's: each reversal mirrors it in [0,1], so with
        // both reversed u = 0.3 goes to 0.7 and back to 0.3.
        double t = c.chainReversed ? 1.0 - u : u;
        if (c.memberReversed) t = 1.0 - t;
        // derivatives returns a table indexed by u order then v order; column 0 holds the pure u
        // derivatives 0 to 3.
        Vector **own = cubic->derivatives(3, t, 0.0);
        const Vector d[4] = {own[0][0], own[1][0], own[2][0], own[3][0]};
        Vector **x = chain.derivatives(3, u, 0.0);
        // sign is 1 when exactly one of the two is reversed, so odd orders then expect -1; with
        // none or both reversed the flips cancel and odd orders expect +1.
        const double sign = (c.chainReversed != c.memberReversed) ? 1.0 : -1.0;
        const double expected[4] = {1.0, -sign, 1.0, -sign};
        for (int k = 0; k < 4; ++k) {
            Vector e(d[k]);
            e.scaleBy(expected[k]);
            EXPECT_LT(distance(x[k][0], e), 1e-12) << c.chainReversed << c.memberReversed << " order " << k;
        }
    }

    // A reversed composite over [0,1], [0,2], [5,6]: u = 1 is the chain parameter 3,
    // the start of the last member, with the tangent negated once.
    Pool pool;
    CCompositeCurve *composite = threeSegments(pool, pool.keep(new CCompositeCurve()));
    // Reversing the whole composite over [0,4] maps u to 4 - u on the unreversed chain.
    composite->reverseU();
    // u = 1 becomes chain parameter 3, the start (1,2,0) of the last member, whose tangent (1,0,0)
    // comes back negated as (-1,0,0).
    Vector **x = composite->derivatives(1, 1.0, 0.0);
    EXPECT_LT(distance(x[0][0], Vector(1, 2, 0)), 1e-15);
    EXPECT_LT(distance(x[1][0], Vector(-1, 0, 0)), 1e-15);
    Vector n;
    // The composite answers false here and gives no normal.
    EXPECT_FALSE(composite->normalAtGlobal(1.0, n));
    // setDomain on a reversed composite mirrors the interval in the current domain.
    composite->setDomain(0, Interval(0, 1));
    EXPECT_EQ(composite->startU(), 3.0);
    EXPECT_EQ(composite->endU(), 4.0);
}

TEST(ChainClasses, CloneRules)
{
    Pool pool;
    // A uv chain of one member clones that member; of two, nothing.
    CChainedUVCurves one, two;
    one.addMember(pool.keep(segment(Vector(0, 0, 0), Vector(1, 0, 0))), false);
    // two shares one's first member, which the pool owns; neither chain deletes it.
    two.addMember(one.members[0], false);
    two.addMember(pool.keep(segment(Vector(1, 0, 0), Vector(1, 1, 0))), false);
    // Cloning a one-member uv chain gives a copy of that member as a NurbsSurf, not a chain.
    std::unique_ptr<CParametricGeometry> copy(one.clone());
    ASSERT_NE(copy.get(), nullptr);
    EXPECT_EQ(dynamic_cast<CChainedUVCurves *>(copy.get()), nullptr);
    EXPECT_NE(dynamic_cast<NurbsSurf *>(copy.get()), nullptr);
    // With two members clone returns null and prints the message instead.
    const std::string text = captureStdout([&] { EXPECT_EQ(two.clone(), nullptr); });
    EXPECT_EQ(text, "deep-copy of Chains are not supported.\n");

    // A composite with a member running backwards clones to the same curve, the
    // backwards member turned in place in the copy.
    CCompositeCurve source;
    source.addMember(pool.keep(segment(Vector(0, 0, 0), Vector(1, 0, 0), 0, 1)), false);
    // The second segment ends where the first ends, so sortMembers finds it running backwards; the
    // domain [10,13] spans their lengths 1 + 2.
    source.addMember(pool.keep(segment(Vector(1, 1, 0), Vector(1, 0, 0), 0, 2)), false);
    source.sortMembers(false);
    source.setDomain(0, Interval(10, 13));
    CCompositeCurve *clone = dynamic_cast<CCompositeCurve *>(source.clone());
    ASSERT_NE(clone, nullptr);
    // The clone's members are new objects, so they and the clone go into the pool for deletion.
    for (int i = 0; i < clone->members.count; ++i) pool.keep(clone->members[i]);
    pool.keep(clone);
    EXPECT_EQ(clone->startU(), 10.0);
    EXPECT_EQ(clone->endU(), 13.0);
    // In the copy the backwards member is itself reversed, yet points and tangents match the
    // source at each sampled parameter, ends included.
    EXPECT_TRUE(clone->members[1]->isReversedU());
    for (double u : {10.0, 10.5, 11.0, 11.7, 13.0}) {
        EXPECT_LT(distance(clone->pointAt(u, 0), source.pointAt(u, 0)), 1e-15) << u;
        EXPECT_LT(distance(clone->tangentAt(u), source.tangentAt(u)), 1e-15) << u;
    }
    // The clone gets an identifier text of its own, different from the source's.
    EXPECT_NE(clone->identifier.text, nullptr);
    EXPECT_STRNE(clone->identifier.text, source.identifier.text);

    // A chain of curves on a surface clones onto the chain's surface, with copies of
    // the uv curves that the new members own.
    NurbsSurf *sphere = pool.keep(sphereOctant());
    CChainedCONS consChain(sphere);
    consChain.addMember(consOn(pool, sphere, Vector(0.1, 0.1, 0), Vector(0.5, 0.3, 0)), false);
    consChain.addMember(consOn(pool, sphere, Vector(0.9, 0.2, 0), Vector(0.5, 0.3, 0)), false);
    consChain.sortMembers(false);
    CChainedCONS *consCopy = dynamic_cast<CChainedCONS *>(consChain.clone());
    ASSERT_NE(consCopy, nullptr);
    for (int i = 0; i < consCopy->members.count; ++i) pool.keep(consCopy->members[i]);
    pool.keep(consCopy);
    ASSERT_EQ(consCopy->members.count, 2);
    // The copy refers to the same sphere while its members carry uv curves distinct from the
    // source's.
    EXPECT_EQ(consCopy->surfaceRef, sphere);
    EXPECT_NE(static_cast<CCONS *>(consCopy->members[0])->uvCurve(), static_cast<CCONS *>(consChain.members[0])->uvCurve());
    for (double u : {0.0, 0.4, 1.0, 1.3, 2.0})
        EXPECT_LT(distance(consCopy->pointAt(u, 0), consChain.pointAt(u, 0)), 1e-15) << u;
}

TEST(ChainClasses, ChainOfCurvesOnSurface)
{
    Pool pool;
    NurbsSurf *sphere = pool.keep(sphereOctant());
    CCONS *first = consOn(pool, sphere, Vector(0.1, 0.1, 0), Vector(0.5, 0.3, 0));
    CCONS *backwards = consOn(pool, sphere, Vector(0.9, 0.2, 0), Vector(0.5, 0.3, 0));
    // stray is a plain space segment, not a CCONS, so sorting reports it.
    NurbsSurf *stray = pool.keep(segment(Vector(0, 1, 0), Vector(0, 1, 0.5)));
    CChainedCONS chain(sphere);
    chain.addMember(first, false);
    chain.addMember(backwards, false);
    chain.addMember(stray, false);
    // sortMembers prints once for the stray and keeps all three members, but only the two CCONS
    // reach the uv chain.
    std::string text = captureStdout([&] { chain.sortMembers(false); });
    EXPECT_EQ(text, "ChainCONS, Element is not a CONS !\n");
    EXPECT_EQ(chain.members.count, 3);
    EXPECT_EQ(chain.uvChain.members.count, 2);
    EXPECT_EQ(chain.uvCurve(), &chain.uvChain);
    // Dropping the stray and sorting again leaves member 1 reversed, since its uv end (0.5,0.3)
    // meets the first member's end.
    chain.members.truncate(2);
    chain.sortMembers(false);
    EXPECT_TRUE(chain.isReversed(1));

    // Evaluation, the normal and the side vector all follow the backwards member the
    // way the chain runs: the normal at a chain point is the sphere's normal there.
    for (double t : {0.2, 0.7, 1.2, 1.6, 1.9}) {
        const Vector p = chain.pointAt(t, 0.0);
        EXPECT_NEAR(norm(p), 1.0, 1e-12) << t;
        EXPECT_LT(distance(chain.normalAt(t, 0.0), negatedVector(p)), 1e-9) << t;
        const Vector side = chain.sideVector(t, true);
        // The side vector is perpendicular to the tangent at each sampled parameter.
        EXPECT_NEAR(dotProduct(side, chain.tangentAt(t)), 0.0, 1e-12) << t;
    }
    // The chain's uv end is the start (0.9,0.2) of the backwards member, since the chain runs that
    // member in reverse.
    EXPECT_LT(distance(chain.uvEndPoint(), Vector(0.9, 0.2, 0)), 1e-15);

    // Reversing the chain reverses its uv chain; every evaluation says so.
    const Vector tangent = chain.tangentAt(0.5);
    // On the domain [0,2] the reversed chain at 1.5 is the old point 0.5, so its tangent is the
    // old one negated.
    chain.reverseU();
    EXPECT_TRUE(chain.uvChain.isReversedU());
    Vector reversedTangent;
    // Each evaluation of the reversed chain prints the message; the second reverseU restores the
    // original direction for the rest of the test.
    text = captureStdout([&] { reversedTangent = chain.tangentAt(1.5); });
    EXPECT_EQ(text, "computing a value of inverted chain of CONS\n");
    EXPECT_LT(distance(reversedTangent, negatedVector(tangent)), 1e-12);
    chain.reverseU();

    // No text record through writeText.
    std::ostringstream out;
    text = captureStdout([&] { EXPECT_FALSE(chain.writeText(out)); });
    EXPECT_EQ(text, "serialization of CONS-Chain not supported.\n");
    // Both writeText calls answer false and write nothing, while storeSize still reports 1.
    EXPECT_EQ(chain.storeSize(), 1);
    text = captureStdout([&] { EXPECT_FALSE(chain.uvChain.writeText(out)); });
    EXPECT_EQ(text, "serialization of Chains not supported.\n");
    EXPECT_EQ(chain.uvChain.storeSize(), 1);
    EXPECT_TRUE(out.str().empty());

    // The domain passes on to the uv chain; the mapping to the members stays.
    const Vector middle = chain.pointAt(1.0, 0);
    // The new domain passes to the uv chain, but evaluation at a parameter does not move:
    // pointAt(1.0) still gives the old midpoint though 1.0 is now the start.
    chain.setDomain(0, Interval(1, 3));
    EXPECT_EQ(chain.startU(), 1.0);
    EXPECT_EQ(chain.uvChain.startU(), 1.0);
    EXPECT_EQ(chain.uvChain.endU(), 3.0);
    EXPECT_LT(distance(chain.pointAt(1.0, 0), middle), 1e-15);
}

namespace {

// Writes, reads into a fresh object with the members registered, writes again.
struct RecordCase {
    const char *name;
    std::function<void(Pool &, std::vector<CParametricGeometry *> &)> members;
    // Selects CChainedCONS with writeMultiText and readMultiText instead of the composite's
    // writeText and readText.
    bool multiCons;
};

}  // namespace

TEST(ChainClasses, RecordsRoundTrip)
{
    const RecordCase cases[] = {
        {"composite",
         [](Pool &p, std::vector<CParametricGeometry *> &m) {
             m.push_back(p.keep(segment(Vector(0, 0, 0), Vector(1, 0, 0), 0, 1)));
             m.push_back(p.keep(segment(Vector(1, 0, 0), Vector(1, 2, 0), 0, 2)));
         },
         false},
        {"empty composite", [](Pool &, std::vector<CParametricGeometry *> &) {}, false},
        {"MultiCONS",
         [](Pool &p, std::vector<CParametricGeometry *> &m) {
             NurbsSurf *s = p.keep(plane());
             m.push_back(consOn(p, s, Vector(0, 0, 0), Vector(0.5, 0, 0)));
             m.push_back(consOn(p, s, Vector(0.5, 0, 0), Vector(0.5, 0.5, 0)));
             m.push_back(consOn(p, s, Vector(0.5, 0.5, 0), Vector(0, 0.5, 0)));
         },
         true},
    };
    for (const RecordCase &c : cases) {
        Pool pool;
        std::vector<CParametricGeometry *> members;
        c.members(pool, members);
        NurbsSurf *surface = pool.keep(plane());
        std::unique_ptr<CCompositeCurve> composite(new CCompositeCurve());
        std::unique_ptr<CChainedCONS> multi(new CChainedCONS(surface));
        // The common base lets both kinds share addMember and curveDomain below.
        CChainedCurves *chain = c.multiCons ? static_cast<CChainedCurves *>(multi.get()) : composite.get();
        for (CParametricGeometry *m : members) chain->addMember(m, false);
        if (c.multiCons)
            multi->sortMembers(false);
        else
            composite->sortMembers(false);
        // Set directly so the record carries a non-default domain, checked again after reading.
        chain->curveDomain = Interval(0.25, 1.75);

        std::ostringstream text;
        if (c.multiCons)
            EXPECT_TRUE(multi->writeMultiText(text));
        else
            EXPECT_TRUE(composite->writeText(text));
        const int size = c.multiCons ? multi->multiStoreSize() : composite->storeSize();
        // The size bound grows by 100 per member on top of 320, e.g. 520 for two members and 320
        // for the empty composite; the written text must fit within it.
        EXPECT_EQ(size, 100 * static_cast<int>(members.size()) + 320) << c.name;
        EXPECT_LE(static_cast<int>(text.str().size()), size) << c.name;

        // Reading resolves each member reference through the registry, so the read chain points at
        // the very same member objects.
        CGeoRef registry;
        for (CParametricGeometry *m : members) registry.insert(m);
        std::istringstream in(text.str());
        // classifyGeometryToken consumes the record's leading keyword and names the record type;
        // reading then continues from there.
        ASSERT_EQ(classifyGeometryToken(in, false), c.multiCons ? tokenMultiCONS : tokenCompositeCurve) << c.name;
        std::ostringstream again;
        if (c.multiCons) {
            CChainedCONS back(surface);
            EXPECT_TRUE(back.readMultiText(in, &registry)) << c.name;
            ASSERT_EQ(back.members.count, static_cast<int>(members.size())) << c.name;
            for (size_t i = 0; i < members.size(); ++i) EXPECT_EQ(back.members[i], members[i]) << c.name;
            EXPECT_EQ(back.curveDomain.lo, 0.25);
            back.writeMultiText(again);
        } else {
            CCompositeCurve back;
            EXPECT_TRUE(back.readText(in, &registry)) << c.name;
            ASSERT_EQ(back.members.count, static_cast<int>(members.size())) << c.name;
            for (size_t i = 0; i < members.size(); ++i) EXPECT_EQ(back.members[i], members[i]) << c.name;
            EXPECT_EQ(back.curveDomain.hi, 1.75);
            back.writeText(again);
        }
        // Writing the read object again must reproduce the first text exactly.
        EXPECT_EQ(again.str(), text.str()) << c.name;
    }
}

TEST(ChainClasses, RecordWithUnregisteredMember)
{
    for (bool multiCons : {false, true}) {
        Pool pool;
        NurbsSurf *s = pool.keep(plane());
        CCONS *a = consOn(pool, s, Vector(0, 0, 0), Vector(0.5, 0, 0));
        CCONS *b = consOn(pool, s, Vector(0.5, 0, 0), Vector(0.5, 0.5, 0));
        CCONS *c = consOn(pool, s, Vector(0.5, 0.5, 0), Vector(0, 0.5, 0));
        CCompositeCurve composite;
        CChainedCONS multi(s);
        CChainedCurves &chain = multiCons ? static_cast<CChainedCurves &>(multi) : composite;
        chain.addMember(a, false);
        chain.addMember(b, false);
        chain.addMember(c, false);
        chain.updateIntervals();
        std::ostringstream text;
        if (multiCons)
            multi.writeMultiText(text);
        else
            composite.writeText(text);

        // b is left out of the registry, so its reference cannot be resolved on reading.
        CGeoRef registry;
        registry.insert(a);
        registry.insert(c);
        std::istringstream in(text.str());
        classifyGeometryToken(in, false);
        CCompositeCurve backComposite;
        CChainedCONS backMulti(s);
        bool ok = false;
        // Reading still succeeds: it prints the relocation message once and keeps only a and c, in
        // order.
        const std::string messages = captureStdout([&] {
            ok = multiCons ? backMulti.readMultiText(in, &registry) : backComposite.readText(in, &registry);
        });
        EXPECT_TRUE(ok);
        EXPECT_EQ(messages, "reference relocation failed. \n");
        CChainedCurves &back = multiCons ? static_cast<CChainedCurves &>(backMulti) : backComposite;
        ASSERT_EQ(back.members.count, 2);
        EXPECT_EQ(back.members[0], a);
        EXPECT_EQ(back.members[1], c);
    }

    // Keyword mismatches answer false.
    for (const char *text : {"Start", "Begin GeoObject Begin 0H 0H\nGeoObject End\n0\n[0,1] [0,1]\nComposite End",
                             "Begin GeoObject Begin 0H 0H\nGeoObject End\n0\n[0,1] [0,1]\nCompositeCurve Stop"}) {
        CCompositeCurve back;
        std::istringstream in(text);
        EXPECT_FALSE(back.readText(in, nullptr)) << text;
    }
    // A count far beyond the identifiers that follow ends with the stream.
    CCompositeCurve back;
    // The huge member count is followed by no identifiers; reading stops at the end of the stream
    // with false, printing the relocation message at most once.
    std::istringstream in("Begin GeoObject Begin 0H 0H\nGeoObject End\n2000000000\n[0,1] [0,1]\n");
    std::string messages = captureStdout([&] { EXPECT_FALSE(back.readText(in, nullptr)); });
    EXPECT_LE(countOf(messages, "reference relocation failed. "), 1);
}
