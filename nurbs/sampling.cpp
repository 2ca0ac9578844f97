#include "nurbs/sampling.h"

#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/point_inversion.h"

namespace {

void appendParameterSample(CMessPunktArray &points, NurbsSurf *curve, double u, bool withNormal) {
    MessPunkt record(curve->evalPoint(u, 0.0), Vector(u, 0.0));
    if (withNormal)
        record.Normal = curve->unitNormalAt(u, 0.0);
    record.Tangent = curve->unitTangent(u);
    points.append(record);
}

void sampleByParameter(CMessPunktArray &points, int n, NurbsSurf *curve, bool breakpointsOnly) {
    Vector B;
    curve->uKnots->breakpoints(B, 0);
    const int m = B.n;
    const bool withNormal = curve->vKnots != nullptr && curve->vKnots->n > 0;
    if (m < n) {
        if (m < 2)
            return;  // no span to sample
        int perSpan = n / m + 1;
        if (perSpan < 2)
            perSpan = 2;
        if (curve->uKnots->p == 1 && breakpointsOnly)
            perSpan = 1;
        for (int s = 0; s + 1 < m; ++s) {
            for (int i = s == 0 ? 0 : 1; i <= perSpan; ++i) {
                const double t = double(i) / perSpan;
                appendParameterSample(points, curve, t * B[s + 1] + (1.0 - t) * B[s], withNormal);
            }
        }
        return;
    }
    const double start = curve->startU(), end = curve->endU();
    const int divisor = n < 2 ? 1 : n - 1;
    for (int k = 0; k < n; ++k) {
        const double t = double(k) / divisor;
        appendParameterSample(points, curve, t * end + (1.0 - t) * start, withNormal);
    }
}

void sampleByWalking(CMessPunktArray &points, int n, NurbsSurf *curve) {
    const double start = curve->startU(), end = curve->endU();
    CMessPunktArray work;
    work.append(MessPunkt(curve->evalPoint(start, 0.0), Vector(start, 0.0)));
    CMessPunktSubset selection(work);
    selection.selectAll();
    MessPunkt &record = work.items[0];
    points.append(record);
    if (n < 2)
        return;
    const double h = curve->curveLength(nullptr) / n;
    const double meanStep = (end - start) / n;
    for (int k = 1; k < n; ++k) {
        const Vector tangent = normalizedVector(curve->unitTangent(record.uv[0]));
        for (int c = 0; c < 3; ++c)
            record.Point[c] += h * tangent[c];
        if (record.boundaryCode == 2)
            break;
        const double before = record.uv[0];
        PointInversion(curve, &selection, 5);
        if (meanStep / 10.0 > record.uv[0] - before)
            record.uv[0] += meanStep;
        record.Point = curve->evalPoint(record.uv[0], 0.0);
        points.append(record);
    }
}

}  // namespace

void sampleCurve(CMessPunktArray &points, int n, NurbsSurf *curve, bool walk, bool breakpointsOnly) {
    if (curve == nullptr || curve->uKnots == nullptr)
        return;
    if (walk)
        sampleByWalking(points, n, curve);
    else
        sampleByParameter(points, n, curve, breakpointsOnly);
}
