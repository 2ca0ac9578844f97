#pragma once
// Extending a surface (or curve) beyond one boundary by one knot span.

class NurbsSurf;
class Vector;

// A new surface (curve), oriented like the input and owned by the caller, that continues the
// input beyond the side (BoundaryPosition 1 to 4; 0 and above 4 mean the u end; a curve extends
// its start for uvSouth and uvWest, else its end) by one span whose parameter length is fraction
// times that of the last span there.  The join has parametric continuity of the order
// continuity clamped into [0, degree]; control points beyond those fixed by continuity step on
// along the last control leg.  pieceOnly answers only the new strip, one Bezier span on [0, 1]
// starting at the boundary row.  removeKnots (ignored with pieceOnly) takes out again the knots
// the construction made redundant: the copies inserted at the start of the last span and up to
// continuity - 1 (fullRemoval: continuity) copies at the old boundary.  The input is not
// changed.  Null when fraction <= 0, when the direction is cyclic, when the continuity system
// is singular ("Matrix is exactly Singular !"), when a weight comes out at 0 or below, and when
// the rows end with different control-point counts.
NurbsSurf *extendSurface(const NurbsSurf *surface, int continuity, double fraction, int side, bool pieceOnly,
                         bool removeKnots, bool fullRemoval);

// A cubic u direction continued at its u end by the last span's own polynomial piece over
// fraction times that span's parameter length.  endPoint, when given, becomes the last control
// point of every row with weight 1 (the Vector is resized to four components, the fourth 1).
// Afterwards up to 2 copies (removeAll: 3) of the knots at the start and at the end of the old
// last span are removed within 0.001; a shortfall is reported on standard output
// ("removed u0=..." for the first, "removed u1=..." for the second).  A plain copy for a cyclic
// u direction, a degree other than 3 or a fraction <= 0; null when the rows end with different
// control-point counts.
NurbsSurf *extendCubicEnd(const NurbsSurf *surface, double fraction, Vector *endPoint, bool removeAll);
