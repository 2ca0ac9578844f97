#include "net/match_g1.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "containers/messpunkt.h"
#include "g1_fixture.h"
#include "nurbs/boundary_curves.h"
#include "nurbs/curve_on_surface.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/nurbs_test_support.h"
#include "support/capture_output.h"

using namespace MatchG1;

namespace {

// A bilinear patch over [x0, x1] x [y0, y1] at height z (u along x, v along y).
NurbsSurf *plane(double x0, double x1, double y0, double y1, double z) {
    const knots k = nurbs_test::makeKnots({0, 0, 1, 1}, 1);
    NurbsSurf *s = new NurbsSurf(&k, &k);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            s->setControlPoint(i, j, Vector(i ? x1 : x0, j ? y1 : y0, z));
    return s;
}

// A seam between the south side of A (y = 0, x over [0, lengthA]) and the north side of
// B (y = 0, x over [0, 1], height z).
struct LineSeam {
    std::unique_ptr<NurbsSurf> a, b;
    std::unique_ptr<CCONS> sideA, sideB;
    std::unique_ptr<CSeam> seam;
    LineSeam(double lengthA, double z, bool flipB = false)
        : a(plane(0, lengthA, 0, 1, 0)), b(flipB ? plane(1, 0, -1, 0, z) : plane(0, 1, -1, 0, z)),
          sideA(boundaryCons(a.get(), uvSouth)), sideB(boundaryCons(b.get(), uvNorth)),
          seam(new CSeam(sideA.get(), sideB.get(), 3, 3, uvSouth, uvNorth, false)) {}
};

Vector controlPoint(NurbsSurf *s, int i, int j) {
    Vector p;
    s->cartesianControlPoint(i, j, p);
    return p;
}

bool sameRow(NurbsSurf *s, const NurbsSurf &before, int j) {
    for (int i = 0; i < s->nuCtrlPts(); ++i) {
        const Vector a = controlPoint(s, i, j), b = controlPoint(const_cast<NurbsSurf *>(&before), i, j);
        for (int k = 0; k < 3; ++k)
            if (a[k] != b[k])
                return false;
    }
    return true;
}

}  // namespace

TEST(MatchG1Seam, SamplingAcceptanceTable) {
    struct Case {
        const char *name;
        double lengthA, z;
        float tolerance;
        int pairs;
    };
    const Case cases[] = {
        {"distance equal to the tolerance is rejected", 1.0, 0.5, 0.5f, 0},
        {"just above the distance", 1.0, 0.5, 0.5001f, 251},
        {"A overshoots B by 4e-5: the end is accepted without the angle test", 1.0 + 4e-5, 0.0, 1e-3f, 251},
        {"A overshoots B by 1e-3: the oblique end foot is dropped", 1.001, 0.0, 1e-2f, 250},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LineSeam s(c.lengthA, c.z);
        EXPECT_EQ(s.seam->sample(c.tolerance), c.pairs);
        EXPECT_EQ(s.seam->uvPairs.size(), c.pairs);
    }

    // Sides of unequal length pair only on their overlap.
    LineSeam half(2.0, 0.0);
    const int n = half.seam->sample(1e-3f);
    EXPECT_GT(n, 120);
    EXPECT_LT(n, 130);
    for (int k = 0; k < n; ++k)
        EXPECT_LE(half.sideA->pointAt(half.seam->parameterPairs[k].first, 0.0)[0], 1.0 + 1e-6);

    // A second call answers the count and samples nothing, whatever the tolerance.
    const c_pair<double, double> first = half.seam->parameterPairs[0];
    EXPECT_EQ(half.seam->sample(1e-9f), n);
    EXPECT_EQ(half.seam->parameterPairs.size(), n);
    EXPECT_EQ(half.seam->parameterPairs[0].first, first.first);
    EXPECT_EQ(half.seam->parameterPairs[0].second, first.second);
}

TEST(MatchG1Seam, SidesRowsAndAngleStatistics) {
    // Equally and oppositely oriented flat neighbours: all angles 0.
    for (bool flip : {false, true}) {
        SCOPED_TRACE(flip);
        LineSeam s(1.0, 0.0, flip);
        ASSERT_EQ(s.seam->sample(1e-3f), 251);
        const CStatistics st = s.seam->normalAngleStatistics();
        EXPECT_EQ(st.count, 251);
        EXPECT_NEAR(st.max, 0.0, 1e-6);
        EXPECT_EQ(s.seam->surface(0), s.a.get());
        EXPECT_EQ(s.seam->surface(1), s.b.get());
    }
    LineSeam empty(1.0, 0.0);
    EXPECT_EQ(empty.seam->normalAngleStatistics().count, 0);

    // Adjacent rows by position on a 5 x 5 patch.
    std::unique_ptr<NurbsSurf> p(g1_fixture::flatPatch());
    std::unique_ptr<CCONS> side(boundaryCons(p.get(), uvSouth));
    const struct {
        BoundaryPosition position;
        int row;
    } rows[] = {{uvSouth, 1}, {uvWest, 1}, {uvNorth, 3}, {uvEast, 3}, {undefinedPosition, -1}, {uvSouthWest, -1}};
    for (const auto &r : rows) {
        CSeam seam(side.get(), side.get(), 3, 3, r.position, r.position, false);
        EXPECT_EQ(seam.adjacentRowIndex(0), r.row) << r.position;
        EXPECT_EQ(seam.adjacentRowIndex(1), r.row) << r.position;
    }
}

TEST(MatchG1Sampling, BoundarySamplesAtRefinedGrevilleAbscissae) {
    std::unique_ptr<NurbsSurf> p(g1_fixture::flatPatch());
    Vector g;
    p->uKnots->greville(g);
    ASSERT_EQ(g.n, 5);
    for (BoundaryPosition position : {uvSouth, uvNorth, uvWest, uvEast}) {
        SCOPED_TRACE(position);
        CMessPunktArray out;
        sampleBoundaryForG1(*p, out, position, 10, Interval(-1e10, 1e10));
        ASSERT_EQ(out.count, 4 * 11 + 1);
        for (int k = 0; k < out.count; ++k) {
            const Vector &uv = out[k].uv;
            const Vector q = p->evalPoint(uv[0], uv[1]);
            EXPECT_EQ(norm(vectorDifference(q, out[k].Point)), 0.0);
            EXPECT_NEAR(norm(out[k].Normal), 1.0, 1e-12);
            const double fixed = position == uvSouth || position == uvWest ? 0.0 : 1.0;
            EXPECT_EQ(position == uvSouth || position == uvNorth ? uv[1] : uv[0], fixed);
        }
    }
    // A degenerate range keeps only the abscissae at its lower end.
    CMessPunktArray one;
    sampleBoundaryForG1(*p, one, uvSouth, 10, Interval(g[1], g[1]));
    ASSERT_EQ(one.count, 1);
    EXPECT_EQ(one[0].uv[0], g[1]);
    CMessPunktArray none;
    sampleBoundaryForG1(*p, none, undefinedPosition, 10, Interval(-1e10, 1e10));
    EXPECT_EQ(none.count, 0);

    // Chord samples of a side carry unit tangents; a curve's samples carry points alone.
    CMessPunktArray side;
    sampleBoundaryCurve(*p, side, uvSouth, 1e-3, -1e10, 1e10);
    ASSERT_GE(side.count, 2);
    EXPECT_NEAR(norm(side[0].Tangent), 1.0, 1e-9);
    EXPECT_NEAR(side[side.count - 1].Point[0], 1.0, 1e-12);
}

TEST(MatchG1Map, FirstIndexWinsAndLookups) {
    std::unique_ptr<NurbsSurf> a(g1_fixture::flatPatch()), b(g1_fixture::raisedPatch(5));
    mapCtrlPts map;
    EXPECT_TRUE(map.add(b.get(), 2, 1, 0));
    EXPECT_TRUE(map.add(a.get(), 2, 1, 1));
    EXPECT_TRUE(map.add(b.get(), 2, 1, 7));
    EXPECT_EQ(map.size(), 2);
    EXPECT_EQ(map.indexOf(b.get(), 2, 1), 0);
    EXPECT_EQ(map.indexOf(a.get(), 2, 1), 1);
    EXPECT_EQ(map.indexOf(a.get(), 1, 2), -1);
    EXPECT_EQ(map.indexOf(nullptr, 2, 1), -1);
    const Vector p = map.controlPointOf(1);
    EXPECT_EQ(norm(vectorDifference(p, controlPoint(a.get(), 2, 1))), 0.0);
    Vector missing;
    const std::string out = testsupport::captureStdout([&] { missing = map.controlPointOf(7); });
    EXPECT_EQ(out, "failure to get sij on oIndex=7\n");
    EXPECT_EQ(missing.n, 0);
}

// A 5 degree crease: both rows next to the seam move, the boundary rows stay bit-identical
// and the normals agree within 0.1 degrees after the final write-back.
TEST(MatchG1New, RemovesACrease) {
    std::unique_ptr<NurbsSurf> a(g1_fixture::flatPatch()), b(g1_fixture::raisedPatch(5));
    const NurbsSurf a0(*a), b0(*b);
    ASSERT_GT(g1_fixture::largestSeamAngle(a.get(), b.get()), 4.0);
    Vector x;
    std::string out;
    std::unique_ptr<matchG1New> m;
    out = testsupport::captureStdout(
        [&] { m.reset(new matchG1New(a.get(), b.get(), uvNorth, uvSouth, x, 1e-3, true, nullptr)); });
    EXPECT_EQ(out, "#Variables=10\n");
    EXPECT_EQ(x.n, 30);
    EXPECT_EQ(m->pairs.count, 45);
    m->minimize(x, 0, 0);
    Vector g(x.n), d(x.n);
    d.fill(0.0);
    m->evaluate(0, g, x, 0.0, d);
    EXPECT_LT(g1_fixture::largestSeamAngle(a.get(), b.get()), 0.1);
    EXPECT_TRUE(sameRow(a.get(), a0, 4));
    EXPECT_TRUE(sameRow(b.get(), b0, 0));
    EXPECT_FALSE(sameRow(a.get(), a0, 3));

    // Only A moving: B is never written.
    std::unique_ptr<NurbsSurf> c(g1_fixture::flatPatch()), e(g1_fixture::raisedPatch(5));
    const NurbsSurf e0(*e);
    testsupport::captureStdout([&] { m.reset(new matchG1New(c.get(), e.get(), uvNorth, uvSouth, x, 1e-3, false, nullptr)); });
    EXPECT_EQ(m->nB, 0);
    m->minimize(x, 0, 0);
    m->evaluate(0, g, x, 0.0, d);
    for (int j = 0; j < 5; ++j)
        EXPECT_TRUE(sameRow(e.get(), e0, j));
    EXPECT_LT(g1_fixture::largestSeamAngle(c.get(), e.get()), 0.1);
}

// A's corner leg at the seam's start collapsed (control point (0, 3) on (0, 4)): A's
// cross-boundary derivative vanishes at u = 0, where the seam has no angle to match.  The
// crease still goes away everywhere else, for one and for both sides moving.
TEST(MatchG1New, RemovesACreaseWhenACrossDerivativeVanishesAtASeamEnd) {
    for (bool both : {true, false}) {
        SCOPED_TRACE(both);
        std::unique_ptr<NurbsSurf> a(g1_fixture::flatPatch()), b(g1_fixture::raisedPatch(5));
        a->setControlPoint(0, 3, controlPoint(a.get(), 0, 4));
        Vector x;
        std::unique_ptr<matchG1New> m;
        testsupport::captureStdout(
            [&] { m.reset(new matchG1New(a.get(), b.get(), uvNorth, uvSouth, x, 1e-3, both, nullptr)); });
        m->minimize(x, 0, 0);
        Vector g(x.n), d(x.n);
        d.fill(0.0);
        const double f = m->evaluate(0, g, x, 0.0, d);
        EXPECT_TRUE(std::isfinite(f));
        EXPECT_LT(f, 1e-6);
        double worst = 0.0;
        for (int k = 1; k <= 40; ++k) {
            const double u = k / 40.0;
            const double c = dotProduct(a->unitNormalAt(u, 1.0), b->unitNormalAt(u, 0.0));
            worst = std::max(worst, std::acos(std::max(-1.0, std::min(1.0, c))) * 180.0 / M_PI);
        }
        EXPECT_LT(worst, 0.1);
    }
}

// A named pair at a point where A's cross-boundary derivative vanishes adds nothing: the
// objective and its gradient stay finite there, before and after the corner row moves.
TEST(MatchG1New, ANamedPairWithoutCrossDerivativeAddsNothing) {
    std::unique_ptr<NurbsSurf> a(g1_fixture::flatPatch()), b(g1_fixture::raisedPatch(5));
    a->setControlPoint(0, 3, controlPoint(a.get(), 0, 4));
    ZQ::List<Vector> uv;
    Vector corner(4), inner(4);
    corner[0] = 0.0, corner[1] = 1.0, corner[2] = 0.0, corner[3] = 0.0;
    inner[0] = 0.5, inner[1] = 1.0, inner[2] = 0.5, inner[3] = 0.0;
    uv.append(corner);
    uv.append(inner);
    for (bool both : {true, false}) {
        SCOPED_TRACE(both);
        Vector x;
        std::unique_ptr<matchG1New> m;
        testsupport::captureStdout([&] { m.reset(new matchG1New(a.get(), b.get(), uvNorth, uvSouth, x, 1e-3, both, &uv)); });
        ASSERT_EQ(m->pairs.count, 2);
        Vector g(x.n), d(x.n);
        d.fill(0.0);
        const double f = m->evaluate(1, g, x, 0.0, d);
        EXPECT_TRUE(std::isfinite(f));
        for (int k = 0; k < x.n; ++k) EXPECT_TRUE(std::isfinite(g[k])) << k;
        // Only the inner pair counts: the same value as with the inner pair alone.
        ZQ::List<Vector> innerOnly;
        innerOnly.append(inner);
        Vector y;
        std::unique_ptr<matchG1New> one;
        testsupport::captureStdout([&] { one.reset(new matchG1New(a.get(), b.get(), uvNorth, uvSouth, y, 1e-3, both, &innerOnly)); });
        Vector h(y.n);
        EXPECT_NEAR(one->evaluate(1, h, y, 0.0, d), f, 1e-15);
    }
}

TEST(MatchG1New, GradientAgreesWithCentralDifferences) {
    for (bool both : {true, false}) {
        SCOPED_TRACE(both);
        std::unique_ptr<NurbsSurf> a(g1_fixture::flatPatch()), b(g1_fixture::raisedPatch(5));
        Vector x;
        std::unique_ptr<matchG1New> m;
        testsupport::captureStdout(
            [&] { m.reset(new matchG1New(a.get(), b.get(), uvNorth, uvSouth, x, 1e-3, both, nullptr)); });
        for (int k = 0; k < x.n; ++k)
            x[k] += 0.01 * std::sin(1.7 * k);
        Vector g(x.n), other(x.n), d(x.n);
        d.fill(0.0);
        m->evaluate(1, g, x, 0.0, d);
        double largest = 0.0;
        for (int k = 0; k < x.n; ++k)
            largest = std::max(largest, std::fabs(g[k]));
        ASSERT_GT(largest, 1e-4);
        const Vector fd = g1_fixture::centralDifferences([&] { return m->evaluate(0, other, x, 0.0, d); }, x);
        for (int k = 0; k < x.n; ++k)
            EXPECT_NEAR(fd[k], g[k], 1e-6 * largest + 1e-9) << k;
    }
}

// A = B with rows that share control points: "#Variables=" counts each once, and every
// evaluation writes a shared control point from its bound variable, never from the
// duplicate entry of the second row.
TEST(MatchG1New, SharedControlPointsKeepTheirBoundVariable) {
    std::unique_ptr<NurbsSurf> s(g1_fixture::raisedPatch(5));
    ZQ::List<Vector> uv;
    Vector pair(4);
    pair[0] = 0.3, pair[1] = 0.0, pair[2] = 0.0, pair[3] = 0.3;
    uv.append(pair);
    Vector x;
    std::unique_ptr<matchG1New> m;
    const std::string out = testsupport::captureStdout(
        [&] { m.reset(new matchG1New(s.get(), s.get(), uvSouth, uvWest, x, 1e-3, true, &uv)); });
    EXPECT_EQ(out, "#Variables=9\n");  // (1, 1) is on both rows
    ASSERT_EQ(x.n, 30);
    EXPECT_EQ(m->map.indexOf(s.get(), 1, 1), 1);  // A's position 1 comes first
    Vector g(x.n), d(x.n);
    d.fill(0.0);
    x[3 * 1 + 2] += 0.25;  // the bound variable of (1, 1)
    m->evaluate(0, g, x, 0.0, d);
    EXPECT_EQ(controlPoint(s.get(), 1, 1)[2], x[3 * 1 + 2]);
    m->minimize(x, 20, 0);
    m->evaluate(0, g, x, 0.0, d);
    const Vector p = controlPoint(s.get(), 1, 1);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(p[k], x[3 + k]);
}
