/*
 * Chooses the cell size of the tracers' grids: estimateCellSize derives it from a small log-linear
 * system, correctCellSize adjusts it once by the points per occupied cell, and both builders
 * build, correct and rebuild at most once.
 */
#include "mesh/trace_cell_size.h"

#include <cmath>
#include <new>

#include "containers/point_set_geometry.h"
#include "numerics/matrix.h"

double estimateCellSize(const CMessPunktArray &points, int densityDivisor)
{
    // The box comes as a new[] array of two corners, freed here once the extent is taken.
    Vector *box = pointArrayBoundingBox(points);
    const Vector extent = vectorDifference(box[1], box[0]);
    delete[] box;
    const double diagonal = norm(extent);
    if (diagonal < 1e-8)
        return 1.0;

    const int divisor = densityDivisor < 1 ? 1 : densityDivisor;
    // Integer division first: 1000 points with divisor 4 give 250 * 9 = 2250 cells.
    const double cells = double((points.count / divisor) * 9);
    double logExtent[3];
    for (int d = 0; d < 3; ++d) {
        const double e = std::fabs(extent[d]);
        logExtent[d] = e / diagonal > 1e-4 ? std::log(e) : 0.0;
    }

    // Unknowns: the logarithms of the cell counts along x, y, z and of the cell size.
    CMatrix system(4, 4);
    // Row 0: the log cell counts add up to the log of cells; rows 1 to 3: log count plus log size
    // equals log extent per axis. Extents 10, 10, 10 with 1000 cells give size 1.
    const double rows[4][4] = {{1, 1, 1, 0}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            system.at(i, j) = rows[i][j];
    Vector rhs(4);
    rhs[0] = std::log(cells);
    rhs[1] = logExtent[0];
    rhs[2] = logExtent[1];
    rhs[3] = logExtent[2];
    if (system.factorize(SingularStop, 2.2e-16) != 0)
        return diagonal / 42.0;
    Vector x(4);
    system.solve(x, rhs);
    if (!std::isfinite(x[3]))
        return diagonal / 42.0;
    return std::exp(x[3]);
}

bool correctCellSize(int pointCount, int occupiedCells, double &cellSize)
{
    // For example 3000 points in 40 occupied cells average 75, so the size is halved.
    const double average = double(pointCount) / double(occupiedCells > 1 ? occupiedCells : 1);
    if (average > 50.0) {
        cellSize /= 2.0;
        return true;
    }
    if (average < 10.0) {
        cellSize *= 1.5;
        return true;
    }
    return false;
}

CVoxelGrid *buildTraceVoxelGrid(CMessPunktArray &points, int densityDivisor, double &cellSize)
{
    cellSize = estimateCellSize(points, densityDivisor);
    CVoxelGrid *grid = new CVoxelGrid(points, cellSize);
    if (correctCellSize(points.count, grid->occupiedCells, cellSize)) {
        delete grid;
        grid = new CVoxelGrid(points, cellSize);
    }
    return grid;
}

CPointHashGrid *buildTraceHashGrid(const CMessPunktSubset &points, int densityDivisor, double &cellSize)
{
    CMessPunktArray &array = *points.base;
    cellSize = estimateCellSize(array, densityDivisor);
    CPointHashGrid *grid = new CPointHashGrid(array, cellSize);
    if (correctCellSize(array.count, grid->usedCells, cellSize)) {
        delete grid;
        // Only the rebuild uses nothrow new; the first build is a plain new.
        grid = new (std::nothrow) CPointHashGrid(array, cellSize);
        if (grid && array.count > 0 && !grid->grid) {
            // The cells of the finer grid could not be allocated.
            delete grid;
            grid = nullptr;
        }
    }
    return grid;
}
