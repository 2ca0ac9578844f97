// The sparse 3D point hash: its levels, cells, cell iteration, radius query and cell keys.

#include "containers/sparse_hash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <random>
#include <set>
#include <vector>

namespace {

// The hash stores pointers, so the coordinates must outlive it.
typedef CSparse3DHash<float *> FloatHash;

// A hash over float triples with the origin at (0,0,0) and the given cell size;
// the triples live in the fixture and outlive the hash.
class FloatHashTest : public ::testing::Test {
protected:
    float origin[3] = {0.0f, 0.0f, 0.0f};
    std::vector<float> storage;  // reserved up front: pointers into it stay valid

    // 60000 floats hold 20000 points; staying under that keeps push_back from reallocating and
    // moving earlier points.
    void SetUp() override { storage.reserve(3 * 20000); }

    // Returns the address of the three floats just appended.
    float *point(float x, float y, float z) {
        storage.push_back(x);
        storage.push_back(y);
        storage.push_back(z);
        return &storage[storage.size() - 3];
    }

    // Sets the origin before the cell size, as every test here does before inserting.
    void prepare(FloatHash &h, double cellSize) {
        h.m_origin = origin;
        h.setCellSize(cellSize);
    }
};

// Recomputes the cell's index from its first element, so it works only on a cell that holds one.
std::vector<int> cellKey(const FloatHash::Cell *c, FloatHash &h) {
    int i, j, k;
    h.cellIndex(c->m_list.items[0], i, j, k);
    return {i, j, k};
}

TEST(SparseVectorTest, IsZeroReportsPositionsWithoutCreating) {
    CSparseVector<int> v;
    int pos = 7;
    // An empty vector reports zero and -1 for the position.
    EXPECT_TRUE(v.isZero(3, pos));
    EXPECT_EQ(-1, pos);

    // Entries are kept sorted by index, whatever the order of assignment.
    v[20] = 2;
    v[10] = 1;
    v[30] = 3;
    ASSERT_EQ(3, v.size());
    EXPECT_EQ(10, v.entryAt(0).index);
    EXPECT_EQ(20, v.entryAt(1).index);
    EXPECT_EQ(30, v.entryAt(2).index);

    struct Case {
        int index;
        bool zero;
        int pos;
    } cases[] = {{25, true, 1}, {5, true, -1}, {35, true, 2}, {20, false, 1},
                 {10, false, 0}, {30, false, 2}, {15, true, 0}, {-40, true, -1}};
    for (const Case &c : cases) {
        int p = 99;
        EXPECT_EQ(c.zero, v.isZero(c.index, p)) << c.index;
        EXPECT_EQ(c.pos, p) << c.index;
    }
    // No isZero call may add an entry.
    EXPECT_EQ(3, v.size());

    const CSparseVector<int> &cv = v;
    EXPECT_EQ(0, cv[25]);  // the default value, nothing created
    EXPECT_EQ(2, cv[20]);
    EXPECT_EQ(3, v.size());
}

TEST(SparseVectorTest, NonConstAccessCreatesInOrderAndWritesTheProbe) {
    CSparseVector<int> v;
    const int order[] = {5, -3, 9, 0, 5, -3, 100, -100};
    for (int i : order) {
        v[i] += 1;
        // Every non-const access records its index in m_probe.
        EXPECT_EQ(i, v.m_probe.index);
    }
    // The probe's value stays at the default 0 while the index changes.
    EXPECT_EQ(0, v.m_probe.value);
    // Eight accesses, but 5 and -3 repeat, so six entries; those two were incremented twice,
    // giving 2.
    ASSERT_EQ(6, v.size());
    const int expected[] = {-100, -3, 0, 5, 9, 100};
    for (int p = 0; p < 6; ++p)
        EXPECT_EQ(expected[p], v.entryAt(p).index);
    EXPECT_EQ(2, v[5]);
    EXPECT_EQ(2, v[-3]);
}

TEST(SparseVectorTest, CopyIsDeep) {
    CSparseVector<CSparseVector<int>> v;
    v[1][2] = 12;
    v[3][4] = 34;
    CSparseVector<CSparseVector<int>> copy(v);
    // The copy's storage is sized to the two entries exactly.
    EXPECT_EQ(2, copy.m_cells.capacity);
    copy[1][2] = 99;
    copy[7][7] = 77;
    // Writes to the copy's inner vectors leave the original's values and size as they were.
    EXPECT_EQ(12, v[1][2]);
    EXPECT_EQ(2, v.size());
    EXPECT_EQ(3, copy.size());
    EXPECT_EQ(34, copy[3][4]);
}

TEST(SparseHashCellTest, CentroidAndNearest) {
    C3DHashCell<ZQ::List<float *>, float *> cell;
    // An empty cell's centroid is all zeros.
    const CVertex<double, 3> &empty = cell.centroid();
    EXPECT_EQ(0.0, empty[0]);
    EXPECT_EQ(0.0, empty[1]);
    EXPECT_EQ(0.0, empty[2]);
    int index = 5;
    double d2 = 0.0;
    float q[3] = {1.0f, 1.0f, 1.0f};
    EXPECT_FALSE(cell.findNearest(q, index, d2));
    EXPECT_EQ(-1, index);
    // A failed search reports index -1 and DBL_MAX as the squared distance.
    EXPECT_EQ(DBL_MAX, d2);

    float a[3] = {0.0f, 0.0f, 0.0f};
    float b[3] = {2.0f, 4.0f, 6.0f};
    float c[3] = {2.0f, 0.0f, 0.0f};
    cell.add(a);
    cell.add(b);
    const CVertex<double, 3> &centre = cell.centroid();
    // The mean of (0,0,0) and (2,4,6) is (1,2,3).
    EXPECT_DOUBLE_EQ(1.0, centre[0]);
    EXPECT_DOUBLE_EQ(2.0, centre[1]);
    EXPECT_DOUBLE_EQ(3.0, centre[2]);

    EXPECT_TRUE(cell.findNearest(b, index, d2));
    EXPECT_EQ(1, index);
    EXPECT_EQ(0.0, d2);

    // a and c are both at squared distance 3 from (1,1,1): the first in list order wins.
    cell.add(c);
    EXPECT_TRUE(cell.findNearest(q, index, d2));
    EXPECT_EQ(0, index);
    EXPECT_DOUBLE_EQ(3.0, d2);

    // The copy owns its own list and vectors.
    C3DHashCell<ZQ::List<float *>, float *> copy(cell);
    EXPECT_EQ(3, copy.m_list.count);
    // The copy's list capacity equals its count of 3.
    EXPECT_EQ(3, copy.m_list.capacity);
    EXPECT_NE(copy.m_centre.coords, cell.m_centre.coords);
    EXPECT_TRUE(copy.m_centre.ownsCoords);
}

TEST_F(FloatHashTest, NewHashAndCellSize) {
    FloatHash h;
    // A new hash has cell size -1, inverse 1e8 and no display list.
    EXPECT_EQ(-1.0, h.m_dCellSize);
    EXPECT_EQ(1e8, h.m_dInvCellSize);
    EXPECT_EQ(-1, h.m_nDisplayList);
    EXPECT_EQ(0, h.countCells());
    EXPECT_EQ(0, h.countElements());
    h.resetCellIteration();
    EXPECT_EQ(nullptr, h.nextCell());

    const struct {
        double size;
        double inverse;
    } cases[] = {{0.0, 1e8}, {-2.0, 1e8}, {1e-8, 1e8}, {0.5, 2.0}, {4.0, 0.25}};
    for (const auto &c : cases) {
        h.setCellSize(c.size);
        EXPECT_EQ(c.size, h.m_dCellSize);
        EXPECT_DOUBLE_EQ(c.inverse, h.m_dInvCellSize);
    }
}

TEST_F(FloatHashTest, CellIndexFloors) {
    FloatHash h;
    prepare(h, 1.0);
    const struct {
        float x;
        int i;
    } cases[] = {{1.0f, 1}, {-0.5f, -1}, {0.999f, 0}, {0.0f, 0}, {-1.0f, -1}, {-1.001f, -2}, {7.5f, 7}};
    for (const auto &c : cases) {
        int i = 99, j = 99, k = 99;
        EXPECT_TRUE(h.cellIndex(point(c.x, 0.0f, 0.0f), i, j, k));
        EXPECT_EQ(c.i, i) << c.x;
        EXPECT_EQ(0, j);
        EXPECT_EQ(0, k);
    }
    // Points beyond the int range of cells are held at its ends.
    int i, j, k;
    // 1e-30 is at or below 1e-8, so the inverse is 1e8; 1e30 times that still lies far outside
    // int, hence the clamping.
    h.setCellSize(1e-30);
    h.cellIndex(point(1e30f, -1e30f, 0.0f), i, j, k);
    EXPECT_EQ(INT_MAX, i);
    EXPECT_EQ(INT_MIN, j);
    EXPECT_EQ(0, k);
}

TEST_F(FloatHashTest, InsertCellAndCounts) {
    FloatHash h;
    prepare(h, 1.0);
    float *p = point(0.5f, 0.5f, 0.5f);
    float *q = point(0.5f, 0.5f, 0.5f);
    h.insert(p);
    h.insert(q);
    h.insert(p);  // duplicates are stored again
    EXPECT_EQ(1, h.countCells());
    EXPECT_EQ(3, h.countElements());
    FloatHash::Cell &c = h.cell(0, 0, 0);
    ASSERT_EQ(3, c.m_list.count);
    EXPECT_EQ(p, c.m_list.items[0]);
    EXPECT_EQ(q, c.m_list.items[1]);
    EXPECT_EQ(1, h.countCells());  // cell() on an existing cell adds nothing

    // Outer level holds i = 0 but not j = 4: one middle and one inner cell are created.
    FloatHash::Cell &d = h.cell(0, 4, -2);
    EXPECT_EQ(0, d.m_list.count);
    EXPECT_EQ(&d, &h.cell(0, 4, -2));
    // One outer entry for i = 0, holding two middle entries, for j = 0 and j = 4.
    EXPECT_EQ(1, h.m_grid.size());
    EXPECT_EQ(2, h.m_grid[0].size());
    EXPECT_EQ(2, h.countCells());
    EXPECT_EQ(3, h.countElements());

    h.insert(point(3.2f, -0.1f, 9.0f));
    // insert records the index of the cell it used: 3.2, -0.1 and 9.0 give 3, -1 and 9.
    EXPECT_EQ(3, h.m_i);
    EXPECT_EQ(-1, h.m_j);
    EXPECT_EQ(9, h.m_k);

    // clear empties the cells but keeps the origin and the cell size, so inserting works at once.
    h.clear();
    EXPECT_EQ(0, h.countCells());
    EXPECT_EQ(0, h.countElements());
    EXPECT_EQ(origin, h.m_origin);
    EXPECT_EQ(1.0, h.m_dCellSize);
    h.insert(p);
    EXPECT_EQ(1, h.countCells());
}

TEST_F(FloatHashTest, IterationVisitsCellsInIndexOrder) {
    FloatHash h;
    prepare(h, 1.0);
    h.insert(point(2.5f, -0.5f, 0.5f));  // (2, -1, 0)
    h.insert(point(0.5f, 0.5f, 5.5f));   // (0, 0, 5)
    h.insert(point(0.5f, 0.5f, 0.5f));   // (0, 0, 0)
    h.resetCellIteration();
    // Cells come in ascending (i, j, k) order, not in insertion order.
    const std::vector<std::vector<int>> expected = {{0, 0, 0}, {0, 0, 5}, {2, -1, 0}};
    for (const auto &key : expected) {
        FloatHash::Cell *c = h.nextCell();
        ASSERT_NE(nullptr, c);
        EXPECT_EQ(c, h.m_pCurrent);
        EXPECT_EQ(key, cellKey(c, h));
    }
    EXPECT_EQ(nullptr, h.nextCell());
    // At the end m_iterI is -1, and further calls keep returning null.
    EXPECT_EQ(-1, h.m_iterI);
    EXPECT_EQ(nullptr, h.nextCell());
    EXPECT_EQ(nullptr, h.nextCell());

    // A fresh reset starts over; a clear under a running iteration ends it safely.
    h.resetCellIteration();
    EXPECT_NE(nullptr, h.nextCell());
    EXPECT_NE(nullptr, h.nextCell());
    // A clear during an iteration makes the next call return null.
    h.clear();
    EXPECT_EQ(nullptr, h.nextCell());
}

TEST_F(FloatHashTest, IterationOverManyCellsVisitsEachOnce) {
    FloatHash h;
    prepare(h, 1.0);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> cellDist(-4, 4);
    std::set<std::vector<int>> keys;
    for (int n = 0; n < 300; ++n) {
        // 300 points over 9^3 = 729 possible cells, so some cells get several points.
        const int i = cellDist(rng), j = cellDist(rng), k = cellDist(rng);
        keys.insert({i, j, k});
        h.insert(point(i + 0.5f, j + 0.5f, k + 0.5f));
    }
    EXPECT_EQ(int(keys.size()), h.countCells());
    EXPECT_EQ(300, h.countElements());
    h.resetCellIteration();
    std::vector<std::vector<int>> visited;
    while (FloatHash::Cell *c = h.nextCell())
        visited.push_back(cellKey(c, h));
    // The set orders its keys lexicographically, matching the visit order, so this checks both
    // order and once-only visits.
    EXPECT_EQ(std::vector<std::vector<int>>(keys.begin(), keys.end()), visited);
}

TEST_F(FloatHashTest, ComputeCentroids) {
    FloatHash h;
    // With cell size 10, (0,0,0) and (2,4,6) share cell (0,0,0), giving centroid (1,2,3); (25,5,5)
    // lies alone in cell (2,0,0).
    prepare(h, 10.0);
    h.insert(point(0.0f, 0.0f, 0.0f));
    h.insert(point(2.0f, 4.0f, 6.0f));
    h.insert(point(25.0f, 5.0f, 5.0f));
    FloatHash::Cell &empty = h.cell(-3, 0, 0);
    // An empty cell preset to 9 must be reset to 0 by computeCentroids.
    empty.m_centre.setAll(9.0);
    h.computeCentroids();
    const CVertex<double, 3> &c = h.cell(0, 0, 0).m_centre;
    EXPECT_DOUBLE_EQ(1.0, c[0]);
    EXPECT_DOUBLE_EQ(2.0, c[1]);
    EXPECT_DOUBLE_EQ(3.0, c[2]);
    EXPECT_DOUBLE_EQ(25.0, h.cell(2, 0, 0).m_centre[0]);
    EXPECT_EQ(0.0, empty.m_centre[0]);
    EXPECT_EQ(0.0, empty.m_centre[2]);
}

TEST_F(FloatHashTest, ReleaseDisplayListTwiceIsHarmless) {
    FloatHash h;
    // Each release leaves -1, and a release on -1 changes nothing.
    h.releaseDisplayList();
    EXPECT_EQ(-1, h.m_nDisplayList);
    h.m_nDisplayList = 7;
    h.releaseDisplayList();
    EXPECT_EQ(-1, h.m_nDisplayList);
    h.releaseDisplayList();
    EXPECT_EQ(-1, h.m_nDisplayList);
    h.m_nDisplayList = 3;
    h.clear();  // clear releases it too
    EXPECT_EQ(-1, h.m_nDisplayList);
}

// findWithinRadius against brute force: the same elements, the first nearest of them.
TEST_F(FloatHashTest, RadiusQueryEqualsBruteForce) {
    // 10000 points in [-6,6)^3 with radii of 0.5 to 3 cell sizes, so queries span from one to
    // several rings of cells.
    const double cellSize = 0.8;
    FloatHash h;
    prepare(h, cellSize);
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> coord(-6.0f, 6.0f);
    std::vector<float *> all;
    for (int n = 0; n < 10000; ++n) {
        float *p = point(coord(rng), coord(rng), coord(rng));
        all.push_back(p);
        h.insert(p);
    }
    ASSERT_EQ(10000, h.countElements());
    const int cellsBefore = h.countCells();

    for (double factor : {0.5, 1.0, 1.7, 2.5, 3.0}) {
        const double r = factor * cellSize;
        for (int t = 0; t < 12; ++t) {
            float *q = point(coord(rng), coord(rng), coord(rng));
            double best2 = 0.0;
            int bestIndex = 0;
            ZQ::List<float *> found = h.findWithinRadius(q, r, false, true, &best2, &bestIndex);
            // The returned list is sized exactly to its contents.
            EXPECT_EQ(found.count, found.capacity);

            std::vector<float *> expected;
            double expectedBest2 = 1e10;
            for (float *p : all) {
                double d2 = 0.0;
                for (int a = 0; a < 3; ++a)
                    d2 += (double(q[a]) - p[a]) * (double(q[a]) - p[a]);
                // Strictly inside, as the hash tests, with the same double arithmetic, so best2
                // can be compared exactly.
                if (d2 < r * r) {
                    expected.push_back(p);
                    expectedBest2 = std::min(expectedBest2, d2);
                }
            }
            std::vector<float *> got(found.items, found.items + found.count);
            std::sort(got.begin(), got.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(expected, got) << "r=" << r;
            EXPECT_EQ(expectedBest2, best2);
            if (expected.empty()) {
                EXPECT_EQ(-1, bestIndex);
            } else {
                ASSERT_GE(bestIndex, 0);
                float *b = found.items[bestIndex];
                double d2 = 0.0;
                for (int a = 0; a < 3; ++a)
                    d2 += (double(q[a]) - b[a]) * (double(q[a]) - b[a]);
                EXPECT_EQ(expectedBest2, d2);
                // bestIndex must be the first nearest element in the list: every earlier one is
                // strictly farther.
                for (int e = 0; e < bestIndex; ++e) {  // no earlier element as near
                    double e2 = 0.0;
                    for (int a = 0; a < 3; ++a)
                        e2 += (double(q[a]) - found.items[e][a]) * (double(q[a]) - found.items[e][a]);
                    EXPECT_GT(e2, expectedBest2);
                }
            }
        }
    }
    // Queries may not create cells.
    EXPECT_EQ(cellsBefore, h.countCells());  // the query creates nothing
}

TEST_F(FloatHashTest, RadiusQueryIsStrictAtTheRadius) {
    float *q = point(0.25f, 0.25f, 0.25f);
    for (float r : {0.5f, 1.0f, 2.5f, 3.0f}) {
        FloatHash hr;
        prepare(hr, 1.0);
        // 0.25 plus each radius is exact in float, so onSphere lies at exactly r and is excluded
        // by the strict test; inside lies at r - 0.125.
        float *onSphere = point(0.25f + r, 0.25f, 0.25f);
        float *inside = point(0.25f, 0.25f - r + 0.125f, 0.25f);
        hr.insert(onSphere);
        hr.insert(inside);
        ZQ::List<float *> found = hr.findWithinRadius(q, r, false, true, nullptr, nullptr);
        ASSERT_EQ(1, found.count) << r;
        EXPECT_EQ(inside, found.items[0]);
    }
}

TEST_F(FloatHashTest, RadiusQueryBlockAndFlags) {
    FloatHash h;
    prepare(h, 1.0);
    // One element in each of the cells (-4..4, 0, 0).
    std::vector<float *> row;
    for (int i = -4; i <= 4; ++i) {
        row.push_back(point(i + 0.5f, 0.5f, 0.5f));
        h.insert(row.back());
    }
    float *q = point(0.5f, 0.5f, 0.5f);

    // Without the distance test: the 7 x 7 x 7 block of radius 2.5, the last element reported.
    double best2 = 0.0;
    int best = 0;
    ZQ::List<float *> block = h.findWithinRadius(q, 2.5, false, false, &best2, &best);
    // A radius of 2.5 with cell size 1 reaches 3 cells each way, so cells -3..3 contribute one
    // element each.
    ASSERT_EQ(7, block.count);
    for (int e = 0; e < 7; ++e)
        EXPECT_EQ(row[e + 1], block.items[e]);  // cells -3 .. 3 in ascending order
    EXPECT_EQ(6, best);
    // Without the distance test best is the last element and best2 stays at the start value 1e10.
    EXPECT_EQ(1e10, best2);

    // With the distance test: only those strictly within 2.5.
    ZQ::List<float *> near = h.findWithinRadius(q, 2.5, false, true, &best2, &best);
    // |i| < 2.5 keeps cells -2..2, and index 2 is the query's own cell at distance 0.
    EXPECT_EQ(5, near.count);
    EXPECT_EQ(2, best);
    EXPECT_EQ(0.0, best2);

    // Only the query's own cell, whatever the radius.
    ZQ::List<float *> own = h.findWithinRadius(q, 100.0, true, true, &best2, &best);
    // The own-cell flag ignores even a radius of 100.
    ASSERT_EQ(1, own.count);
    EXPECT_EQ(row[4], own.items[0]);

    // r = 0: nothing with the distance test, the own cell without it.
    ZQ::List<float *> none = h.findWithinRadius(q, 0.0, false, true, &best2, &best);
    // With the strict test nothing is closer than 0, so best is -1.
    EXPECT_EQ(0, none.count);
    EXPECT_EQ(1e10, best2);
    EXPECT_EQ(-1, best);
    ZQ::List<float *> ownCell = h.findWithinRadius(q, 0.0, false, false, &best2, &best);
    ASSERT_EQ(1, ownCell.count);
    EXPECT_EQ(0, best);

    // A negative ring count visits no cell.
    ZQ::List<float *> negative = h.findWithinRadius(q, -2.0, false, false, &best2, &best);
    EXPECT_EQ(0, negative.count);
    EXPECT_EQ(-1, best);

    // A radius that is not a number visits no cell; an infinite one reaches everything.
    EXPECT_EQ(0, h.findWithinRadius(q, std::nan(""), false, false, nullptr, nullptr).count);
    // An infinite radius with the distance test still returns all nine.
    EXPECT_EQ(9, h.findWithinRadius(q, HUGE_VAL, false, true, nullptr, nullptr).count);
}

TEST_F(FloatHashTest, RadiusQueryWithoutUsableCellSizeVisitsNothing) {
    FloatHash h;
    h.m_origin = origin;
    float *p = point(0.0f, 0.0f, 0.0f);
    h.insert(p);  // filed with the inverse 1e8 of the unset size
    // -1, 0 and -3 all leave no usable size, so under every flag combination the query returns
    // nothing and the start values.
    for (double size : {-1.0, 0.0, -3.0}) {
        h.setCellSize(size);
        for (bool own : {false, true}) {
            for (bool test : {false, true}) {
                double best2 = 0.0;
                int best = 0;
                ZQ::List<float *> found = h.findWithinRadius(p, 1.0, own, test, &best2, &best);
                EXPECT_EQ(0, found.count);
                EXPECT_EQ(1e10, best2);
                EXPECT_EQ(-1, best);
            }
        }
    }
}

TEST_F(FloatHashTest, FarElementInsideRadiusDoesNotBecomeBest) {
    FloatHash h;
    prepare(h, 1e6);
    float *q = point(0.0f, 0.0f, 0.0f);
    // best2 starts at 1e10, so an element found inside the radius but farther than that never
    // becomes best.
    float *far = point(2e5f, 0.0f, 0.0f);  // squared distance 4e10, beyond the start value 1e10
    h.insert(far);
    double best2 = 0.0;
    int best = 0;
    ZQ::List<float *> found = h.findWithinRadius(q, 1e6, false, true, &best2, &best);
    ASSERT_EQ(1, found.count);
    EXPECT_EQ(far, found.items[0]);
    EXPECT_EQ(1e10, best2);
    EXPECT_EQ(-1, best);
}

TEST(SparseHashMessPunktTest, CopiesOfDataPoints) {
    // This hash stores MessPunkt by value, not by pointer.
    CSparse3DHash<MessPunkt> h;
    h.m_origin = MessPunkt(Vector(0.0, 0.0, 0.0), Vector(2));
    h.setCellSize(1.0);
    for (int i = 0; i < 5; ++i) {
        MessPunkt p(Vector(0.3 * i, 0.1, -0.2), Vector(double(i), 0.0));
        h.insert(p);
    }
    // x of 0, 0.3, 0.6 and 0.9 floor to 0 and 1.2 to 1; y 0.1 floors to 0 and z -0.2 to -1.
    EXPECT_EQ(2, h.countCells());  // x cells 0, 0, 0, 0, 1; y 0; z -1
    MessPunkt q(Vector(0.0, 0.0, 0.0), Vector(2));
    double best2 = 0.0;
    int best = -2;
    // Squared distances are x^2 + 0.05: 0.05, 0.14, 0.41, 0.86, 1.49. Only the first three are
    // below 0.65^2 = 0.4225.
    ZQ::List<MessPunkt> found = h.findWithinRadius(q, 0.65, false, true, &best2, &best);
    ASSERT_EQ(3, found.count);
    EXPECT_EQ(0, best);
    EXPECT_DOUBLE_EQ(0.05, best2);
    // The third found point is the one with i = 2, whose uv starts with 2.0.
    EXPECT_EQ(2.0, found.items[2].uv[0]);
    found.items[0].Point[0] = 50.0;  // a copy: the hash keeps its own
    EXPECT_EQ(0.0, h.cell(0, 0, -1).m_list.items[0].Point[0]);
    h.computeCentroids();
    // The mean x of the four points in cell (0,0,-1) is (0+0.3+0.6+0.9)/4 = 0.45.
    EXPECT_DOUBLE_EQ(0.45, h.cell(0, 0, -1).m_centre[0]);
}

TEST(SparseHashKeysTest, SortAndCountDistinct) {
    // A null array counts as 0 keys.
    EXPECT_EQ(0, countDistinctKeys(nullptr, 3));
    tuple<int, 3> sorted[4] = {tuple<int, 3>(0, 0, 1), tuple<int, 3>(0, 0, 1), tuple<int, 3>(0, 1, 0),
                               tuple<int, 3>(1, 0, 0)};
    // On sorted keys, equal neighbours count once: the two (0,0,1) give one.
    EXPECT_EQ(3, countDistinctKeys(sorted, 4));
    EXPECT_EQ(0, countDistinctKeys(sorted, 0));
    EXPECT_EQ(1, countDistinctKeys(sorted, 1));
    EXPECT_EQ(1, countDistinctKeys(sorted, 2));

    const struct {
        int a[3];
        int b[3];
        bool less;
    } cases[] = {{{0, 0, 0}, {0, 0, 0}, false}, {{0, 0, 0}, {0, 0, 1}, true}, {{0, 5, 0}, {1, 0, 0}, true},
                 {{-1, 9, 9}, {0, 0, 0}, true}, {{0, 1, -5}, {0, 0, 7}, false}, {{2, 2, 2}, {2, 2, -2}, false}};
    for (const auto &c : cases) {
        EXPECT_EQ(c.less, lexicographicLess(tuple<int, 3>(c.a[0], c.a[1], c.a[2]),
                                            tuple<int, 3>(c.b[0], c.b[1], c.b[2])));
    }

    tuple<int, 3> one[1] = {tuple<int, 3>(4, -2, 7)};
    // A single key is left unchanged, with the null third argument.
    sortKeys(one, 1, nullptr);
    EXPECT_EQ(4, one[0][0]);
    EXPECT_EQ(-2, one[0][1]);
    EXPECT_EQ(7, one[0][2]);

    // Random keys: sorting and counting agree with a set of the keys.
    std::mt19937 rng(3);
    // 500 keys drawn from 5^3 = 125 possible, so duplicates are certain.
    std::uniform_int_distribution<int> d(-2, 2);
    const int n = 500;
    std::vector<tuple<int, 3>> keys;
    std::set<std::vector<int>> distinct;
    for (int m = 0; m < n; ++m) {
        keys.emplace_back(d(rng), d(rng), d(rng));
        distinct.insert({keys.back()[0], keys.back()[1], keys.back()[2]});
    }
    sortKeys(keys.data(), n, nullptr);
    for (int m = 1; m < n; ++m)
        EXPECT_FALSE(lexicographicLess(keys[m], keys[m - 1]));
    EXPECT_EQ(int(distinct.size()), countDistinctKeys(keys.data(), n));
}

}  // namespace
