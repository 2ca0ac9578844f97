// Four-sided patches from poly-line sides through grid points.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "grid_fixture.h"
#include "net/grid_loop_patch.h"
#include "net/grid_point.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "patch_fixture.h"
#include "support/capture_output.h"

namespace {

using patchtest::distance;

// The saddle z = 0.1 (x - 5)^2 - 0.1 (y - 5)^2 over [0, 10]^2.
double saddle(double x, double y) { return 0.1 * (x - 5) * (x - 5) - 0.1 * (y - 5) * (y - 5); }

NurbsSurf *polyline(const std::vector<Vector> &points)
{
    const int n = static_cast<int>(points.size());
    const knots k(n - 1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *c = new NurbsSurf(&k, nullptr);
    for (int i = 0; i < n; ++i)
        c->setControlPoint(i, 0, points[i]);
    return c;
}

Vector pointOf(const Tamsid::CGridPoint *g) { return Vector(g->coords[0], g->coords[1], g->coords[2]); }

// The four sides of the saddle face, five grid points each, handed over in a scrambled order
// and partly against the loop: bottom, top (left to right), right (upwards), left (downwards).
struct SaddleFace {
    std::vector<std::unique_ptr<Tamsid::CGridPoint>> owned;
    ZQ::Array<CParametricGeometry *> curves;
    GridSideLists lists;
    std::vector<std::unique_ptr<NurbsSurf>> held;  // the curves, deleted at the end

    Tamsid::CGridPoint *point(double x, double y)
    {
        for (auto &p : owned)
            if (p->coords[0] == float(x) && p->coords[1] == float(y))
                return p.get();
        owned.emplace_back(gridtest::gridPoint(float(x), float(y), float(saddle(x, y))));
        return owned.back().get();
    }

    void side(double x0, double y0, double x1, double y1)
    {
        ZQ::List<Tamsid::CGridPoint *> l;
        std::vector<Vector> pts;
        for (int k = 0; k <= 4; ++k) {
            Tamsid::CGridPoint *g = point(x0 + (x1 - x0) * k / 4, y0 + (y1 - y0) * k / 4);
            l.append(g);
            pts.push_back(pointOf(g));
        }
        lists.append(l);
        held.emplace_back(polyline(pts));
        curves.append(held.back().get());
    }

    SaddleFace()
    {
        side(0, 0, 10, 0);
        side(0, 10, 10, 10);
        side(10, 0, 10, 10);
        side(0, 10, 0, 0);
    }

    // Every interior grid point with both directions set.
    void setAllDirections()
    {
        for (auto &p : owned)
            p->setDirections(CVector<float, 3>(1.0f, 0.0f, 0.0f));
    }

    // The largest distance of the patch's boundary from the saddle, sampled along all four sides.
    double boundaryDeviation(NurbsSurf *s)
    {
        double worst = 0.0;
        for (int k = 0; k <= 40; ++k) {
            const double f = k / 40.0;
            const double u = s->startU() + f * (s->endU() - s->startU());
            const double v = s->startV() + f * (s->endV() - s->startV());
            const Vector q[4] = {s->evalPoint(u, s->startV()), s->evalPoint(u, s->endV()),
                                 s->evalPoint(s->startU(), v), s->evalPoint(s->endU(), v)};
            for (const Vector &p : q)
                worst = std::max(worst, std::fabs(p[2] - saddle(p[0], p[1])));
        }
        return worst;
    }
};

// A straight poly-line along x over [0, 10] whose interior points lie at the given fractions.
NurbsSurf *alongX(const std::vector<double> &fractions)
{
    std::vector<Vector> pts = {Vector(0, 0, 0)};
    for (double f : fractions)
        pts.push_back(Vector(10 * f, 0, 0));
    pts.push_back(Vector(10, 0, 0));
    return polyline(pts);
}

std::vector<double> evenly(double step, double from, double to, std::vector<double> extra)
{
    std::vector<double> f;
    for (double x = from; x < to + 1e-9; x += step)
        f.push_back(x);
    f.insert(f.end(), extra.begin(), extra.end());
    std::sort(f.begin(), f.end());
    return f;
}

}  // namespace

TEST(GridLoopPatch, CompatibleCurvesMergeTheBreakFractions)
{
    struct Case {
        const char *name;
        std::vector<double> a, b;  // interior fractions of the two poly-lines
        std::vector<double> expected;
    } cases[] = {
        // 3 against 20 control points: the small gap 0.0005 keeps 0.51 beside 0.5.
        {"3 vs 20", {0.5}, evenly(0.05, 0.05, 0.9, {0.51}), {}},
        // 3 against 10: the gap 0.025 drops 0.51.
        {"3 vs 10", {0.5}, {0.1, 0.2, 0.3, 0.4, 0.51, 0.6, 0.7, 0.8}, {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 1}},
        // The second fraction is never compared with the first.
        {"0.01 after 0 survives", {0.01}, {0.5}, {0, 0.01, 0.5, 1}},
    };
    cases[0].b.erase(std::find(cases[0].b.begin(), cases[0].b.end(), cases[0].b[9]));  // drop 0.5 itself
    ASSERT_EQ(cases[0].b.size(), 18u);
    cases[0].expected = cases[0].b;
    cases[0].expected.push_back(0.5);
    cases[0].expected.push_back(0);
    cases[0].expected.push_back(1);
    std::sort(cases[0].expected.begin(), cases[0].expected.end());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<NurbsSurf> A(alongX(c.a)), B(alongX(c.b));
        NurbsSurf *a = nullptr, *b = nullptr;
        ASSERT_TRUE(makeCompatibleCurves(A.get(), B.get(), a, b, 3));
        std::unique_ptr<NurbsSurf> ha(a), hb(b);
        const int n = static_cast<int>(c.expected.size());
        ASSERT_EQ(a->nuCtrlPts(), n);
        ASSERT_EQ(b->nuCtrlPts(), n);
        EXPECT_EQ(a->uKnots->p, std::min(3, n - 1));
        EXPECT_EQ(a->startU(), 0.0);
        EXPECT_EQ(a->endU(), 1.0);
        // The chord-length knots of the inputs make a fraction a fraction of the length.
        for (int k = 0; k < n; ++k) {
            EXPECT_NEAR(a->cartesianControlPointValue(k, 0)[0], 10 * c.expected[k], 1e-9) << k;
            EXPECT_NEAR(b->cartesianControlPointValue(k, 0)[0], 10 * c.expected[k], 1e-9) << k;
        }
    }
    // The degree bound and a side of no length.
    std::unique_ptr<NurbsSurf> A(alongX({0.5})), B(alongX({0.25, 0.75}));
    NurbsSurf *a = nullptr, *b = nullptr;
    ASSERT_TRUE(makeCompatibleCurves(A.get(), B.get(), a, b, 1));
    EXPECT_EQ(a->uKnots->p, 1);
    delete a;
    delete b;
    std::unique_ptr<NurbsSurf> dot(polyline({Vector(1, 1, 1), Vector(1, 1, 1)}));
    EXPECT_FALSE(makeCompatibleCurves(A.get(), dot.get(), a, b, 3));
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
    EXPECT_FALSE(makeCompatibleCurves(nullptr, A.get(), a, b, 3));
}

TEST(GridLoopPatch, KeepControlPoints)
{
    std::unique_ptr<NurbsSurf> c(alongX({0.25, 0.5, 0.75}));
    ZQ::Set<int> drop;
    for (int i : {1, 2, 3, 4}) {
        int k = i;
        drop.insert(k);
    }
    EXPECT_FALSE(keepControlPoints(c.get(), drop));
    EXPECT_EQ(c->nuCtrlPts(), 5);
    int four = 4;
    drop.remove(four);
    ASSERT_TRUE(keepControlPoints(c.get(), drop));
    ASSERT_EQ(c->nuCtrlPts(), 2);
    EXPECT_EQ(c->uKnots->p, 1);
    EXPECT_LT(distance(c->cartesianControlPointValue(1, 0), Vector(10, 0, 0)), 1e-15);
}

TEST(GridLoopPatch, DirectionIntoTheFace)
{
    SaddleFace f;
    Tamsid::CGridPoint *p = f.lists[0][2];  // (5, 0) on the bottom side
    struct Case {
        const char *name;
        CVector<float, 3> direction;
        bool first;
        bool expected;
    } cases[] = {
        {"into the face", CVector<float, 3>(0, 1, 0), true, true},
        {"second direction into the face", CVector<float, 3>(0, 1, 0), false, true},
        {"out of the face", CVector<float, 3>(0, -1, 0), true, false},
        {"along the side", CVector<float, 3>(1, 0, 0), true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        p->setDirection1(c.direction, c.first);
        p->setDirection2(c.direction, !c.first);
        EXPECT_EQ(directionPointsIntoLoop(p, f.lists), c.expected);
    }
    p->setDirection1(CVector<float, 3>(0, 1, 0), false);
    p->setDirection2(CVector<float, 3>(0, 1, 0), false);
    EXPECT_FALSE(directionPointsIntoLoop(p, f.lists));
}

TEST(GridLoopPatch, SaddleFace)
{
    struct Case {
        const char *name;
        int directions;  // 0 none, 1 the first only, pointing into the face, 2 both
        int bound;
        bool targets;
        int sidePoints;  // control points of the side curves after thinning
        int degree;
    } cases[] = {
        {"both directions kept", 2, 3, false, 5, 3},
        {"directions into the face kept", 1, 3, false, 5, 3},
        {"no directions: straight sides", 0, 3, false, 2, 1},
        {"degree bound 1", 2, 1, false, 5, 1},
        {"fitted to the edges' curves", 2, 3, true, 5, 3},
    };
    double withoutTargets = 0.0, withTargets = 0.0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SaddleFace f;
        if (c.directions == 2)
            f.setAllDirections();
        if (c.directions == 1) {
            // Each interior point's first direction across its side, towards the middle.
            for (auto &p : f.owned) {
                const float x = p->coords[0], y = p->coords[1];
                const bool vertical = x == 0.0f || x == 10.0f;
                CVector<float, 3> d(vertical ? (x == 0.0f ? 1.0f : -1.0f) : 0.0f,
                                    vertical ? 0.0f : (y == 0.0f ? 1.0f : -1.0f), 0.0f);
                p->setDirection1(d, true);
            }
        }
        // The edges' curves: the saddle's boundary parabolas as quadratic Bezier curves.
        std::vector<std::unique_ptr<NurbsSurf>> parabolas;
        ZQ::Array<CParametricGeometry *> targets;
        for (int i = 0; i < 4; ++i) {
            const Vector a = pointOf(f.lists[i][0]), b = pointOf(f.lists[i][4]), m = pointOf(f.lists[i][2]);
            Vector mid(3);
            for (int k = 0; k < 3; ++k)
                mid[k] = 2 * m[k] - 0.5 * (a[k] + b[k]);
            parabolas.emplace_back(nurbs_test::makeCurve({0, 0, 0, 1, 1, 1}, 2, {a, mid, b}));
            targets.append(parabolas.back().get());
        }
        std::unique_ptr<NurbsSurf> patch;
        const std::string said = testsupport::captureStdout(
            [&] { patch.reset(surfaceFromGridLoop(f.curves, f.lists, c.bound, c.targets ? &targets : nullptr)); });
        ASSERT_NE(patch, nullptr);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(static_cast<NurbsSurf *>(f.curves.items[i])->nuCtrlPts(), c.sidePoints) << i;
        EXPECT_EQ(patch->uKnots->p, c.degree);
        EXPECT_EQ(patch->vKnots->p, c.degree);
        EXPECT_EQ(patch->startU(), 0.0);
        EXPECT_EQ(patch->endV(), 1.0);
        // The four corners are met exactly.
        const double us[2] = {0.0, 1.0};
        for (double u : us)
            for (double v : us) {
                const Vector q = patch->evalPoint(u, v);
                EXPECT_TRUE(std::fabs(std::fabs(q[0] - 5) - 5) < 1e-12 && std::fabs(std::fabs(q[1] - 5) - 5) < 1e-12 &&
                            std::fabs(q[2]) < 1e-12)
                    << u << " " << v << ": " << q[0] << " " << q[1] << " " << q[2];
            }
        if (c.directions == 2 && c.bound == 3)
            (c.targets ? withTargets : withoutTargets) = f.boundaryDeviation(patch.get());
    }
    // The sides fitted to the parabolas follow them closely (their control points may only move
    // across the sides); the control polygons through the grid points cut inside them.
    EXPECT_GT(withoutTargets, 0.2);
    EXPECT_LT(withTargets, 0.1 * withoutTargets);
}

TEST(GridLoopPatch, LoopsThatAreNoFourSidedFace)
{
    // Three sides of a triangle, and five sides of a pentagon: null, nothing said.
    for (int sides : {3, 5}) {
        SCOPED_TRACE(sides);
        std::vector<std::unique_ptr<NurbsSurf>> held;
        ZQ::Array<CParametricGeometry *> curves;
        GridSideLists lists;
        for (int i = 0; i < sides; ++i) {
            const double a0 = 2 * M_PI * i / sides, a1 = 2 * M_PI * (i + 1) / sides;
            held.emplace_back(polyline({Vector(std::cos(a0), std::sin(a0), 0), Vector(std::cos(a1), std::sin(a1), 0)}));
            curves.append(held.back().get());
            lists.append(ZQ::List<Tamsid::CGridPoint *>());
        }
        NurbsSurf *patch = reinterpret_cast<NurbsSurf *>(1);
        const std::string said =
            testsupport::captureStdout([&] { patch = surfaceFromGridLoop(curves, lists, 3, nullptr); });
        EXPECT_EQ(patch, nullptr);
        EXPECT_EQ(said, "");
    }
    // A face whose left side lies 7 off its place: the loop does not close within half the
    // shortest side.
    SaddleFace f;
    NurbsSurf *leftSide = static_cast<NurbsSurf *>(f.curves.items[3]);
    for (int i = 0; i < 5; ++i) {
        Vector p = leftSide->cartesianControlPointValue(i, 0);
        p[0] -= 7;
        leftSide->setControlPoint(i, 0, p);
    }
    const double before = static_cast<NurbsSurf *>(f.curves.items[1])->cartesianControlPointValue(0, 0)[0];
    NurbsSurf *patch = reinterpret_cast<NurbsSurf *>(1);
    const std::string said =
        testsupport::captureStdout([&] { patch = surfaceFromGridLoop(f.curves, f.lists, 3, nullptr); });
    EXPECT_EQ(patch, nullptr);
    EXPECT_NE(said.find("order Curve Loops failed"), std::string::npos);
    EXPECT_EQ(static_cast<NurbsSurf *>(f.curves.items[1])->cartesianControlPointValue(0, 0)[0], before);
}

TEST(GridLoopPatch, MatchedLoopTakesTheRicherKnots)
{
    SaddleFace f;
    // The top side thinned to its ends: it is rebuilt on the bottom side's knots.
    NurbsSurf *top = static_cast<NurbsSurf *>(f.curves.items[1]);
    ZQ::Set<int> drop;
    for (int i : {1, 2, 3}) {
        int k = i;
        drop.insert(k);
    }
    ASSERT_TRUE(keepControlPoints(top, drop));
    std::unique_ptr<NurbsSurf> patch(surfaceFromMatchedLoop(f.curves));
    ASSERT_NE(patch, nullptr);
    // The old top curve is gone from the array (and deleted); the rebuilt one is the caller's.
    ASSERT_EQ(f.curves.count, 4);
    bool rebuiltFound = false;
    for (int i = 0; i < 4; ++i) {
        NurbsSurf *c = static_cast<NurbsSurf *>(f.curves.items[i]);
        bool held = false;
        for (auto &h : f.held)
            if (h.get() == c)
                held = true;
        if (!held) {
            rebuiltFound = true;
            EXPECT_EQ(c->nuCtrlPts(), 5);
            delete c;
        }
    }
    EXPECT_TRUE(rebuiltFound);
    for (auto &h : f.held)
        if (h.get() == top)
            h.release();
    EXPECT_GE(patch->nuCtrlPts(), 5);
}
