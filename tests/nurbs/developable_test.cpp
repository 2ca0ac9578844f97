// Developable rulings, developable ruled surfaces, the normal twist of ruled surfaces and
// the developable-surface optimiser.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>

#include "containers/array.h"
#include "intersection_fixtures.h"
#include "nurbs/developable_ruling.h"
#include "nurbs/make_developable.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs_edit_support.h"
#include "nurbs_test_support.h"
#include "support/capture_output.h"

using namespace nurbs_test;
using namespace intersection_test;
using edit_test::cyclicCurve;
using testsupport::captureStdout;

namespace {

// The circle of radius r at height z (rational quadratic, t in [0, 1]).
NurbsSurf *circleAt(double r, double z) { return makeCircleAt(r, Vector(0.0, 0.0, z)); }

// The ruled surface (v linear) between two curves of one knot vector.
NurbsSurf *ruledBetween(NurbsSurf *a, NurbsSurf *b) {
    // One linear span in v on [0, 1], so v = 0 holds curve a and v = 1 holds curve b.
    const knots linear(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    // The u knots come from a; b is indexed with a's control point count, so both must match.
    NurbsSurf *s = new NurbsSurf(a->uKnots, &linear);
    for (int i = 0; i < a->nuCtrlPts(); ++i) {
        double wa = 1.0, wb = 1.0;
        // The cartesian point is returned and the weight written to wa or wb, so rational input is
        // carried over exactly.
        const Vector A = a->pointAndWeight(i, 0, wa), B = b->pointAndWeight(i, 0, wb);
        s->setControlPointWeighted(i, 0, A, wa);
        s->setControlPointWeighted(i, 1, B, wb);
    }
    // Recomputed from the weights just set.
    s->rational = NurbsSurf::isRational(s);
    return s;
}

// Six control points with x near 0 to 5 and y, z jittered by up to 0.3 around height z; a fixed
// seed gives the same curve on every run.
NurbsSurf *wavyCubic(unsigned seed, double z) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> noise(-0.3, 0.3);
    std::vector<Vector> pts;
    for (int i = 0; i < 6; ++i) pts.push_back(Vector(i + noise(gen), noise(gen), z + noise(gen)));
    // Ten clamped cubic knots give 10 - 4 = 6 control points.
    return makeCurve({0, 0, 0, 0, 0.3, 0.6, 1, 1, 1, 1}, 3, pts);
}

}  // namespace

TEST(DevelopableRuling, CoplanarParallelAndConeRulings) {
    {
        // Coplanar curves: every ruling lies in their plane, found at the start.
        std::unique_ptr<NurbsSurf> a(circleAt(1.0, 0.0)), b(circleAt(2.0, 0.0));
        double s = 0.1, t = 0.37;
        // Concentric circles in one plane: the start pair already spans a ruling, so s and t come
        // back unchanged.
        EXPECT_TRUE(findDevelopableRuling(a.get(), b.get(), s, t));
        EXPECT_EQ(s, 0.1);
        EXPECT_EQ(t, 0.37);
        // No ruling problem stays active after the call.
        EXPECT_EQ(activeRulingProblem, nullptr);
    }
    {
        // Both segments point along x, so any pair of points spans a plane with both tangents.
        std::unique_ptr<NurbsSurf> a(makeSegment(Vector(0, 0, 0), Vector(1, 0, 0))),
            b(makeSegment(Vector(0, 1, 1), Vector(2, 1, 1)));
        double s = 0.2, t = 0.9;
        EXPECT_TRUE(findDevelopableRuling(a.get(), b.get(), s, t));
        EXPECT_EQ(s, 0.2);
        EXPECT_EQ(t, 0.9);
    }
    {
        // A cone between two circles: the search moves a skew start pair onto a ruling.
        std::unique_ptr<NurbsSurf> a(circleAt(1.0, 0.0)), b(circleAt(2.0, 1.0));
        double s = 0.3, t = 0.34;
        const bool found = findDevelopableRuling(a.get(), b.get(), s, t);
        // A fresh problem at the found pair, built only to read its triple product T.
        CRulingProblem check(a.get(), b.get(), s, t);
        Vector g(2);
        check.tripleProductObjective(false, Vector(s, t), g);
        EXPECT_TRUE(found);
        EXPECT_LT(std::fabs(check.T), std::sqrt(2.0) * 1e-8);
        // At least one parameter moved away from the skew start.
        EXPECT_FALSE(s == 0.3 && t == 0.34);
    }
    {
        // One curve, a ruling of length 0: the objective answers 1 with no gradient.
        std::unique_ptr<NurbsSurf> a(wavyCubic(3, 0.0));
        // With no second curve the ruling runs from a to itself, with length 0 at equal
        // parameters.
        CRulingProblem record(a.get(), nullptr, 0.4, 0.4);
        Vector g(2);
        // Preset to 5 so that the zeroing is visible.
        g[0] = g[1] = 5.0;
        EXPECT_EQ(record.tripleProductObjective(true, Vector(0.4, 0.4), g), 1.0);
        EXPECT_EQ(g[0], 0.0);
        EXPECT_EQ(g[1], 0.0);
        // At distinct parameters the value is below 0.5 and the gradient is finite.
        EXPECT_LT(record.tripleProductObjective(true, Vector(0.2, 0.7), g), 0.5);
        EXPECT_TRUE(std::isfinite(g[0]) && std::isfinite(g[1]));
    }
}

TEST(DevelopableRuling, NormalDeviationGradientMatchesDifferences) {
    // Open curves, and closed (cyclic) ones whose wrapped basis indices fold onto their
    // control points.
    for (const bool closed : {false, true}) {
        std::unique_ptr<NurbsSurf> a(closed ? cyclicCurve(3) : wavyCubic(5, 0.0));
        std::unique_ptr<NurbsSurf> b(closed ? cyclicCurve(4) : wavyCubic(6, 2.0));
        if (closed)
            for (int i = 0; i < b->nuCtrlPts(); ++i) {
                double w = 1.0;
                Vector P = b->pointAndWeight(i, 0, w);
                P[0] *= 1.5;
                P[1] *= 1.5;
                P[2] += 1.5;
                b->setControlPointWeighted(i, 0, P, w);
            }
        CRulingProblem record(a.get(), b.get(), 0.0, 0.0);
        Vector breaks;
        a->uKnots->breakpoints(breaks, 0);
        record.samples = Vector(breaks, 6);
        const int n = a->nuCtrlPts();
        // Variables per control index i: a's x, y, z, then b's x, y, z.
        Vector x(6 * n);
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < 3; ++c) {
                x[6 * i + c] = a->cartesianControlPointValue(i, 0)[c];
                x[6 * i + 3 + c] = b->cartesianControlPointValue(i, 0)[c];
            }
        Vector g, fd;
        const double f0 = record.normalDeviationObjective(true, x, g);
        EXPECT_GT(f0, 1e-3) << closed;
        // The objective is half the sum of the residuals.
        EXPECT_NEAR(componentSum(record.residuals), 2.0 * f0, 1e-12);
        record.finiteDifferenceGradient(f0, x, fd);
        ASSERT_EQ(g.n, 6 * n);
        double diff = 0.0, size = 0.0;
        for (int k = 0; k < g.n; ++k) {
            diff += (g[k] - fd[k]) * (g[k] - fd[k]);
            size += g[k] * g[k];
        }
        // Relative 2-norm error of the analytic gradient against the differences.
        EXPECT_LT(std::sqrt(diff / size), 1e-5) << closed;
        double w = 0.0;
        // The evaluation writes the curves back with weight 1, so a's weights are 1 after it.
        a->pointAndWeight(1, 0, w);
        EXPECT_EQ(w, 1.0);  // the curves hold the evaluated points with weight 1
    }
}

TEST(DevelopableRuling, NormalTwist) {
    // Reused by every block below; each call refills them, and the sphere leaves them empty.
    ZQ::Array<double> u, angles;
    {
        std::unique_ptr<NurbsSurf> tube(makeTube());
        // The tube's normal stays fixed along each ruling, so every angle is below 1e-5 and the
        // call succeeds.
        EXPECT_TRUE(ruledSurfaceNormalTwist(tube.get(), u, angles, 1e-3));
        ASSERT_GT(angles.count, 10);
        EXPECT_EQ(u.count, angles.count);
        for (int k = 0; k < angles.count; ++k) EXPECT_LT(angles.items[k], 1e-5);
    }
    {
        std::unique_ptr<NurbsSurf> a(circleAt(1.0, 0.0)), b(circleAt(2.0, 1.0));
        // The cone between radius 1 at z = 0 and radius 2 at z = 1 is developable, so there is
        // again no twist.
        std::unique_ptr<NurbsSurf> cone(ruledBetween(a.get(), b.get()));
        EXPECT_TRUE(ruledSurfaceNormalTwist(cone.get(), u, angles, 1e-3));
        for (int k = 0; k < angles.count; ++k) EXPECT_LT(angles.items[k], 1e-5);
    }
    {
        // z = xy: degree 1 in u (exchanged first); every ruling twists.
        std::unique_ptr<NurbsSurf> saddle(makeBilinear(Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(1, 1, 1)));
        // Every angle is above the limit 1.0, so the call reports false.
        EXPECT_FALSE(ruledSurfaceNormalTwist(saddle.get(), u, angles, 1.0));
        ASSERT_GT(angles.count, 0);
        for (int k = 0; k < angles.count; ++k) EXPECT_GT(angles.items[k], 1.0);
    }
    {
        std::unique_ptr<NurbsSurf> sphere(makeSphere(1.0, Vector(0, 0, 0)));
        // The sphere is not ruled: false, and both arrays empty even with limit 90.
        EXPECT_FALSE(ruledSurfaceNormalTwist(sphere.get(), u, angles, 90.0));
        EXPECT_EQ(u.count, 0);
        EXPECT_EQ(angles.count, 0);
    }
}

TEST(DevelopableRuling, RuledSurfaceBecomesLessTwisted) {
    std::unique_ptr<NurbsSurf> a(wavyCubic(8, 0.0)), b(wavyCubic(9, 2.0));
    // Weight 2 on one control point makes b rational.
    b->setControlPointWeighted(2, 0, b->cartesianControlPointValue(2, 0), 2.0);  // rational input
    b->rational = true;
    std::unique_ptr<NurbsSurf> before(ruledBetween(a.get(), b.get()));
    ZQ::Array<double> u, angles0, angles1;
    // Limit 0 only collects the angles before optimising; the return value is not used.
    ruledSurfaceNormalTwist(before.get(), u, angles0, 0.0);
    std::unique_ptr<NurbsSurf> result(developableRuledSurface(a.get(), b.get(), 40));
    EXPECT_EQ(activeRulingProblem, nullptr);
    ASSERT_TRUE(result);
    // Degree 1 across the two curves and cubic along them, the reverse of the ruledBetween layout.
    EXPECT_EQ(result->uKnots->p, 1);
    EXPECT_EQ(result->nuCtrlPts(), 2);
    EXPECT_EQ(result->vKnots->p, 3);
    EXPECT_EQ(result->nvCtrlPts(), 6);
    ruledSurfaceNormalTwist(result.get(), u, angles1, 0.0);
    double sum0 = 0.0, sum1 = 0.0;
    for (int k = 0; k < angles0.count; ++k) sum0 += angles0.items[k] * angles0.items[k];
    for (int k = 0; k < angles1.count; ++k) sum1 += angles1.items[k] * angles1.items[k];
    // The sum of squared twist angles must at least halve.
    EXPECT_LT(sum1, 0.5 * sum0);
    // The input curves are changed in place: b's weights become 1, and the result's two rows equal
    // a's and b's control points.
    for (int i = 0; i < 6; ++i) {
        double w = 0.0;
        b->pointAndWeight(i, 0, w);
        EXPECT_EQ(w, 1.0);
        EXPECT_LT(dist(result->cartesianControlPointValue(0, i), a->cartesianControlPointValue(i, 0)), 1e-12);
        EXPECT_LT(dist(result->cartesianControlPointValue(1, i), b->cartesianControlPointValue(i, 0)), 1e-12);
    }
}

TEST(MakeDevelopable, BentPatchPlaneAndRuledPath) {
    {
        // A gently bent (elliptic) bicubic patch.
        const knots k = makeKnots({0, 0, 0, 0, 1, 1, 1, 1}, 3);
        std::unique_ptr<NurbsSurf> patch(new NurbsSurf(&k, &k));
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i)
                patch->setCartesianControlPoint(i, j, Vector(i, j, 0.15 * ((i - 1.5) * (i - 1.5) + (j - 1.5) * (j - 1.5))));
        std::unique_ptr<NurbsSurf> copy(new NurbsSurf(*patch));
        double first = 0.0, last = 0.0;
        NurbsSurf *raw = nullptr;
        const std::string out = captureStdout([&] { raw = makeDevelopable(patch.get(), first, last, 2); });
        std::unique_ptr<NurbsSurf> result(raw);
        ASSERT_TRUE(result);
        // One scale line, and at least two RMS lines, none of them -1.
        EXPECT_EQ(testsupport::countOf(out, "scale = "), 1);
        EXPECT_GE(testsupport::countOf(out, "lastRMS(|kappa|))="), 2);
        EXPECT_EQ(out.find("lastRMS(|kappa|))=-1"), std::string::npos);
        EXPECT_GT(first, 0.0);
        // The RMS curvature falls from first to last.
        EXPECT_LT(last, first);
        // The input patch is untouched; the result is a new surface.
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(patch->cartesianControlPointValue(k % 4, k / 4), copy->cartesianControlPointValue(k % 4, k / 4));
    }
    {
        // A plane: no curvature to remove, an unchanged copy and RMS 0 without NaN.
        const knots k = makeKnots({0, 0, 0, 0, 1, 1, 1, 1}, 3);
        std::unique_ptr<NurbsSurf> plane(new NurbsSurf(&k, &k));
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) plane->setCartesianControlPoint(i, j, Vector(i, j, 0.5 * i - 0.25 * j));
        // Preset to -5 so that the writes of 0 are visible.
        double first = -5.0, last = -5.0;
        NurbsSurf *raw = nullptr;
        captureStdout([&] { raw = makeDevelopable(plane.get(), first, last, 3); });
        std::unique_ptr<NurbsSurf> result(raw);
        EXPECT_EQ(first, 0.0);
        EXPECT_EQ(last, 0.0);
        for (int q = 0; q < 16; ++q)
            EXPECT_EQ(result->cartesianControlPointValue(q % 4, q / 4), plane->cartesianControlPointValue(q % 4, q / 4));
    }
    {
        // Degree 1 in u: the ruled path; RMS outputs -1.
        std::unique_ptr<NurbsSurf> a(wavyCubic(1, 0.0)), b(wavyCubic(2, 2.0));
        std::unique_ptr<NurbsSurf> ruled(ruledBetween(a.get(), b.get()));
        // After the swap the surface is degree 1 in u, which takes the ruled path.
        std::unique_ptr<NurbsSurf> swapped(swapUVCopy(ruled.get()));
        ASSERT_EQ(swapped->uKnots->p, 1);
        double first = 0.0, last = 0.0;
        std::unique_ptr<NurbsSurf> result(makeDevelopable(swapped.get(), first, last, 10));
        // The ruled path sets both RMS outputs to -1.
        EXPECT_EQ(first, -1.0);
        EXPECT_EQ(last, -1.0);
        EXPECT_EQ(result->uKnots->p, 1);
        EXPECT_EQ(result->vKnots->p, 3);
    }
}
