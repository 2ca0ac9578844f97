// The line hit tests of Mesh::CBaseMesh and the helpers they share.
#include "mesh/mesh_hits.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iostream>
#include <limits>
#include <vector>

#include "containers/parallel_blocks.h"
#include "containers/sort.h"
#include "mesh/centroid_hash.h"
#include "numerics/matrix.h"
#include "numerics/sparse_solvers.h"

namespace {

typedef Mesh::CBaseMesh::CBaseHitInfo HitInfo;

// Facet bounds taken per block of a side-by-side run: below two blocks' worth they are taken on
// the calling thread.
const int boundsPerBlock = 16384;

double dot3(const float *a, const float *b)
{
    return double(a[0]) * double(b[0]) + double(a[1]) * double(b[1]) + double(a[2]) * double(b[2]);
}

double length3(const double *v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// True when the line of the hit test cannot come near enough to any corner inside the bound for
// lineHitsTriangle to find a hit with this tolerance: every corner lies, across the line, beyond
// the tolerance on one side along axisU, or beyond both the tolerance and the near-corner distance
// 0.0001 on one side along axisV. With g the origin's offset from the bound's centre, a corner's u
// (or v) as lineHitsTriangle computes it lies within the radius of axisU . g, enlarged for an axis
// that is not quite of unit length and for the rounding of the corner's offset to float; whatever
// is not finite rejects nothing.
bool outsideFacetBound(const Mesh::CBaseMesh::CFacetBound &bound, const Mesh::CBaseMesh::CHitLine &line,
                       double tolerance)
{
    const double r = bound.radius;
    double g[3], spread = 0.0;
    for (int i = 0; i < 3; ++i) {
        g[i] = double(line.origin[i]) - double(bound.centre[i]);
        spread += std::fabs(g[i]);
    }
    const float *a = line.axisU.coords;
    const float *b = line.axisV.coords;
    const double gu = double(a[0]) * g[0] + double(a[1]) * g[1] + double(a[2]) * g[2];
    const double gv = double(b[0]) * g[0] + double(b[1]) * g[1] + double(b[2]) * g[2];
    const double aa = dot3(a, a), bb = dot3(b, b);
    if (!(std::isfinite(gu) && std::isfinite(gv) && spread + r < 1e30 && aa + bb < 1e30))
        return false;
    // |axis . (centre - corner)| <= |axis| r <= (1 + axis . axis) r / 2, and the rounding of a
    // corner's offset to float moves u or v by less than 2^-24 |axis| (spread + 3 r).
    const double offset = spread + 3.0 * r;
    const double withinU = 0.5 * (1.0 + aa) * r * (1.0 + 1e-9) + 1e-7 * (1.0 + aa) * offset + 1e-12;
    const double withinV = 0.5 * (1.0 + bb) * r * (1.0 + 1e-9) + 1e-7 * (1.0 + bb) * offset + 1e-12;
    const double t = std::fabs(tolerance);
    const double slack = 1e-9 + 1e-12 * (std::fabs(gu) + std::fabs(gv) + withinU + withinV + t);
    return std::fabs(gu) - withinU > t + 1e-8 + slack || std::fabs(gv) - withinV > t + 1e-4 + 1e-8 + slack;
}

// The test of hitFacet once the facet's bound has let it pass: 1 for a hit (written to hit), 0 for
// none. Reading, the facet normal comes from getFacetNormalReading, and where hitFacet would
// write a message the answer is -1 instead, hit untouched.
int hitFacetTriangles(Mesh::CBaseMesh &mesh, int facet, HitInfo &hit, bool bothSides, double tolerance,
                      Mesh::CBaseMesh::CHitLine &hitLine, bool reading)
{
    if (mesh.getCornerCount(facet) < 3)
        return 0;
    Mesh::CPolyTriangulator triangles(&mesh, facet);
    int corner[3];
    static const char *const missing[3] = {"p0 not found.", "p1 not found.", "p2 not found."};
    while (triangles.nextTriangle(corner[0], corner[1], corner[2])) {
        bool fetched = true;
        for (int k = 0; k < 3; ++k) {
            if (!mesh.getCorner(facet, corner[k], hitLine.corner[k])) {
                if (reading)
                    return -1;
                std::cout << missing[k] << std::endl;
                fetched = false;
            }
        }
        // A corner that cannot be fetched leaves nothing to test in this triangle.
        if (!fetched)
            continue;
        if (!lineHitsTriangle(hitLine.corner[0], hitLine.corner[1], hitLine.corner[2], hitLine, tolerance))
            continue;
        if (reading)
            mesh.getFacetNormalReading(facet, hitLine.facetNormal);
        else
            mesh.getFacetNormal(facet, hitLine.facetNormal);
        const double alongLine = dot3(hitLine.facetNormal.coords, hitLine.direction.coords);
        if (alongLine > 0.0 && !bothSides)
            continue;

        double denominator = alongLine;
        if (std::fabs(denominator) < 1e-14)
            denominator = 1e-14;
        double toCorner[3];
        for (int i = 0; i < 3; ++i)
            toCorner[i] = double(hitLine.corner[0][i]) - double(hitLine.origin[i]);
        const double numerator = toCorner[0] * hitLine.facetNormal[0] + toCorner[1] * hitLine.facetNormal[1] +
                                 toCorner[2] * hitLine.facetNormal[2];
        const double s = numerator / denominator;
        if (std::fabs(s) > 1e10) {
            if (reading)
                return -1;
            std::cout << "hit.z too large" << s << std::endl;
            std::cout << toCorner[0] << " " << toCorner[1] << " " << toCorner[2] << std::endl;
            std::cout << numerator << std::endl;
            std::cout << hitLine.facetNormal[0] << " " << hitLine.facetNormal[1] << " " << hitLine.facetNormal[2] << " "
                      << hitLine.direction[0] << " " << hitLine.direction[1] << " " << hitLine.direction[2] << std::endl;
            std::cout << "denom=" << alongLine << std::endl;
        }
        hit.facet = facet;
        for (int i = 0; i < 3; ++i)
            hit[i] = float(double(hitLine.origin[i]) + s * double(hitLine.direction[i]));
        hit.distance = std::fabs(s);
        hit.normal = hitLine.facetNormal;
        hit.isFallback = 0;
        return 1;
    }
    return 0;
}

}  // namespace

bool hitPointLess(const HitInfo &a, const HitInfo &b)
{
    for (int i = 0; i < 3; ++i) {
        if (a[i] < b[i])
            return true;
        if (b[i] < a[i])
            return false;
    }
    return false;
}

bool hitDistanceLess(const HitInfo &a, const HitInfo &b) { return a.distance < b.distance; }

bool insertHitByPoint(ZQ::Set<HitInfo> &hits, const HitInfo &hit)
{
    int position = 0;
    if (hits.find(hit, position, &hitPointLess))
        return false;
    hits.insertAt(new HitInfo(hit), position);
    return true;
}

void sortHitsByDistance(ZQ::Set<HitInfo> &hits)
{
    if (hits.count > 1)
        sortIndirect(hits.items, hits.count, &hitDistanceLess);
}

bool lineHitsTriangle(const CVertex<float, 3> &c0, const CVertex<float, 3> &c1, const CVertex<float, 3> &c2,
                      Mesh::CBaseMesh::CHitLine &line, double tolerance)
{
    const CVertex<float, 3> *c[3] = {&c0, &c1, &c2};
    double u[3], v[3];
    for (int k = 0; k < 3; ++k) {
        float *w = line.toCorner[k].coords;
        for (int i = 0; i < 3; ++i)
            w[i] = float(double(line.origin[i]) - double((*c[k])[i]));
        u[k] = dot3(line.axisU.coords, w);
        v[k] = dot3(line.axisV.coords, w);
    }
    const double t = tolerance;
    const double uMin = std::fmin(u[0], std::fmin(u[1], u[2]));
    const double uMax = std::fmax(u[0], std::fmax(u[1], u[2]));
    if (uMin - t > 1e-8 || t + uMax < -1e-8)
        return false;
    for (int k = 0; k < 3; ++k) {
        if (std::fabs(u[k]) < 0.0001 && std::fabs(v[k]) < 0.0001)
            return true;
    }
    const double vMin = std::fmin(v[0], std::fmin(v[1], v[2]));
    const double vMax = std::fmax(v[0], std::fmax(v[1], v[2]));
    if (vMin - t > 1e-8 || t + vMax < -1e-8)
        return false;
    // Crossings of the sides with v = 0 on the side u >= 0. A side counts when its ends lie on
    // different sides of v = 0, one end at v <= 0 and the other at v > 0, so that a side running
    // close to the line on one side of it is not counted and a side through the line is counted
    // by exactly one of the two triangles that share it.
    int crossings = 0;
    for (int k = 0; k < 3; ++k) {
        const int l = (k + 1) % 3;
        if ((v[k] > 0.0) == (v[l] > 0.0))
            continue;
        const double weight = std::fabs(v[k]) + std::fabs(v[l]);
        const double uStar = (std::fabs(v[l]) * u[k] + std::fabs(v[k]) * u[l]) / weight;
        if (uStar >= -1e-8)
            ++crossings;
    }
    return (crossings % 2) == 1;
}

namespace {

// The common loop of the two mean normals: orient each normal like the sum so far.
template <class FacetAt>
bool averageNormals(Mesh::CBaseMesh &mesh, int count, FacetAt facetAt, CVector<float, 3> &normal)
{
    normal.setAll(0.0f);
    CLocalVector3f n;
    bool first = true;
    for (int j = 0; j < count; ++j) {
        if (!mesh.getFacetNormal(facetAt(j), n))
            continue;
        if (first) {
            normal = n;
            first = false;
        } else if (dot3(n.coords, normal.coords) >= 0.0) {
            normal += n;
        } else {
            normal -= n;
        }
    }
    normal.normalize();
    return count > 0;
}

}  // namespace

bool averageCentroidNormal(Mesh::CBaseMesh &mesh, const ZQ::Set<Mesh::CFacetCentroid> &points,
                           CVector<float, 3> &normal)
{
    return averageNormals(mesh, points.count, [&points](int j) { return points.items[j]->facet; }, normal);
}

bool averageFacetNormal(Mesh::CBaseMesh &mesh, const ZQ::List<int> &facets, CVector<float, 3> &normal)
{
    return averageNormals(mesh, facets.count, [&facets](int j) { return facets.items[j]; }, normal);
}

namespace Mesh {

void CBaseMesh::setHitLine(const CVertex<float, 3> &origin, const CVector<float, 3> &direction)
{
    placeHitLine(hitLine, origin, direction);
}

void CBaseMesh::placeHitLine(CHitLine &line, const CVertex<float, 3> &origin, const CVector<float, 3> &direction)
{
    line.origin = origin;
    line.direction = direction;
    line.direction.normalize();
    line.axisU = anyPerpendicular(line.direction, 0.0f);
    line.axisU.normalize();
    crossInto(line.direction, line.axisU, line.axisV);
    line.axisV.normalize();
}

void CBaseMesh::geometryChanged()
{
    if (++facetBounds.revision == 0) {
        // The stamps start over, and none of the old ones may match again.
        for (CFacetBound &bound : facetBounds.records)
            bound.stamp = 0;
        openSides.endsRevision = 0;
        facetBounds.complete = 0;
        facetBounds.revision = 1;
    }
}

bool CBaseMesh::computeFacetBound(int, float *, float &) const { return false; }

const CBaseMesh::CFacetBound *CBaseMesh::currentFacetBound(int facet)
{
    if (facet < 0)
        return nullptr;
    std::vector<CFacetBound> &records = facetBounds.records;
    if (static_cast<std::size_t>(facet) >= records.size()) {
        const int count = getFacetCount();
        if (facet >= count)
            return nullptr;
        records.resize(static_cast<std::size_t>(count), CFacetBound{{0.0f, 0.0f, 0.0f}, 0.0f, 0u});
    }
    CFacetBound &bound = records[static_cast<std::size_t>(facet)];
    if (bound.stamp != facetBounds.revision) {
        if (!computeFacetBound(facet, bound.centre, bound.radius))
            bound.radius = std::numeric_limits<float>::quiet_NaN();
        bound.stamp = facetBounds.revision;
    }
    return &bound;
}

bool CBaseMesh::facetOutsideHitLine(int facet, double tolerance)
{
    if (!keepsFacetBounds())
        return false;
    const CFacetBound *bound = currentFacetBound(facet);
    return bound && outsideFacetBound(*bound, hitLine, tolerance);
}

bool CBaseMesh::hitFacet(int facet, CBaseHitInfo &hit, bool bothSides, double tolerance)
{
    // A facet whose bound the line passes far from cannot be hit: its corners are not fetched.
    if (facetOutsideHitLine(facet, tolerance))
        return false;
    return hitFacetTriangles(*this, facet, hit, bothSides, tolerance, hitLine, false) == 1;
}

int CBaseMesh::hitFacetReading(int facet, CBaseHitInfo &hit, bool bothSides, double tolerance, CHitLine &line)
{
    if (facet < 0 || static_cast<std::size_t>(facet) >= facetBounds.records.size())
        return -1;
    // Every corner of a facet with a finite bound can be fetched (without a message).
    const CFacetBound &bound = facetBounds.records[static_cast<std::size_t>(facet)];
    if (bound.stamp != facetBounds.revision || !std::isfinite(bound.radius))
        return -1;
    if (outsideFacetBound(bound, line, tolerance))
        return 0;
    return hitFacetTriangles(*this, facet, hit, bothSides, tolerance, line, true);
}

bool CBaseMesh::takeFacetBounds()
{
    if (!keepsFacetBounds())
        return false;
    const int count = getFacetCount();
    const std::size_t size = static_cast<std::size_t>(count > 0 ? count : 0);
    std::vector<CFacetBound> &records = facetBounds.records;
    const unsigned revision = facetBounds.revision;
    if (facetBounds.complete == revision && records.size() == size)
        return true;
    records.resize(size, CFacetBound{{0.0f, 0.0f, 0.0f}, 0.0f, 0u});
    // Each bound is taken from its own facet's corners, so the blocks may run side by side.
    const int blocks = count >= 2 * boundsPerBlock ? std::min(sparseWorkerCount(), count / boundsPerBlock) : 1;
    ZQ::forEachRange(count, blocks, [&](int, std::int64_t first, std::int64_t end) {
        for (int f = int(first); f < int(end); ++f) {
            CFacetBound &bound = records[static_cast<std::size_t>(f)];
            if (bound.stamp == revision)
                continue;
            if (!computeFacetBound(f, bound.centre, bound.radius))
                bound.radius = std::numeric_limits<float>::quiet_NaN();
            bound.stamp = revision;
        }
    });
    facetBounds.complete = revision;
    return true;
}

bool CBaseMesh::getHits(const CVertex<float, 3> &origin, const CVector<float, 3> &direction,
                        ZQ::Set<CBaseHitInfo> &hits, bool bothSides, bool nearestIfNone, bool firstOnly,
                        ZQ::List<int> *cellList, double tolerance)
{
    hits.clear(true, false);
    if (centroidHash.cellCount() > 0)
        return getHashedHits(origin, direction, hits, bothSides, nearestIfNone, firstOnly, cellList, tolerance);

    setHitLine(origin, direction);
    CBaseHitInfo hit;
    const int facetCount = getFacetCount();
    for (int f = 0; f < facetCount; ++f) {
        if (!hitFacet(f, hit, bothSides, tolerance))
            continue;
        insertHitByPoint(hits, hit);
        if (firstOnly)
            break;
    }
    sortHitsByDistance(hits);
    if (hits.count == 0 && nearestIfNone)
        getNearestBoundaryHit(origin, direction, hits, -1, tolerance);
    return hits.count > 0;
}

bool CBaseMesh::getHashedHits(const CVertex<float, 3> &origin, const CVector<float, 3> &direction,
                              ZQ::Set<CBaseHitInfo> &hits, bool, bool nearestIfNone, bool, ZQ::List<int> *cellList,
                              double tolerance)
{
    const int cells = centroidHash.cellCount();
    if (cells == 0)
        return hits.count > 0;
    const double reach = 2.0 * centroidHash.m_cellSize;
    const double reach2 = reach * reach;
    const double o[3] = {origin[0], origin[1], origin[2]};
    const double d[3] = {direction[0], direction[1], direction[2]};
    ZQ::List<int> facets;
    double nearest2 = FLT_MAX;
    int nearestCell = -1;
    // The facets whose bounds the line passes far from are left out at once: the facet test
    // below (of tolerance 0) would not find a hit on them.
    setHitLine(origin, direction);
    auto take = [&](int facet) {
        if (!facetOutsideHitLine(facet, 0.0))
            facets.append(facet);
    };
    auto consider = [&](int ci) {
        const C3DCell<CFacetCentroid, float> *cell = centroidHash.m_cells.items[ci];
        const double d2 = cellCentreDistance2(*cell, o, d);
        if (reach2 > d2) {
            const ZQ::List<int> *userFacets = static_cast<const ZQ::List<int> *>(cell->m_pUserData);
            if (userFacets) {
                for (int i = 0; i < userFacets->count; ++i)
                    take(userFacets->items[i]);
            } else {
                for (int e = 0; e < cell->m_elements.count; ++e)
                    take(cell->m_elements.items[e]->facet);
            }
        } else if (d2 < nearest2) {
            nearest2 = d2;
            nearestCell = ci;
        }
    };
    if (cellList) {
        for (int c = 0; c < cellList->count; ++c) {
            const int ci = cellList->items[c];
            if (ci >= 0 && ci < cells)
                consider(ci);
        }
    } else {
        // Only the cells the line passes near are looked at; the farther ones cannot qualify.
        visitCellsNearLine(centroidHash, o, d, reach, consider, &centroidColumns);
    }
    // Ascending without duplicates (the order of ints does not depend on the sort).
    std::sort(facets.items, facets.items + facets.count);
    facets.count = int(std::unique(facets.items, facets.items + facets.count) - facets.items);
    hitFacetList(*this, facets, origin, direction, hits, true, false, 0.0);
    if (hits.count > 0) {
        sortHitsByDistance(hits);
    } else if (nearestIfNone) {
        CBaseMesh::getNearestBoundaryHit(origin, direction, hits, nearestCell, tolerance);
    }
    return hits.count > 0;
}

bool CBaseMesh::getFirstHit(const CVertex<float, 3> &origin, const CVector<float, 3> &direction,
                            CVertex<float, 3> &point, double tolerance)
{
    ZQ::Set<CBaseHitInfo> hits;
    const bool found = getHits(origin, direction, hits, true, true, false, nullptr, tolerance);
    if (found)
        point = *hits.items[0];
    hits.clear(true, false);
    return found;
}

bool CBaseMesh::getNearestBoundaryHit(const CVertex<float, 3> &origin, const CVector<float, 3> &direction,
                                      ZQ::Set<CBaseHitInfo> &hits, int, double)
{
    if (polygonEdges.count == 0)
        buildPolygonEdges();

    const double P[3] = {origin[0], origin[1], origin[2]};
    double D[3] = {direction[0], direction[1], direction[2]};
    {
        double length = length3(D);
        if (!(length > 2.2e-16))
            length = 2.2e-16;
        for (int i = 0; i < 3; ++i)
            D[i] /= length;
    }

    // The side whose distance (as a float) is smallest wins, the first in list order among equal
    // ones, counting only sides of polygons of quality >= 0.0001. A side whose distance cannot
    // come below the best distance found so far does not need its system solved: the distance
    // reached is never less than the distance of the side's midpoint from the line less half the
    // side's length, which is taken as a bound (a little lowered against rounding). The side of
    // smallest bound is solved first, to give a best distance to compare with.
    std::vector<int> scratch;
    const std::vector<int> &open = openSidesOf(scratch);
    const int openCount = int(open.size());
    std::vector<double> bound(static_cast<std::size_t>(openCount), HUGE_VAL);
    CLocalVertex3f q0, q1, bestStart;
    // The end points of the recorded open sides are kept between calls by a mesh that reports
    // every change of its geometry; they are fetched again after such a change.
    const bool keepEnds = &open == &openSides.positions && keepsFacetBounds();
    if (keepEnds && (openSides.endsRevision != facetBounds.revision || openSides.ends.size() != open.size())) {
        openSides.ends.assign(open.size(), COpenSideEnds{-1, -1, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0});
        openSides.endsRevision = facetBounds.revision;
    }
    // Points a and b at the side's end points; false when a vertex cannot be fetched.
    auto sideEnds = [&](int o, const CPolygonEdge &edge, const float *&a, const float *&b) {
        a = q0.coords;
        b = q1.coords;
        if (!keepEnds)
            return getVertex(edge.from, q0) && getVertex(edge.to, q1);
        COpenSideEnds &kept = openSides.ends[static_cast<std::size_t>(o)];
        if (kept.state == 0 || kept.from != edge.from || kept.to != edge.to) {
            kept.from = edge.from;
            kept.to = edge.to;
            kept.state = getVertex(edge.from, q0) && getVertex(edge.to, q1) ? 1 : 2;
            if (kept.state == 1) {
                for (int i = 0; i < 3; ++i) {
                    kept.start[i] = q0[i];
                    kept.end[i] = q1[i];
                }
            }
        }
        a = kept.start;
        b = kept.end;
        return kept.state == 1;
    };
    // The bound needs a line direction of unit length.
    const bool usableBounds = std::fabs(D[0] * D[0] + D[1] * D[1] + D[2] * D[2] - 1.0) < 1e-9;
    int seed = -1;
    for (int o = 0; o < openCount; ++o) {
        const CPolygonEdge &edge = polygonEdges.items[open[o]];
        const float *a, *z;
        if (!sideEnds(o, edge, a, z))
            continue;
        double M[3], H = 0.0, scale = 1.0, along = 0.0;
        for (int i = 0; i < 3; ++i) {
            const double e = double(z[i]) - double(a[i]);
            M[i] = 0.5 * (double(a[i]) + double(z[i])) - P[i];
            H += e * e;
            along += M[i] * D[i];
            scale += std::fabs(double(a[i])) + std::fabs(double(z[i])) + std::fabs(P[i]);
        }
        double off = 0.0;
        for (int i = 0; i < 3; ++i) {
            const double g = M[i] - along * D[i];
            off += g * g;
        }
        double b = std::sqrt(off) - 0.5 * std::sqrt(H) - 1e-9 * (scale + std::fabs(along));
        if (!usableBounds || !(b == b))
            b = -HUGE_VAL;  // no bound: the side is solved in any case
        bound[static_cast<std::size_t>(o)] = b;
        if (seed < 0 || b < bound[static_cast<std::size_t>(seed)])
            seed = o;
    }

    float best = FLT_MAX;
    int winner = -1;
    int winnerOrder = -1;
    CMatrix system(2, Symmetric);
    Vector rhs(2), solution(2);
    // The distance of one open side from the line, as the 2 x 2 system gives it.
    auto sideDistance = [&](int o, const CPolygonEdge &edge, bool &fetched, const float *&a) {
        const float *b;
        fetched = sideEnds(o, edge, a, b);
        if (!fetched)
            return DBL_MAX;
        double E[3], W[3];
        for (int i = 0; i < 3; ++i) {
            E[i] = double(b[i]) - double(a[i]);
            W[i] = double(a[i]) - P[i];
        }
        const double EE = E[0] * E[0] + E[1] * E[1] + E[2] * E[2];
        const double ED = E[0] * D[0] + E[1] * D[1] + E[2] * D[2];
        const double EW = E[0] * W[0] + E[1] * W[1] + E[2] * W[2];
        const double DW = D[0] * W[0] + D[1] * W[1] + D[2] * W[2];
        system.reset(Symmetric, 2);
        system.at(0, 0) = EE;
        system.at(1, 0) = -ED;
        system.at(1, 1) = 1.0;
        rhs[0] = -EW;
        rhs[1] = DW;
        double distance = DBL_MAX;
        if (system.factorize(SingularStop, 2.2e-16) == 0) {
            system.solve(solution, rhs);
            double s = solution[0];
            const double t = solution[1];
            s = s < 0.0 ? 0.0 : (s > 1.0 ? 1.0 : s);
            double gap[3];
            for (int i = 0; i < 3; ++i)
                gap[i] = double(a[i]) + s * E[i] - P[i] - t * D[i];
            distance = length3(gap);
        }
        return distance;
    };
    auto consider = [&](int o) {
        const CPolygonEdge &edge = polygonEdges.items[open[o]];
        bool fetched = false;
        const float *a = nullptr;
        const float distance = float(sideDistance(o, edge, fetched, a));
        if (!fetched)
            return;
        const bool better = distance < best || (distance == best && winner >= 0 && o < winnerOrder);
        if (better && getFacetQuality(edge.polygon) >= 0.0001) {
            best = distance;
            winner = edge.polygon;
            winnerOrder = o;
            for (int i = 0; i < 3; ++i)
                bestStart[i] = a[i];
        }
    };
    if (seed >= 0)
        consider(seed);
    for (int o = 0; o < openCount; ++o) {
        if (o == seed)
            continue;
        const double b = bound[static_cast<std::size_t>(o)];
        // HUGE_VAL: a vertex of the side cannot be fetched, and the side counts for nothing.
        if (b == HUGE_VAL || float(b) > best)
            continue;
        consider(o);
    }
    if (winner < 0)
        return hits.count > 0;

    CBaseHitInfo hit;
    CLocalVector3f n;
    getFacetNormal(winner, n);
    const double nd = dot3(n.coords, direction.coords);
    double toStart[3];
    for (int i = 0; i < 3; ++i)
        toStart[i] = double(bestStart[i]) - P[i];
    if (std::fabs(nd) > 1e-14) {
        // Where the line crosses the plane through the side's first vertex.
        const double s = (toStart[0] * n[0] + toStart[1] * n[1] + toStart[2] * n[2]) / nd;
        for (int i = 0; i < 3; ++i)
            hit[i] = float(P[i] + s * double(direction[i]));
        hit.distance = std::fabs(s) * std::sqrt(dot3(direction.coords, direction.coords));
    } else {
        // The line runs parallel to that plane: the foot of the side's first vertex on the line.
        const double t = toStart[0] * D[0] + toStart[1] * D[1] + toStart[2] * D[2];
        for (int i = 0; i < 3; ++i)
            hit[i] = float(P[i] + t * D[i]);
        hit.distance = std::fabs(t);
    }
    hit.facet = winner;

    // The normal, averaged with the facets hashed near the side's first vertex.
    double sum[3] = {n[0], n[1], n[2]};
    if (centroidHash.cellCount() > 0) {
        ZQ::List<CFacetCentroid *> &near = centroidHash.findWithinRadius(bestStart, float(0.5 * centroidHash.m_cellSize), true);
        CLocalVector3f m;
        for (int i = 0; i < near.count; ++i) {
            if (getFacetNormal(near.items[i]->facet, m)) {
                for (int k = 0; k < 3; ++k)
                    sum[k] += m[k];
            }
        }
    }
    for (int k = 0; k < 3; ++k)
        hit.normal[k] = float(sum[k]);
    hit.normal.normalize();
    hit.isFallback = 1;
    insertHitByPoint(hits, hit);
    return hits.count > 0;
}

}  // namespace Mesh
