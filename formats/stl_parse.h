#pragma once
// The two STL parsers behind every STL reader: they read the bytes of a binary file or the
// tokens of an ascii file and hand the corners of each facet to a sink, which decides what a
// corner and a facet become (vertices and polygons of a flat mesh, welded vertices and triangles
// of the indexed mesh). So every reader reads exactly the same facets, with the same messages.
//
// Binary files: the count that matches the file size (as stored, or byte-reversed for a
// big-endian file, whose floats are then reversed too) is used; a file shorter than its count is
// read up to its last complete facet. Ascii files: the keywords "vertex" (three numbers, a
// missing number read as 0) and "endfacet" in any letter case; other words and numbers are
// passed over, other characters skip their line.

#include <cstdint>

#include "containers/vertex.h"

class CStlFacetSink {
public:
    virtual ~CStlFacetSink() {}
    // Binary files only, before the first facet: the facet count the parser goes by, and how many
    // facets the file's size can hold (at most count).
    virtual void begin(std::uint32_t count, std::uint32_t available)
    {
        (void)count;
        (void)available;
    }
    // Corner k (0, 1 or 2) of the facet being read.
    virtual void corner(int k, const CVertex<float, 3> &position) = 0;
    // The corners 0, 1 and 2 given since the last facet make a facet.
    virtual void facet() = 0;
};

enum StlParseResult {
    stlNotRead,     // the file cannot be opened, or it ends before its facet count
    stlIncomplete,  // the file ends before the counted facets ("binary STL file ends after ...")
    stlComplete
};

StlParseResult parseBinaryStl(const char *path, CStlFacetSink &sink);

// False when the file cannot be opened. A fourth "vertex" in a facet is dropped ("not a
// triangle !"); "endfacet" with fewer than three corners drops them ("endfacet on incomplete
// facet ! ").
bool parseAsciiStl(const char *path, CStlFacetSink &sink);
