#pragma once
// Bicubic patches meeting along a seam with a gap and a crease, for the matcher tests.

#include <cmath>
#include <memory>

#include "net/coedge.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "seam_faces.h"

namespace seamtest {

// A bicubic patch with nu x nv control points; point (i, j) = f(10 i / (nu - 1), 10 j / (nv - 1), i, j).
template <class F>
NurbsSurf *bicubic(int nu, int nv, F f)
{
    const knots ku = nurbs_test::makeKnots(patchtest::clampedUniform(nu, 3, 0.0, 1.0), 3);
    const knots kv = nurbs_test::makeKnots(patchtest::clampedUniform(nv, 3, 0.0, 1.0), 3);
    NurbsSurf *s = new NurbsSurf(&ku, &kv);
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j)
            s->setControlPoint(i, j, f(10.0 * i / (nu - 1), 10.0 * j / (nv - 1), i, j));
    return s;
}

// The left patch over [0, 10] x [0, 10] at z = 0 (plus a wiggle), the right patch on from
// x = 10, tilted up by `creaseDegrees` about the seam line and lifted by `gap`.  The seam is
// the left uvEast and the right uvWest; with reversedRight the right patch's v runs from
// y = 10 down to 0.
struct GapSeam : patchtest::SeamFaces {
    std::unique_ptr<CCoEdge> edge;

    GapSeam(double gap, double creaseDegrees, int nu = 6, int nv = 6, double wiggle = 0.0, bool reversedRight = false)
    {
        edge.reset(new CCoEdge(a.get(), b.get(), &list));
        const double c = std::cos(creaseDegrees * M_PI / 180.0), s = std::sin(creaseDegrees * M_PI / 180.0);
        left.setSurface(bicubic(nu, nv, [&](double x, double y, int i, int j) {
            return Vector(x, y, wiggle * std::sin(1.0 + i + 2.0 * j) * (10.0 - x) / 10.0);
        }));
        right.setSurface(bicubic(nu, nv, [&](double x, double y, int i, int j) {
            const double z = gap + x * s + wiggle * std::cos(2.0 + i * j);
            return Vector(10.0 + x * c, reversedRight ? 10.0 - y : y, z);
        }));
        edge->locateOnSurfaces(left.getSurface(), uvEast, Interval(0, 1), false, leftLoop);
        edge->locateOnSurfaces(right.getSurface(), uvWest, Interval(0, 1), false, rightLoop);
    }

    NurbsSurf *leftPatch() { return left.getSurface(); }
    NurbsSurf *rightPatch() { return right.getSurface(); }
};

}  // namespace seamtest
