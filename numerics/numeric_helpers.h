#pragma once
// Numeric helper functions over the numeric types (Vector, CMatrix, CIntVector)
// and the float points of the mesh code: scaling and dividing Vectors, the text
// input and cross product of CIntVector, minimum, maximum, interpolation and
// clamping of numbers, the least-squares planes of float point lists, the point
// at a step between two points, and the writer of a list of geometry objects.
// The matrix-vector product multiplyMatrixVector lives with CMatrix.

#include <iosfwd>
#include <ostream>

#include "containers/array.h"
#include "containers/list.h"
#include "containers/vertex.h"
#include "containers/int_vector.h"
#include "numerics/matrix.h"
#include "numerics/scatter_plane.h"
#include "containers/vector.h"

// s v as a new Vector.
Vector scaledVector(double s, const Vector &v);
// v / s as a new Vector; an unchanged copy of v when s is 0 or not a number.
Vector dividedVector(const Vector &v, double s);

// Text input of a CIntVector: a bracketed list "[4,5,6]" (any non-digit
// character separates, "[4 5 6]" reads the same) whose size becomes the number
// of elements read, or, without a bracket, exactly as many integers as the
// vector already has.  An element that cannot be read ("[]", "[1,]") fails the
// stream with a message on the standard output; the vector then keeps the
// elements read before it.
std::istream &operator>>(std::istream &s, CIntVector &v);

// (a1 b2 - a2 b1, a2 b0 - a0 b2, a0 b1 - a1 b0) in a vector of a's size whose
// further components are 0; both have at least three components.
CIntVector crossProduct(const CIntVector &a, const CIntVector &b);

inline int maxValue(const int &a, const int &b) { return a > b ? a : b; }
inline double maxValue(const double &a, const double &b) { return a > b ? a : b; }
inline int minValue(const int &a, const int &b) { return a < b ? a : b; }
inline double minValue(const double &a, const double &b) { return a < b ? a : b; }

// (1 - t) a + t b.
inline double lerp(const double &a, const double &b, double t) { return (1.0 - t) * a + t * b; }

// min(hi, max(a, lo)).
inline double clampValue(const double &a, const double &hi, const double &lo) {
    return minValue(hi, maxValue(a, lo));
}

// Least-squares plane of float points given by pointer (classes derived from
// CVertex<float, 3>): centroid = the mean of the points (count floored at
// 2.2e-16, summed in double, rounded once to float); normal is the start vector
// of the inverse iteration on entry and the unit eigenvector of the smallest
// eigenvalue of the points' scatter matrix on return.
template <class P>
void fitPlaneToFloatPoints2(const ZQ::List<P *> &points, CVertex<float, 3> &centroid, CVector<float, 3> &normal) {
    double sum[3] = {0.0, 0.0, 0.0};
    for (int m = 0; m < points.count; ++m) {
        const CVertex<float, 3> &p = *points.items[m];
        for (int k = 0; k < 3; ++k) sum[k] += p[k];
    }
    double n = double(points.count);
    if (!(n > 2.2e-16)) n = 2.2e-16;
    double c[3];
    for (int k = 0; k < 3; ++k) {
        centroid[k] = float(sum[k] / n);
        c[k] = centroid[k];
    }
    CMatrix scatter(3, Symmetric);
    for (int m = 0; m < points.count; ++m) {
        const CVertex<float, 3> &p = *points.items[m];
        addScatterPoint(scatter, p[0], p[1], p[2], c);
    }
    double v[3] = {normal[0], normal[1], normal[2]};
    smallestScatterEigenvector(scatter, v);
    for (int k = 0; k < 3; ++k) normal[k] = float(v[k]);
}

// Least-squares plane of float points: centroid (summed in double, count floored
// at 2.2e-16), normal = eigenvector of the smallest and direction = eigenvector of
// the largest eigenvalue of the scatter matrix.  The three Vectors hold at least
// three entries; the first three of each are written.
void fitPlaneToFloatPoints(const ZQ::List<CVertex<float, 3>> &points, Vector &centroid, Vector &normal,
                           Vector &direction);

// The i-th of n evenly spaced points from a to b: t = i / (n - 1) (i / 1 when
// n <= 1), then (1 - t) a + t b with t and 1 - t in single precision.
CVector<float, 3> pointAtIndex(const CVertex<float, 3> &a, const CVertex<float, 3> &b, int i, int n);

// Every object of the list in its text form (`write`), each followed by a line
// end; a null entry writes only the line end.
template <class G>
std::ostream &printObjectList(std::ostream &s, const ZQ::Array<G *> &list) {
    for (int m = 0; m < list.count; ++m) {
        if (list.items[m]) list.items[m]->write(s);
        s << "\n";
    }
    return s;
}
