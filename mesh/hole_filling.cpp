#include "mesh/hole_filling.h"

#include <iostream>

#include "containers/pair.h"
#include "mesh/boundary_loops.h"
#include "mesh/boundary_repair.h"
#include "mesh/hole_front.h"
#include "mesh/hole_patch.h"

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
// on the side of edge i1 by the advancing front.
void bridgeAndFill(Mesh::CBaseMesh &mesh, const Loop &edges, int i0, int i1, int i2)
{
    const int n = edges.count;
    if (i0 == i2) {
        std::cout << "first and third pick name the same edge; no bridge made." << std::endl;
        return;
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
        return;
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
    fillHoleByAdvancingFront(&mesh, side, true);
}

}  // namespace

bool fillHoles(Mesh::CBaseMesh &mesh, const ZQ::List<CVertex<float, 3>> &picks, double tolerance, int mode)
{
    const int before = mesh.getFacetCount();
    ZQ::List<CPolygonEdge> edgeCopies;
    ZQ::List<Loop> loops;
    getBoundaryLoops(mesh, edgeCopies, loops);

    ZQ::List<c_pair<int, int>> found;
    for (int i = 0; i < picks.count; ++i) {
        const c_pair<int, int> hit = nearestLoopEdge(mesh, loops, picks.items[i]);
        if (hit.first >= 0)
            found.append(hit);
    }

    if (picks.count == 3 && found.count == 3 && found.items[0].first == found.items[1].first &&
        found.items[0].first == found.items[2].first) {
        bridgeAndFill(mesh, loops.items[found.items[0].first], found.items[0].second, found.items[1].second,
                      found.items[2].second);
    } else if (picks.count > 0 && found.count == picks.count) {
        ZQ::List<int> filled;  // a loop picked again is not filled from its stale records
        for (int i = 0; i < found.count; ++i) {
            const int l = found.items[i].first;
            bool seen = false;
            for (int j = 0; j < filled.count && !seen; ++j)
                seen = filled.items[j] == l;
            if (seen)
                continue;
            filled.append(l);
            if (mode == 0)
                fillHoleByAdvancingFront(&mesh, loops.items[l], true);
            else
                patchHoleWithSurface(&mesh, loops.items[l], true, tolerance, mode);
        }
    } else if (picks.count == 0) {
        for (int l = 0; l < loops.count; ++l)
            fillHoleByAdvancingFront(&mesh, loops.items[l], true);
    }
    return mesh.getFacetCount() > before;
}
