// Curves of network edges (pieces, poly-lines, bridges) and ribbon edges.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "containers/welded_vertex.h"
#include "grid_fixture.h"
#include "net/edge_curves.h"
#include "net/point_list.h"
#include "nurbs/single_constraint.h"
#include "patch_fixture.h"
#include "saddle_fixture.h"
#include "support/capture_output.h"

namespace {

// A cubic curve on [0, 1] along the x axis from 0 to 6 with its points' parameters as an
// edge's getCurve leaves them: the edge of seven points at x = 0, 1, ..., 6.
struct EdgeWithCurve {
    gridtest::TestGrid grid;
    COffset_PointList *list;
    EdgeWithCurve()
    {
        list = new COffset_PointList(&grid);
        grid.pointLists.append(list);
        for (int i = 0; i <= 6; ++i) {
            list->appendPoint(gridtest::gridPoint(static_cast<float>(i), 0.0f));
            list->parameters.append(i / 6.0);
        }
        // With these control points x(t) = 6t exactly, while y(t) = 3t(1 − t) peaks at 0.75 for t
        // = 0.5. The curve therefore leaves the points on the axis, and pieces are checked against
        // the curve, not against the points.
        list->geometry = nurbs_test::makeCurve({0, 0, 0, 0, 1, 1, 1, 1}, 3,
                                               {Vector(0, 0, 0), Vector(2, 1, 0), Vector(4, 1, 0), Vector(6, 0, 0)});
    }
};

// Degree-1 curve on [0, 1] whose point at t is (length·t, 0, 0); for example, straightCurve(8.0)
// at t = 0.25 gives (2, 0, 0).
NurbsSurf *straightCurve(double length)
{
    return nurbs_test::makeCurve({0, 0, 1, 1}, 1, {Vector(0, 0, 0), Vector(length, 0, 0)});
}

}  // namespace

// Point i gets parameter i/6, so the cases below expect point 2 at t = 1/3 and point 5 at t = 5/6
// on the curve.
TEST(EdgeCurves, PiecesOfTheCurve)
{
    EdgeWithCurve e;
    NurbsSurf *curve = static_cast<NurbsSurf *>(e.list->geometry);
    struct Case {
        int first, last;
        bool whole;
        double t0, t1;
    };
    // Indices outside 0..6, as in (-1, 9) and even (2, 9), give the whole curve from t = 0 to 1.
    // Only (2, 5) gives a true piece, from 2/6 to 5/6.
    const std::vector<Case> cases = {
        {0, 6, true, 0, 1}, {-1, 9, true, 0, 1}, {2, 9, true, 0, 1}, {2, 5, false, 2 / 6.0, 5 / 6.0},
    };
    for (const Case &c : cases) {
        std::unique_ptr<NurbsSurf> piece(e.list->getSubCurve(c.first, c.last, false, 3));
        ASSERT_NE(piece, nullptr) << c.first << " " << c.last;
        // The piece is a separate object that the test owns, even when it spans the whole curve.
        EXPECT_NE(piece.get(), curve);
        EXPECT_LT(patchtest::distance(piece->startPoint(), curve->pointAt(c.t0, 0)), 1e-9);
        EXPECT_LT(patchtest::distance(piece->endPoint(), curve->pointAt(c.t1, 0)), 1e-9);
        if (!c.whole) {
            // The piece follows the curve proportionally: its domain midpoint must land on the
            // curve at t = (2/6 + 5/6)/2 = 7/12.
            const double mid = 0.5 * (piece->startU() + piece->endU());
            EXPECT_LT(patchtest::distance(piece->pointAt(mid, 0), curve->pointAt(0.5 * (c.t0 + c.t1), 0)), 1e-6);
        }
    }
    // A damaged curve gives no piece.
    curve->status = 0;
    EXPECT_EQ(e.list->getSubCurve(0, 6, false, 3), nullptr);
}

TEST(EdgeCurves, PolylineBetweenTwoPoints)
{
    EdgeWithCurve e;
    for (int i = 0; i <= 6; ++i)
        e.list->points[i]->coords[1] = static_cast<float>(i * i);
    // The points now follow y = i², off the curve, which shows that the polyline uses the points
    // themselves. Both index orders give the same polyline, running from point 2 to point 5.
    std::unique_ptr<NurbsSurf> a(e.list->polylineBetween(5, 2)), b(e.list->polylineBetween(2, 5));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Degree 1 with one control point per point from 2 to 5 inclusive, so 4 in all; control point
    // i is point 2 + i, e.g. i = 1 gives (3, 9, 0).
    EXPECT_EQ(a->uKnots->p, 1);
    EXPECT_EQ(a->nuCtrlPts(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_LT(patchtest::distance(a->cartesianControlPointValue(i, 0), b->cartesianControlPointValue(i, 0)), 1e-12);
        EXPECT_LT(patchtest::distance(a->cartesianControlPointValue(i, 0), Vector(2 + i, (2 + i) * (2 + i), 0)), 1e-9);
    }
}

TEST(EdgeCurves, NormalBridge)
{
    struct Case {
        const char *name;
        CVertex<float, 3> a, b;
        CVector<float, 3> na, nb;
    };
    // The tilted normal (0.6, 0, 0.8) has unit length. The second case puts both ends on one spot
    // with perpendicular normals, so the chord has zero length.
    const std::vector<Case> cases = {
        {"tilted normals", {0, 0, 0}, {3.3f, 0, 0}, {0, 0, 1}, {0.6f, 0, 0.8f}},
        {"coinciding", {1, 2, 3}, {1, 2, 3}, {0, 0, 1}, {0, 1, 0}},
    };
    for (const Case &c : cases) {
        Mesh::CSTLVertex a(c.a, c.na), b(c.b, c.nb);
        std::unique_ptr<NurbsSurf> bridge(normalBridgeCurve(a, b));
        ASSERT_NE(bridge, nullptr);
        // Four control points at degree 3 make a single cubic span between the two vertices.
        EXPECT_EQ(bridge->nuCtrlPts(), 4) << c.name;
        EXPECT_EQ(bridge->uKnots->p, 3) << c.name;
        const Vector pa(c.a.coords[0], c.a.coords[1], c.a.coords[2]);
        const Vector pb(c.b.coords[0], c.b.coords[1], c.b.coords[2]);
        EXPECT_LT(patchtest::distance(bridge->startPoint(), pa), 1e-6) << c.name;
        EXPECT_LT(patchtest::distance(bridge->endPoint(), pb), 1e-6) << c.name;
        // Both end tangents lie in their tangent planes.
        const Vector ta = bridge->startTangent(), tb = bridge->endTangent();
        // A dot product near zero means each end tangent is perpendicular to that end's normal,
        // and this must hold even when the two points coincide.
        EXPECT_NEAR(dotProduct(ta, Vector(c.na[0], c.na[1], c.na[2])), 0.0, 1e-6) << c.name;
        EXPECT_NEAR(dotProduct(tb, Vector(c.nb[0], c.nb[1], c.nb[2])), 0.0, 1e-6) << c.name;
    }
    // Tilted case: the chord (3.3 long) projected into the second plane is (0.64, 0, -0.48)
    // scaled to unit length, so the third control point lies one unit before the end along it.
    Mesh::CSTLVertex a(CVertex<float, 3>(0, 0, 0), CVector<float, 3>(0, 0, 1));
    Mesh::CSTLVertex b(CVertex<float, 3>(3.3f, 0, 0), CVector<float, 3>(0.6f, 0, 0.8f));
    std::unique_ptr<NurbsSurf> bridge(normalBridgeCurve(a, b));
    // The chord (3.3, 0, 0) already lies in the first plane, so the start leg is its unit
    // direction: one unit from the start, whatever the chord's length.
    EXPECT_LT(patchtest::distance(bridge->cartesianControlPointValue(1, 0), Vector(1, 0, 0)), 1e-6);
    // The chord minus its normal part, (3.3, 0, 0) − 1.98·(0.6, 0, 0.8), is (2.112, 0, −1.584),
    // with unit direction (0.8, 0, −0.6). Stepping back one unit from (3.3, 0, 0) gives (2.5, 0,
    // 0.6).
    EXPECT_LT(patchtest::distance(bridge->cartesianControlPointValue(2, 0), Vector(3.3 - 0.8, 0, 0.6)), 1e-6);
}

namespace {

// A grid point on the cylinder of radius 10 around the z axis at angle a and height z, with
// the cylinder's normal, as a hit on a mesh of it gives it.
Tamsid::CGridPoint *onCylinder(double a, double z)
{
    // Returns a new point; in CurveThroughAPointList the pool frees it.
    Tamsid::CGridPoint *g = new Tamsid::CGridPoint();
    g->coords[0] = static_cast<float>(10 * std::cos(a));
    g->coords[1] = static_cast<float>(10 * std::sin(a));
    g->coords[2] = static_cast<float>(z);
    // The normal is the radial direction (cos a, sin a) of the cylinder, e.g. a = 0 gives (1, 0)
    // at position (10, 0, z).
    g->normal[0] = static_cast<float>(std::cos(a));
    g->normal[1] = static_cast<float>(std::sin(a));
    g->facet = 0;
    return g;
}

// Copies the float coordinates into a Vector for the distance and dot-product checks.
Vector positionOf(const CVertex<float, 3> *p) { return Vector(p->coords[0], p->coords[1], p->coords[2]); }

}  // namespace

TEST(EdgeCurves, CurveOfAnEdgeOnACylinder)
{
    struct Case {
        const char *name;
        int points;
        double arc;    // radians
        double climb;  // height per radian
    };
    // Angles run evenly from 0 to arc and the height is climb·angle, so the helix rises 1.5 · 2.5
    // = 3.75 over its 12 points. The two-point case is the smallest edge.
    const std::vector<Case> cases = {
        {"circle arc", 9, 2.0, 0.0},
        {"helix", 12, 2.5, 1.5},
        {"two points", 2, 0.6, 0.5},
    };
    for (const Case &c : cases) {
        gridtest::TestGrid grid;
        COffset_PointList *list = new COffset_PointList(&grid);
        grid.pointLists.append(list);
        for (int i = 0; i < c.points; ++i) {
            // The step is arc/(points − 1), e.g. 2.0/8 = 0.25 rad for the circle arc, so the last
            // point sits exactly at arc.
            const double a = c.arc * i / (c.points - 1);
            list->appendPoint(onCylinder(a, c.climb * a));
        }
        std::string out;
        CParametricGeometry *g = nullptr;
        // getCurve prints its progress. The output is kept to tell which path it took and to scan
        // for severe messages.
        out = testsupport::captureStdout([&] { g = list->getCurve(); });
        NurbsSurf *curve = dynamic_cast<NurbsSurf *>(g);
        ASSERT_NE(curve, nullptr) << c.name << out;
        // Without the contract builder's fit the edge falls back to plain interpolation, whose
        // end tangents are not held to the tangent planes.
        const bool contract = out.find("resorting to old-fashioned interpolation on points=") == std::string::npos;

        // getCurve also stores its result as the edge's geometry.
        EXPECT_EQ(list->geometry, g);
        EXPECT_TRUE(curve->isCurve());
        // Degree 3, except when the fallback ran on three or fewer points; it then drops to points
        // − 1, e.g. degree 1 for two points.
        EXPECT_EQ(curve->uKnots->p, contract || c.points > 3 ? 3 : c.points - 1) << c.name;
        ASSERT_EQ(list->parameters.count, c.points);
        // The points' parameters are normalised: the first is exactly 0 and the last exactly 1.
        EXPECT_EQ(list->parameters[0], 0.0);
        EXPECT_EQ(list->parameters[c.points - 1], 1.0);
        EXPECT_EQ(out.find("severe"), std::string::npos) << out;
        for (int end : {0, c.points - 1}) {
            const Tamsid::CGridPoint *p = Tamsid::asGridPoint(list->getPoint(end));
            const double t = list->parameters[end];
            // Each end of the curve lies within 0.001 of its grid point, checked at that point's
            // parameter.
            EXPECT_LT(patchtest::distance(curve->pointAt(t, 0), positionOf(p)), 0.001) << c.name << end;
            const Vector tangent = normalizedVector(curve->tangentAt(t));
            const Vector normal(p->normal[0], p->normal[1], p->normal[2]);
            if (contract) {
                // On the cylinder the normals are radial, so a tangent perpendicular to them runs
                // along the circle or helix. The 4e-5 bound is checked only for the contract fit.
                EXPECT_LT(std::fabs(dotProduct(tangent, normal)), 4e-5) << c.name << end;
            }
        }
        if (c.points == 2) {
            // With two points the curve's domain is exactly [0, 1], matching the parameters 0 and
            // 1.
            EXPECT_EQ(curve->startU(), 0.0);
            EXPECT_EQ(curve->endU(), 1.0);
        }
        // The curve is rebuilt on every call.
        testsupport::captureStdout([&] { EXPECT_NE(list->getCurve(), nullptr); });
    }
}

TEST(EdgeCurves, CurveThroughAPointList)
{
    // The pool owns the points; the list holds borrowed pointers to them.
    std::vector<std::unique_ptr<Tamsid::CGridPoint>> pool;
    ZQ::List<CVertex<float, 3> *> points;
    for (int i = 0; i < 6; ++i) {
        // Six points 0.3 rad apart on the circle of radius 10 at z = 0.
        pool.emplace_back(onCylinder(0.3 * i, 0.0));
        points.append(pool.back().get());
    }
    std::unique_ptr<NurbsSurf> c;
    const std::string out = testsupport::captureStdout([&] { c.reset(curveThroughPoints(points)); });
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->isCurve());
    // For these evenly spread points the interpolation must run without printing its parameter
    // warning.
    EXPECT_EQ(out.find("interpolation parameter not correct."), std::string::npos) << out;
    // The curve passes through its first and last points within 1e-6.
    EXPECT_LT(patchtest::distance(c->startPoint(), positionOf(points[0])), 1e-6);
    EXPECT_LT(patchtest::distance(c->endPoint(), positionOf(points[5])), 1e-6);
    ZQ::List<CVertex<float, 3> *> one;
    one.append(points[0]);
    // A single point is too few for an interpolating curve, so the result is null.
    testsupport::captureStdout([&] { EXPECT_EQ(curveThroughPoints(one), nullptr); });
}

TEST(EdgeCurves, EdgesWithoutCurve)
{
    gridtest::TestGrid grid;
    COffset_PointList *one = gridtest::addList(grid, {gridtest::gridPoint(0, 0)});
    // A single point is not enough for a curve or for any piece of one.
    EXPECT_EQ(one->getCurve(), nullptr);
    EXPECT_EQ(one->getSubCurve(0, 0, false, 3), nullptr);
    // A ribbon edge answers its ribbon (or nothing) and never builds a curve.
    COffset_PointList *ribbon = gridtest::addList(grid, {gridtest::gridPoint(0, 0), gridtest::gridPoint(1, 0)});
    // The edge is marked as a ribbon but has no ribbon set, so getCurve returns null rather than
    // building a curve from the two points.
    ribbon->setRibbonFlag(true);
    EXPECT_EQ(ribbon->getCurve(), nullptr);
    NurbsSurf *r = straightCurve(1.0);
    // An empty parameter list with the range 0 to −1 hands over the curve alone. getCurve then
    // returns that very object.
    ribbon->setRibbonPiece(r, ZQ::List<double>(), 0, -1);
    EXPECT_EQ(ribbon->getCurve(), r);
}

TEST(Ribbons, AttachingARibbon)
{
    gridtest::TestGrid grid;
    // A strip surface 8 long whose south side runs along x; the edge runs the other way.
    COffset_PointList *list = gridtest::addList(grid, {gridtest::gridPoint(8, 0), gridtest::gridPoint(0, 0)});
    NurbsSurf *strip = patchtest::flatPatch(3, 2, 8.0, 1.0, 0.0, 2.0, 0.0, 1.0);
    // setRibbon returns 4 here, the count passed in, and the edge ends with 4 + 1 points.
    EXPECT_EQ(list->setRibbon(strip, 0.1, 4), 4);
    // hasRibbon is false for this surface ribbon but true for the curve ribbon in the next test.
    EXPECT_TRUE(list->isRibbon);
    EXPECT_FALSE(list->hasRibbon());  // a surface ribbon
    // The parameters step by 0.5 from 0 to 2.0 across the five points.
    ASSERT_EQ(list->parameters.count, 5);
    for (int k = 0; k <= 4; ++k)
        EXPECT_DOUBLE_EQ(list->parameters[k], 0.5 * k);
    // Three new points between the ends, in the edge's direction, with the strip's normal.
    ASSERT_EQ(list->getPointCount(), 5);
    // The points run from 8 to 0 in steps of 2, following the edge rather than the strip's x
    // direction.
    const float xs[5] = {8, 6, 4, 2, 0};
    for (int k = 0; k < 5; ++k)
        EXPECT_FLOAT_EQ(list->getPoint(k)->coords[0], xs[k]) << k;
    const Tamsid::CGridPoint *inner = Tamsid::asGridPoint(list->getPoint(2));
    ASSERT_NE(inner, nullptr);
    // This is the normal of the flat strip; only its size along z is checked, not its sign.
    EXPECT_FLOAT_EQ(std::fabs(inner->normal[2]), 1.0f);
    // The inserted points start with a use count of zero.
    EXPECT_EQ(inner->useCount, 0);

    // Again with the ribbon it holds: nothing deleted, no line.
    const std::string out = testsupport::captureStdout([&] { list->setRibbon(strip, 0.1, 4); });
    EXPECT_EQ(out.find("deleting a know Ribbon."), std::string::npos);
    // The edge keeps the same strip object as its geometry.
    EXPECT_EQ(list->geometry, strip);

    // The points' parameters read back from the ribbon.
    list->updateRibbonParameters();
    // (The second call put three more points in: 8, 6, 4, 2, 6, 4, 2, 0.)
    ASSERT_EQ(list->parameters.count, 8);
    // Read back from the ribbon, each parameter is x/4: x = 8 gives 2.0, x = 4 gives 1.0 and x = 0
    // gives 0.
    EXPECT_DOUBLE_EQ(list->parameters[0], 2.0);
    EXPECT_NEAR(list->parameters[2], 1.0, 1e-6);
    EXPECT_DOUBLE_EQ(list->parameters[7], 0.0);

    // Another ribbon replaces the first one.
    EXPECT_NE(testsupport::captureStdout([&] { list->setRibbon(straightCurve(8.0), 0.1, 2); })
                  .find("deleting a know Ribbon."),
              std::string::npos);
}

TEST(Ribbons, CurveRibbonsAndOrdinaryEdges)
{
    gridtest::TestGrid grid;
    COffset_PointList *list = gridtest::addList(grid, {gridtest::gridPoint(0, 0), gridtest::gridPoint(8, 0)});
    // Four segments along a straight curve of length 8 put the points at x = 0, 2, 4, 6, 8.
    EXPECT_EQ(list->setRibbon(straightCurve(8.0), 0.1, 4), 4);
    EXPECT_TRUE(list->hasRibbon());
    ASSERT_EQ(list->getPointCount(), 5);
    for (int k = 1; k < 4; ++k) {
        const Tamsid::CGridPoint *g = Tamsid::asGridPoint(list->getPoint(k));
        ASSERT_NE(g, nullptr);
        EXPECT_FLOAT_EQ(g->coords[0], 2.0f * k);
        // A curve gives no normal, so the inserted points get a zero normal.
        EXPECT_EQ(g->normal[0] * g->normal[0] + g->normal[1] * g->normal[1] + g->normal[2] * g->normal[2], 0.0f);
    }
    // A curve ribbon is never simplified: the piece between two points is cut as it is.
    std::unique_ptr<NurbsSurf> piece(list->getSubCurve(1, 3, true, 3));
    ASSERT_NE(piece, nullptr);
    EXPECT_LT(patchtest::distance(piece->startPoint(), Vector(2, 0, 0)), 1e-9);
    EXPECT_LT(patchtest::distance(piece->endPoint(), Vector(6, 0, 0)), 1e-9);

    // An ordinary edge keeps its parameters.
    COffset_PointList *plain = gridtest::addList(grid, {gridtest::gridPoint(0, 1), gridtest::gridPoint(1, 1)});
    // This is a non-ribbon edge with one parameter; updateRibbonParameters must leave both the
    // count and the value as they are.
    plain->parameters.append(0.25);
    plain->updateRibbonParameters();
    ASSERT_EQ(plain->parameters.count, 1);
    EXPECT_EQ(plain->parameters[0], 0.25);

    // A piece handed over with a slice of parameters.
    ZQ::List<double> t;
    for (double x : {0.0, 0.1, 0.4, 0.7, 1.0})
        t.append(x);
    COffset_PointList piece2(&grid);
    // Indices 1 to 3 are inclusive, so the piece takes 0.1, 0.4 and 0.7 from t.
    piece2.setRibbonPiece(straightCurve(1.0), t, 1, 3);
    ASSERT_EQ(piece2.parameters.count, 3);
    EXPECT_EQ(piece2.parameters[0], 0.1);
    EXPECT_EQ(piece2.parameters[2], 0.7);
    // A handed-over curve piece counts as a ribbon, just as setRibbon with a curve does.
    EXPECT_TRUE(piece2.hasRibbon());
}

TEST(EdgeCurves, ControlPointsHeldInTheGuidesNormalPlanes)
{
    // A quarter arc of radius 1 as guide; four stations along it.
    const double h = std::sqrt(0.5);
    // Weights 1, √0.5, 1 on these control points make the exact rational quadratic quarter circle
    // from (1, 0, 0) to (0, 1, 0).
    std::unique_ptr<NurbsSurf> guide(
        nurbs_test::makeCurve({0, 0, 0, 1, 1, 1}, 2, {Vector(1, 0, 0), Vector(1, 1, 0), Vector(0, 1, 0)}, {1, h, 1}));
    ZQ::List<double> stations;
    for (double t : {0.0, 0.3, 0.7, 1.0})
        stations.append(t);
    const knots k(3, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    // Control point i is tied to the guide at stations[i], which gives four control points for
    // four stations.
    std::unique_ptr<NurbsSurf> curve(curveHeldInNormalPlanes(guide.get(), stations, k));
    ASSERT_EQ(curve->nuCtrlPts(), 4);
    EXPECT_TRUE(curve->isCurve());
    int fixed = 0, inPlane = 0;
    for (int c = 0; c < curve->constraints.count; ++c) {
        const CIJSingleConstraint *single = dynamic_cast<const CIJSingleConstraint *>(curve->constraints[c]);
        // Only single-point constraints are counted; any others are skipped.
        if (!single)
            continue;
        const Vector p = guide->pointAt(stations[single->i], 0.0);
        // Each constrained control point sits exactly on the guide at its station.
        EXPECT_LT(patchtest::distance(curve->cartesianControlPointValue(single->i, 0), p), 1e-12) << single->i;
        if (single->kind == SingleFixType::fixed) {
            ++fixed;
            // Only the two end control points are fixed outright.
            EXPECT_TRUE(single->i == 0 || single->i == 3);
        } else {
            ++inPlane;
            EXPECT_EQ(single->kind, SingleFixType::inPlane);
            const Vector t = normalizedVector(guide->tangentAt(stations[single->i]));
            // An inner control point may move only in the plane whose normal is the guide's
            // tangent there, so the constraint direction is parallel or antiparallel to that
            // tangent.
            EXPECT_NEAR(std::fabs(dotProduct(normalizedVector(single->direction), t)), 1.0, 1e-12);
        }
    }
    EXPECT_EQ(fixed, 2);
    EXPECT_EQ(inPlane, 2);
}

TEST(EdgeCurves, FitInTheGuidesNormalPlanes)
{
    // Guide: a cubic of five spans (six breakpoints) along a wave; data: points of a nearby wave.
    const std::vector<double> kv = {0, 0, 0, 0, 0.2, 0.4, 0.6, 0.8, 1, 1, 1, 1};
    // Eight control points over the inner knots 0.2, 0.4, 0.6 and 0.8 give six breakpoints: 0,
    // 0.2, …, 1.
    std::vector<Vector> cps;
    for (int i = 0; i < 8; ++i)
        cps.push_back(Vector(i, std::sin(0.8 * i), 0));
    std::unique_ptr<NurbsSurf> guide(nurbs_test::makeCurve(kv, 3, cps));
    CMessPunktArray data;
    for (int i = 0; i < 6; ++i) {
        const Vector p = guide->pointAt(0.2 * i, 0);
        // There is one data point per breakpoint. The four inner ones are lifted 0.05 in y, so the
        // fit must move off the guide.
        data.append(MessPunkt(Vector(p[0], p[1] + (i == 0 || i == 5 ? 0 : 0.05), 0), Vector(2)));
    }
    CMessPunktSubset subset(data);
    subset.selectAll();
    std::unique_ptr<NurbsSurf> c;
    testsupport::captureStdout([&] { c.reset(fitCurveInNormalPlanes(guide.get(), subset, 3)); });
    ASSERT_NE(c, nullptr);
    // The result has one control point per breakpoint, is cubic, and has no elimination matrix
    // left on it.
    EXPECT_EQ(c->nuCtrlPts(), 6);
    EXPECT_EQ(c->uKnots->p, 3);
    EXPECT_EQ(c->eliminationMatrix, nullptr);
    ZQ::List<double> breakpoints;
    guide->addBreakpointsU(breakpoints, true);
    for (int i = 0; i < 6; ++i) {
        const Vector p = guide->pointAt(breakpoints[i], 0);
        const Vector q = c->cartesianControlPointValue(i, 0);
        if (i == 0 || i == 5) {
            // The ends are held exactly at the guide's ends.
            EXPECT_LT(patchtest::distance(p, q), 1e-12) << i;
        } else {
            const Vector t = normalizedVector(guide->tangentAt(breakpoints[i]));
            // Inner control points may move only across the guide: their offset from the guide
            // point has no component along the tangent.
            EXPECT_NEAR(dotProduct(vectorDifference(q, p), t), 0.0, 1e-9) << i;
        }
    }
    // Too few breakpoints for the data: no curve.
    std::unique_ptr<NurbsSurf> line(straightCurve(1.0));
    // A straight line has only the breakpoints 0 and 1, against six data points.
    EXPECT_EQ(fitCurveInNormalPlanes(line.get(), subset, 3), nullptr);
}

TEST(EdgeCurves, PointsApproximatedOnTheMeshComeWithinTolerance)
{
    saddletest::SaddleMesh mesh;
    CMessPunktArray points;
    for (int i = 0; i <= 6; ++i) {
        // x runs from −6 to 6 in steps of 2 along a sine wave in y, and each point is lifted onto
        // the saddle.
        const double x = -6.0 + 2.0 * i, y = 3.0 * std::sin(0.4 * x);
        points.append(MessPunkt(Vector(x, y, saddletest::saddleZ(x, y)), Vector(0.0, 0.0)));
    }
    const int before = points.count;
    std::unique_ptr<NurbsSurf> curve;
    // Tolerance 0.01 with up to 10 rounds of refinement; the output must report the initial RMS
    // and success.
    const std::string out = testsupport::captureStdout([&] { curve.reset(approximatePointsOnMesh(points, mesh, 0.01, 10)); });
    ASSERT_NE(curve, nullptr) << out;
    EXPECT_NE(out.find("initial dStat.RMS="), std::string::npos);
    EXPECT_NE(out.find(" Success."), std::string::npos) << out;
    EXPECT_GT(points.count, before);  // refinement records went in
    for (int k = 0; k <= 40; ++k) {
        const Vector p = curve->pointAt(k / 40.0, 0.0);
        // Sampled at 41 parameters, the curve stays within 0.015 of the saddle height, a little
        // looser than the 0.01 tolerance.
        EXPECT_NEAR(p[2], saddletest::saddleZ(p[0], p[1]), 0.015) << p;
    }

    // No iterations: the initial line and the verdict only.
    CMessPunktArray again;
    for (int i = 0; i <= 6; ++i) {
        const double x = -6.0 + 2.0 * i, y = 3.0 * std::sin(0.4 * x);
        again.append(MessPunkt(Vector(x, y, saddletest::saddleZ(x, y)), Vector(0.0, 0.0)));
    }
    std::unique_ptr<NurbsSurf> first;
    // A tolerance of 1e-9 with zero rounds cannot be met. The output therefore holds the initial
    // state and the Failed verdict, but no insertion.
    const std::string once = testsupport::captureStdout([&] { first.reset(approximatePointsOnMesh(again, mesh, 1e-9, 0)); });
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(once.find("inserting "), std::string::npos);
    EXPECT_NE(once.find(" ****************** Failed. ******************"), std::string::npos);
    // With no rounds, no refinement records are appended to the points.
    EXPECT_EQ(again.count, before);
}
