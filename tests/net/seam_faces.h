#pragma once
// Two faces meeting along x = 10 (the left patch's uvEast, the right patch's uvWest), the
// fixture of the seam tests.

#include <memory>

#include "grid_fixture.h"
#include "net/face.h"
#include "net/point_list.h"
#include "patch_fixture.h"

namespace patchtest {

// The flat patch over [x0, x0 + 10] x [0, 10] at z = 0 (or, standing, in the plane x = x0 with
// u going up in z); with reversedV its v runs from y = 10 to 0.
inline NurbsSurf *patchAt(double x0, int nu, int nv, bool reversedV = false, bool standing = false)
{
    NurbsSurf *s = flatPatch(nu, nv);
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            const double a = 10.0 * i / (nu - 1);
            const double y = 10.0 * j / (nv - 1);
            const double yy = reversedV ? 10.0 - y : y;
            s->setControlPoint(i, j, standing ? Vector(x0, yy, a) : Vector(x0 + a, yy, 0.0));
        }
    return s;
}

// The seam's two end points, the two faces with their loops, and the poly-line of the seam.
struct SeamFaces {
    std::unique_ptr<Tamsid::CGridPoint> a{gridtest::gridPoint(10, 0)};
    std::unique_ptr<Tamsid::CGridPoint> b{gridtest::gridPoint(10, 10)};
    TD::Loop *leftLoop = new TD::Loop();
    TD::Loop *rightLoop = new TD::Loop();
    TD::Face left{leftLoop};
    TD::Face right{rightLoop};
    COffset_PointList list{nullptr};
};

}  // namespace patchtest
