// Curves through point lists and the corners and offsets of control polygons.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mesh/control_polygon_corners.h"
#include "mesh/flat_mesh.h"
#include "mesh/point_list_curves.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "support/curve_fixtures.h"
#include "support/mesh_fixtures.h"

namespace {

// The caller owns the returned curve: curveCorners deletes it, and every test that calls this
// directly deletes it itself.
NurbsSurf *polygon(const std::vector<Vector> &points, bool closed)
{
    return curvefixture::polygonCurve(points, closed);
}

// Copies the corner indices into a std::vector so that EXPECT_EQ can compare and print them, then
// deletes the curve, so each table case frees its curve here; a null curve is passed straight
// through, and deleting it does nothing.
std::vector<int> curveCorners(NurbsSurf *c, double angle, int maxCount)
{
    ZQ::List<int> corners;
    findControlPolygonCorners(c, angle, corners, maxCount);
    std::vector<int> v;
    for (int i = 0; i < corners.count; ++i)
        v.push_back(corners[i]);
    delete c;
    return v;
}

}  // namespace

TEST(PointListCurves, AdaptersInterpolateTheirPoints)
{
    ZQ::List<CVertex<float, 3>> vertices;
    ZQ::List<Vector> vectors;
    // Seven points along a rising helical arc, stored once as float vertices and once as double
    // vectors so that both adapters get the same data.
    for (int i = 0; i < 7; ++i) {
        const double a = 0.4 * i;
        CVertex<float, 3> v;
        v[0] = float(std::cos(a)), v[1] = float(std::sin(a)), v[2] = float(0.1 * i);
        vertices.append(v);
        vectors.append(Vector(std::cos(a), std::sin(a), 0.1 * i));
    }
    // Both adapters are asked for degree 3 on an open curve; each result is deleted at the end of
    // its pass.
    for (NurbsSurf *c : {interpolateVertexList(vertices, 3, false), interpolateVectorList(vectors, 3, false)}) {
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->uKnots->p, 3);
        // Every point lies on the curve: the nearest of 2000 samples is within 1e-3.
        for (int i = 0; i < vectors.count; ++i) {
            double best = 1e9;
            // Sampling k / 2000 covers only the parameters 0 to 1, so the check relies on both
            // curves running over that range.
            for (int k = 0; k <= 2000; ++k)
                best = std::min(best, norm(vectorDifference(c->pointAt(k / 2000.0, 0.0), vectors[i])));
            EXPECT_LT(best, 1e-3) << i;
        }
        delete c;
    }
    ZQ::List<Vector> two;
    two.append(Vector(0, 0, 0));
    two.append(Vector(1, 0, 0));
    // With two points the degree falls from the requested 3 to 1, one less than the number of
    // points.
    NurbsSurf *line = interpolateVectorList(two, 3, false);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->uKnots->p, 1);
    delete line;
    // A degree below 1 is raised to 1 rather than refused.
    NurbsSurf *low = interpolateVectorList(vectors, -2, false);
    ASSERT_NE(low, nullptr);
    EXPECT_EQ(low->uKnots->p, 1);
    delete low;
    ZQ::List<Vector> one;
    one.append(Vector(0, 0, 0));
    // A single point makes no curve, so the adapter answers null.
    EXPECT_EQ(interpolateVectorList(one, 3, false), nullptr);
}

TEST(PointListCurves, CurveAtParametersAndBreakpointFacets)
{
    // An L-shaped path: along x, then up along y.
    NurbsSurf *bent = polygon({Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0)}, false);
    ZQ::List<double> params;
    for (int i = 0; i <= 4; ++i)
        params.append(i / 4.0);
    // Interpolates points of bent taken at the five parameters 0, 0.25, 0.5, 0.75 and 1; the
    // result must start at the path's first point and end at its last.
    NurbsSurf *c = interpolateCurveAtParameters(bent, params, 3);
    ASSERT_NE(c, nullptr);
    EXPECT_LT(norm(vectorDifference(c->pointAt(c->startU(), 0.0), Vector(0, 0, 0))), 1e-9);
    EXPECT_LT(norm(vectorDifference(c->pointAt(c->endU(), 0.0), Vector(1, 1, 0))), 1e-9);
    delete c;
    EXPECT_EQ(interpolateCurveAtParameters(bent, ZQ::List<double>(), 3), nullptr);

    ZQ::List<double> facets;
    // The facet parameters begin at 0 and end at 1.
    ASSERT_TRUE(breakpointCubicFacets(bent, 0.01, facets));  // three breakpoints: a quadratic
    EXPECT_GE(facets.count, 3);
    EXPECT_DOUBLE_EQ(facets[0], 0.0);
    EXPECT_DOUBLE_EQ(facets.last(), 1.0);
    NurbsSurf *straight = polygon({Vector(0, 0, 0), Vector(3, 0, 0)}, false);
    ASSERT_TRUE(breakpointCubicFacets(straight, 0.01, facets));
    EXPECT_GE(facets.count, 2);
    // A null curve fails and also empties the list that the previous call filled, so stale
    // parameters are never left behind as a result.
    EXPECT_FALSE(breakpointCubicFacets(nullptr, 0.01, facets));
    EXPECT_EQ(facets.count, 0);
    delete straight;
    delete bent;
}

TEST(ControlPolygonCorners, CornerTable)
{
    const Vector a(0, 0, 0), b(2, 0, 0), c(2, 1, 0), d(0, 1, 0);
    struct Case {
        const char *name;
        NurbsSurf *curve;
        double angle;
        int maxCount;
        std::vector<int> expected;
    };
    // Stepping back by cos 60 and up by sin 120 from (1, 0, 0) puts the third point at (0.5,
    // 0.866, 0).
    const double r = std::cos(M_PI / 3.0);  // legs (1, 0) and (-0.5, 0.866): a 120 degree turn
    // Read together, the cases show that a 90 degree turn is a corner at a threshold of 75 but not
    // at 95, and turns of 120 and 180 degrees are not. Of a doubled vertex on a corner, the second
    // copy is reported, while a doubled vertex mid-side is no corner. maxCount keeps the first
    // corners found, and the ends of the open curves are not reported.
    const Case cases[] = {
        {"rectangle", polygon({a, b, c, d}, true), 75, 100, {0, 1, 2, 3}},
        {"doubled vertex mid side", polygon({a, Vector(1, 0, 0), Vector(1, 0, 0), b, c, d}, true), 75, 100, {0, 3, 4, 5}},
        {"doubled corner", polygon({a, b, b, c, d}, true), 75, 100, {0, 2, 3, 4}},
        {"120 degree turn", polygon({a, Vector(1, 0, 0), Vector(1 - r, std::sin(2 * M_PI / 3.0), 0)}, false), 75, 100, {}},
        {"reversal", polygon({a, b, Vector(1, 0, 0), Vector(1, 1, 0)}, false), 75, 100, {2}},
        {"angle above 90", polygon({a, b, c, d}, true), 95, 100, {}},
        {"at most two", polygon({a, b, c, d}, true), 75, 2, {0, 1}},
        {"open with corners at 2 and 5",
         polygon({Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 0, 0), Vector(2, 1, 0), Vector(2, 2, 0), Vector(2, 3, 0),
                  Vector(3, 3, 0), Vector(4, 3, 0)},
                 false),
         75, 100, {2, 5}},
    };
    for (const Case &k : cases)
        EXPECT_EQ(curveCorners(k.curve, k.angle, k.maxCount), k.expected) << k.name;
    EXPECT_EQ(curveCorners(nullptr, 75, 4), std::vector<int>());

    ZQ::List<int> corners;
    NurbsSurf *square = polygon({a, b, b, c, d}, true);
    // The doubled corner from the table still leaves four corners, so the square passes.
    EXPECT_TRUE(hasFourControlPolygonCorners(square, 75, corners));
    delete square;
    EXPECT_FALSE(hasFourControlPolygonCorners(nullptr, 75, corners));
}

TEST(ControlPolygonCorners, OffsetMovesEveryEdgeOutward)
{
    // A closed cyclic degree-1 square, counter-clockwise.
    const knots k(3, 1, 0.0, 1.0, knots::CyclicEnd, knots::Uniform);
    // The cyclic degree-1 knot vector yields four control points, which the assertion below
    // checks.
    NurbsSurf square(&k, nullptr);
    square.parametricKind = 0;
    const Vector corner[4] = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0), Vector(0, 1, 0)};
    for (int i = 0; i < 4; ++i)
        square.setControlPoint(i, 0, corner[i]);
    ASSERT_EQ(square.nuCtrlPts(), 4);
    // An empty point set leaves nothing to enclose, so only the distance 0.5 moves the polygon.
    CMessPunktArray none;
    CMessPunktSubset subset(none);
    // Seen against the normal +z the square runs counter-clockwise, so outward is away from its
    // centre: each edge moves out by 0.5 and each corner by 0.5 in both x and y, e.g. (1, 0) to
    // (1.5, -0.5).
    EXPECT_TRUE(offsetPolygonToEnclosePoints(&square, subset, Vector(0, 0, 1), 0.5));
    const Vector moved[4] = {Vector(-0.5, -0.5, 0), Vector(1.5, -0.5, 0), Vector(1.5, 1.5, 0), Vector(-0.5, 1.5, 0)};
    for (int i = 0; i < 4; ++i)
        EXPECT_LT(norm(vectorDifference(square.cartesianControlPointValue(i, 0), moved[i])), 1e-12) << i;
}

TEST(ControlPolygonCorners, BoundaryLoops)
{
    EXPECT_EQ(boundaryLoopLength(ZQ::List<Mesh::CBaseMesh::CPolygonEdge *>()), 0.0);
    CFlatMesh mesh;
    meshfixture::addPoint(mesh, 0, 0, 0);
    meshfixture::addPoint(mesh, 3, 0, 0);
    meshfixture::addPoint(mesh, 0, 4, 0);
    meshfixture::addFace(mesh, {0, 1, 2});
    // A single triangle gives false here, yet the call leaves the mesh's polygon edge records
    // built, and the loop below uses them.
    EXPECT_FALSE(longestBoundaryLoopTurns(&mesh));
    EXPECT_GT(mesh.polygonEdges.count, 0);
    ZQ::List<Mesh::CBaseMesh::CPolygonEdge *> loop;
    // Every side of the lone triangle lies on the boundary, so all its edge records form the loop,
    // of length 3 + 4 + 5 = 12.
    for (int i = 0; i < mesh.polygonEdges.count; ++i)
        loop.append(&mesh.polygonEdges.items[i]);
    EXPECT_NEAR(boundaryLoopLength(loop), 12.0, 1e-6);
}
