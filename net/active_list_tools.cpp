// Mesh analyses along the curve of the active poly-line.
#include "mesh/crease_strip.h"
#include "mesh/curve_sections.h"
#include "net/surface_net.h"
#include "nurbs/nurbs_surf.h"
#include "platform/wait_cursor.h"

bool askValue(const char *, double &value, double defaultValue)
{
    value = defaultValue;
    return true;
}

namespace TD {

bool CSurfaceNet::sectionMeshAlongActiveCurve()
{
    if (!activeList || !activeList->getGeometry())
        return false;
    double tolerance = 0.0;
    askValue("facet-Tol of Curve ?", tolerance, 0.25);
    sectionMeshAlongCurve(mesh, activeList->getGeometry(), tolerance);
    return true;
}

bool CSurfaceNet::fitCreaseAlongActiveCurve()
{
    double radius = 0.0;
    askValue("radius of Curvature ?", radius, 1.0);
    if (!activeList || !activeList->getGeometry())
        return false;
    Platform::CWaitCursor wait;
    double tolerance = 0.0;
    askValue("facet-Tol of Curve ?", tolerance, 0.25);
    // The strip is a probe of the crease: it is not kept.
    delete fitCreaseCurve(mesh, activeList->getGeometry(), radius, tolerance, false, true);
    return false;
}

}  // namespace TD
