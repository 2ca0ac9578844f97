/*
 * Builds one cutting plane from the middles of the first and last curves and the first curve's
 * chord, then appends, in family order, each curve's crossing with that plane as a MessPunkt with
 * a default Vector.
 */
#include "toolbox/transversal_cut.h"

#include <cmath>
#include <iostream>

#include "nurbs/curve_loops.h"
#include "nurbs/nurbs_surf.h"
#include "toolbox/closest_points.h"

void transversalCutPoints(const ZQ::Array<NurbsSurf *> &curves, CMessPunktArray &points) {
    if (curves.count < 1) {
        std::cout << "transversalCutPoints: no curves to cut" << std::endl;
        return;
    }
    Vector a, b, start, end;
    curveMidPoint(a, curves.items[0]);
    curveMidPoint(b, curves.items[curves.count - 1]);
    const Vector t = normalizedVector(vectorDifference(b, a));
    curveEndPoint(end, curves.items[0]);
    curveStartPoint(start, curves.items[0]);
    const Vector c0 = normalizedVector(vectorDifference(end, start));
    // Because t is unit length, this equals c0 - (t·c0)t: the chord with its part along t removed,
    // left unnormalised.
    const Vector o = crossProduct(crossProduct(t, c0), t);
    // The negated test also rejects a NaN norm, which a plain `norm(o) <= 1e-12` would let
    // through.
    if (!(norm(o) > 1e-12)) {
        std::cout << "transversalCutPoints: no cutting plane (the family direction is undefined or along the "
                     "first chord)"
                  << std::endl;
        return;
    }
    for (int i = 0; i < curves.count; ++i) {
        NurbsSurf *curve = curves.items[i];
        double s = 0.0;
        const double r = curvePlaneCrossing(curve, o, a, s);
        if (std::fabs(r) < 0.001 && curve->startU() <= s && s <= curve->endU())
            points.append(MessPunkt(curve->evalPoint(s, 0.0), Vector()));
    }
}
