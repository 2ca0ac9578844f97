#pragma once
// The reader of range-grid files: scanned points organised in rows and columns (a range image),
// turned into a CFlatMesh of one quad, two triangles or one triangle per grid cell whose corners
// carry points.
//
// The file (little-endian): a 636-byte header (byte 3 the column order, 2 meaning as stored and
// anything else mirrored; bytes 4-5 the header length L, the records starting at max(L, 636);
// bytes 14-15 the row count, 16-17 the column count; bytes 128-175 the affine transform as 12
// floats, row-major 3 x 4), then 20-byte records (x, y, z as floats at 0, 4, 8; the row at 14
// and the column at 16, both 16 bits) up to the end of the file.

#include <cstdint>

class CFlatMesh;

// Grids of more points than this are refused.
constexpr std::uint64_t rangeGridPointLimit = std::uint64_t(1) << 26;

// The mesh of the file (owned by the caller): the points transformed into the model frame, a
// later record of a grid position replacing an earlier one, records outside the grid ignored,
// a truncated last record ending the reading. With quads a full cell is one quad, otherwise the
// two triangles on its diagonal from (r, c) to (r + 1, c + 1). Memory goes with the records the
// file holds, not with the grid size the header declares. Null, with one line on standard
// output, when the file cannot be opened, its header is short, the grid exceeds
// rangeGridPointLimit, it has a single row or column (no cell), the file holds no record for a
// grid of points, or the transform or a transformed point of the grid is not finite as a float
// (no partial mesh).
CFlatMesh *readRangeGridMesh(const char *path, bool quads);
