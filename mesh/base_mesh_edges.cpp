// Polygon-edge lookups, facet measures and facet tests of Mesh::CBaseMesh.
#include <cfloat>
#include <cmath>
#include <iostream>

#include "containers/sort.h"
#include "mesh/base_mesh.h"
#include "display/gl_colormap.h"

namespace Mesh {

namespace {

// Lower bound for lengths used as divisors in divideByFloored and getCornerAngle; a length at or
// below it, or NaN (the `!(x > floor)` test is false for NaN), is replaced by it.
const float kLengthFloor = 2.2e-16f;

// The record at i clamped into [0, count - 1].
int clampIndex(int i, int count)
{
    if (i < 0)
        return 0;
    // With count 0 this returns -1, so callers must rule out an empty array first, as
    // findPolygonEdge does.
    if (i > count - 1)
        return count - 1;
    return i;
}

}  // namespace

// --- lookups -----------------------------------------------------------------------------------

int CBaseMesh::findPolygonEdge(int a, int b, int) const
{
    // The third argument is ignored. polygonEdges.items must already be sorted by lessPolygonEdge
    // for the binary search to work.
    const int count = polygonEdges.count;
    if (count <= 0)
        return -1;
    const CPolygonEdge key(a, b);
    const int d = binarySearch(key, polygonEdges.items, count, &lessPolygonEdge);
    if (d < 0)
        return -1;
    // The search position and its two neighbours are each checked for an exact from/to match. At
    // either end of the array, clamping makes an index repeat, which only costs a duplicate check.
    const int tries[3] = {d, clampIndex(d - 1, count), clampIndex(d + 1, count)};
    for (int t = 0; t < 3; ++t) {
        const CPolygonEdge &e = polygonEdges.items[tries[t]];
        if (e.from == a && e.to == b)
            return tries[t];
    }
    return -1;
}

// Looks for the reversed edge (to→from) only in the records at i-1 and i+1. It returns -1 when
// neither matches, including for boundary edges.
int CBaseMesh::getTwinEdgeIndex(int i) const
{
    const int count = polygonEdges.count;
    if (i < 0 || i >= count)
        return -1;
    const CPolygonEdge &e = polygonEdges.items[i];
    // For i = 0 this checks {0, 1}. Record 0 compared with itself matches only if its from equals
    // its to.
    const int tries[2] = {clampIndex(i - 1, count), clampIndex(i + 1, count)};
    for (int t = 0; t < 2; ++t) {
        const CPolygonEdge &o = polygonEdges.items[tries[t]];
        if (o.from == e.to && o.to == e.from)
            return tries[t];
    }
    return -1;
}

CBaseMesh::CPolygonEdge *CBaseMesh::getTwinEdge(int i)
{
    const int t = getTwinEdgeIndex(i);
    // The result points into polygonEdges.items, or is nullptr when no twin was found.
    return t < 0 ? nullptr : &polygonEdges.items[t];
}

CBaseMesh::CPolygonEdge *CBaseMesh::getTwinOfEdge(int a, int b)
{
    const int i = findPolygonEdge(a, b, -1);
    return i < 0 ? nullptr : getTwinEdge(i);
}

CBaseMesh::CPolygonEdge *CBaseMesh::getNeighbourEdge(int polygon, int k, int d)
{
    // For d < 0 the pair is swapped, so the lookup is always for the edge in the direction from
    // corner k+d to corner k. The result is that edge's twin, or nullptr.
    const int a = getCornerIndex(polygon, k);
    const int b = getCornerIndex(polygon, k + d);
    return d < 0 ? getTwinOfEdge(b, a) : getTwinOfEdge(a, b);
}

int CBaseMesh::getPolygonEdgeIndex(int polygon, int k, int d)
{
    const int a = getCornerIndex(polygon, k);
    const int b = getCornerIndex(polygon, k + d);
    const int i = d < 0 ? findPolygonEdge(b, a, -1) : findPolygonEdge(a, b, -1);
    // A mismatch is only printed. The index is still returned to the caller.
    if (i >= 0 && polygonEdges.items[i].polygon != polygon)
        std::cout << " lPolyg edge failure ! " << std::endl;
    return i;
}

CBaseMesh::CPolygonEdge *CBaseMesh::getPolygonEdge(int i)
{
    if (i < 0 || i >= polygonEdges.count)
        return nullptr;
    return &polygonEdges.items[i];
}

bool CBaseMesh::hasDirectedEdge(int a, int b) const
{
    int facet = -1;
    // Scans every corner of every facet, not the sorted edge array, so it finds edges that have no
    // record there.
    return findFacetWithEdge(a, b, facet);
}

// Reports the first facet, in index order, that has corner a followed by corner b. facet is left
// unchanged when none is found. The k + 1 step at the last corner closes the polygon through
// getCornerIndex.
bool CBaseMesh::findFacetWithEdge(int a, int b, int &facet) const
{
    const int facets = getFacetCount();
    for (int f = 0; f < facets; ++f) {
        const int n = getCornerCount(f);
        for (int k = 0; k < n; ++k) {
            if (getCornerIndex(f, k) == a && getCornerIndex(f, k + 1) == b) {
                facet = f;
                return true;
            }
        }
    }
    return false;
}

// --- measures ----------------------------------------------------------------------------------

namespace {

// Area of one triangle of corner positions; its cross product (not normalised) into c.
double triangleCross(const float *p0, const float *p1, const float *p2, float *c)
{
    const float u0 = p1[0] - p0[0], u1 = p1[1] - p0[1], u2 = p1[2] - p0[2];
    const float v0 = p2[0] - p0[0], v1 = p2[1] - p0[1], v2 = p2[2] - p0[2];
    c[0] = float(double(u1) * v2 - double(u2) * v1);
    c[1] = float(double(u2) * v0 - double(u0) * v2);
    c[2] = float(double(u0) * v1 - double(u1) * v0);
    return std::sqrt(double(c[0]) * c[0] + double(c[1]) * c[1] + double(c[2]) * c[2]);
}

}  // namespace

// A zero vector stays zero, because its length is floored rather than used as 0. A tiny vector is
// scaled by 1/floor instead of by its true length.
void divideByFloored(float *v, double length)
{
    float d = float(length);
    if (!(d > kLengthFloor))
        d = kLengthFloor;
    const double r = 1.0 / double(d);
    for (int i = 0; i < 3; ++i)
        v[i] = float(double(v[i]) * r);
}

void normaliseFloored(float *v)
{
    divideByFloored(v, std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]));
}

// Walks the facet's triangles from CPolyTriangulator. Each triangle adds half its cross-product
// length to the area and adds its unit normal to sum. The normal is therefore the normalised sum
// of unit normals, not weighted by area. Example: a unit square split into two triangles gives
// area 0.5 + 0.5 = 1 and sum (0,0,2), which becomes normal (0,0,1). A degenerate triangle adds 0
// to both. workCorner[0..2] and workVector[0] are overwritten.
double CBaseMesh::getFacetAreaNormal(int facet, CVector<float, 3> &normal)
{
    double area = 0.0;
    double sum[3] = {0.0, 0.0, 0.0};
    CPolyTriangulator fan(this, facet);
    int a = 0, b = 0, c = 0;
    float *cross = workVector[0].coords;
    while (fan.nextTriangle(a, b, c)) {
        getCorner(facet, a, workCorner[0]);
        getCorner(facet, b, workCorner[1]);
        getCorner(facet, c, workCorner[2]);
        const double length = triangleCross(workCorner[0].coords, workCorner[1].coords, workCorner[2].coords, cross);
        area += length / 2.0;
        divideByFloored(cross, length);
        for (int i = 0; i < 3; ++i)
            sum[i] += cross[i];
    }
    for (int i = 0; i < 3; ++i)
        normal[i] = float(sum[i]);
    divideByFloored(normal.coords, std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]));
    return area;
}

// The normal is written into workVector[1] and discarded.
double CBaseMesh::getFacetArea(int facet) { return getFacetAreaNormal(facet, workVector[1]); }

double CBaseMesh::getTotalArea()
{
    double total = 0.0;
    const int facets = getFacetCount();
    // A single triangulator is restarted on each facet. workVector[0] only receives the unused
    // cross products.
    CPolyTriangulator fan(this, 0);
    int a = 0, b = 0, c = 0;
    for (int f = 0; f < facets; ++f) {
        fan.start(f);
        while (fan.nextTriangle(a, b, c)) {
            getCorner(f, a, workCorner[0]);
            getCorner(f, b, workCorner[1]);
            getCorner(f, c, workCorner[2]);
            total += triangleCross(workCorner[0].coords, workCorner[1].coords, workCorner[2].coords,
                                   workVector[0].coords) /
                     2.0;
        }
    }
    return total;
}

double CBaseMesh::getFacetPerimeter(int facet)
{
    const int n = getCornerCount(facet);
    if (n < 1)
        return 0.0;
    double perimeter = 0.0;
    CVertex<float, 3> &p = workCorner[0];
    CVertex<float, 3> &q = workCorner[1];
    getCorner(facet, 0, p);
    // Running k up to n adds the closing side from corner n-1 back to corner 0 through
    // getCorner(facet, n). Example: a 3-4-5 triangle gives 12. With n = 1 the loop runs once.
    for (int k = 1; k <= n; ++k) {
        getCorner(facet, k, q);
        float s = 0.0f;
        for (int i = 0; i < 3; ++i) {
            const float d = q[i] - p[i];
            s += d * d;
        }
        perimeter += std::sqrt(double(s));
        p = q;
    }
    return perimeter;
}

// --- facet tests -------------------------------------------------------------------------------

double triangleQuality(double a, double b, double c)
{
    double longest = a > b ? a : b;
    if (c > longest)
        longest = c;
    if (!(longest > 2.3e-16))
        return 0.0;
    const double s = (a + b + c) / 2.0;
    double product = (s - a) * (s - b) * (s - c) / s;
    if (product < 0.0)
        product = 0.0;  // rounding on a degenerate triangle
    return std::sqrt(product) * std::sqrt(12.0) / longest;
}

double CBaseMesh::getFacetQuality(int facet) { return facetQuality(facet, workCorner[0], workCorner[1], workCorner[2]); }

// Returns the lowest quality over the sub-triangles from forEachSubTriangle, or DBL_MAX if the
// callback never runs. p, q and r are caller scratch and end up holding the corners of the last
// sub-triangle.
double CBaseMesh::facetQuality(int facet, CVertex<float, 3> &p, CVertex<float, 3> &q, CVertex<float, 3> &r) const
{
    double best = DBL_MAX;
    const int n = getCornerCount(facet);
    forEachSubTriangle(n, [this, facet, &p, &q, &r, &best](int i0, int i1, int i2) {
        getCorner(facet, i0, p);
        getCorner(facet, i1, q);
        getCorner(facet, i2, r);
        const double a = std::sqrt(double(distance2(q, p)));
        const double b = std::sqrt(double(distance2(r, q)));
        const double c = std::sqrt(double(distance2(p, r)));
        const double quality = triangleQuality(a, b, c);
        if (quality < best)
            best = quality;
    });
    return best;
}

// e1 is the incoming edge and e2 the outgoing one. The interior angle is π minus the angle between
// them. Example: a square corner with e1 = (1,0,0) and e2 = (0,1,0) has cosine 0 and returns π/2,
// and a straight run returns π. The result lies in [0, π], so no sign tells convex from reflex
// corners.
double CBaseMesh::getCornerAngle(int facet, int corner)
{
    getCorner(facet, corner - 1, workCorner[0]);
    getCorner(facet, corner, workCorner[1]);
    getCorner(facet, corner + 1, workCorner[2]);
    double e1[3], e2[3];
    for (int i = 0; i < 3; ++i) {
        e1[i] = double(workCorner[1][i] - workCorner[0][i]);
        e2[i] = double(workCorner[2][i] - workCorner[1][i]);
    }
    float l1 = float(std::sqrt(e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2]));
    float l2 = float(std::sqrt(e2[0] * e2[0] + e2[1] * e2[1] + e2[2] * e2[2]));
    // A zero-length edge has a zero dot product, so the floored divisor gives cosine 0 and the
    // result π/2.
    if (!(l1 > kLengthFloor))
        l1 = kLengthFloor;
    if (!(l2 > kLengthFloor))
        l2 = kLengthFloor;
    double cosine = (e1[0] * e2[0] + e1[1] * e2[1] + e1[2] * e2[2]) / (double(l1) * double(l2));
    // Rounding can push the quotient slightly past ±1, outside the domain of acos.
    if (cosine > 1.0)
        cosine = 1.0;
    if (cosine < -1.0)
        cosine = -1.0;
    return 3.14159265358979323846 - std::acos(cosine);
}

// True only when the counts are exactly equal, including 0 values for 0 facets.
bool CBaseMesh::hasFacetValues() const { return facetValues.values.count == getFacetCount(); }

bool CBaseMesh::getFacetValueColor(int facet, CColorRGBA &colour) const
{
    // Both counts bound the index. On false, colour is left unchanged.
    if (facet < 0 || facet >= getFacetCount() || facet >= facetValues.values.count)
        return false;
    colour = glTools::colorHueRange(double(facetValues.values.items[facet]), facetValues.rangeMin,
                                    facetValues.rangeMax, true, 0.7, 0.5, 0, 360);
    return true;
}

// Ignores both arguments and reports false.
bool CBaseMesh::reduceForDisplay(int, int) { return false; }

}  // namespace Mesh

// Measures in the u/v coordinates of the plane. Returns the squared distance from point to the
// nearest polygon side whose perpendicular foot lies within the side, and writes that side's
// corner indices. If no side qualifies, it returns DBL_MAX and leaves edgeStart and edgeEnd
// untouched. The last side wraps from corner count-1 to corner 0.
double distanceToPolygonInPlane(const CVertex<float, 3> *corners, int count, const CVertex<float, 3> &point,
                                const CVector<float, 3> &u, const CVector<float, 3> &v, int &edgeStart,
                                int &edgeEnd)
{
    double best = DBL_MAX;
    if (count < 2 || !corners)
        return best;
    // Plane coordinates of the point as seen from corner i, in single precision.
    auto coordinate = [&](int i, float &x, float &y) {
        double du = 0.0, dv = 0.0;
        for (int c = 0; c < 3; ++c) {
            const double d = double(point[c]) - double(corners[i][c]);
            du += double(u[c]) * d;
            dv += double(v[c]) * d;
        }
        x = float(du);
        y = float(dv);
    };
    for (int i = 0; i < count; ++i) {
        const int j = (i + 1) % count;
        float xi, yi, xj, yj;
        coordinate(i, xi, yi);
        coordinate(j, xj, yj);
        // (xi + t·dx, yi + t·dy) is point minus the point at parameter t along side i→j. Example:
        // corners (0,0) and (2,0) with point (1,1) give t = 0.5 and dist 1.
        const double dx = double(xj) - xi, dy = double(yj) - yi;
        const double den = dx * dx + dy * dy;
        // Sides whose squared length is below the threshold get t = -1, which skips them.
        const double t = std::fabs(den) >= 2.2e-16 ? -(double(xi) * dx + double(yi) * dy) / den : -1.0;
        if (t < 0.0 || t > 1.0)
            continue;
        const double fx = xi + t * dx, fy = yi + t * dy;
        const double dist = fx * fx + fy * fy;
        if (dist < best) {
            best = dist;
            edgeStart = i;
            edgeEnd = j;
        }
    }
    return best;
}

namespace Mesh {

// Records the indices of the boundary edges, together with the edge array pointer and count that
// openSidesOf compares against later. ends is emptied and endsRevision reset.
void CBaseMesh::takeOpenSides()
{
    openSides.positions.clear();
    for (int e = 0; e < polygonEdges.count; ++e) {
        if (polygonEdges.items[e].isBoundary())
            openSides.positions.push_back(e);
    }
    openSides.edges = polygonEdges.items;
    openSides.count = polygonEdges.count;
    openSides.ends.clear();
    openSides.endsRevision = 0;
}

const std::vector<int> &CBaseMesh::openSidesOf(std::vector<int> &scratch) const
{
    // The cache is reused only if the array pointer and count are unchanged and every recorded
    // side is still a boundary.
    if (polygonEdges.count > 0 && openSides.edges == polygonEdges.items && openSides.count == polygonEdges.count) {
        // Each recorded side must still be open; otherwise the list was changed in place.
        bool current = true;
        for (std::size_t k = 0; k < openSides.positions.size() && current; ++k)
            current = polygonEdges.items[openSides.positions[k]].isBoundary();
        if (current)
            return openSides.positions;
    }
    // A rebuilt list goes into the caller's scratch and does not replace the cache. The caller
    // must keep scratch alive while using the returned reference.
    scratch.clear();
    for (int e = 0; e < polygonEdges.count; ++e) {
        if (polygonEdges.items[e].isBoundary())
            scratch.push_back(e);
    }
    return scratch;
}

}  // namespace Mesh
