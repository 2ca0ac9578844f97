#pragma once
// Curves turned into NURBS curves by interpolating their facet points and refining
// where the interpolant strays: curves on surfaces (every trimmed-face edge and every
// curve on a surface written to a file gets its 3D curve here) and plain curves.
//
// The refinement projects points onto the interpolant through the shared projection
// problems and fits through the process-wide solver: run these conversions one at a
// time.

class CCONS;
class CParametricGeometry;
class NurbsSurf;

// A new 3D curve of the given degree within `tol` of the curve on the surface, or null.
// A uv curve along an iso-parameter line of a NURBS surface gives that iso-curve (the
// piece it covers, reversed when it runs backwards).  Otherwise:
// - approximate false: the facet points (chord tolerance 2 tol) are interpolated and,
//   for at most eight passes, mid points are added in the spans whose samples lie
//   farther than tol; the curve of the smaller mean distance is kept from pass to pass.
//   When the largest distance of the kept curve is not below tol, "failure with dTol="
//   is printed and the kept curve still returned.  A first interpolation that fails,
//   has more than 10000 control points ("too many control points.") or unhealthy knots
//   gives null; in a later pass such a failure returns the curve kept before.
// - approximate true: one least-squares approximation through dense samples with their
//   tangents, followed by a report of its positional and tangent errors.
NurbsSurf *consToNurbs(CCONS *curve, int degree, double tol, bool approximate);

// Any curve rebuilt by interpolating its facet points (chord tolerance 2 tol); the
// last facet point of a closed curve is dropped when it lies within 2 tol of the
// first.  adapt false: the plain interpolation; true: up to six refinement passes as
// consToNurbs makes them, without its control-point limit and without any message.
// Null when the first interpolation fails.
NurbsSurf *facetAndFitCurve(CParametricGeometry *curve, double tol, int degree, bool adapt);
