/*
 * Checks the triangle, quad and polygon records of a mesh against hand-computed geometry. A
 * triangle built from three hash vertices keeps the corner pointers, takes its normal from the
 * corner order and stores its area, with filteredNormal left zero. A quad's normal is the
 * normalised sum of the unit normals of its two triangles. Default records, including the slots
 * made by List::reserve, hold null corners and zero vectors. CPolygonDef copies its corner list
 * and reads corners cyclically.
 */
#include "containers/facet_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "containers/hash_vertex.h"

namespace {

typedef Mesh::CBaseHashVertex<3> V;
typedef Mesh::CTriData<V> Tri;
typedef Mesh::CQuadData<V> Quad;

V at(float x, float y, float z)
{
    return V(CVertex<float, 3>(x, y, z));
}

void expectVector(const CVertex<float, 3>& v, float x, float y, float z)
{
    EXPECT_NEAR(v[0], x, 1e-6);
    EXPECT_NEAR(v[1], y, 1e-6);
    EXPECT_NEAR(v[2], z, 1e-6);
}

TEST(FacetRecords, TriangleNormalAndArea)
{
    struct Case {
        std::vector<float> a, b, c;
        std::vector<float> normal;
        double area;
    };
    // Normals follow the right-hand rule over a, b, c, and the area is half the length of the
    // cross product: (2,0,0) x (0,2,0) = (0,0,4), area 2. In the plane x = 1, (0,3,0) x (0,0,4) =
    // (12,0,0), area 6. Swapping b and c flips the normal, and degenerate triangles get a zero
    // normal and zero area.
    const std::vector<Case> cases = {
        {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 1}, 2.0},
        {{0, 0, 0}, {0, 2, 0}, {2, 0, 0}, {0, 0, -1}, 2.0},           // reversed corners
        {{1, 1, 1}, {1, 4, 1}, {1, 1, 5}, {1, 0, 0}, 6.0},            // in the plane x = 1
        {{0, 0, 0}, {1, 1, 1}, {3, 3, 3}, {0, 0, 0}, 0.0},            // collinear
        {{2, 2, 2}, {2, 2, 2}, {2, 2, 2}, {0, 0, 0}, 0.0},            // one point
    };
    for (const Case& c : cases) {
        V a = at(c.a[0], c.a[1], c.a[2]), b = at(c.b[0], c.b[1], c.b[2]), d = at(c.c[0], c.c[1], c.c[2]);
        Tri t(&a, &b, &d);
        EXPECT_EQ(t.corner0, &a);
        EXPECT_EQ(t.corner1, &b);
        EXPECT_EQ(t.corner2, &d);
        expectVector(t.normal, c.normal[0], c.normal[1], c.normal[2]);
        // filteredNormal starts zero for every triangle, whatever its corners.
        expectVector(t.filteredNormal, 0, 0, 0);
        EXPECT_DOUBLE_EQ(t.area, c.area);
    }
}

TEST(FacetRecords, QuadNormal)
{
    V a = at(0, 0, 0), b = at(1, 0, 0), c = at(1, 1, 0), d = at(0, 1, 0);
    Quad planar(&a, &b, &c, &d);
    expectVector(planar.normal, 0, 0, 1);
    EXPECT_EQ(planar.corner3, &d);

    // Non-planar: the normalised sum of the unit normals of (a, b, c) and (c, d, a).
    V e = at(0, 1, 1);
    Quad bent(&a, &b, &c, &e);
    const double u[3] = {0, 0, 1};  // (a, b, c)
    const double k = 1 / std::sqrt(3.0);
    const double w[3] = {k, -k, k};  // (c, e, a): (e - c) x (a - c) = (1, -1, 1)
    double s[3], len = 0;
    for (int i = 0; i < 3; ++i) {
        s[i] = u[i] + w[i];
        len += s[i] * s[i];
    }
    // The sum (k, -k, 1 + k) is divided by its length to get the expected unit normal, and norm2
    // near 1 confirms that the stored normal is normalised.
    len = std::sqrt(len);
    expectVector(bent.normal, float(s[0] / len), float(s[1] / len), float(s[2] / len));
    EXPECT_NEAR(bent.normal.norm2(), 1.0f, 1e-6);
}

TEST(FacetRecords, DefaultsHoldNullCornersAndZeroVectors)
{
    ZQ::List<Tri> triangles;
    // The reserved slots are read before any append, so they must already hold default triangles:
    // null corners and zero normals that own their coordinates.
    triangles.reserve(4, true);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(triangles.items[i].corner0, nullptr);
        EXPECT_EQ(triangles.items[i].corner2, nullptr);
        expectVector(triangles.items[i].normal, 0, 0, 0);
        expectVector(triangles.items[i].filteredNormal, 0, 0, 0);
        EXPECT_TRUE(triangles.items[i].normal.ownsCoords);
    }
    V a = at(0, 0, 0), b = at(2, 0, 0), c = at(0, 2, 0);
    triangles.append(Tri(&a, &b, &c));
    triangles.append(Tri(&a, &c, &b));
    EXPECT_EQ(triangles[1].corner1, &c);
    expectVector(triangles[1].normal, 0, 0, -1);

    Quad q;
    EXPECT_EQ(q.corner0, nullptr);
    EXPECT_EQ(q.corner3, nullptr);
    expectVector(q.normal, 0, 0, 0);

    CPolygonDef p;
    EXPECT_EQ(p.corners.count, 0);
    EXPECT_EQ(p.corners.items, nullptr);
    expectVector(p.normal, 0, 0, 0);
    EXPECT_FALSE(p.modified);
    ZQ::List<CPolygonDef> polygons;
    p.corners.append(3);
    p.corners.append(5);
    // Appending copies p, so each list entry gets its own corners buffer holding the same two
    // entries.
    polygons.append(p);
    polygons.append(p);
    EXPECT_EQ(polygons[1].corners.count, 2);
    EXPECT_NE(polygons[1].corners.items, p.corners.items);
    EXPECT_EQ(p.polygon, -1);
}

TEST(FacetRecords, PolygonCornersAreTakenCyclically)
{
    CPolygonDef p;
    for (int v : {7, 8, 9})
        p.corners.append(v);
    // Pairs of position and expected corner for three corners. Positions wrap modulo 3, so 3 gives
    // 7 and 4 gives 8. Negative positions count back from the end: -1 gives 9, -3 gives 7 and -4
    // gives 9.
    const int expected[][2] = {{0, 7}, {2, 9}, {3, 7}, {4, 8}, {-1, 9}, {-3, 7}, {-4, 9}};
    for (const auto &e : expected) {
        EXPECT_EQ(p.corner(e[0]), e[1]) << e[0];
    }
}

}  // namespace
