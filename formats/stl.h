#pragma once
// STL files: the binary and ascii readers into any mesh, the raw facet reader, the sampled
// writer, and the byte-order utility shared with the .pol readers. The binary writer itself is
// Mesh::CBaseMesh::writeBinaryStl (defined in mesh/base_mesh_stl.cpp).
//
// Readers append to the mesh they are given through its virtual interface and finish it:
// stitchVertices (1e-8), buildPolygonEdges, computeBoundingBox, modified flag set. No reader reads
// beyond the end of its file.

#include <cstdint>
#include <cstring>

#include "mesh/base_mesh.h"

// Up to 16 bytes of a value, returned by value.
struct CByteImage {
    unsigned char bytes[16];
};

// The size bytes at value in reversed order for a size of 2, 4, 8 or 16; all zero for any other
// size (or a null value).
CByteImage byteSwapped(const void *value, int size);

// A value of 2, 4, 8 or 16 bytes with its byte order reversed.
template <class T>
T byteSwappedValue(const T &value)
{
    static_assert(sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8 || sizeof(T) == 16,
                  "byteSwappedValue handles values of 2, 4, 8 or 16 bytes");
    const CByteImage image = byteSwapped(&value, int(sizeof(T)));
    T result;
    std::memcpy(&result, image.bytes, sizeof(T));
    return result;
}

// Sets the mesh's modified flag, then reads the file as binary STL when isBinaryStl says so, else
// as ascii STL; the answer of that reader.
bool readStl(Mesh::CBaseMesh *mesh, const char *path);

// True when the file's size is 84 + 50 N for the facet count N stored at byte 80, as stored or
// with its four bytes reversed (a big-endian file).
bool isBinaryStl(const char *path);

// Reads every facet as a triangle of three new vertices and finishes the mesh. A count that
// matches the file size only with its bytes reversed marks a big-endian file: count and floats are
// then byte-swapped. False, mesh untouched, when the file cannot be opened or holds no complete
// header and count; false, mesh finished with the facets read, when the file ends before the
// counted facets.
bool readBinaryStl(Mesh::CBaseMesh *mesh, const char *path);

// Reads the keywords "vertex" (three numbers) and "endfacet" in any letter case and finishes the
// mesh; false only when the file cannot be opened.
bool readAsciiStl(Mesh::CBaseMesh *mesh, const char *path);

// The raw facet records of a binary STL file (normal, three corners, attribute): their number, 0
// on any failure, when the count exceeds 100000000 or when the file is too short for the count.
// *facets receives an array new of the records (null for 0); the caller deletes it.
int readFlatBinaryStl(const char *path, CStlFacet **facets);

// Not enabled: false. perMille 1000: every facet. Otherwise every step-th facet, the step chosen
// so that about perMille per mille of getTriangleCount are written (a mesh without triangles
// writes an empty file). The answer of writeBinaryStl.
bool writeSampledStl(Mesh::CBaseMesh *mesh, const char *path, bool enabled, int perMille);
