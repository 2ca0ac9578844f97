// The hit queries of the mesh-query code: facets preselected through the centroid hash, the
// hit test of a facet list with its substitute hit, and the normals of facet lists.
#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>

#include "mesh/mesh_hits.h"
#include "numerics/sparse_solvers.h"
#include "platform/worker_pool.h"

namespace {

typedef Mesh::CBaseMesh::CBaseHitInfo HitInfo;

// Facets with more corners than this are skipped by addSubstituteHit, since their corners are
// fetched into a fixed array of this size.
const int maxSubstituteCorners = 20;

// Lines a thread takes at a time in a side-by-side run of a line batch, and the fewest lines
// for which such a run pays.
const int linesPerChunk = 4;
const int sideBySideLines = 8;

// The facets of the centroids, ascending without duplicates; true when there is one.
bool facetsOfCentroids(const ZQ::List<Mesh::CFacetCentroid *> &found, ZQ::List<int> &facets)
{
    // Appends without clearing the list; both facetsNearPoint overloads clear it before calling.
    for (int i = 0; i < found.count; ++i)
        facets.append(found.items[i]->facet);
    facets.sortUnique(nullptr);
    return facets.count > 0;
}

// Adds the hits test(facet, hit) finds on the listed facets (1: a hit, 0: none, -1: the test
// gives up, and so does this at once) to the set in point order, then sorts it by distance.
// Answers -1 when a test gave up, else whether the set holds a hit.
template <class Test>
int hitEachFacet(const ZQ::List<int> &facets, ZQ::Set<HitInfo> &hits, Test test)
{
    // One record serves every facet test; each test fills it before a found hit is inserted.
    HitInfo hit;
    for (int i = 0; i < facets.count; ++i) {
        const int found = test(facets.items[i], hit);
        if (found < 0)
            return -1;
        if (found > 0)
            insertHitByPoint(hits, hit);
    }
    // Hits go in by point while the facets are tested, so only this final sort puts the set in
    // distance order.
    sortHitsByDistance(hits);
    return hits.count > 0 ? 1 : 0;
}

// The search of getHitsAlongLine: near(r) lists the facets within r cell sizes of the origin
// (true when there is one), hitList() hits them as hitEachFacet answers.
template <class Near, class HitList>
int hitsNearOrigin(Near near, HitList hitList)
{
    bool wideFound = false;
    // The narrow radius is tried first; only when it lists nothing does the wide radius fill the
    // list before the first test.
    if (!near(0.6))
        wideFound = near(1.9);
    int found = hitList();
    // The test is repeated only when the first one found nothing (a give-up, -1, is returned as
    // is) and the wide radius was not used yet. When both radii failed at the start, wideFound is
    // still false, so the wide search runs once more here. Example: 0.6 lists three facets that
    // are all missed, so 1.9 lists more facets and they are tested once.
    if (found == 0 && !wideFound && near(1.9))
        found = hitList();
    return found;
}

// The hit on the nearest edge of the listed facets when the line misses them all; false when no
// facet has an edge whose foot falls inside it.
bool addSubstituteHit(Mesh::CBaseMesh &mesh, const ZQ::List<int> &facets, const CVertex<float, 3> &origin,
                      const CVector<float, 3> &direction, ZQ::Set<HitInfo> &hits)
{
    // a and b are unit vectors spanning the plane across the line; b is direction × a, so both are
    // perpendicular to the direction.
    CVector<float, 3> a = anyPerpendicular(direction, 0.0f);
    a.normalize();
    CVector<float, 3> b;
    crossInto(direction, a, b);
    b.normalize();

    CVertex<float, 3> corners[maxSubstituteCorners];
    double best = DBL_MAX;
    int bestFacet = -1;
    int bestP = -1, bestQ = -1;
    for (int i = 0; i < facets.count; ++i) {
        const int f = facets.items[i];
        const int n = mesh.getCornerCount(f);
        if (n > maxSubstituteCorners)
            continue;
        bool fetched = true;
        // Fetching stops at the first corner the mesh cannot deliver, and that facet is then
        // skipped.
        for (int k = 0; k < n && fetched; ++k)
            fetched = mesh.getCorner(f, k, corners[k]);
        if (!fetched)
            continue;
        int p = -1, q = -1;
        // Measured in the a/b plane; p and q come back as the corner indices of the edge the
        // distance belongs to, and they are used below as that edge's end points.
        const double d = distanceToPolygonInPlane(corners, n, origin, a, b, p, q);
        // The comparison is strict, so on a tie the earlier facet in the list is kept.
        if (d < best) {
            best = d;
            bestFacet = f;
            bestP = p;
            bestQ = q;
        }
    }
    // No facet qualified: each one had too many corners, a corner that could not be fetched, or no
    // distance below DBL_MAX.
    if (bestFacet < 0)
        return false;

    CLocalVertex3f P, Q;
    mesh.getCorner(bestFacet, bestP, P);
    mesh.getCorner(bestFacet, bestQ, Q);
    const double o[3] = {origin[0], origin[1], origin[2]};
    const double d[3] = {direction[0], direction[1], direction[2]};
    // P and Q projected onto the plane through the origin across the line.
    double Pp[3], Qp[3];
    {
        // tp and tq are the components of P−o and Q−o along d; subtracting tp·d and tq·d moves P
        // and Q into the plane through the origin across the line.
        double tp = 0.0, tq = 0.0;
        for (int i = 0; i < 3; ++i) {
            tp += (double(P[i]) - o[i]) * d[i];
            tq += (double(Q[i]) - o[i]) * d[i];
        }
        for (int i = 0; i < 3; ++i) {
            Pp[i] = double(P[i]) - tp * d[i];
            Qp[i] = double(Q[i]) - tq * d[i];
        }
    }
    double pq2 = 0.0, dotOP = 0.0;
    for (int i = 0; i < 3; ++i) {
        pq2 += (Qp[i] - Pp[i]) * (Qp[i] - Pp[i]);
        dotOP += (o[i] - Pp[i]) * (Qp[i] - Pp[i]);
    }
    // s is where the origin's foot falls along Pp→Qp. A degenerate edge gives −1, which clamps to
    // 0 and picks P. Example: Pp=(0,0,0), Qp=(2,0,0), o=(3,0,0) gives dotOP=6 and pq2=4, so s=1.5,
    // which clamps to 1 and gives E=Q.
    double s = pq2 < 2.2e-16 ? -1.0 : dotOP / pq2;
    s = s < 0.0 ? 0.0 : (s > 1.0 ? 1.0 : s);
    double E[3];
    // E uses the same s on the unprojected 3D edge P→Q.
    for (int i = 0; i < 3; ++i)
        E[i] = (1.0 - s) * double(P[i]) + s * double(Q[i]);

    double unit[3] = {d[0], d[1], d[2]};
    double length = std::sqrt(unit[0] * unit[0] + unit[1] * unit[1] + unit[2] * unit[2]);
    // The floor keeps the division finite for a zero or NaN direction.
    if (!(length > 2.2e-16))
        length = 2.2e-16;
    double t = 0.0;
    for (int i = 0; i < 3; ++i) {
        unit[i] /= length;
        // t is the signed distance along the unit direction to the foot of E. The hit point below
        // is therefore the point on the line nearest E, not E itself.
        t += (E[i] - o[i]) * unit[i];
    }

    HitInfo hit;
    for (int i = 0; i < 3; ++i)
        hit[i] = float(o[i] + t * unit[i]);
    hit.facet = bestFacet;
    // The substitute's distance is left at DBL_MAX, not set to t.
    hit.distance = DBL_MAX;
    hit.isFallback = 0;
    mesh.getFacetNormal(bestFacet, hit.normal);
    ZQ::List<int> near;
    // The normal is smoothed over the facets within 0.98 cell sizes of the hit point, which is a
    // separate list from the facets searched above.
    if (facetsNearPoint(mesh, hit, near, 0.98))
        hit.normal = smoothedFacetNormal(mesh, near, bestFacet, true);
    insertHitByPoint(hits, hit);
    return true;
}

}  // namespace

bool facetsNearPoint(Mesh::CBaseMesh &mesh, const CVertex<float, 3> &point, ZQ::List<int> &facets,
                     double radiusFactor)
{
    // On an empty hash the caller's list is returned untouched, because it is cleared only after
    // this check.
    if (mesh.centroidHash.cellCount() == 0)
        return false;
    facets.clear();
    // The radius is given in cell sizes. Example: a factor of 0.6 with a cell size of 10 searches
    // within 6.
    const float r = float(radiusFactor * mesh.centroidHash.m_cellSize);
    return facetsOfCentroids(mesh.centroidHash.findWithinRadius(point, r, true), facets);
}

// This variant fills the caller's centroid list, so repeated calls reuse its storage, and it only
// reads the mesh.
bool facetsNearPoint(const Mesh::CBaseMesh &mesh, const CVertex<float, 3> &point, ZQ::List<int> &facets,
                     double radiusFactor, ZQ::List<Mesh::CFacetCentroid *> &found)
{
    if (mesh.centroidHash.cellCount() == 0)
        return false;
    facets.clear();
    found.clear();
    const float r = float(radiusFactor * mesh.centroidHash.m_cellSize);
    mesh.centroidHash.findWithinRadiusInto(point, r, true, found);
    return facetsOfCentroids(found, facets);
}

bool facetsNearLine(Mesh::CBaseMesh &mesh, const CVertex<float, 3> &origin, const CVector<float, 3> &direction,
                    ZQ::List<int> &facets, double radiusFactor)
{
    if (mesh.centroidHash.cellCount() == 0)
        return false;
    facets.clear();
    // Without coordinate arrays the line search is skipped; the list stays empty and the function
    // answers false.
    if (origin.coords && direction.coords)
        mesh.getCentroidsNearLine(origin, direction, facets, radiusFactor);
    facets.sortUnique(nullptr);
    return facets.count > 0;
}

bool hitFacetList(Mesh::CBaseMesh &mesh, const ZQ::List<int> &facets, const CVertex<float, 3> &origin,
                  const CVector<float, 3> &direction, ZQ::Set<HitInfo> &hits, bool bothSides, bool nearestIfNone,
                  double margin)
{
    // The line is set on the mesh before any facet is tested against it. This writes mesh state,
    // which is why the pointer query holds the mesh lock.
    mesh.setHitLine(origin, direction);
    // hitFacet answers only 1 or 0, so the -1 path of hitEachFacet never fires here. The set is
    // not cleared, so hits add to what the caller passed in.
    hitEachFacet(facets, hits, [&](int facet, HitInfo &hit) {
        return mesh.hitFacet(facet, hit, bothSides, margin) ? 1 : 0;
    });
    // A substitute is the only hit: the set stays sorted.
    if (nearestIfNone && hits.count == 0)
        addSubstituteHit(mesh, facets, origin, direction, hits);
    return hits.count > 0;
}

bool getHitsNearLine(Mesh::CBaseMesh &mesh, const CVertex<float, 3> &origin, const CVector<float, 3> &direction,
                     ZQ::Set<HitInfo> &hits, double radiusFactor)
{
    hits.clear(true, false);
    ZQ::List<int> facets;
    if (!facetsNearLine(mesh, origin, direction, facets, radiusFactor))
        return false;
    // Both sides count, a substitute is added when nothing is hit, and the margin is 0.
    return hitFacetList(mesh, facets, origin, direction, hits, true, true, 0.0);
}

bool getHitsNearPoint(Mesh::CBaseMesh &mesh, const CVertex<float, 3> &origin, const CVector<float, 3> &direction,
                      ZQ::Set<HitInfo> &hits, double radiusFactor)
{
    hits.clear(true, false);
    ZQ::List<int> facets;
    if (!facetsNearPoint(mesh, origin, facets, radiusFactor))
        return false;
    // Facets are gathered around the origin point, not along the line; the test itself is the same
    // as getHitsNearLine.
    return hitFacetList(mesh, facets, origin, direction, hits, true, true, 0.0);
}

bool getHitsAlongLine(Mesh::CBaseMesh *mesh, const CVertex<float, 3> &origin, const CVector<float, 3> &direction,
                      ZQ::Set<HitInfo> &hits)
{
    if (!mesh)
        return false;
    hits.clear(true, false);
    if (mesh->centroidHash.cellCount() == 0)
        return false;
    // The lock is taken only after the early returns, so no return path leaves it held.
    mesh->lock();
    ZQ::List<int> facets;
    // Both callbacks share one facet list: near refills it and hitList tests whatever it currently
    // holds. No substitute is asked for, so the answer is never -1.
    const int found = hitsNearOrigin([&](double r) { return facetsNearPoint(*mesh, origin, facets, r); },
                                     [&]() { return hitFacetList(*mesh, facets, origin, direction, hits, true,
                                                                 false, 0.0) ? 1 : 0; });
    mesh->unlock();
    return found > 0;
}

int getHitsAlongLine(Mesh::CBaseMesh &mesh, CLineHitScratch &scratch, const CVertex<float, 3> &origin,
                     const CVector<float, 3> &direction, ZQ::Set<HitInfo> &hits)
{
    hits.clear(true, false);
    if (mesh.centroidHash.cellCount() == 0)
        return 0;
    ZQ::List<int> &facets = scratch.facets;
    // There is no lock here; all working lists and the hit line live in the caller's scratch
    // record, so each thread needs a scratch record of its own.
    return hitsNearOrigin(
        [&](double r) { return facetsNearPoint(mesh, origin, facets, r, scratch.found); },
        [&]() {
            // The line is written into scratch.line rather than through setHitLine, and this
            // happens again on each call of hitList.
            Mesh::CBaseMesh::placeHitLine(scratch.line, origin, direction);
            return hitEachFacet(facets, hits, [&](int facet, HitInfo &hit) {
                // This answer is passed through unchanged, so a −1 from any facet ends the search
                // with −1.
                return mesh.hitFacetReading(facet, hit, true, 0.0, scratch.line);
            });
        });
}

// --- CLineHitBatch -------------------------------------------------------------------------------

int CLineHitBatch::add(const CVertex<float, 3> &origin, const CVector<float, 3> &direction)
{
    lines.emplace_back();
    Line &line = lines.back();
    line.origin = origin;
    line.direction = direction;
    // The returned index is the k that take expects for this line.
    return int(lines.size()) - 1;
}

void CLineHitBatch::run(Mesh::CBaseMesh *mesh)
{
    const int count = int(lines.size());
    const int workers = sparseWorkerCount();
    // Nothing runs when there are fewer than sideBySideLines lines, fewer than two workers, an
    // empty hash, a mesh that needs scratch to read, or kept hits from an earlier run. The lines
    // then keep their state for take.
    if (!mesh || count < sideBySideLines || workers < 2 || mesh->centroidHash.cellCount() == 0 ||
        !mesh->readsWithoutScratch() || !found.empty())
        return;
    // Under the mesh lock, as the facet bounds are taken lazily by getHitsAlongLine.
    mesh->lock();
    const bool bounds = mesh->takeFacetBounds();
    mesh->unlock();
    if (!bounds)
        return;
    // Example: 10 lines make (10+3)/4 = 3 chunks, so with 8 workers only 3 blocks are started.
    const int chunks = (count + linesPerChunk - 1) / linesPerChunk;
    const int blocks = std::min(workers, chunks);
    // Each block keeps the hits it finds in a list of its own, as plain values: the hit records
    // handed out are made on the calling thread.
    found.resize(static_cast<std::size_t>(blocks));
    std::atomic<int> next{0};
    auto block = [&](int b) {
        CLineHitScratch scratch;
        ZQ::Set<HitInfo> hits;
        std::vector<FoundHit> &kept = found[static_cast<std::size_t>(b)];
        // next++ is an atomic fetch-add, so each chunk index goes to exactly one block. A block
        // keeps taking chunks until they run out.
        for (int c = next++; c < chunks; c = next++) {
            const int end = std::min(count, (c + 1) * linesPerChunk);
            for (int k = c * linesPerChunk; k < end; ++k) {
                Line &line = lines[static_cast<std::size_t>(k)];
                // State −1 marks a line whose search gave up; 1 marks a finished line, including
                // one with no hits.
                line.state = getHitsAlongLine(*mesh, scratch, line.origin, line.direction, hits) < 0 ? -1 : 1;
                line.block = b;
                // first and count locate this line's hits inside the block's own list; a given-up
                // line gets count 0.
                line.first = int(kept.size());
                line.count = line.state > 0 ? hits.count : 0;
                for (int h = 0; h < line.count; ++h) {
                    const HitInfo &hit = *hits.items[h];
                    kept.push_back(FoundHit{hit.facet, hit.isFallback, hit.distance, {hit[0], hit[1], hit[2]},
                                            {hit.normal[0], hit.normal[1], hit.normal[2]}});
                }
                hits.clear(true, false);
            }
        }
    };
    Platform::WorkerPool::process().run(blocks, block);
}

bool CLineHitBatch::take(int k, Mesh::CBaseMesh *mesh, ZQ::Set<HitInfo> &hits)
{
    Line &line = lines[static_cast<std::size_t>(k)];
    if (line.state <= 0)
        return getHitsAlongLine(mesh, line.origin, line.direction, hits);
    // State 0 marks the line as taken, so a second take of the same k runs the locked query again.
    line.state = 0;
    hits.clear(true, false);
    const std::vector<FoundHit> &kept = found[static_cast<std::size_t>(line.block)];
    for (int h = 0; h < line.count; ++h) {
        const FoundHit &f = kept[static_cast<std::size_t>(line.first + h)];
        // New records are built here from the plain values, on the thread that calls take.
        HitInfo *hit = new HitInfo();
        for (int c = 0; c < 3; ++c) {
            (*hit)[c] = f.point[c];
            hit->normal[c] = f.normal[c];
        }
        hit->facet = f.facet;
        hit->distance = f.distance;
        hit->isFallback = f.isFallback;
        hits.insertAt(hit, hits.count - 1);
    }
    return hits.count > 0;
}

bool getHitsAlongLocalNormal(Mesh::CBaseMesh *mesh, const CVertex<float, 3> &point, ZQ::Set<HitInfo> &hits)
{
    hits.clear(true, false);
    if (!mesh || mesh->centroidHash.cellCount() == 0)
        return false;
    mesh->lock();
    ZQ::List<int> facets;
    bool wide = false;
    // Facets within 0.6 cell sizes are tried first, then 1.75 cell sizes. wide records that the
    // larger radius was already used.
    bool found = facetsNearPoint(*mesh, point, facets, 0.6);
    if (!found) {
        wide = true;
        found = facetsNearPoint(*mesh, point, facets, 1.75);
    }
    bool hit = false;
    if (found) {
        // The line runs through the point along the averaged normal of the nearby facets.
        const CVector<float, 3> n = averageFacetNormal(*mesh, facets);
        hit = hitFacetList(*mesh, facets, point, n, hits, true, false, 0.0);
        // When the narrow facets gave no hit, the wider list is tried once. The same normal is
        // kept, computed from the narrow facets.
        if (!wide && hits.count == 0 && facetsNearPoint(*mesh, point, facets, 1.75))
            hit = hitFacetList(*mesh, facets, point, n, hits, true, false, 0.0);
    }
    mesh->unlock();
    return found ? hit : false;
}

CVector<float, 3> averageFacetNormal(Mesh::CBaseMesh &mesh, const ZQ::List<int> &facets)
{
    double sum[3] = {0.0, 0.0, 0.0};
    CLocalVector3f n;
    for (int i = 0; i < facets.count; ++i) {
        // Each normal is weighted by its facet's area; facets with a non-finite area are skipped.
        const double area = mesh.getFacetAreaNormal(facets.items[i], n);
        if (!std::isfinite(area))
            continue;
        const double w[3] = {area * n[0], area * n[1], area * n[2]};
        // Each weighted normal is flipped to agree with the running sum, so facets facing opposite
        // ways add up instead of cancelling. Example: area 2 with (0,0,1) gives sum (0,0,2); then
        // area 1 with (0,0,−1) has dot −2, is flipped, and the sum becomes (0,0,3).
        const double sign = sum[0] * w[0] + sum[1] * w[1] + sum[2] * w[2] < 0.0 ? -1.0 : 1.0;
        for (int k = 0; k < 3; ++k)
            sum[k] += sign * w[k];
    }
    CVector<float, 3> result(static_cast<float>(sum[0]), static_cast<float>(sum[1]), static_cast<float>(sum[2]));
    result.normalize();
    return result;
}

CVector<float, 3> smoothedFacetNormal(Mesh::CBaseMesh &mesh, const ZQ::List<int> &facets, int facet, bool smooth)
{
    CVector<float, 3> normal;
    if (!smooth) {
        mesh.getFacetNormal(facet, normal);
        return normal;
    }
    ZQ::List<int> neighbours;
    neighbours.append(facet);
    CLocalVertex3f c, k;
    const int n = mesh.getCornerCount(facet);
    // This is the squared form of 0.001; corners closer than 0.001 to a corner of the facet count
    // as shared.
    const double limit = 0.001 * 0.001;
    for (int i = 0; i < n; ++i) {
        if (!mesh.getCorner(facet, i, c))
            continue;
        // Every listed facet that shares a corner with facet joins the average. The facet itself
        // matches too if it is in the list.
        for (int j = 0; j < facets.count; ++j) {
            const int g = facets.items[j];
            const int m = mesh.getCornerCount(g);
            for (int l = 0; l < m; ++l) {
                if (!mesh.getCorner(g, l, k))
                    continue;
                double d2 = 0.0;
                for (int a = 0; a < 3; ++a)
                    d2 += (double(c[a]) - double(k[a])) * (double(c[a]) - double(k[a]));
                if (d2 < limit) {
                    neighbours.append(g);
                    // Only the first matching corner of g is needed for each corner of facet. g
                    // can still be appended once per shared corner, which sortUnique below
                    // removes.
                    break;
                }
            }
        }
    }
    neighbours.sortUnique(nullptr);
    return averageFacetNormal(mesh, neighbours);
}

CVector<float, 3> meanMeshNormal(Mesh::CBaseMesh &mesh)
{
    double sum[3] = {0.0, 0.0, 0.0};
    CLocalVector3f n;
    const int count = mesh.getFacetCount();
    // Facet normals are summed unweighted and unflipped; facets whose normal cannot be fetched are
    // skipped.
    for (int f = 0; f < count; ++f) {
        if (!mesh.getFacetNormal(f, n))
            continue;
        for (int k = 0; k < 3; ++k)
            sum[k] += n[k];
    }
    CVector<float, 3> result(static_cast<float>(sum[0]), static_cast<float>(sum[1]), static_cast<float>(sum[2]));
    result.normalize();
    return result;
}
