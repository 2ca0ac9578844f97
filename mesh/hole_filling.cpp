#include "mesh/hole_filling.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iostream>
#include <map>
#include <vector>

#include "containers/pair.h"
#include "mesh/boundary_loops.h"
#include "mesh/boundary_repair.h"
#include "mesh/hole_front.h"
#include "mesh/hole_patch.h"
#include "mesh/mesh_undo.h"

typedef Mesh::CBaseMesh::CPolygonEdge CPolygonEdge;
typedef ZQ::List<CPolygonEdge *> Loop;

namespace {

// The (loop, edge) whose edge lies nearest to p, (-1, -1) when no edge is nearer than 1e10
// squared; prints the best squared distance.
c_pair<int, int> nearestLoopEdge(Mesh::CBaseMesh &mesh, const ZQ::List<Loop> &loops, const CVertex<float, 3> &p)
{
    double best = 1e10;
    c_pair<int, int> found(-1, -1);
    for (int l = 0; l < loops.count; ++l) {
        const Loop &loop = loops.items[l];
        if (loop.count == 0)
            continue;
        CVertex<float, 3> a, b;
        mesh.getVertex(loop.items[0]->from, a);
        for (int k = 0; k < loop.count; ++k) {
            mesh.getVertex(loop.items[k]->to, b);
            const double d = squaredDistanceToSegment(p, a, b);
            if (d < best) {
                best = d;
                found = c_pair<int, int>(l, k);
            }
            a = b;
        }
    }
    std::cout << "dMin=" << best << std::endl;
    return found;
}

// Joins the picked edges i0 and i2 of the loop by two triangles and fills the part of the hole
// on the side of edge i1 by the advancing front. True when that part was closed.
bool bridgeAndFill(Mesh::CBaseMesh &mesh, const Loop &edges, int i0, int i1, int i2)
{
    const int n = edges.count;
    if (i0 == i2) {
        std::cout << "first and third pick name the same edge; no bridge made." << std::endl;
        return false;
    }
    bool up = false;
    for (int k = i0; k != i2;) {
        k = (k + 1) % n;
        if (k == i1) {
            up = true;
            break;
        }
    }
    std::cout << (up ? "Bup" : "bDown") << std::endl;

    const int a = edges.items[i0]->from, b = edges.items[i0]->to;
    const int c = edges.items[i2]->from, d = edges.items[i2]->to;
    if (b == c || d == a) {
        // Edges that meet at a corner leave one bridge triangle with a repeated vertex.
        std::cout << "first and third pick name neighbouring edges; no bridge made." << std::endl;
        return false;
    }
    const int t1Corners[3] = {b, a, c};
    const int t2Corners[3] = {a, d, c};
    const int t1 = mesh.addPolygon(t1Corners, 3);
    const int t2 = mesh.addPolygon(t2Corners, 3);

    CPolygonEdge bridge;
    bridge.other = -1;
    bridge.flag = 0;
    Loop side;
    if (up) {
        bridge.from = c;
        bridge.to = b;
        bridge.polygon = t1;
        side.append(&bridge);
        for (int k = (i0 + 1) % n; k != i2; k = (k + 1) % n)
            side.append(edges.items[k]);
    } else {
        bridge.from = a;
        bridge.to = d;
        bridge.polygon = t2;
        for (int k = (i2 + 1) % n; k != i0; k = (k + 1) % n)
            side.append(edges.items[k]);
        side.append(&bridge);
    }
    if (fillHoleByAdvancingFront(&mesh, side, true))
        return true;
    // The side left open takes the bridge with it: the mesh stays as it was.
    const int bridgeTriangles[2] = {t1, t2};
    mesh.deleteFacets(bridgeTriangles, 2, false);
    return false;
}

// The turn of the loop at the corner (the hinge angle less pi): positive where it turns towards
// the side that the front fills. A corner without a hinge angle (its triangle degenerate for its
// size) is measured in double precision about the same mean normal: straight on gives 0. False
// when the turn cannot be found: a missing vertex or normal, an edge of no length across that
// normal, or an edge that runs straight back (a turn of pi either way).
bool cornerTurn(Mesh::CBaseMesh &mesh, CPolygonEdge *left, CPolygonEdge *right, double &turn)
{
    const double pi = 3.14159265358979323846;
    if (!left || !right)
        return false;
    CFrontWedge corner(left, right);
    if (!computeWedgeAngle(mesh, corner))
        return false;
    if (corner.angle != CFrontWedge::uncomputedAngle) {
        turn = corner.angle - pi;
        return true;
    }
    CVector<float, 3> n1, n2;
    CVertex<float, 3> a, b, c;
    if (!mesh.getFacetNormal(left->polygon >= 0 ? left->polygon : left->other, n1) ||
        !mesh.getFacetNormal(right->polygon >= 0 ? right->polygon : right->other, n2) ||
        !mesh.getVertex(left->from, a) || !mesh.getVertex(left->to, b) || !mesh.getVertex(right->to, c))
        return false;
    double n[3], u[3], w[3];
    for (int k = 0; k < 3; ++k) {
        n[k] = double(n1[k]) + double(n2[k]);
        u[k] = double(b[k]) - double(a[k]);
        w[k] = double(c[k]) - double(b[k]);
    }
    const double nn = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
    if (!(nn > 0.0))
        return false;
    const double un = (u[0] * n[0] + u[1] * n[1] + u[2] * n[2]) / nn;
    const double wn = (w[0] * n[0] + w[1] * n[1] + w[2] * n[2]) / nn;
    for (int k = 0; k < 3; ++k) {
        u[k] -= un * n[k];
        w[k] -= wn * n[k];
    }
    const double along = u[0] * w[0] + u[1] * w[1] + u[2] * w[2];
    const double across = ((u[1] * w[2] - u[2] * w[1]) * n[0] + (u[2] * w[0] - u[0] * w[2]) * n[1] +
                           (u[0] * w[1] - u[1] * w[0]) * n[2]) /
                          std::sqrt(nn);
    const double uu = u[0] * u[0] + u[1] * u[1] + u[2] * u[2], ww = w[0] * w[0] + w[1] * w[1] + w[2] * w[2];
    if (!(uu > 0.0 && ww > 0.0) || !std::isfinite(along) || !std::isfinite(across) || (across == 0.0 && along < 0.0))
        return false;
    turn = std::atan2(across, along);
    return true;
}

// True when the loop as a whole does not turn towards the side that the front fills: the sum of
// its corners' turns is not below the rounding that the angles carry. The border of a sheet turns
// away from it (by 2 pi, flat), the open end of a straight tube not at all (0 in exact
// arithmetic, noise in floats); a hole turns towards it by 2 pi less the curvature of the surface
// it leaves out. A corner whose turn cannot be found makes the loop a hole: it is never taken
// for straight. The rounding of single-precision vertices turns each edge by up to some
// FLT_EPSILON times the largest coordinate over the edge's length, so the noise is bounded
// relative to the data.
bool turnsNotTowardsItsInside(Mesh::CBaseMesh &mesh, const Loop &loop)
{
    CVertex<float, 3> p;
    double largest = 0.0;
    for (int i = 0; i < loop.count; ++i)
        if (mesh.getVertex(loop.items[i]->from, p))
            for (int k = 0; k < 3; ++k)
                largest = std::max(largest, std::fabs(double(p[k])));
    double turn = 0.0, noise = 0.0;
    CVertex<float, 3> a, b;
    for (int i = 0; i < loop.count; ++i) {
        const CPolygonEdge *e = loop.items[i];
        if (mesh.getVertex(e->from, a) && mesh.getVertex(e->to, b)) {
            const double length = std::sqrt(double(distance2(a, b)));
            // Each edge turns the corners at both of its ends.
            noise += 2.0 * (1.0 + (length > 0.0 ? largest / length : 1.0 / FLT_EPSILON));
        }
        double corner = 0.0;
        if (!cornerTurn(mesh, loop.items[i], loop.items[(i + 1) % loop.count], corner))
            return false;
        turn += corner;
    }
    return turn >= -16.0 * FLT_EPSILON * noise;
}

// The loop that holds the boundary edge from `from` to `to`, -1 when none does.
int loopWithEdge(const ZQ::List<Loop> &loops, int from, int to)
{
    for (int l = 0; l < loops.count; ++l)
        for (int k = 0; k < loops.items[l].count; ++k)
            if (loops.items[l].items[k]->from == from && loops.items[l].items[k]->to == to)
                return l;
    return -1;
}

// The boundary loops of the mesh, apart where they touch.
void takeHoleLoops(Mesh::CBaseMesh &mesh, ZQ::List<CPolygonEdge> &edges, ZQ::List<Loop> &loops)
{
    getBoundaryLoops(mesh, edges, loops);
    splitPinchedLoops(mesh, edges, loops);
}

}  // namespace

bool splitPinchedLoops(Mesh::CBaseMesh &mesh, ZQ::List<CPolygonEdge> &edges, ZQ::List<Loop> &loops)
{
    const int count = edges.count;
    // The boundary edges by start vertex (then by position); a vertex where several start is
    // shared by several holes, or by a hole and itself.
    std::vector<int> order(count);
    for (int i = 0; i < count; ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&edges](int a, int b) {
        return edges.items[a].from != edges.items[b].from ? edges.items[a].from < edges.items[b].from : a < b;
    });
    std::vector<int> sharedVertices;
    for (int i = 1; i < count; ++i)
        if (edges.items[order[i]].from == edges.items[order[i - 1]].from &&
            (sharedVertices.empty() || sharedVertices.back() != edges.items[order[i]].from))
            sharedVertices.push_back(edges.items[order[i]].from);
    auto isShared = [&sharedVertices](int v) {
        return std::binary_search(sharedVertices.begin(), sharedVertices.end(), v);
    };

    // Loops that close and pass no shared vertex stay as they are.
    std::vector<bool> taken(count, false);
    ZQ::List<Loop> kept;
    bool changed = false;
    for (int l = 0; l < loops.count; ++l) {
        const Loop &loop = loops.items[l];
        bool keep = loop.count >= 3 && loop.items[loop.count - 1]->to == loop.items[0]->from;
        for (int i = 0; i < loop.count && keep; ++i)
            keep = !isShared(loop.items[i]->from);
        if (!keep) {
            changed = true;
            continue;
        }
        kept.append(loop);
        for (int i = 0; i < loop.count; ++i)
            taken[loop.items[i] - edges.items] = true;
    }
    if (!changed && std::find(taken.begin(), taken.end(), false) == taken.end())
        return false;

    // The edge that follows each edge left: the only one that starts where it ends, or, at a
    // shared vertex, the one that turns least into the hole, the pairs of edges in and out taken
    // by their angles, smallest first.
    std::vector<int> next(count, -1);
    auto startsAt = [&](int v) {
        return std::lower_bound(order.begin(), order.end(), v,
                                [&edges](int e, int vertex) { return edges.items[e].from < vertex; });
    };
    for (int i = 0; i < count; ++i) {
        if (taken[i] || isShared(edges.items[i].to))
            continue;
        std::vector<int>::iterator at = startsAt(edges.items[i].to);
        for (; at != order.end() && edges.items[*at].from == edges.items[i].to && next[i] < 0; ++at)
            if (!taken[*at])
                next[i] = *at;
    }
    std::vector<int> byEnd(order);
    std::sort(byEnd.begin(), byEnd.end(), [&edges](int a, int b) {
        return edges.items[a].to != edges.items[b].to ? edges.items[a].to < edges.items[b].to : a < b;
    });
    for (int v : sharedVertices) {
        std::vector<int> in, out;
        for (std::vector<int>::iterator at = std::lower_bound(
                 byEnd.begin(), byEnd.end(), v, [&edges](int e, int vertex) { return edges.items[e].to < vertex; });
             at != byEnd.end() && edges.items[*at].to == v; ++at)
            if (!taken[*at])
                in.push_back(*at);
        for (std::vector<int>::iterator at = startsAt(v); at != order.end() && edges.items[*at].from == v; ++at)
            if (!taken[*at])
                out.push_back(*at);
        struct Pair {
            double angle;
            int in, out;
        };
        std::vector<Pair> pairs;
        for (int i : in)
            for (int o : out) {
                CFrontWedge corner(&edges.items[i], &edges.items[o]);
                computeWedgeAngle(mesh, corner);
                pairs.push_back({corner.angle, i, o});
            }
        std::stable_sort(pairs.begin(), pairs.end(), [](const Pair &a, const Pair &b) { return a.angle < b.angle; });
        std::vector<bool> paired(count, false);
        for (const Pair &p : pairs)
            if (next[p.in] < 0 && !paired[p.out]) {
                next[p.in] = p.out;
                paired[p.out] = true;
            }
    }

    // Every edge left belongs to one run; the runs that come back to their start are the loops.
    const int keptBefore = kept.count;
    std::vector<bool> walked(count, false);
    for (int start : order) {
        if (taken[start] || walked[start])
            continue;
        Loop loop;
        int e = start;
        while (e >= 0 && !walked[e]) {
            walked[e] = true;
            loop.append(&edges.items[e]);
            e = next[e];
        }
        if (e == start && loop.count >= 3)
            kept.append(loop);
    }
    loops.clear();
    for (int l = 0; l < kept.count; ++l)
        loops.append(kept.items[l]);
    return changed || kept.count > keptBefore;
}

bool fillHoles(Mesh::CBaseMesh &mesh, const ZQ::List<CVertex<float, 3>> &picks, double tolerance, int mode)
{
    const int before = mesh.getFacetCount();
    ZQ::List<CPolygonEdge> edgeCopies;
    ZQ::List<Loop> loops;
    takeHoleLoops(mesh, edgeCopies, loops);
    // The sides of the polygons between vertices of the border, kept up to date by the fronts;
    // the polygon-edge list that the loops came from holds every side once.
    CPolygonSideSet sides;
    std::vector<bool> onBorder(mesh.getVertexCount(), false);
    auto isOnBorder = [&onBorder](int v) { return v >= 0 && v < int(onBorder.size()) && onBorder[v]; };
    for (int i = 0; i < edgeCopies.count; ++i)
        for (int v : {edgeCopies.items[i].from, edgeCopies.items[i].to})
            if (v >= 0 && v < int(onBorder.size()))
                onBorder[v] = true;
    for (int i = 0; i < mesh.polygonEdges.count; ++i) {
        const CPolygonEdge &e = mesh.polygonEdges.items[i];
        if (isOnBorder(e.from) && isOnBorder(e.to))
            sides.insert(std::make_pair(e.from, e.to));
    }

    ZQ::List<c_pair<int, int>> found;
    for (int i = 0; i < picks.count; ++i) {
        const c_pair<int, int> hit = nearestLoopEdge(mesh, loops, picks.items[i]);
        if (hit.first >= 0)
            found.append(hit);
    }

    bool closed = true;  // every picked hole was closed
    if (picks.count == 3 && found.count == 3 && found.items[0].first == found.items[1].first &&
        found.items[0].first == found.items[2].first) {
        closed = bridgeAndFill(mesh, loops.items[found.items[0].first], found.items[0].second, found.items[1].second,
                               found.items[2].second);
        recordAddedPolygons(mesh, before);
    } else if (picks.count > 0 && found.count == picks.count) {
        // Every picked loop once, named by its picked edge: a fill may delete and renumber
        // polygons (the patch rebuilds the hole's neighbours), so the loops are taken again from
        // the mesh before each later fill, and the picked edge, whose vertices keep their
        // numbers, finds its loop among them.
        const int itemsBefore = mesh.undoItems.count;
        ZQ::List<c_pair<int, int>> holes;
        ZQ::List<int> filled;
        for (int i = 0; i < found.count; ++i) {
            const int l = found.items[i].first;
            bool seen = false;
            for (int j = 0; j < filled.count && !seen; ++j)
                seen = filled.items[j] == l;
            if (seen)
                continue;
            filled.append(l);
            const CPolygonEdge *e = loops.items[l].items[found.items[i].second];
            holes.append(c_pair<int, int>(e->from, e->to));
        }
        for (int h = 0; h < holes.count; ++h) {
            if (h > 0) {
                mesh.buildPolygonEdges();
                edgeCopies.clear();
                loops.clear();
                takeHoleLoops(mesh, edgeCopies, loops);
            }
            const int l = loopWithEdge(loops, holes.items[h].first, holes.items[h].second);
            if (l < 0) {
                closed = false;
                continue;
            }
            if (mode == 0)
                closed = fillHoleByAdvancingFront(&mesh, loops.items[l], true, sides) && closed;
            else
                closed = patchHoleWithSurface(&mesh, loops.items[l], true, tolerance, mode) && closed;
        }
        // A patch records its own item, and the patches of one call are taken back together;
        // the advancing front records none.
        if (mode == 0)
            recordAddedPolygons(mesh, before);
        else
            groupUndoItems(mesh, itemsBefore);
    } else if (picks.count == 0) {
        // A loop that the front leaves open (as it was, its records too) is a hole left open when
        // it turns towards its inside (a round hole of many corners, each of them nearly
        // straight, say); one that does not is a border (of a sheet, or a tube's open end).
        for (int l = 0; l < loops.count; ++l)
            if (!fillHoleByAdvancingFront(&mesh, loops.items[l], true, sides) &&
                !turnsNotTowardsItsInside(mesh, loops.items[l]))
                closed = false;
        recordAddedPolygons(mesh, before);
    }
    return mesh.getFacetCount() > before && closed;
}
