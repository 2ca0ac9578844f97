/*
 * Selects parts of a polygon mesh in four ways. It splits the vertices of a list of polygons into
 * connected pieces, finds the polygons with a corner near a box, finds the centroid-hash cells
 * that meet a box, and finds the polygons whose every corner lies inside a lasso outline seen
 * along a view direction. The pieces come from the polygons' corner edges: these are sorted by
 * start vertex into one record per vertex, and labels spread from record to record along the
 * edges. The lasso projects the outline onto a plane across the view, triangulates it there, and
 * marks corners by the prisms the outline's triangles sweep along the view. facetsWithACorner
 * supplies the candidate polygons, in polygon order, to both the box and the lasso selections.
 */
#include "mesh/mesh_selections.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iostream>
#include <new>
#include <set>
#include <vector>

#include "toolbox/faceter.h"
#include "toolbox/vertex_list.h"

namespace {

typedef Mesh::CBaseMesh::CPolygonEdge CPolygonEdge;

// One distinct start vertex of the corner edges and the run of edges that start there.
struct CVertexInfo {
    int component;         // -1 until labelled, then 1, 2, ...
    // Set once the record's edges have been followed; a processed record is never queued again.
    bool processed;
    int vertex;
    // Points into the sorted edge array, where all the edges of one start vertex are adjacent.
    const CPolygonEdge *firstEdge;
    int edgeCount;
};

// Sorting by start vertex, then end vertex, puts each vertex's edges in one run and the records in
// ascending vertex order, which findRecord's binary search needs.
bool lessEdge(const CPolygonEdge &a, const CPolygonEdge &b) {
    return a.from != b.from ? a.from < b.from : a.to < b.to;
}

// The record of vertex v among records sorted by vertex, or null.
CVertexInfo *findRecord(CVertexInfo *records, int n, int v) {
    CVertexInfo *end = records + n;
    CVertexInfo *at = std::lower_bound(records, end, v, [](const CVertexInfo &r, int x) { return r.vertex < x; });
    return at != end && at->vertex == v ? at : nullptr;
}

double dot3(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void cross3(const double a[3], const double b[3], double out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// a / max(|a|, 2.2e-16).
void normalise3(double a[3]) {
    // A zero vector is divided by the floor and stays zero instead of becoming NaN.
    double length = std::sqrt(dot3(a, a));
    if (!(length > 2.2e-16))
        length = 2.2e-16;
    for (int c = 0; c < 3; ++c)
        a[c] /= length;
}

// Whether value lies within [lo, hi] by the lasso's rule for thin ranges.
bool withinRange(double value, double lo, double hi) {
    // A range narrower than 2.2e-15 counts as a point: the value must lie within 1.1e-15 of lo, so
    // lo = hi = 0 accepts 5e-16.
    if (hi - lo >= 2.2e-15)
        return lo <= value && value <= hi;
    return std::fabs(value - lo) < 1.1e-15;
}

// The polygons, in index order, with a corner (read by getCorner) that passes the test; cornerTotal
// (when given) receives the sum of their corner counts.
template <class Test>
ZQ::List<int> facetsWithACorner(const Mesh::CBaseMesh &mesh, Test test, int *cornerTotal) {
    ZQ::List<int> result;
    CLocalVertex3f corner;
    const int facets = mesh.getFacetCount();
    for (int f = 0; f < facets; ++f) {
        const int n = mesh.getCornerCount(f);
        for (int k = 0; k < n; ++k) {
            // A corner that cannot be read counts as failing the test.
            if (mesh.getCorner(f, k, corner) && test(corner)) {
                result.append(f);
                if (cornerTotal != nullptr)
                    *cornerTotal += n;
                // Each polygon appears once, at its first passing corner, and adds all its corners
                // to cornerTotal.
                break;
            }
        }
    }
    return result;
}

}  // namespace

bool getVertexComponents(const Mesh::CBaseMesh &mesh, const ZQ::List<int> &polygons,
                         ZQ::List<ZQ::Set<int>> &pieces) {
    pieces.clear();
    int edgeCount = 0;
    // One edge per corner, running from corner k - 1 to corner k.
    for (int s = 0; s < polygons.count; ++s)
        edgeCount += mesh.getCornerCount(polygons.items[s]);
    // At least one element is allocated, so an empty polygon list still yields an array.
    CPolygonEdge *edges = new (std::nothrow) CPolygonEdge[edgeCount > 0 ? edgeCount : 1];
    if (edges == nullptr) {
        std::cout << "Memory Low." << std::endl;
        return false;
    }
    int written = 0;
    for (int s = 0; s < polygons.count; ++s) {
        const int polygon = polygons.items[s];
        const int n = mesh.getCornerCount(polygon);
        for (int k = 1; k <= n && written < edgeCount; ++k) {
            CPolygonEdge &e = edges[written++];
            e.from = mesh.getCornerIndex(polygon, k - 1);
            e.to = mesh.getCornerIndex(polygon, k);
            // Holds the position in polygons, not the polygon index.
            e.polygon = s;
        }
    }
    if (written != edgeCount)
        std::cout << " nedges and eCount do not match!." << std::endl;
    std::sort(edges, edges + written, lessEdge);
    // Counts the runs of equal start vertex; the count starts at 1, so no edges gives 1, which the
    // test below refuses.
    int distinct = 1;
    for (int e = 1; e < written; ++e)
        if (edges[e].from != edges[e - 1].from)
            ++distinct;
    std::cout << "num distinct Vertices = " << distinct << std::endl;
    // Three or fewer distinct vertices answer false and leave pieces empty.
    if (distinct <= 3) {
        delete[] edges;
        return false;
    }

    CVertexInfo *records = new (std::nothrow) CVertexInfo[distinct];
    if (records == nullptr) {
        std::cout << "Memory Low." << std::endl;
        delete[] edges;
        return false;
    }
    int n = 0;
    for (int e = 0; e < written; ++e) {
        if (e > 0 && edges[e].from == edges[e - 1].from) {
            ++records[n - 1].edgeCount;
            continue;
        }
        // A new run opens a record with one edge; later edges of the same run only raise its
        // count.
        records[n++] = CVertexInfo{-1, false, edges[e].from, edges + e, 1};
    }

    // Labelling: the first unprocessed record already labelled goes next; when there is none,
    // the first unprocessed record starts a new piece.  Labelled, unprocessed records wait in
    // `pending` by position, so the next one is its smallest.
    std::set<int> pending;
    int nextFree = 0;
    int h = 0;
    // Each round processes one unprocessed record, so n rounds are enough; the break only covers
    // the case where none is left.
    for (int round = 0; round < n; ++round) {
        int pick = -1;
        if (!pending.empty()) {
            pick = *pending.begin();
            pending.erase(pending.begin());
        } else {
            while (nextFree < n && records[nextFree].processed)
                ++nextFree;
            if (nextFree == n) {
                std::cout << "no vIndex found. break " << std::endl;
                break;
            }
            pick = nextFree;
            // Piece numbers start at 1, so 0 and -1 never name a piece.
            records[pick].component = ++h;
        }
        CVertexInfo &picked = records[pick];
        for (int e = 0; e < picked.edgeCount; ++e) {
            CVertexInfo *end = findRecord(records, n, picked.firstEdge[e].to);
            if (end == nullptr) {
                std::cout << "pVI is NULL< unexpected. " << std::endl;
                continue;
            }
            // The end vertex joins the current piece h; the set keeps one entry per position, so a
            // record is queued at most once.
            end->component = h;
            if (!end->processed && end != &picked)
                pending.insert(int(end - records));
        }
        picked.processed = true;
    }

    // Piece k - 1 in the list holds the vertices labelled k; records that were never labelled stay
    // out.
    for (int k = 0; k < h; ++k)
        pieces.append(ZQ::Set<int>());
    for (int r = 0; r < n; ++r)
        if (records[r].component > 0)
            pieces.items[records[r].component - 1].insert(records[r].vertex);
    for (int k = 0; k < h; ++k)
        std::cout << "co=" << k + 1 << " #vertices=" << pieces.items[k].count << std::endl;
    delete[] records;
    delete[] edges;
    return pieces.count > 0;
}

ZQ::List<int> getFacetsNearBox(const Mesh::CBaseMesh &mesh, const CBox<float, 3> &box) {
    // The box is widened on every side by a tenth of its largest extent: a box 10 by 2 by 1 gets a
    // margin of 1, so x runs from min - 1 to max + 1.
    float margin = 0.0f;
    for (int a = 0; a < 3; ++a)
        margin = std::max(margin, std::fabs(box.minCorner[a] - box.maxCorner[a]));
    margin *= 0.1f;
    return facetsWithACorner(
        mesh,
        [&](const CLocalVertex3f &corner) {
            for (int a = 0; a < 3; ++a)
                if (!(box.minCorner[a] - margin <= corner[a] && corner[a] <= box.maxCorner[a] + margin))
                    return false;
            return true;
        },
        nullptr);
}

ZQ::List<int> getCentroidCellsInBox(const Mesh::CBaseMesh &mesh, const CBox<float, 3> &box) {
    ZQ::List<int> result;
    const auto &cells = mesh.centroidHash.m_cells;
    for (int c = 0; c < cells.count; ++c) {
        const CBox<float, 3> &cellBox = cells.items[c]->m_box;
        bool meets = true;
        // The per-axis intervals are closed, so a cell that only touches the box counts as meeting
        // it. The result holds positions in the hash's cell list.
        for (int a = 0; a < 3 && meets; ++a)
            meets = box.minCorner[a] <= cellBox.maxCorner[a] && box.maxCorner[a] >= cellBox.minCorner[a];
        if (meets)
            result.append(c);
    }
    return result;
}

ZQ::List<int> getFacetsInsidePolygon(const Mesh::CBaseMesh &mesh, const CVertex<float, 3> &view,
                                     ZQ::List<CVertex<float, 3>> &outline) {
    ZQ::List<int> result;
    // Frame across the view: u perpendicular to it, w = view x u.
    const double d[3] = {view[0], view[1], view[2]};
    CVector<double, 3> direction;
    for (int c = 0; c < 3; ++c)
        direction[c] = d[c];
    const CVector<double, 3> perpendicular = anyPerpendicular(direction);
    double u[3] = {perpendicular[0], perpendicular[1], perpendicular[2]};
    normalise3(u);
    double w[3];
    cross3(d, u, w);
    normalise3(w);

    const int count = outline.count;
    double m[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c)
            m[c] += outline.items[i][c];
    // The outline's centroid is the origin of the projection; an empty outline divides by 1.
    for (int c = 0; c < 3; ++c)
        m[c] /= double(std::max(count, 1));
    auto project = [&](const CVertex<float, 3> &p, double &a, double &b) {
        const double q[3] = {p[0] - m[0], p[1] - m[1], p[2] - m[2]};
        a = dot3(q, u);
        b = dot3(q, w);
    };
    // The extents start at a tiny range around 0, so they always contain the centroid.
    double lo[2] = {-4.4e-16, -4.4e-16}, hi[2] = {4.4e-16, 4.4e-16};
    for (int i = 0; i < count; ++i) {
        double ab[2];
        project(outline.items[i], ab[0], ab[1]);
        for (int c = 0; c < 2; ++c) {
            lo[c] = std::min(lo[c], ab[c]);
            hi[c] = std::max(hi[c], ab[c]);
        }
    }
    // Fewer than three outline points enclose nothing, and the answer is an empty list.
    if (count < 3)
        return result;

    // Candidates: the polygons with a corner within the outline's extents.
    int cornerTotal = 0;
    // cornerTotal sums the corners of the candidates in candidate order, which is the order the
    // marks below are indexed in.
    const ZQ::List<int> candidates = facetsWithACorner(
        mesh,
        [&](const CLocalVertex3f &corner) {
            double a, b;
            project(corner, a, b);
            return withinRange(a, lo[0], hi[0]) && withinRange(b, lo[1], hi[1]);
        },
        &cornerTotal);

    // The outline's triangulation in the plane across the view.
    CVertexList ring;
    for (int i = 0; i < count; ++i) {
        double a, b;
        project(outline.items[i], a, b);
        // The projected outline, flat with z 0, feeds the orientation test and the triangulation.
        ring.addVertex(CVertex<double, 3>(a, b, 0.0));
    }
    if (ring.convexity() != -1)
        reverseIndexLoop(ring);
    ZQ::List<CTGFace *> triangles;
    ring.triangulate(triangles);
    // The caller's outline is reordered to match, because the triangles take their 3D corners from
    // it.
    if (ring.reversed)  // the triangle corners address the reversed order
        std::reverse(outline.items, outline.items + count);

    // Corner marks, in candidate order, by the prisms of the triangles along the view.
    CLocalVertex3f corner;
    std::vector<char> marked(std::size_t(cornerTotal), 0);
    for (int t = 0; t < triangles.count; ++t) {
        double p[3][3];
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 3; ++c)
                p[k][c] = outline.items[triangles.items[t]->corner[k]][c];
        double e[3][3];  // the edges P to Q, Q to R, R to P
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 3; ++c)
                e[k][c] = p[(k + 1) % 3][c] - p[k][c];
        double area[3];
        cross3(e[0], e[2], area);
        // Skips triangles with an area below 0.001 or any edge shorter than about 0.001 (squared
        // length below 1e-6).
        if (0.5 * std::sqrt(dot3(area, area)) < 0.001 || dot3(e[0], e[0]) < 1e-6 || dot3(e[1], e[1]) < 1e-6 ||
            dot3(e[2], e[2]) < 1e-6)
            continue;
        double g[3];
        for (int c = 0; c < 3; ++c)
            g[c] = (p[0][c] + p[1][c] + p[2][c]) / 3.0;
        // side[k] is normal to the plane through edge k and the view, flipped to face the centroid
        // g; a corner on the inner side of all three planes lies in the triangle's prism along the
        // view.
        double side[3][3];
        for (int k = 0; k < 3; ++k) {
            cross3(d, e[k], side[k]);
            normalise3(side[k]);
            const double gk[3] = {g[0] - p[k][0], g[1] - p[k][1], g[2] - p[k][2]};
            if (dot3(gk, side[k]) < 0.0)
                for (int c = 0; c < 3; ++c)
                    side[k][c] = -side[k][c];
        }
        int at = 0;
        for (int s = 0; s < candidates.count; ++s) {
            const int f = candidates.items[s];
            const int n = mesh.getCornerCount(f);
            // at walks the corners of every candidate in the same order that cornerTotal counted
            // them; a corner marked by an earlier triangle is not tested again.
            for (int k = 0; k < n && at < cornerTotal; ++k, ++at) {
                if (marked[at])
                    continue;
                if (!mesh.getCorner(f, k, corner)) {
                    std::cout << "failed to get a polygon mesh vertex !" << std::endl;
                    continue;
                }
                bool inside = true;
                for (int j = 0; j < 3 && inside; ++j) {
                    const double q[3] = {corner[0] - p[j][0], corner[1] - p[j][1], corner[2] - p[j][2]};
                    inside = dot3(q, side[j]) >= 0.0;
                }
                if (inside)
                    marked[at] = 1;
            }
        }
        if (at != cornerTotal)
            std::cout << "!! not all vertices are scanned !" << std::endl;
    }
    triangles.deleteAll();

    // A candidate is kept only when every one of its corners was marked by some triangle; a quad
    // with three corners inside, for example, is dropped.
    int at = 0;
    for (int s = 0; s < candidates.count; ++s) {
        const int n = mesh.getCornerCount(candidates.items[s]);
        bool all = true;
        for (int k = 0; k < n; ++k, ++at)
            all = all && marked[at] != 0;
        if (all)
            result.append(candidates.items[s]);
    }
    return result;
}
