// Mesh::C3DHash and Mesh::C3DCell: the sparse uniform 3D hash of the mesh library.
//
// Space is cut into axis-aligned cubes of edge m_cellSize; the element at (x, y, z) lives in the
// cell (floor(x / size), floor(y / size), floor(z / size)). Only cells that received an element
// exist. The cells are kept in a ZQ::Set ordered by their index triple, the elements of a cell in
// a ZQ::Set ordered by the element order, and every cell carries the bounding box of its elements,
// which lets the radius queries pass over whole cells.
//
// Ownership: the hash owns its cells, each cell owns its elements (adopted ones included), so
// destroying the hash deletes every element still in it. A holder whose elements live elsewhere
// calls clear() (or clearKeepElements()) before the hash goes.
//
// Element types: T is placed by a CVertex<S, 3> position and needs a copy constructor (insert
// without adopt) and a virtual destructor. How the hash reads the position and which order it
// keeps a cell's elements in come from Mesh::C3DHashTraits<T, S>: by default T is itself the
// position and the order is vertexOrder. An element type whose position is a member, or whose
// elements are told apart by a distance tolerance, specialises the traits next to its own
// definition (see the distance-ordered edge vertex of the section code).
//
// Distance-ordered elements: such an order is not a strict weak order, so a binary search meets
// an element within the tolerance only on its probe path. find and insert therefore also scan
// the cell for an element within the tolerance before they report a miss; a new element is still
// placed where the binary search ends.
//
// One hash serves one query at a time: the queries write the scratch cells m_probe and
// m_neighbour, the result lists m_hits and m_distances and the counter m_skippedCells. Only
// findWithinRadiusInto, which writes into the caller's list, may run on several threads at once.
#pragma once

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <iostream>

#include "containers/box.h"
#include "containers/cell_index.h"
#include "containers/list.h"
#include "containers/set.h"
#include "containers/vertex.h"
#include "containers/vertex_order.h"

namespace Mesh {

// How a hash over T reads an element's position and orders the elements of a cell.
//   position(e): the point the element is placed by;
//   less(a, b): the element order on positions (a comparison callback of the container library);
//   byDistance: true when less is a distance test (less(a, b): a and b lie at least a tolerance
//               apart) rather than an order; find and insert then scan a cell on a miss.
template <class T, class S>
struct C3DHashTraits {
    static const CVertex<S, 3>& position(const T& e) { return e; }
    static bool less(const CVertex<S, 3>& a, const CVertex<S, 3>& b) { return vertexOrder(a, b); }
    static constexpr bool byDistance = false;
};

template <class T, class S>
class C3DCell {
public:
    int m_i;
    int m_j;
    int m_k;
    ZQ::Set<T> m_elements;  // owning, in element order
    CBox<S, 3> m_box;       // box of the elements, as current as its maintenance
    void* m_pUserData;      // for the user of the hash; never freed by the cell

    C3DCell() : m_i(0), m_j(0), m_k(0), m_elements(false), m_pUserData(nullptr) {}

    C3DCell(int i, int j, int k) : m_i(i), m_j(j), m_k(k), m_elements(false), m_pUserData(nullptr) {}

    // Copies the index, the elements (new heap copies, same order, same set flags), the box and
    // the user pointer.
    C3DCell(const C3DCell& other)
        : m_i(other.m_i),
          m_j(other.m_j),
          m_k(other.m_k),
          m_elements(other.m_elements),
          m_box(other.m_box),
          m_pUserData(other.m_pUserData)
    {
    }

    C3DCell& operator=(const C3DCell&) = delete;

    // Warns when the user pointer is still set (it is left alone); then the box and the element
    // set go, the set deleting every element still in it.
    virtual ~C3DCell()
    {
        if (m_pUserData)
            std::cout << "Destroying Cell, m_pUserData is not NULL ! " << std::endl;
    }

    void setIndex(int i, int j, int k)
    {
        m_i = i;
        m_j = j;
        m_k = k;
    }

    // The cell order: i, then j, then k, signed.
    bool operator<(const C3DCell& other) const
    {
        if (m_i != other.m_i)
            return m_i < other.m_i;
        if (m_j != other.m_j)
            return m_j < other.m_j;
        return m_k < other.m_k;
    }

    // Resets the box to empty and grows it over every element.
    void updateBox()
    {
        m_box.reset();
        for (int e = 0; e < m_elements.count; ++e)
            m_box.add(C3DHashTraits<T, S>::position(*m_elements.items[e]));
    }
};

// The cell order as a comparison callback.
template <class T, class S>
bool cellLess(const C3DCell<T, S>& a, const C3DCell<T, S>& b)
{
    return a < b;
}

template <class T, class S>
class C3DHash {
public:
    typedef C3DCell<T, S> Cell;
    typedef C3DHashTraits<T, S> Traits;

    int m_cellI;  // a cell index kept for callers; no operation of the hash reads it
    int m_cellJ;
    int m_cellK;
    int m_skippedCells;  // cells passed over by the box test of the radius queries; only grows
    ZQ::Set<Cell> m_cells;  // owning, in cell order
    double m_cellSize;
    double m_invCellSize;  // 1 / max(m_cellSize, 1e-8); every cell index is computed with it
    // Counts the changes of the cell set (a cell made, all cells deleted, a new cell size), so that
    // an index built over the cells can tell whether it still describes them.  Code that changes
    // m_cells directly counts here too.
    std::uint64_t m_cellSetChanges;
    Cell m_probe;          // scratch: the cell index of the query point
    Cell m_neighbour;      // scratch: the neighbour cell being looked up
    ZQ::List<T*> m_hits;   // result of the last radius query
    ZQ::List<S> m_distances;  // distance of each hit from the query point

    C3DHash()
        : m_cellI(0),
          m_cellJ(0),
          m_cellK(0),
          m_skippedCells(0),
          m_cells(false),
          m_cellSize(5.0),
          m_invCellSize(1.0 / 5.0),
          m_cellSetChanges(0)
    {
    }

    C3DHash(const C3DHash&) = delete;
    C3DHash& operator=(const C3DHash&) = delete;

    // The result lists, the scratch cells and then every cell with its elements go.
    virtual ~C3DHash() {}

    // Stores size as given; the inverse uses max(size, 1e-8). Stored elements do not move.
    void setCellSize(double size)
    {
        m_cellSize = size;
        m_invCellSize = size > 1e-8 ? 1.0 / size : 1.0 / 1e-8;
        ++m_cellSetChanges;
    }

    // floor(coordinate * m_invCellSize) per axis, in double. Values beyond the int range are
    // clamped to it; a NaN coordinate gives 0.
    bool cellIndex(const CVertex<S, 3>& p, int& i, int& j, int& k) const
    {
        i = toIndex(p[0]);
        j = toIndex(p[1]);
        k = toIndex(p[2]);
        return true;
    }

    void cellIndex(const CVertex<S, 3>& p, Cell& c) const
    {
        c.setIndex(toIndex(p[0]), toIndex(p[1]), toIndex(p[2]));
    }

    // The cell form of cellIndex; always true.
    bool cellOf(const CVertex<S, 3>& p, Cell& c) const
    {
        cellIndex(p, c);
        return true;
    }

    // Puts p (adopt) or a heap copy of it (no adopt) into its cell and returns it; when the cell
    // already holds an element equivalent to p, that element is returned and p is neither stored
    // nor deleted. With updateBox the cell box grows by the returned element.
    T* insert(T* p, bool updateBox, bool adopt)
    {
        Cell probe;
        cellIndex(Traits::position(*p), probe);
        int cellPos = 0;
        if (m_cells.find(probe, cellPos, &cellLess<T, S>))
            return fileIn(*m_cells.items[cellPos], p, updateBox, adopt);
        ++m_cellSetChanges;
        return fileIn(*m_cells.insertAt(new Cell(probe), cellPos), p, updateBox, adopt);
    }

    // insert for elements filed in cell order, each one's cell being the last cell or ordering
    // after it: the same result without searching the cells. An element whose cell orders before
    // the last cell goes through insert.
    T* insertInCellOrder(T* p, bool updateBox, bool adopt)
    {
        Cell probe;
        cellIndex(Traits::position(*p), probe);
        Cell* last = m_cells.count > 0 ? m_cells.items[m_cells.count - 1] : nullptr;
        if (last && probe < *last)
            return insert(p, updateBox, adopt);
        if (last && !(*last < probe))
            return fileIn(*last, p, updateBox, adopt);
        ++m_cellSetChanges;
        return fileIn(*m_cells.insertAt(new Cell(probe), m_cells.count - 1), p, updateBox, adopt);
    }

    // The element of p's cell that is equivalent to p, or null. Nothing is created.
    T* find(const CVertex<S, 3>& p) const
    {
        Cell probe;
        cellIndex(p, probe);
        int cellPos = 0;
        if (!m_cells.find(probe, cellPos, &cellLess<T, S>))
            return nullptr;
        int pos = 0;
        return locate(*m_cells.items[cellPos], p, pos);
    }

    // The cell of index (i, j, k), created empty (with an empty box) when it does not exist.
    Cell* getCell(int i, int j, int k)
    {
        Cell probe(i, j, k);
        int pos = 0;
        if (m_cells.find(probe, pos, &cellLess<T, S>))
            return m_cells.items[pos];
        ++m_cellSetChanges;
        return m_cells.insertAt(new Cell(probe), pos);
    }

    // Recomputes every cell box and returns their union; empty without cells.
    virtual CBox<S, 3> boundingBox()
    {
        CBox<S, 3> result;
        for (int c = 0; c < m_cells.count; ++c) {
            Cell* cell = m_cells.items[c];
            cell->updateBox();
            for (int a = 0; a < 3; ++a) {
                if (cell->m_box.minCorner[a] < result.minCorner[a])
                    result.minCorner[a] = cell->m_box.minCorner[a];
                if (cell->m_box.maxCorner[a] > result.maxCorner[a])
                    result.maxCorner[a] = cell->m_box.maxCorner[a];
            }
        }
        return result;
    }

    void updateCellBoxes()
    {
        for (int c = 0; c < m_cells.count; ++c)
            m_cells.items[c]->updateBox();
    }

    // Number of cells, emptied ones included.
    int cellCount() const { return m_cells.count; }

    // Sum of the element counts of all cells.
    int elementCount() const
    {
        int n = 0;
        for (int c = 0; c < m_cells.count; ++c)
            n += m_cells.items[c]->m_elements.count;
        return n;
    }

    // Empties every cell without deleting an element, then deletes all cells. The cell size,
    // the scratch cells, the result lists and m_skippedCells stay.
    void clear()
    {
        for (int c = 0; c < m_cells.count; ++c)
            m_cells.items[c]->m_elements.clear(false, false);
        m_cells.clear(true, false);
        ++m_cellSetChanges;
    }

    // The same, for holders whose elements belong to someone else.
    void clearKeepElements() { clear(); }

    // The elements closer than r to p, in visiting order, with their distances in m_distances.
    // With neighbours false: every element of p's cell (or of the cell used in its place), r
    // not applying. A radius that is not >= 0 (NaN too) stands for the cell size.
    ZQ::List<T*>& findWithinRadius(const CVertex<S, 3>& p, float r, bool neighbours)
    {
        search(p, r, neighbours);
        return m_hits;
    }

    // The elements findWithinRadius finds, in its order, appended to `found` (not emptied first).
    // Reads the hash only, so that several threads may search one hash at once; m_skippedCells
    // does not count the cells passed over.
    void findWithinRadiusInto(const CVertex<S, 3>& p, float r, bool neighbours, ZQ::List<T*>& found) const
    {
        Cell probe;
        searchInto(p, r, neighbours, probe, nullptr, found, nullptr, nullptr);
    }

    // The same search; true when it found at least one element.
    bool findWithin(const CVertex<S, 3>& p, float r, bool neighbours)
    {
        return search(p, r, neighbours);
    }

    // True when no element lies closer than |r| to p (a NaN radius stands for the cell size).
    // Relies on current cell boxes; touches only m_skippedCells.
    bool isAtLeast(const CVertex<S, 3>& p, float r)
    {
        if (m_cells.count == 0) {
            std::cout << "Warning: isAtLeast called with an empty Hash. " << std::endl;
            return true;
        }
        r = r > 0 ? r : -r;
        if (!(r >= 0))
            r = defaultRadius();
        const float r2 = r * r;
        Cell probe;
        cellIndex(p, probe);
        int pos = 0;
        if (!m_cells.find(probe, pos, &cellLess<T, S>) && pos < 0)
            pos = 0;
        const Cell* start = m_cells.items[pos];
        if (!(double(start->m_box.distance2(p)) > double(r2))) {
            for (int e = 0; e < start->m_elements.count; ++e)
                if (elementDistance2(*start->m_elements.items[e], p) < r2)
                    return false;
        }
        bool none = true;
        visitBlock(probe, ringCount(r), false, [&](Cell& cell) {
            if (double(cell.m_box.distance2(p)) >= double(r2)) {
                ++m_skippedCells;
                return true;
            }
            for (int e = 0; e < cell.m_elements.count; ++e) {
                if (elementDistance2(*cell.m_elements.items[e], p) < r2) {
                    none = false;
                    return false;
                }
            }
            return true;
        });
        return none;
    }

    // The element nearest to p among those closer than one cell size (with ownCellOnly: among
    // the elements of p's cell, or of the cell used in its place). With excludeExact the element
    // equivalent to p is passed over. When the neighbourhood holds no candidate and ownCellOnly
    // is false: the nearest element of the cell whose box centre is nearest to p.
    T* findNearest(const CVertex<S, 3>& p, bool ownCellOnly, bool excludeExact)
    {
        T* exact = excludeExact ? find(p) : nullptr;
        search(p, float(m_cellSize), !ownCellOnly);
        int best = -1;
        for (int h = 0; h < m_hits.count; ++h) {
            if (m_hits.items[h] == exact)
                continue;
            if (best < 0 || m_distances.items[h] < m_distances.items[best])
                best = h;
        }
        if (best >= 0)
            return m_hits.items[best];
        if (ownCellOnly)
            return nullptr;

        // Fallback over the whole hash. A cell without a candidate cannot give the answer.
        const Cell* chosen = nullptr;
        S bestDistance = S(3.4028234663852886e38);
        for (int c = 0; c < m_cells.count; ++c) {
            const Cell* cell = m_cells.items[c];
            const int n = cell->m_elements.count;
            if (n == 0 || (n == 1 && cell->m_elements.items[0] == exact))
                continue;
            S d2 = S(0);
            for (int a = 0; a < 3; ++a) {
                const S centre = S(S(cell->m_box.maxCorner[a] + cell->m_box.minCorner[a]) * S(0.5));
                const S d = S(p[a] - centre);
                d2 = S(d2 + d * d);
            }
            const S d = S(std::sqrt(double(d2)));
            if (d < bestDistance) {
                bestDistance = d;
                chosen = cell;
            }
        }
        if (!chosen)
            return nullptr;
        T* result = nullptr;
        bestDistance = S(3.4028234663852886e38);
        for (int e = 0; e < chosen->m_elements.count; ++e) {
            T* element = chosen->m_elements.items[e];
            if (element == exact)
                continue;
            const CVertex<S, 3>& q = Traits::position(*element);
            S d2 = S(0);
            for (int a = 0; a < 3; ++a) {
                const S d = S(q[a] - p[a]);
                d2 = S(d2 + d * d);
            }
            const S d = S(std::sqrt(double(d2)));
            if (d < bestDistance) {
                bestDistance = d;
                result = element;
            }
        }
        return result;
    }

    // Visits every element of every cell: cells in cell order, elements in element order. Cells
    // without elements are passed over, also at the start.
    class CIterator {
    public:
        int m_cell;
        int m_element;
        C3DHash* m_hash;

        explicit CIterator(C3DHash* hash) : m_cell(0), m_element(0), m_hash(hash) { skipEmptyCells(); }
        explicit CIterator(C3DHash& hash) : CIterator(&hash) {}

        // The current element, or null at the end.
        T* current() const
        {
            if (m_cell < m_hash->m_cells.count) {
                const Cell* cell = m_hash->m_cells.items[m_cell];
                if (m_element < cell->m_elements.count)
                    return cell->m_elements.items[m_element];
            }
            return nullptr;
        }

        void next()
        {
            if (m_cell >= m_hash->m_cells.count)
                return;
            if (m_element + 1 >= m_hash->m_cells.items[m_cell]->m_elements.count) {
                m_element = 0;
                ++m_cell;
                skipEmptyCells();
            } else {
                ++m_element;
            }
        }

    private:
        void skipEmptyCells()
        {
            while (m_cell < m_hash->m_cells.count && m_hash->m_cells.items[m_cell]->m_elements.count == 0)
                ++m_cell;
        }
    };

private:
    int toIndex(S coordinate) const
    {
        return clampedCellIndex(std::floor(double(coordinate) * m_invCellSize));
    }

    // The radius that stands for a radius that is not >= 0: the cell size, or 0 when the cell
    // size itself is not a usable radius.
    float defaultRadius() const
    {
        const float r = float(m_cellSize);
        return r >= 0 ? r : 0.0f;
    }

    // ceil(r / cell size) cells on each side of the query's cell, the cell size taken no smaller
    // than the one behind m_invCellSize; clamped to the int range.
    int ringCount(float r) const
    {
        const double size = m_cellSize > 1e-8 ? m_cellSize : 1e-8;
        const double n = std::ceil(double(r) / size);
        if (!(n > 0))
            return 0;
        if (n >= double(INT_MAX))
            return INT_MAX;
        return int(n);
    }

    // Squared distance of an element from p, summed in S and rounded to single precision.
    static float elementDistance2(const T& e, const CVertex<S, 3>& p)
    {
        const CVertex<S, 3>& q = Traits::position(e);
        S d2 = S(0);
        for (int a = 0; a < 3; ++a) {
            const S d = S(q[a] - p[a]);
            d2 = S(d2 + d * d);
        }
        return float(d2);
    }

    // Puts p (adopt) or a heap copy of it into the cell unless the cell holds an element
    // equivalent to p; answers the element stored. With updateBox the cell box grows by it.
    T* fileIn(Cell& cell, T* p, bool updateBox, bool adopt)
    {
        int pos = 0;
        T* result = locate(cell, Traits::position(*p), pos);
        if (!result) {
            result = adopt ? p : new T(*p);
            cell.m_elements.insertAt(result, pos);
        }
        if (updateBox)
            cell.m_box.add(Traits::position(*result));
        return result;
    }

    // The element of the cell equivalent to p, or null with pos at the element after which p
    // belongs (the binary search of the set, on positions).
    static T* locate(const Cell& cell, const CVertex<S, 3>& p, int& pos)
    {
        const ZQ::Set<T>& set = cell.m_elements;
        pos = -1;
        if (set.count == 0)
            return nullptr;
        int low = 0;
        int high = set.count - 1;
        int mid = 0;
        bool c = false;
        for (;;) {
            mid = (low + high) / 2;
            pos = mid;
            c = Traits::less(Traits::position(*set.items[mid]), p);
            if (c) {
                low = mid + 1 < high ? mid + 1 : high;
            } else {
                c = Traits::less(p, Traits::position(*set.items[mid]));
                if (c)
                    high = mid - 1 > low ? mid - 1 : low;
            }
            if (high == low || !c)
                break;
        }
        if (!c) {
            pos = mid;
            return set.items[mid];
        }
        pos = low;
        const CVertex<S, 3>& q = Traits::position(*set.items[low]);
        if (Traits::less(p, q)) {
            pos = low - 1;
        } else if (!Traits::less(q, p)) {
            return set.items[low];
        }
        if (Traits::byDistance) {
            for (int e = 0; e < set.count; ++e) {
                const CVertex<S, 3>& s = Traits::position(*set.items[e]);
                if (!Traits::less(s, p) && !Traits::less(p, s))
                    return set.items[e];
            }
        }
        return nullptr;
    }

    // Calls visit(cell) for every existing cell whose index differs from centre's by at most n
    // on every axis, in the order of the offsets (di, dj, dk) ascending with dk fastest, which is
    // the cell order; stops when visit returns false. Each row (di, dj) of a small block is found
    // by one binary search for its first place (through m_neighbour when useNeighbour is set)
    // and walked from there; blocks with more rows than there are cells are served by one pass
    // over the cell set. Both give the same cells in the same order.
    template <class Visit>
    void visitBlock(const Cell& centre, int n, bool useNeighbour, Visit visit)
    {
        Cell local;
        visitBlockWith(centre, n, local, useNeighbour ? &m_neighbour : nullptr, visit);
    }

    // visitBlock with each row found through neighbour, which is left at each cell visited, or
    // through local when neighbour is null; reads the hash only.
    template <class Visit>
    void visitBlockWith(const Cell& centre, int n, Cell& local, Cell* neighbour, Visit visit) const
    {
        const bool useNeighbour = neighbour != nullptr;
        const std::int64_t ci = centre.m_i;
        const std::int64_t cj = centre.m_j;
        const std::int64_t ck = centre.m_k;
        const double side = 2.0 * double(n) + 1.0;
        if (side * side <= double(m_cells.count)) {
            Cell& probe = useNeighbour ? *neighbour : local;
            const std::int64_t kFirst = ck - n < INT_MIN ? INT_MIN : ck - n;
            const std::int64_t kLast = ck + n > INT_MAX ? INT_MAX : ck + n;
            for (std::int64_t i = ci - n; i <= ci + n; ++i) {
                if (i < INT_MIN || i > INT_MAX)
                    continue;
                for (std::int64_t j = cj - n; j <= cj + n; ++j) {
                    if (j < INT_MIN || j > INT_MAX)
                        continue;
                    probe.setIndex(int(i), int(j), int(kFirst));
                    int pos = 0;
                    if (!m_cells.find(probe, pos, &cellLess<T, S>))
                        ++pos;
                    for (; pos < m_cells.count; ++pos) {
                        Cell& cell = *m_cells.items[pos];
                        if (cell.m_i != i || cell.m_j != j || cell.m_k > kLast)
                            break;
                        if (useNeighbour)
                            neighbour->setIndex(cell.m_i, cell.m_j, cell.m_k);
                        if (!visit(cell))
                            return;
                    }
                }
            }
            return;
        }
        for (int c = 0; c < m_cells.count; ++c) {
            Cell& cell = *m_cells.items[c];
            const std::int64_t di = cell.m_i - ci;
            const std::int64_t dj = cell.m_j - cj;
            const std::int64_t dk = cell.m_k - ck;
            if (di < -n || di > n || dj < -n || dj > n || dk < -n || dk > n)
                continue;
            if (useNeighbour)
                neighbour->setIndex(cell.m_i, cell.m_j, cell.m_k);
            if (!visit(cell))
                return;
        }
    }

    static void addHits(const Cell& cell, const CVertex<S, 3>& p, float r2, ZQ::List<T*>& hits,
                        ZQ::List<S>* distances)
    {
        for (int e = 0; e < cell.m_elements.count; ++e) {
            T* element = cell.m_elements.items[e];
            const float d2 = elementDistance2(*element, p);
            if (d2 < r2) {
                hits.append(element);
                if (distances)
                    distances->append(S(std::sqrt(double(d2))));
            }
        }
    }

    // The radius search behind findWithinRadius, findWithin and findNearest.
    bool search(const CVertex<S, 3>& p, float r, bool neighbours)
    {
        m_hits.clear();
        m_distances.clear();
        if (m_cells.count == 0)
            return false;
        m_hits.reserve(100, true);
        m_distances.reserve(100, true);
        searchInto(p, r, neighbours, m_probe, &m_neighbour, m_hits, &m_distances, &m_skippedCells);
        return m_hits.count > 0;
    }

    // The search into the given lists (appended to), with the query point's cell in probe and
    // the walk's cells in neighbour (when not null), counting the cells passed over in skipped
    // (when not null); reads the hash only.
    void searchInto(const CVertex<S, 3>& p, float r, bool neighbours, Cell& probe, Cell* neighbour,
                    ZQ::List<T*>& hits, ZQ::List<S>* distances, int* skipped) const
    {
        if (m_cells.count == 0)
            return;
        if (!(r >= 0))
            r = defaultRadius();
        float r2 = r * r;
        cellIndex(p, probe);
        if (neighbours) {
            Cell local;
            visitBlockWith(probe, ringCount(r), local, neighbour ? neighbour : &local, [&](Cell& cell) {
                if (double(cell.m_box.distance2(p)) >= double(r2)) {
                    if (skipped)
                        ++*skipped;
                    return true;
                }
                addHits(cell, p, r2, hits, distances);
                return true;
            });
        } else {
            r2 = FLT_MAX;
            int pos = 0;
            if (!m_cells.find(probe, pos, &cellLess<T, S>) && pos < 0)
                pos = 0;
            addHits(*m_cells.items[pos], p, r2, hits, distances);
        }
    }
};

}  // namespace Mesh
