#pragma once
// Grids: ZQ::Grid<T>, a two-dimensional array addressed by (i, j); CGrid3D, a
// three-dimensional array of cell slots addressed by (i, j, k); and
// CPointHashGrid, a dense uniform cell grid over the points of a CMessPunktArray
// whose non-empty cells hold the indices of their points.
//
// The point hash grid allocates every slot of its box when it is built and
// stretches the cells so that a whole number of them covers the box exactly:
// an extent E gets floor(E / h) + 1 cells (one for a cell size h that is not
// positive), each E / (floor(E / h) + 1) long.  It is built once over a point
// array that must not change while the grid is used.

#include <climits>
#include <cmath>
#include <cstddef>
#include <new>

#include "containers/point_set_geometry.h"
#include "containers/messpunkt.h"
#include "containers/vector.h"

namespace ZQ {

// sizeI x sizeJ elements; element (i, j) is items[i + j * sizeI].
template <class T>
class Grid {
public:
    T *items;   // owned, null when either size is 0
    int sizeI;  // extent of the first index, also the stride of the second
    int sizeJ;  // extent of the second index

    Grid() : items(nullptr), sizeI(0), sizeJ(0) {}

    // A size below 1 gives an empty grid; so does an allocation that fails.
    Grid(int nI, int nJ) : items(nullptr), sizeI(0), sizeJ(0) {
        if (nI < 1 || nJ < 1)
            return;
        items = new (std::nothrow) T[std::size_t(nI) * std::size_t(nJ)];
        if (items == nullptr)
            return;
        sizeI = nI;
        sizeJ = nJ;
    }

    Grid(const Grid &) = delete;
    Grid &operator=(const Grid &) = delete;

    ~Grid() { delete[] items; }

    // Address of element (i, j); no bounds check.
    T *at(int i, int j) { return items + (std::ptrdiff_t(i) + std::ptrdiff_t(j) * sizeI); }
    const T *at(int i, int j) const { return items + (std::ptrdiff_t(i) + std::ptrdiff_t(j) * sizeI); }
};

}  // namespace ZQ

// nx * ny * nz slots; slot (i, j, k) is items[k + (j + i * ny) * nz] (the third index
// varies fastest).  What a slot holds is its user's business: the point hash grid
// keeps a CMessPunktSubset* or null there.
class CGrid3D {
public:
    typedef void *Slot;

    Slot *items;  // owned, null when the product of the extents is 0
    int nx;
    int ny;
    int nz;

    CGrid3D() : items(nullptr), nx(0), ny(0), nz(0) {}
    CGrid3D(const CGrid3D &) = delete;
    CGrid3D &operator=(const CGrid3D &) = delete;
    ~CGrid3D() { delete[] items; }

    // Stores the extents, frees the old slots and allocates nx * ny * nz new ones,
    // not initialised (none when an extent is below 1).  When no storage can be had
    // the grid is left without slots and with all extents 0.
    void resize(int x, int y, int z) {
        nx = x;
        ny = y;
        nz = z;
        delete[] items;
        items = nullptr;
        if (x < 1 || y < 1 || z < 1)
            return;
        items = new (std::nothrow) Slot[std::size_t(x) * std::size_t(y) * std::size_t(z)];
        if (items == nullptr)
            nx = ny = nz = 0;
    }

    // nx, ny or nz for axis 0, 1 or 2; 0 for any other axis.
    int size(int axis) const {
        switch (axis) {
        case 0:
            return nx;
        case 1:
            return ny;
        case 2:
            return nz;
        default:
            return 0;
        }
    }

    // Address of slot (i, j, k); no bounds check.
    Slot *at(int i, int j, int k) {
        return items + (std::ptrdiff_t(k) + (std::ptrdiff_t(j) + std::ptrdiff_t(i) * ny) * nz);
    }
    const Slot *at(int i, int j, int k) const {
        return items + (std::ptrdiff_t(k) + (std::ptrdiff_t(j) + std::ptrdiff_t(i) * ny) * nz);
    }
};

class CPointHashGrid {
public:
    CGrid3D *grid;             // the cells; null until built over at least one point
    CMessPunktArray *points;   // not owned
    int usedCells;             // number of non-empty cells
    double cellSize;           // the nominal cell size h
    Vector cellExtent;         // actual cell edge length along x, y, z
    Vector origin;             // minimum corner of the points' bounding box

    // Builds the grid over the points at once.
    CPointHashGrid(CMessPunktArray &pointArray, double nominalCellSize);
    CPointHashGrid(const CPointHashGrid &) = delete;
    CPointHashGrid &operator=(const CPointHashGrid &) = delete;
    ~CPointHashGrid();

    // Files every point index into its cell; an empty point array gives no cells.
    void build();

    // ((i + 0.5) * cellExtent + origin) per axis, as a new 3-vector.
    Vector cellCentre(double i, double j, double k) const;

    // The subset of cell (i, j, k), null for an empty cell (and for a grid without
    // cells); the indices must lie inside the grid.
    CMessPunktSubset *cell(int i, int j, int k) const;

    // The points strictly within radiusFactor * cellSize of q among the cells around
    // q's cell, in visiting order, as a new subset the caller deletes.  nearestOut
    // receives the position in the result of the first nearest point (-1 when none),
    // distance2Out its squared distance (1e10 when none); neither is written when the
    // grid has no points.
    CMessPunktSubset *findNear(const MessPunkt &q, int *nearestOut, double radiusFactor,
                               double *distance2Out) const;

private:
    void releaseCells();
    // floor(v) clamped to 0 .. n - 1; a value that is not a number counts as 0.
    static int clampedCell(double v, int n);
};

// Implementation.

inline CPointHashGrid::CPointHashGrid(CMessPunktArray &pointArray, double nominalCellSize)
    : grid(nullptr), points(&pointArray), usedCells(0), cellSize(nominalCellSize), cellExtent(), origin() {
    build();
}

inline CPointHashGrid::~CPointHashGrid() { releaseCells(); }

inline void CPointHashGrid::releaseCells() {
    if (grid == nullptr)
        return;
    if (grid->items != nullptr) {
        const std::size_t n = std::size_t(grid->nx) * std::size_t(grid->ny) * std::size_t(grid->nz);
        for (std::size_t s = 0; s < n; ++s)
            delete static_cast<CMessPunktSubset *>(grid->items[s]);
    }
    delete grid;
    grid = nullptr;
    usedCells = 0;
}

inline int CPointHashGrid::clampedCell(double v, int n) {
    v = std::floor(v);
    if (v != v)
        return 0;
    if (v > double(n - 1))
        v = double(n - 1);
    if (v < 0.0)
        v = 0.0;
    return int(v);
}

inline void CPointHashGrid::build() {
    releaseCells();
    const int count = points->count;
    if (count < 1)
        return;

    Vector *box = pointArrayBoundingBox(*points);
    const Vector &lo = box[0];
    const Vector &hi = box[1];

    int n[3];
    for (int a = 0; a < 3; ++a) {
        // floor(E / h + 1), at least 1; a cell size that is not positive gives one cell,
        // and a count beyond the int range is held at its end.
        const double cells = cellSize > 0.0 ? std::floor((hi[a] - lo[a]) / cellSize + 1.0) : 1.0;
        n[a] = !(cells >= 1.0) ? 1 : (cells >= double(INT_MAX) ? INT_MAX : int(cells));
    }

    grid = new CGrid3D();
    grid->resize(n[0], n[1], n[2]);
    if (grid->items == nullptr) {
        // No storage for the slots: the grid keeps no cells.
        delete grid;
        grid = nullptr;
        delete[] box;
        return;
    }
    const std::size_t slots = std::size_t(n[0]) * std::size_t(n[1]) * std::size_t(n[2]);
    for (std::size_t s = 0; s < slots; ++s)
        grid->items[s] = nullptr;

    origin = Vector(lo[0], lo[1], lo[2]);
    cellExtent = Vector((hi[0] - lo[0]) / n[0], (hi[1] - lo[1]) / n[1], (hi[2] - lo[2]) / n[2]);
    usedCells = 0;

    for (int p = 0; p < count; ++p) {
        const Vector3d q = points->items[p].pointView();
        const int i = clampedCell((q[0] - origin[0]) / cellExtent[0], n[0]);
        const int j = clampedCell((q[1] - origin[1]) / cellExtent[1], n[1]);
        const int k = clampedCell((q[2] - origin[2]) / cellExtent[2], n[2]);
        CGrid3D::Slot *slot = grid->at(i, j, k);
        CMessPunktSubset *subset = static_cast<CMessPunktSubset *>(*slot);
        if (subset == nullptr) {
            subset = new CMessPunktSubset(*points);
            *slot = subset;
            ++usedCells;
        }
        subset->append(p);
    }
    delete[] box;
}

inline Vector CPointHashGrid::cellCentre(double i, double j, double k) const {
    return Vector((i + 0.5) * cellExtent[0] + origin[0], (j + 0.5) * cellExtent[1] + origin[1],
                  (k + 0.5) * cellExtent[2] + origin[2]);
}

inline CMessPunktSubset *CPointHashGrid::cell(int i, int j, int k) const {
    if (grid == nullptr)
        return nullptr;
    return static_cast<CMessPunktSubset *>(*grid->at(i, j, k));
}

inline CMessPunktSubset *CPointHashGrid::findNear(const MessPunkt &q, int *nearestOut, double radiusFactor,
                                                  double *distance2Out) const {
    CMessPunktSubset *result = new CMessPunktSubset(*points);
    if (points->count < 1 || grid == nullptr)
        return result;

    const Vector3d qp = q.pointView();
    const int n[3] = {grid->nx, grid->ny, grid->nz};
    int c[3];
    for (int a = 0; a < 3; ++a)
        c[a] = clampedCell((qp[a] - origin[a]) / cellExtent[a], n[a]);
    const Vector centre = cellCentre(c[0], c[1], c[2]);

    // The block of neighbour offsets per axis.
    int lo[3], hi[3];
    const double h = radiusFactor;
    for (int a = 0; a < 3; ++a) {
        if (h < 0.5) {
            lo[a] = qp[a] >= centre[a] ? 0 : -1;
            hi[a] = qp[a] >= centre[a] ? 1 : 0;
        } else if (h > 1.0) {
            // floor(2h), held below the grid's extent: wider offsets reach no cell.
            const double w = std::floor(2.0 * h);
            const int reach = w >= double(n[a]) ? n[a] : int(w);
            lo[a] = -reach;
            hi[a] = reach;
        } else {
            // 0.5 <= h <= 1 (and a factor that is not a number, which takes no point).
            lo[a] = -1;
            hi[a] = 1;
        }
        // Only the offsets whose cells lie inside the grid, in the same order.
        if ((long long)c[a] + lo[a] < 0)
            lo[a] = -c[a];
        if ((long long)c[a] + hi[a] > (long long)n[a] - 1)
            hi[a] = n[a] - 1 - c[a];
    }

    const double R = h * cellSize;
    const double R2 = R * R;
    double best2 = 1e10;
    int bestPos = -1;
    for (int di = lo[0]; di <= hi[0]; ++di) {
        for (int dj = lo[1]; dj <= hi[1]; ++dj) {
            for (int dk = lo[2]; dk <= hi[2]; ++dk) {
                const CMessPunktSubset *cellPoints = cell(c[0] + di, c[1] + dj, c[2] + dk);
                if (cellPoints == nullptr)
                    continue;
                for (int e = 0; e < cellPoints->indices.count; ++e) {
                    const int index = cellPoints->indices.items[e];
                    const Vector3d pp = points->items[index].pointView();
                    double d2 = 0.0;
                    for (int a = 0; a < 3; ++a) {
                        const double d = qp[a] - pp[a];
                        d2 += d * d;
                    }
                    if (R2 > d2) {
                        result->append(index);
                        if (d2 < best2) {
                            best2 = d2;
                            bestPos = result->indices.count - 1;
                        }
                    }
                }
            }
        }
    }
    if (distance2Out)
        *distance2Out = best2;
    if (nearestOut)
        *nearestOut = bestPos;
    return result;
}
