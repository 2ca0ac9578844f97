#pragma once
// Lofts: surfaces across ordered rows of curves.  loftByMidCurve collocates the curves'
// points at their Greville abscissae with u knots from a curve through the curves' mid
// points; loftSections makes the control polygons of compatible sections the columns of a
// net and reshapes its two boundary rows.  Interpolations and fits go through the
// process-wide sparse solver and the constrained Newton fit: one at a time.  New surfaces
// belong to the caller.

#include "containers/array.h"

class knots;
class NurbsSurf;

// The surface whose v runs along the curves (at least 2; their u knots are merged in place)
// and whose u knot vector is that of the mid-curve of the given degree through the curves'
// domain midpoints (closed: a closed loop of curves); it passes through every curve's points
// at the Greville abscissae of the common knot vector.  The surface is non-rational: a row
// holding a rational curve gives null after "loftByMidCurve: curve " t " is rational, the loft
// carries no weights", nothing merged.  Null after "merge all knots failed.",
// the mid-curve's messages (failed, or oscillatory: longer than twice the mid-point polygon)
// or a failed grid interpolation; the curves and the list then stay as they are (merged).
NurbsSurf *loftByMidCurve(ZQ::Array<NurbsSurf *> &curves, int degree, bool closed);

// The loft through compatible sections (each M + 1 control points on the same degree, end
// condition and knots, the knots up to a linear map of their range; section j becomes column j
// of the net with its weights, v across the sections on uniform knots of the given degree,
// cyclic when closed).  A closed loft has one column fewer than sections per degree: its caller
// repeats the first `degree` sections at the end of the list (as a cyclic control polygon repeats
// its first points), so that a closed loft of degree p through k sections takes k + p of them.
// Switches (non-zero on), in this order of precedence: controlPointLoft keeps the net (with
// fitBoundaries rows 0 and M are refitted to the sections' end points by the constrained Newton
// fit), tierBoundaries pulls rows 0 and M onto the sections' end points ("tier to Boundary 0
// failed." / "tier to Boundary nu failed." on the error stream), otherwise rows 0 and M are
// interpolated through them ("interpolation j=" b " failed"), with knotsFromBoundaries first
// averaging the v knots of the two boundary polygons (null when that fails).  tangentAtStart and
// tangentAtEnd then set rows 1 and M - 1 so that the first and the last legs equal the sections'.
// Every control point keeps its section's weight: moved points keep theirs, and rows 0
// and M, which are rational curves across the sections, pass through the end points with their
// weights.  Cyclic sections have no boundary rows: their net stays as copied whatever the
// switches.  Null with one line on the error stream for fewer sections than degree + 1
// (2 degree + 1 when closed), for sections of unequal control-point counts, for a section of
// another degree, end condition or knot vector than section 0, and for a closed loft whose last
// `degree` sections are not its first ones.
NurbsSurf *loftSections(ZQ::Array<NurbsSurf *> &sections, int degree, int closed, int controlPointLoft,
                        int tierBoundaries, int knotsFromBoundaries, int tangentAtStart, int tangentAtEnd,
                        int fitBoundaries);

// Pulls boundary row b (0 or M) of the surface onto control point b of the sections: the
// interpolant across the sections at the points' projected v parameters (rational with the
// row's weights) gives the new boundary points; a displacement D whose dot product with the
// inner leg exceeds 0.4 shifts the rows of the section rigidly (the far end stays), a smaller
// one is tapered out along the section.  Moved control points keep their weights.  False,
// nothing changed, when the collocation matrix cannot be factorised.
bool tierToBoundary(NurbsSurf *surface, ZQ::Array<NurbsSurf *> &sections, int b);

// One knot vector from two of equal n and degree: both rescaled to [0, 1] in place, then the
// mean of their inner knots (clamped, non-uniform).  Null for different n or degree.
knots *averageKnotVectors(knots *first, knots *second);

// The degree-1 curve on clamped uniform knots over [0, 1] whose control points are those of
// the interpolant on K through control point a of sections 0 .. n (collocated at K's basis
// maxima).  Null when the collocation matrix cannot be factorised.
NurbsSurf *interpolateSectionColumn(knots *K, ZQ::Array<NurbsSurf *> &sections, int a);

// Makes the surface boundary nearest to the curve (by the spread and mean of the curve's
// samples' surface parameters) interpolate the curve's points nearest to that boundary's
// points; the surface stays unchanged when the interpolation fails.
void fitNearestBoundaryToCurve(NurbsSurf *surface, NurbsSurf *curve);
