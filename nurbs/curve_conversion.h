#pragma once
// Any curve (a curve on a surface, a composite curve, a NURBS curve of another degree)
// converted into a NURBS curve of a requested degree within a distance tolerance: a
// first least-squares approximation at a fraction of the tolerance, then the
// tolerance-driven fit onto the curve.  The fit uses the process-wide sparse solver
// and the shared projection problems: run these conversions one at a time.

class CParametricGeometry;
class NurbsSurf;

// Samples the curve (the control points of a polyline, else about 0.75 apart in arc
// length; the last sample of a closed curve left out, tangents stored with
// withTangents), approximates them within tol / 15, at most two thirds of the samples'
// spacing, and, with refine, fits the result onto the curve within tol (uniformKnots
// and fixEnds passed on to the fit).  A refined result is rejected when the fit fails
// (ok false) or its control polygon turns sharply; otherwise it is trimmed to the
// curve's end points unless it is cyclic or fixEnds is set, and accepted (ok true) when
// it lies within the caller's tol of the curve, measured both ways (else ok false).  A
// rejected attempt is repeated once at tol / 5; the last curve is returned in any case.
// ok may be null.
NurbsSurf *toNurbsWithinTolerance(CParametricGeometry *curve, double tol, int degree, bool refine, bool uniformKnots,
                                  bool fixEnds, bool withTangents, bool *ok);

// toNurbsWithinTolerance whose refined result must also have a length within
// 0.85 .. 1.15 of the curve's; otherwise "Length of Curves do not match." is printed
// and the conversion repeated at tol / 5, whose result is null (after " lNew not
// Reached at second stage, returning NULL lNew=") when its length is still off.  ok
// is set false first.  Null for a null curve.
NurbsSurf *toNurbsLengthChecked(CParametricGeometry *curve, double tol, int degree, bool refine, bool uniformKnots,
                                bool fixEnds, bool withTangents, bool *ok);

// The degree-1 curve through the curve's facet points (chord tolerance 0.9 tol),
// given a uniform knot vector of the requested degree and fitted onto the curve within
// tol (ends fixed unless the curve is closed, its ends nearer than 0.02).  Returned
// also when the fit fails; null for fewer than two facet points.
NurbsSurf *toNurbsByPolyline(CParametricGeometry *curve, double tol, int degree);
