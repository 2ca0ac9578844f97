#pragma once
// Readers of .pol files and in-memory .pol images into the indexed triangle mesh: corners are
// welded (equal float coordinates make one vertex), every vertex accumulates the area-weighted
// normals of its facets. Single-contour triangles and quads are read; every other contour is
// counted and reported as "missed n multi-contour-polygons ".

#include <cstdint>
#include <istream>

#include "mesh/indexed_mesh.h"

// Reads both blocks of a file whose header (512 bytes, counts in machine order after
// readPolHeader's swap) is given; the mesh's vertex hash gets the cell size 2.5, so the mesh should
// be empty. The counts must agree with the block sizes, and nothing is read beyond the blocks: a
// block cut short keeps what was read before it. Polygons with a corner index outside 0 .. V - 1
// are skipped. True when the stream was good at the start and the counts agree.
bool readPolBody(std::istream &in, Mesh::CMesh<Mesh::CSTLVertex> *mesh, const unsigned char *header, bool swapped);

// readPolHeader then readPolBody on the file; false when it cannot be opened or its header fails.
bool readPolFile(Mesh::CMesh<Mesh::CSTLVertex> *mesh, const char *path);

// The same on the length bytes at data.
bool readPolImage(Mesh::CMesh<Mesh::CSTLVertex> *mesh, const unsigned char *data, std::int64_t length);
