// Edge flips by triangle quality, quads from right-angled triangle pairs and the count of nearly
// coplanar polygon pairs.
#include <cmath>
#include <iostream>
#include <set>
#include <utility>
#include <vector>

#include "containers/mesh_sorts.h"
#include "containers/sort.h"
#include "containers/vector.h"
#include "mesh/flat_mesh.h"
#include "mesh/remeshing.h"

namespace {

const double pi = 3.14159265358979323846;

// The quality of the triangle of three mesh vertices, from the distances of their positions.
double vertexTriangleQuality(const CFlatMesh &mesh, int a, int b, int c)
{
    CLocalVertex3f pa, pb, pc;
    mesh.getVertex(a, pa);
    mesh.getVertex(b, pb);
    mesh.getVertex(c, pc);
    return Mesh::triangleQuality(std::sqrt(double(distance2(pa, pb))), std::sqrt(double(distance2(pb, pc))),
                                 std::sqrt(double(distance2(pc, pa))));
}

// True when the unit normals of the triangles (p, q, r) and (p, q, s) do not point against each
// other.
bool sameSide(CFlatMesh &mesh, int p, int q, int r, int s)
{
    CLocalVector3f n1, n2;
    mesh.getTriangleNormal(p, q, r, n1);
    mesh.getTriangleNormal(p, q, s, n2);
    // The test is negated so that a zero or NaN dot product, as from a degenerate triangle, counts
    // as the same side.
    return !(dot(n1, n2) < 0.0);
}

// Appends to quad the corner of triangle p before its side joining a and b, then that side's first
// corner; nothing when p has no such side.
void appendQuadCorners(const CFlatMesh &mesh, int p, int a, int b, ZQ::List<int> &quad)
{
    const int A[3] = {mesh.getCornerIndex(p, 0), mesh.getCornerIndex(p, 1), mesh.getCornerIndex(p, 2)};
    const Mesh::CBaseMesh::CPolygonEdge edge(a, b);
    // Side s runs from A[s % 3] to A[(s + 1) % 3], and A[s - 1] is the corner before it. For A =
    // {10, 20, 30} and the edge 20-30, s = 1 matches, so 10 is appended and then 20.
    for (int s = 1; s <= 3; ++s) {
        const Mesh::CBaseMesh::CPolygonEdge side(A[s % 3], A[(s + 1) % 3]);
        // Two sides match when neither orders before the other under lessPolygonEdge.
        if (!Mesh::lessPolygonEdge(side, edge) && !Mesh::lessPolygonEdge(edge, side)) {
            quad.append(A[s - 1]);
            quad.append(A[s % 3]);
            return;
        }
    }
}

// True when every corner of the quad lies within dTol of a right angle.
bool rightAngled(const CFlatMesh &mesh, const ZQ::List<int> &quad, double dTol)
{
    CLocalVertex3f here, next, previous;
    for (int c = 0; c < 4; ++c) {
        mesh.getVertex(quad.items[c], here);
        mesh.getVertex(quad.items[(c + 1) % 4], next);
        mesh.getVertex(quad.items[(c + 3) % 4], previous);
        const Vector toNext(double(next[0]) - here[0], double(next[1]) - here[1], double(next[2]) - here[2]);
        const Vector toPrevious(double(previous[0]) - here[0], double(previous[1]) - here[1],
                                double(previous[2]) - here[2]);
        // Clamping stops rounding just beyond ±1 from making acos return NaN. dTol is in radians,
        // since it is compared with pi / 2.
        double cosine = cosAngle(toNext, toPrevious);
        if (cosine > 1.0)
            cosine = 1.0;
        if (cosine < -1.0)
            cosine = -1.0;
        if (std::fabs(std::acos(cosine) - pi / 2.0) > dTol)
            return false;
    }
    return true;
}

// Putting the smaller index first makes (7, 3) and (3, 7) the same key in the edge set.
std::pair<int, int> undirectedPair(int a, int b) { return a < b ? std::make_pair(a, b) : std::make_pair(b, a); }

}  // namespace

std::ostream &operator<<(std::ostream &stream, const FlipEdgeInfo &info)
{
    return stream << info.X << " - " << info.Y << " " << info.quality;
}

bool flipInfoGreater(const FlipEdgeInfo &a, const FlipEdgeInfo &b) { return a.quality > b.quality; }

bool removePolygonEdgesOf(ZQ::List<Mesh::CBaseMesh::CPolygonEdge> &edges, int *position, int p, int q)
{
    int kept = 0;
    int removedUpTo = 0;
    for (int i = 0; i < edges.count; ++i) {
        const Mesh::CBaseMesh::CPolygonEdge &e = edges.items[i];
        if (e.polygon == p || e.polygon == q || e.other == p || e.other == q) {
            // Example: with position 3 and records 1 and 4 removed, one removal is counted at or
            // before it. The position becomes 2, which is where the old record 3 now stands.
            if (position && i <= *position)
                ++removedUpTo;
            continue;
        }
        if (kept != i)
            edges.items[kept] = e;
        ++kept;
    }
    edges.count = kept;
    if (position)
        *position -= removedUpTo;
    return true;
}

// Answers the corner of triangle p that is not on side b-c, with the side matched in either
// direction. Answers -1 when p is not a triangle or has no such side.
int CFlatMesh::getOppositeCorner(int p, int b, int c) const
{
    if (getCornerCount(p) != 3)
        return -1;
    for (int i = 0; i < 3; ++i) {
        const int u = getCornerIndex(p, i);
        const int w = getCornerIndex(p, i + 1);
        if ((u == b && w == c) || (u == c && w == b))
            return getCornerIndex(p, i + 2);
    }
    return -1;
}

bool CFlatMesh::flipEdges(double minQuality)
{
    // The candidate walk and the edge set below both read the polygon-edge list, which is built
    // here if it is empty.
    if (polygonEdges.count == 0)
        buildPolygonEdges();

    // Candidates: shared edges of two triangles whose flipped pair is better.
    ZQ::List<FlipEdgeInfo> candidates;
    forEachSharedEdge(polygonEdges, [&](int index, const CPolygonEdge &e) {
        if (getCornerCount(e.polygon) != 3 || getCornerCount(e.other) != 3)
            return;
        const int a = e.from;
        const int b = e.to;
        const int X = getOppositeCorner(e.polygon, a, b);
        const int Y = getOppositeCorner(e.other, a, b);
        if (X == -1 || Y == -1)
            return;
        // The qualities of each pair are summed. A flip must raise the sum and give the new pair
        // an average quality above minQuality.
        const double before = vertexTriangleQuality(*this, X, a, b) + vertexTriangleQuality(*this, Y, a, b);
        const double after = vertexTriangleQuality(*this, X, a, Y) + vertexTriangleQuality(*this, X, Y, b);
        if (after > before && after / 2.0 > minQuality)
            candidates.append(FlipEdgeInfo{index, X, Y, a, b, after, true});
    });
    // Sorting by descending quality makes the loop below settle conflicts in favour of the better
    // flip.
    sortArray(candidates.items, candidates.count, &flipInfoGreater);
    std::cout << "qualifying for flip are " << candidates.count << " polygons" << std::endl;

    // The edges of the mesh, and those the flips make: a flip whose new edge exists already would
    // put that edge into three or four polygons (at a vertex of valence three, for one).
    std::set<std::pair<int, int>> edges;
    for (int i = 0; i < polygonEdges.count; ++i)
        edges.insert(undirectedPair(polygonEdges.items[i].from, polygonEdges.items[i].to));

    // Best first; a triangle takes part in one flip at most.
    std::vector<char> used(static_cast<size_t>(getFacetCount()), 0);
    ZQ::List<int> replaced;
    int flips = 0;
    for (int i = 0; i < candidates.count; ++i) {
        FlipEdgeInfo &info = candidates.items[i];
        const CPolygonEdge &record = polygonEdges.items[info.edge];
        const int P = record.polygon;
        const int Q = record.other;
        // A candidate that shares a triangle with an earlier accepted flip is dropped, because
        // that triangle is already being replaced.
        if (used[P] || used[Q])
            info.valid = false;
        if (!info.valid)
            continue;
        if (info.X == info.Y || edges.count(undirectedPair(info.X, info.Y)))
            continue;
        // Each new triangle is compared with the old one it overlaps: (X, a, b) with (X, a, Y),
        // and (Y, b, a) with (Y, b, X). Opposed normals mean the flipped pair would fold over.
        if (!sameSide(*this, info.X, info.a, info.b, info.Y) || !sameSide(*this, info.Y, info.b, info.a, info.X))
            continue;
        // Recording the new edge X-Y stops a later candidate from creating the same edge.
        edges.insert(undirectedPair(info.X, info.Y));
        replaced.append(P);
        replaced.append(Q);
        const int first[3] = {info.X, info.a, info.Y};
        const int second[3] = {info.X, info.Y, info.b};
        addPolygon(first, 3);
        addPolygon(second, 3);
        ++flips;
        used[P] = used[Q] = 1;
        info.valid = false;
    }

    // Each flip lists two facets and appends two triangles, so both counts equal 2 * flips.
    replacePolygons(replaced, 2 * flips);
    clearDerivedData();
    modified = true;
    std::cout << "flipped" << flips << " edges " << std::endl;
    return true;
}

bool CFlatMesh::makeQuad(double dTol)
{
    if (polygonEdges.count == 0)
        buildPolygonEdges();
    // Each triangle joins at most one quad.
    std::vector<char> joined(static_cast<size_t>(getFacetCount()), 0);
    ZQ::List<int> replaced;
    ZQ::List<int> quad;
    forEachSharedEdge(polygonEdges, [&](int, const CPolygonEdge &e) {
        const int P = e.polygon;
        const int Q = e.other;
        if (getCornerCount(P) != 3 || getCornerCount(Q) != 3 || joined[P] || joined[Q])
            return;
        quad.clear();
        appendQuadCorners(*this, P, e.from, e.to, quad);
        appendQuadCorners(*this, Q, e.from, e.to, quad);
        // The corners arrive in this order: P's opposite corner, the start of the shared side in
        // P, Q's opposite corner, then the start of the shared side in Q. Fewer than four corners
        // means one of the triangles lacked the side.
        if (quad.count != 4 || !rightAngled(*this, quad, dTol))
            return;
        replaced.append(P);
        replaced.append(Q);
        addPolygon(quad.items, 4);
        joined[P] = joined[Q] = 1;
    });

    replacePolygons(replaced, replaced.count / 2);
    clearDerivedData();
    modified = true;
    std::cout << "makeQuad: generated " << replaced.count / 2 << " quads with dTol=" << dTol << std::endl;
    return replaced.count > 0;
}

bool CFlatMesh::makePoly(double aTolDeg)
{
    // This is a threshold on the cosine. aTolDeg = 10 gives c ≈ 0.985, so an edge counts when its
    // facet normals lie within 10 degrees of each other.
    const double c = std::cos(aTolDeg * pi / 180.0);
    int count = 0;
    CLocalVector3f nP, nQ;
    for (int pass = 0; pass < 11; ++pass) {
        if (polygonEdges.count == 0)
            buildPolygonEdges();
        forEachSharedEdge(polygonEdges, [&](int, const CPolygonEdge &e) {
            getFacetNormal(e.polygon, nP);
            getFacetNormal(e.other, nQ);
            float product = 0.0f;
            for (int i = 0; i < 3; ++i)
                product += nP[i] * nQ[i];
            if (product > c)
                ++count;
        });
        clearDerivedData();
    }
    clearDerivedData();
    modified = true;
    std::cout << "makePoly: removed " << count << " edges with aTolDeg=" << aTolDeg << std::endl;
    return count > 0;
}
