#pragma once
// Start values of the projections onto curves and surfaces: a curve parameter or
// a surface parameter pair whose point lies near a given point.  Every projection
// of the system begins from one of these; they have no state and always answer
// true.  The query point's first three coordinates are used.

class CParametricGeometry;
class Vector;

// The mid-parameter of the facet segment (dTol 1.0; a two-parameter result is
// faceted again with verification) nearest to the point.  A NurbsSurf surface is
// searched along its uvSouth boundary curve.  `parameter` is left alone when the
// faceting gives no segment.
bool nearestCurveParameter(CParametricGeometry *geometry, const Vector &point, double &parameter);

// The best of (n + 1)^2 grid start values over the domain of a NurbsSurf, each
// inverted by 20 Newton iterations (the first of equal distances wins); n below 1
// counts as 1.  Other surfaces are searched by subdivision.
bool nearestSurfaceParameters(CParametricGeometry *surface, double &u, double &v, const Vector &point, int n);

// n + 1 rounds of halving the parameter box towards its corner nearest to the
// point (the box starts as the whole domain; the centre when no corner is nearer
// than the largest double).
bool nearestSurfaceParametersBySubdivision(CParametricGeometry *surface, double &u, double &v, const Vector &point,
                                           int n);

class NurbsSurf;
// The parameter of the point of a NURBS curve nearest to p: the nearest of 25 samples
// (sampleCurve; the first of equal distances wins) refined by 20 iterations of
// PointInversion.  *t receives it and, when given, *dist the distance the inversion leaves.
// False for a null curve or when no sample could be made.
bool nearestParameterBySampling(Vector p, NurbsSurf *curve, double *t, double *dist);
