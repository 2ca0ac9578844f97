// Post-processors of a Newton fit step: restriction to the surface normal and
// smoothing over the control net.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "nurbs/newton_fit.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/nurbs_test_support.h"

using namespace nurbs_test;

namespace {

// A biquadratic 5 x 5 net in the plane z = 0 (a curve: 5 points), weights fixed
// unless asked, then `prepare` (fixing) and the fit system.
std::unique_ptr<NurbsSurf> makeNet(bool curve, const std::function<void(NurbsSurf &)> &prepare,
                                   bool freeWeights = false) {
    const knots k = makeKnots({0, 0, 0, 1.0 / 3, 2.0 / 3, 1, 1, 1}, 2);
    std::unique_ptr<NurbsSurf> s(curve ? new NurbsSurf(&k, nullptr) : new NurbsSurf(&k, &k));
    for (int j = 0; j < s->nvCtrlPts(); ++j)
        for (int i = 0; i < 5; ++i) s->setCartesianControlPoint(i, j, Vector(i, j, 0.0));
    if (!freeWeights) s->fixWeights(1, 1);
    if (prepare) prepare(*s);
    s->initFitSystem();
    return s;
}

// The reduced variable of the x coordinate of (i, j), -1 when it has none.
int xVariable(NurbsSurf &s, int i, int j) {
    for (int r = 0; r < s.freeVariables.count; ++r)
        if (s.freeVariables.items[r] == s.variableIndex(i, j, 0)) return r;
    return -1;
}

std::vector<double> valuesOf(const Vector &v) { return std::vector<double>(v.data, v.data + v.n); }

Vector rampStep(int n) {
    Vector dx(n);
    for (int k = 0; k < n; ++k) dx[k] = 0.1 * (k % 7) - 0.25;
    return dx;
}

}  // namespace

TEST(NewtonStepFilters, StepsLeftAlone) {
    struct Case {
        const char *what;
        std::unique_ptr<NurbsSurf> surface;
    };
    Case cases[] = {
        {"every control point fixed", makeNet(false, [](NurbsSurf &s) {
             for (int j = 0; j < 5; ++j)
                 for (int i = 0; i < 5; ++i) s.fixControlPoint(i, j);
         })},
        {"a curve", makeNet(true, nullptr)},
    };
    for (Case &c : cases) {
        const int n = std::max(6, c.surface->numReducedVariables());
        const Vector dx = rampStep(n);
        Vector a(dx), b(dx);
        restrictStepDirection(a, c.surface.get());
        smoothStepGrid(b, c.surface.get());
        EXPECT_EQ(valuesOf(a), valuesOf(dx)) << c.what;
        EXPECT_EQ(valuesOf(b), valuesOf(dx)) << c.what;
    }
    Vector dx = rampStep(6);
    restrictStepDirection(dx, nullptr);
    EXPECT_EQ(valuesOf(dx), valuesOf(rampStep(6)));
}

TEST(NewtonStepFilters, RestrictionKeepsTheNormalComponent) {
    // The net is flat in z = 0: only the z part of every free point's step stays;
    // fixed points and weights are not touched.
    std::unique_ptr<NurbsSurf> s = makeNet(false, [](NurbsSurf &t) { t.fixControlPoint(2, 2); }, true);
    const int n = s->numReducedVariables();
    const Vector dx = rampStep(n);
    Vector r(dx);
    restrictStepDirection(r, s.get());
    int checked = 0;
    for (int k = 0; k < n; ++k) {
        int i, j, c;
        s->decodeVariableIndex(s->freeVariables.items[k], i, j, c);
        if (c == 3 || c == 2) {
            EXPECT_EQ(r[k], dx[k]) << k;
        } else {
            EXPECT_NEAR(r[k], 0.0, 1e-15) << k;
            ++checked;
        }
    }
    EXPECT_EQ(checked, 2 * 24);
}

TEST(NewtonStepFilters, Smoothing) {
    std::unique_ptr<NurbsSurf> s = makeNet(false, nullptr);
    const int n = s->numReducedVariables();
    ASSERT_EQ(n, 75);

    // Equal interior steps stay; the boundary steps are not looked at.
    Vector same = rampStep(n);
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i)
            for (int c = 0; c < 3; ++c) same[xVariable(*s, i, j) + c] = 0.5 + c;
    Vector smoothed(same);
    smoothStepGrid(smoothed, s.get());
    EXPECT_EQ(valuesOf(smoothed), valuesOf(same));

    // One step at (1, 1), the other interior steps 0: the sweep (i outer, j inner)
    // works in place, so (1, 2) averages the already smoothed (1, 1).
    Vector one(n);
    one[xVariable(*s, 1, 1)] = 9.0;
    smoothStepGrid(one, s.get());
    EXPECT_DOUBLE_EQ(one[xVariable(*s, 1, 1)], 9.0 / 4);
    EXPECT_DOUBLE_EQ(one[xVariable(*s, 1, 2)], 9.0 / 4 / 6);

    // A free interior point among fixed ones keeps its own step.
    std::unique_ptr<NurbsSurf> t = makeNet(false, [](NurbsSurf &u) {
        for (int j = 1; j <= 3; ++j)
            for (int i = 1; i <= 3; ++i)
                if (i != 2 || j != 2) u.fixControlPoint(i, j);
    });
    Vector lonely = rampStep(t->numReducedVariables());
    const Vector before(lonely);
    smoothStepGrid(lonely, t.get());
    EXPECT_EQ(valuesOf(lonely), valuesOf(before));
}
