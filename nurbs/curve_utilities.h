#pragma once
// Small operations on curves and lists of curves: chord-length knots of a poly-line,
// knot removal over a list with a report, the split of the basis sum at a control point,
// growing a bounding box, and a sampled dump of curves.

#include "containers/array.h"

class CParametricGeometry;
class NurbsSurf;
class Vector;
class knots;

// An open (not CyclicEnd) degree-1 curve gets a u knot vector on [0, total] whose knots are
// the cumulative lengths of its control-polygon legs (0 0 l1 l1+l2 ... total total); the
// control points stay.  Other curves, and a polygon of length 0, are left unchanged.
void chordLengthKnots(NurbsSurf *curve);

// Tries to remove every interior u knot of every curve of the list (entries that are not
// NurbsSurf are passed over) up to its degree times within tol, and prints
// "removed Knot <index> <count> times" for every knot that went.
void removeKnotsOfCurves(ZQ::Array<CParametricGeometry *> &curves, double tol);

// low = sum of the non-zero basis functions at t that belong to control points 0 .. k,
// high = the sum of those of the control points after k.
void splitBasisSum(knots *kv, int k, double t, double *low, double *high);

// A box is an array of two 3-component Vectors (minimum, maximum).  A null *box becomes a new
// copy of `other` (owned by the caller, delete[]); otherwise *box grows to hold `other` too.
void extendBoundingBox(Vector **box, const Vector *other);

// Writes `samples` points of every curve (after chordLengthKnots, which re-knots the
// degree-1 curves in place) as data-point lines (writeMessPunkt, one a line) to the file at
// path (through the debug-file rule for "c:/tmp/" paths); sample j of a curve lies at
// t = j / (samples - 1) * end u.  Null curves are passed over.  False when the file cannot
// be written, and, with a message and nothing written, for fewer than 2 samples.
bool dumpCurvesToFile(NurbsSurf **curves, int count, const char *path, int samples);
