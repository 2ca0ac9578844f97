// The seam matcher as a nonlinear least-squares problem: one positional and, with tangents,
// one tangential residual per sample pair, and their sparse Jacobian rows.
//
// Residual k (the running number of a pair over all seams) is max(0, dist - 0.7 t); residual
// h + k (h = half the residual count) is sqrt(tangentWeight) max(0, c - chord / 2).  Row k
// is kept for a pair within tolerance whose tangent residual is active, so that the step
// holds its distance where it is.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

#include "net/coedge.h"
#include "net/seam_patches.h"
#include "numerics/progress.h"

namespace {

// Adds value to the dense work row at column, listing the column at its first touch in this pair.
inline void addToRow(std::vector<double> &row, std::vector<int> &mark, ZQ::Array<int> &columns, int stamp, int column,
                     double value)
{
    // The stamp marks the columns already listed for this pair, so a value left from an earlier
    // pair is zeroed at its first touch and the dense row is never cleared as a whole.
    if (mark[column] != stamp) {
        mark[column] = stamp;
        row[column] = 0.0;
        columns.append(column);
    }
    // Values are summed because one variable may be visited several times, for example on both
    // sides of a seam, where the opposite signs can cancel.
    row[column] += value;
}

// The listed entries larger than 1e-16 in magnitude become the Jacobian row.
void storeRow(const std::vector<double> &dense, const ZQ::Array<int> &columns, CSparseRow &row, int dim)
{
    row.dim = dim;
    // The row is refilled in place; its value storage only grows, and entries keep the first-touch
    // order of the columns.
    row.columns.count = 0;
    if (row.values.n < columns.count)
        row.values.resize(columns.count);
    for (int m = 0; m < columns.count; ++m) {
        const int column = columns.items[m];
        const double value = dense[column];
        // Near-zero values, such as cancelled contributions, are dropped from the sparse row.
        if (std::fabs(value) > 1e-16) {
            row.values[row.columns.count] = value;
            row.columns.append(column);
        }
    }
}

}  // namespace

bool CSeamPatches::residuals(bool withJacobian, const Vector &xs, Vector &rs, CSparseMatrix &J)
{
    // Zeroing first leaves every inactive, skipped or unevaluable pair with residual 0.
    rs.fill(0.0);
    // The stop is sticky: once requested, every later call answers a zero residual.
    if (stopRequested || (progress && progress->isAborted())) {
        stopRequested = true;
        return true;
    }
    const int dim = 3 * ctrlPts.count;
    double sum = 0.0;
    if (withJacobian) {
        const ZQ::Array<int> empty;
        // Every row is emptied, so rows of pairs that build no Jacobian stay empty.
        for (int k = 0; k < J.nRows; ++k) {
            J.rows[k].columns.assign(empty);
            J.rows[k].dim = dim;
        }
        // The dense work rows are reallocated only when the number of unknowns changes.
        if (static_cast<int>(rowP.size()) != dim) {
            rowP.assign(dim, 0.0);
            rowT.assign(dim, 0.0);
            markP.assign(dim, 0);
            markT.assign(dim, 0);
        }
    }

    positionalOk = tangentialOk = 0;
    if (lock)
        lock->enter();
    // The trial point is written into the variables and the patches under the lock, so the
    // sampling below sees it.
    for (int v = 0; v < ctrlPts.count; ++v) {
        CCtrlPt *variable = ctrlPts.items[v];
        for (int c = 0; c < 3; ++c)
            variable->coords[c] = xs[3 * v + c];
        variable->apply();
    }
    positionalStats.reset();
    tangentialStats.reset();
    // The tangential residuals follow the positional ones, half the residual count further on.
    const int h = nResiduals / 2;
    const double rootWeight = std::sqrt(tangentWeight);

    PairTerms t;
    // k advances before the evaluation check, so a pair that fails still takes its residual
    // number.
    int k = -1;
    for (int s = 0; s < coEdges.count; ++s) {
        CCoEdge *seam = coEdges.items[s];
        const bool ribbonCurve = seam->hasRibbon();
        for (int i = 0; i < seam->samples.size(); ++i) {
            ++k;
            if (!measurePair(seam, i, t))
                continue;
            // The distance gradient is dv / dist; the floor avoids dividing by zero.
            const double inv = 1.0 / std::max(t.dist, 1e-16);
            double e = t.dist - positionTolerance;
            if (e > 0.0 && matchPositions && k < rs.n) {
                rs[k] = e;
                sum += e * e;
            }
            // A pair within the distance band contributes only through its tangent condition.
            if (e <= 1e-14) {
                e = 0.0;
                if (!matchTangents)
                    continue;
            }
            // invc stays at 1e16 when the chord is about zero; non-finite terms are filtered
            // below.
            double a = 0.0, invc = 1e16;
            const bool tangential = matchTangents && !ribbonCurve;
            if (tangential) {
                measureChord(t);
                if (t.chord > 1e-16)
                    invc = 1.0 / t.chord;
                a = t.chord - chordTolerance;
                if (a > 0.0) {
                    sum += tangentWeight * a * a;
                    if (h + k < rs.n)
                        rs[h + k] = rootWeight * a;
                }
                // With both conditions inactive the pair builds no Jacobian row.
                if (a < 1e-14) {
                    a = 0.0;
                    if (e < 1e-14)
                        continue;
                }
            }
            if (!withJacobian)
                continue;

            ++stamp;
            columnsP.count = 0;
            columnsT.count = 0;
            for (int side = 0; side < 2; ++side) {
                const bool left = side == 0;
                // dv is left minus right, so the right side's derivatives enter with the opposite
                // sign.
                const double sign = left ? 1.0 : -1.0;
                visitSide(seam, i, left);
                for (const Visit &vis : visits) {
                    // The derivative of dist with respect to a control-point coordinate is its
                    // basis weight times dv[c] / dist.
                    if (vis.w != 0.0)
                        for (int c = 0; c < 3; ++c)
                            addToRow(rowP, markP, columnsP, stamp, 3 * vis.g + c, sign * vis.w * t.dv[c] * inv);
                    if (tangential && a > 0.0)
                        for (int c = 0; c < 3; ++c) {
                            const double q = chordTerm(t, left, vis, c);
                            if (std::isfinite(q))
                                addToRow(rowT, markT, columnsT, stamp, 3 * vis.g + c, sign * rootWeight * invc * q);
                        }
                }
            }
            if (k < J.nRows)
                storeRow(rowP, columnsP, J.rows[k], dim);
            // When a is not positive columnsT stays empty and the stored tangential row is
            // cleared.
            if (matchTangents && h + k < J.nRows)
                storeRow(rowT, columnsT, J.rows[h + k], dim);
        }
    }
    if (lock)
        lock->leave();

    if (withJacobian) {
        std::cout << "f=" << 0.5 * sum << " rms=" << positionalStats.rms() << " max=" << positionalStats.max
                  << " %g0ok=" << getPositionalPercent()
                  << " %g1ok=" << std::max(0.0, std::min(100.0, 100.0 * tangentialOk / std::max(1, pointPairs)))
                  << std::endl;
        advanceProgress();
        // Dividing by 0.7 and 0.5 recovers the given tolerances; once every sample meets them, all
        // residuals become zero.
        if (positionalStats.max < positionTolerance / 0.7 &&
            (!matchTangents || tangentialStats.max < chordTolerance / 0.5)) {
            rs.fill(0.0);
            std::cout << " NLS: premature finshh" << std::endl;
        }
    }
    return true;
}

bool CSeamPatches::step(Vector &xs, double a, const Vector &dx)
{
    // After the base class applies the step, the iteration counter advances and the window is
    // notified.
    CNLS::step(xs, a, dx);
    ++m_iter;
    if (window)
        Platform::sendMessage(window, message, 0, 0);
    return true;
}

// residuals builds the whole Jacobian itself, so nothing is prepared here.
bool CSeamPatches::prepareJacobian(CSparseMatrix &) { return true; }
