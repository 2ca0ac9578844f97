// Joining two poly-lines that end at a common node (key A) and cutting a poly-line at a point
// or freeing one of its ends from a node (key X).
#include <iostream>

#include "net/offset_grid.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/circular_arc.h"

// True only when the list's first entry is this very pointer; coordinates are not compared. A null
// point, a null list or an empty list gives false.
bool COffset_Grid::isFirstPoint(const CVertex<float, 3> *point, const COffset_PointList *list) const
{
    return point && list && list->points.count > 0 && list->points[0] == point;
}

// True only when the list's last entry is this very pointer. In a one-point list the same point is
// both first and last.
bool COffset_Grid::isLastPoint(const CVertex<float, 3> *point, const COffset_PointList *list) const
{
    return point && list && list->points.count > 0 && list->points[list->points.count - 1] == point;
}

bool COffset_Grid::joinAtPoint(const CVertex<float, 3> &position)
{
    // Up to three lists that have a point within pickRadius of position are kept. The lists
    // counter goes on counting past three, and v ends as the point found in the last list that
    // hit.
    COffset_PointList *found[3] = {nullptr, nullptr, nullptr};
    int lists = 0;
    CVertex<float, 3> *v = nullptr;
    for (int i = 0; i < pointLists.count; ++i) {
        CVertex<float, 3> *p = nullptr;
        double distance = 0.0;
        if (!pointLists[i]->findPointWithin(position, pickRadius, p, distance))
            continue;
        if (lists < 3)
            found[lists] = pointLists[i];
        ++lists;
        v = p;
    }
    if (!v)
        return false;
    // The number of poly-lines holding v decides the case. Two needs exactly two hits (found[2]
    // still null). Three needs at least three hits, and only the first three are passed on.
    const int uses = getUseCount(v, false);
    bool joined = false;
    if (uses == 2) {
        if (!(found[0] && found[1] && !found[2]))
            return false;
        joined = joinPointLists(found[0], found[1], v);
    } else if (uses == 3) {
        if (!(found[0] && found[1] && found[2]))
            return false;
        joined = joinBestPair(found[0], found[1], found[2], v);
    } else {
        return false;
    }
    // When three or more lines meet, the selected point is cleared even if the join was refused.
    if (uses > 2)
        setSelectedPoint(nullptr);
    return joined;
}

bool COffset_Grid::joinPointLists(COffset_PointList *a, COffset_PointList *b, CVertex<float, 3> *v)
{
    // Ribbons are never joined. If v is not an end of a list, that list is activated and nothing
    // changes.
    if (!a || !b || a->isRibbon || b->isRibbon)
        return false;
    if (!isFirstPoint(v, a) && !isLastPoint(v, a)) {
        activatePointList(a);
        return false;
    }
    if (!isFirstPoint(v, b) && !isLastPoint(v, b)) {
        activatePointList(b);
        return false;
    }
    // The joined list runs through a and then b, meeting at v. a is walked backward when v is its
    // first point, and b backward when v is not its first point. Example: a = [v, p, q] and b =
    // [r, s, v] give q, p, v, s, r, with v taken once because b's copy of it is skipped.
    const bool reverseA = !isLastPoint(v, a);
    const bool reverseB = !isFirstPoint(v, b);
    COffset_PointList *joined = new COffset_PointList(this);
    // Points only a or b held are replaced by copies; their sources are freed after the join.
    ZQ::List<CVertex<float, 3> *> sources;
    // A point held by more than this one list goes in shared, as it is. A point held by only one
    // list is replaced by a copy and its source is recorded for deletion. When mustBeGridPoint is
    // set and p is no grid point, the message is printed and p is not appended at all.
    auto take = [&](CVertex<float, 3> *p, bool fullCopy, bool mustBeGridPoint) {
        Tamsid::CGridPoint *g = Tamsid::asGridPoint(p);
        if (mustBeGridPoint && !g) {
            std::cout << " pOldVertex is not was it was expected " << std::endl;
            return;
        }
        if (getUseCount(p, false) != 1) {
            joined->appendPoint(p);
            return;
        }
        CVertex<float, 3> *copy = nullptr;
        // With fullCopy the grid point keeps its directions, options and serial. Otherwise the
        // copy is built from the hit alone: position, normal and facet, no directions, and a new
        // serial.
        if (g && fullCopy)
            copy = Tamsid::CGridPoint::fullCopy(*g);
        else if (const Mesh::CBaseMesh::CBaseHitInfo *hit = dynamic_cast<const Mesh::CBaseMesh::CBaseHitInfo *>(p))
            copy = new Tamsid::CGridPoint(*hit);
        if (!copy) {
            joined->appendPoint(p);
            return;
        }
        joined->appendPoint(copy);
        sources.append(p);
    };
    const int na = a->points.count, nb = b->points.count;
    for (int k = 0; k < na; ++k) {
        CVertex<float, 3> *p = a->points[reverseA ? na - 1 - k : k];
        take(p, reverseA, reverseA);
    }
    for (int k = 0; k < nb; ++k) {
        CVertex<float, 3> *p = b->points[reverseB ? nb - 1 - k : k];
        if (p != v)
            take(p, true, false);
    }
    // The active list is cleared before a and b are removed. The sources are deleted only after
    // the joined list, which holds their copies, is stored.
    activatePointList(nullptr);
    removePointList(a, false);
    removePointList(b, false);
    // The new id is one above the highest id left after a and b are removed.
    joined->id = getMaxListId() + 1;
    pointLists.append(joined);
    activatePointList(joined);
    setSelectedPoint(nullptr);
    for (int i = 0; i < sources.count; ++i)
        deletePoint(sources[i]);
    notifyOwner();
    return true;
}

namespace {

// The angle between two poly-line directions at a node about the axis normal to both, in
// degrees, folded to 0..90 (0 for directions in line, either way round).
double foldedAngle(const CVector<float, 3> &a, const CVector<float, 3> &b)
{
    const Vector va(a.coords[0], a.coords[1], a.coords[2]);
    const Vector vb(b.coords[0], b.coords[1], b.coords[2]);
    const Vector axis = normalizedVector(crossProduct(va, vb));
    // Directions exactly in line have no axis normal to both (the angle about a zero axis is
    // undefined): they continue each other.
    if (squaredNorm(axis) == 0.0)
        return 0.0;
    // The factor turns radians into degrees. Folding makes 170° count as 10°, so two lines leaving
    // the node in opposite directions, that is one straight continuation, score near 0.
    const double x = angleAroundAxis(va, vb, axis) * 57.29577951308232;
    return x > 90 ? 180 - x : x;
}

}  // namespace

bool COffset_Grid::joinBestPair(COffset_PointList *a, COffset_PointList *b, COffset_PointList *c,
                                CVertex<float, 3> *v)
{
    // The three lists must be distinct. The pair with the smallest folded angle at v is joined,
    // but only when its angle is strictly below both others. Example: ab = 5, ac = 80, bc = 85
    // joins a and b; any tie gives false.
    if (a == b || a == c || b == c)
        return false;
    CVector<float, 3> ta, tb, tc;
    a->localDirection(v, ta);
    b->localDirection(v, tb);
    c->localDirection(v, tc);
    const double ab = foldedAngle(ta, tb);
    const double ac = foldedAngle(ta, tc);
    const double bc = foldedAngle(tb, tc);
    if (ab < ac && ab < bc)
        return joinPointLists(a, b, v);
    if (ac < ab && ac < bc)
        return joinPointLists(a, c, v);
    if (bc < ab && bc < ac)
        return joinPointLists(b, c, v);
    return false;
}

bool COffset_Grid::splitAtPoint(const CVertex<float, 3> &position)
{
    COffset_PointList *p = nullptr;
    CVertex<float, 3> *v = nullptr;
    double distance = 0.0;
    // The active list is searched first, then every list in order until one has a point within
    // pickRadius.
    if (activeList && activeList->findPointWithin(position, pickRadius, v, distance))
        p = activeList;
    for (int i = 0; !p && i < pointLists.count; ++i) {
        if (pointLists[i]->findPointWithin(position, pickRadius, v, distance))
            p = pointLists[i];
    }
    if (!p)
        return false;
    int uses = getUseCount(v, false);
    const int k = p->indexOf(v);
    const int count = p->points.count;
    // A point inside the list (neither end) is cut even when other lines share it. Only a shared
    // end goes on to the freeing branch.
    if (uses > 1 && k > 0 && k < count - 1)
        uses = 1;
    bool answer = false;
    if (uses == 1) {
        COffset_PointList *first = new COffset_PointList(this);
        COffset_PointList *second = new COffset_PointList(this);
        // Both pieces hold v: first is points 0..k and second is points k..count-1. Example: count
        // 5, k 2 gives [0, 1, 2] and [2, 3, 4].
        for (int i = 0; i <= k; ++i)
            first->appendPoint(p->points[i]);
        for (int i = k; i < count; ++i)
            second->appendPoint(p->points[i]);
        NurbsSurf *ribbon = p->isRibbon ? dynamic_cast<NurbsSurf *>(p->geometry) : nullptr;
        // A ribbon has one parameter per point. Each piece gets the sub-surface between the
        // parameters at its ends.
        if (ribbon && k < p->parameters.count && p->parameters.count > 0) {
            const ZQ::List<double> &t = p->parameters;
            const int last = t.count - 1;
            first->setRibbonPiece(subSurface(ribbon, t[0], t[k]), t, 0, k);
            second->setRibbonPiece(subSurface(ribbon, t[k], t[last]), t, k, last);
        }
        removePointList(p, false);
        first->id = getMaxListId() + 1;
        pointLists.append(first);
        updatePointListDisplay(first, true);
        second->id = getMaxListId() + 1;
        pointLists.append(second);
        updatePointListDisplay(second, true);
        activatePointList(first);
        answer = true;
    } else if (uses > 1) {
        // A shared end is freed from the node. After replaceByGridPoint, the point of p lying
        // within 0.001 of v's position is moved along the line by step. Example: pickRadius 2 and
        // drawFactor 1 give step 6.
        if (p->isRibbon || !p->replaceByGridPoint(v))
            return false;
        const double step = pickRadius * drawFactor * 3;
        CVertex<float, 3> *copy = nullptr;
        if (p->findPointWithin(*v, 0.001, copy, distance) && p->movePointAlong(copy, step)) {
            activatePointList(p);
            updatePointListDisplay(p, true);
            answer = true;
        }
    }
    if (answer)
        notifyOwner();
    return answer;
}
