// Numeric helper functions over Vector, CIntVector and float point lists.

#include "numerics/numeric_helpers.h"

#include <cctype>
#include <cmath>
#include <iostream>

Vector scaledVector(double s, const Vector &v) {
    Vector r(v.n);
    for (int i = 0; i < v.n; ++i) r.data[i] = s * v.data[i];
    return r;
}

Vector dividedVector(const Vector &v, double s) {
    Vector r(v);
    // A zero or NaN divisor returns an unchanged copy.
    if (s != 0.0 && !std::isnan(s))
        for (int i = 0; i < r.n; ++i) r.data[i] /= s;
    return r;
}

std::istream &operator>>(std::istream &s, CIntVector &v) {
    char c = 0;
    if (!(s >> std::ws) || !s.get(c)) return s;
    // Without a '[' exactly v.count integers are read into the existing size.
    if (c != '[') {
        s.putback(c);
        for (int k = 0; k < v.count; ++k) s >> v.items[k];
        return s;
    }
    int i = 0;
    for (;;) {
        // The vector grows by 16 at a time and is cut to the items read at the end.
        if (i >= v.count) v.resize(v.count + 16);
        s >> std::ws >> v.items[i];
        if (!s) break;  // an element that cannot be read: "[]" or a trailing separator
        ++i;
        s >> std::ws;
        if (!s.get(c)) break;  // the input ended inside the list
        if (c == ']') break;
        // After a number, ']' ends the list, a digit is put back as the start of the next number,
        // and any other character is taken as a separator, so "[1, 2]" and "[1 2]" both give two
        // items.
        if (std::isdigit(static_cast<unsigned char>(c))) s.putback(c);
    }
    v.resize(i);
    if (!s) std::cout << "format error/empty number reading int vector" << std::endl;
    return s;
}

CIntVector crossProduct(const CIntVector &a, const CIntVector &b) {
    CIntVector r(a.count);
    // The products are formed in 64 bits; each difference is then converted back to int.
    const long long a0 = a.items[0], a1 = a.items[1], a2 = a.items[2];
    const long long b0 = b.items[0], b1 = b.items[1], b2 = b.items[2];
    r.items[0] = int(a1 * b2 - a2 * b1);
    r.items[1] = int(a2 * b0 - a0 * b2);
    r.items[2] = int(a0 * b1 - a1 * b0);
    return r;
}

void fitPlaneToFloatPoints(const ZQ::List<CVertex<float, 3>> &points, Vector &centroid, Vector &normal,
                           Vector &direction) {
    double c[3] = {0.0, 0.0, 0.0};
    for (int m = 0; m < points.count; ++m)
        for (int k = 0; k < 3; ++k) c[k] += points.items[m][k];
    double n = double(points.count);
    // An empty list divides by the floor instead of zero, so the centroid stays at the origin.
    if (n <= 2.2e-16) n = 2.2e-16;
    const double inv = 1.0 / n;
    for (int k = 0; k < 3; ++k) {
        c[k] *= inv;
        centroid.data[k] = c[k];
    }
    // The scatter matrix is built about the centroid, so its eigenvectors give the spread
    // direction and the plane normal.
    CMatrix scatter(3, Symmetric);
    for (int m = 0; m < points.count; ++m) {
        const CVertex<float, 3> &p = points.items[m];
        addScatterPoint(scatter, p[0], p[1], p[2], c);
    }
    double largest[3] = {0.0, 0.0, 0.0}, smallest[3] = {0.0, 0.0, 0.0};
    largestScatterEigenvector(scatter, largest);  // before the inverse iteration factorises the matrix
    smallestScatterEigenvector(scatter, smallest);
    for (int k = 0; k < 3; ++k) {
        direction.data[k] = largest[k];
        normal.data[k] = smallest[k];
    }
}

CVector<float, 3> pointAtIndex(const CVertex<float, 3> &a, const CVertex<float, 3> &b, int i, int n) {
    // For n <= 1 the factor is i itself; for i = 2 and n = 5, t = 0.5 and the point is the
    // midpoint of a and b.
    const double t = n - 1 > 0 ? double(i) / double(n - 1) : double(i) / 1.0;
    const float tf = float(t), sf = float(1.0 - t);
    const CVector<float, 3> va(a), vb(b);
    return sf * va + tf * vb;
}
