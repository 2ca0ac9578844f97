#include "mesh/centroid_hash.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <cmath>
#include <iostream>
#include <vector>

#include "containers/parallel_blocks.h"
#include "containers/sort.h"
#include "platform/large_block.h"
#include "platform/thread_output.h"

namespace Mesh {

namespace {

const double minimumQuality = 0.0001;

double distance(const CVertex<float, 3> &a, const CVertex<float, 3> &b)
{
    double s = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double d = double(a[i]) - double(b[i]);
        s += d * d;
    }
    return std::sqrt(s);
}

int clampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// ceil(length / spacing) as an int, kept within [0, 1000000] so that a degenerate spacing cannot
// overflow it (the callers clamp further).
int divisionsOf(double length, double spacing)
{
    const double d = std::ceil(length / spacing);
    if (!(d > 0.0))
        return 0;
    return d > 1e6 ? 1000000 : int(d);
}

}  // namespace

int sampleTriangleInterior(const CVertex<float, 3> &c0, const CVertex<float, 3> &c1, const CVertex<float, 3> &c2,
                           int facet, double cell, ZQ::BlockArray<CFacetCentroid> &samples)
{
    const CVertex<float, 3> *c[3] = {&c0, &c1, &c2};
    const double f = 0.9 * cell;
    int d[3];
    for (int k = 0; k < 3; ++k)
        d[k] = divisionsOf(distance(*c[k], *c[(k + 1) % 3]), f);
    int p = 0, q = 1, r = 2;
    if (d[q] < d[p])
        std::swap(p, q);
    if (d[r] < d[p])
        std::swap(p, r);
    if (d[q] < d[r])
        std::swap(q, r);
    const int dq = clampInt(d[q], 2, 100);

    const CVertex<float, 3> &q0 = *c[q], &q1 = *c[(q + 1) % 3];
    const CVertex<float, 3> &r0 = *c[r], &r1 = *c[(r + 1) % 3];
    CFacetCentroid sample;
    sample.facet = facet;
    int added = 0;
    for (int i = 1; i < dq; ++i) {
        const double t = double(i) / double(dq);
        double a[3], b[3];
        double ab2 = 0.0;
        for (int k = 0; k < 3; ++k) {
            a[k] = (1.0 - t) * q0[k] + t * q1[k];
            b[k] = t * r0[k] + (1.0 - t) * r1[k];
            ab2 += (b[k] - a[k]) * (b[k] - a[k]);
        }
        const int m = clampInt(divisionsOf(std::sqrt(ab2), f), 2, 100);
        for (int l = 1; l < m; ++l) {
            const double s = double(l) / double(m);
            for (int k = 0; k < 3; ++k)
                sample.position[k] = float((1.0 - s) * a[k] + s * b[k]);
            samples.append(sample);
            ++added;
        }
    }
    return added;
}

namespace {

typedef C3DCell<CFacetCentroid, float> HashCell;

bool cellBefore(const HashCell *c, long long i, long long j, long long k)
{
    if (c->m_i != i)
        return c->m_i < i;
    if (c->m_j != j)
        return c->m_j < j;
    return c->m_k < k;
}

// The first position in [lo, hi) whose cell does not order before (i, j, k).
int lowerBound(HashCell *const *cells, int lo, int hi, long long i, long long j, long long k)
{
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (cellBefore(cells[mid], i, j, k))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// floor(v * inverse) as a cell index, kept inside the int range.
long long indexOf(double v, double inverse)
{
    const double x = std::floor(v * inverse);
    if (!(x > double(INT_MIN)))
        return INT_MIN;
    if (!(x < double(INT_MAX)))
        return INT_MAX;
    return (long long)x;
}

// The index range [lo, hi] of one axis the line can come within reach of, for the parameter
// range [ta, tb] (bounded) or the whole line (unbounded), one cell of margin on each side.
void axisRange(double o, double d, bool bounded, double ta, double tb, double reach, double inverse, long long &lo,
               long long &hi)
{
    if (!bounded && std::fabs(d) > 1e-12) {
        lo = INT_MIN;
        hi = INT_MAX;
        return;
    }
    double a = o, b = o;
    if (bounded) {
        a = o + ta * d;
        b = o + tb * d;
        if (b < a)
            std::swap(a, b);
    }
    lo = std::max<long long>(INT_MIN, indexOf(a - reach, inverse) - 1);
    hi = std::min<long long>(INT_MAX, indexOf(b + reach, inverse) + 1);
}

// Visits the cells of the slab [position, slabEnd) (all of index i) with j in [jLo, jHi] and k in
// [kLo, kHi], in cell order.
void visitSlab(HashCell *const *cells, int position, int slabEnd, long long i, long long jLo, long long jHi,
               long long kLo, long long kHi, const std::function<void(int)> &visit)
{
    if (double(jHi) - double(jLo) + 1.0 > double(slabEnd - position)) {
        // Fewer cells in the slab than rows to search: test them one by one.
        for (int c = position; c < slabEnd; ++c) {
            const HashCell *cell = cells[c];
            if (cell->m_j >= jLo && cell->m_j <= jHi && cell->m_k >= kLo && cell->m_k <= kHi)
                visit(c);
        }
        return;
    }
    for (long long j = jLo; j <= jHi; ++j) {
        for (int c = lowerBound(cells, position, slabEnd, i, j, kLo);
             c < slabEnd && cells[c]->m_j == j && cells[c]->m_k <= kHi; ++c)
            visit(c);
    }
}

}  // namespace

double cellCentreDistance2(const C3DCell<CFacetCentroid, float> &cell, const double origin[3],
                           const double direction[3])
{
    const float *lo = cell.m_box.minCorner.coords;
    const float *hi = cell.m_box.maxCorner.coords;
    double w[3];
    double t = 0.0;
    for (int k = 0; k < 3; ++k) {
        w[k] = 0.5 * (double(lo[k]) + double(hi[k])) - origin[k];
        t += w[k] * direction[k];
    }
    double d2 = 0.0;
    for (int k = 0; k < 3; ++k) {
        const double e = w[k] - t * direction[k];
        d2 += e * e;
    }
    return d2;
}

namespace {

// The parameter range [t0, t1] in which the line o + t d runs through the box of occupied cells,
// widened by reach and one cell; false when it never does.
bool clipToCells(const C3DHashColumns<CFacetCentroid, float> &columns, double size, const double o[3],
                 const double d[3], double reach, double &t0, double &t1)
{
    t0 = -HUGE_VAL;
    t1 = HUGE_VAL;
    for (int a = 0; a < 3; ++a) {
        const double lo = double(columns.lo[a]) * size - reach - size;
        const double hi = (double(columns.hi[a]) + 1.0) * size + reach + size;
        if (std::fabs(d[a]) <= 1e-12) {
            if (o[a] < lo || o[a] > hi)
                return false;
            continue;
        }
        double ta = (lo - o[a]) / d[a];
        double tb = (hi - o[a]) / d[a];
        if (tb < ta)
            std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
    }
    return t0 <= t1;
}

// Narrows [ta, tb] to the parameters at which the line is within reach of the slab of index
// `index` on axis a (cell size `size`); an axis the line runs across leaves it. False when empty.
bool narrowToSlab(double o, double d, long long index, double size, double reach, double &ta, double &tb)
{
    if (std::fabs(d) <= 1e-12)
        return true;
    double sa = (double(index) * size - reach - o) / d;
    double sb = (double(index + 1) * size + reach - o) / d;
    if (sb < sa)
        std::swap(sa, sb);
    ta = std::max(ta, sa);
    tb = std::min(tb, sb);
    return ta <= tb;
}

// The index range [lo, hi] of axis a the line comes within reach of for t in [ta, tb], kept
// inside [first, last].
void indexRange(double o, double d, double ta, double tb, double reach, double inverse, long long first,
                long long last, long long &lo, long long &hi)
{
    double a = o + ta * d, b = o + tb * d;
    if (b < a)
        std::swap(a, b);
    lo = std::max(first, indexOf(a - reach, inverse));
    hi = std::min(last, indexOf(b + reach, inverse));
}

}  // namespace

void visitCellsNearLine(C3DHash<CFacetCentroid, float> &hash, const double origin[3], const double direction[3],
                        double radius, const std::function<void(int)> &visit,
                        const C3DHashColumns<CFacetCentroid, float> *columns)
{
    const int n = hash.m_cells.count;
    HashCell *const *cells = hash.m_cells.items;
    const double length2 = direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2];
    const double inverse = hash.m_invCellSize;
    bool usable = std::fabs(length2 - 1.0) < 1e-6 && radius > 0.0 && std::isfinite(radius) && inverse > 0.0 &&
                  std::isfinite(inverse);
    for (int a = 0; a < 3 && usable; ++a)
        usable = std::isfinite(origin[a]) && std::isfinite(direction[a]);
    if (!usable) {
        for (int c = 0; c < n; ++c)
            visit(c);
        return;
    }
    if (n == 0)
        return;
    const double size = 1.0 / inverse;
    const double reach = radius * (1.0 + 1e-9) + size * 1e-9;
    // The ranges of the walk are taken a little wider than the reach, so that rounding in them
    // cannot lose a cell.
    const double slack = reach + 1e-6 * size;
    const double ox = origin[0], dx = direction[0];

    if (columns && columns->describes(hash)) {
        double t0 = 0.0, t1 = 0.0;
        if (!clipToCells(*columns, size, origin, direction, slack, t0, t1))
            return;
        long long iLo, iHi;
        indexRange(ox, dx, t0, t1, slack, inverse, columns->lo[0], columns->hi[0], iLo, iHi);
        if (columns->hasColumns) {
            // Slabs of i, rows of j inside them, the run of each column (i, j) by k.
            const int *first = columns->first.data();
            const int *kOf = columns->k.data();
            for (long long i = iLo; i <= iHi; ++i) {
                double ta = t0, tb = t1;
                if (!narrowToSlab(ox, dx, i, size, slack, ta, tb))
                    continue;
                long long jLo, jHi;
                indexRange(origin[1], direction[1], ta, tb, slack, inverse, columns->lo[1], columns->hi[1], jLo,
                           jHi);
                for (long long j = jLo; j <= jHi; ++j) {
                    const std::int64_t column = columns->columnOf(i, j);
                    int c = first[column];
                    const int end = first[column + 1];
                    if (c == end)
                        continue;
                    double ua = ta, ub = tb;
                    if (!narrowToSlab(origin[1], direction[1], j, size, slack, ua, ub))
                        continue;
                    long long kLo, kHi;
                    indexRange(origin[2], direction[2], ua, ub, slack, inverse, columns->lo[2], columns->hi[2], kLo,
                               kHi);
                    for (; c < end && kOf[c] < kLo; ++c) {
                    }
                    for (; c < end && kOf[c] <= kHi; ++c)
                        visit(c);
                }
            }
            return;
        }
        // No column table: the slabs the clipped line passes, searched row by row.
        int position = lowerBound(cells, 0, n, iLo, INT_MIN, INT_MIN);
        while (position < n && cells[position]->m_i <= iHi) {
            const long long i = cells[position]->m_i;
            const int slabEnd = lowerBound(cells, position, n, i + 1, INT_MIN, INT_MIN);
            double ta = t0, tb = t1;
            if (narrowToSlab(ox, dx, i, size, slack, ta, tb)) {
                long long jLo, jHi, kLo, kHi;
                indexRange(origin[1], direction[1], ta, tb, slack, inverse, columns->lo[1], columns->hi[1], jLo, jHi);
                indexRange(origin[2], direction[2], ta, tb, slack, inverse, columns->lo[2], columns->hi[2], kLo, kHi);
                visitSlab(cells, position, slabEnd, i, jLo, jHi, kLo, kHi, visit);
            }
            position = slabEnd;
        }
        return;
    }

    // The slabs of constant i the line comes near: all of them unless it runs across x.
    long long iLo = cells[0]->m_i, iHi = cells[n - 1]->m_i;
    if (std::fabs(dx) <= 1e-12) {
        iLo = std::max(iLo, indexOf(ox - reach, inverse) - 1);
        iHi = std::min(iHi, indexOf(ox + reach, inverse) + 1);
    }
    int position = lowerBound(cells, 0, n, iLo, INT_MIN, INT_MIN);
    while (position < n && cells[position]->m_i <= iHi) {
        const long long i = cells[position]->m_i;
        const int slabEnd = lowerBound(cells, position, n, i + 1, INT_MIN, INT_MIN);
        // The parameters at which the line is within reach of the slab.
        const bool bounded = std::fabs(dx) > 1e-12;
        double ta = 0.0, tb = 0.0;
        if (bounded) {
            ta = (double(i) * size - reach - ox) / dx;
            tb = (double(i + 1) * size + reach - ox) / dx;
            if (tb < ta)
                std::swap(ta, tb);
        }
        long long jLo, jHi, kLo, kHi;
        axisRange(origin[1], direction[1], bounded, ta, tb, reach, inverse, jLo, jHi);
        axisRange(origin[2], direction[2], bounded, ta, tb, reach, inverse, kLo, kHi);
        visitSlab(cells, position, slabEnd, i, jLo, jHi, kLo, kHi, visit);
        position = slabEnd;
    }
}

namespace {

// order[0..n-1] receives the records 0 .. n-1 sorted by their cells (i, j, k), records of one
// cell in record order (a stable sort). A counting sort when the box of cell indices is small
// compared with the number of records, else a stable comparison sort.
void orderByCell(const C3DHash<CFacetCentroid, float> &hash, const CFacetCentroid *records, int n, int *order)
{
    if (n <= 0)
        return;
    std::vector<int> cellOf(static_cast<std::size_t>(n) * 3);
    long long lo[3] = {LLONG_MAX, LLONG_MAX, LLONG_MAX}, hi[3] = {LLONG_MIN, LLONG_MIN, LLONG_MIN};
    for (int r = 0; r < n; ++r) {
        int *c = &cellOf[3 * std::size_t(r)];
        hash.cellIndex(records[r], c[0], c[1], c[2]);
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min<long long>(lo[a], c[a]);
            hi[a] = std::max<long long>(hi[a], c[a]);
        }
    }
    const double cells = (double(hi[0] - lo[0]) + 1.0) * (double(hi[1] - lo[1]) + 1.0) * (double(hi[2] - lo[2]) + 1.0);
    if (cells <= 2.0 * double(n) + 65536.0) {
        const long long nj = hi[1] - lo[1] + 1, nk = hi[2] - lo[2] + 1;
        auto keyOf = [&](int r) {
            const int *c = &cellOf[3 * std::size_t(r)];
            return std::size_t(((c[0] - lo[0]) * nj + (c[1] - lo[1])) * nk + (c[2] - lo[2]));
        };
        std::vector<int> start(static_cast<std::size_t>(cells) + 1, 0);
        for (int r = 0; r < n; ++r)
            ++start[keyOf(r) + 1];
        for (std::size_t k = 1; k < start.size(); ++k)
            start[k] += start[k - 1];
        for (int r = 0; r < n; ++r)
            order[start[keyOf(r)]++] = r;
        return;
    }
    for (int r = 0; r < n; ++r)
        order[r] = r;
    std::stable_sort(order, order + n, [&cellOf](int a, int b) {
        for (int k = 0; k < 3; ++k) {
            if (cellOf[3 * std::size_t(a) + k] != cellOf[3 * std::size_t(b) + k])
                return cellOf[3 * std::size_t(a) + k] < cellOf[3 * std::size_t(b) + k];
        }
        return false;
    });
}

}  // namespace

int CBaseMesh::fileFacetCentroids(int facetCount)
{
    const int ranges = ZQ::rangeCountFor(facetCount, 32768);
    auto points = Platform::allocateLargeArray<float>(ranges > 1 ? 3 * std::size_t(facetCount) : 0);
    auto kept = Platform::allocateLargeArray<unsigned char>(ranges > 1 ? std::size_t(facetCount) : 0);
    if (ranges < 2 || !points || !kept) {
        int filled = 0;
        for (int f = 0; f < facetCount; ++f) {
            if (!(getFacetQuality(f) >= minimumQuality))
                continue;
            CFacetCentroid &record = centroids[filled];
            if (!getFacetCentroid(f, record))
                continue;
            record.facet = f;
            ++filled;
        }
        return filled;
    }
    // Side by side: each range measures its facets into their slots (the messages of the corner
    // reads kept in facet order), then the kept centroids are filed range after range.
    std::vector<int> keptInRange(static_cast<std::size_t>(ranges) + 1, 0);
    auto measure = [&](int r) {
        CLocalVertex3f a, b, c, centroid;
        int count = 0;
        for (std::int64_t f = ZQ::rangeStart(facetCount, ranges, r); f < ZQ::rangeStart(facetCount, ranges, r + 1); ++f) {
            kept[f] = facetQuality(int(f), a, b, c) >= minimumQuality && facetCentroid(int(f), centroid, a);
            if (!kept[f])
                continue;
            for (int i = 0; i < 3; ++i)
                points[3 * f + i] = centroid[i];
            ++count;
        }
        keptInRange[std::size_t(r) + 1] = count;
    };
    Platform::runBlocksInOrder(ranges, measure);
    for (int r = 0; r < ranges; ++r)
        keptInRange[std::size_t(r) + 1] += keptInRange[std::size_t(r)];
    ZQ::forEachRange(facetCount, ranges, [&](int r, std::int64_t begin, std::int64_t end) {
        int filled = keptInRange[std::size_t(r)];
        for (std::int64_t f = begin; f < end; ++f) {
            if (!kept[f])
                continue;
            CFacetCentroid &record = centroids[filled++];
            for (int i = 0; i < 3; ++i)
                record[i] = points[3 * f + i];
            record.facet = int(f);
        }
    });
    return keptInRange[std::size_t(ranges)];
}

void CBaseMesh::buildCentroidHash(double divisions, double cellSize)
{
    if (centroidHash.cellCount() > 0)
        return;
    const int facetCount = getFacetCount();
    if (getVertexCount(1) < 3 || facetCount < 1)
        return;
    // A box never computed would give a meaningless cell size.
    if (boundingBox.minCorner[0] > boundingBox.maxCorner[0])
        computeBoundingBox();

    double extent = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double side = std::fabs(double(boundingBox.minCorner[i]) - double(boundingBox.maxCorner[i]));
        if (side > extent)
            extent = side;
    }
    double cell = 2.0 * extent / divisions;
    if (cellSize > 0.0)
        cell = cellSize;
    centroidHash.setCellSize(cell);

    // Interior samples of the facets that are large compared with a cell.
    ZQ::BlockArray<CFacetCentroid> samples(0, 5000);
    int sampleCount = 0;
    if (cellSize < 0.0) {
        ZQ::List<int> large;
        if (polygonEdges.count > 0) {
            for (int e = 0; e < polygonEdges.count; ++e) {
                const CPolygonEdge &edge = polygonEdges.items[e];
                if (double(edge.length) > 0.8 * cell && edge.polygon >= 0)
                    large.append(edge.polygon);
            }
        } else {
            CLocalVertex3f first, corner;
            const double limit = 2.56 * cell * cell;
            for (int f = 0; f < facetCount; ++f) {
                const int n = getCornerCount(f);
                if (n < 2 || !getCorner(f, 0, first))
                    continue;
                for (int k = 1; k < n; ++k) {
                    if (!getCorner(f, k, corner))
                        continue;
                    const double d = distance(first, corner);
                    if (d * d > limit) {
                        large.append(f);
                        break;
                    }
                }
            }
        }
        large.sortUnique(nullptr);
        CLocalVertex3f c[4];
        for (int i = 0; i < large.count; ++i) {
            const int f = large.items[i];
            const int n = getCornerCount(f);
            if ((n != 3 && n != 4) || !(getFacetQuality(f) >= minimumQuality))
                continue;
            bool ok = true;
            for (int k = 0; k < n; ++k)
                ok = getCorner(f, k, c[k]) && ok;
            if (!ok)
                continue;
            sampleCount += sampleTriangleInterior(c[0], c[1], c[2], f, cell, samples);
            if (n == 4)
                sampleCount += sampleTriangleInterior(c[2], c[3], c[0], f, cell, samples);
        }
        if (sampleCount > 0)
            std::cout << "adding " << sampleCount << " additional Centroids rGiven=" << cell << std::endl;
    }

    const long long total = (long long)facetCount + sampleCount;
    if (total < 1 || total > INT_MAX)
        return;
    delete[] centroids;
    centroids = new CFacetCentroid[total];
    int filled = fileFacetCentroids(facetCount);
    for (int s = 0; s < sampleCount; ++s)
        centroids[filled++] = *samples.at(s);

    // File the records cell by cell: the cells then arrive in the hash's own order and each new
    // cell goes to the end of the cell set. Within a cell the records keep their order, so the
    // first of two equal points is the one filed, as with filing in record order.
    std::vector<int> order(static_cast<std::size_t>(filled));
    orderByCell(centroidHash, centroids, filled, order.data());
    for (int r = 0; r < filled; ++r)
        centroidHash.insertInCellOrder(&centroids[order[r]], false, true);
    centroidHash.updateCellBoxes();
    centroidColumns.build(centroidHash, 4 * std::int64_t(centroidHash.cellCount()) + 65536);
}

bool CBaseMesh::getCentroidsNearLine(const CVertex<float, 3> &origin, const CVector<float, 3> &direction,
                                     ZQ::List<int> &facets, double factor, double)
{
    const int cells = centroidHash.cellCount();
    if (cells == 0)
        return false;
    const double r = factor * centroidHash.m_cellSize;
    const double r2 = r * r;
    const double o[3] = {origin[0], origin[1], origin[2]};
    const double d[3] = {direction[0], direction[1], direction[2]};
    bool any = false;
    visitCellsNearLine(
        centroidHash, o, d, r,
        [&](int ci) {
        const C3DCell<CFacetCentroid, float> *cell = centroidHash.m_cells.items[ci];
        const double d2 = cellCentreDistance2(*cell, o, d);
        if (r2 > d2) {
            for (int e = 0; e < cell->m_elements.count; ++e)
                facets.append(cell->m_elements.items[e]->facet);
            any = true;
        }
        },
        &centroidColumns);
    return any;
}

CStatistics CBaseMesh::getEdgeLengthStatistics()
{
    CStatistics statistics(false);
    if (polygonEdges.count > 0) {
        for (int e = 0; e < polygonEdges.count; ++e)
            statistics.add(double(polygonEdges.items[e].length));
        return statistics;
    }
    CLocalVertex3f previous, current;
    const int facetCount = getFacetCount();
    for (int f = 0; f < facetCount; ++f) {
        const int n = getCornerCount(f);
        for (int l = 1; l <= n; ++l) {
            const bool okPrevious = getCorner(f, l - 1, previous);
            const bool okCurrent = getCorner(f, l % n, current);
            if (okPrevious && okCurrent)
                statistics.add(distance(previous, current));
        }
    }
    return statistics;
}

}  // namespace Mesh
