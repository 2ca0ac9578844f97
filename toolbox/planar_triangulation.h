#pragma once
// Triangulation of a simple polygon by cutting off one corner triangle (an ear) at a time: the
// graph nodes of the ring (CTGVertex), the edge records (CTGEdge) and their orders.  The run
// itself is CVertexList::removeVertices (toolbox/vertex_list.h).

#include "containers/vertex.h"

class CVertexList;

// One polygon vertex in the ring that remains while corners are cut.
class CTGVertex {
public:
    int index;          // position in the owner's ring
    CTGVertex *prev;    // the node before it in the remaining ring; not owned
    CTGVertex *next;    // the node after it; not owned
    double priority;    // the queue key
    CVertexList *owner; // not owned

    CTGVertex(int index, CVertexList *owner) : index(index), prev(nullptr), next(nullptr), priority(0.0), owner(owner) {}

    // dir -1: prev's index, +1: next's index, otherwise its own.
    int indexAt(int dir) const;
    // The owner's vertex (cyclic) at indexAt(dir).
    CVertex<double, 3> *point(int dir) const;
    // Of the corner triangle (point -1, point 0, point +1): the shortest side over the longest (3D);
    // 0 when the longest is not above 1e-16.
    double edgeRatio() const;
    // The largest of the corner triangle's three turning angles (pi less its smallest interior
    // angle).
    double largestTurn() const;
};

// Two vertex indices of a polygon side or diagonal.
struct CTGEdge {
    int first;
    int second;
    CVertexList *owner;  // not owned
};

// The queue order of the vertex removal: ascending priority.
bool tgVertexLess(const CTGVertex &a, const CTGVertex &b);
// The edge order: first index, then second.
bool tgEdgeLess(const CTGEdge &a, const CTGEdge &b);
inline bool operator<(const CTGEdge &a, const CTGEdge &b) { return tgEdgeLess(a, b); }

// acos (u . v / (max(|u|, 1e-16) max(|v|, 1e-16))), not clamped.
double angleBetween(const CVector<double, 3> &u, const CVector<double, 3> &v);
