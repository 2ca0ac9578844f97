#pragma once
// Active-set quadratic programming: minimise q(x) = 1/2 x.Gx + c.x subject to
// equality rows a.x = b (kind 0) and inequality rows a.x >= b (kind 1).
//
// Use: init(G, c), push the rows, prepare a feasible start and the active set with
// lctSolve (numerics/lct/lct_solve.h), check it with isSatisfied, then solve(x).

#include "containers/array.h"
#include "containers/vector.h"
#include "numerics/linear_constraint.h"

class CMatrix;

// The rows of a quadratic program.  The list holds the records; the coefficient
// Vectors belong to the solver that owns the list.
class CLinearConstraintList {
public:
    CLinearConstraint *rows;
    int count;
    int capacity;
    int equalityCount;    // rows of kind 0
    int inequalityCount;  // rows of kind 1
    int artificialCount;  // rows of kind 3
    int equalityCursor;   // walks of the kind-0 and kind-1 rows in index order
    int inequalityCursor;

    CLinearConstraintList();
    ~CLinearConstraintList();

    // Empties the list and gives it `initialCapacity` slots (the Vectors are not touched).
    void reset(int initialCapacity);

    // Appends the row {coefficients, rhs, kind}, doubling the capacity when full, and
    // counts it by kind.  Returns its index.
    int push(Vector *coefficients, double rhs, int kind);

    CLinearConstraint &operator[](int i) { return rows[i]; }
    const CLinearConstraint &operator[](int i) const { return rows[i]; }

    // Index walks: the first, then each next row of kind 0 (or 1); -1 at the end.
    int firstEquality();
    int nextEquality();
    int firstInequality();
    int nextInequality();

private:
    int nextOfKind(int kind, int &cursor);
    CLinearConstraintList(const CLinearConstraintList &) = delete;
    CLinearConstraintList &operator=(const CLinearConstraintList &) = delete;
};

class CQPSolver {
public:
    IntArray active;                    // active row indices (capacity 10, doubled when full)
    CLinearConstraintList constraints;  // the rows; their coefficient Vectors are owned
    Vector startVector;
    const CMatrix *G;                   // n x n, symmetric, borrowed
    const Vector *c;                    // n, borrowed
    CMatrix *activeMatrix;              // n x (active count), the active rows as columns, QR
    bool activeUsable;                  // the last factorisation of activeMatrix succeeded

    CQPSolver();
    ~CQPSolver();

    // Binds the solver to G and c and empties it (no rows, no active rows).
    void init(const CMatrix *G, const Vector *c);

    // Appends a row; the solver takes ownership of `coefficients`.
    int push(Vector *coefficients, double rhs, int kind) { return constraints.push(coefficients, rhs, kind); }

    // Improves the feasible x (active set prepared by lctSolve) in place.
    void solve(Vector &x);

    // False when a kind-0 row has |a.x - b| > 1e-10 or a kind-1 row a.x - b < -1e-8.
    bool isSatisfied(const Vector &x);

    // The residual of every row (also stored in the rows).
    Vector residuals(const Vector &x);

    // Active set.  addActive appends i unless present; removeActive removes it and
    // returns its former position (the count when absent).
    void addActive(int i);
    int removeActive(int i);
    bool isActive(int i, int *position = nullptr) const;
    int activeIndex(int k) const { return active.items[k]; }
    int activeCount() const { return active.count; }
    CLinearConstraint &row(int i) { return constraints.rows[i]; }
    int rowCount() const { return constraints.count; }

private:
    // The Newton step of q at gradient g within the null space of the active rows;
    // rebuilds and factorises activeMatrix.
    Vector computeStep(const Vector &g, int n);
    Vector gradient(const Vector &x);
    CQPSolver(const CQPSolver &) = delete;
    CQPSolver &operator=(const CQPSolver &) = delete;
};

// A x as a new Vector with one component per row of A.
Vector matrixVectorProduct(const CMatrix &A, const Vector &x);

// Iteration limit of the active-set loop of CQPSolver::solve and of the loops of
// lctSolve (a guard against cycling).  Returns the previous limit.
int setQPIterationLimit(int limit);
int qpIterationLimit();
