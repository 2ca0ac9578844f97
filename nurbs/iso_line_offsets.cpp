// Offsets of iso-lines, boundaries and whole surfaces.
#include "nurbs/iso_line_offsets.h"

#include <cmath>
#include <fstream>
#include <iostream>

#include "containers/list.h"
#include "containers/messpunkt.h"
#include "numerics/statistics.h"
#include "nurbs/curve_interpolation.h"
#include "nurbs/curve_on_surface.h"
#include "nurbs/linear_offsets.h"
#include "nurbs/knots.h"
#include "nurbs/normal_curvature.h"
#include "nurbs/nurbs_surf.h"
#include "platform/debug_file.h"

NurbsSurf *offsetIsoLineLinear(NurbsSurf *surface, int direction, double value, double x, double a) {
    if (!surface) return nullptr;
    // Direction 2 runs in v; any other direction runs in u.
    const knots *running = direction == 2 ? surface->vKnots : surface->uKnots;
    // The samples and the final knots of a line round a closed direction would need the cyclic
    // interpolation; an open curve on the cyclic knots is no offset of it.
    if (running && running->endCondition == knots::CyclicEnd) return nullptr;
    CIsoParametricCurve iso(surface, value, direction);
    ZQ::List<double> samples;
    // Only directions 2 and 3 get the Greville abscissae as samples; any other direction passes an
    // empty list to extendConsLinear.
    if ((direction == 2 || direction == 3) && running) {
        Vector greville;
        running->greville(greville);
        for (int i = 0; i < greville.n; ++i) samples.append(greville[i]);
    }
    // n is the number of requested samples; it goes to fillOffsetRecordGaps together with the
    // records that were kept.
    const int n = samples.count;
    CMessPunktArray records;
    NurbsSurf *poly = extendConsLinear(&iso, x, a, samples, records);
    std::ofstream debug;
    // The offset polyline is used only for the debug file and is then deleted; from here on,
    // records holds the kept offset points.
    if (Platform::openDebugStream(debug, "c:/tmp/offset-lin.out") && poly) {
        poly->write(debug);
        debug << std::endl;
    }
    delete poly;

    // A first cubic through the kept records supplies points for the dropped samples.
    NurbsSurf *first = interpolateCurve(records, 2, 3, true, false);
    // When no record was kept or the interpolation failed, the result is null, and the first curve
    // is freed.
    if (!first || records.count == 0) {
        delete first;
        return nullptr;
    }
    CMessPunktArray complete;
    fillOffsetRecordGaps(records, first, n, false, complete);
    delete first;
    NurbsSurf *result = interpolateCurve(complete, 2, 3, true, false);
    // The result gets a new copy of the running knot vector, so its control points line up with a
    // row or column of the surface's net.
    if (result && running) result->setUKnots(new knots(*running));
    return result;
}

NurbsSurf *offsetBoundaryLinear(NurbsSurf *surface, int side, double x, double a) {
    if (!surface) return nullptr;
    switch (side) {
    case 1: return offsetIsoLineLinear(surface, 3, surface->startV(), x, a);
    case 2: return offsetIsoLineLinear(surface, 3, surface->endV(), x, a);
    case 3: return offsetIsoLineLinear(surface, 2, surface->startU(), x, a);
    case 4: return offsetIsoLineLinear(surface, 2, surface->endU(), x, a);
    default: return nullptr;
    }
}

NurbsSurf *offsetSurfaceLinear(NurbsSurf *surface, double d) {
    if (!surface) return nullptr;
    Vector GU, GV;
    surface->uKnots->greville(GU);
    surface->vKnots->greville(GV);
    CStatistics alongU, alongV;
    for (int i = 0; i < GU.n; ++i)
        for (int j = 0; j < GV.n; ++j) {
            double kappaU = 0.0, kappaV = 0.0;
            // The normal curvature is taken along u and along v at each Greville point, and only
            // its magnitude is kept.
            normalCurvature(surface, GU[i], GV[j], 1.0, 0.0, kappaU);
            normalCurvature(surface, GU[i], GV[j], 0.0, 1.0, kappaV);
            alongU.add(std::fabs(kappaU));
            alongV.add(std::fabs(kappaV));
        }
    // If the rms curvature along u is smaller, direction 2 is chosen (lines u = const running in
    // v); a tie gives 3.
    const int direction = alongU.rms() < alongV.rms() ? 2 : 3;
    // The line values are the Greville abscissae of the fixed direction, one for each row or
    // column of the net.
    const Vector &values = direction == 2 ? GU : GV;

    // The copy keeps the knots and weights; only the control points of the offset rows or columns
    // are overwritten.
    NurbsSurf *result = new NurbsSurf(*surface);
    for (int k = 0; k < values.n; ++k) {
        NurbsSurf *line = offsetIsoLineLinear(surface, direction, values[k], d, 0.0);
        if (!line) {
            std::cout << "offsetSurfaceLinear: no offset of an iso-line" << std::endl;
            delete result;
            return nullptr;
        }
        const int count = line->uKnots ? line->uKnots->numCtrlPts() : 1;
        for (int l = 0; l < count; ++l) {
            // Direction 2 fills u index k for every v index l; direction 3 fills v index k for
            // every u index l.
            if (direction == 2)
                result->controlPointRef(k, l) = line->controlPointRef(l, 0);
            else
                result->controlPointRef(l, k) = line->controlPointRef(l, 0);
        }
        delete line;
    }
    result->rational = NurbsSurf::isRational(result);
    return result;
}
