/*
 * Default behaviour of the abstract mesh and the fixed-pattern polygon triangulator. The local
 * helpers form cross products and lengths with the products in double, and the normal and centroid
 * methods run on the scratch corners and vectors kept in the mesh, while the Reading forms and
 * facetCentroid use scratch of their own. Most element and editing operations here answer failure
 * (false, -1 or 0), so a subclass overrides the ones it supports. appendMesh copies facets through
 * the virtual add operations, then boxes, welds and builds the edge list in that order.
 */
#include "mesh/base_mesh.h"

#include <algorithm>
#include <cmath>

#include "mesh/mesh_undo.h"

namespace Mesh {

namespace {

// out = (b - a) x (c - a): the differences in single precision, the products in double.
void crossOfCorners(const float *a, const float *b, const float *c, float *out)
{
    // Each product is widened to double before the subtraction, so the two nearly equal terms
    // cancel without each being rounded to float first.
    const float u0 = b[0] - a[0], u1 = b[1] - a[1], u2 = b[2] - a[2];
    const float v0 = c[0] - a[0], v1 = c[1] - a[1], v2 = c[2] - a[2];
    out[0] = float(double(u1) * v2 - double(u2) * v1);
    out[1] = float(double(u2) * v0 - double(u0) * v2);
    out[2] = float(double(u0) * v1 - double(u1) * v0);
}

double lengthOf(const float *v)
{
    return std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
}

// The square of the longest side of the triangle (a, b, c).
double longestSideSquared(const float *a, const float *b, const float *c)
{
    auto squared = [](const float *p, const float *q) {
        const double d0 = double(q[0]) - p[0], d1 = double(q[1]) - p[1], d2 = double(q[2]) - p[2];
        return d0 * d0 + d1 * d1 + d2 * d2;
    };
    return std::max(std::max(squared(a, b), squared(b, c)), squared(c, a));
}

// The base's getTriangleFacetNormal with the corners fetched into a, b and c.
bool triangleFacetNormal(const CBaseMesh &mesh, int facet, CVector<float, 3> &normal, CVertex<float, 3> &a,
                         CVertex<float, 3> &b, CVertex<float, 3> &c)
{
    if (!mesh.getTriangle(facet, a, b, c))
        return false;
    crossOfCorners(a.coords, b.coords, c.coords, normal.coords);
    // The length is taken before normalising; it is twice the area. A right triangle of unit legs
    // gives length 1, area 0.5, true; the same shape with legs 0.001 has area 5e-7 and answers
    // false even though it is well shaped.
    const double length = lengthOf(normal.coords);
    normal.normalize();
    return 0.5 * length > 1e-6;
}

// The normalised sum of the unit normals of the facet's sub-triangles, with the corners fetched
// into a, b and c and each triangle's normal formed in part.
void subTriangleNormal(const CBaseMesh &mesh, int facet, int n, CVector<float, 3> &normal, CVertex<float, 3> &a,
                       CVertex<float, 3> &b, CVertex<float, 3> &c, CVector<float, 3> &part)
{
    // Every sub-triangle's normal is normalised before it is added, so each counts equally
    // whatever its area; for a quad the parts come from (0,1,2) and (2,3,0).
    normal.setAll(0.0f);
    forEachSubTriangle(n, [&](int i, int j, int k) {
        mesh.getCorner(facet, i, a);
        mesh.getCorner(facet, j, b);
        mesh.getCorner(facet, k, c);
        crossOfCorners(a.coords, b.coords, c.coords, part.coords);
        part.normalize();
        normal += part;
    });
    normal.normalize();
}

}  // namespace

// --- CPolyTriangulator -------------------------------------------------------------------------

CPolyTriangulator::CPolyTriangulator(const CBaseMesh *mesh, int polygon)
    : mesh(mesh), polygon(-1), produced(0), step(1), cornerCount(0), current(0)
{
    // polygon starts at -1 in the initialiser list, and start then sets every field again for the
    // given polygon.
    start(polygon);
}

void CPolyTriangulator::start(int p)
{
    polygon = p;
    produced = 0;
    step = 1;
    current = 0;
    // Without a mesh the count is 0, so triangleCount is 0 and nextTriangle answers false at once.
    cornerCount = mesh ? mesh->getCornerCount(p) : 0;
}

bool CPolyTriangulator::nextTriangle(int &a, int &b, int &c)
{
    // Trace for n = 5: origin 0 gives (0,1,2), current 2; origin 2 gives (2,3,4), and since 2 + 3
    // >= 5 the step becomes 2 and current 0; origin 0 gives (0,2,4); produced is then 3 and the
    // next call answers false.
    if (produced >= triangleCount())
        return false;
    const int n = cornerCount;
    const int origin = current;
    // Clamping at n lets the last triangle of a pass close on corner 0: for n = 4, origin 2 gives
    // last 4, reported as (2,3,0).
    const int last = origin + 2 * step < n ? origin + 2 * step : n;
    a = origin;
    b = origin + step;
    c = last == n ? 0 : last;
    ++produced;
    current = origin + 2 * step;
    if (origin + 3 * step >= n) {
        step *= 2;
        current = 0;
    }
    return true;
}

// --- construction ------------------------------------------------------------------------------

CBaseMesh::CBaseMesh()
    : mtLock(new CMTLock()),
      tmpNormal(),
      facetValues(),
      polygonEdges(),
      hitLine(),
      modified(false),
      boundingBox(),
      centroids(nullptr),
      centroidHash(),
      undoItems()
{
}

CBaseMesh::~CBaseMesh()
{
    // The centroids go first, then the lock, then the undo items, which the list owns.
    clearCentroidHash();
    delete mtLock;
    mtLock = nullptr;
    clearUndo();
}

void CBaseMesh::clearCentroidHash()
{
    // The hash refers into this array and owns none of it, so both are dropped together.
    delete[] centroids;
    centroids = nullptr;
    centroidHash.clear();
    centroidColumns.clear();
}

void CBaseMesh::computeBoundingBox()
{
    // With no vertex delivered the box stays empty; the base getVertex always fails, so the base
    // box is always empty.
    boundingBox.reset();
    CLocalVertex3f v;
    const int n = getVertexCount(1);
    for (int i = 0; i < n; ++i) {
        if (getVertex(i, v))
            boundingBox.add(v);
    }
}

// --- elements ----------------------------------------------------------------------------------

bool CBaseMesh::getTriangleD(int facet, CVertex<double, 3> &a, CVertex<double, 3> &b, CVertex<double, 3> &c)
{
    // The corners are converted even when getTriangle fails, so the outputs then carry whatever
    // workCorner held.
    const bool ok = getTriangle(facet, workCorner[0], workCorner[1], workCorner[2]);
    CVertex<double, 3> *out[3] = {&a, &b, &c};
    for (int k = 0; k < 3; ++k) {
        for (int i = 0; i < 3; ++i)
            (*out[k])[i] = double(workCorner[k][i]);
    }
    return ok;
}

bool CBaseMesh::getTriangle(int facet, CVertex<float, 3> &a, CVertex<float, 3> &b, CVertex<float, 3> &c) const
{
    // All three fetches run even after a failure, so b and c are written whatever happened to a.
    const bool okA = getCorner(facet, 0, a);
    const bool okB = getCorner(facet, 1, b);
    const bool okC = getCorner(facet, 2, c);
    return okA && okB && okC;
}

bool CBaseMesh::getTriangleNormal(int a, int b, int c, CVector<float, 3> &normal)
{
    // The fetches short-circuit at the first missing vertex, leaving the normal untouched.
    if (!getVertex(a, tmpCorner[0]) || !getVertex(b, tmpCorner[1]) || !getVertex(c, tmpCorner[2]))
        return false;
    crossOfCorners(tmpCorner[0].coords, tmpCorner[1].coords, tmpCorner[2].coords, normal.coords);
    const double length = lengthOf(normal.coords);
    normal.normalize();
    // The area against the square on the longest side, so that a triangle is degenerate or not
    // whatever the scale of the mesh: 1e-8 of it, as 1e-8 absolute for a triangle of unit sides.
    return 0.5 * length > 1e-8 * longestSideSquared(tmpCorner[0].coords, tmpCorner[1].coords, tmpCorner[2].coords);
}

bool CBaseMesh::getTriangleFacetNormal(int facet, CVector<float, 3> &normal)
{
    return triangleFacetNormal(*this, facet, normal, workCorner[0], workCorner[1], workCorner[2]);
}

int CBaseMesh::getVertexCount(int) const
{
    // Corners are counted once per facet, so two triangles sharing an edge count 6, not 4.
    int sum = 0;
    const int n = getFacetCount();
    for (int f = 0; f < n; ++f)
        sum += getCornerCount(f);
    return sum;
}

bool CBaseMesh::getVertex(int, CVertex<float, 3> &) const { return false; }

bool CBaseMesh::setVertex(int, const CVertex<float, 3> &) { return false; }

int CBaseMesh::getCornerIndex(int, int) const { return -1; }

int CBaseMesh::addVertex(const CVertex<float, 3> &) { return -1; }

int CBaseMesh::addTriangle(const CVertex<float, 3> &, const CVertex<float, 3> &, const CVertex<float, 3> &)
{
    return -1;
}

int CBaseMesh::addQuad(const CVertex<float, 3> &, const CVertex<float, 3> &, const CVertex<float, 3> &,
                       const CVertex<float, 3> &, bool)
{
    return -1;
}

int CBaseMesh::addPolygon(const int *, int) { return -1; }

bool CBaseMesh::stitchVertices(double) { return false; }

int CBaseMesh::getCornerCount(int facet) const
{
    // The base treats every facet in range as a triangle.
    return facet >= 0 && facet < getFacetCount() ? 3 : 0;
}

bool CBaseMesh::getCorner(int facet, int corner, CVertex<float, 3> &v) const
{
    if (facet < 0 || facet >= getFacetCount())
        return false;
    return getTriangleCorner(facet, corner, v);
}

// --- editing and undo --------------------------------------------------------------------------

bool CBaseMesh::deleteFacet(int facet)
{
    if (facet < 0 || facet >= getFacetCount())
        return false;
    // The single facet is deleted with undo recorded.
    return deleteFacets(&facet, 1, true);
}

bool CBaseMesh::deleteFacets(const int *, int, bool)
{
    // modified is set even though nothing is deleted.
    modified = true;
    return false;
}

bool CBaseMesh::pushUndo(CMeshUndoItem *item)
{
    if (!item)
        return false;
    // The item is told it has been recorded before the list takes it over.
    item->recorded();
    undoItems.append(item);
    return true;
}

bool CBaseMesh::clearUndo()
{
    for (int i = 0; i < undoItems.count; ++i)
        delete undoItems.items[i];
    undoItems.clear();
    return true;
}

bool CBaseMesh::restorePolygons(const int *, int) { return false; }

bool CBaseMesh::restorePolygonsAt(const int *offsets, const int *, int count)
{
    // The base ignores the positions and appends the polygons as restorePolygons does.
    return restorePolygons(offsets, count);
}

int CBaseMesh::getPolygonStart(int) const { return 0; }

bool CBaseMesh::flipPolygons(const int *, int) { return false; }

bool CBaseMesh::flipPolygon(int) { return false; }

// --- facet geometry ----------------------------------------------------------------------------

bool CBaseMesh::getFacetCentroid(int facet, CVertex<float, 3> &point) { return facetCentroid(facet, point, tmpCorner[0]); }

bool CBaseMesh::facetCentroid(int facet, CVertex<float, 3> &point, CVertex<float, 3> &corner) const
{
    if (facet < 0 || facet >= getFacetCount())
        return false;
    const int n = getCornerCount(facet);
    double sum[3] = {0.0, 0.0, 0.0};
    point.setAll(0.0f);
    for (int k = 0; k < n; ++k) {
        // On a failed corner the point holds the plain sum of the corners fetched so far, not
        // their mean.
        if (!getCorner(facet, k, corner)) {
            for (int i = 0; i < 3; ++i)
                point[i] = float(sum[i]);
            return false;
        }
        for (int i = 0; i < 3; ++i)
            sum[i] += corner[i];
    }
    // The divisor is at least 1, so a facet of 0 corners gives the origin. A triangle (0,0,0),
    // (3,0,0), (0,3,0) gives (1,1,0).
    const double scale = 1.0 / double(n > 1 ? n : 1);
    for (int i = 0; i < 3; ++i)
        point[i] = float(sum[i] * scale);
    return true;
}

bool CBaseMesh::getFacetPoint(int facet, CVertex<float, 3> &point, const float *weights)
{
    if (facet < 0 || facet >= getFacetCount() || !weights)
        return false;
    const int n = getCornerCount(facet);
    double sum[3] = {0.0, 0.0, 0.0};
    point.setAll(0.0f);
    for (int k = 0; k < n; ++k) {
        // weights needs one entry per corner and is not normalised: (0.5, 0.5, 0) on a triangle
        // gives the midpoint of corners 0 and 1.
        if (!getCorner(facet, k, tmpCorner[0])) {
            for (int i = 0; i < 3; ++i)
                point[i] = float(sum[i]);
            return false;
        }
        for (int i = 0; i < 3; ++i)
            sum[i] += double(weights[k]) * tmpCorner[0][i];
    }
    for (int i = 0; i < 3; ++i)
        point[i] = float(sum[i]);
    return true;
}

bool CBaseMesh::getLoopEdgeLengths(const ZQ::List<int> &loop, ZQ::List<double> &lengths)
{
    lengths.clear();
    const int n = loop.count;
    if (n < 2)
        return false;
    CLocalVertex3f previous, next;
    getVertex(loop.items[0], previous);
    // Running i to n with i % n closes the loop: for 3 entries the lengths are v0-v1, v1-v2 and
    // v2-v0. A vertex that cannot be fetched is not detected.
    for (int i = 1; i <= n; ++i) {
        getVertex(loop.items[i % n], next);
        lengths.append(std::sqrt(double(distance2(previous, next))));
        previous = next;
    }
    return true;
}

bool CBaseMesh::getVertexNormal(int, CVector<float, 3> &) const { return false; }

bool CBaseMesh::getFacetNormal(int facet, CVector<float, 3> &normal)
{
    if (facet < 0 || facet >= getFacetCount())
        return false;
    const int n = getCornerCount(facet);
    // A triangle of area 1e-6 or less falls through; its only sub-triangle is (0,1,2), so the
    // result is that triangle's normal again, now answered true.
    if (n == 3 && getTriangleFacetNormal(facet, normal))
        return true;
    // This form writes tmpCorner and tmpNormal, so two calls on one mesh must not overlap; the
    // Reading form below uses locals instead.
    subTriangleNormal(*this, facet, n, normal, tmpCorner[0], tmpCorner[1], tmpCorner[2], tmpNormal);
    return true;
}

bool CBaseMesh::getFacetNormalReading(int facet, CVector<float, 3> &normal) const
{
    if (facet < 0 || facet >= getFacetCount())
        return false;
    CLocalVertex3f a, b, c;
    const int n = getCornerCount(facet);
    if (n == 3 && triangleFacetNormal(*this, facet, normal, a, b, c))
        return true;
    CLocalVector3f part;
    subTriangleNormal(*this, facet, n, normal, a, b, c, part);
    return true;
}

bool CBaseMesh::setFacetNormal(int, const CVector<float, 3> &) { return false; }

bool CBaseMesh::setTriangleCorner(int, int, const CVertex<float, 3> &) { return false; }

// --- not virtual -------------------------------------------------------------------------------

bool CBaseMesh::lock()
{
    // mtLock is null only after the destructor has deleted it.
    if (mtLock)
        mtLock->enter();
    return true;
}

bool CBaseMesh::unlock()
{
    if (mtLock)
        mtLock->leave();
    return true;
}

bool CBaseMesh::appendMesh(CBaseMesh &source)
{
    const int maxCorners = 20;
    int indices[maxCorners];
    CLocalVertex3f corner;
    const int facets = source.getFacetCount();
    for (int f = 0; f < facets; ++f) {
        const int n = source.getCornerCount(f);
        // Facets of more than 20 corners or none are skipped without notice.
        if (n > maxCorners || n < 1)
            continue;
        for (int k = 0; k < n; ++k) {
            source.getCorner(f, k, corner);
            // Each corner becomes a new vertex, so shared corners are duplicated here and welded
            // by stitchVertices below.
            indices[k] = addVertex(corner);
        }
        addPolygon(indices, n);
    }
    computeBoundingBox();
    // Welding runs before the edge list is built, so the list is formed from the indices left
    // after stitching.
    stitchVertices(1e-8);
    buildPolygonEdges();
    modified = true;
    return true;
}

bool CBaseMesh::fillStlFacet(CStlFacet &record, const CVertex<float, 3> &c0, const CVertex<float, 3> &c1,
                             const CVertex<float, 3> &c2, const CVector<float, 3> &normal) const
{
    // The attribute word of the record is not written.
    for (int i = 0; i < 3; ++i) {
        record.normal[i] = normal[i];
        record.corner0[i] = c0[i];
        record.corner1[i] = c1[i];
        record.corner2[i] = c2[i];
    }
    return true;
}

}  // namespace Mesh
