#pragma once
// Bringing separately oriented groups of point normals into the orientation of one key
// group: wherever a key-group point and a point of another group share a cell of a uniform
// point grid, their closest pair decides whether the other group's normals keep or flip
// their direction, and the whole group joins the key group.

#include "containers/messpunkt.h"
#include "containers/set.h"

// Inserts the group of every point of the cell into the set (each once).
void collectGroups(CMessPunktSubset &cell, ZQ::Set<int> &groups);

// collectGroups, then whether the set holds the key.
bool groupsContain(int key, CMessPunktSubset &cell, ZQ::Set<int> &groups);

// Merges every group of the set other than the key into the key group, in ascending order:
// the closest pair (squared distance below 1e10) of a key point and a group point in the cell
// gives the sign of the product of their normals; every point of the whole array in that
// group joins the key group, its normal negated for a negative product; sign times the group
// goes into the result.  False when a group has no such pair in the cell.
bool mergeGroupsInto(int key, CMessPunktSubset &cell, ZQ::Set<int> &groups, ZQ::Set<int> &result);

// Sweeps the cells of a grid of cell size h (0 or less: the bounding-box diagonal / sqrt 3 /
// 45) in i, j, k order, pass after pass (at most min(2 groups, cells)), merging the groups of
// every cell that holds the key; a cell is done once it holds nothing but the key.  The
// result set is emptied and receives the key and the signed merged groups.  False when a
// merge fails.
bool orientGroupsByGrid(CMessPunktArray *points, int key, ZQ::Set<int> *result, double h);

// The same over the list of cells that hold two or more groups, one merge per pass (at most
// 2 groups + 1 passes), each time the first listed cell that holds the key.
bool orientGroupsByMixedCells(CMessPunktArray *points, int key, ZQ::Set<int> *result, double h);
