// Iso-parametric curves of a NurbsSurf, the point at normalised parameters, and the
// drawing of a surface's constraints.
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"

NurbsSurf *isoCurve(NurbsSurf *surface, double t, int kind)
{
    if (!surface || !surface->uKnots || !surface->vKnots)
        return nullptr;
    // Kind 2 fixes u at t and returns the curve running in v; kind 3 fixes v and runs in u; any
    // other kind gives null.
    if (kind != 2 && kind != 3)
        return nullptr;
    const bool fixU = kind == 2;
    if (fixU && surface->vKnots->n == 0)
        return nullptr;
    knots *along = fixU ? surface->vKnots : surface->uKnots;
    knots *across = fixU ? surface->uKnots : surface->vKnots;

    NurbsSurf *result = new NurbsSurf(along, nullptr);
    double s = t;
    const int span = across->findSpan(s);
    const Vector B = across->basisFunctionsAt(span, s);
    const int p = across->p;
    const int count = fixU ? surface->nvCtrlPts() : surface->nuCtrlPts();
    Vector X(4);
    // Each result control point blends the p + 1 neighbouring rows or columns across the fixed
    // direction, with basis value B[a] applied alike to all four components of point k.
    for (int j = 0; j < count; ++j) {
        X.fill(0.0);
        for (int a = 0; a <= p; ++a) {
            const int k = span - p + a;
            const Vector &P = fixU ? surface->controlPointRef(k, j) : surface->controlPointRef(j, k);
            for (int c = 0; c < 4; ++c)
                X[c] += B[a] * P[c];
        }
        result->setControlPointRaw(j, 0, X);
    }
    // Whether the curve is rational is decided from the blended weights, not taken from the
    // surface.
    result->rational = NurbsSurf::isRational(result);
    return result;
}

Vector &NurbsSurf::pointAtNormalized(Vector &point, double a, double b)
{
    // a = 0 gives the start of u and a = 1 its end; a = 0.25 on [2, 6] gives u = 3.
    const double u = a * endU() + (1.0 - a) * startU();
    const double v = b * endV() + (1.0 - b) * startV();
    point = evalPoint(u, v);
    return point;
}

void NurbsSurf::drawConstraints(int flag, double size)
{
    for (int i = 0; i < constraints.count; ++i) {
        // Null entries in the constraint list are skipped.
        if (constraints.items[i])
            constraints.items[i]->draw(this, flag, size);
    }
}
