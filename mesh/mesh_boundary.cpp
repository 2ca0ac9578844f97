// The geometry of the open boundary of Mesh::CBaseMesh: outward directions of boundary edges and
// vertices, turning and hinge angles, the clearance test outside a boundary point and the slices
// of a boundary vertex. Everything reads the mesh through its virtual accessors and its polygon-
// edge list (a one-sided record is an open-boundary edge).
#include <cmath>

#include "mesh/base_mesh.h"

namespace Mesh {

namespace {

const double pi = 3.14159265358979323846;

// Double-precision scratch vector for the direction and angle work. The mesh's float vertices and
// normals come in through the explicit constructor and go out through store.
struct V3 {
    double x[3];

    V3() : x{0.0, 0.0, 0.0} {}
    V3(double a, double b, double c) : x{a, b, c} {}
    explicit V3(const CVertex<float, 3> &v) : x{v[0], v[1], v[2]} {}

    double operator[](int i) const { return x[i]; }
    V3 operator+(const V3 &o) const { return V3(x[0] + o.x[0], x[1] + o.x[1], x[2] + o.x[2]); }
    V3 operator-(const V3 &o) const { return V3(x[0] - o.x[0], x[1] - o.x[1], x[2] - o.x[2]); }
    V3 operator*(double s) const { return V3(x[0] * s, x[1] * s, x[2] * s); }
    double dot(const V3 &o) const { return x[0] * o.x[0] + x[1] * o.x[1] + x[2] * o.x[2]; }
    V3 cross(const V3 &o) const
    {
        return V3(x[1] * o.x[2] - x[2] * o.x[1], x[2] * o.x[0] - x[0] * o.x[2], x[0] * o.x[1] - x[1] * o.x[0]);
    }
    // Unit length; a length not above 2.2e-16 (in single precision) is taken as that floor.
    V3 unit() const
    {
        double length = std::sqrt(dot(*this));
        const double floor = double(2.2e-16f);
        if (!(length > floor))
            length = floor;
        // A zero vector stays zero, since 0 times 1/floor is 0; a vector of length 2 comes out at
        // length 1.
        return *this * (1.0 / length);
    }
    void store(CVertex<float, 3> &v) const
    {
        for (int i = 0; i < 3; ++i)
            v[i] = float(x[i]);
    }
};

// False when the mesh has no such vertex, in which case out is left untouched.
bool position(const CBaseMesh &mesh, int vertex, V3 &out)
{
    CLocalVertex3f v;
    if (!mesh.getVertex(vertex, v))
        return false;
    out = V3(v);
    return true;
}

bool facetNormal(CBaseMesh &mesh, int facet, V3 &out)
{
    CLocalVector3f n;
    if (!mesh.getFacetNormal(facet, n))
        return false;
    out = V3(n);
    return true;
}

// e without its component along the unit vector n, normalised.
V3 inPlane(const V3 &e, const V3 &n) { return (e - n * e.dot(n)).unit(); }

// acos outside [-1, 1] is NaN, which a rounded dot product of unit vectors could otherwise
// produce.
double clampedAcos(double c) { return std::acos(c < -1.0 ? -1.0 : (c > 1.0 ? 1.0 : c)); }

}  // namespace

// direction is (to - from) x n, normalised: perpendicular to the edge within the facet plane. For
// from (0,0,0), to (1,0,0) and n (0,0,1) it is (0,-1,0). Non-boundary edges and unreadable
// vertices or normals give false.
bool CBaseMesh::evalBoundaryEdge(const CPolygonEdge &edge, CVertex<float, 3> &direction, CVertex<float, 3> &normal)
{
    if (!edge.isBoundary())
        return false;
    V3 a, b, n;
    if (!position(*this, edge.from, a) || !position(*this, edge.to, b) || !facetNormal(*this, edge.polygon, n))
        return false;
    (b - a).cross(n).unit().store(direction);
    n.store(normal);
    return true;
}

// Scans every polygon edge; the first one-sided record joining a and b, in either order, decides.
bool CBaseMesh::getBoundaryEdgeDirection(int a, int b, CVertex<float, 3> &direction, CVertex<float, 3> &normal)
{
    for (int e = 0; e < polygonEdges.count; ++e) {
        const CPolygonEdge &edge = polygonEdges.items[e];
        if (!edge.isBoundary())
            continue;
        if ((edge.from == a && edge.to == b) || (edge.from == b && edge.to == a))
            return evalBoundaryEdge(edge, direction, normal);
    }
    // No open side joins the two vertices.
    return false;
}

// Averages the first two boundary edge ends found at the vertex by summing and normalising their
// directions and normals, then makes the direction perpendicular to the mean normal. A failing
// edge makes the result false. With no boundary edge at the vertex, both outputs are zero vectors
// and the result is still true.
bool CBaseMesh::getBoundaryVertexDirection(int vertex, CVertex<float, 3> &direction, CVertex<float, 3> &normal)
{
    V3 sumD, sumN;
    int collected = 0;
    CLocalVertex3f d, n;
    for (int e = 0; e < polygonEdges.count && collected < 2; ++e) {
        const CPolygonEdge &edge = polygonEdges.items[e];
        if (!edge.isBoundary())
            continue;
        for (int end = 0; end < 2; ++end) {
            if ((end == 0 ? edge.from : edge.to) != vertex)
                continue;
            if (!evalBoundaryEdge(edge, d, n))
                return false;
            sumD = sumD + V3(d);
            sumN = sumN + V3(n);
            ++collected;
        }
    }
    const V3 unitN = sumN.unit();
    V3 unitD = sumD.unit();
    unitD = (unitD - unitN * unitD.dot(unitN)).unit();
    unitD.store(direction);
    unitN.store(normal);
    return true;
}

// Tests clearance at the point at parameter t on the edge (t = 0 at from, t = 1 at to), offset
// outward by d.
bool CBaseMesh::testEdgeOffset(const CPolygonEdge &edge, float t, float d)
{
    CLocalVertex3f direction, normal;
    if (!evalBoundaryEdge(edge, direction, normal))
        return false;
    V3 a, b;
    if (!position(*this, edge.from, a) || !position(*this, edge.to, b))
        return false;
    CLocalVertex3f point;
    (a * (1.0 - double(t)) + b * double(t)).store(point);
    CLocalVector3f along;
    along = direction;
    return testOffsetPoint(point, along, normal, d);
}

// Moves d along direction from point, casts a line along normal there, and reports clear unless
// the first hit lies within 3d. For d = 0.1 a hit at 0.25 blocks and one at 0.35 does not; no hit
// at all counts as clear.
bool CBaseMesh::testOffsetPoint(const CVertex<float, 3> &point, CVector<float, 3> direction,
                                const CVertex<float, 3> &normal, float d)
{
    CLocalVertex3f q;
    (V3(point) + V3(direction) * double(d)).store(q);
    CLocalVector3f line;
    line = normal;
    ZQ::Set<CBaseHitInfo> hits;
    getHits(q, line, hits, true, false, false, nullptr, 0.0);
    bool clear = true;
    if (hits.count > 0 && std::fabs(hits.items[0]->distance) < 3.0 * double(d))
        clear = false;
    hits.clear(true, false);
    return clear;
}

// Angle at b between the step a to b and the step b to c, both flattened into the plane of n. Here
// n is the given normal or the normal of the facet holding edge a-b. theta is the turn between the
// steps. The result is pi + theta when the normal of triangle abc agrees with n and pi - theta
// otherwise, so collinear steps give pi; any failed lookup gives -1.
double CBaseMesh::getHingeAngle(int a, int b, int c, const CVector<float, 3> *normal)
{
    CLocalVector3f triangleNormal;
    if (!getTriangleNormal(a, b, c, triangleNormal))
        return -1.0;
    V3 n;
    if (normal) {
        n = V3(*normal);
    } else {
        int facet = -1;
        if (!findFacetWithEdge(a, b, facet) || !facetNormal(*this, facet, n))
            return -1.0;
    }
    V3 pa, pb, pc;
    if (!position(*this, a, pa) || !position(*this, b, pb) || !position(*this, c, pc))
        return -1.0;
    const V3 e1 = inPlane(pb - pa, n);
    const V3 e2 = inPlane(pc - pb, n);
    const double theta = clampedAcos(e1.dot(e2));
    return V3(triangleNormal).dot(n) >= 0.0 ? pi + theta : pi - theta;
}

// Finds the boundary neighbours before and after the vertex and averages the normals of the facets
// on those boundary edges. It then measures the turn from the incoming to the outgoing edge about
// that mean normal, from 0 up to 2 pi. A straight boundary gives 0; a 90 degree turn
// counterclockwise about n gives pi/2 and a clockwise one gives 3 pi/2. Failures give -1.
double CBaseMesh::getBoundaryAngle(int vertex)
{
    V3 p;
    if (!position(*this, vertex, p) || polygonEdges.count == 0)
        return -1.0;
    V3 sum, next, previous;
    bool outgoing = false, incoming = false;
    for (int e = 0; e < polygonEdges.count && !(outgoing && incoming); ++e) {
        const CPolygonEdge &edge = polygonEdges.items[e];
        if (!edge.isBoundary())
            continue;
        V3 n;
        if (edge.from == vertex) {
            if (!position(*this, edge.to, next))
                return -1.0;
            if (facetNormal(*this, edge.polygon, n))
                sum = sum + n;
            outgoing = true;
        }
        if (edge.to == vertex) {
            if (!position(*this, edge.from, previous))
                return -1.0;
            if (facetNormal(*this, edge.polygon, n))
                sum = sum + n;
            incoming = true;
        }
    }
    // The angle needs both neighbours on the boundary; a broken chain has no turning angle.
    if (!outgoing || !incoming)
        return -1.0;
    const V3 n = sum.unit();
    const V3 e1 = inPlane(p - previous, n);
    const V3 e2 = inPlane(next - p, n);
    double theta = clampedAcos(e1.dot(e2));
    if (e1.cross(e2).dot(n) < 0.0)
        theta = 2.0 * pi - theta;
    return theta;
}

// Cuts the boundary with the plane through the vertex spanned by its outward direction D and its
// normal N. The vertex itself must first pass the clearance test. Every other boundary edge that
// crosses this plane at a point that also passes the clearance test becomes a slice, recording its
// parameter, its offsets along D and N from the vertex, and their length. Returns true only if a
// slice was found.
bool CBaseMesh::getSlices(int vertex, ZQ::Set<Slice> &slices, const ZQ::List<int> *candidates, float d, int)
{
    slices.clear(true, false);
    V3 p;
    CLocalVertex3f direction, normal;
    if (!position(*this, vertex, p) || !getBoundaryVertexDirection(vertex, direction, normal))
        return false;
    {
        CLocalVertex3f point;
        p.store(point);
        CLocalVector3f along;
        along = direction;
        if (!testOffsetPoint(point, along, normal, d))
            return false;
    }
    const V3 D(direction), N(normal);
    // f is the normal of the slicing plane, and sa and sb below are the signed distances of an
    // edge's ends from it.
    const V3 f = N.cross(D).unit();
    // A null or empty candidate list scans all polygon edges; candidate indices out of range are
    // skipped.
    const bool all = !candidates || candidates->count == 0;
    const int count = all ? polygonEdges.count : candidates->count;
    for (int i = 0; i < count; ++i) {
        const int k = all ? i : candidates->items[i];
        if (k < 0 || k >= polygonEdges.count)
            continue;
        CPolygonEdge &edge = polygonEdges.items[k];
        if (!edge.isBoundary() || edge.from == vertex || edge.to == vertex)
            continue;
        V3 a, b;
        if (!position(*this, edge.from, a) || !position(*this, edge.to, b))
            continue;
        const double sa = (a - p).dot(f);
        const double sb = (b - p).dot(f);
        const double across = (b - a).dot(f);
        // A product below 1e-8 also admits an end lying on the plane; an edge parallel to the
        // plane is left out.
        if (!(sa * sb < 1e-8) || !(std::fabs(across) > 1e-16))
            continue;
        // Crossing parameter: sa = -1 and sb = 3 give across = 4 and t = 0.25.
        const double t = -sa / across;
        if (!testEdgeOffset(edge, float(t), d))
            continue;
        // The positions are read again: the clearance test may have used shared scratch.
        if (!position(*this, edge.from, a) || !position(*this, edge.to, b))
            continue;
        const V3 x = a * (1.0 - t) + b * t;
        Slice *slice = new Slice();
        slice->edge = &edge;
        slice->parameter = float(t);
        slice->along = float((x - p).dot(D));
        slice->height = float((x - p).dot(N));
        slice->distance = float(std::sqrt(double(slice->along) * slice->along + double(slice->height) * slice->height));
        // Slices are heap records handed to the set; a slice equal under lessSlice to one already
        // there is deleted instead.
        int at = 0;
        if (slices.find(*slice, at, &lessSlice))
            delete slice;
        else
            slices.insertAt(slice, at);
    }
    return slices.count > 0;
}

}  // namespace Mesh
