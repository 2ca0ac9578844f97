// Transforming faces and topologies, reducing a base surface to its loops and reparametrising
// faces by arc length.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "nurbs/face_transformation.h"
#include "nurbs/knots.h"
#include "nurbs/line_curve.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/transformation.h"
#include "nurbs/point_on_curve.h"
#include "toolbox/point_projection.h"
#include "toolbox/topology.h"
#include "face_fixtures.h"

using face_test::makeParameterPlane;
using face_test::squareLoop;

namespace {

// The bilinear patch over [0, 1]^2 spanning the rectangle [0, a] x [0, b].
NurbsSurf *bilinearPatch(double a, double b) { return face_test::makeUnitParameterPatch(a, b); }

// Degree 1 in u over the knots (0, 0, 0.5, 1, 1) with x = 0, 1, 10: two spans of equal
// parameter length and lengths 1 and 9; v linear over [0, 1] with y = 0 .. 2.
NurbsSurf *unevenSpans()
{
    double values[] = {0.0, 0.0, 0.5, 1.0, 1.0};
    // Three control points in u against five knots at degree 1 (3 + 1 + 1 = 5), so the interior
    // knot 0.5 splits u into the two spans.
    const knots ku(Vector(values, 5), 2, 1);
    const knots kv(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *s = new NurbsSurf(&ku, &kv);
    const double x[] = {0.0, 1.0, 10.0};
    // Both v rows share each x, so the arc length along u is 1 over [0, 0.5] and 9 over [0.5, 1].
    // An arc-length reparametrisation therefore maps u = 0.5 to 1 and u = 1 to 10.
    for (int i = 0; i < 3; ++i) {
        s->setControlPoint(i, 0, Vector(x[i], 0.0, 0.0));
        s->setControlPoint(i, 1, Vector(x[i], 2.0, 0.0));
    }
    return s;
}

double random01()
{
    // Gives values in [0, 1] inclusive; after a fixed std::srand seed the sequence repeats from
    // run to run.
    return std::rand() / double(RAND_MAX);
}

}  // namespace

TEST(FaceTransformation, TranslationMovesSurfaceAndEdgesNotUv)
{
    CTopology topology;
    topology.faces.append(new CFace(makeParameterPlane(0, 1, 0, 1)));
    C3DTransformation T;
    T.translation[0] = 1.0;
    T.translation[1] = 2.0;
    T.translation[2] = 3.0;
    EXPECT_EQ(topology.transform(T), 1);
    CFace &face = *topology.faces[0];
    const Vector p = face.baseSurface->pointAt(0.5, 0.5);
    EXPECT_NEAR(p[0], 1.5, 1e-12);
    EXPECT_NEAR(p[2], 3.0, 1e-12);
    CParCurve *c = face.loops[0]->curves[0];
    // The edge's space curve, at its start, must match the trim curve evaluated on the moved
    // surface, so the edge geometry is moved along with the surface.
    const Vector e = c->edge->curve->pointAt(c->edge->curve->domain(0)->lo, 0.0);
    const Vector s = c->pointAt(c->domain(0)->lo, 0.0);  // the curve on the moved surface
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(e[k], s[k], 1e-9);
    // The uv start point stays in [0, 1] because the translation acts in space, not in parameters.
    double uv[2];
    c->uvStartPointInto(uv);
    EXPECT_GE(uv[0], 0.0);
    EXPECT_LE(uv[0], 1.0);
    EXPECT_NEAR(face.box.min[2], 3.0, 1e-12);
    EXPECT_NEAR(c->points[0][2], 3.0, 1e-12);  // re-sampled
}

TEST(FaceTransformation, SnapToBreakpointTable)
{
    double values[] = {0.0, 0.0, 1.0, 2.0, 2.0};
    const knots k(Vector(values, 5), 2, 1);
    struct Case {
        double t, expected;
    } cases[] = {{1.0 + 5e-5, 1.0}, {0.5, 0.5}, {2.0 - 5e-5, 2.0}, {3.0, 3.0}, {5e-5, 0.0}, {-1.0, -1.0}};
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(snapToBreakpoint(k, c.t), c.expected) << c.t;
}

TEST(FaceTransformation, KnotMidpointUpAndDown)
{
    double values[] = {0.0, 0.0, 1.0, 2.0, 2.0};
    const knots k(Vector(values, 5), 2, 1);
    // The upward call prints a line starting "spitPoints up ", so stdout is captured and checked.
    testing::internal::CaptureStdout();
    // Upward from 0.5, the next knot above is 1, so the midpoint is (0.5 + 1) / 2 = 0.75. Downward
    // from 1.5, the knot below is 1, giving 1.25.
    EXPECT_DOUBLE_EQ(knotMidpoint(k, 0.5, true), 0.75);
    EXPECT_DOUBLE_EQ(knotMidpoint(k, 1.5, false), 1.25);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("spitPoints up "), std::string::npos);
    EXPECT_DOUBLE_EQ(knotMidpoint(k, 0.5, false), 0.5);  // the first span has no knot below
}

TEST(FaceTransformation, FitBaseSurfaceToLoops)
{
    // Loops over [0.2, 0.8] x [0, 1]: u is cut, v (whose box starts below the domain) is not.
    CFace face(makeParameterPlane(0, 1, 0, 1));
    face.setOuterLoop(squareLoop(face.baseSurface, 0.2, 0.0, 0.8, 1.0));
    ASSERT_TRUE(face.fitBaseSurfaceToLoops(false));
    // The cut domain is the loop box widened by 1e-7 on each side, so u runs over [0.1999999,
    // 0.8000001].
    EXPECT_NEAR(face.baseSurface->domain(0)->lo, 0.2 - 1e-7, 1e-12);
    EXPECT_NEAR(face.baseSurface->domain(0)->hi, 0.8 + 1e-7, 1e-12);
    EXPECT_NEAR(face.baseSurface->domain(1)->lo, 0.0, 1e-15);
    EXPECT_NEAR(face.baseSurface->domain(1)->hi, 1.0, 1e-15);
    const Vector p = face.baseSurface->pointAt(0.5, 0.5);
    EXPECT_NEAR(p[0], 0.5, 1e-12);  // the shape stays
    EXPECT_EQ(face.loops[0]->curves[0]->surface(), face.baseSurface);

    // Loops using most of the domain leave the surface alone; domainOnly never cuts.
    CFace wide(makeParameterPlane(0, 1, 0, 1));
    wide.setOuterLoop(squareLoop(wide.baseSurface, 0.05, 0.0, 0.95, 1.0));
    CParametricGeometry *before = wide.baseSurface;
    // Loops reaching within 0.05 of both u ends leave the surface object and its domain as they
    // were.
    ASSERT_TRUE(wide.fitBaseSurfaceToLoops(false));
    EXPECT_EQ(wide.baseSurface, before);
    EXPECT_DOUBLE_EQ(wide.baseSurface->domain(0)->lo, 0.0);
    // With domainOnly set, the same object's domain takes the widened loop box, even past the old
    // end: v hi becomes 1 + 1e-7.
    ASSERT_TRUE(wide.fitBaseSurfaceToLoops(true));
    EXPECT_EQ(wide.baseSurface, before);
    EXPECT_NEAR(wide.baseSurface->domain(0)->lo, 0.05 - 1e-7, 1e-12);
    EXPECT_NEAR(wide.baseSurface->domain(1)->hi, 1.0 + 1e-7, 1e-12);

    // A face with no surface and no loop has nothing to fit, so the call fails.
    CFace empty(nullptr, nullptr);
    EXPECT_FALSE(empty.fitBaseSurfaceToLoops(true));
}

TEST(FaceTransformation, RescaleByArcLengthOfABilinearPatch)
{
    NurbsSurf *before = bilinearPatch(10.0, 5.0);
    // Rescaling works on a copy so the untouched patch can be compared point by point.
    NurbsSurf *s = new NurbsSurf(*before);
    double uLen = 0.0, vLen = 0.0;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(rescaleByArcLength(s, uLen, vLen));
    testing::internal::GetCapturedStdout();
    // For the 10 x 5 rectangle, the arc lengths along u and v are the side lengths, and the domain
    // becomes [0, 10] x [0, 5].
    EXPECT_NEAR(uLen, 10.0, 1e-12);
    EXPECT_NEAR(vLen, 5.0, 1e-12);
    EXPECT_NEAR(s->domain(0)->hi, 10.0, 1e-12);
    EXPECT_NEAR(s->domain(1)->hi, 5.0, 1e-12);
    std::srand(7);
    for (int i = 0; i < 100; ++i) {
        const double u = random01(), v = random01();
        // Each sample (u, v) on the old patch must equal (10u, 5v) on the rescaled one, because
        // the bilinear patch has constant speed in each direction.
        const Vector a = before->pointAt(u, v), b = s->pointAt(10.0 * u, 5.0 * v);
        for (int k = 0; k < 3; ++k)
            ASSERT_NEAR(a[k], b[k], 1e-12) << u << " " << v;
    }
    EXPECT_FALSE(rescaleByArcLength(nullptr, uLen, vLen));
    delete s;
    delete before;
}

TEST(FaceTransformation, RescaleUVKeepsTheTrimLoop)
{
    CFace face(unevenSpans());
    // A degree-1 loop crossing the breakpoint u = 0.5 on two of its sides.
    face.setOuterLoop(squareLoop(face.baseSurface, 0.25, 0.2, 0.75, 0.8));
    CLoop &loop = *face.loops[0];
    // Points of the trim loop in space before the change, per curve at its own parameters.
    ZQ::List<ZQ::List<Vector>> before;
    // Seventeen points per curve, spread evenly over that curve's own parameter domain, before and
    // after the rescale.
    const int samples = 16;
    for (int k = 0; k < loop.numCurves(); ++k) {
        ZQ::List<Vector> row;
        CParCurve *c = loop.curves[k];
        for (int j = 0; j <= samples; ++j) {
            const Interval d = *c->domain(0);
            row.append(c->pointAt(d.lo + (d.hi - d.lo) * j / samples, 0.0));
        }
        before.append(row);
    }
    testing::internal::CaptureStdout();
    ASSERT_TRUE(face.rescaleUV());
    testing::internal::GetCapturedStdout();
    // The new u domain ends at the total length 1 + 9 = 10.
    EXPECT_NEAR(face.baseSurface->domain(0)->hi, 10.0, 1e-9);
    ASSERT_EQ(face.loops[0]->numCurves(), before.count);
    // The same parameter fractions must reach the same space points, so the trim curves were
    // remapped through the uneven map that sends the breakpoint 0.5 to 1.
    for (int k = 0; k < loop.numCurves(); ++k) {
        CParCurve *c = loop.curves[k];
        for (int j = 0; j <= samples; ++j) {
            const Interval d = *c->domain(0);
            const Vector p = c->pointAt(d.lo + (d.hi - d.lo) * j / samples, 0.0);
            for (int q = 0; q < 3; ++q)
                ASSERT_NEAR(p[q], before[k][j][q], 1e-9) << k << " " << j;
        }
        // The edge still describes the curve on the surface: its samples lie on it.
        CParametricGeometry *edge = c->edge->curve;
        for (int j = 0; j <= samples; ++j) {
            const Interval d = *edge->domain(0);
            const Vector e = edge->pointAt(d.lo + (d.hi - d.lo) * j / samples, 0.0);
            // Each edge sample is projected onto the trim curve over its whole domain, starting
            // from the matching fraction. A distance under 1e-9 means the edge still lies on the
            // curve.
            CPointOnCurve foot(c, c->domain(0)->lo + (c->domain(0)->hi - c->domain(0)->lo) * j / samples);
            CCurvePointProjection projection(&foot, e.data);
            projection.project(c->domain(0)->lo, c->domain(0)->hi);
            EXPECT_LT(projection.distance, 1e-9) << k << " " << j;
        }
    }
    EXPECT_TRUE(face.isInterior(3.0, 1.0));  // x = 3 lies inside the loop's x range [0.5, 5.5]
    // After the rescale, u equals x, and the loop starts at old u = 0.25, which is now x = 0.5. So
    // u = 0.25 lies left of the loop.
    EXPECT_FALSE(face.isInterior(0.25, 1.0));
}

TEST(FaceTransformation, OffsetMovesTheFaceAlongItsNormal)
{
    CFace face(makeParameterPlane(0, 1, 0, 1));
    const double z0 = face.baseSurface->pointAt(0.5, 0.5)[2];
    // The expected offset point is the old centre moved 0.5 along this unit normal.
    const Vector n = face.baseSurface->unitNormalAt(0.5, 0.5);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(face.offset(0.5));
    testing::internal::GetCapturedStdout();
    EXPECT_NEAR(face.baseSurface->pointAt(0.5, 0.5)[2], z0 + 0.5 * n[2], 1e-9);
    CParCurve *c = face.loops[0]->curves[0];
    EXPECT_EQ(c->surface(), face.baseSurface);
    // The edge's space curve is moved too; it is checked against the normal's z part with a looser
    // tolerance than the surface.
    EXPECT_NEAR(c->edge->curve->pointAt(c->edge->curve->domain(0)->lo, 0.0)[2], 0.5 * n[2], 1e-6);

    CFace none(nullptr, nullptr);
    // A face without a surface cannot be offset, so the call answers false.
    EXPECT_FALSE(none.offset(1.0));
}
