#pragma once
// Small tools on lists of NurbsSurf curves: dropping length outliers, collecting end and start
// points as data points, and turning curves that lie side by side to one direction.

#include "containers/array.h"
#include "containers/messpunkt.h"

class CParametricGeometry;

// Removes from the list (without deleting the curves) every curve whose length differs from the
// mean length by more than factor times the sample standard deviation; mean and deviation are
// those of the whole list as given.  A list of fewer than two curves, or one whose lengths are
// all equal, loses nothing.
void removeLengthOutliers(ZQ::Array<CParametricGeometry *> &curves, double factor);

// Appends one data point per curve, in list order: its end point to endPoints and its start
// point to startPoints (point-only records: two parameter components, weight 1).
void collectCurveEnds(ZQ::Array<CParametricGeometry *> &curves, CMessPunktArray &endPoints,
                      CMessPunktArray &startPoints);

// Reverses (in place) every curve whose end point lies strictly nearer to the start point of
// its predecessor (as that one runs after its own turn) than its own start point does.
void alignCurveDirections(ZQ::Array<CParametricGeometry *> &curves);
