#include "mesh/plane_sections.h"

#include <cfloat>
#include <cmath>
#include <iostream>
#include <vector>

#include "containers/array.h"
#include "nurbs/adaptive_curve_fit.h"
#include "nurbs/curve_subset.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/curve_loops.h"
#include "nurbs/join_curves.h"

namespace {

inline float dot3(const float *a, const float *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

inline void copy3(float *to, const float *from)
{
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}

// A facet crossed three times has one corner in the plane, met by both edges at it. When that is
// its first corner, the first and the third point are that corner and the second is where the
// plane leaves the facet: the crossing then ends there.
void keepDistinctEnd(const float *p1, float *p2, const float *second)
{
    if (p2[0] == p1[0] && p2[1] == p1[1] && p2[2] == p1[2])
        copy3(p2, second);
}

// The signed offset `offset` of a corner from the plane, or 0 when it lies within rounding of the
// plane. `magnitude` bounds the terms the offset was summed from (the corner's and the plane
// point's coordinates against the normal, and the plane's own offset), so that the same corner
// counts as lying in the plane at any scale and in both entries, whichever point of the plane
// they measure from.
inline float snappedOffset(float offset, float magnitude)
{
    return std::fabs(offset) <= 16.0f * FLT_EPSILON * magnitude ? 0.0f : offset;
}

// sum_k (|c_k| + |o_k|) |n_k|: what the offset (c - o).n is summed from.
inline float offsetMagnitude(const float *c, const float *o, const float *n)
{
    float m = 0.0f;
    for (int k = 0; k < 3; ++k)
        m += (std::fabs(c[k]) + std::fabs(o[k])) * std::fabs(n[k]);
    return m;
}

// Where a plane crosses the boundary of one facet of m corners (c: 3 floats per corner, in
// corner order) whose offsets from the plane are a (0 for a corner in the plane). An edge is
// crossed when its ends do not lie strictly on one side; an edge lying in the plane gives no point
// of its own (its corners come from the edges beside it). The first point goes to p1, every later
// one to p2. True when the boundary is crossed twice or more; three times writes "efCount=3,
// mystery" and keeps the first and third point (or the second, when the third is the first
// again).
bool facetCrossing(const float *c, const float *a, int m, float *p1, float *p2)
{
    float second[3] = {0.0f, 0.0f, 0.0f};
    int hits = 0;
    for (int i = 0; i < m; ++i) {
        const int j = (i + 1) % m;
        if ((a[i] > 0.0f && a[j] > 0.0f) || (a[i] < 0.0f && a[j] < 0.0f))
            continue;
        const float den = a[i] - a[j];
        if (den == 0.0f)
            continue;
        const float u = a[i] / den;  // within [0, 1]: the offsets lie on both sides of 0
        if (!(u >= 0.0f && u <= 1.0f))
            continue;
        const float *P = c + 3 * i, *Q = c + 3 * j;
        float *X = hits == 0 ? p1 : p2;
        for (int k = 0; k < 3; ++k)
            X[k] = u * Q[k] + (1.0f - u) * P[k];
        if (hits == 1)
            copy3(second, X);
        ++hits;
    }
    if (hits == 3) {
        std::cout << "efCount=3, mystery" << std::endl;
        keepDistinctEnd(p1, p2, second);
    }
    return hits >= 2;
}

// Joins one plane's pieces into `curves`. A ring stays as it is. Two or more open pieces are
// chained and concatenated when each end of the chain meets the next within `radius` (the
// section's own merge radius: a join never bridges a gap in the mesh) and every piece takes its
// place in the chain once; otherwise they go to `curves` as they are, so that no part of the
// section is lost.
void joinPieces(ZQ::List<NurbsSurf *> &pieces, double radius, ZQ::List<NurbsSurf *> &curves)
{
    ZQ::Array<CParametricGeometry *> open;
    for (int i = 0; i < pieces.count; ++i) {
        if (pieces.items[i]->uKnots && pieces.items[i]->uKnots->endCondition == knots::CyclicEnd)
            curves.append(pieces.items[i]);
        else
            open.append(pieces.items[i]);
    }
    if (open.count == 0)
        return;
    if (open.count == 1) {
        curves.append(static_cast<NurbsSurf *>(open.items[0]));
        return;
    }
    ZQ::Array<CParametricGeometry *> ordered;
    ZQ::Array<int> orientation, indices;
    bool chained = orderCurveLoops(open, ordered, orientation, radius, &indices) == 0 && indices.count == open.count;
    // Where several ends meet at one point, a piece can be reached twice.
    std::vector<bool> taken(size_t(open.count), false);
    for (int k = 0; chained && k < indices.count; ++k) {
        chained = !taken[size_t(indices.items[k])];
        taken[size_t(indices.items[k])] = true;
    }
    CCurveSubset view(ordered);
    view.selectAll();
    NurbsSurf *joined = chained ? concatCurves(view, orientation, radius, false, false) : nullptr;
    for (int i = 0; i < open.count; ++i) {
        NurbsSurf *piece = static_cast<NurbsSurf *>(open.items[i]);
        if (joined)
            delete piece;
        else
            curves.append(piece);
    }
    if (joined)
        curves.append(joined);
}

// The merge tolerance of every section, relative to the mean length of its crossings.
const double mergeTolerance = 0.001;

// One plane's crossings chained into pieces, the pieces joined into `curves`.
void joinedSection(const ZQ::List<MeshFunctions::PolyPlaneIntersection> &crossings, ZQ::List<NurbsSurf *> &curves)
{
    ZQ::List<NurbsSurf *> pieces;
    continuePath(crossings, pieces, mergeTolerance);
    joinPieces(pieces, sectionMergeRadius(crossings, mergeTolerance), curves);
}

// Plane offsets of a batch: L(v) = float((1 - t) lo + t hi) * float(n.d).
float planeOffset(int v, int count, const Interval &range, float nd)
{
    const double t = double(v) / double(count - 1 > 1 ? count - 1 : 1);
    return float((1.0 - t) * range.lo + t * range.hi) * nd;
}

}  // namespace

bool collectPlaneCrossings(Mesh::CBaseMesh *mesh, const CVertex<float, 3> &origin, const CVector<float, 3> &normal,
                           const CVector<float, 3> &direction, int count, Interval range,
                           ZQ::List<MeshFunctions::PolyPlaneIntersection> &crossings,
                           const CVector<float, 3> *clipDirection, const CVertex<float, 3> *clipStart,
                           const CVertex<float, 3> *clipEnd, double maxDistance)
{
    if (!mesh || count < 1)
        return false;
    const float *o = origin.coords;
    const float n[3] = {normal[0], normal[1], normal[2]};
    const float nd = dot3(n, direction.coords);

    // Corner positions, offsets and offset magnitudes of every facet, once for all planes.
    const int facetCount = mesh->getFacetCount();
    std::vector<int> first(size_t(facetCount) + 1, 0);
    int largest = 0;
    for (int f = 0; f < facetCount; ++f) {
        const int m = mesh->getCornerCount(f);
        first[f + 1] = first[f] + (m > 0 ? m : 0);
        largest = std::max(largest, m);
    }
    const size_t cornerTotal = size_t(first[facetCount]);
    std::vector<float> corners(cornerTotal * 3);
    std::vector<float> offsets(cornerTotal), magnitudes(cornerTotal);
    {
        CLocalVertex3f c;
        for (int f = 0; f < facetCount; ++f) {
            const int m = first[f + 1] - first[f];
            for (int k = 0; k < m; ++k) {
                mesh->getCorner(f, k, c);
                float *p = &corners[size_t(first[f] + k) * 3];
                p[0] = c[0];
                p[1] = c[1];
                p[2] = c[2];
                const float q[3] = {p[0] - o[0], p[1] - o[1], p[2] - o[2]};
                offsets[first[f] + k] = dot3(q, n);
                magnitudes[first[f] + k] = offsetMagnitude(p, o, n);
            }
        }
    }

    MeshFunctions::PolyPlaneIntersection crossing;
    float *p1 = crossing.p1.coords, *p2 = crossing.p2.coords;
    std::vector<float> a(static_cast<size_t>(largest));
    for (int v = 0; v < count; ++v) {
        const float L = planeOffset(v, count, range, nd);
        for (int f = 0; f < facetCount; ++f) {
            const int m = first[f + 1] - first[f];
            for (int k = 0; k < m; ++k)
                a[size_t(k)] = snappedOffset(offsets[first[f] + k] - L, magnitudes[first[f] + k] + std::fabs(L));
            if (!facetCrossing(&corners[size_t(first[f]) * 3], a.data(), m, p1, p2))
                continue;
            if (clipDirection) {
                const float *cd = clipDirection->coords;
                auto along = [&](const float *x, const CVertex<float, 3> &ref) {
                    const float d[3] = {x[0] - ref[0], x[1] - ref[1], x[2] - ref[2]};
                    return dot3(d, cd);
                };
                if (clipStart && along(p1, *clipStart) < 0.0f && along(p2, *clipStart) < 0.0f)
                    continue;
                if (clipEnd && along(p1, *clipEnd) > 0.0f && along(p2, *clipEnd) > 0.0f)
                    continue;
            } else if (maxDistance >= 0.0) {
                if (std::sqrt(double(distance2(crossing.p1, origin))) > maxDistance &&
                    std::sqrt(double(distance2(crossing.p2, origin))) > maxDistance)
                    continue;
            }
            crossing.planeIndex = v;
            crossing.reserved = 0;
            crossings.append(crossing);
        }
    }
    return crossings.count > 0;
}

bool sectionMesh(Mesh::CBaseMesh *mesh, const CVertex<float, 3> &origin, const CVector<float, 3> &normal,
                 const CVector<float, 3> &direction, int count, Interval range, ZQ::List<NurbsSurf *> &curves,
                 const CVector<float, 3> *clipDirection, const CVertex<float, 3> *clipStart,
                 const CVertex<float, 3> *clipEnd, double maxDistance, bool joinPerPlane)
{
    ZQ::List<MeshFunctions::PolyPlaneIntersection> crossings;
    collectPlaneCrossings(mesh, origin, normal, direction, count, range, crossings, clipDirection, clipStart, clipEnd,
                          maxDistance);
    if (!joinPerPlane) {
        continuePath(crossings, curves, mergeTolerance);
        return curves.count > 0;
    }
    ZQ::List<MeshFunctions::PolyPlaneIntersection> selection;
    int next = 0;  // crossings are ordered by plane
    for (int i = 0; i < count; ++i) {
        selection.clear();
        while (next < crossings.count && crossings.items[next].planeIndex == i)
            selection.append(crossings.items[next++]);
        joinedSection(selection, curves);
    }
    if (mesh && count >= 1)
        orientCurves(curves);
    return curves.count > 0;
}

bool sectionFacets(Mesh::CBaseMesh *mesh, const CVertex<float, 3> &point, const CVector<float, 3> &normal,
                   ZQ::List<NurbsSurf *> &curves, const ZQ::List<int> &facets, bool join)
{
    if (!mesh)
        return false;
    const float *q = point.coords;
    const float n[3] = {normal[0], normal[1], normal[2]};
    ZQ::List<MeshFunctions::PolyPlaneIntersection> crossings;
    MeshFunctions::PolyPlaneIntersection crossing;
    std::vector<float> corners, a;
    CLocalVertex3f corner;
    for (int l = 0; l < facets.count; ++l) {
        const int f = facets.items[l];
        const int m = mesh->getCornerCount(f);
        if (m <= 0)
            continue;
        corners.resize(size_t(m) * 3);
        a.resize(size_t(m));
        for (int k = 0; k < m; ++k) {
            mesh->getCorner(f, k, corner);
            float *c = &corners[size_t(k) * 3];
            copy3(c, corner.coords);
            const float R[3] = {c[0] - q[0], c[1] - q[1], c[2] - q[2]};
            a[size_t(k)] = snappedOffset(dot3(R, n), offsetMagnitude(c, q, n));
        }
        if (!facetCrossing(corners.data(), a.data(), m, crossing.p1.coords, crossing.p2.coords))
            continue;
        crossing.planeIndex = 0;
        crossing.reserved = 0;
        crossings.append(crossing);
    }
    if (!join) {
        continuePath(crossings, curves, mergeTolerance);
        return curves.count > 0;
    }
    joinedSection(crossings, curves);
    orientCurves(curves);
    return curves.count > 0;
}

void orientCurves(ZQ::List<NurbsSurf *> &curves)
{
    ZQ::Array<NurbsSurf *> all;
    for (int i = 0; i < curves.count; ++i)
        all.append(curves.items[i]);
    orientCurveChain(all);
}
