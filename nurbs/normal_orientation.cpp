/*
 * Brings the normals of separately oriented point groups into the orientation of one key group by
 * sweeping a uniform hash grid over the points. A Sweep builds the grid, counts the distinct
 * groups and empties the result set so that it holds only the key. orientGroupsByGrid and
 * orientGroupsByMixedCells then visit cells, and for each cell that holds key points they merge
 * through Sweep::settle into mergeGroupsInto. A merge relabels every point of the group across the
 * whole array, so later cells see that group as key. Settled cells are emptied, which is how both
 * sweeps recognise finished cells and know when to stop.
 */
#include "nurbs/normal_orientation.h"

#include <algorithm>
#include <cmath>

#include "containers/grid.h"
#include "containers/point_set_geometry.h"

namespace {

// Only the first three components count, so both points need at least three coordinates.
double squaredDistance(const MessPunkt &a, const MessPunkt &b) {
    double d = 0.0;
    for (int c = 0; c < 3; ++c)
        d += (a.Point[c] - b.Point[c]) * (a.Point[c] - b.Point[c]);
    return d;
}

// The state of one sweep: the grid, the number of groups still present, the points in
// cells not yet done, and the pass limit.
struct Sweep {
    CPointHashGrid grid;
    int groups;
    int remaining;
    int passLimit;
    // The group number that every merged group is relabelled to.
    int key;
    // Not owned. The constructor empties it and inserts the key, then mergeGroupsInto adds each
    // merged group with its sign.
    ZQ::Set<int> *result;

    Sweep(CMessPunktArray &points, int keyGroup, ZQ::Set<int> *resultSet, double h)
        : grid(points, h > 0.0 ? h : defaultCellSize(points)), groups(0), remaining(points.count), passLimit(0),
          key(keyGroup), result(resultSet) {
        // The result starts from the key alone, so each call reports only its own merges.
        result->clear(true, false);
        result->insert(key);
        ZQ::Set<int> all;
        for (int i = 0; i < points.count; ++i)
            all.insert(points.items[i].group);
        // Counted over the distinct groups of the whole array, key included; settle lowers it as
        // groups merge.
        groups = all.count;
        // Example: 4 groups give a limit of 8 passes.
        passLimit = 2 * groups;
    }

    static double defaultCellSize(CMessPunktArray &points) {
        Vector *box = pointArrayBoundingBox(points);
        // The diagonal divided by sqrt 3 is the edge of a cube with that diagonal. A box with
        // diagonal 90 sqrt 3 (a 90 cube) therefore gets cells of size 2, or 45 cells per edge.
        const double h = norm(vectorDifference(box[1], box[0])) / std::sqrt(3.0) / 45.0;
        delete[] box;
        return h;
    }

    // Zero when the grid was not built, so both sweeps visit no cells.
    int cellCount() const { return grid.grid ? grid.grid->size(0) * grid.grid->size(1) * grid.grid->size(2) : 0; }

    // Cell number c in i, j, k order (k fastest), or null.
    CMessPunktSubset *cell(int c) const {
        const int ny = grid.grid->size(1), nz = grid.grid->size(2);
        // Example: ny = 4, nz = 5 and c = 27 give i = 27 / 20 = 1, j = (27 / 5) % 4 = 1 and k = 27
        // % 5 = 2.
        return grid.cell(c / (ny * nz), (c / nz) % ny, c % nz);
    }

    // Merges the cell's groups (held in S) into the key and marks the cell done.
    bool settle(CMessPunktSubset *c, ZQ::Set<int> &S) {
        // A cell holding only the key has nothing to merge but is still marked done.
        if (S.count >= 2) {
            if (!mergeGroupsInto(key, *c, S, *result))
                return false;
            // S holds the key and S.count - 1 other groups, which all become the key. For S =
            // {key, 3, 7}, groups drops by 2.
            groups += 1 - S.count;
        }
        remaining -= c->size();
        // An emptied cell has size 0, so later passes skip it.
        c->indices.count = 0;
        return true;
    }
};

}  // namespace

void collectGroups(CMessPunktSubset &cell, ZQ::Set<int> &groups) {
    for (int i = 0; i < cell.size(); ++i)
        groups.insert(cell[i].group);
}

bool groupsContain(int key, CMessPunktSubset &cell, ZQ::Set<int> &groups) {
    collectGroups(cell, groups);
    int pos = 0;
    // The groups found in the cell stay in the set for the caller even when the key is absent.
    return groups.count > 0 && groups.find(key, pos, nullptr);
}

bool mergeGroupsInto(int key, CMessPunktSubset &cell, ZQ::Set<int> &groups, ZQ::Set<int> &result) {
    for (int k = 0; k < groups.count; ++k) {
        // The set's items are stored by pointer.
        const int g = *groups.items[k];
        if (g == key)
            continue;
        // Pairs at a squared distance of 1e10 or more never qualify.
        double best = 1e10;
        int bp = -1, bq = -1;
        // Points relabelled by an earlier group of this loop already count as key points here, so
        // a later group may be decided by one of them.
        for (int a = 0; a < cell.size(); ++a) {
            if (cell[a].group != key)
                continue;
            for (int b = 0; b < cell.size(); ++b) {
                if (cell[b].group != g)
                    continue;
                const double d = squaredDistance(cell[a], cell[b]);
                if (d < best) {
                    best = d;
                    bp = a;
                    bq = b;
                }
            }
        }
        // No key point, no point of g in the cell, or all pairs too far: the merge fails and later
        // groups of the set stay unmerged.
        if (bp < 0)
            return false;
        const Vector &np = cell[bp].Normal, &nq = cell[bq].Normal;
        double s = 0.0;
        // Only the components both normals have enter the dot product.
        for (int c = 0; c < np.n && c < nq.n; ++c)
            s += np[c] * nq[c];
        // A zero product counts as agreement, so the group keeps its normals.
        const int sign = s < 0.0 ? -1 : 1;
        // Example: group 5 flipped goes in as -5, kept as 5.
        result.insert(sign * g);
        // The whole base array is relabelled, not just the cell, so points of g in cells not yet
        // visited become key points too.
        CMessPunktArray &all = *cell.base;
        for (int i = 0; i < all.count; ++i) {
            MessPunkt &p = all.items[i];
            if (p.group != g)
                continue;
            p.group = key;
            if (sign < 0)
                p.Normal = negatedVector(p.Normal);
        }
    }
    return true;
}

bool orientGroupsByGrid(CMessPunktArray *points, int key, ZQ::Set<int> *result, double h) {
    Sweep sweep(*points, key, result, h);
    const int cells = sweep.cellCount();
    // Each pass can spread the key to new cells, so several passes are needed; the count never
    // exceeds the number of cells.
    const int passes = std::min(sweep.passLimit, cells);
    for (int pass = 0; pass < passes; ++pass) {
        // Stops early once everything has merged into one group or every cell is done.
        if (sweep.groups < 2 || sweep.remaining < 1)
            break;
        for (int c = 0; c < cells; ++c) {
            CMessPunktSubset *cell = sweep.cell(c);
            if (!cell || cell->size() == 0)
                continue;
            ZQ::Set<int> S;
            // A cell without the key is left for a later pass, after merges may have relabelled
            // some of its points.
            if (groupsContain(key, *cell, S) && !sweep.settle(cell, S))
                return false;
        }
    }
    return true;
}

bool orientGroupsByMixedCells(CMessPunktArray *points, int key, ZQ::Set<int> *result, double h) {
    Sweep sweep(*points, key, result, h);
    ZQ::Array<CMessPunktSubset *> mixed;
    // The list is built once, from the labels before any merge.
    for (int c = 0; c < sweep.cellCount(); ++c) {
        CMessPunktSubset *cell = sweep.cell(c);
        if (!cell || cell->size() == 0)
            continue;
        ZQ::Set<int> S;
        collectGroups(*cell, S);
        if (S.count >= 2)
            mixed.append(cell);
    }
    // passLimit + 1 passes at most, because the bound is inclusive.
    for (int pass = 0; pass <= sweep.passLimit && sweep.groups >= 2 && mixed.count > 0 && sweep.remaining >= 1;
         ++pass) {
        for (int m = 0; m < mixed.count; ++m) {
            ZQ::Set<int> S;
            if (!groupsContain(key, *mixed[m], S))
                continue;
            if (!sweep.settle(mixed[m], S))
                return false;
            // One merge per pass: the settled cell leaves the list and the next pass scans from
            // the front again.
            mixed.removeAt(m);
            break;
        }
    }
    return true;
}
