#pragma once
// The core shared by the plane fits of single-precision point sets: the scatter
// matrix of the points about their centroid (a Symmetric 3 x 3 CMatrix, not
// divided by the number of points) and its extreme eigenvectors.  Each front end
// forms its own centroid (in its own precision) and feeds the points here.

#include "numerics/matrix.h"

// Adds (p_k - c_k)(p_r - c_r) to element (r, k), k <= r, in double precision.
void addScatterPoint(CMatrix &scatter, double x, double y, double z, const double centroid[3]);

// v is the start vector on entry (all-equal when shorter than 0.1) and the unit
// eigenvector of the smallest eigenvalue on return (inverse iteration; the
// matrix is factorised in place).  Returns the eigenvalue estimate.
double smallestScatterEigenvector(CMatrix &scatter, double v[3]);

// The same for the largest eigenvalue (power iteration; the matrix is unchanged).
double largestScatterEigenvector(CMatrix &scatter, double v[3]);
