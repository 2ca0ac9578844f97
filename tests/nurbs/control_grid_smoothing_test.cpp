/*
 * Checks smoothControlGrid, which fills a grid's inner entries from its border entries. Borders
 * taken from a planar net and from a bilinear net must be reproduced at every entry to 1e-6, with
 * every entry ending as four components. A second test covers the fourth component and a grid
 * whose entries are all empty.
 */
#include "nurbs/control_grid_smoothing.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

typedef std::function<Vector(int, int)> NetFn;

// A W x H grid whose border entries come from f (with the given component count) and whose
// inner entries are empty.
void fillBorder(ZQ::Grid<Vector> &grid, const NetFn &f)
{
    for (int j = 0; j < grid.sizeJ; ++j)
        for (int i = 0; i < grid.sizeI; ++i)
            if (i == 0 || j == 0 || i == grid.sizeI - 1 || j == grid.sizeJ - 1)
                *grid.at(i, j) = f(i, j);
}

void expectNet(ZQ::Grid<Vector> &grid, const NetFn &f, double tol)
{
    for (int j = 0; j < grid.sizeJ; ++j)
        for (int i = 0; i < grid.sizeI; ++i) {
            const Vector &e = *grid.at(i, j);
            const Vector want = f(i, j);
            // Entries come back with four components even where the net function gives three; only
            // the first three are compared.
            ASSERT_EQ(e.n, 4);
            for (int k = 0; k < want.n; ++k)
                EXPECT_NEAR(e[k], want[k], tol) << i << "," << j << " component " << k;
        }
}

}  // namespace

TEST(SmoothControlGrid, ReproducesPlanarAndBilinearNets)
{
    struct NetCase {
        const char *name;
        int W, H;
        double h;
        NetFn net;
    };
    const NetCase cases[] = {
        {"planar rectangle, Laplace mask", 6, 5, 0.0,
         [](int i, int j) { return Vector(0.5 * i, 0.25 * j, 0.1 * i - 0.2 * j); }},
        {"bilinear net, fourth-difference mask", 7, 6, 1.0,
         [](int i, int j) { return Vector(i + 0.1 * i * j, j, 0.05 * i * j + 0.3 * i); }},
    };
    for (const NetCase &c : cases) {
        SCOPED_TRACE(c.name);
        ZQ::Grid<Vector> grid(c.W, c.H);
        fillBorder(grid, c.net);
        EXPECT_EQ(smoothControlGrid(grid, c.h), 1);
        expectNet(grid, c.net, 1e-6);
        // An inner entry gets weight 1 when the border had none.
        EXPECT_EQ((*grid.at(2, 2))[3], 1.0);
    }
}

TEST(SmoothControlGrid, WeightsAndEmptyGrids)
{
    // Given weights near 1 are reset to 1; a weight far from 1 is smoothed like a coordinate.
    for (double w : {1.005, 2.0}) {
        ZQ::Grid<Vector> grid(4, 4);
        fillBorder(grid, [w](int i, int j) {
            Vector v(4);
            v[0] = i;
            v[1] = j;
            v[3] = w;
            return v;
        });
        smoothControlGrid(grid, 0.5);
        // Border weights of 1.005 come out as 1, while 2.0 stays 2 inside.
        EXPECT_NEAR((*grid.at(1, 2))[3], w > 1.5 ? w : 1.0, 1e-6);
        // x equals i on the border, so column 1 must come out at 1.
        EXPECT_NEAR((*grid.at(1, 2))[0], 1.0, 1e-6);
    }
    ZQ::Grid<Vector> none(3, 3);
    // A grid with no entries set still returns 1 and leaves every entry with zero components.
    EXPECT_EQ(smoothControlGrid(none, 0.98), 1);
    for (int r = 0; r < 9; ++r)
        EXPECT_EQ(none.items[r].n, 0);
}
