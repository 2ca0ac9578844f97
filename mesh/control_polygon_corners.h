#pragma once
// Corners and offsets of control polygons, and the lengths of mesh boundary loops.
//
// The turn measure of a polygon vertex is |u . w| for the unit directions u of the leg into it
// and w of the leg out of it: 1 for a straight pass or a reversal, 0 for a right angle. Legs of
// zero length are passed over: a vertex whose outgoing leg has no length is not measured, and the
// incoming leg of a vertex is the last leg before it that has a length.

#include "containers/list.h"
#include "containers/messpunkt.h"
#include "containers/vector.h"
#include "mesh/base_mesh.h"

class NurbsSurf;

// The control points (every one of a closed curve, the inner ones of an open curve) at which the
// polygon turns by angle .. 180 - angle degrees, the sharpest first (equal measures: the lower
// index first) and at most maxCount of them, in ascending order; answers their count.
int findControlPolygonCorners(NurbsSurf *curve, double angle, ZQ::List<int> &corners, int maxCount);

// Whether findControlPolygonCorners finds exactly four corners.
bool hasFourControlPolygonCorners(NurbsSurf *curve, double angle, ZQ::List<int> &corners);

// Moves every edge of the closed control polygon away from the polygon's centroid, across
// direction, until the data points of its knot span (uv[0]) lie behind it, then by margin more.
// Always true.
bool offsetPolygonToEnclosePoints(NurbsSurf *curve, CMessPunktSubset &points, const Vector &direction, double margin);

// The sum of the edge lengths of the loop.
double boundaryLoopLength(const ZQ::List<Mesh::CBaseMesh::CPolygonEdge *> &loop);

// Finds the longest boundary loop of the mesh (building its polygon edges when missing). The
// probe hands nothing back: always false.
bool longestBoundaryLoopTurns(Mesh::CBaseMesh *mesh);
