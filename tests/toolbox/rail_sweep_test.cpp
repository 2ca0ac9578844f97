#include "toolbox/rail_sweep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../support/capture_output.h"
#include "containers/vector.h"
#include "numerics/interval.h"
#include "nurbs/circle_primitives.h"
#include "nurbs/circular_arc.h"
#include "nurbs/curve_on_surface.h"
#include "nurbs/line_curve.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/nurbs_test_support.h"

namespace {

// A quarter circle of radius 5 about the z axis at height z, from (5, 0) to (0, 5).
NurbsSurf *quarterCircle(double z)
{
    const double a[3] = {5, 0, z}, b[3] = {0, 5, z}, c[3] = {0, 0, z};
    return arcFromCentre(a, b, c, true);
}

double cylinderDeviation(NurbsSurf *s)
{
    double worst = 0.0;
    const Interval u = *s->domain(0), v = *s->domain(1);
    for (int i = 0; i <= 10; ++i)
        for (int j = 0; j <= 10; ++j) {
            const Vector P = s->pointAt(u.lo + (u.hi - u.lo) * i / 10.0, v.lo + (v.hi - v.lo) * j / 10.0);
            worst = std::max(worst, std::fabs(std::hypot(P[0], P[1]) - 5.0));
        }
    return worst;
}

}  // namespace

TEST(RailSweep, ThreeProfilesOnACylinderGiveTwoPiecesCutAtTheMiddle)
{
    std::unique_ptr<NurbsSurf> railA(makeLineCurve(Vector(5, 0, 0), Vector(5, 0, 10)));
    std::unique_ptr<NurbsSurf> railB(makeLineCurve(Vector(0, 5, 0), Vector(0, 5, 10)));
    std::unique_ptr<NurbsSurf> p0(quarterCircle(0)), p1(quarterCircle(5)), p2(quarterCircle(10));
    const Interval domA = *railA->domain(0);

    CRailSweep sweep;
    sweep.railA = railA.get();
    sweep.railB = railB.get();
    sweep.profiles.append(p0.get());
    sweep.profiles.append(p1.get());
    sweep.profiles.append(p2.get());
    ASSERT_TRUE(sweep.buildSurface());
    std::unique_ptr<NurbsSurf> surface(sweep.surface);
    std::vector<std::unique_ptr<NurbsSurf>> pieces;
    for (int i = 0; i < sweep.pieces.count; ++i) pieces.emplace_back(sweep.pieces[i]);

    EXPECT_LT(cylinderDeviation(surface.get()), 1e-3);
    ASSERT_EQ(pieces.size(), 2u);
    // The cut lies at the middle profile: the first piece ends at z = 5.
    for (int k = 0; k < 2; ++k) {
        EXPECT_LT(cylinderDeviation(pieces[k].get()), 1e-3);
        double zMin = 1e9, zMax = -1e9;
        const Interval u = *pieces[k]->domain(0), v = *pieces[k]->domain(1);
        for (double fu : {0.0, 0.5, 1.0})
            for (double fv : {0.0, 1.0}) {
                const double z = pieces[k]->pointAt(u.lo + fu * (u.hi - u.lo), v.lo + fv * (v.hi - v.lo))[2];
                zMin = std::min(zMin, z);
                zMax = std::max(zMax, z);
            }
        EXPECT_NEAR(zMin, k == 0 ? 0.0 : 5.0, 1e-3);
        EXPECT_NEAR(zMax, k == 0 ? 5.0 : 10.0, 1e-3);
    }
    EXPECT_DOUBLE_EQ(railA->domain(0)->lo, domA.lo);
    EXPECT_DOUBLE_EQ(railA->domain(0)->hi, domA.hi);
    EXPECT_EQ(p0->nuCtrlPts(), p1->nuCtrlPts());
    EXPECT_EQ(p1->nuCtrlPts(), p2->nuCtrlPts());
}

TEST(RailSweep, SingleRailWithMeetingEndsMakesAFan)
{
    // Two profiles from the rail to the common point (0, 0, 5): every section ends there.
    std::unique_ptr<NurbsSurf> rail(makeLineCurve(Vector(5, 0, 0), Vector(0, 5, 0)));
    std::unique_ptr<NurbsSurf> p0(makeLineCurve(Vector(5, 0, 0), Vector(0, 0, 5)));
    std::unique_ptr<NurbsSurf> p1(makeLineCurve(Vector(0, 5, 0), Vector(0, 0, 5)));
    CRailSweep sweep;
    sweep.railA = rail.get();
    sweep.profiles.append(p0.get());
    sweep.profiles.append(p1.get());
    ASSERT_TRUE(sweep.buildSurface());
    std::unique_ptr<NurbsSurf> surface(sweep.surface);
    ASSERT_EQ(sweep.pieces.count, 1);
    std::unique_ptr<NurbsSurf> piece(sweep.pieces[0]);
    const Interval u = *surface->domain(0), v = *surface->domain(1);
    for (double fv : {0.0, 0.3, 0.7, 1.0}) {
        const Vector apex = surface->pointAt(u.hi, v.lo + fv * (v.hi - v.lo));
        EXPECT_LT(norm(vectorDifference(Vector(apex[0], apex[1], apex[2]), Vector(0, 0, 5))), 1e-3);
    }
}

namespace {

// The cubic Bezier profile in the plane y = const, from rail A at (5, y, 0) to rail B at
// (0, y, 5); its first leg climbs out of the plane z = 0.
NurbsSurf *climbingProfile(double y)
{
    return nurbs_test::makeCurve({0, 0, 0, 0, 1, 1, 1, 1}, 3,
                                 {Vector(5, y, 0), Vector(4, y, 1), Vector(1, y, 5), Vector(0, y, 5)});
}

// The distance in the xz plane of P from the planar curve c (sampled densely).
double offCurveInXZ(NurbsSurf *c, const Vector &P)
{
    const Interval d = *c->domain(0);
    double best = 1e9;
    for (int k = 0; k <= 4000; ++k) {
        const Vector Q = c->pointAt(d.lo + (d.hi - d.lo) * k / 4000.0, 0.0);
        best = std::min(best, std::hypot(Q[0] - P[0], Q[2] - P[2]));
    }
    return best;
}

struct SweepResult {
    std::unique_ptr<NurbsSurf> surface;
    std::vector<std::unique_ptr<NurbsSurf>> pieces;
};

SweepResult takeResult(CRailSweep &sweep)
{
    SweepResult r;
    r.surface.reset(sweep.surface);
    for (int i = 0; i < sweep.pieces.count; ++i) r.pieces.emplace_back(sweep.pieces[i]);
    return r;
}

// A sweep of the two profiles between the rails, starting from nSegs steps a span.
void setUpSweep(CRailSweep &sweep, CParametricGeometry *railA, CParametricGeometry *railB, NurbsSurf *p0,
                NurbsSurf *p1, bool adaptive, int nSegs)
{
    sweep.railA = railA;
    sweep.railB = railB;
    sweep.adaptiveSections = adaptive;
    sweep.nSegs = nSegs;
    sweep.profiles.append(p0);
    sweep.profiles.append(p1);
}

// Largest of f over an 11 x n grid of surface points.
template <class F>
double worstOverGrid(NurbsSurf *s, int n, F f)
{
    const Interval u = *s->domain(0), v = *s->domain(1);
    double worst = 0.0;
    for (int i = 0; i <= 10; ++i)
        for (int j = 0; j <= n; ++j)
            worst = std::max(worst, f(s->pointAt(u.lo + (u.hi - u.lo) * i / 10.0, v.lo + (v.hi - v.lo) * j / n)));
    return worst;
}

}  // namespace

TEST(RailSweep, TiltMakesTheFirstLegTangentToTheRailSurface)
{
    // Rail A lies on the plane z = 0 (a curve on a surface, so it has a normal); rail B is
    // a bare line.  Tilting moves only the second control point of each four-point
    // section into the plane: the sweep is the extrusion of the profile with that point
    // at (4, y, 0).
    std::unique_ptr<NurbsSurf> plane(
        nurbs_test::makeBilinear(Vector(0, 0, 0), Vector(10, 0, 0), Vector(0, 10, 0), Vector(10, 10, 0)));
    std::unique_ptr<NurbsSurf> uv(makeLineCurve(Vector(0.5, 0, 0), Vector(0.5, 1, 0)));
    CCONS railA(uv.get(), plane.get());
    std::unique_ptr<NurbsSurf> railB(makeLineCurve(Vector(0, 0, 5), Vector(0, 10, 5)));
    std::unique_ptr<NurbsSurf> p0(climbingProfile(0)), p1(climbingProfile(10));
    std::unique_ptr<NurbsSurf> expected(nurbs_test::makeCurve(
        {0, 0, 0, 0, 1, 1, 1, 1}, 3, {Vector(5, 0, 0), Vector(4, 0, 0), Vector(1, 0, 5), Vector(0, 0, 5)}));

    CRailSweep sweep;
    setUpSweep(sweep, &railA, railB.get(), p0.get(), p1.get(), false, 6);
    sweep.tangentShear = false;
    ASSERT_TRUE(sweep.buildSurface());
    SweepResult r = takeResult(sweep);
    ASSERT_EQ(r.pieces.size(), 1u);

    const Interval u = *r.surface->domain(0), v = *r.surface->domain(1);
    double worst = 0.0, yMin = 1e9, yMax = -1e9;
    for (int i = 0; i <= 10; ++i)
        for (int j = 0; j <= 10; ++j) {
            const Vector P = r.surface->pointAt(u.lo + (u.hi - u.lo) * i / 10.0, v.lo + (v.hi - v.lo) * j / 10.0);
            worst = std::max(worst, offCurveInXZ(expected.get(), P));
            yMin = std::min(yMin, P[1]);
            yMax = std::max(yMax, P[1]);
        }
    EXPECT_LT(worst, 1e-3);
    EXPECT_NEAR(yMin, 0.0, 1e-3);
    EXPECT_NEAR(yMax, 10.0, 1e-3);
    // Leaving rail A the surface runs in the plane; rail B has no surface, so the surface
    // arrives there along the profile's own last leg, from (1, y, 5).
    for (double fv : {0.0, 0.5, 1.0}) {
        const double vv = v.lo + fv * (v.hi - v.lo);
        const Vector A0 = r.surface->pointAt(u.lo, vv), A1 = r.surface->pointAt(u.lo + 1e-4 * (u.hi - u.lo), vv);
        EXPECT_NEAR(A0[2], 0.0, 1e-6);
        EXPECT_LT(std::fabs(A1[2] - A0[2]), 1e-3 * std::fabs(A1[0] - A0[0])) << fv;
        const Vector B0 = r.surface->pointAt(u.hi, vv), B1 = r.surface->pointAt(u.hi - 1e-4 * (u.hi - u.lo), vv);
        EXPECT_NEAR(B0[0], 0.0, 1e-6);
        EXPECT_NEAR(B0[2], 5.0, 1e-6);
        EXPECT_NEAR((B1[2] - B0[2]) / (B1[0] - B0[0]), 0.0, 1e-2) << fv;
    }
}

TEST(RailSweep, AdaptiveSectionCountFollowsTheRailFacets)
{
    // Rail A is a polyline of twenty legs of 0.5: the quarter quantile of its legs is
    // 0.5 and the span gets 20 steps (rail B, one straight leg, asks only 2).
    std::vector<Vector> points;
    std::vector<double> knotValues{0.0};
    for (int i = 0; i <= 20; ++i) {
        points.emplace_back(5, 0.5 * i, 0);
        knotValues.push_back(i / 20.0);
    }
    knotValues.push_back(1.0);
    std::unique_ptr<NurbsSurf> railA(nurbs_test::makeCurve(knotValues, 1, points));
    std::unique_ptr<NurbsSurf> railB(makeLineCurve(Vector(0, 0, 5), Vector(0, 10, 5)));
    std::unique_ptr<NurbsSurf> p0(climbingProfile(0)), p1(climbingProfile(10));

    CRailSweep sweep;
    setUpSweep(sweep, railA.get(), railB.get(), p0.get(), p1.get(), true, 1);
    const std::string out = testsupport::captureStdout([&] { ASSERT_TRUE(sweep.buildSurface()); });
    SweepResult r = takeResult(sweep);
    EXPECT_EQ(sweep.nSegs, 20);
    EXPECT_NE(out.find("need nSegs = 20 for dTol=0.005"), std::string::npos) << out;
    // Both rails bare: every section is the profile moved along y.
    EXPECT_LT(worstOverGrid(r.surface.get(), 10, [&](const Vector &P) { return offCurveInXZ(p0.get(), P); }), 1e-3);
}

namespace {

// The arc about c from a to b, all three turned about the z axis by the angle.
NurbsSurf *turnedArc(double degrees, const double a[3], const double b[3], const double c[3])
{
    const double t = degrees * 3.14159265358979323846 / 180.0, ct = std::cos(t), st = std::sin(t);
    double p[3][3];
    const double *in[3] = {a, b, c};
    for (int k = 0; k < 3; ++k) {
        p[k][0] = ct * in[k][0] - st * in[k][1];
        p[k][1] = st * in[k][0] + ct * in[k][1];
        p[k][2] = in[k][2];
    }
    return arcFromCentre(p[0], p[1], p[2], true);
}

// A quarter of the torus with axis z, tube centre radius 8 and tube radius 2: rail A the
// outer equator, rail B the top circle, the profiles quarter tube circles; the whole
// turned about z by the angle.
struct QuarterTorus {
    std::unique_ptr<NurbsSurf> railA, railB, p0, p1;
    explicit QuarterTorus(double degrees = 0.0)
    {
        const double a0[3] = {10, 0, 0}, a1[3] = {0, 10, 0}, ac[3] = {0, 0, 0};
        const double b0[3] = {8, 0, 2}, b1[3] = {0, 8, 2}, bc[3] = {0, 0, 2};
        const double p0s[3] = {10, 0, 0}, p0e[3] = {8, 0, 2}, p0c[3] = {8, 0, 0};
        const double p1s[3] = {0, 10, 0}, p1e[3] = {0, 8, 2}, p1c[3] = {0, 8, 0};
        railA.reset(turnedArc(degrees, a0, a1, ac));
        railB.reset(turnedArc(degrees, b0, b1, bc));
        p0.reset(turnedArc(degrees, p0s, p0e, p0c));
        p1.reset(turnedArc(degrees, p1s, p1e, p1c));
    }
};

// The whole ring of that torus: closed rails (four quarter arcs each, starting at the
// angle) and five quarter tube circles a quarter turn apart, the last on the first.
struct TorusRing {
    std::unique_ptr<NurbsSurf> railA, railB;
    std::vector<std::unique_ptr<NurbsSurf>> profiles;
    explicit TorusRing(double degrees)
    {
        const double t = degrees * 3.14159265358979323846 / 180.0;
        const double z[3] = {0, 0, 1}, start[3] = {std::cos(t), std::sin(t), 0};
        const double o0[3] = {0, 0, 0}, o2[3] = {0, 0, 2};
        railA.reset(periodicCircle(o0, z, start, 1.0, 10.0));
        railB.reset(periodicCircle(o2, z, start, 1.0, 8.0));
        const double s[3] = {10, 0, 0}, e[3] = {8, 0, 2}, c[3] = {8, 0, 0};
        for (int q = 0; q <= 4; ++q) profiles.emplace_back(turnedArc(degrees + 90.0 * q, s, e, c));
    }
};

// The distance of P from the torus.
double offTorus(const Vector &P) { return std::fabs(std::hypot(std::hypot(P[0], P[1]) - 8.0, P[2]) - 2.0); }

const char *const sweepMissSaid = "rail sweep: the surface lies ";

// Runs the sweep, whose sections all lie on the torus: it either answers true and stays
// within twice its tolerance of the torus, or it answers false with one line giving the
// distance it reached (about the distance from the torus), keeping its surface.  With
// mustHold it has to answer true.  Returns the sweep's output.
std::string expectTorusHeldOrMissSaid(CRailSweep &sweep, bool mustHold)
{
    bool ok = false;
    const std::string out = testsupport::captureStdout([&] { ok = sweep.buildSurface(); });
    SweepResult r = takeResult(sweep);
    EXPECT_NE(r.surface, nullptr) << out;
    if (!r.surface) return out;
    EXPECT_FALSE(r.pieces.empty());
    EXPECT_EQ(r.pieces.size(), size_t(sweep.profiles.count - 1));
    const double worst = worstOverGrid(r.surface.get(), 200, offTorus);
    const size_t at = out.find(sweepMissSaid);
    if (mustHold) {
        EXPECT_TRUE(ok) << out;
    }
    if (ok) {
        EXPECT_LT(worst, 2.0 * sweep.dTol);
        EXPECT_EQ(at, std::string::npos) << out;
        return out;
    }
    EXPECT_NE(at, std::string::npos) << out;
    if (at == std::string::npos) return out;
    EXPECT_EQ(out.find(sweepMissSaid, at + 1), std::string::npos) << out;
    double reached = 0.0;
    std::istringstream(out.substr(at + std::string(sweepMissSaid).size())) >> reached;
    EXPECT_GT(reached, sweep.dTol) << out;
    EXPECT_GT(reached, 0.5 * worst) << out;
    EXPECT_LT(reached, 2.0 * worst) << out;
    return out;
}

}  // namespace

TEST(RailSweep, AdaptiveSectionsFollowACurvedRail)
{
    // A quarter of the torus with axis z, tube centre radius 8 and tube radius 2: rail A
    // the outer equator, rail B the top circle, the profiles quarter tube circles.  Two
    // sections a span (nSegs 1) cannot follow the turn; the adaptive count does.
    QuarterTorus torus;
    CRailSweep sweep;
    setUpSweep(sweep, torus.railA.get(), torus.railB.get(), torus.p0.get(), torus.p1.get(), true, 1);
    testsupport::captureStdout([&] { ASSERT_TRUE(sweep.buildSurface()); });
    SweepResult r = takeResult(sweep);
    EXPECT_GT(sweep.nSegs, 10);
    const double worst = worstOverGrid(r.surface.get(), 20, offTorus);
    // (Two sections a span leave it about 1.9 off.)
    EXPECT_LT(worst, 5e-2) << sweep.nSegs;
}

TEST(RailSweep, ProfilesOfDifferentShapesBoundTheSweep)
{
    // A climbing cubic at y = 0 and a straight line at y = 10 between two straight rails: the
    // sweep starts on the first profile and ends on the second, and half way its sections
    // lie between the two shapes.
    std::unique_ptr<NurbsSurf> railA(makeLineCurve(Vector(5, 0, 0), Vector(5, 10, 0)));
    std::unique_ptr<NurbsSurf> railB(makeLineCurve(Vector(0, 0, 5), Vector(0, 10, 5)));
    std::unique_ptr<NurbsSurf> p0(climbingProfile(0));
    std::unique_ptr<NurbsSurf> p1(makeLineCurve(Vector(5, 10, 0), Vector(0, 10, 5)));
    const std::unique_ptr<NurbsSurf> shape0(new NurbsSurf(*p0)), shape1(new NurbsSurf(*p1));
    CRailSweep sweep;
    setUpSweep(sweep, railA.get(), railB.get(), p0.get(), p1.get(), false, 8);
    testsupport::captureStdout([&] { ASSERT_TRUE(sweep.buildSurface()); });
    SweepResult r = takeResult(sweep);
    const Interval u = *r.surface->domain(0), v = *r.surface->domain(1);
    // The profiles differ by about a quarter unit in the xz plane half way along.
    ASSERT_GT(offCurveInXZ(shape1.get(), shape0->pointAt(0.5 * (shape0->startU() + shape0->endU()), 0.0)), 0.2);
    double first = 0.0, last = 0.0;
    for (int i = 0; i <= 20; ++i) {
        const double uu = u.lo + (u.hi - u.lo) * i / 20.0;
        const Vector P = r.surface->pointAt(uu, v.lo), Q = r.surface->pointAt(uu, v.hi);
        EXPECT_NEAR(P[1], 0.0, 1e-6);
        EXPECT_NEAR(Q[1], 10.0, 1e-6);
        first = std::max(first, offCurveInXZ(shape0.get(), P));
        last = std::max(last, offCurveInXZ(shape1.get(), Q));
    }
    EXPECT_LT(first, 1e-3);
    EXPECT_LT(last, 1e-3);
}

TEST(RailSweep, QuarterTorusKeepsItsToleranceWithManySections)
{
    // The quarter torus of AdaptiveSectionsFollowACurvedRail swept with a fixed 21 and 60
    // sections and the default tolerance 0.005: the filter may thin the sections only where
    // the skin of those it keeps still holds the ones it leaves out, so more sections never
    // make the sweep worse than the tolerance.
    for (int nSegs : {20, 59}) {
        SCOPED_TRACE(nSegs);
        QuarterTorus torus;
        CRailSweep sweep;
        setUpSweep(sweep, torus.railA.get(), torus.railB.get(), torus.p0.get(), torus.p1.get(), false, nSegs);
        testsupport::captureStdout([&] { ASSERT_TRUE(sweep.buildSurface()); });
        SweepResult r = takeResult(sweep);
        const double worst = worstOverGrid(r.surface.get(), 200, offTorus);
        EXPECT_LT(worst, sweep.dTol);
    }
}

TEST(RailSweep, QuarterTorusAtFineTolerancesHoldsOrSaysHowFarItGot)
{
    // The quarter torus swept with the fixed 21 steps and with the adaptive count, at the
    // default tolerance and two finer ones.  Every section lies on the torus, so the sweep
    // either stays within twice the tolerance of it, or it answers false with one line that
    // gives the distance it reached, keeping its surface.  The default tolerance holds.
    for (bool adaptive : {false, true})
        for (double dTol : {5e-3, 5e-4, 1e-4}) {
            SCOPED_TRACE(std::string(adaptive ? "adaptive" : "21 steps") + " at " + std::to_string(dTol));
            QuarterTorus torus;
            CRailSweep sweep;
            setUpSweep(sweep, torus.railA.get(), torus.railB.get(), torus.p0.get(), torus.p1.get(), adaptive, 21);
            sweep.dTol = dTol;
            expectTorusHeldOrMissSaid(sweep, dTol == 5e-3);
        }
}

TEST(RailSweep, TurnedTorusSweepsHold)
{
    // The quarter torus (21 steps) turned about z in steps of 45 degrees, and the whole ring
    // on closed rails (its spans the quarter torus turned by quarter turns) started at three
    // angles, at the default tolerance: every one holds.  Profile normals that lay in the
    // profile planes swung the sections of quarter tori turned by 45 to 315 degrees up to 1.2
    // off the torus, mostly with the answer true; rings on the torus answered false when
    // points just past their closing seam were measured from the far end of the surface.
    for (int degrees = 0; degrees < 360; degrees += 45) {
        SCOPED_TRACE("quarter torus turned by " + std::to_string(degrees));
        QuarterTorus torus(degrees);
        CRailSweep sweep;
        setUpSweep(sweep, torus.railA.get(), torus.railB.get(), torus.p0.get(), torus.p1.get(), false, 21);
        expectTorusHeldOrMissSaid(sweep, true);
    }
    for (int degrees : {0, 45, 160}) {
        SCOPED_TRACE("ring started at " + std::to_string(degrees));
        TorusRing ring(degrees);
        CRailSweep sweep;
        sweep.railA = ring.railA.get();
        sweep.railB = ring.railB.get();
        for (auto &p : ring.profiles) sweep.profiles.append(p.get());
        expectTorusHeldOrMissSaid(sweep, true);
    }
}

TEST(RailSweep, AProfileOffTheRailsIsMissedAndSaid)
{
    // The second profile of the quarter torus lifted by 0.05 off both rails: the sections
    // start on the rails, so the surface passes 0.05 from that profile.  Measured against
    // its sections alone the sweep held; measured against its input it answers false.
    QuarterTorus torus;
    std::unique_ptr<NurbsSurf> lifted(new NurbsSurf(*torus.p1));
    for (int i = 0; i < lifted->nuCtrlPts(); ++i) {
        const Vector P = lifted->cartesianControlPointValue(i, 0);
        lifted->setCartesianControlPointAt(i, 0, Vector(P[0], P[1], P[2] + 0.05));
    }
    CRailSweep sweep;
    setUpSweep(sweep, torus.railA.get(), torus.railB.get(), torus.p0.get(), lifted.get(), false, 21);
    bool ok = true;
    const std::string out = testsupport::captureStdout([&] { ok = sweep.buildSurface(); });
    SweepResult r = takeResult(sweep);
    EXPECT_FALSE(ok);
    ASSERT_NE(r.surface, nullptr);
    EXPECT_EQ(testsupport::countOf(out, sweepMissSaid), 1) << out;
    const size_t at = out.find(sweepMissSaid);
    ASSERT_NE(at, std::string::npos) << out;
    double reached = 0.0;
    std::string rest;
    std::istringstream(out.substr(at + std::string(sweepMissSaid).size())) >> reached >> rest >> rest >> rest;
    EXPECT_NEAR(reached, 0.05, 0.01) << out;
    EXPECT_EQ(rest, "profiles,") << out;
}

namespace lifted_cylinder {

// A right-handed frame of the cylinder's own coordinates: the axis through O along e3,
// every length multiplied by s.
struct Frame {
    Vector O, e1, e2, e3;
    double s = 1.0;
    std::string name;
    Vector at(double x, double y, double z) const
    {
        Vector P(3);
        for (int k = 0; k < 3; ++k) P[k] = O[k] + s * (x * e1[k] + y * e2[k] + z * e3[k]);
        return P;
    }
    // P in the frame's own coordinates (unscaled).
    Vector local(const Vector &P) const
    {
        const Vector d(P[0] - O[0], P[1] - O[1], P[2] - O[2]);
        return Vector(dotProduct(d, e1) / s, dotProduct(d, e2) / s, dotProduct(d, e3) / s);
    }
};

Vector unit(const Vector &v)
{
    const double l = norm(v);
    return Vector(v[0] / l, v[1] / l, v[2] / l);
}

// The frames the cylinder is tried in: upright, its axis along x and along y, and a
// tilted axis off the origin.
std::vector<Frame> turnedFrames(double s)
{
    std::vector<Frame> frames;
    auto add = [&](const char *name, const Vector &O, const Vector &e1, const Vector &e2) {
        Frame f;
        f.O = O;
        f.e1 = unit(e1);
        f.e2 = unit(e2);
        f.e3 = crossProduct(f.e1, f.e2);
        f.s = s;
        f.name = name;
        frames.push_back(f);
    };
    add("upright", Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0));
    add("axis along x", Vector(0, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1));
    add("axis along y", Vector(0, 0, 0), Vector(0, 0, 1), Vector(1, 0, 0));
    const Vector a = unit(Vector(1, 2, 2)), b = unit(crossProduct(a, Vector(0.3, -1, 0.7)));
    add("tilted axis", Vector(3 * s, -7 * s, 11 * s), a, b);
    return frames;
}

// The straight cubic from a to b, its control points at thirds.
NurbsSurf *straightCubic(const Vector &a, const Vector &b)
{
    std::vector<Vector> points;
    for (int i = 0; i <= 3; ++i) {
        Vector P(3);
        for (int k = 0; k < 3; ++k) P[k] = a[k] + (b[k] - a[k]) * i / 3.0;
        points.push_back(P);
    }
    return nurbs_test::makeCurve({0, 0, 0, 0, 1, 1, 1, 1}, 3, points);
}

// The quarter of the cylinder of radius 5 about the frame's axis between heights h and
// h + 4: rail A and rail B the quarter circles at those heights, the profiles the
// straight cubics between their ends.
struct QuarterCylinder {
    std::unique_ptr<NurbsSurf> railA, railB, p0, p1;
    QuarterCylinder(const Frame &f, double h)
    {
        for (int k = 0; k < 2; ++k) {
            const double z = h + 4.0 * k;
            const Vector a = f.at(5, 0, z), b = f.at(0, 5, z), c = f.at(0, 0, z);
            const double pa[3] = {a[0], a[1], a[2]}, pb[3] = {b[0], b[1], b[2]}, pc[3] = {c[0], c[1], c[2]};
            (k == 0 ? railA : railB).reset(arcFromCentre(pa, pb, pc, true));
        }
        p0.reset(straightCubic(f.at(5, 0, h), f.at(5, 0, h + 4)));
        p1.reset(straightCubic(f.at(0, 5, h), f.at(0, 5, h + 4)));
    }
};

// The largest distance of the surface from the quarter cylinder (radius 5, heights h to
// h + 4, angles 0 to 90 degrees) over a 41 x 41 parameter grid, in model units; infinite
// when a point or a control point is not finite.
double offQuarterCylinder(NurbsSurf *s, const Frame &f, double h)
{
    const double inf = std::numeric_limits<double>::infinity();
    for (int i = 0; i < s->nuCtrlPts(); ++i)
        for (int j = 0; j < s->nvCtrlPts(); ++j) {
            const Vector P = s->cartesianControlPointValue(i, j);
            for (int k = 0; k < 3; ++k)
                if (!std::isfinite(P[k])) return inf;
        }
    const Interval u = *s->domain(0), v = *s->domain(1);
    double worst = 0.0;
    for (int i = 0; i <= 40; ++i)
        for (int j = 0; j <= 40; ++j) {
            const Vector L = f.local(s->pointAt(u.lo + (u.hi - u.lo) * i / 40.0, v.lo + (v.hi - v.lo) * j / 40.0));
            if (!std::isfinite(L[0] + L[1] + L[2])) return inf;
            const double r = std::hypot(L[0], L[1]), angle = std::atan2(L[1], L[0]);
            double off = std::fabs(r - 5.0);
            off = std::max(off, std::max(h - L[2], L[2] - h - 4.0));
            off = std::max(off, 5.0 * std::max(-angle, angle - M_PI / 2));
            worst = std::max(worst, off);
        }
    return worst * f.s;
}

// The sweep of the quarter cylinder with 21 steps or the adaptive count, at the tolerance
// 0.005 scaled with the frame.  It answers true with the cylinder within twice its
// tolerance and its four corners on the rails' ends, or false with the one line that says
// how far it got.  Returns the distance reached (infinite for a non-finite surface).
double expectCylinderOrMissSaid(const Frame &f, double h, bool adaptive)
{
    QuarterCylinder c(f, h);
    CRailSweep sweep;
    setUpSweep(sweep, c.railA.get(), c.railB.get(), c.p0.get(), c.p1.get(), adaptive, 21);
    sweep.dTol = 0.005 * f.s;
    bool ok = false;
    const std::string out = testsupport::captureStdout([&] { ok = sweep.buildSurface(); });
    SweepResult r = takeResult(sweep);
    if (!r.surface) {
        EXPECT_FALSE(ok);
        return std::numeric_limits<double>::infinity();
    }
    const double off = offQuarterCylinder(r.surface.get(), f, h);
    if (ok) {
        EXPECT_LT(off, 2.0 * sweep.dTol) << out;
        EXPECT_EQ(testsupport::countOf(out, sweepMissSaid), 0) << out;
        const Interval u = *r.surface->domain(0), v = *r.surface->domain(1);
        const Vector corners[4] = {f.at(5, 0, h), f.at(5, 0, h + 4), f.at(0, 5, h), f.at(0, 5, h + 4)};
        const Vector at[4] = {r.surface->pointAt(u.lo, v.lo), r.surface->pointAt(u.hi, v.lo),
                              r.surface->pointAt(u.lo, v.hi), r.surface->pointAt(u.hi, v.hi)};
        for (int k = 0; k < 4; ++k)
            EXPECT_LT(norm(vectorDifference(Vector(at[k][0], at[k][1], at[k][2]), corners[k])), 2.0 * sweep.dTol)
                << k;
    } else {
        EXPECT_EQ(testsupport::countOf(out, "rail sweep: "), 1) << out;
    }
    return ok ? off : std::numeric_limits<double>::infinity();
}

}  // namespace lifted_cylinder

TEST(RailSweep, StraightProfilesAtAnyHeightGiveTheCylinder)
{
    // Straight profiles along the cylinder's axis have no plane of their own; lifted off
    // the height 0 they came out as control points that were all NaN, with the answer true.
    // Every lift, turned and scaled, gives the cylinder within twice the tolerance.
    using namespace lifted_cylinder;
    for (double h : {0.0, 2.0, 4.0, 8.0, 50.0, 250.0, -4.0, -250.0}) {
        SCOPED_TRACE("upright, height " + std::to_string(h));
        EXPECT_LT(expectCylinderOrMissSaid(turnedFrames(1.0)[0], h, false), 2.0 * 0.005);
    }
    for (double s : {1e-3, 1.0, 1e5})
        for (const Frame &f : turnedFrames(s))
            for (double h : {4.0, -250.0}) {
                SCOPED_TRACE(f.name + ", scale " + std::to_string(s) + ", height " + std::to_string(h));
                EXPECT_LT(expectCylinderOrMissSaid(f, h, false), 2.0 * 0.005 * s);
            }
}

TEST(RailSweep, ANonFiniteSurfaceIsRefusedWithOneLine)
{
    // A profile with a control point that is not a number (or is infinite) gives sections,
    // and so a surface, that are not numbers either; distances to such a surface are not
    // numbers and never within the tolerance.  The sweep answers false with one line.
    using namespace lifted_cylinder;
    const Frame f = turnedFrames(1.0)[0];
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        for (int which : {0, 1}) {
            SCOPED_TRACE(std::to_string(bad) + " in profile " + std::to_string(which));
            QuarterCylinder c(f, 4.0);
            NurbsSurf *p = which == 0 ? c.p0.get() : c.p1.get();
            const Vector P = p->cartesianControlPointValue(1, 0);
            p->setCartesianControlPointAt(1, 0, Vector(P[0], bad, P[2]));
            CRailSweep sweep;
            setUpSweep(sweep, c.railA.get(), c.railB.get(), c.p0.get(), c.p1.get(), false, 21);
            bool ok = true;
            const std::string out = testsupport::captureStdout([&] { ok = sweep.buildSurface(); });
            SweepResult r = takeResult(sweep);
            EXPECT_FALSE(ok) << out;
            EXPECT_EQ(testsupport::countOf(out, "rail sweep: "), 1) << out;
        }
}

TEST(RailSweep, AdaptiveSectionCountFollowsTheScale)
{
    // The quarter cylinder with the adaptive count, its tolerance scaled with it: the rails'
    // facet legs scale with the data, and so does the count's floor on the section step.
    // A floor of 0.1 model units left the cylinder two sections a span at scale 1e-3,
    // refused (1e-3 from the cylinder at a tolerance of 5e-6) where it sweeps at scale 1.
    using namespace lifted_cylinder;
    int atScaleOne = 0;
    for (double s : {1.0, 1e-3, 1e5})
        for (const Frame &f : {turnedFrames(s)[0], turnedFrames(s)[3]}) {
            SCOPED_TRACE(f.name + ", scale " + std::to_string(s));
            QuarterCylinder c(f, 4.0);
            CRailSweep sweep;
            setUpSweep(sweep, c.railA.get(), c.railB.get(), c.p0.get(), c.p1.get(), true, 1);
            sweep.dTol = 0.005 * s;
            bool ok = false;
            const std::string out = testsupport::captureStdout([&] { ok = sweep.buildSurface(); });
            SweepResult r = takeResult(sweep);
            EXPECT_TRUE(ok) << out;
            ASSERT_NE(r.surface, nullptr);
            EXPECT_LT(offQuarterCylinder(r.surface.get(), f, 4.0), 2.0 * sweep.dTol);
            if (atScaleOne == 0) atScaleOne = sweep.nSegs;
            EXPECT_GT(sweep.nSegs, 10);
            EXPECT_EQ(sweep.nSegs, atScaleOne);
        }
}
