#pragma once
// Where two meshes cross: the intersection segments of triangle pairs (a triangle of mesh A, a
// candidate of mesh B from B's facet-centroid hash), and the split of A's facets along them.
// Every intersecting pair is also written, as two triangles, to the debug mesh "iMesh.pol"
// (platform/debug_file.h).
//
// Not re-entrant: the split merges segment ends through the process-wide edgeMergeTolerance2
// (mesh/edge_vertex.h), which keeps the last facet's value; no plane section may run meanwhile.
//
// Also the two records the mesh code keeps in arrays: the intersection segment and the grid
// point of a scan grid.

#include <iosfwd>

#include "containers/list.h"
#include "containers/vertex.h"
#include "mesh/base_mesh.h"

class CFlatMesh;

// The segment along which facet facetA of A crosses facet facetB of B.
class CISectSegm {
public:
    CVertex<float, 3> p1;
    CVertex<float, 3> p2;
    int facetA;
    int facetB;

    CISectSegm() : p1(), p2(), facetA(-1), facetB(-1) {}
};

// Orders by facetA, and by facetB.
bool compareISectSegm(const CISectSegm &a, const CISectSegm &b);
bool compareISectSegmSecond(const CISectSegm &a, const CISectSegm &b);
// "facetA facetB".
std::ostream &operator<<(std::ostream &out, const CISectSegm &s);

// A point of a scan grid with its column and row (both -1 while unset); the coordinates live
// inside the record.
class CIndexedVertex : public CVertex<float, 3> {
public:
    int column;
    int row;
    float position[3];  // not cleared by the default constructor

    CIndexedVertex() : CVertex<float, 3>(nullptr, false), column(-1), row(-1) { coords = position; }
    CIndexedVertex(const CIndexedVertex &other)
        : CVertex<float, 3>(nullptr, false), column(other.column), row(other.row)
    {
        coords = position;
        for (int i = 0; i < 3; ++i)
            position[i] = other.position[i];
    }
    CIndexedVertex &operator=(const CIndexedVertex &other)
    {
        column = other.column;
        row = other.row;
        for (int i = 0; i < 3; ++i)
            position[i] = other.position[i];
        return *this;
    }
    virtual ~CIndexedVertex() { coords = nullptr; }
};

// The segments of every non-coplanar intersecting pair of triangles (A's facets in order, the
// candidates of B within 4.5 cells of each centroid; B's centroid hash is rebuilt with the root
// mean square of its edge lengths as cell size), appended to `segments`; both triangles of every
// intersecting pair go to `pairs` when given. Writes " i=" f every 1000 facets of A. Answers the
// number of intersecting pairs, coplanar ones included.
int collectIntersectionSegments(Mesh::CBaseMesh *meshA, Mesh::CBaseMesh *meshB, ZQ::List<CISectSegm> &segments,
                                CFlatMesh *pairs);

// Cuts A along B: the segments sorted by facet of A, each facet split where its segments form
// one chain from one edge to another (the facet replaced by the triangles that cover it on both
// sides of the cut); the replaced facets are deleted at the end, with undo. Answers the number
// of intersecting pairs (0 and A unchanged when the meshes do not meet).
int intersectMeshes(Mesh::CBaseMesh *meshA, Mesh::CBaseMesh *meshB);

// Splits facet segments[first].facetA of A along the segments first .. last (inclusive) of the
// list. Its tolerances go with the facet: eps = max(1e-4 x its longest edge, 1e-6 x its largest
// coordinate). The segment ends are merged (radius sqrt(t), t = max(eps^2, shortest squared
// segment of the whole list / 5), stored as edgeMergeTolerance2), segments shorter than
// 2 sqrt(t) are left out, and when the rest form one chain whose two ends each meet a different
// facet edge (within eps) the facet goes to facetsToDelete and its replacement triangles are
// added (the cut vertices clamped to their edges). The same shape thus splits alike at any size. Otherwise the facet stays as it is; with other than
// two chain ends the degrees of the chain points are written as one line, and with a branch
// every point ("debug x y z"). Always true.
bool splitFacetAlongSegments(const ZQ::List<CISectSegm> &segments, int first, int last, Mesh::CBaseMesh *meshA,
                             ZQ::List<int> &facetsToDelete);
