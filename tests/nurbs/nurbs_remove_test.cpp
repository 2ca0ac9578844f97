// Knot removal within a tolerance, the sweep over a direction and simplification.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "numerics/progress.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs_edit_support.h"
#include "support/curve_fixtures.h"

using namespace edit_test;
using nurbs_test::makeCurve;
using nurbs_test::textOf;

namespace {

// The knot index of the last copy of u.
int lastCopy(knots &k, double u) {
    double t = u;
    return k.findSpan(t);
}

NurbsSurf *randomCubicCurve(unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> coord(-1, 1), weight(0.5, 2);
    std::vector<Vector> pts;
    std::vector<double> w;
    for (int i = 0; i < 8; ++i) {
        pts.push_back(Vector(i + coord(gen), coord(gen), coord(gen)));
        w.push_back(weight(gen));
    }
    return makeCurve({0, 0, 0, 0, 0.1, 0.35, 0.4, 0.7, 1, 1, 1, 1}, 3, pts, w);
}

// A progress object that counts steps and reports abortion after `limit` of them.
class CountingProgress : public CProgress {
public:
    explicit CountingProgress(int limit) : limit(limit) {}
    bool isAborted() override { return steps >= limit; }
    void start(int from, int to) override {
        startFrom = from;
        startTo = to;
    }
    void step(int n) override { steps += n; }
    void resetCount(int) override {}
    bool setText(const char *t) override {
        text_ = t;
        return true;
    }
    const char *text() override { return text_.c_str(); }
    void setAbort(bool) override {}
    int limit, steps = 0, startFrom = -1, startTo = -1;
    std::string text_;
};

}  // namespace

TEST(RemoveKnot, UndoesAnInsertion) {
    struct Case {
        int which;  // 0 curve, 1 bicubic in u, 2 cyclic curve, 3 tube swapped (cyclic u surface)
        double value;
        int copies;
    };
    for (const Case &c : {Case{0, 0.55, 1}, Case{0, 0.2, 3}, Case{1, 0.3, 2}, Case{2, 0.4, 1}, Case{2, 0.05, 2},
                          Case{2, 1.0, 3}, Case{3, 0.7, 2}, Case{3, 0.2, 1}}) {
        SCOPED_TRACE(testing::Message() << "case " << c.which << " at " << c.value);
        std::unique_ptr<NurbsSurf> s(c.which == 0   ? randomCubicCurve(1)
                                     : c.which == 1 ? randomBicubic()
                                     : c.which == 2 ? cyclicCurve()
                                                    : cyclicTube());
        if (c.which == 3) s->swapUV();
        std::unique_ptr<NurbsSurf> original = copyOf(*s);
        ASSERT_EQ(s->insertKnot(c.value, c.copies, 0), c.copies);
        int removed = -1;
        s->removeKnot(lastCopy(*s->uKnots, c.value), c.copies, removed, 1e-6);
        EXPECT_EQ(removed, c.copies);
        ASSERT_EQ(s->nuCtrlPts(), original->nuCtrlPts());
        const std::vector<double> a = knotValues(*s->uKnots), b = knotValues(*original->uKnots);
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 1e-12);
        EXPECT_LT(netDistance(*s, *original), 1e-12);
    }
}

TEST(RemoveKnot, CopiesOfADoubleKnot) {
    std::unique_ptr<NurbsSurf> c(randomCubicCurve(2));
    ASSERT_EQ(c->insertKnot(0.55, 2, 0), 2);
    std::unique_ptr<NurbsSurf> refined = copyOf(*c);
    int removed = -1;
    c->removeKnot(lastCopy(*c->uKnots, 0.55), 3, removed, 1e-6);
    EXPECT_EQ(removed, 2);
    EXPECT_EQ(c->nuCtrlPts(), 8);

    std::unique_ptr<NurbsSurf> s(randomBicubic());
    ASSERT_EQ(s->insertKnot(0.3, 2, 0), 2);
    const std::string before = textOf(*s);
    s->removeKnot(lastCopy(*s->uKnots, 0.3), 3, removed, 1e-6);
    EXPECT_EQ(removed, 0);  // every row reports 2, not the 3 asked for
    EXPECT_EQ(textOf(*s), before);
}

TEST(RemoveKnot, OneStubbornRowKeepsTheSurface) {
    std::unique_ptr<NurbsSurf> s(randomBicubic());
    ASSERT_EQ(s->insertKnot(0.3, 1, 0), 1);
    // Move one control point next to the new knot in row 4: that row no longer
    // allows the removal.
    const int r = lastCopy(*s->uKnots, 0.3);
    Vector &P = s->controlPointAt(r - 1, 4);
    P[0] += 0.01;
    const std::string before = textOf(*s);
    int removed = -1;
    s->removeKnot(r, 1, removed, 1e-6);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(textOf(*s), before);
}

TEST(RemoveKnot, RejectedArguments) {
    std::unique_ptr<NurbsSurf> c(randomCubicCurve(3));
    const std::string before = textOf(*c);
    int removed = -1;
    for (int r : {-1, 0, 3, 8, 9, 20}) {
        c->removeKnot(r, 1, removed, 1e6);
        EXPECT_EQ(removed, 0) << r;
    }
    c->removeKnot(5, 0, removed, 1e6);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(textOf(*c), before);
}

TEST(RemoveKnot, PartialRemovalKeepsTheCyclicNetConsistent) {
    // Each breakpoint of the cyclic curve is doubled: the copy goes out again, the
    // original knot does not, and the remaining net must still describe the curve.
    for (double u : {0.15, 0.3, 0.5, 0.62, 0.8, 0.9}) {
        SCOPED_TRACE(u);
        std::unique_ptr<NurbsSurf> c(cyclicCurve());
        std::unique_ptr<NurbsSurf> original = copyOf(*c);
        ASSERT_EQ(c->insertKnot(u, 1, 0), 1);
        const int before = c->uKnots->n;
        int removed = -1;
        c->removeKnot(lastCopy(*c->uKnots, u), 2, removed, 1e-6);
        EXPECT_EQ(removed, 1);
        EXPECT_EQ(c->uKnots->n, before - 1);
        EXPECT_EQ(c->uKnots->multiplicityOf(u), 1);
        EXPECT_LT(maxRelativeDeviation(*original, *c), 1e-12);
    }
}

TEST(RemoveRemovableKnots, SweepsADirection) {
    std::unique_ptr<NurbsSurf> bezier(
        makeCurve({0, 0, 0, 1, 1, 1}, 2, {Vector(0, 0, 0), Vector(1, 1, 0), Vector(2, 0, 0)}));
    EXPECT_EQ(removeRemovableKnots(bezier.get(), 1.0, nullptr), 0);

    std::unique_ptr<NurbsSurf> c(randomCubicCurve(4));
    std::unique_ptr<NurbsSurf> original = copyOf(*c);
    ASSERT_EQ(c->insertKnot(0.55, 2, 0), 2);
    ASSERT_EQ(c->insertKnot(0.2, 1, 0), 1);
    ASSERT_EQ(c->insertKnot(0.35, 1, 0), 1);  // the knot 0.35 becomes double
    EXPECT_EQ(removeRemovableKnots(c.get(), 1e-6, nullptr), 4);
    EXPECT_EQ(knotValues(*c->uKnots), knotValues(*original->uKnots));
    EXPECT_LT(maxRelativeDeviation(*original, *c), 1e-12);
}

TEST(RemoveRemovableKnots, ToleranceZero) {
    // Quadratic, exact binary fractions: the inserted knot is removed by the test
    // that accepts a distance of exactly 0.
    std::unique_ptr<NurbsSurf> q(
        makeCurve({0, 0, 0, 1, 2, 2, 2}, 2, {Vector(0, 0, 0), Vector(1, 2, 0), Vector(3, 1, 1), Vector(4, 0, 0)}));
    ASSERT_EQ(q->insertKnot(0.5, 1, 0), 1);
    EXPECT_EQ(removeRemovableKnots(q.get(), 0.0, nullptr), 1);
    EXPECT_EQ(q->nuCtrlPts(), 4);
    // Degree 1: the same exact case goes through the strict test and stays.
    std::unique_ptr<NurbsSurf> l(makeCurve({0, 0, 1, 2, 2}, 1, {Vector(0, 0, 0), Vector(2, 2, 0), Vector(4, 0, 0)}));
    ASSERT_EQ(l->insertKnot(0.5, 1, 0), 1);
    EXPECT_EQ(removeRemovableKnots(l.get(), 0.0, nullptr), 0);
    EXPECT_EQ(removeRemovableKnots(l.get(), 1e-12, nullptr), 1);
}

TEST(Simplify, ReturnsARefinedSurfaceToItsCounts) {
    std::unique_ptr<NurbsSurf> s(randomBicubic());
    std::unique_ptr<NurbsSurf> original = copyOf(*s);
    ASSERT_TRUE(refineKnots(s.get(), 0, 1, false));
    ASSERT_TRUE(refineKnots(s.get(), 1, 1, false));
    const int added = s->nuCtrlPts() - original->nuCtrlPts() + s->nvCtrlPts() - original->nvCtrlPts();
    ASSERT_EQ(added, 4 + 3);
    CountingProgress progress(1000000);
    EXPECT_EQ(simplify(s.get(), 1e-6, &progress), added);
    EXPECT_EQ(progress.text_, "simplify");
    EXPECT_EQ(progress.startFrom, 1);
    EXPECT_EQ(progress.startTo, 11 + 10 - 3 - 3);
    EXPECT_EQ(s->nuCtrlPts(), original->nuCtrlPts());
    EXPECT_EQ(s->nvCtrlPts(), original->nvCtrlPts());
    EXPECT_LT(maxRelativeDeviation(*original, *s), 1e-12);
    EXPECT_LT(netDistance(*s, *original), 1e-12);
}

TEST(Simplify, AbortStopsBetweenAttempts) {
    std::unique_ptr<NurbsSurf> s(randomBicubic());
    ASSERT_TRUE(refineKnots(s.get(), 0, 1, false));
    ASSERT_TRUE(refineKnots(s.get(), 1, 1, false));
    const int nu = s->nuCtrlPts(), nv = s->nvCtrlPts();
    CountingProgress progress(2);  // two attempts, then abort
    const int removed = simplify(s.get(), 1e-6, &progress);
    EXPECT_LE(removed, 2);
    EXPECT_EQ(s->nvCtrlPts(), nv);  // the v direction never started
    EXPECT_EQ(s->nuCtrlPts(), nu - removed);
}

TEST(ReapproximateCurve, CyclicCurveIsRefused) {
    std::unique_ptr<NurbsSurf> c(cyclicCurve());
    const std::string before = textOf(*c);
    EXPECT_FALSE(reapproximateCurve(c.get(), 1e-3, false));
    EXPECT_EQ(textOf(*c), before);
}

// An open rational curve moves onto a conversion of itself within the tolerance: every
// point of it stays within 0.01 of the curve it was, with the knots, the weights, the count
// and the end points kept.  (Control points put on the conversion itself moved this curve
// by about 0.44.)
TEST(ReapproximateCurve, TheCurveStaysWithinTheToleranceOfItself) {
    std::unique_ptr<NurbsSurf> c(randomCubicCurve(5));
    const std::unique_ptr<NurbsSurf> before = copyOf(*c);
    std::string out;
    bool ok = false;
    testing::internal::CaptureStdout();
    ok = reapproximateCurve(c.get(), 0.01, false);
    out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ok) << out;
    ASSERT_EQ(c->nuCtrlPts(), before->nuCtrlPts());
    for (int i = 0; i <= c->uKnots->n + c->uKnots->p + 1; ++i) EXPECT_EQ(c->uKnots->value(i), before->uKnots->value(i));
    const int m = c->nuCtrlPts();
    for (int i = 0; i < m; ++i) EXPECT_EQ(c->controlPointAt(i, 0)[3], before->controlPointAt(i, 0)[3]) << i;
    EXPECT_LT(norm(vectorDifference(c->startPoint(), before->startPoint())), 0.01);
    EXPECT_LT(norm(vectorDifference(c->endPoint(), before->endPoint())), 0.01);
    EXPECT_LE(curvefixture::farthestFromCurve(c.get(), before.get()), 0.01);
    EXPECT_LE(curvefixture::farthestFromCurve(before.get(), c.get()), 0.01);
}

// A curve with a corner has no conversion of its own degree within tight tolerances: the
// re-approximation either keeps the curve within the tolerance of itself or answers false with
// one line and leaves the curve as it was.  The same corner scaled and moved, the tolerance
// scaled with it.  (It used to answer true after moving two of these curves 106 and 129 times
// the tolerance.)
TEST(ReapproximateCurve, ACornerKeepsTheCurveWithinTheToleranceOrAnswersFalse) {
    const struct {
        double tol, scale, shift;
    } cases[] = {
        {1e-6, 1.0, 0.0}, {1e-4, 1.0, -30.0}, {1e-5, 1e-3, 0.05}, {1e-4, 10.0, -30.0},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(testing::Message() << "tolerance " << k.tol << ", scale " << k.scale << ", shift " << k.shift);
        std::unique_ptr<NurbsSurf> c(curvefixture::kinkedCubic(k.scale, k.shift));
        const std::unique_ptr<NurbsSurf> before = copyOf(*c);
        const std::string text = textOf(*c);
        const double tol = k.tol * k.scale;
        bool ok = false;
        testing::internal::CaptureStdout();
        ok = reapproximateCurve(c.get(), tol, false);
        const std::string out = testing::internal::GetCapturedStdout();
        if (ok) {
            EXPECT_LE(curvefixture::farthestFromCurve(c.get(), before.get()), tol);
            EXPECT_LE(curvefixture::farthestFromCurve(before.get(), c.get()), tol);
            continue;
        }
        EXPECT_EQ(textOf(*c), text);
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        EXPECT_NE(out.find("reapproximateCurve: no conversion within"), std::string::npos) << out;
    }
}
