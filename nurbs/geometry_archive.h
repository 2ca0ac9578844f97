#pragma once
// Geometry inside binary archives: an object's text record is written into a text
// buffer and the whole text stored as one archive string; reading turns the string
// back into a text stream and reads a NURBS surface (or curve) from it.

#include "platform/archive.h"

class CParametricGeometry;
class NurbsSurf;

// Stores the object's text (its writeText) as one archive string, however long it is.
Platform::CArchive &writeGeometryToArchive(Platform::CArchive &archive, CParametricGeometry *geometry);

// Stores the surface's record (header and body, its write) as one archive string.  A
// text that needs more than the surface's storeSize (its terminating zero counted)
// prints "trying with 3 times the store size." and a line with the control-point
// counts and the size; one that needs more than three times storeSize also prints
// "exception handling failed, data may be corrupt".  The whole text is stored in every
// case.
Platform::CArchive &writeNurbsToArchive(Platform::CArchive &archive, NurbsSurf *surface);

// Reads one archive string and a NURBS surface from it; the caller owns the result.
// An archive that cannot deliver the string prints "local exception found." and
// "cause=" with the archive's error text, and answers null.  A surface that is not
// valid (status 1, both knot vectors present and healthy, a control net) prints
// "skipping an invalid NURBS!", is destroyed, and null is answered.
NurbsSurf *readNurbsFromArchive(Platform::CArchive &archive);

// As readNurbsFromArchive, without messages: null for an archive that fails and for an
// invalid surface.
CParametricGeometry *readGeometryFromArchive(Platform::CArchive &archive);
