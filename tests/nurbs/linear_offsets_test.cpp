// Linear offsets of curves on surfaces, the curve-parameter estimator and the completion of
// offset records.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "../support/capture_output.h"
#include "../support/debug_dir.h"
#include "curve_fixtures.h"
#include "nurbs/curve_interpolation.h"
#include "nurbs/curve_on_surface.h"
#include "nurbs/linear_offsets.h"
#include "nurbs_test_support.h"
#include "offset_fixtures.h"

using nurbs_test::distance;

namespace {

// Builds a four-component Vector from a raw array, so a case can show that the estimator uses only
// the first three coordinates.
Vector fourComponents(double a, double b, double c, double d) {
    const double v[4] = {a, b, c, d};
    return Vector(v, 4);
}

// The unit circle about the origin as a curve on the plane (-2 .. 2)^2 of z = 0, counter-clockwise.
struct CircleOnPlane {
    std::unique_ptr<NurbsSurf> plane, uv;
    std::unique_ptr<CCONS> cons;
    // The uv circle has radius 0.25 and is moved by 0.5 in u and v. The plane spans 4 units per
    // unit of parameter, so this maps to the unit circle about the origin. Each weight is read and
    // written back with its point, so the rational circle keeps its shape.
    CircleOnPlane() {
        plane.reset(nurbs_test::makeBilinear(Vector(-2, -2, 0), Vector(2, -2, 0), Vector(-2, 2, 0), Vector(2, 2, 0)));
        uv.reset(nurbs_test::makeCircle(0.25));
        for (int i = 0; i < uv->nuCtrlPts(); ++i) {
            double w = 1.0;
            Vector p = uv->pointAndWeight(i, 0, w);
            p[0] += 0.5;
            p[1] += 0.5;
            uv->setControlPointWeighted(i, 0, p, w);
        }
        // plane and uv are declared before cons, so cons is destroyed first, while both are still
        // alive.
        cons.reset(new CCONS(uv.get(), plane.get()));
    }
};

}  // namespace

TEST(EstimateCurveParam, NearestPolylinePointTable) {
    // The polyline (0, 0) - (1, 0) - (1, 1) with its corner at t = 0.5.
    std::unique_ptr<NurbsSurf> polyline(
        nurbs_test::makeCurve({0, 0, 0.5, 1, 1}, 1, {Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0)}));
    // A curve is used as it stands and not owned. Compare the surface case below, where the
    // estimator builds and owns an iso-curve.
    CEstimateCurveParam estimator(polyline.get());
    EXPECT_FALSE(estimator.ownsCurve);
    EXPECT_EQ(estimator.curve, polyline.get());
    ASSERT_GE(estimator.params.count, 3);
    struct Case {
        const char *name;
        std::vector<double> params;
        Vector X;
        double expected;
    };
    // Worked cases: (0.5, -0.2) is nearest to (0.5, 0), halfway along the first leg, so t = 0.25.
    // (1.3, 0.4) is nearest to (1, 0.4), so t = 0.5 + 0.4·0.5 = 0.7. (0.5, 0.5) is 0.5 from both
    // legs, and the earlier leg wins. With fewer than two parameters the result is 0.
    const Case cases[] = {
        {"one parameter", {0.7}, Vector(1, 0, 0), 0.0},
        {"no parameter", {}, Vector(1, 0, 0), 0.0},
        {"inside the first segment", {0, 0.5, 1}, Vector(0.5, -0.2, 0), 0.25},
        {"inside the second segment", {0, 0.5, 1}, Vector(1.3, 0.4, 0), 0.7},
        {"before the start", {0, 0.5, 1}, Vector(-1, 0.1, 0), 0.0},
        {"beyond the end", {0, 0.5, 1}, Vector(1.2, 3, 0), 1.0},
        {"equal distances keep the earlier segment", {0, 0.5, 1}, Vector(0.5, 0.5, 0), 0.25},
        {"a fourth coordinate is ignored", {0, 0.5, 1}, fourComponents(1.3, 0.4, 0, 3), 0.7},
    };
    for (const Case &c : cases) {
        // The estimate reads only params, so each case replaces them before estimating.
        estimator.params.clear();
        for (double t : c.params) estimator.params.append(t);
        EXPECT_NEAR(estimator.estimate(c.X), c.expected, 1e-12) << c.name;
    }
}

TEST(EstimateCurveParam, FallsBackToTheIsoLineOfASurface) {
    // Geometry without facets (a surface) is taken along its line v = start of v.
    std::unique_ptr<NurbsSurf> plane(curve_fixtures::plane());
    CEstimateCurveParam estimator(plane.get());
    EXPECT_TRUE(estimator.ownsCurve);
    ASSERT_NE(dynamic_cast<CIsoParametricCurve *>(estimator.curve), nullptr);
    EXPECT_GE(estimator.params.count, 2);
    EXPECT_NEAR(estimator.estimate(Vector(0.3, 0.0, 1.0)), 0.3, 1e-12);

    // A null curve gives no parameters, and every estimate is 0.
    CEstimateCurveParam none(nullptr);
    EXPECT_EQ(none.params.count, 0);
    EXPECT_EQ(none.estimate(Vector(1, 2, 3)), 0.0);
}

TEST(ExtendConsLinear, PlaneIsoLineOffsets) {
    std::unique_ptr<NurbsSurf> plane(offset_fixtures::flatPatch(4, 3, 4, 3, 2.0, 1.0));
    CIsoParametricCurve line(plane.get(), 0.5, 3);  // y = 0.5, x from 0 to 2, side vector +y
    struct Case {
        const char *name;
        double x, a;
        Vector move;
    };
    // The expected move is x times the surface normal plus a times the side vector. The normal
    // here is +z and the side vector is +y, so "both" moves by (0, 0.4, 0.3).
    const Case cases[] = {
        {"up along the normal", 1.0, 0.0, Vector(0, 0, 1)},
        {"down along the normal", -1.0, 0.0, Vector(0, 0, -1)},
        {"sideways", 0.0, 0.2, Vector(0, 0.2, 0)},
        {"the other side", 0.0, -0.2, Vector(0, -0.2, 0)},
        {"both", 0.3, 0.4, Vector(0, 0.4, 0.3)},
        {"nothing", 0.0, 0.0, Vector(0, 0, 0)},
    };
    for (const Case &c : cases) {
        ZQ::List<double> samples;
        CMessPunktArray points;
        std::unique_ptr<NurbsSurf> poly(extendConsLinear(&line, c.x, c.a, samples, points));
        ASSERT_TRUE(poly) << c.name;
        ASSERT_GE(samples.count, 2) << c.name;
        // On a straight iso-line no sample is dropped, so record i belongs to sample i.
        ASSERT_EQ(points.count, samples.count) << c.name;  // nothing folds on a straight line
        EXPECT_EQ(poly->nuCtrlPts(), points.count);
        EXPECT_EQ(poly->uKnots->p, 1);
        for (int i = 0; i < points.count; ++i) {
            const MessPunkt &r = points[i];
            const Vector P = line.pointAt(samples[i], 0.0);
            EXPECT_NEAR(distance(r.Point, vectorSum(P, c.move)), 0.0, 1e-12) << c.name << " " << i;
            // side holds the sample index, uv[0] the sample parameter and uv[1] zero. The stored
            // normal flips to -z when x is negative.
            EXPECT_EQ(r.side, i);
            EXPECT_NEAR(r.uv[0], samples[i], 1e-6) << c.name << " " << i;
            EXPECT_EQ(r.uv[1], 0.0);
            EXPECT_EQ(r.SurfNormal, Vector(0, 0, c.x < 0 ? -1 : 1)) << c.name;
            EXPECT_NEAR(distance(poly->cartesianControlPointValue(i, 0), r.Point), 0.0, 1e-12);
        }
    }
    // A sample list that comes in is used as it stands, in its order; records are appended.
    ZQ::List<double> samples;
    for (double t : {0.8, 0.2, 0.5}) samples.append(t);
    CMessPunktArray points;
    points.append(MessPunkt(Vector(9, 9, 9), Vector(1)));
    std::unique_ptr<NurbsSurf> poly(extendConsLinear(&line, 1.0, 0.0, samples, points));
    ASSERT_EQ(points.count, 4);
    EXPECT_EQ(samples.count, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(points[i + 1].side, i);
        EXPECT_NEAR(distance(points[i + 1].Point, Vector(2.0 * samples[i], 0.5, 1.0)), 0.0, 1e-12);
    }
    // The polyline takes every record in the array, including the one already there, so it has 4
    // control points.
    EXPECT_EQ(poly->nuCtrlPts(), 4);

    // The short form with a null curve gives null.
    EXPECT_EQ(extendConsLinear(nullptr, 1.0, 0.0), nullptr);
}

TEST(ExtendConsLinear, IsoCircleOnACylinder) {
    const double R = 2.0;
    std::unique_ptr<NurbsSurf> cylinder(offset_fixtures::cylinder(R, 0.0, 3.0));
    // The cylinder spans z from 0 to 3, so v = 0.4 lies at z = 1.2. Offsets of +0.5 and -0.5 along
    // the normal put every point at radius 2.5 or 1.5 at that height.
    CIsoParametricCurve circle(cylinder.get(), 0.4, 3);  // z = 1.2
    for (double x : {0.5, -0.5}) {
        ZQ::List<double> samples;
        CMessPunktArray points;
        std::unique_ptr<NurbsSurf> poly(extendConsLinear(&circle, x, 0.0, samples, points));
        ASSERT_TRUE(poly);
        EXPECT_EQ(points.count, samples.count);
        for (int i = 0; i < points.count; ++i) {
            const Vector &p = points[i].Point;
            EXPECT_NEAR(std::hypot(p[0], p[1]), R + x, 1e-9) << x << " " << i;
            EXPECT_NEAR(p[2], 1.2, 1e-9);
        }
    }
}

TEST(ExtendConsLinear, SideOffsetBeyondTheCentreKeepsNoSample) {
    CircleOnPlane c;
    const double t = 0.3;
    const Vector P = c.cons->pointAt(t, 0.0), S = c.cons->sideVector(t, true);
    ASSERT_NEAR(std::hypot(P[0], P[1]), 1.0, 1e-12);
    // If S points away from the centre, its product with P is positive, so -1.5 moves inward. A
    // side offset of 1.5 from radius 1 passes through the centre, and every sample is dropped and
    // null is returned. The samples are still filled in.
    const double towardsCentre = dotProduct(S, P) > 0.0 ? -1.5 : 1.5;
    ZQ::List<double> samples;
    CMessPunktArray points;
    EXPECT_EQ(extendConsLinear(c.cons.get(), 0.0, towardsCentre, samples, points), nullptr);
    EXPECT_GT(samples.count, 10);
    EXPECT_EQ(points.count, 0);
    // Away from the centre everything is kept, at radius 2.5.
    std::unique_ptr<NurbsSurf> out(extendConsLinear(c.cons.get(), 0.0, -towardsCentre, samples, points));
    ASSERT_TRUE(out);
    EXPECT_EQ(points.count, samples.count);
    for (int i = 0; i < points.count; ++i) EXPECT_NEAR(norm(points[i].Point), 2.5, 1e-9);
}

TEST(ExtendConsLinear, DebugLinesAreAppendedPerKeptSample) {
    // The scratch directory and the guard send the debug output to a fresh directory. Each kept
    // sample writes one GeoObject block.
    const debugdir::ScratchDir dir("lindebug");
    ASSERT_FALSE(dir.path.empty());
    const debugdir::DebugDirGuard guard(dir.path.c_str());
    std::unique_ptr<NurbsSurf> plane(offset_fixtures::flatPatch(2, 1, 2, 1));
    CIsoParametricCurve line(plane.get(), 0.5, 3);
    ZQ::List<double> samples;
    for (double t : {0.1, 0.5, 0.9}) samples.append(t);
    CMessPunktArray points;
    delete extendConsLinear(&line, 1.0, 0.0, samples, points);
    const std::string path = dir.path + "/lindebug.out";
    EXPECT_EQ(testsupport::countOf(debugdir::fileText(path), "GeoObject Begin"), 3);
    // A second call adds 3 more blocks, making 6, so the file is appended to rather than
    // overwritten.
    delete extendConsLinear(&line, 1.0, 0.0, samples, points);
    EXPECT_EQ(testsupport::countOf(debugdir::fileText(path), "GeoObject Begin"), 6);
}

TEST(FillOffsetRecordGaps, OpenAndCyclicCases) {
    // The first curve: the straight line x = t on [0, 10].  A kept record of index k carries the
    // parameter k and the point (k, 1, 0); filled points lie on the line (y = 0).
    std::unique_ptr<NurbsSurf> first(nurbs_test::makeCurve({0, 0, 10, 10}, 1, {Vector(0, 0, 0), Vector(10, 0, 0)}));
    struct Out {
        int side;
        double x;
        bool kept;
    };
    struct Case {
        const char *name;
        std::vector<int> sides;
        int n;
        bool cyclic;
        std::vector<Out> out;
    };
    // Take "dropped ends" as an example. Record 3 takes index 0 at parameter 0, so indices 1 to 3
    // are filled at x = 1, 2, 3 up to record 4. Record 6 takes index 8 at parameter 10, so indices
    // 5 to 7 step by (10 - 4)/4 = 1.5. In the cyclic case the step from 5 to 2 + 10 is 7/3, giving
    // 22/3 and 29/3.
    const Case cases[] = {
        {"none dropped", {0, 1, 2}, 3, false, {{0, 0, true}, {1, 1, true}, {2, 2, true}}},
        {"a dropped run", {0, 1, 4, 5}, 6, false,
         {{0, 0, true}, {1, 1, true}, {2, 2, false}, {3, 3, false}, {4, 4, true}, {5, 5, true}}},
        // The first kept record takes over index 0 at the start of the domain, the last one
        // index n - 1 at its end; the missing points come between them and their neighbours.
        {"dropped ends", {3, 4, 6}, 9, false,
         {{0, 3, true}, {1, 1, false}, {2, 2, false}, {3, 3, false}, {4, 4, true}, {5, 5.5, false}, {6, 7, false},
          {7, 8.5, false}, {8, 6, true}}},
        // Across the seam: indices 6 and 7 between the last record and the first one again, whose
        // parameter is lifted by one period.
        {"cyclic from index 2", {2, 3, 4, 5}, 6, true,
         {{2, 2, true}, {3, 3, true}, {4, 4, true}, {5, 5, true}, {6, 22 / 3.0, false}, {7, 29 / 3.0, false}}},
        {"cyclic, none dropped", {0, 1, 2}, 3, true, {{0, 0, true}, {1, 1, true}, {2, 2, true}}},
    };
    for (const Case &c : cases) {
        CMessPunktArray records, out;
        for (int k : c.sides) {
            // A kept record has y = 1 and a filled point has y = 0, which is how the check tells
            // the two apart.
            MessPunkt r(Vector(k, 1, 0), Vector(double(k), 0.0));
            r.side = k;
            records.append(r);
        }
        fillOffsetRecordGaps(records, first.get(), c.n, c.cyclic, out);
        ASSERT_EQ(out.count, int(c.out.size())) << c.name;
        for (int k = 0; k < out.count; ++k) {
            EXPECT_EQ(out[k].side, c.out[k].side) << c.name << " " << k;
            EXPECT_NEAR(out[k].Point[0], c.out[k].x, 1e-12) << c.name << " " << k;
            EXPECT_EQ(out[k].Point[1], c.out[k].kept ? 1.0 : 0.0) << c.name << " " << k;
        }
    }
}
