#include "mesh/triangle_intersection.h"

#include <algorithm>
#include <cmath>

namespace {

void cross(float dest[3], const float a[3], const float b[3])
{
    dest[0] = a[1] * b[2] - a[2] * b[1];
    dest[1] = a[2] * b[0] - a[0] * b[2];
    dest[2] = a[0] * b[1] - a[1] * b[0];
}

float dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void subtract(float dest[3], const float a[3], const float b[3])
{
    dest[0] = a[0] - b[0];
    dest[1] = a[1] - b[1];
    dest[2] = a[2] - b[2];
}

// A signed distance below the coplanarity tolerance counts as exactly 0. The distances are taken
// with the unnormalised normal N of the plane's triangle, so they scale with its size cubed; the
// tolerance scales alike: 1e-6 |N|^(3/2), which is 1e-6 for a normal of length 1 (a vertex nearer
// to the plane than 1e-6 of the root of twice the triangle's area lies in it).
float snapped(float d, double tolerance) { return double(std::fabs(d)) < tolerance ? 0.0f : d; }

double coplanarTolerance(const float N[3])
{
    const double length = std::sqrt(double(N[0]) * N[0] + double(N[1]) * N[1] + double(N[2]) * N[2]);
    return 1e-6 * length * std::sqrt(length);
}

bool isZero(const float n[3]) { return n[0] == 0.0f && n[1] == 0.0f && n[2] == 0.0f; }

// The plane tests shared by all three forms: both planes, the distances of the other triangle's
// vertices, and the projections of all six vertices onto the line where the planes meet.
struct PlaneSetUp {
    float N1[3], N2[3];
    float du[3], dv[3];
    float du0du1, du0du2, dv0dv1, dv0dv2;
    float up[3], vp[3];
};

// The plane through Q0, Q1, Q2 (normal N) and the distances of P0, P1, P2 to it with their products
// d0 d1 and d0 d2.  False when all three lie strictly on one side, or, with rejectFlat, when the
// plane's triangle has no area.
bool crossesPlane(const float Q0[3], const float Q1[3], const float Q2[3], const float *const P[3], bool rejectFlat,
                  float N[3], float d[3], float &d0d1, float &d0d2)
{
    float E1[3], E2[3];
    subtract(E1, Q1, Q0);
    subtract(E2, Q2, Q0);
    cross(N, E1, E2);
    if (rejectFlat && isZero(N))
        return false;
    const float offset = -dot(N, Q0);
    const double tolerance = coplanarTolerance(N);
    for (int i = 0; i < 3; ++i)
        d[i] = snapped(dot(N, P[i]) + offset, tolerance);
    d0d1 = d[0] * d[1];
    d0d2 = d[0] * d[2];
    return !(d0d1 > 0.0f && d0d2 > 0.0f);
}

// False when one triangle lies strictly on one side of the other's plane; with rejectFlat, also when
// a triangle has no area.
bool setUpPlanes(const float V0[3], const float V1[3], const float V2[3], const float U0[3], const float U1[3],
                 const float U2[3], bool rejectFlat, PlaneSetUp &s)
{
    const float *const U[3] = {U0, U1, U2};
    const float *const V[3] = {V0, V1, V2};
    if (!crossesPlane(V0, V1, V2, U, rejectFlat, s.N1, s.du, s.du0du1, s.du0du2))
        return false;
    if (!crossesPlane(U0, U1, U2, V, rejectFlat, s.N2, s.dv, s.dv0dv1, s.dv0dv2))
        return false;

    // The largest component of the line's direction chooses the projection axis.
    float D[3];
    cross(D, s.N1, s.N2);
    float largest = std::fabs(D[0]);
    int index = 0;
    const float b = std::fabs(D[1]);
    const float c = std::fabs(D[2]);
    if (b > largest) {
        largest = b;
        index = 1;
    }
    if (c > largest)
        index = 2;
    for (int i = 0; i < 3; ++i) {
        s.vp[i] = V[i][index];
        s.up[i] = U[i][index];
    }
    return true;
}

// The vertex that lies alone on its side of the other plane, by the order of tests of the method:
// its index and the other two in the order the method lists them; -1 when all three distances are 0.
int separatedVertex(const float d[3], float d0d1, float d0d2, int &first, int &second)
{
    int alone;
    if (d0d1 > 0.0f)
        alone = 2;
    else if (d0d2 > 0.0f)
        alone = 1;
    else if (d[1] * d[2] > 0.0f || d[0] != 0.0f)
        alone = 0;
    else if (d[1] != 0.0f)
        alone = 1;
    else if (d[2] != 0.0f)
        alone = 2;
    else
        return -1;
    first = alone == 0 ? 1 : 0;
    second = alone == 2 ? 1 : 2;
    return alone;
}

// The interval with divisions; false for a coplanar triangle.
bool intervalByDivision(const float p[3], const float d[3], float d0d1, float d0d2, float isect[2])
{
    int a = 0, b = 0;
    const int s = separatedVertex(d, d0d1, d0d2, a, b);
    if (s < 0)
        return false;
    isect[0] = p[s] + (p[a] - p[s]) * d[s] / (d[s] - d[a]);
    isect[1] = p[s] + (p[b] - p[s]) * d[s] / (d[s] - d[b]);
    return true;
}

// The division-free terms A, B, C, X0, X1 of one interval; false for a coplanar triangle.
bool intervalTerms(const float p[3], const float d[3], float d0d1, float d0d2, float &A, float &B, float &C, float &X0,
                   float &X1)
{
    int a = 0, b = 0;
    const int s = separatedVertex(d, d0d1, d0d2, a, b);
    if (s < 0)
        return false;
    A = p[s];
    B = (p[a] - p[s]) * d[s];
    C = (p[b] - p[s]) * d[s];
    X0 = d[s] - d[a];
    X1 = d[s] - d[b];
    return true;
}

// Orders the ends; true when they were exchanged.
bool sortEnds(float &a, float &b)
{
    if (a > b) {
        const float t = a;
        a = b;
        b = t;
        return true;
    }
    return false;
}

bool intervalsApart(const float a[2], const float b[2]) { return a[1] < b[0] || b[1] < a[0]; }

// Whether the edge V0 V1 (with A = V1 - V0 projected) crosses the edge U0 U1 in the coordinate
// plane (i0, i1).
bool edgeCrossesEdge(const float V0[3], const float U0[3], const float U1[3], float Ax, float Ay, int i0, int i1)
{
    const float Bx = U0[i0] - U1[i0];
    const float By = U0[i1] - U1[i1];
    const float Cx = V0[i0] - U0[i0];
    const float Cy = V0[i1] - U0[i1];
    const float f = Ay * Bx - Ax * By;
    const float d = By * Cx - Bx * Cy;
    if ((f > 0.0f && d >= 0.0f && d <= f) || (f < 0.0f && d <= 0.0f && d >= f)) {
        const float e = Ax * Cy - Ay * Cx;
        if (f > 0.0f)
            return e >= 0.0f && e <= f;
        return e <= 0.0f && e >= f;
    }
    return false;
}

bool edgeCrossesTriangle(const float V0[3], const float V1[3], const float U0[3], const float U1[3],
                         const float U2[3], int i0, int i1)
{
    const float Ax = V1[i0] - V0[i0];
    const float Ay = V1[i1] - V0[i1];
    return edgeCrossesEdge(V0, U0, U1, Ax, Ay, i0, i1) || edgeCrossesEdge(V0, U1, U2, Ax, Ay, i0, i1) ||
           edgeCrossesEdge(V0, U2, U0, Ax, Ay, i0, i1);
}

// The signed value of P against the line through A and B in the coordinate plane (i0, i1).
float sideOfEdge(const float P[3], const float A[3], const float B[3], int i0, int i1)
{
    const float a = B[i1] - A[i1];
    const float b = -(B[i0] - A[i0]);
    const float c = -a * A[i0] - b * A[i1];
    return a * P[i0] + b * P[i1] + c;
}

// P strictly inside the triangle U0 U1 U2 (all three sides of one sign).
bool pointInTriangle(const float P[3], const float U0[3], const float U1[3], const float U2[3], int i0, int i1)
{
    const float d0 = sideOfEdge(P, U0, U1, i0, i1);
    const float d1 = sideOfEdge(P, U1, U2, i0, i1);
    const float d2 = sideOfEdge(P, U2, U0, i0, i1);
    return d0 * d1 > 0.0f && d0 * d2 > 0.0f;
}

}  // namespace

int coplanarTrianglesIntersect(const float N[3], const float V0[3], const float V1[3], const float V2[3],
                               const float U0[3], const float U1[3], const float U2[3])
{
    // Project onto the coordinate plane in which the triangles have the largest area.
    const float A[3] = {std::fabs(N[0]), std::fabs(N[1]), std::fabs(N[2])};
    int i0, i1;
    if (A[0] > A[1] && A[0] > A[2]) {
        i0 = 1;  // x dropped
        i1 = 2;
    } else if (A[2] > A[1]) {
        i0 = 0;  // z dropped
        i1 = 1;
    } else {
        i0 = 0;  // y dropped
        i1 = 2;
    }
    if (edgeCrossesTriangle(V0, V1, U0, U1, U2, i0, i1) || edgeCrossesTriangle(V1, V2, U0, U1, U2, i0, i1) ||
        edgeCrossesTriangle(V2, V0, U0, U1, U2, i0, i1))
        return 1;
    if (pointInTriangle(V0, U0, U1, U2, i0, i1) || pointInTriangle(U0, V0, V1, V2, i0, i1))
        return 1;
    return 0;
}

int trianglesIntersect(const float V0[3], const float V1[3], const float V2[3], const float U0[3], const float U1[3],
                       const float U2[3])
{
    PlaneSetUp s;
    if (!setUpPlanes(V0, V1, V2, U0, U1, U2, false, s))
        return 0;
    float first[2], second[2];
    if (!intervalByDivision(s.vp, s.dv, s.dv0dv1, s.dv0dv2, first))
        return coplanarTrianglesIntersect(s.N1, V0, V1, V2, U0, U1, U2);
    if (!intervalByDivision(s.up, s.du, s.du0du1, s.du0du2, second))
        return coplanarTrianglesIntersect(s.N1, V0, V1, V2, U0, U1, U2);
    sortEnds(first[0], first[1]);
    sortEnds(second[0], second[1]);
    return intervalsApart(first, second) ? 0 : 1;
}

int trianglesIntersectNoDiv(const float V0[3], const float V1[3], const float V2[3], const float U0[3],
                            const float U1[3], const float U2[3])
{
    PlaneSetUp s;
    if (!setUpPlanes(V0, V1, V2, U0, U1, U2, false, s))
        return 0;
    float a, b, c, x0, x1, d, e, f, y0, y1;
    if (!intervalTerms(s.vp, s.dv, s.dv0dv1, s.dv0dv2, a, b, c, x0, x1))
        return coplanarTrianglesIntersect(s.N1, V0, V1, V2, U0, U1, U2);
    if (!intervalTerms(s.up, s.du, s.du0du1, s.du0du2, d, e, f, y0, y1))
        return coplanarTrianglesIntersect(s.N1, V0, V1, V2, U0, U1, U2);
    // Both intervals scaled by x0 x1 y0 y1, which keeps their order and overlap.
    const float xx = x0 * x1;
    const float yy = y0 * y1;
    const float xxyy = xx * yy;
    float first[2], second[2];
    float tmp = a * xxyy;
    first[0] = tmp + b * x1 * yy;
    first[1] = tmp + c * x0 * yy;
    tmp = d * xxyy;
    second[0] = tmp + e * xx * y1;
    second[1] = tmp + f * xx * y0;
    sortEnds(first[0], first[1]);
    sortEnds(second[0], second[1]);
    return intervalsApart(first, second) ? 0 : 1;
}

void intervalWithPoints(const float VTX0[3], const float VTX1[3], const float VTX2[3], float VV0, float VV1, float VV2,
                        float D0, float D1, float D2, float &isect0, float &isect1, float point0[3], float point1[3])
{
    float diff[3];
    float t = D0 / (D0 - D1);
    isect0 = VV0 + (VV1 - VV0) * t;
    subtract(diff, VTX1, VTX0);
    for (int i = 0; i < 3; ++i)
        point0[i] = diff[i] * t + VTX0[i];
    t = D0 / (D0 - D2);
    isect1 = VV0 + (VV2 - VV0) * t;
    subtract(diff, VTX2, VTX0);
    for (int i = 0; i < 3; ++i)
        point1[i] = VTX0[i] + diff[i] * t;
}

int computeIntervalsWithLine(const float VERT0[3], const float VERT1[3], const float VERT2[3], float VV0, float VV1,
                             float VV2, float D0, float D1, float D2, float D0D1, float D0D2, float &isect0,
                             float &isect1, float point0[3], float point1[3])
{
    const float *const vert[3] = {VERT0, VERT1, VERT2};
    const float vv[3] = {VV0, VV1, VV2};
    const float d[3] = {D0, D1, D2};
    int a = 0, b = 0;
    const int s = separatedVertex(d, D0D1, D0D2, a, b);
    if (s < 0)
        return 1;
    intervalWithPoints(vert[s], vert[a], vert[b], vv[s], vv[a], vv[b], d[s], d[a], d[b], isect0, isect1, point0,
                       point1);
    return 0;
}

int intersectTriangles(const float V0[3], const float V1[3], const float V2[3], const float U0[3], const float U1[3],
                       const float U2[3], int *coplanar, float point1[3], float point2[3])
{
    PlaneSetUp s;
    if (!setUpPlanes(V0, V1, V2, U0, U1, U2, true, s))
        return 0;

    float first[2], second[2];
    float pointA1[3], pointA2[3], pointB1[3], pointB2[3];
    *coplanar = computeIntervalsWithLine(V0, V1, V2, s.vp[0], s.vp[1], s.vp[2], s.dv[0], s.dv[1], s.dv[2], s.dv0dv1,
                                         s.dv0dv2, first[0], first[1], pointA1, pointA2);
    if (*coplanar)
        return coplanarTrianglesIntersect(s.N1, V0, V1, V2, U0, U1, U2);
    computeIntervalsWithLine(U0, U1, U2, s.up[0], s.up[1], s.up[2], s.du[0], s.du[1], s.du[2], s.du0du1, s.du0du2,
                             second[0], second[1], pointB1, pointB2);

    // Each triangle's smaller point belongs to the smaller end of its interval.
    const bool swappedA = sortEnds(first[0], first[1]);
    const bool swappedB = sortEnds(second[0], second[1]);
    if (intervalsApart(first, second))
        return 0;
    const float *smallA = swappedA ? pointA2 : pointA1;
    const float *largeA = swappedA ? pointA1 : pointA2;
    const float *smallB = swappedB ? pointB2 : pointB1;
    const float *largeB = swappedB ? pointB1 : pointB2;
    const float *from, *to;
    if (second[0] < first[0]) {
        from = smallA;
        to = second[1] < first[1] ? largeB : largeA;
    } else {
        from = smallB;
        to = second[1] > first[1] ? largeA : largeB;
    }
    for (int i = 0; i < 3; ++i) {
        point1[i] = from[i];
        point2[i] = to[i];
    }
    return 1;
}

namespace {

int signOf(float x) { return x < 0.0f ? -1 : 1; }

// The distances nPlane . (P_i - origin) of the three corners; false when all three are nonzero on
// one side.
bool planeDistances(const float nPlane[3], const float origin[3], const float *const P[3], float d[3])
{
    for (int i = 0; i < 3; ++i) {
        float diff[3];
        subtract(diff, P[i], origin);
        d[i] = dot(nPlane, diff);
    }
    const bool allNonzero = d[0] != 0.0f && d[1] != 0.0f && d[2] != 0.0f;
    return !(allNonzero && signOf(d[0]) == signOf(d[1]) && signOf(d[0]) == signOf(d[2]));
}

// The interval along axis G of the points where the triangle's edges pass through the other
// plane (points appended); without such an edge, the interval of the corners lying in the plane.
// False when there is neither.
bool crossingInterval(const float *const P[3], const float d[3], int G, double interval[2],
                      ZQ::List<CVertex<float, 3>> &points)
{
    bool set = false;
    for (int e = 0; e < 3; ++e) {
        const int a = e, b = (e + 1) % 3;
        if (signOf(d[a]) == signOf(d[b]))
            continue;
        const double s = double(d[a]) / (double(d[a]) - double(d[b]));
        const double x = P[a][G] + (P[b][G] - P[a][G]) * s;
        interval[0] = set ? std::min(interval[0], x) : x;
        interval[1] = set ? std::max(interval[1], x) : x;
        set = true;
        CVertex<float, 3> point;
        for (int c = 0; c < 3; ++c)
            point[c] = float((1.0 - s) * P[a][c] + s * P[b][c]);
        points.append(point);
    }
    if (set)
        return true;
    for (int i = 0; i < 3; ++i) {
        if (d[i] != 0.0f)
            continue;
        const double x = P[i][G];
        interval[0] = set ? std::min(interval[0], x) : x;
        interval[1] = set ? std::max(interval[1], x) : x;
        set = true;
    }
    return set;
}

}  // namespace

bool intersectTrianglePair(const CVertex<float, 3> &A0, const CVertex<float, 3> &A1, const CVertex<float, 3> &A2,
                           const CVector<float, 3> &nA, const CVertex<float, 3> &B0, const CVertex<float, 3> &B1,
                           const CVertex<float, 3> &B2, const CVector<float, 3> &nB,
                           ZQ::List<CVertex<float, 3>> &points)
{
    const float *const A[3] = {A0.coords, A1.coords, A2.coords};
    const float *const B[3] = {B0.coords, B1.coords, B2.coords};
    for (int c = 0; c < 3; ++c) {
        const float aLo = std::min(A[0][c], std::min(A[1][c], A[2][c]));
        const float aHi = std::max(A[0][c], std::max(A[1][c], A[2][c]));
        const float bLo = std::min(B[0][c], std::min(B[1][c], B[2][c]));
        const float bHi = std::max(B[0][c], std::max(B[1][c], B[2][c]));
        if (aLo > bHi || aHi < bLo)
            return false;
    }
    float dB[3], dA[3];
    if (!planeDistances(nA.coords, A[0], B, dB) || !planeDistances(nB.coords, B[0], A, dA))
        return false;
    if (dB[0] == 0.0f && dB[1] == 0.0f && dB[2] == 0.0f)
        return coplanarTrianglesIntersect(nA.coords, A[0], A[1], A[2], B[0], B[1], B[2]) != 0;

    float D[3];
    cross(D, nA.coords, nB.coords);
    const float length = std::sqrt(dot(D, D));
    const float floor = length > 2.2e-16f ? length : 2.2e-16f;
    for (int c = 0; c < 3; ++c)
        D[c] /= floor;
    int G = 0;
    for (int c = 1; c < 3; ++c)
        if (std::fabs(D[c]) > std::fabs(D[G]))
            G = c;

    double intervalB[2] = {0.0, 0.0}, intervalA[2] = {0.0, 0.0};
    const bool hasB = crossingInterval(B, dB, G, intervalB, points);
    const bool hasA = crossingInterval(A, dA, G, intervalA, points);
    if (!hasA || !hasB)
        return false;
    return intervalB[0] <= intervalA[1] && intervalB[1] >= intervalA[0];
}
