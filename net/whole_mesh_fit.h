#pragma once
// One NURBS surface fitted to a whole four-sided mesh patch, without a poly-line network: four
// side curves are found around the patch and handed to the fit in steps (net/region_fit.h).
//
// When the patch's boundary has exactly four corners (control-polygon turns of 75 to 105
// degrees), its sides are interpolated from corner to corner and the boundary counts as nice.
// Otherwise a planar quadrilateral is laid around the boundary in the plane normal to the mesh's
// projection direction (the smaller of the minimum-area rectangle and the four-corner reduction
// of the convex outline), optionally offset outwards, and its sides are draped onto the mesh
// along that direction.

#include "containers/array.h"

class CProgress;
class NurbsSurf;
namespace Mesh {
class CBaseMesh;
}

// Appends the side curves (none or four, in loop order, each from one corner to the next; owned
// by the caller) to sidesOut. niceOut (may be null) is set true only when the four came from four
// corners of the boundary (false once the mesh has a boundary curve). boundaryOut (may be null)
// receives the boundary curve the corner test ran on (the mesh's only boundary curve, or the
// boundary loop through its boundary points), which the caller then owns. fallbackControlPoints:
// control points of each draped side (cubic, clamped, uniform). offsetPercent: outward offset of
// the quadrilateral in percent of a quarter of its perimeter.
void findBoundarySides(ZQ::Array<NurbsSurf *> &sidesOut, Mesh::CBaseMesh *mesh, int fallbackControlPoints,
                       bool *niceOut, int offsetPercent, NurbsSurf **boundaryOut);

// The surface (owned by the caller) fitted to the whole mesh within its four sides: controlPointCount
// control points along the longer direction (below 2 with autoControlPoints: chosen from the
// tolerance), the fit's final measuring step with autoControlPoints, keep_boundary honoured only
// for a nice boundary (else two lines say it is reset). deviationOut (may be null) receives the
// fit's maximal deviation. Null for a null mesh, a mesh without facets (the centroid hash is then
// not built), no four sides, or a failed fit. The side curves are deleted after the fit.
NurbsSurf *fitSurfaceToWholeMesh(Mesh::CBaseMesh *mesh, int controlPointCount, CProgress *progress,
                                 bool autoControlPoints, double tolerance, bool keep_boundary, int degree,
                                 NurbsSurf **boundaryOut, double *deviationOut, int offsetPercent);
