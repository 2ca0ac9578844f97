#pragma once
// The two point grids over packed coordinates (a Vector of x, y, z triples, point k at
// components 3k .. 3k + 2), whose cells are point blocks of point numbers.
//
// CCellGrid divides the bounding box of a point block into nx x ny x nz cells, every cell
// allocated; it answers box neighbourhoods of a point and the nearest point to a location.
// The cell size along an axis is extent / (n - 1), so the last cell begins at the box maximum.
//
// CBlockGrid covers every point of a coordinate Vector, creates a cell only where points fall
// and measures its radii in units of the cell size asked for; it answers radius
// neighbourhoods, the points near a plane, and draws its occupied cells.
//
// Both grids refer to the coordinate Vector without owning it: it must outlive the grid and
// every block taken from it.  Neighbourhood blocks are new and belong to the caller.
//
// Degenerate input: an axis with a single cell (a count of 1, or a flat axis) gets the cell
// size extent (1 when the extent is 0), so every point lands in that cell and the queries stay
// finite; no points, or a cell size that is not positive, give an empty grid whose
// neighbourhoods are empty blocks and whose nearest-point query finds nothing.

#include <iosfwd>

#include "containers/array.h"
#include "containers/grid.h"
#include "containers/messpunkt.h"
#include "containers/vector.h"
#include "numerics/interval.h"

class CCellGrid {
public:
    int nx, ny, nz;   // cell counts; 0 for an empty grid
    Vector cellSize;  // edge lengths of a cell along x, y, z
    Vector min;       // copies of the source block's bounding box
    Vector max;

    // Grid with the given counts over the block's points (the block's box must be computed).
    CCellGrid(CPointBlock &block, int countX, int countY, int countZ);
    // Grid whose counts follow from the wanted cell size c: n = floor(extent / c + 1).
    CCellGrid(CPointBlock &block, double wantedCellSize);
    ~CCellGrid();

    CCellGrid(const CCellGrid &) = delete;
    CCellGrid &operator=(const CCellGrid &) = delete;

    // Cell (i, j, k); no bounds check.
    CPointBlock *cell(int i, int j, int k) const { return &cells_[i][j][k]; }
    // The cell holding location p (clamped floor rule) and its indices; null on an empty grid.
    CPointBlock *cellOf(const double *p, int &i, int &j, int &k) const;
    CPointBlock *cellOf(const Vector3d &p, int &i, int &j, int &k) const { return cellOf(p.p, i, j, k); }
    CPointBlock *cellOf(const Vector &p, int &i, int &j, int &k) const { return cellOf(p.data, i, j, k); }
    // min + (i, j, k) cellSize and min + (i + .5, j + .5, k + .5) cellSize.
    Vector cellCorner(int i, int j, int k) const;
    Vector cellCentre(int i, int j, int k) const;

    // The points within the box of half-widths r cellSize around point pointIndex, scanned in
    // the home cell and the neighbours whose face the box crosses: pointIndex first, then the
    // hits in scan order (with r > 0 the point itself again).
    CPointBlock *getNeighbourhood(int pointIndex, double r) const;
    // The point nearest to q among the 2 x 2 x 2 cells around q (the first of equal distances);
    // not found (an empty view) when q's own cell is empty.
    Vector3d nearestPoint(const Vector &q, bool &found, int &pointIndex) const;

    // The two-sided comparison over every cell of more than 9 entries (mesh/cell_sides.h).
    void compareCellSides() const;

private:
    CPointBlock ***cells_;  // cells_[i][j] is the run of nz cells of column (i, j); null when empty
    CPointBlock *storage_;  // the nx ny nz cells, k fastest
    Vector *points_;        // not owned

    // Counts (given, or from the wanted cell size when bySize) and cell sizes from the block's
    // box, then the cells and their points; an empty grid when that is not possible.
    void build(CPointBlock &block, const int counts[3], double wanted, bool bySize);
    // Creates the nx ny nz empty cells over the block's point Vector; answers nx (0 when no
    // storage could be had, leaving an empty grid).
    int allocateCells(CPointBlock &block);
};

// For every non-empty cell, i outermost, then j, then k: "[i,j,k]=count" (unsigned) and a line
// end.
std::ostream &operator<<(std::ostream &out, const CCellGrid &grid);

class CBlockGrid {
public:
    Vector *points;         // not owned; covers points 0 .. points->n / 3 - 1
    Vector cellSize;        // actual edge length of a cell along each axis
    Vector origin;          // lower corner of the points' bounding box
    double wantedCellSize;  // the unit of every radius and distance gate
    int nonEmptyCells;      // cells created
    CGrid3D *grid;          // slots hold a CPointBlock * or null; owned

    CBlockGrid(Vector *points, double wantedCellSize);
    ~CBlockGrid();

    CBlockGrid(const CBlockGrid &) = delete;
    CBlockGrid &operator=(const CBlockGrid &) = delete;

    // Origin, counts, cell size and the cells.
    void build();

    // The cell block of slot (i, j, k), null where no point fell; no bounds check.
    CPointBlock *cell(int i, int j, int k) const { return static_cast<CPointBlock *>(*grid->at(i, j, k)); }
    int count(int axis) const { return grid->size(axis); }
    // The cell of location p, clamped to the grid; false on an empty grid.
    bool cellIndex(const double *p, int c[3]) const;
    // origin + (i + .5, j + .5, k + .5) cellSize.
    Vector cellCentre(int i, int j, int k) const;

    // The point numbers closer than r wantedCellSize to p, scanned over the home cell and: for
    // r < 0.5 its neighbour on p's side of the centre, for r <= 1 one cell around, beyond that
    // ceil(r / 2) cells around.  nearest (when given) gets the result position of the nearest of
    // them, or -1 when the result is empty.
    CPointBlock *getNeighbourhood(const Vector3d &p, int *nearest, double r) const;
    // Appends the numbers of the points closer than tol to the plane (cells whose centre lies
    // 2.5 wantedCellSize or more from it are passed over); with a direction d only those with
    // 0 <= (q - o) . d <= d . d.
    void collectNearPlane(const CPlane &plane, ZQ::Array<int> &indices, double tol, const Vector *direction) const;
    // The occupied cells as green wire boxes, immediate mode, into the current OpenGL context.
    void draw() const;
};
