#include "net/junction_continuity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "containers/vector.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/nurbs_test_support.h"
#include "support/capture_output.h"

namespace {

// A bicubic on uniform clamped knots, 7 x 7 control points (i, j, 0); the control point
// (3, 3) lowered by dent.
NurbsSurf *flatNet(double dent) {
    const knots k = nurbs_test::makeKnots({0, 0, 0, 0, 0.25, 0.5, 0.75, 1, 1, 1, 1}, 3);
    NurbsSurf *s = new NurbsSurf(&k, &k);
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 7; ++j)
            s->setControlPoint(i, j, Vector(i, j, i == 3 && j == 3 ? -dent : 0.0));
    return s;
}

double z(NurbsSurf *s, int i, int j) {
    double w = 1.0;
    return s->pointAndWeight(i, j, w)[2];
}

}  // namespace

// The smoothing tools on a flat net and on a symmetric dent of depth h.
TEST(JunctionContinuity, FlatNetAndSymmetricDent) {
    const double h = 0.05;
    struct Case {
        double dent;
        int smoothed;
        double smoothedZ;
    };
    for (const Case &c : {Case{0.0, 0, 0.0}, Case{h, 1, 0.2 * h}}) {
        SCOPED_TRACE(c.dent);
        std::unique_ptr<NurbsSurf> net(flatNet(c.dent));
        NurbsSurf *raw = nullptr;
        const std::string out = testsupport::captureStdout([&] { raw = smoothJunctions(net.get()); });
        std::unique_ptr<NurbsSurf> smooth(raw);
        // The raised point tilts the normals of its neighbours, which may be raised in turn.
        if (c.dent == 0.0) {
            EXPECT_EQ(out, "altered 0 junctions.\n");
        } else {
            EXPECT_EQ(out.rfind("altered ", 0), 0u);
            EXPECT_NE(out, "altered 0 junctions.\n");
        }
        EXPECT_NEAR(z(smooth.get(), 3, 3), c.smoothedZ, 1e-12);
        EXPECT_EQ(z(net.get(), 3, 3), -c.dent);  // the input stays
        for (int i = 0; i < 7 && c.dent == 0.0; ++i)
            for (int j = 0; j < 7; ++j)
                if (i != 3 || j != 3) {
                    EXPECT_EQ(z(smooth.get(), i, j), 0.0) << i << " " << j;
                }

        EXPECT_EQ(liftControlPoints(net.get()), c.smoothed);
        EXPECT_NEAR(z(net.get(), 3, 3), 0.0, 1e-12);
    }
}

// A neighbour on the control point itself is counted and moves nothing.
TEST(JunctionContinuity, CoincidingNeighbourIsCountedWithoutMoving) {
    std::unique_ptr<NurbsSurf> net(flatNet(0.0));
    net->setControlPoint(2, 3, Vector(3, 3, 0));
    const int count = liftControlPoints(net.get());
    EXPECT_GE(count, 2);  // (3, 3) sees (2, 3) and (2, 3) sees (3, 3)
    double w = 1.0;
    const Vector p = net->pointAndWeight(3, 3, w);
    EXPECT_TRUE(std::isfinite(p[2]));
    EXPECT_EQ(p[2], 0.0);
}

TEST(JunctionContinuity, JoinCurveEndsMeetsOnTheLegLines) {
    // Legs along y = 0 (a) and x = 2 (b) meet in (2, 0, 0); a's end is weighted.
    std::unique_ptr<NurbsSurf> a(nurbs_test::makeCurve({0, 0, 0, 1, 1, 1}, 2,
                                                       {Vector(0, 1, 0), Vector(0.5, 0, 0), Vector(1.5, 0, 0)},
                                                       {1, 1, 2}));
    std::unique_ptr<NurbsSurf> b(
        nurbs_test::makeCurve({0, 0, 1, 1}, 1, {Vector(2, 3, 0), Vector(2, 1, 0)}));
    joinCurveEnds(a.get(), b.get());
    for (NurbsSurf *c : {a.get(), b.get()}) {
        double w = 0.0;
        const Vector e = c->pointAndWeight(c->uKnots->n, 0, w);
        EXPECT_NEAR(e[0], 2.0, 1e-12);
        EXPECT_NEAR(e[1], 0.0, 1e-12);
        EXPECT_NEAR(e[2], 0.0, 1e-12);
        EXPECT_EQ(w, 1.0);
    }
}

TEST(JunctionContinuity, ControlLegLengths) {
    std::unique_ptr<NurbsSurf> c(
        nurbs_test::makeCurve({0, 0, 0, 1, 1, 1}, 2, {Vector(0, 0, 0), Vector(3, 4, 0), Vector(3, 4, 2)}));
    Vector out(Vector(7, 8, 9));
    for (int direction : {1, 4}) {
        controlLegLengths(c.get(), out, direction, 0);
        ASSERT_EQ(out.n, 3);
        EXPECT_EQ(out[0], 7.0);
    }
    controlLegLengths(c.get(), out, 3, 0);
    ASSERT_EQ(out.n, 2);
    EXPECT_EQ(out[0], 5.0);
    EXPECT_EQ(out[1], 2.0);

    std::unique_ptr<NurbsSurf> net(flatNet(0.0));
    controlLegLengths(net.get(), out, 2, 4);
    ASSERT_EQ(out.n, 6);
    EXPECT_EQ(out[5], 1.0);
}

// The plane through the column i = last (x = 6) is nearest to the east side, which then
// lies in the plane with the next column mirror-symmetric across it.
TEST(JunctionContinuity, SymmetryAtTheNearestSide) {
    std::unique_ptr<NurbsSurf> net(flatNet(0.0));
    for (int j = 0; j < 7; ++j)
        net->setControlPoint(6, j, Vector(6.1, j, 0.3));
    applySymmetryPlaneAtNearestSide(net.get(), CPlane(Vector(6, 0, 0), Vector(1, 0, 0)));
    double w = 1.0;
    for (int j = 0; j < 7; ++j) {
        EXPECT_NEAR(net->pointAndWeight(6, j, w)[0], 6.0, 1e-12) << j;
        EXPECT_NEAR(net->pointAndWeight(0, j, w)[0], 0.0, 1e-12) << j;
    }

    // With the east side already in the plane (straight along y) and the two inner columns
    // sheared along the side and lifted: the first inner column leaves the plane at right
    // angles from its boundary point, the second keeps its offset from it except along the
    // side.
    std::unique_ptr<NurbsSurf> sheared(flatNet(0.0));
    for (int j = 0; j < 7; ++j) {
        sheared->setControlPoint(6, j, Vector(6, j, 0.3));
        sheared->setControlPoint(5, j, Vector(5, j + 0.2, 0.1));
        sheared->setControlPoint(4, j, Vector(4, j + 0.4, 0.2));
    }
    applySymmetryPlaneAtNearestSide(sheared.get(), CPlane(Vector(6, 0, 0), Vector(1, 0, 0)));
    for (int j = 0; j < 7; ++j) {
        const Vector B = sheared->pointAndWeight(6, j, w);
        const Vector first = vectorDifference(sheared->pointAndWeight(5, j, w), B);
        const Vector second = vectorDifference(sheared->pointAndWeight(4, j, w), B);
        EXPECT_LT(norm(vectorDifference(first, Vector(-1.0, 0.0, 0.0))), 1e-12) << j;
        EXPECT_LT(norm(vectorDifference(second, Vector(-2.0, 0.0, -0.1))), 1e-12) << j;
    }
}
