/*
 * Edits a single NurbsSurf in several ways: cross-boundary derivatives of a curve lying on it,
 * re-approximation of one boundary row, extension on all four sides, removal of C0 u knots, and
 * least-squares smoothing of one control row or column. The functions share no state. Each works
 * on the surface it is given and reports success as a bool, and some of them print to standard
 * output.
 */
#include "toolbox/surface_edits.h"

#include <algorithm>
#include <cfloat>
#include <iostream>
#include <memory>

#include "containers/messpunkt.h"
#include "containers/vector.h"
#include "nurbs/boundary_curves.h"
#include "nurbs/boundary_fits.h"
#include "nurbs/curve_on_surface.h"
#include "nurbs/curve_operations.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/point_inversion.h"
#include "toolbox/extend_surface.h"

bool crossBoundaryDerivatives(CCONS *curve, double t, Vector &uv, Vector &first, Vector &second, double w)
{
    uv = curve->uvCurveRef->derivatives(1, t, 0.0)[0][0];
    const Vector side = curve->sideVector(t, true);
    Vector duv(2);
    surfaceProjectionNewtonStep(curve->surfaceRef, side, uv, duv);
    const Vector e = normalizedVector(Vector(duv[0], duv[1], 0.0));
    if (w <= 1e-5)
        w = 1e-5;
    // This builds a degree-1 line in the parameter plane through uv along e, from uv - 1e-6 e to
    // uv + 1e-6 e over the knot range ±1e-6 / w. Its parameter speed is therefore w, so the
    // surface derivatives along it come out scaled by w and w^2. For example, w = 2 gives the
    // range ±5e-7 and d(uv)/dt = 2e-6 / 1e-6 = 2 e.
    const knots k(1, 1, -1e-6 / w, 1e-6 / w, knots::ClampedEnd, knots::Uniform);
    NurbsSurf line(&k, nullptr);
    Vector P0(3), P1(3);
    for (int c = 0; c < 2; ++c) {
        P0[c] = uv[c] - 1e-6 * e[c];
        P1[c] = uv[c] + 1e-6 * e[c];
    }
    line.setControlPoint(0, 0, P0);
    line.setControlPoint(1, 0, P1);
    CCONS cross(&line, curve->surfaceRef);
    // Parameter 0 is the middle of the line, where it passes through uv.
    Vector **table = cross.derivatives(2, 0.0, 0.0);
    first = table[1][0];
    second = table[2][0];
    return true;
}

bool reapproximateBoundary(NurbsSurf *surface, int side, double tolerance)
{
    // The unique_ptr deletes the boundary curve on every return path.
    std::unique_ptr<NurbsSurf> q(getBoundaryCurveWithConstraints(surface, side));
    if (!q) {
        std::cout << "reapproximateBoundary: the surface has no side " << side << std::endl;
        return false;
    }
    // A curve that cannot be re-approximated within the tolerance stays, and so does the side.
    if (!reapproximateCurve(q.get(), tolerance, false))
        return false;
    setBoundaryFromCurve(surface, side, q.get(), false);
    return true;
}

namespace {

void writeKnots(const char *label, knots *kv)
{
    std::cout << label;
    kv->write(std::cout);
    std::cout << std::endl;
}

}  // namespace

bool extendSurfaceAllSides(NurbsSurf *s)
{
    const int pU = s->uKnots->p, pV = s->vKnots->p;
    writeKnots("s->uKnots", s->uKnots);
    // Each extension starts from the previous result, in the order side 4, 3, 1, 2. A failure
    // stops the chain, and every later step stays null.
    NurbsSurf *sE = extendSurface(s, pU, 0.5, 4, false, true, true);
    NurbsSurf *sW = sE ? extendSurface(sE, pU, 0.5, 3, false, true, true) : nullptr;
    if (sE)
        writeKnots("pEast->uKnots ext ", sE->uKnots);
    if (sW)
        writeKnots("pWest->uKnots ext ", sW->uKnots);
    writeKnots("s->vKnots", s->vKnots);
    NurbsSurf *sS = sW ? extendSurface(sW, pV, 0.5, 1, false, true, true) : nullptr;
    NurbsSurf *sN = sS ? extendSurface(sS, pV, 0.5, 2, false, true, true) : nullptr;
    if (sS)
        writeKnots("s->vKnots ext ", sS->vKnots);
    if (sN) {
        writeKnots("s->vKnots ext ", sN->vKnots);
        // The input surface is overwritten only when all four extensions succeeded; the
        // intermediate surfaces are deleted in every case.
        s->assign(*sN);
    }
    delete sE;
    delete sW;
    delete sS;
    delete sN;
    return sN != nullptr;
}

bool removeC0KnotsU(NurbsSurf *surface)
{
    Vector breaks;
    // The loop starts at k = 1, so the first breakpoint is skipped. An interior knot of
    // multiplicity p marks a place where the surface is only C0.
    surface->uKnots->breakpoints(breaks, 1);
    const int p = surface->uKnots->p;
    int total = 0;
    for (int k = 1; k < breaks.n; ++k) {
        double t = breaks[k];
        if (surface->uKnots->multiplicityOf(t) != p)
            continue;
        int removed = 0;
        // DBL_MAX as the tolerance lets the removal ignore how far the surface moves.
        surface->removeKnot(surface->uKnots->findSpan(t), 1, removed, DBL_MAX);
        total += removed;
    }
    return total > 0;
}

bool refitControlRow(int i0, int i1, int j0, int j1, NurbsSurf *surface)
{
    const bool isRow = j0 == j1;
    if (!surface || (!isRow && i0 != i1))
        return false;
    const int nu = surface->nuCtrlPts(), nv = surface->nvCtrlPts();
    const int first = isRow ? i0 : j0, last = isRow ? i1 : j1;
    if (i0 < 0 || i1 >= nu || j0 < 0 || j1 >= nv || first > last)
        return false;
    CMessPunktArray points;
    for (int k = first; k <= last; ++k)
        points.append(MessPunkt(surface->cartesianControlPointValue(isRow ? k : i0, isRow ? j0 : k), Vector(2)));
    // For a row j1 - j0 is 0, so n is 3 and the curve has four control points; a column with j1 -
    // j0 = 30 gets n = 5 and six control points.
    const int n = std::max((j1 - j0) / 6, 3);
    const knots kv(n, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf curve(&kv, nullptr);
    const int m = curve.nuCtrlPts();
    for (int k = 0; k < m; ++k)
        curve.setControlPoint(k, 0, lerp(points.items[0].Point, points.items[points.count - 1].Point, double(k) / (m - 1)));
    CMessPunktSubset subset(points);
    subset.selectAll();
    curve.gridStartParameters(subset, 6, 1, false);
    PointInversion(&curve, &subset, 10);
    NurbsSurf *slot = &curve;
    curve.fitSurfaceNewton(&subset, &slot, 5, false, true, 1, nullptr, 1.0, 0.0, -1.0);
    // subset holds all the points in their original order, so index k writes back to position
    // first + k of the row or column.
    for (int k = 0; k < subset.size(); ++k) {
        const Vector P = curve.pointAt(subset[k].uv[0], 0.0);
        if (isRow)
            surface->setCartesianControlPointAt(i0 + k, j0, P);
        else
            surface->setCartesianControlPointAt(i0, j0 + k, P);
    }
    return true;
}
