// Curves measured against a mesh and laid onto it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "mesh/curve_mesh_probes.h"
#include "mesh/flat_mesh.h"
#include "nurbs/circle_primitives.h"
#include "nurbs/curve_interpolation.h"
#include "nurbs/curve_surface_intersection.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/projection_problems.h"
#include "section_fixtures.h"
#include "support/capture_output.h"
#include "surface_fit_fixtures.h"

namespace {

// Each hit is read through [0], [1] and [2] for its point and carries a normal; the tests below
// fill only these and the fitting functions read them back.
typedef Mesh::CBaseMesh::CBaseHitInfo HitInfo;

// A flat mesh z = 0 over about [-2, 2]^2.
void buildFlat(CFlatMesh &mesh) { fitfixture::buildHeightField(mesh, 40, 0.1, [](double, double) { return 0.0; }, DBL_MAX, -2.03, -2.01); }

// An open cylinder of radius 2 about the z axis, 96 segments, z from 0 to 9.
void buildOpenCylinder(CFlatMesh &mesh)
{
    sectionfixture::addCylinder(mesh, 2.0, 96, 10);
    // The cylinder is finished with the same fixture step as the height fields before any probe
    // runs on it.
    fitfixture::finishMesh(mesh);
}

// Interpolates a curve through the points, each made a record with a zero second vector. The
// closed flag is passed through, and callers check the result for null. The caller owns and
// deletes the curve.
NurbsSurf *cubicThrough(const std::vector<Vector> &points, bool closed = false)
{
    CMessPunktArray records;
    for (const Vector &p : points)
        records.append(MessPunkt(p, Vector(0.0, 0.0)));
    // The closed flag reaches the interpolation unchanged.
    // ClosedCurveLaidOntoTheMeshKeepsItsShapeAndCount uses it to get a closed cubic with one point
    // per control point.
    return interpolateCurve(records, 1, 3, false, closed);
}

// Builds a two-point straight curve from a to b over [0, 1] with clamped uniform knots. The
// getCurveMeshDistances test below expects this kind of curve to print its linear-curve message.
// The caller owns and deletes it.
NurbsSurf *lineCurve(const Vector &a, const Vector &b)
{
    const knots k(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *c = new NurbsSurf(&k, nullptr);
    c->parametricKind = 0;
    c->setControlPoint(0, 0, a);
    c->setControlPoint(1, 0, b);
    return c;
}

// The distance from the z axis, with z ignored; for example (1.2, 1.6, 7) gives 2.
double radialDistance(const Vector &p) { return std::sqrt(p[0] * p[0] + p[1] * p[1]); }

// The largest distance of the points from the curve, each projected from the nearest of
// 20 samples per point.
double largestHitMiss(NurbsSurf *curve, const ZQ::List<HitInfo> &hits)
{
    // Twenty intervals per hit. For 24 hits that is 480 intervals and 481 sample points, ends
    // included.
    const int samples = 20 * hits.count;
    const double u0 = curve->startU(), u1 = curve->endU();
    std::vector<Vector> along(samples + 1);
    for (int k = 0; k <= samples; ++k)
        along[k] = curve->pointAt(u0 + (u1 - u0) * k / samples, 0.0);
    double worst = 0.0;
    for (int i = 0; i < hits.count; ++i) {
        // The hit's float coordinates, taken as a 3-vector.
        const Vector p(hits.items[i].coords, 3);
        int nearest = 0;
        for (int k = 1; k <= samples; ++k)
            if (norm(vectorDifference(along[k], p)) < norm(vectorDifference(along[nearest], p)))
                nearest = k;
        // The nearest sample's parameter gives the projection a start close to the right branch of
        // the curve.
        double u = u0 + (u1 - u0) * nearest / samples;
        // u is refined in place to the foot of the point on the curve.
        projectPointOnCurve(curve, p, u);
        // The smaller of the projected miss and the nearest sample's miss is kept. A projection
        // that wanders off can therefore never report more than the coarse sample already shows.
        worst = std::max(worst, std::min(norm(vectorDifference(curve->pointAt(u, 0.0), p)),
                                         norm(vectorDifference(along[nearest], p))));
    }
    return worst;
}

}  // namespace

// A unit circle 0.3 above the flat mesh, so every hit sample should measure exactly that height.
TEST(CurveMeshDistances, CircleAboveFlatMeshMeasuresItsHeightAtEveryHitSample)
{
    CFlatMesh mesh;
    buildFlat(mesh);
    const double centre[3] = {0.0, 0.0, 0.3}, axis[3] = {0.0, 0.0, 1.0};
    NurbsSurf *circle = threeArcCircle(centre, axis, 1.0);
    ZQ::List<double> params;
    ZQ::List<HitInfo> hits;
    CStatistics stats;
    // The report goes to stdout and is captured so its lines can be checked below.
    const std::string out = testsupport::captureStdout([&] { stats = getCurveMeshDistances(&mesh, circle, params, hits); });
    ASSERT_GT(stats.count, 20);
    EXPECT_EQ(stats.count, params.count);
    EXPECT_EQ(stats.count, hits.count);
    // The per-sample values are kept, one for each counted hit.
    ASSERT_EQ(stats.values.count, stats.count);
    for (int i = 0; i < stats.values.count; ++i)
        EXPECT_NEAR(stats.values[i], 0.3, 1e-5);
    // Hit parameters come out in increasing order along the curve.
    for (int i = 1; i < params.count; ++i)
        EXPECT_GT(params[i], params[i - 1]);
    for (int i = 0; i < hits.count; ++i) {
        // Each hit lies on the mesh plane z = 0 with a normal along plus or minus z.
        EXPECT_NEAR(hits[i][2], 0.0, 1e-6);
        EXPECT_NEAR(std::fabs(hits[i].normal[2]), 1.0, 1e-5);
    }
    // The summary line starts with the number of hits that also filled params.
    EXPECT_NE(out.find(std::to_string(params.count) + " hits out of "), std::string::npos);
    EXPECT_NE(out.find("getDistance"), std::string::npos);
    delete circle;
}

TEST(CurveMeshDistances, StraightSegmentSwitchesToEqualArcLengthAndOffMeshSamplesDropOut)
{
    CFlatMesh mesh;
    buildFlat(mesh);
    // From over the mesh to well beyond its edge at x = 1.97.
    NurbsSurf *line = lineCurve(Vector(-1.0, 0.1, 0.2), Vector(4.0, 0.1, 0.2));
    ZQ::List<double> params;
    ZQ::List<HitInfo> hits;
    CStatistics stats;
    const std::string out = testsupport::captureStdout([&] { stats = getCurveMeshDistances(&mesh, line, params, hits); });
    EXPECT_NE(out.find("using facetCurveWith because linear curve. "), std::string::npos);
    // 10 divisions (2 x length 5): 11 samples, those over the mesh (x < 1.97) hit.
    EXPECT_NE(out.find(" hits out of 11"), std::string::npos);
    // Samples fall at x = -1, -0.5, 0, 0.5, 1 and 1.5, which is six. The next one, at x = 2, lies
    // past the edge at 1.97.
    EXPECT_EQ(params.count, 6);
    EXPECT_EQ(stats.count, params.count);
    EXPECT_EQ(hits.count, params.count);
    for (int i = 0; i < stats.values.count; ++i)
        EXPECT_NEAR(stats.values[i], 0.2, 1e-5);
    delete line;
}

TEST(CurveMeshDistances, NullMeshReportsItsTimeAndCountsNothing)
{
    NurbsSurf *line = lineCurve(Vector(0.0, 0.0, 0.0), Vector(1.0, 0.0, 0.0));
    ZQ::List<double> params;
    ZQ::List<HitInfo> hits;
    // Stats built with true are overwritten by the returned value. The null-mesh path must hand
    // back stats whose keepValues is false.
    CStatistics stats(true);
    const std::string out = testsupport::captureStdout([&] { stats = getCurveMeshDistances(nullptr, line, params, hits); });
    EXPECT_EQ(stats.count, 0);
    EXPECT_FALSE(stats.keepValues);
    // Even with no mesh, the timing line is printed.
    EXPECT_NE(out.find("getDistance"), std::string::npos);
    EXPECT_EQ(params.count, 0);
    delete line;
}

TEST(CurveOntoMesh, HelixInsideCylinderLandsOnItsWall)
{
    CFlatMesh mesh;
    buildOpenCylinder(mesh);
    std::vector<Vector> helix;
    for (int i = 0; i <= 40; ++i) {
        // The helix has radius 1.5 and a step of 0.15 rad per point. Over 41 points it turns 6 rad
        // while z climbs from 1 to 7, staying inside the radius-2 cylinder.
        const double a = 0.15 * i;
        helix.push_back(Vector(1.5 * std::cos(a), 1.5 * std::sin(a), 1.0 + 0.15 * i));
    }
    NurbsSurf *curve = cubicThrough(helix);
    ASSERT_NE(curve, nullptr);
    NurbsSurf *projected = nullptr;
    // With no direction given, each point is expected to land on the nearest wall, radius 2.
    testsupport::captureStdout([&] { projected = projectCurveOntoMesh(&mesh, curve, false, nullptr); });
    ASSERT_NE(projected, nullptr);
    // The 96-sided polygon has its corners at radius 2, but its facet midpoints lie at 2
    // cos(pi/96). A point on the mesh can therefore sit about 2 (1 - 0.99946) = 0.00107 inside
    // radius 2.
    const double chordError = 2.0 * (1.0 - std::cos(M_PI / 96.0));
    for (int k = 0; k <= 50; ++k) {
        const double t = projected->startU() + (projected->endU() - projected->startU()) * k / 50.0;
        const Vector p = projected->pointAt(t, 0.0);
        EXPECT_NEAR(radialDistance(p), 2.0, chordError + 2e-3) << "t=" << t;
    }
    // Along a fixed direction: the same helix shot sideways along +x lands on x > 0 wall points.
    const Vector dx(1.0, 0.0, 0.0);
    NurbsSurf *alongX = nullptr;
    testsupport::captureStdout([&] { alongX = projectCurveOntoMesh(&mesh, curve, false, &dx); });
    // Only the existence of the curve shot along +x is checked here.
    ASSERT_NE(alongX, nullptr);
    delete alongX;
    delete projected;
    delete curve;
}

TEST(CurveOntoMesh, FewerThanTwoHitsGiveNull)
{
    CFlatMesh mesh;
    buildFlat(mesh);
    NurbsSurf *far = lineCurve(Vector(50.0, 50.0, 0.0), Vector(60.0, 50.0, 0.0));
    // The segment at x 50 to 60 lies far outside the roughly [-2, 2] mesh, so no hit exists and
    // the result is null.
    EXPECT_EQ(projectCurveOntoMesh(&mesh, far, false, nullptr), nullptr);
    // A null mesh gives null as well.
    EXPECT_EQ(projectCurveOntoMesh(nullptr, far, false, nullptr), nullptr);
    delete far;
}

TEST(CurveOntoMesh, FitThroughHitsIsClosedForANegativeCount)
{
    CFlatMesh mesh;
    buildFlat(mesh);
    ZQ::List<HitInfo> hits;
    // Twenty-four hits at equal angles round the unit circle on z = 0.
    for (int i = 0; i < 24; ++i) {
        HitInfo h;
        const double a = 2.0 * M_PI * i / 24.0;
        h[0] = float(std::cos(a));
        h[1] = float(std::sin(a));
        h[2] = 0.0f;
        h.normal[2] = 1.0f;
        hits.append(h);
    }
    NurbsSurf *closed = nullptr;
    NurbsSurf *open = nullptr;
    testsupport::captureStdout([&] {
        // A negative count asks for a closed curve of magnitude 8; a positive one asks for an open
        // curve.
        closed = fitCurveToMeshHits(&mesh, hits, -8, 0.01);
        open = fitCurveToMeshHits(&mesh, hits, 8, 0.01);
    });
    ASSERT_NE(closed, nullptr);
    // Closedness shows up as cyclic end conditions on the u knots.
    EXPECT_EQ(closed->uKnots->endCondition, knots::CyclicEnd);
    // Over the whole closed parameter range, the curve stays within 0.02 of the unit circle and on
    // the mesh plane.
    for (int k = 0; k <= 20; ++k) {
        const Vector p = closed->pointAt(closed->startU() + (closed->endU() - closed->startU()) * k / 20.0, 0.0);
        EXPECT_NEAR(radialDistance(p), 1.0, 0.02);
        EXPECT_NEAR(p[2], 0.0, 1e-5);
    }
    ASSERT_NE(open, nullptr);
    EXPECT_NE(open->uKnots->endCondition, knots::CyclicEnd);
    delete closed;
    delete open;
}

TEST(CurveOntoMesh, FitThroughHitsHasTheLeastCountOfControlPointsAsked)
{
    // Hits along half of the unit circle on the flat mesh: a cubic of a few control points
    // meets 0.01, so each count asked is the count the curve gets, and the curve on the mesh
    // keeps 0.01 at the hits.  Six control points laid onto the mesh come out just beyond
    // 0.01 from the hits: that fit may say so instead.
    CFlatMesh mesh;
    buildFlat(mesh);
    ZQ::List<HitInfo> hits;
    // Forty-one hits from angle 0 to pi, so the ends do not meet and the fit stays open.
    for (int i = 0; i <= 40; ++i) {
        HitInfo h;
        const double a = M_PI * i / 40.0;
        h[0] = float(std::cos(a));
        h[1] = float(std::sin(a));
        h.normal[2] = 1.0f;
        hits.append(h);
    }
    for (const int count : {6, 7, 10, 16}) {
        NurbsSurf *curve = nullptr;
        const std::string said =
            testsupport::captureStdout([&] { curve = fitCurveToMeshHits(&mesh, hits, count, 0.01); });
        // Only the count of 6 may fail. When it does, it must say so in exactly one prefixed line.
        if (count == 6 && !curve) {
            EXPECT_EQ(testsupport::countOf(said, "fitCurveToMeshHits:"), 1);
            continue;
        }
        ASSERT_NE(curve, nullptr) << count;
        // The fit is cubic, with exactly the asked number of control points.
        EXPECT_EQ(curve->uKnots->p, 3) << count;
        EXPECT_EQ(curve->nuCtrlPts(), count);
        // Every hit lies within the tolerance of the fitted curve.
        EXPECT_LE(largestHitMiss(curve, hits), 0.01) << count;
        for (int k = 0; k <= 20; ++k) {
            const Vector p = curve->pointAt(curve->startU() + (curve->endU() - curve->startU()) * k / 20.0, 0.0);
            EXPECT_NEAR(radialDistance(p), 1.0, 0.02) << count << " at " << k;
        }
        delete curve;
    }
}

namespace {

// The distance of p, seen along z, from the ellipse x^2/a^2 + y^2/b^2 = 1 (Newton on the angle).
double distanceFromEllipse(const Vector &p, double a, double b)
{
    // The start angle is the point's angle after scaling onto the ellipse. For a circle (a = b)
    // this is already the foot, and g starts at 0.
    double t = std::atan2(a * p[1], b * p[0]);
    for (int k = 0; k < 30; ++k) {
        const double c = std::cos(t), s = std::sin(t);
        const double dx = a * c - p[0], dy = b * s - p[1];
        // g is the derivative of half the squared distance with respect to t.
        const double g = -a * s * dx + b * c * dy;
        // h is the second derivative of that same half squared distance, so each step below is a
        // Newton step on g = 0.
        const double h = a * a * s * s + b * b * c * c - a * c * dx - b * s * dy;
        // Written with a negation so that a NaN h also stops the iteration, as does an h too small
        // to divide by.
        if (!(std::fabs(h) > 1e-300))
            break;
        t -= g / h;
    }
    // The distance at the final angle, measured in the xy plane only.
    return std::hypot(a * std::cos(t) - p[0], b * std::sin(t) - p[1]);
}

// n hits round the ellipse of half axes a and b on the flat mesh, at equal angle steps.
ZQ::List<HitInfo> hitsRoundEllipse(int n, double a, double b)
{
    ZQ::List<HitInfo> hits;
    for (int i = 0; i < n; ++i) {
        HitInfo h;
        // The angle steps are equal but the spacing is not. For 1.8 x 1.0 the speed is b = 1.0 at
        // t = 0 and a = 1.8 at t = pi/2, so hits crowd near the ends of the long axis.
        const double t = 2.0 * M_PI * i / n;
        h[0] = float(a * std::cos(t));
        h[1] = float(b * std::sin(t));
        h[2] = 0.0f;
        h.normal[2] = 1.0f;
        hits.append(h);
    }
    return hits;
}

double largestEllipseMiss(NurbsSurf *curve, double a, double b, int samples)
{
    double worst = 0.0;
    // Both ends of the range are sampled, so a closed curve's seam is checked twice.
    for (int k = 0; k <= samples; ++k)
        worst = std::max(worst, distanceFromEllipse(curve->pointAt(curve->startU() + (curve->endU() - curve->startU()) * k /
                                                                         double(samples), 0.0), a, b));
    return worst;
}

}  // namespace

TEST(CurveOntoMesh, ClosedCurveLaidOntoTheMeshKeepsItsShapeAndCount)
{
    // A closed cubic round a circle 0.3 above the flat mesh, laid onto it: one sample per control
    // point, none twice, so the laid curve follows the circle as closely as the curve itself.
    CFlatMesh mesh;
    buildFlat(mesh);
    // Closed cubics through 12, 24 and 48 points of a radius-1.5 circle at height 0.3.
    for (const int n : {12, 24, 48}) {
        std::vector<Vector> round;
        for (int i = 0; i < n; ++i)
            round.push_back(Vector(1.5 * std::cos(2 * M_PI * i / n), 1.5 * std::sin(2 * M_PI * i / n), 0.3));
        NurbsSurf *curve = cubicThrough(round, true);
        ASSERT_NE(curve, nullptr) << n;
        // The curve's own miss from the circle is the baseline for the laid curve, sampled 100
        // times per point, for example 1200 times for n = 12.
        const double own = largestEllipseMiss(curve, 1.5, 1.5, 100 * n);
        NurbsSurf *laid = nullptr;
        // The third argument is true here, and the result is expected to be closed with the same
        // control-point count.
        testsupport::captureStdout([&] { laid = projectCurveOntoMesh(&mesh, curve, true, nullptr); });
        ASSERT_NE(laid, nullptr) << n;
        EXPECT_EQ(laid->uKnots->endCondition, knots::CyclicEnd) << n;
        EXPECT_EQ(laid->nuCtrlPts(), curve->nuCtrlPts()) << n;
        // Laying the curve down may at most double the interpolated curve's own miss, plus a small
        // absolute slack.
        EXPECT_LT(largestEllipseMiss(laid, 1.5, 1.5, 100 * n), 2.0 * own + 1e-6) << n;
        // At parameters spaced by the control-point count, the laid curve sits on z = 0.
        for (int k = 0; k < laid->nuCtrlPts(); ++k)
            EXPECT_NEAR(laid->pointAt(laid->startU() + (laid->endU() - laid->startU()) * k / laid->nuCtrlPts(), 0.0)[2],
                        0.0, 1e-6) << n;
        delete laid;
        delete curve;
    }
}

TEST(CurveOntoMesh, ClosedFitThroughHitsStartsFromTheAskedCountAndHoldsTheTolerance)
{
    // Hits round circles (r 1.5) and an ellipse on the flat mesh, fitted closed for each count
    // and tolerance.  The closed fit starts from the count asked and is refined only as far as
    // the tolerance needs: the curve keeps within a few tolerances of the shape between the
    // hits, a tighter tolerance never takes fewer control points, and a loose one on a circle
    // takes the count asked.
    CFlatMesh mesh;
    buildFlat(mesh);
    struct Run {
        int hits;
        double a, b;
    };
    // Circles with 48, 24 and 96 hits, and a 1.8 x 1.0 ellipse with 48 hits.
    const Run runs[] = {{48, 1.5, 1.5}, {24, 1.5, 1.5}, {96, 1.5, 1.5}, {48, 1.8, 1.0}};
    for (const Run &run : runs) {
        const ZQ::List<HitInfo> hits = hitsRoundEllipse(run.hits, run.a, run.b);
        for (const int count : {5, 12}) {
            // Reset for each count, so the nondecreasing check runs only across the tightening
            // tolerances of one count.
            int before = 0;
            for (const double tolerance : {5e-3, 1e-3, 2e-4}) {
                NurbsSurf *curve = nullptr;
                testsupport::captureStdout([&] { curve = fitCurveToMeshHits(&mesh, hits, -count, tolerance); });
                ASSERT_NE(curve, nullptr) << run.hits << " hits, count " << count << ", tolerance " << tolerance;
                const std::string what = std::to_string(run.hits) + " hits round " + std::to_string(run.a) + " x " +
                                         std::to_string(run.b) + ", count " + std::to_string(count) +
                                         ", tolerance " + std::to_string(tolerance);
                EXPECT_EQ(curve->uKnots->endCondition, knots::CyclicEnd) << what;
                // The fit never has fewer control points than asked, and always has fewer than
                // there are hits.
                EXPECT_GE(curve->nuCtrlPts(), count) << what;
                EXPECT_LT(curve->nuCtrlPts(), run.hits) << what;
                // A tighter tolerance may add control points but never removes them.
                EXPECT_GE(curve->nuCtrlPts(), before) << what;
                if (run.a == run.b && tolerance == 5e-3) {
                    // On a circle with the loosest tolerance, count 12 must stay at 12. Count 5
                    // may grow, but to no more than 8.
                    EXPECT_LE(curve->nuCtrlPts(), std::max(count, 8)) << what;
                }
                // The check runs between the hits, along the whole curve, and allows three
                // tolerances.
                EXPECT_LT(largestEllipseMiss(curve, run.a, run.b, 100 * run.hits), 3.0 * tolerance) << what;
                before = curve->nuCtrlPts();
                delete curve;
            }
        }
    }
}

namespace {

// A run of hits on the flat mesh, as points of the mesh at size 1 round the origin.
struct HitRun {
    // Used only to label failing expectations.
    const char *name;
    // Chooses the sign of the count passed to the fit: negative when closed.
    bool closed;
    std::vector<Vector> points;
};

std::vector<HitRun> hitRunsWithCornersAndGaps()
{
    std::vector<HitRun> runs;
    // The square |x|, |y| = 1, 12 hits a side, closed; and three of its sides, open.
    HitRun square{"square", true, {}};
    // Twelve hits per side, each side starting at its corner and stopping one step short of the
    // next. All four corners are hit, 48 points in total.
    for (int side = 0; side < 4; ++side)
        for (int k = 0; k < 12; ++k) {
            const double s = -1.0 + 2.0 * k / 12.0;
            const double x[4] = {s, 1.0, -s, -1.0}, y[4] = {-1.0, s, 1.0, -s};
            square.points.push_back(Vector(x[side], y[side], 0.0));
        }
    // The first 37 points are three sides plus the corner (-1, 1) that ends the third side. The
    // open run therefore has corners at both ends.
    HitRun threeSides{"three sides of the square", false,
                      std::vector<Vector>(square.points.begin(), square.points.begin() + 37)};
    // A circle of radius 1.5: 40 hits on a quarter and 8 on the rest, closed and open.
    HitRun uneven{"circle, 40 hits on a quarter", true, {}};
    for (int i = 0; i < 48; ++i) {
        // The first 40 hits step by pi/80 over the quarter from 0 to pi/2. The last 8 step by
        // 3pi/16, which is fifteen times wider, over the rest of the circle.
        const double a = i < 40 ? 0.5 * M_PI * i / 40 : 0.5 * M_PI + 1.5 * M_PI * (i - 40) / 8;
        uneven.points.push_back(Vector(1.5 * std::cos(a), 1.5 * std::sin(a), 0.0));
    }
    // The same points, fitted open, so the wide gap lies between the last hit and the ends.
    HitRun unevenOpen{"open circle, 40 hits on a quarter", false, uneven.points};
    // Only four hits, fewer than the smaller count asked.
    HitRun four{"four hits round the circle", true,
                {Vector(1.5, 0, 0), Vector(0, 1.5, 0), Vector(-1.5, 0, 0), Vector(0, -1.5, 0)}};
    runs.push_back(square);
    runs.push_back(threeSides);
    runs.push_back(uneven);
    runs.push_back(unevenOpen);
    runs.push_back(four);
    return runs;
}

}  // namespace

TEST(CurveOntoMesh, FitThroughHitsKeepsTheToleranceAtTheHitsOrSaysSo)
{
    // Runs with corners, uneven spacing and very few hits, on the flat mesh at sizes 1e-3, 1
    // and 1e3 and away from the origin: each fit either keeps its tolerance at every hit or
    // answers null with one line.
    struct Placement {
        double size;
        double shiftX, shiftY;
    };
    // Each placement scales the unit-sized runs and shifts them off the origin. The mesh below is
    // scaled and shifted the same way so the hits stay over it.
    const Placement placements[] = {{1.0, 0.0, 0.0}, {1e-3, 0.7e-3, -0.4e-3}, {1e3, 0.3e3, 0.5e3}};
    for (const HitRun &run : hitRunsWithCornersAndGaps()) {
        for (const Placement &place : placements) {
            CFlatMesh mesh;
            fitfixture::buildHeightField(mesh, 40, 0.1 * place.size, [](double, double) { return 0.0; }, DBL_MAX,
                                         -2.03 * place.size + place.shiftX, -2.01 * place.size + place.shiftY);
            ZQ::List<HitInfo> hits;
            for (const Vector &p : run.points) {
                HitInfo h;
                h[0] = float(place.size * p[0] + place.shiftX);
                h[1] = float(place.size * p[1] + place.shiftY);
                h[2] = 0.0f;
                h.normal[2] = 1.0f;
                hits.append(h);
            }
            for (const int count : {5, 12})
                for (const double share : {5e-3, 2e-4}) {
                    // The tolerance scales with the size. For example, a share of 5e-3 at size 1e3
                    // gives 5.
                    const double tolerance = share * place.size;
                    const std::string what = std::string(run.name) + " at size " + std::to_string(place.size) +
                                             ", count " + std::to_string(count) + ", tolerance " +
                                             std::to_string(tolerance);
                    NurbsSurf *curve = nullptr;
                    const std::string said = testsupport::captureStdout(
                        [&] { curve = fitCurveToMeshHits(&mesh, hits, run.closed ? -count : count, tolerance); });
                    if (curve) {
                        // The relative slack of 1e-6 only absorbs rounding at the large and small
                        // sizes.
                        EXPECT_LE(largestHitMiss(curve, hits), tolerance * (1.0 + 1e-6)) << what;
                        // The fit's closedness must follow the sign of the count.
                        EXPECT_EQ(curve->uKnots->endCondition == knots::CyclicEnd, run.closed) << what;
                        // A fit that succeeds prints no prefixed line.
                        EXPECT_EQ(testsupport::countOf(said, "fitCurveToMeshHits:"), 0) << what;
                    } else {
                        EXPECT_EQ(testsupport::countOf(said, "fitCurveToMeshHits:"), 1) << what << "\n" << said;
                    }
                    delete curve;
                }
        }
    }
}

TEST(HitRibbons, RowsStandAtTheHalfWidthsAlongNormalAndSide)
{
    ZQ::List<HitInfo> hits;
    // Six hits along y = 0.1 x^2 for x from 0 to 5, each with normal +z.
    for (int i = 0; i < 6; ++i) {
        HitInfo h;
        h[0] = float(i);
        h[1] = float(0.1 * i * i);
        h.normal[2] = 1.0f;
        hits.append(h);
    }
    CFlatMesh mesh;
    buildFlat(mesh);
    NurbsSurf *normalRibbon = nullptr, *sideRibbon = nullptr;
    // Arguments 0.5 and 0.25 are the offsets that the rows are checked against below. The returned
    // curve and both ribbons belong to the caller.
    NurbsSurf *curve = makeHitRibbons(&mesh, hits, normalRibbon, sideRibbon, 3, 0.5, 0.25, true);
    ASSERT_NE(curve, nullptr);
    ASSERT_NE(normalRibbon, nullptr);
    ASSERT_NE(sideRibbon, nullptr);
    // The normal ribbon has two rows across v.
    EXPECT_EQ(normalRibbon->nvCtrlPts(), 2);
    for (int i = 0; i < curve->nuCtrlPts(); ++i) {
        double w = 1.0;
        // The weight is passed in and may be written back. Only the points are compared.
        const Vector q = curve->pointAndWeight(i, 0, w);
        const Vector n0 = normalRibbon->pointAndWeight(i, 0, w), n1 = normalRibbon->pointAndWeight(i, 1, w);
        // Each control point's normal rows sit 0.5 below and above it along z, the hits' normal.
        EXPECT_NEAR(n0[2], q[2] - 0.5, 1e-12);
        EXPECT_NEAR(n1[2], q[2] + 0.5, 1e-12);
        const Vector s0 = sideRibbon->pointAndWeight(i, 0, w), s1 = sideRibbon->pointAndWeight(i, 1, w);
        // The side rows lie 0.25 from the control point on either side.
        EXPECT_NEAR(norm(vectorDifference(s0, q)), 0.25, 1e-12);
        EXPECT_NEAR(norm(vectorDifference(s1, q)), 0.25, 1e-12);
        EXPECT_NEAR(s0[2], q[2], 1e-12);  // across the normal, in the tangent plane
    }
    delete normalRibbon;
    delete sideRibbon;
    delete curve;

    NurbsSurf *n2 = nullptr, *s2 = nullptr;
    // A negative count gives a closed curve, as in the fits above.
    NurbsSurf *closed = makeHitRibbons(&mesh, hits, n2, s2, -3, 0.5, 0.25, false);
    ASSERT_NE(closed, nullptr);
    EXPECT_EQ(closed->uKnots->endCondition, knots::CyclicEnd);
    delete n2;
    delete s2;
    delete closed;

    ZQ::List<HitInfo> one;
    one.append(hits[0]);
    NurbsSurf *untouchedN = nullptr, *untouchedS = nullptr;
    // A single hit cannot make a curve. The call answers null and leaves both ribbon outputs as
    // they were.
    testsupport::captureStdout([&] { EXPECT_EQ(makeHitRibbons(&mesh, one, untouchedN, untouchedS, 3, 1, 1, false), nullptr); });
    EXPECT_EQ(untouchedN, nullptr);
    EXPECT_EQ(untouchedS, nullptr);
}

TEST(TangentNormalAngles, MeasureIsZeroAcrossAndNinetyAlong)
{
    NurbsSurf *line = lineCurve(Vector(0.0, 0.0, 0.0), Vector(1.0, 0.0, 0.0));
    CMessPunktArray points;
    points.append(MessPunkt(Vector(0.2, 0, 0), Vector(0.2, 0.0), Vector(0.0, 0.0, 1.0)));  // across: 0
    // The normal is not unit length here, and it is still expected to measure 90 degrees.
    points.append(MessPunkt(Vector(0.4, 0, 0), Vector(0.4, 0.0), Vector(2.0, 0.0, 0.0)));  // along: 90
    points.append(MessPunkt(Vector(0.6, 0, 0), Vector(0.6, 0.0)));                         // no normal
    const double off = 10.0 * M_PI / 180.0;
    // A normal tilted 10 degrees from +z towards the tangent.
    points.append(MessPunkt(Vector(0.8, 0, 0), Vector(0.8, 0.0), Vector(std::sin(off), 0.0, std::cos(off))));
    const CStatistics s = getTangentNormalAngles(points, line);
    // Three of the four points count, so the point without a normal is skipped.
    EXPECT_EQ(s.count, 3);
    // Min and max come from the across and along points.
    EXPECT_NEAR(s.min, 0.0, 1e-6);
    EXPECT_NEAR(s.max, 90.0, 1e-6);
    // Subtracting the along point's 90 leaves the tilted point's share. The measure for a
    // 10-degree tilt is acos(1 - sin 10 degrees), not 10.
    EXPECT_NEAR(s.sum - 90.0, std::acos(1.0 - std::sin(off)) * 180.0 / M_PI, 1e-6);  // about 34
    delete line;
}

TEST(SurfaceStartValues, RotateTowardsTable)
{
    struct Case {
        Vector a, b;
        double t;
        Vector expected;
        bool anglesWritten;
        double angle, partial;
    };
    const double h = std::sqrt(0.5);
    const Case cases[] = {
        {Vector(1, 2, 3), Vector(2, 4, 6), 0.5, Vector(1.5, 3, 4.5), false, 0, 0},
        {Vector(1, 0, 0), Vector(-3, 0, 0), 0.25, Vector(0, 0, 0), false, 0, 0},
        {Vector(1, 0, 0), Vector(0, 1, 0), 0.5, Vector(h, h, 0), true, M_PI / 2, M_PI / 4},
        {Vector(2, 0, 0), Vector(0, 5, 0), 1.0, Vector(0, 2, 0), true, M_PI / 2, M_PI / 2},
        {Vector(2, 0, 0), Vector(0, 0, 1), 0.0, Vector(2, 0, 0), true, M_PI / 2, 0.0},
    };
    for (const Case &c : cases) {
        Vector r;
        // -7 marks an angle output the call left untouched.
        double angle = -7.0, partial = -7.0;
        rotateTowards(r, c.a, c.b, c.t, &angle, &partial);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(r[k], c.expected[k], 1e-12) << c.a << " " << c.b;
        EXPECT_NEAR(angle, c.anglesWritten ? c.angle : -7.0, 1e-12);
        EXPECT_NEAR(partial, c.anglesWritten ? c.partial : -7.0, 1e-12);
    }
}

TEST(SurfaceStartValues, StartProbeBuildsEdgesAndAnswersNull)
{
    CFlatMesh mesh;
    fitfixture::addHeightField(mesh, 4, 0.0, 0.0, 0.25, [](double, double) { return 0.0; });
    mesh.computeBoundingBox();
    testsupport::captureStdout([&] { mesh.buildCentroidHash(4.0, -1.0); });
    // No polygon edges exist before the first probe.
    ASSERT_EQ(mesh.polygonEdges.count, 0);
    // Without a patch the call answers null, but it has built the mesh's polygon edges by then.
    EXPECT_EQ(findSurfaceStartNearMesh(&mesh, nullptr, nullptr), nullptr);
    EXPECT_GT(mesh.polygonEdges.count, 0);

    NurbsSurf *patch = fitfixture::flatPatch(4, 3, 0.0);
    const Vector hint(0.4, 0.6);
    std::string out;
    // With a patch and a parameter hint, the probe stops after the first guess and reports it.
    out = testsupport::captureStdout([&] { EXPECT_EQ(findSurfaceStartNearMesh(&mesh, patch, &hint), nullptr); });
    EXPECT_NE(out.find("break on first given guess. fMin="), std::string::npos);
    EXPECT_NE(out.find(" uvHint="), std::string::npos);
    delete patch;
}

TEST(SurfaceStartValues, SegmentCrossesFlatPatchWhereItPassesItsPlane)
{
    // A flat patch whose plane the segment below crosses a quarter of the way up.
    NurbsSurf *patch = fitfixture::flatPatch(4, 3, 0.5);
    const knots k(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf segmentCurve(&k, nullptr);
    segmentCurve.parametricKind = 0;
    CCurveSurfaceIntersection context;
    context.surface = patch;
    context.curve = &segmentCurve;
    // Parameters are (u, v, t), with u and v on the patch and t along the segment. The bounds
    // below hold t in [0, 1].
    context.params = Vector(0.5, 0.5, 0.5);
    context.lower = Vector(patch->startU(), patch->startV(), 0.0);
    context.upper = Vector(patch->endU(), patch->endV(), 1.0);
    CVertex<float, 3> a, b;
    a[0] = 0.25f, a[1] = 0.75f, a[2] = 0.0f;
    b[0] = 0.25f, b[1] = 0.75f, b[2] = 2.0f;
    CVertex<float, 3> *const segment[2] = {&a, &b};
    // The segment runs from z 0 to 2 at x 0.25 and y 0.75. The answer u = 0.25 and v = 0.75 shows
    // the patch's u and v following x and y here, and t = 0.25 puts the plane at z 0.5.
    ASSERT_TRUE(refineSegmentSurfaceIntersection(&context, segment));
    EXPECT_NEAR(context.params[0], 0.25, 1e-6);
    EXPECT_NEAR(context.params[1], 0.75, 1e-6);
    EXPECT_NEAR(context.params[2], 0.25, 1e-6);
    // A segment that ends before the plane cannot reach it.
    b[2] = 0.25f;
    // The start is reset because the successful call above wrote the parameters.
    context.params = Vector(0.5, 0.5, 0.5);
    EXPECT_FALSE(refineSegmentSurfaceIntersection(&context, segment));
    delete patch;
}
