#pragma once
// Plane sections as polylines: the crossing record of one facet with a plane, and the chaining of
// such records into degree-1 NurbsSurf curves.
//
// continuePath merges crossing end points that lie within a merge radius of each other, links the
// merged points into a graph (one link per crossing, none for a crossing whose ends merged, one
// for crossings that join the same two points), walks the graph from chain ends, then from loops,
// then from branch points, then from any point left with links, bridges a dead end to a nearby
// point that still has links, and makes every walk of more than two points a degree-1 curve
// (CyclicEnd when the walk came back to its start or ended within the merge radius of it,
// ClampedEnd otherwise).
//
// Not re-entrant: the merge radius goes through the process-wide edgeMergeTolerance2
// (mesh/edge_vertex.h), which the edge-vertex hash reads. Only one section (or mesh/mesh
// intersection) may run at a time.

#include "containers/list.h"
#include "containers/vertex.h"
#include "mesh/edge_vertex.h"

class NurbsSurf;

namespace MeshFunctions {

// Where one plane crosses one facet: the first and the last point where the plane meets the
// facet boundary, in the facet's corner order.
class PolyPlaneIntersection {
public:
    int planeIndex;  // plane of a batch that produced the crossing (0-based)
    int reserved;    // always 0
    CVertex<float, 3> p1;
    CVertex<float, 3> p2;

    PolyPlaneIntersection() : planeIndex(0), reserved(0), p1(), p2() {}
    PolyPlaneIntersection(const PolyPlaneIntersection &o)
        : planeIndex(o.planeIndex), reserved(o.reserved), p1(o.p1), p2(o.p2)
    {
    }
    PolyPlaneIntersection &operator=(const PolyPlaneIntersection &o)
    {
        planeIndex = o.planeIndex;
        reserved = o.reserved;
        p1 = o.p1;
        p2 = o.p2;
        return *this;
    }
    virtual ~PolyPlaneIntersection() {}
};

}  // namespace MeshFunctions

// The stored point within r of p (the first the search reports), or a new stored copy of p.
CEdgeVertex_ *mergeEdgePoint(Mesh::C3DHash<CEdgeVertex_, float> &hash, const CVertex<float, 3> &p, float r);

// Chains the crossings into polylines appended to `curves` (the caller owns them). The merge
// value t = max(tolerance^2, shortest squared crossing length / 5) is stored in
// edgeMergeTolerance2; points closer than sqrt(t) are one point, and so are all stored points
// within sqrt(t) of one crossing end (an end shared by two facets is computed by each of them, to
// floats that need not agree: no link is lost between its two copies). A crossing whose two ends
// are one point adds no link (a facet touching the plane at a vertex), and two crossings between the same
// two points add one (an edge lying in the plane, reported by both its facets), so a plane through
// a ring of mesh vertices still gives the ring. After every walk the search for the next start
// point begins again at chain ends (degree 1), then loops (2), then branch points (3), then any
// point that still has links; it stops when no point has links left. A dead end within sqrt(t) of
// a point that still has links continues there ("new Path continuation found, fMin=" on standard
// output). A walk is closed when it ends at its start point or within sqrt(t) of it. Walks of one
// or two points and curves shorter than 2 t give nothing. Always true.
bool continuePath(const ZQ::List<MeshFunctions::PolyPlaneIntersection> &crossings, ZQ::List<NurbsSurf *> &curves,
                  double tolerance);

// The walks of continuePath over a graph of merged points already built in `hash` (each point's
// `neighbours` listing the points it is linked to): points within r of a dead end count as its
// continuation, a walk ending within r of its start is closed, and curves shorter than minLength
// are dropped. Every link is used up.
void chainSectionGraph(Mesh::C3DHash<CEdgeVertex_, float> &hash, float r, double minLength,
                       ZQ::List<NurbsSurf *> &curves);
