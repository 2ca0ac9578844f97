// The least-squares plane of a surface or curve sampled on its Greville grid.
#include "numerics/messpunkt.h"
#include "numerics/plane_fit.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"

Vector &NurbsSurf::fitPlane(Vector &normal, Vector &point) {
    Vector gu, gv;
    if (uKnots) uKnots->greville(gu);
    if (vKnots) vKnots->greville(gv);
    if (gu.n == 0) gu = Vector(1);
    if (gv.n == 0) gv = Vector(1);
    CMessPunktArray samples(gu.n * gv.n);
    for (int a = 0; a < gu.n; ++a)
        for (int b = 0; b < gv.n; ++b) {
            MessPunkt record;
            record.Point = evalPoint(gu[a], gv[b]);
            samples.append(record);
        }
    fitPlaneToArray(samples, point, normal);
    return normal;
}
