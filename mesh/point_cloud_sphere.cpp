// The pivoting sphere of the point-cloud triangulation and the seed triangle it finds in a cell.
#include <cfloat>
#include <cmath>
#include <iostream>

#include "containers/vector.h"
#include "mesh/point_cloud_triangulation.h"
#include "numerics/rotation.h"

namespace {

// Single-precision helpers over float points.
float dotF(const float *a, const float *b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void crossF(const float *a, const float *b, float *out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// v / max(|v|, 2.2e-16), in place.
void normaliseF(float *v)
{
    // A zero vector stays zero, and the negated test also replaces a length that is not a number;
    // e.g. (3, 4, 0) becomes (0.6, 0.8, 0).
    float length = std::sqrt(dotF(v, v));
    if (!(length > 2.2e-16f))
        length = 2.2e-16f;
    for (int i = 0; i < 3; ++i)
        v[i] /= length;
}

}  // namespace

// The default radius 10 and its square 100 agree; the sphere stays invalid, and insphere refuses
// it, until setCentre gives it a centre.
CTriangulationSphere::CTriangulationSphere()
    : centre(3), radius(10.0), squaredRadius(100.0), centreNorm2(0.0), point{0.0, 0.0, 0.0}, valid(false)
{
}

void CTriangulationSphere::setCentre(const CVertex<float, 3> &c)
{
    for (int i = 0; i < 3; ++i)
        centre[i] = double(c[i]);
    // Caching |c|^2 lets relativeDistance expand |p - c|^2 without forming the difference, so
    // every change of the centre must go through here.
    centreNorm2 = centre[0] * centre[0] + centre[1] * centre[1] + centre[2] * centre[2];
    valid = true;
}

bool CTriangulationSphere::relativeDistance(const double *p, double &v)
{
    if (!valid)
        return false;
    const double p2 = p[0] * p[0] + p[1] * p[1] + p[2] * p[2];
    const double pc = p[0] * centre[0] + p[1] * centre[1] + p[2] * centre[2];
    // v is the squared distance over r^2, minus 1: negative inside, 0 on the surface. With r = 10,
    // the centre at the origin and p = (5, 0, 0), v = 25/100 - 1 = -0.75.
    v = (p2 + (centreNorm2 - 2.0 * pc)) / squaredRadius - 1.0;
    return true;
}

bool CTriangulationSphere::insphere(const double *p, bool &inside)
{
    double v = 0.0;
    if (!relativeDistance(p, v)) {
        std::cout << "insphere called on a defect Sphere." << std::endl;
        return false;
    }
    // Written as !(v >= -1e-6), so points within the tolerance of the surface, such as those the
    // sphere was pivoted onto, count as outside, and a v that is not a number counts as inside.
    inside = !(v >= -1e-6);
    return true;
}

bool CTriangulationSphere::pivot(const CSearchCell &cell, const CVertex<float, 3> &axis, const CVertex<float, 3> &m,
                                 int skip1, int skip2, int &found)
{
    found = -1;
    const float a[3] = {axis[0], axis[1], axis[2]};
    const float mp[3] = {m[0], m[1], m[2]};
    float d[3];
    for (int i = 0; i < 3; ++i)
        d[i] = float(centre[i]) - mp[i];
    float b[3];
    // d is the centre's offset from m; the quadratic below takes the turned offset as ad*a +
    // e*cos(theta) + b*sin(theta), with e the part of d across the axis and b = a x d.
    crossF(a, d, b);
    const float ad = dotF(a, d);
    float e[3];
    for (int i = 0; i < 3; ++i)
        e[i] = d[i] - ad * a[i];
    const float d2 = dotF(d, d);
    const float r2 = float(squaredRadius);

    float best = FLT_MAX;
    float xbest = 0.0f;
    for (int k = 0; k < cell.m_elements.count; ++k) {
        if (k == skip1 || k == skip2)
            continue;
        const CSearchV &p = *cell.m_elements.items[k];
        if (p.state & vertexRejected)
            continue;
        float o[3];
        for (int i = 0; i < 3; ++i)
            o[i] = p[i] - mp[i];
        // The sphere passes through p when |o - d(theta)|^2 = r^2, which gives T - 2 (o.e)
        // cos(theta) - 2 (o.b) sin(theta) = 0; the substitution x = tan(theta/2) turns this into A
        // x^2 + B x + C = 0.
        const float T = dotF(o, o) + d2 - 2.0f * dotF(o, a) * ad - r2;
        const float oe = dotF(o, e);
        const float A = T + 2.0f * oe;
        const float B = -4.0f * dotF(o, b);
        const float C = T - 2.0f * oe;
        double x1 = 0.0, x2 = 0.0;
        const int roots = solveQuadratic(A, B, C, &x1, &x2);
        if (roots < 1)
            continue;
        // With a single root both slots hold it, so the candidate loop stays the same.
        const double xs[2] = {x1, roots == 1 ? x1 : x2};
        for (double x : xs) {
            const float ax = float(std::fabs(x));
            // Since theta = 2 atan(x) grows with x, the smallest |x| is the smallest turn in
            // either direction; the strict comparison keeps the earlier element on ties.
            if (ax < best) {
                best = ax;
                found = k;
                xbest = float(x);
            }
        }
    }
    if (found < 0)
        return false;

    // theta is recovered from the chosen x and the float offset d is turned in double precision;
    // the radius is left as it was.
    const double theta = 2.0 * std::atan(double(xbest));
    const Vector axisVector{double(a[0]), double(a[1]), double(a[2])};
    CRotation rotation(axisVector, theta);
    Vector turned(3);
    rotation.matrixTimesVectorInto(turned, Vector(double(d[0]), double(d[1]), double(d[2])));
    CLocalVertex3f c;
    for (int i = 0; i < 3; ++i)
        c[i] = float(double(mp[i]) + turned[i]);
    // setCentre also refreshes centreNorm2 and marks the sphere valid.
    setCentre(c);
    return true;
}

bool findSeedTriangle(CTriangulationSphere &sphere, const CSearchCell &cell, const CVertex<float, 3> &c0,
                      const CVertex<float, 3> &n, int &i0, int &i1, int &i2)
{
    const int count = cell.m_elements.count;
    const float nf[3] = {n[0], n[1], n[2]};

    // The point farthest from the plane through c0; beside it the point nearest c0.
    int q = -1;
    // Starting at 0 with a strict test, q stays -1 when every point lies in the plane or the cell
    // is empty; sq keeps the signed distance of q.
    float largest = 0.0f;
    float sq = 0.0f;
    int nearestK = -1;
    float nearest = 0.0f;
    for (int k = 0; k < count; ++k) {
        const CSearchV &p = *cell.m_elements.items[k];
        float o[3];
        for (int i = 0; i < 3; ++i)
            o[i] = p[i] - c0[i];
        const float s = dotF(o, nf);
        if (std::fabs(s) > largest) {
            largest = std::fabs(s);
            q = k;
            sq = s;
        }
        const float d2 = dotF(o, o);
        if (nearestK < 0 || d2 < nearest) {
            nearest = d2;
            nearestK = k;
        }
    }
    if (q < 0) {
        // A flat cell: every point lies in the plane. The sphere sits on the point nearest c0,
        // on the side n points to, and the pivots find the seed in the plane of the points.
        if (nearestK < 0 || !(dotF(nf, nf) > 0.0f))
            return false;
        q = nearestK;
    }

    // The sphere on q, on the side facing away from c0, must hold no other point of the cell.
    const CSearchV &pq = *cell.m_elements.items[q];
    // sigma puts the centre on q's side of the plane, away from c0: with n = (0, 0, 1) and q at
    // height -3 the centre goes to height -3 - r. The offset is r*n, so q lies on the sphere only
    // when n has unit length. In the flat case sq is 0 and sigma is +1.
    const float sigma = sq >= 0.0f ? 1.0f : -1.0f;
    const float r = float(sphere.radius);
    CLocalVertex3f centre;
    for (int i = 0; i < 3; ++i)
        centre[i] = pq[i] + sigma * r * nf[i];
    sphere.setCentre(centre);
    for (int k = 0; k < count; ++k) {
        if (k == q)
            continue;
        const CSearchV &p = *cell.m_elements.items[k];
        for (int i = 0; i < 3; ++i)
            sphere.point[i] = double(p[i]);
        bool inside = false;
        if (sphere.insphere(sphere.point, inside) && inside)
            return false;
    }

    // First pivot: about a perpendicular of n through q.
    CVector<float, 3> a1 = anyPerpendicular(CVector<float, 3>(n));
    normaliseF(a1.coords);
    int j = -1;
    // The axis passes through q itself, so every turn keeps q on the sphere; skipping position q
    // twice keeps q from being found as the new point.
    if (!sphere.pivot(cell, a1, pq, q, q, j))
        return false;

    // Second pivot: about the edge q - j through its midpoint.
    const CSearchV &pj = *cell.m_elements.items[j];
    CLocalVector3f a2;
    CLocalVertex3f m;
    for (int i = 0; i < 3; ++i) {
        a2[i] = pj[i] - pq[i];
        m[i] = 0.5f * (pq[i] + pj[i]);
    }
    normaliseF(a2.coords);
    int k = -1;
    // Turning about the line through q and j keeps both on the sphere because both lie on the
    // axis; this pivot starts from the centre the first pivot left.
    if (!sphere.pivot(cell, a2, m, q, j, k))
        return false;

    i0 = q;
    i1 = j;
    i2 = k;
    return true;
}
