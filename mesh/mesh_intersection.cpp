/*
 * Finds where triangles of mesh A cross triangles of mesh B and cuts A's facets along those
 * crossings. collectIntersectionSegments rebuilds B's centroid hash, tests each triangle of A
 * against the B facets near its centroid, and appends one segment per non-coplanar crossing.
 * intersectMeshes sorts those segments by A facet and passes each run of one facet to
 * splitFacetAlongSegments. That function merges the segment ends into a chain, finds where the
 * chain meets the facet's edges, and fans the two sides into new triangles. The replaced facets
 * are deleted only after every run is split.
 */
#include "mesh/mesh_intersection.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iostream>

#include "containers/mesh_sorts.h"
#include "containers/pair.h"
#include "mesh/edge_vertex.h"
#include "mesh/flat_mesh.h"
#include "mesh/mesh_hits.h"
#include "mesh/section_path.h"
#include "mesh/triangle_intersection.h"
#include "numerics/statistics.h"
#include "platform/debug_file.h"

namespace {

typedef Mesh::C3DHash<CEdgeVertex_, float> EdgeHash;

float squaredDistance(const CVertex<float, 3> &a, const CVertex<float, 3> &b)
{
    float d2 = 0.0f;
    for (int c = 0; c < 3; ++c)
        d2 += (a[c] - b[c]) * (a[c] - b[c]);
    return d2;
}

// Facets without exactly three corners are skipped by both loops of collectIntersectionSegments.
bool triangleCorners(Mesh::CBaseMesh *mesh, int facet, CVertex<float, 3> corners[3])
{
    if (mesh->getCornerCount(facet) != 3)
        return false;
    for (int k = 0; k < 3; ++k)
        mesh->getCorner(facet, k, corners[k]);
    return true;
}

// Each copy gets three new vertices, so triangles in the debug mesh never share vertices.
void addTriangleCopy(CFlatMesh &mesh, const CVertex<float, 3> corners[3])
{
    int v[3];
    for (int k = 0; k < 3; ++k)
        v[k] = mesh.addVertex(corners[k]);
    mesh.addPolygon(v, 3);
}

// Fans the polygon (vertex indices in order) into triangles from its first corner.
void addFan(Mesh::CBaseMesh *mesh, const std::vector<int> &polygon)
{
    for (size_t i = 1; i + 1 < polygon.size(); ++i) {
        const int t[3] = {polygon[0], polygon[i], polygon[i + 1]};
        mesh->addPolygon(t, 3);
    }
}

bool lessEdgeHit(const c_pair<int, double> &a, const c_pair<int, double> &b)
{
    return a.first < b.first || (a.first == b.first && a.second < b.second);
}

}  // namespace

bool compareISectSegm(const CISectSegm &a, const CISectSegm &b) { return a.facetA < b.facetA; }

bool compareISectSegmSecond(const CISectSegm &a, const CISectSegm &b) { return a.facetB < b.facetB; }

std::ostream &operator<<(std::ostream &out, const CISectSegm &s) { return out << s.facetA << " " << s.facetB; }

int collectIntersectionSegments(Mesh::CBaseMesh *meshA, Mesh::CBaseMesh *meshB, ZQ::List<CISectSegm> &segments,
                                CFlatMesh *pairs)
{
    if (!meshA || !meshB)
        return 0;
    const CStatistics edges = meshB->getEdgeLengthStatistics();
    // The cell size is sqrt(sumSquares / (count - 1)); for example, sumSquares 8 over 3 edges
    // gives sqrt(8 / 2) = 2.
    const double cellSize = edges.count >= 2 ? std::sqrt(edges.sumSquares / (edges.count - 1)) : edges.count - 1;
    meshB->clearCentroidHash();
    meshB->buildCentroidHash(1.0, cellSize);

    int pairCount = 0;
    CVertex<float, 3> a[3], b[3];
    CVertex<float, 3> centroid;
    ZQ::List<int> candidates;
    for (int f = 0; f < meshA->getFacetCount(); ++f) {
        if (!triangleCorners(meshA, f, a))
            continue;
        for (int c = 0; c < 3; ++c)
            centroid[c] = (a[0][c] + a[1][c] + a[2][c]) / 3.0f;
        candidates.clear();
        // The radius is 4.5 cell sizes, so a B facet whose centroid is up to 4.5 cells away can
        // still be tested.
        facetsNearPoint(*meshB, centroid, candidates, 4.5);
        if (f % 1000 == 0)
            std::cout << " i=" << f << std::endl;
        for (int i = 0; i < candidates.count; ++i) {
            const int g = candidates.items[i];
            if (!triangleCorners(meshB, g, b))
                continue;
            int coplanar = 0;
            CISectSegm s;
            if (!intersectTriangles(a[0].coords, a[1].coords, a[2].coords, b[0].coords, b[1].coords, b[2].coords,
                                    &coplanar, s.p1.coords, s.p2.coords))
                continue;
            ++pairCount;
            if (pairs) {
                addTriangleCopy(*pairs, a);
                addTriangleCopy(*pairs, b);
            }
            // Coplanar pairs still add to pairCount and to the debug mesh, but they produce no
            // segment.
            if (!coplanar) {
                s.facetA = f;
                s.facetB = g;
                segments.append(s);
            }
        }
    }
    return pairCount;
}

int intersectMeshes(Mesh::CBaseMesh *meshA, Mesh::CBaseMesh *meshB)
{
    if (!meshA || !meshB)
        return 0;
    CFlatMesh pairs;
    ZQ::List<CISectSegm> segments;
    const int pairCount = collectIntersectionSegments(meshA, meshB, segments, &pairs);
    ZQ::List<int> facetsToDelete;
    if (segments.count > 0) {
        // Sorting makes each facet's segments adjacent. Letting i reach count flushes the last
        // run: facetA values 3, 3, 7 give the runs 0..1 and 2..2.
        quickSortISectSegms(segments.items, 0, segments.count - 1, &compareISectSegm);
        int first = 0;
        for (int i = 1; i <= segments.count; ++i) {
            if (i == segments.count || segments.items[i].facetA != segments.items[first].facetA) {
                splitFacetAlongSegments(segments, first, i - 1, meshA, facetsToDelete);
                first = i;
            }
        }
    }
    // Deletion waits until every run is split, so the facetA numbers in later segments still name
    // the right facets.
    if (facetsToDelete.count > 0)
        meshA->deleteFacets(facetsToDelete.items, facetsToDelete.count, true);
    const std::string path = Platform::debugFilePath("c:/tmp/iMesh.pol");
    if (!path.empty())
        pairs.writePol(path.c_str());
    return pairCount;
}

bool splitFacetAlongSegments(const ZQ::List<CISectSegm> &segments, int first, int last, Mesh::CBaseMesh *meshA,
                             ZQ::List<int> &facetsToDelete)
{
    // An empty or out-of-range run leaves the facet unchanged.
    if (first < 0 || last < first || last >= segments.count)
        return true;
    const int f = segments.items[first].facetA;
    const int m = meshA->getCornerCount(f);
    std::vector<CVertex<float, 3>> corner(m);
    std::vector<int> index(m);
    for (int k = 0; k < m; ++k) {
        meshA->getCorner(f, k, corner[k]);
        index[k] = meshA->getCornerIndex(f, k);
    }

    // Every tolerance goes with the facet: eps, a ten-thousandth of its longest edge (and no less
    // than the float rounding of its coordinates), says that a chain end lies on an edge; the
    // merge radius is at least eps. So the same shape splits alike at any size.
    double longest2 = 0.0, magnitude = 0.0;
    for (int k = 0; k < m; ++k) {
        longest2 = std::max(longest2, double(squaredDistance(corner[k], corner[(k + 1) % m])));
        for (int c = 0; c < 3; ++c)
            magnitude = std::max(magnitude, std::fabs(double(corner[k][c])));
    }
    // For example, a longest edge of 10 and a largest coordinate of 100 give eps = max(1e-3, 1e-4)
    // = 1e-3.
    const double eps = std::max(1e-4 * std::sqrt(longest2), 1e-6 * magnitude);
    double shortest = DBL_MAX;
    // The shortest length is taken over the whole list, not just this facet's run.
    for (int i = 0; i < segments.count; ++i)
        shortest = std::min(shortest, double(squaredDistance(segments.items[i].p1, segments.items[i].p2)));
    // For example, eps 1e-3 and a shortest squared length of 0.5 give t = 0.1, so r ≈ 0.316 and
    // the hash cell is s ≈ 0.632.
    const double t = std::max(eps * eps, shortest / 5.0);
    // The global is set before any mergeEdgePoint call in this split.
    edgeMergeTolerance2 = float(t);
    const double r = std::sqrt(t);
    const double s = 2.0 * r;

    // A segment shorter than the merge diameter would join its own two ends.
    EdgeHash hash;
    hash.setCellSize(s);
    for (int i = first; i <= last; ++i) {
        const CISectSegm &seg = segments.items[i];
        if (double(squaredDistance(seg.p1, seg.p2)) < 4.0 * t)
            continue;
        CEdgeVertex_ *a = mergeEdgePoint(hash, seg.p1, r);
        CEdgeVertex_ *b = mergeEdgePoint(hash, seg.p2, r);
        a->neighbours.append(b);
        b->neighbours.append(a);
    }

    // A point with one neighbour is a chain end; a point with more than two neighbours is a
    // branch.
    int ends = 0;
    bool branch = false;
    for (EdgeHash::CIterator it(hash); CEdgeVertex_ *p = it.current(); it.next()) {
        ends += p->neighbours.count == 1 ? 1 : 0;
        branch = branch || p->neighbours.count > 2;
    }
    if (branch)
        for (EdgeHash::CIterator it(hash); CEdgeVertex_ *p = it.current(); it.next())
            std::cout << "debug " << (*p)[0] << " " << (*p)[1] << " " << (*p)[2] << std::endl;

    if (ends != 2) {
        // Not one chain through the facet: it stays as it is.
        for (EdgeHash::CIterator it(hash); CEdgeVertex_ *p = it.current(); it.next())
            std::cout << p->neighbours.count << " ";
        std::cout << std::endl;
        return true;
    }

    ZQ::List<c_pair<int, double>> hits;
    // Each chain end is tested against every edge k, which runs from corner k-1 to corner k % m.
    for (EdgeHash::CIterator it(hash); CEdgeVertex_ *E = it.current(); it.next()) {
        if (E->neighbours.count != 1)
            continue;
        for (int k = 1; k <= m; ++k) {
            const CVertex<float, 3> &A = corner[k - 1], &B = corner[k % m];
            double dd = 0.0, ed = 0.0;
            for (int c = 0; c < 3; ++c) {
                const double d = double(B[c]) - double(A[c]);
                dd += d * d;
                ed += (double((*E)[c]) - double(A[c])) * d;
            }
            // A near-zero edge gets u = -1, which clamps to 0, so its foot is corner A. For
            // A=(0,0,0), B=(2,0,0) and E=(0.5,1e-5,0): u = 1/4, the foot is (0.5,0,0), and miss =
            // 1e-10.
            const double u = dd >= 2.2e-16 * longest2 ? ed / dd : -1.0;
            const double uc = std::min(1.0, std::max(0.0, u));
            double miss = 0.0;
            for (int c = 0; c < 3; ++c) {
                const double foot = (1.0 - uc) * A[c] + uc * B[c];
                miss += (foot - (*E)[c]) * (foot - (*E)[c]);
            }
            // An end that lies near a corner can hit both edges at that corner, and the count
            // check below then leaves the facet unchanged.
            if (miss < eps * eps)
                hits.append(c_pair<int, double>(k, u));
        }
    }
    // Two hits on two different edges: the cut runs across the facet.
    if (hits.count != 2 || hits.items[0].first == hits.items[1].first)
        return true;
    // The swap orders the hits by edge number, so k1 < k2.
    if (lessEdgeHit(hits.items[1], hits.items[0]))
        std::swap(hits.items[0], hits.items[1]);
    const int k1 = hits.items[0].first, k2 = hits.items[1].first;
    int cut[2];
    for (int h = 0; h < 2; ++h) {
        const int k = hits.items[h].first;
        // Clamping keeps each cut vertex on its edge even when the end lay slightly beyond a
        // corner.
        const double u = std::min(1.0, std::max(0.0, hits.items[h].second));
        CVertex<float, 3> X;
        for (int c = 0; c < 3; ++c)
            X[c] = float((1.0 - u) * corner[k - 1][c] + u * corner[k % m][c]);
        cut[h] = meshA->addVertex(X);
    }
    facetsToDelete.append(f);
    // The two sides of the cut: X1, corners k1 .. k2 - 1, X2 and X2, corners k2 .. k1 - 1, X1.
    std::vector<int> sideOne{cut[0]}, sideTwo{cut[1]};
    // For example, with m = 4, k1 = 1 and k2 = 3, sideOne is X1, corner 1, corner 2, X2 and
    // sideTwo is X2, corner 3, corner 0, X1.
    for (int k = k1; k <= k2 - 1; ++k)
        sideOne.push_back(index[k % m]);
    sideOne.push_back(cut[1]);
    for (int k = k2; k != k1 + m; ++k)
        sideTwo.push_back(index[k % m]);
    sideTwo.push_back(cut[0]);
    // Each side is fanned from its first cut vertex; a side with n points gives n - 2 triangles.
    addFan(meshA, sideOne);
    addFan(meshA, sideTwo);
    return true;
}
