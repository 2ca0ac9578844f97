#include "containers/voxel_grid.h"

#include <GL/gl.h>
#include <GL/osmesa.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

typedef std::array<double, 3> P3;

CMessPunktArray makeArray(const std::vector<P3> &points) {
    CMessPunktArray array;
    for (const P3 &p : points)
        array.append(MessPunkt(Vector(p[0], p[1], p[2]), Vector(0.0, 0.0)));
    return array;
}

int totalCount(const CVoxelGrid &grid) {
    int sum = 0;
    for (int i = 0; i < grid.nx; ++i)
        for (int j = 0; j < grid.ny; ++j)
            for (int k = 0; k < grid.nz; ++k)
                sum += grid.cellCount(i, j, k);
    return sum;
}

// A regular lattice of n^3 points with spacing h from the origin.
std::vector<P3> lattice(int n, double h) {
    std::vector<P3> out;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k)
                out.push_back({i * h, j * h, k * h});
    return out;
}

std::vector<P3> flatGrid(double z) {
    std::vector<P3> out;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            out.push_back({double(i), double(j), z});
    return out;
}

struct NearestCase {
    const char *name;
    std::vector<P3> points;
    int counts;   // > 0: built by counts (counts^3 cells)
    double size;  // used when counts == 0
    P3 query;
    int found;
    int index;    // expected index (found) or the untouched sentinel -7
    std::array<int, 3> cell;
    P3 cellSize;
};

}  // namespace

// The cell and nearest-point queries: locations outside the box, empty cells,
// ties, flat axes (by cell size and by counts) and the 30 x 30 x 30 grid.
TEST(VoxelGridTest, CellAndNearestQueriesTable) {
    const std::vector<NearestCase> cases = {
        {"outside the box answers the border cell", lattice(3, 1.0), 3, 0.0, {-5.0, 1.0, 10.0}, 1, 5, {0, 1, 2},
         {1.0, 1.0, 1.0}},
        {"empty cell gives the first record", {{0, 0, 0}, {10, 10, 10}}, 3, 0.0, {5.0, 5.0, 5.0}, 0, -7, {1, 1, 1},
         {5.0, 5.0, 5.0}},
        {"equal distances: the lower index", {{0, 0, 0}, {0.2, 0.5, 0.5}, {0.8, 0.5, 0.5}, {4, 4, 4}}, 3, 0.0,
         {0.5, 0.5, 0.5}, 1, 1, {0, 0, 0}, {2.0, 2.0, 2.0}},
        {"flat axis by cell size: one layer", flatGrid(3.0), 0, 1.0, {2.2, 2.9, 7.0}, 1, 13, {2, 3, 0},
         {0.8, 0.8, 0.0}},
        {"flat axis by counts: layer 0", flatGrid(3.0), 5, 0.0, {2.2, 2.9, 3.0}, 1, 12, {2, 2, 0},
         {1.0, 1.0, 0.0}},
        {"30 x 30 x 30 over [0, 29]", {{0, 0, 0}, {29, 29, 29}, {14.5, 3.2, 28.99}}, 30, 0.0, {29, 29, 29}, 1, 1,
         {29, 29, 29}, {1.0, 1.0, 1.0}},
    };
    for (const NearestCase &c : cases) {
        SCOPED_TRACE(c.name);
        CMessPunktArray array = makeArray(c.points);
        std::unique_ptr<CVoxelGrid> owned(c.counts > 0 ? new CVoxelGrid(array, c.counts, c.counts, c.counts)
                                                       : new CVoxelGrid(array, c.size));
        const CVoxelGrid &grid = *owned;
        for (int d = 0; d < 3; ++d)
            EXPECT_NEAR(grid.cellSize[d], c.cellSize[d], 1e-12);
        EXPECT_EQ(totalCount(grid), array.count);  // every point in exactly one cell

        const Vector q(c.query[0], c.query[1], c.query[2]);
        int i = -1, j = -1, k = -1;
        grid.cellOf(q, i, j, k);
        EXPECT_EQ(i, c.cell[0]);
        EXPECT_EQ(j, c.cell[1]);
        EXPECT_EQ(k, c.cell[2]);

        int found = -1, index = -7;
        const MessPunkt *record = grid.findNearest(q, found, index);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(index, c.index);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record, &array.items[c.found ? c.index : 0]);
    }
}

TEST(VoxelGridTest, ThirtyCubedPutsTheMaximumIntoTheLastCell) {
    CMessPunktArray array = makeArray({{0, 0, 0}, {29, 29, 29}});
    CVoxelGrid grid(array, 30, 30, 30);
    EXPECT_EQ(grid.cellCount(29, 29, 29), 1);
    EXPECT_EQ(grid.cells[29][29][29].indices[0], 1);
    EXPECT_EQ(grid.cellCount(0, 0, 0), 1);
    EXPECT_EQ(grid.occupiedCells, 2);
}

TEST(VoxelGridTest, BySizeTilesTheBoxWithCellsBelowTheSize) {
    CMessPunktArray array = makeArray(lattice(4, 1.0));  // extent 3 on every axis
    CVoxelGrid grid(array, 0.7);
    // n = floor(3 / 0.7 + 1) = 5 cells of 0.6
    EXPECT_EQ(grid.nx, 5);
    EXPECT_EQ(grid.ny, 5);
    EXPECT_EQ(grid.nz, 5);
    EXPECT_NEAR(grid.cellSize[0], 0.6, 1e-15);
    EXPECT_EQ(grid.origin[0], 0.0);
    EXPECT_EQ(totalCount(grid), 64);
    // indices stand in ascending order within their cells
    for (int i = 0; i < grid.nx; ++i)
        for (int j = 0; j < grid.ny; ++j)
            for (int k = 0; k < grid.nz; ++k) {
                const CMessPunktSubset &cell = grid.cells[i][j][k];
                for (int m = 1; m < cell.size(); ++m)
                    EXPECT_LT(cell.indices[m - 1], cell.indices[m]);
            }
    // a single point gives one cell
    CMessPunktArray one = makeArray({{1, 2, 3}});
    CVoxelGrid single(one, 0.5);
    EXPECT_EQ(single.nx * single.ny * single.nz, 1);
    EXPECT_EQ(single.cellCount(0, 0, 0), 1);
}

// Guards of sizes and counts that would otherwise divide by zero, overflow the
// cell coordinates or exhaust memory.
TEST(VoxelGridTest, DegenerateSizesAndCountsStaySafe) {
    CMessPunktArray array = makeArray({{0, 0, 0}, {100, 100, 100}, {50, 20, 70}});
    CVoxelGrid tiny(array, 1e-9);  // asks for 1e10 cells per axis
    const long long total = static_cast<long long>(tiny.nx) * tiny.ny * tiny.nz;
    EXPECT_LE(total, 1LL << 21);
    EXPECT_GE(tiny.nx, 64);
    EXPECT_EQ(totalCount(tiny), 3);
    int found = 0, index = -1;
    tiny.findNearest(Vector(100, 100, 100), found, index);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(index, 1);

    CVoxelGrid single(array, 1, 0, -3);  // counts below 2: single layers
    EXPECT_EQ(single.nx, 1);
    EXPECT_EQ(single.ny, 1);
    EXPECT_EQ(single.nz, 1);
    EXPECT_EQ(single.cellCount(0, 0, 0), 3);

    CMessPunktArray empty;
    CVoxelGrid none(empty, 4, 4, 4);
    EXPECT_EQ(none.findNearest(Vector(0, 0, 0), found, index), nullptr);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(none.occupiedCells, 0);
}

TEST(VoxelGridTest, NeighboursInRadius) {
    CMessPunktArray array = makeArray(lattice(5, 1.0));
    CVoxelGrid grid(array, 5, 5, 5);  // cell size 1
    const int centre = 2 * 25 + 2 * 5 + 2;  // (2, 2, 2)

    CMessPunktSubset *zero = grid.neighboursInRadius(centre, 0.0);
    ASSERT_EQ(zero->size(), 1);
    EXPECT_EQ(zero->indices[0], centre);
    delete zero;

    CMessPunktSubset *near = grid.neighboursInRadius(centre, 1.01);
    // the query first, then the query itself and its six lattice neighbours in scan order
    ASSERT_EQ(near->size(), 8);
    EXPECT_EQ(near->indices[0], centre);
    const int expected[7] = {centre - 25, centre - 5, centre - 1, centre, centre + 1, centre + 5, centre + 25};
    for (int m = 0; m < 7; ++m)
        EXPECT_EQ(near->indices[m + 1], expected[m]);
    EXPECT_EQ(near->base, &array);
    delete near;

    // a radius of two cells from a corner: the scan stays inside the grid
    CMessPunktSubset *wide = grid.neighboursInRadius(0, 2.0);
    for (int m = 1; m < wide->size(); ++m) {
        const Vector &p = array.items[wide->indices[m]].Point;
        EXPECT_LT(p[0] * p[0] + p[1] * p[1] + p[2] * p[2], 4.0);
    }
    EXPECT_EQ(wide->size(), 1 + 8);  // the query, then the 8 lattice points closer than 2
    delete wide;
}

TEST(VoxelGridTest, NeighboursInBoxRingWidth) {
    // Points along x at spacing 1 and one far point: cell size 1 by counts.
    std::vector<P3> row;
    for (int i = 0; i < 9; ++i)
        row.push_back({double(i), 0.0, 0.0});
    row.push_back({0.0, 8.0, 8.0});
    CMessPunktArray array = makeArray(row);
    CVoxelGrid grid(array, 9, 9, 9);
    // f = 4: half width 2, but only cells within +-1 are scanned
    CMessPunktSubset *ring1 = grid.neighboursInBox(4, 4.0);
    EXPECT_EQ(ring1->size(), 1 + 3);
    delete ring1;
    // f = 4.0001: cells within +-2, points closer than 2.00005
    CMessPunktSubset *ring2 = grid.neighboursInBox(4, 4.0001);
    ASSERT_EQ(ring2->size(), 1 + 5);
    EXPECT_EQ(ring2->indices[0], 4);
    for (int m = 0; m < 5; ++m)
        EXPECT_EQ(ring2->indices[m + 1], 2 + m);
    delete ring2;
}

TEST(VoxelGridTest, CornersCentresAndTextOutput) {
    CMessPunktArray array = makeArray({{1, 1, 1}, {3, 5, 9}, {3, 5, 9}});
    CVoxelGrid grid(array, 3, 3, 3);  // sizes (1, 2, 4)
    const Vector corner = grid.cellCorner(1, 2, 0.5);
    EXPECT_EQ(corner[0], 2.0);
    EXPECT_EQ(corner[1], 5.0);
    EXPECT_EQ(corner[2], 3.0);
    const Vector centre = grid.cellCentre(0, 1, 2);
    EXPECT_EQ(centre[0], 1.5);
    EXPECT_EQ(centre[1], 4.0);
    EXPECT_EQ(centre[2], 11.0);

    std::ostringstream out;
    out << grid;
    EXPECT_EQ(out.str(), "[0,0,0]=1\n[2,2,2]=2\n");
}

// The occupied cells come out as green wire boxes: per cell two closed strips of
// four edges and four vertical edges, captured through the feedback buffer.
TEST(VoxelGridTest, DrawEmitsTwelveGreenEdgesPerOccupiedCell) {
    std::vector<unsigned char> pixels(4 * 8 * 8);
    OSMesaContext context = OSMesaCreateContextExt(OSMESA_RGBA, 16, 0, 0, nullptr);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(OSMesaMakeCurrent(context, pixels.data(), GL_UNSIGNED_BYTE, 8, 8));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-10, 10, -10, 10, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    CMessPunktArray array = makeArray({{0, 0, 0}, {2, 2, 2}});
    CVoxelGrid grid(array, 3, 3, 3);  // cell size 1, cells (0,0,0) and (2,2,2)
    std::vector<GLfloat> buffer(4096);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR, buffer.data());
    glRenderMode(GL_FEEDBACK);
    grid.draw();
    const GLint used = glRenderMode(GL_RENDER);
    ASSERT_GT(used, 0);

    // Walk the tokens: a line is a token and two vertices of (x, y, z, r, g, b, a).
    int lines = 0;
    bool allGreen = true;
    for (GLint at = 0; at < used;) {
        const GLint token = static_cast<GLint>(buffer[at++]);
        ASSERT_TRUE(token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN);
        for (int v = 0; v < 2; ++v) {
            const GLfloat *rgba = &buffer[at + 3];
            allGreen = allGreen && rgba[0] == 0.0f && rgba[1] == 1.0f && rgba[2] == 0.0f;
            at += 7;
        }
        ++lines;
    }
    EXPECT_EQ(lines, 2 * 12);
    EXPECT_TRUE(allGreen);
    OSMesaDestroyContext(context);
}
