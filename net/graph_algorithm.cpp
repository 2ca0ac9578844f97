/*
 * Enumerates the simple cycles of a given length in a graph whose vertices keep their own
 * neighbour lists, and files each cycle once in a caller's list. Vertex::extendPath walks
 * depth-first from a start vertex and getCycles drops each path's reversed twin. Graph::findCycles
 * runs that for every stored vertex, checks the list through findCycle and isSameSet, and appends
 * the new cycles. With useEdges, useCycleEdges counts uses per edge and unlinks the two vertices
 * of any edge used twice, so the vertices enumerated later no longer walk it. Vertices and edges
 * sit in sets sorted by their orders, so getVertex and the fast path of findEdge depend on that
 * order staying intact.
 */
#include "net/graph_algorithm.h"

#include <cstdint>
#include <iostream>
#include <unordered_set>
#include <vector>

namespace GraphAlgorithm {

// ---- vertices ------------------------------------------------------------------------------------

void Vertex::print(std::ostream &) const {}

// Depth-first: path[0..depth-1] holds the vertices walked so far and this vertex comes next. At
// depth == length the walk is complete, and with closedOnly it is kept only when this vertex is
// the start, e.g. on a triangle s, a, b with length 3 both s a b s and s b a s are kept. Below
// that depth a vertex already on the path ends the branch, so only the start may repeat. Each slot
// is reset to null after its call so the next neighbour sees a clean path.
void Vertex::extendPath(Vertex **path, int length, int depth, bool closedOnly, ZQ::List<ZQ::SubSet<Vertex>> &paths)
{
    bool onPath = false;
    for (int k = 0; k < length; ++k)
        onPath = onPath || path[k] == this;
    if (depth == length) {
        const bool accepted = closedOnly ? path[0] == this : (!onPath || path[0] == this);
        if (!accepted)
            return;
        path[length] = this;
        ZQ::SubSet<Vertex> copy;
        for (int k = 0; k <= length; ++k)
            copy.append(path[k]);
        paths.append(copy);
        path[length] = nullptr;
        return;
    }
    if (onPath)
        return;
    for (int i = 0; i < neighbours.count; ++i) {
        path[depth] = this;
        neighbours.items[i]->extendPath(path, length, depth + 1, closedOnly, paths);
        path[depth] = nullptr;
    }
}

void Vertex::collectClosedPaths(int length, ZQ::List<ZQ::SubSet<Vertex>> &paths)
{
    if (length < 1)
        return;
    // The extra slot takes the start again when a path closes, giving length + 1 entries.
    std::vector<Vertex *> path(length + 1, nullptr);
    extendPath(path.data(), length, 0, true, paths);
}

bool Vertex::isReversedPath(const ZQ::SubSet<Vertex> &a, const ZQ::SubSet<Vertex> &b)
{
    if (a.count != b.count)
        return false;
    // Every entry is compared: two different cycles through the start may agree on their
    // first half read against the other's second half.
    for (int k = 0; k < a.count; ++k) {
        // Example: s a b s against s b a s. For k = 1, a is compared with entry 2 of the second,
        // which is a.
        if (!a.items[k]->equals(*b.items[a.count - 1 - k]))
            return false;
    }
    return true;
}

// Paths that were already in the list before the call are compared too. j advances only when
// nothing was removed, because removeAt moves the following path into slot j. On a triangle the
// two directions give two paths, and the second is removed.
void Vertex::getCycles(int length, ZQ::List<ZQ::SubSet<Vertex>> &paths)
{
    collectClosedPaths(length, paths);
    for (int i = 0; i < paths.count; ++i) {
        int j = i + 1;
        while (j < paths.count) {
            if (isReversedPath(paths[i], paths[j]))
                paths.removeAt(j);
            else
                ++j;
        }
    }
}

bool _CVertex::isLess(const Vertex &other) const
{
    // The static_cast requires other to be a _CVertex, so a graph must not mix vertex classes.
    const CVertex<float, 3> *q = static_cast<const _CVertex &>(other).point;
    for (int k = 0; k < 3; ++k) {
        // The first coordinate that differs decides. If all three are equal the answer is false
        // both ways, so the two wrappers count as equal.
        if (point->coords[k] != q->coords[k])
            return point->coords[k] < q->coords[k];
    }
    return false;
}

void _CVertex::print(std::ostream &out) const
{
    if (point)
        out << point->coords[0] << " " << point->coords[1] << " " << point->coords[2];
}

// ---- edges ---------------------------------------------------------------------------------------

Edge::Edge(Vertex *first, Vertex *second, int label)
    : data(nullptr), first(first), second(second), useCount(0), firstIsLow(first->isLess(*second)), label(label)
{
}

bool Edge::operator<(const Edge &other) const
{
    const Vertex *a = getLowVertex();
    const Vertex *b = other.getLowVertex();
    if (a->isLess(*b))
        return true;
    if (b->isLess(*a))
        return false;
    a = getHighVertex();
    b = other.getHighVertex();
    if (a->isLess(*b))
        return true;
    if (b->isLess(*a))
        return false;
    if (label != -1 && other.label != -1)
        return label < other.label;
    return false;
}

// ---- cycles --------------------------------------------------------------------------------------

namespace {

// The key is the address of the represented object, so cycle orders built on it hold within one
// run only.
std::uintptr_t keyOf(const Vertex *v) { return reinterpret_cast<std::uintptr_t>(v->getData()); }

}  // namespace

bool cycleLess(const ZQ::SubSet<Vertex> &a, const ZQ::SubSet<Vertex> &b)
{
    if (a.count != b.count)
        return a.count < b.count;
    // n counts the distinct entries, since the last entry repeats the first.
    const int n = a.count - 1;
    if (n < 1)
        return false;
    // The anchor: the common vertex of the smallest key.
    int ia = -1, ib = -1;
    std::uintptr_t anchor = 0;
    std::uintptr_t smallestA = keyOf(a.items[0]), smallestB = keyOf(b.items[0]);
    for (int i = 0; i < n; ++i) {
        const std::uintptr_t ka = keyOf(a.items[i]);
        if (ka < smallestA)
            smallestA = ka;
        const std::uintptr_t kb = keyOf(b.items[i]);
        if (kb < smallestB)
            smallestB = kb;
        for (int j = 0; j < n; ++j) {
            if (keyOf(b.items[j]) == ka && (ia < 0 || ka < anchor)) {
                ia = i;
                ib = j;
                anchor = ka;
            }
        }
    }
    // With no vertex in common, the cycle holding the smaller key comes first.
    if (ia < 0)
        return smallestA < smallestB;
    // The double modulo wraps negative indices, e.g. at(c, -1) reads entry n - 1.
    auto at = [n](const ZQ::SubSet<Vertex> &c, int i) { return keyOf(c.items[((i % n) + n) % n]); };
    // Each cycle is read from the anchor towards its neighbour of the smaller key, so that
    // the order does not depend on which cycle is given first and equal cycles compare
    // equal whichever way and from wherever they were listed.
    const int stepA = at(a, ia + 1) < at(a, ia - 1) ? 1 : -1;
    const int stepB = at(b, ib + 1) < at(b, ib - 1) ? 1 : -1;
    for (int k = 1; k < n; ++k) {
        const std::uintptr_t ka = at(a, ia + k * stepA);
        const std::uintptr_t kb = at(b, ib + k * stepB);
        if (ka != kb)
            return ka < kb;
    }
    return false;
}

bool isSameSet(const ZQ::SubSet<Vertex> &a, const ZQ::SubSet<Vertex> &b)
{
    // Neither cycle orders before the other: the same cyclic sequence, read from a's first
    // vertex in b forwards or backwards.
    if (a.count != b.count)
        return false;
    const int n = a.count - 1;
    // A count of 0 or 1 has no vertex to compare, so such cycles are equal.
    if (n < 1)
        return true;
    int start = -1;
    for (int j = 0; j < n && start < 0; ++j) {
        if (keyOf(b.items[j]) == keyOf(a.items[0]))
            start = j;
    }
    if (start < 0)
        return false;
    // Example: a = p q r p and b = r q p r give start = 2. Forwards, b[0] = r fails against q.
    // Backwards, b[1] = q and b[0] = r both match, so k reaches n.
    for (int step = 1; step >= -1; step -= 2) {
        int k = 1;
        while (k < n && keyOf(a.items[k]) == keyOf(b.items[((start + step * k) % n + n) % n]))
            ++k;
        if (k == n)
            return true;
    }
    return false;
}

bool findCycle(const ZQ::List<Cycle> &list, const ZQ::SubSet<Vertex> &cycle, int &index)
{
    // A linear search with one isSameSet per listed cycle. index is left untouched when nothing
    // matches.
    for (int i = 0; i < list.count; ++i) {
        if (isSameSet(list[i], cycle)) {
            index = i;
            return true;
        }
    }
    return false;
}

// ---- the graph -----------------------------------------------------------------------------------

Graph::~Graph()
{
    edges.clear(true, false);
    vertices.clear(true, false);
}

Vertex *Graph::insertVertex(Vertex *v)
{
    // When an equal vertex is already stored, v is deleted here, so callers must use only the
    // returned pointer.
    Vertex *stored = vertices.insert(v);
    if (stored != v)
        delete v;
    return stored;
}

Edge *Graph::insertEdge(const Edge &e) { return edges.insert(e); }

Vertex *Graph::getVertex(const Vertex &v) const { return vertices.findElement(v); }

Edge *Graph::addEdge(Vertex *a, Vertex *b, bool bothDirections, int label)
{
    Vertex *A = insertVertex(a);
    Vertex *B = insertVertex(b);
    // Links go on the stored A and B, because a or b may already have been deleted.
    A->addNeighbour(B);
    if (bothDirections)
        B->addNeighbour(A);
    Edge *stored = insertEdge(Edge(A, B, label));
    if (bothDirections)
        insertEdge(Edge(B, A, label));
    return stored;
}

Edge *Graph::findEdge(Vertex *a, Vertex *b)
{
    // The key's label -1 matches an edge of any label. Both vertices must be non-null, because the
    // constructor calls isLess on them.
    const Edge key(a, b, -1);
    if (Edge *found = edges.findElement(key))
        return found;
    // The order of the stored edges may be broken (a vertex moved): compare the objects.
    const void *p = a->getData();
    const void *q = b->getData();
    Edge *result = nullptr;
    for (int i = 0; i < edges.count; ++i) {
        Edge *e = edges.items[i];
        const void *lo = e->getLowVertex()->getData();
        const void *hi = e->getHighVertex()->getData();
        if ((lo == p && hi == q) || (lo == q && hi == p)) {
            std::cout << "edge finally found" << std::endl;
            if (!result)
                result = e;
        }
    }
    return result;
}

bool Graph::useCycleEdges(const ZQ::SubSet<Vertex> &cycle)
{
    // The last entry repeats the first, so the closing edge is counted too. Pairs with no stored
    // edge are skipped.
    for (int i = 0; i + 1 < cycle.count; ++i) {
        if (Edge *e = findEdge(cycle.items[i], cycle.items[i + 1]))
            e->addUse();
    }
    // Every edge is swept, not only this cycle's, e.g. an edge bordering two cycles found so far
    // reaches 2 here. Setting -1 keeps later sweeps from unlinking it again.
    for (int i = 0; i < edges.count; ++i) {
        Edge *e = edges.items[i];
        if (e->useCount == 2) {
            Vertex *first = getVertex(*e->first);
            Vertex *second = getVertex(*e->second);
            // If a vertex cannot be found through the set order, the unlinking is skipped but the
            // edge is still marked -1.
            if (first && second) {
                first->removeNeighbour(second);
                second->removeNeighbour(first);
            }
            e->useCount = -1;
        } else if (e->useCount > 2) {
            std::cout << "internal error ! " << std::endl;
        }
    }
    return true;
}

bool Graph::findCycles(int length, ZQ::List<Cycle> &cycles, bool useEdges)
{
    bool appended = false;
    // A cycle through a vertex met earlier was listed (or found listed) then: its edges were
    // linked then, since edges are only ever unlinked.  Such paths skip the list search.
    std::unordered_set<const Vertex *> earlier;
    for (int v = 0; v < vertices.count; ++v) {
        // Each vertex gets a fresh path list, since getCycles compares against everything already
        // in the list.
        ZQ::List<ZQ::SubSet<Vertex>> paths;
        vertices.items[v]->getCycles(length, paths);
        for (int i = 0; i < paths.count; ++i) {
            bool seen = false;
            for (int k = 0; k < paths[i].count && !seen; ++k)
                seen = earlier.count(paths[i].items[k]) > 0;
            int index = -1;
            if (seen || findCycle(cycles, paths[i], index))
                continue;
            if (useEdges)
                useCycleEdges(paths[i]);
            cycles.append(Cycle(paths[i]));
            appended = true;
        }
        // The vertex joins earlier only after its own paths are handled, so those paths are not
        // skipped.
        earlier.insert(vertices.items[v]);
    }
    return appended;
}

}  // namespace GraphAlgorithm
