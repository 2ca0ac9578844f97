// The boundary queries of CFlatMesh: with derived data they look up a vertex's own boundary
// records in its edge set and use the stored polygon normals instead of scanning the polygon-edge
// list; without it they are the base operations.
#include <cmath>
#include <functional>

#include "mesh/flat_mesh.h"

namespace {

// Full turn, used to carry an angle from acos, which lies in [0, pi], over to the reflex side (pi,
// 2pi] when the turn is clockwise about the normal.
const double pi = 3.14159265358979323846;
// The smallest length divided by, so a zero vector comes out as zero instead of NaN: (0,0,0)
// divided by 2.2e-16 stays (0,0,0).
const float lengthFloor = 2.2e-16f;

// v / max(|v|, floor), the length summed in single precision.
void normalizeFloat(float *v)
{
    float s = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    float length = std::sqrt(s);
    // The negated test also catches a NaN length, which is replaced by the floor.
    if (!(length > lengthFloor))
        length = lengthFloor;
    for (int i = 0; i < 3; ++i)
        v[i] = v[i] / length;
}

void crossFloat(const float *a, const float *b, float *out)
{
    // Each product is formed in double and rounded to float once, so the difference of two nearly
    // equal products loses less than it would in float.
    out[0] = float(double(a[1]) * b[2] - double(a[2]) * b[1]);
    out[1] = float(double(a[2]) * b[0] - double(a[0]) * b[2]);
    out[2] = float(double(a[0]) * b[1] - double(a[1]) * b[0]);
}

float dotFloat(const float *a, const float *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// x without its component along the unit vector n, normalised.
void projectOut(float *x, const float *n)
{
    // n must be unit length for d·n to be the whole component along it; getBoundaryAngle passes
    // the normalised sum of normals.
    const float d = dotFloat(x, n);
    for (int i = 0; i < 3; ++i)
        x[i] -= d * n[i];
    normalizeFloat(x);
}

// True when the derived data holds the edge set of the vertex and every record in it still lies in
// the polygon-edge list (a list rebuilt since the derived data was computed does not).
bool edgeSetUsable(const CFlatMesh &mesh, int vertex)
{
    // Missing records, or a vertex outside them, make the callers fall back to the base mesh.
    if (!mesh.derivedData.vertexRecords || vertex < 0 || vertex >= mesh.derivedData.vertexCount)
        return false;
    const ZQ::SubSet<CFlatMesh::CPolygonEdge> &edges = mesh.derivedData.vertexRecords[vertex].edges;
    const CFlatMesh::CPolygonEdge *first = mesh.polygonEdges.items;
    const CFlatMesh::CPolygonEdge *end = first + mesh.polygonEdges.count;
    // std::less gives a total order on pointers, so comparing a pointer against an array it may
    // not belong to is defined here, which raw < does not promise.
    const std::less<const CFlatMesh::CPolygonEdge *> before;
    for (int i = 0; i < edges.count; ++i) {
        // Each edge pointer must lie in [first, end); a null list fails, and an empty edge set
        // passes without any check.
        if (!first || before(edges.items[i], first) || !before(edges.items[i], end))
            return false;
    }
    return true;
}

}  // namespace

// The turning angle at a boundary vertex, in [0, 2pi], between its incoming and outgoing boundary
// edges, measured in the plane across the summed normals of their polygons; -1 when a point cannot
// be read or the pair is incomplete.
double CFlatMesh::getBoundaryAngle(int vertex)
{
    if (!edgeSetUsable(*this, vertex))
        return CBaseMesh::getBoundaryAngle(vertex);
    CLocalVertex3f p, q;
    if (!getVertex(vertex, p) || polygonEdges.count == 0)
        return -1.0;
    float sum[3] = {0.0f, 0.0f, 0.0f};
    float next[3] = {0.0f, 0.0f, 0.0f}, previous[3] = {0.0f, 0.0f, 0.0f};
    bool outgoing = false, incoming = false;
    CLocalVector3f n;
    const ZQ::SubSet<CPolygonEdge> &edges = derivedData.vertexRecords[vertex].edges;
    // Scanning stops once both directions are seen; a second edge of one direction met before that
    // overwrites the neighbour and still adds its polygon's normal to sum.
    for (int i = 0; i < edges.count && !(outgoing && incoming); ++i) {
        const CPolygonEdge *edge = edges.items[i];
        if (!edge || !edge->isBoundary())
            continue;
        if (edge->from == vertex) {
            if (!getVertex(edge->to, q))
                return -1.0;
            for (int k = 0; k < 3; ++k)
                next[k] = q[k];
            // A polygon without a normal adds nothing; if none adds anything, sum stays zero,
            // projection removes nothing and the sign test never flips the angle.
            if (getFacetNormal(edge->polygon, n))
                for (int k = 0; k < 3; ++k)
                    sum[k] += n[k];
            outgoing = true;
        }
        if (edge->to == vertex) {
            if (!getVertex(edge->from, q))
                return -1.0;
            for (int k = 0; k < 3; ++k)
                previous[k] = q[k];
            if (getFacetNormal(edge->polygon, n))
                for (int k = 0; k < 3; ++k)
                    sum[k] += n[k];
            incoming = true;
        }
    }
    // Both neighbours on the boundary are needed; a broken chain has no turning angle.
    if (!outgoing || !incoming)
        return -1.0;
    normalizeFloat(sum);
    float a[3], b[3], c[3];
    // a runs along the incoming edge and b along the outgoing one, both then flattened into the
    // plane perpendicular to sum.
    for (int k = 0; k < 3; ++k) {
        a[k] = p[k] - previous[k];
        b[k] = next[k] - p[k];
    }
    projectOut(a, sum);
    projectOut(b, sum);
    float cosine = dotFloat(a, b);
    // Rounding can push the dot of two unit vectors just past ±1, where acos would give NaN.
    cosine = cosine < -1.0f ? -1.0f : (cosine > 1.0f ? 1.0f : cosine);
    double angle = std::acos(double(cosine));
    crossFloat(a, b, c);
    // Example: a straight boundary gives parallel a and b, cosine 1 and angle 0; a right-angle
    // turn gives pi/2, or 3pi/2 when a × b points against sum.
    if (dotFloat(c, sum) < 0.0f)
        angle = 2.0 * pi - angle;
    return angle;
}

// Direction is the unit vector d × n across both the edge and its polygon's stored normal, and
// normal is that normal made unit length.
bool CFlatMesh::evalBoundaryEdge(const CPolygonEdge &edge, CVertex<float, 3> &direction, CVertex<float, 3> &normal)
{
    if (!edge.isBoundary())
        return false;
    // Missing records or any index outside them hand the work to the base mesh.
    if (!derivedData.vertexRecords || !derivedData.polygonRecords || edge.polygon < 0 ||
        edge.polygon >= derivedData.polygonCount ||
        edge.from < 0 || edge.from >= derivedData.vertexCount || edge.to < 0 || edge.to >= derivedData.vertexCount)
        return CBaseMesh::evalBoundaryEdge(edge, direction, normal);
    const float *a = derivedData.vertexRecords[edge.from].coords;
    const float *b = derivedData.vertexRecords[edge.to].coords;
    const float *stored = derivedData.polygonRecords[edge.polygon].normal.coords;
    if (!a || !b || !stored)
        return CBaseMesh::evalBoundaryEdge(edge, direction, normal);
    float n[3] = {stored[0], stored[1], stored[2]};
    // A stored normal with squared length under 1e-10 counts as none, and the edge fails here
    // rather than falling back.
    if (dotFloat(n, n) < 1e-10f)
        return false;
    normalizeFloat(n);
    // Example: a = (0,0,0), b = (1,0,0) and n = (0,0,1) give d = (1,0,0) and d × n = (0,-1,0).
    const float d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    float out[3];
    crossFloat(d, n, out);
    normalizeFloat(out);
    for (int k = 0; k < 3; ++k) {
        direction[k] = out[k];
        normal[k] = n[k];
    }
    return true;
}

// Sums evalBoundaryEdge over every boundary edge in the vertex's set, into or out of it, and
// normalises both sums; false when no edge evaluates.
bool CFlatMesh::getBoundaryVertexDirection(int vertex, CVertex<float, 3> &direction, CVertex<float, 3> &normal)
{
    if (!edgeSetUsable(*this, vertex))
        return CBaseMesh::getBoundaryVertexDirection(vertex, direction, normal);
    float sumD[3] = {0.0f, 0.0f, 0.0f}, sumN[3] = {0.0f, 0.0f, 0.0f};
    int count = 0;
    CLocalVertex3f d, n;
    const ZQ::SubSet<CPolygonEdge> &edges = derivedData.vertexRecords[vertex].edges;
    for (int i = 0; i < edges.count; ++i) {
        const CPolygonEdge *edge = edges.items[i];
        // An edge that cannot be evaluated is skipped rather than failing the vertex.
        if (!edge || !edge->isBoundary() || !evalBoundaryEdge(*edge, d, n))
            continue;
        for (int k = 0; k < 3; ++k) {
            sumD[k] += d[k];
            sumN[k] += n[k];
        }
        ++count;
    }
    if (count == 0)
        return false;
    // Opposing directions can cancel to zero, which normalizeFloat leaves as a zero vector while
    // the method still answers true.
    normalizeFloat(sumN);
    normalizeFloat(sumD);
    for (int k = 0; k < 3; ++k) {
        direction[k] = sumD[k];
        normal[k] = sumN[k];
    }
    return true;
}

// No derived-data shortcut exists for this query or the next; the base mesh answers both.
bool CFlatMesh::getBoundaryEdgeDirection(int a, int b, CVertex<float, 3> &direction, CVertex<float, 3> &normal)
{
    return CBaseMesh::getBoundaryEdgeDirection(a, b, direction, normal);
}

bool CFlatMesh::getSlices(int vertex, ZQ::Set<Slice> &slices, const ZQ::List<int> *candidates, float d, int tag)
{
    return CBaseMesh::getSlices(vertex, slices, candidates, d, tag);
}
