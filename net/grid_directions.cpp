// The poly-line grid: projection of the grid points onto the mesh and the cross directions
// at the points with their set flags.
//
// Flag states of a grid point: 0 both directions set, 1 only direction 1, 2 only direction 2,
// -1 none.  At a T-junction one poly-line passes through the node (the bar) and one ends there
// (the stem); of the node's two directions the one with the larger dot product with the stem
// direction points to the far side of the bar (direction 1 on equal products).
#include <cmath>

#include "net/offset_grid.h"
#include "numerics/statistics.h"

namespace {

typedef Mesh::CBaseMesh::CBaseHitInfo HitInfo;

}  // namespace

// Maps the two flags to one state: both set gives 0, only direction 1 gives 1, only direction 2
// gives 2, neither gives -1. writeFlagState inverts the mapping, and any state outside 0 to 2
// clears both flags.
int COffset_Grid::flagState(const Tamsid::CGridPoint *g)
{
    if (g->direction1Set && g->direction2Set)
        return 0;
    if (g->direction1Set)
        return 1;
    if (g->direction2Set)
        return 2;
    return -1;
}

void COffset_Grid::writeFlagState(Tamsid::CGridPoint *g, int state)
{
    g->direction1Set = state == 0 || state == 1;
    g->direction2Set = state == 0 || state == 2;
}

// Example: direction1 (1,0,0), direction2 (-1,0,0) and stem (0.5,0.5,0) give products 0.5 and
// -0.5, so only direction 1 is far. With no stem, both stay far.
void COffset_Grid::farSides(Tamsid::CGridPoint *g, bool &far1, bool &far2)
{
    far1 = true;
    far2 = true;
    CVector<float, 3> stem;
    if (getStemDirection(g, stem)) {
        far1 = dot(g->direction1, stem) >= dot(g->direction2, stem);
        far2 = !far1;
    }
}

bool COffset_Grid::projectGrid(CProgress *progressReporter, ZQ::List<CVertex<float, 3> *> *given)
{
    ZQ::List<CVertex<float, 3> *> points;
    if (given) {
        // The caller's list is itself sorted and made unique before it is copied.
        given->sortUnique(nullptr);
        for (int i = 0; i < given->count; ++i)
            if (Tamsid::CGridPoint *g = Tamsid::asGridPoint(given->items[i]))
                g->modified = true;
        points = *given;
    } else {
        ZQ::SubSet<CVertex<float, 3>> collected;
        collectGridPoints(collected, false);
        for (int i = 0; i < collected.count; ++i)
            points.append(collected.items[i]);
    }
    const int n = points.count;
    if (progressReporter) {
        progressReporter->setText("project grid");
        progressReporter->start(1, n);
        progressReporter->resetCount(0);
    }
    // Copies of the positions from before projection, needed by the outlier check below.
    ZQ::List<CVertex<float, 3>> oldPositions;
    for (int i = 0; i < n; ++i)
        oldPositions.append(*points.items[i]);

    for (int i = 0; i < n; ++i) {
        if (progressReporter) {
            progressReporter->step(1);
            if (progressReporter->isAborted())
                return false;
        }
        Tamsid::CGridPoint *g = Tamsid::asGridPoint(points.items[i]);
        if (!g)
            continue;
        // Along the point's own normal, mesh hits on both sides of the point.
        HitInfo hit;
        const CVertex<float, 3> position(*g);
        const CVector<float, 3> normal(g->normal);
        if (pickPoint(position, normal, hit, true, true, false)) {
            static_cast<CVertex<float, 3> &>(*g) = hit;
            g->normal = hit.normal;
        }
    }

    // Moves that stand out from the others are taken back (the new normal stays).
    CStatistics displacements(true);
    for (int i = 0; i < n; ++i)
        displacements.add(std::sqrt(double(distance2(oldPositions.items[i], *points.items[i]))));
    // Example: an rms displacement of 0.2 gives a threshold of 0.9, so a point that moved 1.0 goes
    // back. Value i is read back as point i, so the values must keep the order in which they were
    // added.
    const double threshold = 4.5 * displacements.rms();
    for (int i = 0; i < n; ++i)
        if (displacements.values.items[i] > threshold)
            *points.items[i] = oldPositions.items[i];

    for (int i = 0; i < pointLists.count; ++i)
        updateListDirections(pointLists.items[i]);
    notifyOwner();
    // Fewer than two points answers false even when they were projected.
    return n > 1;
}

int COffset_Grid::updateListDirections(COffset_PointList *list)
{
    if (!list)
        return 0;
    int updated = 0;
    for (int i = 0; i < list->points.count; ++i)
        if (updatePointDirections(list->points.items[i]))
            ++updated;
    return updated;
}

// Cross directions are computed first whatever follows. Only an interior point of the active list
// gets its flags changed: a T-junction is oriented away from its stem, a crossing loses both
// directions, and a plain point with neither flag gets both. End points are left as they are.
bool COffset_Grid::updatePointDirections(CVertex<float, 3> *point)
{
    computeCrossDirections(point);
    if (!point || !activeList)
        return false;
    CVertex<float, 3> *w = findNearestPoint(*point, pickRadius, nullptr, false);
    if (!w || !activeList->contains(w))
        return false;
    const int k = activeList->indexOf(w);
    const bool interior = k > 0 && k < activeList->points.count - 1;
    if (isTJunction(w)) {
        if (interior)
            orientAtTJunction(w);
    } else if (isCrossing(w) && interior) {
        orientAtCrossing(w);
    } else if (interior) {
        Tamsid::CGridPoint *g = Tamsid::asGridPoint(w);
        if (g && !g->direction1Set && !g->direction2Set)
            writeFlagState(g, 0);
    }
    return true;
}

bool COffset_Grid::computeCrossDirections(CVertex<float, 3> *point)
{
    if (!point || !activeList)
        return false;
    CVertex<float, 3> *w = findNearestPoint(*point, pickRadius, nullptr, false);
    if (!w || !activeList->contains(w))
        return false;
    const HitInfo *record = dynamic_cast<const HitInfo *>(w);
    // If the nearest point carries no hit record, the normal is the zero vector.
    const CVector<float, 3> n = record ? record->normal : CVector<float, 3>(0.0f, 0.0f, 0.0f);
    const int k = activeList->indexOf(w);
    const int last = activeList->points.count - 1;
    const CVertex<float, 3> *previous = k > 0 ? activeList->points.items[k - 1] : nullptr;
    const CVertex<float, 3> *next = k < last ? activeList->points.items[k + 1] : nullptr;
    CVector<float, 3> t;
    // An interior point takes the chord between its two neighbours and an end point takes its
    // one-sided difference. A list of a single point changes nothing but still answers true.
    if (previous && next)
        t = *next - *previous;
    else if (previous)
        t = *w - *previous;
    else if (next)
        t = *next - *w;
    else
        return true;
    CVector<float, 3> across(cross(t, n));
    across.normalize();
    if (Tamsid::CGridPoint *g = Tamsid::asGridPoint(w)) {
        // Direction 2 is always the opposite of direction 1, and the set flags are passed back
        // unchanged.
        g->setDirection1(across, g->direction1Set);
        g->setDirection2(-across, g->direction2Set);
    }
    return true;
}

bool COffset_Grid::orientAtTJunction(CVertex<float, 3> *point)
{
    if (!point)
        return false;
    Tamsid::CGridPoint *w = Tamsid::asGridPoint(findNearestPoint(*point, pickRadius, nullptr, false));
    if (!w || !isTJunction(point))
        return false;
    // k is -1 when the point is not in the active list and counts as interior then. With no active
    // list both k and last are -1, so the point takes the clearing branch below.
    const int k = activeList ? activeList->indexOf(point) : -1;
    const int last = activeList ? activeList->points.count - 1 : -1;
    if (k != 0 && k != last) {
        // Of the set directions only the one pointing away from the stem stays.
        bool far1 = true, far2 = true;
        farSides(w, far1, far2);
        int state = -1;
        // Example: both directions set and direction 1 far gives state 1. Only direction 2 set
        // while direction 1 is far gives -1.
        switch (flagState(w)) {
        case 0:
            state = far1 ? 1 : 2;
            break;
        case 1:
            state = far1 ? 1 : -1;
            break;
        case 2:
            state = far2 ? 2 : -1;
            break;
        default:
            break;
        }
        writeFlagState(w, state);
        changeHook(true);
        notifyOwner();
        return true;
    }
    // An end point loses both directions and, unlike the interior case, no change is reported.
    writeFlagState(w, -1);
    return true;
}

bool COffset_Grid::orientAtCrossing(CVertex<float, 3> *point)
{
    if (!point)
        return false;
    CVertex<float, 3> *found = findNearestPoint(*point, pickRadius, nullptr, false);
    Tamsid::CGridPoint *w = Tamsid::asGridPoint(found);
    if (!w || !isCrossing(found))
        return false;
    writeFlagState(w, -1);
    changeHook(true);
    notifyOwner();
    return true;
}

int COffset_Grid::cycleNodeDirections(CVertex<float, 3> *point)
{
    if (!point)
        return -1;
    Tamsid::CGridPoint *w = Tamsid::asGridPoint(findNearestPoint(*point, pickRadius, nullptr, false));
    if (!w)
        return -1;
    // Without a stem both directions count as far: none, 1, 2, both, 1, ...
    bool far1 = true, far2 = true;
    farSides(w, far1, far2);
    int next = -1;
    // With a stem on the side of direction 1, the states run 1, none, 1, and so on. With the far
    // side on direction 2 they run 2, none, 2. The default case handles state 2.
    switch (flagState(w)) {
    case -1:
    case 0:
        next = far1 ? 1 : 2;
        break;
    case 1:
        next = far2 ? 2 : -1;
        break;
    default:
        next = far1 && far2 ? 0 : (far1 ? 1 : -1);
        break;
    }
    writeFlagState(w, next);
    w->modified = true;
    changeHook(true);
    notifyOwner();
    return next;
}

bool COffset_Grid::getStemDirection(CVertex<float, 3> *point, CVector<float, 3> &direction)
{
    // Only a T-junction with a use count of 2 has a stem.
    if (!isTJunction(point) || getUseCount(point, false) != 2)
        return false;
    bool found = false;
    for (int i = 0; i < pointLists.count; ++i) {
        const COffset_PointList *list = pointLists.items[i];
        const int k = list->indexOf(point);
        // Only lists that start or end at the point count. When several do, the last one met sets
        // the direction.
        if (k < 0 || (k != 0 && k != list->points.count - 1))
            continue;
        CVector<float, 3> d;
        list->localDirection(point, d);
        // At a list's first point the local direction is negated, and at its last point it is
        // taken as is.
        direction = k == 0 ? -d : d;
        found = true;
    }
    return found;
}
