#include "toolbox/highlight_lines.h"

#include <cmath>

#include "containers/array.h"
#include "nurbs/line_curve.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/parametric_geometry.h"
#include "toolbox/implicit_trace.h"

traceHighlightData *currentHighlightData = nullptr;
traceIsophoteData *currentIsophoteData = nullptr;

namespace {

// a x b into out (three components).
inline void cross3(const Vector &a, const Vector &b, Vector &out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

inline double dot3(const Vector &a, const Vector &b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// N = Su x Sv and its derivatives Nu = Suu x Sv + Su x Suv, Nv = Suv x Sv + Su x Svv.
void normalDerivatives(Vector **t, Vector &nu, Vector &nv, Vector &a, Vector &b) {
    cross3(t[2][0], t[0][1], a);
    cross3(t[1][0], t[1][1], b);
    for (int c = 0; c < 3; ++c)
        nu[c] = a[c] + b[c];
    cross3(t[1][1], t[0][1], a);
    cross3(t[1][0], t[0][2], b);
    for (int c = 0; c < 3; ++c)
        nv[c] = a[c] + b[c];
}

// Installs a trace record as the current one and removes it, with the record, on
// every path out of the trace routine.
template <class Record>
class CurrentRecord {
public:
    CurrentRecord(Record *&slot, Record *record) : slot_(slot), record_(record) { slot_ = record_; }
    ~CurrentRecord() {
        slot_ = nullptr;
        delete record_;
    }
    CurrentRecord(const CurrentRecord &) = delete;
    CurrentRecord &operator=(const CurrentRecord &) = delete;

private:
    Record *&slot_;
    Record *record_;
};

NurbsSurf *polylineThroughPoints(NurbsSurf *surface, const CVectorArray &points, bool inParameterPlane,
                                 bool closed) {
    CMessPunktArray polyline;
    polyline.reserve(points.count);
    for (int i = 0; i < points.count; ++i) {
        const double u = points.items[i][0], v = points.items[i][1];
        polyline.append(MessPunkt(inParameterPlane ? Vector(u, v, 0.0) : surface->evalPoint(u, v), Vector()));
    }
    return polylineThroughArray(polyline, closed ? 1 : 0);
}

}  // namespace

traceHighlightData::traceHighlightData(NurbsSurf *surface, const CLine *line)
    : derivatives(nullptr), surface(surface), line(line), normal(3), normalCrossD(3), normalU(3), normalV(3),
      work1(3), work2(3), normalLength(0.0), h(0.0), m(0.0), tolerance(1e-12) {}

traceHighlightData::~traceHighlightData() { freeDerivativeTable(derivatives, 3); }

traceIsophoteData::traceIsophoteData(NurbsSurf *surface, const Vector &lightDirection, double level)
    : derivatives(nullptr), surface(surface), light(normalizedVector(lightDirection)), level(level), normal(3),
      suuSv(3), suSuv(3), suSvv(3), suvSv(3), scratch(3), normalLength(0.0), tolerance(1e-16) {
    light.resize(3);
}

traceIsophoteData::~traceIsophoteData() { freeDerivativeTable(derivatives, 3); }

double highlightLineFunction(int mode, const Vector &uv, Vector &gradient) {
    traceHighlightData &r = *currentHighlightData;
    if (r.derivatives == nullptr)
        r.derivatives = r.surface->evalDerivatives(2, uv[0], uv[1], nullptr);
    else
        r.surface->evalDerivatives(mode == 1 ? 2 : 1, uv[0], uv[1], r.derivatives);
    Vector **t = r.derivatives;
    const Vector &d = r.line->direction, &o = r.line->origin;
    cross3(t[1][0], t[0][1], r.normal);
    r.normalLength = std::sqrt(dot3(r.normal, r.normal));
    cross3(r.normal, d, r.normalCrossD);
    const Vector &w = r.normalCrossD;
    r.h = dot3(w, w);
    if (!(r.h > 1e-16))
        r.h = 1e-16;
    double so[3];
    for (int c = 0; c < 3; ++c)
        so[c] = t[0][0][c] - o[c];
    r.m = (so[0] * w[0] + so[1] * w[1] + so[2] * w[2]) / r.h;
    const double f = r.m * r.normalLength;
    if (mode == 1) {
        normalDerivatives(t, r.normalU, r.normalV, r.work1, r.work2);
        const double length = std::fmax(r.normalLength, 2.2e-16);
        for (int k = 0; k < 2; ++k) {
            const Vector &nk = k == 0 ? r.normalU : r.normalV;
            const Vector &sk = k == 0 ? t[1][0] : t[0][1];
            cross3(nk, d, r.work1);  // Nk x d
            const double s = 2.0 * dot3(r.work1, w) / r.h;
            double soWk = 0.0;
            for (int c = 0; c < 3; ++c)
                soWk += so[c] * (r.work1[c] - s * w[c]) / r.h;
            gradient[k] = r.normalLength * (soWk + dot3(sk, w) / r.h) + r.m * dot3(r.normal, nk) / length;
        }
    }
    return f;
}

double isophoteFunction(int mode, const Vector &uv, Vector &gradient) {
    traceIsophoteData &r = *currentIsophoteData;
    if (r.derivatives == nullptr)
        r.derivatives = r.surface->evalDerivatives(2, uv[0], uv[1], nullptr);
    else
        r.surface->evalDerivatives(mode == 1 ? 2 : 1, uv[0], uv[1], r.derivatives);
    Vector **t = r.derivatives;
    cross3(t[1][0], t[0][1], r.normal);
    const double nn = dot3(r.normal, r.normal);
    r.normalLength = nn > 0.0 ? std::sqrt(nn) : 0.0;
    if (!(r.normalLength > 0.0)) {
        // A collapsed point (pole, degenerate edge) has no normal: the value of a
        // zero normal, and no direction to move in.
        if (mode == 1) {
            gradient[0] = 0.0;
            gradient[1] = 0.0;
        }
        return -r.level;
    }
    const double f = dot3(r.normal, r.light) / r.normalLength - r.level;
    if (mode == 1) {
        cross3(t[2][0], t[0][1], r.suuSv);
        cross3(t[1][0], t[1][1], r.suSuv);
        cross3(t[1][1], t[0][1], r.suvSv);
        cross3(t[1][0], t[0][2], r.suSvv);
        for (int k = 0; k < 2; ++k) {
            for (int c = 0; c < 3; ++c)
                r.scratch[c] = k == 0 ? r.suuSv[c] + r.suSuv[c] : r.suvSv[c] + r.suSvv[c];
            const double s = dot3(r.normal, r.scratch) / nn;
            double g = 0.0;
            for (int c = 0; c < 3; ++c)
                g += (r.scratch[c] - s * r.normal[c]) * r.light[c];
            gradient[k] = g / r.normalLength;
        }
    }
    return f;
}

NurbsSurf *traceHighlightLine(NurbsSurf *surface, const CLine &lightLine, bool inParameterPlane) {
    CurrentRecord<traceHighlightData> record(currentHighlightData, new traceHighlightData(surface, &lightLine));
    CVectorArray points;
    bool closed = false;
    traceIsoLine(highlightLineFunction, surface->startU(), surface->endU(), surface->startV(), surface->endV(),
                 &points, &closed, currentHighlightData->tolerance, nullptr);
    if (points.count <= 3)
        return nullptr;
    return polylineThroughPoints(surface, points, inParameterPlane, closed);
}

NurbsSurf *traceIsophote(NurbsSurf *surface, const Vector &lightDirection, double level, const Vector *start,
                         bool asParameterCurve) {
    CurrentRecord<traceIsophoteData> record(currentIsophoteData,
                                            new traceIsophoteData(surface, lightDirection, level));
    CVectorArray points;
    bool closed = false;
    traceIsoLine(isophoteFunction, surface->startU(), surface->endU(), surface->startV(), surface->endV(), &points,
                 &closed, currentIsophoteData->tolerance, start);
    if (points.count < 4)
        return nullptr;
    if (!asParameterCurve)
        return polylineThroughPoints(surface, points, false, closed);
    CMessPunktArray traced;
    traced.reserve(points.count);
    for (int i = 0; i < points.count; ++i) {
        const double u = points.items[i][0], v = points.items[i][1];
        traced.append(MessPunkt(surface->evalPoint(u, v), Vector(u, v)));
    }
    // The degree-2 curve through the traced parameters, across the seams of a cyclic
    // surface, is made by the seam code's cross-boundary fit (not yet available here).
    return nullptr;
}
