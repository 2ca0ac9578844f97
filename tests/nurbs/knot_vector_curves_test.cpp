/*
 * Checks two ways of building a curve that follows a target: convertWithKnotVector fits a curve
 * over a given knot vector, and curveWithPolygonSpacing places control points by the length
 * fractions of a model polygon. Each test builds small curves with the shared test helpers and
 * runs the conversion with standard output captured and thrown away. It then checks where the
 * control points lie, which of them are held by fixing constraints, and how far the result strays
 * from the target. The helper largestDeviation measures that distance as a nearest-sample value.
 * Null inputs must give a null result.
 */
#include "nurbs/knot_vector_curves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "containers/vector.h"
#include "nurbs/single_constraint.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/nurbs_test_support.h"

namespace {

// A bent planar cubic on [0, 1].
std::unique_ptr<NurbsSurf> bentCurve()
{
    return std::unique_ptr<NurbsSurf>(nurbs_test::makeCurve(
        {0, 0, 0, 0, 1, 1, 1, 1}, 3, {Vector(0, 0, 0), Vector(1, 2, 0), Vector(2, -1, 0), Vector(3, 0, 1)}));
}

// Largest distance of 60 points of c from a dense sampling of the target.
double largestDeviation(NurbsSurf *c, CParametricGeometry *target)
{
    // 4001 samples at k / 4000 assume the target's domain is [0, 1]; the nearest sample is at most
    // 1/8000 of the domain away in parameter, which bounds the error this measure adds.
    std::vector<Vector> dense;
    for (int k = 0; k <= 4000; ++k)
        dense.push_back(target->pointAt(k / 4000.0, 0.0));
    double worst = 0.0;
    for (int j = 0; j <= 60; ++j) {
        // The fitted curve is sampled over its own domain, startU to endU, at 61 evenly spaced
        // parameters, so the check works whatever domain the result has.
        const Vector p = c->pointAt(c->startU() + (c->endU() - c->startU()) * j / 60.0, 0.0);
        // Starts larger than any real distance, so the first sample always replaces it.
        double nearest = 1e300;
        for (const Vector &q : dense)
            nearest = std::min(nearest, nurbs_test::dist(p, q));
        worst = std::max(worst, nearest);
    }
    return worst;
}

// Indices of the control points held by fixing constraints.
std::vector<int> fixedIndices(const NurbsSurf &c)
{
    std::vector<int> out;
    for (int q = 0; q < c.constraints.count; ++q) {
        // Constraints of any other type are skipped; each single-control-point constraint must fix
        // its point, and a non-fixing one fails the test but is still listed.
        if (c.constraints.items[q]->getType() != singleCpConstraint)
            continue;
        const CIJSingleConstraint *one = static_cast<const CIJSingleConstraint *>(c.constraints.items[q]);
        EXPECT_EQ(one->kind, SingleFixType::fixed);
        out.push_back(one->i);
    }
    return out;
}

}  // namespace

// A straight target met by the start curve: its control points stay where they started, on
// the target at i / (m - 1) of its domain, and the ends are fixed.
TEST(ConvertWithKnotVector, StartCurveSamplesTheDomainEvenly)
{
    std::unique_ptr<NurbsSurf> line(nurbs_test::makeCurve(
        {0, 0, 0, 0, 1, 1, 1, 1}, 3, {Vector(0, 0, 0), Vector(1, 1, 0), Vector(2, 2, 0), Vector(3, 3, 0)}));
    // n = 3, p = 3, clamped: four control points over the Bezier vector 0(4) 1(4), so m = 4 and
    // the expected parameters are 0, 1/3, 2/3, 1.
    const knots k(3, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    bool ok = false;
    // Standard output is captured only to keep the conversion's printing out of the test log; the
    // text is discarded.
    testing::internal::CaptureStdout();
    std::unique_ptr<NurbsSurf> r(convertWithKnotVector(line.get(), &k, 0.01, ok));
    testing::internal::GetCapturedStdout();
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(ok);
    ASSERT_EQ(r->nuCtrlPts(), 4);
    EXPECT_FALSE(r->rational);
    for (int i = 0; i < 4; ++i)
        EXPECT_LT(nurbs_test::dist(r->cartesianControlPointValue(i, 0), line->pointAt(i / 3.0, 0.0)), 1e-12) << i;
    // Only the first and last control points are fixed; the two inner ones are free.
    EXPECT_EQ(fixedIndices(*r), std::vector<int>({0, 3}));
}

TEST(ConvertWithKnotVector, EndsFixedUnlessCyclic)
{
    std::unique_ptr<NurbsSurf> bent = bentCurve(), circle(nurbs_test::makeCircle(1.0));
    struct Case {
        const char *name;
        NurbsSurf *target;
        knots k;
        bool endsFixed;
    };
    // The cyclic circle case has no ends to hold, so no fixing constraint may appear at all.
    const std::vector<Case> cases = {
        {"bent cubic, clamped", bent.get(), knots(3, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform), true},
        {"circle, cyclic", circle.get(), knots(10, 3, 0.0, 1.0, knots::CyclicEnd, knots::Uniform), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bool ok = false;
        testing::internal::CaptureStdout();
        std::unique_ptr<NurbsSurf> r(convertWithKnotVector(c.target, &c.k, 0.01, ok, true));
        testing::internal::GetCapturedStdout();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->uKnots->endCondition, c.k.endCondition);
        const int m = r->nuCtrlPts();
        // m comes from the result, so the expected list is {0, m - 1} for the clamped case and
        // empty for the cyclic one.
        EXPECT_EQ(fixedIndices(*r), c.endsFixed ? std::vector<int>({0, m - 1}) : std::vector<int>());
        // The cyclic start curve keeps its control points in step with its knots
        // through the fit and is refined onto the circle like any other.
        EXPECT_TRUE(ok);
        // The bound sits slightly above the 0.01 passed to the conversion, leaving room for the
        // sampling error of largestDeviation.
        EXPECT_LT(largestDeviation(r.get(), c.target), 0.012);
        if (c.endsFixed) {
            // The fixed ends must sit exactly, to 1e-12, on the target's points at parameters 0
            // and 1.
            EXPECT_LT(nurbs_test::dist(r->cartesianControlPointValue(0, 0), c.target->pointAt(0.0, 0.0)), 1e-12);
            EXPECT_LT(nurbs_test::dist(r->cartesianControlPointValue(m - 1, 0), c.target->pointAt(1.0, 0.0)), 1e-12);
        }
    }
}

TEST(ConvertWithKnotVector, NullArgumentsGiveNull)
{
    std::unique_ptr<NurbsSurf> target = bentCurve();
    knots k(3, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    bool ok = true;
    // ok starts as true each time, so the test shows that a null argument resets it to false.
    EXPECT_EQ(convertWithKnotVector(nullptr, &k, 0.01, ok), nullptr);
    EXPECT_FALSE(ok);
    ok = true;
    EXPECT_EQ(convertWithKnotVector(target.get(), nullptr, 0.01, ok), nullptr);
    EXPECT_FALSE(ok);
}

// On a straight target the spaced start curve already lies on the target: its control
// points stay at the model polygon's length fractions of the target.
TEST(CurveWithPolygonSpacing, ControlPointsFollowTheModelPolygon)
{
    // A straight degree-1 target from x = 0 to x = 10, so a length fraction f of the model maps to
    // the point x = 10 f.
    std::unique_ptr<NurbsSurf> target(nurbs_test::makeCurve(
        {0, 0, 1, 1}, 1, {Vector(0, 0, 0), Vector(10, 0, 0)}));
    struct Case {
        const char *name;
        std::vector<Vector> model;
        std::vector<double> expectedX;
    };
    // Bunched polygon: segment lengths 0.1, 0.1, 0.8 sum to 1, cumulative fractions 0, 0.1, 0.2, 1
    // give x = 0, 1, 2, 10. A polygon of length 0 falls back to even fractions 0, 1/3, 2/3, 1,
    // giving x = 0, 10/3, 20/3, 10.
    const std::vector<Case> cases = {
        {"bunched polygon", {Vector(0, 0, 0), Vector(0.1, 0, 0), Vector(0.2, 0, 0), Vector(1, 0, 0)}, {0, 1, 2, 10}},
        {"polygon of length 0", {Vector(1, 1, 1), Vector(1, 1, 1), Vector(1, 1, 1), Vector(1, 1, 1)},
         {0, 10 / 3.0, 20 / 3.0, 10}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<NurbsSurf> model(nurbs_test::makeCurve({0, 0, 0, 0, 1, 1, 1, 1}, 3, c.model));
        testing::internal::CaptureStdout();
        std::unique_ptr<NurbsSurf> r(curveWithPolygonSpacing(model.get(), target.get()));
        testing::internal::GetCapturedStdout();
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(r->nuCtrlPts(), 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_LT(nurbs_test::dist(r->cartesianControlPointValue(i, 0), Vector(c.expectedX[i], 0, 0)), 1e-6) << i;
    }
    // A valid model and a valid target are kept at hand so that each null argument is tested on
    // its own.
    std::unique_ptr<NurbsSurf> model(nurbs_test::makeCurve({0, 0, 1, 1}, 1, {Vector(0, 0, 0), Vector(1, 0, 0)}));
    EXPECT_EQ(curveWithPolygonSpacing(nullptr, target.get()), nullptr);
    EXPECT_EQ(curveWithPolygonSpacing(model.get(), nullptr), nullptr);
}
