#pragma once
// Edits of one surface at its boundary or its knots, cross-boundary derivatives, and the refit of
// one control row.

class CCONS;
class NurbsSurf;
class Vector;

// At parameter t of the curve on a NurbsSurf: its uv point, and the first and second
// derivatives of the surface along the parameter-plane direction that maps best onto the unit
// side vector across the curve, scaled by w and w^2 (w at least 1e-5).  True.
bool crossBoundaryDerivatives(CCONS *curve, double t, Vector &uv, Vector &first, Vector &second, double w);

// The boundary of the side (1 v start, 2 v end, 3 u start, 4 u end) re-approximated within the
// tolerance and written back into the boundary row; the neighbouring row stays.  True; false,
// the surface unchanged, when the surface has no such side (one line) or the boundary cannot be
// re-approximated within the tolerance (reapproximateCurve's line).
bool reapproximateBoundary(NurbsSurf *surface, int side, double tolerance);

// Extends the surface by half a span beyond u end, u start, v start and v end in turn, with
// continuity up to the degree across each side, printing the knot vectors of the steps under six
// labels.  False, the surface unchanged, when an extension cannot be made.
bool extendSurfaceAllSides(NurbsSurf *surface);

// Removes every interior u knot of multiplicity equal to the degree, whatever the change of
// shape.  True when one was removed.
bool removeC0KnotsU(NurbsSurf *surface);

// Smooths row j0, control points i0 .. i1 (when j0 = j1), or else column i0, control points
// j0 .. j1 (when i0 = i1): a cubic least-squares curve through them (n + 1 control points,
// n = max((j1 - j0) / 6, 3)), each control point moved onto it at its own parameter.  False,
// nothing changed, when neither is named or the range leaves the control net.
bool refitControlRow(int i0, int i1, int j0, int j1, NurbsSurf *surface);
