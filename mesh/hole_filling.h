#pragma once
// The entry to hole filling: finds the holes of a mesh as boundary loops and fills all of them,
// or those the user picked, by the advancing front or by a fitted-surface patch.

#include "containers/list.h"
#include "containers/vertex.h"
#include "mesh/base_mesh.h"

// Each pick selects the loop whose boundary edge lies nearest to it (squared distance printed as
// "dMin="). No picks: every loop is filled by the advancing front. Three picks on one hole: the
// edges of the first and third pick are joined by two bridge triangles and the smaller hole on
// the side of the second pick is filled by the advancing front (refused, nothing added, when the
// first and third pick name the same edge). Otherwise, when every pick found an edge, each picked
// loop is filled once: mode 0 by the advancing front, else by patchHoleWithSurface with the
// tolerance and mode as its facet sampling; the loops are taken from the mesh again before each
// fill, since a patch renumbers polygons. True when the mesh has more polygons afterwards and
// every picked hole (with three picks: the side that was filled; without picks: every loop but
// those that the front did not cut and that turn away from their inside as a whole, the borders
// of a sheet) was closed. One call is one undo item: the polygons added by the advancing front
// and the bridge, or the items of the call's patches gathered into one.
bool fillHoles(Mesh::CBaseMesh &mesh, const ZQ::List<CVertex<float, 3>> &picks, double tolerance, int mode);
