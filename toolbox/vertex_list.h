#pragma once
// CVertexList: the closed polygon of the trimmed faces, the faceter and the hole filling: an
// ordered ring of points (heap CVertex<double, 3>, owned by the list) and the flag that records
// in-place reversals of the ring. Edge i runs from vertex i to vertex i + 1, the last edge back to
// vertex 0.
//
// Every planar predicate works in the (x, y) plane of the stored points; the third coordinate
// travels with the points (copies, centroids, interpolations) and is read only by the 3D
// distances of the keyhole merge and the edge-line test of selfIntersects.  A ring is
// counter-clockwise when it turns counter-clockwise with x to the right and y up.  Angles are in
// radians.

#include <vector>

#include "containers/list.h"
#include "containers/set.h"
#include "containers/vertex.h"

class CTGFace;

class CVertexList {
public:
    ZQ::List<CVertex<double, 3> *> vertices;  // the ring, in order; owned
    bool reversed;                           // toggled by every in-place reversal of the ring

    CVertexList() : vertices(), reversed(false) {}
    virtual ~CVertexList() { clear(); }

    int count() const { return vertices.count; }

    // Appends a heap copy of p (all three coordinates).
    void addVertex(const CVertex<double, 3> &p) { vertices.append(new CVertex<double, 3>(p)); }
    // Inserts a heap copy of p after list position `after`, which is clamped to [-1, count - 1]
    // (-1 inserts at the front).
    void insertVertex(const CVertex<double, 3> &p, int after) { vertices.insert(new CVertex<double, 3>(p), after); }

    // Deletes every vertex, then empties the list.
    void clear() { vertices.deleteAll(); }

    // The vertex at i taken cyclically (i mod count, raised by count when negative). The ring must
    // not be empty.
    CVertex<double, 3> *vertex(int i) const;

    // Moves every vertex of `other` into this ring: the vertex at other's position
    // (start + k) mod m goes after position after + k, k = 0 .. m - 1.  `other` ends empty and
    // the vertices belong to this ring.  start must not be negative.
    void insertLoop(CVertexList &other, int after, int start);

    // Joins `hole` into the ring by a keyhole bridge at the closest pair of vertices (3D
    // distance; the first strictly closest pair wins): the ring then runs O0 .. Oi, Hj, Hj+1 ..
    // Hj-1, Hj', Oi', Oi+1 .., the primes marking copies.  `hole` ends empty.  An empty hole or an
    // empty ring changes nothing.
    void mergeHole(CVertexList &hole);

    // Whether p lies inside the ring, judged in the (x, y) plane by the parity of the crossings
    // of the ray from p along +x.  A vertex level with p counts as above the ray's line; a point
    // on an edge within 1e-8 of that line (a horizontal edge) is inside at once.  An empty ring
    // holds nothing.
    bool containsPoint(const CVertex<double, 3> &p) const;

    // out = (vertex a + vertex b + vertex c) / 3, all three coordinates; answers out.
    CVertex<double, 3> &cornerCentroid(CVertex<double, 3> &out, int a, int b, int c) const;
    // The first corner centroid (i, i + 1, i + 2), i = 0, 1, .., that lies inside; false (out
    // holding the last centroid tried) when none does or the ring has fewer than 3 vertices.
    bool interiorPoint(CVertex<double, 3> &out) const;
    // Sum over the edges of signedAngleAt (vertex i + 1, p, vertex i): about 2 pi inside a
    // counter-clockwise ring, about -2 pi inside a clockwise one, about 0 outside.
    double angleSum(const CVertex<double, 3> &p) const;

    // Orientation sign: -1 counter-clockwise, 1 clockwise or undecided, 0 for fewer than 3
    // vertices.  Decided at the first corner centroid inside the ring whose angle sum exceeds
    // 3 pi / 2 (-1) or falls below -pi / 20 (1).
    int convexity() const;
    // The same search with the stop threshold +pi / 20: a counter-clockwise ring answers -1 and
    // stays; any other ring is reversed in place (reverseIndexLoop) when `reverse` is set and
    // then answers -1, else it answers 1.
    int orient(bool reverse);

    // The first edge i (in ring order) that segment p0p1 crosses (intersectSegments): edge = i,
    // at = the crossing point on p0p1 (all three coordinates); false when no edge is crossed.
    // Edges i with (*skip)[i] >= 0 are passed over (the faceter's keyhole bridges).
    bool firstCrossing(const CVertex<double, 3> &p0, const CVertex<double, 3> &p1, CVertex<double, 3> &at,
                       int &edge, const std::vector<int> *skip = nullptr) const;
    // Inserts into `params` the parameter on p0p1 of every edge crossing (a value already there is
    // not repeated); the set is not cleared first.  True when it then holds more than one value.
    bool crossingParameters(const CVertex<double, 3> &p0, const CVertex<double, 3> &p1,
                            ZQ::Set<double> &params) const;
    // Whether two edges that share no vertex meet.
    bool selfIntersects() const;

    // Constrained triangulation of the ring in the (x, y) plane with its own vertices only:
    // appends one new CTGFace (owner this ring, corners = ring positions, turning the way the
    // ring turns) per triangle; the caller owns them.  True when the k vertices gave k - 2
    // triangles; false when they gave fewer (repeated points, for instance), and false with
    // nothing appended for fewer than three vertices or when the triangulator failed or needed
    // points of its own (crossing edges).
    bool triangulate(ZQ::List<CTGFace *> &faces);
    // Triangulates the ring by cutting off corners (ears), one new CTGFace (a, corner, b) per cut
    // corner appended to faces (the caller owns them); the ring itself is not changed.  Candidates
    // come in ascending priority: the corner's x with byAbscissa, else the negated twice signed
    // area of its triangle (the ring must then run counter-clockwise; reflex corners are never
    // cut).  A corner is cut when no other ring vertex lies in its triangle and its diagonal stays
    // inside.  True when all n - 2 triangles were cut; false otherwise (the faces cut stay
    // appended).  "emergency break, PV not removed." when a scan ends without progress.
    bool removeVertices(ZQ::List<CTGFace *> &faces, bool byAbscissa);

private:
    CVertexList(const CVertexList &) = delete;
    CVertexList &operator=(const CVertexList &) = delete;

    // The orientation search of convexity and orient with the given stop threshold: -1 when a
    // centroid's angle sum exceeds 3 pi / 2, else 1.
    int orientationSearch(double stopBelow) const;
};

// Reverses the ring in place (vertex k swaps with vertex n - 1 - k) and toggles `reversed`.
void reverseIndexLoop(CVertexList &list);

// The point-in-polygon rule of CVertexList::containsPoint for a ring held by value.
bool pointInPolygon(const CVertex<double, 3> &p, const ZQ::List<CVertex<double, 3>> &ring);

// The angle at p between the directions to a and to b (pi - acos of the normalised
// (p - a).(b - p), 0 where that is not finite), positive when (b - p) x (a - p) >= 0.
double signedAngleAt(const CVertex<double, 3> &a, const CVertex<double, 3> &p, const CVertex<double, 3> &b);

// (b.x - a.x)(c.y - a.y) - (b.y - a.y)(c.x - a.x): positive when a, b, c turn counter-clockwise.
double twiceSignedArea(const CVertex<double, 3> &a, const CVertex<double, 3> &b, const CVertex<double, 3> &c);

// Whether segment p0p1 crosses segment q0q1; t receives the parameter of the crossing on p0p1.
// q0 and q1 strictly (beyond 1e-8) on one side of p0p1's line, or parallel segments (collinear
// ones included), do not cross; an end exactly on the other segment does (t = 0 or 1).
bool intersectSegments(const CVertex<double, 3> &p0, const CVertex<double, 3> &p1, const CVertex<double, 3> &q0,
                       const CVertex<double, 3> &q1, double &t);

// s v, all three coordinates, as a new point.
CVertex<double, 3> operator*(double s, const CVertex<double, 3> &v);
