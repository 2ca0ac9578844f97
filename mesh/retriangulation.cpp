// Retriangulation of a mesh through the point-set triangulation step (the pivoting-sphere
// triangulation of the points), and the spacing analysis of a point cloud.
#include <cmath>
#include <iostream>
#include <new>
#include <vector>

#include "containers/array.h"
#include "containers/pair.h"
#include "mesh/flat_mesh.h"
#include "mesh/point_cloud_triangulation.h"
#include "mesh/remeshing.h"

namespace {

// Being a multiple of 3 matters, because retriangulateFromCentroids hands out store.at(3 * i) as
// the address of a point's three consecutive coordinates.
const int pointBlockValues = 90000;  // 30000 points, so that no point straddles two blocks

float distanceF(const CVertex<float, 3> &a, const CVertex<float, 3> &b)
{
    return std::sqrt(distance2(a, b));
}

// The points of the fill-up of one facet: the grid (1 - s - t) U + s V + t W with s = i / NV and
// t = j / NW (single precision) for every i <= NV, j <= NW with s + t <= 1; answers their number.
template <class Add>
int fillUpFacet(const CVertex<float, 3> &U, const CVertex<float, 3> &V, const CVertex<float, 3> &W, double g, Add add)
{
    // Steps from U to V are at most 0.7 g apart. With |V - U| = 3 and g = 1, ceil(4.29) = 5 plus 1
    // gives NV = 6 and a spacing of 0.5; a side of zero length still gets NV = 1.
    const int NV = int(std::ceil(double(distanceF(V, U)) / (0.7 * g))) + 1;
    const int NW = int(std::ceil(double(distanceF(W, U)) / (0.7 * g))) + 1;
    int added = 0;
    for (int i = 0; i <= NV; ++i) {
        for (int j = 0; j <= NW; ++j) {
            const float s = float(i) / float(NV);
            const float t = float(j) / float(NW);
            // Only grid points inside the triangle pass. The test runs in float, so a point on the
            // far side s + t = 1 is kept only when the float sum rounds to at most 1. With NV = NW
            // = 2, six points pass, including the three corners.
            if (!(s + t <= 1.0f))
                continue;
            // The weight of U is taken in double from the float s and t, so the three weights sum
            // to 1 in double.
            const double r = 1.0 - double(s) - double(t);
            add(r * U[0] + s * V[0] + t * W[0], r * U[1] + s * V[1] + t * W[1], r * U[2] + s * V[2] + t * W[2]);
            ++added;
        }
    }
    return added;
}

}  // namespace

// Stores each point as a float vertex of target, then runs sphereTriangulation on target with
// resolution as its only radius, and answers the number of facets added. Each points[i] must hold
// three doubles. A null argument, a count of 0 or less, or a resolution not above 0 (NaN included)
// answers 0 and changes nothing. The last four arguments are ignored.
int retriangulatePoints(double **points, CFlatMesh *target, int count, double resolution, int, bool, bool, int)
{
    if (!points || !target || count <= 0 || !(resolution > 0.0))
        return 0;
    const int before = target->getFacetCount();
    CLocalVertex3f p;
    for (int i = 0; i < count; ++i) {
        for (int k = 0; k < 3; ++k)
            p[k] = float(points[i][k]);
        target->addVertex(p);
    }
    ZQ::List<double> radii;
    radii.append(resolution);
    target->sphereTriangulation(radii, nullptr);
    return target->getFacetCount() - before;
}

// Collects the source's vertices and facet centroids, adds grid points on facets with long edges,
// and triangulates them all at resolution g into a new mesh that the caller owns. The mesh is
// returned even when the triangulation ran out of memory.
CFlatMesh *retriangulateFromCentroids(Mesh::CBaseMesh &source, double res)
{
    ZQ::BlockArray<double> store(0, pointBlockValues);
    auto addPoint = [&store](double x, double y, double z) {
        store.append(x);
        store.append(y);
        store.append(z);
    };

    // The vertices, then the entries of the facet-centroid hash.
    CLocalVertex3f v;
    const int vertices = source.getVertexCount();
    for (int i = 0; i < vertices; ++i)
        if (source.getVertex(i, v))
            addPoint(v[0], v[1], v[2]);
    for (Mesh::C3DHash<Mesh::CFacetCentroid, float>::CIterator it(source.centroidHash); it.current(); it.next()) {
        const Mesh::CFacetCentroid &c = *it.current();
        addPoint(c[0], c[1], c[2]);
    }

    // The resolution: the caller's when positive, else from the rms edge length.
    const CStatistics lengths = source.getEdgeLengthStatistics();
    const int n = lengths.count;
    // With n = 0 or 1 this gives -1.2 or 0. Unless res is positive, no facet is then filled up,
    // and retriangulatePoints, given a resolution not above 0, adds no facets.
    double g = n > 1 ? 1.2 * std::sqrt(lengths.sumSquares / double(n - 1)) : 1.2 * double(n - 1);
    if (res > 0.0)
        g = res;

    // Facets with an edge longer than 1.5 g get extra points.
    ZQ::Set<int> candidates;
    if (g > 0.0) {
        // The stored edge list, which carries lengths, is used when present; otherwise each
        // facet's corner pairs are measured and its first long edge marks it. The set keeps each
        // facet once, however many of its edges are long.
        if (source.polygonEdges.count > 0) {
            for (int i = 0; i < source.polygonEdges.count; ++i) {
                const Mesh::CBaseMesh::CPolygonEdge &e = source.polygonEdges.items[i];
                if (e.polygon >= 0 && double(e.length) > 1.5 * g)
                    candidates.insert(e.polygon);
            }
        } else {
            CLocalVertex3f a, b;
            for (int p = 0; p < source.getFacetCount(); ++p) {
                const int corners = source.getCornerCount(p);
                for (int k = 0; k < corners; ++k) {
                    source.getCorner(p, k, a);
                    source.getCorner(p, k + 1, b);
                    if (double(distanceF(a, b)) > 1.5 * g) {
                        candidates.insert(p);
                        break;
                    }
                }
            }
        }
    }
    int fillUp = 0;
    CLocalVertex3f U, V, W;
    for (int c = 0; c < candidates.count; ++c) {
        const int p = *candidates.items[c];
        const int corners = source.getCornerCount(p);
        if (corners > 4)
            continue;
        // A triangle is filled over corners 0, 1 and 2; a quad only over corners 0, 2 and 3.
        const int third = corners == 4 ? 3 : 2;
        const int second = corners == 4 ? 2 : 1;
        source.getCorner(p, 0, U);
        source.getCorner(p, second, V);
        source.getCorner(p, third, W);
        fillUp += fillUpFacet(U, V, W, g, addPoint);
    }
    const int total = store.count / 3;
    if (fillUp > 0)
        std::cout << "fill up with " << fillUp << " additional Centroids " << std::endl;
    std::cout << "retriangulate vCount=" << total << " Vertices " << std::endl;

    ZQ::Array<double *> pointers;
    for (int i = 0; i < total; ++i)
        pointers.append(store.at(3 * i));
    CFlatMesh *mesh = new CFlatMesh();
    // On bad_alloc the message is printed, and the mesh keeps whatever the triangulation had
    // added.
    try {
        retriangulatePoints(pointers.items, mesh, total, g, 0, false, true, 40);
    } catch (const std::bad_alloc &) {
        std::cout << "Retriangulate: Memory Low." << std::endl;
    }
    mesh->computeBoundingBox();
    return mesh;
}

// Tries up to three resolutions, starting at res * 0.5 and multiplying by about e after each
// failure (0.5, 1.36 and 3.69 times res). It accepts the first that yields more than V / 10 facets
// in integer division, which for V = 100 means at least 11. Fewer than 3 vertices, or res not
// above 0, answer false and leave the mesh untouched.
bool CFlatMesh::retriangulateVertices(double res, int, bool flagB, int limit, bool flagA)
{
    const int V = getVertexCount();
    if (V < 3 || !(res > 0.0))
        return false;
    std::vector<double> store(3 * static_cast<size_t>(V));
    ZQ::List<double *> pointers;
    for (int i = 0; i < V; ++i) {
        const float *c = vertexCoordinates(i);
        for (int k = 0; k < 3; ++k)
            store[3 * static_cast<size_t>(i) + k] = c ? double(c[k]) : 0.0;
        pointers.append(&store[3 * static_cast<size_t>(i)]);
    }

    // Each attempt triangulates into a mesh of its own; only a successful one replaces the
    // polygons of this mesh, whose vertices it repeats one by one.
    for (int attempt = 0; attempt < 3; ++attempt) {
        CFlatMesh result;
        const int k = retriangulatePoints(pointers.items, &result, V, res * 0.5, 0, flagA, flagB, limit);
        if (k > V / 10) {
            clearDerivedData();
            clearCentroidHash();
            // Undo items name offsets into the polygon records being replaced.
            clearUndo();
            // Polygon storage and the header's polygon count are emptied before the copy, so
            // addPolygon starts from none.
            polygonIndices.resize(0, indexBlockSize);
            polygonOffsets.resize(0, offsetBlockSize);
            setHeaderInt(headerPolygonCount, 0);
            std::vector<int> corners;
            for (int p = 0; p < result.getFacetCount(); ++p) {
                corners.clear();
                for (int c = 0; c < result.getCornerCount(p); ++c)
                    corners.push_back(result.getCornerIndex(p, c));
                addPolygon(corners.data(), int(corners.size()));
            }
            computeBoundingBox();
            modified = true;
            return getFacetCount() > V / 10;
        }
        std::cout << "old res of " << res << " insufficient." << std::endl;
        res *= 2.71828;
        std::cout << "trying new res=" << res << std::endl;
    }
    return false;
}

// Gathers each vertex's distance to its nearest other vertex into the returned statistics, which
// stay empty when there are no vertices. The hash cell side h is cbrt(10 volume / n), about ten
// points per cell if they filled the bounding box evenly: a 10 x 10 x 10 box with 1000 vertices
// gives h = cbrt(10), about 2.15.
CStatistics CFlatMesh::analysePointCloud()
{
    computeBoundingBox();
    const int n = getVertexCount();
    CStatistics statistics(true);
    statistics.reset();
    if (n == 0)
        return statistics;
    const CBox<float, 3> box = getBoundingBox();
    float volume = 1.0f;
    for (int k = 0; k < 3; ++k)
        volume *= box.maxCorner[k] - box.minCorner[k];
    const double h = std::cbrt(10.0 * double(volume) / double(n));
    const double isolated = 1.2 * h;

    SearchV *records = new SearchV[n];
    Mesh::C3DHash<SearchV, float> hash;
    hash.setCellSize(h);
    for (int i = 0; i < n; ++i) {
        records[i].coords = vertexCoordinates(i);
        records[i].index = i;
        hash.insert(&records[i], false, false);
    }
    hash.updateCellBoxes();

    for (int i = 0; i < n; ++i) {
        // The record the hash holds for this position is skipped among the hits, so a vertex is
        // not its own neighbour.
        const SearchV *own = hash.find(records[i]);
        ZQ::List<SearchV *> &hits = hash.findWithinRadius(records[i], -1.0f, false);
        const SearchV *nearest = nullptr;
        float nearestDistance = 0.0f;
        for (int k = 0; k < hits.count; ++k) {
            if (hits.items[k] == own)
                continue;
            // hits and m_distances are read together by index k. The hit nearest by that distance
            // is chosen, and its distance is then recomputed with distanceF.
            if (!nearest || hash.m_distances.items[k] < nearestDistance) {
                nearest = hits.items[k];
                nearestDistance = hash.m_distances.items[k];
            }
        }
        statistics.add(nearest ? double(distanceF(records[i], *nearest)) : isolated);
    }
    delete[] records;
    return statistics;
}
