/*
 * Builds stand-alone objects for one side of a four-sided patch. boundaryCons makes a degree-1 uv
 * line wrapped in a curve on the surface. getBoundarySubCurve and getBoundaryCurveWithConstraints
 * both start from the side's iso-curve, made fresh by sideIsoCurve. getBoundarySubCurve trims that
 * iso-curve and deletes it. getBoundaryCurveWithConstraints returns it with copies of the single
 * control-point constraints that lie on that side.
 */
#include "nurbs/boundary_curves.h"

#include <iostream>

#include "numerics/interval.h"
#include "nurbs/constraint.h"
#include "nurbs/curve_on_surface.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/single_constraint.h"

namespace {

// The iso-curve of a side: sides 1 and 2 run in u at v = vmin / vmax, sides 3
// and 4 in v at u = umin / umax.  Null for another side.
NurbsSurf *sideIsoCurve(NurbsSurf *surface, int side) {
    // The last argument of isoCurve picks the running direction: 3 runs along u at a fixed v, 2
    // runs along v at a fixed u.
    switch (side) {
    case 1: return isoCurve(surface, surface->startV(), 3);
    case 2: return isoCurve(surface, surface->endV(), 3);
    case 3: return isoCurve(surface, surface->startU(), 2);
    case 4: return isoCurve(surface, surface->endU(), 2);
    default: return nullptr;
    }
}

}  // namespace

CCONS *boundaryCons(CParametricGeometry *surface, int side) {
    if (!surface) return nullptr;
    // A degree-1 clamped knot vector on [0, 1], which holds exactly the two corner points set
    // below.
    const knots edge(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *uv = new NurbsSurf(&edge, nullptr);
    const double u0 = surface->startU(), u1 = surface->endU(), v0 = surface->startV(), v1 = surface->endV();
    double ends[2][2];
    switch (side) {
    // Each case lists the first corner, then the second, so the sides run counter-clockwise; for
    // example uvNorth goes from (u1, v1) to (u0, v1).
    case uvSouth: ends[0][0] = u0, ends[0][1] = v0, ends[1][0] = u1, ends[1][1] = v0; break;
    case uvNorth: ends[0][0] = u1, ends[0][1] = v1, ends[1][0] = u0, ends[1][1] = v1; break;
    case uvWest: ends[0][0] = u0, ends[0][1] = v1, ends[1][0] = u0, ends[1][1] = v0; break;
    case uvEast: ends[0][0] = u1, ends[0][1] = v0, ends[1][0] = u1, ends[1][1] = v1; break;
    default:
        std::cout << "unknown boundaryposition!" << std::endl;
        // The uv line has not been handed to a CCONS yet, so it is freed here.
        delete uv;
        return nullptr;
    }
    // Each uv corner is stored as the point (u, v, 0).
    for (int k = 0; k < 2; ++k) uv->setCartesianControlPointAt(k, 0, Vector(ends[k][0], ends[k][1], 0.0));
    CCONS *cons = new CCONS(uv, surface);
    // The CCONS frees the uv line; the surface is only referred to.
    cons->ownsUvCurve = true;
    return cons;
}

NurbsSurf *getBoundarySubCurve(NurbsSurf *surface, int side, double t0, double t1) {
    if (!surface) return nullptr;
    NurbsSurf *iso = sideIsoCurve(surface, side);
    if (!iso) return nullptr;
    const Interval range = *iso->domain(0);
    // Only the lower end is clamped; a t0 above the domain is kept. With the domain [0, 2], t0 =
    // -1 becomes 0, and then t0 = 1 with t1 = 0.5 gives t1 = 2.
    if (t0 < range.lo) t0 = range.lo;
    if (t1 < t0) t1 = range.hi;
    // The bounds are ordered here because t1 can still be below t0 when t0 lies past the domain
    // end.
    NurbsSurf *piece = subSurface(iso, t0 < t1 ? t0 : t1, t0 < t1 ? t1 : t0);
    delete iso;
    return piece;
}

NurbsSurf *getBoundaryCurveWithConstraints(NurbsSurf *surface, int side) {
    if (!surface) return nullptr;
    if (!surface->isSurface() && side == 1) return new NurbsSurf(*surface);
    NurbsSurf *curve = sideIsoCurve(surface, side);
    if (!curve) return nullptr;

    // The control points of the side: i range and j range.
    const int nu = surface->nuCtrlPts(), nv = surface->nvCtrlPts();
    // Index ranges of the side's control points; for example, nu = 5, nv = 4 and side 4 give i in
    // [4, 4] and j in [0, 3].
    const Interval iRange(side == 4 ? nu - 1 : 0, side == 3 ? 0 : nu - 1);
    const Interval jRange(side == 2 ? nv - 1 : 0, side == 1 ? 0 : nv - 1);
    const bool alongU = side == 1 || side == 2;

    const ZQ::List<CConstraint *> &list = surface->constraints;
    for (int k = 0; k < list.count; ++k) {
        // Only constraints of type CIJSingleConstraint are carried; the dynamic_cast yields null
        // for every other kind.
        const CIJSingleConstraint *source = dynamic_cast<const CIJSingleConstraint *>(list[k]);
        if (!source || !iRange.contains(source->i) || !jRange.contains(source->j)) continue;
        CIJSingleConstraint *carried = new CIJSingleConstraint();
        carried->kind = source->kind;
        // The curve has a single row, so the index along the side becomes i and j is 0.
        carried->i = alongU ? source->i : source->j;
        carried->j = 0;
        carried->point = source->point;
        carried->direction = source->direction;
        carried->snapControlPoint(curve, carried->point);
        curve->replaceConstraint(carried);
    }
    return curve;
}
