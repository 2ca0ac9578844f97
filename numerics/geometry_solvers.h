#pragma once
// Small closed-form geometric helpers: the closest points of two lines, the
// squared distance of a point to a segment, interpolation by index, the 3 x 4
// affine transform, the transposed dense product and index helpers.

#include "numerics/interval.h"
#include "numerics/matrix.h"
#include "containers/vector.h"

// A 3 x 4 affine transform as three rows of four doubles: columns 0..2 the linear
// part, column 3 the translation.  A new transform is the identity.
class CTransform {
public:
    double m[3][4];

    CTransform();

    // Element [i][3] = v[i] for i = 0, 1, 2.
    void setTranslation(const Vector &v);
    // result = M v + t as a 3-component Vector; returns result.
    Vector &transformPoint(Vector &result, const Vector &v) const;
    // Linear part = Rx(a) Ry(b) Rz(c) for the three angles in degrees; the
    // translation column is not changed.
    void rotationFromAngles(const Vector &anglesInDegrees);
};

// Closest points of the lines A and B (unit directions a and b, d = B.origin - A.origin):
// with h = a x b (not normalised), *gapOut = d . h; *sOut is the parameter of the
// closest point on A and *tOut minus that on B; point = A.pointAt(s) + (gap / 2) h,
// the intersection point for intersecting lines.  Parallel lines give 1e20 for the
// three outputs and the midpoint of the two origins as point.
void closestPointsOfLines(const CLine &A, const CLine &B, double *sOut, double *tOut, Vector &point,
                          double *gapOut);

// Squared distance of c to the segment [a, b] in n dimensions, in double;
// *rawOut (when not null) receives the parameter of the projection onto the
// line through a and b before clamping to [0, 1] (-1 for a degenerate segment).
template <class T>
double blendFactor(const T *a, const T *b, const T *c, int n, double *rawOut) {
    double s = 0.0, w = 0.0;
    for (int i = 0; i < n; ++i) {
        const double ab = double(b[i]) - double(a[i]);
        s += ab * ab;
        w += ab * (double(c[i]) - double(a[i]));
    }
    double t = (s >= 2.2e-16 || s <= -2.2e-16) ? w / s : -1.0;
    if (rawOut) *rawOut = t;
    if (!(t > 0.0)) t = 0.0;
    if (t >= 1.0) t = 1.0;
    double r = 0.0;
    for (int i = 0; i < n; ++i) {
        const double d = (1.0 - t) * double(a[i]) + t * double(b[i]) - double(c[i]);
        r += d * d;
    }
    return r;
}

// *p (1 - x) + *q x with x = i / (n - 1), the divisor 1 when n < 2.
double lerpByIndex(const double *p, const double *q, int i, int n);

// result = A^T x for a dense matrix: A's column count of components, starting at
// zero; for every row i and every j below the smaller of result's and row i's
// count, result[j] += x[i] A[i][j].  Returns result.
Vector &multiplyTransposedDense(Vector &result, const Vector &x, const CMatrix &A);

// r[i] = a[i] - b[i] for i below r's count; returns that count.
int subtractArrays(const Vector &a, const Vector &b, Vector &r);

// The first index of the largest absolute component; 0 for an empty Vector.
int indexOfMaxAbs(const Vector &v);

// lo when i < lo, hi - 1 when i >= hi, otherwise i.
int clampIndex(int i, int lo, int hi);

// a modulo n in [0, n - 1]; 0 when n <= 1.
int cyclicIndex(int a, int n);
