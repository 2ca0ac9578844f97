/*
 * Selects the data points whose parameters fall inside a knot window derived from a range of
 * control points. Each end control point is located through the span of its basis-function
 * maximum, and the window is widened by about half the degree on each side. The single-point form
 * passes a one-element range in each direction.
 */
#include "nurbs/point_set_spans.h"

#include <algorithm>

#include "nurbs/nurbs_surf.h"

namespace {

// The parameter window [lo, hi] of control points first..last of a knot vector.
void knotWindow(knots &k, int first, int last, double &lo, double &hi) {
    Vector maxima;
    k.basisMaxima(maxima);
    double a = maxima[first], b = maxima[last];
    // Example: p = 3 gives half = 2, so the window reaches two knots beyond each end span, limited
    // to knot indices p .. n + 1.
    const int half = k.p / 2 + 1;
    const int from = std::max(k.findSpan(a) - half, k.p);
    const int to = std::min(k.findSpan(b) + half, k.n + 1);
    lo = k.value(from);
    hi = k.value(to);
}

}  // namespace

void selectPointsInSpans(const CMessPunktSubset &source, CMessPunktSubset &target, int i0, int i1, int j0, int j1,
                         NurbsSurf *surface) {
    target.clear();
    double ulo = 0.0, uhi = 0.0, vlo = 0.0, vhi = 0.0;
    knotWindow(*surface->uKnots, i0, i1, ulo, uhi);
    const bool hasV = surface->isSurface();
    if (hasV) knotWindow(*surface->vKnots, j0, j1, vlo, vhi);
    for (int k = 0; k < source.size(); ++k) {
        const Vector &uv = source[k].uv;
        if (uv[0] < ulo || uv[0] > uhi) continue;
        // A point with a single parameter component is not tested in v.
        if (hasV && uv.n > 1 && (uv[1] < vlo || uv[1] > vhi)) continue;
        target.append(source.indices.items[k]);
    }
}

void selectPointsInSpan(const CMessPunktSubset &source, CMessPunktSubset &target, int i, int j, NurbsSurf *surface) {
    selectPointsInSpans(source, target, i, i, j, j, surface);
}
