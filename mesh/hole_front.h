#pragma once
// Hole filling by an advancing front: the corners of one boundary loop form the front, and the
// corner with the smallest interior angle is cut off by one triangle on the loop's own vertices
// until the hole is closed or every corner left is nearly straight.

#include <set>
#include <utility>
#include <vector>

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

// Polygon sides as (from, to) vertex pairs in the polygons' corner order: a side that a triangle
// of the front would repeat in the same direction would give its edge a third polygon, or a
// second one turned the wrong way.
typedef std::set<std::pair<int, int>> CPolygonSideSet;

// Adds every side of a polygon of the mesh whose two vertices are both marked (marked[v] true).
void collectSidesAmong(const Mesh::CBaseMesh &mesh, const std::vector<bool> &marked, CPolygonSideSet &sides);

// Closes one hole (closed: the loop's last edge meets its first) or spans one open chain of
// boundary edges (closed false: a corner at every inner vertex) with triangles on its own
// vertices, cutting the smallest corner below frontStopAngle that can be cut: its triangle
// - does not stand against the surface: its normal turns no more than a right angle (beyond
//   rounding) from the polygons on the corner's two edges, nor from the normals of the polygons
//   around the hole at its three corners; with four corners left, neither does the last triangle
//   that the cut leaves;
// - holds no other vertex of the front (seen along the corner's normal, within the triangle's
//   longest side of its plane), so it overlaps neither the mesh nor the triangles to come;
// - and repeats no side of a polygon of the mesh in the same direction.
// When the smallest corner reaches frontStopAngle the fill stops with "break with oAngle=" (three
// corners that close on themselves are still closed by their triangle unless it stands against
// the surface). When no corner below it can be cut, the fill starts over, cutting of the corners
// that can be cut the one whose triangle faces the surface best; when that gets stuck too, it
// stops with "closing triangles would fold over the surface; hole left open." or "no corner can
// be cut without overlapping the mesh; hole left open.", after the smallest corner's reason. The
// loop's edge records are edited in place: the left edge of every cut corner becomes the new
// triangle's outer edge. True when the hole was closed (n - 2 triangles for a closed loop of n
// edges, n - 1 for an open chain). Otherwise false with the mesh and the loop's records as they
// were: the triangles of a hole left open are taken out again (they are the mesh's last
// polygons, so no other polygon is renumbered). False with a null mesh.
bool fillHoleByAdvancingFront(Mesh::CBaseMesh *mesh, ZQ::List<Mesh::CBaseMesh::CPolygonEdge *> &loop, bool closed);

// The same, with the polygon sides among the loop's vertices given in `sides` (more may be
// there): the fill adds the sides of its triangles and takes them out again when it leaves the
// hole open.
bool fillHoleByAdvancingFront(Mesh::CBaseMesh *mesh, ZQ::List<Mesh::CBaseMesh::CPolygonEdge *> &loop, bool closed,
                              CPolygonSideSet &sides);
