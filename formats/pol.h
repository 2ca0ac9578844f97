#pragma once
// .pol files: a 512-byte header, a block of float vertices and a block of polygon definitions
// (contour count, then per contour a corner count and that many vertex indices), all numbers
// 32 bits. Written little-endian; read in either byte order. The reader into a CFlatMesh is
// CFlatMesh::readPol (defined in formats/pol.cpp).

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

// The int32 at a header position, little-endian.
std::int32_t polHeaderInt(const unsigned char *header, int position);

// Reads 512 bytes into header and tests them against a file of size expectedSize: the three
// block sizes at 200, 208 and 216 must be non-negative and add up with the header to the size.
// When they do only after the six count fields 196 ... 216 are byte-swapped, the fields stay
// swapped and swapped is set. False when the stream is not good, the header cannot be read or
// the test fails in both byte orders.
bool readPolHeader(std::istream &in, unsigned char *header, bool &swapped, std::int64_t expectedSize);

// Writes header, vertices (getVertexCount, getVertex) and one single-contour polygon per facet
// (getCornerCount, getCornerIndex); true when the stream is still good.
bool writePol(Mesh::CBaseMesh *mesh, std::ostream &out);

// writePol into a new file (truncated); true when everything was written.
bool writePolFile(Mesh::CBaseMesh *mesh, const char *path);
