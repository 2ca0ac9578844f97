#pragma once
// Remeshing of a CFlatMesh beside its own operations (flipEdges, makeQuad, makePoly,
// subdivideOnEdgeCurves, getEdgeBulgeStatistics, retriangulateVertices): the edge-flip candidate,
// the removal of two polygons' records from an edge list under a walk, the cubic curve of a mesh
// edge, and the retriangulation of a point set.
//
// The remeshers walk the polygon-edge list in pairs (forEachSharedEdge): a record that is not a
// boundary record together with the next one is one shared edge, read from the second record of
// the pair, whose sides (from, to) run in the corner order of its `polygon`.

#include <iosfwd>

#include "containers/list.h"
#include "containers/vertex.h"
#include "mesh/base_mesh.h"

class CFlatMesh;
class NurbsSurf;

// One candidate of the edge flips: the shared edge (a, b) with the record index `edge`, the
// corners X and Y opposite it in its two triangles, and the summed quality of (X, a, Y) and
// (X, Y, b).
struct FlipEdgeInfo {
    int edge;
    int X;
    int Y;
    int a;
    int b;
    double quality;
    bool valid;  // false once flipped or once one of its triangles went into another flip
};

// X, " - ", Y, " ", quality.
std::ostream &operator<<(std::ostream &stream, const FlipEdgeInfo &info);

// The order of the flip candidates: the larger quality first.
bool flipInfoGreater(const FlipEdgeInfo &a, const FlipEdgeInfo &b);

// Calls visit(index, record) for every shared edge of the list, index being the position of the
// pair's second record. A boundary record is passed over alone.
template <class Visit>
void forEachSharedEdge(const ZQ::List<Mesh::CBaseMesh::CPolygonEdge> &edges, Visit visit)
{
    for (int i = 0; i < edges.count;) {
        if (edges.items[i].isBoundary()) {
            ++i;
            continue;
        }
        if (i + 1 >= edges.count)
            break;
        visit(i + 1, edges.items[i + 1]);
        i += 2;
    }
}

// Removes every record of the list whose polygon or other polygon is p or q, keeping the order of
// the rest, and lowers *position by the number of removed records at or before it, so that a walk
// resumes at the same record. True.
bool removePolygonEdgesOf(ZQ::List<Mesh::CBaseMesh::CPolygonEdge> &edges, int *position, int p, int q);

// Shapes the curve (a cubic Bezier segment on [0, 1]; its knots are set up when it has none of
// that kind) as the edge curve from P0 to P1: it leaves each end in the end's tangent plane
// (normals of unit length), its inner control points at 0.34 of the chord length. True.
bool makeCubicEdgeCurve(const CVertex<float, 3> &P0, const CVertex<float, 3> &N0, const CVertex<float, 3> &P1,
                        const CVertex<float, 3> &N1, NurbsSurf &curve);

// A new cubic curve ready for makeCubicEdgeCurve (clamped uniform knots on [0, 1], non-rational).
NurbsSurf *newCubicEdgeCurve();

// The point-set triangulation step: appends the count points (three doubles each) as vertices of
// the target and triangulates them with the pivoting sphere of radius `resolution`. The int after
// the resolution, the two flags and the last int are accepted and not used. Answers the number of
// triangles added (0 for a resolution that is not positive).
int retriangulatePoints(double **points, CFlatMesh *target, int count, double resolution, int unused, bool flagA,
                        bool flagB, int limit);

// A new mesh (owned by the caller) triangulated from the vertices of the source, its facet-centroid
// hash entries and extra points in facets with edges longer than 1.5 g, g = res when res > 0, else
// 1.2 times the rms edge length.
CFlatMesh *retriangulateFromCentroids(Mesh::CBaseMesh &source, double res);
