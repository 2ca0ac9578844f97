#pragma once
// CVertexList: the closed polygon of the trimmed faces, the faceter and the hole filling: an
// ordered ring of points (heap CVertex<double, 3>, owned by the list) and the flag that records
// in-place reversals of the ring. Edge i runs from vertex i to vertex i + 1, the last edge back to
// vertex 0.

#include "containers/list.h"
#include "containers/vertex.h"

class CVertexList {
public:
    ZQ::List<CVertex<double, 3> *> vertices;  // the ring, in order; owned
    bool reversed;                           // toggled by every in-place reversal of the ring

    CVertexList() : vertices(), reversed(false) {}
    virtual ~CVertexList() { clear(); }

    int count() const { return vertices.count; }

    // Appends a heap copy of p (all three coordinates).
    void addVertex(const CVertex<double, 3> &p) { vertices.append(new CVertex<double, 3>(p)); }

    // Deletes every vertex, then empties the list.
    void clear() { vertices.deleteAll(); }

    // The vertex at i taken cyclically (i mod count, raised by count when negative). The ring must
    // not be empty.
    CVertex<double, 3> *vertex(int i) const;

    // Whether p lies inside the ring, judged in the (x, y) plane by the parity of the crossings
    // of the ray from p along +x.  A vertex level with p counts as above the ray's line; a point
    // on an edge within 1e-8 of that line (a horizontal edge) is inside at once.  An empty ring
    // holds nothing.
    bool containsPoint(const CVertex<double, 3> &p) const;

private:
    CVertexList(const CVertexList &) = delete;
    CVertexList &operator=(const CVertexList &) = delete;
};
