// Sides of a face's loop: counts, index ranges per poly-line, the grid points along the
// loop, the refit rule and the side curves.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "grid_fixture.h"
#include "net/coedge.h"
#include "net/face.h"
#include "net/grid_point.h"
#include "net/point_list.h"
#include "nurbs/nurbs_surf.h"
#include "patch_fixture.h"
#include "support/capture_output.h"

namespace {

// A square loop over corners c0 (0,0), c1 (10,0), c2 (10,10), c3 (0,10) with a mid point
// on every side.  sides[k] lists the poly-lines in seam order; a seam on a poly-line runs
// between the indices of its two corners there.
struct SquareLoop {
    std::vector<std::unique_ptr<Tamsid::CGridPoint>> pool;
    std::vector<Tamsid::CGridPoint *> corner, mid;
    std::vector<std::unique_ptr<COffset_PointList>> lists;
    std::vector<std::unique_ptr<CCoEdge>> seams;
    std::vector<std::unique_ptr<GraphAlgorithm::_CVertex>> wrappers;
    TD::Loop *loop = new TD::Loop();
    TD::Face face{loop};

    Tamsid::CGridPoint *point(float x, float y)
    {
        pool.emplace_back(gridtest::gridPoint(x, y));
        return pool.back().get();
    }

    // joinFirstTwo: the first two sides lie on one poly-line c0 m0 c1 m1 c2.
    explicit SquareLoop(bool joinFirstTwo = false)
    {
        const float cx[4] = {0, 10, 10, 0}, cy[4] = {0, 0, 10, 10};
        for (int k = 0; k < 4; ++k)
            corner.push_back(point(cx[k], cy[k]));
        for (int k = 0; k < 4; ++k)
            mid.push_back(point((cx[k] + cx[(k + 1) % 4]) / 2, (cy[k] + cy[(k + 1) % 4]) / 2));
        GraphAlgorithm::Cycle c;
        for (int k = 0; k < 4; ++k) {
            wrappers.emplace_back(new GraphAlgorithm::_CVertex(corner[k]));
            c.append(wrappers.back().get());
        }
        c.append(wrappers.front().get());
        loop->setCycle(c);
        COffset_PointList *shared = nullptr;
        for (int k = 0; k < 4; ++k) {
            COffset_PointList *l = nullptr;
            if (joinFirstTwo && k == 1) {
                l = shared;
            } else {
                lists.emplace_back(new COffset_PointList(nullptr));
                l = lists.back().get();
                l->appendPoint(corner[k]);
                l->appendPoint(mid[k]);
                l->appendPoint(corner[(k + 1) % 4]);
                if (joinFirstTwo && k == 0) {
                    l->appendPoint(mid[1]);
                    l->appendPoint(corner[2]);
                    shared = l;
                }
            }
            seams.emplace_back(new CCoEdge(corner[k], corner[(k + 1) % 4], l));
            seams.back()->startIndex = l->indexOf(corner[k]);
            seams.back()->endIndex = l->indexOf(corner[(k + 1) % 4]);
            loop->coEdges.append(seams.back().get(), false);
        }
    }
    ~SquareLoop() { lists.clear(); }
};

std::vector<CVertex<float, 3> *> items(const ZQ::List<CVertex<float, 3> *> &l)
{
    return std::vector<CVertex<float, 3> *>(l.items, l.items + l.count);
}

}  // namespace

TEST(LoopQueries, SidesAndIndexRanges)
{
    struct Case {
        const char *name;
        bool joinFirstTwo;
        int sides;
        int ranges;
    } cases[] = {{"four poly-lines", false, 4, 4}, {"two seams on one poly-line", true, 3, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SquareLoop s(c.joinFirstTwo);
        EXPECT_EQ(s.loop->countSides(), c.sides);
        ZQ::List<COffset_PointList *> lists;
        const ZQ::List<Interval> ranges = s.loop->getPointListIntervals(lists);
        ASSERT_EQ(ranges.count, c.ranges);
        ASSERT_EQ(lists.count, c.ranges);
        for (int i = 0; i < ranges.count; ++i) {
            EXPECT_EQ(ranges[i].lo, 0.0);
            EXPECT_EQ(ranges[i].hi, lists[i]->points.count - 1.0);
        }
        // Poly-lines without numbers come in the order of the loop's seams.
        std::vector<COffset_PointList *> alongLoop;
        for (int k = 0; k < 4; ++k)
            if (alongLoop.empty() || alongLoop.back() != s.seams[k]->pointList)
                alongLoop.push_back(s.seams[k]->pointList);
        EXPECT_EQ(std::vector<COffset_PointList *>(lists.items, lists.items + lists.count), alongLoop);
        EXPECT_EQ(s.loop->getPointLists().count, 4);
        EXPECT_EQ(items(s.loop->getGridVertices()),
                  (std::vector<CVertex<float, 3> *>{s.corner[0], s.corner[1], s.corner[2], s.corner[3]}));
        EXPECT_EQ(items(s.loop->getBoundaryPoints()),
                  (std::vector<CVertex<float, 3> *>{s.corner[0], s.mid[0], s.corner[1], s.mid[1], s.corner[2],
                                                    s.mid[2], s.corner[3], s.mid[3]}));
    }
    // A seam running from index 7 down to 3 gives [3, 7]; all seams on one poly-line: 0 sides.
    SquareLoop s;
    for (int k = 0; k < 4; ++k)
        s.seams[k]->pointList = s.lists[0].get();
    s.seams[0]->startIndex = 7;
    s.seams[0]->endIndex = 3;
    s.seams[1]->startIndex = 5;
    s.seams[1]->endIndex = 6;
    EXPECT_EQ(s.loop->countSides(), 0);
    ZQ::List<COffset_PointList *> lists;
    ZQ::List<Interval> ranges = s.loop->getPointListIntervals(lists);
    ASSERT_EQ(ranges.count, 1);
    EXPECT_EQ(ranges[0].lo, 0.0);  // the other seams run 0 .. 2
    EXPECT_EQ(ranges[0].hi, 7.0);
    s.seams[2]->startIndex = s.seams[3]->startIndex = 4;
    s.seams[2]->endIndex = s.seams[3]->endIndex = 4;
    ranges = s.loop->getPointListIntervals(lists);
    EXPECT_EQ(ranges[0].lo, 3.0);
    EXPECT_EQ(ranges[0].hi, 7.0);

    // Numbered poly-lines come in the order of their numbers, wherever they lie in memory.
    {
        SquareLoop numbered;
        const int ids[4] = {40, 10, 30, 20};
        for (int k = 0; k < 4; ++k)
            numbered.lists[k]->id = ids[k];
        ZQ::List<COffset_PointList *> byNumber;
        numbered.loop->getPointListIntervals(byNumber);
        ASSERT_EQ(byNumber.count, 4);
        EXPECT_EQ(byNumber[0], numbered.lists[1].get());
        EXPECT_EQ(byNumber[1], numbered.lists[3].get());
        EXPECT_EQ(byNumber[2], numbered.lists[2].get());
        EXPECT_EQ(byNumber[3], numbered.lists[0].get());
    }

    // Without seams: reported, the vertex set's size.
    TD::Loop empty;
    int n = -1;
    const std::string out = testsupport::captureStdout([&] { n = empty.countSides(); });
    EXPECT_NE(out.find("oops. getCoEdges is an empty List of this loop"), std::string::npos);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(empty.getPointListIntervals(lists).count, 0);
    EXPECT_EQ(lists.count, 0);
    EXPECT_EQ(empty.getBoundaryPoints().count, 0);
}

TEST(LoopQueries, MissingNodeIsReportedAndSkipped)
{
    SquareLoop s;
    s.lists[1]->removePoint(s.corner[2]);  // the node c2 is gone from the second poly-line
    ZQ::List<CVertex<float, 3> *> points;
    const std::string out = testsupport::captureStdout([&] { points = s.loop->getBoundaryPoints(); });
    EXPECT_NE(out.find("0 -1 loop is referencing a deleted Vertex."), std::string::npos) << out;
    // From c1 the walk stays on the second poly-line and cannot find c3 either.
    EXPECT_NE(out.find(" -1 loop is referencing a deleted Vertex."), std::string::npos);
    ASSERT_GE(points.count, 2);
    EXPECT_EQ(points[0], s.corner[0]);
    EXPECT_EQ(points[1], s.mid[0]);
}

TEST(LoopQueries, RefitRule)
{
    SquareLoop s;
    EXPECT_TRUE(s.loop->needsRefit());  // no patch yet
    s.face.setSurface(patchtest::flatPatch(2, 2));
    for (auto &p : s.pool)
        p->modified = false;
    for (auto &l : s.lists)
        l->changed = false;
    EXPECT_FALSE(s.loop->needsRefit());
    s.mid[2]->modified = true;
    EXPECT_TRUE(s.loop->needsRefit());
    s.mid[2]->modified = false;
    s.lists[3]->changed = true;
    EXPECT_TRUE(s.loop->needsRefit());
}

TEST(LoopQueries, SideCurves)
{
    SquareLoop s;
    const int sides = s.loop->countSides();
    EXPECT_EQ(s.loop->getSideCurve(sides, true, 5), nullptr);
    EXPECT_EQ(s.loop->getSideCurve(-1, true, 5), nullptr);
    std::unique_ptr<NurbsSurf> curve(s.loop->getSideCurve(0, false, 5));
    ASSERT_NE(curve, nullptr);

    ZQ::List<Tamsid::CGridPoint *> points;
    ZQ::List<CVector<float, 3>> rejected;
    ZQ::List<COffset_PointList *> lists;
    s.loop->getPointListIntervals(lists);
    curve.reset(s.loop->getSideCurveAndPoints(1, points, rejected, false, 5, true));
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(rejected.count, 0);
    ASSERT_EQ(points.count, 3);
    EXPECT_EQ(points[0], lists[1]->getPoint(0));
    EXPECT_EQ(points[2], lists[1]->getPoint(2));

    // A poly-line folding back on itself: refused with its control points, unless simplified.
    COffset_PointList *l = lists[2];
    l->getPoint(1)->coords[0] = l->getPoint(2)->coords[0] + 20.0f;
    l->getPoint(1)->coords[1] = l->getPoint(2)->coords[1] + 0.1f;
    l->getPoint(0)->coords[0] = l->getPoint(2)->coords[0] + 0.1f;
    l->getPoint(0)->coords[1] = l->getPoint(2)->coords[1];
    EXPECT_EQ(s.loop->getSideCurveAndPoints(2, points, rejected, false, 5, true), nullptr);
    EXPECT_EQ(rejected.count, 3);
    curve.reset(s.loop->getSideCurveAndPoints(2, points, rejected, true, 5, true));
    EXPECT_NE(curve, nullptr);
    EXPECT_EQ(rejected.count, 0);

    // A range reaching past the poly-line's end: its points are reported, no poly-line curve.
    s.seams[3]->endIndex = 4;
    s.loop->getPointListIntervals(lists);
    int index = 0;
    while (lists[index] != s.seams[3]->pointList)
        ++index;
    NurbsSurf *none = nullptr;
    const std::string out = testsupport::captureStdout(
        [&] { none = s.loop->getSideCurveAndPoints(index, points, rejected, false, 5, true); });
    EXPECT_EQ(none, nullptr);
    EXPECT_NE(out.find("index 3 out of range !3"), std::string::npos) << out;
    EXPECT_EQ(points.count, 3);

    const std::string unsupported = testsupport::captureStdout([&] { s.loop->reportUnsupported(); });
    EXPECT_EQ(unsupported, "unfunctional.\n");
}
