// The base behaviour of CParametricGeometry, on an analytic test curve and on NurbsSurf.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "nurbs/nurbs_surf.h"
#include "nurbs/parametric_geometry.h"
#include "analytic_geometry.h"
#include "nurbs_test_support.h"

using namespace nurbs_test;

// The second argument of line is the direction over the unit domain: line((1,1,1), (3,4,0)) below
// has length 5 = |(3,4,0)|.
TEST(ParametricGeometry, FreshObjectAndFlags) {
    std::unique_ptr<AnalyticCurve> c(line(Vector(0, 0, 0), Vector(1, 0, 0)));
    EXPECT_EQ(c->dimension(), 3);
    EXPECT_TRUE(c->isCurve());
    EXPECT_FALSE(c->isSurface());
    EXPECT_FALSE(c->hasNormal());
    EXPECT_FALSE(c->isReversedU());
    EXPECT_FALSE(c->isReversedV());
    c->reverseU();
    EXPECT_TRUE(c->isReversedU());
    c->reverseU();
    EXPECT_FALSE(c->isReversedU());
    int anchor = 0;
    c->setLinkA(&anchor);
    EXPECT_EQ(c->linkA(), &anchor);
    EXPECT_EQ(c->linkB(), nullptr);

    ZQ::List<double> list;
    list.append(9.0);
    // With false the list keeps its single entry. With true, after setDomain, the domain ends 0.25
    // and 0.75 are appended after the 9.0 already there.
    EXPECT_TRUE(c->addBreakpointsU(list, false));
    EXPECT_EQ(list.count, 1);
    c->setDomain(0, Interval(0.25, 0.75));
    c->addBreakpointsU(list, true);
    ASSERT_EQ(list.count, 3);
    EXPECT_EQ(list[1], 0.25);
    EXPECT_EQ(list[2], 0.75);

    // g starts with 4 sevens. Each Greville call resizes it: to 1 entry, 0, for the v direction,
    // which a curve lacks, and to 2 entries ending at the domain end 0.75 for u.
    Vector g(4);
    g.fill(7.0);
    c->grevilleV(g);
    ASSERT_EQ(g.n, 1);
    EXPECT_EQ(g[0], 0.0);
    c->grevilleU(g);
    ASSERT_EQ(g.n, 2);
    EXPECT_EQ(g[1], 0.75);

    // On a curve principalCurvatures returns false and leaves k1 at its preset 5.
    double k1 = 5, k2 = 5;
    Vector n;
    EXPECT_FALSE(c->principalCurvatures(0.5, 0.0, k1, k2, n));
    EXPECT_EQ(k1, 5.0);
    Vector into;
    EXPECT_TRUE(nearlyEqual(c->pointAtInto(into, 0.5, 0.0), Vector(0.5, 0, 0)));
    // startPoint follows the domain set above, so t = 0.25 gives (0.25, 0, 0).
    EXPECT_TRUE(nearlyEqual(c->startPoint(), Vector(0.25, 0, 0)));
    EXPECT_TRUE(nearlyEqual(c->endTangent(), Vector(1, 0, 0)));
}

TEST(ParametricGeometry, SideVector) {
    std::unique_ptr<AnalyticCurve> a(line(Vector(0, 0, 0), Vector(0.6, 0.8, 0)));
    // The side vector is perpendicular to the line's direction. For example, (1, 0, -1/3) · (1, 2,
    // 3) = 1 + 0 - 1 = 0.
    EXPECT_TRUE(nearlyEqual(a->sideVector(0.3, false), Vector(0, 0, 1)));
    std::unique_ptr<AnalyticCurve> b(line(Vector(0, 0, 0), Vector(1, 2, 3)));
    EXPECT_TRUE(nearlyEqual(b->sideVector(0.3, false), Vector(1, 0, -1.0 / 3.0)));
    const knots k = makeKnots({0, 0, 1, 1}, 1);
    NurbsSurf plane(&k, &k);
    EXPECT_TRUE(nearlyEqual(plane.sideVector(0.3, false), Vector(0, 0, 1)));
}

TEST(ParametricGeometry, LengthAndClosedness) {
    std::unique_ptr<AnalyticCurve> straight(line(Vector(1, 1, 1), Vector(3, 4, 0)));
    EXPECT_NEAR(straight->length(), 5.0, 1e-14);
    EXPECT_FALSE(straight->isClosed());

    // Arcs of the unit circle: closed when the end points lie closer than 0.005 times the length.
    std::unique_ptr<AnalyticCurve> nearlyFull(arc(0.999)), short_(arc(0.99));
    EXPECT_TRUE(nearlyFull->isClosed());   // gap 0.0063, 0.005 L = 0.0314
    EXPECT_FALSE(short_->isClosed());      // gap 0.063, 0.005 L = 0.0311
    std::unique_ptr<AnalyticCurve> ring(arc(0.999));
    EXPECT_TRUE(ring->isClosed());
    // The answer is cached: a changed curve keeps it.
    ring->f = [](double t, Vector &p, Vector &d1, Vector &d2) {
        for (int k = 0; k < 3; ++k) p[k] = t, d1[k] = 1, d2[k] = 0;
    };
    EXPECT_TRUE(ring->isClosed());
    std::unique_ptr<AnalyticCurve> point(line(Vector(1, 1, 1), Vector(0, 0, 0)));
    EXPECT_FALSE(point->isClosed());  // length 0 is open

    std::unique_ptr<AnalyticCurve> full(arc(1.0)), half(arc(0.5));
    EXPECT_TRUE(full->isClosedU());
    EXPECT_FALSE(half->isClosedU());
}

TEST(ParametricGeometry, BoundingBoxSamples) {
    // A sine wave whose extremes lie between the seven refined Greville values.
    std::unique_ptr<AnalyticCurve> wave(new AnalyticCurve([](double t, Vector &p, Vector &d1, Vector &d2) {
        p[0] = t;
        p[1] = std::sin(2 * M_PI * 3.5 * t);
        p[2] = 0;
        d1[0] = 1;
        d1[1] = 2 * M_PI * 3.5 * std::cos(2 * M_PI * 3.5 * t);
        d1[2] = 0;
        d2[0] = d2[1] = d2[2] = 0;
    }));
    Vector lo, hi;
    // Samples at t = k/6 for k = 0 to 6 give the y values 0, -0.5, 0.866, -1, 0.866, -0.5 and 0.
    // So hi[1] is sin(pi/3) and not the true peak of 1. The float box is filled from denser
    // samples and comes within 0.01 of 1.
    wave->boundingBox(lo, hi);
    ASSERT_EQ(lo.n, 3);
    EXPECT_EQ(lo[0], 0.0);
    EXPECT_EQ(hi[0], 1.0);
    double sampledMax = -1;
    for (int k = 0; k <= 6; ++k) sampledMax = std::fmax(sampledMax, std::sin(2 * M_PI * 3.5 * k / 6.0));
    EXPECT_DOUBLE_EQ(hi[1], sampledMax);
    EXPECT_GT(wave->box.maxCorner[1], 0.99f);  // widened by the 20 samples per interval
    EXPECT_LT(wave->box.minCorner[1], -0.99f);
    EXPECT_EQ(wave->box.maxCorner[0], 1.0f);

    // A surface: the grid of Greville values only.
    const knots k = makeKnots({0, 0, 1, 1}, 1);
    NurbsSurf plane(&k, &k);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) plane.setControlPoint(i, j, Vector(i, 2 * j, i * j));
    plane.boundingBox(lo, hi);
    EXPECT_TRUE(nearlyEqual(lo, Vector(0, 0, 0)));
    EXPECT_TRUE(nearlyEqual(hi, Vector(1, 2, 1)));
    EXPECT_EQ(plane.box.maxCorner[1], 2.0f);
}

TEST(ParametricGeometry, CurveBoundingBoxOverFacetPoints) {
    // Straight as far as its derivatives tell, so it facets to its two ends; the
    // wave between them is seen at the five parameters put between them.
    std::unique_ptr<AnalyticCurve> wave(new AnalyticCurve([](double t, Vector &p, Vector &d1, Vector &d2) {
        p[0] = t;
        p[1] = std::sin(2 * M_PI * t);
        p[2] = -2.0;
        d1[0] = 1;
        d1[1] = d1[2] = 0;
        d2[0] = d2[1] = d2[2] = 0;
    }));
    Vector lo, hi;
    // The five parameters put between the two ends together with them give t = k/6, so y reaches
    // only ±sin(pi/3).
    curveBoundingBox(wave.get(), lo, hi);
    ASSERT_EQ(lo.n, 3);
    ASSERT_EQ(hi.n, 3);
    EXPECT_EQ(lo[0], 0.0);
    EXPECT_EQ(hi[0], 1.0);
    EXPECT_NEAR(hi[1], std::sin(M_PI / 3), 1e-15);  // at t = 1/6, not the true 1 at t = 1/4
    EXPECT_NEAR(lo[1], -std::sin(M_PI / 3), 1e-15);
    EXPECT_EQ(lo[2], -2.0);
    EXPECT_EQ(hi[2], -2.0);

    std::unique_ptr<NurbsSurf> circle(makeCircle(3.0));
    // For a circle of radius 3 the box must reach ±3 in x and y.
    curveBoundingBox(circle.get(), lo, hi);
    for (int k = 0; k < 2; ++k) {
        EXPECT_NEAR(lo[k], -3.0, 1e-14);
        EXPECT_NEAR(hi[k], 3.0, 1e-14);
    }
}

TEST(ParametricGeometry, DrawingASurfaceIsNotSupported) {
    const knots k = makeKnots({0, 0, 1, 1}, 1);
    NurbsSurf plane(&k, &k);
    testing::internal::CaptureStdout();
    // Drawing a surface prints only the message below and nothing else.
    plane.draw(0.1, false, false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "render of base surfaces not supported\n");
}

TEST(ParametricGeometry, BoxEdgesDebugFile) {
    // A folder of this process, emptied first: no file of an earlier run is read.
    const std::string dir = "/tmp/velmora-box-edges-" + std::to_string(long(getpid()));
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(std::filesystem::create_directories(dir));
    const char *old = std::getenv("VELMORA_DEBUG_DIR");
    const std::string saved = old ? old : "";
    // The variable is restored right after the write, before the file is read back. Each later
    // test therefore sees the environment it had before this one.
    setenv("VELMORA_DEBUG_DIR", dir.c_str(), 1);
    writeBoxEdges(Vector(0, 0, 0), Vector(1, 2, 3));
    if (old)
        setenv("VELMORA_DEBUG_DIR", saved.c_str(), 1);
    else
        unsetenv("VELMORA_DEBUG_DIR");

    std::ifstream in(dir + "/boxes.out");
    ASSERT_TRUE(in.good());
    // Three edges leave the low corner along x, y and z, and three leave the high corner back
    // along x, y and z. They are read back in that order.
    const Vector ends[6][2] = {{Vector(0, 0, 0), Vector(1, 0, 0)}, {Vector(0, 0, 0), Vector(0, 2, 0)},
                               {Vector(0, 0, 0), Vector(0, 0, 3)}, {Vector(1, 2, 3), Vector(0, 2, 3)},
                               {Vector(1, 2, 3), Vector(1, 0, 3)}, {Vector(1, 2, 3), Vector(1, 2, 0)}};
    for (int e = 0; e < 6; ++e) {
        // Each NurbsSurf built from the stream reads the next edge. A status other than 1 stops
        // the loop, because the later edges would not be read.
        NurbsSurf edge(in);
        ASSERT_EQ(edge.status, 1) << e;
        EXPECT_TRUE(nearlyEqual(edge.startPoint(), ends[e][0])) << e;
        EXPECT_TRUE(nearlyEqual(edge.endPoint(), ends[e][1])) << e;
    }
    in.close();
    std::filesystem::remove_all(dir);
}

TEST(ParametricGeometry, VectorNormalize) {
    Vector v(3, 4, 0);
    v.normalize();
    EXPECT_TRUE(nearlyEqual(v, Vector(0.6, 0.8, 0)));
    Vector zero(3);
    zero.normalize();
    // A zero vector stays zero instead of turning into NaN.
    EXPECT_EQ(squaredNorm(zero), 0.0);
    Vector tiny(1e-17, 0, 0);  // the length is floored at 2.2e-16
    tiny.normalize();
    // The divisor is the 2.2e-16 floor and not the true length, so the result is about 0.045
    // rather than 1.
    EXPECT_DOUBLE_EQ(tiny[0], 1e-17 / 2.2e-16);
}
