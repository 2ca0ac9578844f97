#pragma once
// The writer of .pol files: a 512-byte header, a block of float vertices and a block of polygon
// definitions (contour count, then per contour a corner count and that many vertex indices), all
// numbers 32 bits, little-endian.  CFlatMesh::writePol is defined here; the reader is
// mesh/pol_reader.h.

#include <cstdint>
#include <iosfwd>

#include "mesh/base_mesh.h"

// Header field positions.
enum PolHeaderField {
    polFormatText = 0,
    polOriginText = 64,
    polVertexCount = 196,
    polVertexBytes = 200,
    polPolygonCount = 204,
    polPolygonBytes = 208,
    polUnused = 212,
    polThirdBytes = 216
};
const int polHeaderSize = 512;

// Writes header, vertices (getVertexCount, getVertex) and one single-contour polygon per facet
// (getCornerCount, getCornerIndex); true when the stream is still good.
bool writePol(Mesh::CBaseMesh *mesh, std::ostream &out);

// writePol into a new file (truncated); true when everything was written.
bool writePolFile(Mesh::CBaseMesh *mesh, const char *path);
