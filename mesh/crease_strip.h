#pragma once
// A strip surface along a sharp edge (crease) of a mesh, following a guide curve drawn near it:
// at every facet point of the guide the mesh is probed on both sides at distance r, the tangent
// lines of the two flanks across the guide meet in an apex, and the V-shaped profiles (left flank
// point, apex, right flank point) are lofted into a strip whose iso-curve u = 0.5 runs along the
// crease. Optionally the strip's flank edges are then fitted to the mesh.
//
// Shared state: the flank probes use the mesh's unlocked getHits, which overwrites its stored hit
// line; no other hit query may run on the same mesh meanwhile. The edge fit goes through the
// process-wide sparse solver. With fitEnds the data points and the surfaces are written to the
// debug files "vkante.mp" and "vkante.out" (platform/debug_file.h).

#include "mesh/base_mesh.h"

class CParametricGeometry;
class NurbsSurf;

// The strip (u across the crease, degree 1 with three control points per row; v along the guide,
// degree 2, closed when the guide is cyclic), owned by the caller; null for a null mesh or guide,
// for fewer than two accepted profiles and when the loft fails. reservedFlag is not read.
NurbsSurf *fitCreaseCurve(Mesh::CBaseMesh *mesh, CParametricGeometry *guide, double r, double facetTol,
                          bool reservedFlag, bool fitEnds);
