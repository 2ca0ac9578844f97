#include "net/internal_g1.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/nurbs_test_support.h"
#include "support/capture_output.h"

namespace {

// A bicubic surface over u knots `uk`, v knots {0,0,0,0,1,1,1,1}: x = i / (nu - 1),
// y = j / 3, and z rising with `slope` beyond the control column `crease` (a crease along
// the line through that column when the knot there is C0), with a small wave in v.
NurbsSurf *creased(const std::vector<double> &uk, int crease, double slope) {
    const knots u = nurbs_test::makeKnots(uk, 3), v = nurbs_test::makeKnots({0, 0, 0, 0, 1, 1, 1, 1}, 3);
    NurbsSurf *s = new NurbsSurf(&u, &v);
    const int nu = u.numCtrlPts();
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < 4; ++j) {
            const double x = double(i) / (nu - 1), y = j / 3.0;
            const double z = (i > crease ? slope * (i - crease) / (nu - 1) : 0.0) + 0.05 * std::sin(2.0 * y);
            s->setControlPoint(i, j, Vector(x, y, z));
        }
    return s;
}

bool sameNet(NurbsSurf *a, NurbsSurf *b, double tolerance = 0.0) {
    for (int i = 0; i < a->nuCtrlPts(); ++i)
        for (int j = 0; j < a->nvCtrlPts(); ++j) {
            Vector p, q;
            a->cartesianControlPoint(i, j, p);
            b->cartesianControlPoint(i, j, q);
            for (int k = 0; k < 3; ++k)
                if (!(std::fabs(p[k] - q[k]) <= tolerance))
                    return false;
        }
    return true;
}

// Largest |nL - nR| of the unit normals on both sides of u = t.
double normalJump(NurbsSurf *s, double t) {
    double worst = 0.0;
    for (int k = 0; k <= 20; ++k) {
        const double v = k / 20.0;
        const Vector a = s->unitNormalAt(t - 1e-9, v), b = s->unitNormalAt(t + 1e-9, v);
        worst = std::max(worst, norm(vectorDifference(a, b)));
    }
    return worst;
}

const std::vector<double> kC0 = {0, 0, 0, 0, 0.5, 0.5, 0.5, 1, 1, 1, 1};

}  // namespace

TEST(InternalG1, RemovesAC0Crease) {
    std::unique_ptr<NurbsSurf> s(creased(kC0, 3, 0.6));
    ASSERT_GT(normalJump(s.get(), 0.5), 0.1);
    const std::unique_ptr<NurbsSurf> before(new NurbsSurf(*s));
    bool ok = false;
    const std::string out = testsupport::captureStdout([&] { ok = makeInternalG1AtKnot(s.get(), 0.5, 0); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(out, "start makeInternalG1\n");
    EXPECT_LT(normalJump(s.get(), 0.5), 1e-3);
    // Only the rows 2, 3, 4 move.
    for (int j = 0; j < 4; ++j)
        for (int i : {0, 1, 5, 6}) {
            Vector p, q;
            s->cartesianControlPoint(i, j, p);
            before->cartesianControlPoint(i, j, q);
            EXPECT_EQ(norm(vectorDifference(p, q)), 0.0) << i << " " << j;
        }
}

TEST(InternalG1, RefusalsAndSurfacesAlreadyG1) {
    struct Case {
        const char *name;
        std::vector<double> uk;
        double t;
    };
    const Case refused[] = {
        {"multiplicity p - 1", {0, 0, 0, 0, 0.5, 0.5, 1, 1, 1, 1}, 0.5},
        {"multiplicity p + 1", {0, 0, 0, 0, 0.5, 0.5, 0.5, 0.5, 1, 1, 1, 1}, 0.5},
        {"no knot", kC0, 0.3},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<NurbsSurf> s(creased(c.uk, 3, 0.6));
        const std::unique_ptr<NurbsSurf> before(new NurbsSurf(*s));
        bool ok = true;
        const std::string out = testsupport::captureStdout([&] { ok = makeInternalG1AtKnot(s.get(), c.t, 0); });
        EXPECT_FALSE(ok);
        EXPECT_EQ(out, "");
        EXPECT_TRUE(sameNet(s.get(), before.get()));
    }

    // A C0 knot on a surface without a crease: the objective is 0 at the start, the minimiser
    // stops at once and the write-back leaves the rows where they were (up to the rounding
    // of the finite-difference probes, which add and subtract their step).
    std::unique_ptr<NurbsSurf> flat(creased(kC0, 3, 0.0));
    const std::unique_ptr<NurbsSurf> before(new NurbsSurf(*flat));
    testsupport::captureStdout([&] { EXPECT_TRUE(makeInternalG1AtKnot(flat.get(), 0.5, 0)); });
    EXPECT_TRUE(sameNet(flat.get(), before.get(), 1e-15));


    // The same crease along v (direction 1) on the swapped surface.
    std::unique_ptr<NurbsSurf> swapped(creased(kC0, 3, 0.6));
    swapped->swapUV();
    testsupport::captureStdout([&] { EXPECT_TRUE(makeInternalG1AtKnot(swapped.get(), 0.5, 1)); });
    swapped->swapUV();
    EXPECT_LT(normalJump(swapped.get(), 0.5), 1e-3);
}

// The value alone on a gradient request, with its message.
TEST(InternalG1, GradientRequestsAreRefused) {
    std::unique_ptr<NurbsSurf> s(creased(kC0, 3, 0.0));
    std::unique_ptr<makeInternalG1> problem;
    testsupport::captureStdout(
        [&] { problem.reset(new makeInternalG1(s.get(), 0.5, s->vKnots, s->uKnots, 0)); });
    EXPECT_EQ(problem->m_maxiter, 36);
    EXPECT_EQ(problem->m_iter, 0);
    Vector x(9 * 4), g(9 * 4), d(9 * 4);
    for (int block = 0; block < 3; ++block)
        for (int k = 0; k < 4; ++k) {
            const Vector p = problem->controlPoint(k, block == 0 ? 2 : block == 1 ? 4 : 3);
            for (int c = 0; c < 3; ++c)
                x[3 * (block * 4 + k) + c] = p[c];
        }
    g.fill(7.0);
    d.fill(0.0);
    double f = -1.0;
    const std::string out = testsupport::captureStdout([&] { f = problem->evaluate(1, g, x, 0.0, d); });
    EXPECT_EQ(out, "i do not expect d to be > 0.\n");
    EXPECT_NEAR(f, 0.0, 1e-20);
    EXPECT_EQ(g[0], 7.0);
}
