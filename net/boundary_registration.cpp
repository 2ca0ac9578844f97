// Face boundary registration: which patch corner, side and parameter every boundary node of a
// face has, kept in the node records and in the seams along the face.
#include <iostream>

#include "net/seam_patches.h"
#include "net/surface_net.h"
#include "nurbs/nurbs_surf.h"

namespace {

// Copies the three float coordinates into a Vector so grid vertices can be measured against
// surface points.
Vector toVector(const CVertex<float, 3> &p)
{
    return Vector(p[0], p[1], p[2]);
}

// The first poly-line of the grid holding both points, or null.
COffset_PointList *listThrough(const ZQ::List<COffset_PointList *> &lists, const CVertex<float, 3> *a,
                               const CVertex<float, 3> *b)
{
    // Lists are tried in the order given, so when several poly-lines hold both points the earliest
    // wins; a list holding only one of them never matches.
    for (int i = 0; i < lists.count; ++i)
        if (lists.items[i]->contains(a) && lists.items[i]->contains(b))
            return lists.items[i];
    return nullptr;
}

}  // namespace

// --- node records --------------------------------------------------------------------------------

bool CVertexSurfaceInfo::addBoundaryRecord(const CPointOnSurfaceBoundary &record, bool fixed)
{
    // Among the records for the same surface, the first one with the record's position takes the
    // new parameter. Others on that surface with a different position only print a warning and
    // stay as they are. Later records with the same position are left untouched. With no match a
    // new record is added, using the fixed argument, and the answer is true in every case.
    bool found = false;
    for (int i = 0; i < records.count; ++i) {
        CPointOnSurfaceBoundary *r = records.items[i];
        if (r->surface != record.surface)
            continue;
        if (r->position == record.position && !found) {
            r->setPosition(record.position, record.parameter);
            found = true;
        } else if (r->position != record.position) {
            std::cout << "possible incompatible seams." << std::endl;
        }
    }
    if (!found)
        add(record.surface, record.position, float(record.parameter), fixed);
    return true;
}

void CVertexSurfaceInfo::add(CParametricGeometry *surface, int position, float parameter, bool fixed)
{
    CPointOnSurfaceBoundary *r = new CPointOnSurfaceBoundary(surface, position, parameter, fixed);
    // When insert returns another record than the new one, the set already held an equal one, so
    // the new one is deleted and no duplicate is kept.
    if (records.insert(r) != r)
        delete r;
}

// --- free operations -------------------------------------------------------------------------------

int classifyLoopVertices(const ZQ::List<CVertex<float, 3> *> &v, const ZQ::List<COffset_PointList *> &lists,
                         ZQ::List<int> &attributes, ZQ::List<COffset_PointList *> &sideLists)
{
    // Vertex i is a corner (attribute 1) when the poly-line through its incoming segment differs
    // from the one through its outgoing segment. A vertex whose incoming list also holds the next
    // vertex just continues that list. Example: with v0..v2 on list A and v2..v4 on list B, v2
    // gets 1 because A does not hold v3. sideLists[i] is the list of the segment from v[i] to
    // v[i+1], or null if there is none. An empty loop gives zero corners.
    attributes.clear();
    sideLists.clear();
    const int n = v.count;
    int corners = 0;
    for (int i = 0; i < n; ++i) {
        CVertex<float, 3> *prev = v.items[(i + n - 1) % n];
        CVertex<float, 3> *here = v.items[i];
        CVertex<float, 3> *next = v.items[(i + 1) % n];
        COffset_PointList *in = listThrough(lists, prev, here);
        COffset_PointList *out = in && in->contains(next) ? in : listThrough(lists, here, next);
        // Every grid point gets its entry, so that attributes and side lists stay indexed
        // like the grid points.
        if (in == out || !out) {
            attributes.append(0);
        } else {
            attributes.append(1);
            ++corners;
        }
        sideLists.append(out);
    }
    return corners;
}

bool assignSurfaceCorners(const ZQ::List<CVertex<float, 3> *> &corners, NurbsSurf *surface,
                          ZQ::List<CPointOnSurfaceBoundary> &records)
{
    // With other than four corners or no surface, records stays empty and false is returned.
    records.clear();
    if (corners.count != 4 || !surface)
        return false;
    static const BoundaryPosition order[4] = {uvSouthWest, uvSouthEast, uvNorthEast, uvNorthWest};
    CPointOnSurfaceBoundary surfaceCorners[4];
    for (int c = 0; c < 4; ++c)
        surfaceCorners[c] = CPointOnSurfaceBoundary(surface, order[c], -1.0, false);
    double d[4][4];
    for (int v = 0; v < 4; ++v)
        for (int c = 0; c < 4; ++c)
            d[v][c] = norm(vectorDifference(toVector(*corners.items[v]), surfaceCorners[c].getPoint()));
    bool usedV[4] = {false, false, false, false}, usedC[4] = {false, false, false, false};
    int assigned[4] = {0, 0, 0, 0};
    // Greedy matching: in each round the smallest distance between a still-free loop corner and a
    // still-free patch corner fixes that pair. Afterwards records[v] is the patch corner for
    // corners[v], in the input order.
    for (int round = 0; round < 4; ++round) {
        double best = 1e100;
        int bv = -1, bc = -1;
        for (int v = 0; v < 4; ++v)
            for (int c = 0; c < 4; ++c)
                if (!usedV[v] && !usedC[c] && d[v][c] < best) {
                    best = d[v][c];
                    bv = v;
                    bc = c;
                }
        // Only reached when every remaining distance is at least 1e100 or not a number; records is
        // still empty then.
        if (bv < 0)
            return false;
        usedV[bv] = usedC[bc] = true;
        assigned[bv] = bc;
    }
    for (int v = 0; v < 4; ++v)
        records.append(surfaceCorners[assigned[v]]);
    return true;
}

BoundaryPosition sideBetweenCorners(const CPointOnSurfaceBoundary &a, const CPointOnSurfaceBoundary &b)
{
    // Answers the side joining two corners given in either order; two equal corners or two
    // diagonal corners give undefinedPosition.
    const int p = a.position, q = b.position;
    auto is = [p, q](int x, int y) { return (p == x && q == y) || (p == y && q == x); };
    if (is(uvSouthWest, uvSouthEast))
        return uvSouth;
    if (is(uvSouthWest, uvNorthWest))
        return uvWest;
    if (is(uvSouthEast, uvNorthEast))
        return uvEast;
    if (is(uvNorthEast, uvNorthWest))
        return uvNorth;
    std::cout << "returning undefinedPosition." << std::endl;
    return undefinedPosition;
}

// --- the net ---------------------------------------------------------------------------------------

namespace TD {

namespace {

CVertexSurfaceInfo *infoFor(ZQ::Set<CVertexSurfaceInfo> &infos, CVertex<float, 3> *v)
{
    // Insert returns the entry stored for v, whether it was already there or has just been added.
    return infos.insert(CVertexSurfaceInfo(v));
}

}  // namespace

bool CSurfaceNet::registerLoopBoundary(Loop *loop, SideRecord sides[4])
{
    for (int s = 0; s < 4; ++s)
        sides[s].clear();
    // sides were cleared first, so they are empty on this early false return.
    if (!loop || !loop->getOwner() || !loop->getOwner()->getSurface())
        return false;
    Face *face = loop->getOwner();
    NurbsSurf *surface = face->getSurface();

    // The loop's seam list is rebuilt from scratch below.
    loop->getCoEdges().clear();
    ZQ::List<CVertex<float, 3> *> v = loop->getGridVertices();
    ZQ::List<int> attributes;
    ZQ::List<COffset_PointList *> sideLists;
    const int k = classifyLoopVertices(v, pointLists, attributes, sideLists);
    ZQ::List<CVertex<float, 3> *> corners;
    for (int i = 0; i < v.count; ++i)
        if (attributes.items[i] == 1)
            corners.append(v.items[i]);
    ZQ::List<CPointOnSurfaceBoundary> b;
    assignSurfaceCorners(corners, surface, b);
    const bool fixed = face->getState() == Ribbon || face->getState() == Planar;
    // When assignSurfaceCorners refused a non-empty corner list, the counts differ and the loop is
    // left without seams while the answer is still true.
    if (corners.count != b.count)
        return true;

    for (int c = 0; c < corners.count; ++c)
        infoFor(vertexInfos, corners.items[c])->addBoundaryRecord(b.items[c], fixed);

    const int n = v.count;
    int j = 0;
    // j is the first corner in the loop and matches b.items[0]; m moves on without wrapping, so
    // vertex indices are taken modulo n.
    while (attributes.items[j] != 1)
        ++j;
    int pieces = 0;
    for (int s = 0; s < k; ++s) {
        int m = j + 1;
        while (attributes.items[m % n] != 1)
            ++m;
        // Side s joins corner s and the next one, with the last side closing back to corner 0; a
        // diagonal pair leaves that side without seams.
        const BoundaryPosition pos = sideBetweenCorners(b.items[s], b.items[(s + 1) % b.count]);
        if (pos == undefinedPosition) {
            j = m;
            continue;
        }
        Interval range = getSideRange(surface, pos);
        ZQ::List<Interval> intervals;
        // Adjacent corners give one piece covering the whole side range.
        if (m - j == 1) {
            intervals.append(range);
        } else {
            const int start = b.items[s].position;
            // On these sides the loop runs toward the low end of the parameter, so pieces are cut
            // from the high end. Example: range [0,1] with one node at t = 0.4 gives [0,0.4] then
            // [0.4,1] going forward, and [0.4,1] then [0,0.4] going backward.
            const bool backward = (start == uvSouthEast && pos == uvSouth) ||
                                  (start == uvNorthEast && (pos == uvNorth || pos == uvEast)) ||
                                  (start == uvNorthWest && pos == uvWest);
            for (int i = j + 1; i < m; ++i) {
                CVertex<float, 3> *point = v.items[i % n];
                double t = -1.0;
                // The node's parameter on this side is found within 0.01, and the node also gets
                // its own boundary record.
                getBoundaryParameter(toVector(*point), surface, t, pos, 0.01);
                if (!backward) {
                    intervals.append(Interval(range.lo, t));
                    range = Interval(t, range.hi);
                } else {
                    intervals.append(Interval(t, range.hi));
                    range = Interval(range.lo, t);
                }
                CPointOnSurfaceBoundary record(surface, pos, t, fixed);
                infoFor(vertexInfos, point)->addBoundaryRecord(record, fixed);
            }
            intervals.append(range);
        }
        // intervals.items[i - j] is the piece from v[i] to v[i+1]. A seam already created for a
        // face registered earlier is found by its ordered vertex pair and poly-line, so the second
        // face fills its other side.
        for (int i = j; i < m; ++i) {
            CVertex<float, 3> *p = v.items[i % n];
            CVertex<float, 3> *q = v.items[(i + 1) % n];
            COffset_PointList *list = sideLists.items[i % n];
            CCoEdge *c = coEdges.findElement(CCoEdge(p, q, list));
            if (!c)
                c = coEdges.insert(new CCoEdge(p, q, list));
            if (list && list->hasRibbon())
                std::cout << "isSharp! from" << vertexIdentity(p) << " to " << vertexIdentity(q) << std::endl;
            // Only a planar face passes fixed here, while the node records above also count ribbon
            // faces as fixed.
            c->locateOnSurfaces(surface, pos, intervals.items[i - j], face->getState() == Planar, loop);
            c->setPointList(list);
            // One side record per side: the pieces of a side with T-nodes share it.
            if (s < 4) {
                sides[s].position = pos;
                sides[s].pointList = c->pointList;
            }
            ++pieces;
            // The grid points follow the seam's identity order, not the loop direction; both
            // indices are -1 without a poly-line.
            c->gridPoint1 = c->vertex1;
            c->gridPoint2 = c->vertex2;
            c->startIndex = list ? list->indexOf(c->vertex1) : -1;
            c->endIndex = list ? list->indexOf(c->vertex2) : -1;
            loop->getCoEdges().append(c);
        }
        j = m;
    }
    // Sides split by nodes give more than four pieces; the message is then printed, but the answer
    // stays true.
    if (pieces != 4)
        std::cout << "bCount did not match actual=" << pieces << std::endl;
    return true;
}

bool CSurfaceNet::rebuildAllBoundaries()
{
    // Node records are emptied too, because registration adds every corner and node record again.
    vertexInfos.clear(true, false);
    // The seams go: nothing may keep pointing at them.
    if (matcher)
        matcher->coEdges.clear();
    for (LoopIterator it(faces); Loop *l = it.next();)
        l->getCoEdges().clear();
    coEdges.clear(true, false);
    bool all = true;
    for (Face *f = faces; f; f = f->getNext()) {
        if (!f->getSurface() || !f->getFirstLoop())
            continue;
        SideRecord sides[4];
        // The call stands before && so every face is registered even after one fails; only the
        // first loop is used, and faces skipped above do not affect the result.
        all = registerLoopBoundary(f->getFirstLoop(), sides) && all;
    }
    return all;
}

}  // namespace TD
