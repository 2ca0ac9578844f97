#pragma once
// Selections on a mesh: the connected pieces of a polygon selection as vertex sets, the
// polygons near a box, the facet-centroid cells that meet a box, and the lasso: the polygons
// that lie, seen along a view direction, inside a closed outline.  None of them changes the mesh.

#include "containers/box.h"
#include "containers/list.h"
#include "containers/set.h"
#include "containers/vertex.h"
#include "mesh/base_mesh.h"

// Splits the selected polygons into pieces joined by shared vertices; pieces (cleared first)
// gets one ascending vertex set per piece, the pieces in the order of their smallest vertex.
// Writes "num distinct Vertices = N" and one "co=k #vertices=n" line per piece; false (pieces
// empty) when the selection has at most three distinct vertices or no memory is to be had
// ("Memory Low.").
bool getVertexComponents(const Mesh::CBaseMesh &mesh, const ZQ::List<int> &polygons,
                         ZQ::List<ZQ::Set<int>> &pieces);

// The polygons (ascending) with a corner in the box widened on every side by a tenth of its
// longest side.
ZQ::List<int> getFacetsNearBox(const Mesh::CBaseMesh &mesh, const CBox<float, 3> &box);

// The positions (ascending) in the facet-centroid hash's cell set of the cells whose box meets
// the given box (touching counts).
ZQ::List<int> getCentroidCellsInBox(const Mesh::CBaseMesh &mesh, const CBox<float, 3> &box);

// The polygons (ascending) all of whose corners lie, seen along view, inside the outline (at
// least three points, in order).  The outline's triangulation may reverse its point order: the
// caller's list is then reversed in place too.
ZQ::List<int> getFacetsInsidePolygon(const Mesh::CBaseMesh &mesh, const CVertex<float, 3> &view,
                                     ZQ::List<CVertex<float, 3>> &outline);
