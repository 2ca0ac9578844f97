#pragma once
// The face records: a trimmed face as text and inside binary archives, with the NURBS surfaces
// and curves of the face embedded as complete NURBS records.
//
// Text record, one item per line:
//
//   Face=
//   SenseData=forward            ("reverse" for a reversed face)
//   MeshType=<int>
//   MeshDistance=<real>
//   MeshArcTol=<real>
//   <record of the base surface>
//   <number of loops, the outer loop first>
//   per loop: <number of curves>, then per curve the record of its uv curve and the record of
//             its edge curve (a degree-1 curve with both control points at the origin when the
//             curve has no edge curve)
//   ListOfCONS <number of free curves>
//   per free curve: the record of its uv curve
//
// Archive record of a face list (integers 4 bytes, reals 8 bytes, surfaces and curves as one
// archive string each holding their record): the face count, then per face the sense (1
// reversed), the mesh type, the mesh distance, the mesh arc tolerance, the base surface, the loop
// count, per loop the curve count and per curve its uv curve and edge curve (the dummy curve as
// above, announced by "attention: saving a dummy-3d-curve"), then the free-curve count and their
// uv curves.  A reader of format version 3 or lower expects no sense and mesh items, one of 4 or
// lower no free curves.

#include <iosfwd>

#include "platform/archive.h"

class CFace;
class CParCurve;
class CTopology;

// Writes the face record.  False, after the five header lines and before any geometry, when the
// base surface, a uv curve, an edge curve or a free curve's uv curve is no NURBS (the record
// could not be read back).
bool writeFaceText(const CFace &face, std::ostream &out);
// writeFaceText; " face write failed. " on the standard output when it answers false.
std::ostream &writeFace(std::ostream &out, const CFace &face);
// writeFace of every face, each followed by a line end.
std::ostream &writeFaceList(std::ostream &out, const CTopology &topology);

// Reads one face record into the face: the sense is toggled by a "reverse" record, the mesh
// values set, the base surface replaced, every loop read whole set as outer loop or hole, the
// free curves appended.  Curve pairs whose uv curve has unhealthy knots are skipped, edge curves
// with unhealthy knots or shorter than 1e-8 dropped (the edge keeps no curve).  False on a stream
// that fails or a negative count; what was read whole stays in the face.  A base surface that
// cannot carry a face (baseSurfaceFault: a curve, or control points too large) is refused with
// "face read: the base surface " and the fault, the face left as it was.  A missing face line
// prints "must have FACE= here!" and reading goes on.
bool readFaceText(CFace &face, std::istream &in);
// readFaceText; "face read failed" on the standard output when it answers false.
std::istream &readFace(std::istream &in, CFace &face);

// For every sample parameter t of the curve, a line naming t when the side vector points along
// n x T (n the surface normal, turned for a reversed face; T the tangent).  True.
bool checkFaceNormals(const CFace &face, CParCurve &curve);

// The archive record of the face list.
Platform::CArchive &writeTopologyToArchive(Platform::CArchive &archive, const CTopology &topology);
// Reads a face-list record (by the topology's format version) and appends its faces.  A missing
// base surface, one that cannot carry a face (baseSurfaceFault), or a negative or unreadable
// count puts the archive in the failed state and drops
// the face being read (faces read before stay); a curve without uv curve is skipped with a line;
// a face record without loops appends no face.
Platform::CArchive &readTopologyFromArchive(Platform::CArchive &archive, CTopology &topology);
