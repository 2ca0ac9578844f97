/*
 * Triangulates the list's ring by ear cutting. removeVertices builds one CTGVertex per vertex and
 * links them into a ring through prev and next. It queues them sorted by priority, then repeatedly
 * cuts the first corner in queue order that passes its tests, emitting one CTGFace per cut. After
 * each cut it relinks the neighbours around the removed node and requeues them under their new
 * priorities. The edge set collects the polygon sides and every cut diagonal. edgeRatio and
 * largestTurn grade a node's current corner triangle through the same ring links.
 */
#include "toolbox/planar_triangulation.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "containers/set.h"
#include "containers/subset.h"
#include "toolbox/faceter.h"
#include "toolbox/vertex_list.h"

int CTGVertex::indexAt(int dir) const
{
    // For dir -1 or +1 the node must already be linked; a node fresh from the constructor has null
    // prev and next.
    if (dir == -1) return prev->index;
    if (dir == 1) return next->index;
    return index;
}

CVertex<double, 3> *CTGVertex::point(int dir) const { return owner->vertex(indexAt(dir)); }

double CTGVertex::edgeRatio() const
{
    const CVertex<double, 3> &a = *point(-1), &b = *point(0), &c = *point(1);
    const double l[3] = {std::sqrt(distance2(a, b)), std::sqrt(distance2(b, c)), std::sqrt(distance2(c, a))};
    const double longest = std::max({l[0], l[1], l[2]});
    // The negated test also sends a NaN length to 0. A triangle whose corners all coincide answers
    // 0, not a division by zero.
    if (!(longest > 1e-16)) return 0.0;
    return std::min({l[0], l[1], l[2]}) / longest;
}

double angleBetween(const CVector<double, 3> &u, const CVector<double, 3> &v)
{
    // Each length is floored at 1e-16, so a zero vector gives a zero dot product and acos(0) =
    // pi/2 instead of a division by zero.
    return std::acos(dot(u, v) / (std::max(std::sqrt(dot(u, u)), 1e-16) * std::max(std::sqrt(dot(v, v)), 1e-16)));
}

double CTGVertex::largestTurn() const
{
    const CVertex<double, 3> &p = *point(-1), &c = *point(0), &n = *point(1);
    auto side = [](const CVertex<double, 3> &from, const CVertex<double, 3> &to) {
        return CVector<double, 3>(to[0] - from[0], to[1] - from[1], to[2] - from[2]);
    };
    // Each angle is between the incoming and outgoing side directions at one corner. For an
    // equilateral triangle all three are 2pi/3.
    const double atCur = angleBetween(side(p, c), side(c, n));
    const double atPrev = angleBetween(side(n, p), side(p, c));
    const double atNext = angleBetween(side(c, n), side(n, p));
    return std::max({atCur, atPrev, atNext});
}

bool tgVertexLess(const CTGVertex &a, const CTGVertex &b) { return a.priority < b.priority; }

bool tgEdgeLess(const CTGEdge &a, const CTGEdge &b)
{
    if (a.first != b.first) return a.first < b.first;
    return a.second < b.second;
}

namespace {

double cornerPriority(const CTGVertex &v, bool byAbscissa)
{
    // In abscissa mode the corner with the smallest x is tried first.
    if (byAbscissa) return (*v.point(0))[0];
    // Negating the signed area makes the corners with the largest twice signed area come first in
    // the ascending queue. In area mode, corners whose area is negative get a positive key.
    return -twiceSignedArea(*v.point(-1), *v.point(0), *v.point(1));
}

void addEdge(ZQ::Set<CTGEdge> &edges, int a, int b, CVertexList *owner)
{
    const CTGEdge e = {a, b, owner};
    // A diagonal that is already recorded is not added a second time.
    if (!edges.contains(e, nullptr)) edges.insert(e);
}

}  // namespace

bool CVertexList::removeVertices(ZQ::List<CTGFace *> &faces, bool byAbscissa)
{
    const int n = count();
    ZQ::List<CTGVertex *> nodes;
    ZQ::SubSet<CTGVertex> queue;
    ZQ::Set<CTGEdge> edges;
    // Node k gets index k, and the side from k to (k + 1) mod n is recorded. The last side closes
    // the ring from n - 1 back to 0.
    for (int k = 0; k < n; ++k) {
        nodes.append(new CTGVertex(k, this));
        addEdge(edges, k, (k + 1) % n, this);
    }
    for (int k = 0; k < n; ++k) {
        CTGVertex *v = nodes[k];
        v->prev = nodes[(k + n - 1) % n];
        v->next = nodes[(k + 1) % n];
        v->priority = cornerPriority(*v, byAbscissa);
        queue.insert(v);
    }
    // One key sorts the queue; from here on only insertSorted keeps it ordered.
    if (queue.size() > 1) queue.sort(tgVertexLess);

    // Counts the triangles cut.
    int cut = 0;
    while (queue.size() >= 3) {
        // The size at the start of the pass shows afterwards whether the pass cut anything.
        const int start = queue.size();
        int s = 0;
        while (s < queue.size()) {
            CTGVertex *c = queue[s];
            // In area mode the scan stops at the first positive key, and the queue is sorted, so
            // no later corner is tried. A key of exactly 0 is still tried.
            if (!byAbscissa && c->priority > 0) break;
            const int a = c->indexAt(-1), b = c->indexAt(1);
            ZQ::List<CVertex<double, 3>> triangle;
            triangle.append(*vertex(a));
            triangle.append(*vertex(c->index));
            triangle.append(*vertex(b));
            bool rejected = false;
            // The candidate is rejected when any other polygon vertex lies in the triangle (a, c,
            // b).
            for (int k = 0; k < n && !rejected; ++k)
                if (k != a && k != b && k != c->index && pointInPolygon(*vertex(k), triangle)) rejected = true;
            if (!rejected) {
                ZQ::Set<double> crossings;
                // With more than two crossings, the candidate survives only when some gap between
                // neighbouring entries reaches 0.999999. Crossings {0, 0.5, 1} have largest gap
                // 0.5 and are rejected; {0, 0.0000005, 1} have gap 0.9999995 and pass.
                if (crossingParameters(*vertex(a), *vertex(b), crossings) && crossings.count > 2) {
                    double gap = 0.0;
                    for (int k = 1; k < crossings.count; ++k)
                        gap = std::max(gap, *crossings.items[k] - *crossings.items[k - 1]);
                    rejected = gap < 0.999999;
                } else if (crossings.count == 2) {
                    const double t = 0.5 * *crossings.items[0] + 0.5 * *crossings.items[1];
                    rejected = !containsPoint(lerp(t, *vertex(a), *vertex(b)));
                }
            }
            if (rejected) {
                ++s;
                continue;
            }
            // The cut adds diagonal a-b, emits the face (a, c, b) in ring order and unlinks c.
            addEdge(edges, a, b, this);
            faces.append(new CTGFace(this, a, c->index, b));
            ++cut;
            CTGVertex *before = c->prev, *after = c->next;
            before->next = after;
            after->prev = before;
            queue.removeAt(s, false);
            // The neighbours' keys depend on their new neighbours, so they leave the queue and go
            // back in at their new sorted places.
            if (!queue.remove(before, false)) std::cout << "couldnt remove pPrev !" << std::endl;
            if (!queue.remove(after, false)) std::cout << "couldnt remove pNext !" << std::endl;
            before->priority = cornerPriority(*before, byAbscissa);
            after->priority = cornerPriority(*after, byAbscissa);
            queue.insertSorted(before, tgVertexLess);
            queue.insertSorted(after, tgVertexLess);
            // The next pass starts again from the front of the queue.
            break;  // the end test below sees a shorter queue and scans again
        }
        // If a full scan found nothing to cut, the run ends.
        if (s >= queue.size()) break;
        if (!byAbscissa && queue[s]->priority > 0) break;
        // A shorter queue means a cut was made, so another pass follows.
        if (queue.size() < start) continue;
        if (start > 3) std::cout << "emergency break, PV not removed." << std::endl;
        break;
    }
    // The queue only holds pointers into nodes, so freeing the nodes here is the sole cleanup.
    nodes.deleteAll();
    // An n-gon needs n - 2 triangles; for n = 5 that is 3 cuts. Fewer than three vertices produce
    // no faces and still answer true.
    return cut >= n - 2;
}
