#pragma once
// Exchange forms of data points: the one-line text record, point files (text files of
// such lines) with their binary caches beside them, and the binary record of one point.
//
// Text record: "Point=[x,y,z]" and, where the Vector has components, " uv=", " Normal=",
// " ot=", " Tangent=", " SurfNormal=" with their Vectors (writeVector's form), then always
// " group=", " AbsErr=", " weight=" and " dist2=".  No line end.
//
// Caches: the point cache (the path's stem + ".point") holds x, y, z of every point as
// little-endian doubles (24 bytes a point), the parameter cache (stem + ".uv") u and v
// (16 bytes a point), both without header.  The stem is the path cut at its last ".".

#include <iosfwd>
#include <string>

#include "containers/messpunkt.h"

// Writes the text record of p (no line end); returns the stream.
std::ostream &writeMessPunkt(std::ostream &out, const MessPunkt &p);

// Reads one line of the stream (of any length) into p: Point, uv, Normal, SurfNormal, ot
// and Tangent are emptied, group becomes -1, weight and AbsErr 0, dist2 1e10, then the
// items of the line are read by their keys.  A key is matched on its leading characters
// ("P..." is Point, "N..." Normal, "dist..." dist2); an unknown key reads no value, so the
// item after it is lost as well; a value that does not read ends the line.  A Point that
// does not read, or one of one or two components ("point record: a point of <n> component(s)
// gives no point"), leaves the record as after an empty line.  Normal, Tangent and ot are
// made unit (emptied when not longer than 1e-8; lengths beyond the doubles' squares are
// taken as well); ot is Tangent x Normal when the line gives both but no ot.  boundaryCode becomes 9; auxVector and paramMode
// are kept.  Returns the stream.
std::istream &readMessPunkt(MessPunkt &p, std::istream &in);

// Appends every `every`-th point of a point file to points (every below 1 counts as 1):
// from the point cache and the parameter cache when the point cache exists (points 0,
// every, 2 every, ... counted from 0; uv (0, 0) unless the parameter cache gives it),
// otherwise from the text lines (the every-th, 2 every-th, ... line with a point; uv and
// auxVector made two-component).  False when no path is given, the file cannot be read,
// or a cache's size is no whole number of records: then one line names the file and
// the array keeps its former count.
bool readPointFile(CMessPunktArray &points, const char *path, int every);

// The point cache of all points (first three components of Point), then writeUvCache.
// The uv cache: (u, v) of every point whose uv has exactly two components, else (0, 0).
// The files are created or truncated; false when one cannot be written.
bool writePointCache(const CMessPunktArray &points, const char *path);
bool writeUvCache(const CMessPunktArray &points, const char *path);
// The same for the points of a subset, in subset order.
bool writeSubsetPointCache(const CMessPunktSubset &points, const char *path);
bool writeSubsetUvCache(const CMessPunktSubset &points, const char *path);

// Cuts the text at its last "." (searched over the whole path); unchanged without a dot.
void stripExtension(std::string &path);

// Binary record: Point, uv, Normal, SurfNormal, auxVector as binary Vectors, then AbsErr,
// weight and dist2 as little-endian doubles.  The reader fills exactly these fields.
std::ostream &writeMessPunktBinary(const MessPunkt &p, std::ostream &out);
std::istream &readMessPunktBinary(MessPunkt &p, std::istream &in);

// The first three components of point as three little-endian doubles (24 bytes); a
// missing component is written as 0.
std::ostream &writePointBytes(const Vector &point, std::ostream &out);
