#include "toolbox/vertex_list.h"

#include <algorithm>
#include <cmath>

#include "numerics/geometry_solvers.h"

CVertex<double, 3> *CVertexList::vertex(int i) const
{
    return vertices.items[cyclicIndex(i, vertices.count)];
}

bool CVertexList::containsPoint(const CVertex<double, 3> &p) const
{
    const int n = vertices.count;
    if (n == 0)
        return false;
    const double px = p[0], py = p[1];
    double dPrev = (*vertices.items[0])[1] - py;
    bool inside = false;
    for (int i = 0; i < n; ++i) {
        const CVertex<double, 3> &a = *vertices.items[i];
        const CVertex<double, 3> &b = *vertices.items[(i + 1) % n];
        const double dCur = b[1] - py;
        const bool abovePrev = dPrev >= 0.0, aboveCur = dCur >= 0.0;
        if (abovePrev != aboveCur) {
            const double xCross = (dPrev * b[0] - dCur * a[0]) / (dPrev - dCur);
            if (xCross >= px)
                inside = !inside;
        } else if (std::fabs(dPrev) + std::fabs(dCur) < 1e-8) {
            // The edge lies on the ray's line: a point on it is inside.
            const double lo = std::min(a[0], b[0]), hi = std::max(a[0], b[0]);
            const bool onEdge = hi - lo < 2.2e-15 ? std::fabs(px - lo) < 1.1e-15 : (lo <= px && px <= hi);
            if (onEdge)
                return true;
        }
        dPrev = dCur;
    }
    return inside;
}
