/*
 * Computes a parameter u for each point of an ordered sequence by one of several rules and
 * rescales the values to run from 0 to end; one rule projects the points onto a curve built from
 * them. The angle-corrected rule uses subtendedAngle, which adds a near-coincidence test before
 * rawSubtendedAngle. The lookup helpers find the point nearest a parameter, and sampleByParameter
 * uses them to pick array indices spread evenly in u.
 */
#include "nurbs/point_parametrisation.h"

#include <cmath>

#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/point_inversion.h"

namespace {

// Degrees per radian: subtendedAngle answers in degrees, while turnAt and the stretch factor work
// in radians.
const double radToDeg = 57.29577951308232;

double distance3(const double *a, const double *b) {
    const double dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Projection parameters: the curve through the points as control points.
void projectionParameters(CMessPunktSubset &points, double end, int degree) {
    const int n = points.size();
    // The degree is cut to n - 1 so the knot vector fits n control points; the lower clamp to 1
    // matters only for n = 1, which the caller never passes here.
    const int p = degree < n - 1 ? degree : n - 1;
    knots kv(n - 1, p < 1 ? 1 : p, 0.0, end, knots::ClampedEnd, knots::Uniform);
    NurbsSurf curve(&kv, nullptr);
    for (int i = 0; i < n; ++i)
        curve.setControlPointWeighted(i, 0, points[i].Point, 1.0);
    // The grid gives every point a start uv, and the Newton inversion then writes each point's
    // projected parameter into uv[0].
    curve.gridStartParameters(points, 4, 4, 0);
    PointInversion(&curve, &points, 10);
}

// pi minus the angle at position i between its neighbours, in radians, at most pi / 2.
double turnAt(const CMessPunktSubset &points, int i) {
    const double angle = subtendedAngle(points[i - 1].Point.data, points[i + 1].Point.data, points[i].Point.data);
    // A straight continuation subtends 180 degrees and turns 0; a right angle gives pi / 2, and
    // any sharper corner also counts as pi / 2.
    const double turn = M_PI - angle / radToDeg;
    return turn < M_PI / 2 ? turn : M_PI / 2;
}

}  // namespace

void parametrizePoints(CMessPunktSubset &points, double end, int method, int degree) {
    const int n = points.size();
    if (n < 1)
        return;
    // Both components are written below, so shorter uv vectors must grow first.
    for (int i = 0; i < n; ++i)
        if (points[i].uv.n < 2)
            points[i].uv.resize(2);
    points[0].uv.data[0] = 0.0;
    points[0].uv.data[1] = 0.0;
    // The projected u values stay through the loop's default case, so only the final rescale
    // changes them.
    if (method == 4 && n > 1)
        projectionParameters(points, end, degree);

    for (int i = 1; i < n; ++i) {
        double *uv = points[i].uv.data;
        const double u0 = points[i - 1].uv.data[0];
        const double d = distance3(points[i - 1].Point.data, points[i].Point.data);
        switch (method) {
        case 0:
            uv[0] = i;
            break;
        case 1:
            uv[0] = u0 + d;
            break;
        case 2:
            uv[0] = u0 + std::sqrt(d);
            break;
        // Example: dPrev = d, a turn of pi / 2 at i, no turn at i + 1: f = 1 + 3 (pi / 2) / 4 =
        // 2.18. Chords at or below 1e-8, and the missing neighbours at the sequence ends, add
        // nothing.
        case 3: {
            const double dPrev = i >= 2 ? distance3(points[i - 2].Point.data, points[i - 1].Point.data) : 0.0;
            const double dNext = i < n - 1 ? distance3(points[i].Point.data, points[i + 1].Point.data) : 0.0;
            const double alpha = i < n - 1 ? turnAt(points, i) : 0.0;
            const double alphaNext = i < n - 2 ? turnAt(points, i + 1) : 0.0;
            double f = 1.0;
            if (dPrev > 1e-8)
                f += 3.0 * alpha * dPrev / (2.0 * (dPrev + d));
            if (dNext > 1e-8)
                f += 3.0 * alphaNext * dNext / (2.0 * (dNext + d));
            uv[0] = u0 + f * d;
            break;
        }
        default:
            break;  // the parameter stays
        }
        uv[1] = 0.0;
    }

    // Example: last u = 5, end = 1 gives scale 5, so u runs from 0 to 1; if every u is 0 (all
    // points coincide), the floor avoids dividing by zero and the values stay 0.
    const double last = points[n - 1].uv.data[0];
    const double scale = (last > 2.2e-16 ? last : 2.2e-16) / end;
    for (int i = 0; i < n; ++i)
        points[i].uv.data[0] /= scale;
}

// s is b - a, w is c relative to the midpoint of ab, we is w's component along s, and h is c's
// distance from the line. By the inscribed-angle relation, tan(angle) = length h / (|w|^2 -
// length^2 / 4). For a = (0,0,0), b = (2,0,0), c = (1,1,0) the second argument is 0, which gives
// 90 degrees; atan2 returns obtuse angles when c lies close to the segment.
double rawSubtendedAngle(const double *a, const double *b, const double *c) {
    // These are pointer comparisons, not coordinate comparisons.
    if (c == a || c == b)
        return 180.0;
    double s[3], w[3];
    double ss = 0.0;
    for (int k = 0; k < 3; ++k) {
        s[k] = b[k] - a[k];
        w[k] = c[k] - 0.5 * (a[k] + b[k]);
        ss += s[k] * s[k];
    }
    const double length = std::sqrt(ss);
    if (length == 0.0)
        return 180.0;
    double we = 0.0, ww = 0.0;
    for (int k = 0; k < 3; ++k) {
        we += w[k] * s[k] / length;
        ww += w[k] * w[k];
    }
    double hh = 0.0;
    for (int k = 0; k < 3; ++k) {
        const double r = w[k] - s[k] / length * we;
        hh += r * r;
    }
    const double h = std::sqrt(hh);
    // With h = 0, c lies between a and b exactly when it is within half a length of the midpoint.
    if (h > 0.0)
        return std::atan2(length, (ww - ss / 4.0) / h) * radToDeg;
    // On the line: straight between a and b, no angle outside the segment.
    return std::sqrt(ww) <= length / 2.0 ? 180.0 : 0.0;
}

double subtendedAngle(const double *a, const double *b, const double *c) {
    if (c == a || c == b)
        return 180.0;
    double ss = 0.0;
    for (int k = 0; k < 3; ++k)
        ss += (b[k] - a[k]) * (b[k] - a[k]);
    if (ss < 1e-16)
        return 0.0;
    return rawSubtendedAngle(a, b, c);
}

double subtendedAngle(const Vector &a, const Vector &b, const Vector &c) {
    return subtendedAngle(a.data, b.data, c.data);
}

double distanceToLine(const double *a, const double *b, const double *c) {
    double s[3], w[3];
    double ss = 0.0;
    for (int k = 0; k < 3; ++k) {
        s[k] = b[k] - a[k];
        w[k] = c[k] - a[k];
        ss += s[k] * s[k];
    }
    const double length = std::sqrt(ss);
    // When a = b, s is zero and the scale 1 leaves the distance as |c - a|.
    const double scale = length > 0.0 ? 1.0 / length : 1.0;
    double we = 0.0;
    for (int k = 0; k < 3; ++k)
        we += w[k] * s[k] * scale;
    double hh = 0.0;
    for (int k = 0; k < 3; ++k) {
        const double r = w[k] - s[k] * scale * we;
        hh += r * r;
    }
    return std::sqrt(hh);
}

int nearestParameterIndex(const CMessPunktSubset &points, const MessPunkt &probe) {
    int best = 0;
    double bestD2 = 0.0;
    for (int i = 0; i < points.size(); ++i) {
        const Vector &uv = points[i].uv;
        // Only the components both uv vectors have are compared.
        const int k = uv.n < probe.uv.n ? uv.n : probe.uv.n;
        double d2 = 0.0;
        for (int c = 0; c < k; ++c)
            d2 += (uv.data[c] - probe.uv.data[c]) * (uv.data[c] - probe.uv.data[c]);
        if (i == 0 || d2 < bestD2) {
            best = i;
            bestD2 = d2;
        }
    }
    return best;
}

int nearestFirstParameterIndex(const CMessPunktSubset &points, double u) {
    int best = -1;
    double bestD = 0.0;
    for (int i = 0; i < points.size(); ++i) {
        const double d = std::fabs(points[i].uv.data[0] - u);
        if (best < 0 || d < bestD) {
            best = i;
            bestD = d;
        }
    }
    return best;
}

// Example: count = 4, a = 1 gives targets 0, 1, 2, 3, 4. Each position found is mapped to its
// array index, and addUnique drops repeats, so out can hold fewer than count + 1 entries.
void sampleByParameter(const CMessPunktSubset &points, IntArray &out, int count, int a) {
    out.clear(false);
    for (int i = 0; i <= count; ++i) {
        const double x = double(i) / count * (count - a + 1);
        const int position = nearestFirstParameterIndex(points, x);
        if (position >= 0)
            out.addUnique(points.indices.items[position]);
    }
}
