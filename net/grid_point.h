#pragma once
// Grid points and the half-edge net over them.
//
// Tamsid::CGridPoint is a point the user placed on the mesh: the mesh hit it
// came from (position, facet, normal), two cross directions with their set
// flags, the number of poly-lines that hold it (a point held by two or more is
// a node), a serial number unique within the run and a modified mark that
// tells the face geometry which faces must be refitted.  Poly-lines hold grid
// points as CVertex<float,3> pointers and recognise them by a dynamic type test
// (asGridPoint).
//
// Tamsid::CNet is a small half-edge structure over grid points: a sorted set of
// the points (by coordinates, borrowed from the poly-lines) and a sorted set of
// twin half-edge pairs (owned).

#include "containers/set.h"
#include "containers/vertex.h"
#include "mesh/base_mesh.h"

namespace Tamsid {

class CGridPoint : public Mesh::CBaseMesh::CBaseHitInfo {
public:
    CVector<float, 3> direction1;  // unit when set
    CVector<float, 3> direction2;  // unit when set
    bool direction1Set;
    bool direction2Set;
    bool option1;  // second flags of the directions; only the grid file keeps them
    bool option2;
    bool modified;  // created or moved since the faces through it were last fitted
    int useCount;   // number of poly-lines holding the point
    int serial;

    // Position, normal and directions zero; the facet index is -1.
    CGridPoint();
    // Position, normal and facet index of the hit.
    explicit CGridPoint(const Mesh::CBaseMesh::CBaseHitInfo &hit);
    ~CGridPoint() override;

    // Copy the direction into `out` and answer its set flag.
    bool getDirection1(CVector<float, 3> &out) const;
    bool getDirection2(CVector<float, 3> &out) const;
    // Store the flag and v scaled to unit length (a zero vector stays zero).
    void setDirection1(const CVector<float, 3> &v, bool set);
    void setDirection2(const CVector<float, 3> &v, bool set);
    // Both flags set: direction 1 is v scaled to unit length, direction 2 its negation.
    void setDirections(const CVector<float, 3> &v);

    bool getOption1() const { return option1; }
    bool getOption2() const { return option2; }
    void setOption1(bool value) { option1 = value; }
    void setOption2(bool value) { option2 = value; }

    // A new point with everything of the source but its use count (0): position, facet,
    // distance, normal, fallback word, directions and their flags, options, modified flag
    // and the serial number.
    static CGridPoint *fullCopy(const CGridPoint &source);

    void setFacetIndex(int index) { facet = index; }
    int getFacetIndex() const { return facet; }
    CVector<float, 3> &getNormal() { return normal; }
    const CVector<float, 3> &getNormal() const { return normal; }
    int getSerial() const { return serial; }
    void clearModified() { modified = false; }

private:
    CGridPoint(const CGridPoint &) = delete;
    CGridPoint &operator=(const CGridPoint &) = delete;
};

// The point as a grid point, or null when it is another kind of vertex.
inline CGridPoint *asGridPoint(CVertex<float, 3> *p) { return dynamic_cast<CGridPoint *>(p); }
inline const CGridPoint *asGridPoint(const CVertex<float, 3> *p) { return dynamic_cast<const CGridPoint *>(p); }

class CHalfEdge {
public:
    CVertex<float, 3> *origin;
    CHalfEdge *link1;  // the three links are kept null here
    CHalfEdge *link2;
    CHalfEdge *twin;
    CHalfEdge *link3;

    explicit CHalfEdge(CVertex<float, 3> *origin)
        : origin(origin), link1(nullptr), link2(nullptr), twin(nullptr), link3(nullptr)
    {
    }
    virtual ~CHalfEdge() {}
};

// The order of half-edges: by the coordinates of their origins; for the same
// origin point, by the coordinates of their twins' origins.
bool halfEdgeLess(const CHalfEdge &a, const CHalfEdge &b);

}  // namespace Tamsid

namespace ZQ {
template <>
struct DefaultLess<Tamsid::CHalfEdge> {
    static bool less(const Tamsid::CHalfEdge &a, const Tamsid::CHalfEdge &b) { return Tamsid::halfEdgeLess(a, b); }
};
}  // namespace ZQ

namespace Tamsid {

class CNet {
public:
    ZQ::Set<CVertex<float, 3>> vertices;  // by coordinates; the points belong to the poly-lines
    ZQ::Set<CHalfEdge> halfEdges;        // by halfEdgeLess; owned

    CNet();
    virtual ~CNet();

    // The stored point at v's coordinates; when there is none, v itself is stored
    // and returned.
    CVertex<float, 3> *insertVertex(CVertex<float, 3> *v);
    // Stores the twin half-edges between a and b (once, whichever way round they
    // are given); true.
    bool addEdge(CVertex<float, 3> *a, CVertex<float, 3> *b);
    // Empties both sets; the half-edges are deleted, the points are not.
    void clear();
    // "numVertices  =" and "numHalfEdges =" with the counts, one line each.
    void printCounts() const;

private:
    CNet(const CNet &) = delete;
    CNet &operator=(const CNet &) = delete;
};

}  // namespace Tamsid
