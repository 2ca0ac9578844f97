// The crossing test of two triangles with caller normals.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

#include "mesh/triangle_intersection.h"

namespace {

typedef std::array<double, 3> P3;

// Narrows each double coordinate to float.
CVertex<float, 3> vertex(const P3 &p)
{
    CVertex<float, 3> v;
    for (int c = 0; c < 3; ++c)
        v[c] = float(p[c]);
    return v;
}

P3 subP(const P3 &a, const P3 &b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
P3 crossP(const P3 &a, const P3 &b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dotP(const P3 &a, const P3 &b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The normal is taken from the double cross product and is not scaled to length one. It is
// converted to float and passed as the caller's normal.
CVector<float, 3> triangleNormal(const P3 &a, const P3 &b, const P3 &c)
{
    const P3 n = crossP(subP(b, a), subP(c, a));
    CVector<float, 3> v;
    for (int k = 0; k < 3; ++k)
        v[k] = float(n[k]);
    return v;
}

// Whether the segment pq meets the triangle (a, b, c): barycentric solve in double.
bool segmentHitsTriangle(const P3 &p, const P3 &q, const P3 &a, const P3 &b, const P3 &c)
{
    // Solves p + t d = a + u e1 + v e2. A det near zero means the segment is parallel to the
    // plane, which is counted as no hit.
    const P3 d = subP(q, p), e1 = subP(b, a), e2 = subP(c, a);
    const P3 h = crossP(d, e2);
    const double det = dotP(e1, h);
    if (std::fabs(det) < 1e-15)
        return false;
    const P3 s = subP(p, a);
    const double u = dotP(s, h) / det;
    const P3 qv = crossP(s, e1);
    const double v = dotP(d, qv) / det;
    const double t = dotP(e2, qv) / det;
    // The bounds are inclusive, so a segment ending on the triangle or crossing its edge counts as
    // a hit.
    return u >= 0 && v >= 0 && u + v <= 1 && t >= 0 && t <= 1;
}

// Two triangles cross when an edge of either one hits the other.
bool referenceCross(const std::array<P3, 3> &A, const std::array<P3, 3> &B)
{
    for (int e = 0; e < 3; ++e) {
        if (segmentHitsTriangle(A[e], A[(e + 1) % 3], B[0], B[1], B[2]))
            return true;
        if (segmentHitsTriangle(B[e], B[(e + 1) % 3], A[0], A[1], A[2]))
            return true;
    }
    return false;
}

double planeDistance(const P3 &p, const std::array<P3, 3> &T)
{
    const P3 n = crossP(subP(T[1], T[0]), subP(T[2], T[0]));
    // The cross product is divided by its length, so the result is a signed distance in length
    // units.
    return dotP(n, subP(p, T[0])) / std::sqrt(dotP(n, n));
}

// The points found by intersectTrianglePair are appended to points.
bool pairTest(const std::array<P3, 3> &A, const std::array<P3, 3> &B, ZQ::List<CVertex<float, 3>> &points)
{
    return intersectTrianglePair(vertex(A[0]), vertex(A[1]), vertex(A[2]), triangleNormal(A[0], A[1], A[2]),
                                 vertex(B[0]), vertex(B[1]), vertex(B[2]), triangleNormal(B[0], B[1], B[2]), points);
}

}  // namespace

TEST(TrianglePair, AgreesWithAnIndependentTestOnRandomPairs)
{
    std::mt19937 random(20261214);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int compared = 0, crossing = 0;
    for (int n = 0; n < 10000; ++n) {
        std::array<P3, 3> A, B;
        for (auto &p : A)
            p = {unit(random), unit(random), unit(random)};
        for (auto &p : B)
            p = {unit(random), unit(random), unit(random)};
        bool nearPlane = false;
        // A vertex within 1e-4 of the other plane makes both answers uncertain, so such pairs are
        // skipped.
        for (int i = 0; i < 3; ++i)
            nearPlane = nearPlane || std::fabs(planeDistance(A[i], B)) < 1e-4 || std::fabs(planeDistance(B[i], A)) < 1e-4;
        if (nearPlane)
            continue;
        ++compared;
        ZQ::List<CVertex<float, 3>> points;
        const bool expected = referenceCross(A, B);
        ASSERT_EQ(pairTest(A, B, points), expected) << n;
        if (!expected)
            continue;
        ++crossing;
        // A crossing pair gives four points, each lying on both planes within 1e-4.
        ASSERT_EQ(points.count, 4) << n;
        for (int i = 0; i < points.count; ++i) {
            const P3 p = {points[i][0], points[i][1], points[i][2]};
            EXPECT_LT(std::fabs(planeDistance(p, A)), 1e-4) << n;
            EXPECT_LT(std::fabs(planeDistance(p, B)), 1e-4) << n;
        }
    }
    // These bounds keep the comparison from passing on too few pairs or too few crossings.
    EXPECT_GT(compared, 9000);
    EXPECT_GT(crossing, 500);
}

TEST(TrianglePair, CaseTable)
{
    struct Case {
        const char *name;
        std::array<P3, 3> A, B;
        bool expected;
        int points;
    };
    const std::array<P3, 3> flat = {P3{0, 0, 0}, P3{2, 0, 0}, P3{0, 2, 0}};
    // The table shows that points are counted even when the answer is false: separated segments of
    // crossing planes still give four. A corner touching the plane gives two, and coplanar pairs
    // give none.
    const Case cases[] = {
        {"boxes apart", flat, {P3{5, 0, -1}, P3{6, 0, 1}, P3{5, 1, 1}}, false, 0},
        {"wholly above", flat, {P3{0, 0, 1}, P3{1, 0, 2}, P3{0, 1, 1.5}}, false, 0},
        {"crossing", flat, {P3{0.5, 0.5, -1}, P3{0.5, 0.5, 1}, P3{1.0, -0.5, 0.2}}, true, 4},
        {"crossing segments apart", flat, {P3{0.5, 1.7, -1}, P3{0.5, 1.9, 1}, P3{0.5, 3, 0.5}}, false, 4},
        // B touches A's plane with one corner: that corner is its interval; A crosses B's plane.
        {"corner in the plane", flat, {P3{0.5, 0.5, 0}, P3{1, 0.5, 1}, P3{0.5, 1, 1}}, true, 2},
        {"corner in the plane outside", flat, {P3{1.5, 1.5, 0}, P3{1.8, 1.5, 1}, P3{1.5, 1.8, 1}}, false, 0},
        {"coplanar overlapping", flat, {P3{0.5, 0.5, 0}, P3{3, 0.5, 0}, P3{0.5, 3, 0}}, true, 0},
        {"coplanar inside", flat, {P3{0.2, 0.2, 0}, P3{0.5, 0.2, 0}, P3{0.2, 0.5, 0}}, true, 0},
        {"coplanar apart, boxes overlap", flat, {P3{1.5, 1.5, 0}, P3{2, 1.5, 0}, P3{1.5, 2, 0}}, false, 0},
        {"coplanar touching at a corner", flat, {P3{2, 0, 0}, P3{3, 0, 0}, P3{3, 1, 0}}, true, 0},
    };
    for (const Case &c : cases) {
        ZQ::List<CVertex<float, 3>> points;
        EXPECT_EQ(pairTest(c.A, c.B, points), c.expected) << c.name;
        EXPECT_EQ(points.count, c.points) << c.name;
    }
}
