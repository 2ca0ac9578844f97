// The mesh vertex map: its builder, the simple kinds of map (identity, polygon by polygon,
// nearest vertex), the walk across the polygons from a border corner, the map by picking and
// growing, and the queries on a built map.
#include "mesh/mesh_map.h"

#include <cfloat>
#include <cmath>
#include <iostream>

#include "containers/vector.h"
#include "mesh/flat_mesh.h"
#include "mesh/polygon_vertices.h"
#include "numerics/statistics.h"
#include "platform/stopwatch.h"

namespace {

// The position of vertex i as floats; false when the mesh cannot deliver it.
bool vertexPosition(const CFlatMesh *mesh, int i, CVertex<float, 3> &p)
{
    // A null mesh answers false.
    return mesh && mesh->getVertex(i, p);
}

double floatDistance(const CVertex<float, 3> &a, const CVertex<float, 3> &b)
{
    return std::sqrt(double(distance2(a, b)));
}

}  // namespace

// =================================================================================================
// Construction and the builder
// =================================================================================================

CMeshMap::CMeshMap()
    : valid(false),
      source(nullptr),
      target(nullptr),
      sourceFacetCount(0),
      targetFacetCount(0),
      sourceVertexCount(0),
      targetVertexCount(0)
{
    // With both meshes null, build only clears the map and answers false, leaving valid false.
    build();
}

CMeshMap::CMeshMap(CFlatMesh *sourceMesh, CFlatMesh *targetMesh)
    : valid(false),
      source(sourceMesh),
      target(targetMesh),
      sourceFacetCount(0),
      targetFacetCount(0),
      sourceVertexCount(0),
      targetVertexCount(0)
{
    build();
}

// Each mesh change rebuilds the whole map, so setting both meshes builds twice.
bool CMeshMap::setSource(CFlatMesh *mesh)
{
    source = mesh;
    return build();
}

bool CMeshMap::setTarget(CFlatMesh *mesh)
{
    target = mesh;
    return build();
}

// Reads the vertex counts that build sets first, so it must run after them.
void CMeshMap::countValences()
{
    sourceValences.clear(true, false);
    targetValences.clear(true, false);
    for (int v = 0; v < sourceVertexCount; ++v)
        addToHistogram(sourceValences, getVertexValence(source, v));
    for (int v = 0; v < targetVertexCount; ++v)
        addToHistogram(targetValences, getVertexValence(target, v));
}

// Both meshes must be set; build calls this only after its null check.
void CMeshMap::clearDerivedData()
{
    target->clearDerivedData();
    source->clearDerivedData();
}

bool CMeshMap::build()
{
    valid = false;
    sourceValences.clear(true, false);
    targetValences.clear(true, false);
    vertexMap.clear();
    if (!source || !target)
        return false;

    sourceVertexCount = source->getVertexCount();
    targetVertexCount = target->getVertexCount();
    sourceFacetCount = source->getFacetCount();
    targetFacetCount = target->getFacetCount();
    // Derived data is computed for the whole build and freed again on every exit after this point.
    source->computeDerivedData();
    target->computeDerivedData();

    countValences();
    // The first map tried is the identity: source vertex v maps to target vertex v.
    vertexMap.reserve(sourceVertexCount, true);
    for (int v = 0; v < sourceVertexCount; ++v)
        vertexMap.append(v);

    bool ok = fits();
    // A difference in the number of valence classes also counts as differing counts.
    const bool countsDiffer = sourceVertexCount != targetVertexCount || sourceFacetCount != targetFacetCount ||
                              sourceValences.count != targetValences.count;
    if (countsDiffer) {
        mapByPicking();
        // When the facet counts are equal, the picked map is accepted without fits(); otherwise it
        // must pass fits().
        ok = sourceFacetCount == targetFacetCount ? true : fits();
    }
    if (!ok) {
        // When counts differ and the picked map did not fit, compatible starts false and the build
        // gives up. With equal counts, the histograms are compared item by item, valence and
        // count.
        bool compatible = !countsDiffer;
        for (int j = 0; compatible && j < sourceValences.count; ++j)
            compatible = sourceValences[j]->valence == targetValences[j]->valence &&
                         sourceValences[j]->count == targetValences[j]->count;
        if (!compatible) {
            clearDerivedData();
            return false;
        }
    }
    if (!ok) {
        std::cout << "default map doesnt fit, create polygon map " << std::endl;
        // Later strategies start from the map left by earlier ones. mapByPolygons overwrites only
        // the vertices of facets with matching corner counts, so stale entries can remain.
        for (int offset = 0; offset < 4 && !ok; ++offset) {
            mapByPolygons(false, offset);
            ok = fits();
        }
    }
    if (!ok) {
        std::cout << "checking inverse polygon mode" << std::endl;
        // Example for a reversed map: with n=3 and offset 2, corners j=0,1,2 go to target corners
        // 2,1,0.
        for (int offset = 2; offset < 6 && !ok; ++offset) {
            mapByPolygons(true, offset);
            ok = fits();
        }
    }
    if (!ok) {
        std::cout << "inverse polygon map doesnt fit" << std::endl;
        // The nearest-vertex map compares every pair of vertices, so it is tried only for fewer
        // than 2500 source vertices.
        if (sourceVertexCount < 2500) {
            std::cout << " give NN a try: " << std::endl;
            mapByNearestVertex();
            ok = fits();
        }
    }
    if (!ok) {
        std::cout << "create a general map " << std::endl;
        {
            StopUhr timer(true, "Create General Map");
            // mapByPolygonWalk and mapByPicking both reset every entry to −1 before filling the
            // map.
            mapByPolygonWalk();
        }
        ok = fits();
    }
    if (!ok) {
        std::cout << "create an incompatible map at least " << std::endl;
        {
            StopUhr timer(true, "Create incompatible Map");
            mapByPicking();
        }
        ok = fits();
    }
    // valid reflects only the last fits() result, and the derived data is freed whether or not the
    // map fits.
    valid = ok;
    clearDerivedData();
    return ok;
}

bool CMeshMap::fits()
{
    // The map must have exactly one entry per source vertex.
    if (!source || !target || vertexMap.count != source->getVertexCount())
        return false;
    const int targetCount = target->getVertexCount();
    for (int i = 0; i < vertexMap.count; ++i) {
        const int t = vertexMap[i];
        // Entries outside the target's range, such as −1 for unmapped, are not checked. A map with
        // every entry at −1 fits, and duplicate targets are not detected.
        if (t < 0 || t >= targetCount)
            continue;
        // Every mapped pair must have equal valence.
        if (getVertexValence(source, i) != getVertexValence(target, t))
            return false;
    }
    return true;
}

// =================================================================================================
// The simple kinds of map
// =================================================================================================

void CMeshMap::mapByPolygons(bool reversed, int offset)
{
    // With differing facet counts the map is left unchanged.
    if (sourceFacetCount != targetFacetCount)
        return;
    for (int i = 0; i < sourceFacetCount; ++i) {
        const int n = source->getCornerCount(i);
        if (n != target->getCornerCount(i) || n < 1)
            continue;
        for (int j = 0; j < n; ++j) {
            // Forward maps use offset+j; reversed maps walk backwards from offset and wrap into
            // 0..n−1.
            const int k = reversed ? ((offset - j) % n + n) % n : offset + j;
            const int s = source->getCornerIndex(i, j);
            // A vertex shared by several facets is written once per facet, and the last facet in
            // index order decides its entry.
            if (s >= 0 && s < vertexMap.count)
                vertexMap[s] = target->getCornerIndex(i, k);
        }
    }
}

void CMeshMap::mapByNearestVertex()
{
    CLocalVertex3f p, q;
    const int targetCount = target->getVertexCount();
    for (int s = 0; s < vertexMap.count; ++s) {
        int partner = -1;
        if (source->getVertex(s, p)) {
            // partner stays −1 when the source vertex cannot be fetched or no target vertex is
            // nearer than 1e10. Ties keep the lowest target index.
            double best = 1e10;
            for (int t = 0; t < targetCount; ++t) {
                if (!target->getVertex(t, q))
                    continue;
                const double d = floatDistance(p, q);
                if (d < best) {
                    best = d;
                    partner = t;
                }
            }
        }
        vertexMap[s] = partner;
    }
}

// =================================================================================================
// Queries and the blend
// =================================================================================================

bool CMeshMap::getPair(int i, CVertex<float, 3> &sourcePoint, CVertex<float, 3> &targetPoint)
{
    if (i < 0 || i >= vertexMap.count)
        return false;
    // The source position is fetched even when the answer turns out false; only the target fetch
    // and the mapping decide the result.
    vertexPosition(source, i, sourcePoint);
    const int t = vertexMap[i];
    if (t < 0)
        return false;
    return vertexPosition(target, t, targetPoint);
}

bool CMeshMap::getDisplacement(int i, Vector &d)
{
    d.resize(3);
    // Both overloads use the member scratch points, and blendTarget relies on scratchSource still
    // holding the source position afterwards.
    if (!getPair(i, scratchSource, scratchTarget))
        return false;
    for (int k = 0; k < 3; ++k)
        d[k] = double(scratchTarget[k]) - double(scratchSource[k]);
    return true;
}

bool CMeshMap::getDisplacement(int i, CVector<float, 3> &d)
{
    if (!getPair(i, scratchSource, scratchTarget))
        return false;
    for (int k = 0; k < 3; ++k)
        d[k] = scratchTarget[k] - scratchSource[k];
    return true;
}

bool CMeshMap::unmapVertex(int i)
{
    if (!source || i < 0 || i >= source->getVertexCount() || i >= vertexMap.count)
        return false;
    vertexMap[i] = -1;
    return true;
}

int CMeshMap::findSourceVertex(int t) const
{
    // A linear search returning the lowest source index mapped to t, or −1 when there is none.
    for (int i = 0; i < vertexMap.count; ++i)
        if (vertexMap[i] == t)
            return i;
    return -1;
}

bool CMeshMap::blendTarget(double factor)
{
    CVector<float, 3> d;
    CLocalVertex3f p;
    for (int i = 0; i < vertexMap.count; ++i) {
        // Unmapped vertices and vertices that cannot be fetched are skipped and keep their target
        // position.
        if (!getDisplacement(i, d))
            continue;
        for (int k = 0; k < 3; ++k)
            p[k] = float(double(scratchSource[k]) - factor * double(d[k]));
        target->setVertex(vertexMap[i], p);
    }
    if (target) {
        // Reports the moved geometry to the target once, after all vertices are set.
        target->geometryChanged();
        target->modified = true;
    }
    return true;
}

// =================================================================================================
// Map by polygon walk
// =================================================================================================

namespace {

// One border corner: the vertex with its two border neighbours, its hinge angle and normals.
struct CMapTriangle {
    // polygon comes from the first edge record listed at the corner, which need not be one of its
    // border records.
    int polygon = -1;
    int previous = -1;
    int corner = -1;
    int next = -1;
    double angle = 0.0;
    CVertex<float, 3> position;
    CVertex<float, 3> facetNormal;
    // cornerNormal is the unit normal of the triangle previous–corner–next; mapByPolygonWalk
    // compares these normals to tell whether the target runs the opposite way.
    CVertex<float, 3> cornerNormal;
};

// Fills the record of vertex v when v is a border corner: exactly two border records listed at
// it, one ending and one starting there.
bool fillMapTriangle(CFlatMesh *mesh, int v, CMapTriangle &t)
{
    const CFlatMesh::CDerivedData &dd = mesh->derivedData;
    // Needs the vertex records made by computeDerivedData, which build runs before any map is
    // made.
    if (!dd.vertexRecords || v < 0 || v >= dd.vertexCount)
        return false;
    const CFlatMesh::MeshVertex &mv = dd.vertexRecords[v];
    if (mv.edges.count < 1)
        return false;
    int borders = 0, previous = -1, next = -1;
    for (int e = 0; e < mv.edges.count; ++e) {
        const CFlatMesh::CPolygonEdge *r = mv.edges.items[e];
        if (!r->isBoundary())
            continue;
        ++borders;
        if (r->to == v)
            previous = r->from;
        if (r->from == v)
            next = r->to;
    }
    // Only a corner with exactly two border records qualifies, one ending at v and one starting
    // there.
    if (borders != 2 || previous < 0 || next < 0)
        return false;
    t.polygon = mv.edges.items[0]->polygon;
    t.previous = previous;
    t.corner = v;
    t.next = next;
    CVector<float, 3> normal;
    mesh->getFacetNormal(t.polygon, normal);
    t.facetNormal = normal;
    t.angle = mesh->getHingeAngle(previous, v, next, &normal);
    CLocalVertex3f pp, pn;
    mesh->getVertex(v, t.position);
    mesh->getVertex(previous, pp);
    mesh->getVertex(next, pn);
    // The cross product is taken of (corner − previous) and (next − previous); the floor keeps the
    // division finite for collinear points.
    const CVector<float, 3> u = t.position - pp, w = pn - pp;
    CVertex<float, 3> c = cross(u, w);
    double len = std::sqrt(double(c.norm2()));
    if (len < 2.2e-16)
        len = 2.2e-16;
    for (int k = 0; k < 3; ++k)
        t.cornerNormal[k] = float(double(c[k]) / len);
    return true;
}

double cornerDistance(const CMapTriangle &a, const CMapTriangle &b, double scale)
{
    // The angle difference and the position distance in units of scale are combined Euclidean.
    // Example: angles 1.2 and 0.9 give 0.3, a distance of 4 with scale 10 gives 0.4, and the
    // result is 0.5.
    const double da = a.angle - b.angle;
    const double dp = floatDistance(a.position, b.position) / scale;
    return std::sqrt(da * da + dp * dp);
}

}  // namespace

void CMeshMap::mapByPolygonWalk()
{
    // The source corner: the border corner of the largest hinge angle.
    const double scale = source->getEdgeLengthStatistics().rms();
    CStatistics angles;
    CMapTriangle sourceCorner, candidate;
    bool haveSource = false;
    // best starts at 0, so only a corner with a positive hinge angle can be chosen.
    double best = 0.0;
    for (int v = 0; v < sourceVertexCount; ++v) {
        if (!fillMapTriangle(source, v, candidate))
            continue;
        angles.add(candidate.angle);
        if (candidate.angle > best) {
            best = candidate.angle;
            sourceCorner = candidate;
            haveSource = true;
        }
    }
    printStatistics(std::cout, angles) << std::endl;

    // The target corner of the same valence nearest in angle and position.
    angles.reset();
    CMapTriangle targetCorner;
    bool haveTarget = false;
    if (haveSource) {
        const int valence = getVertexValence(source, sourceCorner.corner);
        double bestScore = 1e10;
        for (int w = 0; w < targetVertexCount; ++w) {
            if (getVertexValence(target, w) != valence || !fillMapTriangle(target, w, candidate))
                continue;
            angles.add(candidate.angle);
            // Positions are compared directly, so the best target corner is the one nearest in the
            // shared coordinate space and in angle.
            const double score = cornerDistance(sourceCorner, candidate, scale);
            if (score < bestScore) {
                bestScore = score;
                targetCorner = candidate;
                haveTarget = true;
            }
        }
    }

    // The map is reset before the checks, so a failed start leaves every vertex unmapped.
    for (int i = 0; i < vertexMap.count; ++i)
        vertexMap[i] = -1;
    if (!haveSource || !haveTarget)
        return;

    // Opposite corner normals mean the target border runs the other way, so c is taken from next
    // and target edges are searched from d to c.
    const bool reversed = dot(sourceCorner.cornerNormal, targetCorner.cornerNormal) < 0.0;
    int S = sourceCorner.polygon;
    int a = sourceCorner.previous, b = sourceCorner.corner;
    int T = targetCorner.polygon;
    int c = reversed ? targetCorner.next : targetCorner.previous;
    int d = targetCorner.corner;
    if (source->findPolygonEdge(a, b) < 0 || (reversed ? target->findPolygonEdge(d, c) : target->findPolygonEdge(c, d)) < 0)
        return;

    ZQ::List<Mesh::CBaseMesh::CPolygonEdge> &edges = source->polygonEdges;
    // Flags: 0 means not reached, 1 means queued as the twin of a walked edge, and 2 means walked.
    for (int e = 0; e < edges.count; ++e)
        edges[e].flag = 0;
    ZQ::Set<int> pending;
    long walked = 0;
    int step = 0;
    // The walk stops after twice as many walked edges as there are edge records, or earlier when
    // no edge is queued.
    const long limit = 2L * edges.count;
    do {
        ++step;
        int ia = findCornerPosition(*source, S, a);
        const int ib = findCornerPosition(*source, S, b);
        int ic = findCornerPosition(*target, T, c);
        const int id = findCornerPosition(*target, T, d);
        const int nS = source->getCornerCount(S);
        const int nT = target->getCornerCount(T);
        if (nS != nT) {
            std::cout << "#error nv_v=" << nS << " nv_w=" << nT << " at v=" << step << std::endl;
            return;
        }
        // dirS is −1 when b sits just before a in the polygon's cyclic order; the walk then steps
        // backwards. dirT does the same for the target polygon.
        const int dirS = ib == ((ia - 1) % nS + nS) % nS ? -1 : 1;
        const int dirT = id == ((ic - 1) % nT + nT) % nT ? -1 : 1;
        // Walks both polygons corner by corner in step, mapping each source corner to the target
        // corner at the same step.
        for (int k = 0; k < nS; ++k) {
            const int s = source->getCornerIndex(S, ia);
            if (s >= 0 && s < vertexMap.count)
                vertexMap[s] = target->getCornerIndex(T, ic);
            const int e = source->getPolygonEdgeIndex(S, ia, dirS);
            if (e >= 0) {
                Mesh::CBaseMesh::CPolygonEdge &r = edges[e];
                if (r.polygon != S)
                    std::cout << "error in polygon numbering" << std::endl;
                r.flag = 2;
                pending.remove(e, true);
                ++walked;
                Mesh::CBaseMesh::CPolygonEdge *twin = source->getTwinEdge(e);
                if (twin) {
                    if (twin->other != S) {
                        std::cout << "uups not a partner" << std::endl;
                    } else if (twin->flag != 2) {
                        twin->flag = 1;
                        const int ti = source->getTwinEdgeIndex(e);
                        // The twin is queued only when it belongs to a polygon across from S and
                        // has not been walked yet.
                        if (ti >= 0 && !pending.contains(ti, nullptr))
                            pending.insert(ti);
                    }
                }
            }
            ia += dirS;
            ic += dirT;
        }

        // The next edge: the lowest pending one, else the lowest record still marked pending.
        int next = -1;
        if (pending.count > 0) {
            next = *pending[0];
        } else {
            for (int e = 0; e < edges.count && next < 0; ++e)
                if (edges[e].flag == 1)
                    next = e;
        }
        if (next < 0)
            break;
        const Mesh::CBaseMesh::CPolygonEdge &r = edges[next];
        S = r.polygon;
        a = r.from;
        b = r.to;
        // Both ends of the next edge were mapped when its twin was walked; their partners find the
        // target polygon across the matching edge.
        c = a >= 0 && a < vertexMap.count ? vertexMap[a] : -1;
        d = b >= 0 && b < vertexMap.count ? vertexMap[b] : -1;
        if (c < 0 || d < 0)
            std::cout << "uups w-map error in vMap " << std::endl;
        const int found = reversed ? target->findPolygonEdge(d, c) : target->findPolygonEdge(c, d);
        // When no target edge matches, T keeps the previous polygon.
        if (found >= 0)
            T = target->polygonEdges[found].polygon;
    } while (walked < limit);
}

// =================================================================================================
// Map by picking and growing
// =================================================================================================

namespace {

// The unit directions from vertex v to the members of its ring.
void ringDirections(const CFlatMesh *mesh, int v, const ZQ::List<int> &ring, ZQ::List<CVector<float, 3>> &directions)
{
    CLocalVertex3f p, q;
    mesh->getVertex(v, p);
    directions.truncate(0);
    for (int k = 0; k < ring.count; ++k) {
        mesh->getVertex(ring[k], q);
        CVector<float, 3> d = q - p;
        double len = std::sqrt(double(d.norm2()));
        // The floor keeps the division finite when a ring member coincides with v.
        if (len < 2.2e-16)
            len = 2.2e-16;
        for (int i = 0; i < 3; ++i)
            d[i] = float(double(d[i]) / len);
        directions.append(d);
    }
}

}  // namespace

void CMeshMap::mapByPicking()
{
    for (int i = 0; i < vertexMap.count; ++i)
        vertexMap[i] = -1;

    // With equal facet counts but different vertex counts, corner j of each facet maps to corner j
    // of the same facet, with no offset. Facets with differing corner counts are skipped.
    if (sourceVertexCount != targetVertexCount && sourceFacetCount == targetFacetCount) {
        for (int i = 0; i < sourceFacetCount; ++i) {
            const int n = source->getCornerCount(i);
            if (n != target->getCornerCount(i))
                continue;
            for (int j = 0; j < n; ++j) {
                const int s = source->getCornerIndex(i, j);
                if (s >= 0 && s < vertexMap.count)
                    vertexMap[s] = target->getCornerIndex(i, j);
            }
        }
        return;
    }

    // The seed class: the rarest valence both meshes hold equally often, searched from the top.
    if (sourceValences.count == 0)
        return;
    // Picking gives up when the last histogram class holds more than 100 vertices.
    if (sourceValences[sourceValences.count - 1]->count > 100)
        return;
    const HistogramItem *seedClass = nullptr;
    // The first source class, from the top, whose valence and count both appear in the target
    // becomes the seed class.
    for (int j = sourceValences.count - 1; j >= 0 && !seedClass; --j)
        for (int k = targetValences.count - 1; k >= 0; --k)
            if (targetValences[k]->valence == sourceValences[j]->valence &&
                targetValences[k]->count == sourceValences[j]->count) {
                seedClass = sourceValences[j];
                break;
            }
    if (!seedClass || seedClass->count > 100)
        return;

    ZQ::List<int> queue, targetSeeds;
    for (int v = 0; v < sourceVertexCount; ++v)
        if (getVertexValence(source, v) == seedClass->valence)
            queue.append(v);
    for (int w = 0; w < targetVertexCount; ++w)
        if (getVertexValence(target, w) == seedClass->valence)
            targetSeeds.append(w);
    std::cout << "vNums0=";
    for (int i = 0; i < queue.count; ++i)
        std::cout << queue[i] << std::endl;
    std::cout << std::endl;
    std::cout << " vNums1 ";
    for (int i = 0; i < targetSeeds.count; ++i)
        std::cout << targetSeeds[i] << std::endl;
    std::cout << std::endl;

    CLocalVertex3f p, q;
    // Each seed goes to its nearest target vertex of the same valence; two seeds can receive the
    // same partner.
    for (int i = 0; i < queue.count; ++i) {
        source->getVertex(queue[i], p);
        double best = DBL_MAX;
        int partner = -1;
        for (int k = 0; k < targetSeeds.count; ++k) {
            target->getVertex(targetSeeds[k], q);
            const double d = floatDistance(p, q);
            if (d < best) {
                best = d;
                partner = targetSeeds[k];
            }
        }
        std::cout << "dMin = " << best << std::endl;
        vertexMap[queue[i]] = partner;
    }

    // Breadth-first growth: align the ring of each mapped vertex with the ring of its partner.
    int mapCount = queue.count;
    ZQ::List<int> ringA, ringB;
    ZQ::List<CVector<float, 3>> dA, dB;
    const float minCosine = 0.98480775f;
    while (queue.count > 0) {
        const int v = queue[0];
        queue.removeAt(0);
        const int w = vertexMap[v];
        // A seed without a partner ends the whole growth, not just this vertex.
        if (w < 0)
            break;
        // Rings of different sizes cannot be aligned, so the vertex is passed over.
        if (!source->getVertexRing(v, ringA) || !target->getVertexRing(w, ringB) || ringA.count != ringB.count)
            continue;
        const int n = ringA.count;
        ringDirections(source, v, ringA, dA);
        ringDirections(target, w, ringB, dB);
        double bestScore = -DBL_MAX;
        int shift = 0;
        bool reversed = false;
        for (int pass = 0; pass < 2; ++pass)
            for (int s = 0; s < n; ++s) {
                float score = 0.0f;
                for (int k = 0; k < n; ++k) {
                    // Each cyclic shift is tried forward and then reversed. Example: n=5 and shift
                    // 2 pair ring member 0 with target member 2 going forward, and with target
                    // member 3 when reversed (then 1 with 2).
                    const int m = pass == 0 ? (k + s) % n : (((-s - k) % n) + n) % n;
                    score += float(dot(dA[k], dB[m]));
                }
                if (score > bestScore) {
                    bestScore = score;
                    shift = s;
                    reversed = pass == 1;
                }
            }
        // An alignment is accepted when the mean dot product of paired ring directions is at least
        // 0.8.
        if (bestScore / n >= 0.8) {
            for (int k = 0; k < n; ++k) {
                const int m = reversed ? (((-shift - k) % n) + n) % n : (k + shift) % n;
                const int vs = ringA[k], wt = ringB[m];
                // Members already mapped or of differing valence are left alone, so the first
                // vertex to reach a member decides its partner.
                if (vertexMap[vs] != -1 || getVertexValence(source, vs) != getVertexValence(target, wt))
                    continue;
                CVector<float, 3> na, nb;
                source->getVertexNormal(vs, na);
                target->getVertexNormal(wt, nb);
                // The absolute value lets normals pointing opposite ways still pass.
                if (std::fabs(dot(na, nb)) < minCosine)
                    continue;
                vertexMap[vs] = wt;
                queue.append(vs);
                ++mapCount;
            }
        } else {
            // After a weak alignment nothing is grown from v; the message and the distance check
            // only report it.
            std::cout << " weak mapping dMax=" << bestScore << " iOffset=" << (reversed ? -shift : shift)
                      << " mapCount=" << mapCount << " " << n << std::endl;
            source->getVertex(v, p);
            target->getVertex(w, q);
            const float l = float(floatDistance(p, q));
            if (l > 50.0f)
                std::cout << "bad mapping: l=" << l << std::endl;
        }
    }
}
