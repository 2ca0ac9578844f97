#pragma once
// GraphAlgorithm: a small undirected graph of vertices and labelled edges whose one
// non-trivial service is the enumeration of all simple cycles of a given length, each
// cycle listed once whichever vertex it starts at and whichever way it runs.
//
// The surface net makes its faces from the cycles of the graph of its node-to-node
// poly-line pieces; mesh editing uses the same classes with a vertex class of its own.
// Nothing here depends on the net: a vertex stands for any object (getData), a grid
// point is wrapped by _CVertex, and an edge carries an opaque EdgeData record.
//
// Orders: vertices by the virtual isLess; edges by their low vertices, then their high
// vertices, then their labels when neither is -1 (so an edge equals its reverse, edges
// between the same vertices with different labels differ, and a key of label -1 matches
// an edge of any label).  Nothing throws; the two console lines of findEdge and
// useCycleEdges are the only reports.

#include <iosfwd>

#include "containers/list.h"
#include "containers/set.h"
#include "containers/subset.h"
#include "containers/vertex.h"

class COffset_PointList;

namespace GraphAlgorithm {

class Vertex {
public:
    ZQ::SubSet<Vertex> neighbours;  // not owned, no duplicates, insertion order
    int number;                     // -1 after construction

    Vertex() : number(-1) {}
    // Carries the neighbour list and the number.
    Vertex(const Vertex &other) : neighbours(other.neighbours), number(other.number) {}
    Vertex &operator=(const Vertex &) = delete;

    virtual ~Vertex() {}
    // Strict order of vertices.
    virtual bool isLess(const Vertex &other) const = 0;
    // Writes the vertex; the base writes nothing.
    virtual void print(std::ostream &out) const;
    // The object the vertex stands for; the base answers the vertex itself.
    virtual const void *getData() const { return this; }

    // Neither is less than the other.
    bool equals(const Vertex &other) const { return !isLess(other) && !other.isLess(*this); }
    bool operator==(const Vertex &other) const { return equals(other); }
    bool operator<(const Vertex &other) const { return isLess(other); }

    // Inserts (unless present) and removes by identity.
    void addNeighbour(Vertex *v) { neighbours.insert(v); }
    void removeNeighbour(Vertex *v) { neighbours.remove(v, false); }

    // Every closed path of `length` edges through this vertex, each found once per
    // direction: length + 1 entries, the last the start again.
    void collectClosedPaths(int length, ZQ::List<ZQ::SubSet<Vertex>> &paths);
    // collectClosedPaths without the reversed duplicates (the first of each pair stays).
    void getCycles(int length, ZQ::List<ZQ::SubSet<Vertex>> &paths);
    // Same entry count, and every entry k of one is entry count - 1 - k of the other.
    static bool isReversedPath(const ZQ::SubSet<Vertex> &a, const ZQ::SubSet<Vertex> &b);

private:
    void extendPath(Vertex **path, int length, int depth, bool closedOnly, ZQ::List<ZQ::SubSet<Vertex>> &paths);
};

// A vertex standing for one grid point (referenced, not owned); ordered by the point's
// coordinates x, then y, then z, compared exactly as floats, so that two wrappers of
// points at the same position are the same graph vertex.
class _CVertex : public Vertex {
public:
    CVertex<float, 3> *point;

    explicit _CVertex(CVertex<float, 3> *point) : point(point) {}
    // Carries the neighbours, the number and the wrapped point.
    _CVertex(const _CVertex &other) : Vertex(other), point(other.point) {}

    bool isLess(const Vertex &other) const override;
    // The coordinates when there is a point.
    void print(std::ostream &out) const override;
    const void *getData() const override { return point; }
    CVertex<float, 3> *getPoint() const { return point; }
};

// What an edge of the net's graph stands for: the two end grid points of a poly-line
// piece, the poly-line and the indices of the piece's first and last point in it.
class EdgeData {
public:
    void *word1;
    void *word2;
    COffset_PointList *pointList;
    int from;
    int to;

    EdgeData(void *word1 = nullptr, void *word2 = nullptr, COffset_PointList *pointList = nullptr, int from = -1,
             int to = -1)
        : word1(word1), word2(word2), pointList(pointList), from(from), to(to)
    {
    }
    virtual ~EdgeData() {}
};

class Edge {
public:
    EdgeData *data;  // not owned; null after construction
    Vertex *first;
    Vertex *second;
    int useCount;
    bool firstIsLow;  // first less than second, decided at construction
    int label;        // -1 matches every label in searches

    Edge(Vertex *first, Vertex *second, int label);
    virtual ~Edge() {}

    Vertex *getLowVertex() const { return firstIsLow ? first : second; }
    Vertex *getHighVertex() const { return firstIsLow ? second : first; }
    Vertex *getFirstVertex() const { return first; }
    Vertex *getSecondVertex() const { return second; }
    int getLabel() const { return label; }
    void addUse() { ++useCount; }
    void removeUse() { --useCount; }

    // Low vertices, then high vertices, then labels when neither is -1.
    bool operator<(const Edge &other) const;
};

// A closed walk of n edges as n + 1 vertex pointers, the last the same vertex as the
// first; the vertices are not owned.
class Cycle : public ZQ::SubSet<Vertex> {
public:
    Cycle() {}
    explicit Cycle(const ZQ::SubSet<Vertex> &path) : ZQ::SubSet<Vertex>(path) {}
};

// A fixed total order of cycles: by entry count, then by the identities (getData) of
// the vertices walked from their smallest common one.
bool cycleLess(const ZQ::SubSet<Vertex> &a, const ZQ::SubSet<Vertex> &b);
// Same length through the same vertices in the same cyclic order, from any start in
// either direction.
bool isSameSet(const ZQ::SubSet<Vertex> &a, const ZQ::SubSet<Vertex> &b);
// The index of the first entry of the list for which isSameSet holds.
bool findCycle(const ZQ::List<Cycle> &list, const ZQ::SubSet<Vertex> &cycle, int &index);

class Graph {
public:
    ZQ::Set<Vertex> vertices;  // by the vertex order; owned
    ZQ::Set<Edge> edges;       // by the edge order; owned copies

    Graph() {}
    // Releases the edges, then the vertices.
    virtual ~Graph();
    Graph(const Graph &) = delete;
    Graph &operator=(const Graph &) = delete;

    // Stores a and b (taking them over), makes b a neighbour of a (and a of b with
    // bothDirections) and stores the edge (once whichever way it is given); the stored edge.
    Edge *addEdge(Vertex *a, Vertex *b, bool bothDirections, int label);
    // The stored vertex equal to v; v is stored when there is none, else deleted.
    Vertex *insertVertex(Vertex *v);
    // The stored edge equal to e, or a stored copy of e.
    Edge *insertEdge(const Edge &e);
    // The stored vertex equal to v, or null.
    Vertex *getVertex(const Vertex &v) const;
    // The stored edge between a and b (any label), or null.  When the binary search misses
    // (a stored vertex moved, breaking the order) the edges are scanned for one between
    // the same objects; each one met writes "edge finally found" and the first is answered.
    Edge *findEdge(Vertex *a, Vertex *b);
    // Appends every cycle of `length` edges that the list does not hold yet (with useEdges
    // its edges are used once more first); true when one was appended.
    bool findCycles(int length, ZQ::List<Cycle> &cycles, bool useEdges);
    // Each edge of the cycle gets one use more; then every edge used twice is unlinked
    // (its vertices stop being neighbours, use count -1) and an edge used more than
    // twice writes "internal error ! ".  True.
    bool useCycleEdges(const ZQ::SubSet<Vertex> &cycle);
};

}  // namespace GraphAlgorithm
