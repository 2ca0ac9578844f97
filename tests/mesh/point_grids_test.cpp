/*
 * Tests two 3D point grids and the plane estimation built on them, each against a brute-force scan
 * of the same cells. CCellGrid is built from a CPointBlock whose indices are selected and whose
 * bounding box is computed first. CBlockGrid is built directly from a flat xyz Vector. The brute
 * scans place points with the grid's own cellOf or cellIndex, so boundary rounding matches the
 * grid exactly. Degenerate inputs are checked for finite cell sizes and empty answers, drawing is
 * checked through offscreen GL feedback, and the printed text of both plane estimators is captured
 * and checked.
 */
#include "mesh/point_grids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <sstream>
#include <vector>

#include "support/gl_offscreen.h"
#include "mesh/grid_planes.h"
#include "support/capture_output.h"

namespace {

// n seeded random points in [0, 4] x [0, 3] x [0, 2].
Vector randomPoints(int n, unsigned seed) {
    // The fixed seed makes every run use the same points; coordinates are packed x, y, z in a flat
    // Vector of length 3n.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    Vector v(3 * n);
    for (int i = 0; i < n; ++i) {
        v[3 * i] = 4.0 * u(rng);
        v[3 * i + 1] = 3.0 * u(rng);
        v[3 * i + 2] = 2.0 * u(rng);
    }
    return v;
}

// A block covers only the indices appended to it; without this call the block is empty, which the
// empty-grid case below relies on.
void selectAll(CPointBlock &block, int n) {
    for (int i = 0; i < n; ++i)
        block.indices.append(i);
}

// Copies items[0, count) in order, so EXPECT_EQ also catches reordering and duplicated indices.
std::vector<int> entries(const CPointBlock &block) {
    return std::vector<int>(block.indices.items, block.indices.items + block.indices.count);
}

// Squared distance; callers compare it with squared radii, so no sqrt is needed.
double dist2(const Vector &v, int a, const double *q) {
    double s = 0;
    for (int c = 0; c < 3; ++c)
        s += (v[3 * a + c] - q[c]) * (v[3 * a + c] - q[c]);
    return s;
}

// The cell of every point, by the grid's own clamped floor rule.
std::vector<std::array<int, 3>> cellsOfPoints(const CCellGrid &g, const Vector &pts) {
    std::vector<std::array<int, 3>> cells(pts.n / 3);
    for (int q = 0; q < pts.n / 3; ++q)
        g.cellOf(pts.data + 3 * q, cells[q][0], cells[q][1], cells[q][2]);
    return cells;
}

// The cells a cell-grid neighbourhood scans, by the face-crossing rule, and the expected list.
std::vector<int> bruteCellNeighbourhood(const CCellGrid &g, const Vector &pts,
                                        const std::vector<std::array<int, 3>> &cells, int index, double r) {
    const double *p = pts.data + 3 * index;
    int c[3];
    g.cellOf(p, c[0], c[1], c[2]);
    const Vector corner = g.cellCorner(c[0], c[1], c[2]);
    const int n[3] = {g.nx, g.ny, g.nz};
    int lo[3], hi[3];
    double h[3];
    for (int a = 0; a < 3; ++a) {
        // h is the per-axis half-width, r times the cell size. With cell size 0.4 and r = 0.5, h =
        // 0.2: a point 0.1 above its cell's lower face gets lo = -1 (0.1 < 0.2), and hi stays 0
        // because 0.4 - 0.2 = 0.2 is not below 0.1.
        h[a] = r * g.cellSize[a];
        lo[a] = p[a] - corner[a] < h[a] ? -1 : 0;
        hi[a] = g.cellSize[a] - h[a] < p[a] - corner[a] ? 1 : 0;
    }
    // The list starts with the query index itself, so the query appears a second time when it
    // passes the box test below.
    std::vector<int> out{index};
    for (int i = c[0] + lo[0]; i <= c[0] + hi[0]; ++i)
        for (int j = c[1] + lo[1]; j <= c[1] + hi[1]; ++j)
            for (int k = c[2] + lo[2]; k <= c[2] + hi[2]; ++k) {
                // Cells that a neighbour offset pushes outside the grid are skipped rather than
                // clamped.
                if (i < 0 || j < 0 || k < 0 || i >= n[0] || j >= n[1] || k >= n[2])
                    continue;
                // Every point of the whole set that lies in this cell, in index order.
                for (int q = 0; q < pts.n / 3; ++q) {
                    const std::array<int, 3> &d = cells[q];
                    if (d[0] != i || d[1] != j || d[2] != k)
                        continue;
                    bool inside = true;
                    for (int a = 0; a < 3; ++a)
                        inside = inside && std::fabs(pts[3 * q + a] - p[a]) < h[a];
                    if (inside)
                        out.push_back(q);
                }
            }
    return out;
}

}  // namespace

TEST(CellGrid, QueriesMatchAScanOfTheSameCells) {
    const int n = 10000;
    Vector pts = randomPoints(n, 7);
    CPointBlock block(&pts);
    selectAll(block, n);
    block.computeBoundingBox();
    // The single double argument is a cell size; a non-positive value yields an empty grid, as the
    // degenerate test shows.
    CCellGrid grid(block, 0.35);
    ASSERT_GT(grid.nx, 2);
    int total = 0;
    for (int i = 0; i < grid.nx; ++i)
        for (int j = 0; j < grid.ny; ++j)
            for (int k = 0; k < grid.nz; ++k)
                total += grid.cell(i, j, k)->size();
    // Each selected point falls in exactly one cell, so the cell sizes must sum to n.
    EXPECT_EQ(total, n);
    // Points at the box maximum land in the last cell of every axis.
    int top = 0;
    // The loop visits only y-coordinates at offsets 1, 4, 7 and so on, so top - 1 is the start of
    // the point with the largest y. That point must clamp into the last y cell, not one past it.
    for (int a = 1; a < 3 * n; a += 3)
        if (pts[a] > pts[top])
            top = a;
    int ti = 0, tj = 0, tk = 0;
    grid.cellOf(pts.data + (top - 1), ti, tj, tk);
    EXPECT_EQ(tj, grid.ny - 1);

    // Cells are computed once and reused by every brute-force scan below.
    const std::vector<std::array<int, 3>> cells = cellsOfPoints(grid, pts);
    std::mt19937 rng(3);
    for (double r : {0.3, 1.0, 1.5}) {
        for (int t = 0; t < 60; ++t) {
            // r scales the cell size, so r = 1.5 lets the box reach beyond the neighbouring cells'
            // inner halves.
            const int index = int(rng() % n);
            CPointBlock *got = grid.getNeighbourhood(index, r);
            EXPECT_EQ(entries(*got), bruteCellNeighbourhood(grid, pts, cells, index, r)) << "r=" << r << " i=" << index;
            delete got;
        }
    }

    // Nearest point: the brute-force nearest over the 2 x 2 x 2 cells the query reaches.
    for (int t = 0; t < 200; ++t) {
        // Query coordinates lie on a 1/1000 lattice inside the point box.
        const Vector q(4.0 * (rng() % 1000) / 1000.0, 3.0 * (rng() % 1000) / 1000.0, 2.0 * (rng() % 1000) / 1000.0);
        bool found = false;
        int index = -7;
        Vector3d view = grid.nearestPoint(q, found, index);
        int c[3];
        const CPointBlock *home = grid.cellOf(q, c[0], c[1], c[2]);
        // An empty home cell means not found, even when neighbouring cells hold points.
        if (home->size() == 0) {
            EXPECT_FALSE(found);
            continue;
        }
        const Vector centre = grid.cellCentre(c[0], c[1], c[2]);
        int lo[3];
        for (int a = 0; a < 3; ++a)
            lo[a] = q[a] < centre[a] ? c[a] - 1 : c[a];
        int best = -1;
        double bestD = 1e300;
        for (int p = 0; p < n; ++p) {
            const std::array<int, 3> &d = cells[p];
            bool in = true;
            for (int a = 0; a < 3; ++a)
                in = in && d[a] >= lo[a] && d[a] <= lo[a] + 1;
            // The strict < keeps the lowest index on ties, which the grid must reproduce.
            if (in && dist2(pts, p, q.data) < bestD) {
                bestD = dist2(pts, p, q.data);
                best = p;
            }
        }
        ASSERT_TRUE(found);
        EXPECT_EQ(index, best);
        // The returned view must point into pts' own storage; pointer equality is compared, not
        // coordinates.
        EXPECT_EQ(view.p, pts.data + 3 * best);
    }
}

TEST(CellGrid, QueryPointListingEmptyCellsAndText) {
    // Points on a 3 x 3 x 3 lattice of spacing 1 (counts 3: cells of size 1, the last at max).
    Vector pts(3 * 27);
    for (int i = 0; i < 27; ++i) {
        // Point i sits at (i / 9, (i / 3) % 3, i % 3), so point 13 is the centre (1, 1, 1).
        pts[3 * i] = i / 9;
        pts[3 * i + 1] = (i / 3) % 3;
        pts[3 * i + 2] = i % 3;
    }
    CPointBlock block(&pts);
    selectAll(block, 27);
    block.computeBoundingBox();
    // Three cells over an extent of 2 give cell size 1, so the coordinate 2 lands in cell 2 and
    // that cell holds only the maximum point.
    CCellGrid grid(block, 3, 3, 3);
    EXPECT_EQ(grid.cellSize, Vector(1.0, 1.0, 1.0));
    EXPECT_EQ(grid.cell(2, 2, 2)->size(), 1);  // the maximum point
    // With r = 0 no point passes the strict box test, so only the query index is returned.
    CPointBlock *alone = grid.getNeighbourhood(13, 0.0);
    EXPECT_EQ(entries(*alone), std::vector<int>{13});
    delete alone;
    // r = 0.5 gives h = 0.5. Point 13 sits on its cell's lower corner, so 0 < 0.5 makes lo = -1,
    // while 1 - 0.5 < 0 is false, so hi = 0. Cells 0 to 1 are scanned on each axis, but lattice
    // neighbours at distance 1 fail, so only 13 is added again.
    CPointBlock *twice = grid.getNeighbourhood(13, 0.5);
    EXPECT_EQ(entries(*twice), (std::vector<int>{13, 13}));
    delete twice;

    std::ostringstream text;
    text << grid;
    // Text output has one "[i,j,k]=count" line per non-empty cell: 27 cells with one point each.
    EXPECT_EQ(testsupport::countOf(text.str(), "\n"), 27);
    EXPECT_NE(text.str().find("[0,0,0]=1\n"), std::string::npos);

    // Points only at the two ends of x: the middle cell is empty and reports not found.
    Vector ends{0.0, 0.0, 0.0};
    ends.resize(6);
    // The second point's x is set to 4, giving an x extent of 4.
    ends[3] = 4.0;
    CPointBlock two(&ends);
    selectAll(two, 2);
    two.computeBoundingBox();
    // Five x cells over extent 4 occupy only cells 0 and 4. The query at x = 2 falls in empty cell
    // 2, so it is not found and the view's pointer is null. The text lists only non-empty cells,
    // in cell order.
    CCellGrid sparse(two, 5, 1, 1);
    bool found = true;
    int index = 5;
    Vector3d none = sparse.nearestPoint(Vector(2.0, 0.0, 0.0), found, index);
    EXPECT_FALSE(found);
    EXPECT_EQ(none.p, nullptr);
    std::ostringstream two_text;
    two_text << sparse;
    EXPECT_EQ(two_text.str(), "[0,0,0]=1\n[4,0,0]=1\n");
}

TEST(CellGrid, DegenerateInputBuildsWithoutNaN) {
    // A flat point set (all z = 1), counts of 1 and a single point.
    Vector flat(3 * 4);
    for (int i = 0; i < 4; ++i) {
        flat[3 * i] = i;
        flat[3 * i + 1] = i % 2;
        flat[3 * i + 2] = 1.0;
    }
    CPointBlock block(&flat);
    selectAll(block, 4);
    block.computeBoundingBox();
    for (int variant = 0; variant < 3; ++variant) {
        // Three constructors cover a cell size and two explicit per-axis counts, all on a set with
        // zero z extent.
        CCellGrid *g = variant == 0   ? new CCellGrid(block, 0.5)
                       : variant == 1 ? new CCellGrid(block, 1, 1, 1)
                                      : new CCellGrid(block, 4, 4, 4);
        for (int a = 0; a < 3; ++a)
            EXPECT_TRUE(std::isfinite(g->cellSize[a]) && g->cellSize[a] > 0) << variant;
        // Zero z extent must still give one z layer with a finite, positive size.
        EXPECT_EQ(g->nz, 1);
        CPointBlock *nb = g->getNeighbourhood(1, 0.3);
        // Point 1 is listed first and then found again in its own cell.
        EXPECT_GE(nb->size(), 2) << variant;  // the point itself, found again
        delete nb;
        delete g;
    }
    CPointBlock one(&flat);
    one.indices.append(2);
    one.computeBoundingBox();
    // A single point has zero extent on every axis, which is expected to give one cell of size 1
    // per axis.
    CCellGrid single(one, 0.2);
    EXPECT_EQ(single.nx * single.ny * single.nz, 1);
    EXPECT_EQ(single.cellSize, Vector(1.0, 1.0, 1.0));

    // No points, or a cell size that is not positive: an empty grid with empty answers.
    CPointBlock empty(&flat);
    // No indices were appended, so this box covers no points.
    empty.computeBoundingBox();
    for (int variant = 0; variant < 2; ++variant) {
        // Variant 1 keeps the populated block but passes cell size 0. Both must give nx = 0 and an
        // empty neighbourhood that does not even hold the query index.
        CCellGrid g(variant == 0 ? empty : block, variant == 0 ? 1.0 : 0.0);
        EXPECT_EQ(g.nx, 0);
        CPointBlock *nb = g.getNeighbourhood(0, 1.0);
        EXPECT_EQ(nb->size(), 0);
        delete nb;
        bool found = true;
        int index = 0;
        g.nearestPoint(Vector(0.0, 0.0, 0.0), found, index);
        EXPECT_FALSE(found);
    }
}

TEST(BlockGrid, QueriesMatchAScanOfTheSameCells) {
    const int n = 10000;
    Vector pts = randomPoints(n, 11);
    // For this grid, cell(i, j, k) returns null for empty cells, so the loop below tests the
    // pointer.
    CBlockGrid grid(&pts, 0.3);
    ASSERT_GT(grid.nonEmptyCells, 0);
    // Each point once, in increasing order within its cell; the maximum lands in the last cell.
    int total = 0;
    for (int i = 0; i < grid.count(0); ++i)
        for (int j = 0; j < grid.count(1); ++j)
            for (int k = 0; k < grid.count(2); ++k)
                if (const CPointBlock *b = grid.cell(i, j, k)) {
                    total += b->size();
                    // Indices must be strictly increasing within a cell.
                    for (int e = 1; e < b->size(); ++e)
                        EXPECT_LT(b->indices.items[e - 1], b->indices.items[e]);
                }
    EXPECT_EQ(total, n);
    int top = 0;
    for (int p = 0; p < n; ++p)
        if (pts[3 * p] > pts[3 * top])
            top = p;
    int c[3];
    grid.cellIndex(pts.data + 3 * top, c);
    EXPECT_EQ(c[0], grid.count(0) - 1);

    std::vector<std::array<int, 3>> cells(n);
    for (int p = 0; p < n; ++p)
        grid.cellIndex(pts.data + 3 * p, cells[p].data());
    auto cellOf = [&](int p, int d[3]) {
        for (int a = 0; a < 3; ++a)
            d[a] = cells[p][a];
    };
    std::mt19937 rng(5);
    for (double r : {0.3, 0.95, 2.5}) {
        for (int t = 0; t < 60; ++t) {
            const Vector q(4.0 * (rng() % 1000) / 1000.0, 3.0 * (rng() % 1000) / 1000.0, 2.0 * (rng() % 1000) / 1000.0);
            int nearest = -9;
            // The query is passed as a Vector3d over q's own storage. nearest receives a position
            // inside the returned block, not a point index, matching expectedNearest below.
            CPointBlock *got = grid.getNeighbourhood(Vector3d(const_cast<double *>(q.data)), &nearest, r);
            int h[3];
            grid.cellIndex(q.data, h);
            const Vector centre = grid.cellCentre(h[0], h[1], h[2]);
            int lo[3], hi[3];
            for (int a = 0; a < 3; ++a) {
                // The scanned cells depend on r. Below 0.5, two cells per axis are chosen by the
                // side of the centre. Up to 1.0, three cells are scanned. Above 1.0, ceil(r / 2)
                // rings are scanned: r = 2.5 gives ceil(1.25) = 2, so five cells per axis.
                if (r < 0.5) {
                    lo[a] = q[a] >= centre[a] ? 0 : -1;
                    hi[a] = lo[a] + 1;
                } else if (r <= 1.0) {
                    lo[a] = -1;
                    hi[a] = 1;
                } else {
                    lo[a] = -int(std::ceil(r / 2));
                    hi[a] = -lo[a];
                }
            }
            // Brute force over the same cells, in cell order and increasing index.
            std::vector<int> expected;
            int expectedNearest = -1;
            double best = 1e300;
            for (int i = h[0] + lo[0]; i <= h[0] + hi[0]; ++i)
                for (int j = h[1] + lo[1]; j <= h[1] + hi[1]; ++j)
                    for (int k = h[2] + lo[2]; k <= h[2] + hi[2]; ++k)
                        for (int p = 0; p < n; ++p) {
                            int d[3];
                            cellOf(p, d);
                            if (d[0] != i || d[1] != j || d[2] != k)
                                continue;
                            const double d2 = dist2(pts, p, q.data);
                            // The radius is r times the cell size 0.3, compared squared; for r =
                            // 0.95 that is 0.285, or 0.081225 squared.
                            if (d2 < r * 0.3 * r * 0.3) {
                                expected.push_back(p);
                                // The strict < keeps the first closest point in cell scan order.
                                if (d2 < best) {
                                    best = d2;
                                    expectedNearest = int(expected.size()) - 1;
                                }
                            }
                        }
            EXPECT_EQ(entries(*got), expected) << "r=" << r;
            EXPECT_EQ(nearest, expectedNearest) << "r=" << r;
            delete got;
        }
    }

    // Points near a plane, with and without a direction, against a scan of the same cells.
    CPlane plane(Vector(2.0, 1.5, 1.0), Vector(1.0, 2.0, 0.5));
    const Vector dir(0.0, 0.0, 0.5);
    for (const Vector *d : {static_cast<const Vector *>(nullptr), &dir}) {
        ZQ::Array<int> got;
        // The -1 sentinel must survive, showing that collectNearPlane appends rather than clears.
        got.append(-1);  // appended to, not cleared
        grid.collectNearPlane(plane, got, 0.1, d);
        std::vector<int> expected{-1};
        for (int i = 0; i < grid.count(0); ++i)
            for (int j = 0; j < grid.count(1); ++j)
                for (int k = 0; k < grid.count(2); ++k) {
                    const Vector centre = grid.cellCentre(i, j, k);
                    // Only cells whose centre lies within 2.5 cell sizes (0.75) of the plane are
                    // scanned.
                    if (!(std::fabs(plane.signedDistance(centre)) < 2.5 * 0.3))
                        continue;
                    for (int p = 0; p < n; ++p) {
                        int e[3];
                        cellOf(p, e);
                        if (e[0] != i || e[1] != j || e[2] != k)
                            continue;
                        const Vector q(pts.data + 3 * p, 3);
                        if (!(std::fabs(plane.signedDistance(q)) < 0.1))
                            continue;
                        if (d) {
                            // t projects the offset from the plane origin onto the unnormalised
                            // direction. With d = (0, 0, 0.5), t = 0.5(z - 1), so 0 <= t <= 0.25
                            // keeps points with z in [1, 1.5].
                            const double t = dotProduct(vectorDifference(q, plane.origin), *d);
                            if (t < 0 || t > 0.25)
                                continue;
                        }
                        expected.push_back(p);
                    }
                }
        EXPECT_EQ(std::vector<int>(got.items, got.items + got.count), expected);
        EXPECT_GT(got.count, 10);
    }
    // A direction of length zero accepts every point within the tolerance.
    ZQ::Array<int> all, zero;
    // A zero direction makes t = 0 for every point, which lies inside [0, 0.25].
    const Vector none(0.0, 0.0, 0.0);
    grid.collectNearPlane(plane, all, 0.1, nullptr);
    grid.collectNearPlane(plane, zero, 0.1, &none);
    EXPECT_EQ(zero.count, all.count);
}

TEST(BlockGrid, DegenerateInputAndDrawing) {
    // Flat (z = 0) and single-point sets build finite cells; an empty Vector and a cell size
    // of 0 build an empty grid.
    Vector flat{0.0, 0.0, 0.0};
    flat.resize(9);
    // Point 1 gets x = 1 and point 2 gets y = 1; z stays flat, so there is one z cell of size 1.
    flat[3] = 1.0;
    flat[7] = 1.0;
    CBlockGrid g(&flat, 0.6);
    EXPECT_EQ(g.count(2), 1);
    EXPECT_EQ(g.cellSize[2], 1.0);
    int nearest = -5;
    // r = 3 gives a radius of 1.8, which covers all three points; position 0 is the query point
    // itself, at distance 0.
    CPointBlock *nb = g.getNeighbourhood(flat.pointView(0), &nearest, 3.0);
    EXPECT_EQ(nb->size(), 3);
    EXPECT_EQ(nearest, 0);
    delete nb;
    Vector one(1.0, 2.0, 3.0);
    CBlockGrid single(&one, 1.0);
    EXPECT_EQ(single.nonEmptyCells, 1);
    EXPECT_EQ(single.cellSize, Vector(1.0, 1.0, 1.0));
    Vector none;
    CBlockGrid empty(&none, 1.0);
    CBlockGrid zero(&flat, 0.0);
    for (CBlockGrid *e : {&empty, &zero}) {
        EXPECT_EQ(e->nonEmptyCells, 0);
        int pos = 4;
        // Empty grids return an empty block and set the position to -1.
        CPointBlock *b = e->getNeighbourhood(one.pointView(0), &pos, 1.0);
        EXPECT_EQ(b->size(), 0);
        EXPECT_EQ(pos, -1);
        delete b;
        ZQ::Array<int> near;
        e->collectNearPlane(CPlane(one, one), near, 1.0, nullptr);
        EXPECT_EQ(near.count, 0);
    }

    gltest::COffscreenContext gl(64, 64);
    ASSERT_TRUE(gl.valid());
    gltest::setOrthoView(-1, 3, -1, 3, -10, 10);
    // Feedback mode records the drawn primitives instead of pixels, so the lines can be counted
    // and their colours read.
    gltest::CFeedbackCapture feedback(100000);
    feedback.begin();
    single.draw();
    empty.draw();
    ASSERT_GE(feedback.end(), 0);
    // One occupied cell: two closed strips of 4 lines and 4 vertical lines, all green.
    ASSERT_EQ(feedback.primitives().size(), 12u);
    for (const gltest::CFeedbackPrimitive &p : feedback.primitives()) {
        ASSERT_EQ(p.vertices.size(), 2u);
        EXPECT_FLOAT_EQ(p.vertices[0].color[1], 1.0f);
        EXPECT_FLOAT_EQ(p.vertices[0].color[0], 0.0f);
    }
}

TEST(GridPlanes, PlanesOfAFlatPointSetFromBothGrids) {
    // 30 x 30 points on the plane z = 0.2 x, and one isolated point far away.
    const int side = 30, n = side * side + 1;
    Vector pts(3 * n);
    for (int i = 0; i < side * side; ++i) {
        pts[3 * i] = (i % side) * 0.1;
        pts[3 * i + 1] = (i / side) * 0.1;
        // The points lie on z = 0.2x, whose unit normal is s(-0.2, 0, 1) with s = 1/sqrt(1.04); |n
        // · unit| = 1 accepts either sign.
        pts[3 * i + 2] = 0.2 * pts[3 * i];
    }
    pts[3 * (n - 1)] = 30.0;
    pts[3 * (n - 1) + 1] = 30.0;
    pts[3 * (n - 1) + 2] = 30.0;
    CPointBlock block(&pts);
    selectAll(block, n);
    const double s = 1.0 / std::sqrt(1.04);
    auto checkNormals = [&](const ZQ::Array<CIndexedPlane> &planes, int from) {
        for (int k = from; k < planes.count; ++k) {
            const Vector &nn = planes.items[k].normal;
            EXPECT_NEAR(std::fabs(nn[0] * -0.2 * s + nn[2] * s), 1.0, 1e-6);
            EXPECT_EQ(planes.items[k].index, -1);
        }
    };

    ZQ::Array<CIndexedPlane> planes;
    // This entry must stay first; the new planes are appended after it.
    planes.append(CIndexedPlane(Vector(0.0, 0.0, 0.0), Vector(1.0, 0.0, 0.0)));
    const std::string text = testsupport::captureStdout([&] { estimatePlanes(block, planes, 60.0); });
    // estimatePlanes rewrites the block's bounding box, so the far point becomes the maximum.
    EXPECT_EQ(block.max, Vector(30.0, 30.0, 30.0));  // the box was rewritten
    // Every lattice point but the four corners (their boxes hold 4 points: 5 entries) and the
    // far point.
    EXPECT_EQ(planes.count, 1 + side * side - 4);
    EXPECT_EQ(planes.items[1].origin, Vector(0.1, 0.0, 0.02));  // point 1, anchored at itself
    checkNormals(planes, 1);
    EXPECT_EQ(text.find("computing 901 Normals\n"), 0u);
    EXPECT_NE(text.find("HLPlanes now contains:897 values\n"), std::string::npos);
    // Progress is printed every 90 points over i = 0 to 900, which gives 11 lines.
    EXPECT_EQ(testsupport::countOf(text, " % done."), 11);  // i = 0, 90, ..., 900

    CBlockGrid grid(&pts, 0.25);
    ZQ::Array<CIndexedPlane> fromGrid;
    const std::string gridText = testsupport::captureStdout([&] { estimatePlanesFromGrid(block, fromGrid, grid); });
    // All 900 lattice points get planes here, while the far point gets none.
    EXPECT_EQ(fromGrid.count, side * side);
    checkNormals(fromGrid, 0);
    std::ostringstream average;
    // The expected average is 901 divided by the occupied cells, formatted with default stream
    // settings so the text matches exactly.
    average << "pHash->getAverage()=" << double(n) / grid.nonEmptyCells << "\n";
    EXPECT_NE(gridText.find(average.str()), std::string::npos);
    EXPECT_EQ(gridText.find("New computing 901 Normals\n"), 0u);
    EXPECT_NE(gridText.find("HLPlanes New now contains:900 values\n"), std::string::npos);
}
