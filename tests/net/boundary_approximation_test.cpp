// Turning of side curves and their classes, control-point counts of opposite sides,
// inflections, the ordering of sides into a loop, and faceting by tangent turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "grid_fixture.h"
#include "net/boundary_approximation.h"
#include "net/edge_curves.h"
#include "nurbs/arc_length.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/arc_length_samplers.h"
#include "nurbs/projection_problems.h"
#include "nurbs/tangent_turn_faceting.h"
#include "patch_fixture.h"
#include "support/capture_output.h"

namespace {

NurbsSurf *segment(const Vector &a, const Vector &b) { return nurbs_test::makeCurve({0, 0, 1, 1}, 1, {a, b}); }

NurbsSurf *quarterArc()
{
    const double h = std::sqrt(0.5);
    return nurbs_test::makeCurve({0, 0, 0, 1, 1, 1}, 2, {Vector(1, 0, 0), Vector(1, 1, 0), Vector(0, 1, 0)}, {1, h, 1});
}

NurbsSurf *sCurve()
{
    return nurbs_test::makeCurve({0, 0, 0, 0, 1, 1, 1, 1}, 3,
                                 {Vector(0, 0, 0), Vector(1, 1, 0), Vector(2, -1, 0), Vector(3, 0, 0)});
}

double angleOf(const Vector &a, const Vector &b) { return angleBetween(a, b); }

// The circular arc of radius r about the origin in the xy plane from angle 0 to `degrees`
// (below 180), exact as one rational quadratic span.
NurbsSurf *circularArc(double r, double degrees)
{
    const double half = degrees * M_PI / 360.0;
    return nurbs_test::makeCurve(
        {0, 0, 0, 1, 1, 1}, 2,
        {Vector(r, 0, 0), Vector(r, r * std::tan(half), 0), Vector(r * std::cos(2 * half), r * std::sin(2 * half), 0)},
        {1, std::cos(half), 1});
}

// The largest distance of the curve from the circle of radius r about the z axis, over 2001 samples.
double offCircle(NurbsSurf &c, double r)
{
    double worst = 0.0;
    for (int i = 0; i <= 2000; ++i) {
        const Vector p = c.pointAt(c.startU() + (c.endU() - c.startU()) * i / 2000.0, 0);
        worst = std::max(worst, std::fabs(std::hypot(p[0], p[1]) - r) + std::fabs(p[2]));
    }
    return worst;
}

// The station of control point i of `a` on `curve`: the parameter at the fraction of the arc
// length that its Greville abscissa takes of the knot range.
double grevilleStation(NurbsSurf &a, CParametricGeometry *curve, int i)
{
    Vector g;
    a.uKnots->greville(g);
    CArcLengthParametrisation table(curve);
    return table.parameterAtFraction((g[i] - g[0]) / (g[g.n - 1] - g[0]));
}

}  // namespace

TEST(BoundaryApproximation, TurningClasses)
{
    const std::vector<std::pair<double, int>> cases = {
        {0.0, 1},   {5.0, 1},   {5.01, 2},  {19.99, 2}, {20.0, 3},  {34.9, 3},  {35.0, 4},
        {60.0, 5},  {99.9, 5},  {100.0, 6}, {150.0, 8}, {219.9, 8}, {220.0, 9}, {250.0, 9},
    };
    for (const auto &c : cases)
        EXPECT_EQ(turningClass(c.first), c.second) << c.first;
}

TEST(BoundaryApproximation, TurningAndControlPointCounts)
{
    std::unique_ptr<NurbsSurf> line(segment(Vector(0, 0, 0), Vector(5, 0, 0)));
    std::unique_ptr<NurbsSurf> line2(segment(Vector(0, 3, 0), Vector(5, 3, 0)));
    std::unique_ptr<NurbsSurf> arc(quarterArc());
    std::unique_ptr<NurbsSurf> circle(nurbs_test::makeCircle(2.0));
    EXPECT_NEAR(totalTurningAngle(line.get(), 9), 0.0, 1e-9);
    EXPECT_NEAR(totalTurningAngle(arc.get(), 9), 90.0, 1e-6);
    EXPECT_EQ(totalTurningAngle(line.get(), 0), 0.0);

    struct Case {
        const char *name;
        CParametricGeometry *a, *b;
        int n;
    };
    // The closed circle is sampled without its repeated end: 324 degrees at 10 stations.
    const std::vector<Case> cases = {
        {"two straight sides", line.get(), line2.get(), 3},
        {"two circles", circle.get(), circle.get(), 14},
        {"a circle and a line", circle.get(), line.get(), 8},
        {"an arc and a line", arc.get(), line.get(), 6},
    };
    for (const Case &c : cases) {
        int n = 3;
        NurbsSurf *a = nullptr, *b = nullptr;
        testsupport::captureStdout([&] { EXPECT_TRUE(makeOppositeSidesCompatible(c.a, c.b, a, b, n, true)); });
        EXPECT_EQ(n, c.n) << c.name;
        delete a;
        delete b;
    }

    // The count is lowered to what the curve asks for, never raised.
    struct Lowering {
        const char *name;
        CParametricGeometry *curve;
        int n, expect;
    };
    const std::vector<Lowering> lowering = {
        {"circle keeps 5", circle.get(), 5, 5},
        {"line lowered to 2", line.get(), 5, 2},
        {"line keeps 1", line.get(), 1, 1},
    };
    for (const Lowering &c : lowering) {
        int n = c.n;
        testsupport::captureStdout([&] { delete approximateCurveByTurning(c.curve, n, false); });
        EXPECT_EQ(n, c.expect) << c.name;
    }
}

// Both pairs of a loop's opposite sides made compatible at once give the curves and the text of
// the two pairs made compatible one after the other, also when one curve stands for two sides.
TEST(BoundaryApproximation, FacingPairsAtOnceAsOneAfterTheOther)
{
    std::unique_ptr<NurbsSurf> s(sCurve()), arc(quarterArc()), wide(circularArc(3.0, 150.0));
    std::unique_ptr<NurbsSurf> line(segment(Vector(0, 0, 0), Vector(5, 1, 0)));
    struct Case {
        const char *name;
        CParametricGeometry *sides[4];
    };
    const std::vector<Case> cases = {
        {"four curves", {s.get(), arc.get(), wide.get(), line.get()}},
        {"one curve on two sides", {s.get(), arc.get(), s.get(), line.get()}},
    };
    auto sameBits = [](NurbsSurf *a, NurbsSurf *b) {
        if (!a || !b)
            return a == b;
        if (a->nuCtrlPts() != b->nuCtrlPts())
            return false;
        for (int i = 0; i < a->nuCtrlPts(); ++i) {
            Vector p, q;
            a->cartesianControlPoint(i, 0, p);
            b->cartesianControlPoint(i, 0, q);
            for (int c = 0; c < 3; ++c)
                if (std::memcmp(&p[c], &q[c], sizeof(double)) != 0)
                    return false;
        }
        return true;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NurbsSurf *apart[4] = {nullptr, nullptr, nullptr, nullptr};
        const std::string textApart = testsupport::captureStdout([&] {
            for (int pair = 0; pair < 2; ++pair) {
                int n = 9;
                makeOppositeSidesCompatible(c.sides[pair], c.sides[pair + 2], apart[pair], apart[pair + 2], n, false);
            }
        });
        NurbsSurf *together[4] = {nullptr, nullptr, nullptr, nullptr};
        const std::string textTogether =
            testsupport::captureStdout([&] { makeFacingSidesCompatible(c.sides, together, 9, false); });
        EXPECT_EQ(textTogether, textApart);
        for (int k = 0; k < 4; ++k) {
            EXPECT_NE(together[k], nullptr) << k;
            EXPECT_TRUE(sameBits(together[k], apart[k])) << k;
            delete apart[k];
            delete together[k];
        }
    }
}

TEST(BoundaryApproximation, ApproximationInTheNormalPlanes)
{
    std::unique_ptr<NurbsSurf> s(sCurve()), arc(quarterArc());
    struct Case {
        const char *name;
        NurbsSurf *curve;
        int n;
        bool bezier;
        int degree;
    };
    const std::vector<Case> cases = {
        {"S-curve, Bezier", s.get(), 4, true, 4},
        {"S-curve, cubic", s.get(), 6, false, 3},
        {"arc", arc.get(), 5, false, 3},
    };
    for (const Case &c : cases) {
        std::unique_ptr<NurbsSurf> a;
        testsupport::captureStdout([&] { a.reset(approximateCurveInNormalPlanes(c.curve, c.n, c.bezier)); });
        ASSERT_NE(a, nullptr) << c.name;
        EXPECT_EQ(a->nuCtrlPts(), c.n + 1) << c.name;
        EXPECT_EQ(a->uKnots->p, c.degree) << c.name;
        EXPECT_EQ(a->eliminationMatrix, nullptr) << c.name;
        // The ends are met exactly; every interior control point stayed in the normal plane at
        // its Greville abscissa, taken as a fraction of the arc length.
        EXPECT_LT(patchtest::distance(a->startPoint(), c.curve->startPoint()), 1e-12) << c.name;
        EXPECT_LT(patchtest::distance(a->endPoint(), c.curve->endPoint()), 1e-12) << c.name;
        for (int i = 1; i < c.n; ++i) {
            const double station = grevilleStation(*a, c.curve, i);
            const Vector p = c.curve->pointAt(station, 0);
            const Vector t = normalizedVector(c.curve->tangentAt(station));
            EXPECT_NEAR(dotProduct(vectorDifference(a->cartesianControlPointValue(i, 0), p), t), 0.0, 1e-9)
                << c.name << " " << i;
        }
        // And it follows the curve.
        for (double u : {0.25, 0.5, 0.75}) {
            double t = 0.0;
            const Vector q = a->pointAt(u, 0);
            projectPointOnCurve(c.curve, q, t);
            EXPECT_LT(patchtest::distance(q, c.curve->pointAt(t, 0)), 0.05) << c.name << " " << u;
        }
    }
}

// Sides of several cubic spans follow a circular arc of radius 10 closely: their control points
// are held where they act, not at equal arc-length steps.
TEST(BoundaryApproximation, CubicSidesOfSeveralSpansFollowArcs)
{
    struct Case {
        double degrees;
        int n;  // n + 1 control points
        double within;
    };
    // The counts the pairing of opposite sides gives: 7 up to 100 degrees of turning, 9 up to
    // 220, 15 beyond; seven for 150 degrees are too few for 0.001.
    for (const Case &c : {Case{75, 6, 0.001}, Case{75, 8, 0.001}, Case{150, 6, 0.005}, Case{150, 8, 0.001},
                          Case{30, 4, 0.001}, Case{220, 14, 0.001}}) {
        SCOPED_TRACE(std::to_string(c.degrees) + " degrees, " + std::to_string(c.n + 1) + " control points");
        std::unique_ptr<NurbsSurf> arc(circularArc(10.0, std::min(c.degrees, 179.0)));
        if (c.degrees >= 180) {
            // Beyond one rational span: the arc of 220 degrees as the circle's first part.
            std::unique_ptr<NurbsSurf> circle(nurbs_test::makeCircle(10.0));
            arc.reset(subSurface(circle.get(), 0.0, 220.0 / 360.0));
            ASSERT_NE(arc, nullptr);
        }
        std::unique_ptr<NurbsSurf> a;
        testsupport::captureStdout([&] { a.reset(approximateCurveInNormalPlanes(arc.get(), c.n, false)); });
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->nuCtrlPts(), c.n + 1);
        EXPECT_EQ(a->uKnots->p, 3);
        EXPECT_LT(offCircle(*a, 10.0), c.within);
    }
}

// One span (Bezier, or a cubic of four control points): the stations are the equal arc-length
// stations, and the curve is the fit held there, to the last bit.
TEST(BoundaryApproximation, SingleSpanHeldAtEqualArcLengthStations)
{
    std::unique_ptr<NurbsSurf> s(sCurve()), arc(circularArc(10.0, 75.0));
    struct Case {
        NurbsSurf *curve;
        int n;
        bool bezier;
    };
    for (const Case &c : {Case{s.get(), 3, false}, Case{s.get(), 5, true}, Case{arc.get(), 3, true},
                          Case{arc.get(), 6, true}, Case{arc.get(), 2, false}}) {
        SCOPED_TRACE(std::to_string(c.n) + (c.bezier ? " Bezier" : " cubic"));
        std::unique_ptr<NurbsSurf> a, held;
        testsupport::captureStdout([&] {
            a.reset(approximateCurveInNormalPlanes(c.curve, c.n, c.bezier));
            ZQ::List<double> stations;
            equalArcLengthParameters(c.curve, c.n, stations, 10000);
            const knots k(c.n, c.bezier ? c.n : std::min(c.n, 3), 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
            CMessPunktArray points;
            const double lo = c.curve->startU(), hi = c.curve->endU();
            for (int i = 0; i <= 5 * c.n; ++i)
                points.append(MessPunkt(c.curve->pointAt(lo + (hi - lo) * i / (5 * c.n), 0.0), Vector(2)));
            CMessPunktSubset data(points);
            data.selectAll();
            held.reset(fitCurveHeldInNormalPlanes(curveHeldInNormalPlanes(c.curve, stations, k), data, c.n));
        });
        ASSERT_NE(a, nullptr);
        ASSERT_NE(held, nullptr);
        ASSERT_EQ(a->nuCtrlPts(), held->nuCtrlPts());
        for (int i = 0; i < a->nuCtrlPts(); ++i)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(a->cartesianControlPointValue(i, 0)[k], held->cartesianControlPointValue(i, 0)[k]) << i;
    }
}

TEST(BoundaryApproximation, Inflections)
{
    std::unique_ptr<NurbsSurf> s(sCurve()), arc(quarterArc());
    ZQ::List<double> found;
    std::string out = testsupport::captureStdout([&] { EXPECT_TRUE(findInflectionParameters(s.get(), found)); });
    ASSERT_EQ(found.count, 1) << out;
    EXPECT_NEAR(found[0], 0.5, 0.06);  // the last facet parameter before the turn reverses
    EXPECT_NE(out.find("#facets="), std::string::npos);
    EXPECT_NE(out.find("inflection points 1"), std::string::npos);
    ZQ::List<double> none;
    testsupport::captureStdout([&] { EXPECT_FALSE(findInflectionParameters(arc.get(), none)); });
    EXPECT_EQ(none.count, 0);

    // A surface is read along its uvSouth side: here the S-curve, lifted by 1 along v.
    const knots ku = nurbs_test::makeKnots({0, 0, 0, 0, 1, 1, 1, 1}, 3);
    const knots kv = nurbs_test::makeKnots({0, 0, 1, 1}, 1);
    std::unique_ptr<NurbsSurf> strip(new NurbsSurf(&ku, &kv));
    const double xy[4][2] = {{0, 0}, {1, 1}, {2, -1}, {3, 0}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 2; ++j)
            strip->setControlPoint(i, j, Vector(xy[i][0], xy[i][1], j));
    ZQ::List<double> onSide;
    testsupport::captureStdout([&] { EXPECT_TRUE(findInflectionParameters(strip.get(), onSide)); });
    ASSERT_EQ(onSide.count, 1);
    EXPECT_NEAR(onSide[0], 0.5, 0.06);
}

TEST(BoundaryApproximation, OrderingSidesIntoALoop)
{
    // The four sides of a square, shuffled and partly reversed.
    std::unique_ptr<NurbsSurf> s0(segment(Vector(0, 0, 0), Vector(4, 0, 0)));
    std::unique_ptr<NurbsSurf> s1(segment(Vector(4, 4, 0), Vector(4, 0, 0)));
    std::unique_ptr<NurbsSurf> s2(segment(Vector(4, 4, 0), Vector(0, 4, 0)));
    std::unique_ptr<NurbsSurf> s3(segment(Vector(0, 0, 0), Vector(0, 4, 0)));
    ZQ::Array<CParametricGeometry *> loop;
    loop.append(s0.get());
    loop.append(s2.get());
    loop.append(s1.get());
    loop.append(s3.get());
    ASSERT_TRUE(orderBoundaryCurves(loop));
    ASSERT_EQ(loop.count, 4);
    for (int i = 0; i < 4; ++i) {
        const Vector end = loop.items[i]->endPoint();
        const Vector next = loop.items[(i + 1) % 4]->startPoint();
        EXPECT_LT(patchtest::distance(end, next), 1e-9) << i;
    }

    // Two sides that do not meet: unchanged.
    std::unique_ptr<NurbsSurf> a(segment(Vector(0, 0, 0), Vector(1, 0, 0)));
    std::unique_ptr<NurbsSurf> b(segment(Vector(5, 5, 0), Vector(6, 5, 0)));
    ZQ::Array<CParametricGeometry *> apart;
    apart.append(b.get());
    apart.append(a.get());
    EXPECT_FALSE(orderBoundaryCurves(apart));
    ASSERT_EQ(apart.count, 2);
    EXPECT_EQ(apart.items[0], b.get());
    EXPECT_EQ(apart.items[1], a.get());
    EXPECT_LT(patchtest::distance(b->startPoint(), Vector(5, 5, 0)), 1e-12);
}

TEST(BoundaryApproximation, PolylineAndVertexSet)
{
    std::unique_ptr<Tamsid::CGridPoint> p(gridtest::gridPoint(0, 0)), q(gridtest::gridPoint(1, 0)),
        r(gridtest::gridPoint(1, 1));
    ZQ::List<CVertex<float, 3> *> points;
    points.append(p.get());
    points.append(q.get());
    points.append(r.get());
    std::unique_ptr<NurbsSurf> poly(polylineThroughVertices(points, false));
    ASSERT_NE(poly, nullptr);
    EXPECT_EQ(poly->uKnots->p, 1);
    EXPECT_LT(patchtest::distance(poly->endPoint(), Vector(1, 1, 0)), 1e-9);
    ZQ::Set<CVertex<float, 3> *> set;
    set.insert(static_cast<CVertex<float, 3> *>(p.get()));
    set.insert(static_cast<CVertex<float, 3> *>(r.get()));
    EXPECT_FALSE(containsAllVertices(set, points));
    set.insert(static_cast<CVertex<float, 3> *>(q.get()));
    EXPECT_TRUE(containsAllVertices(set, points));
}

TEST(TangentTurnFaceting, CircleLineAndSurface)
{
    // A full circle at 10 degrees: a parameter every 10 degrees of turn.
    std::unique_ptr<NurbsSurf> circle(nurbs_test::makeCircle(3.0));
    ZQ::List<double> t;
    const int n = facetCurveByTangentTurn(circle.get(), t, 10.0, 1000);
    EXPECT_EQ(n, t.count);
    EXPECT_EQ(n, 37);
    EXPECT_EQ(t[0], 0.0);
    EXPECT_EQ(t[n - 1], 1.0);
    for (int i = 1; i < n; ++i) {
        const double turn = angleOf(circle->tangentAt(t[i - 1]), circle->tangentAt(t[i]));
        EXPECT_NEAR(turn, 10.0 * M_PI / 180, 1e-4) << i;
    }

    // A straight line: maxPoints + 1 evenly spaced parameters.
    std::unique_ptr<NurbsSurf> line(nurbs_test::makeCurve({2, 2, 4, 4}, 1, {Vector(0, 0, 0), Vector(3, 0, 0)}));
    ZQ::List<double> s;
    EXPECT_EQ(facetCurveByTangentTurn(line.get(), s, 10.0, 20), 21);
    for (int i = 0; i < s.count; ++i)
        EXPECT_NEAR(s[i], 2.0 + 0.1 * i, 1e-9) << i;

    // A surface is not faceted; a curve of no length appends its ends to what is there.
    std::unique_ptr<NurbsSurf> patch(patchtest::flatPatch(2, 2));
    ZQ::List<double> kept;
    kept.append(7.0);
    EXPECT_EQ(facetCurveByTangentTurn(patch.get(), kept, 10.0, 20), 0);
    EXPECT_EQ(kept.count, 1);
    std::unique_ptr<NurbsSurf> dot(nurbs_test::makeCurve({0, 0, 1, 1}, 1, {Vector(1, 1, 1), Vector(1, 1, 1)}));
    EXPECT_EQ(facetCurveByTangentTurn(dot.get(), kept, 10.0, 20), 3);
    EXPECT_EQ(kept[0], 7.0);
}
