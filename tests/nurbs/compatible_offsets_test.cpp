// Knot-compatible offset curves and the alignment of the seam of closed curves.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "../support/capture_output.h"
#include "nurbs/compatible_offsets.h"
#include "nurbs/curve_conversion.h"
#include "nurbs/curve_interpolation.h"
#include "nurbs/directional_offsets.h"
#include "nurbs/line_curve.h"
#include "nurbs_test_support.h"
#include "offset_fixtures.h"

namespace {

// An open planar cubic of 8 control points, a gentle wave along x.
NurbsSurf *wave() {
    // The first argument 7 has to admit the 8 control points that the loop below fills at indices
    // 0 to 7. With no v knot vector the surface is a curve. The new object is returned raw, and
    // each caller wraps it in a unique_ptr.
    const knots k(7, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *c = new NurbsSurf(&k, nullptr);
    // The points run x = 0 to 7 with y = 0.4 sin(0.8 i), so |y| never exceeds 0.4; for example, i
    // = 2 gives y ≈ 0.3998. Keeping z at 0 makes the curve planar, and the tests take the z axis
    // as its normal.
    for (int i = 0; i < 8; ++i) c->setControlPoint(i, 0, Vector(i, 0.4 * std::sin(0.8 * i), 0.0));
    return c;
}

// The parameters from basisMaxima are copied into a std::vector so that they can be ranged over
// and indexed. The tests index them by control point and assert 8 records for the wave and 12 for
// the circle.
std::vector<double> maximaOf(NurbsSurf *curve) {
    Vector m;
    curve->uKnots->basisMaxima(m);
    return std::vector<double>(m.data, m.data + m.n);
}

// The offset points of offsetCurveAlongDirection at the curve's basis maxima.
CMessPunktArray offsetRecords(NurbsSurf *curve, double a, double b) {
    // offsetCurveAlongDirection takes its samples as a ZQ::List, so the maxima are appended one by
    // one in their order.
    ZQ::List<double> samples;
    for (double t : maximaOf(curve)) samples.append(t);
    CMessPunktArray records;
    // Only the records filled in by the call are kept; the offset curve it returns is deleted at
    // once. The records are the same offset points that offsetCurveCompatible is compared against.
    delete offsetCurveAlongDirection(curve, a, b, Vector(0, 0, 1), samples, records);
    return records;
}

// The comparison uses exact equality over the first nuCtrlPts entries of controlNet, with no
// tolerance, and knots are not compared. It therefore checks that two routes built the very same
// net, not merely a similar curve.
bool identicalNets(const NurbsSurf *a, const NurbsSurf *b) {
    if (a->nuCtrlPts() != b->nuCtrlPts()) return false;
    for (int i = 0; i < a->nuCtrlPts(); ++i)
        if (!(a->controlNet[i] == b->controlNet[i])) return false;
    return true;
}

}  // namespace

TEST(OffsetCurveCompatible, MatchingCarriesTheInputKnots) {
    std::unique_ptr<NurbsSurf> curve(wave());
    // Passing true asks for the result to be matched to the input's knots. The checks that follow
    // require the same knot vector and one control point per input control point.
    std::unique_ptr<NurbsSurf> o(offsetCurveCompatible(curve.get(), 0.0, 0.3, Vector(0, 0, 1), true));
    ASSERT_TRUE(o);
    EXPECT_EQ(o->nuCtrlPts(), 8);
    offset_fixtures::expectSameKnots(o->uKnots, curve->uKnots);
    // Each control point stands for the offset of its own sample: the curve runs 0.3 beside the input.
    const CMessPunktArray records = offsetRecords(curve.get(), 0.0, 0.3);
    // Eight records, one per basis maximum, is the one-per-control-point count that
    // matchOffsetRecordsToKnots requires (see the refusal test below).
    ASSERT_EQ(records.count, 8);
    for (double t : maximaOf(curve.get())) {
        const Vector p = o->evalPoint(t, 0), q = curve->evalPoint(t, 0);
        // The 0.03 margin (10% of 0.3) allows for o being evaluated at the sample parameters
        // rather than interpolating the offset points there. The z check holds to 1e-12 because
        // the offsets stay in the z = 0 plane.
        EXPECT_NEAR(norm(vectorDifference(p, q)), 0.3, 0.03) << t;
        EXPECT_NEAR(p[2], 0.0, 1e-12);
    }
}

TEST(OffsetCurveCompatible, CyclicCurveStartsAtTheOffsetOfSampleZero) {
    std::unique_ptr<NurbsSurf> circle(offset_fixtures::cyclicCircle(2.0, 12));
    std::unique_ptr<NurbsSurf> o(offsetCurveCompatible(circle.get(), 0.0, 0.5, Vector(0, 0, 1), true));
    ASSERT_TRUE(o);
    offset_fixtures::expectSameKnots(o->uKnots, circle->uKnots);
    const CMessPunktArray records = offsetRecords(circle.get(), 0.0, 0.5);
    ASSERT_EQ(records.count, 12);
    const std::vector<double> t = maximaOf(circle.get());
    // Record k belongs to sample k, so a near-zero distance at every k shows that o's seam has not
    // turned: o starts at the offset of sample 0.
    for (int k = 0; k < 12; ++k)
        EXPECT_NEAR(norm(vectorDifference(o->evalPoint(t[k], 0), records[k].Point)), 0.0, 0.05) << k;
}

TEST(OffsetCurveCompatible, WithoutMatchingTheInterpolationIsSimplified) {
    std::unique_ptr<NurbsSurf> curve(wave());
    struct Case {
        double a, b, tol;  // tol 0: the interpolation itself
    };
    // Cases with tol 0 expect the bare interpolation of the offset records. The cases with large
    // offsets expect that interpolation after toNurbsLengthChecked with the given tolerance.
    const Case cases[] = {{0.0, 0.6, 0.0}, {0.6, 0.8, 0.0}, {0.0, 80.0, 5.0}, {30.0, 40.0, 5.0}, {0.0, 20.0, 2.0}};
    for (const Case &c : cases) {
        std::unique_ptr<NurbsSurf> o(offsetCurveCompatible(curve.get(), c.a, c.b, Vector(0, 0, 1), false));
        ASSERT_TRUE(o) << c.b;
        CMessPunktArray records = offsetRecords(curve.get(), c.a, c.b);
        std::unique_ptr<NurbsSurf> first(interpolateCurve(records, 2, 3, true, false));
        ASSERT_TRUE(first);
        std::unique_ptr<NurbsSurf> expected(
            c.tol > 0.0 ? toNurbsLengthChecked(first.get(), c.tol, 3, true, false, true, true, nullptr) : nullptr);
        EXPECT_TRUE(identicalNets(o.get(), expected ? expected.get() : first.get())) << c.a << " " << c.b;
    }
}

TEST(OffsetCurveCompatible, Refusals) {
    std::unique_ptr<NurbsSurf> curve(wave());
    EXPECT_EQ(offsetCurveCompatible(nullptr, 0, 1, Vector(0, 0, 1), true), nullptr);
    // A direction built from two values instead of three is refused just like the null curve.
    EXPECT_EQ(offsetCurveCompatible(curve.get(), 0, 1, Vector(0.0, 1.0), true), nullptr);
    NurbsSurf bare;
    // The default knot vector is freed before the pointer is cleared, so that the curve is left
    // with no u knots at all.
    delete bare.uKnots;
    bare.uKnots = nullptr;
    EXPECT_EQ(offsetCurveCompatible(&bare, 0, 1, Vector(0, 0, 1), true), nullptr);
}

TEST(MatchOffsetRecordsToKnots, RecordsNotOnePerControlPointGiveNoCurve) {
    std::unique_ptr<NurbsSurf> curve(wave());
    CMessPunktArray records;
    // Four records against the wave's 8 control points. The side field holds the sample index
    // here, as it does in the next test.
    for (int side : {0, 5, 3, 7}) {
        MessPunkt r(Vector(side, 1, 0), Vector(1));
        r.side = side;
        records.append(r);
    }
    // The interpolation through four points still succeeds, so the refusal checked below comes
    // from matchOffsetRecordsToKnots itself.
    std::unique_ptr<NurbsSurf> first(interpolateCurve(records, 2, 3, true, false));
    ASSERT_TRUE(first);
    NurbsSurf *o = nullptr;
    const std::string said = testsupport::captureStdout([&] { o = matchOffsetRecordsToKnots(curve.get(), records, first.get()); });
    EXPECT_EQ(o, nullptr);
    EXPECT_EQ(said, "dimension do not match!\n");
}

TEST(MatchOffsetRecordsToKnots, CyclicRecordsAreTurnedToStartAtIndexZero) {
    // Records for the samples 2 .. 11 of a 12-point cyclic curve on the circle of radius 3: the
    // points of samples 0 and 1 come from the first interpolation across the seam, and the
    // curve starts with them.
    std::unique_ptr<NurbsSurf> curve(offset_fixtures::cyclicCircle(2.0, 12));
    const std::vector<double> t = maximaOf(curve.get());
    CMessPunktArray records;
    // Ten records, for samples 2 to 11, each placed at radius 3 at the angle of its circle sample.
    // Samples 0 and 1 get no record.
    for (int k = 2; k < 12; ++k) {
        const double a = std::atan2(curve->evalPoint(t[k], 0)[1], curve->evalPoint(t[k], 0)[0]);
        MessPunkt r(Vector(3.0 * std::cos(a), 3.0 * std::sin(a), 0.0), Vector(1));
        r.side = k;
        records.append(r);
    }
    std::unique_ptr<NurbsSurf> first(interpolateCurve(records, 2, 3, true, true));
    ASSERT_TRUE(first);
    std::unique_ptr<NurbsSurf> o;
    const std::string said = testsupport::captureStdout([&] { o.reset(matchOffsetRecordsToKnots(curve.get(), records, first.get())); });
    // Unlike the 4-of-8 case above, these ten records with sides 2 to 11 on a cyclic curve print
    // nothing.
    EXPECT_EQ(said, "");
    ASSERT_TRUE(o);
    offset_fixtures::expectSameKnots(o->uKnots, curve->uKnots);
    // Turned by a sample, the curve would be 30 degrees off; the two points filled across the
    // seam lie on the first interpolation, which cuts the corner of the gap.
    for (int k = 0; k < 12; ++k) {
        const Vector p = o->evalPoint(t[k], 0), q = curve->evalPoint(t[k], 0);
        // One sample is 360/12 = 30 degrees, about 0.52 rad, so the 0.05 rad bound would catch a
        // turn of a single sample. The filled points are allowed 0.15 rad and 0.4 in radius
        // because they come from the interpolant across the gap.
        const bool filled = k < 2;
        EXPECT_NEAR(std::atan2(p[1], p[0]), std::atan2(q[1], q[0]), filled ? 0.15 : 0.05) << k;
        EXPECT_NEAR(norm(p), 3.0, filled ? 0.4 : 0.1) << k;
    }
}

TEST(AlignCyclicCurveStart, SeamMovesToTheReferenceStart) {
    // 100 degrees is about 1.745 rad. The start lies at radius 2.2, just outside the circle of
    // radius 2, and (sin a, −cos a) is the unit tangent pointing clockwise there.
    const double a = 100.0 * M_PI / 180.0;
    const Vector start(2.2 * std::cos(a), 2.2 * std::sin(a), 0.0);
    const Vector clockwise(std::sin(a), -std::cos(a), 0.0);
    struct Case {
        bool sameDirection;
        double sense;    // +1: the reference runs counter-clockwise
        double expected; // the turning sense of the aligned curve
    };
    // When sameDirection is true, the circle takes the reference's sense. When it is false, a
    // clockwise reference (sense −1) yields a counter-clockwise circle.
    const Case cases[] = {{true, 1, 1}, {true, -1, -1}, {false, -1, 1}};
    for (const Case &c : cases) {
        std::unique_ptr<NurbsSurf> circle(offset_fixtures::cyclicCircle(2.0, 12));
        // With sense +1, end = start − clockwise, which is a step along the counter-clockwise
        // tangent. With sense −1 the step is clockwise.
        const Vector end = vectorSum(start, Vector(-c.sense * clockwise[0], -c.sense * clockwise[1], 0.0));
        std::unique_ptr<NurbsSurf> reference(makeLineCurve(start, end));
        alignCyclicCurveStart(reference.get(), circle.get(), c.sameDirection);
        const Vector p = circle->startPoint(), T = circle->startTangent();
        EXPECT_NEAR(std::atan2(p[1], p[0]), a, 5e-3) << c.sameDirection << c.sense;  // a sample off: 0.5
        // The z component of p × T is positive when the curve runs counter-clockwise about the
        // origin at its start.
        const double turning = crossProduct(p, T)[2] > 0 ? 1.0 : -1.0;
        EXPECT_EQ(turning, c.expected) << c.sameDirection << c.sense;
        EXPECT_EQ(circle->uKnots->endCondition, knots::CyclicEnd);
    }
    // An open curve keeps its seam (with the message of moveSeam) but still turns.
    std::unique_ptr<NurbsSurf> line(makeLineCurve(Vector(0, 0, 0), Vector(1, 0, 0)));
    std::unique_ptr<NurbsSurf> reference(makeLineCurve(Vector(0.5, 1, 0), Vector(0, 1, 0)));
    const std::string said = testsupport::captureStdout([&] { alignCyclicCurveStart(reference.get(), line.get(), true); });
    EXPECT_NE(said.find("not a cyclic knot vector"), std::string::npos);
    // The reference runs toward −x, so with sameDirection true the open line is reversed and
    // starts at (1, 0, 0).
    EXPECT_EQ(line->startPoint(), Vector(1, 0, 0));
    // With either argument null, the test checks only that the call returns.
    alignCyclicCurveStart(nullptr, line.get(), true);
    alignCyclicCurveStart(reference.get(), nullptr, true);
}
