// Face boundary registration, shared corners and T-joins, and seam alignment on small nets of
// flat patches.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "net_fixture.h"
#include "numerics/sparse_solvers.h"
#include "patch_fixture.h"
#include "support/debug_dir.h"

using nettest::faceWithCorners;
using nettest::LineGrid;
using nettest::Net;
using nettest::quietBuild;

namespace {

// The flat patch over [x0, x0 + 10] x [y0, y0 + 10] with 4 x 4 control points.
NurbsSurf *squarePatch(double x0, double y0, double u0 = 0.0, double u1 = 1.0)
{
    // Translating every control point by (x0, y0) moves the whole patch without changing its
    // parameter domain, which stays [u0, u1] in u as passed to the flat patch.
    NurbsSurf *s = patchtest::flatPatch(4, 4, 10.0, 10.0, u0, u1);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            Vector p = s->cartesianControlPointValue(i, j);
            p[0] += x0;
            p[1] += y0;
            s->setControlPoint(i, j, p);
        }
    return s;
}

// Builds a probe record keyed on the vertex alone and looks it up in the net's node records;
// callers check the result for null before using it.
CVertexSurfaceInfo *infoOf(Net &net, CVertex<float, 3> *v)
{
    return net.vertexInfos.findElement(CVertexSurfaceInfo(v));
}

// Registration prints to stdout, so the call runs under capture; the captured text goes back
// through out when given, so a test can check the messages, as the T-node test does with
// coarseOutput.
bool registerQuietly(Net &net, TD::Face *face, TD::SideRecord sides[4], std::string *out = nullptr)
{
    // Each CaptureStdout must be ended by GetCapturedStdout, so the capture is closed before
    // returning even when out is null.
    testing::internal::CaptureStdout();
    const bool r = net.registerLoopBoundary(face->getFirstLoop(), sides);
    const std::string text = testing::internal::GetCapturedStdout();
    if (out)
        *out = text;
    return r;
}

// Three faces: a coarse square [0, 10]^2 whose east side holds the T-node (10, 5), and two
// fine faces to its right, all with flat patches and registered.
struct TNodeNet {
    Net net;
    // Three columns by two rows of lines spaced 10 apart give nodes grid.node(i, j) at (10 i, 10
    // j), so the coarse face is [0, 10]^2 and the right square is [10, 20] x [0, 10].
    LineGrid grid{net, 3, 2, 10.0f};
    Tamsid::CGridPoint *t = gridtest::gridPoint(10.0f, 5.0f);
    Tamsid::CGridPoint *e = gridtest::gridPoint(20.0f, 5.0f);
    TD::Face *coarse = nullptr, *low = nullptr, *high = nullptr;
    TD::SideRecord coarseSides[4];
    std::string coarseOutput;

    TNodeNet()
    {
        // t goes on the line x = 10 and e on x = 20; the line t-e then splits only the right
        // square, so the coarse face keeps one east side with t lying on it.
        grid.columns[1]->insertPointNearest(t);
        grid.columns[2]->insertPointNearest(e);
        nettest::addLine(net, {t, e});
        // The faces exist only after the build, so they are looked up here, after every point and
        // line has been added.
        quietBuild(net);
        // Corners are listed south-west, south-east, north-east, north-west, so low is (10, 0)
        // (20, 0) (20, 5) (10, 5) and high is (10, 5) (20, 5) (20, 10) (10, 10).
        coarse = faceWithCorners(net, {grid.node(0, 0), grid.node(1, 0), grid.node(1, 1), grid.node(0, 1)});
        low = faceWithCorners(net, {grid.node(1, 0), grid.node(2, 0), e, t});
        high = faceWithCorners(net, {t, e, grid.node(2, 1), grid.node(1, 1)});
        coarse->setSurface(squarePatch(0, 0));
        low->setSurface(patchtest::flatPatch(4, 4, 10.0, 5.0));
        high->setSurface(patchtest::flatPatch(4, 4, 10.0, 5.0));
        // Both fine patches start as 10 x 5 at the origin; x moves by 10 and only high moves up by
        // 5, giving low [10, 20] x [0, 5] and high [10, 20] x [5, 10].
        for (NurbsSurf *s : {low->getSurface(), high->getSurface()})
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j) {
                    Vector p = s->cartesianControlPointValue(i, j);
                    p[0] += 10.0;
                    p[1] += s == high->getSurface() ? 5.0 : 0.0;
                    s->setControlPoint(i, j, p);
                }
        // The coarse face is registered first and its messages are kept; its loop has five
        // co-edges because t splits the east side, which the T-node test checks in this text.
        registerQuietly(net, coarse, coarseSides, &coarseOutput);
        // low and high share one scratch side array because only coarseSides is inspected later.
        TD::SideRecord sides[4];
        registerQuietly(net, low, sides);
        registerQuietly(net, high, sides);
    }
};

}  // namespace

// A rectangle: one corner record per node, four seams of one full interval each, the four
// sides; registering again updates instead of adding.
TEST(BoundaryRegistration, RectangleGivesCornersSeamsAndSides)
{
    Net net;
    LineGrid grid(net, 2, 2);
    ASSERT_TRUE(quietBuild(net));
    TD::Face *face = net.faces;
    face->setSurface(squarePatch(0, 0));
    TD::SideRecord sides[4];
    // The second round registers the same loop again; the counts must stay at four node records
    // with one record each, so repeated registration updates records rather than appending.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(registerQuietly(net, face, sides));
        ASSERT_EQ(net.vertexInfos.count, 4);
        // Each row holds node column, node row and the expected corner, e.g. node (1, 0) at (10,
        // 0) is the patch's south-west... south-east corner, since east is the high-u end.
        const int expected[4][3] = {{0, 0, uvSouthWest}, {1, 0, uvSouthEast}, {1, 1, uvNorthEast}, {0, 1, uvNorthWest}};
        for (const auto &c : expected) {
            CVertexSurfaceInfo *info = infoOf(net, grid.node(c[0], c[1]));
            ASSERT_NE(info, nullptr);
            ASSERT_EQ(info->records.count, 1);
            EXPECT_EQ(info->records.items[0]->position, c[2]);
        }
        ASSERT_EQ(face->getFirstLoop()->getCoEdgeCount(), 4);
        // With a single face every co-edge has it on the left, spans the whole side interval [0,
        // 1], and has a point list in which gridPoint1 sits at startIndex.
        for (int i = 0; i < 4; ++i) {
            CCoEdge *c = face->getFirstLoop()->getCoEdges().items[i];
            EXPECT_EQ(c->leftLoop, face->getFirstLoop());
            EXPECT_DOUBLE_EQ(c->leftRange.lo, 0.0);
            EXPECT_DOUBLE_EQ(c->leftRange.hi, 1.0);
            EXPECT_NE(c->pointList, nullptr);
            EXPECT_EQ(c->pointList->indexOf(c->gridPoint1), c->startIndex);
        }
        // seen is indexed by position, so each side position is first asserted to lie in [uvSouth,
        // uvEast] before it is used as an index.
        bool seen[5] = {false, false, false, false, false};
        for (const TD::SideRecord &s : sides) {
            ASSERT_GE(s.position, uvSouth);
            ASSERT_LE(s.position, uvEast);
            seen[s.position] = true;
        }
        EXPECT_TRUE(seen[uvSouth] && seen[uvNorth] && seen[uvWest] && seen[uvEast]);
    }
    // A null loop makes registration fail rather than crash.
    EXPECT_FALSE(net.registerLoopBoundary(nullptr, sides));
}

// Grid corners rotated against the patch: each takes the nearest patch corner.
TEST(BoundaryRegistration, RotatedPatchCornersGoToTheNearestNode)
{
    Net net;
    LineGrid grid(net, 2, 2);
    ASSERT_TRUE(quietBuild(net));
    // With p(i, j) = (10 - 10 j / 3, 10 i / 3), u raises y and v lowers x; e.g. node (10, 10) is
    // control point (3, 0), the u = 1, v = 0 corner, which the test expects as uvSouthEast.
    NurbsSurf *s = squarePatch(0, 0);
    // u now runs up the square and v to the left: S(0, 0) = (10, 0).
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            s->setControlPoint(i, j, Vector(10.0 - 10.0 * j / 3, 10.0 * i / 3, 0.0));
    net.faces->setSurface(s);
    TD::SideRecord sides[4];
    ASSERT_TRUE(registerQuietly(net, net.faces, sides));
    EXPECT_EQ(infoOf(net, grid.node(1, 0))->records.items[0]->position, uvSouthWest);
    EXPECT_EQ(infoOf(net, grid.node(1, 1))->records.items[0]->position, uvSouthEast);
    EXPECT_EQ(infoOf(net, grid.node(0, 1))->records.items[0]->position, uvNorthEast);
    EXPECT_EQ(infoOf(net, grid.node(0, 0))->records.items[0]->position, uvNorthWest);
}

// A T-node on a side: two intervals meeting at its parameter, its side record, and one side
// record for each of the four sides (the five pieces do not overwrite one).
TEST(BoundaryRegistration, TNodeSplitsTheSideInterval)
{
    TNodeNet f;
    ASSERT_NE(f.coarse, nullptr);
    // The loop has five co-edges for four sides, and registration reports the mismatch with this
    // exact text.
    EXPECT_NE(f.coarseOutput.find("bCount did not match actual=5"), std::string::npos);
    CVertexSurfaceInfo *info = infoOf(f.net, f.t);
    ASSERT_NE(info, nullptr);
    // The T-node carries records from the coarse face and from both fine faces; only the coarse
    // one lies on a side.
    const CPointOnSurfaceBoundary *side = nullptr;
    for (int i = 0; i < info->records.count; ++i)
        if (info->records.items[i]->surface == f.coarse->getSurface())
            side = info->records.items[i];
    ASSERT_NE(side, nullptr);
    EXPECT_EQ(side->position, uvEast);
    // t sits at y = 5 on the east side, whose v runs from y = 0 to y = 10, so its side parameter
    // is 0.5.
    EXPECT_NEAR(side->parameter, 0.5, 1e-6);
    int east = 0;
    for (int i = 0; i < f.coarse->getFirstLoop()->getCoEdgeCount(); ++i) {
        CCoEdge *c = f.coarse->getFirstLoop()->getCoEdges().items[i];
        // A co-edge may hold the coarse loop on either side, so the position and range are read
        // from whichever side it is on.
        if (c->leftLoop == f.coarse->getFirstLoop() ? c->leftPosition != uvEast : c->rightPosition != uvEast)
            continue;
        const Interval &r = c->leftLoop == f.coarse->getFirstLoop() ? c->leftRange : c->rightRange;
        // Of the two east pieces, one ends at 0.5 and the other starts there.
        EXPECT_TRUE(std::fabs(r.hi - 0.5) < 1e-6 || std::fabs(r.lo - 0.5) < 1e-6);
        ++east;
    }
    EXPECT_EQ(east, 2);
    // Five co-edges feed four side records; all four positions must still appear, so no piece
    // overwrites another side's record.
    bool seen[5] = {false, false, false, false, false};
    for (const TD::SideRecord &s : f.coarseSides)
        if (s.position >= uvSouth && s.position <= uvEast)
            seen[s.position] = true;
    EXPECT_TRUE(seen[uvSouth] && seen[uvNorth] && seen[uvWest] && seen[uvEast]);
}

struct SideCase {
    int a, b, side;
};

TEST(BoundaryRegistration, SideBetweenCorners)
{
    // Adjacent corners give their common side in either order; the diagonal pair south-west to
    // north-east has none.
    const SideCase cases[] = {{uvSouthWest, uvSouthEast, uvSouth}, {uvSouthEast, uvSouthWest, uvSouth},
                              {uvNorthWest, uvSouthWest, uvWest},  {uvSouthEast, uvNorthEast, uvEast},
                              {uvNorthEast, uvNorthWest, uvNorth}, {uvSouthWest, uvNorthEast, undefinedPosition}};
    for (const SideCase &c : cases) {
        testing::internal::CaptureStdout();
        const BoundaryPosition p =
            sideBetweenCorners(CPointOnSurfaceBoundary(nullptr, c.a), CPointOnSurfaceBoundary(nullptr, c.b));
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(p, c.side) << c.a << "-" << c.b;
        // Output appears exactly when no side is found, so the defined cases must run silently.
        EXPECT_EQ(out.empty(), c.side != undefinedPosition);
    }
}

// --- shared corners ---------------------------------------------------------------------------------

namespace {

// Four flat patches around (10, 10), each corner control point at the node moved by its own offset.
struct FourCorners {
    NurbsSurf *patch[4];
    CVertexSurfaceInfo info;
    ZQ::Set<CCoEdge> seams;
    FourCorners()
    {
        // Patch k has its south-west corner at (x[k], y[k]); each touches (10, 10) at the corner
        // named in at[k], and ci, cj pick that corner's control point, e.g. patch 2 uses (0, 0).
        const double x[4] = {0, 10, 10, 0}, y[4] = {0, 0, 10, 10};
        const BoundaryPosition at[4] = {uvNorthEast, uvNorthWest, uvSouthWest, uvSouthEast};
        const int ci[4] = {3, 0, 0, 3}, cj[4] = {3, 3, 0, 0};
        for (int k = 0; k < 4; ++k) {
            patch[k] = squarePatch(x[k], y[k]);
            // Corner k moves to (10 + k, 10 - k, 0.4 k), so their mean is (11.5, 8.5, 0.6), the
            // value the first block expects.
            patch[k]->setControlPoint(ci[k], cj[k], Vector(10.0 + k, 10.0 - k, 0.4 * k));
            info.add(patch[k], at[k], -1.0f, false);
        }
    }
    ~FourCorners()
    {
        for (NurbsSurf *s : patch)
            delete s;
    }
    // Uses the same corner index tables as the constructor, so it reads back exactly the control
    // point that was moved.
    Vector corner(int k) const
    {
        const int ci[4] = {3, 0, 0, 3}, cj[4] = {3, 3, 0, 0};
        return patch[k]->cartesianControlPointValue(ci[k], cj[k]);
    }
};

}  // namespace

TEST(SharedCorners, CornersMeetAtTheirMeanOrTheFixedPoint)
{
    {
        FourCorners f;
        ASSERT_EQ(f.info.records.count, 4);
        EXPECT_TRUE(f.info.updateCorners(f.seams));
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(f.corner(k)[0], 11.5, 1e-9);
            EXPECT_NEAR(f.corner(k)[1], 8.5, 1e-9);
            EXPECT_NEAR(f.corner(k)[2], 0.6, 1e-9);
        }
    }
    {
        FourCorners f;
        // With patch 2's record fixed, every corner goes to its point (12, 8) instead of the mean.
        for (int i = 0; i < f.info.records.count; ++i)
            if (f.info.records.items[i]->surface == f.patch[2])
                f.info.records.items[i]->fixed = true;
        f.info.updateCorners(f.seams);
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(f.corner(k)[0], 12.0, 1e-9);
            EXPECT_NEAR(f.corner(k)[1], 8.0, 1e-9);
        }
    }
}

// A T-node beside a coarse side: the common point is projected onto that side, the side
// record takes its parameter and the two seam intervals there meet at it.
TEST(SharedCorners, TJoinSnapsTheSideAndItsSeams)
{
    TNodeNet f;
    // The fine patches' corners at the T-node moved to (10.2, 6) and (9.8, 6).
    NurbsSurf *low = f.low->getSurface(), *high = f.high->getSurface();
    // low's (0, 3) and high's (0, 0) are the control points at t = (10, 5); their mean (10, 6)
    // projects onto the coarse east side x = 10 at v = 6 / 10 = 0.6.
    low->setControlPoint(0, 3, Vector(10.2, 6.0, 0.0));
    high->setControlPoint(0, 0, Vector(9.8, 6.0, 0.0));
    CVertexSurfaceInfo *info = infoOf(f.net, f.t);
    ASSERT_NE(info, nullptr);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(info->updateCorners(f.net.coEdges));
    // The output is read only to end the capture.
    testing::internal::GetCapturedStdout();
    EXPECT_NEAR(low->cartesianControlPointValue(0, 3)[0], 10.0, 1e-4);
    EXPECT_NEAR(low->cartesianControlPointValue(0, 3)[1], 6.0, 1e-4);
    EXPECT_NEAR(high->cartesianControlPointValue(0, 0)[1], 6.0, 1e-4);
    int joins = 0;
    for (int i = 0; i < info->records.count; ++i)
        if (info->records.items[i]->surface == f.coarse->getSurface()) {
            // Only the coarse face's record is a side record, and it takes the projected parameter
            // 0.6.
            EXPECT_NEAR(info->records.items[i]->parameter, 0.6, 1e-4);
            ++joins;
        }
    EXPECT_EQ(joins, 1);
    int snapped = 0;
    for (int i = 0; i < f.net.coEdges.count; ++i) {
        CCoEdge *c = f.net.coEdges.items[i];
        if (c->getLeftSurface() != f.coarse->getSurface() || c->leftPosition != uvEast)
            continue;
        // Of the two coarse east seams, one bound each is snapped to the new parameter.
        EXPECT_TRUE(std::fabs(c->leftRange.lo - 0.6) < 1e-4 || std::fabs(c->leftRange.hi - 0.6) < 1e-4);
        ++snapped;
    }
    EXPECT_EQ(snapped, 2);
}

TEST(SharedCorners, SnapIntervalEnd)
{
    struct Case {
        double lo, hi, t, newLo, newHi;
    } cases[] = {{0.0, 1.0, 0.4, 0.4, 1.0}, {0.0, 1.0, 0.7, 0.0, 0.7}, {0.0, 1.0, 5e-7, 0.0, 1.0},
                 {2.0, 3.0, 3.0 - 5e-7, 2.0, 3.0}, {2.0, 3.0, 2.5, 2.0, 2.5}};
    for (const Case &c : cases) {
        Interval r(c.lo, c.hi);
        snapIntervalEnd(r, c.t);
        EXPECT_DOUBLE_EQ(r.lo, c.newLo) << c.t;
        EXPECT_DOUBLE_EQ(r.hi, c.newHi) << c.t;
    }
}

// Two T-joins at one node: reported, with the dump file only where debug files go.
TEST(SharedCorners, TwoTJoinsAreDumpedOnlyUnderTheDebugFolder)
{
    NurbsSurf *a = squarePatch(0, 0), *b = squarePatch(10, 0);
    CVertexSurfaceInfo info;
    // Two side records at one node, both at parameter 0.5, make two T-joins there.
    info.add(a, uvEast, 0.5f, false);
    info.add(b, uvWest, 0.5f, false);
    const debugdir::ScratchDir scratch("tjoins");
    const std::string &folder = scratch.path;
    ASSERT_FALSE(folder.empty());
    // The count and the message come out the same in both rounds; only the dump file depends on a
    // debug folder being set.
    for (bool withFolder : {false, true}) {
        debugdir::DebugDirGuard guard(withFolder ? folder.c_str() : nullptr);
        int index = -1;
        testing::internal::CaptureStdout();
        EXPECT_TRUE(info.countTJoins(index));
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(index, 1);
        EXPECT_NE(out.find("with 2 T - joins."), std::string::npos);
        EXPECT_EQ(debugdir::fileExists(folder + "/Tjoins.out"), withFolder);
    }
    // The file checked is the one written in the round with the folder.
    EXPECT_NE(debugdir::fileText(folder + "/Tjoins.out").find("GeoObject Begin"), std::string::npos);
    delete a;
    delete b;
}

// --- seam alignment -----------------------------------------------------------------------------------

// One face with its normal the other way: it is reversed and nothing stays misaligned.
TEST(SeamAlignment, ReversedFaceIsFlipped)
{
    Net net;
    LineGrid grid(net, 3, 2);
    ASSERT_TRUE(quietBuild(net));
    TD::Face *left = faceWithCorners(net, {grid.node(0, 0), grid.node(1, 0), grid.node(1, 1), grid.node(0, 1)});
    TD::Face *right = faceWithCorners(net, {grid.node(1, 0), grid.node(2, 0), grid.node(2, 1), grid.node(1, 1)});
    left->setSurface(squarePatch(0, 0));
    NurbsSurf *flipped = squarePatch(10, 0);
    // Reversing u turns the right patch's normal to -z against the left patch's +z.
    flipped->reverse(0);
    right->setSurface(flipped);
    TD::SideRecord sides[4];
    registerQuietly(net, left, sides);
    registerQuietly(net, right, sides);
    // The first check flips the right face and the second finds nothing left to flip, so the
    // reversal persists between calls.
    for (int round = 0; round < 2; ++round) {
        ZQ::List<int> bad;
        testing::internal::CaptureStdout();
        const bool ok = net.checkSeamOrientation(&bad);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(ok);
        EXPECT_EQ(bad.count, 0);
        EXPECT_NE(out.find(round == 0 ? "flipped=1 bad=0" : "flipped=0 bad=0"), std::string::npos) << out;
    }
}

namespace {

// Faces that own the given patches, with seams between them set up by hand.
struct HandSeams {
    TD::Loop *loops[2];
    TD::Face *faces[2];
    Tamsid::CGridPoint *points[4];
    ZQ::Set<CCoEdge> seams;
    ZQ::Set<CVertexSurfaceInfo> infos;
    // Each patch gets its own loop and face; the four grid points lie at x = 0, 1, 2, 3 on the x
    // axis and serve only as seam ends and node keys.
    HandSeams(NurbsSurf *reference, NurbsSurf *candidate)
    {
        NurbsSurf *s[2] = {reference, candidate};
        for (int k = 0; k < 2; ++k) {
            loops[k] = new TD::Loop();
            faces[k] = new TD::Face(loops[k]);
            faces[k]->setSurface(s[k]);
        }
        for (int k = 0; k < 4; ++k)
            points[k] = gridtest::gridPoint(float(k), 0.0f);
    }
    ~HandSeams()
    {
        seams.clear(true, false);
        infos.clear(true, false);
        for (TD::Face *f : faces)
            delete f;
        for (Tamsid::CGridPoint *p : points)
            delete p;
    }
    // Seams are built by hand, without a point list, so their sides are set directly; insert must
    // return the new object itself, meaning no seam with the same key was already in the set.
    CCoEdge *seam(int a, int b, TD::Loop *l, BoundaryPosition lp, Interval lr, TD::Loop *r, BoundaryPosition rp,
                  Interval rr)
    {
        CCoEdge *c = new CCoEdge(points[a], points[b], nullptr);
        EXPECT_EQ(seams.insert(c), c);
        c->leftLoop = l;
        c->leftPosition = lp;
        c->leftRange = lr;
        c->rightLoop = r;
        c->rightPosition = rp;
        c->rightRange = rr;
        return c;
    }
};

}  // namespace

// The reversal mirrors side ranges within the patch's u domain, swaps west and east, and
// turns a node record at the end of the south side into the south-west corner.
TEST(SeamAlignment, ReversalRepairsSeamsAndNodeRecords)
{
    struct Case {
        double u0, u1, lo, hi, newLo, newHi;
    } cases[] = {{0.0, 1.0, 0.2, 0.5, 0.5, 0.8}, {2.0, 3.0, 2.2, 2.5, 2.5, 2.8}};
    for (const Case &k : cases) {
        NurbsSurf *reference = squarePatch(0, 0);
        NurbsSurf *candidate = squarePatch(10, 0, k.u0, k.u1);
        candidate->reverse(0);  // its normal is -z now
        // The knot range is set to [u0, u1] after reversing, and the checks at the end confirm
        // that alignment keeps this domain.
        candidate->uKnots->setRange(k.u0, k.u1);
        HandSeams h(reference, candidate);
        // Both sides of this seam say uvEast, which disagrees with the reversed candidate; after
        // alignment the candidate's side reads uvWest with its full range kept.
        CCoEdge *across = h.seam(0, 1, h.loops[0], uvEast, Interval(0, 1), h.loops[1], uvEast, Interval(0, 1));
        CCoEdge *south = h.seam(1, 2, h.loops[1], uvSouth, Interval(k.lo, k.hi), nullptr, undefinedPosition, Interval());
        CVertexSurfaceInfo *info = h.infos.insert(CVertexSurfaceInfo(h.points[2]));
        // A record at the end u1 of the south side mirrors to u0, the south-west corner, while the
        // west record becomes east.
        info->add(candidate, uvSouth, float(k.u1), false);
        info->add(candidate, uvWest, 0.3f, false);
        CVertexSurfaceInfo *mid = h.infos.insert(CVertexSurfaceInfo(h.points[3]));
        // This record mirrors to u0 + u1 - lo, e.g. 0.8 for the first case and 2.8 for the second.
        mid->add(candidate, uvSouth, float(k.lo), false);
        ZQ::List<int> bad;
        testing::internal::CaptureStdout();
        // The result counts the reversed patches, here the single candidate.
        EXPECT_EQ(alignSurfaceOrientations(h.seams, h.infos, bad), 1);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(bad.count, 0);
        EXPECT_EQ(across->rightPosition, uvWest);
        EXPECT_DOUBLE_EQ(across->rightRange.lo, 0.0);
        EXPECT_DOUBLE_EQ(across->rightRange.hi, 1.0);
        EXPECT_EQ(south->leftPosition, uvSouth);
        EXPECT_NEAR(south->leftRange.lo, k.newLo, 1e-12);
        EXPECT_NEAR(south->leftRange.hi, k.newHi, 1e-12);
        bool cornerSW = false, east = false;
        for (int i = 0; i < info->records.count; ++i) {
            cornerSW = cornerSW || info->records.items[i]->position == uvSouthWest;
            east = east || info->records.items[i]->position == uvEast;
        }
        EXPECT_TRUE(cornerSW);
        EXPECT_TRUE(east);
        ASSERT_EQ(mid->records.count, 1);
        EXPECT_EQ(mid->records.items[0]->position, uvSouth);
        EXPECT_NEAR(mid->records.items[0]->parameter, k.u0 + k.u1 - k.lo, 1e-6);
        EXPECT_DOUBLE_EQ(candidate->startU(), k.u0);
        EXPECT_DOUBLE_EQ(candidate->endU(), k.u1);
    }
}

TEST(SeamAlignment, AgreeingNormalsAndSeamLookups)
{
    HandSeams h(squarePatch(0, 0), squarePatch(10, 0));
    h.seam(0, 1, h.loops[0], uvEast, Interval(0, 1), h.loops[1], uvWest, Interval(0, 1));
    ZQ::List<int> bad;
    // The list is filled beforehand so the check shows that the call empties it.
    bad.append(7);
    testing::internal::CaptureStdout();
    EXPECT_EQ(alignSurfaceOrientations(h.seams, h.infos, bad), 0);
    // With agreeing normals nothing is printed and nothing is reversed.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(bad.count, 0);

    // Two seams of the first patch at point 1; a third makes the lookup fail.
    h.seam(1, 2, h.loops[0], uvNorth, Interval(0, 1), nullptr, undefinedPosition, Interval());
    CCoEdge *first = nullptr, *second = nullptr;
    EXPECT_TRUE(findCoEdgesAtVertex(h.seams, h.points[1], first, second, h.faces[0]->getSurface()));
    EXPECT_NE(first, nullptr);
    EXPECT_NE(second, nullptr);
    h.seam(1, 3, h.loops[0], uvSouth, Interval(0, 1), nullptr, undefinedPosition, Interval());
    testing::internal::CaptureStdout();
    // A third seam of that patch at the same point makes the lookup fail, report the count, and
    // leave first null.
    EXPECT_FALSE(findCoEdgesAtVertex(h.seams, h.points[1], first, second, h.faces[0]->getSurface()));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("found 3 coedge(s)"), std::string::npos);
    EXPECT_EQ(first, nullptr);
}

namespace {

// K x K flat patches over [0, 10 K]^2 with a node record at every grid node; every patch corner
// moved off its node by an offset of its own (two by more than 100, which the update refuses
// and reports), and one record in the middle fixed, so that the nodes before and after it are
// runs of their own.  With `twice` one patch corner is also listed at a second node.
struct CornerGrid {
    std::vector<std::unique_ptr<NurbsSurf>> patches;
    std::vector<std::unique_ptr<Tamsid::CGridPoint>> nodes;
    ZQ::Set<CVertexSurfaceInfo> infos;
    ZQ::Set<CCoEdge> seams;

    CornerGrid(int K, bool twice)
    {
        for (int j = 0; j <= K; ++j)
            for (int i = 0; i <= K; ++i)
                nodes.emplace_back(gridtest::gridPoint(10.0f * i, 10.0f * j));
        const BoundaryPosition at[4] = {uvSouthWest, uvSouthEast, uvNorthEast, uvNorthWest};
        // di and dj give each corner's node offset within its patch; 3 * di and 3 * dj pick the
        // matching corner of the 4 x 4 control net.
        const int di[4] = {0, 1, 1, 0}, dj[4] = {0, 0, 1, 1};
        for (int b = 0; b < K; ++b)
            for (int a = 0; a < K; ++a) {
                NurbsSurf *s = squarePatch(10.0 * a, 10.0 * b);
                patches.emplace_back(s);
                for (int c = 0; c < 4; ++c) {
                    const int i = a + di[c], j = b + dj[c];
                    // f differs for every patch corner, so each gets its own offset of at most 0.1
                    // in x and y and 0.37 in z.
                    const double f = 7.0 * a + 3.0 * b + c;
                    const bool refused = (a == 1 && b == 2 && c == 0) || (a == 5 && b == 4 && c == 2);
                    // Two corners get 150 added to x, beyond the limit of 100 at which the update
                    // refuses a move and reports it.
                    const double far = refused ? 150.0 : 0.0;
                    s->setControlPoint(3 * di[c], 3 * dj[c],
                                       Vector(10.0 * i + 0.1 * std::sin(f) + far, 10.0 * j + 0.1 * std::cos(1.3 * f),
                                              0.37 * std::sin(0.7 * f)));
                    // insert returns the existing record set for a node already seen, so an inner
                    // node collects the corners of up to four patches.
                    CVertexSurfaceInfo *info = infos.insert(CVertexSurfaceInfo(nodes[j * (K + 1) + i].get()));
                    info->add(s, at[c], -1.0f, false);
                }
            }
        // The fixed record splits the nodes, in set order, into runs before and after it.
        CVertexSurfaceInfo *middle = infos.items[infos.count / 2];
        middle->records.items[0]->fixed = true;
        if (twice)
            infos.items[3]->add(patches[0].get(), uvSouthWest, -1.0f, false);
    }

    // Flattens all four stored components of every control point, so the plain and planned runs
    // can be compared exactly.
    std::vector<double> bits() const
    {
        std::vector<double> v;
        for (const auto &s : patches)
            for (int k = 0; k < s->nuCtrlPts() * s->nvCtrlPts(); ++k)
                for (int c = 0; c < 4; ++c)
                    v.push_back(s->controlNet[k][c]);
        return v;
    }
};

}  // namespace

TEST(SharedCorners, PlannedUpdatesGiveTheSameCornersOnAnyNumberOfThreads)
{
    for (const bool twice : {false, true}) {
        // Node by node, three times over.
        CornerGrid plain(6, twice);
        const std::string plainText = gridtest::captured([&] {
            // The reference run updates the nodes one after another in set order, three rounds.
            for (int round = 0; round < 3; ++round)
                for (int i = 0; i < plain.infos.count; ++i)
                    plain.infos.items[i]->updateCorners(plain.seams);
        });
        EXPECT_NE(plainText.find("ignoring large move"), std::string::npos);
        for (const int workers : {1, 3}) {
            // Both globals are set before the plan is built and restored right after the run,
            // before the checks, so later tests see the values 64 and 0 again.
            parallelCornerNodes = 4;
            setSparseWorkerCountForTesting(workers);
            CornerGrid g(6, twice);
            const std::string text = gridtest::captured([&] {
                CCornerUpdatePlan plan(g.infos);
                for (int round = 0; round < 3; ++round)
                    plan.run(g.seams);
            });
            setSparseWorkerCountForTesting(0);
            parallelCornerNodes = 64;
            // For one and for three workers the printed text and every control-point component
            // must equal the sequential run, with and without the repeated corner.
            EXPECT_EQ(text, plainText) << twice << " " << workers;
            EXPECT_EQ(g.bits(), plain.bits()) << twice << " " << workers;
        }
    }
}
