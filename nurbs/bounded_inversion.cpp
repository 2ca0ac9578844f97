/*
 * Finds, for each of count points, the nearest parameters on this curve or surface, starting from
 * the u (and v) passed in and writing parameters, squared distance and a boundary code back into
 * the same arrays. Degree-one curves go through polylineInversion on a measured-point subset.
 * Everything else runs one Newton inverter per point, and on a surface the squared distance gets a
 * sign from the side of the point.
 */
#include "nurbs/bounded_inversion.h"

#include "containers/messpunkt.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/point_inversion.h"

Vector vectorDifference3(const double *a, const double *b) { return Vector(a[0] - b[0], a[1] - b[1], a[2] - b[2]); }

void NurbsSurf::boundedPointInversion(const Vector *points, double *u, double *v, double *dist, int *code, int count,
                                      int a) {
    rational = isRational(this);
    // A null v knot vector, or one with no control points, marks a curve.
    const bool surface = vKnots != nullptr && vKnots->n > 0;

    if (!surface && uKnots->p == 1) {
        // A polyline: each point projected exactly onto each segment.
        CMessPunktArray records(count);
        for (int k = 0; k < count; ++k)
            records.append(MessPunkt(points[k], Vector(u[k], 0.0)));
        CMessPunktSubset all(records);
        all.selectAll();
        polylineInversion(this, &all);
        for (int k = 0; k < count; ++k) {
            u[k] = records.items[k].uv[0];
            dist[k] = records.items[k].dist2;
            code[k] = records.items[k].boundaryCode;
        }
        return;
    }

    noMessage("PointInversion start");
    CInversionNewton newton(this, 1e-12);
    for (int k = 0; k < count; ++k) {
        // h is the Newton start value and holds the result after run.
        double h[2] = {u[k], v[k]};
        newton.run(points[k].data, h, a, true, nullptr, nullptr, false);
        double d2 = newton.distance2;
        if (surface) {
            // Negative behind the surface: (S - P) along the normal Su x Sv.
            const Vector normal = crossProduct(newton.table[1][0], newton.table[0][1]);
            const Vector offset = vectorDifference3(newton.table[0][0].data, points[k].data);
            if (dotProduct(normal, offset) > 0.0)
                d2 = -d2;
        }
        u[k] = h[0];
        v[k] = h[1];
        dist[k] = d2;
        // The code is read from the inverter after each point, so it belongs to this point's final
        // parameters.
        code[k] = newton.boundaryCode();
    }
    noMessage("PointInversion ends");
}
