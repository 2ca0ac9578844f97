// The topology build: the poly-line network cut into faces by a cycle search, and the
// bookkeeping of faces, loops, seams and node records that the net's operations share.
#include <GL/gl.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <vector>

#include "net/seam_patches.h"
#include "net/surface_net.h"
#include "nurbs/nurbs_surf.h"

namespace {

// Answers the grid point behind a graph vertex, or null when the vertex is no _CVertex;
// drawLoopOutlines skips such vertices, and buildTopology takes the null as a side end.
CVertex<float, 3> *pointOf(GraphAlgorithm::Vertex *v)
{
    GraphAlgorithm::_CVertex *c = dynamic_cast<GraphAlgorithm::_CVertex *>(v);
    return c ? c->point : nullptr;
}

// The piece data of one cycle side, with its end grid points in the cycle's direction.
struct Side {
    // The poly-line that the piece lies on; from and to index its points with from below to,
    // whichever way the cycle runs.
    COffset_PointList *list;
    int from, to;
    // The piece's end grid points in the cycle's direction; mergeSidesAlongOneList compares these
    // pointers to find the node that two sides share.
    CVertex<float, 3> *first, *second;
};

// Two consecutive sides on one poly-line that share one node become one side.
void mergeSidesAlongOneList(ZQ::List<Side> &sides)
{
    // Triangles are never merged, so a three-piece cycle keeps three sides even when two of them
    // run along one poly-line.
    if (sides.count < 4)
        return;
    // i runs up to count so the last pair wraps onto the first; after a merge i stays put, and the
    // widened side is then compared with its new successor.
    for (int i = 1; i <= sides.count;) {
        Side &a = sides.items[i - 1];
        Side &b = sides.items[i % sides.count];
        if (sides.count < 2 || &a == &b || a.list != b.list) {
            ++i;
            continue;
        }
        // Exactly three distinct indices means the two pieces meet at one point of the list. For
        // a=(2,5) and b=(5,9) the distinct indices are 2, 5 and 9, and a becomes (2,9). Two
        // distinct indices (the same span twice) or four (disjoint spans) leave both sides alone.
        int idx[4] = {a.from, a.to, b.from, b.to};
        int distinct[4];
        int n = 0;
        for (int k = 0; k < 4; ++k) {
            bool seen = false;
            for (int m = 0; m < n && !seen; ++m)
                seen = distinct[m] == idx[k];
            if (!seen)
                distinct[n++] = idx[k];
        }
        if (n != 3) {
            ++i;
            continue;
        }
        int lo = distinct[0], hi = distinct[0];
        for (int m = 1; m < 3; ++m) {
            lo = distinct[m] < lo ? distinct[m] : lo;
            hi = distinct[m] > hi ? distinct[m] : hi;
        }
        a.from = lo;
        a.to = hi;
        // The end of b that a lacks replaces a's shared end. With a from P to Q and b from Q to R,
        // bOther is R and a.second becomes R, so a then runs P to R.
        CVertex<float, 3> *bOther = (b.first == a.first || b.first == a.second) ? b.second : b.first;
        if (a.first == b.first || a.first == b.second)
            a.first = bOther;
        else
            a.second = bOther;
        // When i equals count, b is the first side, so removing it also ends the loop, because i
        // then exceeds the new count.
        sides.removeAt(i % sides.count);
    }
}

// The pieces of a cycle as the graph's edges, in cycle order (null where a pair has none).
std::vector<GraphAlgorithm::Edge *> cycleEdges(GraphAlgorithm::Graph &graph, const GraphAlgorithm::Cycle &cycle)
{
    // One entry per pair of consecutive cycle entries, count - 1 in all; a pair with no graph edge
    // gives null, and boundsFacesMade rejects it.
    std::vector<GraphAlgorithm::Edge *> edges;
    for (int l = 1; l < cycle.count; ++l)
        edges.push_back(graph.findEdge(cycle.items[l - 1], cycle.items[l]));
    return edges;
}

// A linear search for the pointer in the list.
bool holds(const std::vector<GraphAlgorithm::Edge *> &edges, const GraphAlgorithm::Edge *e)
{
    return std::find(edges.begin(), edges.end(), e) != edges.end();
}

// Whether the cycle is exactly the outer boundary of faces made before it in this build
// (`made`: the pieces of each face that used up its edges).  Every piece of such a cycle is
// used once; the faces reached from its pieces across pieces used twice have no other
// boundary piece.  A face spanned over it would lie over those faces.
bool boundsFacesMade(const std::vector<GraphAlgorithm::Edge *> &pieces,
                     const std::vector<std::vector<GraphAlgorithm::Edge *>> &made)
{
    // A piece that is missing, unused or already used by two faces rules the cycle out at once.
    for (const GraphAlgorithm::Edge *e : pieces)
        if (!e || e->useCount != 1)
            return false;
    // The region starts with every made face that holds a piece of the cycle, one entry per face.
    std::vector<std::size_t> region;
    for (std::size_t f = 0; f < made.size(); ++f)
        for (const GraphAlgorithm::Edge *e : pieces)
            if (holds(made[f], e)) {
                region.push_back(f);
                break;
            }
    // region grows while the loop scans it, so this walks across shared edges to every face
    // reachable from the seed faces.
    for (std::size_t r = 0; r < region.size(); ++r)
        for (const GraphAlgorithm::Edge *e : made[region[r]]) {
            if (e->useCount != -1)  // an edge used by two faces is marked -1
                continue;
            for (std::size_t f = 0; f < made.size(); ++f)
                if (holds(made[f], e) && std::find(region.begin(), region.end(), f) == region.end())
                    region.push_back(f);
        }
    // The region's boundary: its pieces that one face of it uses.
    std::size_t boundary = 0;
    // Any region edge that only one region face holds and that is not in the cycle shows the
    // region reaching past the cycle. Example: two quads sharing one edge (marked -1) have six
    // outer edges, all used once; a six-piece cycle along them counts six boundary edges, equal to
    // pieces.size(), so it is skipped.
    for (std::size_t r = 0; r < region.size(); ++r)
        for (const GraphAlgorithm::Edge *e : made[region[r]]) {
            int uses = 0;
            for (std::size_t q = 0; q < region.size(); ++q)
                uses += holds(made[region[q]], e) ? 1 : 0;
            if (uses != 1)
                continue;
            if (!holds(pieces, e))
                return false;
            ++boundary;
        }
    return boundary == pieces.size();
}

}  // namespace

// Answers false only for a null list or an index outside its points, and answers true even when
// neither lookup finds the edge; in that case no piece data is attached.
bool addEdgePieceToGraph(GraphAlgorithm::Graph &graph, COffset_PointList *list, int first, int last, int label)
{
    if (!list || first < 0 || last < 0 || first >= list->points.count || last >= list->points.count)
        return false;
    CVertex<float, 3> *p = list->points.items[first];
    CVertex<float, 3> *q = list->points.items[last];
    graph.addEdge(new GraphAlgorithm::_CVertex(p), new GraphAlgorithm::_CVertex(q), true, label);
    // The graph is asked again by value for the two vertices it keeps, and these build the key for
    // the edge search.
    GraphAlgorithm::Vertex *a = graph.getVertex(GraphAlgorithm::_CVertex(p));
    GraphAlgorithm::Vertex *b = graph.getVertex(GraphAlgorithm::_CVertex(q));
    GraphAlgorithm::Edge key(a, b, -1);
    int pos = 0;
    GraphAlgorithm::Edge *e = graph.edges.find(key, pos, nullptr) ? graph.edges.items[pos] : nullptr;
    if (!e) {
        // A stored vertex that moved breaks the order: the scan finds the edge (and reports it).
        e = graph.findEdge(a, b);
    }
    if (e)
        e->data = new GraphAlgorithm::EdgeData(nullptr, nullptr, list, first, last);
    return true;
}

namespace TD {

bool CSurfaceNet::buildTopology()
{
    // saved is cleared and use counts refreshed even when online topology is off and nothing else
    // happens.
    saved = false;
    countVertexUses();
    if (!onlineTopology)
        return false;
    modified = false;
    // Every existing loop is marked here. makeFace clears the mark of each loop a cycle matches
    // again, and removeStaleLoops at the end removes the loops still marked.
    markLoopsStale();

    GraphAlgorithm::Graph graph;
    ZQ::List<GraphAlgorithm::EdgeData *> pieceData;
    for (int i = 0; i < pointLists.count; ++i) {
        COffset_PointList *list = pointLists.items[i];
        if (!list->getGeometry())
            list->getCurve();
        // Pieces run between successive nodes, the points used by more than one poly-line. Points
        // before the first node or after the last give no edge. With use counts 1,2,1,1,3,2 along
        // a list, the pieces are (1,4) and (4,5); each edge is labelled with the list's index i.
        int j = 0;
        while (j < list->points.count && getUseCount(list->points.items[j], false) <= 1)
            ++j;
        if (j >= list->points.count)
            continue;
        for (int k = j + 1; k < list->points.count; ++k) {
            if (getUseCount(list->points.items[k], false) <= 1)
                continue;
            CVertex<float, 3> *p = list->points.items[j];
            CVertex<float, 3> *q = list->points.items[k];
            // p == q arises when a poly-line reaches the same node twice in a row of nodes; it is
            // only logged, and the edge is still added.
            if (p == q)
                std::cout << "adding a sel pointing edge " << vertexIdentity(p) << std::endl;
            GraphAlgorithm::Edge *e =
                graph.addEdge(new GraphAlgorithm::_CVertex(p), new GraphAlgorithm::_CVertex(q), true, i);
            if (e) {
                // pieceData keeps each record until the end of the build; the graph is local, so
                // the edges pointing to them go with it.
                GraphAlgorithm::EdgeData *d = new GraphAlgorithm::EdgeData(nullptr, nullptr, list, j, k);
                pieceData.append(d);
                // Two pieces of one list between the same nodes: the later one describes it.
                e->data = d;
            }
            j = k;
        }
    }

    // Checks that every neighbour relation has an edge; a miss is only logged.
    for (int i = 0; i < graph.vertices.count; ++i) {
        GraphAlgorithm::Vertex *v = graph.vertices.items[i];
        for (int k = 0; k < v->neighbours.count; ++k) {
            GraphAlgorithm::Vertex *w = v->neighbours.items[k];
            if (w != v && !graph.findEdge(v, w))
                std::cout << "Edge has not been found " << std::endl;
        }
    }

    bool severe = false;
    std::vector<std::vector<GraphAlgorithm::Edge *>> facesMade;  // the pieces of faces that used up edges
    // Cycles of 3 to 12 pieces, and never longer than the vertex count allows: with 5 graph
    // vertices, n runs from 3 to 5.
    const int maxLength = graph.vertices.count + 1 < 13 ? graph.vertices.count + 1 : 13;
    for (int n = 3; n < maxLength; ++n) {
        ZQ::List<GraphAlgorithm::Cycle> cycles;
        graph.findCycles(n, cycles, false);
        ZQ::List<int> weights;
        for (int c = 0; c < cycles.count; ++c) {
            GraphAlgorithm::Cycle &cycle = cycles.items[c];
            // A cycle's weight is the sum of its edges' use counts at the start of this length, so
            // cycles over less used edges are tried first.
            int w = 0;
            for (int l = 1; l < cycle.count; ++l) {
                GraphAlgorithm::Edge *e = graph.findEdge(cycle.items[l - 1], cycle.items[l]);
                if (e)
                    w += e->useCount;
            }
            weights.append(w);
        }
        for (int taken = 0; taken < cycles.count; ++taken) {
            // Each pass takes the lowest remaining weight (the first index on a tie) and
            // overwrites it, so every cycle of this length is handled once, in ascending order.
            int best = 0;
            for (int c = 1; c < cycles.count; ++c)
                if (weights.items[c] < weights.items[best])
                    best = c;
            weights.items[best] = 0x200000;
            GraphAlgorithm::Cycle &cycle = cycles.items[best];

            // A cycle along an edge that two four-sided faces use up is dropped whole.
            bool bad = false;
            // This reads live use counts, so edges used up by cycles taken earlier in this same
            // length count too.
            for (int l = 1; l < cycle.count && !bad; ++l) {
                GraphAlgorithm::Edge *e = graph.findEdge(cycle.items[l - 1], cycle.items[l]);
                bad = e && e->useCount < 0;
            }
            if (bad)
                continue;
            // The outer ring of faces made already makes no face over them.
            if (n > 4 && boundsFacesMade(cycleEdges(graph, cycle), facesMade))
                continue;

            ZQ::List<Side> sides;
            ZQ::List<CCoEdge *> coEdgeList;
            for (int l = 1; l < cycle.count; ++l) {
                GraphAlgorithm::Edge *e = graph.findEdge(cycle.items[l - 1], cycle.items[l]);
                if (!e) {
                    std::cout << "cycle edge  not found." << std::endl;
                    continue;
                }
                CVertex<float, 3> *p = pointOf(cycle.items[l - 1]);
                CVertex<float, 3> *q = pointOf(cycle.items[l]);
                // An edge without piece data loses its side, so the face is built with fewer
                // sides; severe records this for the message after the search.
                if (!e->data) {
                    severe = true;
                    std::cout << "cycle edge  " << vertexIdentity(p) << " to " << vertexIdentity(q) << " not found !"
                              << std::endl;
                    continue;
                }
                e->data->word1 = p;
                e->data->word2 = q;
                Side side = {e->data->pointList, e->data->from, e->data->to, p, q};
                sides.append(side);
                CCoEdge key(p, q, side.list);
                // A seam that the set finds equal to the key is reused, so the seam set holds a
                // single entry per key; its poly-line and span are then set from this piece.
                CCoEdge *c = coEdges.findElement(key);
                if (!c)
                    c = coEdges.insert(new CCoEdge(p, q, side.list));
                c->pointList = side.list;
                c->startIndex = side.from;
                c->endIndex = side.to;
                // The seam's grid points are ordered by vertexIdentity, so they come out the same
                // whichever way the cycle runs.
                const bool swap = vertexIdentity(q) < vertexIdentity(p);
                c->gridPoint1 = swap ? q : p;
                c->gridPoint2 = swap ? p : q;
                coEdgeList.append(c);
            }
            mergeSidesAlongOneList(sides);
            // The corners are the ends of the merged sides. A five-piece cycle whose two
            // consecutive pieces lie on one list becomes four sides, and the T-node between those
            // pieces is no corner.
            ZQ::Set<CVertex<float, 3> *> corners;
            for (int s = 0; s < sides.count; ++s) {
                corners.insert(sides.items[s].first);
                corners.insert(sides.items[s].second);
            }
            // Every surviving cycle is passed to makeFace whatever its side count; only four-sided
            // ones go on to use up their edges.
            makeFace(cycle, coEdgeList, corners);
            if (sides.count == 4) {
                // The made face's pieces are recorded before the edges are used, and later and
                // longer cycles test against them in boundsFacesMade.
                facesMade.push_back(cycleEdges(graph, cycle));
                graph.useCycleEdges(cycle);
            }
        }
    }
    if (severe)
        std::cout << "a Severe Error has occurred. loops may be shortened." << std::endl;
    for (int i = 0; i < pieceData.count; ++i)
        delete pieceData.items[i];
    // Removes the loops that no cycle of this build matched.
    removeStaleLoops();
    return true;
}

namespace {

// Compares the points by value, not by pointer and in any order; two sets with different counts
// never match.
bool sameMembers(const ZQ::Set<CVertex<float, 3> *> &a, const ZQ::Set<CVertex<float, 3> *> &b)
{
    if (a.count != b.count)
        return false;
    for (int i = 0; i < a.count; ++i) {
        bool found = false;
        for (int k = 0; k < b.count && !found; ++k)
            found = *a.items[i] == *b.items[k];
        if (!found)
            return false;
    }
    return true;
}

}  // namespace

bool CSurfaceNet::makeFace(const GraphAlgorithm::Cycle &cycle, const ZQ::List<CCoEdge *> &coEdgeList,
                           const ZQ::Set<CVertex<float, 3> *> &corners)
{
    // An empty seam list is only logged; the face is still matched or made.
    if (coEdgeList.count == 0)
        std::cout << "oops, empty coList" << std::endl;
    // The first loop whose corner points equal the cycle's by value takes the new cycle and seams
    // and loses its stale mark, so that face survives the build with its patch.
    for (Face *f = faces; f; f = f->getNext()) {
        for (Loop *l = f->getFirstLoop(); l; l = l->getNext()) {
            if (!sameMembers(l->getVertexSet(), corners))
                continue;
            l->clearMark();
            l->setCycle(cycle);
            l->setCoEdges(coEdgeList);
            return false;
        }
    }
    Loop *loop = new Loop();
    loop->setCycle(cycle);
    loop->setCoEdges(coEdgeList);
    for (int i = 0; i < corners.count; ++i)
        loop->getVertexSet().insert(*corners.items[i]);
    loop->clearMark();
    // New faces go to the head of the list, which keeps the list newest first.
    Face *face = new Face(loop);
    face->setNext(faces);
    faces = face;
    return true;
}

void CSurfaceNet::removeStaleLoops()
{
    // After each removal the iterator restarts from the head, because removeLoop may have deleted
    // the face the iterator stood on. A loop that removeLoop refuses is passed over, and stale
    // loops of Ribbon faces are kept.
    LoopIterator it(faces);
    for (Loop *l = it.next(); l;) {
        Face *owner = l->getOwner();
        if (l->isMarked() && !(owner && owner->getState() == Ribbon) && removeLoop(l)) {
            it.reset(faces);
            l = it.next();
            continue;
        }
        l = it.next();
    }
}

bool CSurfaceNet::removeLoop(Loop *loop)
{
    if (!loop)
        return false;
    Face *face = loop->getOwner();
    if (!face)
        return false;
    // A first loop takes its whole face with it, but only when it is the face's only loop; a first
    // loop with later loops is refused.
    if (face->getFirstLoop() == loop) {
        if (loop->getNext())
            return false;
        deleteFace(face);
        return true;
    }
    Loop *prev = face->getFirstLoop();
    while (prev && prev->getNext() != loop)
        prev = prev->getNext();
    if (!prev)
        return false;
    // A later loop is unlinked, taken off both sides of every seam, and deleted, while the face
    // stays.
    prev->setNext(loop->getNext());
    detachLoop(loop);
    delete loop;
    return true;
}

bool CSurfaceNet::deleteFace(Face *face)
{
    if (!face)
        return false;
    if (faces == face) {
        faces = face->getNext();
    } else {
        Face *prev = faces;
        while (prev && prev->getNext() != face)
            prev = prev->getNext();
        if (prev)
            prev->setNext(face->getNext());
    }
    face->setNext(nullptr);
    // The pick is cleared so it does not point at the deleted face.
    if (pickedFace == face)
        pickedFace = nullptr;
    char name[32];
    // The face's display entity is found by the face's name.
    container.deleteByName(CHollerithString(face->getName(name)));
    dropDeviationPicture(face);
    for (Loop *l = face->getFirstLoop(); l; l = l->getNext())
        detachLoop(l);
    // Node records on the face's patch go before the face does, so none keeps pointing at its
    // patch.
    removeVertexInfoFor(face->getSurface());
    // A Ribbon face's surface is detached before the delete; clearFaceSurface also leaves a Ribbon
    // face's surface alone.
    if (face->getState() == Ribbon)
        face->setSurface(nullptr);
    delete face;
    return true;
}

bool CSurfaceNet::clearFaceSurface(Face *face)
{
    if (!face || face->getState() == Ribbon)
        return false;
    char name[32];
    // The display entity, the deviation picture and the node records go even when the face has no
    // patch; the answer is then false.
    container.deleteByName(CHollerithString(face->getName(name)));
    dropDeviationPicture(face);
    removeVertexInfoFor(face->getSurface());
    if (!face->getSurface())
        return false;
    delete face->getSurface();
    face->setSurface(nullptr);
    return true;
}

void CSurfaceNet::showDeviationPicture(Face *face, COpenGLEntity *picture)
{
    // The picture is the net's once passed in: it is deleted for a null face, and also when the
    // container answers with another entity under the face's key.
    if (!picture)
        return;
    if (!face) {
        delete picture;
        return;
    }
    // Any earlier picture of the face is dropped first, so a face has at most one.
    dropDeviationPicture(face);
    picture->setOwnerKey(face);
    if (container.addEntity(picture, true) != picture)
        delete picture;  // the face's key is taken by an entity that is no picture
}

bool CSurfaceNet::dropDeviationPicture(Face *face)
{
    // Only an entity under the face's key that carries deviationPictureName is deleted; another
    // entity under that key stays. True only when one was deleted.
    COpenGLEntity *picture = face ? container.findByOwnerKey(face) : nullptr;
    return picture && picture->name.text && std::strcmp(picture->name.text, deviationPictureName) == 0 &&
           container.deleteEntity(picture);
}

int CSurfaceNet::detachLoop(Loop *loop)
{
    // Clears the loop from both sides of every seam and answers how many seams it touched; the
    // loop itself is not deleted.
    int n = 0;
    for (int i = 0; i < coEdges.count; ++i) {
        CCoEdge *c = coEdges.items[i];
        bool touched = false;
        if (c->leftLoop == loop) {
            c->setLeftLoop(nullptr);
            touched = true;
        }
        if (c->rightLoop == loop) {
            c->setRightLoop(nullptr);
            touched = true;
        }
        n += touched ? 1 : 0;
    }
    return n;
}

void CSurfaceNet::detachPointList(COffset_PointList *list)
{
    if (!list)
        return;
    // Seams on the list lose their poly-line but stay in the set; node records go only for a list
    // with a ribbon.
    for (int i = 0; i < coEdges.count; ++i)
        if (coEdges.items[i]->pointList == list)
            coEdges.items[i]->setPointList(nullptr);
    if (list->hasRibbon())
        removeVertexInfoFor(list->getGeometry());
}

void CSurfaceNet::removeVertexInfoFor(CParametricGeometry *surface)
{
    if (!surface)
        return;
    for (int i = 0; i < vertexInfos.count; ++i) {
        ZQ::Set<CPointOnSurfaceBoundary> &records = vertexInfos.items[i]->records;
        // k stays put after a removal. A failed removal is logged and retried once, and k advances
        // only if that fails too, so the scan always ends.
        for (int k = 0; k < records.count;) {
            if (records.items[k]->surface != surface) {
                ++k;
                continue;
            }
            if (!records.removeAt(k, true)) {
                std::cout << "topology Problem:failed deletion ov a vConn-Object." << std::endl;
                if (!records.removeAt(k, true))
                    ++k;
            }
        }
    }
}

void CSurfaceNet::removeCoEdgesAt(CVertex<float, 3> *point)
{
    if (!point)
        return;
    // A seam goes when the point is either of its grid points or either of its vertices. i stays
    // put because deleteCoEdge takes the seam out of coEdges.
    for (int i = 0; i < coEdges.count;) {
        CCoEdge *c = coEdges.items[i];
        if (c->gridPoint1 == point || c->gridPoint2 == point || c->vertex1 == point || c->vertex2 == point)
            deleteCoEdge(c);
        else
            ++i;
    }
}

void CSurfaceNet::deleteCoEdge(CCoEdge *coEdge)
{
    if (!coEdge)
        return;
    // The matcher may hold the seam more than once, so removals repeat until none is left.
    if (matcher)
        while (matcher->coEdges.remove(coEdge, false)) {
        }
    // Every loop's seam list drops the pointer before the delete, so no loop keeps it.
    for (LoopIterator it(faces); Loop *l = it.next();) {
        ZQ::List<CCoEdge *> &list = l->getCoEdges();
        for (int k = 0; k < list.count;)
            if (list.items[k] == coEdge)
                list.removeAt(k);
            else
                ++k;
    }
    // The seam is found in the set by pointer identity, not through the set's ordering.
    for (int i = 0; i < coEdges.count; ++i)
        if (coEdges.items[i] == coEdge) {
            coEdges.removeAt(i, false);
            break;
        }
    delete coEdge;
}

void CSurfaceNet::markLoopsStale()
{
    for (LoopIterator it(faces); Loop *l = it.next();)
        l->setMark();
}

void CSurfaceNet::drawLoopOutlines()
{
    // Depth testing is turned off so the outlines show through the patches, and it stays off on
    // return.
    glDisable(GL_DEPTH_TEST);
    for (LoopIterator it(faces); Loop *l = it.next();) {
        // Only loops with four sides are outlined.
        if (l->countSides() != 4)
            continue;
        glBegin(GL_LINE_LOOP);
        GraphAlgorithm::Cycle &cycle = l->getCycle();
        // The cycle's last entry is left out; GL_LINE_LOOP closes the outline back to the first
        // point.
        for (int i = 0; i + 1 < cycle.count; ++i) {
            CVertex<float, 3> *p = pointOf(cycle.items[i]);
            if (p)
                glVertex3f((*p)[0], (*p)[1], (*p)[2]);
        }
        glEnd();
    }
}

}  // namespace TD
