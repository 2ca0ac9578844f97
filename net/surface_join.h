#pragma once
// Joining two surfaces that meet along a whole side each into one surface, and the
// forced removal of the knot at their joint.
//
// Sides are BoundaryPosition values: 1 v = start, 2 v = end, 3 u = start, 4 u = end.
// The join turns its inputs so that the common side is the first surface's u = end
// side and the second's u = start side, both running the same way in v; it records
// the steps that undo those turns in a list of Etrafo values, in the order in which
// they are to be replayed: the first surface's steps, then etSecondSurface, then
// the second surface's.

#include "containers/list.h"
#include "numerics/conjugate_gradient.h"
#include "containers/vector.h"

class NurbsSurf;

enum Etrafo { etSwapUV = 0, etReverseU = 1, etReverseV = 2, etSecondSurface = 3 };

// Joins first (along firstSide) and second (along secondSide) into a new surface owned
// by the caller: first's control net followed by second's, their shared column once,
// the u knot vector that of their v = start boundary curves joined end to end, the v
// knot vector first's.  Both inputs are changed in place (turned, raised to common
// degrees, v knots merged) and stay so, also when the join fails.  joint (when not
// null) receives the u parameter of the joint, ratio (when not null) |Su| of first
// over |Su| of second at the joint's start.  With remove set, up to count copies of the
// joint knot are removed within the tolerance 1000 ("forceRemove: failed to remove the
// knot ..." when fewer went out).  Null when the degrees or v counts still differ after
// the unification, or the boundary curves cannot be joined.
NurbsSurf *forceRemoveKnot(NurbsSurf *first, int firstSide, NurbsSurf *second, int secondSide,
                           ZQ::List<Etrafo> &steps, bool remove, double *joint, double *ratio, int count);

// Replays recorded undo steps on the pair (piece, source): swap of u and v, reversal
// of u or of v, applied to both (either may be null).
void applyEtrafo(Etrafo step, NurbsSurf *piece, NurbsSurf *source);

// Whether the joint knot may be removed: the speed ratio strictly inside (2/3, 1.5),
// the mean tangent angle at most 20 degrees, and no constrained boundary.
bool jointKnotRemovable(double ratio, double angleDegrees, bool constrained);

// Makes two surfaces that meet along whole sides (sideA of A, sideB of B) smoother
// across their seam: they are merged into one surface, up to `removals` copies of the
// joint knot are removed when that is allowed (jointKnotRemovable), the merged
// surface's joint line is pulled back onto A's old boundary, and the result is cut at
// the joint again.  When removals were asked for but the knot may not be removed, the
// two halves are matched to tangent continuity along the joint instead (tolerances 0.001
// and 0.001 degrees).  On true A and B hold the two halves, each in its own orientation
// and parameter domains.  The merge works on copies, so on false (the merge failed) A
// and B are left as they were.
bool forceRemove(NurbsSurf *A, NurbsSurf *B, int sideA, int sideB, int removals);

// Pulls the iso-parametric line u = joint of a merged surface onto a curve (running
// with the surface's v): the unknowns are the cartesian control points of the rows
// that a removal of the joint knot changed, the objective is half the sum of squared
// distances at the curve's basis maxima, minimised by conjugate gradients with
// finite-difference gradients until it reaches 0.5 m 1e-6 (m samples) or as many
// iterations as unknowns.
class CRelocateIsoParametricLine : public CConjugateGradient {
public:
    Vector unknowns;     // 3 per control point: entry 3 j + 3 nv (i - firstRow) + k
    Vector point;        // scratch: a surface point
    Vector curvePoint;   // scratch: a point of the curve
    Vector samples;      // curve parameters compared
    NurbsSurf *surface;  // the merged surface, written by every evaluation; not owned
    NurbsSurf *curve;    // not owned
    double joint;
    double value;        // the last objective sum (-1 before the minimisation)
    int firstRow;
    int endRow;
    int rowCount;
    int span;
    int multiplicity;

    CRelocateIsoParametricLine(NurbsSurf *surface, NurbsSurf *curve, double joint);
    ~CRelocateIsoParametricLine() override;

    void onIteration(Vector &x, Vector &d) override;
    double evaluate(int mode, Vector &g, Vector &x, double h, Vector &d) override;

    // The stop value 0.5 m 0.001^2.
    double stopValue() const;
    // Runs the minimisation from the current control points and leaves the final point
    // in the surface's rows; answers the final objective.
    double run();

private:
    // Writes t into the affected rows of the surface as cartesian points.
    void writeRows(const Vector &t);
};

// A new surface without count copies of the u knot uValue, made by re-interpolating
// iso-curves at the Greville parameters of the thinned knot vector (moved onto nearby
// breakpoints first); prints "greville=" with the parameters and "uVal=" uValue
// " parameters=" with the relocated ones.  Null when the interpolation fails.
NurbsSurf *mergedKnotGreville(NurbsSurf *surface, double uValue, int count);
