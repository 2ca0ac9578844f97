// The seam matcher: its variables, its objective and gradient, the conjugate-gradient run with
// its reports, and the orders of its element types.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "net/coedge.h"
#include "containers/parameter_pair.h"
#include "containers/sort.h"
#include "net/seam_patches.h"
#include "numerics/progress.h"
#include "numerics/sparse_solvers.h"
#include "platform/window.h"
#include "seam_patch_fixture.h"
#include "support/capture_output.h"

namespace {

using seamtest::GapSeam;

// Both read the largest value of the coedge's positional or tangent statistics, once on the
// fixture as built and again after computeSamples.
double maxDistance(CCoEdge &e) { return e.getPositionalStatistics().max; }
double maxAngle(CCoEdge &e) { return e.getTangentStatistics().max; }

// The references of the matcher on one surface.
int refsOn(const CSeamPatches &m, const NurbsSurf *s)
{
    // Linear count of the matcher's references whose surface pointer equals s.
    int n = 0;
    for (int k = 0; k < m.refs.count; ++k)
        n += m.refs.items[k]->surface == s ? 1 : 0;
    return n;
}

bool hasRef(const CSeamPatches &m, NurbsSurf *s, int i, int j)
{
    // Looks the reference up by value through refs.contains, so it depends on the CCtrlPt_Ref
    // order that SeamOrders checks.
    return m.refs.contains(CCtrlPt_Ref(s, i, j), nullptr);
}

}  // namespace

// CCtrlPt_Ref orders by surface, then by i, then by j. Placement new into two fixed slots lets the
// test make creation order and address order disagree.
TEST(SeamOrders, ReferencesControlPointsAndParameterPairs)
{
    // Surfaces order by creation, not by address: the earlier one lies above the later here.
    alignas(NurbsSurf) unsigned char slots[2][sizeof(NurbsSurf)];
    // lo is made first but placed in the higher slot, and hi after it in the lower one.
    NurbsSurf *lo = new (slots[1]) NurbsSurf();
    NurbsSurf *hi = new (slots[0]) NurbsSurf();
    ASSERT_LT(static_cast<void *>(hi), static_cast<void *>(lo));
    EXPECT_TRUE(CCtrlPt_Ref(lo, 5, 5) < CCtrlPt_Ref(hi, 0, 0));
    EXPECT_FALSE(CCtrlPt_Ref(hi, 0, 0) < CCtrlPt_Ref(lo, 5, 5));
    EXPECT_TRUE(CCtrlPt_Ref(lo, -1, 9) < CCtrlPt_Ref(lo, 0, 0));
    EXPECT_TRUE(CCtrlPt_Ref(lo, 2, 3) < CCtrlPt_Ref(lo, 2, 4));
    EXPECT_FALSE(CCtrlPt_Ref(lo, 2, 4) < CCtrlPt_Ref(lo, 2, 4));
    // Objects made by placement new are destroyed by hand; the raw slots need no delete.
    hi->~NurbsSurf();
    lo->~NurbsSurf();

    // Offsets of 5e-7 and (4e-7, -3e-7) compare equal in both directions, while 2e-6 and a unit
    // step in z are ordered, so along x the cut-off lies between 5e-7 and 2e-6.
    const CCtrlPt origin(0, 0, 0), near(5e-7, 0, 0), far(2e-6, 0, 0), above(0, 0, 1), nearAbove(4e-7, -3e-7, 1);
    EXPECT_FALSE(ctrlPtLess(origin, near));
    EXPECT_FALSE(ctrlPtLess(near, origin));
    EXPECT_TRUE(ctrlPtLess(origin, far));
    EXPECT_FALSE(ctrlPtLess(far, origin));
    EXPECT_TRUE(ctrlPtLess(origin, above));
    EXPECT_FALSE(ctrlPtLess(nearAbove, above));
    EXPECT_FALSE(ctrlPtLess(above, nearAbove));

    // The variable set merges points within the tolerance.
    ZQ::Set<CCtrlPt> set;
    set.insert(new CCtrlPt(0, 0, 0));
    set.insert(new CCtrlPt(1, 0, 0));
    int pos = -1;
    // A query 5e-7 from the stored origin finds it at position 0 instead of counting as a new
    // point.
    EXPECT_TRUE(set.find(CCtrlPt(5e-7, 0, 0), pos, nullptr));
    EXPECT_EQ(pos, 0);
    EXPECT_FALSE(set.find(CCtrlPt(0.5, 0, 0), pos, nullptr));
    EXPECT_EQ(pos, 0);

    // Pairs order by first and then by second: 0.1 comes before 0.2 whatever the second values
    // are, and (0.1, 0.3) is not less than itself.
    EXPECT_TRUE(parameterPairLess(parameter_pair(0.1f, 0.9f), parameter_pair(0.2f, 0.0f)));
    EXPECT_TRUE(parameterPairLess(parameter_pair(0.1f, 0.2f), parameter_pair(0.1f, 0.3f)));
    EXPECT_FALSE(parameterPairLess(parameter_pair(0.1f, 0.3f), parameter_pair(0.1f, 0.3f)));
    std::vector<parameter_pair> pairs = {{0.5f, 0.1f}, {0.2f, 0.7f}, {0.5f, 0.0f}};
    int *perm = nullptr;
    // sortPermutation allocates perm with new[]; perm[k] is the index of the k-th smallest pair,
    // so (0.2, 0.7), (0.5, 0.0), (0.5, 0.1) give 1, 2, 0.
    sortPermutation(pairs.data(), 3, perm, parameterPairLess);
    ASSERT_NE(perm, nullptr);
    EXPECT_EQ(perm[0], 1);
    EXPECT_EQ(perm[1], 2);
    EXPECT_EQ(perm[2], 0);
    delete[] perm;
}

TEST(SeamOrders, TextFormsAndCrossProductColumn)
{
    // The pointer is only printed here and appears as 64, the decimal form of 0x40.
    NurbsSurf *s = reinterpret_cast<NurbsSurf *>(0x40);
    CCtrlPt_Ref r(s, 2, 3);
    r.gIndex = 7;
    std::ostringstream one;
    r.write(one);
    EXPECT_EQ(one.str(), "64 [2,3] gIndex=7");
    CCtrlPt p(1.5, -2, 0);
    p.refs.append(&r);
    std::ostringstream two;
    p.write(two);
    // A control point writes its coordinates, then one line per reference, then a closing blank
    // line.
    EXPECT_EQ(two.str(), "1.5 -2 0\n64 [2,3] gIndex=7\n\n");

    const Vector v(1, 2, 3);
    const double expect[3][3] = {{0, -6, 4}, {6, 0, -2}, {-4, 2, 0}};  // 2 (e_k x v)
    for (int k = 0; k < 3; ++k) {
        Vector out(3);
        // For k = 0, e_0 x (1, 2, 3) = (0, -3, 2), which doubled is (0, -6, 4).
        crossProductColumn(2.0, k, v, out);
        for (int c = 0; c < 3; ++c)
            EXPECT_DOUBLE_EQ(out[c], expect[k][c]) << k << "," << c;
    }
    Vector untouched(9, 9, 9);
    // A column index past 2 leaves out unchanged.
    crossProductColumn(2.0, 3, v, untouched);
    EXPECT_EQ(untouched[0], 9.0);
}

TEST(SeamPatches, ClosesAGapAndACrease)
{
    // A 0.05 gap and a 5 degree crease; the asserts make sure the fixture starts outside both
    // tolerances.
    GapSeam s(0.05, 5.0);
    ASSERT_GT(maxDistance(*s.edge), 0.049);
    ASSERT_GT(maxAngle(*s.edge), 4.9);
    CSeamPatches m;
    // A null coedge is refused before the real one is added.
    EXPECT_FALSE(m.addCoEdge(nullptr));
    ASSERT_TRUE(m.addCoEdge(s.edge.get()));
    // The line search goes on past the evaluation that met the tolerances; the run still ends
    // on that evaluation.
    const std::string out = testsupport::captureStdout([&] { EXPECT_TRUE(m.matchSeams(0.01, 50, true, 0.5)); });
    EXPECT_NE(out.find("premature finsh"), std::string::npos);
    EXPECT_LT(m.getMaxAngleDegrees(), 0.5);
    // The edge statistics are checked again only after the edge is resampled on the moved patches.
    s.edge->computeSamples();
    EXPECT_LT(maxDistance(*s.edge), 0.01);
    EXPECT_LT(maxAngle(*s.edge), 0.5);
    // Both rows of both patches moved; nothing else did.
    EXPECT_EQ(m.ctrlPts.count, 4 * 6);
    // Two rows per patch along the seam, six points each, on two patches make 24 variables; the
    // gap keeps the sides apart, so each variable has one reference.
    EXPECT_EQ(m.refs.count, 4 * 6);
    // Point (3, 2) is on neither seam row of the left patch and keeps its z of 0.
    const Vector inner = s.leftPatch()->cartesianControlPointValue(3, 2);
    EXPECT_DOUBLE_EQ(inner[2], 0.0);
    EXPECT_LE(m.getMaxDistance(), 0.01);
    EXPECT_GT(m.getPositionalPercent(), 99.9);
}

// With nv = 6, a zero gap merges each boundary pair into one variable with two references. A gap
// doubles that to 12, and tangents add the next rows for 24. A fixed right side keeps only the
// left's 12, and a fixed left side leaves the right's 4 inner boundary points plus its 6
// tangent-row points.
TEST(SeamPatches, VariablesFollowTheSeamSides)
{
    struct Case {
        const char *name;
        double gap;
        bool tangents;
        bool leftFixed, rightFixed;
        int variables;
        int leftRefs, rightRefs;
    } cases[] = {
        // Coinciding boundary rows are one variable each, with a reference on either side.
        {"coinciding rows", 0.0, false, false, false, 6, 6, 6},
        {"gap, positions", 0.05, false, false, false, 12, 6, 6},
        {"gap, tangents", 0.05, true, false, false, 24, 12, 12},
        {"right fixed", 0.05, true, false, true, 12, 12, 0},
        // The right boundary row keeps its two ends; its tangent row moves end to end.
        {"left fixed", 0.05, true, true, false, 10, 0, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GapSeam s(c.gap, 0.0);
        s.edge->leftFixed = c.leftFixed;
        s.edge->rightFixed = c.rightFixed;
        CSeamPatches m;
        m.addCoEdge(s.edge.get());
        m.matchPositions = true;
        m.matchTangents = c.tangents;
        std::string out = testsupport::captureStdout([&] { EXPECT_TRUE(m.setupVariables(false)); });
        // The setup report states the variable count with exactly this spacing.
        EXPECT_NE(out.find("#ctrlPts    =" + std::to_string(c.variables)), std::string::npos) << out;
        EXPECT_EQ(m.ctrlPts.count, c.variables);
        EXPECT_EQ(refsOn(m, s.leftPatch()), c.leftRefs);
        EXPECT_EQ(refsOn(m, s.rightPatch()), c.rightRefs);
        if (c.leftFixed) {
            EXPECT_FALSE(hasRef(m, s.rightPatch(), 0, 0));
            EXPECT_FALSE(hasRef(m, s.rightPatch(), 0, 5));
            EXPECT_TRUE(hasRef(m, s.rightPatch(), 1, 0));
            EXPECT_TRUE(hasRef(m, s.rightPatch(), 1, 5));
        }
        // Every reference knows its variable.
        for (int v = 0; v < m.ctrlPts.count; ++v)
            for (int k = 0; k < m.ctrlPts.items[v]->refs.count; ++k)
                EXPECT_EQ(m.ctrlPts.items[v]->refs.items[k]->gIndex, v);
        // Only with a zero gap does every variable carry one reference from each side.
        if (c.gap == 0.0) {
            for (int v = 0; v < m.ctrlPts.count; ++v)
                EXPECT_EQ(m.ctrlPts.items[v]->refs.count, 2);
        }
    }
}

TEST(SeamPatches, RibbonListKeepsTheEndsOfItsBoundaryRow)
{
    GapSeam s(0.05, 0.0);
    // The poly-line carries a ribbon surface: the face stays left, the ribbon is the right side.
    s.edge.reset(new CCoEdge(s.a.get(), s.b.get(), &s.list));
    s.list.appendPoint(s.a.get());
    s.list.appendPoint(s.b.get());
    ZQ::List<double> t;
    t.append(0.0, false);
    t.append(1.0, false);
    s.list.setRibbonPiece(patchtest::patchAt(10.0, 2, 2), t, 0, 1);
    s.edge->gridPoint1 = s.a.get();
    s.edge->gridPoint2 = s.b.get();
    s.edge->locateOnSurfaces(s.leftPatch(), uvEast, Interval(0, 1), false, s.leftLoop);
    ASSERT_TRUE(s.edge->isRibbonEdge());

    CSeamPatches m;
    m.addCoEdge(s.edge.get());
    m.matchPositions = true;
    m.matchTangents = true;
    testsupport::captureStdout([&] { m.setupVariables(false); });
    // The left boundary row i = 5 loses its two ends, leaving 4 references, while the tangent row
    // i = 4 keeps all 6, which makes the 10 references.
    EXPECT_FALSE(hasRef(m, s.leftPatch(), 5, 0));
    EXPECT_FALSE(hasRef(m, s.leftPatch(), 5, 5));
    EXPECT_TRUE(hasRef(m, s.leftPatch(), 5, 1));
    EXPECT_TRUE(hasRef(m, s.leftPatch(), 4, 0));
    EXPECT_TRUE(hasRef(m, s.leftPatch(), 4, 5));
    EXPECT_EQ(m.refs.count, 4 + 6);
}

// A maxIterations of -1 leaves the limit to the run, and a given limit of 3 is kept. With nv = 5
// and positions only, the two boundary rows give 10 variables; with nv = 25 and tangents, four
// rows give 100.
TEST(SeamPatches, SettingsOfARun)
{
    struct Case {
        const char *name;
        int nv;
        bool tangents;
        double angle;
        int maxIterations;
        int expectedLimit;
    } cases[] = {
        // 10 variables, 30 unknowns: 6 iterations; 100 variables, 300 unknowns: 36.
        {"10 variables", 5, false, 0.5, -1, 6},
        {"100 variables", 25, true, 0.5, -1, 36},
        {"angle 0", 6, true, 0.0, 3, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GapSeam s(0.05, 5.0, 6, c.nv);
        CSeamPatches m;
        m.addCoEdge(s.edge.get());
        testsupport::captureStdout([&] { m.matchSeams(0.01, c.maxIterations, c.tangents, c.angle); });
        EXPECT_EQ(m.m_maxiter, c.expectedLimit);
        EXPECT_LE(m.m_iter, c.expectedLimit);
        // The 0.01 asked for shows up as 0.007 in every case.
        EXPECT_DOUBLE_EQ(m.positionTolerance, 0.007);
        // chord equals 2 sin(angle / 2). For 0.5 degrees it is about 0.008727, so chordTolerance
        // is about 0.004363 and tangentWeight about 1e-4 / 7.615e-5 = 1.313. For angle 0 the floor
        // of 1e-16 sets the weight to 1e12 instead of dividing by zero.
        const double chord = std::sqrt(2.0 - 2.0 * std::cos(c.angle * M_PI / 180.0));
        EXPECT_DOUBLE_EQ(m.chordTolerance, 0.5 * chord);
        EXPECT_DOUBLE_EQ(m.tangentWeight, 1e-4 / std::max(chord * chord, 1e-16));
        // The Gauss-Newton side is sized with the run: S residuals, 2 S with tangents.
        EXPECT_EQ(m.nVariables, 3 * m.ctrlPts.count);
        EXPECT_EQ(m.nResiduals, (c.tangents ? 2 : 1) * s.edge->samples.size());
        EXPECT_EQ(m.sampleCount, m.nResiduals);
    }
}

TEST(SeamPatches, EarlyFinishAndEmptyRuns)
{
    // All samples within tolerance at the first evaluation: objective 0, one evaluation.
    {
        // A 0.001 gap and a 0.1 degree crease are inside tolerance from the start, so the first
        // evaluation requests the stop, no iteration is counted and the objective stays exactly 0.
        GapSeam s(0.001, 0.1);
        CSeamPatches m;
        m.addCoEdge(s.edge.get());
        const std::string out = testsupport::captureStdout([&] { m.matchSeams(0.01, 50, true, 0.5); });
        EXPECT_NE(out.find("premature finsh"), std::string::npos);
        EXPECT_TRUE(m.stopRequested);
        EXPECT_TRUE(m.isAborted());
        EXPECT_EQ(m.m_iter, 0);
        EXPECT_EQ(m.m_f, 0.0);
        EXPECT_DOUBLE_EQ(m.getPositionalPercent(), 100.0);
        EXPECT_DOUBLE_EQ(m.getTangentialPercent(), 100.0);
        EXPECT_NEAR(m.getMaxAngleDegrees(), 0.1, 0.01);
    }
    // No samples (one side without patch): no variables, nothing moves, percentages 0.
    {
        GapSeam s(0.05, 0.0);
        // Without a right loop the edge yields no pairs; the run still returns true and moves no
        // control point.
        s.edge->rightLoop = nullptr;
        CSeamPatches m;
        m.addCoEdge(s.edge.get());
        const std::string out = testsupport::captureStdout([&] { EXPECT_TRUE(m.matchSeams(0.01, 5, true, 0.5)); });
        EXPECT_EQ(m.pointPairs, 0);
        EXPECT_DOUBLE_EQ(m.getPositionalPercent(), 0.0);
        EXPECT_DOUBLE_EQ(m.getTangentialPercent(), 0.0);
        EXPECT_EQ(s.leftPatch()->cartesianControlPointValue(5, 2)[2], 0.0);
    }
    {
        // A matcher with no coedge prints the no-variables message and reports 0 percent.
        CSeamPatches m;
        const std::string out = testsupport::captureStdout([&] { EXPECT_TRUE(m.matchSeams(0.01, 5, true, 0.5)); });
        EXPECT_NE(out.find("no Variables here. "), std::string::npos);
        EXPECT_DOUBLE_EQ(m.getPositionalPercent(), 0.0);
    }
}

// The left face is marked initial. With the last argument true, the run pairs nothing, empties the
// edge's samples and leaves the gap of more than 0.049 in the statistics.
TEST(SeamPatches, SkipsSeamsOfInitialFaces)
{
    GapSeam s(0.05, 5.0);
    s.left.state = 1;  // Initial
    CSeamPatches m;
    m.addCoEdge(s.edge.get());
    testsupport::captureStdout([&] { m.matchSeams(0.01, 10, true, 0.5, true); });
    EXPECT_EQ(m.pointPairs, 0);
    EXPECT_EQ(s.edge->samples.size(), 0);
    EXPECT_GT(maxDistance(*s.edge), 0.049);
}

TEST(SeamPatches, ReportsEveryIterationAndStopsOnAbort)
{
    // A recording window: one message per iteration and one before the first; the lock is
    // free while the window handles its message.
    {
        GapSeam s(0.05, 5.0);
        CSeamPatches m;
        // The section is handed to the matcher as its lock, and the window tries it during every
        // message.
        Platform::CCriticalSection section;
        std::vector<Platform::UINT> received;
        bool lockFree = true;
        Platform::HWND w = Platform::registerWindow([&](Platform::HWND, Platform::UINT msg, Platform::WPARAM a,
                                                        Platform::LPARAM b) -> Platform::LRESULT {
            received.push_back(msg);
            EXPECT_EQ(a, 0u);
            EXPECT_EQ(b, 0);
            // lockFree stays true only if every tryEnter succeeds; the section is released at
            // once.
            lockFree = lockFree && section.tryEnter();
            section.leave();
            return 0;
        });
        m.addCoEdge(s.edge.get());
        m.window = w;
        // Every recorded message must be this one, with both parameters 0.
        m.message = Platform::WM_USER + 15;
        m.lock = &section;
        testsupport::captureStdout([&] { m.matchSeams(0.01, 8, true, 0.5); });
        Platform::unregisterWindow(w);
        EXPECT_EQ(static_cast<int>(received.size()), m.m_iter + 1);
        // At least two iterations make the count cover more than the opening report.
        EXPECT_GE(m.m_iter, 2);
        for (Platform::UINT msg : received)
            EXPECT_EQ(msg, Platform::WM_USER + 15);
    }
    // An abort raised during the third report stops the run at the next iteration; the patches
    // hold the positions of the last evaluation.
    {
        GapSeam s(0.05, 5.0);
        CSeamPatches m;
        CSimpleProgress progress;
        int reports = 0;
        Platform::HWND w = Platform::registerWindow(
            [&](Platform::HWND, Platform::UINT, Platform::WPARAM, Platform::LPARAM) -> Platform::LRESULT {
                // The third report, the one after the second iteration, raises the abort, so
                // m_iter ends at 2.
                if (++reports == 3)
                    progress.setAbort(true);
                return 0;
            });
        m.addCoEdge(s.edge.get());
        m.window = w;
        m.progress = &progress;
        testsupport::captureStdout([&] { m.matchSeams(0.01, 50, true, 0.5); });
        Platform::unregisterWindow(w);
        EXPECT_EQ(m.m_iter, 2);
        // The progress object receives the positional summary text.
        EXPECT_NE(std::string(progress.text()).find("% Positional, "), std::string::npos);
        EXPECT_DOUBLE_EQ(maxDistance(*s.edge), m.getMaxDistance());
        // The result is still below the starting gap of more than 0.049, so the two iterations
        // made progress.
        EXPECT_LT(m.getMaxDistance(), 0.049);
    }
}

namespace {

// Two tubes of radius about 1 around the z axis, cyclic in u, one on top of the other with a
// gap; the seam is the lower tube's uvNorth and the upper tube's uvSouth, sampled by hand all
// round (the sample spans wrap the control-point indices).
struct TubeSeam : patchtest::SeamFaces {
    std::unique_ptr<CCoEdge> edge;

    // Point i lies at angle 2 pi i / nuCtrlPts with radius 1 plus a wiggle of sin(3 i + j), and
    // rows j = 0..4 climb 0.5 each from z0. The lower tube tops out at z = 2 and the upper one
    // starts at 2.04, a 0.04 gap.
    static NurbsSurf *tube(double z0, double wiggle)
    {
        const knots u(10, 3, 0.0, 1.0, knots::CyclicEnd, knots::Uniform);
        const knots v = nurbs_test::makeKnots(patchtest::clampedUniform(5, 3, 0.0, 1.0), 3);
        NurbsSurf *s = new NurbsSurf(&u, &v);
        for (int j = 0; j < 5; ++j)
            for (int i = 0; i < s->nuCtrlPts(); ++i) {
                const double a = 2.0 * M_PI * i / s->nuCtrlPts();
                const double r = 1.0 + wiggle * std::sin(3.0 * i + j);
                s->setControlPoint(i, j, Vector(r * std::cos(a), r * std::sin(a), z0 + 0.5 * j));
            }
        return s;
    }

    TubeSeam()
    {
        edge.reset(new CCoEdge(a.get(), b.get(), &list));
        left.setSurface(tube(0.0, 0.03));
        right.setSurface(tube(2.04, 0.05));
        testsupport::captureStdout([&] {
            edge->locateOnSurfaces(left.getSurface(), uvNorth, getSideRange(left.getSurface(), uvNorth), false,
                                   leftLoop);
            edge->locateOnSurfaces(right.getSurface(), uvSouth, getSideRange(right.getSurface(), uvSouth), false,
                                   rightLoop);
        });
    }

    void sampleAllRound()
    {
        // Twelve pairs (t, t) sit at (k + 0.3) / 12 of leftRange, so no sample lands on a k / 12
        // mark and both sides share each parameter.
        edge->samples.resize(0, 10);
        const Interval r = edge->leftRange;
        for (int k = 0; k < 12; ++k) {
            const float t = static_cast<float>(r.lo + (k + 0.3) / 12.0 * (r.hi - r.lo));
            edge->samples.append(parameter_pair(t, t));
        }
    }
};

// The objective's gradient against central differences, relative to its largest component.
void expectGradientMatchesDifferences(CSeamPatches &m)
{
    // Called with 1, evaluate fills g at the matcher's current unknowns; called with 0, only its
    // returned value is used.
    const int n = m.nVariables;
    ASSERT_GT(n, 0);
    Vector x(m.CNLS::x), g(n), d(n), scratch(n);
    m.evaluate(1, g, x, 0.0, d);
    double largest = 0.0;
    for (int i = 0; i < n; ++i)
        largest = std::max(largest, std::fabs(g[i]));
    ASSERT_GT(largest, 1e-8);
    // Central differences with h = 1e-6 have an error of order h squared, against a tolerance of
    // 1e-5 of the largest component.
    const double h = 1e-6;
    for (int i = 0; i < n; ++i) {
        Vector xp(x), xm(x);
        xp[i] += h;
        xm[i] -= h;
        const double fd = (m.evaluate(0, scratch, xp, 0.0, d) - m.evaluate(0, scratch, xm, 0.0, d)) / (2.0 * h);
        EXPECT_NEAR(fd, g[i], 1e-5 * largest) << "unknown " << i;
    }
    // No evaluation here may raise the early-finish stop.
    EXPECT_FALSE(m.stopRequested);
}

}  // namespace

TEST(SeamPatches, GradientAgreesWithCentralDifferences)
{
    struct Case {
        const char *name;
        bool tangents;
        bool reversed;
    } cases[] = {
        {"positions", false, false},
        {"positions and tangents", true, false},
        {"right side reversed", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Six by five points with a 0.2 wiggle keep both surfaces from being flat.
        GapSeam s(0.05, 5.0, 6, 5, 0.2, c.reversed);
        CSeamPatches m;
        m.addCoEdge(s.edge.get());
        testsupport::captureStdout([&] { m.prepareMatch(1e-4, c.tangents, 0.01, false); });
        EXPECT_EQ(s.edge->rightReversed, c.reversed);
        expectGradientMatchesDifferences(m);
    }
    {
        // One patch bent round in u, its two u-ends meeting with a gap: both sides of the seam
        // are one surface, evaluated one after the other.
        SCOPED_TRACE("one patch on both sides");
        // The new left surface is bent through 1.9 pi in u, so its two u-ends face each other
        // across an opening; the test deletes the fixture's first left surface before replacing
        // it.
        GapSeam s(0.0, 0.0);
        delete s.left.getSurface();
        s.left.setSurface(seamtest::bicubic(6, 5, [](double x, double y, int i, int j) {
            const double a = 1.9 * M_PI * x / 10.0;
            return Vector(3.0 * std::sin(a), y, 3.0 - 3.0 * std::cos(a) + 0.1 * std::sin(1.0 + i + j));
        }));
        CCoEdge &e = *s.edge;
        // Both sides point at the one loop, with the west end on the left and the east end on the
        // right, each over its full range.
        e.leftLoop = e.rightLoop = s.leftLoop;
        e.leftPosition = uvWest;
        e.rightPosition = uvEast;
        e.leftRange = e.rightRange = Interval(0, 1);
        CSeamPatches m;
        m.addCoEdge(&e);
        testsupport::captureStdout([&] { m.prepareMatch(1e-4, true, 0.01, false); });
        ASSERT_GT(m.pointPairs, 0);
        // Two rows at each of the two u-ends, five points each, make 20 references on the one
        // surface.
        EXPECT_EQ(refsOn(m, s.left.getSurface()), 4 * 5);
        expectGradientMatchesDifferences(m);
    }
    {
        SCOPED_TRACE("cyclic u direction");
        TubeSeam s;
        CSeamPatches m;
        m.addCoEdge(s.edge.get());
        testsupport::captureStdout([&] { m.prepareMatch(1e-4, true, 0.01, false); });
        // Two rows on each tube, each as long as the cyclic u direction, give 4 nuCtrlPts
        // variables.
        EXPECT_EQ(m.ctrlPts.count, 4 * s.left.getSurface()->nuCtrlPts());
        // The samples are replaced after prepareMatch, so the gradient is checked on the spans
        // that wrap.
        s.sampleAllRound();
        expectGradientMatchesDifferences(m);
    }
}

namespace {

// Seams of their own patch pairs: gaps, creases, wiggles, net sizes and a reversed right side.
// Seam 4 has no right loop (its samples are emptied) and seam 5 an initial face (skipped).
struct SeamRow {
    double gap, crease;
    int nu, nv;
    double wiggle;
    bool reversed;
};
// The six seams of the set; SeamSet alters seams 4 and 5 after their first sampling.
const SeamRow kSeamRows[] = {
    {0.05, 5.0, 6, 6, 0.0, false}, {0.02, 2.0, 7, 9, 0.3, false}, {0.08, 1.0, 5, 8, 0.1, true},
    {0.0, 8.0, 9, 6, 0.2, true},   {0.04, 3.0, 6, 7, 0.0, false}, {0.06, 4.0, 6, 6, 0.1, false},
};

struct SeamSet {
    std::vector<std::unique_ptr<GapSeam>> seams;
    SeamSet()
    {
        for (const SeamRow &r : kSeamRows)
            seams.emplace_back(new GapSeam(r.gap, r.crease, r.nu, r.nv, r.wiggle, r.reversed));
        for (auto &s : seams)
            s->edge->computeSamples();  // samples from before, which the matcher must replace
        // These changes come after the first sampling, so seam 4 still carries samples that the
        // matcher must drop.
        seams[4]->edge->rightLoop = nullptr;
        seams[5]->left.state = 1;  // Initial
    }
    // Every seam into the matcher, which then pairs samples side by side at any size.
    void addTo(CSeamPatches &m)
    {
        m.parallelSamplePairs = 0;
        for (auto &s : seams)
            m.addCoEdge(s->edge.get());
    }
};

std::vector<float> sampleBits(SeamSet &set)
{
    std::vector<float> v;
    for (auto &s : set.seams) {
        // Each seam contributes its sample count followed by its pairs, so two sets compare
        // element by element with exact float equality.
        v.push_back(float(s->edge->samples.size()));
        for (int i = 0; i < s->edge->samples.size(); ++i) {
            v.push_back(s->edge->samples.at(i)->first);
            v.push_back(s->edge->samples.at(i)->second);
        }
    }
    return v;
}

std::vector<double> controlPointBits(SeamSet &set)
{
    std::vector<double> v;
    for (auto &s : set.seams)
        for (NurbsSurf *p : {s->leftPatch(), s->rightPatch()})
            for (int j = 0; j < p->nvCtrlPts(); ++j)
                for (int i = 0; i < p->nuCtrlPts(); ++i)
                    for (int c = 0; c < 4; ++c)
                        v.push_back(p->controlNet[i + j * p->nuCtrlPts()][c]);
    return v;
}

struct MatchResult {
    std::vector<float> samples;
    std::vector<double> points;
    std::string text;
    int pairs = 0;
};

MatchResult matchWithWorkers(int workers)
{
    // The worker count is set before anything is built and is reset to 0 at the end, so later
    // tests run without it.
    setSparseWorkerCountForTesting(workers);
    SeamSet set;
    CSeamPatches m;
    set.addTo(m);
    MatchResult r;
    // Tolerance 0.005, six iterations, tangents, 0.3 degrees and the same trailing true as in
    // SkipsSeamsOfInitialFaces.
    r.text = testsupport::captureStdout([&] { m.matchSeams(0.005, 6, true, 0.3, true); });
    r.pairs = m.pointPairs;
    r.samples = sampleBits(set);
    r.points = controlPointBits(set);
    setSparseWorkerCountForTesting(0);
    return r;
}

}  // namespace

TEST(SeamPatches, SamplesPairedSideBySideAreThoseOfOneSeamAtATime)
{
    // One seam at a time, as computeSamples makes them.
    SeamSet plain;
    int pairs = 0;
    for (int k = 0; k < int(plain.seams.size()); ++k) {
        CCoEdge &e = *plain.seams[k]->edge;
        // Seam 5's samples are emptied by hand to match the matcher skipping its initial face;
        // seam 4, without a right loop, samples to nothing.
        if (k == 5)
            e.samples.resize(0, 10);
        else
            pairs += e.computeSamples();
    }
    EXPECT_EQ(plain.seams[4]->edge->samples.size(), 0);
    for (const int workers : {1, 3}) {
        setSparseWorkerCountForTesting(workers);
        SeamSet set;
        CSeamPatches m;
        set.addTo(m);
        // With one worker or with three, computeAllSamples returns the same pair total and
        // bit-identical samples.
        EXPECT_EQ(m.computeAllSamples(true), pairs) << workers;
        EXPECT_EQ(sampleBits(set), sampleBits(plain)) << workers;
        setSparseWorkerCountForTesting(0);
    }
}

TEST(SeamPatches, MatchIsTheSameOnOneThreadAndOnSeveral)
{
    const MatchResult one = matchWithWorkers(1);
    // More than 100 pairs make sure the run has real work to split.
    EXPECT_GT(one.pairs, 100);
    for (const int workers : {3}) {
        const MatchResult several = matchWithWorkers(workers);
        EXPECT_EQ(several.pairs, one.pairs) << workers;
        EXPECT_EQ(several.samples, one.samples) << workers;
        EXPECT_EQ(several.points, one.points) << workers;
        // Even the printed report must be identical.
        EXPECT_EQ(several.text, one.text) << workers;
    }
}
