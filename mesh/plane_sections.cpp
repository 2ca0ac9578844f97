#include "mesh/plane_sections.h"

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

// Joins one plane's pieces into `curves`: one piece is kept as it is, two or more are chained and
// concatenated. When they cannot all be chained or do not join, the pieces themselves go to
// `curves`, so that no part of the section is lost.
void joinPieces(ZQ::List<NurbsSurf *> &pieces, ZQ::List<NurbsSurf *> &curves)
{
    if (pieces.count == 0)
        return;
    if (pieces.count == 1) {
        curves.append(pieces.items[0]);
        return;
    }
    ZQ::Array<CParametricGeometry *> input, ordered;
    ZQ::Array<int> orientation;
    for (int i = 0; i < pieces.count; ++i)
        input.append(pieces.items[i]);
    const bool chained = orderCurveLoops(input, ordered, orientation, 1000.0, nullptr) == 0 &&
                         ordered.count == input.count;
    CCurveSubset view(ordered);
    view.selectAll();
    NurbsSurf *joined = chained ? concatCurves(view, orientation, 1000.0, false, false) : nullptr;
    if (!joined) {
        for (int i = 0; i < pieces.count; ++i)
            curves.append(pieces.items[i]);
        return;
    }
    curves.append(joined);
    for (int i = 0; i < pieces.count; ++i)
        delete pieces.items[i];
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

    // Corner positions and offsets of every facet, once for all planes.
    const int facetCount = mesh->getFacetCount();
    std::vector<int> first(size_t(facetCount) + 1, 0);
    for (int f = 0; f < facetCount; ++f) {
        const int m = mesh->getCornerCount(f);
        first[f + 1] = first[f] + (m > 0 ? m : 0);
    }
    const size_t cornerTotal = size_t(first[facetCount]);
    std::vector<float> corners(cornerTotal * 3);
    std::vector<float> offsets(cornerTotal);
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
            }
        }
    }

    MeshFunctions::PolyPlaneIntersection crossing;
    float *p1 = crossing.p1.coords, *p2 = crossing.p2.coords;
    float second[3] = {0.0f, 0.0f, 0.0f};  // set by the second crossing, before it is read
    for (int v = 0; v < count; ++v) {
        const float L = planeOffset(v, count, range, nd);
        for (int f = 0; f < facetCount; ++f) {
            const int m = first[f + 1] - first[f];
            const float *s = &offsets[first[f]];
            const float *c = &corners[size_t(first[f]) * 3];
            int hits = 0;
            for (int i = 0; i < m; ++i) {
                const int j = (i + 1) % m;
                if ((s[j] - L) * (s[i] - L) > 0.0f)
                    continue;
                const float *P = c + 3 * i, *Q = c + 3 * j;
                // The offsets themselves measure the edge across the plane: the same numbers as
                // the crossing test, so a corner lying in the plane gives u = 0 or 1 exactly.
                const float den = s[j] - s[i];
                if (!(std::fabs(den) > 2.2e-16f))
                    continue;
                const float u = (L - s[i]) / den;
                if (!(u >= 0.0f && u <= 1.0f))
                    continue;
                float *X = hits == 0 ? p1 : p2;
                for (int a = 0; a < 3; ++a)
                    X[a] = u * Q[a] + (1.0f - u) * P[a];
                if (hits == 1)
                    copy3(second, X);
                ++hits;
            }
            if (hits < 2)
                continue;
            if (hits == 3) {
                std::cout << "efCount=3, mystery" << std::endl;
                keepDistinctEnd(p1, p2, second);
            }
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
        continuePath(crossings, curves, 0.001);
        return curves.count > 0;
    }
    ZQ::List<MeshFunctions::PolyPlaneIntersection> selection;
    ZQ::List<NurbsSurf *> pieces;
    int next = 0;  // crossings are ordered by plane
    for (int i = 0; i < count; ++i) {
        selection.clear();
        while (next < crossings.count && crossings.items[next].planeIndex == i)
            selection.append(crossings.items[next++]);
        pieces.clear();
        continuePath(selection, pieces, 0.001);
        joinPieces(pieces, curves);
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
    float *p1 = crossing.p1.coords, *p2 = crossing.p2.coords;
    float second[3] = {0.0f, 0.0f, 0.0f};  // set by the second crossing, before it is read
    CLocalVertex3f corner;
    for (int l = 0; l < facets.count; ++l) {
        const int f = facets.items[l];
        const int m = mesh->getCornerCount(f);
        if (m <= 0)
            continue;
        mesh->getCorner(f, 0, corner);
        float P[3] = {corner[0] - q[0], corner[1] - q[1], corner[2] - q[2]};
        float e = dot3(P, n);
        int hits = 0;
        for (int k = 1; k <= m; ++k) {
            mesh->getCorner(f, k % m, corner);
            const float R[3] = {corner[0] - q[0], corner[1] - q[1], corner[2] - q[2]};
            const float e2 = dot3(R, n);
            if (double(e) * double(e2) <= 0.0) {
                // The offsets themselves measure the edge across the plane (as in the batch).
                const double den = double(e2) - double(e);
                if (std::fabs(den) > 2.2e-16) {
                    const double u = -double(e) / double(den);
                    if (u >= 0.0 && u <= 1.0) {
                        const float uf = float(u);
                        float *X = hits == 0 ? p1 : p2;
                        for (int a = 0; a < 3; ++a)
                            X[a] = (1.0f - uf) * P[a] + uf * R[a];
                        if (hits == 1)
                            copy3(second, X);
                        ++hits;
                    }
                }
            }
            for (int a = 0; a < 3; ++a)
                P[a] = R[a];
            e = e2;
        }
        if (hits < 2)
            continue;
        if (hits == 3) {
            std::cout << "efCount=3, mystery" << std::endl;
            keepDistinctEnd(p1, p2, second);
        }
        for (int a = 0; a < 3; ++a) {
            p1[a] += q[a];
            p2[a] += q[a];
        }
        crossing.planeIndex = 0;
        crossing.reserved = 0;
        crossings.append(crossing);
    }
    if (!join) {
        continuePath(crossings, curves, 0.001);
        return curves.count > 0;
    }
    ZQ::List<NurbsSurf *> pieces;
    continuePath(crossings, pieces, 0.001);
    joinPieces(pieces, curves);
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
