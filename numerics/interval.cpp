/*
 * Implements the interval, line and plane value types. Lines and planes keep only the first three
 * components of their constructor arguments. Their directions and normals pass through a floored
 * normalisation, so a zero vector stays zero. The queries (parameter, distance, segment crossing,
 * projection) rely on that unit length.
 */
#include "numerics/interval.h"

#include <algorithm>
#include <cmath>

void Interval::set(double a, double b) {
    lo = a;
    hi = b;
    if (lo > hi) {
        const double t = lo;
        lo = hi;
        hi = t;
    }
    valid = true;
}

bool ZQ::DefaultLess<c_pair<Interval, Interval>>::less(const c_pair<Interval, Interval> &a,
                                                      const c_pair<Interval, Interval> &b) {
    // Orders pairs by the first interval's lower end alone; the second interval never takes part,
    // so equal lower ends compare as neither less.
    return a.first.lo < b.first.lo;
}

bool Interval::contains(double t) const {
    // A point interval Interval(t) has width 8.8e-16, below 2.2e-15, so it is tested against lo =
    // t - 4.4e-16; t itself passes, being 4.4e-16 from lo.
    if (hi - lo < 2.2e-15)
        return std::fabs(t - lo) < 1.1e-15;
    return lo <= t && t <= hi;
}

namespace {

// Divides every component by the Euclidean length, the length raised to 2.2e-16
// when smaller, so that a zero direction stays zero instead of becoming NaN.
void normalizeFloored(Vector &v) {
    double sum = 0.0;
    for (int i = 0; i < v.n; ++i)
        sum += v.data[i] * v.data[i];
    // A sum of squares is never negative; the negated test also sends a NaN sum to 0 before the
    // square root.
    if (!(sum > 0.0))
        sum = 0.0;
    double length = std::sqrt(sum);
    // Example: (3,4,0) divides by 5 to give (0.6,0.8,0); (0,0,0) divides by 2.2e-16 and stays
    // (0,0,0).
    if (length <= 2.2e-16)
        length = 2.2e-16;
    for (int i = 0; i < v.n; ++i)
        v.data[i] /= length;
}

void copyFirstThree(Vector &target, const Vector &source) {
    // The source must hold at least three components; the target is resized first so it has room
    // for them.
    target.resize(3);
    for (int i = 0; i < 3; ++i)
        target.data[i] = source.data[i];
}

}  // namespace

CLine::CLine(const Vector &o, const Vector &d) {
    copyFirstThree(origin, o);
    copyFirstThree(direction, d);
    normalizeFloored(direction);
}

void CLine::makeDim3() {
    origin.resize(3);
    direction.resize(3);
}

void CLine::setDirection(const double *d) {
    direction.setValues(d);
    normalizeFloored(direction);
}

Vector CLine::pointAt(double t) const {
    Vector p(origin.n);
    for (int i = 0; i < origin.n; ++i)
        p.data[i] = origin.data[i] + t * direction.data[i];
    return p;
}

double CLine::parameterOf(const Vector &p) const {
    double t = 0.0;
    const int count = p.n < direction.n ? p.n : direction.n;
    for (int i = 0; i < count; ++i)
        t += (p.data[i] - origin.data[i]) * direction.data[i];
    return t;
}

double CLine::distanceTo(const Vector &p) const {
    const double s = parameterOf(p);
    double square = 0.0;
    for (int i = 0; i < 3; ++i) {
        // The part of p - origin left after removing its projection on direction; this is the
        // perpendicular offset only because direction has unit length.
        const double r = p.data[i] - origin.data[i] - s * direction.data[i];
        square += r * r;
    }
    return std::sqrt(std::max(square, 0.0));
}

CPlane::CPlane() : origin(3), normal(3) {}

CPlane::CPlane(const Vector &point, const Vector &n) {
    copyFirstThree(origin, point);
    copyFirstThree(normal, n);
    normalizeFloored(normal);
}

void CPlane::makeDim3() {
    origin.resize(3);
    normal.resize(3);
}

void CPlane::setNormal(const double *n) {
    normal.setValues(n);
    normalizeFloored(normal);
}

double CPlane::signedDistance(const Vector &p) const {
    double d = 0.0;
    for (int i = 0; i < 3; ++i)
        d += (p.data[i] - origin.data[i]) * normal.data[i];
    return d;
}

int CPlane::intersectSegment(const CLineSegment &segment, double &t) const {
    double num = 0.0, den = 0.0;
    for (int i = 0; i < 3; ++i) {
        num += (origin.data[i] - segment.start.data[i]) * normal.data[i];
        den += (segment.end.data[i] - segment.start.data[i]) * normal.data[i];
    }
    // den is the segment's rise along the normal, and t counts from start (0) to end (1). Example:
    // normal (0,0,1) at the origin, start z=-1, end z=1, gives num 1, den 2 and t 0.5.
    if (std::fabs(den) >= 1e-8) {
        t = num / den;
        return t - segment.t0 > -1e-8 && t - segment.t1 < 1e-8 ? 1 : 0;
    }
    // A parallel segment lies in the plane exactly when its start does.
    return std::fabs(num) < 1e-8 ? 2 : 0;
}

Vector CPlane::project(const Vector &p) const {
    const double d = signedDistance(p);
    Vector r(p);
    // Components of p beyond the normal's count are copied unchanged from p.
    const int count = p.n < normal.n ? p.n : normal.n;
    for (int i = 0; i < count; ++i)
        r.data[i] = p.data[i] - d * normal.data[i];
    return r;
}
