/*
 * Checks the triangle-pair tests of mesh/triangle_intersection.h against a double-precision
 * reference built from the helpers here. intersectTriangles also reports a coplanar flag and the
 * ends of the shared segment, while trianglesIntersect and trianglesIntersectNoDiv give only the
 * yes or no answer. Random pairs whose vertices lie near the other plane are skipped, because the
 * reference only decides strict sign cases. Fixed cases cover touching, near-plane vertices,
 * parallel and coplanar pairs, and triangles without area; computeIntervalsWithLine is checked on
 * its own.
 */
#include "mesh/triangle_intersection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

namespace {

typedef std::array<float, 3> P3f;
typedef std::array<P3f, 3> Triangle;
typedef std::array<double, 3> P3d;

P3d toDouble(const P3f &p) { return {p[0], p[1], p[2]}; }
P3d sub(const P3d &a, const P3d &b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
P3d add(const P3d &a, const P3d &b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
P3d scale(const P3d &a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
double dot(const P3d &a, const P3d &b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
P3d cross(const P3d &a, const P3d &b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double length(const P3d &a) { return std::sqrt(dot(a, a)); }

// The normal follows the winding t0, t1, t2. The callers only compare signs against this same
// normal, so their inside tests work for either winding.
P3d unitNormal(const Triangle &t)
{
    const P3d n = cross(sub(toDouble(t[1]), toDouble(t[0])), sub(toDouble(t[2]), toDouble(t[0])));
    return scale(n, 1.0 / length(n));
}

// Distance from p to the segment a b.
double segmentDistance(const P3d &p, const P3d &a, const P3d &b)
{
    const P3d ab = sub(b, a);
    // t is p's projection onto the line a b, clamped to the segment. For a = (0,0,0), b = (2,0,0)
    // and p = (3,1,0), t = 6/4 = 1.5 is clamped to 1, giving the distance to b, sqrt(2).
    double t = dot(sub(p, a), ab) / dot(ab, ab);
    t = std::max(0.0, std::min(1.0, t));
    return length(sub(p, add(a, scale(ab, t))));
}

// Distance from p to the triangle, in double precision.
double triangleDistance(const P3d &p, const Triangle &t)
{
    const P3d n = unitNormal(t);
    const P3d v[3] = {toDouble(t[0]), toDouble(t[1]), toDouble(t[2])};
    // h is the signed distance from the plane, and foot is p projected into the plane.
    const double h = dot(sub(p, v[0]), n);
    const P3d foot = sub(p, scale(n, h));
    bool inside = true;
    // The foot is inside when it is on the non-negative side of every edge, measured against n.
    // Points on an edge count as inside.
    for (int i = 0; i < 3; ++i) {
        const P3d &a = v[i];
        const P3d &b = v[(i + 1) % 3];
        if (dot(cross(sub(b, a), sub(foot, a)), n) < 0.0)
            inside = false;
    }
    if (inside)
        return std::fabs(h);
    // Outside the triangle, the nearest point lies on one of the three edges. 1e300 is a start
    // value larger than any distance here.
    double d = 1e300;
    for (int i = 0; i < 3; ++i)
        d = std::min(d, segmentDistance(p, v[i], v[(i + 1) % 3]));
    return d;
}

// Whether the segment a b crosses the triangle (its ends strictly on both sides of the plane).
bool segmentCrossesTriangle(const P3d &a, const P3d &b, const Triangle &t)
{
    const P3d n = unitNormal(t);
    const P3d v0 = toDouble(t[0]);
    const double da = dot(sub(a, v0), n);
    const double db = dot(sub(b, v0), n);
    // An end lying in the plane makes the product zero, so touching is not counted as crossing.
    if (da * db >= 0.0)
        return false;
    // x is where the segment meets the plane. For da = 1 and db = -3 the fraction is 1/4 of the
    // way from a to b.
    const P3d x = add(a, scale(sub(b, a), da / (da - db)));
    for (int i = 0; i < 3; ++i) {
        const P3d p = toDouble(t[i]);
        const P3d q = toDouble(t[(i + 1) % 3]);
        if (dot(cross(sub(q, p), sub(x, p)), n) < 0.0)
            return false;
    }
    return true;
}

// Two triangles that are not coplanar meet exactly when an edge of one crosses the other.
bool meetInDouble(const Triangle &a, const Triangle &b)
{
    // The answer is valid only for pairs that are not coplanar. compareOnRandomPairs drops pairs
    // with a vertex near either plane before using it.
    for (int i = 0; i < 3; ++i) {
        if (segmentCrossesTriangle(toDouble(a[i]), toDouble(a[(i + 1) % 3]), b) ||
            segmentCrossesTriangle(toDouble(b[i]), toDouble(b[(i + 1) % 3]), a))
            return true;
    }
    return false;
}

// The smallest distance of a vertex of one triangle from the other's plane.
double nearestVertexToPlane(const Triangle &a, const Triangle &b)
{
    double d = 1e300;
    // The first pass measures a's vertices against b's plane, and the second pass swaps the two
    // roles.
    for (int pass = 0; pass < 2; ++pass) {
        const Triangle &t = pass == 0 ? a : b;
        const Triangle &o = pass == 0 ? b : a;
        const P3d n = unitNormal(o);
        for (int i = 0; i < 3; ++i)
            d = std::min(d, std::fabs(dot(sub(toDouble(t[i]), toDouble(o[0])), n)));
    }
    return d;
}

// coplanar, p and q are outputs. The tests preset them so they can tell when the function left
// them unwritten.
int test(const Triangle &a, const Triangle &b, int &coplanar, P3f &p, P3f &q)
{
    return intersectTriangles(a[0].data(), a[1].data(), a[2].data(), b[0].data(), b[1].data(), b[2].data(), &coplanar,
                              p.data(), q.data());
}

int withDivisions(const Triangle &a, const Triangle &b)
{
    return trianglesIntersect(a[0].data(), a[1].data(), a[2].data(), b[0].data(), b[1].data(), b[2].data());
}

int withoutDivisions(const Triangle &a, const Triangle &b)
{
    return trianglesIntersectNoDiv(a[0].data(), a[1].data(), a[2].data(), b[0].data(), b[1].data(), b[2].data());
}

}  // namespace

namespace {

// Random pairs with coordinates in [-size, size] against the double-precision test: the answer of
// the three forms (of two without the division-free one), and the segment ends on both triangles.
// Pairs with a vertex nearer than 1e-4 size to the other plane are left out. The counts of pairs
// compared and of meeting pairs.
void compareOnRandomPairs(unsigned seed, int pairs, float size, bool divisionFree, int &compared, int &meeting)
{
    // A fixed seed makes every run draw the same pairs, so a failing pair number can be
    // reproduced.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
    compared = 0;
    meeting = 0;
    for (int pair = 0; pair < pairs; ++pair) {
        Triangle a, b;
        for (Triangle *t : {&a, &b})
            for (P3f &v : *t)
                for (float &c : v)
                    c = coordinate(random) * size;
        // The reference decides by strict signs, so near-plane pairs could go either way in float
        // and are not compared.
        if (nearestVertexToPlane(a, b) < 1e-4 * size)
            continue;
        ++compared;
        int coplanar = -1;
        // The value 7 lies inside no triangle drawn here, so stale segment ends would fail the
        // distance check below.
        P3f p = {7, 7, 7}, q = {7, 7, 7};
        const int found = test(a, b, coplanar, p, q);
        const bool expected = meetInDouble(a, b);
        // The answer must be exactly 1 or 0, not just nonzero.
        ASSERT_EQ(found, expected ? 1 : 0) << "pair " << pair;
        ASSERT_EQ(withDivisions(a, b), found) << "pair " << pair;
        if (divisionFree) {
            ASSERT_EQ(withoutDivisions(a, b), found) << "pair " << pair;
        }
        if (!found)
            continue;
        ++meeting;
        // Pairs that survive the skip are never coplanar, so the flag must be written as 0.
        ASSERT_EQ(coplanar, 0);
        for (const P3f *end : {&p, &q}) {
            // Each segment end must lie on both triangles, so the larger of its two distances is
            // bounded, with the tolerance scaled by size.
            const double d = std::max(triangleDistance(toDouble(*end), a), triangleDistance(toDouble(*end), b));
            ASSERT_LT(d, 1e-5 * size) << "pair " << pair;
        }
    }
}

}  // namespace

TEST(TriangleIntersection, AgreesWithADoublePrecisionTestOnRandomPairs)
{
    int compared = 0, meeting = 0;
    compareOnRandomPairs(20240611u, 100000, 1.0f, true, compared, meeting);
    // These lower bounds keep the test meaningful: the skip must not drop most pairs, and enough
    // pairs must actually meet.
    EXPECT_GT(compared, 90000);
    EXPECT_GT(meeting, 5000);
}

TEST(TriangleIntersection, SmallTrianglesAgreeWithTheDoublePrecisionTest)
{
    for (float size : {0.05f, 0.01f, 0.001f}) {
        SCOPED_TRACE(size);
        int compared = 0, meeting = 0;
        // The division-free form scales its intervals by the product of four plane distances,
        // which grows with the size to the twelfth power and leaves single precision below sizes
        // of about 0.002; it is compared down to 0.01.
        compareOnRandomPairs(20261214u, 20000, size, size >= 0.01f, compared, meeting);
        EXPECT_GT(compared, 18000);
        EXPECT_GT(meeting, 1000);
    }
}

TEST(TriangleIntersection, CrossingAndParallelTrianglesAtAnySize)
{
    for (float s : {1.0f, 0.1f, 0.03f, 0.01f, 0.001f}) {
        SCOPED_TRACE(s);
        // flat lies in the plane z = 0 and scales with s.
        const Triangle flat = {{{0, 0, 0}, {s, 0, 0}, {0, s, 0}}};
        // Upright in the plane y = s/4, crossing z = 0 from x = s/5 to x = 3s/5.
        const Triangle upright = {{{0.2f * s, 0.25f * s, -0.5f * s}, {0.2f * s, 0.25f * s, 0.5f * s},
                                   {0.6f * s, 0.25f * s, 0}}};
        int coplanar = -1;
        P3f p = {7, 7, 7}, q = {7, 7, 7};
        // The crossing segment should run from (s/5, s/4, 0) to (3s/5, s/4, 0).
        EXPECT_EQ(test(flat, upright, coplanar, p, q), 1);
        EXPECT_EQ(coplanar, 0);
        const P3f from = {0.2f * s, 0.25f * s, 0}, to = {0.6f * s, 0.25f * s, 0};
        // The order of p and q is not fixed, so each coordinate is compared by its min and max.
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(std::min(p[c], q[c]), std::min(from[c], to[c]), 1e-6 * s);
            EXPECT_NEAR(std::max(p[c], q[c]), std::max(from[c], to[c]), 1e-6 * s);
        }
        EXPECT_EQ(withDivisions(flat, upright), 1);
        EXPECT_EQ(withoutDivisions(flat, upright), 1);

        // The same triangle shifted along its normal by a tenth of its size, and by 0.1.
        for (float gap : {0.1f * s, 0.1f}) {
            // A gap of 0.1 does not scale with s; at s = 0.001 it is a hundred times the
            // triangle's size.
            const Triangle above = {{{0, 0, gap}, {s, 0, gap}, {0, s, gap}}};
            coplanar = -1;
            EXPECT_EQ(test(flat, above, coplanar, p, q), 0) << "gap " << gap;
            // When the planes are parallel and apart, the coplanar flag is left unwritten.
            EXPECT_EQ(coplanar, -1) << "gap " << gap;
            EXPECT_EQ(withDivisions(flat, above), 0) << "gap " << gap;
            EXPECT_EQ(withoutDivisions(flat, above), 0) << "gap " << gap;
        }
    }
}

TEST(TriangleIntersection, SpecialPositions)
{
    const Triangle flat = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};  // unit normal (0, 0, 1)
    const Triangle big = {{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}};
    const P3f untouched = {7, 7, 7};
    // The two near-plane cases bracket how close a vertex must be to the other plane to count as
    // lying in it.
    struct Case {
        const char *name;
        Triangle a, b;
        int result;
        int coplanar;  // -1: not written
        P3f from, to;  // the segment, in either order; untouched when not written
    } cases[] = {
        {"crossing", big, {{{1, 1, -1}, {1, 1, 1}, {2, 1, 0}}}, 1, 0, {1, 1, 0}, {2, 1, 0}},
        {"touching in one point", {{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}}, {{{2, 0, -1}, {2, 0, 1}, {3, 0, 0}}}, 1, 0,
         {2, 0, 0}, {2, 0, 0}},
        {"vertex 5e-7 above the plane", flat, {{{0.25f, 0.25f, 5e-7f}, {1, 0.25f, 1}, {0.25f, 1, 1}}}, 1, 0,
         {0.25f, 0.25f, 5e-7f}, {0.25f, 0.25f, 5e-7f}},
        {"vertex 2e-6 above the plane", flat, {{{0.25f, 0.25f, 2e-6f}, {1, 0.25f, 1}, {0.25f, 1, 1}}}, 0, -1,
         untouched, untouched},
        {"coplanar overlapping", big, {{{1, 1, 0}, {5, 1, 0}, {1, 5, 0}}}, 1, 1, untouched, untouched},
        {"coplanar, small inside big", {{{1, 1, 0}, {2, 1, 0}, {1, 2, 0}}}, big, 1, 1, untouched, untouched},
        {"coplanar, big around small", big, {{{1, 1, 0}, {2, 1, 0}, {1, 2, 0}}}, 1, 1, untouched, untouched},
        {"coplanar apart", flat, {{{3, 3, 0}, {4, 3, 0}, {3, 4, 0}}}, 0, 1, untouched, untouched},
        {"far apart", flat, {{{0, 0, 5}, {1, 0, 5}, {0, 1, 6}}}, 0, -1, untouched, untouched},
        {"crossing planes, apart on the line", flat, {{{3, 0.5f, -1}, {3, 0.5f, 1}, {4, 0.5f, 0}}}, 0, 0, untouched,
         untouched},
    };
    // from and to are compared exactly, so a touching point must come back bit for bit.
    for (const Case &c : cases) {
        int coplanar = -1;
        P3f p = untouched, q = untouched;
        EXPECT_EQ(test(c.a, c.b, coplanar, p, q), c.result) << c.name;
        EXPECT_EQ(coplanar, c.coplanar) << c.name;
        const bool inOrder = p == c.from && q == c.to;
        const bool reversed = p == c.to && q == c.from;
        EXPECT_TRUE(inOrder || reversed) << c.name << ": " << p[0] << " " << p[1] << " " << p[2] << " / " << q[0]
                                         << " " << q[1] << " " << q[2];
        // Every case, including the coplanar ones, must get the same answer from both yes-or-no
        // forms.
        EXPECT_EQ(withDivisions(c.a, c.b), c.result) << c.name;
        EXPECT_EQ(withoutDivisions(c.a, c.b), c.result) << c.name;
    }
}

// A triangle without area gives 0 and writes no output in every pairing, even when the collinear
// triangle pierces flat or the point triangle lies in it.
TEST(TriangleIntersection, TrianglesWithoutAreaAnswerZero)
{
    const Triangle flat = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
    const Triangle collinear = {{{0.2f, 0.2f, -1}, {0.2f, 0.2f, 0}, {0.2f, 0.2f, 1}}};  // pierces flat
    const Triangle point = {{{0.2f, 0.2f, 0}, {0.2f, 0.2f, 0}, {0.2f, 0.2f, 0}}};       // lies in flat
    const P3f untouched = {7, 7, 7};
    for (const Triangle *a : {&flat, &collinear, &point}) {
        for (const Triangle *b : {&flat, &collinear, &point}) {
            // flat against itself is a true coplanar meeting, so that pairing is left out.
            if (a == &flat && b == &flat)
                continue;
            int coplanar = -1;
            P3f p = untouched, q = untouched;
            EXPECT_EQ(test(*a, *b, coplanar, p, q), 0);
            EXPECT_EQ(coplanar, -1);
            EXPECT_EQ(p, untouched);
            EXPECT_EQ(q, untouched);
        }
    }
}

TEST(TriangleIntersection, IntervalsOfOneTriangle)
{
    // The triangle (0, 0, 2), (0, 0, -1), (3, 0, -1) against the plane z = 0 (distances 2, -1, -1),
    // projected on x: vertex 0 is alone on its side.
    const float A[3] = {0, 0, 2}, B[3] = {0, 0, -1}, C[3] = {3, 0, -1};
    // d0, d1 and d2 are the vertices' distances from z = 0, given in the same order as the
    // vertices.
    struct Case {
        const char *name;
        const float *v0, *v1, *v2;
        float d0, d1, d2;
        int coplanar;
        float lo, hi;
    } cases[] = {
        {"first alone", A, B, C, 2, -1, -1, 0, 0, 2},
        {"last alone", B, C, A, -1, -1, 2, 0, 0, 2},
        {"middle alone", B, A, C, -1, 2, -1, 0, 0, 2},
        {"all in the plane", A, B, C, 0, 0, 0, 1, 9, 9},
    };
    for (const Case &c : cases) {
        // The value 9 marks outputs that must stay unwritten in the coplanar case.
        float lo = 9, hi = 9;
        float p[3] = {9, 9, 9}, q[3] = {9, 9, 9};
        // The projections passed are the x coordinates. Edge A B meets z = 0 at x = 0, and edge A
        // C at two thirds of the way to C, x = 2, giving the interval [0, 2].
        EXPECT_EQ(computeIntervalsWithLine(c.v0, c.v1, c.v2, c.v0[0], c.v1[0], c.v2[0], c.d0, c.d1, c.d2, c.d0 * c.d1,
                                           c.d0 * c.d2, lo, hi, p, q),
                  c.coplanar)
            << c.name;
        EXPECT_EQ(std::min(lo, hi), c.lo) << c.name;
        EXPECT_EQ(std::max(lo, hi), c.hi) << c.name;
        // Each segment end lies in the plane, with p paired to lo and q paired to hi.
        if (!c.coplanar) {
            EXPECT_EQ(p[2], 0.0f) << c.name;
            EXPECT_EQ(q[2], 0.0f) << c.name;
            EXPECT_EQ(p[0], lo) << c.name;
            EXPECT_EQ(q[0], hi) << c.name;
        }
    }
}
