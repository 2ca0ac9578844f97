#include "net/surface_join.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../support/capture_output.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/nurbs_test_support.h"
#include "patch_fixture.h"

namespace {

using patchtest::distance;

// A polynomial bicubic on [0, 2] x [0, 1] with a simple interior u knot at 1 and an
// interior v knot at 0.3 (so its v knots are not symmetric): 5 x 5 control points.
NurbsSurf *original() {
    NurbsSurf *s = nurbs_test::makeRandomSurface({0, 0, 0, 0, 1, 2, 2, 2, 2}, 3, {0, 0, 0, 0, 0.3, 1, 1, 1, 1}, 3, 17,
                                                 1.0, 1.0);
    s->rational = false;
    return s;
}

// The original and its two halves at u = 1 (4 x 5 control points each), the halves
// turned by the given undo steps (replaying them gives the halves back).
struct Halves {
    std::unique_ptr<NurbsSurf> orig, A, B;
    explicit Halves(const std::vector<int> &stepsA = {}, const std::vector<int> &stepsB = {}) : orig(original()) {
        NurbsSurf *left = nullptr, *right = nullptr;
        EXPECT_TRUE(splitSurfaceInU(orig.get(), 1.0, &left, &right));
        A.reset(left);
        B.reset(right);
        for (int s : stepsA) applyEtrafo(Etrafo(s), A.get(), nullptr);
        for (int s : stepsB) applyEtrafo(Etrafo(s), B.get(), nullptr);
    }
};

// The largest distance between S(u, v) and the original over a grid of its domain.
double deviationFromOriginal(NurbsSurf *s, NurbsSurf *orig) {
    double worst = 0.0;
    for (int i = 0; i <= 20; ++i)
        for (int j = 0; j <= 10; ++j) {
            const double u = orig->startU() + (orig->endU() - orig->startU()) * i / 20.0;
            const double v = orig->startV() + (orig->endV() - orig->startV()) * j / 10.0;
            const double su = s->startU() + (s->endU() - s->startU()) * i / 20.0;
            const double sv = s->startV() + (s->endV() - s->startV()) * j / 10.0;
            worst = std::max(worst, distance(s->evalPoint(su, sv), orig->evalPoint(u, v)));
        }
    return worst;
}

std::string headedRecord(NurbsSurf *s) {
    std::ostringstream out;
    s->write(out);
    return out.str();
}

std::vector<int> stepValues(const ZQ::List<Etrafo> &steps) {
    std::vector<int> v;
    for (int k = 0; k < steps.count; ++k) v.push_back(steps.items[k]);
    return v;
}

}  // namespace

TEST(SurfaceJoin, TurnedHalvesJoinToTheOriginalShape) {
    // Each case turns the two halves by its expected undo steps (the list replayed on
    // the turned surfaces gives them back), so the join must record exactly those.
    const struct Case {
        int sideA, sideB;
        std::vector<int> stepsA, stepsB;
    } cases[] = {
        {4, 3, {}, {}},
        {1, 2, {1, 0}, {1, 0}},
        {4, 3, {}, {2}},
        {3, 4, {1}, {1}},
        {2, 1, {0}, {0}},
        {1, 4, {1, 0}, {2, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.sideA << " " << c.sideB << " " << c.stepsB.size());
        Halves h(c.stepsA, c.stepsB);
        std::unique_ptr<NurbsSurf> &orig = h.orig, &A = h.A, &B = h.B;

        ZQ::List<Etrafo> steps;
        double joint = -1.0, ratio = -1.0;
        std::unique_ptr<NurbsSurf> joined(
            forceRemoveKnot(A.get(), c.sideA, B.get(), c.sideB, steps, false, &joint, &ratio, 1));
        ASSERT_NE(joined, nullptr);
        std::vector<int> expected = c.stepsA;
        expected.push_back(3);
        expected.insert(expected.end(), c.stepsB.begin(), c.stepsB.end());
        EXPECT_EQ(stepValues(steps), expected);
        EXPECT_EQ(joined->nuCtrlPts(), 7);
        EXPECT_EQ(joined->nvCtrlPts(), 5);
        EXPECT_NEAR(joint, 1.0, 1e-12);
        EXPECT_NEAR(ratio, 1.0, 1e-9);
        EXPECT_LT(deviationFromOriginal(joined.get(), orig.get()), 1e-10);
    }
}

TEST(SurfaceJoin, JointKnotRemovedOnRequest) {
    Halves h;
    std::unique_ptr<NurbsSurf> &orig = h.orig, &A = h.A, &B = h.B;
    ZQ::List<Etrafo> steps;
    double joint = 0.0;
    // The original is C2 at the joint: two of the three copies go exactly, the third not.
    std::unique_ptr<NurbsSurf> joined;
    const std::string said = testsupport::captureStdout(
        [&] { joined.reset(forceRemoveKnot(A.get(), 4, B.get(), 3, steps, true, &joint, nullptr, 2)); });
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(said, "");
    EXPECT_EQ(joined->nuCtrlPts(), 5);
    EXPECT_LT(deviationFromOriginal(joined.get(), orig.get()), 1e-9);
}

TEST(SurfaceJoin, RemovalDecision) {
    const struct {
        double ratio, angle;
        bool constrained, expected;
    } cases[] = {
        {1.0, 0.0, false, true},        {1.5, 0.0, false, false},       {1.4999, 0.0, false, true},
        {2.0 / 3.0, 0.0, false, false}, {0.6667, 0.0, false, true},     {1.0, 20.0, false, true},
        {1.0, 20.0001, false, false},   {1.0, 0.0, true, false},        {1.0, NAN, false, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(jointKnotRemovable(c.ratio, c.angle, c.constrained), c.expected)
            << c.ratio << " " << c.angle << " " << c.constrained;
}

TEST(SurfaceJoin, ForceRemoveWithoutRemovalRestoresOrientationAndDomains) {
    const struct {
        int sideA, sideB;
        std::vector<int> stepsA, stepsB;
    } cases[] = {{1, 2, {1, 0}, {1, 0}}, {4, 3, {}, {}}, {4, 3, {}, {2}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.sideA << " " << c.sideB);
        Halves h(c.stepsA, c.stepsB);
        std::unique_ptr<NurbsSurf> &A = h.A, &B = h.B;
        // Domains of their own, which the pieces must get back.
        A->uKnots->setRange(10, 12);
        A->vKnots->setRange(-1, 0);
        B->uKnots->setRange(3, 4);
        B->vKnots->setRange(5, 9);
        std::unique_ptr<NurbsSurf> beforeA(new NurbsSurf(*A)), beforeB(new NurbsSurf(*B));

        ASSERT_TRUE(forceRemove(A.get(), B.get(), c.sideA, c.sideB, 0));
        for (auto pair : {std::make_pair(A.get(), beforeA.get()), std::make_pair(B.get(), beforeB.get())}) {
            NurbsSurf *after = pair.first, *before = pair.second;
            EXPECT_EQ(after->startU(), before->startU());
            EXPECT_EQ(after->endU(), before->endU());
            EXPECT_EQ(after->startV(), before->startV());
            EXPECT_EQ(after->endV(), before->endV());
            for (int i = 0; i <= 8; ++i)
                for (int j = 0; j <= 8; ++j) {
                    const double u = before->startU() + (before->endU() - before->startU()) * i / 8.0;
                    const double v = before->startV() + (before->endV() - before->startV()) * j / 8.0;
                    EXPECT_LT(distance(after->evalPoint(u, v), before->evalPoint(u, v)), 1e-10) << u << " " << v;
                }
        }
    }
}

TEST(SurfaceJoin, ForceRemoveSmoothsAndKeepsTheShape) {
    Halves h;
    std::unique_ptr<NurbsSurf> &orig = h.orig, &A = h.A, &B = h.B;
    std::unique_ptr<NurbsSurf> beforeA(new NurbsSurf(*A)), beforeB(new NurbsSurf(*B));
    bool answer = false;
    const std::string said = testsupport::captureStdout([&] { answer = forceRemove(A.get(), B.get(), 4, 3, 1); });
    ASSERT_TRUE(answer);
    EXPECT_EQ(said.find("failed to remove"), std::string::npos);
    // One copy of the joint knot is gone: the halves are C1 across the seam, and the shape stays.
    for (int j = 0; j <= 10; ++j) {
        const double v = j / 10.0;
        EXPECT_LT(distance(A->evalPoint(A->endU(), v), B->evalPoint(B->startU(), v)), 1e-9);
        EXPECT_LT(distance(A->evalPoint(A->endU(), v), orig->evalPoint(1.0, v)), 1e-6);
        EXPECT_LT(distance(A->derivativeU(A->endU(), v), B->derivativeU(B->startU(), v)), 1e-6);
    }
    EXPECT_EQ(A->startU(), beforeA->startU());
    EXPECT_EQ(B->endU(), beforeB->endU());
}

TEST(SurfaceJoin, RefusedRemovalMatchesTheHalvesInstead) {
    Halves h;
    std::unique_ptr<NurbsSurf> &A = h.A, &B = h.B, &orig = h.orig;
    // B runs twice as fast in u: the ratio 0.5 refuses the removal, and the halves of the
    // merged surface go to the seam matcher, which finds them meeting already.
    B->uKnots->setRange(1.0, 1.5);
    applyEtrafo(etReverseU, A.get(), nullptr);
    bool answer = false;
    const std::string said = testsupport::captureStdout([&] { answer = forceRemove(A.get(), B.get(), 3, 3, 1); });
    EXPECT_TRUE(answer);
    EXPECT_NE(said.find("premature finsh"), std::string::npos) << said;
    EXPECT_EQ(said.find("failed to remove"), std::string::npos);
    // A is turned back (its joint at u = start again) and keeps its domain, B keeps [1, 1.5].
    EXPECT_EQ(A->startU(), 0.0);
    EXPECT_EQ(A->endU(), 1.0);
    EXPECT_EQ(B->startU(), 1.0);
    EXPECT_EQ(B->endU(), 1.5);
    for (int j = 0; j <= 10; ++j) {
        const double v = j / 10.0;
        EXPECT_LT(distance(A->evalPoint(A->startU(), v), B->evalPoint(B->startU(), v)), 1e-9);
        EXPECT_LT(distance(B->evalPoint(B->startU(), v), orig->evalPoint(1.0, v)), 1e-6);
        EXPECT_LT(distance(B->evalPoint(B->endU(), v), orig->evalPoint(2.0, v)), 1e-6);
    }
}

TEST(SurfaceJoin, FailedMergeLeavesBothSurfacesUntouched) {
    Halves h;
    std::unique_ptr<NurbsSurf> &A = h.A;
    applyEtrafo(etReverseU, A.get(), nullptr);
    const std::string recordA = headedRecord(A.get());
    bool answer = true;

    // A curve cannot be joined to a surface: the merge turns A's copy, then fails on
    // the v knots.
    std::unique_ptr<NurbsSurf> curve(nurbs_test::makeCurve({0, 0, 1, 1}, 1, {Vector(0, 0, 0), Vector(1, 0, 0)}));
    const std::string recordCurve = headedRecord(curve.get());
    const std::string merge = testsupport::captureStdout([&] { answer = forceRemove(A.get(), curve.get(), 3, 3, 0); });
    EXPECT_FALSE(answer);
    EXPECT_NE(merge.find("classicmerge failed"), std::string::npos);
    EXPECT_EQ(headedRecord(A.get()), recordA);
    EXPECT_EQ(headedRecord(curve.get()), recordCurve);
}

TEST(SurfaceJoin, RelocationReachesItsStopValue) {
    Halves h;
    std::unique_ptr<NurbsSurf> &A = h.A, &B = h.B;
    ZQ::List<Etrafo> steps;
    double joint = 0.0;
    std::unique_ptr<NurbsSurf> joined(forceRemoveKnot(A.get(), 4, B.get(), 3, steps, false, &joint, nullptr, 1));
    ASSERT_NE(joined, nullptr);
    // The joint line pushed off the old boundary.
    for (int j = 0; j < joined->nvCtrlPts(); ++j) {
        Vector p(3);
        joined->cartesianControlPoint(3, j, p);
        p[2] += 0.05 * (j % 2 ? 1 : -1);
        joined->setCartesianControlPointAt(3, j, p);
    }
    std::unique_ptr<NurbsSurf> oldJoint(isoCurve(A.get(), A->endU(), 2));
    ASSERT_NE(oldJoint, nullptr);
    CRelocateIsoParametricLine relocation(joined.get(), oldJoint.get(), joint);
    EXPECT_EQ(relocation.rowCount, 1);
    EXPECT_EQ(relocation.firstRow, 3);
    Vector none(relocation.unknowns.n);
    Vector start(relocation.unknowns);
    EXPECT_GT(relocation.evaluate(0, none, start, 0.0, none), relocation.stopValue());
    const double reached = relocation.run();
    EXPECT_LE(reached, relocation.stopValue());
    // The surface holds the final point, not the minimiser's last trial.
    for (int j = 0; j < joined->nvCtrlPts(); ++j) {
        Vector p(3);
        joined->cartesianControlPoint(3, j, p);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(p[k], relocation.unknowns[3 * j + k]);
    }
}

TEST(SurfaceJoin, GrevilleMergeReinterpolatesWithoutTheKnot) {
    // A second copy of the knot u = 1 goes in without changing the shape; merging it away
    // again by re-interpolation gives the original net back.
    std::unique_ptr<NurbsSurf> orig(original());
    std::unique_ptr<NurbsSurf> doubled(new NurbsSurf(*orig));
    ASSERT_EQ(doubled->insertKnot(1.0, 1, 0), 1);
    NurbsSurf *result = nullptr;
    const std::string said = testsupport::captureStdout([&] { result = mergedKnotGreville(doubled.get(), 1.0, 1); });
    std::unique_ptr<NurbsSurf> merged(result);
    EXPECT_EQ(said.rfind("greville=[", 0), 0u);
    EXPECT_NE(said.find("uVal=1 parameters=["), std::string::npos) << said;
    ASSERT_TRUE(merged);
    ASSERT_EQ(merged->nuCtrlPts(), orig->nuCtrlPts());
    ASSERT_EQ(merged->nvCtrlPts(), orig->nvCtrlPts());
    for (int j = 0; j < orig->nvCtrlPts(); ++j)
        for (int i = 0; i < orig->nuCtrlPts(); ++i)
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(merged->controlPointRef(i, j)[k], orig->controlPointRef(i, j)[k], 1e-8) << i << "," << j;
}
