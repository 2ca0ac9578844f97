// The border of a skin as closed chains of half-edges and composite curves, and the
// parametrisation of a tube-shaped skin cut open along one inner edge.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>

#include "nurbs/composite_curve.h"
#include "nurbs/cons_to_nurbs.h"
#include "nurbs/line_curve.h"
#include "nurbs/nurbs_surf.h"
#include "net/skin_topology.h"
#include "platform/debug_file.h"

namespace TARVO_SKIN {

// Builds the border of a skin from its unpartnered half-edges and parametrises a tube-shaped skin.
// buildBoundaryCurves links the border half-edges into chains through shared vertices. It keeps
// each closed chain both as a composite curve and as a loop in boundaryLoops. parametrizeTube
// needs exactly two loops and cuts the tube along an inner half-edge joining them by copying its
// two vertices. It then gives each loop's vertices u as running arc length, with v = 0 on the
// first loop and the cut edge's length on the second.
CHalfEdge *findContinuation(const HalfEdgeList &edges, CTopoV *vertex, CTopoV *&farVertex)
{
    CHalfEdge *found = nullptr;
    int matches = 0;
    // A half-edge matches by either end, so direction is ignored, and farVertex becomes its other
    // end. With several matches the last wins; with none, farVertex is left unchanged.
    for (int i = 0; i < edges.count; ++i) {
        CHalfEdge *h = edges.items[i];
        if (h->end == vertex) {
            found = h;
            farVertex = h->start;
            ++matches;
        }
        if (h->start == vertex) {
            found = h;
            farVertex = h->end;
            ++matches;
        }
    }
    if (matches > 1)
        std::cout << "no unique continuation found " << std::endl;
    else if (matches == 0 && edges.count > 0)
        std::cout << "no  continuation found " << std::endl;
    return found;
}

CHalfEdge *findAdjacentHalfEdge(const HalfEdgeList &edges, const CHalfEdge *edge, bool successor)
{
    for (int i = 0; i < edges.count; ++i) {
        CHalfEdge *h = edges.items[i];
        // As a successor, this finds a half-edge starting where edge ends; otherwise it finds one
        // ending where edge starts. The first in list order is returned.
        if (successor ? h->start == edge->end : h->end == edge->start)
            return h;
    }
    return nullptr;
}

CHalfEdge *findHalfEdgeEndingAt(const HalfEdgeList &edges, const CTopoV *vertex)
{
    for (int i = 0; i < edges.count; ++i)
        if (edges.items[i]->end == vertex)
            return edges.items[i];
    return nullptr;
}

HalfEdgeList CSkinTopology::boundaryHalfEdges() const
{
    HalfEdgeList out;
    for (int i = 0; i < halfEdges.count; ++i)
        if (halfEdges.items[i]->partnerCount == 0)
            out.append(halfEdges.items[i]);
    return out;
}

ZQ::List<CParametricGeometry *> CSkinTopology::buildBoundaryCurves()
{
    ZQ::List<CParametricGeometry *> result;
    HalfEdgeList border = boundaryHalfEdges();
    // boundaryLoops is rebuilt with one chain per closed composite, in the same order as the
    // returned curves, which the caller owns.
    boundaryLoops.clear();
    if (border.count == 0)
        return result;
    std::ofstream debug;
    Platform::openDebugStream(debug, "c:/tmp/ll.out");

    HalfEdgeList chain;
    CHalfEdge *current = border.items[0];
    chain.append(current);
    CTopoV *at = current->end;
    CTopoV *far = current->start;
    while (border.count > 0) {
        // Each pass removes the current half-edge from border, so the walk ends once all have been
        // used.
        if (current)
            border.removeAll(current);
        current = findContinuation(border, at, far);
        // at moves to the far end of the half-edge just found; finding none completes the chain.
        at = far;
        if (current) {
            chain.append(current);
            continue;
        }
        CCompositeCurve *composite = new CCompositeCurve;
        std::cout << "Adding a CC with " << chain.count << " curves " << std::endl;
        for (int i = 0; i < chain.count; ++i)
            composite->addMember(chain.items[i]->curve, false);
        composite->sortMembers(false);
        if (debug) {
            std::unique_ptr<NurbsSurf> fitted(facetAndFitCurve(composite, 0.01, 3, false));
            if (fitted) {
                fitted->write(debug);
                debug << std::endl;
            }
        }
        // Open chains are dropped together with their composite.
        if (composite->isClosed()) {
            result.append(composite);
            boundaryLoops.append(chain);
        } else {
            delete composite;
        }
        chain.clear();
        if (border.count > 0) {
            current = border.items[0];
            chain.append(current);
            at = current->end;
            far = current->start;
        }
    }
    return result;
}

namespace {

// Gives a stored half-edge another end vertex, keeping the set in its order.
void setEnd(ZQ::Set<CHalfEdge> &set, CHalfEdge *h, CTopoV *end)
{
    if (!h)
        return;
    // The entry is removed by pointer before its end changes, then reinserted where find places
    // the changed half-edge. A null half-edge is ignored.
    for (int i = 0; i < set.count; ++i) {
        if (set.items[i] == h) {
            set.removeAt(i, false);
            break;
        }
    }
    h->end = end;
    int pos = 0;
    set.find(*h, pos, nullptr);
    set.insertAt(h, pos);
}

// u along one boundary loop: the running sum of curve lengths from the entry vertex, v fixed.
// Answers the total.
double walkLoop(HalfEdgeList &loop, CHalfEdge *e, CTopoV *entry, CTopoV *exit, double v, bool bottom,
                std::ostream &debug)
{
    double u = 0.0;
    e->setVertexUV(0.0, v, entry);
    while (e) {
        // Walked half-edges leave loop, so the walk cannot turn back; any left over are reported.
        loop.removeAll(e);
        const double len = e->curve->length();
        // Each exit vertex gets the u reached so far: lengths 2 and 3 give 2 and 5, and 5 is
        // returned.
        e->setVertexUV(u + len, v, exit);
        if (debug) {
            std::unique_ptr<NurbsSurf> line(makeLineCurve(Vector(u, v, 0.0), Vector(u + len, v, 0.0)));
            line->write(debug);
            debug << std::endl;
        }
        u += len;
        CTopoV *next = nullptr;
        e = findContinuation(loop, exit, next);
        if (e)
            exit = next;
    }
    if (loop.count > 0)
        std::cout << (bottom ? "uupps, botedges not empty!" : "uupps, topedges not empty!") << std::endl;
    return u;
}

void writeRay(std::ostream &out, const Vector &from, const Vector &direction)
{
    Vector to = from;
    // The ray runs 20 times the direction's length.
    for (int i = 0; i < 3; ++i)
        to[i] += 20.0 * direction[i];
    std::unique_ptr<NurbsSurf> line(makeLineCurve(from, to));
    line->write(out);
    out << std::endl;
}

}  // namespace

bool CSkinTopology::parametrizeTube()
{
    ZQ::List<CParametricGeometry *> curves = buildBoundaryCurves();
    // Only the loops are needed, so the composite curves are freed at once.
    curves.deleteAll();
    if (boundaryLoops.count != 2)
        return false;
    std::cout << "ok we have two periodic boundary curves" << std::endl;
    HalfEdgeList bottom = boundaryLoops.items[0];
    HalfEdgeList top = boundaryLoops.items[1];

    CHalfEdge *b = nullptr, *r = nullptr, *t = nullptr;
    // Looks for an inner half-edge from a bottom vertex to a vertex where a top half-edge starts.
    // The search stops at the first bottom half-edge with such an edge, taking the last match
    // found there.
    for (int i = 0; i < bottom.count && !r; ++i) {
        const HalfEdgeList inner = innerHalfEdgesStartingAt(bottom.items[i]->start);
        for (int k = 0; k < inner.count; ++k) {
            for (int j = 0; j < top.count; ++j) {
                if (top.items[j]->start == inner.items[k]->end) {
                    r = inner.items[k];
                    t = top.items[j];
                    break;
                }
            }
        }
        if (r)
            b = bottom.items[i];
    }
    if (!r)
        return false;
    std::cout << "got a BreakEdge !" << std::endl;
    CHalfEdge *k = r->partner;
    // r becomes one side of the cut, running between the copies, while its partner k keeps p and
    // q.
    r->seamFlag = true;
    CTopoV *p = b->start, *q = t->start;
    CTopoV *pCopy = copyTopoV(*p), *qCopy = copyTopoV(*q);
    vertices.append(pCopy);
    vertices.append(qCopy);
    r->start = pCopy;
    setEnd(halfEdges, r, qCopy);
    // The length of k becomes v for the top loop.
    const double length = k->curve->length();

    const double tb = b->startParameter();
    Vector tangentB = b->curve->tangentAt(tb);
    if (norm(tangentB) > 1e-9)
        tangentB.normalize();
    else
        tangentB.fill(0.0);
    const double tt = t->startParameter();
    Vector tangentT = t->curve->tangentAt(tt);
    // The top tangent loses its component along axis and is made unit. A dot product with the unit
    // bottom tangent below 0.75, about 41 degrees, marks the top loop as running the other way.
    const double along = dotProduct(tangentT, axis) / dotProduct(axis, axis);
    for (int i = 0; i < 3; ++i)
        tangentT[i] -= along * axis[i];
    tangentT.divideBy(std::max(norm(tangentT), 2.2e-16));
    const bool flip = !(dotProduct(tangentT, tangentB) >= 0.75);

    std::ofstream rays;
    Platform::openDebugStream(rays, "c:/tmp/x0.out");
    if (rays) {
        writeRay(rays, b->curve->pointAt(tb, 0.0), tangentB);
        writeRay(rays, t->curve->pointAt(tt, 0.0), tangentB);
        writeRay(rays, t->curve->pointAt(tt, 0.0), tangentT);
    }

    // The bottom half-edge ending at p now ends at pCopy, so the walk from b closes at the copy.
    setEnd(halfEdges, findAdjacentHalfEdge(bottom, b, false), pCopy);
    if (flip)
        t->start = qCopy;
    else
        setEnd(halfEdges, findAdjacentHalfEdge(top, t, false), qCopy);

    std::ofstream debug;
    Platform::openDebugStream(debug, "c:/tmp/guv.out");
    const double u0 = walkLoop(bottom, b, p, b->end, 0.0, true, debug);
    CHalfEdge *first = t;
    CTopoV *exit = t->end;
    // A flipped top loop is walked from the other half-edge at q, in the opposite sense to t.
    if (flip) {
        exit = nullptr;
        first = findContinuation(top, q, exit);
    }
    // The top loop is walked at v = length; with no start, its total u is 0.
    const double u1 = first ? walkLoop(top, first, q, exit, length, false, debug) : 0.0;
    std::cout << "u0=" << u0 << " u1=" << u1 << std::endl;
    scaleVertexU(u0, u1, length);
    return true;
}

}  // namespace TARVO_SKIN
