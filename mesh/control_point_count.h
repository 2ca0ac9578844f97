#pragma once
// Sizing tools of the fit of a four-sided patch to a mesh region: the control-point count the
// patch needs to follow the mesh, and the rebuild of a surface on uniform integer knots.
//
// A four-sided boundary is an array of four curves in loop order; sides 0 and 2 face each other,
// as do sides 1 and 3, and each side runs against the side facing it.

#include "containers/array.h"

class CParametricGeometry;
class CProgress;
class NurbsSurf;
class Vector;
namespace Mesh {
class CBaseMesh;
}

// Cuts the mesh with 14 planes across the region, 7 from side 0 to side 2 and 7 from side 1 to
// side 3, each containing the segment between facing points of two sides and planeNormal (the
// normal of the boundary's plane); the first section curve of each plane is faceted within
// dTol / 2, and the count is ceil(2.5 x the mean facet-point count), printed as
// "#ctrlPts = <count> for dTol=<dTol>". 0 when no section meets the mesh, and 0 without a line
// after an abort through progress. Not re-entrant (the sections share a process-wide merge
// radius): one call at a time.
int chooseControlPointCount(ZQ::Array<CParametricGeometry *> &boundary, Mesh::CBaseMesh *mesh, double dTol,
                            const Vector &planeNormal, CProgress *progress);

// Overwrites every control point of target with a point of source: column i lies on the source's
// iso-curve at u = i / (mu - 1), its points at equal arc-length fractions j / (mv - 1). The
// source's u knot vector is mapped onto [0, 1] in place. A missing iso-curve leaves its column
// ("no iso-U-Curve found."). False, changing nothing, when target has fewer than two control
// points in a direction.
bool resampleOntoControlNet(NurbsSurf *source, NurbsSurf *target);

// A new surface of the given degree in both directions on uniform integer knots whose interior
// knots have multiplicity degree - 1 (C1: b = (m - 2) / (degree - 1) spans) or degree - 2 (C2:
// b = (m - 2) / (degree - 2) spans), m the source's control-point count in that direction, filled
// by resampleOntoControlNet. C1 prints "newnu too large!" ("newnv too large!") when the new net
// is not smaller than the source's in u (v). Null with a line for a null source, a degree below 2
// (C1) or 3 (C2), or fewer than one span.
NurbsSurf *rebuildSurfaceC1(NurbsSurf *source, int degree);
NurbsSurf *rebuildSurfaceC2(NurbsSurf *source, int degree);
