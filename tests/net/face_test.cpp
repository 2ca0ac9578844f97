// Faces and loops: defaults, text forms read back, iterators, sample mirroring; the
// boundary point records of a patch: corner rule and points by position.
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "grid_fixture.h"
#include "net/face.h"
#include "patch_fixture.h"
#include "support/capture_output.h"

using patchtest::loopThrough;

namespace {

// Grid points owned by the test, with node numbers in their facet fields.
class Nodes {
public:
    // Makes a grid point at x = node, y = 0, writes the node number into its facet field, and
    // returns a pointer that the pool keeps owning. Growing the vector moves only the unique_ptrs,
    // so points handed out earlier stay where they are.
    Tamsid::CGridPoint *operator()(int node)
    {
        pool.emplace_back(gridtest::gridPoint(static_cast<float>(node), 0.0f));
        pool.back()->setFacetIndex(node);
        return pool.back().get();
    }

private:
    // Owns every point made. Each test declares its Nodes before the faces and loops that use the
    // points, so the points are destroyed after those faces and loops.
    std::vector<std::unique_ptr<Tamsid::CGridPoint>> pool;
};

// Copies the loop's nodeList entries in order so a whole loop can be compared with one EXPECT_EQ.
// An empty nodeList gives an empty vector.
std::vector<int> nodesOf(const TD::Loop *l)
{
    std::vector<int> v;
    for (int i = 0; i < l->nodeList.count; ++i)
        v.push_back(l->nodeList[i]);
    return v;
}

// Writes the face as text and reads it into a fresh face. A failed read is reported together with
// the text, but the face is still returned, so the caller's checks show what was read.
std::unique_ptr<TD::Face> readBack(TD::Face &f)
{
    std::stringstream text;
    f.write(text);
    std::unique_ptr<TD::Face> g(new TD::Face());
    EXPECT_TRUE(g->read(text, 0)) << text.str();
    return g;
}

}  // namespace

TEST(Face, DefaultsOwnerAndName)
{
    TD::Face plain;
    EXPECT_EQ(plain.getState(), TD::ComplexApprox);
    EXPECT_EQ(plain.getSecondState(), TD::Naked);
    EXPECT_EQ(plain.getImprint1(), -1);
    EXPECT_EQ(plain.getImprint2(), -1);
    EXPECT_EQ(plain.getFirstLoop(), nullptr);

    // Building a face around a loop makes the face the loop's owner and puts the loop first in the
    // face.
    TD::Loop *l = new TD::Loop();
    TD::Face owner(l);
    EXPECT_EQ(l->getOwner(), &owner);
    EXPECT_EQ(owner.getFirstLoop(), l);

    // Names tell faces apart; a null buffer is answered unchanged.
    char a[32], b[32];
    // getName fills the caller's buffer and returns it, which is why the two names can be compared
    // directly.
    EXPECT_STRNE(plain.getName(a), owner.getName(b));
    EXPECT_EQ(std::string(a).rfind("Face ", 0), 0u);
    EXPECT_EQ(plain.getName(nullptr), nullptr);

    // One sample goes in before the surface is set, and setSurface empties the samples, so the
    // count drops from 1 to 0.
    plain.getSamples().append(1.0f);
    NurbsSurf *s = patchtest::flatPatch(2, 2);
    plain.setSurface(s);
    EXPECT_EQ(plain.getSamples().count, 0);
}

TEST(Face, StatesReadBack)
{
    // Each case sets a state and a second state, then states what reading the text back must give.
    struct Case {
        int state, second;
        int expectState, expectSecond;
        int expectImprint1, expectImprint2;
        const char *word;  // written for the state
    };
    // State 12 is out of range: it is written as "Unknown" and read back as Naked. A second state
    // of -3 is read back as Naked. The imprint pair 3, 7 survives only with the Imprint state;
    // every other state reads back -1, -1.
    const std::vector<Case> cases = {
        {TD::Imprint, TD::Draft, TD::Imprint, TD::Draft, 3, 7, "Imprint"},
        {TD::Draft, TD::Planar, TD::Draft, TD::Planar, -1, -1, "Draft"},
        {12, TD::Frozen, TD::Naked, TD::Frozen, -1, -1, "Unknown"},
        {TD::Ribbon, -3, TD::Ribbon, TD::Naked, -1, -1, "Ribbon"},
    };
    for (const Case &c : cases) {
        TD::Face f;
        f.setState(c.state);
        f.setSecondState(c.second);
        // Every case sets the imprint pair, so the -1 results show that it is dropped for states
        // other than Imprint.
        f.setImprint(3, 7);
        std::stringstream text;
        f.write(text);
        // The state word must stand on a line of its own in the written text.
        EXPECT_NE(text.str().find(std::string("\n") + c.word + "\n"), std::string::npos) << text.str();
        TD::Face g;
        EXPECT_TRUE(g.read(text, 0));
        EXPECT_EQ(g.getState(), c.expectState) << c.word;
        EXPECT_EQ(g.getSecondState(), c.expectSecond) << c.word;
        EXPECT_EQ(g.getImprint1(), c.expectImprint1) << c.word;
        EXPECT_EQ(g.getImprint2(), c.expectImprint2) << c.word;
        // No surface was set, so none is read back.
        EXPECT_EQ(g.getSurface(), nullptr);
    }
    // Display colours: Imprint and Planar have their own, an unknown state takes Naked's.
    double r, g, b;
    TD::faceStateColour(TD::Imprint, r, g, b);
    EXPECT_DOUBLE_EQ(r, 0.8235294);
    EXPECT_DOUBLE_EQ(b, 0.1176471);
    TD::faceStateColour(TD::Planar, r, g, b);
    EXPECT_DOUBLE_EQ(g, 0.984);
    TD::faceStateColour(12, r, g, b);
    EXPECT_DOUBLE_EQ(b, 0.2);
    // Words are case-sensitive; a record not starting with "GeoObject" is refused.
    EXPECT_EQ(TD::faceStateOfWord("planar"), TD::Naked);
    EXPECT_EQ(TD::faceStateOfWord("Planar"), TD::Planar);
    // A refused read leaves the face as it was: the Frozen state set before is still there.
    std::istringstream wrong("Face Begin");
    TD::Face h;
    h.setState(TD::Frozen);
    EXPECT_FALSE(h.read(wrong, 0));
    EXPECT_EQ(h.getState(), TD::Frozen);
}

TEST(Face, SurfaceAndLoopsReadBack)
{
    Nodes node;
    // The first loop runs through nodes 1 to 4, and the further loops are chained behind it as
    // 1-4, 5-7, 8-10.
    TD::Face f(loopThrough({node(1), node(2), node(3), node(4)}));
    TD::Loop *second = loopThrough({node(5), node(6), node(7)});
    TD::Loop *third = loopThrough({node(8), node(9), node(10)});
    f.getFirstLoop()->setNext(second);
    second->setNext(third);
    NurbsSurf *s = patchtest::flatPatch(3, 2);
    // One inner control point is moved off the flat patch, so the read-back check compares a value
    // the plain patch could not produce.
    s->setControlPoint(1, 1, Vector(4.0, 9.0, 2.5));
    f.setSurface(s);

    // Four points give a cycle of five entries.
    EXPECT_EQ(f.getFirstLoop()->getCycle().count, 5);
    std::unique_ptr<TD::Face> g = readBack(f);
    ASSERT_NE(g->getSurface(), nullptr);
    EXPECT_LT(patchtest::distance(g->getSurface()->cartesianControlPointValue(1, 1), Vector(4.0, 9.0, 2.5)), 1e-9);
    // Every further loop read is linked directly behind the first one.
    TD::Loop *l = g->getFirstLoop();
    ASSERT_NE(l, nullptr);
    // Written in the order 1-4, 5-7, 8-10, the loops come back as 1-4, 8-10, 5-7. Each loop read
    // after the first is put directly behind the first, so the loops after the first return in
    // reverse.
    EXPECT_EQ(nodesOf(l), (std::vector<int>{1, 2, 3, 4}));
    ASSERT_NE(l->getNext(), nullptr);
    EXPECT_EQ(nodesOf(l->getNext()), (std::vector<int>{8, 9, 10}));
    ASSERT_NE(l->getNext()->getNext(), nullptr);
    EXPECT_EQ(nodesOf(l->getNext()->getNext()), (std::vector<int>{5, 6, 7}));
    EXPECT_EQ(l->getNext()->getNext()->getNext(), nullptr);
    // Every loop read belongs to the new face, not to the one that was written.
    for (TD::Loop *k = l; k; k = k->getNext())
        EXPECT_EQ(k->getOwner(), g.get());
}

TEST(Face, LoopWithAPointThatIsNoGridPoint)
{
    Nodes node;
    // A plain vertex that is not a CGridPoint, placed between two grid points.
    CVertex<float, 3> plain(1.0f, 2.0f, 3.0f);
    Tamsid::CGridPoint *p4 = node(4);
    std::unique_ptr<TD::Loop> l(loopThrough({p4, &plain, node(6)}));
    std::stringstream text;
    // Writing the loop prints a notice for the plain point; the capture keeps that output off the
    // test log.
    const std::string out = testsupport::captureStdout([&] { l->write(text); });
    EXPECT_NE(out.find("uups. pPoint could not! be written"), std::string::npos);
    // The written line holds 2, 4 and 6. The plain point leaves no number of its own, and reading
    // the text back gives only nodes 4 and 6.
    EXPECT_NE(text.str().find("\n2 4 6\n"), std::string::npos) << text.str();
    TD::Loop back;
    EXPECT_TRUE(back.read(text, 0));
    EXPECT_EQ(nodesOf(&back), (std::vector<int>{4, 6}));

    std::ostringstream serials;
    l->writeNodeList(serials);
    const int s4 = p4->getSerial();
    // The serial list starts with p4's serial, followed by -1 in the second place, where the plain
    // point stands.
    EXPECT_EQ(serials.str().rfind(std::to_string(s4) + " - -1 - ", 0), 0u) << serials.str();
}

TEST(Face, Iterators)
{
    // Faces: no loop, two loops, no loop, one loop.
    TD::Face f1;
    TD::Loop *a = new TD::Loop(), *b = new TD::Loop(), *c = new TD::Loop();
    TD::Face f2(a);
    a->setNext(b);
    TD::Face f3;
    TD::Face f4(c);
    f1.setNext(&f2);
    f2.setNext(&f3);
    f3.setNext(&f4);

    // The face iterator follows the next links from f1 and also yields faces that have no loops.
    TD::FaceIterator faces(&f1);
    std::vector<TD::Face *> seenFaces;
    while (TD::Face *f = faces.next())
        seenFaces.push_back(f);
    EXPECT_EQ(seenFaces, (std::vector<TD::Face *>{&f1, &f2, &f3, &f4}));

    // The loop iterator walks across faces: it passes over f1 and f3, which have no loops, and
    // collects a and b from f2 and c from f4. Once it is exhausted, further calls keep returning
    // null.
    TD::LoopIterator loops(&f1);
    std::vector<TD::Loop *> seen;
    while (TD::Loop *l = loops.next())
        seen.push_back(l);
    EXPECT_EQ(seen, (std::vector<TD::Loop *>{a, b, c}));
    EXPECT_EQ(loops.next(), nullptr);

    // Starting at a face with no loops still reaches the loops of the faces after it.
    TD::LoopIterator none(&f3);
    EXPECT_EQ(none.next(), c);
    TD::LoopIterator empty(nullptr);
    EXPECT_EQ(empty.next(), nullptr);
}

TEST(Face, MirrorSampleUOnADomainNotStartingAtZero)
{
    TD::Face f;
    // The surface's u domain is [2, 3].
    f.setSurface(patchtest::flatPatch(2, 2, 10.0, 10.0, 2.0, 3.0));
    // One record is six floats, with u first and v second. Mirroring maps u to 2 + 3 - u, so 2.2
    // becomes 2.8 while v stays 0.5.
    const float record[6] = {2.2f, 0.5f, 1, 1, 1, 1};
    for (float x : record)
        f.getSamples().append(x);
    f.getSamples().append(2.4f);  // an incomplete record stays
    // The seventh value, 2.4, is an incomplete record and is left as it is.
    f.mirrorSampleU();
    EXPECT_NEAR(f.getSamples()[0], 2.8f, 1e-6);
    EXPECT_FLOAT_EQ(f.getSamples()[1], 0.5f);
    EXPECT_FLOAT_EQ(f.getSamples()[6], 2.4f);
}

TEST(PointOnSurfaceBoundary, CornerRuleOfSetPosition)
{
    // The u domain is [1, 2] and the v domain is [4, 6].
    std::unique_ptr<NurbsSurf> s(patchtest::flatPatch(3, 3, 10.0, 10.0, 1.0, 2.0, 4.0, 6.0));
    struct Case {
        int side;
        double parameter;
        int expect;
    };
    // A south or north parameter equal to an end of the u domain becomes a corner, and a west or
    // east parameter equal to an end of the v domain does too. A west parameter 1e-12 short of 6
    // stays West. South at 4.0, which is off the u domain, stays South. A corner that is given
    // stays that corner.
    const std::vector<Case> cases = {
        {uvSouth, 1.0, uvSouthWest}, {uvSouth, 2.0, uvSouthEast}, {uvNorth, 1.0, uvNorthWest},
        {uvNorth, 2.0, uvNorthEast}, {uvWest, 4.0, uvSouthWest},  {uvWest, 6.0, uvNorthWest},
        {uvEast, 4.0, uvSouthEast},  {uvEast, 6.0, uvNorthEast},  {uvWest, 6.0 - 1e-12, uvWest},
        {uvSouth, 4.0, uvSouth},     {uvSouthEast, 1.0, uvSouthEast},
    };
    for (const Case &c : cases) {
        CPointOnSurfaceBoundary r(s.get(), c.side, c.parameter, false, nullptr);
        EXPECT_EQ(r.getPosition(), c.expect) << c.side << " " << c.parameter;
        // Corners are exactly the positions numbered from uvSouthWest upward.
        EXPECT_EQ(r.isCorner(), c.expect >= uvSouthWest);
    }
    // Without a surface nothing is turned into a corner.
    CPointOnSurfaceBoundary curveRecord(nullptr, uvSouth, 0.0, false, nullptr);
    EXPECT_EQ(curveRecord.getPosition(), uvSouth);
}

TEST(PointOnSurfaceBoundary, PointByPosition)
{
    // x = 10 (u - 1), y = 20 (v - 4) / 2 on [1, 2] x [4, 6]; the corner control points moved
    // off the surface's corner points would show which one is read.
    std::unique_ptr<NurbsSurf> s(patchtest::flatPatch(3, 3, 10.0, 20.0, 1.0, 2.0, 4.0, 6.0));
    struct Case {
        int position;
        double parameter;
        Vector expect;
    };
    // South at u = 1.5 gives x = 10 * 0.5 = 5, y = 0. East at v = 4.5 gives x = 10, y = 20 * 0.5 /
    // 2 = 5. Corners ignore the parameter, hence -1.
    const std::vector<Case> cases = {
        {uvSouth, 1.5, Vector(5, 0, 0)},   {uvNorth, 1.25, Vector(2.5, 20, 0)}, {uvWest, 5.0, Vector(0, 10, 0)},
        {uvEast, 4.5, Vector(10, 5, 0)},   {uvSouthWest, -1, Vector(0, 0, 0)},  {uvSouthEast, -1, Vector(10, 0, 0)},
        {uvNorthEast, -1, Vector(10, 20, 0)}, {uvNorthWest, -1, Vector(0, 20, 0)},
    };
    for (const Case &c : cases) {
        CPointOnSurfaceBoundary r(s.get(), c.position, c.parameter, false, nullptr);
        EXPECT_LT(patchtest::distance(r.getPoint(), c.expect), 1e-9) << c.position;
    }
    // An undefined position prints a notice and yields a point whose first coordinate is 0.
    CPointOnSurfaceBoundary none(s.get(), undefinedPosition, 0.5, false, nullptr);
    const std::string out = testsupport::captureStdout([&] { EXPECT_EQ(none.getPoint()[0], 0.0); });
    EXPECT_NE(out.find("do not knwo how to evaluate"), std::string::npos);
    // A default record has no surface, and asking it for its point prints its own notice.
    CPointOnSurfaceBoundary nothing;
    EXPECT_NE(testsupport::captureStdout([&] { nothing.getPoint(); }).find("could not e valuated"), std::string::npos);
}

TEST(PointOnSurfaceBoundary, RecordSetsAndVertexOrder)
{
    // Records of one vertex: one per side of each patch; two at the same corner are one.
    std::unique_ptr<NurbsSurf> s(patchtest::flatPatch(2, 2));
    CVertexSurfaceInfo info;
    // The two south-west records differ only in the boolean and count as one. The two south
    // records differ in the parameter and stay two, so the set holds 3. The side sorts before the
    // corner.
    info.records.insert(CPointOnSurfaceBoundary(s.get(), uvSouthWest, -1.0, false, nullptr));
    info.records.insert(CPointOnSurfaceBoundary(s.get(), uvSouthWest, -1.0, true, nullptr));
    info.records.insert(CPointOnSurfaceBoundary(s.get(), uvSouth, 0.25, false, nullptr));
    info.records.insert(CPointOnSurfaceBoundary(s.get(), uvSouth, 0.5, false, nullptr));
    EXPECT_EQ(info.records.count, 3);
    EXPECT_EQ(info.records[0]->getPosition(), uvSouth);
    EXPECT_EQ(info.records[2]->getPosition(), uvSouthWest);

    // Records of two patches: the patch made first comes first, wherever it lies in memory.
    alignas(NurbsSurf) unsigned char slots[2][sizeof(NurbsSurf)];
    NurbsSurf *earlier = new (slots[1]) NurbsSurf();
    NurbsSurf *later = new (slots[0]) NurbsSurf();
    ASSERT_LT(static_cast<void *>(later), static_cast<void *>(earlier));
    const CPointOnSurfaceBoundary onEarlier(earlier, uvNorth, 0.5, false, nullptr);
    const CPointOnSurfaceBoundary onLater(later, uvSouth, 0.5, false, nullptr);
    EXPECT_TRUE(onEarlier < onLater);
    EXPECT_FALSE(onLater < onEarlier);
    // Both patches were made with placement new, so they are destroyed by explicit destructor
    // calls and not by delete.
    later->~NurbsSurf();
    earlier->~NurbsSurf();

    // Vertex records are ordered by the grid points' serial numbers, a plain vertex first.
    std::unique_ptr<Tamsid::CGridPoint> first(gridtest::gridPoint(5, 5)), second(gridtest::gridPoint(0, 0));
    CVertex<float, 3> plain(1, 1, 1);
    ZQ::Set<CVertexSurfaceInfo> infos;
    infos.insert(CVertexSurfaceInfo(second.get()));
    infos.insert(CVertexSurfaceInfo(&plain));
    infos.insert(CVertexSurfaceInfo(first.get()));
    ASSERT_EQ(infos.count, 3);
    EXPECT_EQ(infos[0]->vertex, &plain);
    EXPECT_EQ(infos[1]->vertex, first.get());
    EXPECT_EQ(infos[2]->vertex, second.get());
    // A null vertex has identity -1.
    EXPECT_EQ(vertexIdentity(nullptr), -1);
}
