/*
 * Computes centroids and bounding boxes of point subsets, point arrays and vector lists through
 * two templates that reach each position through a lambda. It also selects the subset points whose
 * uv parameters fall in the parameter window of a range of control points of a NurbsSurf. A box is
 * a new Vector[2] holding the minimum and the maximum, which the caller must delete[].
 */
#include "formats/point_set_geometry.h"

#include <algorithm>

#include "nurbs/nurbs_surf.h"

namespace {

// Mean of count positions reached through point(i), three components.
template <class PointAt>
Vector centroid(int count, PointAt point) {
    Vector centre(3);
    for (int i = 0; i < count; ++i) {
        const Vector &p = point(i);
        // Only the first three components count, and a shorter vector adds only the components it
        // has.
        const int k = p.n < 3 ? p.n : 3;
        for (int c = 0; c < k; ++c)
            centre[c] += p[c];
    }
    // For count 0 the division is skipped, and centre is returned as constructed.
    if (count > 0)
        for (int c = 0; c < 3; ++c)
            centre[c] /= count;
    return centre;
}

}  // namespace

Vector centroidOfPoints(const CMessPunktSubset &points) {
    return centroid(points.size(), [&](int i) -> const Vector & { return points[i].Point; });
}

Vector centroidOfVectors(const ZQ::Array<Vector> &vectors) {
    return centroid(vectors.size(), [&](int i) -> const Vector & { return vectors[i]; });
}

namespace {

// Box of count positions reached through point(i).
template <class PointAt>
Vector *boundingBox(int count, PointAt point) {
    Vector *box = new Vector[2];
    if (count <= 0) {
        box[0] = Vector(3);
        box[1] = Vector(3);
        return box;
    }
    // The box starts as the first point, so no sentinel values are needed; an empty input gives
    // two fresh Vector(3).
    box[0] = point(0);
    box[1] = point(0);
    for (int i = 1; i < count; ++i) {
        const Vector &p = point(i);
        for (int k = 0; k < 3; ++k) {
            if (p[k] < box[0][k])
                box[0][k] = p[k];
            if (p[k] > box[1][k])
                box[1][k] = p[k];
        }
    }
    return box;
}

}  // namespace

Vector *subsetBoundingBox(const CMessPunktSubset &points) {
    return boundingBox(points.size(), [&](int i) -> const Vector & { return points[i].Point; });
}

Vector *pointArrayBoundingBox(const CMessPunktArray &points) {
    return boundingBox(points.count, [&](int i) -> const Vector & { return points.items[i].Point; });
}

namespace {

// The parameter window [lo, hi] of control points first..last of a knot vector.
void knotWindow(knots &k, int first, int last, double &lo, double &hi) {
    Vector maxima;
    k.basisMaxima(maxima);
    double a = maxima[first], b = maxima[last];
    // The window is widened by half = p / 2 + 1 spans on each side and clamped to the spans p
    // through n + 1. For p = 3, half is 2, so a start span of 4 gives max(2, 3) = 3.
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
        // v is tested only for a surface and a uv with two components; a curve's points are
        // selected by u alone.
        if (hasV && uv.n > 1 && (uv[1] < vlo || uv[1] > vhi)) continue;
        // The source's own record index is appended, so target refers to the same records as
        // source.
        target.append(source.indices.items[k]);
    }
}

void selectPointsInSpan(const CMessPunktSubset &source, CMessPunktSubset &target, int i, int j, NurbsSurf *surface) {
    selectPointsInSpans(source, target, i, i, j, j, surface);
}
