// The network edge: a poly-line of grid points.
#include "net/point_list.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <iostream>

#include "net/grid_point.h"
#include "net/offset_grid.h"
#include "numerics/geometry_solvers.h"
#include "nurbs/parametric_geometry.h"

namespace {

void addUse(CVertex<float, 3> *p)
{
    // asGridPoint picks out grid points; plain vertices are left alone and carry no use count.
    if (Tamsid::CGridPoint *g = Tamsid::asGridPoint(p))
        ++g->useCount;
}

void dropUse(CVertex<float, 3> *p)
{
    if (Tamsid::CGridPoint *g = Tamsid::asGridPoint(p))
        --g->useCount;
}

void markModified(CVertex<float, 3> *p)
{
    if (Tamsid::CGridPoint *g = Tamsid::asGridPoint(p))
        g->modified = true;
}

}  // namespace

// changed starts true, so a new edge begins as changed.
COffset_PointList::COffset_PointList(COffset_Grid *grid)
    : isRibbon(false), changed(true), id(-1), geometry(nullptr), parameters(), points(), grid(grid)
{
}

COffset_PointList::~COffset_PointList()
{
    // Uses are given back before the geometry is deleted; the points themselves are not deleted.
    releasePoints();
    delete geometry;
    geometry = nullptr;
}

int COffset_PointList::useCountOf(CVertex<float, 3> *p) const
{
    // The grid answers when there is one; otherwise the grid point's own counter is used, and a
    // plain vertex gives 0.
    if (grid)
        return grid->getUseCount(p, false);
    const Tamsid::CGridPoint *g = Tamsid::asGridPoint(p);
    return g ? g->useCount : 0;
}

bool COffset_PointList::addPoint(CVertex<float, 3> *p, bool nearest)
{
    if (nearest)
        return insertPointNearest(p);
    points.append(p);
    addUse(p);
    changed = true;
    return true;
}

void COffset_PointList::appendPoint(CVertex<float, 3> *p)
{
    points.append(p);
    addUse(p);
}

bool COffset_PointList::insertPointNearest(CVertex<float, 3> *p)
{
    // A duplicate is refused before anything is counted, so this path never puts a point in twice.
    if (contains(p)) {
        std::cout << "PointList::skipping the point-matching vertex " << static_cast<const void *>(p) << std::endl;
        return false;
    }
    // Only inserting a grid point drops the cached geometry; a plain vertex leaves it in place.
    if (Tamsid::asGridPoint(p)) {
        addUse(p);
        invalidateGeometry();
    }
    changed = true;
    const int n = points.count;
    // With zero or one point, p simply goes at the end.
    if (n <= 1) {
        points.append(p);
        return true;
    }
    // The segment whose inner part lies nearest to p; the ends only win when strictly nearer.
    int best = -1;
    float minimum = FLT_MAX;
    for (int i = 1; i < n; ++i) {
        double t = 0.0;
        // For each segment from i - 1 to i, blendFactor yields the d2 compared here and writes p's
        // position t along it. Only t in [0, 1], inside the segment, counts.
        const float d2 = float(blendFactor(points.items[i - 1]->coords, points.items[i]->coords, p->coords, 3, &t));
        if (t >= 0.0 && t <= 1.0 && d2 < minimum) {
            minimum = d2;
            best = i - 1;
        }
    }
    // best is i - 1 for a segment, -1 for the first point and n - 1 for the last. For points at x
    // 0, 1, 2 and p at x 3, no segment counts, the first point gives 9, and the last point wins
    // with best 2.
    if (distance2(*p, *points.items[0]) < minimum) {
        minimum = distance2(*p, *points.items[0]);
        best = -1;
    }
    if (distance2(*p, *points.items[n - 1]) < minimum)
        best = n - 1;
    points.insert(p, best);
    return true;
}

bool COffset_PointList::removePoint(CVertex<float, 3> *p)
{
    const int index = indexOf(p);
    if (index < 0)
        return false;
    // Only the first occurrence of p is removed.
    points.removeAt(index);
    invalidateGeometry();
    if (Tamsid::asGridPoint(p)) {
        dropUse(p);
        markModified(p);
    }
    // The points now at index and index - 1, clamped to the list, are marked. Removing index 0 of
    // three marks the new first point twice, and removing the last marks the new last point twice.
    const int count = points.count;
    if (count > 0) {
        changed = true;
        markModified(points.items[std::min(count - 1, std::max(0, index))]);
        markModified(points.items[std::min(count - 1, std::max(0, index - 1))]);
    }
    return true;
}

void COffset_PointList::replacePoint(CVertex<float, 3> *oldPoint, CVertex<float, 3> *newPoint, bool deleteOld)
{
    if (oldPoint == newPoint)
        return;
    const int index = indexOf(oldPoint);
    if (index < 0)
        return;
    // The use is dropped before the optional delete, so the old point is not read afterwards; the
    // cached geometry is kept.
    dropUse(oldPoint);
    if (deleteOld)
        delete oldPoint;
    points.items[index] = newPoint;
    changed = true;
    addUse(newPoint);
}

bool COffset_PointList::replaceByGridPoint(CVertex<float, 3> *p)
{
    const int index = indexOf(p);
    if (index < 0)
        return false;
    // Only a mesh hit can seed a grid point; p itself is not deleted.
    const Mesh::CBaseMesh::CBaseHitInfo *hit = dynamic_cast<const Mesh::CBaseMesh::CBaseHitInfo *>(p);
    if (!hit)
        return false;
    Tamsid::CGridPoint *copy = new Tamsid::CGridPoint(*hit);
    // The list now holds the copy in p's place: the use moves with it.
    dropUse(p);
    points.items[index] = copy;
    addUse(copy);
    return true;
}

int COffset_PointList::releasePoints()
{
    const int n = points.count;
    // dropUse runs once per entry, so a point held twice loses two uses.
    for (int i = 0; i < n; ++i)
        dropUse(points.items[i]);
    points.clear();
    return n;
}

int COffset_PointList::indexOf(const CVertex<float, 3> *p) const
{
    for (int i = 0; i < points.count; ++i)
        if (points.items[i] == p)
            return i;
    return -1;
}

bool COffset_PointList::isInteriorPoint(const CVertex<float, 3> *p) const
{
    const int i = indexOf(p);
    // A point absent from the list gives -1 and so is not interior.
    return i > 0 && i < points.count - 1;
}

bool COffset_PointList::isEndPoint(const CVertex<float, 3> *p) const
{
    const int i = indexOf(p);
    return i == 0 || i == points.count - 1;
}

bool COffset_PointList::hasNoNode() const
{
    for (int i = 0; i < points.count; ++i)
        if (useCountOf(points.items[i]) > 1)
            return false;
    return true;
}

bool COffset_PointList::hasSingleNode() const
{
    int nodes = 0;
    for (int i = 0; i < points.count; ++i)
        if (useCountOf(points.items[i]) > 1)
            ++nodes;
    return nodes == 1;
}

int COffset_PointList::markPointsModified()
{
    for (int i = 0; i < points.count; ++i)
        markModified(points.items[i]);
    return points.count;
}

bool COffset_PointList::findPointWithin(const CVertex<float, 3> &q, double radius, CVertex<float, 3> *&found,
                                        double &distance) const
{
    for (int i = 0; i < points.count; ++i) {
        CVertex<float, 3> *p = points.items[i];
        // distance2 is squared, so its root is what is compared with radius; the first hit in list
        // order is returned, not the nearest.
        const double d = std::sqrt(double(distance2(*p, q)));
        if (d < radius) {
            found = p;
            distance = d;
            return true;
        }
    }
    return false;
}

bool COffset_PointList::isNearLine(const CVertex<float, 3> &origin, const CVector<float, 3> &direction,
                                   double tolerance, double &minimum) const
{
    minimum = FLT_MAX;
    for (int i = 1; i < points.count; ++i) {
        // Both ends seen along the line: projected onto the plane through origin across it.
        const CVertex<float, 3> &a = *points.items[i - 1];
        const CVertex<float, 3> &b = *points.items[i];
        // The part along direction is removed with a plain dot product, which is a true projection
        // only when direction has unit length.
        const CVertex<float, 3> pa = a - float(dot(a - origin, direction)) * direction;
        const CVertex<float, 3> pb = b - float(dot(b - origin, direction)) * direction;
        const double d2 = blendFactor(pa.coords, pb.coords, origin.coords, 3, nullptr);
        if (d2 < minimum)
            minimum = d2;
    }
    return minimum <= tolerance;
}

int COffset_PointList::localDirection(const CVertex<float, 3> *p, CVector<float, 3> &direction) const
{
    int index = -1;
    // The search runs from the end, so a point held twice uses its last occurrence, whereas
    // indexOf finds the first.
    for (int i = points.count - 1; i >= 0; --i)
        if (points.items[i] == p) {
            index = i;
            break;
        }
    // An absent point gives index -1: hasPrevious is false and hasNext is true on a non-empty
    // list, so the direction runs from p to the first point.
    const bool hasPrevious = index - 1 >= 0;
    const bool hasNext = index + 1 < points.count;
    int answer = -1;
    if (hasPrevious && hasNext) {
        // The incoming and outgoing segments sum to next minus previous, which is then normalized.
        direction = (*p - *points.items[index - 1]) + (*points.items[index + 1] - *p);
        answer = 1;
    } else if (hasNext) {
        direction = *points.items[index + 1] - *p;
        answer = 0;
    } else if (hasPrevious) {
        direction = *p - *points.items[index - 1];
        answer = 2;
    }
    // Normalizing runs even when no neighbour was found, on the direction as it was passed in.
    direction.normalize();
    return answer;
}

bool COffset_PointList::movePointAlong(CVertex<float, 3> *p, double distance)
{
    if (!p || distance == 0.0)
        return false;
    CVector<float, 3> direction;
    localDirection(p, direction);
    // localDirection points forward along the list; flipping it for every point but the first
    // sends those points backwards, and a negative distance reverses either move.
    if (indexOf(p) != 0)
        direction = -direction;
    *p += float(distance) * direction;
    return true;
}

int COffset_PointList::testSpan(int, int, const CVector<float, 3> &) { return 0; }

bool COffset_PointList::dump() const
{
    for (int i = 0; i < points.count; ++i) {
        CVertex<float, 3> *p = points.items[i];
        // Points used fewer than twice print as Point; the others print as Vertex with their
        // count.
        const int uses = useCountOf(p);
        char text[160];
        if (uses < 2)
            std::snprintf(text, sizeof text, "   %d:  Point\n", i);
        else
            std::snprintf(text, sizeof text, "   %d:  Vertex, Usecount: %d\n", i, uses);
        std::cout << text;
        std::snprintf(text, sizeof text, "      %5.3f %5.3f  %5.3f\n", double((*p)[0]), double((*p)[1]),
                      double((*p)[2]));
        std::cout << text;
    }
    std::cout.flush();
    return true;
}

bool COffset_PointList::invalidateGeometry()
{
    // changed is set only when a geometry existed.
    if (geometry) {
        delete geometry;
        changed = true;
    }
    geometry = nullptr;
    return true;
}
