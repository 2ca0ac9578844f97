#pragma once
// The system's one two-dimensional constrained Delaunay triangulator and area mesher.
//
// Switches (parsed strictly; any other character is an error):
//   z        zero-based indices (always the case here; accepted for the callers' strings)
//   p        triangulate the planar straight-line graph: the segments are kept as edges and
//            bound the domain (the regions they enclose by nesting parity, less the regions
//            holding a hole point); without p the convex hull of the points is triangulated
//   a<area>  refine until no domain triangle is larger than area (area > 0)
//   S<count> add at most count points while refining (without S an internal cap applies)
//
// Output: the input points first, in input order (a point repeated in the input keeps the
// index of its first occurrence in every triangle and segment), then the added points sorted
// by (x, y).  Triangles are the domain's only, counter-clockwise; segments are the constrained
// pieces of the triangulation.  The function is re-entrant and never throws: every failure
// prints one line on stderr and answers -1; success answers 0.

#include <vector>

struct TriangulatorIn {
  std::vector<double> points;    // x, y per point
  std::vector<int> segments;     // two point indices per segment
  std::vector<double> holes;     // x, y of one point inside every hole
};

struct TriangulatorOut {
  std::vector<double> points;    // x, y per output point
  std::vector<int> inputIndex;   // per output point: the input point it is, -1 when added
  std::vector<int> triangles;    // three point indices per triangle
  std::vector<int> segments;     // two point indices per constrained edge
  int numberOfPoints() const { return static_cast<int>(inputIndex.size()); }
  int numberOfTriangles() const { return static_cast<int>(triangles.size() / 3); }
  int numberOfSegments() const { return static_cast<int>(segments.size() / 2); }
};

// Failures a test can make the triangulation stage raise, to check that they come back as -1.
enum class TriangulatorFault { None, KernelFailure, StdException, UnknownException };

// Clears out, then triangulates in as the switches say.  0 on success, -1 on failure (out
// empty then).
int triangulate(const char *switches, const TriangulatorIn &in, TriangulatorOut &out,
                TriangulatorFault fault = TriangulatorFault::None);
