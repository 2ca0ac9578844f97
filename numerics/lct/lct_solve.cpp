#include "numerics/lct/lct_solve.h"

#include <cmath>
#include <iostream>
#include <vector>

#include "numerics/geometry_solvers.h"
#include "numerics/lct/qp_solver.h"
#include "numerics/matrix.h"
#include "platform/build_stamp.h"
#include "platform/xfig_plot.h"

namespace {

// The visited vertex as a small circle (XFig ellipse) at its first two components.
void drawVertex(CXfigPlot *plot, const Vector &p) {
    if (plot == nullptr || plot->stream == nullptr || p.n < 2)
        return;
    const int X = plot->toFigureX(p[0]);
    const int Y = plot->toFigureY(p[1]);
    *plot->stream << "1 3 0 1 -1 7 0 0 -1 0.0000 1 0.000 " << "  " << X << ' ' << Y << ' ' << 40 << ' ' << 40
                  << ' ' << X << ' ' << Y << ' ' << X + 40 << ' ' << Y << '\n';
}

void writeReplacingColumnWarning(int h) {
    std::cout << "*** Warning ***" << "replacing column" << " value=" << h << '\n'
              << " in File:" << __FILE__ << '\n'
              << " Line:" << __LINE__ << '\n'
              << " Date:" << buildDate() << ", Time " << buildTime() << std::endl;
}

void writeIterationLimit() {
    std::cout << "lctSolve: iteration limit reached, stopping" << std::endl;
}

// Dense r x r matrix whose column j holds the coefficients of basis row j.
void buildBasisMatrix(CMatrix &B, const CLinearConstraintList &rows, const IntArray &basis, Vector &rhs) {
    const int r = basis.count;
    B.resizeDense(r, r);
    for (int j = 0; j < r; ++j) {
        const CLinearConstraint &row = rows[basis.items[j]];
        for (int i = 0; i < r; ++i)
            B.at(i, j) = (*row.coefficients)[i];
        rhs[j] = row.rhs;
    }
}

// Unit vector e_j of r components.
Vector unitVector(int r, int j) {
    Vector e(r);
    e[j] = 1.0;
    return e;
}

// Position of the smallest component (the first when equal).
int positionOfSmallest(const Vector &v) {
    int j = 0;
    for (int i = 1; i < v.n; ++i) {
        if (v[i] < v[j])
            j = i;
    }
    return j;
}

// Sorts the rows outside the basis (of kind `kind`) at point y into violated
// (residual below -1e-8) and satisfied ones; s = -(sum of the violated rows'
// coefficients).
void classifyRows(CLinearConstraintList &rows, int kind, const IntArray &basis, const Vector &y,
                  IntArray &violated, IntArray &satisfied, Vector &s) {
    violated.count = 0;
    satisfied.count = 0;
    s.fill(0.0);
    for (int k = 0; k < rows.count; ++k) {
        CLinearConstraint &row = rows[k];
        if (row.kind != kind || basis.contains(k))
            continue;
        if (row.residual(y) >= -1e-8) {
            satisfied.append(k);
        } else {
            violated.append(k);
            s.subtractInPlace(*row.coefficients);
        }
    }
}

// Relative size below which an equality row counts as a combination of the rows
// before it, and the relative residual up to which such a row agrees with them.
const double dependentRowTolerance = 1e-10;
const double agreementTolerance = 1e-8;

// Splits the equality rows (indices in `equalities`) into a set that is linearly
// independent and the rows that depend on it, by a QR of the rows as columns that
// drops every column whose remaining norm is below dependentRowTolerance times the
// largest row norm.  Rows beyond the n that a full rank holds depend on the others.
// Returns that tolerance.
double splitEqualityRows(CLinearConstraintList &rows, const IntArray &equalities, int n, IntArray &kept,
                       IntArray &dependent) {
    const int m0 = equalities.count;
    CMatrix E(n, m0);
    double largest = 0.0;
    for (int j = 0; j < m0; ++j) {
        const Vector &a = *rows[equalities.items[j]].coefficients;
        double norm = 0.0;
        for (int i = 0; i < n; ++i) {
            E.at(i, j) = a[i];
            norm += a[i] * a[i];
        }
        largest = std::fmax(largest, std::sqrt(norm));
    }
    std::vector<char> dropped(m0, largest > 0.0 ? 0 : 1);
    if (largest > 0.0 && n > 0) {
        E.factorize(SingularDrop, dependentRowTolerance * largest);
        for (int c : E.droppedColumns)
            dropped[c] = 1;
    }
    for (int j = 0; j < m0; ++j) {
        if (dropped[j])
            dependent.append(equalities.items[j]);
        else if (kept.count < n)
            kept.append(equalities.items[j]);
        else
            dependent.append(equalities.items[j]);
    }
    return dependentRowTolerance * largest;
}

// Whether an equality row holds at x within agreementTolerance relative to the
// size of its terms.
bool agreesAt(const CLinearConstraint &row, const Vector &x) {
    const Vector &a = *row.coefficients;
    double value = 0.0, size = std::fabs(row.rhs);
    for (int i = 0; i < a.n; ++i) {
        value += a[i] * x[i];
        size += std::fabs(a[i] * x[i]);
    }
    return std::fabs(value - row.rhs) <= agreementTolerance * std::fmax(1.0, size);
}

// The path with equality rows: the vertex search runs in the null space Z of the
// equalities around the particular solution x0.
int reducedPhase(CQPSolver &solver, Vector &x, IntArray &violated, CXfigPlot *plot) {
    CLinearConstraintList &rows = solver.constraints;
    const int n = x.n;
    violated.count = 0;

    IntArray equalities;
    for (int i = rows.firstEquality(); i >= 0; i = rows.nextEquality())
        equalities.append(i);
    const int m0 = equalities.count;

    // The equality rows that depend on others (within a tolerance relative to the
    // rows' size) add nothing when they agree with them: they are left out of the
    // elimination and only checked at the particular solution.
    IntArray kept, dependent;
    const double pivotTolerance = splitEqualityRows(rows, equalities, n, kept, dependent);
    for (int j = 0; j < kept.count; ++j)
        solver.addActive(kept.items[j]);

    const int m = kept.count;
    CMatrix E(n, m);
    Vector bEq(m);
    for (int j = 0; j < m; ++j) {
        const CLinearConstraint &row = rows[kept.items[j]];
        for (int i = 0; i < n; ++i)
            E.at(i, j) = (*row.coefficients)[i];
        bEq[j] = row.rhs;
    }
    Vector x0(n);
    if (m > 0) {
        if (E.factorize(0, pivotTolerance) != 0) {
            std::cout << "lctSolve: dependent equality rows" << std::endl;
            return 0;
        }
        E.solveTransposed(x0, bEq);
    } else {
        E.method = CMatrix::MethodQR;  // no rows: x0 = 0 and the null space is everything
    }
    for (int j = 0; j < dependent.count; ++j) {
        if (!agreesAt(rows[dependent.items[j]], x0)) {
            std::cout << (m0 > n ? "lctSolve: more equality rows than unknowns" : "lctSolve: dependent equality rows")
                      << std::endl;
            return 0;
        }
    }
    CMatrix *Z = E.nullSpace(nullptr);
    const int r = Z->cols;
    Vector y(r);

    bool stopped = false;
    bool anyViolated = false;
    for (int i = rows.firstInequality(); i >= 0; i = rows.nextInequality()) {
        if (rows[i].residual(x0) < -1e-8)
            anyViolated = true;
    }

    if (anyViolated) {
        // The inequality rows in the reduced coordinates: a' = Z^T a, b' = b - a.x0.
        CLinearConstraintList reduced;
        IntArray origin;
        for (int i = rows.firstInequality(); i >= 0; i = rows.nextInequality()) {
            const CLinearConstraint &row = rows[i];
            Vector *a = new Vector(r);
            multiplyTransposedDense(*a, *row.coefficients, *Z);
            reduced.push(a, row.rhs - dotProduct(*row.coefficients, x0), CLinearConstraint::Inequality);
            origin.append(i);
        }
        const int R = reduced.count;

        IntArray basis;
        IntArray satisfied;
        Vector s(r);
        if (r == 0 || R < r) {
            // No free direction, or too few rows for a vertex: x0 is all there is.
            classifyRows(reduced, CLinearConstraint::Inequality, basis, y, violated, satisfied, s);
            stopped = violated.count > 0;
        } else {
            for (int j = 0; j < r; ++j)
                basis.append(j);
            CMatrix B(r, r);
            Vector rhs(r);
            buildBasisMatrix(B, reduced, basis, rhs);
            if (B.factorize(0, 1e-12) != 0) {
                const int h = B.deficientColumn;
                writeReplacingColumnWarning(h);
                if (R > r && h >= 0 && h < r && !basis.contains(r)) {
                    basis.items[h] = r;
                    const CLinearConstraint &entering = reduced[r];
                    for (int i = 0; i < r; ++i)
                        B.at(i, h) = (*entering.coefficients)[i];
                    rhs[h] = entering.rhs;
                    if (B.extendQR(h, 1e-12) != 0)
                        stopped = true;  // the repaired basis is singular too
                } else {
                    stopped = true;
                }
            }
            if (stopped) {
                // No row to repair the start basis with: judge x0.
                basis.count = 0;
                classifyRows(reduced, CLinearConstraint::Inequality, basis, y, violated, satisfied, s);
            } else {
                B.solveTransposed(y, rhs);
                drawVertex(plot, y);

                int exchanges = 0;
                Vector lambda(r);
                Vector p(r);
                for (;;) {
                    // A singular basis leaves no factors to go on with: stop.
                    if (B.method != CMatrix::MethodQR && B.factorize(0, 2.2e-16) != 0) {
                        stopped = true;
                        break;
                    }
                    classifyRows(reduced, CLinearConstraint::Inequality, basis, y, violated, satisfied, s);
                    if (violated.count == 0)
                        break;
                    B.solve(lambda, s);
                    const int j = positionOfSmallest(lambda);
                    if (lambda[j] >= 0.0) {
                        stopped = true;
                        break;
                    }
                    B.solveTransposed(p, unitVector(r, j));

                    double alpha = 1e10;
                    double alphaViolated = -1e10;
                    int entering = -1;
                    for (int m = 0; m < satisfied.count; ++m) {
                        const int k = satisfied.items[m];
                        const double t = dotProduct(*reduced[k].coefficients, p);
                        if (t < -1e-7 && -reduced[k].residualValue / t < alpha) {
                            alpha = -reduced[k].residualValue / t;
                            entering = k;
                        }
                    }
                    for (int m = 0; m < violated.count; ++m) {
                        const int k = violated.items[m];
                        const double t = dotProduct(*reduced[k].coefficients, p);
                        if (t > 0.0) {
                            const double ratio = -reduced[k].residualValue / t;
                            if (ratio < alpha && ratio > alphaViolated) {
                                alphaViolated = ratio;
                                entering = k;
                            }
                        }
                    }
                    if (alphaViolated > 0.0)
                        alpha = alphaViolated;
                    if (entering < 0) {
                        stopped = true;
                        break;
                    }
                    if (++exchanges > qpIterationLimit()) {
                        writeIterationLimit();
                        stopped = true;
                        break;
                    }
                    if (!basis.contains(entering))
                        basis.items[j] = entering;
                    buildBasisMatrix(B, reduced, basis, rhs);
                    for (int i = 0; i < r; ++i)
                        y[i] += alpha * p[i];
                    drawVertex(plot, y);
                }
            }
        }

        for (int j = 0; j < basis.count; ++j)
            solver.addActive(origin.items[basis.items[j]]);
        for (int k = 0; k < reduced.count; ++k) {
            delete reduced[k].coefficients;
            reduced[k].coefficients = nullptr;
            reduced[k].kind = CLinearConstraint::Undefined;
        }
    }

    // x = x0 + Z y
    for (int i = 0; i < n; ++i) {
        double v = x0[i];
        for (int j = 0; j < r; ++j)
            v += Z->at(i, j) * y[j];
        x[i] = v;
    }
    delete Z;
    return stopped ? 0 : 1;
}

// The path without equality rows: full coordinates, starting from the vertex of
// the artificial rows x_l >= 0 at the origin.
int fullPhase(CQPSolver &solver, Vector &x, IntArray &violated, CXfigPlot *plot) {
    CLinearConstraintList &rows = solver.constraints;
    const int n = x.n;
    violated.count = 0;

    IntArray basis;
    for (int l = 0; l < n; ++l) {
        Vector *e = new Vector(n);
        (*e)[l] = 1.0;
        basis.append(solver.push(e, 0.0, CLinearConstraint::Artificial));
    }
    CMatrix B(n, n);
    Vector rhs(n);
    buildBasisMatrix(B, rows, basis, rhs);
    Vector z(n);

    bool stopped = false;
    int exchanges = 0;
    IntArray satisfied;
    Vector s(n);
    Vector lambda(n);
    Vector p(n);
    for (;;) {
        if (n == 0) {
            // Nothing to move: the rows hold or they do not.
            classifyRows(rows, CLinearConstraint::Inequality, basis, z, violated, satisfied, s);
            stopped = violated.count > 0;
            break;
        }
        // A singular basis leaves no factors to go on with: stop.
        if (B.factorize(0, 1e-8) != 0) {
            classifyRows(rows, CLinearConstraint::Inequality, basis, z, violated, satisfied, s);
            stopped = true;
            break;
        }
        B.solveTransposed(z, rhs);
        classifyRows(rows, CLinearConstraint::Inequality, basis, z, violated, satisfied, s);
        if (violated.count == 0)
            break;
        B.solve(lambda, s);
        int j = positionOfSmallest(lambda);
        if (lambda[j] > -1e-8) {
            int artificial = -1;
            for (int m = 0; m < n; ++m) {
                if (rows[basis.items[m]].kind != CLinearConstraint::Artificial)
                    continue;
                if (artificial < 0 || std::fabs(lambda[m]) > std::fabs(lambda[artificial]))
                    artificial = m;
            }
            if (artificial >= 0)
                j = artificial;
        }
        if (lambda[j] > 1e-8 && rows[basis.items[j]].kind == CLinearConstraint::Inequality) {
            stopped = true;
            break;
        }
        B.solveTransposed(p, unitVector(n, j));

        double alpha = 1e10;
        int entering = -1;
        for (int m = 0; m < satisfied.count; ++m) {
            const int k = satisfied.items[m];
            const double t = dotProduct(*rows[k].coefficients, p);
            const double res = rows[k].residualValue;
            if (t < -2.2e-16 && res > 1e-10 && -res / t < alpha) {
                alpha = -res / t;
                entering = k;
            }
        }
        if (entering < 0) {
            stopped = true;
            break;
        }
        if (++exchanges > qpIterationLimit()) {
            writeIterationLimit();
            stopped = true;
            break;
        }
        if (!basis.contains(entering))
            basis.items[j] = entering;
        buildBasisMatrix(B, rows, basis, rhs);
        for (int i = 0; i < n; ++i)
            z[i] += alpha * p[i];
        drawVertex(plot, z);
    }
    x = z;
    return stopped ? 0 : 1;
}

}  // namespace

int lctSolve(CQPSolver &solver, Vector &x, IntArray &violated, CXfigPlot *plot) {
    if (solver.constraints.count == 0)
        return 0;
    if (solver.constraints.equalityCount == 0)
        return fullPhase(solver, x, violated, plot);
    return reducedPhase(solver, x, violated, plot);
}

bool convexHullsIntersect(const CMatrix &P, const CMatrix &Q) {
    const int D = P.rows;
    const int r = P.cols;
    const int s = Q.cols;
    const int n = r + s;
    CQPSolver solver;
    solver.init(nullptr, nullptr);
    for (int i = 0; i < D; ++i) {
        Vector *a = new Vector(n);
        for (int j = 0; j < r; ++j)
            (*a)[j] = P.at(i, j);
        for (int k = 0; k < s; ++k)
            (*a)[r + k] = -Q.at(i, k);
        solver.push(a, 0.0, CLinearConstraint::Equality);
    }
    Vector *sumP = new Vector(n);
    Vector *sumQ = new Vector(n);
    for (int j = 0; j < r; ++j)
        (*sumP)[j] = 1.0;
    for (int k = 0; k < s; ++k)
        (*sumQ)[r + k] = 1.0;
    solver.push(sumP, 1.0, CLinearConstraint::Equality);
    solver.push(sumQ, 1.0, CLinearConstraint::Equality);
    for (int j = 0; j < n; ++j) {
        Vector *e = new Vector(n);
        (*e)[j] = 1.0;
        solver.push(e, 0.0, CLinearConstraint::Inequality);
    }
    Vector x(n);
    IntArray violated(D + r + 2 * s);
    return lctSolve(solver, x, violated, nullptr) == 1;
}

int clipLineToBox(const Vector &a, double b, const Vector &corner0, const Vector &corner1, Vector *points) {
    const double cx[5] = {corner0[0], corner1[0], corner1[0], corner0[0], corner0[0]};
    const double cy[5] = {corner0[1], corner0[1], corner1[1], corner1[1], corner0[1]};
    int count = 0;
    for (int e = 0; e < 4; ++e) {
        const double dx = cx[e + 1] - cx[e];
        const double dy = cy[e + 1] - cy[e];
        const double along = a[0] * dx + a[1] * dy;
        if (std::fabs(along) <= 1e-10)
            continue;
        const double t = (b - (a[0] * cx[e] + a[1] * cy[e])) / along;
        if (t >= 0.0 && t <= 1.0)
            points[count++] = Vector(t * cx[e + 1] + (1.0 - t) * cx[e], t * cy[e + 1] + (1.0 - t) * cy[e]);
    }
    return count;
}

void drawConstraintLines(CQPSolver &solver, CXfigPlot &plot) {
    if (plot.stream == nullptr)
        return;
    const Vector corner0(plot.xMin, plot.yMin);
    const Vector corner1(plot.xMin + plot.xRange, plot.yMin + plot.yRange);
    Vector points[4];
    for (int i = 0; i < solver.rowCount(); ++i) {
        const CLinearConstraint &row = solver.row(i);
        if (row.kind != CLinearConstraint::Inequality)
            continue;
        const Vector &a = *row.coefficients;
        if (clipLineToBox(a, row.rhs, corner0, corner1, points) != 2)
            continue;
        plot.points.count = 0;
        plot.points.append(plot.toFigureX(points[0][0]), plot.toFigureY(points[0][1]));
        plot.points.append(plot.toFigureX(points[1][0]), plot.toFigureY(points[1][1]));
        writeXfigPolyline(*plot.stream, plot);
        plot.points.count = 0;
        plot.points.append(plot.toFigureX(points[0][0]), plot.toFigureY(points[0][1]));
        plot.points.append(plot.toFigureX(points[0][0] + 0.1 * a[0] * plot.xRange),
                           plot.toFigureY(points[0][1] + 0.1 * a[1] * plot.yRange));
        writeXfigPolyline(*plot.stream, plot);
    }
}
