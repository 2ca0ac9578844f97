// The least-squares plane that the sphere triangulation fits through the hits of a hash search.
#pragma once

#include "containers/list.h"
#include "containers/vertex.h"
#include "numerics/scatter_plane.h"

// Plane through float points given by pointer (types derived from CVertex<float, 3>):
// centroid = the sum of the points, accumulated in single precision, times 1/m (m the point count
// as a float, raised to 2.2e-16 when not larger), so an empty list gives the origin; normal is the
// start vector of the inverse iteration on entry and, on return, the eigenvector of the smallest
// eigenvalue of the points' scatter matrix about the centroid, rounded to float.
template <class P>
void fitPlaneToFloatPoints3(const ZQ::List<P*>& points, CVertex<float, 3>& centroid, CVertex<float, 3>& normal)
{
    float sum[3] = {0.0f, 0.0f, 0.0f};
    for (int m = 0; m < points.count; ++m) {
        const CVertex<float, 3>& p = *points.items[m];
        for (int k = 0; k < 3; ++k)
            sum[k] = sum[k] + p[k];
    }
    float m = float(points.count);
    if (!(m > 2.2e-16f))
        m = 2.2e-16f;
    const float inverse = 1.0f / m;
    double c[3];
    for (int k = 0; k < 3; ++k) {
        centroid[k] = sum[k] * inverse;
        c[k] = centroid[k];
    }
    CMatrix scatter(3, Symmetric);
    for (int n = 0; n < points.count; ++n) {
        const CVertex<float, 3>& p = *points.items[n];
        addScatterPoint(scatter, p[0], p[1], p[2], c);
    }
    double v[3] = {normal[0], normal[1], normal[2]};
    smallestScatterEigenvector(scatter, v);
    for (int k = 0; k < 3; ++k)
        normal[k] = float(v[k]);
}
