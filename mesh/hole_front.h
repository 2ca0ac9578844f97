#pragma once
// Hole filling by an advancing front: the corners of one boundary loop form the front, and the
// corner with the smallest interior angle is cut off by one triangle on the loop's own vertices
// until the hole is closed or every corner left is nearly straight.

#include "containers/list.h"
#include "containers/set.h"
#include "mesh/base_mesh.h"

// One corner of the front: the boundary edge entering the corner and the one leaving it (both
// records of the caller's loop) and the hole's interior angle there. The corner vertex is
// left->to, the outer vertices left->from and right->to.
struct CFrontWedge {
    Mesh::CBaseMesh::CPolygonEdge *left;
    Mesh::CBaseMesh::CPolygonEdge *right;
    double angle;  // radians; uncomputedAngle until computed

    static const double uncomputedAngle;  // 100 pi: sorts after every real angle

    CFrontWedge(Mesh::CBaseMesh::CPolygonEdge *l, Mesh::CBaseMesh::CPolygonEdge *r)
        : left(l), right(r), angle(uncomputedAngle)
    {
    }
};

// The order of the front by angle; true when not (a >= b), so a NaN angle sorts first.
bool lessByDoubleKey(const CFrontWedge &a, const CFrontWedge &b);

namespace ZQ {
template <>
struct DefaultLess<CFrontWedge> {
    static bool less(const CFrontWedge &a, const CFrontWedge &b) { return lessByDoubleKey(a, b); }
};
}  // namespace ZQ

// The largest angle that is still cut: 0.99 pi.
extern const double frontStopAngle;

// Sets the wedge's angle to the hinge angle of (left->from, left->to, right->to) about the mean
// unit normal of the two edges' polygons: below pi where the boundary turns into the hole. When
// the hinge angle fails (collinear corners) the angle stays uncomputedAngle. False (angle
// uncomputedAngle) when an outer vertex is missing ("triangle is not complete.") or a facet
// normal cannot be had.
bool computeWedgeAngle(Mesh::CBaseMesh &mesh, CFrontWedge &wedge);

// Closes one hole (closed: the loop's last edge meets its first) or spans one open chain of
// boundary edges (closed false: a corner at every inner vertex) with triangles on its own
// vertices, cutting the smallest corner first while it is below frontStopAngle. The loop's edge
// records are edited in place: the left edge of every cut corner becomes the new triangle's
// outer edge. The last triangles of a closed loop never stand against the surface (their normal
// turned away from the polygons around them): the last four corners are split over the diagonal
// that avoids it, and when neither does, or the last three corners alone would fold, the fill
// stops with "closing triangles would fold over the surface; hole left open.". True when the
// hole was closed (n - 2 triangles for a closed loop of n edges, n - 1 for an open chain); false
// with a null mesh, or when corners stayed open.
bool fillHoleByAdvancingFront(Mesh::CBaseMesh *mesh, ZQ::List<Mesh::CBaseMesh::CPolygonEdge *> &loop, bool closed);
