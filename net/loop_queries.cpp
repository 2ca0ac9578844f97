// The sides of a face's loop: the runs of its seams along one poly-line, their index
// ranges, the grid points along the loop and the curves of the sides.

#include <algorithm>
#include <iostream>
#include <vector>

#include "net/coedge.h"
#include "net/face.h"
#include "net/grid_point.h"
#include "net/point_list.h"
#include "nurbs/control_polygon_turns.h"
#include "nurbs/nurbs_surf.h"

namespace TD {

namespace {

// The point carried by cycle item i when that item is a _CVertex; null when the cast fails or the
// vertex has no point.
CVertex<float, 3> *cycleEntryPoint(const GraphAlgorithm::Cycle &cycle, int i)
{
    const GraphAlgorithm::_CVertex *v = dynamic_cast<const GraphAlgorithm::_CVertex *>(cycle.items[i]);
    return v ? v->point : nullptr;
}

}  // namespace

// Counts, once round the loop, the places where a co-edge's poly-line differs from the previous
// one's. Co-edges on [L1, L1, L2, L3] give 3, counting the wrap from L3 to L1; co-edges all on one
// poly-line give 0.
int Loop::countSides()
{
    const int k = coEdges.count;
    // Without co-edges the answer is the vertex count.
    if (k == 0) {
        std::cout << "oops. getCoEdges is an empty List of this loop" << std::endl;
        return vertexSet.count;
    }
    int sides = 0;
    for (int i = 1; i <= k; ++i)
        if (coEdges[i - 1]->pointList != coEdges[i % k]->pointList)
            ++sides;
    return sides;
}

// One interval per distinct poly-line, spanning all start and end indices of its co-edges; lists
// gets the poly-lines in the same order. Co-edges on L with (start, end) (5, 9) and (9, 2) give L
// the interval [2, 9].
ZQ::List<Interval> Loop::getPointListIntervals(ZQ::List<COffset_PointList *> &lists)
{
    lists.clear();
    // The distinct poly-lines in the order of their numbers; poly-lines of the same number
    // (none given yet) in the order they first appear along the loop.  Each keeps the lowest
    // and the highest index its seams reach.
    struct Range {
        COffset_PointList *list;
        int lo, hi;
    };
    std::vector<Range> ranges;
    for (int i = 0; i < coEdges.count; ++i) {
        const CCoEdge *c = coEdges[i];
        auto at = std::find_if(ranges.begin(), ranges.end(), [c](const Range &r) { return r.list == c->pointList; });
        if (at == ranges.end())
            at = ranges.insert(ranges.end(), Range{c->pointList, c->startIndex, c->startIndex});
        at->lo = std::min({at->lo, c->startIndex, c->endIndex});
        at->hi = std::max({at->hi, c->startIndex, c->endIndex});
    }
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const Range &a, const Range &b) { return pointListId(a.list) < pointListId(b.list); });
    ZQ::List<Interval> result;
    for (const Range &r : ranges) {
        result.append(Interval(r.lo, r.hi), false);
        lists.append(r.list, false);
    }
    return result;
}

// The poly-line of each co-edge, in co-edge order, skipping co-edges that have none.
ZQ::List<COffset_PointList *> Loop::getPointLists()
{
    ZQ::List<COffset_PointList *> result;
    for (int i = 0; i < coEdges.count; ++i)
        if (coEdges[i]->pointList)
            result.append(coEdges[i]->pointList, false);
    return result;
}

// Cycle items 0 to count - 2, so the last item is left out (five items give 0..3). A one-item
// cycle still gives item 0.
ZQ::List<CVertex<float, 3> *> Loop::getGridVertices()
{
    ZQ::List<CVertex<float, 3> *> result;
    if (cycle.count == 0)
        return result;
    result.append(cycleEntryPoint(cycle, 0), false);
    for (int i = 1; i <= cycle.count - 2; ++i)
        result.append(cycleEntryPoint(cycle, i), false);
    return result;
}

// For each consecutive pair of cycle vertices, appends the poly-line points from the first
// vertex's index towards the second's, excluding the second, which opens the next stretch. Stretch
// i-1..i is read on co-edge i-1's poly-line, clamped to the last co-edge.
ZQ::List<CVertex<float, 3> *> Loop::getBoundaryPoints()
{
    ZQ::List<CVertex<float, 3> *> result;
    const int k = coEdges.count;
    const int m = cycle.count;
    // Empty without co-edges, without cycle items or without a poly-line on the first co-edge.
    if (k == 0 || m == 0 || !coEdges[0]->pointList)
        return result;
    CVertex<float, 3> *prev = cycleEntryPoint(cycle, 0);
    if (!prev) {
        std::cout << " pV0 is null " << std::endl;
        return result;
    }
    COffset_PointList *list = coEdges[0]->pointList;
    for (int i = 1; i < m; ++i) {
        CVertex<float, 3> *cur = cycleEntryPoint(cycle, i);
        const int a = list->indexOf(prev);
        const int b = cur ? list->indexOf(cur) : -1;
        // A vertex that is not found skips the stretch without advancing prev or switching the
        // poly-line.
        if (a < 0 || b < 0) {
            std::cout << a << " " << b << " loop is referencing a deleted Vertex." << std::endl;
            continue;
        }
        // Steps down when the second index is lower: a = 7, b = 3 appends 7, 6, 5, 4; equal
        // indices append nothing.
        const int step = a < b ? 1 : -1;
        for (int j = a; j != b; j += step)
            result.append(list->getPoint(j), false);
        list = coEdges[std::min(i, k - 1)]->pointList;
        if (!list) {
            std::cout << " pList is null " << std::endl;
            return result;
        }
        prev = cur;
    }
    return result;
}

// True without an owner surface, when a boundary grid point is flagged modified, or when a
// poly-line is flagged changed.
bool Loop::needsRefit()
{
    if (!owner || !owner->getSurface())
        return true;
    const ZQ::List<CVertex<float, 3> *> points = getBoundaryPoints();
    for (int i = 0; i < points.count; ++i) {
        const Tamsid::CGridPoint *g = Tamsid::asGridPoint(points[i]);
        if (g && g->modified)
            return true;
    }
    const ZQ::List<COffset_PointList *> lists = getPointLists();
    for (int i = 0; i < lists.count; ++i)
        if (lists[i]->changed)
            return true;
    return false;
}

// index picks the index-th poly-line in the sorted order of getPointListIntervals and must also be
// below countSides. Co-edges on [L1, L2, L1] count 3 sides but give 2 intervals, so index 2 fails
// the second check.
NurbsSurf *Loop::getSideCurve(int index, bool simplify, int maxSpans)
{
    if (index < 0 || index >= countSides())
        return nullptr;
    ZQ::List<COffset_PointList *> lists;
    const ZQ::List<Interval> ranges = getPointListIntervals(lists);
    if (index >= ranges.count)
        return nullptr;
    const int start = static_cast<int>(ranges[index].lo);
    const int end = static_cast<int>(ranges[index].hi);
    if (start < 0 || end < 0 || !lists[index])
        return nullptr;
    return lists[index]->getSubCurve(start, end, simplify, maxSpans);
}

// Like getSideCurve, but it fails if any interval's poly-line is null and can build a poly-line
// instead of a sub-curve. It also returns the range's grid points and a rejected curve's control
// points.
NurbsSurf *Loop::getSideCurveAndPoints(int index, ZQ::List<Tamsid::CGridPoint *> &points,
                                       ZQ::List<CVector<float, 3>> &rejected, bool simplify, int maxSpans,
                                       bool polyline)
{
    rejected.clear();
    if (index < 0 || index >= countSides())
        return nullptr;
    ZQ::List<COffset_PointList *> lists;
    const ZQ::List<Interval> ranges = getPointListIntervals(lists);
    for (int i = 0; i < lists.count; ++i)
        if (!lists[i])
            return nullptr;
    if (index >= ranges.count)
        return nullptr;
    const int start = static_cast<int>(ranges[index].lo);
    const int end = static_cast<int>(ranges[index].hi);
    if (start < 0 || end < 0)
        return nullptr;
    COffset_PointList *list = lists[index];
    NurbsSurf *curve = nullptr;
    if (!polyline)
        curve = list->getSubCurve(start, end, simplify, maxSpans);
    else if (std::max(start, end) < list->points.count)  // the poly-line reads its points unchecked
        curve = list->polylineBetween(start, end);

    // Filled in ascending index order even when no curve was built; points that are not grid
    // points are skipped.
    points.clear();
    for (int j = std::min(start, end); j <= std::max(start, end); ++j) {
        if (j < list->points.count) {
            if (Tamsid::CGridPoint *g = Tamsid::asGridPoint(list->getPoint(j)))
                points.append(g, false);
        } else {
            std::cout << "index " << j << " out of range !" << list->points.count << std::endl;
        }
    }

    // Only an unsimplified curve is checked. One with a sharp turn is deleted and null is
    // returned, and its control points go to rejected as floats.
    if (!simplify && curve && hasSharpTurn(curve)) {
        for (int i = 0; i < curve->nuCtrlPts(); ++i) {
            const Vector p = curve->cartesianControlPointValue(i, 0);
            rejected.append(CVector<float, 3>(static_cast<float>(p[0]), static_cast<float>(p[1]),
                                              static_cast<float>(p[2])),
                            false);
        }
        delete curve;
        return nullptr;
    }
    return curve;
}

void Loop::reportUnsupported() { std::cout << "unfunctional." << std::endl; }

}  // namespace TD
