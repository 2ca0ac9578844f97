// CFlatMesh: the polygon-edge list with orientation repair, and the derived data (vertex records,
// legs, polygon and vertex normals, vertex rings).
#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "containers/parallel_blocks.h"
#include "containers/parallel_sort.h"
#include "containers/sort.h"
#include "mesh/flat_mesh.h"
#include "numerics/statistics.h"
#include "platform/stopwatch.h"
#include "containers/vector.h"
#include "nurbs/nurbs_surf.h"
#include "platform/debug_file.h"
#include "platform/large_block.h"
#include "nurbs/line_curve.h"

// --- polygon edges -----------------------------------------------------------------------------

bool CFlatMesh::buildPolygonEdges() { return buildPolygonEdgeList(true); }

namespace {

// Sides from which the polygon-edge list is built side by side.
const int sideBySideSides = 65536;

// A side's place in the list's order (lessPolygonEdge) as one number: the low vertex, then the
// high one, each with its sign bit flipped so that unsigned order is the order of the ints.
inline std::uint64_t sideOrderKey(int from, int to)
{
    const std::uint32_t low = std::uint32_t(from < to ? from : to) ^ 0x80000000u;
    const std::uint32_t high = std::uint32_t(from < to ? to : from) ^ 0x80000000u;
    return (std::uint64_t(low) << 32) | high;
}

// A side in the sort of the list: its order key, its place in polygon order and its polygon.
struct SideKey {
    std::uint64_t key;
    int side;
    int polygon;
};

// The length of the side from a to b as the list records it.
inline float sideLength(const float *a, const float *b)
{
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const float d = b[i] - a[i];
        sum += d * d;
    }
    double length = std::sqrt(double(sum));
    if (length < 2.2e-16)
        length = 2.2e-16;
    return float(length);
}

}  // namespace

bool CFlatMesh::fillSortedSidesSideBySide(CPolygonEdge *records, int edgeCount) const
{
    const int polygons = getFacetCount();
    const int ranges = ZQ::rangeCountFor(edgeCount, sideBySideSides / 2);
    if (ranges < 2)
        return false;
    auto keys = Platform::allocateLargeArray<SideKey>(std::size_t(edgeCount));
    std::vector<int> firstSide(static_cast<std::size_t>(polygons) + 1, 0);
    if (!keys)
        return false;
    int sides = 0;
    for (int p = 0; p < polygons; ++p) {
        firstSide[std::size_t(p)] = sides;
        sides += getPolygonSize(p);
    }
    firstSide[std::size_t(polygons)] = sides;
    if (sides != edgeCount)
        return false;

    // The sort keys, polygon by polygon. A corner that names no vertex leaves the one-pass
    // build to fill the list: its lengths carry the point of the corner before it along.
    std::atomic<bool> missing{false};
    ZQ::forEachRange(polygons, ranges, [&](int, std::int64_t begin, std::int64_t end) {
        for (std::int64_t p = begin; p < end && !missing; ++p) {
            const int n = firstSide[std::size_t(p) + 1] - firstSide[std::size_t(p)];
            const int start = *polygonOffsets.at(int(p)) + 2;
            SideKey *key = keys.get() + firstSide[std::size_t(p)];
            int previous = indexAt(start);
            for (int k = 1; k <= n; ++k) {
                const int v = indexAt(start + (k == n ? 0 : k));
                if (!vertexCoordinates(v))
                    missing = true;
                key[k - 1] = {sideOrderKey(previous, v), firstSide[std::size_t(p)] + k - 1, int(p)};
                previous = v;
            }
        }
    });
    if (missing)
        return false;

    // The quick sort of the records, run on their keys: the same comparisons give the same
    // exchanges, so the keys end in the order the records would.
    SideKey *k = keys.get();
    auto less = [k](int x, int y) { return k[x].key < k[y].key; };
    auto exchange = [k](int x, int y) { ZQ::detail::exchangeValues(k[x], k[y]); };
    ZQ::detail::quickSortRangeSideBySide(0, edgeCount - 1, less, exchange, 6);

    // Each record filled in its sorted place.
    std::vector<int> badLengths(static_cast<std::size_t>(ranges), 0);
    ZQ::forEachRange(edgeCount, ranges, [&](int r, std::int64_t begin, std::int64_t end) {
        for (std::int64_t s = begin; s < end; ++s) {
            const int p = k[s].polygon;
            const int n = firstSide[std::size_t(p) + 1] - firstSide[std::size_t(p)];
            const int corner = k[s].side - firstSide[std::size_t(p)];
            const int start = *polygonOffsets.at(p) + 2;
            CPolygonEdge &e = records[s];
            e.from = indexAt(start + corner);
            e.to = indexAt(start + (corner + 1 == n ? 0 : corner + 1));
            e.polygon = p;
            e.length = sideLength(vertexCoordinates(e.from), vertexCoordinates(e.to));
            if (!std::isfinite(e.length))
                ++badLengths[std::size_t(r)];
        }
    });
    // The messages of the one-pass build come in polygon order; they are all alike.
    int bad = 0;
    for (int count : badLengths)
        bad += count;
    for (int b = 0; b < bad; ++b)
        std::cout << "dij is bad" << std::endl;
    return true;
}

bool CFlatMesh::buildPolygonEdgeList(bool repairOrientation)
{
    const int polygons = getFacetCount();
    long long total = 0;
    for (int p = 0; p < polygons; ++p)
        total += getPolygonSize(p);
    if (total < 3)
        return true;

    CPolygonEdge *records = total <= INT_MAX ? new (std::nothrow) CPolygonEdge[static_cast<size_t>(total)] : nullptr;
    if (!records) {
        std::cout << "Memory Low." << std::endl;
        return false;
    }
    const int edgeCount = static_cast<int>(total);
    // The vertex edge sets and legs of the derived data point into the list about to be freed:
    // drop them with it (whoever needs them computes them again).
    derivedData.clear();
    polygonEdges.adopt(records, edgeCount);

    if (!(edgeCount >= sideBySideSides && fillSortedSidesSideBySide(records, edgeCount))) {
        // One record per side, with its length.
        int filled = 0;
        float previousPoint[3] = {0.0f, 0.0f, 0.0f};
        float point[3] = {0.0f, 0.0f, 0.0f};
        for (int p = 0; p < polygons; ++p) {
            const int n = getPolygonSize(p);
            if (n < 1)
                continue;
            const int start = *polygonOffsets.at(p) + 2;
            int previous = indexAt(start);
            if (const float *c = vertexCoordinates(previous))
                std::memcpy(previousPoint, c, sizeof(previousPoint));
            for (int k = 1; k <= n && filled < edgeCount; ++k) {
                const int v = indexAt(start + (k == n ? 0 : k));
                CPolygonEdge &e = records[filled++];
                e.from = previous;
                e.to = v;
                e.polygon = p;
                if (const float *c = vertexCoordinates(v))
                    std::memcpy(point, c, sizeof(point));
                e.length = sideLength(previousPoint, point);
                if (!std::isfinite(e.length))
                    std::cout << "dij is bad" << std::endl;
                previous = v;
                std::memcpy(previousPoint, point, sizeof(point));
            }
        }
        if (filled != edgeCount)
            std::cout << " nedges and eCount do not match!." << std::endl;

        // One sort by the unordered vertex pair puts the two sides of an edge next to each other.
        if (edgeCount > 1) {
            auto less = [records](int x, int y) { return lessPolygonEdge(records[x], records[y]); };
            auto exchange = [records](int x, int y) { ZQ::detail::exchangeValues(records[x], records[y]); };
            // A large list is sorted in its lower levels side by side, to the same order.
            if (edgeCount >= sideBySideSides)
                ZQ::detail::quickSortRangeSideBySide(0, edgeCount - 1, less, exchange, 4);
            else
                ZQ::detail::quickSortRange(0, edgeCount - 1, less, exchange, 0, nullptr);
        }
    }

    std::ofstream trace;
    Platform::openDebugStream(trace, "c:/tmp/coedge-error.out");

    // Pairing: every further side of an edge is linked to the first side of its group.
    int head = 0;
    for (int s = 1; s < edgeCount; ++s) {
        CPolygonEdge &h = records[head];
        CPolygonEdge &r = records[s];
        if (lessPolygonEdge(h, r)) {
            head = s;
            continue;
        }
        if (h.polygon == r.polygon) {
            std::cout << "uups coedges on the same polygon ! " << h.polygon << std::endl;
            std::cout << h.from << " " << h.to << std::endl;
            if (trace.is_open()) {
                const float *a = vertexCoordinates(h.from);
                const float *b = vertexCoordinates(h.to);
                const Vector pa = a ? Vector(double(a[0]), double(a[1]), double(a[2])) : Vector(0.0, 0.0, 0.0);
                const Vector pb = b ? Vector(double(b[0]), double(b[1]), double(b[2])) : Vector(0.0, 0.0, 0.0);
                NurbsSurf *line = makeLineCurve(pa, pb);
                line->write(trace);
                trace << std::endl;
                delete line;
            }
        }
        if (h.other == -1)
            h.addPolygon(r.polygon);
        if (r.other == -1)
            r.addPolygon(h.polygon);
    }
    trace.close();
    takeOpenSides();

    if (!repairOrientation)
        return true;

    // Orientation repair: a polygon all of whose sides run the same way as the neighbour's side
    // is reversed, and the list is built once more (without a further repair).
    // Each agreeing pair of sides is noted as (polygon, neighbour) and (neighbour, polygon).
    std::vector<std::pair<int, int>> sameWay;
    for (int s = 0; s < edgeCount;) {
        const CPolygonEdge &r = records[s];
        if (r.other < 0) {
            ++s;
            continue;
        }
        if (s + 1 < edgeCount) {
            const CPolygonEdge &q = records[s + 1];
            if (r.from == q.from && r.to == q.to && r.polygon == q.other && r.other == q.polygon) {
                sameWay.emplace_back(r.polygon, r.other);
                sameWay.emplace_back(r.other, r.polygon);
            }
        }
        s += 2;
    }
    if (sameWay.empty())
        return true;
    std::sort(sameWay.begin(), sameWay.end());
    // Per polygon whose every side agrees with its neighbour's: the one neighbour all those sides
    // agree with, or -1 when there are several.
    std::vector<std::pair<int, int>> candidates;
    for (std::size_t i = 0; i < sameWay.size();) {
        const int q = sameWay[i].first;
        std::size_t j = i;
        bool oneNeighbour = true;
        while (j < sameWay.size() && sameWay[j].first == q) {
            oneNeighbour = oneNeighbour && sameWay[j].second == sameWay[i].second;
            ++j;
        }
        if (int(j - i) == getCornerCount(q))
            candidates.emplace_back(q, oneNeighbour ? sameWay[i].second : -1);
        i = j;
    }
    // Two polygons on the same corners in the same order (a facet written twice) agree on every
    // side with each other only: reversing both would gain nothing, so only the later one turns.
    auto soleNeighbour = [&candidates](int q) {
        const auto at = std::lower_bound(candidates.begin(), candidates.end(), std::make_pair(q, -1));
        return at != candidates.end() && at->first == q ? at->second : -2;
    };
    ZQ::List<int> reversed;
    for (const auto &c : candidates) {
        if (c.second > c.first && soleNeighbour(c.second) == c.first)
            continue;
        reversed.append(c.first);
    }
    if (reversed.count == 0)
        return true;
    flipPolygons(reversed.items, reversed.count);
    polygonEdges.clear();
    return buildPolygonEdgeList(false);
}

// --- derived data ------------------------------------------------------------------------------

void CFlatMesh::CDerivedData::clear()
{
    delete[] vertexRecords;
    delete[] polygonRecords;
    delete[] vertexVectors;
    delete[] polygonNormals;
    delete[] legs;
    vertexRecords = nullptr;
    polygonRecords = nullptr;
    vertexVectors = nullptr;
    polygonNormals = nullptr;
    legs = nullptr;
    legCount = 0;
    vertexCount = 0;
    polygonCount = 0;
}

bool CFlatMesh::clearDerivedData()
{
    derivedData.clear();
    polygonEdges.clear();
    openSides = COpenSides();
    facetValues.values.clear();
    return true;
}

bool CFlatMesh::computeDerivedData()
{
    StopUhr stopwatch(true, "compute Derived Data");
    if (polygonEdges.count == 0)
        buildPolygonEdges();

    const int polygons = getFacetCount();
    const int vertices = getVertexCount(1);
    derivedData.clear();
    derivedData.vertexCount = vertices;
    derivedData.polygonCount = polygons;

    const int nv = vertices > 1 ? vertices : 1;
    const int np = polygons > 1 ? polygons : 1;
    derivedData.vertexRecords = new MeshVertex[nv];
    derivedData.polygonRecords = new PolygonData[np];
    derivedData.vertexVectors = new float[9 * static_cast<size_t>(nv)];
    derivedData.polygonNormals = new float[3 * static_cast<size_t>(np)];
    // The normals and third vectors start at zero; the second vectors too.
    std::memset(derivedData.vertexVectors, 0, 9 * static_cast<size_t>(nv) * sizeof(float));
    std::memset(derivedData.polygonNormals, 0, 3 * static_cast<size_t>(np) * sizeof(float));

    for (int c = 0; c < vertices; ++c) {
        MeshVertex &mv = derivedData.vertexRecords[c];
        mv.normal.coords = derivedData.vertexVectors + 3 * static_cast<size_t>(c);
        mv.secondVector.coords = derivedData.vertexVectors + 3 * (static_cast<size_t>(vertices) + c);
        mv.thirdVector.coords = derivedData.vertexVectors + 3 * (2 * static_cast<size_t>(vertices) + c);
        mv.coords = vertexCoordinates(c);
    }
    for (int p = 0; p < polygons; ++p)
        derivedData.polygonRecords[p].normal.coords = derivedData.polygonNormals + 3 * static_cast<size_t>(p);

    // Partner pass: an interior vertex collects its outgoing sides, a boundary vertex also its
    // incoming boundary side.
    CPolygonEdge *records = polygonEdges.items;
    const int edgeCount = polygonEdges.count;
    auto insertAt = [this, vertices](int v, CPolygonEdge *e) {
        if (v >= 0 && v < vertices)
            derivedData.vertexRecords[v].edges.insert(e);
    };
    int wrong = 0;
    for (int s = 0; s < edgeCount;) {
        CPolygonEdge *r = &records[s];
        if (r->other < 0) {
            insertAt(r->from, r);
            insertAt(r->to, r);
            ++s;
        } else if (s + 1 < edgeCount && records[s + 1].from == r->to && records[s + 1].to == r->from) {
            insertAt(r->from, r);
            insertAt(records[s + 1].from, &records[s + 1]);
            s += 2;
        } else {
            ++wrong;
            ++s;
        }
    }
    if (wrong > 0)
        std::cout << "partner Indices wrong: " << wrong << std::endl;

    return buildPolygonLegs();
}

bool CFlatMesh::buildPolygonLegs()
{
    const int vertices = derivedData.vertexCount;
    if (polygonEdges.count == 0 || !derivedData.vertexRecords || vertices == 0)
        return false;
    MeshVertex *records = derivedData.vertexRecords;

    CStatistics valence;
    int legTotal = 0;
    for (int v = 0; v < vertices; ++v) {
        const ZQ::SubSet<CPolygonEdge> &edges = records[v].edges;
        valence.add(double(edges.count));
        for (int e = 0; e < edges.count; ++e) {
            if (edges.items[e]->from == v)
                ++legTotal;
        }
    }
    const int largestValence = valence.count > 0 ? static_cast<int>(valence.max) : 0;

    // Cosine tables T_m[k] = cos(2 pi (k + 1) / max(m, 1)), made for the ring sizes that occur.
    ZQ::List<float *> tables;
    for (int m = 0; m <= largestValence; ++m)
        tables.append(nullptr);
    auto table = [&tables](int m) {
        if (!tables.items[m]) {
            float *t = new float[m > 0 ? m : 1];
            const double divisor = double(m > 1 ? m : 1);
            for (int k = 0; k < m; ++k)
                t[k] = float(std::cos(6.283185307179586 * double(k + 1) / divisor));
            tables.items[m] = t;
        }
        return tables.items[m];
    };

    // Legs: an existing array is kept only when it has the right size.
    if (derivedData.legs && derivedData.legCount != legTotal) {
        delete[] derivedData.legs;
        derivedData.legs = nullptr;
        derivedData.legCount = 0;
    }
    if (!derivedData.legs) {
        derivedData.legs = new CPolygonLeg[legTotal > 0 ? legTotal : 1];
        derivedData.legCount = legTotal;
    }
    fillPolygonLegs(derivedData.legs);

    // Polygon areas and unit normals.
    const int polygons = derivedData.polygonCount;
    for (int p = 0; p < polygons; ++p) {
        PolygonData &pd = derivedData.polygonRecords[p];
        pd.area = float(getFacetAreaNormal(p, pd.normal));
    }

    // Vertex normals.
    ZQ::List<int> ring;
    for (int v = 0; v < vertices; ++v) {
        MeshVertex &mv = records[v];
        float *normal = mv.normal.coords;
        normal[0] = normal[1] = normal[2] = 0.0f;
        const int n = mv.edges.count;
        if (n < 3) {
            if (n > 1)
                getFacetNormal(mv.edges.items[0]->polygon, mv.normal);
        } else {
            getVertexRing(v, ring);
            const int m = ring.count < largestValence ? ring.count : largestValence;
            const float *t = table(m);
            double t1[3] = {0.0, 0.0, 0.0};
            double t2[3] = {0.0, 0.0, 0.0};
            for (int k = 0; k < m; ++k) {
                const float *p = vertexCoordinates(ring.items[k]);
                if (!p)
                    continue;
                const double w1 = t[k];
                const double w2 = t[(k + 1) % (m > 1 ? m : 1)];
                for (int i = 0; i < 3; ++i) {
                    t1[i] += w1 * p[i];
                    t2[i] += w2 * p[i];
                }
            }
            normal[0] = float(-(t1[1] * t2[2] - t1[2] * t2[1]));
            normal[1] = float(-(t1[2] * t2[0] - t1[0] * t2[2]));
            normal[2] = float(-(t1[0] * t2[1] - t1[1] * t2[0]));
            Mesh::normaliseFloored(normal);
        }
        // Orientation: agree with the sum of the normals of the polygons at the vertex.
        float around[3] = {0.0f, 0.0f, 0.0f};
        for (int e = 0; e < n; ++e) {
            const int p = mv.edges.items[e]->polygon;
            if (p < 0 || p >= polygons)
                continue;
            const float *pn = derivedData.polygonRecords[p].normal.coords;
            for (int i = 0; i < 3; ++i)
                around[i] += pn[i];
        }
        Mesh::normaliseFloored(around);
        const double agreement = double(normal[0]) * around[0] + double(normal[1]) * around[1] + double(normal[2]) * around[2];
        if (!(agreement >= 0.0)) {
            for (int i = 0; i < 3; ++i)
                normal[i] = -normal[i];
        }
    }

    for (int m = 0; m < tables.count; ++m)
        delete[] tables.items[m];
    return true;
}

int CFlatMesh::fillPolygonLegs(CPolygonLeg *legs)
{
    MeshVertex *records = derivedData.vertexRecords;
    if (!records)
        return 0;
    int next = 0;
    for (int d = 0; d < derivedData.vertexCount; ++d) {
        const ZQ::SubSet<CPolygonEdge> &edges = records[d].edges;
        const int first = next;
        for (int e = 0; e < edges.count; ++e) {
            const CPolygonEdge *r = edges.items[e];
            if (r->from != d)
                continue;
            CPolygonLeg &leg = legs[next++];
            leg.next = r->to;
            leg.previous = getCornerBefore(r->polygon, d, r->to);
            leg.polygon = r->polygon;
            if (leg.previous < 0)
                std::cout << "second leg not found." << std::endl;
        }
        records[d].legs.adopt(legs + first, next - first);
    }
    return next;
}

bool CFlatMesh::getVertexRing(int vertex, ZQ::List<int> &ring) const
{
    ring.truncate(0);
    if (!derivedData.vertexRecords || vertex < 0 || vertex >= derivedData.vertexCount)
        return false;
    const MeshVertex &mv = derivedData.vertexRecords[vertex];
    const ZQ::SimpleList<CPolygonLeg> &legs = mv.legs;
    if (legs.count == 0)
        return false;
    const int n = mv.edges.count;
    auto findNext = [&legs](int value) {
        for (int j = 0; j < legs.count; ++j) {
            if (legs.items[j].next == value)
                return j;
        }
        return -1;
    };
    auto findPrevious = [&legs](int value) {
        for (int j = 0; j < legs.count; ++j) {
            if (legs.items[j].previous == value)
                return j;
        }
        return -1;
    };

    // Forward: from leg 0 through the legs whose far end is the current leg's previous corner.
    int i = 0;
    int current = 0;
    int lastFound = -1;
    while (i < n) {
        const int j = findNext(legs.items[current].previous);
        if (j < 0)
            break;
        ring.append(legs.items[j].next);
        current = j;
        lastFound = j;
        ++i;
    }
    if (i < n) {
        // A boundary vertex: close the forward run, then walk back from leg 0.
        ring.append(legs.items[lastFound >= 0 ? lastFound : 0].previous);
        current = 0;
        lastFound = -1;
        while (i < n) {
            const int j = findPrevious(legs.items[current].next);
            if (j < 0)
                break;
            ring.insert(legs.items[j].previous, -1);
            current = j;
            lastFound = j;
            ++i;
        }
        ring.insert(legs.items[lastFound >= 0 ? lastFound : 0].next, -1);
    }
    return ring.count > 1;
}
