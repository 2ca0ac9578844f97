/*
 * Checks fitPatchOverPoints on a point subset and a normal. For a turned 10 x 4 grid, the returned
 * patch's corner control points must frame the grid's smallest rectangle grown by a tenth of each
 * side, turned like the grid. Each point's uv must map back onto it through pointAt. The normal's
 * length must not change the patch, and a zero normal gives null.
 */
#include "mesh/patch_over_points.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "containers/messpunkt.h"
#include "containers/vector.h"
#include "nurbs/nurbs_surf.h"

namespace {

// A 10 x 4 grid of points in the plane z = 1, turned by `degrees` about the z axis.
void rotatedGrid(CMessPunktArray &points, double degrees)
{
    const double a = degrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    for (int i = 0; i <= 10; ++i)
        for (int j = 0; j <= 4; ++j) {
            MessPunkt p;
            const double x = i - 5.0, y = j - 2.0;
            // Turns (x, y) about the origin, then moves it to centre (3, -1).
            p.Point = Vector(c * x - s * y + 3.0, s * x + c * y - 1.0, 1.0);
            points.append(p);
        }
}

// Distance between two control points, used for the patch's side lengths.
double edge(NurbsSurf *s, int i0, int j0, int i1, int j1)
{
    return norm(vectorDifference(s->cartesianControlPointValue(i0, j0), s->cartesianControlPointValue(i1, j1)));
}

}  // namespace

TEST(PatchOverPoints, RotatedGridGivesTheEnlargedRectangle)
{
    CMessPunktArray points;
    rotatedGrid(points, 30.0);
    CMessPunktSubset subset(points);
    subset.selectAll();
    std::unique_ptr<NurbsSurf> patch(fitPatchOverPoints(&subset, Vector(0, 0, 1), 0));
    ASSERT_NE(patch, nullptr);
    const double a = edge(patch.get(), 0, 0, 1, 0), b = edge(patch.get(), 0, 0, 0, 1);
    // The grid spans 10 by 4; grown by 10 % this gives 11 and 4.4.
    EXPECT_NEAR(std::max(a, b), 11.0, 1e-3);
    EXPECT_NEAR(std::min(a, b), 4.4, 1e-3);
    // The long side runs at 30 degrees (mod 90).
    const Vector d = vectorDifference(patch->cartesianControlPointValue(a > b ? 1 : 0, a > b ? 0 : 1),
                                      patch->cartesianControlPointValue(0, 0));
    // Adding 360 before fmod maps both directions of the long side into [0, 90): a direction at
    // -150 degrees becomes 210, then 30.
    double angle = std::fmod(std::atan2(d[1], d[0]) * 180.0 / M_PI + 360.0, 90.0);
    EXPECT_NEAR(angle, 30.0, 0.5);
    // Every point lies on the patch at its parameters.
    for (int k = 0; k < subset.size(); ++k) {
        const Vector P = patch->pointAt(subset[k].uv[0], subset[k].uv[1]);
        EXPECT_LT(norm(vectorDifference(Vector(P[0], P[1], P[2]), subset[k].Point)), 1e-4);
    }
}

TEST(PatchOverPoints, LengthOfTheNormalDoesNotMatter)
{
    // Each fit gets its own copy of the same grid.
    CMessPunktArray p1, p3;
    rotatedGrid(p1, 30.0);
    rotatedGrid(p3, 30.0);
    CMessPunktSubset s1(p1), s3(p3);
    s1.selectAll();
    s3.selectAll();
    std::unique_ptr<NurbsSurf> a(fitPatchOverPoints(&s1, Vector(0, 0, 1), 0));
    std::unique_ptr<NurbsSurf> b(fitPatchOverPoints(&s3, Vector(0, 0, 3), 0));
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            EXPECT_LT(norm(vectorDifference(a->cartesianControlPointValue(i, j), b->cartesianControlPointValue(i, j))),
                      1e-9);
    // A zero normal gives no patch.
    EXPECT_EQ(fitPatchOverPoints(&s1, Vector(0, 0, 0), 0), nullptr);
}
