// Changing a face's base surface and carrying its loops along: rigid and affine
// transformation of faces and topologies, offset, reducing the base surface to the region its
// loops use, and reparametrisation by arc length.

#include <cmath>
#include <iostream>

#include "nurbs/cons_to_nurbs.h"
#include "nurbs/face_transformation.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/offset_geometry.h"
#include "nurbs/parametric_geometry.h"
#include "toolbox/topology.h"

bool CFace::transform(const C3DTransformation &T)
{
    transformSurface(baseSurface, T);
    for (int i = 0; i < loops.count; ++i)
        for (int k = 0; k < loops[i]->numCurves(); ++k) {
            CParCurve *c = loops[i]->curves[k];
            if (c->edge && c->edge->curve)
                transformSurface(c->edge->curve, T);
            c->facet(CParCurve::kSampleTolerance);
        }
    updateBox();
    rebuildBoundary();
    return true;
}

int CTopology::transform(const C3DTransformation &T)
{
    for (int i = 0; i < faces.count; ++i)
        faces[i]->transform(T);
    return faces.count;
}

bool CFace::offset(double d)
{
    NurbsSurf *base = nurbsSurface();
    if (!base)
        return false;
    NurbsSurf *moved = offsetGeometry(base, SenseData ? -d : d);
    if (!moved)
        return false;
    setBaseSurface(moved);
    for (int i = 0; i < loops.count; ++i)
        for (int k = 0; k < loops[i]->numCurves(); ++k) {
            CParCurve *c = loops[i]->curves[k];
            c->setEdge(consToNurbs(c, 3, CParCurve::kEdgeTolerance, false));
            c->facet(CParCurve::kSampleTolerance);
        }
    updateBox();
    rebuildBoundary();
    return true;
}

// ---------------------------------------------------------------------------------------------
// The base surface reduced to the loops

namespace {

bool inDomain(const Interval &d, double t)
{
    return d.lo <= t && t <= d.hi;
}

// The piece of s between the snapped bounds of `range` in u, or a copy when a bound lies
// outside the domain.
NurbsSurf *cutInU(NurbsSurf *s, const Interval &range)
{
    const Interval d = *s->domain(0);
    const double a = snapToBreakpoint(*s->uKnots, range.lo), b = snapToBreakpoint(*s->uKnots, range.hi);
    NurbsSurf *piece = inDomain(d, a) && inDomain(d, b) ? subSurface(s, a, b) : nullptr;
    return piece ? piece : new NurbsSurf(*s);
}

}  // namespace

bool CFace::fitBaseSurfaceToLoops(bool domainOnly)
{
    if (!baseSurface)
        return false;
    double lo[2] = {1e10, 1e10}, hi[2] = {-1e10, -1e10};
    for (int i = 0; i < loops.count; ++i)
        for (int k = 0; k < loops[i]->numCurves(); ++k) {
            CParametricGeometry *uv = loops[i]->curves[k]->uvCurve();
            if (!uv)
                continue;
            Vector lower, upper;
            curveBoundingBox(uv, lower, upper);
            for (int c = 0; c < 2; ++c) {
                lo[c] = std::min(lo[c], lower[c]);
                hi[c] = std::max(hi[c], upper[c]);
            }
        }
    const Interval U(lo[0] - 1e-7, hi[0] + 1e-7), V(lo[1] - 1e-7, hi[1] + 1e-7);
    const Interval Du = *baseSurface->domain(0), Dv = *baseSurface->domain(1);
    if (domainOnly) {
        baseSurface->setDomain(0, U);
        baseSurface->setDomain(1, V);
        return true;
    }
    const double lu = U.hi - U.lo, lv = V.hi - V.lo;
    if (lu >= 0.8 * (Du.hi - Du.lo) && lv >= 0.8 * (Dv.hi - Dv.lo))
        return true;
    NurbsSurf *s = nurbsSurface();
    if (!s)
        return false;
    NurbsSurf *E = cutInU(s, U);
    E->swapUV();
    NurbsSurf *F = cutInU(E, V);
    delete E;
    F->swapUV();
    setBaseSurface(F);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Reparametrisation by arc length

namespace {

// Every control point of the uv curve through (u, v) -> (fu(u), fv(v)), weights kept.
void mapControlPoints(NurbsSurf *uv, const Vector &oldU, const Vector &newU, const Vector &oldV, const Vector &newV)
{
    for (int i = 0; i < uv->nuCtrlPts(); ++i) {
        double w = 1.0;
        const Vector p = uv->pointAndWeight(i, 0, w);
        double h[4] = {mapBetweenBreakpoints(oldU, newU, p[0]), mapBetweenBreakpoints(oldV, newV, p[1]), p[2], w};
        uv->setControlPoint(i, 0, Vector(h, 4));
    }
}

// A degree-1 uv curve carried exactly through the map (u, v) -> (fu(u), fv(v)), linear between
// the breakpoints: knots go in where a segment crosses a breakpoint line, then every control
// point is mapped.  False for another uv curve.
bool mapLinearUvCurve(NurbsSurf *uv, const Vector &oldU, const Vector &newU, const Vector &oldV,
                      const Vector &newV)
{
    if (!uv->uKnots || uv->uKnots->p != 1)
        return false;
    ZQ::List<double> cuts;
    const int m = uv->nuCtrlPts();
    for (int i = 0; i + 1 < m; ++i) {
        double w0 = 1.0, w1 = 1.0;
        const Vector p0 = uv->pointAndWeight(i, 0, w0), p1 = uv->pointAndWeight(i + 1, 0, w1);
        const double t0 = uv->uKnots->grevilleAt(i), t1 = uv->uKnots->grevilleAt(i + 1);
        const Vector *lines[2] = {&oldU, &oldV};
        for (int c = 0; c < 2; ++c) {
            const double a = p0[c], b = p1[c];
            for (int k = 1; k + 1 < lines[c]->n; ++k) {
                const double x = (*lines[c])[k];
                if ((a - x) * (b - x) >= 0.0)
                    continue;
                // Between equal weights the curve runs linearly in its parameter.
                cuts.append(t0 + (x - a) / (b - a) * (t1 - t0));
            }
        }
    }
    for (int i = 0; i < cuts.count; ++i)
        uv->insertKnot(cuts[i], 1, 0);
    mapControlPoints(uv, oldU, newU, oldV, newV);
    return true;
}

}  // namespace

bool CFace::rescaleUV()
{
    NurbsSurf *base = nurbsSurface();
    if (!base)
        return false;
    double uLen = 0.0, vLen = 0.0;
    Vector oldU, newU, oldV, newV;
    if (!rescaleByArcLength(base, uLen, vLen, &oldU, &newU, &oldV, &newV))
        return false;
    for (int i = 0; i < loops.count; ++i) {
        CLoop &loop = *loops[i];
        for (int k = 0; k < loop.numCurves(); ++k) {
            CParCurve *c = loop.curves[k];
            NurbsSurf *uv = dynamic_cast<NurbsSurf *>(c->uvCurve());
            if (uv && mapLinearUvCurve(uv, oldU, newU, oldV, newV))
                continue;
            if (c->edge && c->edge->curve) {
                // Found again on the new parametrisation from its 3D curve.
                CParCurve *again = new CParCurve(c->edge->curve->clone(), baseSurface, 3);
                loop.curves[k] = again;
                delete c;
            } else if (uv) {
                // Without a 3D curve only the control points can follow.
                mapControlPoints(uv, oldU, newU, oldV, newV);
            }
        }
    }
    if (uLen > 100 * 1e-8 || vLen > 100 * 1e-8)
        for (int i = 0; i < loops.count; ++i)
            loops[i]->facet(0.01);
    rebuildBoundary();
    return true;
}
