#pragma once
// Cell analyses of the cell grid: the patch of a plane inside a grid cell, and the comparison
// of the two sides of a cell's fitted plane, which finds cells where the points form two
// sheets of which one covers only part of the other.
//
// Both draw into the current OpenGL context in immediate mode and leave the state they set:
// polygon mode lines (CCellGrid::compareCellSides), depth test off and point size 2.
//
// The two sides are named by their colours: green the points below the plane (negative signed
// distance), blue those on or above it.  A reported cell gets a small NURBS surface fitted to
// all its points, appended as a text record to "partial.out" in the debug folder
// (VELMORA_DEBUG_DIR; dropped when unset).

#include "containers/messpunkt.h"
#include "containers/vector.h"
#include "numerics/interval.h"

// Draws the polygon where the plane cuts the box corner .. corner + cellSize, its crossing
// points and, with needles, one line per point of the block to its mirror across the plane
// scaled by 20 (blue on or above the plane, green below).  Fewer than three crossings write
// "iPoints=<n> ?" and draw nothing.
void drawPlaneInCell(const CPlane &plane, const Vector &corner, const Vector &cellSize, const CPointBlock &block,
                     bool needles);

// Compares the footprints of the block's two sides in the plane; answers 1 when the cell is
// reported (one side's footprint lies almost wholly inside the other's while the reverse is
// mostly not so), else 0.  Writes the side counts ("total=", "\tGreenInBlue=") when both sides
// hold at least three points.
int comparePlaneSides(const CPlane &plane, const CPointBlock &block, const Vector &cellSize);
