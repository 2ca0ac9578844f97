#pragma once
// The sparse 3D point hash: elements that carry a 3D point are filed into cubic
// cells of one edge length, counted from the point of an origin element, and
// storage exists only for occupied cells.
//
// CSparseVector<T>   one level: cells (index, value) in a Set sorted by index;
//                    the non-const operator[] creates a missing cell from the
//                    probe, the const lookups (isZero, const operator[]) never do.
// C3DHashCell<L, T>  a hash cell: the list of its elements and a centre.
// CSparse3DHash<T>   three nested levels (x, then y, then z cell index) over
//                    C3DHashCell<ZQ::List<T>, T>.
//
// The point p(e) of an element comes from SparseHashPoint<T>, specialised here
// for float* (three floats behind the pointer, widened to double) and MessPunkt
// (components 0..2 of its Point); an element type of another module gives its own
// specialisation next to its definition.
//
// One thread per hash: the non-const lookups write the probe of every level they
// pass through, also when the cell exists.

#include <cfloat>
#include <climits>
#include <cmath>

#include "containers/cell_index.h"
#include "containers/list.h"
#include "containers/set.h"
#include "containers/sort.h"
#include "containers/tuple.h"
#include "containers/vertex.h"
#include "containers/messpunkt.h"

// The point of an element, coordinate by coordinate (axis 0, 1, 2), in double.
template <class T>
struct SparseHashPoint;

template <>
struct SparseHashPoint<float *> {
    static double coord(float *const &e, int axis) { return double(e[axis]); }
};

template <>
struct SparseHashPoint<MessPunkt> {
    static double coord(const MessPunkt &e, int axis) { return e.Point.data[axis]; }
};

// Deletes one OpenGL display list (nothing happens when no GL library is linked in).
void deleteGLDisplayList(int list);


template <class T>
class CSparseVector {
public:
    struct cell {
        int index;
        T value;

        cell() : index(0), value() {}
        cell(const cell &other) : index(other.index), value(other.value) {}
        cell &operator=(const cell &) = delete;

        bool operator<(const cell &other) const { return index < other.index; }
    };

    cell m_probe;            // value: the default T; index: the last non-const lookup
    ZQ::Set<cell> m_cells;   // owned cells, ascending by index, one per index

    CSparseVector() : m_probe(), m_cells(false) {}
    CSparseVector(const CSparseVector &other) : m_probe(other.m_probe), m_cells(other.m_cells) {}
    CSparseVector &operator=(const CSparseVector &) = delete;
    virtual ~CSparseVector() {}

    // The value at index i; a missing cell is created (a copy of the probe) in key order.
    T &operator[](int i) {
        m_probe.index = i;
        int pos = -1;
        if (search(i, pos))
            return m_cells.items[pos]->value;
        cell *fresh = new cell(m_probe);
        return m_cells.insertAt(fresh, pos)->value;
    }

    // The value at index i, or the default value (the probe's) when there is none.
    const T &operator[](int i) const {
        int pos = -1;
        if (search(i, pos))
            return m_cells.items[pos]->value;
        return m_probe.value;
    }

    // True when no cell has index i.  pos: the cell's position when there is one,
    // otherwise the position after which i belongs (-1: before the first).
    bool isZero(int i, int &pos) const { return !search(i, pos); }

    int size() const { return m_cells.count; }
    cell &entryAt(int pos) { return *m_cells.items[pos]; }
    const cell &entryAt(int pos) const { return *m_cells.items[pos]; }

    // The first position whose index is at least key (size() when there is none).
    int lowerBound(long long key) const {
        if (key <= (long long)INT_MIN)
            return 0;
        if (key > (long long)INT_MAX)
            return m_cells.count;
        int pos = -1;
        return search(int(key), pos) ? pos : pos + 1;
    }

    // Deletes every cell.
    void clear() { m_cells.clear(true, false); }

private:
    // Bisection over the sorted cells by index: true with pos at the cell, or false
    // with pos at the cell after which i belongs.
    bool search(int i, int &pos) const {
        const int n = m_cells.count;
        if (n == 0) {
            pos = -1;
            return false;
        }
        cell *const *c = m_cells.items;
        int lo = 0;
        int hi = n - 1;
        while (lo != hi) {
            const int mid = (lo + hi) / 2;
            const int key = c[mid]->index;
            if (key < i) {
                lo = mid + 1 < hi ? mid + 1 : hi;
            } else if (i < key) {
                hi = mid - 1 > lo ? mid - 1 : lo;
            } else {
                pos = mid;
                return true;
            }
        }
        const int key = c[lo]->index;
        if (i < key) {
            pos = lo - 1;
            return false;
        }
        pos = lo;
        return !(key < i);
    }
};

template <class L, class T>
class C3DHashCell {
public:
    L m_list;                   // the elements of the cell, in insertion order
    CVertex<double, 3> m_centre;  // written by centroid / computeCentroids
    CVector<double, 3> m_vector;  // carried along with the cell
    bool m_bFlag;
    bool m_bUsed;

    C3DHashCell() : m_list(), m_centre(), m_vector(), m_bFlag(false), m_bUsed(true) {}
    C3DHashCell(const C3DHashCell &other)
        : m_list(other.m_list),
          m_centre(other.m_centre),
          m_vector(other.m_vector),
          m_bFlag(other.m_bFlag),
          m_bUsed(other.m_bUsed) {}
    C3DHashCell &operator=(const C3DHashCell &) = delete;
    virtual ~C3DHashCell() {}

    void add(const T &e) {
        m_bUsed = true;
        m_list.append(e, false);
    }

    // Position in the list of the element nearest to p(q) (the first of equals) and
    // its squared distance; false, -1 and DBL_MAX for an empty cell.
    bool findNearest(const T &q, int &index, double &dist2) const {
        index = -1;
        dist2 = DBL_MAX;
        double qp[3];
        for (int a = 0; a < 3; ++a)
            qp[a] = SparseHashPoint<T>::coord(q, a);
        for (int e = 0; e < m_list.count; ++e) {
            double d2 = 0.0;
            for (int a = 0; a < 3; ++a) {
                const double d = qp[a] - SparseHashPoint<T>::coord(m_list.items[e], a);
                d2 += d * d;
            }
            if (d2 < dist2) {
                dist2 = d2;
                index = e;
            }
        }
        return index != -1;
    }

    // Sets the centre to the mean point of the elements ((0,0,0) for an empty cell).
    const CVertex<double, 3> &centroid() {
        double c[3] = {0.0, 0.0, 0.0};
        for (int e = 0; e < m_list.count; ++e)
            for (int a = 0; a < 3; ++a)
                c[a] += SparseHashPoint<T>::coord(m_list.items[e], a);
        double n = double(m_list.count);
        if (n <= 2.2e-16)
            n = 2.2e-16;
        const double inv = 1.0 / n;
        for (int a = 0; a < 3; ++a)
            m_centre.coords[a] = c[a] * inv;
        return m_centre;
    }
};

template <class T>
class CSparse3DHash {
public:
    typedef C3DHashCell<ZQ::List<T>, T> Cell;
    typedef CSparseVector<Cell> ZLevel;
    typedef CSparseVector<ZLevel> YLevel;
    typedef CSparseVector<YLevel> Grid;

    T m_origin;              // cells count from its point
    double m_dCellSize;      // as last given to setCellSize (-1 when new)
    double m_dInvCellSize;   // 1 / m_dCellSize, or 1e8 for a size not above 1e-8
    int m_i, m_j, m_k;       // cell of the element inserted last
    bool m_bStart;           // the cell iteration stands before its first cell
    Grid m_grid;
    int m_nDisplayList;      // OpenGL display list of the cells, -1: none
    int m_iterI, m_iterJ, m_iterK;  // positions of the cell iteration in the three levels
    Cell *m_pCurrent;        // cell last returned by nextCell

    CSparse3DHash()
        : m_origin(),
          m_dCellSize(-1.0),
          m_dInvCellSize(1e8),
          m_i(0),
          m_j(0),
          m_k(0),
          m_bStart(true),
          m_grid(),
          m_nDisplayList(-1),
          m_iterI(0),
          m_iterJ(0),
          m_iterK(0),
          m_pCurrent(nullptr) {
        setCellSize(-1.0);
    }

    CSparse3DHash(const CSparse3DHash &) = delete;
    CSparse3DHash &operator=(const CSparse3DHash &) = delete;

    ~CSparse3DHash() { releaseDisplayList(); }

    void setCellSize(double s) {
        m_dCellSize = s;
        m_dInvCellSize = 1e-8 < s ? 1.0 / s : 1.0 / 1e-8;
    }

    // The cell of p(e): floor((p(e) - p(origin)) / cell size) per axis.  Always true.
    bool cellIndex(const T &e, int &i, int &j, int &k) const {
        i = axisIndex(e, 0);
        j = axisIndex(e, 1);
        k = axisIndex(e, 2);
        return true;
    }

    // Cell (i, j, k), created with every missing level on the way.
    Cell &cell(int i, int j, int k) { return m_grid[i][j][k]; }

    // Files e into its cell (duplicates are stored again).
    void insert(const T &e) {
        cellIndex(e, m_i, m_j, m_k);
        cell(m_i, m_j, m_k).add(e);
    }

    // Releases the display list and deletes every cell; origin, cell size and the
    // iteration fields stay (m_pCurrent is left dangling and must not be used).
    void clear() {
        releaseDisplayList();
        for (int a = 0; a < m_grid.size(); ++a) {
            YLevel &y = m_grid.entryAt(a).value;
            for (int b = 0; b < y.size(); ++b)
                y.entryAt(b).value.clear();
            y.clear();
        }
        m_grid.clear();
    }

    void releaseDisplayList() {
        if (m_nDisplayList != -1)
            deleteGLDisplayList(m_nDisplayList);
        m_nDisplayList = -1;
    }

    // Number of existing cells, empty or not.
    int countCells() const {
        int n = 0;
        for (int a = 0; a < m_grid.size(); ++a) {
            const YLevel &y = m_grid.entryAt(a).value;
            for (int b = 0; b < y.size(); ++b)
                n += y.entryAt(b).value.size();
        }
        return n;
    }

    // Number of elements over all cells.
    int countElements() const {
        int n = 0;
        for (int a = 0; a < m_grid.size(); ++a) {
            const YLevel &y = m_grid.entryAt(a).value;
            for (int b = 0; b < y.size(); ++b) {
                const ZLevel &z = y.entryAt(b).value;
                for (int c = 0; c < z.size(); ++c)
                    n += z.entryAt(c).value.m_list.count;
            }
        }
        return n;
    }

    void resetCellIteration() {
        m_iterI = 0;
        m_iterJ = 0;
        m_iterK = 0;
        m_bStart = true;
        m_pCurrent = nullptr;
    }

    // The next cell in ascending (i, j, k) order, null after the last one.
    Cell *nextCell() {
        if (m_iterI == 0 && m_iterJ == 0 && m_iterK == 0 && m_bStart) {
            if (countCells() < 1) {
                m_pCurrent = nullptr;
            } else {
                m_pCurrent = cellAtPositions();
                m_bStart = false;
            }
            return m_pCurrent;
        }
        if (m_iterI < 0 || m_iterI >= m_grid.size()) {
            // Past the end, or the structure shrank under the iteration (clear).
            m_iterI = -1;
            m_pCurrent = nullptr;
            return m_pCurrent;
        }
        YLevel &y = m_grid.entryAt(m_iterI).value;
        const int innerCount = m_iterJ < y.size() ? y.entryAt(m_iterJ).value.size() : 0;
        if (m_iterK < innerCount - 1) {
            ++m_iterK;
        } else {
            m_iterK = 0;
            if (m_iterJ < y.size() - 1) {
                ++m_iterJ;
            } else {
                m_iterJ = 0;
                ++m_iterI;
                if (m_iterI >= m_grid.size()) {
                    m_iterI = -1;
                    m_pCurrent = nullptr;
                    return m_pCurrent;
                }
            }
        }
        m_pCurrent = cellAtPositions();
        return m_pCurrent;
    }

    // Sets the centre of every cell to the mean point of its elements.
    void computeCentroids() {
        for (int a = 0; a < m_grid.size(); ++a) {
            YLevel &y = m_grid.entryAt(a).value;
            for (int b = 0; b < y.size(); ++b) {
                ZLevel &z = y.entryAt(b).value;
                for (int c = 0; c < z.size(); ++c)
                    z.entryAt(c).value.centroid();
            }
        }
    }

    // The elements of the cells within ceil(r / cell size) cells of q's cell on every
    // axis (only q's own cell with centreCellOnly), in ascending cell order and list
    // order.  testDistance keeps those strictly closer than r and reports the first
    // nearest of them; otherwise every element is kept and the last one is reported.
    // bestDist2 receives the smallest squared distance (1e10 when none was taken),
    // bestIndex its position in the result (-1 when none).  A hash whose cell size is
    // not positive visits no cell.  Nothing in the hash is created or changed.
    ZQ::List<T> findWithinRadius(const T &q, double r, bool centreCellOnly, bool testDistance,
                                 double *bestDist2, int *bestIndex) const {
        ZQ::List<T> result;
        double best2 = 1e10;
        int bestIdx = -1;
        long long m = -1;  // ring count; negative: no cell
        if (m_dCellSize > 0.0) {
            if (centreCellOnly) {
                m = 0;
            } else {
                const double ring = std::ceil(r / m_dCellSize);
                if (ring >= 0.0)  // false for a negative ring and for NaN
                    m = ring >= 4294967296.0 ? 4294967296LL : (long long)ring;
            }
        }
        if (m >= 0) {
            int ci, cj, ck;
            cellIndex(q, ci, cj, ck);
            const double r2 = r * r;
            double qp[3];
            for (int a = 0; a < 3; ++a)
                qp[a] = SparseHashPoint<T>::coord(q, a);
            // The present cells of the block, visited in ascending i, j, k: the same
            // cells and order as stepping through every offset and skipping the
            // missing ones.
            for (int a = m_grid.lowerBound(ci - m); a < m_grid.size(); ++a) {
                const typename Grid::cell &ya = m_grid.entryAt(a);
                if ((long long)ya.index > (long long)ci + m)
                    break;
                const YLevel &y = ya.value;
                for (int b = y.lowerBound(cj - m); b < y.size(); ++b) {
                    const typename YLevel::cell &zb = y.entryAt(b);
                    if ((long long)zb.index > (long long)cj + m)
                        break;
                    const ZLevel &z = zb.value;
                    for (int c = z.lowerBound(ck - m); c < z.size(); ++c) {
                        const typename ZLevel::cell &cc = z.entryAt(c);
                        if ((long long)cc.index > (long long)ck + m)
                            break;
                        const ZQ::List<T> &list = cc.value.m_list;
                        for (int e = 0; e < list.count; ++e) {
                            if (testDistance) {
                                double d2 = 0.0;
                                for (int x = 0; x < 3; ++x) {
                                    const double d = qp[x] - SparseHashPoint<T>::coord(list.items[e], x);
                                    d2 += d * d;
                                }
                                if (d2 < r2) {
                                    const int at = result.append(list.items[e], false);
                                    if (d2 < best2) {
                                        best2 = d2;
                                        bestIdx = at;
                                    }
                                }
                            } else {
                                bestIdx = result.append(list.items[e], false);
                            }
                        }
                    }
                }
            }
        }
        if (bestDist2)
            *bestDist2 = best2;
        if (bestIndex)
            *bestIndex = bestIdx;
        return ZQ::List<T>(result);  // capacity exactly the count
    }

private:
    int axisIndex(const T &e, int axis) const {
        const double d = SparseHashPoint<T>::coord(e, axis) - SparseHashPoint<T>::coord(m_origin, axis);
        return clampedCellIndex(std::floor(d * m_dInvCellSize));
    }

    // The cell at the iteration positions, null when they do not designate one.
    Cell *cellAtPositions() {
        if (m_iterI < 0 || m_iterI >= m_grid.size())
            return nullptr;
        YLevel &y = m_grid.entryAt(m_iterI).value;
        if (m_iterJ < 0 || m_iterJ >= y.size())
            return nullptr;
        ZLevel &z = y.entryAt(m_iterJ).value;
        if (m_iterK < 0 || m_iterK >= z.size())
            return nullptr;
        return &z.entryAt(m_iterK).value;
    }
};

// Cell keys: (i, j, k) as cellIndex gives them.

// Component 0, then 1, then 2 as signed ints; equal keys are not less.
inline bool lexicographicLess(const tuple<int, 3> &a, const tuple<int, 3> &b) {
    for (int c = 0; c < 3; ++c) {
        if (a[c] < b[c])
            return true;
        if (b[c] < a[c])
            return false;
    }
    return false;
}

// Sorts keys[0..n-1] in place by less (lexicographicLess when null).
inline void sortKeys(tuple<int, 3> *keys, int n, ZQ::LessFn<tuple<int, 3>> less) {
    if (n <= 1 || keys == nullptr)
        return;
    quickSort(keys, 0, n - 1, less ? less : &lexicographicLess);
}

// 1 plus the number of rises keys[m-1] < keys[m]: the distinct keys of a sorted
// array (0 for no keys).
inline int countDistinctKeys(const tuple<int, 3> *keys, int n) {
    if (n <= 0 || keys == nullptr)
        return 0;
    int distinct = 1;
    for (int m = 1; m < n; ++m)
        if (lexicographicLess(keys[m - 1], keys[m]))
            ++distinct;
    return distinct;
}

// Tunes the cell size of `hash` (its origin must be set) so that the n points fall into about
// `target` occupied cells: starting from `start`, each pass counts the distinct cell keys l and
// multiplies the size by sqrt(l / target), also on the pass that ends the tuning, which is the
// first with |1 - l / target| <= tolerance; at most `passes` passes. Answers the final size; the
// hash is left with that size and without cells. A target below 1 or no points leave the size.
inline double tuneCellSizeToCount(CSparse3DHash<float *> &hash, float *const *points, int n, double target,
                                  double tolerance, int passes, double start) {
    double h = start;
    if (n <= 0 || points == nullptr || !(target >= 1.0))
        return h;
    tuple<int, 3> *keys = new tuple<int, 3>[n];
    for (int pass = 0; pass < passes; ++pass) {
        hash.setCellSize(h);
        hash.clear();
        for (int i = 0; i < n; ++i)
            hash.cellIndex(points[i], keys[i][0], keys[i][1], keys[i][2]);
        sortKeys(keys, n, nullptr);
        const double q = double(countDistinctKeys(keys, n)) / target;
        h *= std::sqrt(q);
        if (std::fabs(1.0 - q) <= tolerance)
            break;
    }
    delete[] keys;
    hash.clear();
    hash.setCellSize(h);
    return h;
}

// The point of a cell nearest to the centroid of the cell's points (the first of equals), the
// cell's first point when that search finds none; null for an empty cell.
inline float *cellRepresentative(C3DHashCell<ZQ::List<float *>, float *> &cell) {
    if (cell.m_list.count < 1)
        return nullptr;
    const CVertex<double, 3> &c = cell.centroid();
    float centre[3] = {float(c.coords[0]), float(c.coords[1]), float(c.coords[2])};
    int at = -1;
    double d2 = 0.0;
    return cell.findNearest(centre, at, d2) ? cell.m_list.items[at] : cell.m_list.items[0];
}
