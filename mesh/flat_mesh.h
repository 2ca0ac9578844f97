#pragma once
// CFlatMesh: the polygon mesh the tool works on. Vertices and polygons live in flat, chunked
// arrays (no per-facet objects), so meshes of millions of facets are held cheaply; the mesh
// carries the 512-byte header of the .pol file format inside itself, and a block of derived data
// (vertex records with normals and incident edges, polygon normals and areas, polygon legs) that
// is computed on demand.
//
// Storage:
// - vertexArray: x, y, z of every vertex, three consecutive floats, in blocks of 24000 floats
//   (a multiple of 3, so a vertex never straddles two blocks and a pointer to its floats stays
//   valid while vertices are appended);
// - polygonIndices: the polygon records one after the other, in blocks of 8192 ints: a record is
//   the loop count (1), the corner count n and n vertex indices;
// - polygonOffsets: in blocks of 24000 ints, entry p is the position in polygonIndices at which
//   polygon p starts; it decides which records are polygons. A deletion removes entries from this
//   table and leaves the records behind (orphans), which is what lets an undo restore them.
//
// The header vertex count is the mesh's vertex count; the header polygon count is set by the .pol
// reader and by addPolygon and is left alone by deletion (getTriangleCount reports it, while
// getFacetCount reports the live count).

#include <iosfwd>

#include "containers/array.h"
#include "containers/list.h"
#include "containers/subset.h"
#include "containers/vertex.h"
#include "mesh/base_mesh.h"

class CParametricGeometry;
class CProgress;
class CSearchV;
class CMeshComponent;

class CFlatMesh : public Mesh::CBaseMesh {
public:
    typedef Mesh::CBaseMesh::CPolygonEdge CPolygonEdge;

    // Byte positions of the header fields (32-bit little-endian counts).
    enum HeaderField {
        headerFormatText = 0,     // 64 characters
        headerOriginText = 64,    // 64 characters
        headerVertexCount = 196,
        headerVertexBytes = 200,  // 12 per vertex
        headerPolygonCount = 204,
        headerPolygonBytes = 208,
        headerUnused = 212,
        headerThirdBytes = 216
    };
    static const int headerSize = 512;
    static const int vertexBlockSize = 24000;
    static const int indexBlockSize = 8192;
    static const int offsetBlockSize = 24000;

    // One polygon at one vertex v: the far end of the polygon's side leaving v, the corner just
    // before v, and the polygon. A new leg is (-1, -1, -1).
    struct CPolygonLeg {
        int next;
        int previous;
        int polygon;

        CPolygonLeg() : next(-1), previous(-1), polygon(-1) {}
        CPolygonLeg(int n, int p, int poly) : next(n), previous(p), polygon(poly) {}
    };

    // The derived record of one vertex; the base views the vertex's three floats in vertexArray.
    class MeshVertex : public CSimpleVertex3f {
    public:
        CSimpleVector3f normal;        // view into the vertex normal block
        CSimpleVector3f secondVector;  // working storage of later operations
        CSimpleVector3f thirdVector;   // a displacement accumulator
        ZQ::SubSet<CPolygonEdge> edges;  // the polygon-edge records at the vertex (not owned)
        ZQ::SimpleList<CPolygonLeg> legs;  // view onto the vertex's run of the leg array

        MeshVertex() : CSimpleVertex3f(), normal(), secondVector(), thirdVector(), edges(), legs() {}
        ~MeshVertex() override {}

    private:
        MeshVertex(const MeshVertex &) = delete;
        MeshVertex &operator=(const MeshVertex &) = delete;
    };

    // The derived record of one polygon.
    struct PolygonData {
        CSimpleVector3f normal;  // view into the polygon normal block
        float curvature;
        float area;
        float displayValue;
        float spare;

        PolygonData() : normal(), curvature(0.0f), area(0.0f), displayValue(0.0f), spare(0.0f) {}
    };

    // Everything computed from the polygons and vertices: vertex records, polygon records, the
    // vertex vector block (normals, then second vectors, then third vectors, 3 N floats each),
    // the polygon normal block and the legs. Empty (all null, counts 0) until computeDerivedData.
    class CDerivedData {
    public:
        MeshVertex *vertexRecords;
        PolygonData *polygonRecords;
        float *vertexVectors;
        float *polygonNormals;
        CPolygonLeg *legs;
        int legCount;
        int vertexCount;
        int polygonCount;

        CDerivedData()
            : vertexRecords(nullptr),
              polygonRecords(nullptr),
              vertexVectors(nullptr),
              polygonNormals(nullptr),
              legs(nullptr),
              legCount(0),
              vertexCount(0),
              polygonCount(0)
        {
        }
        ~CDerivedData() { clear(); }

        // Frees everything and zeroes the block.
        void clear();

    private:
        CDerivedData(const CDerivedData &) = delete;
        CDerivedData &operator=(const CDerivedData &) = delete;
    };

    CDerivedData derivedData;
    unsigned char header[headerSize];
    ZQ::BlockArray<float> vertexArray;
    ZQ::BlockArray<int> polygonIndices;
    ZQ::BlockArray<int> polygonOffsets;

    // An empty mesh with room reserved, the two header texts, zero counts, `modified` set.
    CFlatMesh();
    // A triangle mesh from vertexCount points (3 floats each) and polygonCount records (each
    // 1, 3, i0, i1, i2); then builds the polygon edges and the bounding box.
    CFlatMesh(int vertexCount, int polygonCount, const float *coordinates, const int *records);
    ~CFlatMesh() override;

    // --- header -----------------------------------------------------------------------------
    int headerInt(int position) const;
    void setHeaderInt(int position, int value);

    // --- storage accessors --------------------------------------------------------------------
    int getTriangleCount() const override { return headerInt(headerPolygonCount); }
    // Corners 0, 1, 2 of a triangle into the record (normal and attribute untouched); false for
    // any other polygon.
    bool getStlFacet(int polygon, CStlFacet &record) override;
    // -1 out of range.
    int getPolygonStart(int polygon) const override;
    virtual int getPolygonSize(int polygon) const { return getCornerCount(polygon); }
    // The vertex before corner b in polygon a where b is directly followed by c; -1 when b, c are
    // not consecutive corners of a.
    int getCornerBefore(int a, int b, int c) const;

    // --- elements and editing ---------------------------------------------------------------
    int getFacetCount() const override { return polygonOffsets.count; }
    int getVertexCount(int flag = 1) const override;
    bool getVertex(int i, CVertex<float, 3> &v) const override;
    // Overwrites vertex i; touches nothing else.
    bool setVertex(int i, const CVertex<float, 3> &v) override;
    // Corner k taken cyclically; "pol out of range. " and 0 for a polygon out of range, -1 for a
    // polygon without usable corners.
    int getCornerIndex(int polygon, int corner) const override;
    // 0 for a polygon out of range or a record that does not fit in the index list.
    int getCornerCount(int polygon) const override;
    // False (with a message) for a polygon out of range or an invalid vertex.
    bool getCorner(int polygon, int corner, CVertex<float, 3> &v) const override;
    bool getTriangleCorner(int, int, CVertex<float, 3> &) const override { return false; }
    int addVertex(const CVertex<float, 3> &v) override;
    int addTriangle(const CVertex<float, 3> &a, const CVertex<float, 3> &b, const CVertex<float, 3> &c) override;
    int addQuad(const CVertex<float, 3> &a, const CVertex<float, 3> &b, const CVertex<float, 3> &c,
                const CVertex<float, 3> &d, bool split) override;
    // Appends a record of n >= 1 indices (not validated); -1 for null or n < 1.
    int addPolygon(const int *indices, int n) override;
    // Welds vertices with identical coordinates and renumbers all vertices in (x, y, z) order.
    bool stitchVertices(double tolerance) override;
    bool deleteFacets(const int *polygons, int count, bool withUndo) override;
    // Reverses the corner order of every listed polygon and sets `modified`.
    bool flipPolygons(const int *polygons, int count) override;
    // Reverses one polygon; leaves `modified`, the derived data and the edge list alone.
    bool flipPolygon(int polygon) override;
    // Takes back the newest undo item; false on an empty list.
    bool undo() override;
    // Appends start offsets to the offset table; restored polygons get the next indices.
    bool restorePolygons(const int *offsets, int count) override;
    bool restorePolygonsAt(const int *offsets, const int *positions, int count) override;

    // --- topology and derived data ------------------------------------------------------------
    // Replaces the polygon-edge list; the derived data, whose vertex edge sets point into the old
    // list, is freed with it.
    bool buildPolygonEdges() override;
    virtual bool computeDerivedData();
    virtual bool buildPolygonLegs();
    // Frees the derived data, the polygon-edge list and the facet values.
    virtual bool clearDerivedData();
    // The neighbours of a vertex in cyclic order (counter-clockwise about the normal for polygons
    // that run counter-clockwise); true for more than one neighbour.
    bool getVertexRing(int vertex, ZQ::List<int> &ring) const;

    // --- normals and polygon fans -------------------------------------------------------------
    // From the derived polygon normals when they cover the polygon, else from the corners.
    bool getFacetNormal(int polygon, CVector<float, 3> &normal) override;
    // getFacetNormal without the base's scratch members.
    bool getFacetNormalReading(int polygon, CVector<float, 3> &normal) const override;
    // The element accessors only read the flat arrays.
    bool readsWithoutScratch() const override { return true; }
    // The derived vertex normal; true when |x| + |y| + |z| > 1e-8.
    bool getVertexNormal(int vertex, CVector<float, 3> &normal) const override;
    // Moves every vertex by d along its normal; drops derived data, edges and centroid hash.
    bool offsetAlongVertexNormals(double d);
    // Replaces every polygon of more than three corners by the triangles of CPolyTriangulator,
    // recorded as one undo item; true when a polygon was replaced.
    bool triangulatePolygons();

    // --- direct storage access ----------------------------------------------------------------
    // The three floats of vertex i, null when i is not a vertex. A caller that moves the vertex
    // through the pointer calls geometryChanged() afterwards.
    const float *vertexCoordinates(int i) const;
    float *vertexCoordinates(int i);

    // --- facet bounds of the hit test ---------------------------------------------------------
    // Every operation of this mesh that moves a vertex or changes a polygon's corners calls
    // geometryChanged.
    bool keepsFacetBounds() const override { return true; }
    // From the polygon's record and the vertex array, without messages.
    bool computeFacetBound(int polygon, float centre[3], float &radius) const override;

    // =========================================================================================
    // The .pol reader (mesh/pol_reader.cpp) and the boundary queries over the derived data
    // (mesh/flat_mesh_boundary.cpp).
    // =========================================================================================

    // Reads a .pol file (either byte order) into this mesh, as a rule a new, empty one (a mesh
    // that holds data keeps it, the file's indices shifted past its vertices): vertices and
    // polygons stored, polygons with an invalid corner removed, bounding box computed, modified
    // set. A file whose header fails the size test, or whose counts disagree with its block
    // sizes, adds nothing; a polygon block cut short keeps the polygons read. True when the whole
    // file was read.
    bool readPol(const char *path);
    // Writes this mesh as a .pol file (new or truncated; mesh/pol_writer.h); true when everything
    // was written.
    bool writePol(const char *path);

    // With derived data these look up the vertex's own boundary records; without it they are
    // the base operations.
    double getBoundaryAngle(int vertex) override;
    bool evalBoundaryEdge(const CPolygonEdge &edge, CVertex<float, 3> &direction, CVertex<float, 3> &normal) override;
    bool getBoundaryVertexDirection(int vertex, CVertex<float, 3> &direction, CVertex<float, 3> &normal) override;
    // Forward to the base operations.
    bool getBoundaryEdgeDirection(int a, int b, CVertex<float, 3> &direction, CVertex<float, 3> &normal) override;
    bool getSlices(int vertex, ZQ::Set<Slice> &slices, const ZQ::List<int> *candidates, float d, int tag) override;

    // =========================================================================================
    // Rendering (mesh/flat_mesh_render.cpp), smoothing by vertex normals
    // (mesh/flat_mesh_smoothing.cpp), curvature and Laplacian smoothing
    // (mesh/flat_mesh_curvature.cpp) and the offset (mesh/flat_mesh_offset.cpp).
    // =========================================================================================

    // Layers by mode bit, in this order: 0x8 the base drawing (only without 0x80), 0x200 the
    // vertex normals (only with derived data), 0x10 the open boundary in red, 0x80 the polygons
    // coloured by their bending value (computed once and kept in facetValues). OpenGL state set
    // here is left as the last layer set it.
    void render(int mode) override;
    // Replaces the vertex normals by trimmed means of the neighbours' normals: |request| sweeps
    // for request < 0, else an estimate from the mesh's size and edge lengths; at most 250. trim
    // is the fraction dropped at each end of the sorted neighbour list. With fit, every vertex's
    // third vector then gains t times its normal, t fitted so that the surface around the vertex
    // faces along its normal (boundary vertices keep t = 0). Positions stay. True.
    virtual bool smoothByVertexNormals(int request, double trim, bool fit);
    // Curvature value (area of the normal image over the facet area, signed) and display value
    // (scaled into [-1, 1]) of every triangle and quad; other polygons and facets of zero area
    // get 0. True.
    virtual bool computeGaussCurvature();
    // Appends to target a welded copy of this mesh moved by distance along its vertex normals:
    // only vertices whose point distance + clearance along the normal keeps 0.995 of that
    // distance from every facet centroid, only polygons of fewer than 100 corners whose corners
    // were all kept and whose copy still faces the same way. Stitches this mesh, rebuilds its
    // edges and box, builds its centroid hash when empty and frees its derived data. The
    // target's facet count; 0 for a null target or an abort (target untouched).
    virtual int offset(double distance, double clearance, Mesh::CBaseMesh *target, CProgress *progress);

    // out = s / W over the listed neighbours j, d = position(j) - position(a): s sums
    // (second vector of a) . d / |d|, W sums 1 / |d|^2; a neighbour on a itself is passed over.
    // out times the second vector is added to a's third vector. False (out 0) without derived
    // data or neighbours.
    bool addNormalDisplacement(int a, double &out, const ZQ::List<int> &neighbours);
    // The same along a's normal over the far ends of a's edge records (for the incoming boundary
    // side its start), and a's third vector set to out times the normal. False (out 0) without
    // derived data or edge records.
    bool setNormalDisplacement(int a, double &out);
    // Moves every vertex with exactly two boundary sides outward in the tangent plane by 2.5 %
    // of their summed lengths, then frees the derived data and the edge list. False, nothing
    // changed, for a gate that is not positive.
    bool expandBoundary(double gate);
    // At most `passes` passes of 0.25 times the umbrella Laplacian (boundary vertices only along
    // their normal); a vertex stops moving once its summed normal displacement reaches dMax, and
    // the run ends when every vertex has stopped. Rebuilds legs and normals. True.
    bool smoothLaplacian(int passes, double dMax);
    // getNormalArea over every polygon.
    double getTotalNormalArea();
    // The summed areas of the triangles spanned by the corner normals of the listed triangles
    // (other polygons add nothing); derived data made for the call is freed again.
    double getNormalArea(const int *polygons, int count);
    // Fills legs (one per edge record leaving its vertex, grouped by vertex in index order) from
    // the derived vertex records and points every vertex's leg list at its run; the leg count.
    int fillPolygonLegs(CPolygonLeg *legs);

    // =========================================================================================
    // Point-cloud triangulation (mesh/point_cloud_state.cpp, mesh/point_cloud_front.cpp), edge
    // flips and quads (mesh/remesh_flips.cpp), subdivision (mesh/remesh_subdivision.cpp),
    // retriangulation and spacing analysis (mesh/retriangulation.cpp).
    // =========================================================================================

    // Records the sides of the polygon in the vertex edge lists; with states, reclassifies the
    // polygon's corners whose lists are not empty. True.
    bool addPolygonToEdgeLists(ZQ::List<int> *edgeLists, int polygon, CSearchV *states = nullptr);
    // Refills the front (deleting its records) with flag-1 copies of the boundary records of the
    // polygon-edge list, sorted by lessPolygonEdge; the list's own records get flag 1 (boundary) or
    // 4 (other). True.
    bool collectBoundaryEdges(ZQ::Set<CPolygonEdge> &front);
    // Grows triangles from the active records of the front until none is left (or on abort, on a
    // slow run, or after 3 V + 1 passes); the number of triangles added. No triangle is made that
    // would use an edge of the mesh in the direction the mesh already uses it; a component turned
    // over to meet another has its front records and edge lists turned with it.
    int planarTriangulation(Mesh::C3DHash<CSearchV, float> &hash, ZQ::Set<CPolygonEdge> &front,
                            ZQ::List<int> *edgeLists, CSearchV *points, ZQ::Set<CMeshComponent> &components,
                            CProgress *progress);
    // Triangulates the vertices in place with the pivoting sphere for the first two radii of the
    // list: seeds in cells of free points, grown by planarTriangulation, the polygon-edge list
    // rebuilt after each radius, the components reported; the triangles added are one undo item.
    // True.
    bool sphereTriangulation(ZQ::List<double> radii, CProgress *progress);

    // Flips shared edges of triangle pairs where the pair's summed quality grows and its half
    // exceeds minQuality, best first, one flip per triangle; one undo item. A flip whose new edge
    // exists already (or is made by an earlier flip of the call) or whose triangles would fold is
    // refused, so a manifold mesh stays manifold. True.
    bool flipEdges(double minQuality);
    // The corner of triangle p opposite its side joining b and c; -1 when p is no triangle or has
    // no such side.
    int getOppositeCorner(int p, int b, int c) const;
    // Joins triangle pairs whose quad has four corners within dTol of a right angle into quads;
    // one undo item. True when a quad was made.
    bool makeQuad(double dTol);
    // Counts, in 11 passes over the shared edges, the edges whose polygons are within aTolDeg of
    // coplanar; merges nothing and records no undo item. True when the count is positive.
    bool makePoly(double aTolDeg);

    // The distances of the edge curves' midpoints from their straight edges, one per polygon-edge
    // record, values kept.
    CStatistics getEdgeBulgeStatistics();
    // Splits every triangle into four triangles and every quad into four quads at new vertices on
    // the edge curves (and, for quads, the centre of the surface of the four edge curves); the
    // replaced polygons go in one undo item. True.
    bool subdivideOnEdgeCurves();

    // Triangulates the mesh's own vertices back into it with resolution res / 2, retrying with
    // res e and res e^2 while a tenth of the vertex count is not reached. The mesh is changed
    // only when an attempt succeeds; false (mesh unchanged) for fewer than 3 vertices, res <= 0
    // or when every attempt fails. The flags and limit go to the triangulation step.
    bool retriangulateVertices(double res, int unused, bool flagB, int limit, bool flagA);
    // Nearest-neighbour distances of the vertices within their cell of a point hash whose cells hold
    // about ten points (1.2 h for a point alone in its cell), one value per vertex, values kept.
    CStatistics analysePointCloud();

private:
    CFlatMesh(const CFlatMesh &) = delete;
    CFlatMesh &operator=(const CFlatMesh &) = delete;

    void initialiseStorage();
    int indexAt(int position) const { return *polygonIndices.at(position); }
    void setIndexAt(int position, int value) { *polygonIndices.at(position) = value; }
    // The polygon-edge build; repairOrientation allows one orientation repair with a rebuild.
    bool buildPolygonEdgeList(bool repairOrientation);
    // The records of the polygon-edge list (edgeCount sides) filled in their sorted places, the
    // work run side by side; false, records untouched, when it does not run side by side or a
    // corner names no vertex.
    bool fillSortedSidesSideBySide(CPolygonEdge *records, int edgeCount) const;
    // The weld numbering of stitchVertices by one index sort of all n vertices; answers the
    // number of new indices.
    int numberVerticesBySorting(int n, int *renumber) const;
    // Reverses the n corner indices of the record starting at start.
    void reverseRecord(int start, int n);
    // Deletes the replaced polygons and records one undo item that deletes the addedCount polygons
    // appended last and restores the replaced ones; nothing happens for an empty list. True when
    // polygons were replaced.
    bool replacePolygons(const ZQ::List<int> &replaced, int addedCount);
};

// The status of a mesh edge, one bit per value.
enum EdgeStatus : int { edgeStatusFree = 1, edgeStatusBoundary = 2, edgeStatusInterior = 4, edgeStatusColliding = 8 };

// "free edge", "boundary edge", "interior edge", "colliding edge", anything else
// "unknown Edge-Status"; no end of line.
std::ostream &operator<<(std::ostream &stream, EdgeStatus status);

namespace Mesh {
// from, " - ", to, " dij=", length, end of line.
std::ostream &operator<<(std::ostream &stream, const CBaseMesh::CPolygonEdge &edge);
}  // namespace Mesh

// Appends a new closed degree-1 curve through the corners of polygon a (makeClosedPolylineCurve of
// the n corners: one control point and one uniform span per corner, corner k at the start of span
// k, the last span closing back to corner 0 at the end of the domain; the cyclic knot vector made
// from [0, 1] has the domain [0, n / (n - 1)]); false, nothing appended, below 2 corners. The
// caller owns the curve.
bool makePolygonCurve(Mesh::CBaseMesh &mesh, int a, ZQ::List<CParametricGeometry *> &curves);
