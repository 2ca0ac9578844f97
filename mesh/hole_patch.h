#pragma once
// Hole patches that follow the shape around the hole: a NURBS surface fitted to samples of the
// hole's border (and, on request, of the facets bordering it), and the face mesh of its parameter
// domain inserted into the hole with one undo item.

#include "containers/list.h"
#include "containers/vertex.h"
#include "mesh/base_mesh.h"

class CParametricGeometry;

// Inserts the quality triangulation of the parameter polygon (one (u, v) per loop edge, for the
// edge's start vertex) mapped through the surface: the loop's vertices move onto the surface, the
// added points become new vertices, and the neighbours of the hole that receive points on their
// hole edges are rebuilt with them (a neighbour is recorded once, whatever the number of its hole
// edges; one whose rebuild would be incomplete is kept as it was). One CMeshUndoAddFaceMesh is
// pushed. False, nothing changed, when the polygon and the loop differ in length ("sorry, indices
// do not match.") or the polygon cannot be triangulated.
bool insertFaceMesh(const ZQ::List<CVertex<float, 2>> &polygon, const ZQ::List<Mesh::CBaseMesh::CPolygonEdge *> &loop,
                    CParametricGeometry &surface, Mesh::CBaseMesh &mesh);

// Appends the polygon's first three corners and the points of a grid of spacing about 0.9 x
// strictly inside the triangle they span, in rows parallel to its shortest edge. True when the
// list is not empty afterwards.
bool sampleTriangle(Mesh::CBaseMesh &mesh, ZQ::List<CVertex<float, 3>> &points, int polygon, double x);

// Fits a surface to samples of the hole's border (every loop edge sampled at the rms edge
// length; with facetSamples >= 1 also a grid over the facet on each sample's edge), with 2 x 2 up
// to 7 x 7 control points until every sample lies closer than the tolerance, the surface turned to
// face like the facets around the hole, and inserts its face mesh (insertFaceMesh). True when the
// face mesh was inserted; false for a null mesh, no fit within the tolerance after six passes or
// a refused insertion.
bool patchHoleWithSurface(Mesh::CBaseMesh *mesh, ZQ::List<Mesh::CBaseMesh::CPolygonEdge *> &loop, bool closed,
                          double tolerance, int facetSamples);
