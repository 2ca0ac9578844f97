#pragma once
// A parametric surface turned into mesh quads: the surface sampled on a regular grid of its
// parameter domain and one quad appended per grid cell (corners (i, j), (i + 1, j),
// (i + 1, j + 1), (i, j + 1), counter-clockwise in (u, v)).

#include "mesh/base_mesh.h"

class CParametricGeometry;
class NurbsSurf;

// nu x nv cells (each taken as at least 1); answers the number of polygons added, 0 for a null
// surface.  A mesh that cannot take quads writes "Virtual Call addQuad is not Supported !" per
// cell.
int tessellateSurface(CParametricGeometry *surface, Mesh::CBaseMesh &mesh, int nu, int nv);

// a cells per control point in u and b in v (a direction without knot vector counts one control
// point); answers what tessellateSurface answers.
int tessellateSurfaceByControlPoints(NurbsSurf *surface, Mesh::CBaseMesh &mesh, int a, int b);
