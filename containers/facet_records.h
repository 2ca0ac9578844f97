// The facet records of the indexed mesh and the polygon definitions of the hole filling.
//
// Mesh::CTriData<V> and Mesh::CQuadData<V> are templates over the corner vertex type V (a type
// derived from CVertex<float, 3>); the indexed mesh exposes them for its own vertex type under its
// nested names. The corners belong to the mesh and are never freed by a record. A default record
// has null corners and zero vectors, so a list of records that grows never holds dangling corners.
#pragma once

#include <cmath>

#include "containers/list.h"
#include "containers/vertex.h"

namespace Mesh {

// The unit normal of (p1 - p0) x (p2 - p0) into n and the triangle's area as result: the cross
// product in float (products formed in double), its length in double, n scaled by the reciprocal
// of that length taken as a float and raised to 2.2e-16 when not above it. A degenerate triangle
// answers area 0 and its (near-)zero cross product scaled by 1 / 2.2e-16.
inline double triangleAreaNormal(const CVertex<float, 3>& p0, const CVertex<float, 3>& p1,
                                 const CVertex<float, 3>& p2, CVector<float, 3>& n)
{
    crossOfEdges<float>(p0, p1, p2, n);
    double sum = 0.0;
    for (int i = 0; i < 3; ++i)
        sum += double(n[i]) * double(n[i]);
    const double len = std::sqrt(sum);
    float d = float(len);
    if (!(d > 2.2e-16f))
        d = 2.2e-16f;
    const double inverse = 1.0 / double(d);
    for (int i = 0; i < 3; ++i)
        n[i] = float(double(n[i]) * inverse);
    return 0.5 * len;
}

template <class V>
struct CTriData {
    V* corner0;
    V* corner1;
    V* corner2;
    CVector<float, 3> normal;          // unit normal of (p1 - p0) x (p2 - p0)
    CVector<float, 3> filteredNormal;  // zero after construction
    double area;                       // half the length of that cross product

    CTriData() : corner0(nullptr), corner1(nullptr), corner2(nullptr), normal(), filteredNormal(), area(0.0) {}

    // Stores the corners and computes normal and area. Collinear corners give the zero normal
    // and area 0.
    CTriData(V* a, V* b, V* c) : corner0(a), corner1(b), corner2(c), normal(), filteredNormal(), area(0.0)
    {
        area = triangleAreaNormal(*a, *b, *c, normal);
    }

    // Recomputes normal and area from the corners; true when |area| exceeds 4.4e-16.
    bool updateNormal()
    {
        area = triangleAreaNormal(*corner0, *corner1, *corner2, normal);
        return std::fabs(area) > 4.4e-16;
    }
};

template <class V>
struct CQuadData {
    V* corner0;
    V* corner1;
    V* corner2;
    V* corner3;
    CVector<float, 3> normal;  // unit normal of the quadrilateral

    CQuadData() : corner0(nullptr), corner1(nullptr), corner2(nullptr), corner3(nullptr), normal() {}

    // Stores the corners (in order around the quadrilateral); the normal is the normalised sum
    // of the unit normals of the triangles (a, b, c) and (c, d, a), the split the mesh uses.
    CQuadData(V* a, V* b, V* c, V* d) : corner0(a), corner1(b), corner2(c), corner3(d), normal()
    {
        CVector<float, 3> w;
        triangleAreaNormal(*a, *b, *c, normal);
        triangleAreaNormal(*c, *d, *a, w);
        normal += w;
        normal.normalize();
    }
};

}  // namespace Mesh

// A mesh polygon taken apart for rebuilding by the hole filling.
struct CPolygonDef {
    int polygon;             // the polygon's index in the mesh; -1 at first
    ZQ::List<int> corners;   // vertex indices in corner order; empty without a buffer at first
    CVector<float, 3> normal;  // zero at first
    bool modified;           // set when points were inserted into corners

    CPolygonDef() : polygon(-1), corners(), normal(), modified(false) {}

    // The corner at position k taken cyclically (a count below 1 counts as 1). The list must not
    // be empty.
    int corner(int k) const
    {
        const int n = corners.count < 1 ? 1 : corners.count;
        int r = k % n;
        if (r < 0)
            r += n;
        return corners.items[r];
    }
};
