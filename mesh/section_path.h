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
// ClampedEnd otherwise). Its tolerances follow the size of the crossings, so that the same mesh
// at any scale gives the same curves, scaled.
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

// The merge radius of a section, from its crossings alone, so that it follows the mesh's size:
// the largest of tolerance times the mean crossing length, sqrt(1/5) of the shortest crossing,
// and 16 float epsilons of the largest coordinate (where two facets' copies of one crossing
// point may differ by rounding). 0 for no crossings. meanLength, when given, receives the mean
// crossing length.
float sectionMergeRadius(const ZQ::List<MeshFunctions::PolyPlaneIntersection> &crossings, double tolerance,
                         double *meanLength = nullptr);

// Chains the crossings into polylines appended to `curves` (the caller owns them). With r the
// merge radius of sectionMergeRadius, r^2 is stored in edgeMergeTolerance2; points closer than r
// are one point, and so are all stored points within r of one crossing end (an end shared by two
// facets is computed by each of them, to floats that need not agree: no link is lost between its
// two copies). A crossing whose two ends are one point adds no link (a facet touching the plane
// at a vertex), and two crossings between the same two points add one (an edge lying in the
// plane, reported by both its facets), so a plane through a ring of mesh vertices still gives the
// ring. After every walk the search for the next start point begins again at chain ends (degree
// 1), then loops (2), then branch points (3), then any point that still has links; it stops when
// no point has links left. A dead end within r of a point that still has links continues there
// ("new Path continuation found, fMin=" on standard output). A walk is closed when it ends at its
// start point or within r of it; its curve is CyclicEnd and takes every point once (the start is
// not repeated at the end). A last point closer than 1e-3 of the mean crossing length to the one
// before is dropped. Walks of one or two points and curves shorter than 2 r give nothing.
// Always true.
bool continuePath(const ZQ::List<MeshFunctions::PolyPlaneIntersection> &crossings, ZQ::List<NurbsSurf *> &curves,
                  double tolerance);

// The walks of continuePath over a graph of merged points already built in `hash` (each point's
// `neighbours` listing the points it is linked to): points within r of a dead end count as its
// continuation, a walk ending within r of its start is closed, a last point closer than
// nearDuplicate to the one before is dropped, and curves shorter than minLength are dropped.
// Every link is used up.
void chainSectionGraph(Mesh::C3DHash<CEdgeVertex_, float> &hash, float r, double minLength, double nearDuplicate,
                       ZQ::List<NurbsSurf *> &curves);
