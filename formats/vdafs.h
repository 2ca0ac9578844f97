#pragma once
// VDAFS point sets: a header block, one PSET entity of all points and the end record, in
// 80-column card images (statement text in columns 1-72, an eight-digit sequence number
// starting at 10 and growing by 10 in columns 73-80).  Coordinates are printed with 15
// significant digits right-aligned in 20 columns.

#include "containers/messpunkt.h"
#include "containers/vector.h"

// Writes the points of the subset (the first three components of each Point), in subset
// order.  False, after "failed to write on f=<path>" on the error stream, when the file
// cannot be created; false also when a write fails.
bool writeVdafsPoints(const CMessPunktSubset &points, const char *path);
// writeVdafsPoints of all points of the array, in array order.
bool writeVdafsArray(CMessPunktArray &points, const char *path);
// writeVdafsArray of records whose Point is each Vector.
bool writeVdafsVectors(const Vector *points, int count, const char *path);

// Pads the statement in `text` (a buffer of at least 82 characters) with blanks to column 72
// and numbers it in columns 73-80; seq grows by 10.
void writeVdaLine(char *text, int &seq);
