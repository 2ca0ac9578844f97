// The seam record: its key, the assignment of its sides (faces and ribbons), range snapping
// and coverage, control rows along a side, orientation and the end check.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "grid_fixture.h"
#include "net/coedge.h"
#include "net/face.h"
#include "net/point_list.h"
#include "patch_fixture.h"
#include "seam_faces.h"
#include "support/capture_output.h"

namespace {

using patchtest::patchAt;

// Two faces meeting along x = 10 (left patch's uvEast, right patch's uvWest).
struct TwoFaces : patchtest::SeamFaces {
    explicit TwoFaces(double rightOffset = 10.0, bool rightReversed = false, int rightNu = 4)
    {
        left.setSurface(patchAt(0.0, 6, 4));
        right.setSurface(patchAt(rightOffset, rightNu, 3, rightReversed));
    }
};

// A ribbon curve along x = 10 from y = 0 to y = 10, or a strip surface whose south side runs there.
NurbsSurf *ribbonCurve() { return nurbs_test::makeCurve({0, 0, 1, 1}, 1, {Vector(10, 0, 0), Vector(10, 10, 0)}); }

NurbsSurf *ribbonSurface()
{
    NurbsSurf *s = patchtest::flatPatch(2, 2);
    s->setControlPoint(0, 0, Vector(10, 0, 0));
    s->setControlPoint(1, 0, Vector(10, 10, 0));
    s->setControlPoint(0, 1, Vector(12, 0, 0));
    s->setControlPoint(1, 1, Vector(12, 10, 0));
    return s;
}

}  // namespace

TEST(CoEdge, KeyAndCopies)
{
    std::unique_ptr<Tamsid::CGridPoint> p(gridtest::gridPoint(0, 0)), q(gridtest::gridPoint(1, 0));
    COffset_PointList l1(nullptr), l2(nullptr);
    l1.id = 1;
    l2.id = 2;
    CCoEdge ab(p.get(), q.get(), &l1), ba(q.get(), p.get(), &l1), other(p.get(), q.get(), &l2);
    EXPECT_EQ(ab.vertex1, ba.vertex1);
    EXPECT_EQ(ab.vertex2, ba.vertex2);
    EXPECT_EQ(ab.vertex1, p.get());  // the lower serial first
    EXPECT_FALSE(ab < ba || ba < ab);
    EXPECT_TRUE(ab < other || other < ab);
    CCoEdge none(p.get(), q.get(), nullptr);
    EXPECT_TRUE(none < ab);  // without poly-line first

    ZQ::Set<CCoEdge> seams;
    ab.leftLoop = reinterpret_cast<TD::Loop *>(&l1);
    CCoEdge *stored = seams.insert(ab);
    // A copy takes only the end points; the adding code fills in the rest.
    EXPECT_EQ(stored->pointList, nullptr);
    EXPECT_TRUE(stored->initialized);
    EXPECT_EQ(stored->leftLoop, nullptr);
    stored->setPointList(&l1);
    EXPECT_EQ(seams.insert(ba), stored);
    EXPECT_NE(seams.insert(other), stored);
    EXPECT_EQ(seams.count, 2);
}

TEST(CoEdge, SidesOfFacesAndRibbons)
{
    // Two faces: the first loop given goes left, the second right.
    {
        TwoFaces f;
        CCoEdge e(f.a.get(), f.b.get(), &f.list);
        // One side alone has no partner yet.
        EXPECT_FALSE(e.locateOnSurfaces(f.left.getSurface(), uvEast, Interval(0, 1), false, f.leftLoop));
        EXPECT_EQ(e.leftLoop, f.leftLoop);
        EXPECT_TRUE(e.locateOnSurfaces(f.right.getSurface(), uvWest, Interval(0, 1), false, f.rightLoop));
        EXPECT_EQ(e.rightLoop, f.rightLoop);
        EXPECT_FALSE(e.rightReversed);
        EXPECT_TRUE(e.coversLeftSide());
        EXPECT_TRUE(e.coversRightSide());
        EXPECT_FALSE(e.isParquette());
        // The left face decides whether the seam has a face in state Initial.
        EXPECT_FALSE(e.hasInitialFace());
        f.right.setState(TD::Initial);
        EXPECT_FALSE(e.hasInitialFace());
        f.left.setState(TD::Initial);
        EXPECT_TRUE(e.hasInitialFace());
        e.gridPoint1 = f.a.get();
        e.gridPoint2 = f.b.get();
        EXPECT_TRUE(e.isStartOnLeftCorner());
        EXPECT_TRUE(e.isEndOnRightCorner());
    }
    // A ribbon curve: the face goes right, the curve is the left side on its uvSouth.
    {
        TwoFaces f;
        f.list.setRibbonPiece(ribbonCurve(), ZQ::List<double>(), 0, -1);
        CCoEdge e(f.a.get(), f.b.get(), &f.list);
        EXPECT_TRUE(e.hasRibbon());
        EXPECT_TRUE(e.locateOnSurfaces(f.right.getSurface(), uvWest, Interval(0, 1), false, f.rightLoop));
        EXPECT_EQ(e.leftLoop, nullptr);
        EXPECT_EQ(e.rightLoop, f.rightLoop);
        EXPECT_EQ(e.getLeftSurface(), f.list.geometry);
        EXPECT_EQ(e.leftPosition, uvSouth);
        EXPECT_EQ(e.getLeftFaceSurface(), nullptr);
        EXPECT_FALSE(e.coversLeftSide());
        EXPECT_TRUE(e.coversRightSide());
    }
    // A ribbon surface: the face goes left, the ribbon is the right side on its uvSouth.
    {
        TwoFaces f;
        f.list.setRibbonPiece(ribbonSurface(), ZQ::List<double>(), 0, -1);
        CCoEdge e(f.a.get(), f.b.get(), &f.list);
        EXPECT_FALSE(e.hasRibbon());
        EXPECT_TRUE(e.isRibbonEdge());
        EXPECT_TRUE(e.locateOnSurfaces(f.left.getSurface(), uvEast, Interval(0, 1), false, f.leftLoop));
        EXPECT_EQ(e.leftLoop, f.leftLoop);
        EXPECT_EQ(e.getRightSurface(), f.list.geometry);
        EXPECT_EQ(e.rightPosition, uvSouth);
        EXPECT_TRUE(e.coversLeftSide());
        EXPECT_FALSE(e.coversRightSide());
        ASSERT_NE(e.rightSideKnots(), nullptr);
        EXPECT_EQ(e.rightSideKnots(), static_cast<NurbsSurf *>(f.list.geometry)->uKnots);
    }
}

TEST(CoEdge, RangeSnappingAndCoverage)
{
    struct Case {
        double start;
        double expectStart;
        bool covers;
    };
    const std::vector<Case> cases = {
        {5e-7, 0.0, true},
        {2e-6, 2e-6, false},
        {0.0, 0.0, true},
    };
    for (const Case &c : cases) {
        TwoFaces f;
        CCoEdge e(f.a.get(), f.b.get(), &f.list);
        e.locateOnSurfaces(f.left.getSurface(), uvEast, Interval(c.start, 1.0 - 4e-7), false, f.leftLoop);
        EXPECT_EQ(e.leftRange.lo, c.expectStart) << c.start;
        EXPECT_EQ(e.leftRange.hi, 1.0) << c.start;
        EXPECT_EQ(e.coversLeftSide(), c.covers) << c.start;
    }
    // A held side never counts as covered.
    TwoFaces f;
    CCoEdge e(f.a.get(), f.b.get(), &f.list);
    e.locateOnSurfaces(f.left.getSurface(), uvEast, Interval(0, 1), true, f.leftLoop);
    EXPECT_FALSE(e.coversLeftSide());
}

TEST(CoEdge, ParquetteSeam)
{
    // The seam covers only the lower half of both sides: a T-junction of the net.
    TwoFaces f;
    CCoEdge e(f.a.get(), f.b.get(), &f.list);
    e.locateOnSurfaces(f.left.getSurface(), uvEast, Interval(0, 0.5), false, f.leftLoop);
    testsupport::captureStdout(
        [&] { e.locateOnSurfaces(f.right.getSurface(), uvWest, Interval(0, 0.5), false, f.rightLoop); });
    bool parquette = false;
    const std::string out = testsupport::captureStdout([&] { parquette = e.isParquette(); });
    EXPECT_TRUE(parquette);
    EXPECT_NE(out.find("Parquette: l [0,0.5] defrange=[0,1]"), std::string::npos) << out;
    EXPECT_NE(out.find("Parquette: r [0,0.5] defrange=[0,1]"), std::string::npos) << out;
    // Covering one side is enough to be no parquette seam.
    e.leftRange = Interval(0, 1);
    EXPECT_FALSE(e.isParquette());
}

TEST(CoEdge, ControlRowsAlongASide)
{
    std::unique_ptr<NurbsSurf> s(patchtest::flatPatch(6, 4));
    struct Case {
        int position, k, depth;
        bool usable;
        int i, j;
        const char *message;
    };
    const std::vector<Case> cases = {
        {uvEast, 2, 1, true, 4, 2, ""},
        {uvSouth, 5, 0, true, 5, 0, ""},
        {uvNorth, 1, 1, true, 1, 2, ""},
        {uvWest, 3, 0, true, 0, 3, ""},
        {undefinedPosition, 0, 0, false, -1, -1, "getCtrlPtIndex: unknown Position. "},
        {uvWest, 4, 0, false, 0, 4, "s_j out of range."},
        {uvSouth, 6, 0, false, 6, 0, "s_i out of range."},
    };
    for (const Case &c : cases) {
        int i = 0, j = 0;
        bool usable = false;
        const std::string out =
            testsupport::captureStdout([&] { usable = getCtrlPtIndex(s.get(), c.position, c.k, i, j, c.depth); });
        EXPECT_EQ(usable, c.usable) << c.position << " " << c.k;
        EXPECT_EQ(i, c.i) << c.position << " " << c.k;
        EXPECT_EQ(j, c.j) << c.position << " " << c.k;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
    EXPECT_EQ(sideCtrlPtCount(s.get(), uvNorth), 6);
    EXPECT_EQ(sideCtrlPtCount(s.get(), uvEast), 4);
    EXPECT_EQ(sideCtrlPtCount(nullptr, uvEast), 0);
    const Interval r = getSideRange(s.get(), uvWest);
    EXPECT_EQ(r.lo, 0.0);
    EXPECT_EQ(r.hi, 1.0);
}

TEST(CoEdge, ReversedRightSideAndTheEndCheck)
{
    // The right patch's v runs against the left one's.
    TwoFaces f(10.0, true);
    CCoEdge e(f.a.get(), f.b.get(), &f.list);
    e.locateOnSurfaces(f.left.getSurface(), uvEast, Interval(0, 1), false, f.leftLoop);
    EXPECT_TRUE(e.locateOnSurfaces(f.right.getSurface(), uvWest, Interval(0, 1), false, f.rightLoop));
    EXPECT_TRUE(e.rightReversed);
    EXPECT_EQ(e.countRightSideCtrlPts(), 3);
    Vector first, lastOfRow, left0;
    ASSERT_TRUE(e.rightCtrlPt(0, first, 0));
    f.right.getSurface()->cartesianControlPoint(0, 2, lastOfRow);
    EXPECT_LT(patchtest::distance(first, lastOfRow), 1e-12);
    ASSERT_TRUE(e.leftCtrlPt(0, left0, 0));
    EXPECT_LT(patchtest::distance(first, left0), 1e-12);  // facing control points
    EXPECT_TRUE(e.leftCtrlPt(1, left0, 1));               // row next to the seam
    EXPECT_LT(patchtest::distance(left0, Vector(8, 10.0 / 3.0, 0)), 1e-12);

    // Ends 0.25 apart at both ends: a tolerance of exactly 0.5 fails without a message.
    TwoFaces g(10.25);
    CCoEdge h(g.a.get(), g.b.get(), &g.list);
    h.locateOnSurfaces(g.left.getSurface(), uvEast, Interval(0, 1), false, g.leftLoop);
    h.locateOnSurfaces(g.right.getSurface(), uvWest, Interval(0, 1), false, g.rightLoop);
    std::string out = testsupport::captureStdout([&] { EXPECT_FALSE(h.checkVertices(0.5)); });
    EXPECT_EQ(out, "");
    out = testsupport::captureStdout([&] { EXPECT_FALSE(h.checkVertices(0.4)); });
    EXPECT_NE(out.find("bad Coedge on Vertices d0=0.25 d1 = 0.25"), std::string::npos) << out;
    EXPECT_TRUE(h.checkVertices(0.6));

    // Ends too far apart for any seam: reported, the assignment stays.
    TwoFaces far(11.0);
    CCoEdge k(far.a.get(), far.b.get(), &far.list);
    k.locateOnSurfaces(far.left.getSurface(), uvEast, Interval(0, 1), false, far.leftLoop);
    bool located = true;
    out = testsupport::captureStdout([&] {
        located = k.locateOnSurfaces(far.right.getSurface(), uvWest, Interval(0, 1), false, far.rightLoop);
    });
    EXPECT_FALSE(located);
    EXPECT_NE(out.find("setting right surface: coedge is violently wrong."), std::string::npos);
    EXPECT_EQ(k.rightLoop, far.rightLoop);
}

TEST(CoEdge, EvaluateOnSide)
{
    std::unique_ptr<NurbsSurf> s(patchtest::flatPatch(3, 3, 10.0, 20.0, 1.0, 2.0, 4.0, 6.0));
    struct Case {
        int position;
        float t;
        Vector point;
    };
    const std::vector<Case> cases = {
        {uvSouth, 1.5f, Vector(5, 0, 0)},
        {uvNorth, 1.5f, Vector(5, 20, 0)},
        {uvWest, 5.0f, Vector(0, 10, 0)},
        {uvEast, 5.0f, Vector(10, 10, 0)},
    };
    for (const Case &c : cases) {
        Vector **table = evaluateOnSide(c.t, s.get(), c.position, 1);
        EXPECT_LT(patchtest::distance(table[0][0], c.point), 1e-9) << c.position;
        EXPECT_NEAR(table[1][0][0], 10.0, 1e-9);
        EXPECT_NEAR(table[0][1][1], 10.0, 1e-9);
    }
    const std::string out = testsupport::captureStdout([&] { evaluateOnSide(0.5f, s.get(), uvNorthEast, 0); });
    EXPECT_NE(out.find("pos=uvNorthEast  unknown BoundaryPosition !"), std::string::npos) << out;
}

TEST(CoEdge, DefaultOrderOfSeamSubsets)
{
    std::unique_ptr<Tamsid::CGridPoint> p(gridtest::gridPoint(0, 0)), q(gridtest::gridPoint(1, 0)),
        r(gridtest::gridPoint(2, 0));
    COffset_PointList l1(nullptr);
    l1.id = 4;
    CCoEdge qr(q.get(), r.get(), &l1), pq(p.get(), q.get(), &l1), rp(r.get(), p.get(), &l1), pq2(q.get(), p.get(), &l1);
    ZQ::SubSet<CCoEdge> seams;
    for (CCoEdge *e : {&qr, &pq, &rp, &pq2})
        seams.append(e);
    EXPECT_EQ(seams.sortUnique(nullptr), 1);
    ASSERT_EQ(seams.count, 3);
    EXPECT_EQ(seams.items[0]->vertex1, p.get());
    EXPECT_EQ(seams.items[0]->vertex2, q.get());
    EXPECT_EQ(seams.items[1]->vertex2, r.get());
    EXPECT_EQ(seams.items[1]->vertex1, p.get());
    EXPECT_EQ(seams.items[2]->vertex1, q.get());
}
