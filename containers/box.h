#pragma once
// CBox<T, 3>: the axis-aligned bounding box.  Its two corners are vertices kept
// over inline storage of the box; all corner reads and writes go through the
// corner vertices.  A box starts empty: every lower coordinate at the largest
// finite float and every upper coordinate at its negative (for float and double
// boxes alike), and grows point by point.

#include "containers/vertex.h"

template <class T, int n = 3>
class CBox {
    static_assert(n == 3, "boxes are three-dimensional");

public:
    CVertex<T, 3> minCorner;
    CVertex<T, 3> maxCorner;
    T minData[3];
    T maxData[3];
    int flag;

    CBox() : minCorner(minData, false), maxCorner(maxData, false), flag(0) { reset(); }

    // Member-wise: the copy's corners own new arrays holding the source's corner values.
    CBox(const CBox &other)
        : minCorner(other.minCorner), maxCorner(other.maxCorner), flag(other.flag) {
        for (int i = 0; i < 3; ++i) {
            minData[i] = other.minData[i];
            maxData[i] = other.maxData[i];
        }
    }

    virtual ~CBox() {}

    // The source's inline arrays and flag are copied first and its corner values
    // written last, so the corners always end up holding the source's corners
    // (a copied source keeps its current corners in its own arrays, not inline).
    CBox &operator=(const CBox &other) {
        if (this == &other) return *this;
        for (int i = 0; i < 3; ++i) {
            minData[i] = other.minData[i];
            maxData[i] = other.maxData[i];
        }
        flag = other.flag;
        minCorner = other.minCorner;
        maxCorner = other.maxCorner;
        return *this;
    }

    void reset() {
        const T big = T(3.4028234663852886e38);
        minCorner.setAll(big);
        maxCorner.setAll(T(-big));
        flag = 0;
    }

    void add(const CVertex<T, 3> &p) {
        for (int i = 0; i < 3; ++i) {
            if (p[i] <= minCorner[i]) minCorner[i] = p[i];
            if (maxCorner[i] < p[i]) maxCorner[i] = p[i];
        }
    }

    // Squared distance of p to the box (0 inside and on the boundary), summed in T.
    T distance2(const T *p) const {
        T sum = T(0);
        for (int i = 0; i < 3; ++i) {
            T d;
            if (p[i] <= minCorner[i])
                d = T(minCorner[i] - p[i]);
            else if (p[i] < maxCorner[i])
                d = T(0);
            else
                d = T(p[i] - maxCorner[i]);
            sum = T(sum + d * d);
        }
        return sum;
    }
    T distance2(const CVertex<T, 3> &p) const { return distance2(p.coords); }

    // True when lower - tol <= p <= upper + tol on every axis (in double).
    bool containsWithin(const T *p, double tol) const {
        for (int i = 0; i < 3; ++i) {
            const double c = double(p[i]);
            if (!(double(minCorner[i]) - tol <= c)) return false;
            if (!(c <= double(maxCorner[i]) + tol)) return false;
        }
        return true;
    }
    bool containsWithin(const CVertex<T, 3> &p, double tol) const { return containsWithin(p.coords, tol); }

    CVertex<T, 3> &max() { return maxCorner; }
    const CVertex<T, 3> &max() const { return maxCorner; }

    double extentY() const { return double(maxCorner[1]) - double(minCorner[1]); }
    double extentZ() const { return double(maxCorner[2]) - double(minCorner[2]); }

    // (lower + upper) * 0.5 per axis into the existing storage of `out`; an empty box gives 0.
    void center(CVertex<T, 3> &out) const {
        for (int i = 0; i < 3; ++i) out[i] = T((double(maxCorner[i]) + double(minCorner[i])) * 0.5);
    }
};
