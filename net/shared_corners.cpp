// Shared corners and T-joins: the patch corners at a node meet in one point, and the side of a
// neighbour that a node lies on passes through it.
#include <cmath>
#include <fstream>
#include <iostream>

#include "net/surface_net.h"
#include "nurbs/boundary_curves.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/projection_problems.h"
#include "platform/debug_file.h"

namespace {

// Brings the patch corners at a vertex to one common point and walks chains of co-edges that share
// a point list. updateCorners averages the fixed records, or else all corner records. If a single
// T-join record exists, it projects that point onto the record's side curve and snaps the matching
// co-edge ranges. It then moves every corner record to that point. collectCoEdgeChain grows a
// chain from a co-edge across vertices where the two patches do not both have a corner.
void addTo(Vector &a, const Vector &p)
{
    for (int k = 0; k < 3; ++k)
        a[k] += p[k];
}

void scale(Vector &a, double f)
{
    for (int k = 0; k < 3; ++k)
        a[k] *= f;
}

// a += the record's point; a corner's without allocating.
void addPointOf(Vector &a, const CPointOnSurfaceBoundary &r)
{
    double p[3];
    // When cornerPoint gives no point, getPoint is used instead.
    if (!r.cornerPoint(p)) {
        addTo(a, r.getPoint());
        return;
    }
    for (int k = 0; k < 3; ++k)
        a[k] += p[k];
}

}  // namespace

bool CVertexSurfaceInfo::updateCorners(ZQ::Set<CCoEdge> &coEdges)
{
    // Fixed records take priority: two at (0,0,0) and (2,0,0) give (1,0,0). More than one prints a
    // warning but is still averaged.
    Vector a(0.0, 0.0, 0.0);
    int fixedCount = 0;
    for (int i = 0; i < records.count; ++i) {
        CPointOnSurfaceBoundary *r = records.items[i];
        if (!r->fixed)
            continue;
        const Vector p = r->getPoint();
        if (fixedCount > 0)
            std::cout << "#error too many " << fixedCount + 1 << "  fixed corner-point. "
                      << " changing to fixed mid from " << a << " to " << p << std::endl;
        addTo(a, p);
        ++fixedCount;
    }
    scale(a, 1.0 / (fixedCount > 1 ? fixedCount : 1));
    // With no fixed record, the mean of the corner records is used. With neither kind of record,
    // the point stays at the origin.
    if (fixedCount == 0) {
        int corners = 0;
        for (int i = 0; i < records.count; ++i) {
            if (!records.items[i]->isCorner())
                continue;
            addPointOf(a, *records.items[i]);
            ++corners;
        }
        scale(a, 1.0 / (corners > 1 ? corners : 1));
    }

    int index = -1;
    // With a T-join, the common point is replaced by its foot on that record's side curve, and the
    // record takes the foot's parameter, so the corners meet on the neighbour's side.
    if (countTJoins(index)) {
        CPointOnSurfaceBoundary *r = records.items[index];
        NurbsSurf *surface = dynamic_cast<NurbsSurf *>(r->surface);
        NurbsSurf *side = surface ? getBoundaryCurveWithConstraints(surface, r->position) : nullptr;
        if (side) {
            double t = r->parameter;
            projectPointOnCurve(side, a, t);
            a = side->pointAt(t, 0.0);
            r->setPosition(r->position, t);
            delete side;
            CCoEdge *first = nullptr, *second = nullptr;
            // On the co-edges at this vertex, the range belonging to the T-join surface has its
            // nearer end moved to the foot.
            if (findCoEdgesAtVertex(coEdges, vertex, first, second, r->surface)) {
                CCoEdge *pair[2] = {first, second};
                for (CCoEdge *c : pair) {
                    if (c->getLeftSurface() == r->surface)
                        snapIntervalEnd(c->leftRange, t);
                    if (c->getRightSurface() == r->surface)
                        snapIntervalEnd(c->rightRange, t);
                }
            }
        }
    }
    // Only corner records move; the T-join record was already placed by setPosition.
    for (int i = 0; i < records.count; ++i)
        if (records.items[i]->isCorner())
            records.items[i]->moveCorner(a, false);
    return true;
}

// Counts the non-corner records and returns the index of the last one. More than one is reported
// with every record, and their sides and surfaces are written to a debug stream if it opens.
// Returns true when at least one exists.
bool CVertexSurfaceInfo::countTJoins(int &index)
{
    index = -1;
    int count = 0;
    for (int i = 0; i < records.count; ++i)
        if (!records.items[i]->isCorner()) {
            ++count;
            index = i;
        }
    if (count > 1) {
        std::cout << " something is topologically wrong, vertex (" << vertexIdentity(vertex) << ") with " << count
                  << " T - joins." << std::endl;
        std::ofstream dump;
        const bool toFile = Platform::openDebugStream(dump, "c:/tmp/Tjoins.out", std::ios_base::out | std::ios_base::trunc);
        for (int i = 0; i < records.count; ++i) {
            CPointOnSurfaceBoundary *r = records.items[i];
            r->write(std::cout);
            std::cout << std::endl;
            if (!toFile)
                continue;
            NurbsSurf *surface = dynamic_cast<NurbsSurf *>(r->surface);
            NurbsSurf *side = surface ? getBoundaryCurveWithConstraints(surface, r->position) : nullptr;
            if (side) {
                side->write(dump);
                delete side;
            }
            if (surface)
                surface->write(dump);
        }
    }
    return count > 0;
}

// Moves whichever interval end is nearer to t onto t, the upper end on a tie, unless it already
// lies within 1e-6. For example, [0,1] with t = 0.98 becomes [0,0.98].
void snapIntervalEnd(Interval &interval, double t)
{
    if (std::fabs(interval.hi - t) > std::fabs(interval.lo - t)) {
        if (std::fabs(interval.lo - t) >= 1e-6)
            interval.lo = t;
    } else {
        if (std::fabs(interval.hi - t) >= 1e-6)
            interval.hi = t;
    }
}

namespace TD {

namespace {

// The node record holds a corner record of both surfaces of the seam.
bool cornerOfBoth(ZQ::Set<CVertexSurfaceInfo> &infos, CVertex<float, 3> *v, CCoEdge *c)
{
    // The record is looked up with a probe built from the vertex alone; if none is found, the
    // result is false.
    CVertexSurfaceInfo *info = infos.findElement(CVertexSurfaceInfo(v));
    if (!info)
        return false;
    NurbsSurf *left = c->getLeftSurface(), *right = c->getRightSurface();
    bool l = false, r = false;
    for (int i = 0; i < info->records.count; ++i) {
        const CPointOnSurfaceBoundary *b = info->records.items[i];
        if (!b->isCorner())
            continue;
        l = l || (left && b->surface == left);
        r = r || (right && b->surface == right);
    }
    return l && r;
}

void printEnds(const CCoEdge *c)
{
    std::cout << vertexIdentity(c->vertex1) << " to " << vertexIdentity(c->vertex2) << std::endl;
}

}  // namespace

bool CSurfaceNet::isCornerAtFirstEnd(CCoEdge *coEdge)
{
    return coEdge && cornerOfBoth(vertexInfos, coEdge->vertex1, coEdge);
}

bool CSurfaceNet::isCornerAtSecondEnd(CCoEdge *coEdge)
{
    return coEdge && cornerOfBoth(vertexInfos, coEdge->vertex2, coEdge);
}

// Chain order is the start, then co-edges reached from its first end, then those reached from its
// second end. At each step, the first remaining co-edge touching the current end is taken. The
// walk stops at a corner of both patches at the far end, or when no co-edge touches.
ZQ::List<CCoEdge *> CSurfaceNet::collectCoEdgeChain(CCoEdge *coEdge)
{
    ZQ::List<CCoEdge *> chain;
    if (!coEdge)
        return chain;
    printEnds(coEdge);
    ZQ::List<CCoEdge *> work;
    for (int i = 0; i < coEdges.count; ++i) {
        CCoEdge *c = coEdges.items[i];
        if (c != coEdge && c->pointList == coEdge->pointList) {
            work.append(c);
            printEnds(c);
        }
    }
    chain.append(coEdge);
    for (int direction = 0; direction < 2; ++direction) {
        if (direction == 0 ? isCornerAtFirstEnd(coEdge) : isCornerAtSecondEnd(coEdge))
            continue;
        CVertex<float, 3> *end = direction == 0 ? coEdge->vertex1 : coEdge->vertex2;
        while (work.count > 0) {
            int found = -1;
            bool atFirst = false;
            for (int i = 0; i < work.count && found < 0; ++i) {
                if (work.items[i]->vertex1 == end) {
                    found = i;
                    atFirst = true;
                } else if (work.items[i]->vertex2 == end) {
                    found = i;
                }
            }
            if (found < 0)
                break;
            CCoEdge *c = work.items[found];
            // Taken co-edges leave work, so the second direction cannot take them again.
            work.removeAt(found);
            chain.append(c);
            // Continue from the far end unless both patches have a corner there.
            const bool corner = atFirst ? isCornerAtSecondEnd(c) : isCornerAtFirstEnd(c);
            end = atFirst ? c->vertex2 : c->vertex1;
            if (corner)
                break;
        }
    }
    return chain;
}

}  // namespace TD
