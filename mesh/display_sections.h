#pragma once
// The curves a loaded mesh is shown with: plane sections along its two principal in-plane
// directions and its boundary loops, as degree-1 NurbsSurf curves appended to the caller's list
// (the caller owns them).
//
// Not re-entrant (the sections share the path continuation's process-wide merge radius).

#include "containers/list.h"
#include "containers/vertex.h"
#include "mesh/base_mesh.h"
#include "numerics/interval.h"

class NurbsSurf;

// The principal frame of the mesh's boundary vertices (boundaryOnly; the polygon-edge list is built
// when missing) or of all its vertices: centroid, normal (least spread) and main direction (largest
// spread, unit). True when the frame was fitted to more than two points.
bool principalFrame(Mesh::CBaseMesh *mesh, CVertex<float, 3> &centre, CVector<float, 3> &normal,
                    CVector<float, 3> &mainDirection, bool boundaryOnly);

// The ranges of (v - origin).axis_k over all vertices v. All three are invalid on entry; true when
// the mesh has at least one vertex.
bool meshExtents(Mesh::CBaseMesh *mesh, const CVertex<float, 3> &origin, const CVector<float, 3> &axis1,
                 const CVector<float, 3> &axis2, const CVector<float, 3> &axis3, Interval &extent1,
                 Interval &extent2, Interval &extent3);

// One ClampedEnd polyline per boundary loop of three edges or more (a closed loop's first and last
// control points coincide). True when `curves` is not empty afterwards.
bool getBoundaryCurves(Mesh::CBaseMesh *mesh, ZQ::List<NurbsSurf *> &curves);

// The display curves: sectionsPerDirection + 2 planes across the main direction (the outermost two
// through the extreme vertices), as many across the second direction, then with withBoundary the
// boundary curves. The frame is that of the boundary, or of all vertices when the boundary has
// fewer than three. True when `curves` is not empty afterwards.
bool getMeshSections(Mesh::CBaseMesh *mesh, ZQ::List<NurbsSurf *> &curves, int sectionsPerDirection,
                     bool withBoundary);
