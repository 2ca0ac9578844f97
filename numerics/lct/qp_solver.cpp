/*
 * Minimises a quadratic 1/2 x.Gx + c.x over linear equality and inequality rows with a primal
 * active-set method. CLinearConstraintList keeps the row records in a doubling array with per-kind
 * counts and resumable cursors, while CQPSolver owns the coefficient Vectors and only stores the G
 * and c given to init. Each pass of solve takes the gradient, lets computeStep rebuild and
 * factorise activeMatrix from the active rows and return the null-space Newton step, then either
 * drops an inequality with a negative multiplier or moves x, adding the first blocking inequality.
 * solve reads activeMatrix right after computeStep built it, so the two must run in that order
 * within a pass.
 */
#include "numerics/lct/qp_solver.h"

#include <cmath>
#include <iostream>

#include "numerics/matrix.h"

namespace {
// One limit shared by every solver in the program; the setter hands back the old value so a caller
// can restore it after a temporary change.
int iterationLimit = 10000;
}

int setQPIterationLimit(int limit) {
    const int old = iterationLimit;
    iterationLimit = limit;
    return old;
}

int qpIterationLimit() { return iterationLimit; }

// ---------------------------------------------------------------------------
// CLinearConstraintList

CLinearConstraintList::CLinearConstraintList()
    : rows(nullptr), count(0), capacity(0), equalityCount(0), inequalityCount(0), artificialCount(0),
      equalityCursor(-1), inequalityCursor(-1) {
    // Starts with ten record slots; push doubles from there.
    reset(10);
}

CLinearConstraintList::~CLinearConstraintList() { delete[] rows; }

// Frees only the record array: the coefficient Vectors the records point to must be deleted by
// their owner first, as init does. A non-positive capacity leaves rows null and lets the first
// push allocate.
void CLinearConstraintList::reset(int initialCapacity) {
    delete[] rows;
    rows = initialCapacity > 0 ? new CLinearConstraint[initialCapacity] : nullptr;
    capacity = initialCapacity > 0 ? initialCapacity : 0;
    count = 0;
    equalityCount = inequalityCount = artificialCount = 0;
    equalityCursor = inequalityCursor = -1;
}

int CLinearConstraintList::push(Vector *coefficients, double rhs, int kind) {
    // Grows by doubling, with an empty list going to two slots; the existing records are copied
    // into the new array by assignment before the old one is freed.
    if (count >= capacity) {
        const int grown = 2 * (capacity > 0 ? capacity : 1);
        CLinearConstraint *fresh = new CLinearConstraint[grown];
        for (int i = 0; i < count; ++i)
            fresh[i] = rows[i];
        delete[] rows;
        rows = fresh;
        capacity = grown;
    }
    rows[count].set(coefficients, rhs, kind);
    rows[count].residualValue = 0.0;
    // Rows of any other kind are still stored and indexed but counted nowhere.
    if (kind == CLinearConstraint::Equality)
        ++equalityCount;
    else if (kind == CLinearConstraint::Inequality)
        ++inequalityCount;
    else if (kind == CLinearConstraint::Artificial)
        ++artificialCount;
    return count++;
}

// Starts just past the cursor, so a cursor of -1 examines row 0. At the end it parks the cursor at
// count, so later next calls keep returning -1 until the matching first call resets it.
int CLinearConstraintList::nextOfKind(int kind, int &cursor) {
    for (++cursor; cursor < count; ++cursor) {
        if (rows[cursor].kind == kind)
            return cursor;
    }
    cursor = count;
    return -1;
}

int CLinearConstraintList::firstEquality() {
    equalityCursor = -1;
    return nextOfKind(CLinearConstraint::Equality, equalityCursor);
}

int CLinearConstraintList::nextEquality() { return nextOfKind(CLinearConstraint::Equality, equalityCursor); }

int CLinearConstraintList::firstInequality() {
    inequalityCursor = -1;
    return nextOfKind(CLinearConstraint::Inequality, inequalityCursor);
}

int CLinearConstraintList::nextInequality() { return nextOfKind(CLinearConstraint::Inequality, inequalityCursor); }

// ---------------------------------------------------------------------------
// CQPSolver

CQPSolver::CQPSolver() : G(nullptr), c(nullptr), activeMatrix(nullptr), activeUsable(true) { active.reserve(10); }

// The list does not free the Vectors its records point to, so the solver deletes them here; the
// list's own destructor then frees the record array.
CQPSolver::~CQPSolver() {
    for (int i = 0; i < constraints.count; ++i) {
        delete constraints.rows[i].coefficients;
        constraints.rows[i].coefficients = nullptr;
        constraints.rows[i].kind = CLinearConstraint::Undefined;
    }
    delete activeMatrix;
}

// Rows from an earlier problem are freed before reset, which would otherwise drop the only
// pointers to them. G and c are only stored, so they must outlive every later solve.
void CQPSolver::init(const CMatrix *hessian, const Vector *linear) {
    for (int i = 0; i < constraints.count; ++i) {
        delete constraints.rows[i].coefficients;
        constraints.rows[i].coefficients = nullptr;
    }
    constraints.reset(10);
    active.clear(true);
    active.reserve(10);
    startVector = Vector();
    G = hessian;
    c = linear;
    delete activeMatrix;
    activeMatrix = nullptr;
}

// Appends at the end, so the position of an index in active is the column it gets in activeMatrix
// and the slot of its multiplier in solve.
void CQPSolver::addActive(int i) {
    if (isActive(i))
        return;
    if (active.count >= active.capacity)
        active.reserve(2 * (active.capacity > 0 ? active.capacity : 1));
    active.items[active.count++] = i;
}

// Returns active.count when i is not active, a position no present entry can have.
int CQPSolver::removeActive(int i) {
    int position;
    if (!isActive(i, &position))
        return active.count;
    active.removeAt(position);
    return position;
}

bool CQPSolver::isActive(int i, int *position) const {
    int p;
    const bool found = active.find(i, p);
    if (position != nullptr)
        *position = found ? p : active.count;
    return found;
}

// Equality rows must hold to 1e-10, inequalities may fall short by up to 1e-8; rows of other
// kinds, such as Artificial, are not checked.
bool CQPSolver::isSatisfied(const Vector &x) {
    for (int i = 0; i < constraints.count; ++i) {
        CLinearConstraint &rowI = constraints.rows[i];
        if (rowI.kind == CLinearConstraint::Equality) {
            if (std::fabs(rowI.residual(x)) > 1e-10)
                return false;
        } else if (rowI.kind == CLinearConstraint::Inequality) {
            if (rowI.residual(x) < -1e-8)
                return false;
        }
    }
    return true;
}

Vector CQPSolver::residuals(const Vector &x) {
    Vector result(constraints.count);
    for (int i = 0; i < constraints.count; ++i)
        result[i] = constraints.rows[i].residual(x);
    return result;
}

Vector matrixVectorProduct(const CMatrix &A, const Vector &x) {
    Vector y(A.rows);
    A.multiply(x, y);
    return y;
}

// The gradient G x + c of q, used both for the step and for the multipliers in solve.
Vector CQPSolver::gradient(const Vector &x) {
    Vector g = matrixVectorProduct(*G, x);
    g.addInPlace(*c);
    return g;
}

// Works in the null space of the active rows: with Z spanning it, the step is p = Z u where (Z^T G
// Z) u = -Z^T g, the Newton step restricted to moves that leave every active row unchanged.
// Example: n = 3 and one active row give r = 2, a 3 x 2 Z and a 2 x 2 reduced system.
Vector CQPSolver::computeStep(const Vector &g, int n) {
    const int k = active.count;
    const int r = n - k;

    // Rebuilt on every call because the active set may have changed since the last one; column j
    // holds the row active.items[j].
    delete activeMatrix;
    activeMatrix = new CMatrix(n, k);
    for (int j = 0; j < k; ++j) {
        const Vector &a = *constraints.rows[active.items[j]].coefficients;
        for (int i = 0; i < n; ++i)
            activeMatrix->at(i, j) = a[i];
    }
    Vector p(n);
    activeUsable = true;
    // A failed factorisation leaves a zero step and activeUsable false, which solve reads as the
    // signal to stop.
    if (k > 0 && activeMatrix->factorize(0, 2.2e-16) != 0) {
        activeUsable = false;  // dependent active rows: no factors to work with
        return p;
    }
    // With as many active rows as unknowns no free direction is left; solve then finds x from the
    // active rows directly.
    if (r < 1)
        return p;

    CMatrix *Z = nullptr;
    if (k > 0) {
        Z = activeMatrix->nullSpace(nullptr);
    } else {
        Z = new CMatrix(n, n);
        for (int i = 0; i < n; ++i)
            Z->at(i, i) = 1.0;
    }

    CMatrix H(r, SymmetricPositiveDefinite);
    Vector gr(r);
    Vector z(n);
    Vector Gz(n);
    Vector zi(n);
    // Column j forms z = Z e_j and G z once, fills column j of Z^T G Z from them and sets gr[j] =
    // -z.g.
    for (int j = 0; j < r; ++j) {
        for (int i = 0; i < n; ++i)
            z[i] = Z->at(i, j);
        G->multiply(z, Gz);
        for (int i = 0; i < r; ++i) {
            double s = 0.0;
            for (int l = 0; l < n; ++l)
                s += Z->at(l, i) * Gz[l];
            H.at(i, j) = s;
        }
        gr[j] = -dotProduct(z, g);
    }
    H.factorize(0, 2.2e-16);
    Vector u(r);
    H.solve(u, gr);
    // Maps the reduced solution back into the full space as p = Z u.
    for (int i = 0; i < n; ++i) {
        double s = 0.0;
        for (int j = 0; j < r; ++j)
            s += Z->at(i, j) * u[j];
        p[i] = s;
    }
    delete Z;
    return p;
}

// Starts from a feasible x with a prepared active set. Each pass either drops one inequality or
// moves x, adding at most one blocking row, and the loop ends when no inequality has a negative
// multiplier, on a factorisation failure or at the iteration limit.
void CQPSolver::solve(Vector &x) {
    const int n = x.n;
    int iterations = 0;
    for (;;) {
        if (iterations++ >= iterationLimit) {
            std::cout << "qp-solver: iteration limit reached, keeping the last feasible point" << std::endl;
            break;
        }
        Vector g = gradient(x);
        Vector p = computeStep(g, n);
        if (!activeUsable) {
            std::cout << "qp-solver: dependent active constraints, keeping the last feasible point" << std::endl;
            break;
        }
        const int k = active.count;
        // A full active set fixes x: it is recomputed from the active rows' right-hand sides with
        // solveTransposed, the step is zeroed and the gradient refreshed so the multiplier test
        // below sees the new point.
        if (k == n && n > 0) {
            Vector b(k);
            for (int j = 0; j < k; ++j)
                b[j] = constraints.rows[active.items[j]].rhs;
            activeMatrix->solveTransposed(x, b);
            p.fill(0.0);
            g = gradient(x);
        }
        // A near-zero step means x minimises q on the current active set; with nothing active that
        // is the unconstrained minimum and the search ends.
        if (std::sqrt(squaredNorm(p)) < 1e-10) {
            if (k == 0)
                break;
            // lambda comes from solving with activeMatrix against g, one entry per active row in
            // active order. Only inequality rows may leave, and only the one with the most
            // negative multiplier below -1e-8: multipliers (0.4, -2, -0.1) on three inequalities
            // make the second row leave.
            Vector lambda(k);
            activeMatrix->solve(lambda, g);
            int leaving = -1;
            double smallest = 1e10;
            for (int j = 0; j < k; ++j) {
                const int index = active.items[j];
                if (constraints.rows[index].kind != CLinearConstraint::Inequality)
                    continue;
                if (lambda[j] < -1e-8 && lambda[j] < smallest) {
                    smallest = lambda[j];
                    leaving = index;
                }
            }
            // No inequality has a negative multiplier, so x is taken as the solution.
            if (leaving < 0)
                break;
            removeActive(leaving);
            continue;
        }
        // Ratio test over the inactive inequalities that p moves towards violation (a.p < -1e-8):
        // each reaches its bound after the fraction -res/s of p. Example: residual 0.3 and a.p =
        // -0.6 give 0.5, so that row blocks halfway.
        double alphaMax = 1e10;
        int blocking = -1;
        for (int i = 0; i < constraints.count; ++i) {
            CLinearConstraint &rowI = constraints.rows[i];
            if (rowI.kind != CLinearConstraint::Inequality || isActive(i))
                continue;
            const double s = dotProduct(*rowI.coefficients, p);
            if (s < -1e-8) {
                const double res = rowI.residual(x);
                if (-res / s < alphaMax) {
                    alphaMax = -res / s;
                    blocking = i;
                }
            }
        }
        // A row blocking within the full step joins the active set and x stops on it; otherwise
        // the full step is taken and the set is unchanged.
        if (alphaMax <= 1.0 && blocking >= 0)
            addActive(blocking);
        const double alpha = alphaMax < 1.0 ? alphaMax : 1.0;
        for (int i = 0; i < n; ++i)
            x[i] += alpha * p[i];
    }
    // The factors are discarded, but the active set stays in active for the caller.
    delete activeMatrix;
    activeMatrix = nullptr;

    int activeInequalities = 0;
    for (int j = 0; j < active.count; ++j) {
        if (constraints.rows[active.items[j]].kind == CLinearConstraint::Inequality)
            ++activeInequalities;
    }
    std::cout << "there are " << activeInequalities << " active inEqualities constraints at qp-solution"
              << std::endl;
}
