// Grids: the 2D grid, the 3D slot grid and the point hash grid with its queries.

#include "containers/grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

MessPunkt dataPoint(double x, double y, double z) { return MessPunkt(Vector(x, y, z), Vector(2)); }

CMessPunktArray pointArray(const std::vector<std::vector<double>> &coords) {
    CMessPunktArray a;
    for (const auto &c : coords)
        a.append(dataPoint(c[0], c[1], c[2]));
    return a;
}

std::vector<int> indicesOf(const CMessPunktSubset *s) {
    return std::vector<int>(s->indices.items, s->indices.items + s->indices.count);
}

TEST(GridTest, TwoDimensionalLayout) {
    ZQ::Grid<Vector> g(3, 2);
    ASSERT_NE(nullptr, g.items);
    EXPECT_EQ(3, g.sizeI);
    EXPECT_EQ(2, g.sizeJ);
    EXPECT_EQ(g.items + 1 + 1 * 3, g.at(1, 1));
    EXPECT_EQ(g.items + 5, g.at(2, 1));
    *g.at(2, 1) = Vector(1.0, 2.0, 3.0);
    EXPECT_EQ(3, g.items[5].n);

    ZQ::Grid<MessPunkt> points(4, 4);
    *points.at(3, 2) = dataPoint(1.0, 2.0, 3.0);
    EXPECT_EQ(2.0, points.items[3 + 2 * 4].Point[1]);

    ZQ::Grid<Vector> empty(0, 5);
    EXPECT_EQ(nullptr, empty.items);
    ZQ::Grid<Vector> negative(-2, 3);
    EXPECT_EQ(nullptr, negative.items);
    EXPECT_EQ(0, negative.sizeI);
}

TEST(GridTest, ThreeDimensionalSlots) {
    CGrid3D g;
    EXPECT_EQ(nullptr, g.items);
    g.resize(2, 3, 4);
    ASSERT_NE(nullptr, g.items);
    EXPECT_EQ(2, g.size(0));
    EXPECT_EQ(3, g.size(1));
    EXPECT_EQ(4, g.size(2));
    EXPECT_EQ(0, g.size(3));
    EXPECT_EQ(0, g.size(-1));
    // The third index varies fastest: slot (i, j, k) = k + (j + i * ny) * nz.
    EXPECT_EQ(g.items + 0, g.at(0, 0, 0));
    EXPECT_EQ(g.items + 3, g.at(0, 0, 3));
    EXPECT_EQ(g.items + 4, g.at(0, 1, 0));
    EXPECT_EQ(g.items + 12, g.at(1, 0, 0));
    EXPECT_EQ(g.items + 23, g.at(1, 2, 3));

    g.resize(0, 5, 5);
    EXPECT_EQ(nullptr, g.items);
    EXPECT_EQ(0, g.size(0));
    EXPECT_EQ(5, g.size(1));
    g.resize(-1, -1, 4);  // a negative pair does not make a positive product of slots
    EXPECT_EQ(nullptr, g.items);
}

TEST(PointHashGridTest, BuildStretchesCellsOverTheBox) {
    CMessPunktArray a = pointArray({{0.0, 0.0, 0.0}, {10.0, 0.0, 0.0}});
    CPointHashGrid h(a, 4.0);
    ASSERT_NE(nullptr, h.grid);
    EXPECT_EQ(&a, h.points);
    EXPECT_EQ(3, h.grid->nx);
    EXPECT_EQ(1, h.grid->ny);
    EXPECT_EQ(1, h.grid->nz);
    EXPECT_DOUBLE_EQ(10.0 / 3.0, h.cellExtent[0]);
    EXPECT_EQ(0.0, h.cellExtent[1]);
    EXPECT_EQ(0.0, h.origin[0]);
    EXPECT_EQ(2, h.usedCells);
    ASSERT_NE(nullptr, h.cell(0, 0, 0));
    EXPECT_EQ(std::vector<int>{0}, indicesOf(h.cell(0, 0, 0)));
    EXPECT_EQ(nullptr, h.cell(1, 0, 0));
    ASSERT_NE(nullptr, h.cell(2, 0, 0));
    EXPECT_EQ(std::vector<int>{1}, indicesOf(h.cell(2, 0, 0)));

    Vector c = h.cellCentre(2, 0, 0);
    ASSERT_EQ(3, c.n);
    EXPECT_DOUBLE_EQ(2.5 * 10.0 / 3.0, c[0]);
    EXPECT_EQ(0.0, c[1]);
}

TEST(PointHashGridTest, SmallAndDegenerateBoxes) {
    // One point: one cell of zero extent.
    CMessPunktArray single = pointArray({{1.0, 2.0, 3.0}});
    CPointHashGrid one(single, 0.5);
    ASSERT_NE(nullptr, one.grid);
    EXPECT_EQ(1, one.grid->nx * one.grid->ny * one.grid->nz);
    EXPECT_EQ(1, one.usedCells);
    EXPECT_EQ(std::vector<int>{0}, indicesOf(one.cell(0, 0, 0)));

    // Cell size above every extent, or not positive: one cell holding every point in order.
    CMessPunktArray cloud = pointArray({{0.0, 0.0, 0.0}, {3.0, 1.0, 2.0}, {1.0, 2.0, 0.5}, {2.0, 2.0, 2.0}});
    for (double h : {5.0, 0.0, -1.0}) {
        CPointHashGrid g(cloud, h);
        ASSERT_NE(nullptr, g.grid);
        EXPECT_EQ(1, g.grid->nx);
        EXPECT_EQ(1, g.grid->ny);
        EXPECT_EQ(1, g.grid->nz);
        EXPECT_EQ(1, g.usedCells);
        EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), indicesOf(g.cell(0, 0, 0)));
    }

    // Points on the maximum faces fall into the last cells; every index once, in order.
    CPointHashGrid g(cloud, 1.0);
    EXPECT_EQ(4, g.grid->nx);
    EXPECT_EQ(3, g.grid->ny);
    EXPECT_EQ(3, g.grid->nz);
    EXPECT_EQ(std::vector<int>{1}, indicesOf(g.cell(3, 1, 2)));
    int total = 0, used = 0;
    for (int i = 0; i < g.grid->nx; ++i)
        for (int j = 0; j < g.grid->ny; ++j)
            for (int k = 0; k < g.grid->nz; ++k)
                if (CMessPunktSubset *s = g.cell(i, j, k)) {
                    ++used;
                    total += s->size();
                    EXPECT_TRUE(std::is_sorted(s->indices.items, s->indices.items + s->size()));
                }
    EXPECT_EQ(4, total);
    EXPECT_EQ(used, g.usedCells);
}

TEST(PointHashGridTest, EmptyPointArray) {
    CMessPunktArray empty;
    CPointHashGrid h(empty, 1.0);
    EXPECT_EQ(nullptr, h.grid);
    EXPECT_EQ(0, h.usedCells);
    EXPECT_EQ(nullptr, h.cell(0, 0, 0));
    int nearest = 42;
    double d2 = 42.0;
    CMessPunktSubset *found = h.findNear(dataPoint(0.0, 0.0, 0.0), &nearest, 1.0, &d2);
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(0, found->size());
    EXPECT_EQ(&empty, found->base);
    EXPECT_EQ(42, nearest);  // not written
    EXPECT_EQ(42.0, d2);
    delete found;
}

// A 4 x 4 x 4 lattice of points at the centres of unit cells over [0,4]^3, with the
// nominal cell size raised after the build: the radius then takes every point of the
// visited cells, so the result shows which cells the query visited.
class LatticeTest : public ::testing::Test {
protected:
    CMessPunktArray lattice;
    void SetUp() override {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                for (int k = 0; k < 4; ++k)
                    lattice.append(dataPoint(0.5 + i, 0.5 + j, 0.5 + k));
    }
    // The cells visited, as sorted (i, j, k) triples.
    std::vector<std::vector<int>> visited(CPointHashGrid &g, double x, double y, double z, double factor) {
        CMessPunktSubset *s = g.findNear(dataPoint(x, y, z), nullptr, factor, nullptr);
        std::vector<std::vector<int>> cells;
        for (int e = 0; e < s->size(); ++e) {
            const Vector &p = (*s)[e].Point;
            cells.push_back({int(p[0]), int(p[1]), int(p[2])});
        }
        delete s;
        std::sort(cells.begin(), cells.end());
        return cells;
    }
    static std::vector<std::vector<int>> block(int i0, int i1, int j0, int j1, int k0, int k1) {
        std::vector<std::vector<int>> cells;
        for (int i = std::max(i0, 0); i <= std::min(i1, 3); ++i)
            for (int j = std::max(j0, 0); j <= std::min(j1, 3); ++j)
                for (int k = std::max(k0, 0); k <= std::min(k1, 3); ++k)
                    cells.push_back({i, j, k});
        return cells;
    }
};

TEST_F(LatticeTest, BlockOfNeighbourCellsFollowsTheFactor) {
    CPointHashGrid g(lattice, 1.0);  // box [0.5, 3.5]: 4 cells of 0.75 per axis
    ASSERT_EQ(4, g.grid->nx);
    g.cellSize = 1000.0;
    // Cell (1, 1, 1) spans [1.25, 2.0) on each axis, its centre is 1.625.
    EXPECT_EQ(block(1, 2, 1, 2, 1, 2), visited(g, 1.7, 1.7, 1.7, 0.25));  // above the centre
    EXPECT_EQ(block(0, 1, 0, 1, 0, 1), visited(g, 1.5, 1.5, 1.5, 0.25));  // below it
    EXPECT_EQ(block(1, 2, 0, 1, 1, 2), visited(g, 1.625, 1.5, 1.9, 0.49));  // at the centre counts as above
    EXPECT_EQ(block(0, 2, 0, 2, 0, 2), visited(g, 1.7, 1.7, 1.7, 0.5));
    EXPECT_EQ(block(0, 2, 0, 2, 0, 2), visited(g, 1.7, 1.7, 1.7, 1.0));
    // From cell (0, 0, 0): h = 1 keeps offsets -1 .. 1, above 1 they are -floor(2h) .. floor(2h).
    EXPECT_EQ(block(0, 1, 0, 1, 0, 1), visited(g, 0.6, 0.6, 0.6, 1.0));
    EXPECT_EQ(block(0, 2, 0, 2, 0, 2), visited(g, 0.6, 0.6, 0.6, 1.2));
    EXPECT_EQ(block(0, 2, 0, 2, 0, 2), visited(g, 0.6, 0.6, 0.6, 1.49));
    EXPECT_EQ(block(0, 3, 0, 3, 0, 3), visited(g, 0.6, 0.6, 0.6, 1.5));
    EXPECT_EQ(block(0, 3, 0, 3, 0, 3), visited(g, 0.6, 0.6, 0.6, 1e9));
    // Outside the box the query starts from the nearest boundary cell.
    EXPECT_EQ(block(3, 4, 3, 4, 3, 4), visited(g, 50.0, 50.0, 50.0, 0.25));
    EXPECT_EQ(block(0, 1, 0, 1, 2, 3), visited(g, -50.0, -50.0, 50.0, 1.0));
}

TEST_F(LatticeTest, DistanceTiesAndOutputs) {
    CPointHashGrid g(lattice, 1.0);
    // Exactly at the radius: excluded.  The point (0.5,0.5,0.5) lies 0.5 from (1,0.5,0.5).
    int nearest = 7;
    double d2 = 7.0;
    CMessPunktSubset *s = g.findNear(dataPoint(1.0, 0.5, 0.5), &nearest, 0.5, &d2);
    // R = 0.5: both (0.5,..) and (1.5,..) lie exactly at 0.5 and are left out.
    EXPECT_EQ(0, s->size());
    EXPECT_EQ(1e10, d2);
    EXPECT_EQ(-1, nearest);
    delete s;

    // Slightly larger radius: both, equally near; the first visited one is reported.
    s = g.findNear(dataPoint(1.0, 0.5, 0.5), &nearest, 0.51, &d2);
    ASSERT_EQ(2, s->size());
    EXPECT_EQ(0, nearest);
    EXPECT_EQ(0.25, d2);
    EXPECT_EQ(0.5, (*s)[0].Point[0]);
    EXPECT_EQ(1.5, (*s)[1].Point[0]);
    delete s;

    // The position reported is a position in the result, not a point index.
    s = g.findNear(dataPoint(1.4, 0.5, 0.5), &nearest, 1.0, &d2);
    ASSERT_EQ(2, s->size());
    EXPECT_EQ(1, nearest);
    EXPECT_EQ(16, s->indices.items[nearest]);  // the point (1.5, 0.5, 0.5)
    EXPECT_NEAR(0.01, d2, 1e-15);
    delete s;

    // Far outside the box: nothing within the radius.
    s = g.findNear(dataPoint(100.0, -100.0, 0.0), &nearest, 1.0, &d2);
    EXPECT_EQ(0, s->size());
    EXPECT_EQ(1e10, d2);
    EXPECT_EQ(-1, nearest);
    delete s;
}

// findNear against brute force for queries inside the box: exact at factor 0.25, and at
// 1.2 where the cells are at least 0.6 h long (so two cells cover the radius).
TEST(PointHashGridTest, FindNearEqualsBruteForce) {
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    CMessPunktArray cloud;
    cloud.append(dataPoint(0.0, 0.0, 0.0));
    cloud.append(dataPoint(10.0, 7.0, 4.0));
    for (int n = 0; n < 3000; ++n)
        cloud.append(dataPoint(10.0 * u(rng), 7.0 * u(rng), 4.0 * u(rng)));

    const struct {
        double h;
        double factor;
    } cases[] = {{1.3, 0.25}, {0.7, 0.25}, {3.0, 0.25}, {3.0, 1.2}, {2.2, 1.2}};
    for (const auto &c : cases) {
        CPointHashGrid g(cloud, c.h);
        if (c.factor > 1.0) {
            for (int a = 0; a < 3; ++a)
                ASSERT_GE(g.cellExtent[a], 0.6 * c.h);
        }
        const double R = c.factor * c.h;
        for (int t = 0; t < 200; ++t) {
            const double q[3] = {10.0 * u(rng), 7.0 * u(rng), 4.0 * u(rng)};
            int nearest = 0;
            double d2 = 0.0;
            CMessPunktSubset *s = g.findNear(dataPoint(q[0], q[1], q[2]), &nearest, c.factor, &d2);
            std::vector<int> expected;
            double best = 1e10;
            for (int p = 0; p < cloud.count; ++p) {
                double e2 = 0.0;
                for (int a = 0; a < 3; ++a)
                    e2 += (q[a] - cloud.items[p].Point[a]) * (q[a] - cloud.items[p].Point[a]);
                if (R * R > e2) {
                    expected.push_back(p);
                    best = std::min(best, e2);
                }
            }
            std::vector<int> got = indicesOf(s);
            std::sort(got.begin(), got.end());
            EXPECT_EQ(expected, got) << "h=" << c.h << " factor=" << c.factor;
            EXPECT_EQ(best, d2);
            if (expected.empty()) {
                EXPECT_EQ(-1, nearest);
            } else {
                ASSERT_GE(nearest, 0);
                const Vector &p = (*s)[nearest].Point;
                double e2 = 0.0;
                for (int a = 0; a < 3; ++a)
                    e2 += (q[a] - p[a]) * (q[a] - p[a]);
                EXPECT_EQ(best, e2);
            }
            delete s;
        }
    }
}

}  // namespace
