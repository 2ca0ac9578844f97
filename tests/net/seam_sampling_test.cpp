// Sample pairs of a seam and its two measures: G0 (distance of facing points) and G1
// (chord of the unit normals x 180 / pi).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "grid_fixture.h"
#include "net/coedge.h"
#include "net/face.h"
#include "net/point_list.h"
#include "patch_fixture.h"
#include "seam_faces.h"
#include "support/capture_output.h"

namespace {

using patchtest::patchAt;

// Two faces meeting along x = 10: the left patch's uvEast, the right patch's uvWest.
struct Seam : patchtest::SeamFaces {
    std::unique_ptr<CCoEdge> edge;

    Seam() { edge.reset(new CCoEdge(a.get(), b.get(), &list)); }

    // Both faces present; the right patch given.
    Seam(NurbsSurf *rightPatch) : Seam()
    {
        left.setSurface(patchAt(0.0, 6, 4));
        right.setSurface(rightPatch);
        edge->locateOnSurfaces(left.getSurface(), uvEast, Interval(0, 1), false, leftLoop);
        edge->locateOnSurfaces(right.getSurface(), uvWest, Interval(0, 1), false, rightLoop);
    }

    // The poly-line a-b carries the ribbon, parameters 0 and 1 at its two points.
    void ribbon(NurbsSurf *r)
    {
        list.appendPoint(a.get());
        list.appendPoint(b.get());
        ZQ::List<double> t;
        t.append(0.0, false);
        t.append(1.0, false);
        list.setRibbonPiece(r, t, 0, 1);
        edge->gridPoint1 = a.get();
        edge->gridPoint2 = b.get();
    }
};


}  // namespace

TEST(SeamSampling, FacingPairsAndMeasuresOfTwoFaces)
{
    // Left side: 4 points of degree 1 along the seam, 3 gaps of 3 steps: 10 candidates; right
    // side: 3 points, 2 gaps: 7.  Every projection lands, so 17 pairs.
    struct Case {
        const char *name;
        bool reversed;
        bool standing;
        double g1;
        double gap;  // parameters are floats and points are projected in single precision
    } cases[] = {
        {"coplanar", false, false, 0.0, 1e-6},
        // Its normal points down: opposed normals read 2 x 180 / pi (nothing flips a face).
        {"right runs against the left", true, false, 360.0 / M_PI, 1e-6},
        {"normals at 90 degrees", false, true, std::sqrt(2.0) * 180.0 / M_PI, 1e-6},
        {"at 90 degrees, reversed", true, true, std::sqrt(2.0) * 180.0 / M_PI, 1e-6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Seam s(patchAt(10.0, 4, 3, c.reversed, c.standing));
        ASSERT_EQ(s.edge->computeSamples(), 17);
        for (int i = 0; i < 17; ++i) {
            Vector l, r;
            ASSERT_TRUE(s.edge->getSamplePoints(i, l, r, 0));
            EXPECT_LT(patchtest::distance(l, r), c.gap) << i;
            EXPECT_NEAR(s.edge->sampleAngle(i), c.g1, 1e-9);
        }
        const CStatistics g0 = s.edge->getPositionalStatistics();
        const CStatistics g1 = s.edge->getTangentStatistics();
        EXPECT_EQ(g0.count, 17);
        EXPECT_LT(g0.max, c.gap);
        EXPECT_EQ(g1.count, 17);
        EXPECT_NEAR(g1.max, c.g1, 1e-9);
        EXPECT_NEAR(g1.min, c.g1, 1e-9);
        Vector l, r;
        EXPECT_FALSE(s.edge->getSamplePoints(17, l, r, 0));
        EXPECT_FALSE(s.edge->getSamplePoints(-1, l, r, 0));
    }
    EXPECT_NEAR(std::sqrt(2.0) * 180.0 / M_PI, 81.03, 0.005);
}

TEST(SeamSampling, NormalsAtARelativePosition)
{
    Seam s(patchAt(10.0, 4, 3, false, true));
    Vector nl, nr;
    ASSERT_TRUE(s.edge->normalsAt(0.25, nl, nr));
    EXPECT_LT(patchtest::distance(nl, Vector(0, 0, 1)), 1e-12);
    EXPECT_LT(patchtest::distance(nr, Vector(-1, 0, 0)), 1e-12);
    s.edge->rightNormalFlipped = true;
    ASSERT_TRUE(s.edge->normalsAt(0.25, nl, nr));
    EXPECT_LT(patchtest::distance(nr, Vector(1, 0, 0)), 1e-12);
    Seam none;
    EXPECT_FALSE(none.edge->normalsAt(0.5, nl, nr));
}

TEST(SeamSampling, RibbonSides)
{
    // A ribbon surface whose normal points down against the face's: the right normal is
    // flipped and the flat joint reads G1 = 0.
    {
        Seam s;
        s.left.setSurface(patchAt(0.0, 6, 4));
        NurbsSurf *strip = patchtest::flatPatch(2, 2);
        strip->setControlPoint(0, 0, Vector(10, 0, 0));
        strip->setControlPoint(1, 0, Vector(10, 10, 0));
        strip->setControlPoint(0, 1, Vector(12, 0, 0));
        strip->setControlPoint(1, 1, Vector(12, 10, 0));
        s.ribbon(strip);
        s.edge->locateOnSurfaces(s.left.getSurface(), uvEast, Interval(0, 1), false, s.leftLoop);
        int n = 0;
        const std::string out = testsupport::captureStdout([&] { n = s.edge->computeSamples(); });
        EXPECT_NE(out.find("fixed r-range=[0,1]"), std::string::npos);
        EXPECT_GT(n, 0);
        EXPECT_TRUE(s.edge->rightNormalFlipped);
        const CStatistics g1 = s.edge->getTangentStatistics();
        EXPECT_EQ(g1.count, n);
        EXPECT_LT(g1.max, 1e-9);
    }
    // A ribbon curve 0.5 off the face's side: no tangent statistics, G0 is the distance.
    {
        Seam s;
        s.right.setSurface(patchAt(10.0, 4, 3));
        s.ribbon(nurbs_test::makeCurve({0, 0, 1, 1}, 1, {Vector(9.5, 0, 0), Vector(9.5, 10, 0)}));
        s.edge->locateOnSurfaces(s.right.getSurface(), uvWest, Interval(0, 1), false, s.rightLoop);
        const std::string out = testsupport::captureStdout([&] { EXPECT_GT(s.edge->computeSamples(), 0); });
        EXPECT_NE(out.find("fixed l-range=[0,1]"), std::string::npos);
        EXPECT_EQ(s.edge->getTangentStatistics().count, 0);
        const CStatistics g0 = s.edge->getPositionalStatistics();
        EXPECT_GT(g0.count, 0);
        EXPECT_NEAR(g0.min, 0.5, 1e-6);
        EXPECT_NEAR(g0.max, 0.5, 1e-6);
    }
    // A ribbon whose grid points are not on the poly-line: reported, no samples.
    {
        Seam s;
        s.left.setSurface(patchAt(0.0, 6, 4));
        s.ribbon(nurbs_test::makeCurve({0, 0, 1, 1}, 1, {Vector(10, 0, 0), Vector(10, 10, 0)}));
        std::unique_ptr<Tamsid::CGridPoint> stranger{gridtest::gridPoint(3, 3)};
        s.edge->gridPoint2 = stranger.get();
        s.edge->locateOnSurfaces(s.left.getSurface(), uvEast, Interval(0, 1), false, s.leftLoop);
        s.edge->rightLoop = nullptr;
        int n = -1;
        const std::string out = testsupport::captureStdout([&] { n = s.edge->computeSamples(); });
        EXPECT_NE(out.find("bad right index from getIndex"), std::string::npos);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(s.edge->samples.size(), 0);
    }
}

TEST(SeamSampling, OneCurveOnlyGivesNoPairs)
{
    Seam s;
    s.left.setSurface(patchAt(0.0, 6, 4));
    s.edge->locateOnSurfaces(s.left.getSurface(), uvEast, Interval(0, 1), false, s.leftLoop);
    EXPECT_EQ(s.edge->computeSamples(), 0);
    EXPECT_EQ(s.edge->getPositionalStatistics().count, 0);
    Seam empty;
    EXPECT_EQ(empty.edge->computeSamples(), 0);
}

TEST(SeamSampling, BothSidesOnOneClosedPatch)
{
    // A patch bent round in u whose two u-ends lie 0.01 apart: the seam pairs its uvWest
    // with its uvEast.  The left table must survive the right evaluation.
    Seam s;
    NurbsSurf *bent = patchtest::flatPatch(3, 2);
    const knots ku = nurbs_test::makeKnots({0, 0, 0, 1, 1, 1}, 2);
    const knots kv = nurbs_test::makeKnots({0, 0, 1, 1}, 1);
    delete bent;
    bent = new NurbsSurf(&ku, &kv);
    const Vector row[3] = {Vector(0, 0, 0), Vector(5, 0, 10), Vector(0.01, 0, 0)};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j)
            bent->setControlPoint(i, j, Vector(row[i][0], 10.0 * j, row[i][2]));
    s.left.setSurface(bent);
    CCoEdge &e = *s.edge;
    e.leftLoop = e.rightLoop = s.leftLoop;
    e.leftPosition = uvWest;
    e.rightPosition = uvEast;
    e.leftRange = e.rightRange = Interval(0, 1);
    ASSERT_GT(e.computeSamples(), 0);
    for (int i = 0; i < e.samples.size(); ++i) {
        Vector **l = nullptr;
        Vector **r = nullptr;
        ASSERT_TRUE(e.evaluateSamplePair(i, l, r, 1));
        EXPECT_NE(l, r);
        EXPECT_NEAR(patchtest::distance(l[0][0], r[0][0]), 0.01, 1e-6);
        // The u derivatives at the two ends: 2 (P1 - P0) and 2 (P2 - P1).
        EXPECT_LT(patchtest::distance(l[1][0], Vector(10, 0, 20)), 1e-9);
        EXPECT_LT(patchtest::distance(r[1][0], Vector(-9.98, 0, -20)), 1e-9);
    }
    EXPECT_NEAR(e.getPositionalStatistics().max, 0.01, 1e-6);
    // Normals (-200, 0, 100) and (200, 0, -99.8): nearly opposite, where one shared table
    // would read 0.
    const Vector nl = normalizedVector(Vector(-200, 0, 100));
    const Vector nr = normalizedVector(Vector(200, 0, -99.8));
    EXPECT_NEAR(e.getTangentStatistics().max, patchtest::distance(nl, nr) * 180.0 / M_PI, 1e-6);
}

TEST(SeamSampling, RePairingMovesPairsOntoFacingFeet)
{
    Seam s(patchAt(10.0, 4, 3));
    ASSERT_EQ(s.edge->computeSamples(), 17);
    s.edge->samples.at(3)->second += 0.05f;
    ASSERT_TRUE(s.edge->rePairSamples());
    Vector l, r;
    ASSERT_TRUE(s.edge->getSamplePoints(3, l, r, 0));
    EXPECT_LT(patchtest::distance(l, r), 1e-5);
    Seam one;
    EXPECT_FALSE(one.edge->rePairSamples());
}
