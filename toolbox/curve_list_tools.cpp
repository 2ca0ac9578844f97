/*
 * Three passes over a list of curves that look only at lengths and end points. A statistical
 * filter drops curves whose length lies far from the mean. A collector records each curve's end
 * and start as data points. A single forward sweep turns each NurbsSurf curve so that its start,
 * rather than its end, lies nearer the start of the curve before it.
 */
#include "toolbox/curve_list_tools.h"

#include <cfloat>
#include <cmath>

#include "numerics/statistics.h"
#include "containers/vector.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/control_polygon_lengths.h"
#include "nurbs/curve_loops.h"

void removeLengthOutliers(ZQ::Array<CParametricGeometry *> &curves, double factor)
{
    Vector lengths;
    controlPolygonLengths(curves, lengths);
    CStatistics statistics;
    for (int i = 0; i < lengths.n; ++i)
        statistics.add(lengths[i]);
    const int c = statistics.count;
    const double s = statistics.sum, q = statistics.sumSquares;
    const double mean = c > 0 ? s / c : DBL_MAX;
    double deviation = DBL_MAX;
    if (c >= 2) {
        // Equal lengths can leave a variance a rounding below 0: no curve is an outlier then.
        const double variance = (q - s * s / c) / (c - 1);
        if (!(variance > 0.0))
            return;
        deviation = std::sqrt(variance);
    }
    // The index advances only past a kept curve, because removeAt shifts the next curve into slot
    // i. A null entry counts as length 0.
    for (int i = 0; i < curves.count;) {
        const double length = curves.items[i] ? curves.items[i]->length() : 0.0;
        if (std::fabs(length - mean) <= factor * deviation)
            ++i;
        else
            curves.removeAt(i);
    }
}

void collectCurveEnds(ZQ::Array<CParametricGeometry *> &curves, CMessPunktArray &endPoints,
                      CMessPunktArray &startPoints)
{
    Vector point;
    for (int i = 0; i < curves.count; ++i) {
        endPoints.append(MessPunkt(curveEndPoint(point, curves.items[i]), Vector(2)));
        startPoints.append(MessPunkt(curveStartPoint(point, curves.items[i]), Vector(2)));
    }
}

void alignCurveDirections(ZQ::Array<CParametricGeometry *> &curves)
{
    Vector s, a, b;
    // Starts at 1 because the first curve sets the direction. Each later curve is compared with
    // its predecessor as that one stands after its own possible reversal.
    for (int i = 1; i < curves.count; ++i) {
        curveStartPoint(s, curves.items[i - 1]);
        const double toEnd = norm(vectorDifference(curveEndPoint(b, curves.items[i]), s));
        const double toStart = norm(vectorDifference(curveStartPoint(a, curves.items[i]), s));
        if (toEnd < toStart) {
            // A curve that is not a NurbsSurf is left unturned even when its end is nearer.
            if (NurbsSurf *curve = dynamic_cast<NurbsSurf *>(curves.items[i]))
                curve->reverse(0);
        }
    }
}
