#pragma once
// The point-cloud triangulation of a CFlatMesh: the point records and vertex states it keeps beside
// the mesh, the components it grows, and the pivoting sphere that finds its seed triangles. The
// front advancing growth (CFlatMesh::planarTriangulation) and the driver over one or two sphere
// radii (CFlatMesh::sphereTriangulation) are operations of the mesh.
//
// Bookkeeping beside the mesh:
// - one CSearchV per vertex, viewing the vertex's floats, with a state byte (the values of
//   VertexState; some tests compare the value, others a bit);
// - one signed edge list per vertex: for every directed polygon side u -> w the list of u holds
//   w + 1 and the list of w holds -(u + 1), so vertex 0 is stored as +1 or -1;
// - the front: a ZQ::Set of heap polygon-edge records ordered by Mesh::lessPolygonEdge (a search
//   for (b, a) finds a record stored as (a, b)), owning its records. While a record is in the
//   front its flag byte is one of FrontFlag.

#include "containers/hash3d.h"
#include "containers/list.h"
#include "containers/set.h"
#include "containers/vector.h"
#include "containers/vertex.h"
#include "mesh/base_mesh.h"

class CFlatMesh;

// States of a point of the triangulation.
enum VertexState : unsigned char {
    vertexDefect = 0,    // the edge list has an odd number of entries
    vertexRejected = 1,  // a free vertex that made a triangle of too low quality; searches skip it
    vertexFree = 2,      // no polygon uses the vertex; the initial state
    vertexBoundary = 4,  // the fan of the vertex is open
    vertexInterior = 8   // the fan of the vertex is closed
};

// Flags of a front record.
enum FrontFlag : unsigned char {
    frontNew = 0,     // just created
    frontActive = 1,  // waiting to be advanced
    frontTaken = 2,   // picked for advancing; stays in the front when nothing could be built on it
    frontClosed = 4   // the open side has been filled; the record leaves the front
};

// Point record of the spacing analysis: the vertex's floats (borrowed) and its index.
class SearchV : public CSimpleVertex3f {
public:
    int index;

    SearchV() : CSimpleVertex3f(), index(-1) {}
    SearchV(const SearchV &other) : CSimpleVertex3f(other), index(other.index) {}
    SearchV &operator=(const SearchV &) = delete;
    ~SearchV() override {}
};

// Point record of the triangulation: the vertex's floats (borrowed), its index, a normal view that
// the triangulation never fills, and the state.
class CSearchV : public CSimpleVertex3f {
public:
    int index;
    CSimpleVector3f normal;
    unsigned char state;

    CSearchV() : CSimpleVertex3f(), index(-1), normal(), state(vertexFree) {}
    CSearchV(const CSearchV &other)
        : CSimpleVertex3f(other), index(other.index), normal(other.normal.coords), state(other.state)
    {
    }
    CSearchV &operator=(const CSearchV &) = delete;
    ~CSearchV() override {}
};

typedef Mesh::C3DHash<CSearchV, float> CSearchHash;
typedef Mesh::C3DCell<CSearchV, float> CSearchCell;
typedef ZQ::Set<Mesh::CBaseMesh::CPolygonEdge> CTriangulationFront;

// The state of a vertex from its edge list (sorted in place): 2 empty, 0 odd, 8 when every
// incoming entry -(u + 1) has an outgoing partner u + 1 (one outgoing entry may serve several
// equal incoming ones), else 4.
int classifyVertex(ZQ::List<int> &edges);

// True when the vertex of the point has an outgoing side without partner in its (sorted in
// place) edge list and the mesh gives a normal for the triangle (b, a, vertex).
bool testOpenEdgeTriangle(int a, int b, const CSearchV &point, ZQ::List<int> *edgeLists, Mesh::CBaseMesh &mesh);

// --- components ----------------------------------------------------------------------------

// The polygons grown from one seed triangle. The id is chosen by the creator: the triangulation
// takes the facet count right after the seed was added.
class CMeshComponent {
public:
    ZQ::Set<int> polygons;  // ascending, owning
    int id;

    explicit CMeshComponent(int id = 0) : polygons(), id(id) {}
    CMeshComponent(const CMeshComponent &other) : polygons(other.polygons), id(other.id) {}
    CMeshComponent &operator=(const CMeshComponent &) = delete;
    virtual ~CMeshComponent() {}
};

// The order of the component set: by id, ascending.
bool componentLess(const CMeshComponent &a, const CMeshComponent &b);

namespace ZQ {
template <>
struct DefaultLess<CMeshComponent> {
    static bool less(const CMeshComponent &a, const CMeshComponent &b) { return componentLess(a, b); }
};
}  // namespace ZQ

typedef ZQ::Set<CMeshComponent> CComponentSet;

// The first component in id order that holds the polygon, or null.
CMeshComponent *findComponentOfPolygon(int polygon, const CComponentSet &components);
// The id of that component; false (id untouched) when there is none.
bool getComponentId(int polygon, int &id, const CComponentSet &components);
// Reverses every polygon of the component (the mesh's flipPolygon, ascending). True.
bool invertComponent(Mesh::CBaseMesh &mesh, CMeshComponent &component);
// Moves every polygon of the source into the target, which stays sorted; the source is left
// empty where it is. True.
bool mergeComponents(CMeshComponent &target, CMeshComponent &source);

// --- pivoting sphere -----------------------------------------------------------------------

// A sphere of the triangulation: a centre, a radius with its square (set together by the caller)
// and the tests and the pivot the seed search uses. Without a centre it is a "defect Sphere".
class CTriangulationSphere {
public:
    Vector centre;
    double radius;
    double squaredRadius;
    double centreNorm2;  // |centre|^2, kept by every operation that moves the centre
    double point[3];     // scratch through which a point is handed to insphere and relativeDistance
    bool valid;

    CTriangulationSphere();
    virtual ~CTriangulationSphere() {}

    void setCentre(const CVertex<float, 3> &c);
    // inside = v < -1e-6 with v = (|p|^2 + |c|^2 - 2 p.c) / r^2 - 1. Without a centre: a message,
    // inside untouched, false.
    bool insphere(const double *p, bool &inside);
    // The same v, silently false without a centre.
    bool relativeDistance(const double *p, double &v);
    // Turns the centre about the line through m along the unit axis until the sphere passes through
    // one more point of the cell (the smallest turn either way; the earlier element on ties), passing
    // over the positions skip1 and skip2 and rejected points. found is that element's position in
    // the cell, or -1 with the centre unchanged and false.
    bool pivot(const CSearchCell &cell, const CVertex<float, 3> &axis, const CVertex<float, 3> &m, int skip1,
               int skip2, int &found);

private:
    CTriangulationSphere(const CTriangulationSphere &) = delete;
    CTriangulationSphere &operator=(const CTriangulationSphere &) = delete;
};

// A seed triangle in one cell: the sphere placed on the outside of the point farthest from the
// plane through c0 with normal n (on the point nearest c0, on the side of n, when every point
// lies in that plane), refused when another point of the cell lies inside it, then
// pivoted about a perpendicular of n and about the edge of the first two points. On success i0,
// i1, i2 are the cell positions of the points in the order they were touched.
bool findSeedTriangle(CTriangulationSphere &sphere, const CSearchCell &cell, const CVertex<float, 3> &c0,
                      const CVertex<float, 3> &n, int &i0, int &i1, int &i2);
