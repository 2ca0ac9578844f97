#pragma once
// The mesh vertices under a surface: the corners of every facet that a line shot from a surface
// sample along the surface normal hits, one data point per vertex.

#include "containers/list.h"
#include "containers/messpunkt.h"

class CVertexList;
class NurbsSurf;
namespace Mesh {
class CBaseMesh;
}

// Samples the surface on its Greville grid refined by `refine` (0 or less: not refined), keeps
// for each sample inside `region` (a polygon of (u, v, 0) points; null: every sample) the first
// hit whose facet faces the surface normal's way (sameDirection) or against it, adds the facets
// of extraFacets, and fills points (emptied first) with one record per distinct corner vertex of
// those facets, in ascending vertex order: Point the vertex, uv (0, 0), dist2 1e10, the rest as
// a new record.  Writes "polNums.getCard() = <facets> vNums.getCard() = <vertices>".  Answers the
// number of records; 0 with points untouched for a null surface or mesh.
int collectFitPoints(NurbsSurf *surface, Mesh::CBaseMesh *mesh, CMessPunktArray &points, bool sameDirection,
                     int refine, const CVertexList *region, const ZQ::List<int> *extraFacets);
