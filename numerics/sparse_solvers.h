#pragma once
// Iterative solvers on sparse row matrices.
//
// solveSparseLeastSquares     min 1/2 |Ax - b|^2, conjugate gradients on the normal
//                             equations with an exact step; the two products A x and
//                             A d of every iteration are split over worker threads
//                             (the process's worker pool) when A is large enough.
// solveSparseLeastSquares2    A x = b for square symmetric positive definite A, linear
//                             conjugate gradients; returns the best iterate.
// minimizeSparseLeastSquares  as the first, through minimizeCG.
// minimizeSparseQuadratic     min 1/2 x.Ax - b.x through minimizeCG, serial products.
//
// Every call keeps its solver state to itself, so calls on different threads do not
// meet (their products then share the pool: a call that finds it busy computes its
// products on its own thread, with the same bits).  The callbacks handed to minimizeCG
// reach the state of the minimisation running on their thread.

#include "numerics/sparse_matrix.h"
#include "containers/vector.h"

// Sum over the row's entries of value[k] * v[column[k]], in entry order.
double sparseRowDot(const CSparseRow &row, const Vector &v);

// Returns 0.5 |Ax - b|^2 of the last evaluation (0.0 when the start gradient is not
// finite).  x: start value in, solution out.  At most maxIterations + 1 iterations;
// stops early when the objective or |gradient|^2 is at most 1e-16, or, when
// |normLimit| > 1e-8, as soon as |x| exceeds normLimit (that step is taken back).
// history and reserved are not used.  iterationsOut (may be null) receives the
// number of completed iterations.
double solveSparseLeastSquares(const CSparseMatrix *A, const Vector *b, Vector *x, int maxIterations,
                               Vector *history = nullptr, double normLimit = 0.0, int reserved = 0,
                               int *iterationsOut = nullptr);

// Returns the smallest squared residual |b - Ax|^2 met (computed recursively); x
// receives the iterate that had it.  Stops when the squared residual of a new
// iterate is at most tolerance, after maxIterations iterations (at least one runs),
// or when p.Ap vanishes or is not finite.
double solveSparseLeastSquares2(const CSparseMatrix *A, const Vector *b, Vector *x, int maxIterations,
                                double tolerance);

// min 1/2 |Ax - b|^2 by minimizeCG (bracketing line search); history is handed on.
void minimizeSparseLeastSquares(const CSparseMatrix *A, const Vector *b, Vector *x, int maxIterations,
                                Vector *history = nullptr);

// min 1/2 x.Ax - b.x for square symmetric positive definite A by minimizeCG (with a
// trace every iteration into "c:/tmp/cg.out" when maxIterations > 1).
void minimizeSparseQuadratic(const CSparseMatrix *A, const Vector *b, Vector *x, int maxIterations);

// Ax = A x and Ad = A d (Ax and Ad hold A's row count).  The rows are split into P =
// sparseWorkerCount() contiguous blocks, block 0 on the calling thread and block k
// on worker k of the process's worker pool, and the call returns when all are done;
// a matrix of fewer nonzeros than the hand-off is worth runs on the calling thread
// alone.  The result is the same bits for every P.  When a worker cannot be started,
// a "threading error" line and the error code go to standard output and the rows of
// its block and of all later blocks are computed on the calling thread.
void sparseRowProducts(const CSparseMatrix &A, const Vector &x, const Vector &d, Vector &Ax, Vector &Ad);

// Callbacks of minimizeCG over the state of the minimizeSparseLeastSquares running on
// the calling thread: the product step (Ax = A x, Ad = A d, threaded) and the line
// objective 0.5 |A(x + alpha d) - b|^2 from the cached products (mode 1 also writes the
// gradient).
void InitNewSearchDirection(const Vector &x, const Vector &d);
double sparseLineObjective(int mode, Vector &gradient, const Vector &x, double alpha, const Vector &d);

// The same pair over the state of the minimizeSparseQuadratic running on the calling
// thread (serial products).
void quadraticNewSearchDirection(const Vector &x, const Vector &d);
double quadraticLineObjective(int mode, Vector &gradient, const Vector &x, double alpha, const Vector &d);

// 1 when worker threads are switched off, otherwise the number of processors the
// process may run on (at least 1).
int sparseWorkerCount();

// Switch of the worker threads: 1 from start-up; 0 runs the products on the caller's thread.
extern unsigned char useWorkerThreads;

// Test seams.  A forced worker count (> 0) replaces the processor count; 0 restores it.
// A forced start failure makes the start of the worker of job `job` >= 1 fail as a
// thread that cannot be created does, every time it is tried (job 0 runs on the
// calling thread and needs no start); -1 switches it off.  A forced size (>= 0)
// replaces the number of nonzeros from which products are split over the workers
// (0: always); -1 restores it.
void setSparseWorkerCountForTesting(int workers);
void setSparseThreadFailureForTesting(int job);
void setSparseParallelNonzerosForTesting(long nonzeros);
