/*
 * Builds a regular cell grid over a point array's bounding box and answers local queries from it.
 * Both constructors derive cell counts and sizes from the box. allocateCells places every cell in
 * one flat block, with per-row pointer tables into it. fillCells then files each point index into
 * the cell that cellIndex computes per axis. Queries map a location to its cell the same way, then
 * scan that cell alone (findNearest) or a block of cells around it (the neighbour searches,
 * through visitCellsAround).
 */
#include "containers/voxel_grid.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdint>
#include <new>
#include <ostream>

#include "containers/point_set_geometry.h"

namespace {

// Upper limit of the cell count of a grid built by cell size.
const std::int64_t maxCellsBySize = std::int64_t(1) << 21;

// A NaN sum fails the final test and is returned as 0.
double squaredDistance(const Vector &p, const Vector &q) {
    double s = 0.0;
    for (int d = 0; d < 3; ++d) {
        const double e = p.data[d] - q.data[d];
        s += e * e;
    }
    return s > 0.0 ? s : 0.0;
}

// Calls visit(cell) for each cell within e[d] cells of cell c along every axis,
// in i, j, k order, cells outside the n[0] x n[1] x n[2] grid skipped.
template <class Visit>
void visitCellsAround(CMessPunktSubset ***cells, const int n[3], const int c[3], const int e[3], Visit visit) {
    // Offsets run from -e to +e on each axis, so up to 2e + 1 cells per axis are visited; e = 1 on
    // every axis gives at most 27 cells.
    for (int i = -e[0]; i <= e[0]; ++i) {
        const int a0 = c[0] + i;
        if (a0 < 0 || a0 > n[0] - 1)
            continue;
        for (int j = -e[1]; j <= e[1]; ++j) {
            const int a1 = c[1] + j;
            if (a1 < 0 || a1 > n[1] - 1)
                continue;
            for (int k = -e[2]; k <= e[2]; ++k) {
                const int a2 = c[2] + k;
                if (a2 < 0 || a2 > n[2] - 1)
                    continue;
                visit(cells[a0][a1][a2]);
            }
        }
    }
}

}  // namespace

CVoxelGrid::CVoxelGrid(CMessPunktArray &points, int cx, int cy, int cz)
    : cells(nullptr), nx(0), ny(0), nz(0), occupiedCells(0), cellSize(3), origin(3), points_(&points),
      storage_(nullptr) {
    // Counts below 1 are raised to 1 so the allocation and the divisor below stay positive.
    const int counts[3] = {cx < 1 ? 1 : cx, cy < 1 ? 1 : cy, cz < 1 ? 1 : cz};
    Vector *box = pointArrayBoundingBox(points);
    allocateCells(counts[0], counts[1], counts[2]);
    for (int d = 0; d < 3; ++d) {
        origin[d] = box[0][d];
        // The size is extent / (count - 1). With 5 cells over an extent of 8 the size is 2, and
        // the maximum point at offset 8 lands in cell floor(8 / 2) = 4, the last one. A single
        // cell takes the whole extent as its size.
        const int divisor = counts[d] > 1 ? counts[d] - 1 : 1;
        cellSize[d] = (box[1][d] - box[0][d]) / divisor;
    }
    // box[0] is read as the minimum corner and box[1] as the maximum; the array is released with
    // delete[].
    delete[] box;
    fillCells();
}

CVoxelGrid::CVoxelGrid(CMessPunktArray &points, double size)
    : cells(nullptr), nx(0), ny(0), nz(0), occupiedCells(0), cellSize(3), origin(3), points_(&points),
      storage_(nullptr) {
    // The negated test also catches NaN and negative sizes.
    if (!(size > 1e-8))
        size = 1e-8;
    Vector *box = pointArrayBoundingBox(points);
    double extent[3];
    std::int64_t n[3];
    for (int d = 0; d < 3; ++d) {
        extent[d] = box[1][d] - box[0][d];
        // Extent 10 and size 3 give floor(4.33) = 4 cells, each 10 / 4 = 2.5 wide. A NaN count
        // fails the next test and becomes 1.
        double count = std::floor(extent[d] / size + 1.0);
        if (!(count >= 1.0))
            count = 1.0;
        // Each axis is capped at 2^21 before the product check, so the counts and their product
        // stay bounded.
        if (count > double(maxCellsBySize))
            count = double(maxCellsBySize);
        n[d] = static_cast<std::int64_t>(count);
    }
    // Keep the grid within reach of memory: halve the longest axes until it fits.
    while (double(n[0]) * double(n[1]) * double(n[2]) > double(maxCellsBySize)) {
        int longest = 0;
        for (int d = 1; d < 3; ++d)
            if (n[d] > n[longest])
                longest = d;
        // Halving rounds up. For 2^21 x 2 x 1, the first axis is halved once to give 2^20 x 2 x 1
        // = 2^21, which no longer exceeds the limit.
        n[longest] = (n[longest] + 1) / 2;
    }
    allocateCells(static_cast<int>(n[0]), static_cast<int>(n[1]), static_cast<int>(n[2]));
    for (int d = 0; d < 3; ++d) {
        origin[d] = box[0][d];
        // Here the size is extent / n, so the maximum point computes index n, and cellIndex clamps
        // that into the last cell.
        cellSize[d] = extent[d] / static_cast<double>(n[d]);
    }
    delete[] box;
    fillCells();
}

CVoxelGrid::~CVoxelGrid() {
    // The cells were built by placement new into raw storage. Each destructor therefore runs
    // explicitly before the block goes back through the matching operator delete. The pointer
    // tables own no cells.
    const std::int64_t total = std::int64_t(nx) * ny * nz;
    for (std::int64_t c = 0; c < total; ++c)
        storage_[c].~CMessPunktSubset();
    ::operator delete(storage_);
    for (int i = 0; i < nx; ++i)
        delete[] cells[i];
    delete[] cells;
}

void CVoxelGrid::allocateCells(int cx, int cy, int cz) {
    nx = cx;
    ny = cy;
    nz = cz;
    const std::int64_t total = std::int64_t(nx) * ny * nz;
    // One raw block holds all cells; the total is computed in 64 bits so nx ny nz cannot overflow
    // int.
    storage_ = static_cast<CMessPunktSubset *>(::operator new(sizeof(CMessPunktSubset) * total));
    // A subset built over an empty array reserves nothing: every cell starts
    // without storage and grows as its indices arrive.
    CMessPunktArray empty;
    for (std::int64_t c = 0; c < total; ++c) {
        // base is pointed at the grid's array after construction, so every cell's indices refer to
        // the points even though the cell was built over the local empty array.
        CMessPunktSubset *cell = new (storage_ + c) CMessPunktSubset(empty);
        cell->base = points_;
    }
    cells = new CMessPunktSubset **[nx];
    for (int i = 0; i < nx; ++i) {
        cells[i] = new CMessPunktSubset *[ny];
        for (int j = 0; j < ny; ++j)
            cells[i][j] = storage_ + (std::int64_t(i) * ny + j) * nz;
    }
}

void CVoxelGrid::fillCells() {
    const int count = points_->count;
    for (int p = 0; p < count; ++p) {
        int i, j, k;
        // Points are visited in ascending index order, so the indices within each cell ascend too.
        cellOf(points_->items[p], i, j, k).append(p);
    }
    occupiedCells = 0;
    const std::int64_t total = std::int64_t(nx) * ny * nz;
    for (std::int64_t c = 0; c < total; ++c)
        if (storage_[c].size() > 0)
            ++occupiedCells;
}

int CVoxelGrid::cellIndex(double x, int axis) const {
    double offset = x - origin.data[axis];
    // Raising the offset to a tiny positive value sends locations before the origin, and NaN ones,
    // to cell 0. The 1e32 caps keep the quotient finite.
    if (!(offset > 1e-16))
        offset = 1e-16;
    if (offset > 1e32)
        offset = 1e32;
    double size = cellSize.data[axis];
    if (!(size > 2.2e-16))
        size = 2.2e-16;
    if (size > 1e32)
        size = 1e32;
    const int n = axis == 0 ? nx : (axis == 1 ? ny : nz);
    // Offset 5, size 2, n 3 give floor(2.5) = 2; offset 9 gives 4, which is clamped to 2.
    double c = std::floor(offset / size);
    if (c > n - 1)
        c = n - 1;
    if (c < 0.0)
        c = 0.0;
    return static_cast<int>(c);
}

CMessPunktSubset &CVoxelGrid::cellOf(const MessPunkt &p, int &i, int &j, int &k) const {
    return cellOf(p.Point, i, j, k);
}

CMessPunktSubset &CVoxelGrid::cellOf(const Vector &location, int &i, int &j, int &k) const {
    i = cellIndex(location.data[0], 0);
    j = cellIndex(location.data[1], 1);
    k = cellIndex(location.data[2], 2);
    return cells[i][j][k];
}

MessPunkt *CVoxelGrid::findNearest(const Vector &q, int &found, int &index) const {
    found = 0;
    int i, j, k;
    const CMessPunktSubset &cell = cellOf(q, i, j, k);
    // The fallback leaves found at 0 so the caller can tell it from a hit.
    if (cell.size() == 0)
        return points_->count > 0 ? &points_->items[0] : nullptr;
    found = 1;
    int best = cell.indices.items[0];
    double bestDistance = squaredDistance(points_->items[best].Point, q);
    // The strict comparison keeps the earliest index on ties, since indices within a cell ascend.
    for (int e = 1; e < cell.size(); ++e) {
        const int candidate = cell.indices.items[e];
        const double s = squaredDistance(points_->items[candidate].Point, q);
        if (s < bestDistance) {
            bestDistance = s;
            best = candidate;
        }
    }
    index = best;
    return &points_->items[best];
}

CMessPunktSubset *CVoxelGrid::neighboursInRadius(int a, double r) const {
    // a is appended before the scan, so it appears again when its own cell is visited and it
    // qualifies.
    CMessPunktSubset *result = new CMessPunktSubset(*points_);
    result->append(a);
    const Vector &q = points_->items[a].Point;
    int ci, cj, ck;
    cellOf(q, ci, cj, ck);
    const int n[3] = {nx, ny, nz};
    int e[3];
    for (int d = 0; d < 3; ++d) {
        // This is the reach in cells per axis: r 1.5 over cells of size 1 gives 2 cells each way.
        // A zero cell size with r > 0 gives infinity, which is capped at n.
        double w = std::ceil(r / cellSize.data[d]);
        if (w != w)
            w = 0.0;  // r = 0 on a flat axis
        if (w > n[d])
            w = n[d];
        if (w < 0.0)
            w = 0.0;
        e[d] = static_cast<int>(w);
    }
    // The comparison is on squared distances and strict, so points exactly r away are left out.
    const double r2 = r * r;
    const int c[3] = {ci, cj, ck};
    visitCellsAround(cells, n, c, e, [&](const CMessPunktSubset &cell) {
        for (int m = 0; m < cell.size(); ++m) {
            const int p = cell.indices.items[m];
            if (squaredDistance(points_->items[p].Point, q) < r2)
                result->append(p);
        }
    });
    return result;
}

CMessPunktSubset *CVoxelGrid::neighboursInBox(int a, double f) const {
    CMessPunktSubset *result = new CMessPunktSubset(*points_);
    result->append(a);
    const Vector &q = points_->items[a].Point;
    int ci, cj, ck;
    cellOf(q, ci, cj, ck);
    // f 3 gives a half-width of 1.5 cells and a one-cell scan; f 5 gives 2.5 cells and a two-cell
    // scan.
    const int w = f > 4.0 ? 2 : 1;
    double half[3];
    for (int d = 0; d < 3; ++d)
        half[d] = f * cellSize.data[d] / 2.0;
    const int n[3] = {nx, ny, nz};
    const int c[3] = {ci, cj, ck};
    const int e[3] = {w, w, w};
    visitCellsAround(cells, n, c, e, [&](const CMessPunktSubset &cell) {
        for (int m = 0; m < cell.size(); ++m) {
            const int p = cell.indices.items[m];
            const Vector &x = points_->items[p].Point;
            bool inside = true;
            for (int d = 0; d < 3 && inside; ++d)
                inside = std::fabs(x.data[d] - q.data[d]) < half[d];
            if (inside)
                result->append(p);
        }
    });
    return result;
}

Vector CVoxelGrid::cellCorner(double i, double j, double k) const {
    return Vector(origin.data[0] + i * cellSize.data[0], origin.data[1] + j * cellSize.data[1],
                  origin.data[2] + k * cellSize.data[2]);
}

Vector CVoxelGrid::cellCentre(double i, double j, double k) const {
    return Vector((i + 0.5) * cellSize.data[0] + origin.data[0], (j + 0.5) * cellSize.data[1] + origin.data[1],
                  (k + 0.5) * cellSize.data[2] + origin.data[2]);
}

void CVoxelGrid::draw() const {
    auto vertex = [this](int i, int j, int k) {
        const Vector c = cellCorner(i, j, k);
        glVertex3d(c.data[0], c.data[1], c.data[2]);
    };
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j)
            for (int k = 0; k < nz; ++k) {
                if (cells[i][j][k].size() == 0)
                    continue;
                glColor3d(0.0, 1.0, 0.0);
                // Each occupied cell is drawn as its bottom and top rectangles (layers k and k +
                // 1), as closed line strips, followed by the four vertical edges joining them.
                for (int layer = k; layer <= k + 1; ++layer) {
                    glBegin(GL_LINE_STRIP);
                    vertex(i, j, layer);
                    vertex(i + 1, j, layer);
                    vertex(i + 1, j + 1, layer);
                    vertex(i, j + 1, layer);
                    vertex(i, j, layer);
                    glEnd();
                }
                const int corners[4][2] = {{i, j}, {i + 1, j}, {i, j + 1}, {i + 1, j + 1}};
                for (const auto &c : corners) {
                    glBegin(GL_LINES);
                    vertex(c[0], c[1], k);
                    vertex(c[0], c[1], k + 1);
                    glEnd();
                }
            }
}

std::ostream &operator<<(std::ostream &out, const CVoxelGrid &grid) {
    // Only the count function is specific to this grid; writeCellCounts supplies the order and the
    // format.
    return writeCellCounts(out, grid.nx, grid.ny, grid.nz,
                           [&grid](int i, int j, int k) { return grid.cellCount(i, j, k); });
}
