#include "mesh/hole_filling.h"

#include <iostream>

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
    return fillHoleByAdvancingFront(&mesh, side, true);
}

// True when the loop as a whole turns away from the side that the front fills, as the border of
// a sheet does: its corners' hinge angles add up to more than pi each (those of a hole add up to
// less, by 2 pi less the curvature of the surface it leaves out). A corner without an angle
// counts as straight.
bool turnsAwayFromItsInside(Mesh::CBaseMesh &mesh, const Loop &loop)
{
    const double pi = 3.14159265358979323846;
    double turn = 0.0;
    for (int i = 0; i < loop.count; ++i) {
        CFrontWedge corner(loop.items[i], loop.items[(i + 1) % loop.count]);
        if (corner.left && corner.right && computeWedgeAngle(mesh, corner) &&
            corner.angle != CFrontWedge::uncomputedAngle)
            turn += corner.angle - pi;
    }
    return turn > 0.0;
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
                getBoundaryLoops(mesh, edgeCopies, loops);
            }
            const int l = loopWithEdge(loops, holes.items[h].first, holes.items[h].second);
            if (l < 0) {
                closed = false;
                continue;
            }
            if (mode == 0)
                closed = fillHoleByAdvancingFront(&mesh, loops.items[l], true) && closed;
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
        // A loop that the front does not cut at all and that turns away from its inside (the
        // outer border of a sheet) is no hole; one that it cut but left open is, and so is one
        // it never cut that turns towards its inside (a round hole of many corners, each of them
        // nearly straight). The loop's records are as the front found them when it cut nothing.
        for (int l = 0; l < loops.count; ++l) {
            const int facets = mesh.getFacetCount();
            if (!fillHoleByAdvancingFront(&mesh, loops.items[l], true) &&
                (mesh.getFacetCount() > facets || !turnsAwayFromItsInside(mesh, loops.items[l])))
                closed = false;
        }
        recordAddedPolygons(mesh, before);
    }
    return mesh.getFacetCount() > before && closed;
}
