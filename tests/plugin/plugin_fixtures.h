#pragma once
// The off-screen context of the display tests and a planar surface to draw.

#include <memory>

#include "nurbs/nurbs_surf.h"
#include "support/gl_offscreen.h"

namespace plugintest {

using gltest::FinishedContext;

// A planar surface with control point (i, j) at (i, j, 0) on clamped uniform knots, so that
// x depends on u alone and y on v alone.
inline std::unique_ptr<NurbsSurf> gridSurface(int nu, int nv, int pu, int pv, int uEnd = knots::ClampedEnd)
{
    const knots ku(uEnd == knots::CyclicEnd ? nu - 1 - pu + pu : nu - 1, pu, 0.0, 1.0, uEnd, knots::Uniform);
    const knots kv(nv - 1, pv, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    std::unique_ptr<NurbsSurf> s(new NurbsSurf(&ku, &kv));
    for (int j = 0; j < s->nvCtrlPts(); ++j)
        for (int i = 0; i < s->nuCtrlPts(); ++i)
            s->setControlPoint(i, j, Vector(double(i), double(j), 0.0));
    return s;
}

}  // namespace plugintest
