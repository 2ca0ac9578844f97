/*
 * Builds a scatter matrix one point at a time, then runs CMatrix's eigenvector routines with v as
 * both start vector and result, copying between plain arrays and Vector.
 */
#include "numerics/scatter_plane.h"

void addScatterPoint(CMatrix &scatter, double x, double y, double z, const double centroid[3]) {
    const double d[3] = {x - centroid[0], y - centroid[1], z - centroid[2]};
    for (int r = 0; r < 3; ++r) {
        double *row = scatter.row(r).data;
        // Only elements with k <= r are summed; the upper triangle is never written.
        for (int k = 0; k <= r; ++k) row[k] += d[k] * d[r];
    }
}

double smallestScatterEigenvector(CMatrix &scatter, double v[3]) {
    Vector start(v, 3);
    const double lambda = scatter.smallestEigenvector(start);
    for (int i = 0; i < 3; ++i) v[i] = start[i];
    return lambda;
}

double largestScatterEigenvector(CMatrix &scatter, double v[3]) {
    Vector start(v, 3);
    const double lambda = scatter.largestEigenvector(start);
    for (int i = 0; i < 3; ++i) v[i] = start[i];
    return lambda;
}
