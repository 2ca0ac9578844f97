// The poly-line grid: construction, owner notices, the poly-lines and the grid points.
#include "net/offset_grid.h"

#include <cmath>

#include "platform/message_box.h"

// Only mesh comes from the caller, and the grid does not own it. Every other member starts at a
// fixed default: no owner to notify, no active list, no selection and empty lists and containers.
COffset_Grid::COffset_Grid(Mesh::CBaseMesh *mesh)
    : ownerWindow(nullptr),
      ownerMessage(0),
      draftApproximation(true),
      tangentMatching(true),
      fitRadius(1.0),
      drawFactor(0.5),
      gapTolerance(0.01),
      simplifyTolerance(0.05),
      angleTolerance(0.5),
      progress(nullptr),
      busy(false),
      refitRequested(false),
      faceDisplayMode(1),
      onlineTopology(true),
      modified(false),
      mode(0),
      modeSwitch1(false),
      faceDisplayFlag(true),
      facesSwitch(true),
      distancesSwitch(true),
      curveColourSwitch(true),
      pointSize(4),
      bezDeg(5),
      nPercent(100),
      modeSwitch2(false),
      depthDisplay(false),
      pointsEditable(true),
      nodeListName("VertexList"),
      lineariseAnchor(nullptr),
      fixedTolerance(0.1),
      lineColour(0.5f, 0.5f, 0.5f, 1.0f),
      activeLineColour(1.0f, 0.5f, 0.0f, 1.0f),
      hostLineColour(1.0f, 0.0f, 1.0f, 1.0f),
      pointColour(0.0f, 1.0f, 1.0f, 1.0f),
      markerColour(1.0f, 0.0f, 0.0f, 1.0f),
      nodeColour(1.0f, 0.5f, 0.0f, 1.0f),
      ribbonLineColour(1.0f, 1.0f, 1.0f, 1.0f),
      pickRadius(1.0),
      selectedPoint(nullptr),
      highlightedPoint(nullptr),
      mesh(mesh),
      activeList(nullptr),
      pointLists(),
      lastPick(0.0f, 0.0f, 0.0f),
      container(),
      colourCoding(),
      releasedPoints()
{
    colourCoding.setRange(-1.0, 1.0);
    colourCoding.mode = 3;
    colourCoding.setRange(-0.15, 0.15);
}

// Everything shown is hidden, and both markers are cleared, before any point or list is freed.
COffset_Grid::~COffset_Grid()
{
    redrawPointLists(false);
    updateNodeDisplay(false);
    clearSelectedPoint();
    clearHighlightedPoint();
    // Every point object once, whether a list holds it or it was let go by a deleted list.
    ZQ::List<CVertex<float, 3> *> owned(releasedPoints);
    // The points are gathered before the lists are deleted, because afterwards they can no longer
    // be reached through pointLists.
    for (int i = 0; i < pointLists.count; ++i)
        for (int k = 0; k < pointLists.items[i]->points.count; ++k)
            owned.append(pointLists.items[i]->points.items[k]);
    for (int i = 0; i < pointLists.count; ++i)
        delete pointLists.items[i];
    pointLists.clear();
    // A node sits in several lists, and it may also sit in releasedPoints. Sorting out the
    // duplicates means each point object is deleted exactly once.
    owned.sortUnique(nullptr);
    for (int i = 0; i < owned.count; ++i)
        delete owned.items[i];
}

// ---- owner ----------------------------------------------------------------------------------

bool COffset_Grid::notifyOwner()
{
    // A notice needs both a window and a non-zero message. Without them nothing is sent and the
    // answer is false.
    if (!ownerWindow || ownerMessage == 0)
        return false;
    Platform::sendMessage(ownerWindow, ownerMessage, 0, 0);
    return true;
}

void COffset_Grid::deleteProgress()
{
    // Resetting the pointer makes a second call delete null, which does nothing.
    delete progress;
    progress = nullptr;
}

// ---- table operations without content in the grid --------------------------------------------

int COffset_Grid::collectFaceSurfaces(ZQ::List<NurbsSurf *> &) { return 0; }

void COffset_Grid::removeCoEdgesAt(CVertex<float, 3> *) {}

bool COffset_Grid::hasSurfaces() { return false; }

bool COffset_Grid::readGrid(const char *) { return false; }

int COffset_Grid::emptyOperation(void *, void *, void *, void *, void *, void *) { return 0; }

// ---- lists ----------------------------------------------------------------------------------

COffset_PointList *COffset_Grid::getPointList(int i) const
{
    // Any index outside 0..count-1, negative ones included, gives null.
    return i >= 0 && i < pointLists.count ? pointLists.items[i] : nullptr;
}

int COffset_Grid::indexOfPointList(const COffset_PointList *list) const
{
    // A linear scan that returns the first position holding the list, or -1 when no position does.
    for (int i = 0; i < pointLists.count; ++i)
        if (pointLists.items[i] == list)
            return i;
    return -1;
}

int COffset_Grid::getMaxListId() const
{
    // Starting from 0 means an empty grid, or one with only non-positive ids, answers 0. For ids
    // 3, 7 and 2 the answer is 7, so the next list would get 8.
    int maxId = 0;
    for (int i = 0; i < pointLists.count; ++i)
        if (pointLists.items[i]->id > maxId)
            maxId = pointLists.items[i]->id;
    return maxId;
}

// The grid's own pointers to p are cleared before the delete. Removing p from releasedPoints keeps
// the destructor from deleting it a second time.
void COffset_Grid::deletePoint(CVertex<float, 3> *p)
{
    if (!p)
        return;
    if (selectedPoint == p)
        selectedPoint = nullptr;
    if (highlightedPoint == p)
        highlightedPoint = nullptr;
    if (lineariseAnchor == p)
        lineariseAnchor = nullptr;
    releasedPoints.removeAll(p);
    delete p;
}

void COffset_Grid::deleteList(COffset_PointList *list)
{
    // The points are copied first because the list's own storage goes with the list.
    ZQ::List<CVertex<float, 3> *> former(list->points);
    delete list;
    for (int i = 0; i < former.count; ++i) {
        CVertex<float, 3> *p = former.items[i];
        // A grid point counts as held while its use count is positive. For any other point the
        // loop scans the remaining lists, and the loop does not run for grid points.
        const Tamsid::CGridPoint *g = Tamsid::asGridPoint(p);
        bool held = g ? g->useCount > 0 : false;
        for (int k = 0; !g && !held && k < pointLists.count; ++k)
            held = pointLists.items[k]->contains(p);
        // A point appears at most once in releasedPoints, however many deleted lists let it go.
        if (!held && !releasedPoints.contains(p))
            releasedPoints.append(p);
        // No list holds the selected point any more: nothing is left to drag.
        if (!held && p == selectedPoint)
            clearSelectedPoint();
    }
}

bool COffset_Grid::activatePointList(COffset_PointList *list)
{
    if (list == activeList)
        return false;
    // Both lists are hidden before activeList changes and shown again after it. Each one is
    // therefore redrawn in its new role, then nodes and the new list's directions are refreshed.
    COffset_PointList *old = activeList;
    updatePointListDisplay(old, false);
    updatePointListDisplay(list, false);
    activeList = list;
    updatePointListDisplay(old, true);
    updatePointListDisplay(list, true);
    updateNodeDisplay(true);
    updateListDirections(activeList);
    changeHook(true);
    notifyOwner();
    return true;
}

bool COffset_Grid::activatePointListByIndex(int i)
{
    // The answer is true for any held list, even one that is already active, since
    // activatePointList's answer is ignored here.
    COffset_PointList *list = getPointList(i);
    if (!list)
        return false;
    activatePointList(list);
    return true;
}

bool COffset_Grid::activateNeighbourList(int step)
{
    const int n = pointLists.count;
    if (n == 0)
        return false;
    if (!activeList) {
        activatePointList(pointLists.items[0]);
        return true;
    }
    const int i = indexOfPointList(activeList);
    if (i < 0)
        return false;
    // The sum wraps in both directions. With n = 4, i = 0 and step = -1 it gives 3; with i = 3 and
    // step = 1 it gives 0.
    activatePointList(pointLists.items[(i + step + n) % n]);
    return true;
}

bool COffset_Grid::activateNextPointList() { return activateNeighbourList(1); }

bool COffset_Grid::activatePreviousPointList() { return activateNeighbourList(-1); }

bool COffset_Grid::activatePointListNear(const CVertex<float, 3> &position)
{
    COffset_PointList *list = nullptr;
    // The active list is not skipped, so a point near the active list ends in activatePointList's
    // false.
    if (!findNearestPoint(position, pickRadius, &list, false))
        return false;
    return activatePointList(list);
}

bool COffset_Grid::removePointList(COffset_PointList *list, bool redraw)
{
    if (!list)
        return false;
    // The list and the node markers are hidden while the list is still intact.
    updatePointListDisplay(list, false);
    updateNodeDisplay(false);
    if (list == activeList)
        activeList = nullptr;
    list->changed = true;
    // Every occurrence is taken out of pointLists, but the list is deleted only when it was held
    // exactly once. Because it is already gone from pointLists, deleteList's scan for other
    // holders cannot find the list itself.
    const int occurrences = pointLists.removeAll(list);
    bool result = false;
    if (occurrences == 1) {
        deleteList(list);
        modified = true;
        result = true;
    }
    // Nodes may have changed with the removal, so they are redrawn, or left hidden when redraw is
    // false.
    updateNodeDisplay(redraw);
    return result;
}

bool COffset_Grid::deleteActivePointList()
{
    if (!activeList)
        return false;
    COffset_PointList *list = activeList;
    activeList = nullptr;
    const bool removed = removePointList(list, true);
    // After a successful removal the last remaining list becomes active. If none remains, nothing
    // is active.
    if (removed && pointLists.count > 0)
        activatePointList(pointLists.items[pointLists.count - 1]);
    return removed;
}

int COffset_Grid::deleteAllPointLists(bool ask)
{
    // The question is asked only when ask is set and lists exist. A No answers 0 and changes
    // nothing.
    if (ask && pointLists.count > 0 &&
        Platform::messageBox("delete all point lists ?", nullptr, Platform::MB_YESNO | Platform::MB_ICONQUESTION) !=
            Platform::IDYES)
        return 0;
    activeList = nullptr;
    // Each loop repeats the call until deleteByName answers false.
    while (container.deleteByName("PointList Curve")) {
    }
    while (container.deleteByName("PointList")) {
    }
    // The count is taken before the lists go, since it is the answer.
    const int n = pointLists.count;
    redrawPointLists(false);
    // pointLists is emptied before the lists are deleted, so deleteList finds no other holder for
    // a non-grid point and releases every one of them.
    ZQ::List<COffset_PointList *> lists(pointLists);
    pointLists.clear();
    for (int i = 0; i < lists.count; ++i)
        deleteList(lists.items[i]);
    container.deleteByName("d_i errors");
    container.deleteByName("geometry-errors");
    // The owner hears of it only when something was deleted.
    if (n > 0)
        notifyOwner();
    return n;
}

int COffset_Grid::countSinglePointLists() const
{
    int n = 0;
    for (int i = 0; i < pointLists.count; ++i)
        if (pointLists.items[i]->points.count == 1)
            ++n;
    return n;
}

template <class Test>
int COffset_Grid::removeListsWhere(Test test)
{
    updateNodeDisplay(false);
    notifyOwner();
    int removed = 0;
    // After each removal the scan starts again from the first list, because the removal changed
    // pointLists. It ends when test matches no list.
    for (;;) {
        COffset_PointList *list = nullptr;
        for (int i = 0; i < pointLists.count && !list; ++i)
            if (test(pointLists.items[i]))
                list = pointLists.items[i];
        if (!list)
            break;
        // A matching active list hands activity to list 0 first. When list 0 is the list itself,
        // removePointList still clears activeList.
        if (list == activeList)
            activatePointListByIndex(0);
        if (list->points.count > 0 && highlightedPoint == list->points.items[0])
            setHighlightedPoint(nullptr);
        // The selection is always cleared, and the highlight only when it marks the list's first
        // point.
        setSelectedPoint(nullptr);
        // Nodes are not redrawn per removal; they are redrawn once after the loop.
        removePointList(list, false);
        ++removed;
    }
    updateNodeDisplay(true);
    notifyOwner();
    return removed;
}

int COffset_Grid::removeSinglePointLists()
{
    // Returning early skips the two owner notices and the node redraw when nothing matches.
    if (countSinglePointLists() == 0)
        return 0;
    return removeListsWhere([](const COffset_PointList *list) { return list->points.count == 1; });
}

int COffset_Grid::removeIsolatedPointLists()
{
    return removeListsWhere([](const COffset_PointList *list) { return list->hasNoNode(); });
}

int COffset_Grid::removeDanglingPointLists()
{
    return removeListsWhere([](const COffset_PointList *list) { return list->hasSingleNode(); });
}

// ---- grid points ----------------------------------------------------------------------------

ZQ::SubSet<CVertex<float, 3>> &COffset_Grid::collectGridPoints(ZQ::SubSet<CVertex<float, 3>> &points,
                                                               bool includeRibbons) const
{
    points.clear();
    for (int i = 0; i < pointLists.count; ++i) {
        const COffset_PointList *list = pointLists.items[i];
        if (list->isRibbon && !includeRibbons)
            continue;
        for (int k = 0; k < list->points.count; ++k)
            points.append(list->points.items[k]);
    }
    // Points at the same position, such as a node shared by several lists, are left once each, in
    // the order of vertexLess.
    points.sortUnique(vertexLess);
    return points;
}

CVertex<float, 3> *COffset_Grid::findNearestPoint(const CVertex<float, 3> &position, double tolerance,
                                                  COffset_PointList **list, bool skipActive) const
{
    CVertex<float, 3> *best = nullptr;
    // Only distances below 10000 can win, even when tolerance is larger.
    double bestDistance = 10000.0;
    for (int i = 0; i < pointLists.count; ++i) {
        COffset_PointList *candidate = pointLists.items[i];
        if (!candidate || (skipActive && candidate == activeList))
            continue;
        CVertex<float, 3> *p = nullptr;
        double d = 0.0;
        // Strict less keeps the earlier list on ties. *list is written only when a point wins, and
        // otherwise keeps the caller's value.
        if (candidate->findPointWithin(position, tolerance, p, d) && d < bestDistance) {
            best = p;
            bestDistance = d;
            if (list)
                *list = candidate;
        }
    }
    return best;
}

int COffset_Grid::getUseCount(CVertex<float, 3> *point, bool recount) const
{
    if (!point)
        return -1;
    const Tamsid::CGridPoint *g = Tamsid::asGridPoint(point);
    // Without recount a grid point answers its stored count, which is only as current as the last
    // countVertexUses.
    if (g && !recount)
        return g->useCount;
    int uses = 0;
    for (int i = 0; i < pointLists.count; ++i) {
        const COffset_PointList *list = pointLists.items[i];
        if (g) {
            // Pointer identity is counted, so a list holding the point twice adds 2.
            for (int k = 0; k < list->points.count; ++k)
                if (list->points.items[k] == point)
                    ++uses;
        } else {
            CVertex<float, 3> *found = nullptr;
            double d = 0.0;
            // For other points, each list adds at most 1, and only when it holds a point within
            // 0.001.
            if (list->findPointWithin(*point, 0.001, found, d))
                ++uses;
        }
    }
    return uses;
}

void COffset_Grid::countVertexUses()
{
    // All counts are zeroed before any is raised, so a shared point is reset once. A node held by
    // lists A and B ends at 2; held twice by A and once by B, it ends at 3.
    for (int i = 0; i < pointLists.count; ++i)
        for (int k = 0; k < pointLists.items[i]->points.count; ++k)
            if (Tamsid::CGridPoint *g = Tamsid::asGridPoint(pointLists.items[i]->points.items[k]))
                g->useCount = 0;
    for (int i = 0; i < pointLists.count; ++i)
        for (int k = 0; k < pointLists.items[i]->points.count; ++k)
            if (Tamsid::CGridPoint *g = Tamsid::asGridPoint(pointLists.items[i]->points.items[k]))
                ++g->useCount;
}

bool COffset_Grid::getBoundingBox(CVertex<float, 3> &minimum, CVertex<float, 3> &maximum) const
{
    double lo[3] = {100000.0, 100000.0, 100000.0};
    double hi[3] = {-100000.0, -100000.0, -100000.0};
    bool seen = false;
    for (int i = 0; i < pointLists.count; ++i)
        for (int k = 0; k < pointLists.items[i]->points.count; ++k) {
            const CVertex<float, 3> &p = *pointLists.items[i]->points.items[k];
            for (int c = 0; c < 3; ++c) {
                lo[c] = std::fmin(lo[c], double(p[c]));
                hi[c] = std::fmax(hi[c], double(p[c]));
            }
            seen = true;
        }
    // Without any point, minimum and maximum stay as the caller passed them and the answer is
    // false.
    if (seen)
        for (int c = 0; c < 3; ++c) {
            minimum[c] = float(lo[c]);
            maximum[c] = float(hi[c]);
        }
    return seen;
}

bool COffset_Grid::hasGridPoints() const
{
    for (int i = 0; i < pointLists.count; ++i)
        if (pointLists.items[i]->points.count > 0)
            return true;
    return false;
}

// ---- selection ------------------------------------------------------------------------------

void COffset_Grid::markPoint(CVertex<float, 3> *&slot, CVertex<float, 3> *p, void (COffset_Grid::*show)(bool))
{
    slot = p;
    // With null the slot is emptied, but the old marker is not hidden.
    if (p)
        (this->*show)(true);
}

bool COffset_Grid::unmarkPoint(CVertex<float, 3> *&slot, void (COffset_Grid::*show)(bool))
{
    // The marker is hidden whether or not a point was set. The answer tells whether one was.
    const bool had = slot != nullptr;
    (this->*show)(false);
    slot = nullptr;
    return had;
}

void COffset_Grid::setSelectedPoint(CVertex<float, 3> *p) { markPoint(selectedPoint, p, &COffset_Grid::showSelectedPoint); }

bool COffset_Grid::clearSelectedPoint() { return unmarkPoint(selectedPoint, &COffset_Grid::showSelectedPoint); }

void COffset_Grid::setHighlightedPoint(CVertex<float, 3> *p)
{
    markPoint(highlightedPoint, p, &COffset_Grid::showHighlightedPoint);
}

bool COffset_Grid::clearHighlightedPoint() { return unmarkPoint(highlightedPoint, &COffset_Grid::showHighlightedPoint); }

// ---- mode -----------------------------------------------------------------------------------

void COffset_Grid::setMode(int m)
{
    // Setting the current mode again does nothing.
    if (m == mode)
        return;
    mode = m;
    // A mode outside 0..3 is stored, but no switch, hook or notice follows.
    if (m < 0 || m > 3)
        return;
    // The owner is notified after modeSwitch1 changes but before modeSwitch2 does, so during the
    // notice it sees the old modeSwitch2.
    modeSwitch1 = m == 1;
    changeHook(true);
    notifyOwner();
    modeSwitch2 = m == 2;
    setCurveColourSwitch(true);
}
