#pragma once
// Mesh::CBaseMesh: the abstract polygon mesh. Every mesh of the system derives from it; readers,
// writers, the tool window, the surface net, the mesh queries and the fitting see a mesh only
// through its virtual operations. The base supplies the storage every mesh shares (polygon edges,
// bounding box, facet-centroid hash, undo list, facet values, scratch cells, a lock) and default
// behaviour, so that a subclass only has to provide facets and corners.
//
// Indices of facets, corners and vertices are int from 0; a mesh takes corner k of an n-gon
// cyclically (corner n is corner 0, corner -1 the last one). Failures are answered in-band
// (false, -1, 0 or null).
//
// Scratch members: normals, centroids and facet measures run once per facet over meshes of
// hundreds of thousands of facets, so they keep their corners and vectors in members instead of
// allocating per call. Two operations that use them must not run on one mesh at the same time;
// callers that share a mesh between threads hold its lock (lock / unlock) around such work. The
// line hit test has a form that only reads the mesh (hitFacetReading), for queries side by side.

#include <iosfwd>
#include <vector>

#include "containers/box.h"
#include "containers/hash3d.h"
#include "containers/hash3d_columns.h"
#include "containers/list.h"
#include "containers/set.h"
#include "containers/vertex.h"
#include "numerics/statistics.h"
#include "platform/critical_section.h"
#include "platform/large_block.h"

struct CColorRGBA;

// The lock of a mesh: one critical section.
class CMTLock {
public:
    CMTLock() {}
    virtual ~CMTLock() {}

    void enter() { section.enter(); }
    void leave() { section.leave(); }

private:
    CMTLock(const CMTLock &) = delete;
    CMTLock &operator=(const CMTLock &) = delete;

    Platform::CCriticalSection section;
};

// The byte layout of a binary STL file: an 80-byte header, the facet count (4 bytes), then one
// record of 50 bytes per facet (normal, three corners, attribute word).
const int stlHeaderSize = 80;
const int stlFacetSize = 50;

// The record behind one facet of a binary STL file: normal, then corners 0, 1 and 2, three floats
// each, with nothing between them, then the attribute word.
struct CStlFacet {
    float normal[3];
    float corner0[3];
    float corner1[3];
    float corner2[3];
    unsigned short attribute;
};

namespace Mesh {

class CMeshUndoItem;

// A point filed in the facet-centroid hash: the coordinates live inside the record and the
// CVertex base refers to them.
class CFacetCentroid : public CVertex<float, 3>, public Platform::CLargeBlockArrays {
public:
    int facet;          // the facet the point belongs to; -1 after construction
    float position[3];  // not cleared by the default constructor

    CFacetCentroid() : CVertex<float, 3>(nullptr, false), facet(-1) { coords = position; }
    CFacetCentroid(const CFacetCentroid &other) : CVertex<float, 3>(nullptr, false), facet(other.facet)
    {
        coords = position;
        for (int i = 0; i < 3; ++i)
            position[i] = other.position[i];
    }
    CFacetCentroid &operator=(const CFacetCentroid &other)
    {
        facet = other.facet;
        for (int i = 0; i < 3; ++i)
            position[i] = other.position[i];
        return *this;
    }
    ~CFacetCentroid() override { coords = nullptr; }
};

// Divides the three coordinates of v by max(length, 2.2e-16 as a float), the quotient
// formed in double; a zero vector stays zero.
void divideByFloored(float *v, double length);

// v / its length, floored as divideByFloored does; the length summed in double.
void normaliseFloored(float *v);

// The sub-triangles of an n-gon by corner numbers: with p = 1, 2, 4, ... while 2p < n, the
// triangles (r, r + p, r + 2p) for r = 0, 2p, 4p, ... while r + 2p <= n; corner n is reported as
// 0. A quad gives (0,1,2), (2,3,0); a heptagon (0,1,2), (2,3,4), (4,5,6), (0,2,4). Facet normals,
// the facet hit test and the shape quality use this order. visit(a, b, c) is called per triangle.
template <class Visit>
void forEachSubTriangle(int n, Visit visit)
{
    for (int p = 1; 2 * p < n; p *= 2) {
        for (int r = 0; r + 2 * p <= n; r += 2 * p) {
            const int c = r + 2 * p;
            visit(r, r + p, c == n ? 0 : c);
        }
    }
}

// The shape quality of a triangle with side lengths a, b, c: 2 sqrt(3) times the inradius over the
// longest side, 1 for an equilateral triangle and towards 0 for a sliver; 0 when the longest side is
// not above 2.3e-16.
double triangleQuality(double a, double b, double c);

class CBaseMesh;

// Splits one polygon into max(n - 2, 0) triangles by corner numbers, in a fixed pattern that does
// not look at the geometry: with step s = 1 and current corner c = 0, each triangle is
// (c, c + s, min(c + 2s, n)) (corner n reported as 0); then, o being the corner it started from,
// c becomes o + 2s, and when o + 3s >= n the step doubles and c returns to 0.
// n = 5 gives (0,1,2), (2,3,4), (0,2,4); n = 7 adds (4,6,0) to the four sub-triangles above.
class CPolyTriangulator {
public:
    const CBaseMesh *mesh;
    int polygon;
    int produced;  // triangles handed out so far
    int step;
    int cornerCount;
    int current;

    CPolyTriangulator(const CBaseMesh *mesh, int polygon);
    virtual ~CPolyTriangulator() {}

    // Starts over on a polygon of the mesh.
    void start(int polygon);
    // max(n - 2, 0).
    int triangleCount() const { return cornerCount > 2 ? cornerCount - 2 : 0; }
    // The next triangle's corner numbers; false (nothing written) beyond the last one.
    bool nextTriangle(int &a, int &b, int &c);
};

class CBaseMesh {
public:
    // One value per facet and the range in which they are shown.
    struct CFacetValues {
        double rangeMin;
        double rangeMax;
        ZQ::List<float> values;  // value of facet i at position i

        CFacetValues() : rangeMin(0.0), rangeMax(1.0), values() {}
    };

    // The current hit line and the scratch cells of the facet hit test.
    struct CHitLine {
        CVector<float, 3> direction;  // unit
        CVector<float, 3> axisU;      // unit, perpendicular to direction
        CVector<float, 3> axisV;      // direction x axisU, normalised
        CVector<float, 3> toCorner[3];
        CVector<float, 3> facetNormal;
        CVertex<float, 3> corner[3];
        CVertex<float, 3> origin;
    };

    // The result record of the hit tests; the base is the hit point (owned coordinates).
    class CBaseHitInfo : public CVertex<float, 3> {
    public:
        int facet;        // -1 when none
        double distance;  // absolute distance from the line's origin along the unit direction
        CVector<float, 3> normal;
        int isFallback;   // 1 for the hit made from the nearest boundary edge

        CBaseHitInfo() : CVertex<float, 3>(), facet(-1), distance(0.0), normal(), isFallback(0) {}
        CBaseHitInfo(const CBaseHitInfo &other)
            : CVertex<float, 3>(other),
              facet(other.facet),
              distance(other.distance),
              normal(other.normal),
              isFallback(other.isFallback)
        {
        }
        CBaseHitInfo &operator=(const CBaseHitInfo &other)
        {
            CVertex<float, 3>::operator=(other);
            facet = other.facet;
            distance = other.distance;
            normal = other.normal;
            isFallback = other.isFallback;
            return *this;
        }
        ~CBaseHitInfo() override {}
    };

    // One directed side of one facet. The mesh keeps one record per side of every facet, sorted
    // by the unordered vertex pair (lessPolygonEdge), so that the two sides of a shared edge lie
    // next to each other, each naming the other's facet in `other`. A record with a polygon and
    // without `other` is an open-boundary edge.
    struct CPolygonEdge : public Platform::CLargeBlockArrays {
        int from;             // vertex where the directed side starts
        int to;               // vertex where it ends
        int polygon;          // the facet that owns the side; -1 when unset
        int other;            // the facet on the other side; -1 when none
        unsigned char flag;   // a mark for algorithms that walk the list; 0 after a build
        float length;         // the side's length

        // A cleared record.
        CPolygonEdge() : from(-1), to(-1), polygon(-1), other(-1), flag(0), length(0.0f) {}
        CPolygonEdge(int first, int second)
            : from(first), to(second), polygon(-1), other(-1), flag(0), length(0.0f)
        {
        }

        void clear()
        {
            from = to = polygon = other = -1;
            flag = 0;
        }

        // -1 clears both facets; otherwise fills `polygon` when unset, else `other` when unset,
        // else changes nothing and answers false.
        bool addPolygon(int p)
        {
            if (p == -1) {
                polygon = other = -1;
                return true;
            }
            if (polygon == -1) {
                polygon = p;
                return true;
            }
            if (other == -1) {
                other = p;
                return true;
            }
            return false;
        }

        bool isBoundary() const { return polygon != -1 && other == -1; }
        int lowVertex() const { return from < to ? from : to; }
        int highVertex() const { return from < to ? to : from; }
    };

    CMTLock *mtLock;                 // never null after construction
    CVector<float, 3> tmpNormal;     // scratch of getFacetNormal
    CVertex<float, 3> tmpCorner[3];  // scratch of normals, centroids and facet points
    CFacetValues facetValues;
    ZQ::List<CPolygonEdge> polygonEdges;  // sorted; empty until buildPolygonEdges
    CHitLine hitLine;
    bool modified;                   // set by changes of the geometry, cleared by the renderer
    CBox<float, 3> boundingBox;      // empty until computeBoundingBox
    CFacetCentroid *centroids;       // the points of centroidHash (array new); null when empty
    C3DHash<CFacetCentroid, float> centroidHash;  // refers into centroids, owns nothing
    // Where the cells of centroidHash lie, for the walks along a line; taken when the hash is
    // built, dropped with it, and not used once the hash holds other cells.
    C3DHashColumns<CFacetCentroid, float> centroidColumns;
    // The positions in polygonEdges of its open sides (records with a polygon and no other), in
    // list order, for the boundary fallback; taken when the list is built by buildPolygonEdges,
    // and used only while polygonEdges is that list (openSidesOf below).
    // With them, for a mesh that keeps facet bounds, the end points of each side as the fallback
    // last fetched them, current while endsRevision equals facetBounds.revision and the side
    // still joins the same two vertices.
    struct COpenSideEnds {
        int from, to;
        float start[3], end[3];
        unsigned char state;  // 0: not fetched, 1: fetched, 2: a vertex cannot be fetched
    };
    struct COpenSides {
        std::vector<int> positions;
        const CPolygonEdge *edges = nullptr;  // the list they were taken from, and its length
        int count = 0;
        std::vector<COpenSideEnds> ends;  // by position in positions; empty until the first fallback
        unsigned endsRevision = 0;        // 0: none taken
    } openSides;
    // A sphere holding every corner of one facet, which lets hitFacet pass over a facet far from
    // the line without fetching its corners. Current while its stamp equals facetBounds.revision.
    struct CFacetBound {
        float centre[3];
        float radius;    // NaN when the facet has a corner that cannot be fetched: never passed over
        unsigned stamp;  // 0: never taken
    };
    // The facet bounds of a mesh that keeps them (keepsFacetBounds), by facet, each taken when the
    // hit test first needs it; geometryChanged puts all of them out of date at once.
    struct CFacetBounds {
        std::vector<CFacetBound> records;
        unsigned revision = 1;
        unsigned complete = 0;  // the revision at which takeFacetBounds took every record; 0: none
    } facetBounds;
    CVertex<float, 3> workCorner[3];  // scratch of triangles, facet measures and boundary geometry
    CVector<float, 3> workVector[3];  // scratch vectors of the facet measures
    ZQ::List<CMeshUndoItem *> undoItems;  // oldest first; owned

    CBaseMesh();
    virtual ~CBaseMesh();

    // --- centroid hash, polygon edges, bounding box ---------------------------------------
    // Deletes the centroid array and empties the hash (its cells are deleted).
    virtual void clearCentroidHash();
    // The base builds nothing and answers false.
    virtual bool buildPolygonEdges() { return false; }
    // An empty hook.
    virtual void hook() {}
    virtual CBox<float, 3> getBoundingBox() const { return boundingBox; }
    // The box of every vertex that getVertex delivers; an empty box without vertices.
    virtual void computeBoundingBox();

    // --- elements -------------------------------------------------------------------------
    virtual int getTriangleCount() const = 0;
    // getTriangle into workCorner, each corner converted to double; answers what getTriangle did.
    virtual bool getTriangleD(int facet, CVertex<double, 3> &a, CVertex<double, 3> &b, CVertex<double, 3> &c);
    // Corners 0, 1 and 2 of the facet; false when any of them cannot be fetched.
    virtual bool getTriangle(int facet, CVertex<float, 3> &a, CVertex<float, 3> &b, CVertex<float, 3> &c) const;
    virtual bool getStlFacet(int facet, CStlFacet &record) = 0;
    // Unit normal of (vb - va) x (vc - va); true when the triangle's area exceeds 1e-8 of the
    // square on its longest side (the same answer at every scale). A missing vertex answers false
    // with the normal untouched.
    virtual bool getTriangleNormal(int a, int b, int c, CVector<float, 3> &normal);
    // Unit normal of the facet's first three corners; true when their area exceeds 1e-6.
    virtual bool getTriangleFacetNormal(int facet, CVector<float, 3> &normal);
    virtual int getFacetCount() const { return getTriangleCount(); }
    // The flag is not read. The base sums the corner counts.
    virtual int getVertexCount(int flag = 1) const;
    virtual bool getVertex(int i, CVertex<float, 3> &v) const;
    virtual bool setVertex(int i, const CVertex<float, 3> &v);
    virtual int getCornerIndex(int facet, int corner) const;
    virtual double getFacetPerimeter(int facet);
    virtual int addVertex(const CVertex<float, 3> &v);
    virtual int addTriangle(const CVertex<float, 3> &a, const CVertex<float, 3> &b, const CVertex<float, 3> &c);
    virtual int addQuad(const CVertex<float, 3> &a, const CVertex<float, 3> &b, const CVertex<float, 3> &c,
                        const CVertex<float, 3> &d, bool split);
    virtual int addPolygon(const int *indices, int n);
    virtual bool stitchVertices(double tolerance);
    // 3 for a facet in range, else 0.
    virtual int getCornerCount(int facet) const;
    // False for a facet out of range, else getTriangleCorner.
    virtual bool getCorner(int facet, int corner, CVertex<float, 3> &v) const;

    // --- editing and undo -----------------------------------------------------------------
    virtual bool canUndo() const { return undoItems.count > 0; }
    virtual bool undo() { return false; }
    // deleteFacets of the one facet with undo; false for a facet out of range.
    virtual bool deleteFacet(int facet);
    // The base sets `modified`, deletes nothing and answers false.
    virtual bool deleteFacets(const int *facets, int count, bool withUndo);
    // Appends the item as the newest one (the mesh takes it over); false for null.
    virtual bool pushUndo(CMeshUndoItem *item);
    // Deletes every item and empties the list.
    virtual bool clearUndo();
    virtual bool restorePolygons(const int *offsets, int count);
    // Puts polygons back at the indices they had: offsets[i] becomes polygon positions[i], the
    // positions ascending and counted in the table with all of them back, so that the polygons
    // between keep their order. The base, and a table that cannot hold those positions, append
    // them as restorePolygons does.
    virtual bool restorePolygonsAt(const int *offsets, const int *positions, int count);
    virtual int getPolygonStart(int facet) const;
    virtual bool flipPolygons(const int *facets, int count);
    virtual bool flipPolygon(int facet);

    // --- facet geometry -------------------------------------------------------------------
    // The mean of the corners; false for a facet out of range or a corner that cannot be fetched.
    virtual bool getFacetCentroid(int facet, CVertex<float, 3> &point);
    // The same with the caller's scratch corner, touching nothing of the mesh.
    bool facetCentroid(int facet, CVertex<float, 3> &point, CVertex<float, 3> &corner) const;
    // Sum of weights[k] times corner k; false for a facet out of range or null weights.
    virtual bool getFacetPoint(int facet, CVertex<float, 3> &point, const float *weights);
    // Area (sum over the triangles of CPolyTriangulator) and unit normal (the normalised sum of
    // the triangles' unit normals).
    virtual double getFacetAreaNormal(int facet, CVector<float, 3> &normal);
    virtual double getFacetArea(int facet);
    // The n segment lengths of a closed loop of vertex indices (the last one closing it); false
    // and an empty list for fewer than 2 entries.
    virtual bool getLoopEdgeLengths(const ZQ::List<int> &loop, ZQ::List<double> &lengths);
    virtual bool getVertexNormal(int vertex, CVector<float, 3> &normal) const;
    // Unit normal of a facet: a triangle's own normal, else (and for a triangle of area 1e-6 or
    // less) the normalised sum of the unit normals of its sub-triangles. False out of range.
    virtual bool getFacetNormal(int facet, CVector<float, 3> &normal);
    virtual bool setFacetNormal(int facet, const CVector<float, 3> &normal);
    virtual bool setTriangleCorner(int facet, int corner, const CVertex<float, 3> &v);
    virtual bool getTriangleCorner(int facet, int corner, CVertex<float, 3> &v) const = 0;

    // --- not virtual ----------------------------------------------------------------------
    // Enter and leave the mesh's critical section; both answer true.
    bool lock();
    bool unlock();
    // Appends every facet of the source of at most 20 corners as new vertices and a polygon, then
    // computes the box, welds (1e-8) and builds the polygon edges.
    bool appendMesh(CBaseMesh &source);
    // Copies the four points into the record; answers true.
    bool fillStlFacet(CStlFacet &record, const CVertex<float, 3> &c0, const CVertex<float, 3> &c1,
                      const CVertex<float, 3> &c2, const CVector<float, 3> &normal) const;

    // --- polygon-edge lookups (indices are positions in polygonEdges) ---------------------
    // The record running from a to b, -1 when none. The polygon argument takes no part.
    int findPolygonEdge(int a, int b, int polygon = -1) const;
    // The record next to i holding the reversed side, -1 when none; i must be valid.
    int getTwinEdgeIndex(int i) const;
    CPolygonEdge *getTwinEdge(int i);
    // The record of the reversed direction of (a, b); null when absent or without twin.
    CPolygonEdge *getTwinOfEdge(int a, int b);
    // With a = corner k and b = corner k + d of the polygon: the twin of (a, b), of (b, a) for
    // d < 0; null on the open boundary.
    CPolygonEdge *getNeighbourEdge(int polygon, int k, int d);
    // The index of (a, b), of (b, a) for d < 0, as above; writes " lPolyg edge failure ! " when
    // the record found belongs to another polygon (and still answers it).
    int getPolygonEdgeIndex(int polygon, int k, int d);
    CPolygonEdge *getPolygonEdge(int i);
    // Scans of all facets for consecutive corners a, b (the list is not used).
    bool hasDirectedEdge(int a, int b) const;
    bool findFacetWithEdge(int a, int b, int &facet) const;

    // --- facet measures and tests ---------------------------------------------------------
    double getTotalArea();
    // The smallest shape quality (2 sqrt 3 times the inradius over the longest side) of the
    // facet's sub-triangles: 1 equilateral, 0 degenerate; the largest double below 3 corners.
    double getFacetQuality(int facet);
    // The same with the caller's three scratch corners, touching nothing of the mesh.
    double facetQuality(int facet, CVertex<float, 3> &a, CVertex<float, 3> &b, CVertex<float, 3> &c) const;
    // The interior angle at a corner, pi - acos of the cosine between the incoming and outgoing
    // sides (the cosine clamped to [-1, 1]).
    double getCornerAngle(int facet, int corner);
    // True when there is exactly one value per facet.
    bool hasFacetValues() const;
    // The colour of facet i's value within [rangeMin, rangeMax]; false, colour untouched, when i
    // is not a facet with a value.
    bool getFacetValueColor(int facet, CColorRGBA &colour) const;
    // A hook for very large meshes: reduces nothing and answers false.
    bool reduceForDisplay(int maxFacets, int option);

    // =========================================================================================
    // Facet-centroid hash (mesh/centroid_hash.cpp), line hit tests (mesh/mesh_hits.cpp), drawing
    // (mesh/mesh_draw.cpp), boundary geometry (mesh/mesh_boundary.cpp) and the binary STL writer
    // (mesh/base_mesh_stl.cpp).
    // =========================================================================================

    // One crossing of the cutting plane of a boundary vertex (position P, outward direction D,
    // normal N) with another boundary edge at X. Collected in a ZQ::Set ordered by lessSlice.
    class Slice {
    public:
        float along;         // (X - P) . D; may be negative
        float height;        // (X - P) . N
        float distance;      // sqrt(along^2 + height^2)
        CPolygonEdge *edge;  // the crossed one-sided record
        float parameter;     // t with X = (1 - t) start + t end of that edge

        Slice() : along(0.0f), height(0.0f), distance(0.0f), edge(nullptr), parameter(0.0f) {}
        virtual ~Slice() {}
    };

    // --- facet-centroid hash ------------------------------------------------------------------
    // Builds the hash when it holds no cell (else nothing happens): cell size cellSize when
    // positive, else 2 * (longest side of the bounding box) / divisions; a negative cellSize also
    // samples the interior of facets that are large compared with a cell. Every facet of shape
    // quality >= 0.0001 files its centroid.
    void buildCentroidHash(double divisions, double cellSize);
    // Appends the facets of every cell whose box centre lies closer than factor * cell size to
    // the line (unit direction); true when a cell qualified. The last argument is not read.
    bool getCentroidsNearLine(const CVertex<float, 3> &origin, const CVector<float, 3> &direction,
                              ZQ::List<int> &facets, double factor, double unused = 0.0);
    // The edge lengths: of the polygon-edge records when built (shared sides twice), else of the
    // facets' sides. No values kept.
    CStatistics getEdgeLengthStatistics();

    // --- drawing (immediate-mode OpenGL into the current context) ----------------------------
    // One facet in its own glBegin / glEnd (polygon, quads or triangles by corner count); true.
    virtual bool drawFacet(int facet, bool withNormal);
    // When modified: every facet, or above 786432 facets one square per centroid-hash cell; then
    // clears modified. Nothing at all happens when the mesh is not modified.
    virtual void render(int flags);
    // The listed facets in one material (red with flag 0x100), triangles, quads and the rest in
    // three passes, then the facet values as coloured centroid points when there is one value
    // per facet. Nothing happens for a null list or count 0.
    virtual void drawFacets(int flags, const int *facets, int count);
    virtual void drawFacetList(int flags, const ZQ::List<int> &facets);

    // --- line hit tests -------------------------------------------------------------------------
    // Stores the line: unit direction and two unit axes across it.
    virtual void setHitLine(const CVertex<float, 3> &origin, const CVector<float, 3> &direction);
    // What the base's setHitLine stores, into a line of the caller's.
    static void placeHitLine(CHitLine &line, const CVertex<float, 3> &origin, const CVector<float, 3> &direction);
    // The point of the nearest hit (or of the boundary fallback) of getHits.
    virtual bool getFirstHit(const CVertex<float, 3> &origin, const CVector<float, 3> &direction,
                             CVertex<float, 3> &point, double tolerance);
    // Empties hits (deleting them), then collects the hits of the line, nearest first: through
    // the centroid hash when it holds cells (getHashedHits), else over every facet. nearestIfNone
    // adds the boundary fallback when nothing is hit.
    virtual bool getHits(const CVertex<float, 3> &origin, const CVector<float, 3> &direction,
                         ZQ::Set<CBaseHitInfo> &hits, bool bothSides, bool nearestIfNone, bool firstOnly,
                         ZQ::List<int> *cellList, double tolerance);
    // The hashed search: the facets of the cells (all, or those cellList names) whose box centre
    // lies within two cell sizes of the line. Entries of cellList that name no cell are skipped.
    virtual bool getHashedHits(const CVertex<float, 3> &origin, const CVector<float, 3> &direction,
                               ZQ::Set<CBaseHitInfo> &hits, bool bothSides, bool nearestIfNone, bool firstOnly,
                               ZQ::List<int> *cellList, double tolerance);
    // Adds at most one hit (isFallback 1) where the line crosses the plane of the boundary facet
    // whose open side passes nearest to the line; distance |line parameter|. cell and tolerance
    // are not read.
    virtual bool getNearestBoundaryHit(const CVertex<float, 3> &origin, const CVector<float, 3> &direction,
                                       ZQ::Set<CBaseHitInfo> &hits, int cell, double tolerance);
    // Tests one facet (its CPolyTriangulator triangles) against the stored line; fills hit.
    bool hitFacet(int facet, CBaseHitInfo &hit, bool bothSides, double tolerance);
    // hitFacet against a line of the caller's (placeHitLine), for a mesh that several threads
    // query at once: the mesh is only read, which needs readsWithoutScratch and the bounds of
    // takeFacetBounds. 1 for a hit, 0 for none, both as hitFacet finds them; -1 (hit untouched)
    // when this test cannot give hitFacet's answer without writing: the facet's bound is not
    // current or not finite (a corner that cannot be fetched), or hitFacet would write a message.
    int hitFacetReading(int facet, CBaseHitInfo &hit, bool bothSides, double tolerance, CHitLine &line);
    // True when getCornerCount and getCorner only read the mesh and getFacetNormalReading answers
    // what getFacetNormal does, so that tests given their own line (hitFacetReading) may run on
    // several threads at once; the base answers false.
    virtual bool readsWithoutScratch() const { return false; }
    // The base's getFacetNormal (its own getTriangleFacetNormal for a triangle) with scratch of
    // its own, reading the mesh only.
    virtual bool getFacetNormalReading(int facet, CVector<float, 3> &normal) const;
    // Takes the bound of every facet that is not current, side by side on the worker pool for a
    // large mesh, so that the hit tests fill none lazily; nothing for a mesh that keeps no bounds.
    // True when every facet's bound is current.
    bool takeFacetBounds();
    // True when the mesh calls geometryChanged on every change of a vertex position or of the
    // facets' corners, so that hitFacet may keep facet bounds; the base does not.
    virtual bool keepsFacetBounds() const { return false; }
    // The centre and radius of a sphere holding every corner of the facet as getCorner delivers it;
    // false when a corner cannot be fetched or the mesh keeps no bounds (the base).
    virtual bool computeFacetBound(int facet, float centre[3], float &radius) const;
    // Puts every facet bound out of date; to be called after any change of a vertex position or
    // of the corners of a facet.
    void geometryChanged();
    // The facet's bound, taken again when out of date; null for a facet out of range.
    const CFacetBound *currentFacetBound(int facet);
    // True when the mesh keeps facet bounds and the stored hit line passes too far from the
    // facet's bound for hitFacet to find a hit with this tolerance.
    bool facetOutsideHitLine(int facet, double tolerance);
    // Records the open sides of polygonEdges as the list's openSides (done by buildPolygonEdges).
    void takeOpenSides();
    // The positions of the open sides of polygonEdges, in list order: the recorded ones while
    // polygonEdges is the list they were taken from, else gathered into scratch.
    const std::vector<int> &openSidesOf(std::vector<int> &scratch) const;

    // --- binary STL -----------------------------------------------------------------------------
    // Writes the listed facets (all when facets is null or count negative) as the triangles of
    // CPolyTriangulator; true when the stream is still good after closing.
    virtual bool writeBinaryStl(const char *path, const int *facets, int count);

    // --- boundary geometry ----------------------------------------------------------------------
    // Turning angle of the open boundary at v in [0, 2 pi); -1.0 without both an incoming and an
    // outgoing boundary record.
    virtual double getBoundaryAngle(int vertex);
    // Angle of the triangle (a, b, c) against the facet with edge a -> b (or the given hinge
    // normal), in [0, 2 pi]; -1.0 on failure.
    virtual double getHingeAngle(int a, int b, int c, const CVector<float, 3> *normal);
    // evalBoundaryEdge of the first one-sided record joining a and b; false when there is none.
    virtual bool getBoundaryEdgeDirection(int a, int b, CVertex<float, 3> &direction, CVertex<float, 3> &normal);
    // Mean outward direction (perpendicular to the mean normal) and mean normal at a vertex.
    virtual bool getBoundaryVertexDirection(int vertex, CVertex<float, 3> &direction, CVertex<float, 3> &normal);
    // Outward in-plane unit direction and unit facet normal of a one-sided record.
    virtual bool evalBoundaryEdge(const CPolygonEdge &edge, CVertex<float, 3> &direction, CVertex<float, 3> &normal);
    // The slices of vertex v (candidates: positions in polygonEdges, null or empty for all).
    virtual bool getSlices(int vertex, ZQ::Set<Slice> &slices, const ZQ::List<int> *candidates, float d, int tag);
    // testOffsetPoint at parameter t of the record, with its own direction and normal.
    virtual bool testEdgeOffset(const CPolygonEdge &edge, float t, float d);
    // True when P + d D is clear of the mesh along N (no hit nearer than 3 d).
    virtual bool testOffsetPoint(const CVertex<float, 3> &point, CVector<float, 3> direction,
                                 const CVertex<float, 3> &normal, float d);

private:
    // For the centroid hash: the centroids of the facets of quality >= 0.0001 whose corners can
    // all be fetched, into centroids[0 ..] in facet order; their count.
    int fileFacetCentroids(int facetCount);

    CBaseMesh(const CBaseMesh &) = delete;
    CBaseMesh &operator=(const CBaseMesh &) = delete;
};

// The order of a slice set: by `along` ascending; equal `along` counts as the same slice.
inline bool lessSlice(const CBaseMesh::Slice &x, const CBaseMesh::Slice &y) { return x.along < y.along; }

// The order of the polygon-edge list: by (min(from, to), max(from, to)), lexicographically.
inline bool lessPolygonEdge(const CBaseMesh::CPolygonEdge &x, const CBaseMesh::CPolygonEdge &y)
{
    const int xl = x.lowVertex(), yl = y.lowVertex();
    if (xl != yl)
        return xl < yl;
    return x.highVertex() < y.highVertex();
}

}  // namespace Mesh

// The squared in-plane distance from point to the nearest side of the polygon (corners[0 ..
// count - 1]) whose perpendicular foot lies on the side, in the plane coordinates along the unit
// axes u and v; edgeStart and edgeEnd receive that side's corner numbers. Sides whose foot falls
// outside them are not considered, nor the corners as points. The largest double (outputs not
// written) for fewer than 2 corners or when no side qualifies.
double distanceToPolygonInPlane(const CVertex<float, 3> *corners, int count, const CVertex<float, 3> &point,
                                const CVector<float, 3> &u, const CVector<float, 3> &v, int &edgeStart,
                                int &edgeEnd);
