#pragma once
// The faceting records of trimmed faces: the quadrilaterals and triangles of a face's parameter
// domain, the pieces of its iso-line wireframe, and the triangle of a polygon triangulation.
// A face owns at most one CFaceter, its render cache, until the face drops it.

#include "containers/list.h"
#include "containers/tuple.h"
#include "containers/vertex.h"

class CVertexList;

// A quadrilateral in (u, v): corner k is (u[k], v[k]).
struct quadDataType {
    double u[4];
    double v[4];

    quadDataType() : u{0, 0, 0, 0}, v{0, 0, 0, 0} {}
    // Corner k from the first two coordinates of point k.
    quadDataType(const CVertex<double, 3> &p0, const CVertex<double, 3> &p1, const CVertex<double, 3> &p2,
                 const CVertex<double, 3> &p3)
        : u{p0[0], p1[0], p2[0], p3[0]}, v{p0[1], p1[1], p2[1], p3[1]}
    {
    }
};

// A triangle in (u, v): corner k is (u[k], v[k]).
struct triDataType {
    double u[3];
    double v[3];

    triDataType() : u{0, 0, 0}, v{0, 0, 0} {}
    // The u and v of corner 0, then of corner 1, then of corner 2.
    triDataType(double u0, double v0, double u1, double v1, double u2, double v2) : u{u0, u1, u2}, v{v0, v1, v2} {}
    // Corner k from the first two coordinates of point k.
    triDataType(const CVertex<double, 3> &p0, const CVertex<double, 3> &p1, const CVertex<double, 3> &p2)
        : u{p0[0], p1[0], p2[0]}, v{p0[1], p1[1], p2[1]}
    {
    }
};

// A triangle of a polygon triangulation: three vertex indices into its owner ring.
class CTGFace {
public:
    int corner[3];
    CVertexList *owner;  // not owned

    CTGFace(CVertexList *ring, int a, int b, int c) : corner{a, b, c}, owner(ring) {}
    // The owner's vertex at corner[k], taken cyclically.
    CVertex<double, 3> *vertex(int k) const;
};

class CFaceter {
public:
    ZQ::List<quadDataType> quads;                     // quadrilaterals in (u, v)
    ZQ::List<triDataType> triangles;                  // triangles in (u, v)
    ZQ::List<ZQ::List<tuple<float, 2>>> polylines;    // iso-line and loop pieces
    ZQ::List<tuple<float, 2>> crossings;              // crossings of the iso-line pieces

    CFaceter() {}
    virtual ~CFaceter() {}

private:
    CFaceter(const CFaceter &) = delete;
    CFaceter &operator=(const CFaceter &) = delete;
};
