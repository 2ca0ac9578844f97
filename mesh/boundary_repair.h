#pragma once
// Repairs of a mesh's open boundary: the cubic bridge across a gap from a boundary vertex to a
// point of another boundary edge, and the peeling of the facets along the boundary.

#include "containers/list.h"
#include "mesh/base_mesh.h"

class CProgress;
class NurbsSurf;
class Vector;

// The squared distance from p to the segment ab (to a when ab is shorter than about 1.5e-8).
double squaredDistanceToSegment(const CVertex<float, 3> &p, const CVertex<float, 3> &a, const CVertex<float, 3> &b);

// Shapes the cubic `curve` as a bridge from start, leaving along the in-plane outward direction
// dStart of a boundary with facet normal nStart, to end, arriving against dEnd (normal nEnd): the
// inner handles are w times the gap long, w from 0.3 (directions opposite) to 0.7 (equal). False
// when the two boundaries run the same way (curve untouched) or the control polygon turns back by
// more than 179 degrees at an inner point (control points set); length receives the curve's
// length on success.
bool shapeBridgeCurve(NurbsSurf *curve, const Vector &start, const CVertex<float, 3> &dStart,
                      const CVertex<float, 3> &nStart, const Vector &end, const CVertex<float, 3> &dEnd,
                      const CVertex<float, 3> &nEnd, double gap, double &length);

// Sets the four control points of the cubic `curve` to a bridge from the boundary vertex across
// the gap of `slice` to its point on the other boundary edge, leaving and arriving along the
// in-plane outward directions there; the inner handles are w times the gap long, w from 0.3
// (directions opposite) to 0.7 (equal). False when the vertex or the edge has no boundary frame
// or the boundary runs the same way on both sides (curve untouched), and when the control
// polygon turns back by more than 179 degrees at an inner control point (the control points stay
// as set). length receives the curve's length on success.
bool makeBridgeCurve(const Mesh::CBaseMesh::Slice &slice, int vertex, Mesh::CBaseMesh *mesh, NurbsSurf *curve,
                     double &length);

// Removes the facets along the open boundary 2 rings + 2 times over (each pass the facets with a
// boundary edge, each once, deleted with undo), rebuilding the polygon edges after each pass; sets
// the mesh's modified flag. False for a null mesh or rings < 0.
bool peelBoundaryFacets(Mesh::CBaseMesh *mesh, int rings);

// Closes the gap between the boundary edges nearest to the two points ("eList=" lists the
// positions found in the polygon-edge list) with two triangles (A0, B0, A1) and (B1, B0, A0),
// recorded as one undo item. False, nothing added or recorded, when a point finds no boundary
// edge or both find the same one.
bool bridgeNearestBoundaryEdges(Mesh::CBaseMesh &mesh, const CVertex<float, 3> &first, const CVertex<float, 3> &second);

// The cubic from the midpoint of boundary edge e0 to that of e1, leaving and arriving along the
// edges' outward in-plane directions (shapeBridgeCurve). A null curve is made first (the caller
// owns it either way). False when the mesh has no boundary frame for an edge, the edges run the
// same way or the control polygon folds back.
bool bridgeCurveBetweenEdges(Mesh::CBaseMesh &mesh, const Mesh::CBaseMesh::CPolygonEdge &e0,
                             const Mesh::CBaseMesh::CPolygonEdge &e1, NurbsSurf *&curve, double &length);

// At every sharp turn of the open border (opening angle at most 0.35 pi or at least 1.65 pi) the
// shortest acceptable bridge curve to a border edge nearby gets nine new vertices at 0.1 .. 0.9 of
// its domain; with a curve list, a copy of the bridge curve per vertex goes into it (the caller
// owns them). filterDist is raised to the rms edge length when smaller. The progress object (may
// be null) advances per polygon edge and its abort stops the walk at the next boundary edge.
void StitchEdges(Mesh::CBaseMesh *mesh, double filterDist, CProgress *progress, ZQ::List<NurbsSurf *> *curves);
