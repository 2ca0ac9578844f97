/*
 * Implements the planar tests and edits of CVertexList rings and the free segment and angle
 * helpers they share. parityContains holds the one ray-crossing rule behind containsPoint and
 * pointInPolygon, reading vertices through an accessor so pointer rings and by-value rings both
 * use it. interiorPoint, convexity and orient build on it: they look for a corner centroid inside
 * the ring, then use angleSum, the sum of signedAngleAt over the edges, to judge the turning
 * direction. mergeHole and insertLoop move hole vertices into the ring by a keyhole bridge, and
 * the crossing tests run segments against the edges.
 */
#include "toolbox/vertex_list.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "containers/vector.h"
#include "numerics/geometry_solvers.h"
#include "numerics/interval.h"

namespace {

const double kPi = 3.14159265358979323846;

// The parity rule of the point-in-polygon test over n vertices given by an accessor.
template <class VertexAt>
bool parityContains(int n, VertexAt at, const CVertex<double, 3> &p)
{
    if (n == 0)
        return false;
    const double px = p[0], py = p[1];
    // dPrev starts at vertex 0, the first edge's start, and then carries each edge end forward, so
    // each vertex offset is computed once.
    double dPrev = at(0)[1] - py;
    bool inside = false;
    for (int i = 0; i < n; ++i) {
        const CVertex<double, 3> &a = at(i);
        const CVertex<double, 3> &b = at((i + 1) % n);
        const double dCur = b[1] - py;
        // A vertex level with the ray counts as above, so a ray through a vertex toggles once
        // where the boundary passes through it and twice or not at all at a peak.
        const bool abovePrev = dPrev >= 0.0, aboveCur = dCur >= 0.0;
        if (abovePrev != aboveCur) {
            // x where the edge meets the line y = py, by linear interpolation of the offsets: a =
            // (0, -1), b = (2, 1), py = 0 give (-1 * 2 - 1 * 0) / -2 = 1.
            const double xCross = (dPrev * b[0] - dCur * a[0]) / (dPrev - dCur);
            if (xCross >= px)
                inside = !inside;
        } else if (std::fabs(dPrev) + std::fabs(dCur) < 1e-8) {
            // The edge lies on the ray's line: a point on it is inside.
            const double lo = std::min(a[0], b[0]), hi = std::max(a[0], b[0]);
            // An edge shorter than 2.2e-15 in x holds only a point at its x; otherwise px must lie
            // within the edge's x range.
            const bool onEdge = hi - lo < 2.2e-15 ? std::fabs(px - lo) < 1.1e-15 : (lo <= px && px <= hi);
            if (onEdge)
                return true;
        }
        dPrev = dCur;
    }
    return inside;
}

Vector asVector(const CVertex<double, 3> &p)
{
    return Vector(p[0], p[1], p[2]);
}

double distance3(const CVertex<double, 3> &a, const CVertex<double, 3> &b)
{
    const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

CVertex<double, 3> *CVertexList::vertex(int i) const
{
    return vertices.items[cyclicIndex(i, vertices.count)];
}

void CVertexList::insertLoop(CVertexList &other, int after, int start)
{
    const int m = other.vertices.count;
    for (int k = 0; k < m; ++k)
        vertices.insert(other.vertices.items[(start + k) % m], after + k);
    // Empties other's list directly, not through CVertexList::clear, which would delete the
    // vertices this ring now holds.
    other.vertices.clear();
}

void CVertexList::mergeHole(CVertexList &hole)
{
    const int n = vertices.count, m = hole.vertices.count;
    if (n == 0 || m == 0)
        return;
    // The closest pair; the bound starts beyond every finite distance, so a pair is always found.
    double best = std::numeric_limits<double>::infinity();
    int bi = 0, bj = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < m; ++j) {
            const double d = distance3(*vertices.items[i], *hole.vertices.items[j]);
            if (d < best) {
                best = d;
                bi = i;
                bj = j;
            }
        }
    int start = 0;
    // For bj > 0 the hole becomes H0 .. Hj-1, Hj', Oi', Hj .., and start = bj + 2 begins the loop
    // at the original Hj; for bj = 0 the copies are appended and the loop starts at H0, ending
    // Hj', Oi' either way.
    if (bj != 0) {
        hole.insertVertex(*hole.vertices.items[bj], bj - 1);
        hole.insertVertex(*vertices.items[bi], bj);
        start = bj + 2;
    } else {
        hole.addVertex(*hole.vertices.items[0]);
        hole.addVertex(*vertices.items[bi]);
    }
    insertLoop(hole, bi, start);
}

bool CVertexList::containsPoint(const CVertex<double, 3> &p) const
{
    return parityContains(
        vertices.count, [this](int i) -> const CVertex<double, 3> & { return *vertices.items[i]; }, p);
}

bool pointInPolygon(const CVertex<double, 3> &p, const ZQ::List<CVertex<double, 3>> &ring)
{
    return parityContains(ring.count, [&ring](int i) -> const CVertex<double, 3> & { return ring.items[i]; }, p);
}

CVertex<double, 3> &CVertexList::cornerCentroid(CVertex<double, 3> &out, int a, int b, int c) const
{
    const CVertex<double, 3> &A = *vertex(a), &B = *vertex(b), &C = *vertex(c);
    const double third = 1.0 / 3.0;
    for (int k = 0; k < 3; ++k)
        out[k] = (A[k] + B[k] + C[k]) * third;
    return out;
}

bool CVertexList::interiorPoint(CVertex<double, 3> &out) const
{
    const int n = vertices.count;
    if (n < 3)
        return false;
    // vertex() wraps i + 1 and i + 2, so every corner is tried, the last two reaching round to
    // vertices 0 and 1.
    for (int i = 0; i < n; ++i)
        if (containsPoint(cornerCentroid(out, i, i + 1, i + 2)))
            return true;
    return false;
}

double signedAngleAt(const CVertex<double, 3> &a, const CVertex<double, 3> &p, const CVertex<double, 3> &b)
{
    const double pax = p[0] - a[0], pay = p[1] - a[1];  // p - a
    const double bpx = b[0] - p[0], bpy = b[1] - p[1];  // b - p
    // Squared lengths are floored at 2.2e-16 so coincident points give a finite result instead of
    // a division by zero.
    const double da = std::sqrt(std::max(pax * pax + pay * pay, 2.2e-16));
    const double db = std::sqrt(std::max(bpx * bpx + bpy * bpy, 2.2e-16));
    double den = da * db;
    if (!std::isfinite(den))
        return 0.0;
    den = std::max(den, 2.2e-16);
    const double c = std::min(1.0, std::max(-1.0, (pax * bpx + pay * bpy) / den));
    // c is the cosine between p - a and b - p, so pi - acos(c) is the angle between a - p and b -
    // p, in [0, pi].
    double theta = kPi - std::acos(c);
    if (!std::isfinite(theta))
        theta = 0.0;
    // (b - p) x (a - p) in the plane
    const double turn = bpx * (a[1] - p[1]) - bpy * (a[0] - p[0]);
    return turn >= 0.0 ? theta : -theta;
}

double CVertexList::angleSum(const CVertex<double, 3> &p) const
{
    double sum = 0.0;
    for (int i = 0; i < vertices.count; ++i)
        sum += signedAngleAt(*vertex(i + 1), p, *vertex(i));
    return sum;
}

int CVertexList::orientationSearch(double stopBelow) const
{
    const int n = vertices.count;
    CVertex<double, 3> c;
    // Centroids outside the ring are passed over; a sum above 3 pi / 2 decides -1 at once, one
    // below stopBelow ends with 1, and a sum in between moves on to the next corner.
    for (int j = 0; j < n; ++j) {
        if (!containsPoint(cornerCentroid(c, j, j + 1, j + 2)))
            continue;
        const double s = angleSum(c);
        if (s > 1.5 * kPi)
            return -1;
        if (s < stopBelow)
            break;
    }
    return 1;
}

int CVertexList::convexity() const
{
    if (vertices.count < 3)
        return 0;
    // With -pi / 20 a centroid whose sum is near 0 does not stop the search; only a clearly
    // negative sum or no decision gives 1.
    return orientationSearch(-kPi / 20.0);
}

int CVertexList::orient(bool reverse)
{
    // With +pi / 20 a near-zero sum also ends the search, so a ring not clearly found
    // counter-clockwise is reversed when asked.
    if (orientationSearch(kPi / 20.0) == -1)
        return -1;
    if (!reverse)
        return 1;
    reverseIndexLoop(*this);
    return -1;
}

void reverseIndexLoop(CVertexList &list)
{
    const int n = list.vertices.count;
    for (int i = 0; i < n / 2; ++i)
        std::swap(list.vertices.items[i], list.vertices.items[n - 1 - i]);
    list.reversed = !list.reversed;
}

double twiceSignedArea(const CVertex<double, 3> &a, const CVertex<double, 3> &b, const CVertex<double, 3> &c)
{
    return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

bool intersectSegments(const CVertex<double, 3> &p0, const CVertex<double, 3> &p1, const CVertex<double, 3> &q0,
                       const CVertex<double, 3> &q1, double &t)
{
    const double dx = p1[0] - p0[0], dy = p1[1] - p0[1];
    // s0 and s1 are the signed offsets of q0 and q1 from p0p1's line, scaled by its length, so the
    // 1e-8 tolerance is not a plain distance.
    const double s0 = -dy * (q0[0] - p0[0]) + dx * (q0[1] - p0[1]);
    const double s1 = -dy * (q1[0] - p0[0]) + dx * (q1[1] - p0[1]);
    if (std::fabs(s0) > 1e-8 && std::fabs(s1) > 1e-8 && (s0 >= 0.0) == (s1 >= 0.0))
        return false;
    // Equal offsets mean q0q1 runs parallel to p0p1, collinear included, with no single crossing.
    if (std::fabs(s0 - s1) < 1e-14)
        return false;
    // The coordinate in which p0p1 changes more avoids dividing by a near-zero component; p0 = (0,
    // 0), p1 = (2, 0), q0 = (1, -1), q1 = (1, 1) give s0 = -2, s1 = 2, X = 1, t = 0.5.
    const int k = std::fabs(dy) > std::fabs(dx) ? 1 : 0;
    const double X = (s0 * q1[k] - s1 * q0[k]) / (s0 - s1);
    t = (X - p0[k]) / (p1[k] - p0[k]);
    return 0.0 <= t && t <= 1.0;
}

bool CVertexList::firstCrossing(const CVertex<double, 3> &p0, const CVertex<double, 3> &p1, CVertex<double, 3> &at,
                                int &edge, const std::vector<int> *skip) const
{
    double t = 0.0;
    for (int i = 0; i < vertices.count; ++i)
        if ((!skip || (*skip)[i] < 0) && intersectSegments(p0, p1, *vertex(i), *vertex(i + 1), t)) {
            edge = i;
            for (int k = 0; k < 3; ++k)
                at[k] = (1.0 - t) * p0[k] + t * p1[k];
            return true;
        }
    return false;
}

bool CVertexList::crossingParameters(const CVertex<double, 3> &p0, const CVertex<double, 3> &p1,
                                     ZQ::Set<double> &params) const
{
    double t = 0.0;
    for (int i = 0; i < vertices.count; ++i)
        if (intersectSegments(p0, p1, *vertex(i), *vertex(i + 1), t))
            params.insert(t);
    return params.count > 1;
}

bool CVertexList::selfIntersects() const
{
    const int n = vertices.count;
    Vector closest(3);
    // Edge i runs from vertex i - 1 to vertex i for i = 1 .. n, the last one closing from vertex n
    // - 1 back to 0.
    for (int i = 1; i <= n; ++i) {
        const int a0 = (i - 1) % n, a1 = i % n;
        const Vector oA = asVector(*vertex(i - 1)), eA = asVector(*vertex(i));
        const double LA = std::sqrt(squaredNorm(vectorDifference(eA, oA)));
        const CLine A(oA, vectorDifference(eA, oA));
        for (int l = 1; l <= n; ++l) {
            const int b0 = (l - 1) % n, b1 = l % n;
            // Skips the edge itself and every edge sharing an end index with it; with n = 4, edge
            // 0-1 meets only edge 2-3, and with n = 3 nothing is compared.
            if (l == i || b0 == a0 || b0 == a1 || b1 == a0 || b1 == a1)
                continue;
            const Vector oB = asVector(*vertex(l - 1)), eB = asVector(*vertex(l));
            const double LB = std::sqrt(squaredNorm(vectorDifference(eB, oB)));
            const CLine B(oB, vectorDifference(eB, oB));
            // s along A and -u along B to the closest points of the two lines (1e20: parallel)
            double s = 0.0, u = 0.0, gap = 0.0;
            closestPointsOfLines(A, B, &s, &u, closest, &gap);
            if (0.0 <= s && s <= LA && -LB <= u && u <= 0.0)
                return true;
        }
    }
    return false;
}

CVertex<double, 3> operator*(double s, const CVertex<double, 3> &v)
{
    return CVertex<double, 3>(s * v[0], s * v[1], s * v[2]);
}
