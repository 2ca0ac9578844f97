#pragma once
// NASTRAN bulk data in fixed columns: GRID cards (small field, and large field GRID* over two
// lines) become vertices, CTRIA3 and CQUAD4 elements triangles and quads.

#include <string>

#include "mesh/base_mesh.h"

// Copies the field of `width` characters starting at offset `start` (0-based) of the card into
// buffer (at least width + 1 characters), stopping at the end of the card; zero-terminated.
void copyField(const std::string &card, int start, int width, char *buffer);

// Reads the file in two passes (grid points, then elements), then builds the polygon edges and
// the bounding box and sets the modified flag; vertices are not stitched. Ids are decimal; a
// blank coordinate is 0.0; a card whose field cannot be converted, and an element that names an
// unknown grid id, are dropped with a message. False when the file cannot be opened.
bool readNastran(Mesh::CBaseMesh *mesh, const char *path);
