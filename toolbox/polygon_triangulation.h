#pragma once
// Triangulation of closed polygons in a parameter plane through the system's triangulator
// (toolbox/triangulator.h): one polygon of float points, with or without added points.
//
// Conventions of every call: zero-based indices, the polygon closed by the segments
// (i, (i + 1) mod n), no holes.  A quality run bounds the triangle area by A = (r / 2)^2 / 2,
// r the root mean square of the edge lengths (sum of the squares over n - 1), and allows at
// most 5n added points; when the triangulator fails there, "caught an triangulation Exception !,
// retriangluating" is printed and the polygon is triangulated once more without quality.

#include "containers/list.h"
#include "containers/vertex.h"
#include "toolbox/triangulator.h"

// The triangulator calls of one operation; a test makes the first `failing` of them fail.
class TriangulatorCalls {
public:
    explicit TriangulatorCalls(int failing = 0) : failing_(failing) {}
    // triangulate (switches, in, out), failing while injected failures are left.
    int run(const char *switches, const TriangulatorIn &in, TriangulatorOut &out);
    // run with `quality`; on failure the retry line and one more run with "zp", whose answer
    // stands.
    int runWithRetry(const char *quality, const TriangulatorIn &in, TriangulatorOut &out);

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
                        bool quality, TriangulatorCalls calls = TriangulatorCalls());
