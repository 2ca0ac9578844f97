/*
 * Checks the tools that work on degree-1 control polygons. reduceToCornerPolygon must cut a closed
 * polygon down to its corners, restoring cut or rounded corners. offsetControlPolygon must move a
 * closed polygon outward with mitred corners. snapToReducedPolyline must report its reduction and
 * pull points onto the faceted polyline. simplifyControlPolygon must flatten small wiggles while
 * keeping weights. polylineThroughParameters must build a polyline through given parameters,
 * cyclic when the input is closed. Closed inputs come from makeClosedPolylineCurve through
 * closedPolygon.
 */
#include "toolbox/control_polygon_tools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "containers/vector.h"
#include "nurbs/knots.h"
#include "nurbs/line_curve.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/nurbs_test_support.h"
#include "support/capture_output.h"
#include "toolbox/curve_helpers.h"

namespace {

using nurbs_test::dist;
using toolbox_test::controlPoints;

std::unique_ptr<NurbsSurf> closedPolygon(const std::vector<Vector> &points)
{
    // The unique_ptr takes ownership of the curve that makeClosedPolylineCurve allocates.
    return std::unique_ptr<NurbsSurf>(makeClosedPolylineCurve(points.data(), int(points.size())));
}

}  // namespace

TEST(ControlPolygonTools, CornerReductionTable)
{
    const struct {
        const char *what;
        std::vector<Vector> polygon;
        int target;
        std::vector<Vector> expected;  // in result order
    } cases[] = {
        {"square with a point in the middle of an edge: the middle point goes",
         {Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 0, 0), Vector(2, 2, 0), Vector(0, 2, 0)},
         4,
         {Vector(0, 0, 0), Vector(2, 0, 0), Vector(2, 2, 0), Vector(0, 2, 0)}},
        {"no more points than the target: the polygon as it is",
         {Vector(0, 0, 0), Vector(3, 0, 0), Vector(1, 2, 0)},
         4,
         {Vector(0, 0, 0), Vector(3, 0, 0), Vector(1, 2, 0)}},
        {"a cut corner is restored",
         {Vector(0, 0, 0), Vector(3, 0, 0), Vector(4, 1, 0), Vector(4, 3, 0), Vector(0, 3, 0)},
         4,
         {Vector(4, 0, 0), Vector(4, 3, 0), Vector(0, 3, 0), Vector(0, 0, 0)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto polygon = closedPolygon(c.polygon);
        std::unique_ptr<NurbsSurf> reduced(reduceToCornerPolygon(polygon.get(), c.target));
        ASSERT_TRUE(reduced);
        EXPECT_EQ(reduced->uKnots->p, 1);
        // The result must be a closed degree-1 polygon.
        EXPECT_EQ(reduced->uKnots->endCondition, knots::CyclicEnd);
        const std::vector<Vector> got = controlPoints(reduced.get());
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_LT(dist(got[i], c.expected[i]), 1e-12) << i;
    }
}

TEST(ControlPolygonTools, RoundedRectangleReducesToItsCorners)
{
    // The rectangle [0, 6] x [0, 3] with every corner rounded by a quarter circle of radius
    // 0.8 through four points.
    const double r = 0.8;
    // The arc centres are inset by r from each corner of the rectangle.
    const double cx[4] = {6 - r, 6 - r, r, r}, cy[4] = {r, 3 - r, 3 - r, r};
    std::vector<Vector> points;
    for (int corner = 0; corner < 4; ++corner)
        for (int k = 0; k <= 3; ++k) {
            // Corner c starts at angle (c − 1)·90° and steps by 30°. For corner 0, the points run
            // from (5.2, 0, 0) to (6, 0.8, 0).
            const double a = (corner - 1) * M_PI / 2 + k * M_PI / 6;
            points.push_back(Vector(cx[corner] + r * std::cos(a), cy[corner] + r * std::sin(a), 0));
        }
    auto polygon = closedPolygon(points);
    std::unique_ptr<NurbsSurf> reduced(reduceToCornerPolygon(polygon.get(), 4));
    ASSERT_TRUE(reduced);
    const std::vector<Vector> got = controlPoints(reduced.get());
    ASSERT_EQ(got.size(), 4u);
    const Vector corners[4] = {Vector(6, 0, 0), Vector(6, 3, 0), Vector(0, 3, 0), Vector(0, 0, 0)};
    for (const Vector &corner : corners) {
        double nearest = 1e9;
        for (const Vector &p : got)
            nearest = std::min(nearest, dist(p, corner));
        // Only the four sharp corners may remain, in any order, each within 1e-6.
        EXPECT_LT(nearest, 1e-6);
    }
}

TEST(ControlPolygonTools, MitredOffset)
{
    // Counter-clockwise square of side 2, and a point on the first edge that runs straight on.
    auto square = closedPolygon({Vector(-1, -1, 0), Vector(1, -1, 0), Vector(1, 1, 0), Vector(-1, 1, 0)});
    // Each edge moves out by 1, so the corners mitre to (±2, ±2). The list then starts at the
    // offset of the old vertex 1, at (1, −1).
    EXPECT_TRUE(offsetControlPolygon(square.get(), 1.0, Vector()));
    const Vector moved[4] = {Vector(2, -2, 0), Vector(2, 2, 0), Vector(-2, 2, 0), Vector(-2, -2, 0)};
    for (int k = 0; k < 4; ++k)
        EXPECT_LT(dist(square->cartesianControlPointValue(k, 0), moved[k]), 1e-12) << k;

    auto withMiddle =
        closedPolygon({Vector(-1, -1, 0), Vector(0, -1, 0), Vector(1, -1, 0), Vector(1, 1, 0), Vector(-1, 1, 0)});
    offsetControlPolygon(withMiddle.get(), 1.0, Vector());
    // The point where the edge runs straight on must stay where it is, at index 0 after the same
    // shift.
    EXPECT_LT(dist(withMiddle->cartesianControlPointValue(0, 0), Vector(0, -1, 0)), 1e-12);  // not moved
    EXPECT_LT(dist(withMiddle->cartesianControlPointValue(1, 0), Vector(2, -2, 0)), 1e-12);

    // A spike turning back on itself: the mitre is limited to 10 d.
    auto spike = closedPolygon({Vector(0, 0, 0), Vector(10, 0.001, 0), Vector(0, 0.002, 0), Vector(-1, 0.001, 0)});
    offsetControlPolygon(spike.get(), 0.5, Vector());
    // Near the 10 units of spike, the polygon turns almost fully back. The mitre is capped at
    // 10·0.5 = 5 from the tip.
    EXPECT_NEAR(dist(spike->cartesianControlPointValue(0, 0), Vector(10, 0.001, 0)), 5.0, 1e-9);
}

TEST(ControlPolygonTools, SnapToReducedPolylinePrintsOneLinePerPoint)
{
    // A quarter circle as a degree-1 polygon of 13 points, and a straight stretch after it.
    std::vector<Vector> points;
    // The 13 points run in steps of 7.5° from (1, 0, 0) to (0, 1, 0), and the two points after
    // them give m = 15.
    for (int i = 0; i <= 12; ++i)
        points.push_back(Vector(std::cos(i * M_PI / 24), std::sin(i * M_PI / 24), 0));
    points.push_back(Vector(-1, 1, 0));
    points.push_back(Vector(-2, 1, 0));
    const int m = int(points.size());
    // As in the other tests, the first argument is one less than the number of control points.
    const knots k(m - 1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf polyline(&k, nullptr);
    for (int i = 0; i < m; ++i)
        polyline.setControlPointWeighted(i, 0, points[i], 1.0);
    // The facet points the reduction goes through, taken the same way beforehand.
    ZQ::List<double> facets;
    polyline.facetCurve(facets, 0.05, false, m, true, true, -1.0);
    std::vector<Vector> reduced;
    for (int i = 0; i < facets.size(); ++i)
        reduced.push_back(polyline.evalPoint(facets[i], 0));
    bool answer = false;
    const std::string said = testsupport::captureStdout([&] { answer = snapToReducedPolyline(&polyline, 0.05); });
    EXPECT_TRUE(answer);
    std::istringstream lines(said);
    std::string line;
    int reductions = 0, distances = 0;
    while (std::getline(lines, line)) {
        // There must be exactly one reduction line, and its percentage must be the facet count
        // over m, printed to six significant digits.
        if (line.rfind("reduction at dTol=0.05 perc=", 0) == 0) {
            ++reductions;
            // default stream formatting: six significant digits
            EXPECT_NEAR(std::stod(line.substr(line.find("perc=") + 5)), 100.0 * facets.size() / m, 1e-4);
        }
        // Each of the m control points must report one distance line with its parameter.
        distances += line.rfind("distance=", 0) == 0 && line.find(" param=") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(reductions, 1);
    EXPECT_EQ(distances, m);
    // Every control point now lies on the polyline through the facet points.
    for (int i = 0; i < m; ++i) {
        const Vector p = polyline.cartesianControlPointValue(i, 0);
        double nearest = 1e9;
        for (size_t j = 1; j < reduced.size(); ++j) {
            const Vector a = reduced[j - 1], ab = vectorDifference(reduced[j], a);
            // The point's projection onto the segment is clamped to the segment's ends.
            const double t = std::min(1.0, std::max(0.0, dotProduct(vectorDifference(p, a), ab) / dotProduct(ab, ab)));
            Vector foot(a);
            for (int c = 0; c < 3; ++c)
                foot[c] += t * ab[c];
            nearest = std::min(nearest, dist(p, foot));
        }
        EXPECT_LT(nearest, 1e-6) << i;
        // No point may move more than 0.5 from where it started.
        EXPECT_LT(dist(p, points[i]), 0.5) << i;
    }
}

TEST(ControlPolygonTools, SimplifyKeepsWeightsAndPolylineThroughParameters)
{
    // This is a cubic with five control points, whose y wiggles of 0.002 are within the tolerance
    // of 0.01 given to simplifyControlPolygon.
    const knots k(4, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf curve(&k, nullptr);
    const Vector p[5] = {Vector(0, 0, 0), Vector(1, 0.002, 0), Vector(2, 0, 0), Vector(3, 0.002, 0), Vector(4, 0, 0)};
    for (int i = 0; i < 5; ++i)
        curve.setControlPointWeighted(i, 0, p[i], i == 2 ? 2.0 : 1.0);
    curve.rational = true;
    bool answer = false;
    testsupport::captureStdout([&] { answer = simplifyControlPolygon(&curve, 0.01); });
    EXPECT_TRUE(answer);
    for (int i = 0; i < 5; ++i) {
        double w = 0.0;
        const Vector q = curve.pointAndWeight(i, 0, w);
        // The weights must survive unchanged, including the 2 on the middle point.
        EXPECT_EQ(w, i == 2 ? 2.0 : 1.0);
        // The wiggles must be reduced below their old height of 0.002.
        EXPECT_LT(std::fabs(q[1]), 0.002);
    }

    ZQ::List<double> at;
    for (double t : {0.0, 0.25, 1.0})
        at.append(t);
    // Each of the three parameters must give one control point of a degree-1 result, at the
    // curve's point for that parameter.
    std::unique_ptr<NurbsSurf> through(polylineThroughParameters(&curve, at));
    ASSERT_TRUE(through);
    EXPECT_EQ(through->uKnots->p, 1);
    EXPECT_EQ(through->endU(), 1.0);  // [0, k - 2]
    for (int i = 0; i < 3; ++i)
        EXPECT_LT(dist(through->cartesianControlPointValue(i, 0), curve.evalPoint(at[i], 0)), 1e-12);
    auto ring = closedPolygon({Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0)});
    ZQ::List<double> around;
    for (double t : {ring->startU(), 0.5 * (ring->startU() + ring->endU()), ring->endU()})
        around.append(t);
    std::unique_ptr<NurbsSurf> closed(polylineThroughParameters(ring.get(), around));
    // A closed input must give a cyclic result.
    EXPECT_EQ(closed->uKnots->endCondition, knots::CyclicEnd);
}
