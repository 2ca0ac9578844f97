#pragma once
// Samplers that place curve parameters by arc length, on a table built for the
// call (nurbs/arc_length.h), and the degree-1 curve through a curve's facet
// points.  Every sampler appends to the caller's list, in increasing order.
//
// Counts below 1 (n, maxCount) count as 1.

#include "containers/list.h"

class CArcLengthParametrisation;
class CParametricGeometry;
class NurbsSurf;

// m + 1 parameters, m = min(n, maxCount), at the length fractions i / m of an open
// curve, i / (m + 1) of a closed one (its end, which is its start, not repeated).
// False for a null curve.
bool equalArcLengthParameters(CParametricGeometry *curve, int n, ZQ::List<double> &params, int maxCount);
// The same on a table already built for its curve (the table's curve is the one sampled).
bool equalArcLengthParameters(CArcLengthParametrisation &table, int n, ZQ::List<double> &params, int maxCount);
// The same with m = min(ceil(length / spacing), maxCount); spacing at least 1e-8.
bool spacedArcLengthParameters(CParametricGeometry *curve, double spacing, ZQ::List<double> &params, int maxCount);
// The n + 1 parameters at the fractions i / n of the table's length; true when
// params holds at least one value.
bool appendFractionParameters(int n, ZQ::List<double> &params, CArcLengthParametrisation &table);
// appendFractionParameters on the curve's table (fractions 0 to 1 also on a
// closed curve).
bool arcLengthParameterGrid(CParametricGeometry *curve, int n, ZQ::List<double> &params);
// appendFractionParameters with n = ceil(length / spacing) kept within 2 .. 10000
// (spacing at least 1e-6).
bool spacedParameterGrid(CParametricGeometry *curve, double spacing, ZQ::List<double> &params);
// The degree-1 curve through the curve's points at its facet parameters (dTol,
// verified), owned by the caller; null for a null curve.
NurbsSurf *polylineFromFacets(CParametricGeometry *curve, double dTol);
