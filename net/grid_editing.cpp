// The poly-line grid: picks on grid points and mesh, and the mouse edits.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <utility>

#include "mesh/mesh_hits.h"
#include "net/offset_grid.h"
#include "platform/key_state.h"
#include "plugin/key_poll.h"

namespace {

typedef Mesh::CBaseMesh::CBaseHitInfo HitInfo;

// Copies the record of a picked point: all of it from a hit, else the position.
void copyHitRecord(const CVertex<float, 3> &point, HitInfo &hit)
{
    // The dynamic type of point decides how much is copied: a picked hit record brings all its
    // fields, while a plain vertex overwrites only the position part of hit and leaves its other
    // fields as they were.
    if (const HitInfo *h = dynamic_cast<const HitInfo *>(&point))
        hit = *h;
    else
        static_cast<CVertex<float, 3> &>(hit) = point;
}

}  // namespace

// Returns false when no search finds a hit. Otherwise hit gets either the first hit found or, with
// nearestToOrigin, the hit with the smallest squared distance to origin; on a tie the earlier hit
// wins.
bool hitMeshAlongLine(Mesh::CBaseMesh &mesh, const CVertex<float, 3> &origin, const CVector<float, 3> &direction,
                      HitInfo &hit, bool bothSides, bool nearestToOrigin, bool fallback)
{
    ZQ::Set<HitInfo> hits;
    mesh.getHits(origin, direction, hits, bothSides, fallback, false, nullptr, 0.0);
    // The fallback searches run only when the nearest hit is not asked for. Each runs only while
    // nothing has been found: first the points within 4.0 of the line, then getHits again with its
    // fifth argument forced true.
    if (!nearestToOrigin) {
        if (fallback && hits.count == 0)
            getHitsNearLine(mesh, origin, direction, hits, 4.0);
        if (fallback && hits.count == 0)
            mesh.getHits(origin, direction, hits, bothSides, true, false, nullptr, 0.0);
    }
    if (hits.count == 0)
        return false;
    int chosen = 0;
    if (nearestToOrigin) {
        float best = distance2(*hits.items[0], origin);
        for (int i = 1; i < hits.count; ++i) {
            const float d = distance2(*hits.items[i], origin);
            if (d < best) {
                best = d;
                chosen = i;
            }
        }
    }
    hit = *hits.items[chosen];
    return true;
}

// Grid points are tried before the mesh; meshOnly skips them. A grid point wins only within
// pickRadius of the line, and lastPick records the position of whatever was picked.
bool COffset_Grid::pickPoint(const CVertex<float, 3> &origin, const CVector<float, 3> &direction, HitInfo &hit,
                             bool allowMesh, bool meshOnly, bool nearestToOrigin)
{
    if (meshOnly)
        allowMesh = true;
    if (!meshOnly) {
        // The grid point nearest to the line, which runs both ways from the origin.
        CVertex<float, 3> *winner = nullptr;
        double winnerDistance = 0.0;
        for (int i = 0; i < pointLists.count; ++i) {
            const COffset_PointList *list = pointLists.items[i];
            for (int k = 0; k < list->points.count; ++k) {
                CVertex<float, 3> *p = list->points.items[k];
                // A null entry in any list ends the pick with false at once, without trying the
                // mesh.
                if (!p)
                    return false;
                // This gives the point's distance from the line, which runs both ways. The foot is
                // perpendicular when direction has unit length. Example: origin (0,0,0), direction
                // (0,0,1) and point (3,4,10) give s = 10, foot (0,0,10) and d = 5.
                const double s = dot(*p - origin, direction);
                const CVertex<float, 3> foot = origin + float(s) * direction;
                const double d = std::sqrt(double(distance2(*p, foot)));
                // Because the test is strict, the first of several equally near points is kept.
                if (!winner || d < winnerDistance) {
                    winner = p;
                    winnerDistance = d;
                }
            }
        }
        if (winner && winnerDistance <= pickRadius) {
            copyHitRecord(*winner, hit);
            lastPick = *winner;
            return true;
        }
    }
    if (!allowMesh || !mesh)
        return false;
    if (!hitMeshAlongLine(*mesh, origin, direction, hit, true, nearestToOrigin, true))
        return false;
    lastPick = hit;
    return true;
}

bool COffset_Grid::onLeftClick(const CVertex<float, 3> &origin, const CVector<float, 3> &direction, unsigned int)
{
    if (busy || !mesh)
        return false;
    // The centroid hash is built on the first click that finds it empty, and then reused.
    if (mesh->centroidHash.cellCount() == 0)
        mesh->buildCentroidHash(500.0, -1.0);
    bool selected = false;
    bool added = false;
    if (pointsEditable) {
        // The first click near a point sets the anchor. A second click near another point
        // straightens the span between the two. A click near no point clears the anchor. After a
        // straightening attempt the anchor is cleared whether or not it worked. This mode returns
        // true even when nothing was picked.
        if (isKeyPressed("L")) {
            removeSinglePointLists();
            HitInfo hit;
            // The pick's result is not checked. findNearestPoint searches around whatever position
            // hit holds.
            pickPoint(origin, direction, hit, true, true, false);
            CVertex<float, 3> *v = findNearestPoint(hit, pickRadius, nullptr, false);
            if (!v) {
                setLineariseAnchor(nullptr);
            } else if (!lineariseAnchor) {
                setLineariseAnchor(v);
            } else {
                COffset_PointList *list = lineariseBetween(lineariseAnchor, v, direction);
                if (list) {
                    updatePointListDisplay(list, true);
                    refitRequested = true;
                }
                setLineariseAnchor(nullptr);
            }
            return true;
        }
        if (isKeyPressed("A") || isKeyPressed("X")) {
            // Holding both A and X joins.
            const bool join = isKeyPressed("A");
            // A click that picks nothing is refused before anything changes; the pick that
            // counts is the one after the single-point lists are gone.
            Tamsid::CGridPoint picked;
            if (!pickPoint(origin, direction, picked, true, false, false))
                return false;
            removeSinglePointLists();
            if (!pickPoint(origin, direction, picked, true, false, false))
                return false;
            // A join always sets modified. A split sets it only when it reports success.
            if (join) {
                joinAtPoint(picked);
                modified = true;
            } else if (splitAtPoint(picked)) {
                modified = true;
            }
            return true;
        }
        if (isKeyPressed("B")) {
            Tamsid::CGridPoint picked;
            if (!pickPoint(origin, direction, picked, true, false, false))
                return false;
            cycleNodeDirections(&picked);
            return true;
        }
        if (isKeyPressed("I") && activeList) {
            std::printf("List number of poly-line: %d (%d points)\n", indexOfPointList(activeList),
                        activeList->points.count);
            std::fflush(stdout);
            activeList->dump();
            return true;
        }
        const bool keyV = isKeyPressed("V");
        const bool keyC = isKeyPressed("C");
        const bool keyD = isKeyPressed("D");
        // A one-point active list is extended first. A new list is then started at the click
        // unless the nearest point is used by exactly two lists. modified is cleared after
        // starting it, so the flag set by a snap in addGridPoint does not last.
        if (keyV) {
            if (activeList && activeList->points.count == 1)
                added = addPointAt(origin, direction, false);
            HitInfo hit;
            pickPoint(origin, direction, hit, true, true, false);
            CVertex<float, 3> *node = findNearestPoint(hit, pickRadius, nullptr, false);
            if (getUseCount(node, false) != 2) {
                added = addPointAt(origin, direction, true);
                modified = false;
            }
        }
        if (keyC) {
            added = addPointAt(origin, direction, true);
            modified = false;
        }
        if (keyD)
            added = addPointAt(origin, direction, false);
        // The click first selects or adds on the active list. It then adds at the same place to
        // the nearest other list within the pick radius. That add first looks for an existing
        // point within tolerance, so it can take the point just added as a shared node. Finally
        // the previous list is made active again.
        if (isKeyPressed("T") || isKeyPressed("t")) {
            COffset_PointList *previous = activeList;
            selected = selectPointAt(origin, direction);
            if (!selected)
                added = addPointAt(origin, direction, false);
            COffset_PointList *other = findPointListNearLine(origin, direction, true, true);
            if (other) {
                activatePointList(other);
                added = addPointAt(origin, direction, false);
                activatePointList(previous);
            }
        }
        // This branch also runs after the T branch, because T is not among the keys that exclude
        // it.
        if (!keyC && !keyD && !keyV && !isKeyPressed("F")) {
            selected = selectPointAt(origin, direction);
            if (!selected)
                added = addPointAt(origin, direction, false);
            highlightActivePointList(true);
        }
    }
    // notifyOwner is reached only from here. The early-returning key modes do not call it, except
    // L, which does through setLineariseAnchor.
    if (!selected && !added)
        return false;
    notifyOwner();
    return true;
}

// Only grid points are picked (the mesh is not allowed), and an active list is required even if
// the point lies in another list. If the point is not within pickRadius in the active list, the
// list found by findNearestPoint becomes active before the point is selected.
bool COffset_Grid::selectPointAt(const CVertex<float, 3> &origin, const CVector<float, 3> &direction)
{
    clearHighlightedPoint();
    HitInfo hit;
    if (!pickPoint(origin, direction, hit, false, false, false) || !activeList)
        return false;
    CVertex<float, 3> *found = nullptr;
    double d = 0.0;
    const bool inActive = activeList->findPointWithin(hit, pickRadius, found, d);
    COffset_PointList *list = nullptr;
    CVertex<float, 3> *v = findNearestPoint(hit, pickRadius, &list, false);
    if (!v)
        return false;
    if (!inActive)
        activatePointList(list);
    setSelectedPoint(v);
    return true;
}

// A ribbon active list takes no appended point, but a new list can still be started. The result
// says only whether the pick succeeded, not whether a list took the point.
bool COffset_Grid::addPointAt(const CVertex<float, 3> &origin, const CVector<float, 3> &direction, bool newList)
{
    if (!newList && activeList && activeList->isRibbon)
        return false;
    Tamsid::CGridPoint *g = new Tamsid::CGridPoint();
    if (!pickPoint(origin, direction, *g, true, false, false)) {
        delete g;
        return false;
    }
    // activeList is the list addGridPoint tried to make active as its target.
    if (addGridPoint(g, newList, false)) {
        updateListDirections(activeList);
        changeHook(true);
    }
    // A point that no list took (a grid point within the snap tolerance was used instead,
    // or there was no list to take it) is nobody's.
    if (g->useCount == 0)
        delete g;
    return true;
}

// A new list gets the highest existing id plus one. A point already within tolerance is inserted
// in place of g, g stays unused, and the caller decides its fate. Example: pickRadius 2 and
// drawFactor 1.5 give a snap tolerance of 3 for points that are not fixed.
bool COffset_Grid::addGridPoint(Tamsid::CGridPoint *g, bool newList, bool fixed)
{
    COffset_PointList *target = activeList;
    if (newList) {
        target = new COffset_PointList(this);
        target->id = getMaxListId() + 1;
        pointLists.append(target);
    }
    if (!target)
        return false;
    const double tolerance = fixed ? fixedTolerance : pickRadius * drawFactor;
    // The snap search covers every list, so a point of another list can be inserted here and
    // become a shared node.
    CVertex<float, 3> *existing = findNearestPoint(*g, tolerance, nullptr, false);
    bool answer = false;
    if (existing) {
        answer = target->insertPointNearest(existing);
        modified = true;
    } else {
        answer = target->addPoint(g, true);
        updatePointDirections(g);
    }
    if (!activatePointList(target))
        highlightActivePointList(true);
    return answer;
}

// FLT_MAX lets every list that answers give a measure. Without withinPickRadius the nearest list
// wins at any distance. On equal measures the earlier list is kept.
COffset_PointList *COffset_Grid::findPointListNearLine(const CVertex<float, 3> &origin,
                                                       const CVector<float, 3> &direction, bool withinPickRadius,
                                                       bool skipActive) const
{
    COffset_PointList *best = nullptr;
    double bestMeasure = 0.0;
    for (int i = 0; i < pointLists.count; ++i) {
        COffset_PointList *list = pointLists.items[i];
        if (skipActive && list == activeList)
            continue;
        double measure = 0.0;
        if (!list->isNearLine(origin, direction, FLT_MAX, measure))
            continue;
        // The measure is a squared distance; it is held against the radius itself.
        if (withinPickRadius && !(measure < pickRadius))
            continue;
        if (!best || measure < bestMeasure) {
            best = list;
            bestMeasure = measure;
        }
    }
    return best;
}

// Clearing the anchor also resets the position hook to the origin. The owner is notified in both
// cases.
void COffset_Grid::setLineariseAnchor(CVertex<float, 3> *p)
{
    lineariseAnchor = p;
    changeHook(true);
    if (!p)
        positionHook(CVertex<float, 3>(0.0f, 0.0f, 0.0f), true);
    notifyOwner();
}

// Only the first list holding both points is tried, if it is not a ribbon. A ribbon holding both
// ends the search with null. A span that testSpan rejects moves the search on to later lists.
// Example: a at index 7 and b at 3 give the span 3..7, and the lists are redrawn through points 3
// to 6.
COffset_PointList *COffset_Grid::lineariseBetween(CVertex<float, 3> *a, CVertex<float, 3> *b,
                                                  const CVector<float, 3> &direction)
{
    for (int i = 0; i < pointLists.count; ++i) {
        COffset_PointList *list = pointLists.items[i];
        if (!list->contains(a) || !list->contains(b))
            continue;
        if (list->isRibbon)
            return nullptr;
        int i0 = list->indexOf(a), i1 = list->indexOf(b);
        if (i0 > i1)
            std::swap(i0, i1);
        if (list->testSpan(i0, i1, direction) > 0) {
            for (int k = i0; k < i1; ++k)
                redrawPointListsThrough(true, list->points.items[k]);
            return list;
        }
    }
    return nullptr;
}

// The selected point is marked modified before the ribbon test, and the mark is taken back when it
// lies on a ribbon list. A pick happens only while the left button is physically down. Without
// one, nothing moves but the position hook is still updated.
bool COffset_Grid::dragPoint(const CVertex<float, 3> &origin, const CVector<float, 3> &direction, bool snap)
{
    if (busy || !mesh)
        return false;
    CVertex<float, 3> *s = selectedPoint;
    Tamsid::CGridPoint *sg = Tamsid::asGridPoint(s);
    if (sg)
        sg->modified = true;
    if (s && isOnRibbonList(s)) {
        if (sg)
            sg->modified = false;
        return false;
    }
    clearHighlightedPoint();
    HitInfo hit;
    bool picked = false;
    if (Platform::isKeyDown(Platform::VK_LBUTTON))
        picked = pickPoint(origin, direction, hit, true, true, false);
    const bool shift = isKeyPressed("Shift");
    bool moved = false;
    if (s && picked) {
        CVertex<float, 3> *target = nullptr;
        // Holding Shift turns snapping off for this drag.
        if (snap && !shift)
            target = findNearestPoint(hit, pickRadius * drawFactor, nullptr, true);
        // A node the active list already holds is not taken in s's place: the list would hold it
        // twice (with a segment of length 0). The point only moves then.
        if (target && activeList && activeList->contains(target))
            target = nullptr;
        // Only a point used by a single list merges into a snap target; a shared node is moved
        // instead.
        if (target && activeList && getUseCount(s, false) == 1) {
            // Merge: the dragged point gives way to the other list's point, a shared node now.
            // (A point the active list does not hold is left where it is.)
            if (activeList->contains(s)) {
                activeList->replacePoint(s, target, false);
                deletePoint(s);
            }
            if (isTJunction(target))
                orientAtTJunction(target);
            if (isCrossing(target))
                orientAtCrossing(target);
            clearSelectedPoint();
            modified = true;
            activeList->invalidateGeometry();
            highlightActivePointList(true);
        } else {
            // After the move, cross directions are recomputed and every list holding s has its
            // geometry invalidated, not only the active one.
            if (HitInfo *record = dynamic_cast<HitInfo *>(s)) {
                *record = hit;
            } else {
                *s = hit;
                std::cout << "type error !" << std::endl;
            }
            computeCrossDirections(s);
            redrawPointListsThrough(true, s);
            showSelectedPoint(true);
            changeHook(true);
            notifyOwner();
            for (int i = 0; i < pointLists.count; ++i)
                if (pointLists.items[i]->contains(s))
                    pointLists.items[i]->invalidateGeometry();
            moved = true;
        }
    }
    // While a linearise anchor is set and Shift is not held, the position hook follows the cursor
    // line's origin. Otherwise it is reset to zero.
    if (lineariseAnchor && !shift) {
        positionHook(origin, true);
        notifyOwner();
    } else {
        positionHook(CVertex<float, 3>(0.0f, 0.0f, 0.0f), true);
    }
    return moved;
}

// Ends a drag by clearing the selection and returns what clearSelectedPoint returns.
bool COffset_Grid::onLeftButtonUp(unsigned int, unsigned int)
{
    if (busy || !mesh)
        return false;
    const bool answer = clearSelectedPoint();
    notifyOwner();
    return answer;
}

bool COffset_Grid::onRightButtonDown(const CVertex<float, 3> &origin, const CVector<float, 3> &direction)
{
    if (busy || !mesh || !pointsEditable)
        return false;
    const bool removed = deletePointAt(origin, direction);
    if (removed) {
        if (activeList)
            updateListDirections(activeList);
        highlightActivePointList(true);
        changeHook(true);
        notifyOwner();
    }
    return removed;
}

// The mesh is allowed as a pick target, so a click off every grid point still gives a position.
// removeNearestPoint then applies its own pickRadius test to that position.
bool COffset_Grid::deletePointAt(const CVertex<float, 3> &origin, const CVector<float, 3> &direction)
{
    Tamsid::CGridPoint picked;
    if (!pickPoint(origin, direction, picked, true, false, false))
        return false;
    return removeNearestPoint(picked);
}

// The active list is searched first, then all lists. Ribbon lists refuse removal. The point is
// taken out of its list before its use count is read, so the count covers only the other lists. A
// point still used there stays as a node; otherwise its co-edges go before the point is deleted.
bool COffset_Grid::removeNearestPoint(const CVertex<float, 3> &position)
{
    COffset_PointList *list = activeList;
    CVertex<float, 3> *v = nullptr;
    bool inActive = false;
    if (activeList) {
        double d = 0.0;
        inActive = activeList->findPointWithin(position, pickRadius, v, d);
    }
    if (!inActive)
        v = findNearestPoint(position, pickRadius, &list, false);
    if (!v || list->isRibbon)
        return false;
    list->removePoint(v);
    if (getUseCount(v, false) > 0) {
        modified = true;
    } else {
        removeCoEdgesAt(v);
        deletePoint(v);
    }
    if (!inActive)
        activatePointList(list);
    highlightActivePointList(true);
    return true;
}

// Unlike the T key's search, this one has no radius limit and may pick the active list again.
bool COffset_Grid::activateNearestPointList(const CVertex<float, 3> &origin, const CVector<float, 3> &direction)
{
    if (busy || !mesh || !pointsEditable)
        return false;
    COffset_PointList *list = findPointListNearLine(origin, direction, false, false);
    if (!list)
        return false;
    activatePointList(list);
    clearHighlightedPoint();
    notifyOwner();
    return true;
}

// ---- junction tests ---------------------------------------------------------------------------

namespace {

// The first list holding the point, and the last other one.
void listsThrough(const ZQ::List<COffset_PointList *> &lists, const CVertex<float, 3> *point, COffset_PointList *&p,
                  COffset_PointList *&q)
{
    // Only two lists are reported. Example: lists 0, 2 and 5 holding the point give p = list 0 and
    // q = list 5, and list 2 is not looked at.
    p = nullptr;
    q = nullptr;
    for (int i = 0; i < lists.count; ++i)
        if (lists.items[i]->contains(point)) {
            if (!p)
                p = lists.items[i];
            else
                q = lists.items[i];
        }
}

}  // namespace

// True when the point ends one of the two reported lists and lies inside the other.
bool COffset_Grid::isTJunction(CVertex<float, 3> *point) const
{
    COffset_PointList *p = nullptr, *q = nullptr;
    listsThrough(pointLists, point, p, q);
    if (!p || !q)
        return false;
    return (p->isInteriorPoint(point) && q->isEndPoint(point)) || (p->isEndPoint(point) && q->isInteriorPoint(point));
}

// True when the point lies inside both reported lists.
bool COffset_Grid::isCrossing(CVertex<float, 3> *point) const
{
    COffset_PointList *p = nullptr, *q = nullptr;
    listsThrough(pointLists, point, p, q);
    return p && q && p->isInteriorPoint(point) && q->isInteriorPoint(point);
}

// Matches by position within 0.001, not by identity, so any point of a ribbon list lying at the
// same place also counts.
bool COffset_Grid::isOnRibbonList(CVertex<float, 3> *point) const
{
    if (!point)
        return false;
    for (int i = 0; i < pointLists.count; ++i) {
        const COffset_PointList *list = pointLists.items[i];
        CVertex<float, 3> *found = nullptr;
        double d = 0.0;
        if (list->isRibbon && list->findPointWithin(*point, 0.001, found, d))
            return true;
    }
    return false;
}
