#pragma once
// .pol files: a 512-byte header, a block of float vertices and a block of polygon definitions
// (contour count, then per contour a corner count and that many vertex indices), all numbers
// 32 bits. Written little-endian (mesh/pol_writer.h); read in either byte order. The reader into a
// CFlatMesh is CFlatMesh::readPol (defined in mesh/pol_reader.cpp).

#include <cstdint>
#include <iosfwd>

#include "mesh/pol_writer.h"

// The int32 at a header position, little-endian.
std::int32_t polHeaderInt(const unsigned char *header, int position);

// Reads 512 bytes into header and tests them against a file of size expectedSize: the three
// block sizes at 200, 208 and 216 must be non-negative and add up with the header to the size.
// When they do only after the six count fields 196 ... 216 are byte-swapped, the fields stay
// swapped and swapped is set. False when the stream is not good, the header cannot be read or
// the test fails in both byte orders.
bool readPolHeader(std::istream &in, unsigned char *header, bool &swapped, std::int64_t expectedSize);
