/*
 * Two uniform grids sort the points of a shared packed xyz array into cells by index, so that
 * neighbourhood and nearest-point queries scan only a few cells. CCellGrid fills a dense block of
 * CPointBlock cells over the bounding box of a CPointBlock, with cell counts given or derived from
 * a wanted size. CBlockGrid covers every point of a coordinate Vector and creates a cell's block
 * only when a point falls into it. Both map coordinates to cells through clampedCell, so points
 * outside the box go to border cells. Building happens in the constructors; CCellGrid keeps nx at
 * 0 when building stops, and its queries then find nothing.
 */
#include "mesh/point_grids.h"

#include <GL/gl.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <new>
#include <ostream>

#include "containers/voxel_grid.h"

namespace {

// floor(offset / size) clamped to [0, n - 1]; a value that is not a number gives 0.
int clampedCell(double offset, double size, int n) {
    // The negated test sends negative offsets and a quotient that is not a number to cell 0; e.g.
    // offset 7.3, size 2 and n = 3 give floor(3.65) = 3, clamped to 2.
    const double c = std::floor(offset / size);
    if (!(c > 0.0))
        return 0;
    if (c >= double(n - 1))
        return n - 1;
    return static_cast<int>(c);
}

// floor(extent / wanted + 1), at least 1 and at most INT_MAX.
int countForSize(double extent, double wanted) {
    // E.g. extent 10 and wanted size 3 give floor(4.33) = 4 cells; a flat axis gives 1, and a
    // result that is not a number also gives 1.
    const double n = std::floor(extent / wanted + 1.0);
    if (!(n >= 1.0))
        return 1;
    if (n >= double(INT_MAX))
        return INT_MAX;
    return static_cast<int>(n);
}

// The size of a single cell along an axis: the extent, 1 for a flat axis.
double singleCellSize(double extent) { return extent > 0.0 ? extent : 1.0; }

double squaredDistance(const double *p, const double *q) {
    double s = 0.0;
    for (int a = 0; a < 3; ++a) {
        const double e = p[a] - q[a];
        s += e * e;
    }
    // A sum of squares is never negative, so the test only turns a result that is not a number
    // into 0.
    return s > 0.0 ? s : 0.0;
}

// Corner (a, b, c) of the cell lattice, emitted as an OpenGL vertex; a, b or c may be one past a
// cell index to reach the far face.
void vertexAt(const Vector &origin, const Vector &size, int a, int b, int c) {
    glVertex3d(origin[0] + a * size[0], origin[1] + b * size[1], origin[2] + c * size[2]);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CCellGrid

CCellGrid::CCellGrid(CPointBlock &block, int countX, int countY, int countZ)
    : nx(0), ny(0), nz(0), cellSize(3), min(3), max(3), cells_(nullptr), storage_(nullptr), points_(block.points) {
    const int counts[3] = {countX, countY, countZ};
    build(block, counts, 0.0, false);
}

CCellGrid::CCellGrid(CPointBlock &block, double wantedCellSize)
    : nx(0), ny(0), nz(0), cellSize(3), min(3), max(3), cells_(nullptr), storage_(nullptr), points_(block.points) {
    // Zero counts are passed because bySize makes build derive the counts from the wanted size.
    const int counts[3] = {0, 0, 0};
    build(block, counts, wantedCellSize, true);
}

CCellGrid::~CCellGrid() {
    // All cells live in the single storage_ array while cells_ holds per-row pointer arrays into
    // it, so the cells are freed once and the row arrays separately.
    delete[] storage_;
    for (int i = 0; i < nx && cells_; ++i)
        delete[] cells_[i];
    delete[] cells_;
}

void CCellGrid::build(CPointBlock &block, const int counts[3], double wanted, bool bySize) {
    // Early returns leave nx at 0, which cellOf and the queries treat as an empty grid.
    if (block.min.n < 3 || block.max.n < 3 || block.indices.count == 0 || points_ == nullptr)
        return;
    if (bySize && !(wanted > 0.0))
        return;
    int n[3];
    double extent[3];
    for (int a = 0; a < 3; ++a) {
        min[a] = block.min[a];
        max[a] = block.max[a];
        extent[a] = max[a] - min[a];
        // The negated test also stops on a bound that is not a number.
        if (!(extent[a] >= 0.0))
            return;  // an inverted (or unset) box
        n[a] = bySize ? countForSize(extent[a], wanted) : counts[a];
        if (n[a] <= 1 || extent[a] == 0.0) {
            n[a] = 1;
            cellSize[a] = singleCellSize(extent[a]);
        } else {
            // Dividing by n - 1 makes the last cell start exactly at max, so the n cells reach one
            // cell past the box: extent 10 with wanted size 3 gives 4 cells of 10/3, and a point
            // at max falls in cell 3.
            cellSize[a] = extent[a] / (n[a] - 1);
        }
    }
    nx = n[0];
    ny = n[1];
    nz = n[2];
    if (allocateCells(block) == 0)
        return;
    for (int e = 0; e < block.indices.count; ++e) {
        int i = 0, j = 0, k = 0;
        // Each entry goes to the cell of its coordinates; the cell stores the block's point index,
        // not the position e.
        cellOf(block.pointData(e), i, j, k)->indices.append(block.indices.items[e]);
    }
}

int CCellGrid::allocateCells(CPointBlock &block) {
    const double total = double(nx) * double(ny) * double(nz);
    // The cell count is checked in double against the largest array the address space allows
    // before it is multiplied in size_t, so a huge grid fails instead of wrapping.
    if (total > double(PTRDIFF_MAX / std::int64_t(sizeof(CPointBlock))))
        storage_ = nullptr;
    else
        storage_ = new (std::nothrow) CPointBlock[std::size_t(nx) * std::size_t(ny) * std::size_t(nz)];
    // cells_ is only allocated once storage_ exists; if either allocation fails both end null and
    // the counts are zeroed, which the destructor handles.
    if (storage_ != nullptr)
        cells_ = new (std::nothrow) CPointBlock **[nx];
    if (cells_ == nullptr) {
        delete[] storage_;
        storage_ = nullptr;
        nx = ny = nz = 0;
        return 0;
    }
    for (int i = 0; i < nx; ++i) {
        cells_[i] = new CPointBlock *[ny];
        for (int j = 0; j < ny; ++j)
            cells_[i][j] = storage_ + (std::int64_t(i) * ny + j) * nz;
    }
    const std::int64_t count = std::int64_t(nx) * ny * nz;
    for (std::int64_t c = 0; c < count; ++c) {
        // Every cell shares the block's point array; its indices refer to that array.
        storage_[c].points = block.points;
        storage_[c].indices.reserve(10);
    }
    // The return is nx, non-zero on success, which build tests.
    return nx;
}

CPointBlock *CCellGrid::cellOf(const double *p, int &i, int &j, int &k) const {
    if (nx == 0) {
        i = j = k = 0;
        return nullptr;
    }
    // Points outside the box clamp into border cells, so every point lands in some cell.
    i = clampedCell(p[0] - min[0], cellSize[0], nx);
    j = clampedCell(p[1] - min[1], cellSize[1], ny);
    k = clampedCell(p[2] - min[2], cellSize[2], nz);
    return cell(i, j, k);
}

Vector CCellGrid::cellCorner(int i, int j, int k) const {
    return Vector(min[0] + i * cellSize[0], min[1] + j * cellSize[1], min[2] + k * cellSize[2]);
}

Vector CCellGrid::cellCentre(int i, int j, int k) const {
    return Vector(min[0] + (i + 0.5) * cellSize[0], min[1] + (j + 0.5) * cellSize[1],
                  min[2] + (k + 0.5) * cellSize[2]);
}

CPointBlock *CCellGrid::getNeighbourhood(int pointIndex, double r) const {
    // The result is a new block the caller must delete; on an empty grid it comes back without any
    // index.
    CPointBlock *result = new CPointBlock(points_, 10);
    if (nx == 0)
        return result;
    // The query index is put first, before the scan.
    result->indices.append(pointIndex);
    const double *p = points_->data + 3 * std::int64_t(pointIndex);
    int c[3];
    cellOf(p, c[0], c[1], c[2]);
    const Vector corner = cellCorner(c[0], c[1], c[2]);
    const int n[3] = {nx, ny, nz};
    double h[3];
    int lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
        // h is r cell sizes on each axis; a neighbour cell is scanned only when the point lies
        // within h of the shared face, and at most one neighbour per side is taken. E.g. cellSize
        // 2 and r = 0.25 give h = 0.5, and offset 0.3 scans cells c-1 and c.
        h[a] = r * cellSize[a];
        const double offset = p[a] - corner[a];
        lo[a] = offset < h[a] ? -1 : 0;
        hi[a] = cellSize[a] - h[a] < offset ? 1 : 0;
    }
    for (int di = lo[0]; di <= hi[0]; ++di) {
        const int i = c[0] + di;
        if (i < 0 || i >= n[0])
            continue;
        for (int dj = lo[1]; dj <= hi[1]; ++dj) {
            const int j = c[1] + dj;
            if (j < 0 || j >= n[1])
                continue;
            for (int dk = lo[2]; dk <= hi[2]; ++dk) {
                const int k = c[2] + dk;
                if (k < 0 || k >= n[2])
                    continue;
                const CPointBlock *block = cell(i, j, k);
                for (int e = 0; e < block->indices.count; ++e) {
                    const double *q = block->pointData(e);
                    // The filter is an axis-aligned box of half-widths h with strict bounds, not a
                    // sphere.
                    if (std::fabs(q[0] - p[0]) < h[0] && std::fabs(q[1] - p[1]) < h[1] &&
                        std::fabs(q[2] - p[2]) < h[2])
                        result->indices.append(block->indices.items[e]);
                }
            }
        }
    }
    return result;
}

Vector3d CCellGrid::nearestPoint(const Vector &q, bool &found, int &pointIndex) const {
    found = false;
    pointIndex = -1;
    int c[3];
    const CPointBlock *home = cellOf(q, c[0], c[1], c[2]);
    // Only a non-empty home cell counts as found, even when nearby cells hold points.
    if (home == nullptr || home->indices.count == 0)
        return Vector3d();
    found = true;
    const Vector centre = cellCentre(c[0], c[1], c[2]);
    // Shifting down when q lies below the cell centre selects the 2x2x2 block of cells whose
    // centres surround q, and only those eight cells are searched; e.g. q in cell 3 below its
    // centre on x scans cells 2 and 3.
    for (int a = 0; a < 3; ++a)
        if (q[a] < centre[a])
            --c[a];
    const int n[3] = {nx, ny, nz};
    double best = DBL_MAX;
    Vector3d nearest;
    for (int i = c[0]; i <= c[0] + 1; ++i) {
        if (i < 0 || i >= n[0])
            continue;
        for (int j = c[1]; j <= c[1] + 1; ++j) {
            if (j < 0 || j >= n[1])
                continue;
            for (int k = c[2]; k <= c[2] + 1; ++k) {
                if (k < 0 || k >= n[2])
                    continue;
                const CPointBlock *block = cell(i, j, k);
                for (int e = 0; e < block->indices.count; ++e) {
                    double *p = block->pointData(e);
                    const double d2 = squaredDistance(q.data, p);
                    if (d2 < best) {
                        best = d2;
                        pointIndex = block->indices.items[e];
                        // pointIndex is the index into the shared array; nearest is built from
                        // that point's coordinates.
                        nearest = Vector3d(p);
                    }
                }
            }
        }
    }
    return nearest;
}

std::ostream &operator<<(std::ostream &out, const CCellGrid &grid) {
    // Each cell is handed to writeCellCounts as the number of indices it holds.
    return writeCellCounts(out, grid.nx, grid.ny, grid.nz, [&grid](int i, int j, int k) {
        return static_cast<unsigned>(grid.cell(i, j, k)->indices.count);
    });
}

// ---------------------------------------------------------------------------------------------
// CBlockGrid

CBlockGrid::CBlockGrid(Vector *coordinates, double wanted)
    : points(coordinates), cellSize(3), origin(3), wantedCellSize(wanted), nonEmptyCells(0), grid(new CGrid3D) {
    build();
}

CBlockGrid::~CBlockGrid() {
    // Null slots are empty cells, and deleting a null pointer does nothing; the guard on items
    // covers a grid that never got its slot array.
    const std::int64_t total = std::int64_t(grid->nx) * grid->ny * grid->nz;
    for (std::int64_t s = 0; s < total && grid->items; ++s)
        delete static_cast<CPointBlock *>(grid->items[s]);
    delete grid;
}

void CBlockGrid::build() {
    // Only whole xyz triples count; leftover values at the end of the vector are ignored.
    const int m = points != nullptr ? points->n / 3 : 0;
    if (m == 0 || !(wantedCellSize > 0.0))
        return;
    // A temporary block holding every index supplies the bounding box.
    CPointBlock all(points, m);
    for (int i = 0; i < m; ++i)
        all.indices.append(i);
    all.computeBoundingBox();
    int n[3];
    for (int a = 0; a < 3; ++a) {
        origin[a] = all.min[a];
        const double extent = all.max[a] - all.min[a];
        n[a] = countForSize(extent, wantedCellSize);
        // Here the extent is divided by n, not n - 1: extent 10 with wanted size 3 gives 4 cells
        // of 2.5, and a point at max maps to 4, clamped to 3; a flat axis gets one cell of size 1.
        cellSize[a] = extent > 0.0 ? extent / n[a] : singleCellSize(extent);
    }
    // The same overflow guard as in CCellGrid, applied to the array of slot pointers.
    if (double(n[0]) * n[1] * n[2] > double(PTRDIFF_MAX / std::int64_t(sizeof(void *))))
        return;
    grid->resize(n[0], n[1], n[2]);
    if (grid->items == nullptr)
        return;
    const std::int64_t total = std::int64_t(n[0]) * n[1] * n[2];
    // Every slot starts null; a block is created when the first point falls into it and counted in
    // nonEmptyCells.
    for (std::int64_t s = 0; s < total; ++s)
        grid->items[s] = nullptr;
    int c[3];
    for (int i = 0; i < m; ++i) {
        cellIndex(points->data + 3 * std::int64_t(i), c);
        CGrid3D::Slot *slot = grid->at(c[0], c[1], c[2]);
        if (*slot == nullptr) {
            *slot = new CPointBlock(points, 10);
            ++nonEmptyCells;
        }
        static_cast<CPointBlock *>(*slot)->indices.append(i);
    }
}

bool CBlockGrid::cellIndex(const double *p, int c[3]) const {
    if (grid->items == nullptr)
        return false;
    for (int a = 0; a < 3; ++a)
        c[a] = clampedCell(p[a] - origin[a], cellSize[a], grid->size(a));
    return true;
}

Vector CBlockGrid::cellCentre(int i, int j, int k) const {
    return Vector(origin[0] + (i + 0.5) * cellSize[0], origin[1] + (j + 0.5) * cellSize[1],
                  origin[2] + (k + 0.5) * cellSize[2]);
}

CPointBlock *CBlockGrid::getNeighbourhood(const Vector3d &p, int *nearest, double r) const {
    // The caller owns the returned block; a grid without slots gives an empty block and -1.
    CPointBlock *result = new CPointBlock(points, 10);
    int c[3];
    if (!cellIndex(p.p, c)) {
        if (nearest != nullptr)
            *nearest = -1;
        return result;
    }
    const Vector centre = cellCentre(c[0], c[1], c[2]);
    int lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
        // r is in units of the wanted cell size. Below 0.5 each axis scans two cells, the point's
        // own and the neighbour on the side of the centre it lies on; up to 1 it scans three;
        // above 1 it scans ceil(r/2) cells each side, capped by the grid size, e.g. two each side
        // for r = 3.
        if (r < 0.5) {
            lo[a] = p[a] >= centre[a] ? 0 : -1;
            hi[a] = lo[a] + 1;
        } else if (!(r > 1.0)) {
            lo[a] = -1;
            hi[a] = 1;
        } else {
            // Offsets beyond the grid's extent reach no cell: stopping there changes nothing.
            const double reach = std::ceil(r / 2.0);
            const int k = reach < double(grid->size(a)) ? static_cast<int>(reach) : grid->size(a);
            lo[a] = -k;
            hi[a] = k;
        }
    }
    // The distance filter is a true sphere of radius r * wantedCellSize, strict at the surface.
    const double radius = r * wantedCellSize;
    const double r2 = radius * radius;
    double best = 1e10;
    int position = -1;
    for (int i = c[0] + lo[0]; i <= c[0] + hi[0]; ++i) {
        if (i < 0 || i >= grid->nx)
            continue;
        for (int j = c[1] + lo[1]; j <= c[1] + hi[1]; ++j) {
            if (j < 0 || j >= grid->ny)
                continue;
            for (int k = c[2] + lo[2]; k <= c[2] + hi[2]; ++k) {
                if (k < 0 || k >= grid->nz)
                    continue;
                const CPointBlock *block = cell(i, j, k);
                if (block == nullptr)
                    continue;
                for (int e = 0; e < block->indices.count; ++e) {
                    const double d2 = squaredDistance(p.p, block->pointData(e));
                    if (d2 < r2)
                        result->indices.append(block->indices.items[e]);
                    if (d2 < best) {
                        best = d2;
                        // position is a slot of result->indices, not a point index: the last slot
                        // appended when this distance became the best.
                        position = result->indices.count - 1;
                    }
                }
            }
        }
    }
    if (nearest != nullptr)
        *nearest = result->indices.count > 0 ? position : -1;
    return result;
}

void CBlockGrid::collectNearPlane(const CPlane &plane, ZQ::Array<int> &indices, double tol,
                                  const Vector *direction) const {
    if (grid->items == nullptr)
        return;
    const double *o = plane.origin.data;
    const double *n = plane.normal.data;
    // Cells are pre-screened by the signed distance of their centre to the plane, within 2.5
    // wanted cell sizes; these distances, like the tol test, are in units of |n| and are true
    // lengths only for a unit normal.
    const double gate = 2.5 * wantedCellSize;
    double m = 0.0;
    if (direction != nullptr) {
        const double *d = direction->data;
        // m is |d|^2: a point passes when its projection w.d lies in [0, |d|^2], i.e. when its
        // foot on the line falls between the plane origin and origin + d. A non-positive or
        // non-numeric m becomes 0.
        m = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        if (!(m > 0.0))
            m = 0.0;
    }
    for (int i = 0; i < grid->nx; ++i)
        for (int j = 0; j < grid->ny; ++j)
            for (int k = 0; k < grid->nz; ++k) {
                const CPointBlock *block = cell(i, j, k);
                if (block == nullptr)
                    continue;
                const Vector centre = cellCentre(i, j, k);
                const double s = (centre[0] - o[0]) * n[0] + (centre[1] - o[1]) * n[1] + (centre[2] - o[2]) * n[2];
                if (!(std::fabs(s) < gate))
                    continue;
                for (int e = 0; e < block->indices.count; ++e) {
                    const double *q = block->pointData(e);
                    const double w[3] = {q[0] - o[0], q[1] - o[1], q[2] - o[2]};
                    if (!(std::fabs(w[0] * n[0] + w[1] * n[1] + w[2] * n[2]) < tol))
                        continue;
                    if (direction != nullptr) {
                        const double *d = direction->data;
                        const double t = w[0] * d[0] + w[1] * d[1] + w[2] * d[2];
                        if (!(t >= 0.0 && t <= m))
                            continue;
                    }
                    // Indices are appended; the array is not cleared first.
                    indices.append(block->indices.items[e]);
                }
            }
}

void CBlockGrid::draw() const {
    if (grid->items == nullptr)
        return;
    for (int i = 0; i < grid->nx; ++i)
        for (int j = 0; j < grid->ny; ++j)
            for (int k = 0; k < grid->nz; ++k) {
                if (cell(i, j, k) == nullptr)
                    continue;
                // Each occupied cell is drawn as a green wire box in the current OpenGL context:
                // the square outline at its lower and upper k faces, then the four vertical edges
                // joining them.
                glColor3d(0.0, 1.0, 0.0);
                for (int layer = k; layer <= k + 1; ++layer) {
                    glBegin(GL_LINE_STRIP);
                    vertexAt(origin, cellSize, i, j, layer);
                    vertexAt(origin, cellSize, i + 1, j, layer);
                    vertexAt(origin, cellSize, i + 1, j + 1, layer);
                    vertexAt(origin, cellSize, i, j + 1, layer);
                    vertexAt(origin, cellSize, i, j, layer);
                    glEnd();
                }
                glBegin(GL_LINES);
                for (int b = 0; b <= 1; ++b)
                    for (int a = 0; a <= 1; ++a) {
                        vertexAt(origin, cellSize, i + a, j + b, k);
                        vertexAt(origin, cellSize, i + a, j + b, k + 1);
                    }
                glEnd();
            }
}
