// The curve-end joining graph: nodes of curve ends, the pieces between them, the walk that
// consumes pieces into closed loops, and the closest point of a loop.

#include "toolbox/edge_nodes.h"

#include <cmath>
#include <iostream>

#include "nurbs/parametric_geometry.h"
#include "numerics/geometry_solvers.h"
#include "toolbox/point_projection.h"
#include "toolbox/topology.h"

namespace {

double distanceOf(const CVertex<double, 3> &a, const CVertex<double, 3> &b)
{
    return std::sqrt(distance2(a, b));
}

// Reverses the direction of a piece end for its far end: 1 (start of travel) becomes 2 (arrival)
// and 2 becomes 1, while 0 (undirected) and any other value pass through unchanged.
int flippedKind(int kind)
{
    return kind == 1 ? 2 : kind == 2 ? 1 : kind;
}

}  // namespace

std::ostream &writeVertex(std::ostream &out, const CVertex<double, 3> &v)
{
    return out << v[0] << ' ' << v[1] << ' ' << v[2];
}

// Reflects t about the middle of the domain and writes it back. For example, with domain [0, 4], t
// = 1 becomes 3, and the two domain ends swap.
double &mirrorInInterval(const Interval &domain, double &t)
{
    t = domain.hi - (t - domain.lo);
    return t;
}

// ---------------------------------------------------------------------------------------------
// Nodes

CConnectEdge *CEdgeNode::addEdge(const CConnectEdge &e, double tol)
{
    // Only the first end to arrive fixes the node's position. Later ends never move it, even when
    // they lie farther away than tol.
    if (edges.count == 0) {
        position = e.end.position;
    } else if (!isWithinDistance(position, e.end.position, tol)) {
        // The stream precision is saved and restored so that the 16-digit print does not change
        // how later output is formatted.
        const std::streamsize precision = std::cout.precision(16);
        std::cout << " incompatible vertex! ";
        writeVertex(std::cout, position) << " ";
        writeVertex(std::cout, e.end.position) << std::endl;
        std::cout.precision(precision);
    }
    // The node keeps a heap copy, because the caller passes a temporary. The returned pointer is
    // the one that addCurve links as a partner.
    CConnectEdge *copy = new CConnectEdge(e);
    edges.append(copy);
    return copy;
}

bool CEdgeNode::removeEdge(CConnectEdge *e)
{
    if (!e)
        return false;
    // removeAll drops every duplicate pointer in one call, so the end is deleted only once
    // afterwards.
    const bool found = edges.removeAll(e) > 0;
    if (found)
        delete e;
    return found;
}

bool CEdgeNode::check(double tol) const
{
    if (edges.count == 1) {
        std::cout << "lonely edge !" << std::endl;
        return false;
    }
    // This case only prints a message; it does not make the check fail.
    if (edges.count == 2 && edges[0]->kind == 0 && edges[1]->kind == 0)
        std::cout << " lonely unknown edge !" << std::endl;
    double sum = 0.0;
    for (int i = 1; i < edges.count; ++i)
        sum += distanceOf(edges[i - 1]->end.position, edges[i]->end.position);
    // The sum is divided by the count, not by the number of gaps. For example, three ends with
    // consecutive distances 0.3 and 0.3 give 0.6 / 3 = 0.2. With no ends, the divisor becomes 1
    // and the sum is 0.
    const double mean = sum / std::max(edges.count, 1);
    if (tol < mean) {
        std::cout << "check failed.!" << std::endl;
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// The graph

CEdgeNodes::~CEdgeNodes()
{
    for (int i = 0; i < nodes.count; ++i) {
        // Copies of a node share the same end pointers, so the ends are freed only here, from the
        // graph's own nodes.
        nodes[i].edges.deleteAll();
        nodes[i].edges.clear();
    }
}

int CEdgeNodes::findNode(const CVertex<double, 3> &p) const
{
    // Ties keep the first node because the comparison is strict. A nearest node at or beyond the
    // tolerance still answers -1.
    double best = 1e10;
    int index = -1;
    for (int i = 0; i < nodes.count; ++i) {
        const double d = distanceOf(nodes[i].position, p);
        if (d < best) {
            best = d;
            index = i;
        }
    }
    return best < tolerance ? index : -1;
}

CEdgeNode *CEdgeNodes::nodeAt(const CVertex<double, 3> &p)
{
    const int i = findNode(p);
    return i < 0 ? nullptr : &nodes[i];
}

void CEdgeNodes::addEnd(const CPointOnCurve &p, int kind, CConnectEdge *&placed)
{
    const CConnectEdge end(p, kind);
    // An end within the tolerance of an existing node joins that node. Otherwise a new node is
    // filled first and then appended; the copy stored in the list shares the same end pointer.
    const int n = findNode(p.position);
    if (n >= 0) {
        placed = nodes[n].addEdge(end, tolerance);
        return;
    }
    CEdgeNode node;
    placed = node.addEdge(end, tolerance);
    nodes.append(node);
}

void CEdgeNodes::addCurve(CParametricGeometry *curve, double t0, double t1, int kind)
{
    // An undirected piece becomes two independent partner pairs with the same ends, so that two
    // loops can each consume one of them.
    const int passes = kind == 0 ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        CConnectEdge *a = nullptr, *b = nullptr;
        addEnd(CPointOnCurve(curve, t0), kind, a);
        addEnd(CPointOnCurve(curve, t1), flippedKind(kind), b);
        a->partner = b;
        b->partner = a;
    }
}

void CEdgeNodes::extractLoop(ZQ::List<CParametricGeometry *> &out)
{
    out.clear();
    lastWalkClosed = false;
    // Only one loop is returned per call, so repeated calls peel off loops one by one until no end
    // of kind 1 is left.
    for (int i = 0; i < nodes.count; ++i)
        for (int k = 0; k < nodes[i].edges.count; ++k)
            if (nodes[i].edges[k]->kind == 1) {
                out = walkLoop(nodes[i].edges[k], i);
                return;
            }
}

bool CEdgeNodes::travelPiece(CConnectEdge *e, ZQ::List<CParametricGeometry *> &loop)
{
    CConnectEdge *f = e->partner;
    Interval range(e->end.parameter, f->end.parameter);
    CParametricGeometry *copy = e->end.curve ? e->end.curve->clone() : nullptr;
    if (!copy) {
        // Nothing to append: the piece is skipped, its ends are still consumed below.
        std::cout << "emergency, copy returned NULL!" << std::endl;
    } else {
        // On a reversed curve, each parameter is mirrored into the domain. For example, with
        // domain [0, 10], the ends 2 and 5 become 8 and 5.
        if (copy->isReversedU()) {
            const Interval domain = *copy->domain(0);
            double lo = range.lo, hi = range.hi;
            range.set(mirrorInInterval(domain, lo), mirrorInInterval(domain, hi));
        }
        copy->setDomain(0, range);
        loop.append(copy);
    }
    // An end is looked for in the node at its position; a node opened after the end joined its
    // own may lie nearer to it, so the other nodes are searched as well.  Leaving f behind would
    // leave an end whose partner is deleted.
    const auto consume = [this](CConnectEdge *end) {
        const int at = findNode(end->end.position);
        if (at >= 0 && nodes[at].removeEdge(end))
            return true;
        for (int i = 0; i < nodes.count; ++i)
            if (i != at && nodes[i].removeEdge(end))
                return true;
        return false;
    };
    // If e cannot be removed, f is left in place.
    if (!consume(e))
        return false;
    return consume(f);
}

ZQ::List<CParametricGeometry *> CEdgeNodes::walkLoop(CConnectEdge *start, int startNode)
{
    ZQ::List<CParametricGeometry *> loop;
    lastWalkClosed = false;
    if (!start)
        return loop;
    int total = 0;
    for (int i = 0; i < nodes.count; ++i)
        total += nodes[i].edges.count;
    // Each piece has two ends, so steps is the number of pieces still in the graph; it bounds the
    // walk.
    const int steps = total / 2;
    int at = findNode(start->partner->end.position);
    // The piece arrives back at its own start node, so it forms a loop by itself.
    if (at == startNode) {
        if (!travelPiece(start, loop))
            std::cout << "couldnt remove EDGE !, looping may be strange" << std::endl;
        lastWalkClosed = true;
        return loop;
    }
    CConnectEdge *current = start;
    int kind = start->kind;
    int from = startNode;
    for (int i = 0;; ++i) {
        if (!travelPiece(current, loop))
            std::cout << "couldnt remove EDGE !" << std::endl;
        CConnectEdge *next = nullptr;
        if (at >= 0) {
            const CEdgeNode &node = nodes[at];
            // Undirected ends are preferred at each node. After an undirected piece, the walk
            // skips any end whose partner leads back to the node just left, so it does not run
            // back along the same cutting curve.
            for (int k = 0; k < node.edges.count && !next; ++k) {
                CConnectEdge *e = node.edges[k];
                if (e->kind != 0)
                    continue;
                if (kind != 0) {
                    next = e;
                } else if (!(from >= 0 &&
                             isWithinDistance(e->partner->end.position, nodes[from].position, tolerance))) {
                    next = e;
                }
            }
            // If no undirected end fits, the walk continues with a directed start of travel.
            for (int k = 0; k < node.edges.count && !next; ++k)
                if (node.edges[k]->kind == 1)
                    next = node.edges[k];
        }
        if (next)
            kind = next->kind;
        from = at;
        lastWalkClosed = from == startNode;
        if (!next)
            break;
        at = findNode(next->partner->end.position);
        // When the walk has returned to the start node, or the step bound is reached, the walk
        // ends and the chosen next piece is not travelled.
        if (i >= steps || from == startNode)
            break;
        current = next;
    }
    return loop;
}

// ---------------------------------------------------------------------------------------------
// The closest point of a loop

bool CLoop::closestPoint(const double *p, CPointOnCurve &out)
{
    // The 1e10 sentinel is never beaten when no curve yields a sample segment; the 9e9 test below
    // detects that case.
    double best = 1e10;
    for (int i = 0; i < curves.count; ++i) {
        CParCurve *c = curves[i];
        double smallest = 0.0;
        int at = -1;
        if (!nearestSampleSegment(*c, p, at, smallest))
            continue;
        if (smallest < best) {
            best = smallest;
            out = CPointOnCurve(c, c->parameters[at]);
        }
    }
    if (best >= 9e9)
        return false;
    // The nearest sample parameter is refined by projecting the point onto the whole domain of the
    // chosen curve.
    CCurvePointProjection projection(&out, p);
    const Interval domain = *out.curve->domain(0);
    projection.project(domain.lo, domain.hi);
    return true;
}
