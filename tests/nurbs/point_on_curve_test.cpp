/*
 * Tests points that sit on a curve at a parameter, and the 3D spatial hash that holds such
 * samples. One group checks construction, copying, curve evaluation and distance. Another group
 * fills a hash and queries it for the nearest sample, and a third checks the duplicate filter
 * built on `findWithinRadius`. The fixture sets the cell size first, then inserts copies, and
 * recomputes every cell box only after all inserts. It must do so in that order, because the
 * box-centre fallback of `findNearest` reads those boxes.
 */
#include "nurbs/point_on_curve.h"

#include <gtest/gtest.h>

#include <vector>

#include "nurbs/nurbs_surf.h"
#include "nurbs/c_vertex.h"
#include "nurbs/line_curve.h"

namespace {

typedef Mesh::C3DHash<CPointOnCurve_1, double> SampleHash;

// A sample placed directly (the curve evaluation is not involved).
CPointOnCurve_1* sampleAt(double x, double y, double z, double t = 0.5)
{
    // With a null curve nothing is evaluated, so the coordinates set below are the only source of
    // the position. The caller owns the returned object.
    CPointOnCurve_1* s = new CPointOnCurve_1(nullptr, t);
    s->position[0] = x;
    s->position[1] = y;
    s->position[2] = z;
    return s;
}

TEST(CPointOnCurve, ConstructionWithoutCurve)
{
    CPointOnCurve p;
    EXPECT_EQ(p.curve, nullptr);
    EXPECT_EQ(p.parameter, -1.0);
    // Without a curve, `updatePoint` leaves the position at zero.
    p.updatePoint();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(p.position[i], 0.0);
    EXPECT_TRUE(p.position.ownsCoords);

    CPointOnCurve_1 s(nullptr, 0.25);
    EXPECT_EQ(s.parameter, 0.25);
    EXPECT_EQ(s.position[0], 0.0);
    s.position[1] = 4.0;
    CPointOnCurve_1 copy(s);
    // The copy gets its own coordinate storage instead of sharing the source's.
    EXPECT_NE(copy.position.coords, s.position.coords);
    EXPECT_EQ(copy.position[1], 4.0);
    EXPECT_EQ(copy.parameter, 0.25);
    CPointOnCurve base(s);
    EXPECT_EQ(base.position[1], 4.0);
    CTopoVertex topo(s);
    EXPECT_EQ(topo.position[1], 4.0);
}

TEST(CPointOnCurve, EvaluatesItsCurve)
{
    NurbsSurf* line = makeLineCurve(Vector(1.0, 0.0, 0.0), Vector(5.0, 2.0, -4.0));
    CPointOnCurve_1 s(line, 0.25);
    // The line runs from (1,0,0) to (5,2,-4). At t = 0.25 that gives 1 + 0.25·4 = 2, 0.25·2 = 0.5
    // and 0.25·(-4) = -1.
    EXPECT_EQ(s.position[0], 2.0);
    EXPECT_EQ(s.position[1], 0.5);
    EXPECT_EQ(s.position[2], -1.0);
    CPointOnCurve p(line, 1.0);
    EXPECT_EQ(p.position[0], 5.0);
    // A new parameter is taken up by updatePoint.
    p.parameter = 0.5;
    p.updatePoint();
    // At t = 0.5: 1 + 0.5·4 = 3 and 0.5·2 = 1.
    EXPECT_EQ(p.position[0], 3.0);
    EXPECT_EQ(p.position[1], 1.0);
    delete line;
}

TEST(CPointOnCurve, Distance)
{
    CPointOnCurve_1 a(nullptr, 0), b(nullptr, 1);
    b.position[0] = 3;
    b.position[1] = 4;
    // This is a 3-4-5 triangle. Because b is measured against itself, the second check also pins
    // distance zero.
    EXPECT_DOUBLE_EQ(pointOnCurveDistance(a, b), 5.0);
    EXPECT_DOUBLE_EQ(pointOnCurveDistance(b, b), 0.0);
}

// The sample hash of the curve filtering: cell size 10, samples copied, boxes recomputed.
struct SampleHashFixture : testing::Test {
    SampleHash hash;
    std::vector<CPointOnCurve_1*> stored;

    void fill(const std::vector<std::vector<double>>& points)
    {
        hash.setCellSize(10.0);
        for (const auto& p : points) {
            // The parameter is the insertion index, so `stored[i]->parameter == i`. The hash keeps
            // its own copy, which is why `s` can be deleted right after.
            CPointOnCurve_1* s = sampleAt(p[0], p[1], p[2], double(stored.size()));
            stored.push_back(hash.insert(s, false, false));
            delete s;
        }
        // Boxes are recomputed only after every insert, so each box covers all samples of its
        // cell.
        for (int c = 0; c < hash.m_cells.count; ++c)
            hash.m_cells[c]->updateBox();
    }
    CPointOnCurve_1 query(double x, double y, double z)
    {
        CPointOnCurve_1 q(nullptr, -1);
        q.position[0] = x;
        q.position[1] = y;
        q.position[2] = z;
        return q;
    }
};

TEST_F(SampleHashFixture, NearestWithinOneCell)
{
    fill({{0, 0, 0}, {3, 0, 0}});
    CPointOnCurve_1 q = query(1, 0, 0);
    // `m_hits` and `m_distances` list every candidate in insertion order. From x = 1 the distances
    // are 1 and 2.
    EXPECT_EQ(hash.findNearest(q.position, false, false), stored[0]);
    ASSERT_EQ(hash.m_hits.count, 2);
    EXPECT_EQ(hash.m_hits[0], stored[0]);
    EXPECT_EQ(hash.m_hits[1], stored[1]);
    EXPECT_EQ(hash.m_distances[0], 1.0);
    EXPECT_EQ(hash.m_distances[1], 2.0);
    EXPECT_EQ(stored[1]->parameter, 1.0);  // the copy carries the parameter
}

TEST_F(SampleHashFixture, EdgeCases)
{
    fill({{0, 0, 0}, {3, 0, 0}, {100, 0, 0}, {131, 0, 0}, {139, 0, 0}});
    // At a stored sample: itself, or with excludeExact the nearest other one.
    CPointOnCurve_1 at = query(3, 0, 0);
    EXPECT_EQ(hash.findNearest(at.position, false, false), stored[1]);
    // The third argument skips the sample at distance zero, so from x = 3 the next nearest is the
    // one at 0.
    EXPECT_EQ(hash.findNearest(at.position, false, true), stored[0]);
    EXPECT_EQ(hash.findNearest(at.position, true, true), stored[0]);
    // Farther than one cell size from every sample: the fallback by box centres; the cell
    // (13, 0, 0) holds 131 and 139 (centre 135), nearer than 100.
    CPointOnCurve_1 far = query(118, 0, 0);
    // From 118, sample 131 is 13 away and 100 is 18, both beyond cell size 10. The centre of cell
    // 13 is 135, which is 17 away and nearer than 100. Within that cell, 131 wins over 139.
    EXPECT_EQ(hash.findNearest(far.position, false, false), stored[3]);
    EXPECT_EQ(hash.findNearest(far.position, true, false), stored[2]);  // preceding cell (10, 0, 0)
    // Two samples at equal distance: the one found first.
    CPointOnCurve_1 mid = query(1.5, 0, 0);
    // 1.5 is 1.5 from both 0 and 3, and the earlier insertion wins the tie.
    EXPECT_EQ(hash.findNearest(mid.position, false, false), stored[0]);
}

TEST_F(SampleHashFixture, OnlyTheExactSample)
{
    fill({{5, 5, 5}});
    CPointOnCurve_1 at = query(5, 5, 5);
    // With the only sample excluded as exact, no candidate remains.
    EXPECT_EQ(hash.findNearest(at.position, false, true), nullptr);
    EXPECT_EQ(hash.findNearest(at.position, false, false), stored[0]);
    CPointOnCurve_1 again = query(5, 5, 5);
    // An insert at an occupied position returns the existing copy and adds nothing.
    EXPECT_EQ(hash.insert(&again, false, false), stored[0]);
    EXPECT_EQ(hash.elementCount(), 1);
}

TEST(CVertexHash, DropsPointsCloserThanTheFilterDistance)
{
    // The duplicate filter of the convex outline: cell size 1e-6, search first, insert on a miss.
    Mesh::C3DHash<cVertex, float> hash;
    hash.setCellSize(1e-6);
    EXPECT_DOUBLE_EQ(hash.m_invCellSize, 1e6);
    // Taken in order, 0.2500004 lies 4e-7 from the first point and is dropped. 0.5000021 lies
    // 2.1e-6 away and is kept. The exact repeat is dropped and (-3,7) is kept, which makes 3.
    const float pts[][2] = {{0.5f, 0.25f}, {0.5f, 0.2500004f}, {0.5000021f, 0.25f}, {0.5f, 0.25f}, {-3, 7}};
    int kept = 0;
    for (const auto& p : pts) {
        cVertex v(p[0], p[1], 0.0f);
        if (hash.findWithinRadius(v, 1e-6f, true).count == 0) {
            cVertex* stored = hash.insert(&v, true, false);
            EXPECT_NE(stored, &v);
            ++kept;
        }
    }
    EXPECT_EQ(kept, 3);
    EXPECT_EQ(hash.elementCount(), 3);
    cVertex copy(CVertex<float, 3>(1, 2, 3));
    EXPECT_TRUE(copy.ownsCoords);
}

}  // namespace

TEST(CPointOnCurve, DistanceTestLineAndOrder)
{
    const CVertex<double, 3> a(0.0, 0.0, 0.0), b(3.0, 4.0, 0.0);
    // The comparison is strict: a 3-4-5 distance of exactly 5 fails.
    EXPECT_FALSE(isWithinDistance(a, b, 5.0));  // exactly tol apart: not within
    EXPECT_TRUE(isWithinDistance(a, b, 5.0 + 1e-12));

    NurbsSurf *line = makeLineCurveBetween(CVertex<double, 3>(1.0, 2.0, 3.0), CVertex<double, 3>(3.0, 6.0, -1.0));
    // The midpoint of (1,2,3) and (3,6,-1) is (2,4,1), and the degree is 1.
    const Vector mid = line->pointAt(0.5, 0.0);
    EXPECT_DOUBLE_EQ(mid[0], 2.0);
    EXPECT_DOUBLE_EQ(mid[1], 4.0);
    EXPECT_DOUBLE_EQ(mid[2], 1.0);
    EXPECT_DOUBLE_EQ(line->pointAt(1.0, 0.0)[2], -1.0);
    EXPECT_EQ(line->uKnots->p, 1);

    NurbsSurf *other = makeLineCurveBetween(a, b);
    const CPointOnCurve p(line, 0.2), q(line, 0.7), r(other, 0.1);
    // Only parameters are compared, and only when both points share a curve. Equal parameters give
    // false.
    EXPECT_TRUE(lessOnSameCurve(p, q));
    EXPECT_FALSE(lessOnSameCurve(q, p));
    EXPECT_FALSE(lessOnSameCurve(p, p));
    EXPECT_FALSE(lessOnSameCurve(r, p));  // different curves: false both ways
    EXPECT_FALSE(lessOnSameCurve(p, r));
    delete other;
    delete line;
}
