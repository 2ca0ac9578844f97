// XFig plan views of NURBS surfaces: NurbsSurf::writeXfigIsoLines and
// NurbsSurf::writeXfigPlan.
#include "numerics/geometry_solvers.h"
#include "nurbs/nurbs_surf.h"
#include "platform/xfig_plot.h"

namespace {

bool hasVDirection(const NurbsSurf &s)
{
    // A surface needs a v knot vector with a nonzero n; otherwise the object is drawn as a curve
    // in u alone.
    return s.vKnots && s.vKnots->n != 0;
}

void beginPolyline(CXfigPlot &plot)
{
    // Starts a fresh open poly-line with no points; each call here is paired with a flushPolyline
    // after its points.
    plot.open = 1;
    plot.points.count = 0;
}

}  // namespace

void NurbsSurf::writeXfigIsoLines(int nu, int nv, int s, CXfigPlot *plot, CTransform transform)
{
    const bool surface = hasVDirection(*this);
    // Nothing to divide by: write nothing.
    if (!plot || s < 1 || (surface && nu == 0))
        return;
    // For a curve, nv = 0 gives one u line at v = vmin, and nu = -1 makes the second loop run zero
    // times.
    if (!surface) {
        nv = 0;
        nu = -1;
    }
    const double umin = startU(), umax = endU();
    const double vmin = startV(), vmax = endV();
    // The v spacing's divisor is floored at 1 so that nv = 0 never divides by zero; with nv = 1
    // the loop draws lines at vmin and vmax.
    const int vLines = nv > 1 ? nv : 1;
    Vector mapped;
    for (int i = 0; i <= nv; ++i) {
        beginPolyline(*plot);
        for (int j = 0; j <= s; ++j) {
            const double u = umin + (umax - umin) / s * j;
            const double v = vmin + (vmax - vmin) / vLines * i;
            // Each sample goes through the transform, and only its x and y reach the plot.
            transform.transformPoint(mapped, evalPoint(u, v));
            plot->addPoint(mapped[0], mapped[1]);
        }
        plot->flushPolyline();
    }
    for (int i = 0; i <= nu; ++i) {
        beginPolyline(*plot);
        for (int j = 0; j <= s; ++j) {
            const double v = vmin + (vmax - vmin) / s * j;
            // nu is nonzero here, because a surface with nu = 0 returned early and a curve never
            // enters this loop.
            const double u = umin + (umax - umin) / nu * i;
            transform.transformPoint(mapped, evalPoint(u, v));
            plot->addPoint(mapped[0], mapped[1]);
        }
        plot->flushPolyline();
    }
}

void NurbsSurf::writeXfigPlan(int nu, int nv, int s, CXfigPlot *plot, int controlNet)
{
    const bool surface = hasVDirection(*this);
    if (!plot || s < 1 || (surface && nu == 0))
        return;
    if (!surface)
        nv = 0;
    // The bounds are inclusive, so each direction draws n + 1 control points; a curve has lastV =
    // 0 and gives a single row.
    const int lastU = uKnots->n;
    const int lastV = vKnots ? vKnots->n : 0;
    Vector c;
    if (controlNet) {
        // Control points are taken with wrapped indices, so a cyclic direction shows
        // its repeated points instead of reading past its rows.
        for (int r = 0; r <= lastV; ++r) {
            beginPolyline(*plot);
            for (int k = 0; k <= lastU; ++k) {
                cartesianControlPoint(k, r, c);
                plot->addPoint(c[0], c[1]);
            }
            plot->flushPolyline();
        }
        if (surface)
            for (int k = 0; k <= lastU; ++k) {
                beginPolyline(*plot);
                for (int r = 0; r <= lastV; ++r) {
                    cartesianControlPoint(k, r, c);
                    plot->addPoint(c[0], c[1]);
                }
                plot->flushPolyline();
            }
    }

    const double umin = startU(), umax = endU();
    const double vmin = startV(), vmax = endV();
    for (int k = 0; k <= nv; ++k) {
        beginPolyline(*plot);
        // With nv = 0, which is forced for a curve, the single line lies at v = 0 rather than at
        // vmin, and the division is skipped.
        const double v = nv == 0 ? 0.0 : vmin + (vmax - vmin) / nv * k;
        for (int j = 0; j <= s; ++j) {
            // Unlike writeXfigIsoLines, these points go to the plot untransformed.
            const Vector p = evalPoint(umin + (umax - umin) / s * j, v);
            plot->addPoint(p[0], p[1]);
        }
        plot->flushPolyline();
    }
    if (surface)
        for (int k = 0; k <= nu; ++k) {
            beginPolyline(*plot);
            const double u = umin + (umax - umin) / nu * k;
            for (int j = 0; j <= s; ++j) {
                const Vector p = evalPoint(u, vmin + (vmax - vmin) / s * j);
                plot->addPoint(p[0], p[1]);
            }
            plot->flushPolyline();
        }
}
