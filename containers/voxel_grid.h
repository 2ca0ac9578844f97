#pragma once
// CVoxelGrid: the points of one data-point array sorted into a regular grid of
// cells over their bounding box, for local searches without a scan of the whole
// array.
//
// Cell (i, j, k) covers the half-open box origin + (i sx, j sy, k sz) to
// origin + ((i+1) sx, (j+1) sy, (k+1) sz); a location outside the grid is
// answered by the nearest border cell (its cell coordinates are clamped), so
// every point of the array stands in exactly one cell, in ascending index order.
//
// The grid does not own the point array: the cells refer to it and read its
// records at query time, so the array must outlive the grid and keep its records
// (count and order) while the grid is in use.  A grid is built completely by its
// constructor and is read-only afterwards.

#include <iosfwd>
#include <ostream>

#include "containers/messpunkt.h"
#include "containers/vector.h"

class CVoxelGrid {
public:
    // cells[i][j][k]: nx arrays of ny arrays of nz cells, each an index subset
    // over the point array.
    CMessPunktSubset ***cells;
    int nx, ny, nz;
    int occupiedCells;  // cells holding at least one index
    Vector cellSize;    // edge lengths (sx, sy, sz) of one cell
    Vector origin;      // minimum corner of the points' bounding box

    // nx x ny x nz cells; the cell size along an axis is extent / (n - 1), so the
    // maximum point falls into the last cell.  Counts are meant to be at least 2;
    // a count of 1 gives a single layer along that axis, counts below 1 count as 1.
    CVoxelGrid(CMessPunktArray &points, int nx, int ny, int nz);
    // Cells at most `size` wide along every axis: n = max(1, floor(extent / size + 1))
    // cells of extent / n each (size raised to 1e-8).  A size so small that the grid
    // would exceed 2^21 cells is answered with coarser cells (fewer along the
    // longest axes) rather than exhausting memory.
    CVoxelGrid(CMessPunktArray &points, double size);
    ~CVoxelGrid();

    CVoxelGrid(const CVoxelGrid &) = delete;
    CVoxelGrid &operator=(const CVoxelGrid &) = delete;

    // The cell holding a location (a record's position or a Vector of 3) and its
    // coordinates.  Offsets below 1e-16 (also below the origin) and cell sizes below
    // 2.2e-16 are raised to those values, both capped at 1e32, so that flat axes and
    // locations before the origin fall into cell 0.
    CMessPunktSubset &cellOf(const MessPunkt &p, int &i, int &j, int &k) const;
    CMessPunktSubset &cellOf(const Vector &location, int &i, int &j, int &k) const;

    // The record nearest to q among the points of q's own cell (squared distances;
    // the lowest array index wins ties): found = 1 and index = its array index.
    // When the cell is empty: found = 0, index untouched, and the array's first
    // record is answered (null for an empty array).  Neighbouring cells are never
    // searched.
    MessPunkt *findNearest(const Vector &q, int &found, int &index) const;

    // New subsets over the same array, owned by the caller.  Both start with a
    // itself and then list, in scan order (i outermost, then j, then k; within a
    // cell in cell order), the points of the scanned cells that qualify, so a
    // stands twice when it qualifies.
    // Radius: cells within ceil(r / size) per axis; points with |p - q|^2 < r^2.
    CMessPunktSubset *neighboursInRadius(int a, double r) const;
    // Box: cells within 1 (2 when f > 4) per axis; points with |p_d - q_d| <
    // f size_d / 2 on all three axes.
    CMessPunktSubset *neighboursInBox(int a, double f) const;

    // origin + (i sx, j sy, k sz) and origin + ((i + .5) sx, (j + .5) sy, (k + .5) sz).
    Vector cellCorner(double i, double j, double k) const;
    Vector cellCentre(double i, double j, double k) const;
    // Number of indices in cell (i, j, k).
    int cellCount(int i, int j, int k) const { return cells[i][j][k].size(); }

    // The occupied cells as green wire boxes, immediate mode, into the current
    // OpenGL context (only the colour is changed).
    void draw() const;

private:
    CMessPunktArray *points_;   // not owned
    CMessPunktSubset *storage_; // the nx ny nz cells, k fastest

    void allocateCells(int cx, int cy, int cz);
    void fillCells();
    int cellIndex(double x, int axis) const;
};

// For every non-empty cell, i outermost, then j, then k: "[i,j,k]=count" and a line end.
std::ostream &operator<<(std::ostream &out, const CVoxelGrid &grid);

// The text form shared by the point grids: for every cell (i, j, k) of an nx x ny x nz grid,
// i outermost, then j, then k, whose count(i, j, k) is not 0, "[i,j,k]=" and the count (printed
// as its own type) and a line end.
template <class CountOf>
std::ostream &writeCellCounts(std::ostream &out, int nx, int ny, int nz, CountOf count) {
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j)
            for (int k = 0; k < nz; ++k) {
                const auto n = count(i, j, k);
                if (n != 0)
                    out << "[" << i << "," << j << "," << k << "]=" << n << std::endl;
            }
    return out;
}
