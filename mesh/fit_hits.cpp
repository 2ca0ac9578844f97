// Fit hits under a surface, the snap of its control net onto the mesh, and its orientation.
#include "mesh/fit_hits.h"

#include <cmath>
#include <iostream>
#include <vector>

#include "containers/set.h"
#include "mesh/base_mesh.h"
#include "mesh/mesh_hits.h"
#include "numerics/progress.h"
#include "numerics/statistics.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/projection_problems.h"

namespace {

typedef Mesh::CBaseMesh::CBaseHitInfo HitInfo;

const int fineRefinement = 3;
const double degenerateNormal = 0.9;
const double clampFactor = 4.5;

void toFloat(const Vector &v, CVertex<float, 3> &out)
{
    for (int c = 0; c < 3; ++c)
        out[c] = float(v[c]);
}

double dot3(const Vector &a, const CVector<float, 3> &b)
{
    return a[0] * double(b[0]) + a[1] * double(b[1]) + a[2] * double(b[2]);
}

// -1 when the hit's facet faces against the line direction D, else +1.
int sideOf(const HitInfo &hit, const Vector &D) { return dot3(D, hit.normal) < 0.0 ? -1 : 1; }

// The state of one sampling run.
struct CHitChoice {
    bool sameSide;
    int orientationSign;  // 0 until the first sample with hits fixes it
};

// The index of the hit to take in hits, or -1 when the sample has none: the nearest one, or
// under sameSide the first on the side of the first sample's hit, with a second search that
// follows the facet orientation of an earlier neighbour.
int chooseHit(CHitChoice &choice, Mesh::CBaseMesh &mesh, ZQ::Set<HitInfo> &hits, const Vector &D,
              const CVertex<float, 3> &origin, const CVector<float, 3> &direction, const CMessPunktArray &points,
              int i, int j)
{
    if (hits.count == 0)
        return -1;
    if (!choice.sameSide)
        return 0;
    if (choice.orientationSign == 0) {
        choice.orientationSign = sideOf(*hits.items[0], D);
        return 0;
    }
    for (int k = 0; k < hits.count; ++k)
        if (sideOf(*hits.items[k], D) == choice.orientationSign)
            return k;
    std::cout << " no suitable hit found." << std::endl;
    mesh.getHits(origin, direction, hits, true, false, false, nullptr, 0.0);
    int q = -1;
    if (findNeighbourFitPoint(points, i, j, q)) {
        const Vector &N = points.items[q].Normal;
        for (int k = 0; k < hits.count; ++k)
            if (N.n >= 3 && dot3(N, hits.items[k]->normal) > 0.0)
                return k;
    }
    std::cout << "selection on second stage: no success." << std::endl;
    hits.clear(true, false);
    return -1;
}

double squaredDistance(const Vector &a, const Vector &b)
{
    double s = 0.0;
    for (int c = 0; c < 3; ++c)
        s += (a[c] - b[c]) * (a[c] - b[c]);
    return s;
}

// Every control point moves onto the hit of its record; beyond clampFactor rms distances the
// hit is first drawn back towards the control point (unless misses were retried).
void snapControlPoints(NurbsSurf *surface, CMessPunktArray &points, bool retryMisses)
{
    CStatistics stats;
    for (int k = 0; k < points.count; ++k)
        stats.add(std::sqrt(points.items[k].dist2));
    const double sigma = stats.rms();
    Vector K;
    for (int k = 0; k < points.count; ++k) {
        MessPunkt &p = points.items[k];
        if (p.spanU < 0 || p.spanV < 0)
            continue;
        if (!retryMisses && std::sqrt(p.dist2) > clampFactor * sigma) {
            surface->cartesianControlPoint(p.spanU, p.spanV, K);
            Vector d = vectorDifference(p.Point, K);
            d.normalize();
            for (int c = 0; c < 3; ++c)
                p.Point[c] = K[c] + clampFactor * sigma * d[c];
        }
        surface->setCartesianControlPoint(p.spanU, p.spanV, p.Point);
    }
}

// Every control point whose hit is not a substitute moves on along the hit normal by the gap
// between hit and surface, scaled by how little the control point alone shapes the surface.
void pushControlPoints(NurbsSurf *surface, CMessPunktArray &points)
{
    int m = 3;
    if (surface->uKnots && surface->uKnots->p > m)
        m = surface->uKnots->p;
    if (surface->vKnots && surface->vKnots->p > m)
        m = surface->vKnots->p;
    const double g = std::sqrt(3.0) * 1.2 * (m - 2);
    Vector K;
    for (int k = 0; k < points.count; ++k) {
        const MessPunkt &p = points.items[k];
        if (p.group == 1)
            continue;
        surface->cartesianControlPoint(p.spanU, p.spanV, K);
        const Vector S = surface->pointAt(p.uv[0], p.uv[1]);
        double gap = 0.0;
        for (int c = 0; c < 3; ++c)
            gap += (p.Point[c] - S[c]) * p.Normal[c];
        const double h = std::sqrt((1.0 - basisMaximumProduct(surface, p.spanU, p.spanV)) * g);
        for (int c = 0; c < 3; ++c)
            K[c] += h * gap * p.Normal[c];
        surface->setCartesianControlPoint(p.spanU, p.spanV, K);
    }
}

}  // namespace

void fitSampleGrid(const NurbsSurf *surface, int refineU, int refineV, Vector &U, Vector &V)
{
    Vector u, v;
    if (surface->uKnots)
        surface->uKnots->greville(u);
    if (surface->vKnots)
        surface->vKnots->greville(v);
    U = Vector(u, refineU > 0 ? refineU : 0);
    V = Vector(v, refineV > 0 ? refineV : 0);
}

namespace {

// The surface point P and normal N at (u, v) and the line from P along N; false where the normal
// is shorter than 0.9 (a collapsed side).
bool surfaceNormalLine(NurbsSurf *surface, double u, double v, Vector &P, Vector &N, CVertex<float, 3> &origin,
                       CVector<float, 3> &direction)
{
    surface->pointAtInto(P, u, v);
    N = surface->normalAt(u, v);
    if (norm(N) < degenerateNormal)
        return false;
    toFloat(P, origin);
    toFloat(N, direction);
    return true;
}

// What surfaceNormalHits asks once the hits near the origin are in: those all along the line when
// there are none.
bool hitsAllAlongLine(Mesh::CBaseMesh *mesh, const CVertex<float, 3> &origin, const CVector<float, 3> &direction,
                      ZQ::Set<HitInfo> &hits, bool nearestIfNone)
{
    if (hits.count == 0)
        mesh->getHits(origin, direction, hits, true, nearestIfNone, false, nullptr, 0.0);
    return hits.count > 0;
}

}  // namespace

bool surfaceNormalHits(NurbsSurf *surface, Mesh::CBaseMesh *mesh, double u, double v, Vector &P, Vector &N,
                       ZQ::Set<HitInfo> &hits, bool nearestIfNone)
{
    CLocalVertex3f origin;
    CLocalVector3f direction;
    if (!surfaceNormalLine(surface, u, v, P, N, origin, direction))
        return false;
    getHitsAlongLine(mesh, origin, direction, hits);
    return hitsAllAlongLine(mesh, origin, direction, hits, nearestIfNone);
}

CSurfaceNormalLines::CSurfaceNormalLines(NurbsSurf *surface, Mesh::CBaseMesh *mesh, const Vector &U,
                                         const Vector &V)
    : mesh(mesh)
{
    samples.reserve(static_cast<std::size_t>(U.n > 0 && V.n > 0 ? U.n * V.n : 0));
    CLocalVertex3f origin;
    CLocalVector3f direction;
    for (int i = 0; i < U.n; ++i)
        for (int j = 0; j < V.n; ++j) {
            samples.emplace_back();
            Sample &s = samples.back();
            s.P.resize(3);
            s.N.resize(3);
            s.line = surfaceNormalLine(surface, U[i], V[j], s.P, s.N, origin, direction) ? lines.add(origin, direction)
                                                                                       : -1;
        }
    lines.run(mesh);
}

bool CSurfaceNormalLines::hits(int k, Vector &P, Vector &N, ZQ::Set<HitInfo> &hits, bool nearestIfNone)
{
    const Sample &s = samples[static_cast<std::size_t>(k)];
    P = s.P;
    N = s.N;
    if (s.line < 0)
        return false;
    CLocalVertex3f origin;
    CLocalVector3f direction;
    toFloat(P, origin);
    toFloat(N, direction);
    lines.take(s.line, mesh, hits);
    return hitsAllAlongLine(mesh, origin, direction, hits, nearestIfNone);
}

bool findNeighbourFitPoint(const CMessPunktArray &points, int i, int j, int &index)
{
    for (int k = 0; k < points.count; ++k) {
        const int a = points.items[k].spanU, b = points.items[k].spanV;
        if ((a == i && b == j - 1) || (a == i - 1 && (b == j + 1 || b == j || b == j - 1))) {
            index = k;
            return true;
        }
    }
    index = -1;
    return false;
}

double basisMaximumProduct(NurbsSurf *surface, int i, int j)
{
    // The knot vector's search answers 1 - N at the maximum it found.
    double u = 0.0, v = 0.0;
    return (1.0 - surface->uKnots->basisMaximum(i, u)) * (1.0 - surface->vKnots->basisMaximum(j, v));
}

int selectFitHits(NurbsSurf *surface, Mesh::CBaseMesh *mesh, CMessPunktArray &points, bool snap,
                  bool pushAlongNormal, bool retryMisses, bool sameSide, CProgress *progress, double margin,
                  double cosLimit, bool *oppositeVote, bool nearestOnRetry)
{
    if (!surface || !mesh)
        return 0;
    Vector U, V;
    const int refine = snap ? 0 : fineRefinement;
    fitSampleGrid(surface, refine, refine, U, V);
    CHitChoice choice = {sameSide, 0};
    if (progress)
        progress->start(1, U.n * V.n);

    // The samples' lines depend on the surface alone: they are taken first, in grid order (the
    // projections of the control points start from the parameters the previous one left), and
    // their hits near the origin are found side by side. What follows looks at the samples before
    // and runs in grid order.
    struct Sample {
        double u, v;
        Vector E, D;
        int line;  // in lines; -1 for a collapsed normal
    };
    std::vector<Sample> samples;
    samples.reserve(static_cast<std::size_t>(U.n > 0 && V.n > 0 ? U.n * V.n : 0));
    CLineHitBatch lines;
    Vector K(3), E(3), D(3);
    CLocalVertex3f origin;
    CLocalVector3f direction;
    for (int i = 0; i < U.n; ++i)
        for (int j = 0; j < V.n; ++j) {
            if (snap) {
                surface->cartesianControlPoint(i, j, K);
                projectPointOnSurface(surface, K, U[i], V[j]);
                E = K;
            } else {
                surface->pointAtInto(E, U[i], V[j]);
            }
            D = surface->normalAt(U[i], V[j]);
            toFloat(E, origin);
            toFloat(D, direction);
            samples.push_back(Sample{U[i], V[j], E, D, norm(D) < degenerateNormal ? -1 : lines.add(origin, direction)});
        }
    lines.run(mesh);

    ZQ::Set<HitInfo> hits;
    MessPunkt record;
    record.uv.resize(2);
    for (int i = 0; i < U.n; ++i)
        for (int j = 0; j < V.n; ++j) {
            if (progress) {
                progress->step(1);
                if (progress->isAborted())
                    return 0;
            }
            const Sample &sample = samples[static_cast<std::size_t>(i * V.n + j)];
            if (sample.line < 0)
                continue;
            E = sample.E;
            D = sample.D;
            record.uv[0] = sample.u;
            record.uv[1] = sample.v;
            toFloat(E, origin);
            toFloat(D, direction);
            lines.take(sample.line, mesh, hits);
            if (hits.count == 0)
                mesh->getHits(origin, direction, hits, true, true, false, nullptr, margin);
            if (hits.count == 0 && retryMisses)
                mesh->getHits(origin, direction, hits, true, nearestOnRetry, false, nullptr, 0.0);
            int q = -1;
            if (hits.count == 0 && retryMisses && findNeighbourFitPoint(points, i, j, q)) {
                // From the foot of the neighbour's hit on the line.
                const Vector d = normalizedVector(D);
                const double t = dotProduct(vectorDifference(points.items[q].Point, E), d);
                for (int c = 0; c < 3; ++c)
                    E[c] += t * d[c];
                toFloat(E, origin);
                mesh->getHits(origin, direction, hits, true, nearestOnRetry, false, nullptr, 0.0);
            }
            const int k = chooseHit(choice, *mesh, hits, D, origin, direction, points, i, j);
            if (k < 0)
                continue;
            const HitInfo &hit = *hits.items[k];
            record.Point.resize(3);
            record.Normal.resize(3);
            for (int c = 0; c < 3; ++c) {
                record.Point[c] = hit[c];
                record.Normal[c] = hit.normal[c];
            }
            record.group = hit.isFallback;
            record.dist2 = squaredDistance(record.Point, snap ? sample.E : E);
            record.spanU = i;
            record.spanV = j;
            if (cosLimit < 0.0 || (cosLimit > 0.0 && std::fabs(dotProduct(D, record.Normal)) > cosLimit))
                points.append(record);
        }
    hits.clear(true, false);

    if (snap && !oppositeVote)
        snapControlPoints(surface, points, retryMisses);
    if (snap && pushAlongNormal && !oppositeVote)
        pushControlPoints(surface, points);
    if (oppositeVote) {
        int opposing = 0;
        for (int k = 0; k < points.count; ++k) {
            const MessPunkt &p = points.items[k];
            if (p.Normal.n == 3 && dotProduct(surface->normalAt(p.uv[0], p.uv[1]), p.Normal) < 0.0)
                ++opposing;
        }
        *oppositeVote = opposing > points.count / 2;
    }
    for (int k = 0; k < points.count; ++k)
        points.items[k].Normal.resize(0);
    return points.count;
}

bool orientSurfaceToMesh(NurbsSurf *surface, Mesh::CBaseMesh *mesh)
{
    if (!mesh)
        return false;
    CMessPunktArray points;
    bool opposite = false;
    selectFitHits(surface, mesh, points, true, false, false, false, nullptr, 0.0, -1.0, &opposite, false);
    if (opposite && surface)
        surface->reverse(0);
    return true;
}
