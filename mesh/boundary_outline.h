#pragma once
// Outlines of a mesh patch for the fit of one surface to the whole patch: the closed polyline
// through the patch's boundary points, and the planar quadrilaterals around its boundary curves
// (the minimum-area rectangle, or the four-corner reduction of the convex outline) with the area
// measure that chooses between them. Closed polylines and quadrilaterals are closed degree-1
// curves (CyclicEnd knots, one span per corner); the caller owns every curve returned.

#include "containers/list.h"

class CPlane;
class NurbsSurf;
namespace Mesh {
class CBaseMesh;
}

// The closed polyline through the mesh's boundary samples (sampleMeshBoundary), put in order by
// the edge-roll trace (ordering mode, step length twice the rms boundary edge length; a mesh
// without facets is traced with the trace's own cell size). The mesh gains its polygon-edge list
// when it had none. Null when there is no boundary point, the trace does not close, or the loop has
// two points or fewer.
NurbsSurf *traceBoundaryLoop(Mesh::CBaseMesh *mesh);

// A quadrilateral around the curves in the plane: with fromOutline false the minimum-area rectangle
// of the curves' control points in the plane's frame (e1 the unit perpendicular of the normal,
// e2 = normal x e1), printing "degMin = <angle>"; with fromOutline true the convex outline of the
// curves projected onto the plane, reduced to four corners. Null when there is no rectangle or
// no outline.
NurbsSurf *boundaryQuadrilateral(ZQ::List<NurbsSurf *> &curves, const CPlane &plane, bool fromOutline);

// The area of the polygon through the curve's distinct control points (0 below three); the
// largest double for a null curve.
double controlPolygonArea(NurbsSurf *curve);
