// Surfaces through rows of curves at given parameters, parameter relocation and
// fairing through iso-curves.
#include <gtest/gtest.h>

#include <memory>

#include "../support/capture_output.h"
#include "nurbs/collocation.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs_test_support.h"

namespace {

// Clamped cubic knot vectors: 7 control points in u and 6 in v.
const std::vector<double> kCollocationU = {0, 0, 0, 0, 0.2, 0.45, 0.7, 1, 1, 1, 1};
const std::vector<double> kCollocationV = {0, 0, 0, 0, 0.15, 0.6, 1, 1, 1, 1};

// The iso-curves running in u at the v Greville abscissae of s.
ZQ::Array<NurbsSurf *> isoRow(NurbsSurf *s, Vector &G) {
    // Greville abscissae give one v parameter per v control point, so the row has as many curves
    // as s has control rows. The caller must delete the curves.
    s->vKnots->greville(G);
    ZQ::Array<NurbsSurf *> row;
    for (int j = 0; j < G.n; ++j) row.append(isoCurve(s, G[j], 3));
    return row;
}

// Compares all four components, the weight included. Both surfaces must have the same control
// point counts.
double largestNetDifference(NurbsSurf *a, NurbsSurf *b) {
    double d = 0.0;
    for (int j = 0; j < a->nvCtrlPts(); ++j)
        for (int i = 0; i < a->nuCtrlPts(); ++i)
            for (int k = 0; k < 4; ++k)
                d = std::max(d, std::fabs(a->controlPointRef(i, j)[k] - b->controlPointRef(i, j)[k]));
    return d;
}

}  // namespace

// Each solver rebuilds a surface from curves lying exactly on s at given v parameters over s's v
// knots, so it must reproduce s's control net.
TEST(InterpolateWithParameters, IsoCurvesRebuildTheSurface) {
    typedef NurbsSurf *(*Variant)(ZQ::Array<NurbsSurf *> &, int, const Vector &, knots *);
    const Variant variants[] = {interpolateWithParameters, interpolateWithParametersDense};
    for (bool rational : {true, false}) {
        std::unique_ptr<NurbsSurf> s(
            nurbs_test::makeRandomSurface(kCollocationU, 3, kCollocationV, 3, 11, rational ? 0.5 : 1.0, rational ? 2.0 : 1.0));
        Vector G;
        ZQ::Array<NurbsSurf *> row = isoRow(s.get(), G);
        for (Variant f : variants) {
            std::unique_ptr<NurbsSurf> r(f(row, 0, G, s->vKnots));
            ASSERT_TRUE(r);
            ASSERT_EQ(r->nuCtrlPts(), s->nuCtrlPts());
            ASSERT_EQ(r->nvCtrlPts(), s->nvCtrlPts());
            EXPECT_LT(largestNetDifference(r.get(), s.get()), 1e-8);
            if (f == interpolateWithParameters) {
                EXPECT_EQ(r->rational, rational);
                // All-unit weights are not solved for: they stay exactly 1.
                for (int j = 0; j < r->nvCtrlPts() && !rational; ++j) EXPECT_EQ(r->controlPointRef(0, j)[3], 1.0);
            }
        }
        row.deleteAll();
    }
}

TEST(InterpolateWithParameters, DenseFallsBackWhenTheSystemIsSingular) {
    // Two curves at the same parameter: the dense matrix has no full rank.  The
    // iterative fallback still answers control points, not zeros.
    std::unique_ptr<NurbsSurf> s(nurbs_test::makeRandomSurface(kCollocationU, 3, {0, 0, 1, 1}, 1, 3, 1.0, 1.0));
    ZQ::Array<NurbsSurf *> row;
    row.append(isoCurve(s.get(), 0.5, 3));
    row.append(isoCurve(s.get(), 0.5, 3));
    const Vector params(0.5, 0.5);
    std::unique_ptr<NurbsSurf> r(interpolateWithParametersDense(row, 0, params, s->vKnots));
    ASSERT_TRUE(r);
    const Vector mid = s->evalPoint(0.3, 0.5), got = r->evalPoint(0.3, 0.5);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], mid[k], 1e-6);
    row.deleteAll();
}

TEST(RelocateInterpolationParameters, MovesNearBreakpointsOnly) {
    // Degree 2 knots with one breakpoint at 0.3, so four parameters are expected. A parameter
    // close to 0.3 is moved onto it; one within 1e-7 counts as already there. The report is
    // printed only when a parameter moved, and a count other than four returns false.
    const knots kv = nurbs_test::makeKnots({0, 0, 0, 0.3, 1, 1, 1}, 2);
    knots k(kv);
    struct Case {
        std::vector<double> in, out;
        bool result;
        int moved;
    };
    const Case cases[] = {
        {{0, 0.299, 0.6, 1}, {0, 0.3, 0.6, 1}, true, 1},
        {{0, 0.3 + 5e-8, 0.6, 1}, {0, 0.3 + 5e-8, 0.6, 1}, true, 0},  // already there within 1e-7
        {{0, 0.2, 0.6, 1}, {0, 0.2, 0.6, 1}, true, 0},
        {{0, 0.299, 1}, {0, 0.299, 1}, false, 0},  // wrong count
    };
    for (const Case &c : cases) {
        Vector p(c.in.data(), int(c.in.size()));
        bool result = false;
        // captureStdout runs the call and returns what it printed.
        const std::string out = testsupport::captureStdout([&] { result = relocateInterpolationParameters(p, &k); });
        EXPECT_EQ(result, c.result);
        for (size_t i = 0; i < c.out.size(); ++i) EXPECT_DOUBLE_EQ(p[int(i)], c.out[i]);
        EXPECT_EQ(out, c.moved ? "relocateInterpolationParameters=1 out of 2\n" : "");
    }
}

TEST(FairSurfaceByIsoCurves, DirectionsAndNull) {
    std::unique_ptr<NurbsSurf> s(nurbs_test::makeRandomSurface(kCollocationU, 3, kCollocationV, 3, 5, 1.0, 1.0));
    std::unique_ptr<NurbsSurf> d1(fairSurfaceByIsoCurves(s.get(), 1));
    ASSERT_TRUE(d1);
    EXPECT_EQ(d1->nuCtrlPts(), s->nuCtrlPts());
    EXPECT_EQ(d1->nvCtrlPts(), s->nvCtrlPts());
    std::unique_ptr<NurbsSurf> d0(fairSurfaceByIsoCurves(s.get(), 0));
    ASSERT_TRUE(d0);
    // Direction 0 exchanges u and v, while direction 1 keeps them.
    EXPECT_EQ(d0->nuCtrlPts(), s->nvCtrlPts());  // directions exchanged
    EXPECT_EQ(d0->nvCtrlPts(), s->nuCtrlPts());
    // Corners are kept: the faired iso-curves keep their end points.
    const Vector a = s->evalPoint(0, 0), b = d1->evalPoint(0, 0);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], 1e-9);

    // A direction other than 0 or 1, or a curve instead of a surface, gives no result.
    EXPECT_EQ(fairSurfaceByIsoCurves(s.get(), 2), nullptr);
    std::unique_ptr<NurbsSurf> curve(nurbs_test::makeCurve(kCollocationU, 3, std::vector<Vector>(7, Vector(1, 2, 3))));
    EXPECT_EQ(fairSurfaceByIsoCurves(curve.get(), 0), nullptr);
}
