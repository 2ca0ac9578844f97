/*
 * Closes the holes of a flat mesh by cutting ears on a directed graph of its boundary edges, each
 * edge labelled with its polygon. Every boundary corner becomes a wedge of its incoming and
 * outgoing edge with the hole's angle there, and the wedge list is kept sorted by angle. Each cut
 * adds the triangle across the chosen wedge and removes that wedge and its two neighbours. When
 * the closing edge is new, the two wedges meeting it are inserted. Cutting ends when the list is
 * empty or the chosen angle reaches stopAngle.
 */
#include "net/hole_graph_fill.h"

#include <cmath>
#include <iostream>

#include "containers/mesh_sorts.h"
#include "mesh/flat_mesh.h"
#include "mesh/mesh_undo.h"

using GraphAlgorithm::Edge;
using GraphAlgorithm::Graph;
using GraphAlgorithm::Vertex;

// Large enough that any wedge or vertex without an angle sorts last.
const double GraphPolyVertex::uncomputedAngle = 100.0 * 3.14159265358979323846;

void GraphPolyVertex::print(std::ostream &out) const { out << number; }

bool wedgeLess(const CWedge &a, const CWedge &b) { return a.angle < b.angle; }

bool lessByVertexAngle(const GraphPolyVertex &a, const GraphPolyVertex &b) { return a.angle < b.angle; }

namespace {

const double pi = 3.14159265358979323846;
const double nearlyStraight = 2.827433388230814;  // 0.9 pi
const int alternateLimit = 500;

// The hinge angle of (prev, v, next) about the mean of the two facet normals, when the corner's
// triangle faces within 60 degrees of both facets; uncomputedAngle otherwise.
double cornerAngle(CFlatMesh &mesh, int prev, int v, int next, const CVector<float, 3> &nIn,
                   const CVector<float, 3> &nOut)
{
    CVector<float, 3> t;
    // This is the triangle a cut would add, in the same corner order as addPolygon below, so the
    // normal checked belongs to the triangle actually made.
    if (!mesh.getTriangleNormal(next, v, prev, t))
        return GraphPolyVertex::uncomputedAngle;
    // Absolute cosines are tested, so the sign of each dot product is ignored.
    if (std::fabs(dot(t, nIn)) < 0.5 || std::fabs(dot(t, nOut)) < 0.5)
        return GraphPolyVertex::uncomputedAngle;
    // The mean of the two facet normals is the reference direction for the hinge angle.
    CVector<float, 3> n(nIn);
    n += nOut;
    n.normalize();
    return mesh.getHingeAngle(prev, v, next, &n);
}

void computeWedgeAngle(CFlatMesh &mesh, CWedge &w)
{
    // Reset first so that every early return leaves the wedge at uncomputedAngle, which sorts it
    // last.
    w.angle = GraphPolyVertex::uncomputedAngle;
    const int prev = w.incoming->first->number;
    const int v = w.incoming->second->number;
    const int next = w.outgoing->second->number;
    if (prev == -1 || next == -1) {
        std::cout << "triangle is not complete." << std::endl;
        return;
    }
    CVector<float, 3> nIn, nOut;
    if (!mesh.getFacetNormal(w.incoming->label, nIn) || !mesh.getFacetNormal(w.outgoing->label, nOut))
        return;
    w.angle = cornerAngle(mesh, prev, v, next, nIn, nOut);
}

// Inserts the wedge after every wedge of smaller or equal angle.
void insertSorted(ZQ::Set<CWedge> &wedges, CWedge *w)
{
    int after = -1;
    // after ends on the last wedge whose angle is not greater than w's, and insertAt places w
    // after it (after = -1 puts it first), so equal angles keep arrival order. Example: with
    // angles 1, 2, 2, 3, a new 2 gives after = 2 and lands fourth.
    while (after + 1 < wedges.count && !wedgeLess(*w, *wedges.items[after + 1]))
        ++after;
    wedges.insertAt(w, after);
}

template <class Pick>
int findWedge(const ZQ::Set<CWedge> &wedges, Pick pick)
{
    for (int i = 0; i < wedges.count; ++i)
        if (pick(*wedges.items[i]))
            return i;
    return -1;
}

// The wedges of one graph vertex: for 2k neighbours up to k (incoming edge, best outgoing edge)
// pairs, the neighbour list walked once over all attempts.
void formWedges(CFlatMesh &mesh, Graph &graph, Vertex *v, ZQ::Set<CWedge> &wedges, int &convex, int &concave)
{
    const ZQ::SubSet<Vertex> &nb = v->neighbours;
    // An empty or odd neighbour list yields no wedge at this vertex.
    if (nb.count == 0 || nb.count % 2 == 1)
        return;
    int pos = 0;
    for (int attempt = 0; attempt < nb.count / 2; ++attempt) {
        Edge *in = nullptr;
        // pos carries over between attempts, so each neighbour is tried as an incoming edge at
        // most once. A neighbour with no edge ends the scan, and that attempt adds no wedge.
        while (pos < nb.count) {
            Edge *e = graph.findEdge(v, nb.items[pos++]);
            if (!e)
                break;
            if (e->second == v) {
                in = e;
                break;
            }
        }
        if (!in)
            continue;
        CVector<float, 3> nIn;
        mesh.getFacetNormal(in->label, nIn);
        Edge *out = nullptr;
        double best = 1e10;
        // The outgoing edge is the one with the smallest hinge angle from the incoming edge,
        // measured about the incoming edge's facet normal.
        for (int j = 0; j < nb.count; ++j) {
            Edge *e = graph.findEdge(v, nb.items[j]);
            if (!e || e->first != v)
                continue;
            const double rating = mesh.getHingeAngle(in->first->number, v->number, e->second->number, &nIn);
            if (rating < best) {
                best = rating;
                out = e;
            }
        }
        if (!out)
            continue;
        CWedge *w = new CWedge(in, out);
        computeWedgeAngle(mesh, *w);
        // A wedge whose angle stayed uncomputed counts as convex here.
        if (w->angle >= pi)
            ++convex;
        else
            ++concave;
        // Appended unsorted; sortWedges orders the whole list once every vertex is done.
        wedges.insertAt(w, wedges.count - 1);
    }
}

// The wedge to cut: the smallest, or among fewer than alternateLimit wedges the smallest
// neighbour below 0.95 stopAngle of a nearly straight corner.
int chooseWedge(const ZQ::Set<CWedge> &wedges, double stopAngle)
{
    int choice = 0;
    // Large lists always take the front wedge, which is the smallest because the list is sorted.
    if (wedges.count >= alternateLimit)
        return choice;
    double best = 0.95 * stopAngle;
    bool found = false;
    for (int i = 0; i < wedges.count; ++i) {
        const CWedge &a = *wedges.items[i];
        // Uncomputed wedges also pass this test, so their neighbours are candidates too.
        if (a.angle < nearlyStraight)
            continue;
        // These are the corner before a (its outgoing edge is a's incoming edge) and the corner
        // after it.
        const int before = findWedge(wedges, [&a](const CWedge &x) { return x.outgoing == a.incoming; });
        const int after = findWedge(wedges, [&a](const CWedge &x) { return x.incoming == a.outgoing; });
        for (int c : {before, after}) {
            if (c >= 0 && wedges.items[c]->angle < best) {
                best = wedges.items[c]->angle;
                choice = c;
                found = true;
            }
        }
    }
    // Falls back to 0 when no neighbour of a nearly straight corner lies below 0.95 stopAngle;
    // with a stopAngle of pi, that bound is about 2.985.
    return found ? choice : 0;
}

// Orders the wedge list by angle through an index sort of its pointers.
void sortWedges(ZQ::Set<CWedge> &wedges)
{
    const int n = wedges.count;
    if (n < 2)
        return;
    // Only the pointers are rearranged; the wedges themselves stay where they are.
    ZQ::List<int> perm;
    ZQ::List<CWedge *> copy;
    for (int i = 0; i < n; ++i) {
        perm.append(i);
        copy.append(wedges.items[i]);
    }
    quickSortWedgePointers(copy.items, perm.items, 0, n - 1, &wedgeLess);
    for (int i = 0; i < n; ++i)
        wedges.items[i] = copy.items[perm.items[i]];
}

}  // namespace

bool computeBoundaryVertexAngle(CFlatMesh &mesh, GraphPolyVertex &v, Graph &graph)
{
    // Set first so that every false return leaves uncomputedAngle in v.
    v.angle = GraphPolyVertex::uncomputedAngle;
    if (v.neighbours.count != 2)
        return false;
    Edge *edges[2];
    for (int k = 0; k < 2; ++k) {
        edges[k] = graph.findEdge(&v, v.neighbours.items[k]);
        if (!edges[k]) {
            std::cout << "edge not found... " << std::endl;
            return false;
        }
    }
    int prev = -1, next = -1;
    // prev comes from the edge ending at v and next from the edge starting there; two edges
    // pointing the same way leave one of them at -1.
    for (Edge *e : edges) {
        if (e->first == &v)
            next = e->second->number;
        if (e->second == &v)
            prev = e->first->number;
    }
    if (prev == -1 || next == -1) {
        std::cout << "triangle is not complete." << std::endl;
        return false;
    }
    CVector<float, 3> nIn, nOut;
    // Which facet is called nIn does not matter, because cornerAngle only adds the two normals and
    // tests each one alike.
    if (!mesh.getFacetNormal(edges[0]->label, nIn)) {
        std::cout << "facetNormal0 no found." << std::endl;
        return false;
    }
    if (!mesh.getFacetNormal(edges[1]->label, nOut)) {
        std::cout << "facetNormal1 no found." << std::endl;
        return false;
    }
    const double angle = cornerAngle(mesh, prev, v.number, next, nIn, nOut);
    if (angle == GraphPolyVertex::uncomputedAngle)
        return false;
    v.angle = angle;
    return true;
}

bool fillHolesOnBoundaryGraph(CFlatMesh &mesh, double stopAngle)
{
    mesh.buildPolygonEdges();  // also drops the derived normals: new triangles use their corners
    if (mesh.polygonEdges.count < 2)
        return false;

    Graph graph;
    for (int i = 0; i < mesh.polygonEdges.count; ++i) {
        const CFlatMesh::CPolygonEdge &e = mesh.polygonEdges.items[i];
        // An edge with a polygon but none on its other side is a boundary edge. It enters the
        // graph directed as stored, and its polygon's normal later serves the wedges on it.
        if (e.polygon != -1 && e.other == -1)
            graph.addEdge(new GraphPolyVertex(e.from), new GraphPolyVertex(e.to), true, e.polygon);
    }

    ZQ::Set<CWedge> wedges(false);  // owns its wedges
    int convex = 0, concave = 0;
    for (int i = 0; i < graph.vertices.count; ++i)
        formWedges(mesh, graph, graph.vertices.items[i], wedges, convex, concave);
    std::cout << " num convex angles =" << convex << " num konkave angles=" << concave << std::endl;
    sortWedges(wedges);

    // Facets from this index on are the triangles this call adds, and all of them go into the one
    // undo record.
    const int firstAdded = mesh.getFacetCount();
    for (;;) {
        // Chosen before the empty check; an empty list gives 0, and the loop ends at the next
        // test.
        const int choice = chooseWedge(wedges, stopAngle);
        if (choice != 0)
            std::cout << "using alternate wedge=" << choice << std::endl;
        if (wedges.count == 0)
            break;
        CWedge *w = wedges.items[choice];
        // A chosen wedge with an uncomputed angle also ends the filling for any stopAngle up to
        // 100 pi.
        if (w->angle >= stopAngle) {
            std::cout << "break with oAngle=" << w->angle << std::endl;
            break;
        }
        // Read here because every later step uses these edges, while the wedge itself is removed
        // below.
        Edge *in = w->incoming;
        Edge *out = w->outgoing;
        Vertex *prev = in->first;
        Vertex *next = out->second;
        const int corners[3] = {next->number, in->second->number, prev->number};
        const int t = mesh.addPolygon(corners, 3);
        Edge *joined = graph.findEdge(prev, next);
        Edge *made = nullptr;
        // If prev and next are already joined, the hole closes there and no new wedge is made.
        // Otherwise the new edge is labelled with triangle t, so the wedges at it use t's normal.
        if (!joined) {
            graph.addEdge(new GraphPolyVertex(prev->number), new GraphPolyVertex(next->number), true, t);
            made = graph.findEdge(prev, next);
        }

        wedges.removeAt(choice, true);
        Edge *prevIncoming = nullptr, *nextOutgoing = nullptr;
        // The wedges at prev and next each lose an edge to the cut; their other edges are kept to
        // pair with the new edge.
        const int atPrev = findWedge(wedges, [in](const CWedge &x) { return x.outgoing == in; });
        if (atPrev >= 0) {
            prevIncoming = wedges.items[atPrev]->incoming;
            wedges.removeAt(atPrev, true);
        }
        const int atNext = findWedge(wedges, [out](const CWedge &x) { return x.incoming == out; });
        if (atNext >= 0) {
            nextOutgoing = wedges.items[atNext]->outgoing;
            wedges.removeAt(atNext, true);
        }
        if (made) {
            if (prevIncoming) {
                CWedge *a = new CWedge(prevIncoming, made);
                computeWedgeAngle(mesh, *a);
                insertSorted(wedges, a);
            }
            if (nextOutgoing) {
                CWedge *b = new CWedge(made, nextOutgoing);
                computeWedgeAngle(mesh, *b);
                insertSorted(wedges, b);
            }
        }
    }

    // The triangles cut are taken back as one edit.
    recordAddedPolygons(mesh, firstAdded);
    // Rebuilt so the edge list includes the added triangles.
    mesh.buildPolygonEdges();
    mesh.modified = true;
    return true;
}
