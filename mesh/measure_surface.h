#pragma once
// Signed distances from a surface to the mesh along the surface normal, sampled on the Greville
// grid of the surface refined by at least one value between neighbours.  d is the distance to
// the nearest hit of the normal line, positive when the mesh lies on the side the normal points
// to (a hit on the surface counts as +0).  Samples whose line misses the mesh add nothing; the
// rest follow in grid order (u outer, v inner).  values is emptied first; (x, y, z) is the
// surface point.  Always true; a null mesh gives an empty list.

#include "containers/list.h"

class NurbsSurf;
namespace Mesh {
class CBaseMesh;
}

// Six floats per measured sample: u, v, d, x, y, z.
bool measureSurfaceToMesh(NurbsSurf *surface, Mesh::CBaseMesh *mesh, ZQ::List<float> &values, int refineU,
                          int refineV);
// Four floats per measured sample: x, y, z, d.
bool measureSurfacePointsToMesh(NurbsSurf *surface, Mesh::CBaseMesh *mesh, ZQ::List<float> &values, int refineU,
                                int refineV);
