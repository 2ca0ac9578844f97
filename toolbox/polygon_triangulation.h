#pragma once
// Triangulation of closed polygons in a parameter plane through the system's triangulator
// (toolbox/triangulator.h): one polygon of float points, with or without added points, and the
// whole parameter domain of a trimmed face (outer loop, holes for the other loops).
//
// Conventions of every call: zero-based indices, the polygon closed by the segments
// (i, (i + 1) mod n), no holes.  A quality run bounds the triangle area by A = (r / 2)^2 / 2,
// r the root mean square of the edge lengths (sum of the squares over n - 1), and allows at
// most 5n added points; when the triangulator fails there, "caught an triangulation Exception !,
// retriangluating" is printed and the polygon is triangulated once more without quality.

#include <string>
#include <vector>

#include "containers/list.h"
#include "containers/vertex.h"
#include "toolbox/triangulator.h"

class CFace;

// The triangulator calls of one operation.  A test passes its own to make the first `failing`
// calls fail and to read the switches that were used.
class TriangulatorCalls {
public:
    explicit TriangulatorCalls(int failing = 0) : failing_(failing) {}
    // triangulate (switches, in, out), failing while injected failures are left.
    int run(const char *switches, const TriangulatorIn &in, TriangulatorOut &out);
    // run with `quality`; on failure the retry line and one more run with "zp", whose answer
    // stands.
    int runWithRetry(const char *quality, const TriangulatorIn &in, TriangulatorOut &out);

    std::vector<std::string> switches;  // of every call, in order

private:
    int failing_;
};

// The triangulator's input for one closed polygon of n points: (x, y) per point and the
// segments (i, (i + 1) mod n).
TriangulatorIn closedPolygonInput(const ZQ::List<CVertex<float, 2>> &polygon);

// Constrained triangulation of the closed polygon.  With quality the triangulator may add
// points under the area bound, without it (switches "zp") the polygon's points must suffice:
// more output points than polygon points is a failure.  On success out holds the triangulation
// and boundary the chain of boundary vertices (output indices): closed (the first vertex repeated
// at the end), running the way the polygon runs and starting at an input vertex ("shifting to
// pos=" <position> <index> when it had to be rotated).  False, out empty and boundary untouched,
// for fewer than three points or a failed triangulation.
bool triangulatePolygon(const ZQ::List<CVertex<float, 2>> &polygon, ZQ::List<int> &boundary, TriangulatorOut &out,
                        bool quality, TriangulatorCalls *calls = nullptr);

// triangulatePolygon without quality; corners = the polygon indices of the triangles, three per
// triangle in the triangulator's order.  True when corners is not empty; corners untouched on
// failure.
bool triangulatePolygonCorners(const ZQ::List<CVertex<float, 2>> &polygon, ZQ::List<int> &corners);

// The triangulator's input for the parameter domain of a face: the sampled uv points of every
// loop (each curve's last point left out: the next curve starts there), each loop closed on
// itself, and for every loop after the first a point inside it as a hole.  A hole loop without an
// inside point prints "severe error: empty internal loop " and gets no hole point: the nesting of
// the loops alone decides its region.  Answers the number of points.
int faceDomainInput(const CFace &face, TriangulatorIn &in);

// Quality triangulation of the face's parameter domain: area bound |ub - ua| |vb - va| / 700 over
// the base surface's domain, at most 5n added points, one retry without quality when the
// triangulator fails.  False, out empty, for a null face, fewer than three loop points or when
// the retry fails as well.
bool triangulateFaceDomain(const CFace *face, TriangulatorOut &out, TriangulatorCalls *calls = nullptr);

// For triangle t of a triangulation of the face's domain (points: u, v per point; triangles:
// three indices each): (uc, vc) = the mean of its corners, and the answer the signed distance of
// the surface point there from the plane through the surface points at the corners (normal
// (P1 - P0) x (P2 - P0)).
double triangleSag(const CFace &face, const std::vector<double> &points, const std::vector<int> &triangles,
                   double &uc, double &vc, int t);
