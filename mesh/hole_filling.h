#pragma once
// The entry to hole filling: finds the holes of a mesh as boundary loops and fills all of them,
// or those the user picked, by the advancing front or by a fitted-surface patch.

#include "containers/list.h"
#include "containers/vertex.h"
#include "mesh/base_mesh.h"

// Replaces the boundary loops (getBoundaryLoops over `edges`) that do not close or that pass a
// vertex where several boundary edges start, as the border of two holes that touch at one vertex
// does, by closed loops of their edges and of the edges that no loop took. At such a shared
// vertex every edge that comes in is followed by the edge going out that turns least into the
// hole (the pairs taken by their angles, smallest first), so that holes touching there come
// apart; elsewhere an edge is followed by the one edge that starts where it ends. Loops that
// close and pass no shared vertex stay first, in their order; the new ones follow in the order
// of their smallest start vertex, each beginning there. Edges that close no loop (an open run,
// as between polygons of opposite orientation) and loops of fewer than three edges are left
// out. True when the loops changed.
bool splitPinchedLoops(Mesh::CBaseMesh &mesh, ZQ::List<Mesh::CBaseMesh::CPolygonEdge> &edges,
                       ZQ::List<ZQ::List<Mesh::CBaseMesh::CPolygonEdge *>> &loops);

// The holes are the boundary loops, split where they touch (splitPinchedLoops). Each pick
// selects the loop whose boundary edge lies nearest to it (squared distance printed as "dMin=").
// No picks: every loop is filled by the advancing front. Three picks on one hole: the edges of
// the first and third pick are joined by two bridge triangles and the smaller hole on the side
// of the second pick is filled by the advancing front (refused, nothing added, when the first
// and third pick name the same edge; the bridge is taken out again when that side is left
// open). Otherwise, when every pick found an edge, each picked loop is filled once: mode 0 by the
// advancing front, else by patchHoleWithSurface with the tolerance and mode as its facet
// sampling; the loops are taken from the mesh again before each fill, since a patch renumbers
// polygons. A hole that the front leaves open is left as it was. True when the mesh has more
// polygons afterwards and every picked hole (with three picks: the side that was filled; without
// picks: every loop but the borders, those left open that do not turn towards their inside as a
// whole beyond the rounding of their vertices, as a sheet's border or a straight tube's open end;
// a loop with a corner whose turn cannot be found is never a border) was closed. One call is one undo item: the polygons added by the advancing front and the
// bridge, or the items of the call's patches gathered into one.
bool fillHoles(Mesh::CBaseMesh &mesh, const ZQ::List<CVertex<float, 3>> &picks, double tolerance, int mode);
