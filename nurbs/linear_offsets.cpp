// Linear offsets of curves on surfaces and the curve-parameter estimator.
#include "nurbs/linear_offsets.h"

#include <cmath>
#include <fstream>

#include "containers/vector.h"
#include "nurbs/curve_on_surface.h"
#include "nurbs/line_curve.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/parametric_geometry.h"
#include "nurbs/projection_problems.h"
#include "platform/debug_file.h"

CEstimateCurveParam::CEstimateCurveParam(CParametricGeometry *c) : curve(c), ownsCurve(false) {
    if (!c) return;
    c->facetCurve(params, 0.1, true, 2000, false, false, -1.0);
    if (params.count > 0) return;
    CIsoParametricCurve *iso = new CIsoParametricCurve(c, c->domain(1)->lo, 3);
    iso->facetCurve(params, 0.1, true, 2000, false, false, -1.0);
    // From here on estimate evaluates the iso-line, and ownsCurve lets the destructor delete it;
    // the geometry passed in is never deleted.
    curve = iso;
    ownsCurve = true;
}

CEstimateCurveParam::~CEstimateCurveParam() {
    if (ownsCurve) delete dynamic_cast<CIsoParametricCurve *>(curve);
}

double CEstimateCurveParam::estimate(const Vector &X) {
    // Starts at the largest float, so the first segment's finite distance replaces it.
    double best = 3.4028234663852886e+38;
    double result = 0.0;
    if (params.count < 2) return result;
    Vector A = curve->pointAt(params[0], 0.0);
    for (int k = 1; k < params.count; ++k) {
        const Vector B = curve->pointAt(params[k], 0.0);
        double den = 0.0, num = 0.0;
        for (int c = 0; c < 3; ++c) {
            const double e = B[c] - A[c];
            den += e * e;
            num += (X[c] - A[c]) * e;
        }
        // raw is X's projection parameter on segment AB; a degenerate segment (squared length
        // below 2.2e-16) gets -1, which clamps to A.
        const double raw = std::fabs(den) < 2.2e-16 ? -1.0 : num / den;
        // Example: A = (0,0,0), B = (2,0,0), X = (3,1,0) gives num 6, den 4 and raw 1.5, so t = 1
        // and d2 = 2.
        const double t = raw > 0.0 ? (raw >= 1.0 ? 1.0 : raw) : 0.0;
        double d2 = 0.0;
        for (int c = 0; c < 3; ++c) {
            const double e = (1.0 - t) * A[c] + t * B[c] - X[c];
            d2 += e * e;
        }
        // The strict comparison keeps the earlier segment when distances are equal.
        if (d2 < best) {
            best = d2;
            const double w = std::min(1.0, std::max(0.0, raw));
            // Example: raw 0.25 between params 0.2 and 0.6 gives 0.3; a degenerate segment (raw
            // -1) gives params[k-1].
            result = w * params[k] + (1.0 - w) * params[k - 1];
        }
        // B becomes the next segment's start, so each curve point is evaluated only once.
        A = B;
    }
    return result;
}

Vector offsetDirection(const Vector &A, double b, const Vector &B, double x) {
    // With b nonzero the direction is A + |x/b| B, which is parallel to |b| A + |x| B (b = 2, x =
    // 1 gives A + 0.5 B); with b = 0 and x nonzero the weight of A is 0, so only B counts.
    const double wa = b != 0.0 ? 1.0 : (x != 0.0 ? std::fabs(b / x) : 1.0);
    const double wb = b != 0.0 ? std::fabs(x / b) : 1.0;
    Vector D(3);
    for (int c = 0; c < 3; ++c) D[c] = wa * A[c] + wb * B[c];
    D.normalize();
    return D;
}

void appendOffsetRecord(CMessPunktArray &points, const Vector &P, double distance, const Vector &D, double t,
                        const Vector &axis, int index) {
    Vector offset(P);
    for (int c = 0; c < 3; ++c) offset[c] += distance * D[c];
    MessPunkt record(offset, Vector(t, 0.0));
    record.SurfNormal = axis;
    record.side = index;
    points.append(record);
}

NurbsSurf *extendConsLinear(CParametricGeometry *curve, double x, double a, ZQ::List<double> &samples,
                            CMessPunktArray &points) {
    if (!curve) return nullptr;
    // Only an empty list is faceted; samples passed in by the caller are used as they are.
    if (samples.count == 0) curve->facetCurve(samples, 0.005, true, 2000, false, false, -1.0);
    // d0 is the plain offset length without the side growth; it sets the fold-back threshold
    // below.
    const double d0 = std::sqrt(x * x + a * a);
    CEstimateCurveParam estimator(curve);
    std::ofstream debug;
    Platform::openDebugStream(debug, "c:/tmp/lindebug.out", std::ios_base::out | std::ios_base::app);

    for (int i = 0; i < samples.count; ++i) {
        const double t = samples[i];
        const Vector P = curve->pointAt(t, 0.0);
        const Vector T = normalizedVector(curve->tangentAt(t));
        Vector N = curve->normalAt(t, 0.0);
        Vector S = curve->sideVector(t, true);

        double f = 1.0 - std::fabs(dotProduct(S, T));
        f = f < 0.5 ? 0.5 : (f > 1.0 ? 1.0 : f);
        // Example: a = 1 and |S . T| = 0.2 give f = 0.8 and b = 1.25; with x = 1, dist is about
        // 1.60.
        const double b = a / f;
        const double dist = std::sqrt(x * x + b * b);
        // The axes are turned to the signs of x and b, because offsetDirection only uses their
        // magnitudes.
        if (x < 0.0) N.scaleBy(-1.0);
        if (b < 0.0) S.scaleBy(-1.0);

        const Vector D = offsetDirection(S, b, N, x);

        Vector Q(P);
        for (int c = 0; c < 3; ++c) Q[c] += 1.3 * dist * D[c];
        double tEst = estimator.estimate(Q);
        const double dd = projectPointOnCurve(curve, Q, tEst);

        // Example: x = a = 1 gives d0 of about 1.414, so Q must lie farther than about 1.838 from
        // the curve; a closer Q means the offset folds back.
        if (dist == 0.0 || dd > 0.9995 * 1.3 * d0) {
            // The record keeps P + dist D, not the look-ahead point Q, with the already flipped
            // normal N as its axis.
            appendOffsetRecord(points, P, dist, D, tEst, N, i);
            if (debug.is_open()) {
                NurbsSurf *line = makeLineCurve(Q, curve->pointAt(tEst, 0.0));
                line->write(debug);
                debug << std::endl;
                delete line;
            }
        }
    }
    // The polyline runs through every record in points, including any that were there before this
    // call.
    return polylineThroughArray(points, 0);
}

NurbsSurf *extendConsLinear(CParametricGeometry *curve, double normalDistance, double sideDistance) {
    ZQ::List<double> samples;
    CMessPunktArray points;
    return extendConsLinear(curve, normalDistance, sideDistance, samples, points);
}

void fillOffsetRecordGaps(CMessPunktArray &records, NurbsSurf *first, int n, bool cyclic, CMessPunktArray &out) {
    const int count = records.count;
    if (count == 0 || !first) return;
    const double start = first->startU(), end = first->endU();
    // Pinning the open ends to indices 0 and n - 1 at the domain ends makes the filled run cover
    // every sample.
    if (!cyclic) {
        if (records[0].side != 0) {
            records[0].side = 0;
            records[0].uv[0] = start;
        }
        if (records[count - 1].side < n - 1) {
            records[count - 1].side = n - 1;
            records[count - 1].uv[0] = end;
        }
    }
    int prevIndex = records[0].side;
    double prevParam = start;
    const double period = std::max(2e-8, std::fabs(end - start));
    // A cyclic curve gets one more pass, which comes back to the first record to close the seam.
    const int passes = cyclic ? count + 1 : count;
    for (int pass = 0; pass < passes; ++pass) {
        int idx;
        double par;
        if (pass < count) {
            idx = records[pass].side;
            par = records[pass].uv[0];
        } else {
            idx = records[0].side;
            // Example: n = 10, first side 2 and last side 8 give idx 12 on the extra pass, so
            // sides 9, 10 and 11 are filled.
            if (idx < prevIndex) idx += n;
            par = records[0].uv[0];
        }
        if (cyclic)
            while (par < prevParam) par += period;
        const int gap = idx - prevIndex - 1;
        // Example: sides 3 and 6 at parameters 0.2 and 0.5 give gap 2, w = 1/3 and 2/3, and filled
        // points at 0.3 and 0.4 with sides 4 and 5.
        for (int k = 1; k <= gap; ++k) {
            const double w = double(k) / double(gap + 1);
            const double s = w * par + (1.0 - w) * prevParam;
            MessPunkt filled;
            filled.Point = first->evalPoint(s, 0.0);
            filled.side = prevIndex + k;
            out.append(filled);
        }
        prevIndex = idx;
        prevParam = par;
        // The seam pass appends no record copy; it only fills the gap.
        if (pass < count) {
            out.append(records[pass]);
            out[out.count - 1].side = idx;
        }
    }
}
