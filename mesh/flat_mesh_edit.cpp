// CFlatMesh: element access, appending, welding, flipping, deletion and undo.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <memory>
#include <vector>

#include "containers/parallel_blocks.h"
#include "containers/sort.h"
#include "mesh/flat_mesh.h"
#include "mesh/mesh_undo.h"
#include "platform/large_block.h"

// --- counts and elements -----------------------------------------------------------------------

int CFlatMesh::getVertexCount(int) const { return headerInt(headerVertexCount); }

bool CFlatMesh::getVertex(int i, CVertex<float, 3> &v) const
{
    const float *c = vertexCoordinates(i);
    if (!c)
        return false;
    v[0] = c[0];
    v[1] = c[1];
    v[2] = c[2];
    return true;
}

bool CFlatMesh::setVertex(int i, const CVertex<float, 3> &v)
{
    float *c = vertexCoordinates(i);
    if (!c)
        return false;
    c[0] = v[0];
    c[1] = v[1];
    c[2] = v[2];
    geometryChanged();
    return true;
}

bool CFlatMesh::computeFacetBound(int polygon, float centre[3], float &radius) const
{
    const int n = getCornerCount(polygon);
    if (n < 1)
        return false;
    const int start = *polygonOffsets.at(polygon) + 2;
    double sum[3] = {0.0, 0.0, 0.0};
    for (int k = 0; k < n; ++k) {
        const float *c = vertexCoordinates(indexAt(start + k));
        if (!c)
            return false;
        for (int i = 0; i < 3; ++i)
            sum[i] += double(c[i]);
    }
    for (int i = 0; i < 3; ++i)
        centre[i] = float(sum[i] / double(n));
    double r2 = 0.0;
    for (int k = 0; k < n; ++k) {
        const float *c = vertexCoordinates(indexAt(start + k));
        double d2 = 0.0;
        for (int i = 0; i < 3; ++i) {
            const double d = double(c[i]) - double(centre[i]);
            d2 += d * d;
        }
        r2 = std::max(r2, d2);
    }
    // Rounded up, so that the float radius still holds every corner.
    const double r = std::sqrt(r2) * (1.0 + 1e-12);
    radius = float(r);
    if (double(radius) < r)
        radius = std::nextafter(radius, HUGE_VALF);
    return std::isfinite(radius) && std::isfinite(centre[0]) && std::isfinite(centre[1]) && std::isfinite(centre[2]);
}

int CFlatMesh::getCornerCount(int polygon) const
{
    if (polygon < 0 || polygon >= polygonOffsets.count)
        return 0;
    const int s = *polygonOffsets.at(polygon);
    if (s < 0 || s + 1 >= polygonIndices.count)
        return 0;
    const int n = indexAt(s + 1);
    // A record whose corners do not all lie in the index list has no usable corners.
    if (n < 0 || static_cast<long long>(s) + 2 + n > polygonIndices.count)
        return 0;
    return n;
}

int CFlatMesh::getCornerIndex(int polygon, int corner) const
{
    if (polygon < 0 || polygon >= polygonOffsets.count) {
        std::cout << "pol out of range. " << polygon << " " << polygonOffsets.count << std::endl;
        return 0;
    }
    const int n = getCornerCount(polygon);
    if (n < 1)
        return -1;
    int r = corner % n;
    if (r < 0)
        r += n;
    return indexAt(*polygonOffsets.at(polygon) + 2 + r);
}

bool CFlatMesh::getCorner(int polygon, int corner, CVertex<float, 3> &v) const
{
    const int index = getCornerIndex(polygon, corner);
    if (polygon < 0 || polygon >= polygonOffsets.count)
        return false;
    const float *c = vertexCoordinates(index);
    if (!c) {
        std::cout << "pIndex out of range. " << index << " " << vertexArray.count << std::endl;
        return false;
    }
    v[0] = c[0];
    v[1] = c[1];
    v[2] = c[2];
    return true;
}

// --- appending ---------------------------------------------------------------------------------

int CFlatMesh::addVertex(const CVertex<float, 3> &v)
{
    vertexArray.append(v[0]);
    vertexArray.append(v[1]);
    vertexArray.append(v[2]);
    const int index = headerInt(headerVertexCount);
    setHeaderInt(headerVertexCount, index + 1);
    // A polygon may already name the new vertex.
    geometryChanged();
    return index;
}

int CFlatMesh::addTriangle(const CVertex<float, 3> &a, const CVertex<float, 3> &b, const CVertex<float, 3> &c)
{
    const int indices[3] = {addVertex(a), addVertex(b), addVertex(c)};
    return addPolygon(indices, 3);
}

int CFlatMesh::addQuad(const CVertex<float, 3> &a, const CVertex<float, 3> &b, const CVertex<float, 3> &c,
                       const CVertex<float, 3> &d, bool split)
{
    const int ia = addVertex(a), ib = addVertex(b), ic = addVertex(c), id = addVertex(d);
    if (!split) {
        const int quad[4] = {ia, ib, ic, id};
        return addPolygon(quad, 4);
    }
    const int first[3] = {ia, ib, ic};
    const int second[3] = {ia, ic, id};
    addPolygon(first, 3);
    return addPolygon(second, 3);
}

int CFlatMesh::addPolygon(const int *indices, int n)
{
    if (!indices || n < 1)
        return -1;
    polygonOffsets.append(polygonIndices.count);
    polygonIndices.append(1);
    polygonIndices.append(n);
    for (int k = 0; k < n; ++k)
        polygonIndices.append(indices[k]);
    setHeaderInt(headerPolygonCount, polygonOffsets.count);
    geometryChanged();
    return polygonOffsets.count - 1;
}

// --- welding -----------------------------------------------------------------------------------

namespace {

// Vertices per range of the weld's side-by-side numbering; fewer vertices are numbered on the
// calling thread.
const std::int64_t weldRangeSize = 65536;

// The order of one coordinate in the welding sort: numbers by value (-0 and +0 alike), every NaN
// after them, NaNs among themselves by their bit patterns.  A strict weak order, so the sort stays
// valid with NaN coordinates in the mesh.
bool coordinateBefore(float a, float b)
{
    const bool aNan = std::isnan(a), bNan = std::isnan(b);
    if (!aNan && !bNan)
        return a < b;
    if (aNan != bNan)
        return bNan;
    std::uint32_t aBits, bBits;
    std::memcpy(&aBits, &a, sizeof aBits);
    std::memcpy(&bBits, &b, sizeof bBits);
    return aBits < bBits;
}

// A coordinate as an unsigned key whose order is the order of the numbers, -0 and +0 alike.
inline std::uint32_t coordinateKey(float v)
{
    if (v == 0.0f)
        v = 0.0f;
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
}

struct PositionKey {
    std::uint32_t x, y, z;
    int group;
};

inline bool positionKeyLess(const PositionKey &a, const PositionKey &b)
{
    if (a.x != b.x)
        return a.x < b.x;
    if (a.y != b.y)
        return a.y < b.y;
    return a.z < b.z;
}

inline std::size_t positionHash(const PositionKey &key)
{
    std::uint64_t h = (std::uint64_t(key.x) * 0x9E3779B97F4A7C15ull) ^ (std::uint64_t(key.y) * 0xC2B2AE3D27D4EB4Full) ^
                      (std::uint64_t(key.z) * 0x165667B19E3779F9ull);
    h ^= h >> 29;
    return std::size_t(h);
}

// The numbering of the weld when no coordinate is a NaN: the distinct positions are found by
// hashing and only they are sorted. Distinct positions differ in the lexicographic order, so their
// sorted order is the one the sort of all vertices gives, and the vertices of one position share
// its number whatever order a sort leaves them in. renumber[i] receives the new index of vertex i;
// answers the number of distinct positions, or -1 (renumber undefined) when a coordinate is a NaN.
template <class Coordinates>
int numberDistinctPositions(int n, Coordinates coordinates, int *renumber)
{
    // The table grows with the number of distinct positions (kept at most half full), which is
    // far below the number of vertices when facets share corners, so that it stays small.
    std::size_t tableSize = 1024;
    std::size_t mask = tableSize - 1;
    std::vector<int> table(tableSize, -1);
    std::vector<PositionKey> distinct;
    for (int i = 0; i < n; ++i) {
        const float *c = coordinates(i);
        if (std::isnan(c[0]) || std::isnan(c[1]) || std::isnan(c[2]))
            return -1;
        const PositionKey key = {coordinateKey(c[0]), coordinateKey(c[1]), coordinateKey(c[2]), 0};
        if (2 * (distinct.size() + 1) > tableSize) {
            tableSize *= 2;
            mask = tableSize - 1;
            table.assign(tableSize, -1);
            for (const PositionKey &d : distinct) {
                std::size_t slot = positionHash(d) & mask;
                while (table[slot] >= 0)
                    slot = (slot + 1) & mask;
                table[slot] = d.group;
            }
        }
        std::size_t slot = positionHash(key) & mask;
        for (;;) {
            const int g = table[slot];
            if (g < 0) {
                table[slot] = int(distinct.size());
                renumber[i] = int(distinct.size());
                distinct.push_back({key.x, key.y, key.z, int(distinct.size())});
                break;
            }
            const PositionKey &d = distinct[std::size_t(g)];
            if (d.x == key.x && d.y == key.y && d.z == key.z) {
                renumber[i] = g;
                break;
            }
            slot = (slot + 1) & mask;
        }
    }
    std::vector<int>().swap(table);
    std::sort(distinct.begin(), distinct.end(), positionKeyLess);
    std::vector<int> rank(distinct.size());
    for (std::size_t r = 0; r < distinct.size(); ++r)
        rank[std::size_t(distinct[r].group)] = int(r);
    for (int i = 0; i < n; ++i)
        renumber[i] = rank[std::size_t(renumber[i])];
    return int(distinct.size());
}

// The numbering of numberDistinctPositions for many vertices, found side by side in `ranges`
// ranges: the keys of all vertices are dealt into buckets of consecutive key intervals (bounds
// taken from a sample), each bucket is sorted on its own, and a position's number is the count of
// distinct positions in the buckets before its own plus its rank within its bucket. Equal keys
// always share a bucket, so the numbers are those of numberDistinctPositions whatever the ranges.
// -1 as there; -2 (renumber undefined) when the working arrays cannot be had.
template <class Coordinates>
int numberDistinctPositionsSideBySide(int n, Coordinates coordinates, int *renumber, int ranges)
{
    auto keys = Platform::allocateLargeArray<PositionKey>(std::size_t(n));
    auto bucketIndex = Platform::allocateLargeArray<std::uint16_t>(std::size_t(n));
    auto dealt = Platform::allocateLargeArray<PositionKey>(std::size_t(n));
    if (!keys || !bucketIndex || !dealt)
        return -2;
    std::atomic<bool> anyNaN{false};
    ZQ::forEachRange(n, ranges, [&](int, std::int64_t begin, std::int64_t end) {
        for (std::int64_t i = begin; i < end; ++i) {
            const float *c = coordinates(int(i));
            if (std::isnan(c[0]) || std::isnan(c[1]) || std::isnan(c[2])) {
                anyNaN = true;
                return;
            }
            keys[i] = {coordinateKey(c[0]), coordinateKey(c[1]), coordinateKey(c[2]), int(i)};
        }
    });
    if (anyNaN)
        return -1;

    // Bucket bounds from an evenly spread sample of the keys.
    const int buckets = std::min(8 * ranges, 4096);
    const std::int64_t sampleSize = std::min<std::int64_t>(n, std::int64_t(buckets) * 64);
    std::vector<PositionKey> sample(static_cast<std::size_t>(sampleSize));
    for (std::int64_t s = 0; s < sampleSize; ++s)
        sample[std::size_t(s)] = keys[s * n / sampleSize];
    std::sort(sample.begin(), sample.end(), positionKeyLess);
    std::vector<PositionKey> bounds;
    for (int b = 1; b < buckets; ++b)
        bounds.push_back(sample[std::size_t(std::int64_t(b) * sampleSize / buckets)]);
    auto bucketOf = [&bounds](const PositionKey &key) {
        return int(std::upper_bound(bounds.begin(), bounds.end(), key, positionKeyLess) - bounds.begin());
    };

    // Deal the keys into the buckets, each range into its own slots of every bucket.
    std::vector<int> slots(std::size_t(ranges) * std::size_t(buckets), 0);
    ZQ::forEachRange(n, ranges, [&](int r, std::int64_t begin, std::int64_t end) {
        int *count = &slots[std::size_t(r) * std::size_t(buckets)];
        for (std::int64_t i = begin; i < end; ++i) {
            const int b = bucketOf(keys[i]);
            bucketIndex[i] = std::uint16_t(b);
            ++count[b];
        }
    });
    std::vector<int> bucketStart(std::size_t(buckets) + 1, 0);
    int running = 0;
    for (int b = 0; b < buckets; ++b) {
        bucketStart[std::size_t(b)] = running;
        for (int r = 0; r < ranges; ++r) {
            int &slot = slots[std::size_t(r) * std::size_t(buckets) + std::size_t(b)];
            const int count = slot;
            slot = running;
            running += count;
        }
    }
    bucketStart[std::size_t(buckets)] = running;
    ZQ::forEachRange(n, ranges, [&](int r, std::int64_t begin, std::int64_t end) {
        int *next = &slots[std::size_t(r) * std::size_t(buckets)];
        for (std::int64_t i = begin; i < end; ++i)
            dealt[next[bucketIndex[i]]++] = keys[i];
    });
    keys.reset();
    bucketIndex.reset();

    // Each bucket sorted and its distinct positions counted; then the numbers handed out.
    std::vector<int> distinct(std::size_t(buckets) + 1, 0);
    ZQ::forEachItem(buckets, ranges, [&](int b) {
        PositionKey *first = dealt.get() + bucketStart[std::size_t(b)];
        PositionKey *last = dealt.get() + bucketStart[std::size_t(b) + 1];
        std::sort(first, last, positionKeyLess);
        int count = 0;
        for (const PositionKey *k = first; k < last; ++k) {
            if (k == first || positionKeyLess(k[-1], *k))
                ++count;
        }
        distinct[std::size_t(b)] = count;
    });
    int m = 0;
    for (int b = 0; b < buckets; ++b) {
        const int count = distinct[std::size_t(b)];
        distinct[std::size_t(b)] = m;
        m += count;
    }
    ZQ::forEachItem(buckets, ranges, [&](int b) {
        const PositionKey *first = dealt.get() + bucketStart[std::size_t(b)];
        const PositionKey *last = dealt.get() + bucketStart[std::size_t(b) + 1];
        int number = distinct[std::size_t(b)] - 1;
        for (const PositionKey *k = first; k < last; ++k) {
            if (k == first || positionKeyLess(k[-1], *k))
                ++number;
            renumber[k->group] = number;
        }
    });
    return m;
}

}  // namespace

// The numbering of the weld by one sort of all vertices: an index sort under the order of
// coordinateBefore, then runs of equal positions share a number (a NaN equals nothing, so a vertex
// with one is never welded). Used when a coordinate is a NaN, where the order the sort leaves
// equal keys in decides the numbers.
int CFlatMesh::numberVerticesBySorting(int n, int *renumber) const
{
    const float **views = new const float *[n];
    int *order = new int[n];
    for (int i = 0; i < n; ++i) {
        views[i] = vertexArray.at(3 * i);
        order[i] = i;
    }
    auto less = [views](int a, int b) {
        const float *p = views[a];
        const float *q = views[b];
        for (int c = 0; c < 3; ++c) {
            if (coordinateBefore(p[c], q[c]))
                return true;
            if (coordinateBefore(q[c], p[c]))
                return false;
        }
        return false;
    };
    if (n > 1)
        ZQ::detail::sortIndices(order, n, less);
    int m = 0;
    renumber[order[0]] = 0;
    for (int k = 1; k < n; ++k) {
        const float *p = views[order[k - 1]];
        const float *q = views[order[k]];
        if (!(p[0] == q[0] && p[1] == q[1] && p[2] == q[2]))
            ++m;
        renumber[order[k]] = m;
    }
    delete[] views;
    delete[] order;
    return m + 1;
}

bool CFlatMesh::stitchVertices(double tolerance)
{
    clearDerivedData();
    const int n = getVertexCount(1);
    if (n < 3 || 3 * static_cast<long long>(n) > vertexArray.count)
        return false;

    // The new index of every vertex: the rank of its position in the lexicographic order of x,
    // then y, then z, equal positions sharing one.
    int *renumber = new int[n];
    const auto coordinates = [this](int i) { return vertexArray.at(3 * i); };
    const int ranges = ZQ::rangeCountFor(n, weldRangeSize);
    int m = ranges > 1 ? numberDistinctPositionsSideBySide(n, coordinates, renumber, ranges) : -2;
    if (m == -2)
        m = numberDistinctPositions(n, coordinates, renumber);
    if (m < 0)
        m = numberVerticesBySorting(n, renumber);
    std::cout << "Stitch Vertices: will delete " << n - m << " Vertices. wiht dTol=" << tolerance << std::endl;

    // Every record of the index list, orphans included, gets the new indices.
    int pos = 0;
    const int total = polygonIndices.count;
    while (pos < total) {
        const int loops = indexAt(pos++);
        if (loops < 0)
            break;
        for (int l = 0; l < loops && pos < total; ++l) {
            const int corners = indexAt(pos++);
            if (corners < 0)
                break;
            for (int k = 0; k < corners && pos < total; ++k, ++pos) {
                const int v = indexAt(pos);
                if (v >= 0 && v < n)
                    setIndexAt(pos, renumber[v]);
            }
        }
    }

    // The distinct vertices in new-index order replace the vertex array.
    float *packed = new float[3 * static_cast<long long>(m)];
    for (int i = 0; i < n; ++i) {
        const float *c = vertexArray.at(3 * i);
        float *t = packed + 3 * static_cast<long long>(renumber[i]);
        t[0] = c[0];
        t[1] = c[1];
        t[2] = c[2];
    }
    delete[] renumber;
    // The array as appending the 3m floats one by one would leave it, filled block by block.
    const int floats = 3 * m;
    vertexArray.resize(floats, vertexBlockSize);
    for (int b = 0; b < vertexArray.blockCount; ++b) {
        const int start = b * vertexArray.blockSize;
        const int length = std::min(vertexArray.blockSize, floats - start);
        std::memcpy(vertexArray.blocks[b], packed + start, sizeof(float) * std::size_t(length));
    }
    vertexArray.count = floats;
    setHeaderInt(headerVertexCount, m);
    delete[] packed;
    geometryChanged();
    computeBoundingBox();
    return true;
}

// --- flipping ----------------------------------------------------------------------------------

void CFlatMesh::reverseRecord(int start, int n)
{
    for (int j = 0; j < n / 2; ++j) {
        const int a = start + 2 + j;
        const int b = start + n + 1 - j;
        const int t = indexAt(a);
        setIndexAt(a, indexAt(b));
        setIndexAt(b, t);
    }
    geometryChanged();
}

bool CFlatMesh::flipPolygons(const int *polygons, int count)
{
    if (!polygons || count <= 0)
        return false;
    for (int i = 0; i < count; ++i) {
        const int n = getCornerCount(polygons[i]);
        if (n > 0)
            reverseRecord(*polygonOffsets.at(polygons[i]), n);
    }
    modified = true;
    return true;
}

bool CFlatMesh::flipPolygon(int polygon)
{
    const int n = getCornerCount(polygon);
    if (polygon < 0 || polygon >= polygonOffsets.count)
        return false;
    if (n > 0)
        reverseRecord(*polygonOffsets.at(polygon), n);
    return true;
}

// --- deletion and undo -------------------------------------------------------------------------

bool CFlatMesh::deleteFacets(const int *polygons, int count, bool withUndo)
{
    if (!polygons || count <= 0)
        return false;
    modified = true;
    const int live = polygonOffsets.count;
    CUndoDelete *item = withUndo ? new CUndoDelete(this) : nullptr;
    for (int i = 0; i < count; ++i) {
        const int p = polygons[i];
        if (p < 0 || p >= live)
            continue;
        int *entry = polygonOffsets.at(p);
        if (*entry == -1)
            continue;  // named twice: deleted (and recorded) once
        if (item)
            item->offsets.append(*entry);
        *entry = -1;
    }
    if (item)
        pushUndo(item);
    int kept = 0;
    for (int p = 0; p < live; ++p) {
        const int s = *polygonOffsets.at(p);
        if (s != -1)
            *polygonOffsets.at(kept++) = s;
    }
    polygonOffsets.count = kept;
    geometryChanged();
    clearDerivedData();
    clearCentroidHash();
    return true;
}

bool CFlatMesh::replacePolygons(const ZQ::List<int> &replaced, int addedCount)
{
    if (replaced.count == 0)
        return false;
    ZQ::List<int> removedOffsets;
    for (int i = 0; i < replaced.count; ++i) {
        const int p = replaced.items[i];
        if (p >= 0 && p < polygonOffsets.count)
            removedOffsets.append(*polygonOffsets.at(p));
    }
    // One item takes the whole change back: it deletes the added polygons and restores the
    // replaced ones. The deletion itself records nothing.
    deleteFacets(replaced.items, replaced.count, false);
    CMeshUndoReplacePolygons *item = new CMeshUndoReplacePolygons(this);
    const int firstAdded = getFacetCount() - addedCount;
    for (int i = 0; i < addedCount; ++i)
        item->added.append(firstAdded + i);
    item->removedOffsets = removedOffsets;
    pushUndo(item);
    return true;
}

bool CFlatMesh::undo()
{
    if (undoItems.count == 0)
        return false;
    Mesh::CMeshUndoItem *item = undoItems.items[undoItems.count - 1];
    CUndoDelete *deletion = dynamic_cast<CUndoDelete *>(item);
    if (deletion) {
        restorePolygons(deletion->offsets.items, deletion->offsets.count);
        // The edge list and the data derived from it describe the mesh without the restored
        // polygons: drop them as the deletion did, so they are built again for the whole mesh.
        clearDerivedData();
        clearCentroidHash();
        modified = true;
    } else {
        item->undo();
    }
    // The item's own undo may not add items; the newest entry is still this one.
    for (int i = undoItems.count - 1; i >= 0; --i) {
        if (undoItems.items[i] == item) {
            undoItems.removeAt(i);
            break;
        }
    }
    delete item;
    return true;
}

bool CFlatMesh::restorePolygons(const int *offsets, int count)
{
    if (!offsets)
        return true;
    for (int i = 0; i < count; ++i)
        polygonOffsets.append(offsets[i]);
    geometryChanged();
    return true;
}

bool CFlatMesh::restorePolygonsAt(const int *offsets, const int *positions, int count)
{
    if (!offsets || count <= 0)
        return true;
    const int kept = polygonOffsets.count, total = kept + count;
    bool ascending = positions != nullptr;
    for (int i = 0; i < count && ascending; ++i)
        ascending = positions[i] >= 0 && positions[i] < total && (i == 0 || positions[i] > positions[i - 1]);
    if (!ascending)
        return restorePolygons(offsets, count);
    for (int i = 0; i < count; ++i)
        polygonOffsets.append(-1);
    // From the back: each position takes its restored polygon, every other one the next kept
    // polygon from the back.
    int from = kept - 1, k = count - 1;
    for (int to = total - 1; to >= 0; --to)
        *polygonOffsets.at(to) = k >= 0 && positions[k] == to ? offsets[k--] : *polygonOffsets.at(from--);
    geometryChanged();
    return true;
}
