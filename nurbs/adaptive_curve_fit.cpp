#include "nurbs/adaptive_curve_fit.h"

#include <cmath>

#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/point_inversion.h"
#include "toolbox/curve_loops.h"

namespace {

int spanOf(MessPunkt &point, NurbsSurf *curve) {
    knots *kv = curve->uKnots;
    return kv->findSpan(point.uv[0]) - kv->p;
}

}  // namespace

void spanSquaredErrors(CMessPunktSubset &points, NurbsSurf *curve, Vector &err) {
    err = Vector(curve->uKnots->n - curve->uKnots->p + 1);
    for (int k = 0; k < points.size(); ++k) {
        MessPunkt &pt = points[k];
        err[spanOf(pt, curve)] += pt.dist2;
    }
}

void spanNormalErrors(CMessPunktSubset &points, NurbsSurf *curve, Vector &err, double *dmax) {
    err = Vector(curve->uKnots->n - curve->uKnots->p + 1);
    *dmax = 0.0;
    for (int k = 0; k < points.size(); ++k) {
        MessPunkt &pt = points[k];
        if (pt.Normal.n == 0) continue;
        const int s = spanOf(pt, curve);
        const Vector P = curve->evalPoint(pt.uv[0], pt.uv.n > 1 ? pt.uv[1] : 0.0);
        double d = 0.0;
        for (int c = 0; c < pt.Normal.n; ++c) d += pt.Normal[c] * (P[c] - pt.Point[c]);
        d = std::fabs(d);
        err[s] += d;
        if (d > *dmax) *dmax = d;
    }
}

void refinePolylineToPoints(NurbsSurf *&L, CMessPunktSubset &points, int limit, double *half, double tol) {
    PointInversion(L, &points, 1);
    while (L->uKnots->n < limit - 1 && points.size() > L->uKnots->n - 1) {
        PointInversion(L, &points, 1);
        int atStart = -1, atEnd = -1, inner = -1;
        double bestStart = -1.0, bestEnd = -1.0, bestInner = -1.0, dbig = 0.0;
        *half = 0.0;
        for (int k = 0; k < points.size(); ++k) {
            const MessPunkt &pt = points[k];
            *half += pt.dist2;
            if (pt.dist2 > dbig) dbig = pt.dist2;
            double &best = pt.boundaryCode == 1 ? bestStart : pt.boundaryCode == 2 ? bestEnd : bestInner;
            int &at = pt.boundaryCode == 1 ? atStart : pt.boundaryCode == 2 ? atEnd : inner;
            if (pt.dist2 > best) {
                best = pt.dist2;
                at = k;
            }
        }
        *half /= 2.0;
        if (!(std::sqrt(dbig) > tol)) break;
        const int n = L->uKnots->n;
        if (atStart >= 0 && !L->fixedControlPoints.contains(0)) {
            L->setControlPointWeighted(0, 0, points[atStart].Point, 1.0);
            continue;
        }
        if (atEnd >= 0 && !L->fixedControlPoints.contains(n)) {
            L->setControlPointWeighted(n, 0, points[atEnd].Point, 1.0);
            continue;
        }
        if (inner < 0) break;  // every remaining point lies beyond a fixed end
        double u = points[inner].uv[0];
        const Vector P = points[inner].Point;
        L->insertKnot(u, 1, 0);
        const int i = L->uKnots->findSpan(u) - 1;
        L->setControlPointWeighted(i, 0, P, 1.0);
        points.indices.removeAt(inner);
    }
    PointInversion(L, &points, 1);
    *half = 0.0;
    for (int k = 0; k < points.size(); ++k) *half += points[k].dist2;
    *half /= 2.0;
}

void orientCurveChain(ZQ::Array<NurbsSurf *> &curves) {
    auto chord = [](NurbsSurf *c) {
        Vector a, b;
        curveStartPoint(a, c);
        curveEndPoint(b, c);
        return normalizedVector(vectorDifference(b, a));
    };
    for (int i = 1; i < curves.count; ++i) {
        const double product = dotProduct(chord(curves.items[i - 1]), chord(curves.items[i]));
        if (product < 0.0 || std::isnan(product)) curves.items[i]->reverse(0);
    }
}
