#include "toolbox/rail_sweep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "containers/vector.h"
#include "numerics/interval.h"
#include "nurbs/circular_arc.h"
#include "nurbs/line_curve.h"
#include "nurbs/nurbs_surf.h"

namespace {

// A quarter circle of radius 5 about the z axis at height z, from (5, 0) to (0, 5).
NurbsSurf *quarterCircle(double z)
{
    const double a[3] = {5, 0, z}, b[3] = {0, 5, z}, c[3] = {0, 0, z};
    return arcFromCentre(a, b, c, true);
}

double cylinderDeviation(NurbsSurf *s)
{
    double worst = 0.0;
    const Interval u = *s->domain(0), v = *s->domain(1);
    for (int i = 0; i <= 10; ++i)
        for (int j = 0; j <= 10; ++j) {
            const Vector P = s->pointAt(u.lo + (u.hi - u.lo) * i / 10.0, v.lo + (v.hi - v.lo) * j / 10.0);
            worst = std::max(worst, std::fabs(std::hypot(P[0], P[1]) - 5.0));
        }
    return worst;
}

}  // namespace

TEST(RailSweep, ThreeProfilesOnACylinderGiveTwoPiecesCutAtTheMiddle)
{
    std::unique_ptr<NurbsSurf> railA(makeLineCurve(Vector(5, 0, 0), Vector(5, 0, 10)));
    std::unique_ptr<NurbsSurf> railB(makeLineCurve(Vector(0, 5, 0), Vector(0, 5, 10)));
    std::unique_ptr<NurbsSurf> p0(quarterCircle(0)), p1(quarterCircle(5)), p2(quarterCircle(10));
    const Interval domA = *railA->domain(0);

    CRailSweep sweep;
    sweep.railA = railA.get();
    sweep.railB = railB.get();
    sweep.profiles.append(p0.get());
    sweep.profiles.append(p1.get());
    sweep.profiles.append(p2.get());
    ASSERT_TRUE(sweep.buildSurface());
    std::unique_ptr<NurbsSurf> surface(sweep.surface);
    std::vector<std::unique_ptr<NurbsSurf>> pieces;
    for (int i = 0; i < sweep.pieces.count; ++i) pieces.emplace_back(sweep.pieces[i]);

    EXPECT_LT(cylinderDeviation(surface.get()), 1e-3);
    ASSERT_EQ(pieces.size(), 2u);
    // The cut lies at the middle profile: the first piece ends at z = 5.
    for (int k = 0; k < 2; ++k) {
        EXPECT_LT(cylinderDeviation(pieces[k].get()), 1e-3);
        double zMin = 1e9, zMax = -1e9;
        const Interval u = *pieces[k]->domain(0), v = *pieces[k]->domain(1);
        for (double fu : {0.0, 0.5, 1.0})
            for (double fv : {0.0, 1.0}) {
                const double z = pieces[k]->pointAt(u.lo + fu * (u.hi - u.lo), v.lo + fv * (v.hi - v.lo))[2];
                zMin = std::min(zMin, z);
                zMax = std::max(zMax, z);
            }
        EXPECT_NEAR(zMin, k == 0 ? 0.0 : 5.0, 1e-3);
        EXPECT_NEAR(zMax, k == 0 ? 5.0 : 10.0, 1e-3);
    }
    EXPECT_DOUBLE_EQ(railA->domain(0)->lo, domA.lo);
    EXPECT_DOUBLE_EQ(railA->domain(0)->hi, domA.hi);
    EXPECT_EQ(p0->nuCtrlPts(), p1->nuCtrlPts());
    EXPECT_EQ(p1->nuCtrlPts(), p2->nuCtrlPts());
}

TEST(RailSweep, SingleRailWithMeetingEndsMakesAFan)
{
    // Two profiles from the rail to the common point (0, 0, 5): every section ends there.
    std::unique_ptr<NurbsSurf> rail(makeLineCurve(Vector(5, 0, 0), Vector(0, 5, 0)));
    std::unique_ptr<NurbsSurf> p0(makeLineCurve(Vector(5, 0, 0), Vector(0, 0, 5)));
    std::unique_ptr<NurbsSurf> p1(makeLineCurve(Vector(0, 5, 0), Vector(0, 0, 5)));
    CRailSweep sweep;
    sweep.railA = rail.get();
    sweep.profiles.append(p0.get());
    sweep.profiles.append(p1.get());
    ASSERT_TRUE(sweep.buildSurface());
    std::unique_ptr<NurbsSurf> surface(sweep.surface);
    ASSERT_EQ(sweep.pieces.count, 1);
    std::unique_ptr<NurbsSurf> piece(sweep.pieces[0]);
    const Interval u = *surface->domain(0), v = *surface->domain(1);
    for (double fv : {0.0, 0.3, 0.7, 1.0}) {
        const Vector apex = surface->pointAt(u.hi, v.lo + fv * (v.hi - v.lo));
        EXPECT_LT(norm(vectorDifference(Vector(apex[0], apex[1], apex[2]), Vector(0, 0, 5))), 1e-3);
    }
}
