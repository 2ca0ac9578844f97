#include "net/make_g1.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>

#include "g1_fixture.h"
#include "nurbs/boundary_curves.h"
#include "nurbs/curve_on_surface.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/nurbs_test_support.h"
#include "support/capture_output.h"

using MatchG1::CSeam;

namespace {

// A seam between two surfaces' sides, the sides owned here.
struct SideSeam {
    std::unique_ptr<CCONS> a, b;
    std::unique_ptr<CSeam> seam;
    SideSeam(NurbsSurf *sa, BoundaryPosition pa, int isoA, NurbsSurf *sb, BoundaryPosition pb, int isoB, bool ends,
         BoundaryPosition recordA, BoundaryPosition recordB)
        : a(boundaryCons(sa, pa)), b(boundaryCons(sb, pb)),
          seam(new CSeam(a.get(), b.get(), isoA, isoB, recordA, recordB, ends)) {}
    SideSeam(NurbsSurf *sa, BoundaryPosition pa, int isoA, NurbsSurf *sb, BoundaryPosition pb, int isoB, bool ends)
        : SideSeam(sa, pa, isoA, sb, pb, isoB, ends, pa, pb) {}
};

bool sameNet(NurbsSurf *a, const NurbsSurf &b) {
    for (int i = 0; i < a->nuCtrlPts(); ++i)
        for (int j = 0; j < a->nvCtrlPts(); ++j) {
            Vector p, q;
            a->cartesianControlPoint(i, j, p);
            const_cast<NurbsSurf &>(b).cartesianControlPoint(i, j, q);
            for (int k = 0; k < 3; ++k)
                if (p[k] != q[k])
                    return false;
        }
    return true;
}

// The maximum of the statistics line that starts with label.
double statisticsMaximum(const std::string &out, const std::string &label) {
    const size_t at = out.find(label);
    if (at == std::string::npos)
        return -1.0;
    const size_t open = out.find('[', at);
    std::istringstream in(out.substr(open + 1));
    double max = 0.0;
    in >> max;
    return max;
}

}  // namespace

// A 5 degree crease between two patches: the adjacent rows move, the statistics after the
// run are not worse than before and the boundary rows stay.  Without the include-ends flag
// the end control points of the adjacent rows stay too.
TEST(MakeG1, CreaseBetweenTwoPatches) {
    for (bool ends : {true, false}) {
        SCOPED_TRACE(ends);
        std::unique_ptr<NurbsSurf> a(g1_fixture::flatPatch()), b(g1_fixture::raisedPatch(5));
        const NurbsSurf a0(*a), b0(*b);
        SideSeam s(a.get(), uvNorth, 3, b.get(), uvSouth, 3, ends);
        ASSERT_GT(s.seam->sample(1e-3f), 200);
        CSeam *list[] = {s.seam.get()};
        MakeG1 problem(list, 1);
        const std::string out = testsupport::captureStdout([&] { EXPECT_TRUE(problem.optimize(-1)); });
        const int visits = ends ? 10 : 6;
        EXPECT_NE(out.find("iter = " + std::to_string(visits) + "\n"), std::string::npos) << out;
        EXPECT_EQ(problem.m_maxiter, 2 * visits);
        const double before = statisticsMaximum(out, "Seam-angle-Stat before Optimize = ");
        const double after = statisticsMaximum(out, "Seam-angle-Stat after  Optimize = ");
        EXPECT_NEAR(before, 5.0, 0.5);
        EXPECT_LE(after, before);
        EXPECT_LT(out.find("before"), out.find("after")) << out;
        if (ends) {
            EXPECT_LT(g1_fixture::largestSeamAngle(a.get(), b.get()), 1.0);
        }

        for (int i = 0; i < 5; ++i) {
            Vector p, q;
            a->cartesianControlPoint(i, 4, p);
            const_cast<NurbsSurf &>(a0).cartesianControlPoint(i, 4, q);
            EXPECT_EQ(norm(vectorDifference(p, q)), 0.0);
        }
        for (int end : {0, 4}) {
            Vector p, q;
            b->cartesianControlPoint(end, 1, p);
            const_cast<NurbsSurf &>(b0).cartesianControlPoint(end, 1, q);
            EXPECT_EQ(norm(vectorDifference(p, q)) == 0.0, !ends) << end;
        }
    }
}

TEST(MakeG1, AnalyticGradientAgreesWithDifferences) {
    std::unique_ptr<NurbsSurf> a(g1_fixture::flatPatch()), b(g1_fixture::raisedPatch(5));
    SideSeam s(a.get(), uvNorth, 3, b.get(), uvSouth, 3, true);
    s.seam->sample(1e-3f);
    CSeam *list[] = {s.seam.get()};
    MakeG1 problem(list, 1);
    testsupport::captureStdout([&] { problem.optimize(1); });
    const int n = problem.m_n;
    ASSERT_EQ(n, 30);
    Vector x(n), g(n), other(n), d(n);
    d.fill(0.0);
    for (int m = 0; m < problem.map.byPosition.count; ++m) {
        const int index = problem.map.byPosition.items[m]->index;
        const Vector p = problem.map.controlPointOf(index);
        for (int c = 0; c < 3; ++c)
            x[3 * index + c] = p[c] + 0.01 * std::sin(3.0 * index + c);
    }
    problem.getfg(1, g, x, 0.0, d);
    double largest = 0.0;
    for (int k = 0; k < n; ++k)
        largest = std::max(largest, std::fabs(g[k]));
    ASSERT_GT(largest, 1e-4);
    const Vector fd = g1_fixture::centralDifferences([&] { return problem.getfg(0, other, x, 0.0, d); }, x);
    for (int k = 0; k < n; ++k)
        EXPECT_NEAR(fd[k], g[k], 1e-6 * largest + 1e-9) << k;
}

// Two seams ending at the same corner of A reach its control point (1, 1) twice: one
// variable, the second visit's index unbound, and "iter = " counts both visits.
TEST(MakeG1, SharedCornerIsOneVariable) {
    std::unique_ptr<NurbsSurf> a(g1_fixture::raisedPatch(3)), b(g1_fixture::flatPatch()),
        c(g1_fixture::flatPatch());
    SideSeam south(a.get(), uvSouth, 3, b.get(), uvNorth, 3, true);
    SideSeam west(a.get(), uvWest, 2, c.get(), uvEast, 2, true);
    CSeam *list[] = {south.seam.get(), west.seam.get()};
    MakeG1 problem(list, 2);
    const std::string out = testsupport::captureStdout([&] { problem.optimize(-1); });
    EXPECT_NE(out.find("iter = 20\n"), std::string::npos) << out;
    EXPECT_EQ(problem.m_maxiter, 40);
    EXPECT_EQ(problem.map.size(), 19);
    EXPECT_EQ(problem.map.indexOf(a.get(), 1, 1), 1);  // first visit: the south seam's k = 1
    EXPECT_EQ(problem.m_n, 60);
    // Unsampled seams: counts of 0, the empty statistics' extremes.
    EXPECT_NE(out.find("Seam-angle-Stat before Optimize = 0 ["), std::string::npos) << out;
}

// maxIter -1 with 7 visits allows 14 iterations; a seam along the inside of B moves only A.
TEST(MakeG1, BoundaryAgainstInsideAndIterationDefault) {
    // A: 7 control points along u, its south side on the line y = 0.5 inside B.
    const knots u7 = nurbs_test::makeKnots({0, 0, 0, 0, 0.25, 0.5, 0.75, 1, 1, 1, 1}, 3);
    const knots v4 = nurbs_test::makeKnots({0, 0, 0, 0, 1, 1, 1, 1}, 3);
    std::unique_ptr<NurbsSurf> a(new NurbsSurf(&u7, &v4));
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 4; ++j)
            a->setControlPoint(i, j, Vector(i / 6.0, 0.5 + j / 6.0, 0.1 * j / 3.0 + (j ? 0.02 * std::sin(i) : 0.0)));
    std::unique_ptr<NurbsSurf> b(g1_fixture::patch(0.0, 0.0, 0.0));
    const NurbsSurf b0(*b);
    // B's side: the iso line v = 0.5 through the inside of B.
    const knots unit = nurbs_test::makeKnots({0, 0, 1, 1}, 1);
    NurbsSurf line(&unit, nullptr);
    line.setControlPoint(0, 0, Vector(0.0, 0.5, 0.0));
    line.setControlPoint(1, 0, Vector(1.0, 0.5, 0.0));
    std::unique_ptr<CCONS> sideA(boundaryCons(a.get(), uvSouth));
    CCONS sideB(&line, b.get());
    CSeam seam(sideA.get(), &sideB, 3, 3, uvSouth, undefinedPosition, true);
    ASSERT_GT(seam.sample(1e-3f), 200);
    CSeam *list[] = {&seam};
    MakeG1 problem(list, 1);
    const std::string out = testsupport::captureStdout([&] { problem.optimize(-1); });
    EXPECT_NE(out.find("iter = 7\n"), std::string::npos) << out;
    EXPECT_EQ(problem.m_maxiter, 14);
    EXPECT_TRUE(sameNet(b.get(), b0));
    EXPECT_LE(statisticsMaximum(out, "after  Optimize = "), statisticsMaximum(out, "before Optimize = "));
    EXPECT_LT(statisticsMaximum(out, "after  Optimize = "), 0.5);
}

// A seam whose sides are both inside their surfaces is invalid: the objective is 0, the
// minimiser stops and the surfaces keep their control points.
TEST(MakeG1, InvalidSeamChangesNothing) {
    std::unique_ptr<NurbsSurf> a(g1_fixture::flatPatch()), b(g1_fixture::raisedPatch(5));
    const NurbsSurf a0(*a), b0(*b);
    SideSeam valid(a.get(), uvNorth, 3, b.get(), uvSouth, 3, false);
    SideSeam invalid(a.get(), uvNorth, 3, b.get(), uvSouth, 3, false, undefinedPosition, undefinedPosition);
    valid.seam->sample(1e-3f);
    invalid.seam->sample(1e-3f);
    CSeam *list[] = {valid.seam.get(), invalid.seam.get()};
    MakeG1 problem(list, 2);
    const std::string out = testsupport::captureStdout([&] { problem.optimize(-1); });
    EXPECT_NE(out.find("invalid seam !\n"), std::string::npos);
    EXPECT_TRUE(sameNet(a.get(), a0));
    EXPECT_TRUE(sameNet(b.get(), b0));
}

// A side along a cyclic direction moves its whole adjacent row without the include-ends flag.
TEST(MakeG1, ClosedSideMovesTheWholeRow) {
    double values[13];
    for (int i = 0; i < 13; ++i)
        values[i] = (i - 2) / 8.0;
    const knots around(values, 13, 2, true);
    const knots along = nurbs_test::makeKnots({0, 0, 0, 0.5, 1, 1, 1}, 2);
    NurbsSurf tube(&around, &along);
    const int count = around.numCtrlPts();
    for (int i = 0; i < count; ++i)
        for (int j = 0; j < 4; ++j)
            tube.setControlPoint(i, j, Vector(std::cos(2 * M_PI * i / count), std::sin(2 * M_PI * i / count), j / 3.0));
    std::unique_ptr<CCONS> side(boundaryCons(&tube, uvSouth));
    CSeam seam(side.get(), side.get(), 3, 3, uvSouth, uvSouth, false);
    CSeam *list[] = {&seam};
    MakeG1 problem(list, 1);
    const std::string out = testsupport::captureStdout([&] { problem.optimize(-1); });
    EXPECT_NE(out.find("iter = " + std::to_string(2 * count) + "\n"), std::string::npos) << out;
    EXPECT_EQ(problem.map.size(), count);
    for (int i = 0; i < count; ++i)
        EXPECT_GE(problem.map.indexOf(&tube, i, 1), 0) << i;
}
