#include "toolbox/coons_patch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "containers/list.h"
#include "containers/vector.h"
#include "nurbs/knots.h"
#include "nurbs/line_curve.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/parametric_geometry.h"
#include "nurbs/nurbs_test_support.h"
#include "support/debug_dir.h"
#include "toolbox/curve_helpers.h"

using nurbs_test::makeCurve;

namespace {

// The plane z = 0.3 x + 0.2 y + 1.
Vector onPlane(double x, double y) { return Vector(x, y, 0.3 * x + 0.2 * y + 1.0); }
double offPlane(const Vector &P) { return P[2] - (0.3 * P[0] + 0.2 * P[1] + 1.0); }

// A straight curve of degree p with n evenly spaced control points on the plane from (x0, y0)
// to (x1, y1).
NurbsSurf *planeLine(double x0, double y0, double x1, double y1, int p, int n)
{
    std::vector<double> k(p + 1, 0.0);
    for (int i = 1; i < n - p; ++i)
        k.push_back(double(i) / (n - p));
    k.insert(k.end(), p + 1, 1.0);
    std::vector<Vector> pts;
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / (n - 1);
        pts.push_back(onPlane(x0 + t * (x1 - x0), y0 + t * (y1 - y0)));
    }
    return makeCurve(k, p, pts);
}

using toolbox_test::OwnedCurveList;

Vector cp(const NurbsSurf *s, int i, int j) { return s->cartesianControlPointValue(i, j); }

}  // namespace

TEST(CoonsPatchFromCurves, ShuffledRectangleStaysOnItsPlaneWithCornersFromTheColumns)
{
    // Bottom and top cubic, left and right quadratic, each pair with different counts; the
    // left and right sides end 1e-3 off the rows' ends, so the corners show where they came from.
    const double e = 1e-3;
    for (int byMarching : {1, 0}) {
        for (int direction : {1, 0}) {
            SCOPED_TRACE("marching " + std::to_string(byMarching) + " direction " + std::to_string(direction));
            OwnedCurveList c;
            c.list.append(planeLine(3, 0, 0, 0, 3, 5));          // bottom, reversed
            c.list.append(planeLine(0, 2, 3, 2, 3, 4));          // top
            NurbsSurf *left = planeLine(e, e, e, 2 - e, 2, 4);           // left
            NurbsSurf *right = planeLine(3 - e, 2 - e, 3 - e, e, 2, 3);  // right, reversed
            c.list.append(left);
            c.list.append(right);
            NurbsSurf *S = coonsPatchFromCurves(c.list, direction, byMarching);
            ASSERT_NE(S, nullptr);
            const int nu = S->nuCtrlPts() - 1, nv = S->nvCtrlPts() - 1;
            EXPECT_GE(nu, 2);
            EXPECT_GE(nv, 2);
            for (int i = 0; i <= nu; ++i) {
                for (int j = 0; j <= nv; ++j)
                    EXPECT_NEAR(offPlane(cp(S, i, j)), 0.0, 1e-12) << i << "," << j;
            }
            // Every corner is an end point of the left or the right side.
            const std::vector<Vector> ends = {left->startPoint(), left->endPoint(), right->startPoint(),
                                              right->endPoint()};
            for (int i : {0, nu}) {
                for (int j : {0, nv}) {
                    double nearest = 1e9;
                    for (const Vector &E : ends)
                        nearest = std::min(nearest, norm(vectorDifference(E, cp(S, i, j))));
                    EXPECT_LT(nearest, 1e-12) << i << "," << j;
                }
            }
            delete S;
        }
    }
}

TEST(CoonsPatchFromCurves, MarchingEvenSidesGivesTheRegularGrid)
{
    for (int direction : {1, 0}) {
        OwnedCurveList c;
        c.list.append(planeLine(0, 0, 4, 0, 1, 5));
        c.list.append(planeLine(4, 0, 4, 3, 1, 4));
        c.list.append(planeLine(4, 3, 0, 3, 1, 5));
        c.list.append(planeLine(0, 3, 0, 0, 1, 4));
        NurbsSurf *S = coonsPatchFromCurves(c.list, direction, 1);
        ASSERT_NE(S, nullptr);
        ASSERT_EQ(S->nuCtrlPts(), 5);
        ASSERT_EQ(S->nvCtrlPts(), 4);
        for (int i = 0; i < 5; ++i) {
            for (int j = 0; j < 4; ++j)
                EXPECT_LT(norm(vectorDifference(cp(S, i, j), onPlane(i, j))), 1e-12) << i << "," << j;
        }
        delete S;
    }
}

TEST(CoonsPatchFromLoop, LensAndTriangleCollapseTheirSides)
{
    {
        // Two arcs between (0,0) and (2,0): the side columns collapse to the two junctions.
        OwnedCurveList c;
        c.list.append(makeCurve({0, 0, 0, 1, 1, 1}, 2, {Vector(0, 0, 0), Vector(1, 1, 0), Vector(2, 0, 0)}));
        c.list.append(makeCurve({0, 0, 0, 1, 1, 1}, 2, {Vector(0, 0, 0), Vector(1, -1, 0), Vector(2, 0, 0)}));
        NurbsSurf *S = coonsPatchFromCurves(c.list, 0, 1);
        ASSERT_NE(S, nullptr);
        EXPECT_EQ(S->nvCtrlPts(), 4);
        for (int j = 0; j < 4; ++j) {
            EXPECT_LT(norm(vectorDifference(cp(S, 0, j), Vector(0, 0, 0))), 1e-12);
            EXPECT_LT(norm(vectorDifference(cp(S, 2, j), Vector(2, 0, 0))), 1e-12);
        }
        EXPECT_LT(norm(vectorDifference(cp(S, 1, 0), Vector(1, 1, 0))), 1e-12);
        EXPECT_LT(norm(vectorDifference(cp(S, 1, 3), Vector(1, -1, 0))), 1e-12);
        delete S;
    }
    {
        // Three lines: the whole last row is the apex where the second and third curves meet.
        OwnedCurveList c;
        c.list.append(planeLine(0, 0, 2, 0, 1, 3));
        c.list.append(planeLine(0, 2, 2, 0, 1, 4));  // runs against the loop
        c.list.append(planeLine(0, 2, 0, 0, 1, 4));
        NurbsSurf *S = coonsPatchFromCurves(c.list, 1, 0);
        ASSERT_NE(S, nullptr);
        const int nu = S->nuCtrlPts() - 1, nv = S->nvCtrlPts() - 1;
        EXPECT_EQ(nv, 3);
        for (int i = 0; i <= nu; ++i)
            EXPECT_LT(norm(vectorDifference(cp(S, i, nv), onPlane(0, 2))), 1e-12) << i;
        for (int j = 0; j <= nv; ++j) {
            EXPECT_NEAR(cp(S, 0, j)[0], 0.0, 1e-12);
            EXPECT_NEAR(cp(S, nu, j)[0] + cp(S, nu, j)[1], 2.0, 1e-12);
        }
        delete S;
    }
}

TEST(CoonsPatchFromLoop, TooFewCurvesAndMismatchedCountsGiveNull)
{
    OwnedCurveList none;
    EXPECT_EQ(coonsPatchFromCurves(none.list, 1, 1), nullptr);
    OwnedCurveList one;
    one.list.append(planeLine(0, 0, 1, 0, 1, 2));
    EXPECT_EQ(coonsPatchFromCurves(one.list, 1, 1), nullptr);

    // A lens whose second curve has one control point more than the first.
    OwnedCurveList lens;
    lens.list.append(makeCurve({0, 0, 0, 1, 1, 1}, 2, {Vector(0, 0, 0), Vector(1, 1, 0), Vector(2, 0, 0)}));
    lens.list.append(planeLine(0, 0, 2, 0, 1, 4));
    EXPECT_EQ(coonsPatchFromCurves(lens.list, 1, 1), nullptr);

    // A triangle whose third curve has more control points than the second.
    OwnedCurveList tri;
    tri.list.append(planeLine(0, 0, 2, 0, 1, 3));
    tri.list.append(planeLine(2, 0, 0, 2, 1, 2));
    tri.list.append(planeLine(0, 2, 0, 0, 1, 6));
    EXPECT_EQ(coonsPatchFromCurves(tri.list, 1, 1), nullptr);

    // Five curves: the message, no patch.
    OwnedCurveList five;
    for (int k = 0; k < 5; ++k) {
        const double a = 2 * M_PI * k / 5, b = 2 * M_PI * (k + 1) / 5;
        five.list.append(planeLine(std::cos(a), std::sin(a), std::cos(b), std::sin(b), 1, 2));
    }
    testing::internal::CaptureStdout();
    EXPECT_EQ(coonsPatchFromCurves(five.list, 1, 1), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "no longer handled.\n");
}

TEST(CoonsPatchFromLoop, HermiteDiagnosticsGoToTheDebugFolderOnly)
{
    const std::string cwdFile = (std::filesystem::current_path() / "rc.out").string();
    const bool before = debugdir::fileExists(cwdFile);
    auto build = [] {
        OwnedCurveList c;
        c.list.append(planeLine(0, 0, 2, 0, 1, 3));
        c.list.append(planeLine(2, 0, 2, 2, 1, 3));
        c.list.append(planeLine(2, 2, 0, 2, 1, 3));
        c.list.append(planeLine(0, 2, 0, 0, 1, 3));
        delete coonsPatchFromCurves(c.list, 1, 0);
    };
    {
        debugdir::DebugDirGuard unset(nullptr);
        build();
    }
    EXPECT_EQ(debugdir::fileExists(cwdFile), before);

    debugdir::ScratchDir dir("rc");
    ASSERT_FALSE(dir.path.empty());
    debugdir::DebugDirGuard set(dir.path.c_str());
    build();
    const std::string once = debugdir::fileText(dir.path + "/rc.out");
    EXPECT_NE(once.find("GeoObject"), std::string::npos);
    build();
    const std::string twice = debugdir::fileText(dir.path + "/rc.out");
    EXPECT_EQ(twice.size(), 2 * once.size());
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"rc.out"});
}

namespace {

// A cubic net of nu x nv control points whose boundary rows run around a twisted quad with
// unevenly spaced points (the steps differ in length and direction between opposite sides);
// the interior holds arbitrary points that the fill must overwrite.
NurbsSurf *twistedBoundaryNet(int nu, int nv)
{
    const knots ku(nu - 1, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    const knots kv(nv - 1, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *S = new NurbsSurf(&ku, &kv);
    auto boundary = [](double s, double t) {
        // A hyperbolic-paraboloid quad, bent along s, with uneven parameter steps.
        const double a = s * s * 0.6 + 0.4 * s, b = t + 0.3 * t * (1 - t);
        return Vector(4.0 * a + 0.5 * b, 3.0 * b + 0.3 * a * a, 1.5 * a * b - 0.4 * a + 0.2 * std::sin(3 * b));
    };
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            const bool edge = i == 0 || j == 0 || i == nu - 1 || j == nv - 1;
            const Vector P = boundary(double(i) / (nu - 1), double(j) / (nv - 1));
            S->setControlPoint(i, j, edge ? P : Vector(9.0 + i, -7.0 + j, 5.0));
        }
    return S;
}

}  // namespace

TEST(MarchInteriorControlPoints, TwistedQuadFollowsTheBlendedBoundarySteps)
{
    // Every interior point against the marching rule written out independently: the step
    // from the neighbouring line blends the two boundary steps, t = b / V along the line,
    // lengths and unit directions blended separately; a middle line left over (5 points a
    // side) is the mean of its neighbours.
    for (int count : {6, 5})
        for (int direction : {1, 0}) {
            std::unique_ptr<NurbsSurf> S(twistedBoundaryNet(count, count + 1));
            std::unique_ptr<NurbsSurf> expected(new NurbsSurf(*S));
            const bool columns = direction == 1;
            const int A = (columns ? S->nuCtrlPts() : S->nvCtrlPts()) - 1;
            const int V = (columns ? S->nvCtrlPts() : S->nuCtrlPts()) - 1;
            auto get = [&](int a, int b) { return columns ? cp(expected.get(), a, b) : cp(expected.get(), b, a); };
            auto set = [&](int a, int b, const Vector &P) {
                columns ? expected->setControlPoint(a, b, P) : expected->setControlPoint(b, a, P);
            };
            auto march = [&](int a, int from) {
                const Vector d0 = vectorDifference(get(a, 0), get(from, 0)), d1 = vectorDifference(get(a, V), get(from, V));
                const double l0 = norm(d0), l1 = norm(d1);
                for (int b = 1; b < V; ++b) {
                    const double t = double(b) / V;
                    Vector P = get(from, b);
                    for (int k = 0; k < 3; ++k)
                        P[k] += ((1 - t) * l0 + t * l1) * ((1 - t) * d0[k] / l0 + t * d1[k] / l1);
                    set(a, b, P);
                }
            };
            const int M = A - 1;
            for (int a = 1; a <= M / 2; ++a) march(a, a - 1);
            for (int a = A - 1; a >= (M + 1) / 2 + 1; --a) march(a, a + 1);
            if (M % 2 == 1)
                for (int b = 1; b < V; ++b) {
                    const int c = (M + 1) / 2;
                    set(c, b, lerp(get(c - 1, b), get(c + 1, b), 0.5));
                }
            ASSERT_EQ(marchInteriorControlPoints(S.get(), direction), S.get());
            for (int i = 0; i < S->nuCtrlPts(); ++i)
                for (int j = 0; j < S->nvCtrlPts(); ++j)
                    EXPECT_LT(norm(vectorDifference(cp(S.get(), i, j), cp(expected.get(), i, j))), 1e-12)
                        << count << " " << direction << ": " << i << "," << j;
        }
}

TEST(HermiteInteriorControlPoints, TwistedQuadBlendsTheSideTangentsAcross)
{
    // Each interior line is the Hermite cubic between its boundary points whose end tangents
    // blend the two side lines' end derivatives, (1 - s) from the first side and s from the
    // last, s = i / A; the sides of the twisted quad differ, so a reversed blend shows.
    for (int direction : {1, 0}) {
        std::unique_ptr<NurbsSurf> S(twistedBoundaryNet(6, 7));
        const NurbsSurf before(*S);
        const bool columns = direction == 1;
        const int A = (columns ? S->nuCtrlPts() : S->nvCtrlPts()) - 1;
        const int B = (columns ? S->nvCtrlPts() : S->nuCtrlPts()) - 1;
        auto get = [&](int a, int b) { return columns ? cp(&before, a, b) : cp(&before, b, a); };
        const knots *along = columns ? before.vKnots : before.uKnots;
        auto side = [&](int a) {
            std::unique_ptr<NurbsSurf> c(new NurbsSurf(along, nullptr));
            for (int b = 0; b <= B; ++b) c->setControlPoint(b, 0, get(a, b));
            Vector **start = c->evalDerivatives(1, c->startU(), 0.0, nullptr);
            Vector **end = c->evalDerivatives(1, c->endU(), 0.0, nullptr);
            std::pair<Vector, Vector> d(start[1][0], end[1][0]);
            freeDerivativeTable(start, 2);
            freeDerivativeTable(end, 2);
            return d;
        };
        const auto first = side(0), last = side(A);
        ASSERT_GT(norm(vectorDifference(first.first, last.first)), 0.1);
        ASSERT_EQ(hermiteInteriorControlPoints(S.get(), direction), S.get());
        for (int i = 1; i < A; ++i) {
            const double s = double(i) / A;
            const Vector ts = lerp(first.first, last.first, s);
            const Vector te = lerp(first.second, last.second, s);
            std::unique_ptr<NurbsSurf> H(hermiteCurve(get(i, 0), ts, get(i, B), te, B, 0.2, 0.2));
            ASSERT_NE(H, nullptr);
            for (int j = 0; j <= B; ++j) {
                const Vector got = columns ? cp(S.get(), i, j) : cp(S.get(), j, i);
                EXPECT_LT(norm(vectorDifference(got, cp(H.get(), j, 0))), 1e-9) << direction << ": " << i << "," << j;
            }
        }
    }
}
