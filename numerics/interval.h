#pragma once
// Small geometric value types: the closed parameter interval, the straight line
// and the plane (origin plus unit direction), and the plane with an index.

#include "containers/pair.h"
#include "containers/vector.h"

// The running range rule: an unset range becomes [x, x] and is set from then on; a set range
// moves its upper end up to x when x lies above it, else its lower end down to x when x lies
// below it.  Every running range of the system (parameter intervals, the ranges of the skin
// topology) widens by this one rule.
inline void widenRange(double &lo, double &hi, bool &set, double x) {
    if (!set) {
        lo = x;
        hi = x;
        set = true;
    } else if (x > hi) {
        hi = x;
    } else if (x < lo) {
        lo = x;
    }
}

class Interval {
public:
    double lo;
    double hi;
    bool valid;

    Interval() : lo(0.0), hi(0.0), valid(true) {}
    // The point interval [t - 4.4e-16, t + 4.4e-16].
    explicit Interval(double t) : lo(t - 4.4e-16), hi(t + 4.4e-16), valid(true) {}
    Interval(double a, double b) : lo(0.0), hi(0.0), valid(true) { set(a, b); }

    // lo = min(a, b), hi = max(a, b), valid.
    void set(double a, double b);
    void setValid() { valid = true; }
    // An interval shorter than 2.2e-15 is the single value lo with tolerance
    // 1.1e-15; a longer one includes both ends.
    bool contains(double t) const;
    // Widens the interval to include t by the running range rule (an invalid interval becomes
    // [t, t] and valid).
    void add(double t) { widenRange(lo, hi, valid, t); }
};

class CLine {
public:
    Vector origin;     // 3 components
    Vector direction;  // 3 components, unit length (zero stays zero)

    // The first three components of each argument; the direction normalised.
    CLine(const Vector &origin, const Vector &direction);

    void makeDim3();
    // Copies as many doubles as `direction` has components, then normalises.
    void setDirection(const double *d);
    Vector pointAt(double t) const;
    // (p - origin) . direction over p's components (at most three).
    double parameterOf(const Vector &p) const;
    // The distance of p from the line: |w - (w . direction) direction| for w = p - origin (the
    // direction taken as of unit length), the square floored at 0.
    double distanceTo(const Vector &p) const;
};

// A segment from start (parameter 0) to end (parameter 1) with the parameter range [t0, t1]
// that counts as on it.
class CLineSegment {
public:
    Vector start;  // 3 components
    Vector end;    // 3 components
    double t0;
    double t1;

    CLineSegment(const Vector &start, const Vector &end, double t0, double t1)
        : start(start), end(end), t0(t0), t1(t1) {}

    // (1 - t) start + t end.
    Vector pointAt(double t) const { return lerp(start, end, t); }
};

class CPlane {
public:
    Vector origin;  // a point of the plane, 3 components
    Vector normal;  // 3 components, unit length (zero stays zero)

    // Three components each, values not set (callers set them before use).
    CPlane();
    CPlane(const Vector &point, const Vector &normal);

    void makeDim3();
    // Copies as many doubles as `normal` has components, then normalises.
    void setNormal(const double *n);
    // (p - origin) . normal over the three coordinates: positive on the normal's side.
    double signedDistance(const Vector &p) const;
    // The orthogonal projection of p onto the plane (count of p).
    Vector project(const Vector &p) const;
    // Where the segment's line crosses the plane: 1 when at a parameter within [t0, t1] (1e-8
    // slack; t receives it, and receives it also when it lies outside and 0 is answered), 2 when
    // the whole segment lies in the plane (within 1e-8), 0 otherwise.
    int intersectSegment(const CLineSegment &segment, double &t) const;
};

class CIndexedPlane : public CPlane {
public:
    int index;

    CIndexedPlane() : CPlane(), index(-1) {}
    CIndexedPlane(const Vector &point, const Vector &normal) : CPlane(point, normal), index(-1) {}
};
