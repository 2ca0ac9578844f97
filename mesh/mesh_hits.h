#pragma once
// Hits of a line on a mesh.
//
// The facet test and the queries of the mesh itself are members of Mesh::CBaseMesh (setHitLine,
// hitFacet, getHits, getHashedHits, getFirstHit, getNearestBoundaryHit); this header gives the
// helpers they share and the free queries of the mesh-query code, which preselect facets through
// the mesh's facet-centroid hash and hit only those.
//
// Hit sets (ZQ::Set<Mesh::CBaseMesh::CBaseHitInfo>) own heap copies of their hits. While a query
// collects hits the set is kept in point order (hitPointLess), which drops a hit whose point
// equals one already present; at the end it is sorted by distance along the line (nearest first,
// hits behind the origin with their positive distance). Search radii are factors of the hash's
// cell size.

#include <vector>

#include "containers/list.h"
#include "containers/set.h"
#include "containers/vertex.h"
#include "mesh/base_mesh.h"

// --- orders of a hit set --------------------------------------------------------------------

// By x, then y, then z of the hit point.
bool hitPointLess(const Mesh::CBaseMesh::CBaseHitInfo &a, const Mesh::CBaseMesh::CBaseHitInfo &b);
// By distance, ascending.
bool hitDistanceLess(const Mesh::CBaseMesh::CBaseHitInfo &a, const Mesh::CBaseMesh::CBaseHitInfo &b);

// Inserts a heap copy of hit unless a hit with the same point is present; true when inserted.
bool insertHitByPoint(ZQ::Set<Mesh::CBaseMesh::CBaseHitInfo> &hits, const Mesh::CBaseMesh::CBaseHitInfo &hit);
// Re-sorts the set's hits by distance (unstable).
void sortHitsByDistance(ZQ::Set<Mesh::CBaseMesh::CBaseHitInfo> &hits);

// --- the facet test ---------------------------------------------------------------------------

// Whether the stored line passes through the triangle (c0, c1, c2), judged in the plane across
// the line; tolerance widens the two bound checks. Writes the line's toCorner scratch.
bool lineHitsTriangle(const CVertex<float, 3> &c0, const CVertex<float, 3> &c1, const CVertex<float, 3> &c2,
                      Mesh::CBaseMesh::CHitLine &line, double tolerance);

// --- orientation-consistent mean unit normals (answer whether the input was not empty) --------

bool averageCentroidNormal(Mesh::CBaseMesh &mesh, const ZQ::Set<Mesh::CFacetCentroid> &points,
                           CVector<float, 3> &normal);
bool averageFacetNormal(Mesh::CBaseMesh &mesh, const ZQ::List<int> &facets, CVector<float, 3> &normal);

// --- facet preselection through the centroid hash --------------------------------------------

// The facets with a hashed point closer than radiusFactor * cell size to point, ascending without
// duplicates; false (list untouched) when the hash has no cells.
bool facetsNearPoint(Mesh::CBaseMesh &mesh, const CVertex<float, 3> &point, ZQ::List<int> &facets,
                     double radiusFactor);
// The same search through a list of the caller's (found, emptied first), reading the mesh only, so
// that several threads may search one mesh at once.
bool facetsNearPoint(const Mesh::CBaseMesh &mesh, const CVertex<float, 3> &point, ZQ::List<int> &facets,
                     double radiusFactor, ZQ::List<Mesh::CFacetCentroid *> &found);
// The facets of every cell whose box centre lies closer than radiusFactor * cell size to the
// line (direction not normalised), ascending without duplicates; false (list untouched) when the
// hash has no cells.
bool facetsNearLine(Mesh::CBaseMesh &mesh, const CVertex<float, 3> &origin, const CVector<float, 3> &direction,
                    ZQ::List<int> &facets, double radiusFactor);

// --- hit queries --------------------------------------------------------------------------------

// Adds the hits of the line with the listed facets (the set is not emptied); with nearestIfNone
// and no hit, a substitute hit on the nearest facet edge (distance DBL_MAX). Sorted by distance.
bool hitFacetList(Mesh::CBaseMesh &mesh, const ZQ::List<int> &facets, const CVertex<float, 3> &origin,
                  const CVector<float, 3> &direction, ZQ::Set<Mesh::CBaseMesh::CBaseHitInfo> &hits, bool bothSides,
                  bool nearestIfNone, double margin);
// Empties hits; the facets near the line, hit with a substitute when nothing is hit.
bool getHitsNearLine(Mesh::CBaseMesh &mesh, const CVertex<float, 3> &origin, const CVector<float, 3> &direction,
                     ZQ::Set<Mesh::CBaseMesh::CBaseHitInfo> &hits, double radiusFactor);
// Empties hits; the facets near the origin, hit with a substitute when nothing is hit.
bool getHitsNearPoint(Mesh::CBaseMesh &mesh, const CVertex<float, 3> &origin, const CVector<float, 3> &direction,
                      ZQ::Set<Mesh::CBaseMesh::CBaseHitInfo> &hits, double radiusFactor);
// Under the mesh lock: the facets near the origin (0.6 cells, widened to 1.9), no substitute.
// A null mesh answers false with hits untouched.
bool getHitsAlongLine(Mesh::CBaseMesh *mesh, const CVertex<float, 3> &origin, const CVector<float, 3> &direction,
                      ZQ::Set<Mesh::CBaseMesh::CBaseHitInfo> &hits);
// The scratch of the line queries of one thread on a mesh that several threads query at once.
struct CLineHitScratch {
    Mesh::CBaseMesh::CHitLine line;
    ZQ::List<Mesh::CFacetCentroid *> found;
    ZQ::List<int> facets;
};
// getHitsAlongLine on a mesh that several threads query at once, each through its own scratch:
// the mesh is only read (no lock), which needs readsWithoutScratch and the facet bounds taken
// (takeFacetBounds). 1 or 0 with the hits getHitsAlongLine finds, in its order; -1 (hits left
// for the caller to empty) where getHitsAlongLine itself is needed: hitFacetReading could not
// answer for a facet.
int getHitsAlongLine(Mesh::CBaseMesh &mesh, CLineHitScratch &scratch, const CVertex<float, 3> &origin,
                     const CVector<float, 3> &direction, ZQ::Set<Mesh::CBaseMesh::CBaseHitInfo> &hits);

// The hits of getHitsAlongLine for a batch of lines. run finds them side by side on the worker
// pool, for a batch of enough lines on a mesh that can be read so; each line's hits are kept
// apart and handed out by take, which asks getHitsAlongLine itself for a line the run left (all
// of them when it did not go side by side), so that what that writes comes where the caller
// takes the line.
class CLineHitBatch {
public:
    CLineHitBatch() {}

    // Appends a line; answers its number.
    int add(const CVertex<float, 3> &origin, const CVector<float, 3> &direction);
    int size() const { return int(lines.size()); }
    // Finds the hits of the lines side by side, or leaves them to take.
    void run(Mesh::CBaseMesh *mesh);
    // Line k's hits into hits (emptied first), answering as getHitsAlongLine(mesh, ...) does;
    // once per line.
    bool take(int k, Mesh::CBaseMesh *mesh, ZQ::Set<Mesh::CBaseMesh::CBaseHitInfo> &hits);

private:
    CLineHitBatch(const CLineHitBatch &) = delete;
    CLineHitBatch &operator=(const CLineHitBatch &) = delete;

    struct Line {
        CLocalVertex3f origin;
        CLocalVector3f direction;
        int state = 0;  // 1: hits found by run; -1: left to take; 0: not run or taken
        int block = 0, first = 0, count = 0;  // the hits found by run: found[block][first ...]
    };
    // The values of one hit.
    struct FoundHit {
        int facet, isFallback;
        double distance;
        float point[3], normal[3];
    };
    std::vector<Line> lines;
    std::vector<std::vector<FoundHit>> found;  // by block of the run
};

// Under the mesh lock: the line through point along the area-weighted normal of the facets near
// it (0.6 cells, widened to 1.75), no substitute.
bool getHitsAlongLocalNormal(Mesh::CBaseMesh *mesh, const CVertex<float, 3> &point,
                             ZQ::Set<Mesh::CBaseMesh::CBaseHitInfo> &hits);

// --- normals of facet lists -------------------------------------------------------------------

// Area-weighted unit normal of the listed facets, each oriented like the sum so far; zero for an
// empty or degenerate list.
CVector<float, 3> averageFacetNormal(Mesh::CBaseMesh &mesh, const ZQ::List<int> &facets);
// The facet's unit normal, or (smooth) the averageFacetNormal of the facet and the listed facets
// that share a corner position with it (within 0.001).
CVector<float, 3> smoothedFacetNormal(Mesh::CBaseMesh &mesh, const ZQ::List<int> &facets, int facet, bool smooth);
// The normalised sum of the unit normals of all facets.
CVector<float, 3> meanMeshNormal(Mesh::CBaseMesh &mesh);
