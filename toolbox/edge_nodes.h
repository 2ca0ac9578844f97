#pragma once
// The curve-end joining graph of face cutting.
//
// Pieces of curves (parameter sub-ranges of curves on a face's surface) enter with their two
// ends; ends within the graph's tolerance of each other gather in one node, and a walk from node
// to node consumes pieces and delivers each closed loop as trimmed copies of the curves in the
// order of travel.  An end of kind 0 belongs to an undirected piece (a cutting curve, entered
// twice so that each of the two regions it separates can use it), kind 1 is the start of travel
// along a directed piece and kind 2 its arrival.
//
// Ownership: the graph owns every end; a node stores only pointers to them (copies of a node
// share the ends).  The loops handed out are new curves owned by the caller.

#include <iosfwd>

#include "containers/list.h"
#include "containers/vertex.h"
#include "nurbs/point_on_curve.h"
#include "numerics/interval.h"

class CParametricGeometry;

class CConnectEdge {
public:
    CPointOnCurve end;       // position, the piece's curve and this end's parameter
    CConnectEdge *partner;   // the other end of the piece; not owned
    int kind;                // 0 undirected, 1 start of travel, 2 arrival

    CConnectEdge(const CPointOnCurve &p, int k) : end(p), partner(nullptr), kind(k) {}
    CConnectEdge(const CConnectEdge &other) : end(other.end), partner(other.partner), kind(other.kind) {}
    virtual ~CConnectEdge() {}

    // Position, curve, parameter and kind; the partner stays.
    void set(const CPointOnCurve &p, int k)
    {
        end = p;
        kind = k;
    }

private:
    CConnectEdge &operator=(const CConnectEdge &) = delete;
};

class CEdgeNode {
public:
    ZQ::List<CConnectEdge *> edges;  // in order of arrival; not owned
    CVertex<double, 3> position;     // of the first end that arrived at an empty node

    CEdgeNode() : edges(), position() {}
    CEdgeNode(const CEdgeNode &other) : edges(other.edges), position(other.position) {}
    CEdgeNode &operator=(const CEdgeNode &other)
    {
        edges = other.edges;
        position = other.position;
        return *this;
    }
    virtual ~CEdgeNode() {}

    // Appends a heap copy of e and answers it; an empty node takes e's position, an end farther
    // than tol from the position is added all the same after " incompatible vertex! ".
    CConnectEdge *addEdge(const CConnectEdge &e, double tol);
    // Removes every occurrence of e and deletes it once; true when it was found.
    bool removeEdge(CConnectEdge *e);
    // False for a lonely end ("lonely edge !") or when tol is below the mean distance of
    // consecutive ends (sum over count; "check failed.!").  Two undirected ends print
    // " lonely unknown edge !".
    bool check(double tol) const;
};

class CEdgeNodes {
public:
    ZQ::List<CEdgeNode> nodes;  // in the order they were opened
    double tolerance;           // joining distance; the owner sets it before adding
    bool lastWalkClosed;        // the last walk came back to the node it started from

    CEdgeNodes() : nodes(), tolerance(0.0), lastWalkClosed(false) {}
    // Deletes every end still in a node.
    virtual ~CEdgeNodes();

    // The node nearest to p (the first of equals) when strictly nearer than the tolerance, else -1.
    int findNode(const CVertex<double, 3> &p) const;
    CEdgeNode *nodeAt(const CVertex<double, 3> &p);
    // Enters the piece [t0, t1] of the curve: the end at t0 gets kind, the end at t1 the flipped
    // kind (1 <-> 2, 0 stays); each end joins its node or opens one; the two become partners.
    // A piece of kind 0 is entered twice.
    void addCurve(CParametricGeometry *curve, double t0, double t1, int kind);
    // The next loop (starting at the first end of kind 1 in node order), or an empty list when
    // no directed start is left.
    void extractLoop(ZQ::List<CParametricGeometry *> &out);
    // The walk from one end; consumes the pieces it travels.
    ZQ::List<CParametricGeometry *> walkLoop(CConnectEdge *start, int startNode);

private:
    CEdgeNodes(const CEdgeNodes &) = delete;
    CEdgeNodes &operator=(const CEdgeNodes &) = delete;

    void addEnd(const CPointOnCurve &p, int kind, CConnectEdge *&placed);
    // Appends the trimmed copy of e's piece to loop and consumes e and its partner; false when
    // a removal failed.
    bool travelPiece(CConnectEdge *e, ZQ::List<CParametricGeometry *> &loop);
};

// The three coordinates separated by single blanks.
std::ostream &writeVertex(std::ostream &out, const CVertex<double, 3> &v);
// t := domain.hi - (t - domain.lo), in place.
double &mirrorInInterval(const Interval &domain, double &t);
