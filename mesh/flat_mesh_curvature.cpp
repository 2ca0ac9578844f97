// Curvature measures of meshes and the Laplacian smoothing of the flat mesh.
#include <cmath>
#include <iostream>
#include <limits>

#include "mesh/flat_mesh.h"
#include "mesh/mesh_curvature.h"
#include "numerics/matrix.h"
#include "numerics/statistics.h"
#include "containers/vector.h"

namespace {

// The largest finite float: the radius for parallel normals, and the answer of maxOfDoubles on
// empty input (negated for minOfDoubles).
const double largestFloat = 3.4028234663852886e38;

void subtract(const float *a, const float *b, double *out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = double(a[i]) - double(b[i]);
}

void crossOf(const double *a, const double *b, double *out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

double lengthOf(const double *v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// The cosine-like sign test of two cross products, each taken as unit length (floor 2.2e-16).
double unitDot(const double *a, const double *b)
{
    // The floor keeps a zero cross product from dividing by zero; its dot is 0, so the result is
    // 0.
    const double floor = double(2.2e-16f);
    double la = lengthOf(a), lb = lengthOf(b);
    la = la > floor ? la : floor;
    lb = lb > floor ? lb : floor;
    return (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) / (la * lb);
}

// The sum over the polygon's CPolyTriangulator triangles of the solid angle of the three
// points that fetch delivers for the corners' vertices; false from fetch skips the triangle.
template <class Fetch>
double sumOfTriangleAngles(Mesh::CBaseMesh *mesh, int polygon, bool absolute, Fetch fetch)
{
    if (!mesh)
        return 0.0;
    Mesh::CPolyTriangulator fan(mesh, polygon);
    CLocalVertex3f p[3];
    int corner[3];
    double sum = 0.0;
    // Triangles arrive as corner numbers of the polygon, turned into vertex indices with
    // getCornerIndex before fetch.
    while (fan.nextTriangle(corner[0], corner[1], corner[2])) {
        bool complete = true;
        for (int k = 0; k < 3 && complete; ++k)
            complete = fetch(mesh->getCornerIndex(polygon, corner[k]), p[k]);
        if (!complete)
            continue;
        // solidAngle measures from the origin, so the sum is what the fetched points subtend
        // there: vertex positions for polygonSolidAngle, vertex normals for
        // polygonNormalSolidAngle.
        const double angle = solidAngle(p[0], p[1], p[2]);
        sum += absolute ? std::fabs(angle) : angle;
    }
    return sum;
}

}  // namespace

// --- free measures -------------------------------------------------------------------------------

double tripleProduct(const CVertex<float, 3> &a, const CVertex<float, 3> &b, const CVertex<float, 3> &c)
{
    // The determinant with rows a, b, c, that is a · (b × c), summed in double.
    return double(a[0]) * b[1] * c[2] + double(b[0]) * c[1] * a[2] + double(c[0]) * a[1] * b[2] -
           double(a[2]) * b[1] * c[0] - double(b[2]) * c[1] * a[0] - double(c[2]) * a[1] * b[0];
}

double solidAngle(const CVertex<float, 3> &a, const CVertex<float, 3> &b, const CVertex<float, 3> &c)
{
    const double la = std::sqrt(double(a.norm2()));
    const double lb = std::sqrt(double(b.norm2()));
    const double lc = std::sqrt(double(c.norm2()));
    auto dotf = [](const CVertex<float, 3> &x, const CVertex<float, 3> &y) {
        float s = 0.0f;
        for (int i = 0; i < 3; ++i)
            s += x[i] * y[i];
        return double(s);
    };
    // tan(Ω/2) is the triple product over this denominator; example: the three unit axes give
    // triple product 1 and denominator 1, so Ω = 2·atan2(1, 1) = pi/2, an eighth of the sphere.
    const double denominator = la * lb * lc + lc * dotf(a, b) + lb * dotf(a, c) + la * dotf(b, c);
    // atan2 keeps the quadrant: a triangle that covers more than a hemisphere has a negative
    // denominator.
    return 2.0 * std::atan2(tripleProduct(a, b, c), denominator);
}

double polygonSolidAngle(Mesh::CBaseMesh *mesh, int polygon)
{
    // Signed sum, so triangles that wind the other way about the origin subtract.
    return sumOfTriangleAngles(mesh, polygon, false,
                               [mesh](int v, CVertex<float, 3> &p) { return mesh->getVertex(v, p); });
}

// With absolute set, each triangle's angle counts by its magnitude, so opposite windings do not
// cancel.
double polygonNormalSolidAngle(Mesh::CBaseMesh *mesh, int polygon, bool absolute)
{
    return sumOfTriangleAngles(mesh, polygon, absolute, [mesh](int v, CVertex<float, 3> &p) {
        CLocalVector3f n;
        if (!mesh->getVertexNormal(v, n))
            return false;
        p = n;
        return true;
    });
}

float normalLinesRadius(const CVertex<float, 3> &P, const CVertex<float, 3> &M, const CVertex<float, 3> &Q,
                        const CVertex<float, 3> &N)
{
    double D[3];
    subtract(Q.coords, P.coords, D);
    // The system [[c,1],[1,c]]·(s,t) = (D·N, D·M) has determinant c² − 1, which vanishes when M·N
    // is ±1; a factorization that reports failure gives the largest float.
    const double c = dot(M, N);
    double dN = 0.0, dM = 0.0, dNM = 0.0;
    for (int i = 0; i < 3; ++i) {
        dN += D[i] * N[i];
        dM += D[i] * M[i];
        dNM += D[i] * (double(N[i]) - double(M[i]));
    }
    CMatrix A(2, 2);
    A.at(0, 0) = c;
    A.at(0, 1) = 1.0;
    A.at(1, 0) = 1.0;
    A.at(1, 1) = c;
    if (A.factorize(0, 2.2e-16) != 0)
        return float(largestFloat);
    Vector st(2);
    A.solve(st, Vector(dN, dM));
    // R is the mean of |s| and |t|, negative when D·(N − M) < 0. Example: P = 0, M = (1,0,0), Q =
    // (0,1,0), N = (0,1,0) give c = 0, s = 0, t = 1, R = 0.5, positive since D·(N − M) = 1.
    double R = 0.5 * std::fabs(st[0]) + 0.5 * std::fabs(st[1]);
    if (dNM < 0.0)
        R = -R;
    return float(R);
}

double minOfDoubles(const double *values, int n)
{
    // Empty or null input gives -largestFloat instead of an error.
    if (n < 1 || !values)
        return -largestFloat;
    double m = values[0];
    for (int i = 1; i < n; ++i) {
        if (values[i] < m)
            m = values[i];
    }
    return m;
}

double maxOfDoubles(const double *values, int n)
{
    if (n < 1 || !values)
        return largestFloat;
    double m = values[0];
    for (int i = 1; i < n; ++i) {
        if (values[i] > m)
            m = values[i];
    }
    return m;
}

// --- the flat mesh's measures --------------------------------------------------------------------

bool CFlatMesh::computeGaussCurvature()
{
    // Builds derived data only when absent; polygons or vertices still without records then count
    // as zero and nothing is measured.
    if (!derivedData.vertexRecords)
        computeDerivedData();
    const int polygons = derivedData.polygonRecords ? derivedData.polygonCount : 0;
    const int vertices = derivedData.vertexRecords ? derivedData.vertexCount : 0;
    double maxAbs = 0.0;
    for (int p = 0; p < polygons; ++p) {
        PolygonData &record = derivedData.polygonRecords[p];
        record.curvature = 0.0f;
        const int n = getCornerCount(p);
        // Only triangles and quads are measured; every other facet keeps curvature 0.
        if (n < 3 || n > 4)
            continue;
        const float *c[4];
        const float *normal[4];
        bool complete = true;
        for (int k = 0; k < n && complete; ++k) {
            const int v = getCornerIndex(p, k);
            c[k] = vertexCoordinates(v);
            // Normals come from the derived vertex records; a corner without coordinates or a
            // record leaves the facet at 0.
            normal[k] = v >= 0 && v < vertices ? derivedData.vertexRecords[v].normal.coords : nullptr;
            complete = c[k] && normal[k];
        }
        if (!complete)
            continue;
        // Triangle (0, 1, 2), for a quad also (2, 3, 0).
        double facetArea = 0.0, normalArea = 0.0;
        double A[3], B[3];
        for (int t = 0; t < n - 2; ++t) {
            // For a triangle t = 0 gives (0, 1, 2); for a quad t = 1 gives (2, 3, 0) through the
            // modulo.
            const int i0 = 2 * t, i1 = 2 * t + 1, i2 = (2 * t + 2) % n;
            double e1[3], e2[3];
            subtract(c[i1], c[i0], e1);
            subtract(c[i2], c[i0], e2);
            crossOf(e1, e2, A);
            subtract(normal[i1], normal[i0], e1);
            subtract(normal[i2], normal[i0], e2);
            crossOf(e1, e2, B);
            facetArea += 0.5 * lengthOf(A);
            normalArea += 0.5 * lengthOf(B);
        }
        // Only the last triangle's A and B set the sign: the area the normals span is negative
        // when its orientation opposes the facet's.
        const double sign = unitDot(A, B) < 0.0 ? -1.0 : 1.0;
        // A facet without area has no curvature ratio.
        const double K = facetArea > 0.0 ? sign * normalArea / facetArea : 0.0;
        record.curvature = float(K);
        if (std::fabs(K) > maxAbs)
            maxAbs = std::fabs(K);
    }
    for (int p = 0; p < polygons; ++p) {
        PolygonData &record = derivedData.polygonRecords[p];
        const double K = double(record.curvature);
        // The display value is |K|/maxAbs raised to 0.2, with K's sign, so it lies in [-1, 1];
        // example: K = maxAbs/32 gives 0.5.
        if (maxAbs > 0.0)
            record.displayValue = float((K >= 0.0 ? 1.0 : -1.0) * std::pow(std::fabs(K) / maxAbs, 0.2));
        else
            record.displayValue = 0.0f;
    }
    return true;
}

double CFlatMesh::getNormalArea(const int *polygons, int count)
{
    // Derived data built here is cleared before returning, so a caller that had none is left
    // without it.
    const bool made = !derivedData.vertexRecords;
    if (made)
        computeDerivedData();
    double sum = 0.0;
    for (int i = 0; i < count && polygons; ++i) {
        const int p = polygons[i];
        // Only triangular polygons add area; a corner outside the derived records skips its
        // polygon.
        if (getCornerCount(p) != 3)
            continue;
        const float *normal[3];
        bool complete = true;
        for (int k = 0; k < 3 && complete; ++k) {
            const int v = getCornerIndex(p, k);
            complete = v >= 0 && v < derivedData.vertexCount;
            normal[k] = complete ? derivedData.vertexRecords[v].normal.coords : nullptr;
        }
        if (!complete)
            continue;
        double e1[3], e2[3], B[3];
        subtract(normal[1], normal[0], e1);
        subtract(normal[2], normal[0], e2);
        crossOf(e1, e2, B);
        // Half the length of the cross product is the area of the triangle the three corner
        // normals span.
        sum += 0.5 * lengthOf(B);
    }
    if (made)
        clearDerivedData();
    return sum;
}

double CFlatMesh::getTotalNormalArea()
{
    const int polygons = getFacetCount();
    ZQ::List<int> all;
    // Every facet index from 0 to getFacetCount() − 1 is measured.
    all.reserve(polygons, true);
    for (int p = 0; p < polygons; ++p)
        all.append(p);
    return getNormalArea(all.items, all.count);
}

// Each pass moves vertices a quarter of the way toward the mean of their edge endpoints, boundary
// vertices only along their normals, and holds a vertex once its summed normal movement reaches
// dMax.
bool CFlatMesh::smoothLaplacian(int passes, double dMax)
{
    computeDerivedData();
    std::cout << "dMax = " << dMax << std::endl;
    const int vertices = derivedData.vertexRecords ? derivedData.vertexCount : 0;
    const double factor = 0.25;
    ZQ::List<double> accumulated;
    ZQ::List<unsigned char> boundary;
    for (int v = 0; v < vertices; ++v) {
        accumulated.append(0.0);
        const MeshVertex &mv = derivedData.vertexRecords[v];
        unsigned char onBoundary = 0;
        // A vertex counts as boundary when any edge in its set is a boundary edge, decided once
        // before the passes.
        for (int e = 0; e < mv.edges.count && !onBoundary; ++e)
            onBoundary = mv.edges.items[e]->isBoundary() ? 1 : 0;
        boundary.append(onBoundary);
    }

    CStatistics statistics;
    CLocalVertex3f p;
    for (int pass = 0; pass < passes; ++pass) {
        // Every Laplacian before any vertex moves.
        for (int v = 0; v < vertices; ++v) {
            MeshVertex &mv = derivedData.vertexRecords[v];
            const int n = mv.edges.count;
            // An isolated vertex gets a NaN Laplacian; its accumulated value then turns NaN, and
            // the finiteness test below skips it in this pass and every later one.
            if (n == 0) {
                mv.secondVector.setAll(std::numeric_limits<float>::quiet_NaN());
                continue;
            }
            double sum[3] = {0.0, 0.0, 0.0};
            for (int e = 0; e < n; ++e) {
                if (!getVertex(mv.edges.items[e]->to, p))
                    continue;
                for (int i = 0; i < 3; ++i)
                    sum[i] += double(p[i]);
            }
            for (int i = 0; i < 3; ++i)
                mv.secondVector[i] = float(sum[i] / double(n) - double(mv[i]));
        }
        int frozen = 0;
        for (int v = 0; v < vertices; ++v) {
            MeshVertex &mv = derivedData.vertexRecords[v];
            double L[3], n[3];
            for (int i = 0; i < 3; ++i) {
                L[i] = double(mv.secondVector[i]);
                n[i] = double(mv.normal[i]);
            }
            // d is the Laplacian's component along the normal; example: L = (0,0,0.4) with normal
            // (0,0,1) gives d = 0.4 and adds 0.1 to the accumulated value.
            const double d = n[0] * L[0] + n[1] * L[1] + n[2] * L[2];
            if (boundary.items[v]) {
                for (int i = 0; i < 3; ++i)
                    L[i] = d * n[i];
            }
            // Only the normal part is accumulated, even for interior vertices that also move
            // tangentially, so dMax bounds normal drift alone.
            accumulated.items[v] += factor * d;
            const double acc = accumulated.items[v];
            if (!std::isfinite(acc))
                continue;
            statistics.add(std::fabs(acc));
            // A vertex at or past dMax does not move this pass and counts as frozen; its value
            // keeps accumulating, so a later pass with negative d can bring it back under the
            // limit.
            if (std::fabs(acc) >= dMax) {
                ++frozen;
                continue;
            }
            for (int i = 0; i < 3; ++i)
                mv[i] = float(double(mv[i]) + factor * L[i]);
        }
        geometryChanged();
        std::cout << "mStat=" << statistics.rms() << " zcount=" << frozen << std::endl;
        // Passes end early only when every vertex is held in the same pass.
        if (frozen == vertices) {
            std::cout << "Laplacian Smooth Terminated." << std::endl;
            break;
        }
    }

    buildPolygonLegs();
    modified = true;
    return true;
}
