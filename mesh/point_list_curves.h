#pragma once
// Curves through plain point lists: the adapters that turn a list into data points for the curve
// interpolation, the curve through another curve's points at given parameters, and the facet
// parameters of the cubic through a curve's breakpoints. New curves belong to the caller.

#include "containers/list.h"
#include "containers/vector.h"
#include "containers/vertex.h"

class CParametricGeometry;
class NurbsSurf;

// The curve of degree min(n - 1, max(degree, 1)) through the n points (centripetal parameters,
// relocated onto the control polygon), closed when asked; null for fewer than two points.
NurbsSurf *interpolateVertexList(const ZQ::List<CVertex<float, 3>> &points, int degree, bool closed);
NurbsSurf *interpolateVectorList(const ZQ::List<Vector> &points, int degree, bool closed);

// The open curve of the given degree (brought into 1 .. n - 1) through the curve's points at the
// parameters, by chord length; null for fewer than two parameters.
NurbsSurf *interpolateCurveAtParameters(CParametricGeometry *curve, const ZQ::List<double> &parameters, int degree);

// parameters := the facet parameters (tolerance) of the cubic through the curve's points at its
// breakpoints, in the cubic's own parametrisation; true when there was such a cubic, else false
// with the breakpoints left in the list.
bool breakpointCubicFacets(NurbsSurf *curve, double tolerance, ZQ::List<double> &parameters);
