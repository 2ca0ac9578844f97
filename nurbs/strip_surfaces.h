#pragma once
// Narrow ruled surfaces along curves on surfaces: a strip lying in the surface beside
// the curve, and (CCONS::consNormalRibbon, declared with the class) a ribbon standing
// along the surface normal.  Both convert the curve first (see nurbs/cons_to_nurbs.h
// and nurbs/curve_conversion.h): run them one at a time.

#include "containers/vector.h"

class CCONS;
class NurbsSurf;

// The unit vector tangent to the surface at the curve point of t, perpendicular to the
// curve, pointing to the left of the uv curve's direction.
Vector consInSurfaceNormal(CCONS *curve, double t);

// A two-row strip of width 0.1 on the right-hand side of the uv curve, in the surface's
// tangent plane: row 0 is the curve's conversion (toNurbsLengthChecked with lengthChecked,
// else consToNurbs), row 1 lies 0.1 beside each control point, the side kept consistent
// from one control point to the next.  A conversion that runs against the curve prints
// " !Gegenlauf!" and still gives its strip.  Null when the conversion fails.
NurbsSurf *consStripSurface(CCONS *curve, int degree, double tol, bool lengthChecked);
