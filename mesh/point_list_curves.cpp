/*
 * Turns plain point lists, or a curve's points at given parameters, into MessPunkt records and
 * hands them to interpolateCurve. The list adapters share interpolateRecords, which clamps the
 * degree and passes a subset with every record selected. breakpointCubicFacets builds a cubic
 * through a curve's points at its breakpoints, facets it into the caller's list and deletes the
 * cubic. Each record carries a zero two-component Vector next to its point.
 */
#include "mesh/point_list_curves.h"

#include <algorithm>

#include "containers/messpunkt.h"
#include "nurbs/curve_interpolation.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"

namespace {

NurbsSurf *interpolateRecords(CMessPunktArray &records, int degree, bool closed)
{
    CMessPunktSubset subset(records);
    subset.selectAll();
    // The degree is held between 1 and count - 1: five points at degree 3 keep 3, three points at
    // degree 4 get 2, and any degree below 1 becomes 1.
    const int d = std::min(records.count - 1, std::max(degree, 1));
    return interpolateCurve(subset, 2, d, true, closed);
}

}  // namespace

NurbsSurf *interpolateVertexList(const ZQ::List<CVertex<float, 3>> &points, int degree, bool closed)
{
    CMessPunktArray records;
    // Each float coordinate is widened to double before the record is made.
    for (int i = 0; i < points.count; ++i)
        records.append(MessPunkt(Vector(double(points.items[i][0]), double(points.items[i][1]),
                                        double(points.items[i][2])),
                                 Vector(0.0, 0.0)));
    return interpolateRecords(records, degree, closed);
}

NurbsSurf *interpolateVectorList(const ZQ::List<Vector> &points, int degree, bool closed)
{
    CMessPunktArray records;
    for (int i = 0; i < points.count; ++i)
        records.append(MessPunkt(points.items[i], Vector(0.0, 0.0)));
    return interpolateRecords(records, degree, closed);
}

NurbsSurf *interpolateCurveAtParameters(CParametricGeometry *curve, const ZQ::List<double> &parameters, int degree)
{
    // A null curve gives a null result without touching the list.
    if (!curve)
        return nullptr;
    CMessPunktArray records;
    for (int i = 0; i < parameters.count; ++i)
        records.append(MessPunkt(curve->pointAt(parameters.items[i], 0.0), Vector(0.0, 0.0)));
    // The records go in directly rather than through a subset, and the degree is passed on
    // unclamped.
    return interpolateCurve(records, 1, degree, true, false);
}

bool breakpointCubicFacets(NurbsSurf *curve, double tolerance, ZQ::List<double> &parameters)
{
    // The list is emptied first, so a null curve or missing knots return false with an empty list.
    parameters.clear();
    if (!curve || !curve->uKnots)
        return false;
    Vector breaks;
    curve->uKnots->breakpoints(breaks, 1);
    for (int i = 0; i < breaks.n; ++i)
        parameters.append(breaks[i]);
    NurbsSurf *cubic = interpolateCurveAtParameters(curve, parameters, 3);
    if (!cubic)
        return false;
    // The breakpoint count is passed along with the list that facetCurve fills.
    cubic->facetCurve(parameters, tolerance, true, breaks.n, false, true, -1.0);
    // The cubic exists only to be faceted and is deleted here.
    delete cubic;
    return true;
}
