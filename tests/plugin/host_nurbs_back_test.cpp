// The host's surfaces as ours again: the way the window's document goes to the IGES writer.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "platform/host/on_types.h"
#include "plugin/host_nurbs.h"

TEST(HostNurbsBack, TheSurfaceComesBackPointForPoint)
{
    // Degrees (3, 2), a non-uniform u vector, one weight away from 1; and the same surface
    // without weights.
    const double uValues[] = {0.0, 0.0, 0.0, 0.0, 0.3, 0.45, 1.0, 1.0, 1.0, 1.0};
    const Vector u(uValues, 10);
    for (bool rational : {true, false}) {
        knots uk(u, 5, 3), vk(3, 2, 0.0, 2.0, 0, 0);
        NurbsSurf s(&uk, &vk);
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 6; ++i)
                s.setControlPointWeighted(i, j, Vector(i * 0.7, j * 1.3, std::cos(i + 0.5 * j)),
                                          rational && i == 2 && j == 1 ? 2.5 : 1.0);
        s.rational = rational;
        std::unique_ptr<ON_NurbsSurface> host(toONNurbsSurface(&s));
        std::unique_ptr<NurbsSurf> back(fromONNurbsSurface(*host));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->rational, rational);
        EXPECT_EQ(back->nuCtrlPts(), 6);
        EXPECT_EQ(back->nvCtrlPts(), 4);
        for (int a = 0; a <= 8; ++a)
            for (int b = 0; b <= 8; ++b) {
                Vector p, q;
                s.pointAtNormalized(p, a / 8.0, b / 8.0);
                back->pointAtNormalized(q, a / 8.0, b / 8.0);
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(q[c], p[c], 1e-12) << a << " " << b;
            }
    }
    // An invalid host surface (knots going back) gives none.
    ON_NurbsSurface bad(3, false, 2, 2, 2, 2);
    bad.SetKnot(0, 0, 1.0);
    bad.SetKnot(0, 1, 0.0);
    bad.SetKnot(1, 0, 0.0);
    bad.SetKnot(1, 1, 1.0);
    EXPECT_EQ(fromONNurbsSurface(bad), nullptr);
}
