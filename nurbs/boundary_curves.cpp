#include "nurbs/boundary_curves.h"

#include "numerics/interval.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"

namespace {

// The iso-curve of a side: sides 1 and 2 run in u at v = vmin / vmax, sides 3
// and 4 in v at u = umin / umax.  Null for another side.
NurbsSurf *sideIsoCurve(NurbsSurf *surface, int side) {
    switch (side) {
    case 1: return isoCurve(surface, surface->startV(), 3);
    case 2: return isoCurve(surface, surface->endV(), 3);
    case 3: return isoCurve(surface, surface->startU(), 2);
    case 4: return isoCurve(surface, surface->endU(), 2);
    default: return nullptr;
    }
}

}  // namespace

NurbsSurf *getBoundarySubCurve(NurbsSurf *surface, int side, double t0, double t1) {
    if (!surface) return nullptr;
    NurbsSurf *iso = sideIsoCurve(surface, side);
    if (!iso) return nullptr;
    const Interval range = *iso->domain(0);
    if (t0 < range.lo) t0 = range.lo;
    if (t1 < t0) t1 = range.hi;
    NurbsSurf *piece = subSurface(iso, t0 < t1 ? t0 : t1, t0 < t1 ? t1 : t0);
    delete iso;
    return piece;
}
