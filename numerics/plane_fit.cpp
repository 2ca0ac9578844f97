/*
 * Fits planes to point sets through eigenvectors of a scatter matrix about the centroid, and
 * supplies three plane objectives that the callback minimiser evaluates at x + step dir. Every fit
 * wrapper ends in fitSubset: an array is wrapped in a subset that selects all its points, and a
 * block is first copied into a temporary array. The objectives read their points through
 * planeFitPoints, and stereoPlaneObjective also reads and writes the record behind
 * planeFitDirection, so both must point at live objects whenever an objective runs.
 */
#include "numerics/plane_fit.h"

#include <cmath>

#include "containers/point_set_geometry.h"
#include "numerics/matrix.h"
#include "numerics/scatter_plane.h"

// Null until the minimising code sets them; the objectives dereference them directly.
CMessPunktSubset *planeFitPoints = nullptr;
StereoDirection *planeFitDirection = nullptr;

// ---------------------------------------------------------------------------
// Stereographic direction record

StereoDirection::StereoDirection()
    : a(0.0), b(0.0), q(0.0), firstFlag(1), zeroStepFlag(1), sign(1), switchAllowed(true) {
    initDirectionVector(*this);
}

void initDirectionVector(StereoDirection &rec) {
    // e[0] and e[1] are not set here; planeFrameFromCoefficients writes them from a and b before
    // it uses e.
    rec.e.resize(3);
    rec.e[2] = -1.0;
    rec.c.resize(3);
    rec.c[0] = 0.0;
    rec.c[1] = 0.0;
    rec.c[2] = 1.0;
    rec.firstFlag = 1;
    rec.zeroStepFlag = 1;
    rec.sign = 1;
    rec.switchAllowed = true;
}

void StereoDirection::setDirection(const Vector &d) {
    // At the pole the denominator d[2] - c[2] of the step below would be zero, so the pole moves
    // first. Example: d = (0, 0, 1) with pole (0, 0, 1) moves the pole to (0, 0, -1), then t = 1/2
    // and (a, b) = (0, 0).
    if (std::fabs(d[2] - c[2]) < 1e-12 && switchAllowed) {
        if (sign == 1) {
            c[2] = -1.0;
            e[2] = 1.0;
            sign = -1;
        } else {
            c[2] = 1.0;
            e[2] = -1.0;
            sign = 1;
        }
    }
    // t is where the line from the pole c through d crosses z = 0. Example: c = (0, 0, 1), d = (1,
    // 0, 0) gives t = 1 and (a, b) = (1, 0), and n(1, 0) = (2, 0, 0) / 2 = d.
    const double t = -c[2] / (d[2] - c[2]);
    a = c[0] + (d[0] - c[0]) * t;
    b = c[1] + (d[1] - c[1]) * t;
}

void destroyPlaneFitRecord(StereoDirection &rec) {
    rec.e.resize(0, true);
    rec.c.resize(0, true);
}

// With e = (a, b, -1), n = (2a/q, 2b/q, 1 - 2/q). Each derivative is -4a/q^2 e (or -4b/q^2 e) from
// the 2/q factor, plus 2/q in the one component of e that is a (or b). After a pole switch, e[2] =
// 1 and c = (0, 0, -1) give the mirrored frame.
Vector &planeFrameFromCoefficients(StereoDirection &rec, Vector &n, Vector &dnda, Vector &dndb) {
    const double a = rec.a;
    const double b = rec.b;
    rec.q = a * a + b * b + 1.0;
    const double q = rec.q;
    n.resize(3);
    dnda.resize(3);
    dndb.resize(3);
    rec.e[0] = a;
    rec.e[1] = b;
    for (int k = 0; k < 3; ++k) {
        n[k] = rec.c[k] + (2.0 / q) * rec.e[k];
        dnda[k] = (-4.0 * a / (q * q)) * rec.e[k];
        dndb[k] = (-4.0 * b / (q * q)) * rec.e[k];
    }
    dnda[0] += 2.0 / q;
    dndb[1] += 2.0 / q;
    return n;
}

// ---------------------------------------------------------------------------
// Least-squares planes

namespace {

// The scatter matrix of the selected points about centre.
void scatterOf(const CMessPunktSubset &points, const Vector &centre, CMatrix &scatter) {
    // addScatterPoint takes the centre as a plain array.
    const double c[3] = {centre[0], centre[1], centre[2]};
    for (int i = 0; i < points.size(); ++i) {
        const Vector &p = points[i].Point;
        addScatterPoint(scatter, p[0], p[1], p[2], c);
    }
}

// centre and the extreme eigenvector (smallest or largest) of the points' scatter
// matrix, the iteration started from zero (so from the all-equal vector).
void fitSubset(const CMessPunktSubset &points, Vector &point, Vector &direction, bool smallest) {
    point = centroidOfPoints(points);
    CMatrix scatter(3, Symmetric);
    scatterOf(points, point, scatter);
    double v[3] = {0.0, 0.0, 0.0};
    if (smallest)
        smallestScatterEigenvector(scatter, v);
    else
        largestScatterEigenvector(scatter, v);
    direction.resize(3);
    for (int k = 0; k < 3; ++k)
        direction[k] = v[k];
}

void fitArray(const CMessPunktArray &points, Vector &point, Vector &direction, bool smallest) {
    // The subset only reads its base array.
    CMessPunktSubset all(const_cast<CMessPunktArray &>(points));
    all.selectAll();
    fitSubset(all, point, direction, smallest);
}

void fitBlock(const CPointBlock &block, Vector &point, Vector &direction, bool smallest) {
    // Copies the coordinates of each listed index so the array path can do the fit; uv is sized to
    // the two components the records carry.
    CMessPunktArray points(block.indices.count);
    for (int j = 0; j < block.indices.count; ++j) {
        MessPunkt p;
        p.Point = Vector(block.pointData(j), 3);
        p.uv.resize(2);
        points.append(p);
    }
    fitArray(points, point, direction, smallest);
}

}  // namespace

void fitPlaneToSubset(const CMessPunktSubset &points, Vector &point, Vector &normal) {
    fitSubset(points, point, normal, true);
}

void fitPlaneToArray(const CMessPunktArray &points, Vector &point, Vector &normal) {
    fitArray(points, point, normal, true);
}

void fitPlaneToSubset2(const CMessPunktSubset &points, Vector &point, Vector &axis) {
    fitSubset(points, point, axis, false);
}

void fitPlaneToArray2(const CMessPunktArray &points, Vector &point, Vector &axis) {
    fitArray(points, point, axis, false);
}

void fitPlaneToBlock(const CPointBlock &block, Vector &point, Vector &normal) {
    fitBlock(block, point, normal, true);
}

void fitPlaneToBlock2(const CPointBlock &block, Vector &point, Vector &axis) {
    fitBlock(block, point, axis, false);
}

// ---------------------------------------------------------------------------
// Plane objectives

double planeOffsetObjective(int, Vector &grad, const Vector &x, double step, const Vector &dir) {
    // y is the trial point of the line search; only y is evaluated.
    double y[3];
    for (int k = 0; k < 3; ++k)
        y[k] = x[k] + step * dir[k];
    grad.fill(0.0);
    double f = 0.0;
    const CMessPunktSubset &points = *planeFitPoints;
    for (int i = 0; i < points.size(); ++i) {
        const Vector &P = points[i].Point;
        // The gradient of 1/2 r^2 by y is r P. Example: y = (0, 0, 1), P = (0, 0, 2) gives r = 1
        // and adds (0, 0, 2) to grad.
        const double r = y[0] * P[0] + y[1] * P[1] + y[2] * P[2] - 1.0;
        f += r * r;
        for (int k = 0; k < 3; ++k)
            grad[k] += r * P[k];
    }
    return 0.5 * f;
}

double stereoPlaneObjective(int mode, Vector &grad, const Vector &x, double step, const Vector &dir) {
    StereoDirection &rec = *planeFitDirection;
    // Records whether this call evaluates at x itself.
    rec.zeroStepFlag = std::fabs(step) < 1e-16 ? 1 : 0;
    double y[5];
    for (int k = 0; k < 5; ++k)
        y[k] = x[k] + step * dir[k];
    // Leaves a and b of the last evaluated point in the shared record.
    rec.a = y[0];
    rec.b = y[1];
    rec.q = rec.a * rec.a + rec.b * rec.b + 1.0;
    Vector n, dnda, dndb;
    planeFrameFromCoefficients(rec, n, dnda, dndb);
    const double D[3] = {y[2], y[3], y[4]};
    if (mode == 1)
        grad.fill(0.0);
    double f = 0.0;
    double S = 0.0;
    const CMessPunktSubset &points = *planeFitPoints;
    for (int i = 0; i < points.size(); ++i) {
        const Vector &P = points[i].Point;
        const double w[3] = {P[0] - D[0], P[1] - D[1], P[2] - D[2]};
        const double r = n[0] * w[0] + n[1] * w[1] + n[2] * w[2];
        f += r * r;
        if (mode == 1) {
            // dr/da = dnda . w and dr/db = dndb . w; dr/dD = -n for every point, so the D part of
            // the gradient is -n times the sum S of the residuals.
            grad[0] += (dnda[0] * w[0] + dnda[1] * w[1] + dnda[2] * w[2]) * r;
            grad[1] += (dndb[0] * w[0] + dndb[1] * w[1] + dndb[2] * w[2]) * r;
            S += r;
        }
    }
    // In any other mode grad keeps its earlier contents.
    if (mode == 1)
        for (int k = 0; k < 3; ++k)
            grad[2 + k] = -n[k] * S;
    return 0.5 * f;
}

double penaltyPlaneObjective(int, Vector &grad, const Vector &x, double step, const Vector &dir) {
    double y[4];
    for (int k = 0; k < 4; ++k)
        y[k] = x[k] + step * dir[k];
    grad.fill(0.0);
    double f = 0.0;
    const CMessPunktSubset &points = *planeFitPoints;
    const int N = points.size();
    for (int i = 0; i < N; ++i) {
        const Vector &P = points[i].Point;
        const double r = y[0] * P[0] + y[1] * P[1] + y[2] * P[2] - y[3];
        f += r * r;
        for (int k = 0; k < 3; ++k)
            grad[k] += r * P[k];
        // dr/dd = -1.
        grad[3] -= r;
    }
    // The penalty is 1/2 N excess^2 with derivative 2 N excess y[k]. Example: y = (2, 0, 0) gives
    // excess 3 and adds 12 N to grad[0].
    const double excess = y[0] * y[0] + y[1] * y[1] + y[2] * y[2] - 1.0;
    for (int k = 0; k < 3; ++k)
        grad[k] += 2.0 * N * y[k] * excess;
    f += N * excess * excess;
    return 0.5 * f;
}
