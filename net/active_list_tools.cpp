// Mesh analyses along the curve of the active poly-line.
#include <iostream>

#include "net/surface_net.h"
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
    // The section of the mesh along a curve is not part of this build yet.
    std::cout << "section along curve not available" << std::endl;
    return false;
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
    // Following a crease of the mesh along a curve is not part of this build yet.
    std::cout << "crease along curve not available" << std::endl;
    return false;
}

}  // namespace TD
