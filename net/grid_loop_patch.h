#pragma once
// Four-sided patches of a face whose sides are poly-lines through grid points.
//
// The side curves come in any order and direction.  They are chained head to tail into a
// closed loop, thinned to the grid points that carry direction information, turned into two
// pairs of compatible curves (sides 0 and 2, sides 1 and 3), optionally fitted to the cubic
// curves of the network edges, and filled by the four-sided patch construction.  The side
// curves are changed in place (reversed, thinned); every patch answered is new and the
// caller's.

#include "containers/array.h"
#include "containers/list.h"
#include "containers/set.h"

class CParametricGeometry;
class NurbsSurf;
namespace Tamsid {
class CGridPoint;
}

typedef ZQ::List<ZQ::List<Tamsid::CGridPoint *>> GridSideLists;

// The patch of a face from its four side curves (degree-1 curves through the grid points of
// pointLists[i], same order and direction as curve i).  degreeBound clamps the patch's
// degrees; targets, when given, holds one curve per side (in the order of the side curves)
// that the compatible side curves are fitted to.  Null when the sides do not close within
// half the shortest control-polygon length ("order Curve Loops failed" on the standard
// output), when they are not four, or when a compatible pair or the patch cannot be made.
NurbsSurf *surfaceFromGridLoop(ZQ::Array<CParametricGeometry *> &sideCurves, const GridSideLists &pointLists,
                               int degreeBound, ZQ::Array<CParametricGeometry *> *targets);

// The patch of a loop whose opposite sides first take the richer of their two knot vectors:
// the side with fewer control points is rebuilt on the other's knots within 0.01, taking the
// place of the old curve (deleted) in the caller's array.  Null as surfaceFromGridLoop.
NurbsSurf *surfaceFromMatchedLoop(ZQ::Array<CParametricGeometry *> &sideCurves);

// Two new curves a and b over [0, 1] with one uniform clamped knot vector of degree
// min(bound, s) and s + 1 control points at the merged length fractions of the two curves'
// legs (fractions closer than 0.025, or 0.0005 when one curve has more than five times as
// many control points, to their predecessor are dropped).  Open degree-1 inputs are
// re-knotted by chord length in place.  False (a and b null) for a null curve or one shorter
// than 1e-8.
bool makeCompatibleCurves(NurbsSurf *A, NurbsSurf *B, NurbsSurf *&a, NurbsSurf *&b, int bound);

// The plane through the grid point spanned by its direction (the first one set) and its normal
// cuts the loop's boundary polygon only ahead of the point along that direction.  False for a
// point without direction.
bool directionPointsIntoLoop(const Tamsid::CGridPoint *point, const GridSideLists &pointLists);

// The curve becomes the degree-1 curve over [0, 1] through its control points whose indices
// are not in drop; false, the curve unchanged, when fewer than two would remain.
bool keepControlPoints(NurbsSurf *curve, const ZQ::Set<int> &drop);

// Fits the curve to samples of the target with its end control points fixed and every other
// held in the plane normal to the curve's tangent at its Greville abscissa; answers the curve.
NurbsSurf *fitCurveToTarget(NurbsSurf *curve, CParametricGeometry *target);
