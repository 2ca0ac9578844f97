// Simple Newton and simple least-squares fits of control nets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "../support/capture_output.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/simple_fits.h"

namespace {

// A cubic with nu control points on clamped uniform knots along x from 0 to 1, its
// control points lifted by `lift` and its two ends by `endLift`.
NurbsSurf *curve(int nu, double lift, double endLift) {
    const knots kv(nu - 1, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *c = new NurbsSurf(&kv, nullptr);
    for (int i = 0; i < nu; ++i)
        c->setCartesianControlPoint(i, 0, Vector(double(i) / (nu - 1), (i == 0 || i == nu - 1) ? endLift : lift, 0.0));
    return c;
}

// Points on the curve y = 0.2 sin(3 x) along [0, 1].
void wavePoints(CMessPunktArray &points, int n) {
    for (int k = 0; k < n; ++k) {
        const double x = double(k) / (n - 1);
        points.append(MessPunkt(Vector(x, 0.2 * std::sin(3 * x), 0.0), Vector(0.0, 0.0)));
    }
}

}  // namespace

TEST(SimpleNewton, Cases) {
    {
        // Iteration limit 0: one pass, one "res=", quant 0.
        std::unique_ptr<NurbsSurf> c(curve(6, 0.5, 0.0));
        CMessPunktArray points;
        wavePoints(points, 50);
        CMessPunktSubset all(points);
        all.selectAll();
        const std::string out = testsupport::captureStdout([&] { simpleNewton(c.get(), all, 1e-9, 1, 0); });
        EXPECT_EQ(testsupport::countOf(out, "res="), 1);
        EXPECT_NE(out.find("cgiter=6\n"), std::string::npos);
        EXPECT_NE(out.find("simpleNewton terminated with quant=0\n"), std::string::npos) << out;
    }
    {
        // A curve with nu = 6 moves control points 1 .. 4 only, towards the points.
        std::unique_ptr<NurbsSurf> c(curve(6, 0.5, 0.3)), before(curve(6, 0.5, 0.3));
        CMessPunktArray points;
        wavePoints(points, 50);
        CMessPunktSubset all(points);
        all.selectAll();
        testsupport::captureStdout([&] { simpleNewton(c.get(), all, 1e-9, 1, 3); });
        EXPECT_EQ(norm(vectorDifference(c->controlPointAt(0, 0), before->controlPointAt(0, 0))), 0.0);
        EXPECT_EQ(norm(vectorDifference(c->controlPointAt(5, 0), before->controlPointAt(5, 0))), 0.0);
        for (int i = 1; i <= 4; ++i)
            EXPECT_GT(norm(vectorDifference(c->controlPointAt(i, 0), before->controlPointAt(i, 0))), 1e-3) << i;
    }
}

TEST(SimpleNewton, RisingPassIsUndone) {
    // Ends held high above the points: the solve's interior, meant for free ends, makes the
    // second pass worse; it is undone and the net is the one the fit started from.
    std::unique_ptr<NurbsSurf> c(curve(6, 0.0, 0.3)), before(curve(6, 0.0, 0.3));
    CMessPunktArray points;
    wavePoints(points, 50);
    CMessPunktSubset all(points);
    all.selectAll();
    const std::string out = testsupport::captureStdout([&] { simpleNewton(c.get(), all, 0.0, 1, 30); });
    EXPECT_NE(out.find("simple newton terminated prematurely with res=0.64975 oldres=0.480058\n"), std::string::npos) << out;
    EXPECT_EQ(testsupport::countOf(out, "\nres="), 2);
    for (int i = 0; i < 6; ++i)
        EXPECT_LT(norm(vectorDifference(c->controlPointAt(i, 0), before->controlPointAt(i, 0))), 1e-15);
}

TEST(SimpleApprox, Cases) {
    // A flat bicubic 5 x 4 net and four curves across it at v = 0, 1/3, 2/3, 1 bulging in z.
    const knots ku(4, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform), kv(3, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    auto flat = [&] {
        NurbsSurf *S = new NurbsSurf(&ku, &kv);
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 4; ++j) S->setCartesianControlPoint(i, j, Vector(i / 4.0, j / 3.0, 0.0));
        return S;
    };
    std::vector<std::unique_ptr<NurbsSurf>> owned;
    ZQ::Array<NurbsSurf *> curves;
    for (int j = 0; j < 4; ++j) {
        const knots k(2, 2, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
        NurbsSurf *c = new NurbsSurf(&k, nullptr);
        c->setCartesianControlPoint(0, 0, Vector(0, j / 3.0, 0));
        c->setCartesianControlPoint(1, 0, Vector(0.5, j / 3.0, 0.6));
        c->setCartesianControlPoint(2, 0, Vector(1, j / 3.0, 0));
        owned.emplace_back(c);
        curves.append(c);
    }
    std::unique_ptr<NurbsSurf> S(flat()), before(flat()), zero(flat());
    const std::string out = testsupport::captureStdout([&] { simpleApprox(curves, S.get(), 2, 1, 2); });
    EXPECT_NE(out.find("starting simpleApprox with "), std::string::npos);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j) {
            const double moved = norm(vectorDifference(S->controlPointAt(i, j), before->controlPointAt(i, j)));
            if (i == 0 || i == 4 || j == 0 || j == 3)
                EXPECT_EQ(moved, 0.0) << i << " " << j;
            else
                EXPECT_GT(moved, 1e-3) << i << " " << j;
        }
    // A factor of 0 samples as 1 does.
    std::unique_ptr<NurbsSurf> one(flat());
    testsupport::captureStdout([&] { simpleApprox(curves, zero.get(), 0, 1, 1); });
    testsupport::captureStdout([&] { simpleApprox(curves, one.get(), 1, 1, 1); });
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(norm(vectorDifference(zero->controlPointAt(i, j), one->controlPointAt(i, j))), 0.0);
    // Curves of four cubic spans give more samples than the factor asks (13 for the 2 x 5
    // asked: three a span): each one is a row of the fit, and the fit pulls the net towards
    // the curves' bulge.
    std::vector<std::unique_ptr<NurbsSurf>> spans;
    ZQ::Array<NurbsSurf *> fourSpan;
    for (int j = 0; j < 4; ++j) {
        const knots k(6, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
        NurbsSurf *c = new NurbsSurf(&k, nullptr);
        for (int i = 0; i < 7; ++i)
            c->setCartesianControlPoint(i, 0, Vector(i / 6.0, j / 3.0, i == 0 || i == 6 ? 0.0 : 0.4));
        spans.emplace_back(c);
        fourSpan.append(c);
    }
    std::unique_ptr<NurbsSurf> many(flat());
    const std::string manyOut = testsupport::captureStdout([&] { simpleApprox(fourSpan, many.get(), 2, 1, 2); });
    int sampled = 0;
    ASSERT_EQ(std::sscanf(manyOut.c_str(), "starting simpleApprox with %d points", &sampled), 1) << manyOut;
    EXPECT_EQ(sampled, 4 * 13);
    for (int i = 1; i < 4; ++i)
        for (int j = 1; j < 3; ++j) {
            const Vector P = many->cartesianControlPointValue(i, j);
            EXPECT_TRUE(std::isfinite(P[2]));
            EXPECT_GT(P[2], 0.1) << i << " " << j;
        }
    // On a curve nothing is written.
    std::unique_ptr<NurbsSurf> c(curve(6, 0.5, 0.0)), c0(curve(6, 0.5, 0.0));
    testsupport::captureStdout([&] { simpleApprox(curves, c.get(), 1, 1, 2); });
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(norm(vectorDifference(c->controlPointAt(i, 0), c0->controlPointAt(i, 0))), 0.0);
}
