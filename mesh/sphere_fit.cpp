// The sphere fit to a list of mesh points.
#include "mesh/sphere_fit.h"

#include <cmath>
#include <fstream>

#include "numerics/statistics.h"
#include "containers/vector.h"
#include "nurbs/nurbs_surf.h"
#include "platform/debug_file.h"
#include "nurbs/line_curve.h"

// Makes every row dense over the four unknowns (centre x, y, z, then radius) with zero values, the
// layout that residuals fills in.
template <class PointList>
bool CSphereFit<PointList>::prepareJacobian(CSparseMatrix &J)
{
    for (int i = 0; i < J.nRows; ++i) {
        CSparseRow &row = J.rows[i];
        row.columns.count = 0;
        for (int c = 0; c < 4; ++c)
            row.columns.append(c);
        row.values.resize(4, true);
        row.values.fill(0.0);
        row.dim = 4;
    }
    return true;
}

// Stores x into centre and radius. Each residual is a point's distance from that centre minus the
// radius. Its Jacobian row is the negated unit vector from centre to point, then -1 for the
// radius. A point at the centre is divided by 1e-8 instead of 0. A null point list gives no
// residuals.
template <class PointList>
bool CSphereFit<PointList>::residuals(bool withJacobian, const Vector &x, Vector &r, CSparseMatrix &J)
{
    for (int i = 0; i < 3; ++i)
        centre[i] = float(x[i]);
    radius = x[3];
    const int m = points ? points->count : 0;
    if (withJacobian) {
        for (int i = 0; i < m; ++i)
            J.rows[i].values.fill(0.0);
    }
    for (int i = 0; i < m; ++i) {
        const CVertex<float, 3> &p = *points->items[i];
        float sum = 0.0f;
        for (int k = 0; k < 3; ++k) {
            difference[k] = p[k] - centre[k];
            sum += difference[k] * difference[k];
        }
        lastDistance = std::sqrt(double(sum));
        lastResidual = lastDistance - radius;
        r[i] = lastResidual;
        if (withJacobian) {
            const double s = lastDistance > 1e-8 ? lastDistance : 1e-8;
            Vector &row = J.rows[i].values;
            for (int k = 0; k < 3; ++k)
                row[k] = -double(difference[k]) / s;
            row[3] = -1.0;
        }
    }
    return true;
}

template class CSphereFit<ZQ::List<CVertex<float, 3> *>>;

// Fewer than four points give the mean as the centre, a radius of -1 and false. Otherwise the
// solve starts at the mean, with a radius of 4 times the sum of the per-axis rms spreads. It
// succeeds only with a positive radius and a squared gradient norm from 0 up to below 1e-6. The m
// > 1 test always holds past the early return.
bool fitSphere(const ZQ::List<CVertex<float, 3> *> &points, CVertex<float, 3> &centre, double &radius)
{
    const int m = points.count;
    double mean[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < m; ++i) {
        for (int k = 0; k < 3; ++k)
            mean[k] += double((*points.items[i])[k]);
    }
    const double divisor = m > 0 ? double(m) : 2.2e-16;
    for (int k = 0; k < 3; ++k)
        mean[k] /= divisor;
    if (m < 4) {
        for (int k = 0; k < 3; ++k)
            centre[k] = float(mean[k]);
        radius = -1.0;
        return false;
    }

    CSphereFit<ZQ::List<CVertex<float, 3> *>> problem(&points);
    double spread = 0.0;
    for (int k = 0; k < 3; ++k) {
        CStatistics axis;
        for (int i = 0; i < m; ++i)
            axis.add(double((*points.items[i])[k]) - mean[k]);
        spread += axis.rms();
    }
    for (int k = 0; k < 3; ++k)
        problem.x[k] = mean[k];
    problem.x[3] = 4.0 * spread;
    problem.solve(100);

    // The solver evaluates trial points after its last step: the result is its parameter vector.
    for (int k = 0; k < 3; ++k)
        centre[k] = float(problem.x[k]);
    radius = problem.x[3];

    std::ofstream trace;
    if (Platform::openDebugStream(trace, "c:/tmp/lc.out", std::ios_base::out | std::ios_base::app)) {
        // When the debug stream opens, a line from the centre's mirror image about the mean to the
        // mean is appended to it.
        const Vector start(2.0 * mean[0] - centre[0], 2.0 * mean[1] - centre[1], 2.0 * mean[2] - centre[2]);
        NurbsSurf *line = makeLineCurve(start, Vector(mean[0], mean[1], mean[2]));
        line->write(trace);
        trace << std::endl;
        delete line;
    }
    problem.converged = problem.gradientNorm2 >= 0.0 && problem.gradientNorm2 < 1e-6;
    return radius > 0.0 && m > 1 && problem.converged;
}
