#include "toolbox/arc_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "../support/capture_output.h"
#include "containers/messpunkt.h"
#include "nurbs/nurbs_surf.h"

namespace {

// n points of the arc of radius r around centre in the plane spanned by e1, e2, from
// angle a0 to a1.
CMessPunktArray arcPoints(int n, double r, const Vector &centre, const Vector &e1, const Vector &e2, double a0,
                          double a1) {
    CMessPunktArray pts;
    for (int i = 0; i < n; ++i) {
        const double a = a0 + (a1 - a0) * i / (n - 1);
        Vector p(3);
        for (int c = 0; c < 3; ++c)
            p[c] = centre[c] + r * (std::cos(a) * e1[c] + std::sin(a) * e2[c]);
        pts.append(MessPunkt(p, Vector()));
    }
    return pts;
}

double maxRadiusError(NurbsSurf *curve, const Vector &centre, double r) {
    double worst = 0.0;
    for (int i = 0; i <= 50; ++i) {
        const Vector p = curve->evalPoint(i / 50.0, 0.0);
        worst = std::fmax(worst, std::fabs(norm(vectorDifference(p, centre)) - r));
    }
    return worst;
}

Vector controlPoint(NurbsSurf *c, int i, double &w) { return c->pointAndWeight(i, 0, w); }

}  // namespace

TEST(FitCircularArc, GivenRadiusAndFittedArcStayOnTheCircle) {
    const Vector centre(1.0, -2.0, 0.5);
    const double s = std::sqrt(0.5);
    const Vector e1(1.0, 0.0, 0.0), e2(0.0, s, s);  // a tilted plane
    CMessPunktArray pts = arcPoints(30, 7.0, centre, e1, e2, 0.2, 1.9);
    CMessPunktSubset subset(pts);
    subset.selectAll();
    const Vector p0 = pts.items[0].Point, p2 = pts.items[29].Point;
    const double chord = norm(vectorDifference(p2, p0));

    std::unique_ptr<NurbsSurf> exact(fitCircularArc(subset, 7.0));
    ASSERT_NE(exact, nullptr);
    double w = 0.0;
    controlPoint(exact.get(), 1, w);
    EXPECT_EQ(w, std::sqrt(1.0 - (chord / 14.0) * (chord / 14.0)));
    EXPECT_LT(maxRadiusError(exact.get(), centre, 7.0), 1e-9);

    testing::internal::CaptureStdout();
    std::unique_ptr<NurbsSurf> fitted(fitCircularArc(subset, 0.0));
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(fitted, nullptr);
    EXPECT_NE(out.find("last result(not a circle) \n"), std::string::npos);
    double w0 = 0.0, w2 = 0.0;
    EXPECT_EQ(controlPoint(fitted.get(), 0, w0), p0);
    EXPECT_EQ(controlPoint(fitted.get(), 2, w2), p2);
    EXPECT_EQ(w0, 1.0);
    EXPECT_EQ(w2, 1.0);
    EXPECT_LT(maxRadiusError(fitted.get(), centre, 7.0), 5e-3);  // five passes
}

TEST(FitCircularArc, CollinearAndDegenerateInputs) {
    // Collinear, evenly spaced: the straight segment, no number lost.
    CMessPunktArray line;
    for (int i = 0; i < 9; ++i)
        line.append(MessPunkt(Vector(i * 0.5, 1.0, 2.0), Vector()));
    CMessPunktSubset all(line);
    all.selectAll();
    testing::internal::CaptureStdout();
    std::unique_ptr<NurbsSurf> straight(fitCircularArc(all, 0.0));
    testing::internal::GetCapturedStdout();
    ASSERT_NE(straight, nullptr);
    for (int i = 0; i <= 10; ++i) {
        const Vector p = straight->evalPoint(i / 10.0, 0.0);
        ASSERT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]));
        EXPECT_NEAR(p[1], 1.0, 1e-9);
        EXPECT_NEAR(p[2], 2.0, 1e-9);
    }

    // A zero chord, and a radius below half the chord: null with one line each.
    CMessPunktArray loop = arcPoints(12, 1.0, Vector(0.0, 0.0, 0.0), Vector(1.0, 0.0, 0.0), Vector(0.0, 1.0, 0.0),
                                     0.0, 2.0 * M_PI);
    CMessPunktSubset closed(loop);
    closed.selectAll();
    closed.indices.items[11] = 0;  // ends on its first point exactly
    CMessPunktSubset lineAgain(line);
    lineAgain.selectAll();
    for (int c = 0; c < 2; ++c) {
        testing::internal::CaptureStdout();
        std::unique_ptr<NurbsSurf> none(c == 0 ? fitCircularArc(closed, 0.0) : fitCircularArc(lineAgain, 1.9));
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(none, nullptr);
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
    }
}

TEST(FitCircularArc, WideArcsOfExactPointsComeOutOnTheirCircle) {
    // Thirty exact points of arcs of radius 7 opening 1.7, 2.5 and 3.0 rad: the fitted arc
    // has the circle's weight cos(opening / 2) and lies on the circle of radius 7, however
    // far the start weight (from the centroid) is from it.
    const Vector centre(0.5, 1.0, -2.0);
    for (double opening : {1.7, 2.5, 3.0}) {
        SCOPED_TRACE(opening);
        CMessPunktArray pts = arcPoints(30, 7.0, centre, Vector(1, 0, 0), Vector(0, 1, 0), 0.3, 0.3 + opening);
        CMessPunktSubset subset(pts);
        subset.selectAll();
        testing::internal::CaptureStdout();
        std::unique_ptr<NurbsSurf> arc(fitCircularArc(subset, 0.0));
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_NE(arc, nullptr);
        EXPECT_EQ(testsupport::countOf(out, "last result(not a circle) \n"), 1);
        double w = 0.0;
        controlPoint(arc.get(), 1, w);
        EXPECT_NEAR(w, std::cos(opening / 2), 1e-6);
        EXPECT_LT(maxRadiusError(arc.get(), centre, 7.0), 1e-5);
    }
}
