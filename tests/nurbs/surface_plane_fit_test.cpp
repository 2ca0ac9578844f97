/*
 * Checks that fitPlaneToSurface finds the plane z = x + 2 from a tilted circle alone, and from
 * that circle together with a patch lying in the same plane. The normal's sign is not fixed, so
 * only the absolute components are compared.
 */
#include "nurbs/surface_plane_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "nurbs/nurbs_surf.h"
#include "tests/nurbs/nurbs_test_support.h"

TEST(FitPlaneToSurface, PlanarCurvesAndSurfaces)
{
    // A circle in the plane z = x + 2 (tilted), and a flat patch under it sharing that plane.
    const double s = 1.0 / std::sqrt(2.0);
    std::unique_ptr<NurbsSurf> circle(nurbs_test::makeCircle(2.0));
    for (int i = 0; i < circle->nuCtrlPts(); ++i) {
        Vector p = circle->cartesianControlPointValue(i, 0);
        p[2] = p[0] + 2.0;
        circle->setCartesianControlPointAt(i, 0, p);
    }
    std::unique_ptr<NurbsSurf> patch(nurbs_test::makeBilinear(Vector(3, 0, 5), Vector(4, 0, 6), Vector(3, 1, 5),
                                                              Vector(4, 1, 6)));
    ZQ::Array<NurbsSurf *> one, both;
    one.append(circle.get());
    both.append(circle.get());
    both.append(patch.get());
    for (ZQ::Array<NurbsSurf *> *list : {&one, &both}) {
        Vector normal, point;
        Vector &answer = fitPlaneToSurface(*list, normal, point);
        // The returned reference is the normal argument itself.
        EXPECT_EQ(&answer, &normal);
        EXPECT_NEAR(std::fabs(normal[0]), s, 1e-9);
        EXPECT_NEAR(normal[1], 0.0, 1e-9);
        EXPECT_NEAR(std::fabs(normal[2]), s, 1e-9);
        EXPECT_NEAR(point[2], point[0] + 2.0, 1e-9);  // the point lies in the plane
    }
}
