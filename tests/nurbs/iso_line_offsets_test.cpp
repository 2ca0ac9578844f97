// Offsets of surface iso-lines, boundaries and whole surfaces.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>

#include "../support/capture_output.h"
#include "../support/debug_dir.h"
#include "nurbs/iso_line_offsets.h"
#include "nurbs_test_support.h"
#include "offset_fixtures.h"

namespace {

// The offset polyline that the last iso-line offset left in the debug folder.
std::unique_ptr<NurbsSurf> lastOffsetPolyline(const std::string &folder) {
    std::ifstream in(folder + "/offset-lin.out");
    if (!in) return nullptr;
    return std::unique_ptr<NurbsSurf>(new NurbsSurf(in));
}

}  // namespace

TEST(OffsetSurfaceLinear, QuarterCylinderMovesAlongItsNormal) {
    const double R = 3.0;
    std::unique_ptr<NurbsSurf> s(offset_fixtures::bicubicQuarterCylinder(R, 12, 2.0));
    ASSERT_TRUE(s);
    for (double d : {0.5, -0.5}) {
        std::unique_ptr<NurbsSurf> o(offsetSurfaceLinear(s.get(), d));
        ASSERT_TRUE(o) << d;
        offset_fixtures::expectSameKnots(o->uKnots, s->uKnots);
        offset_fixtures::expectSameKnots(o->vKnots, s->vKnots);
        double worst = 0.0;
        for (int a = 0; a < 20; ++a)
            for (int b = 0; b < 20; ++b) {
                const Vector p = o->evalPoint(a / 19.0, b / 19.0);
                worst = std::max(worst, std::fabs(std::hypot(p[0], p[1]) - (R + d)));
            }
        EXPECT_LT(worst, 1e-3 * R) << d;
        // Along the axis nothing moves: the corners keep their heights.
        EXPECT_NEAR(o->evalPoint(0, 0)[2], 0.0, 1e-9);
        EXPECT_NEAR(o->evalPoint(1, 1)[2], 2.0, 1e-9);
    }
    EXPECT_EQ(offsetSurfaceLinear(nullptr, 1.0), nullptr);
}

TEST(OffsetSurfaceLinear, OffsetLinesRunAlongTheLargerCurvature) {
    const debugdir::ScratchDir dir("offset-lin");
    ASSERT_FALSE(dir.path.empty());
    const debugdir::DebugDirGuard guard(dir.path.c_str());
    // Curved only along v (the quarter cylinder with u and v exchanged): the lines u = const are
    // offset, the last of them at u = 1, where z = 2.
    std::unique_ptr<NurbsSurf> curvedInV(offset_fixtures::bicubicQuarterCylinder(3.0, 8, 2.0));
    curvedInV->swapUV();
    std::unique_ptr<NurbsSurf> o(offsetSurfaceLinear(curvedInV.get(), 0.5));
    ASSERT_TRUE(o);
    std::unique_ptr<NurbsSurf> last = lastOffsetPolyline(dir.path);
    ASSERT_TRUE(last);
    EXPECT_GT(last->nuCtrlPts(), 2);
    for (int i = 0; i < last->nuCtrlPts(); ++i) EXPECT_NEAR(last->cartesianControlPointValue(i, 0)[2], 2.0, 1e-9);

    // Flat: both root-mean-square curvatures are 0, and the lines v = const (the last at y = 1) are used.
    std::unique_ptr<NurbsSurf> flat(offset_fixtures::flatPatch(5, 3, 4, 2));
    o.reset(offsetSurfaceLinear(flat.get(), 0.5));
    ASSERT_TRUE(o);
    last = lastOffsetPolyline(dir.path);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->nuCtrlPts(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(last->cartesianControlPointValue(i, 0)[1], 1.0, 1e-12);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(norm(vectorDifference(o->cartesianControlPointValue(i, j),
                                              vectorSum(flat->cartesianControlPointValue(i, j), Vector(0, 0, 0.5)))),
                        0.0, 1e-9);
}

TEST(OffsetSurfaceLinear, LineWithoutOffsetGivesNoSurface) {
    // Inwards by more than the radius / 1.3 every look-ahead point passes the axis: no sample of the
    // arcs is kept.
    std::unique_ptr<NurbsSurf> s(offset_fixtures::bicubicQuarterCylinder(3.0, 6, 1.0));
    NurbsSurf *o = nullptr;
    const std::string said = testsupport::captureStdout([&] { o = offsetSurfaceLinear(s.get(), -2.5); });
    EXPECT_EQ(o, nullptr);
    EXPECT_EQ(said, "offsetSurfaceLinear: no offset of an iso-line\n");
}

TEST(OffsetBoundaryLinear, FourSides) {
    // x from 0 to 2, y from 0 to 1, z = 0; u: 5 control points of degree 2, v: 6 of degree 3.
    std::unique_ptr<NurbsSurf> s(offset_fixtures::flatPatch(5, 2, 6, 3, 2.0, 1.0));
    struct Case {
        int side;
        int fixed;         // the coordinate that is constant along the side
        double value;      // its value after the offset
        bool alongU;       // the side runs along u
    };
    // Normal distance 1 lifts to z = 1; the side distance 0.2 moves away from the patch.
    const Case cases[] = {{1, 1, -0.2, true}, {2, 1, 1.2, true}, {3, 0, -0.2, false}, {4, 0, 2.2, false}};
    for (const Case &c : cases) {
        std::unique_ptr<NurbsSurf> line(offsetBoundaryLinear(s.get(), c.side, 1.0, 0.2));
        ASSERT_TRUE(line) << c.side;
        offset_fixtures::expectSameKnots(line->uKnots, c.alongU ? s->uKnots : s->vKnots);
        const int run = c.alongU ? 0 : 1;
        const double length = c.alongU ? 2.0 : 1.0;
        for (int i = 0; i < line->nuCtrlPts(); ++i) {
            const Vector p = line->cartesianControlPointValue(i, 0);
            EXPECT_NEAR(p[2], 1.0, 1e-9) << c.side << " " << i;
            EXPECT_NEAR(p[c.fixed], c.value, 1e-9) << c.side << " " << i;
            if (i > 0) {
                EXPECT_GT(p[run], line->cartesianControlPointValue(i - 1, 0)[run]);
            }
        }
        EXPECT_NEAR(line->evalPoint(line->startU(), 0)[run], 0.0, 1e-9);
        EXPECT_NEAR(line->evalPoint(line->endU(), 0)[run], length, 1e-9);
    }
    for (int side : {0, 5}) EXPECT_EQ(offsetBoundaryLinear(s.get(), side, 1.0, 0.0), nullptr);
    EXPECT_EQ(offsetIsoLineLinear(nullptr, 3, 0.5, 1.0, 0.0), nullptr);
}

TEST(OffsetSurfaceLinear, ClosedDirectionIsRefused) {
    // A closed tube: u runs around on a cyclic cubic knot vector (12 points on the circle of
    // radius 3), v runs along the axis from z = 0 to z = 2. The offset lines run around it, and a
    // line on the open knot vector cannot stand in for a cyclic row: the offset is refused.
    const knots ku(11, 3, 0.0, 1.0, knots::CyclicEnd, knots::Uniform);
    const knots kv(3, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    std::unique_ptr<NurbsSurf> tube(new NurbsSurf(&ku, &kv));
    for (int i = 0; i < tube->nuCtrlPts(); ++i)
        for (int j = 0; j < 4; ++j) {
            const double a = 2.0 * M_PI * i / tube->nuCtrlPts();
            tube->setControlPoint(i, j, Vector(3.0 * std::cos(a), 3.0 * std::sin(a), 2.0 * j / 3.0));
        }
    NurbsSurf *o = nullptr;
    const std::string said = testsupport::captureStdout([&] { o = offsetSurfaceLinear(tube.get(), 0.3); });
    EXPECT_EQ(o, nullptr);
    delete o;
    EXPECT_EQ(said, "offsetSurfaceLinear: no offset of an iso-line\n");
    NurbsSurf *around = nullptr;
    testsupport::captureStdout([&] { around = offsetIsoLineLinear(tube.get(), 3, 0.5, 0.3, 0.0); });
    EXPECT_EQ(around, nullptr);
    delete around;
    // The open direction is offset as before: the line u = 0 along the axis moves out by 0.3.
    std::unique_ptr<NurbsSurf> along;
    testsupport::captureStdout([&] { along.reset(offsetIsoLineLinear(tube.get(), 2, 0.0, 0.3, 0.0)); });
    ASSERT_TRUE(along);
    const Vector base = tube->evalPoint(0.0, 0.5), moved = along->evalPoint(0.5, 0.0);
    EXPECT_NEAR(std::fabs(std::hypot(moved[0], moved[1]) - std::hypot(base[0], base[1])), 0.3, 1e-3);
}
