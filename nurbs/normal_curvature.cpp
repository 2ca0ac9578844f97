// Normal curvature of a surface in a parameter direction.
#include "nurbs/normal_curvature.h"

#include <cmath>

#include "containers/vector.h"
#include "nurbs/parametric_geometry.h"

Vector **normalCurvatureWithNormal(CParametricGeometry *surface, double u, double v, double du, double dv,
                                   double &curvature, Vector &normal) {
    Vector **t = surface->derivatives(2, u, v);
    // Geometry that is no surface returns its table before curvature or normal is touched, so both
    // keep the caller's values.
    if (!surface->isSurface()) return t;
    const Vector &su = t[1][0], &sv = t[0][1], &suu = t[2][0], &suv = t[1][1], &svv = t[0][2];
    const Vector c = crossProduct(su, sv);
    double length = norm(c);
    // The negated test also floors a NaN length, so a degenerate cross product is divided by
    // 2.2e-16 instead.
    if (!(length > 2.2e-16)) length = 2.2e-16;
    normal.resize(3);
    for (int k = 0; k < 3; ++k) normal[k] = c[k] / length;
    const double E = dotProduct(su, su), F = dotProduct(su, sv), G = dotProduct(sv, sv);
    const double L = dotProduct(normal, suu), M = dotProduct(normal, suv), N = dotProduct(normal, svv);
    // Example: du = 1, dv = 0 reduces the quotient to L / E, the curvature along Su.
    curvature = (du * du * L + 2.0 * du * dv * M + dv * dv * N) / (du * du * E + 2.0 * du * dv * F + dv * dv * G);
    return t;
}

// The unit normal lands in a local vector and is discarded.
Vector **normalCurvature(CParametricGeometry *surface, double u, double v, double du, double dv, double &curvature) {
    Vector normal(3);
    return normalCurvatureWithNormal(surface, u, v, du, dv, curvature, normal);
}
