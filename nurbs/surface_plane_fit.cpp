// The least-squares plane of surfaces or curves sampled on their Greville grids.
#include "nurbs/surface_plane_fit.h"

#include "containers/messpunkt.h"
#include "numerics/plane_fit.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"

namespace {

// Appends the points of s at every pair of its Greville abscissae (0 for a missing direction).
void appendGrevillePoints(NurbsSurf &s, CMessPunktArray &samples)
{
    Vector gu, gv;
    if (s.uKnots) s.uKnots->greville(gu);
    if (s.vKnots) s.vKnots->greville(gv);
    if (gu.n == 0) gu = Vector(1);
    if (gv.n == 0) gv = Vector(1);
    for (int a = 0; a < gu.n; ++a)
        for (int b = 0; b < gv.n; ++b) {
            MessPunkt record;
            record.Point = s.evalPoint(gu[a], gv[b]);
            samples.append(record);
        }
}

}  // namespace

Vector &NurbsSurf::fitPlane(Vector &normal, Vector &point) {
    CMessPunktArray samples;
    appendGrevillePoints(*this, samples);
    fitPlaneToArray(samples, point, normal);
    return normal;
}

Vector &fitPlaneToSurface(ZQ::Array<NurbsSurf *> &geometries, Vector &normal, Vector &point) {
    CMessPunktArray samples;
    for (int g = 0; g < geometries.count; ++g)
        if (geometries.items[g]) appendGrevillePoints(*geometries.items[g], samples);
    fitPlaneToArray(samples, point, normal);
    return normal;
}
