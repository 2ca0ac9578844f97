/*
 * Tests CTraceFrame: roll and turn angles, rotation and advance of the disc, and signed distance.
 * It also tests the cell size estimate, its density correction, the choice of the next roll
 * candidate and the two grid builders. Most checks form a table of named lambdas, each computing
 * one number that is compared to its expected value. The helpers build a fresh frame or point
 * cloud for every case so that no state carries from one case to the next.
 */
#include "mesh/trace_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "mesh/trace_cell_size.h"

#include "tests/mesh/trace_test_helpers.h"

using tracetest::append;

namespace {

// The disc of the worked example: axis (0, 0, 1), radius 1, centre (0, 1, 0).
CTraceFrame unitFrame() { return CTraceFrame(1.0, Vector(0.0, 0.0, 2.0), Vector(0.0, 1.0, 0.0)); }

// Measures the roll of the unit frame about a pivot at the origin towards the candidate (x, y, z).
double rollFromOrigin(const CTraceFrame &frame, double x, double y, double z)
{
    return frame.rollAngle(Vector(0.0, 0.0, 0.0), Vector(x, y, z));
}

// Distance of the frame's centre from (x, y, z) after `move` ran on it.
double centreAfter(const std::function<void(CTraceFrame &)> &move, double x, double y, double z)
{
    // A new frame on each call keeps the moves of one case from affecting the next.
    CTraceFrame frame = unitFrame();
    move(frame);
    return norm(vectorDifference(frame.centre, Vector(x, y, z)));
}

// n^3 points evenly filling the cube [0, edge]^3.
void fillCube(CMessPunktArray &array, int n, double edge)
{
    // The divisor n - 1 needs n of at least 2; n = 10 and edge 10 give a spacing of 10/9, ending
    // exactly on the far faces.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k)
                append(array, edge * i / (n - 1), edge * j / (n - 1), edge * k / (n - 1));
}

double cubeEstimate()
{
    CMessPunktArray array;
    fillCube(array, 10, 10.0);
    return estimateCellSize(array, 5);
}

double squareEstimate()
{
    // A flat 10 x 10 grid with no extent in z; the table expects cbrt(100/180).
    CMessPunktArray array;
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j)
            append(array, 10.0 * i / 9, 10.0 * j / 9, 0.0);
    return estimateCellSize(array, 5);
}

double singleLocationEstimate()
{
    // Twenty copies of one point have no extent at all; the table expects 1.0.
    CMessPunktArray array;
    for (int i = 0; i < 20; ++i)
        append(array, 3.0, -2.0, 7.0);
    return estimateCellSize(array, 5);
}

double fewPointsEstimate(int divisor)
{
    CMessPunktArray array;
    // Three points, fewer than the divisor 5; the expected 13/42 uses the largest separation, from
    // (3, 4, 0) to (0, 0, 12), which is sqrt(9 + 16 + 144) = 13.
    append(array, 0.0, 0.0, 0.0);
    append(array, 3.0, 4.0, 0.0);
    append(array, 0.0, 0.0, 12.0);
    return estimateCellSize(array, divisor);
}

// The cell size after the density correction of a grid of 1.0 with the given counts.
double corrected(int points, int cells)
{
    // Starting from 1.0 lets the result read directly as the correction factor.
    double h = 1.0;
    correctCellSize(points, cells, h);
    return h;
}

}  // namespace

TEST(TraceFrame, AnglesMovesAndCellSizes)
{
    struct Case {
        const char *name;
        std::function<double()> value;
        double expected;
    } cases[] = {
        // The turn about the pivot at the origin.
        {"clockwise candidate", [] { return rollFromOrigin(unitFrame(), 1, 0, 0); }, 7 * M_PI / 6},
        {"counter-clockwise candidate", [] { return rollFromOrigin(unitFrame(), -1, 0, 0); }, M_PI / 6},
        {"candidate at 2r", [] { return rollFromOrigin(unitFrame(), -std::sqrt(2.0), std::sqrt(2.0), 0); }, M_PI / 4},
        {"out of plane counts in plane", [] { return rollFromOrigin(unitFrame(), -1, 0, 5); }, M_PI / 6},
        {"beyond reach, counter-clockwise", [] { return rollFromOrigin(unitFrame(), -2.5, 0, 0); }, 2 * M_PI},
        {"beyond reach, clockwise", [] { return rollFromOrigin(unitFrame(), 2.5, 0, 0); }, 3 * M_PI},
        {"at the pivot, counter-clockwise", [] { return rollFromOrigin(unitFrame(), -0.0009, 0, 0); }, 2 * M_PI},
        {"at the pivot, clockwise", [] { return rollFromOrigin(unitFrame(), 0.0009, 0, 0); }, 3 * M_PI},
        // The pivot threshold is sqrt(r) / 1000 = 0.002 for r = 4, not r / 1000.
        {"just outside the pivot threshold",
         [] {
             const CTraceFrame frame(4.0, Vector(0.0, 0.0, 1.0), Vector(0.0, 4.0, 0.0));
             // 0.003 lies just past the 0.002 threshold, so an ordinary angle is expected rather
             // than the pivot case.
             return rollFromOrigin(frame, -0.003, 0, 0);
         },
         M_PI / 2 - std::acos(0.003 / 8)},
        {"turn angle ignores the sense",
         [] { return unitFrame().turnAngle(Vector(0.0, 1.0, 0.0), Vector(1.0, 0.0, 0.0)); }, M_PI / 2 - M_PI / 3},
        // Moving the disc.
        {"rotate a quarter turn", [] { return centreAfter([](CTraceFrame &f) { f.rotate(M_PI / 2, Vector(0.0, 0.0, 0.0)); }, -1, 0, 0); }, 0},
        {"rotate about another pivot", [] { return centreAfter([](CTraceFrame &f) { f.rotate(M_PI, Vector(0.0, 2.0, 0.0)); }, 0, 3, 0); }, 0},
        {"advance to a rim point", [] { return centreAfter([](CTraceFrame &f) { f.advance(Vector(1.0, 1.0, 0.0)); }, 0, 1, 0); }, 0},
        {"advance to a rim point above", [] { return centreAfter([](CTraceFrame &f) { f.advance(Vector(1.0, 1.0, 0.5)); }, 0, 1, 0.5); }, 0},
        {"advance to a far point", [] { return centreAfter([](CTraceFrame &f) { f.advance(Vector(3.0, 1.0, 0.0)); }, 2, 1, 0); }, 0},
        {"advance to a point inside", [] { return centreAfter([](CTraceFrame &f) { f.advance(Vector(0.0, 1.5, 0.0)); }, 0, 0.5, 0); }, 0},
        {"set axis normalises", [] { return centreAfter([](CTraceFrame &f) { f.setAxis(Vector(0.0, 0.0, 3.0)); f.rotate(M_PI, Vector(0.0, 0.0, 0.0)); }, 0, -1, 0); }, 0},
        {"signed distance of the centre", [] { return unitFrame().signedDistance(Vector(0.0, 1.0, 9.0)); }, -1},
        {"signed distance outside", [] { return unitFrame().signedDistance(Vector(3.0, 1.0, 0.0)); }, 2},
        // The cell size estimate.
        {"cube with a = 5", cubeEstimate, std::cbrt(1000.0 / 1800.0)},
        {"flat square", squareEstimate, std::cbrt(100.0 / 180.0)},
        {"single location", singleLocationEstimate, 1.0},
        {"fewer points than a", [] { return fewPointsEstimate(5); }, 13.0 / 42},
        {"divisor 0 counts as 1", [] { return fewPointsEstimate(0); }, fewPointsEstimate(1)},
        // The density correction of a grid of cell size 1.
        {"50 per cell stays", [] { return corrected(5000, 100); }, 1.0},
        {"10 per cell stays", [] { return corrected(1000, 100); }, 1.0},
        {"50.01 per cell halves", [] { return corrected(5001, 100); }, 0.5},
        {"9.99 per cell grows", [] { return corrected(999, 100); }, 1.5},
        {"no occupied cell counts as one", [] { return corrected(30, 0); }, 1.0},
    };
    // Cases run in table order; on failure the case name goes into the message. Density cases: 50
    // and 10 points per cell keep the size, more than 50 halves it, fewer than 10 multiplies it by
    // 1.5, and zero cells count as one, so 30 points give 30 per cell.
    for (const Case &c : cases)
        EXPECT_NEAR(c.value(), c.expected, 1e-9) << c.name;
}

TEST(TraceFrame, CandidateChoiceSkipsTheLastTwoTraced)
{
    CMessPunktArray array;
    append(array, 0, 0, 0);     // 0: the current point
    append(array, -1, 0, 0);    // 1: pi / 6
    append(array, 1, 0, 0);     // 2: 7 pi / 6
    append(array, -0.5, 0, 0);  // 3: pi/2 - acos(1/4), the smallest turn
    append(array, 9, 0, 0);     // 4: out of reach, 3 pi
    const CTraceFrame frame = unitFrame();
    const Vector &current = array.items[0].Point;
    // The pool order differs from the array order, so the answer is a position in the pool: point
    // 3 sits at position 4.
    const std::vector<int> all = {0, 4, 2, 1, 3};

    struct Case {
        const char *name;
        std::vector<int> pool;
        std::vector<int> traced;
        int position;  // in the pool; -1 none
        double angle;
    } cases[] = {
        {"nothing traced", all, {}, 4, M_PI / 2 - std::acos(0.25)},
        {"the smallest is the last traced", all, {0, 3}, 3, M_PI / 6},
        {"the smallest two are the last two", all, {3, 1}, 2, 7 * M_PI / 6},
        {"earlier traced points stay candidates", all, {3, 1, 2, 0}, 4, M_PI / 2 - std::acos(0.25)},
        {"unreachable still chosen", {0, 4}, {0}, 1, 3 * M_PI},
        {"every entry skipped", {1, 2, 1}, {1, 2}, -1, -7.0},
    };
    // Only the last two traced indices are skipped: with traced {3, 1, 2, 0} only 2 and 0 drop
    // out, so point 3 is chosen again. A pool in which every entry is skipped, duplicates
    // included, gives -1 and leaves the angle alone.
    for (const Case &c : cases) {
        // A new pool for each case, filled with exactly the listed indices in their order.
        CMessPunktSubset pool(array);
        for (int i : c.pool)
            pool.append(i);
        IntArray traced;
        for (int t : c.traced)
            traced.append(t);
        double angle = -7.0;  // untouched when nothing is chosen
        EXPECT_EQ(chooseRollCandidate(frame, current, pool, traced, angle), c.position) << c.name;
        EXPECT_NEAR(angle, c.angle, 1e-12) << c.name;
    }
}

TEST(TraceFrame, GridBuildersApplyTheDensityCorrectionOnce)
{
    // 1000 points in a cube: the estimate gives under one point per cell, so the size grows by
    // 1.5 once, however few points the rebuilt grid holds per cell.
    CMessPunktArray sparse;
    fillCube(sparse, 10, 10.0);
    const double estimate = estimateCellSize(sparse, 5);
    double h = 0.0;
    std::unique_ptr<CVoxelGrid> voxels(buildTraceVoxelGrid(sparse, 5, h));
    EXPECT_NEAR(h, 1.5 * estimate, 1e-12);
    // The voxel grid's cell may be smaller than h, but not larger.
    EXPECT_LE(voxels->cellSize[0], h);
    CMessPunktSubset all(sparse);
    all.selectAll();
    h = 0.0;
    std::unique_ptr<CPointHashGrid> hashed(buildTraceHashGrid(all, 5, h));
    ASSERT_TRUE(hashed);
    EXPECT_NEAR(h, 1.5 * estimate, 1e-12);
    // Zero tolerance: the hash grid must use exactly the corrected size.
    EXPECT_NEAR(hashed->cellSize, h, 0.0);

    // Two thousand points on a few locations and two far corners: crowded cells halve the size.
    CMessPunktArray crowded;
    // All 2000 points share three x positions 0.01 apart, crowding them into very few cells.
    for (int i = 0; i < 2000; ++i)
        append(crowded, 5.0 + 0.01 * (i % 3), 5.0, 5.0);
    // The two far corners stretch the extent of the cloud to the whole cube [0, 10]^3.
    append(crowded, 0, 0, 0);
    append(crowded, 10, 10, 10);
    const double crowdedEstimate = estimateCellSize(crowded, 5);
    std::unique_ptr<CVoxelGrid> dense(buildTraceVoxelGrid(crowded, 5, h));
    // Crowded cells halve the estimate, and only once.
    EXPECT_NEAR(h, crowdedEstimate / 2, 1e-12);
    CMessPunktSubset crowdedAll(crowded);
    crowdedAll.selectAll();
    std::unique_ptr<CPointHashGrid> denseHash(buildTraceHashGrid(crowdedAll, 5, h));
    ASSERT_TRUE(denseHash);
    EXPECT_NEAR(h, crowdedEstimate / 2, 1e-12);
}
