#pragma once
// Repairs of a mesh's open boundary: the cubic bridge across a gap from a boundary vertex to a
// point of another boundary edge, and the peeling of the facets along the boundary.

#include "mesh/base_mesh.h"

class NurbsSurf;

// Sets the four control points of the cubic `curve` to a bridge from the boundary vertex across
// the gap of `slice` to its point on the other boundary edge, leaving and arriving along the
// in-plane outward directions there; the inner handles are w times the gap long, w from 0.3
// (directions opposite) to 0.7 (equal). False when the vertex or the edge has no boundary frame
// or the boundary runs the same way on both sides (curve untouched), and when the control
// polygon turns back by more than 179 degrees at an inner control point (the control points stay
// as set). length receives the curve's length on success.
bool makeBridgeCurve(const Mesh::CBaseMesh::Slice &slice, int vertex, Mesh::CBaseMesh *mesh, NurbsSurf *curve,
                     double &length);

// Removes the facets along the open boundary 2 rings + 2 times over (each pass the facets with a
// boundary edge, each once, deleted with undo), rebuilding the polygon edges after each pass; sets
// the mesh's modified flag. False for a null mesh or rings < 0.
bool peelBoundaryFacets(Mesh::CBaseMesh *mesh, int rings);
