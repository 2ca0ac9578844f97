// The seam figures of the report, from fresh samples of the final surfaces.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "app/run_report.h"
#include "net/coedge.h"
#include "net/seam_faces.h"

using namespace patchtest;

namespace {

// Two flat patches meeting along x = 10; the right one lifted by `lift` at its far edge
// (a hinge along the seam when hinge is set, else a parallel step).
struct TwoPatchSeam : SeamFaces {
    std::unique_ptr<CCoEdge> edge;
    TwoPatchSeam(double lift, bool hinge, bool withRight = true)
    {
        edge.reset(new CCoEdge(a.get(), b.get(), &list));
        left.setSurface(patchAt(0.0, 6, 4));
        edge->locateOnSurfaces(left.getSurface(), uvEast, Interval(0, 1), false, leftLoop);
        if (!withRight)
            return;
        NurbsSurf *r = patchAt(10.0, 6, 4);
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 4; ++j) {
                Vector p = r->cartesianControlPointValue(i, j);
                p[2] += hinge ? lift * i / 5.0 : lift;
                r->setCartesianControlPoint(i, j, p);
            }
        right.setSurface(r);
        edge->locateOnSurfaces(right.getSurface(), uvWest, Interval(0, 1), false, rightLoop);
    }
};

}  // namespace

TEST(SeamFigures, FlushSteppedHingedAndOneSided)
{
    TwoPatchSeam flush(0.0, false), step(0.004, false), hinge(1.0, true), oneSided(0.0, false, false);
    CRunReport report;
    addSeamFigures({flush.edge.get(), step.edge.get(), oneSided.edge.get(), nullptr}, report);
    EXPECT_EQ(report.seamFigures.seams, 2);
    EXPECT_GT(report.seamFigures.samplePairs, 0);
    EXPECT_NEAR(report.seamFigures.g0Max, 0.004, 1e-6);
    EXPECT_GT(report.seamFigures.g0Mean, 0.0015);
    EXPECT_LT(report.seamFigures.g0Mean, 0.0025);
    EXPECT_NEAR(report.seamFigures.g1Max, 0.0, 1e-6);

    // The hinge: 1 over 10 turns the right normal by atan(0.1); the measure is the chord of the
    // normals in degrees.
    CRunReport hinged;
    addSeamFigures({hinge.edge.get()}, hinged);
    const double chordDegrees = 2 * std::sin(std::atan(0.1) / 2) * 180 / M_PI;
    EXPECT_EQ(hinged.seamFigures.seams, 1);
    EXPECT_NEAR(hinged.seamFigures.g0Max, 0.0, 1e-6);
    EXPECT_NEAR(hinged.seamFigures.g1Max, chordDegrees, 1e-3);
    EXPECT_NEAR(hinged.seamFigures.g1Mean, chordDegrees, 1e-3);

    CRunReport none;
    addSeamFigures({oneSided.edge.get()}, none);
    EXPECT_EQ(none.seamFigures.seams, 0);
    EXPECT_EQ(none.seamFigures.g0Max, 0.0);
    EXPECT_EQ(none.seamFigures.g1Mean, 0.0);
}
