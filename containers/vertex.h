#pragma once
// CVertex<T, n> and CVector<T, n>: points and direction vectors whose n
// coordinates sit behind a pointer.  The pointer leads either to a heap array the
// vertex allocated and owns (`ownsCoords` true) or to storage that belongs to
// somebody else (a caller's array, a larger record, an inline array of a
// subclass), so that a vertex can also be a typed view onto packed coordinates.
//
// Copies and every value an operator returns own their coordinates; assignment
// writes into the storage the target already has.  Arithmetic is done in double
// (or wider) and rounded once to T; division by a scalar multiplies by the
// reciprocal.

#include <cmath>
#include <type_traits>

#include "containers/pair.h"
#include "containers/vector.h"

template <class T, int n>
class CVector;

template <class T, int n>
class CVertex {
public:
    T *coords;
    bool ownsCoords;

    CVertex() : coords(new T[n]), ownsCoords(true) {
        for (int i = 0; i < n; ++i) coords[i] = T(0);
    }

    template <int m = n, typename std::enable_if<m == 2, int>::type = 0>
    CVertex(const T &x, const T &y) : coords(new T[n]), ownsCoords(true) {
        coords[0] = x;
        coords[1] = y;
    }

    template <int m = n, typename std::enable_if<m == 3, int>::type = 0>
    CVertex(const T &x, const T &y, const T &z) : coords(new T[n]), ownsCoords(true) {
        coords[0] = x;
        coords[1] = y;
        coords[2] = z;
    }

    // copy true: an owned copy of the n values; copy false: a view of `data`,
    // which must outlive the vertex (a null `data` gives a vertex without storage,
    // for the subclasses that attach their coordinates later).
    CVertex(T *data, bool copy) : coords(nullptr), ownsCoords(false) {
        if (copy) {
            coords = new T[n];
            ownsCoords = true;
            for (int i = 0; i < n; ++i) coords[i] = data[i];
        } else {
            coords = data;
        }
    }

    // An owned copy of n values given as floats or doubles (each rounded to T).
    template <class U, typename std::enable_if<std::is_floating_point<U>::value, int>::type = 0>
    explicit CVertex(const U *values) : coords(new T[n]), ownsCoords(true) {
        for (int i = 0; i < n; ++i) coords[i] = T(values[i]);
    }

    // An owned copy of the first n components of a numeric vector (it must have at least n).
    explicit CVertex(const Vector &v) : coords(new T[n]), ownsCoords(true) {
        for (int i = 0; i < n; ++i) coords[i] = T(v.data[i]);
    }

    CVertex(const CVertex &other) : coords(new T[n]), ownsCoords(true) {
        for (int i = 0; i < n; ++i) coords[i] = other.coords[i];
    }

    virtual ~CVertex() {
        if (coords && ownsCoords) delete[] coords;
        coords = nullptr;
    }

    // Writes the values into the storage this vertex already designates.
    CVertex &operator=(const CVertex &other) {
        if (coords != other.coords)
            for (int i = 0; i < n; ++i) coords[i] = other.coords[i];
        return *this;
    }

    T &operator[](int i) { return coords[i]; }
    const T &operator[](int i) const { return coords[i]; }

    T x() const { return (*this)[0]; }
    T y() const { return (*this)[1]; }
    T z() const { return (*this)[2]; }
    T &z() { return (*this)[2]; }

    void setAll(T value) {
        for (int i = 0; i < n; ++i) coords[i] = value;
    }

    void set(const T *values) {
        for (int i = 0; i < n; ++i) coords[i] = values[i];
    }

    // Sum of squares, accumulated in T from zero in index order.
    T norm2() const {
        T s = T(0);
        for (int i = 0; i < n; ++i) s = T(s + coords[i] * coords[i]);
        return s;
    }

    // Scales to unit length in place; a length not above 2.2e-16 is replaced by
    // 2.2e-16, so a zero vector stays zero.
    CVertex &normalize() {
        T s = T(0);
        for (int i = 0; i < n; ++i) s = T(s + coords[i] * coords[i]);
        T len = T(std::sqrt(double(s)));
        const T floor = T(2.2e-16f);
        T d = len > floor ? len : floor;
        const double r = 1.0 / double(d);
        for (int i = 0; i < n; ++i) coords[i] = T(r * double(coords[i]));
        return *this;
    }

    CVertex &operator*=(const T &s) {
        for (int i = 0; i < n; ++i) coords[i] = T(double(coords[i]) * double(s));
        return *this;
    }

    // Multiplies by the reciprocal; no test for zero.
    CVertex &operator/=(const T &s) {
        const double r = 1.0 / double(s);
        for (int i = 0; i < n; ++i) coords[i] = T(r * double(coords[i]));
        return *this;
    }

    CVertex &operator+=(const CVector<T, n> &v) {
        for (int i = 0; i < n; ++i) coords[i] = T(double(coords[i]) + double(v.coords[i]));
        return *this;
    }

    CVertex &operator-=(const CVertex &v) {
        for (int i = 0; i < n; ++i) coords[i] = T(double(coords[i]) - double(v.coords[i]));
        return *this;
    }

    // this += s v, each coordinate formed in double and stored as T.
    CVertex &addScaled(double s, const CVertex &v) {
        for (int i = 0; i < n; ++i) coords[i] = T(double(coords[i]) + s * double(v.coords[i]));
        return *this;
    }

    // Point minus a direction: a new point.
    CVertex operator-(const CVector<T, n> &v) const;
    // Point plus a direction: a new point.
    CVertex operator+(const CVector<T, n> &v) const;
};

template <class T, int n>
class CVector : public CVertex<T, n> {
public:
    typedef CVertex<T, n> Base;

    CVector() : Base() {}

    template <int m = n, typename std::enable_if<m == 2, int>::type = 0>
    CVector(const T &x, const T &y) : Base(x, y) {}

    template <int m = n, typename std::enable_if<m == 3, int>::type = 0>
    CVector(const T &x, const T &y, const T &z) : Base(x, y, z) {}

    CVector(T *data, bool copy) : Base(data, copy) {}

    template <class U, typename std::enable_if<std::is_floating_point<U>::value, int>::type = 0>
    explicit CVector(const U *values) : Base(values) {}

    CVector(const CVector &other) : Base(other) {}
    CVector(const Base &other) : Base(other) {}

    ~CVector() override {}

    CVector &operator=(const CVector &other) {
        Base::operator=(other);
        return *this;
    }
    CVector &operator=(const Base &other) {
        Base::operator=(other);
        return *this;
    }

    // Copies the coordinates of another vector into this vector's storage.
    void assign(const CVector &other) { Base::operator=(other); }

    // The largest absolute coordinate (0 for the zero vector).
    T maxAbs() const {
        T m = T(0);
        for (int i = 0; i < n; ++i) {
            T a = std::fabs(this->coords[i]);
            if (a > m) m = a;
        }
        return m;
    }
};

template <class T, int n>
CVertex<T, n> CVertex<T, n>::operator-(const CVector<T, n> &v) const {
    CVertex<T, n> r;
    for (int i = 0; i < n; ++i) r.coords[i] = T(double(coords[i]) - double(v.coords[i]));
    return r;
}

template <class T, int n>
CVertex<T, n> CVertex<T, n>::operator+(const CVector<T, n> &v) const {
    CVertex<T, n> r;
    for (int i = 0; i < n; ++i) r.coords[i] = T(double(coords[i]) + double(v.coords[i]));
    return r;
}

// Difference of two points: a direction.
template <class T, int n>
CVector<T, n> operator-(const CVertex<T, n> &a, const CVertex<T, n> &b) {
    CVector<T, n> r;
    for (int i = 0; i < n; ++i) r.coords[i] = T(double(a.coords[i]) - double(b.coords[i]));
    return r;
}

template <class T, int n>
CVector<T, n> operator+(const CVector<T, n> &a, const CVector<T, n> &b) {
    CVector<T, n> r;
    for (int i = 0; i < n; ++i) r.coords[i] = T(double(a.coords[i]) + double(b.coords[i]));
    return r;
}

template <class T, int n>
CVector<T, n> operator-(const CVector<T, n> &v) {
    CVector<T, n> r;
    for (int i = 0; i < n; ++i) r.coords[i] = T(-v.coords[i]);
    return r;
}

template <class T, int n>
CVector<T, n> operator*(const T &s, const CVector<T, n> &v) {
    CVector<T, n> r;
    for (int i = 0; i < n; ++i) r.coords[i] = T(double(s) * double(v.coords[i]));
    return r;
}

template <class T, int n>
CVector<T, n> operator*(const CVector<T, n> &v, const T &s) {
    CVector<T, n> r;
    for (int i = 0; i < n; ++i) r.coords[i] = T(double(v.coords[i]) * double(s));
    return r;
}

// Each coordinate multiplied by the reciprocal of s.
template <class T, int n>
CVertex<T, n> operator/(const CVertex<T, n> &p, const T &s) {
    CVertex<T, n> r;
    const double inv = 1.0 / double(s);
    for (int i = 0; i < n; ++i) r.coords[i] = T(inv * double(p.coords[i]));
    return r;
}

// Scalar product, accumulated in double.
template <class T, int n>
double dot(const CVertex<T, n> &v, const CVertex<T, n> &p) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) s += double(v.coords[i]) * double(p.coords[i]);
    return s;
}

// Squared distance, accumulated in T.
template <class T, int n>
T distance2(const CVertex<T, n> &a, const CVertex<T, n> &b) {
    T s = T(0);
    for (int i = 0; i < n; ++i) {
        T d = T(a.coords[i] - b.coords[i]);
        s = T(s + d * d);
    }
    return s;
}

// a x b as a new point (not a vector).
template <class T>
CVertex<T, 3> cross(const CVertex<T, 3> &a, const CVertex<T, 3> &b) {
    CVertex<T, 3> r;
    const T *p = a.coords, *q = b.coords;
    r.coords[0] = T(double(p[1]) * q[2] - double(p[2]) * q[1]);
    r.coords[1] = T(double(p[2]) * q[0] - double(p[0]) * q[2]);
    r.coords[2] = T(double(p[0]) * q[1] - double(p[1]) * q[0]);
    return r;
}

// a x b written into the existing storage of `out`.
template <class T>
void crossInto(const CVertex<T, 3> &a, const CVertex<T, 3> &b, CVertex<T, 3> &out) {
    const T *p = a.coords, *q = b.coords;
    const double x = double(p[1]) * q[2] - double(p[2]) * q[1];
    const double y = double(p[2]) * q[0] - double(p[0]) * q[2];
    const double z = double(p[0]) * q[1] - double(p[1]) * q[0];
    out.coords[0] = T(x);
    out.coords[1] = T(y);
    out.coords[2] = T(z);
}

// (b - a) x (c - a), not normalised, written into the existing storage of `out`.
template <class T>
void crossOfEdges(const CVertex<T, 3> &a, const CVertex<T, 3> &b, const CVertex<T, 3> &c,
                  CVertex<T, 3> &out) {
    CVector<T, 3> u = b - a;
    CVector<T, 3> v = c - a;
    crossInto(u, v, out);
}

// (1 - t) a + t b as a new point.
template <class T, int n>
CVertex<T, n> lerp(double t, const CVertex<T, n> &a, const CVertex<T, n> &b) {
    CVertex<T, n> r;
    for (int i = 0; i < n; ++i) r.coords[i] = T((1.0 - t) * a.coords[i] + t * b.coords[i]);
    return r;
}

// wa a + wb b + wc c as a new point.
template <class T, int n>
CVertex<T, n> linearCombination(double wa, const CVertex<T, n> &a, double wb, const CVertex<T, n> &b,
                                double wc, const CVertex<T, n> &c) {
    CVertex<T, n> r;
    for (int i = 0; i < n; ++i)
        r.coords[i] = T(wa * a.coords[i] + wb * b.coords[i] + wc * c.coords[i]);
    return r;
}

// Some vector w with v . w = d: 1 at the smallest coordinate of v, the value that
// makes the product d at the largest one, 0 elsewhere.  v = 0 gives NaN.
template <class T>
CVector<T, 3> anyPerpendicular(const CVector<T, 3> &v, T d = T(0)) {
    CVector<T, 3> w;
    int imax = 0, imin = 0;
    for (int i = 1; i < 3; ++i) {
        if (std::fabs(v.coords[i]) > std::fabs(v.coords[imax])) imax = i;
        if (std::fabs(v.coords[i]) < std::fabs(v.coords[imin])) imin = i;
    }
    if (imin == imax) {
        imin = 0;
        imax = 1;
    }
    w.coords[imin] = T(1);
    double r = double(d);
    for (int i = 0; i < 3; ++i)
        if (i != imax) r -= double(v.coords[i]) * double(w.coords[i]);
    w.coords[imax] = T(r / double(v.coords[imax]));
    return w;
}

// The order of float points and of the classes derived from them: x, then y,
// then z, compared exactly.  The template form gives the callback of a derived
// element type (ZQ::LessFn<Derived>).
inline bool vertexLess(const CVertex<float, 3> &a, const CVertex<float, 3> &b) {
    for (int i = 0; i < 3; ++i) {
        if (a[i] < b[i]) return true;
        if (a[i] > b[i]) return false;
    }
    return false;
}

template <class V, typename std::enable_if<std::is_base_of<CVertex<float, 3>, V>::value, int>::type = 0>
bool vertexLess(const V &a, const V &b) {
    return vertexLess(static_cast<const CVertex<float, 3> &>(a), static_cast<const CVertex<float, 3> &>(b));
}

namespace ZQ {
// Float points order by vertexLess wherever a container takes the element's own order.
template <>
struct DefaultLess<CVertex<float, 3>> {
    static bool less(const CVertex<float, 3> &a, const CVertex<float, 3> &b) { return vertexLess(a, b); }
};
}  // namespace ZQ

// A float point whose coordinates live in storage it does not own (as a rule the
// vertex array of a mesh).  Built without storage (or over the given pointer); a
// copy views the same coordinates; destruction frees nothing.
class CSimpleVertex3f : public CVertex<float, 3> {
public:
    explicit CSimpleVertex3f(float *data = nullptr) : CVertex<float, 3>(data, false) {}
    CSimpleVertex3f(const CSimpleVertex3f &other) : CVertex<float, 3>(other.coords, false) {}
    CSimpleVertex3f &operator=(const CSimpleVertex3f &other) {
        CVertex<float, 3>::operator=(other);
        return *this;
    }
    ~CSimpleVertex3f() override {
        if (!ownsCoords) coords = nullptr;
    }
};

// The float direction counterpart.  Built as a view (null or the given pointer);
// built from a point it holds an owned copy, which its destruction frees.
class CSimpleVector3f : public CVector<float, 3> {
public:
    explicit CSimpleVector3f(float *data = nullptr) : CVector<float, 3>(data, false) {}
    CSimpleVector3f(const CVertex<float, 3> &other) : CVector<float, 3>(other) {}
    CSimpleVector3f(const CSimpleVector3f &other) : CVector<float, 3>(other) {}
    CSimpleVector3f &operator=(const CVertex<float, 3> &other) {
        CVertex<float, 3>::operator=(other);
        return *this;
    }
    CSimpleVector3f &operator=(const CSimpleVector3f &other) {
        CVertex<float, 3>::operator=(other);
        return *this;
    }
    ~CSimpleVector3f() override {
        if (!ownsCoords) coords = nullptr;
    }
};

// A float point whose three coordinates live inside the object itself.
class CLocalVertex3f : public CVertex<float, 3> {
public:
    float local[3];

    CLocalVertex3f() : CVertex<float, 3>(nullptr, false), local{0.0f, 0.0f, 0.0f} { coords = local; }
    CLocalVertex3f(const CLocalVertex3f &other)
        : CVertex<float, 3>(nullptr, false), local{other[0], other[1], other[2]} {
        coords = local;
    }
    CLocalVertex3f &operator=(const CVertex<float, 3> &other) {
        CVertex<float, 3>::operator=(other);
        return *this;
    }
    CLocalVertex3f &operator=(const CLocalVertex3f &other) {
        CVertex<float, 3>::operator=(other);
        return *this;
    }
    ~CLocalVertex3f() override { coords = nullptr; }
};

// A float direction whose three coordinates live inside the object itself.
class CLocalVector3f : public CVector<float, 3> {
public:
    float local[3];

    CLocalVector3f() : CVector<float, 3>(nullptr, false), local{0.0f, 0.0f, 0.0f} { coords = local; }
    CLocalVector3f(const CLocalVector3f &other)
        : CVector<float, 3>(nullptr, false), local{other[0], other[1], other[2]} {
        coords = local;
    }
    CLocalVector3f &operator=(const CVertex<float, 3> &other) {
        CVertex<float, 3>::operator=(other);
        return *this;
    }
    CLocalVector3f &operator=(const CLocalVector3f &other) {
        CVertex<float, 3>::operator=(other);
        return *this;
    }
    ~CLocalVector3f() override { coords = nullptr; }
};
