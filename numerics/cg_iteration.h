#pragma once
// The nonlinear conjugate-gradient loop shared by CConjugateGradient::minimize and
// minimizeCG.  The two minimisers differ only in the settings below and in what
// they ask of the problem (CGIterationProblem).

#include "numerics/line_search_values.h"
#include "containers/vector.h"

// What the loop asks of the problem it minimises.
class CGIterationProblem {
public:
    virtual ~CGIterationProblem() {}
    // The value at x + alpha d (mode 1: and the gradient there, into g).
    virtual double objective(int mode, Vector &g, Vector &x, double alpha, Vector &d) = 0;
    // Told of every new direction (d = 0 before the first evaluation).
    virtual void newDirection(Vector &x, Vector &d) = 0;
    // The Goldstein search; it moves x itself.
    virtual double goldstein(int n, double f0, double &f, Vector &g, Vector &d, Vector &x, double alpha, int &nF,
                             int &nG, double &ratio, int &info) = 0;
    // The bracketing search; it leaves x alone.
    virtual void bracketing(double alpha0, LineSearchValues &out, Vector &g, Vector &d, Vector &x, double f0,
                            double fbar, double &f, int &nF, int &nG, double rho, double sigma, double tau1,
                            double tau2, double tau3) = 0;
    // Moves x to a step the bracketing search found.
    virtual void moveAlong(Vector &x, double alpha, Vector &d) = 0;
    // Polled at the top of every iteration, after the convergence tests.
    virtual bool aborted() { return false; }
    // False suppresses the restart test of that iteration.
    virtual bool restartAllowed(int iteration) {
        (void)iteration;
        return true;
    }
    // True forces a restart after the iteration.
    virtual bool forceRestart(Vector &x, Vector &g) {
        (void)x;
        (void)g;
        return false;
    }
    // Called with k = 0 at the start and after every line search with the point
    // and value reached.
    virtual void record(int k, const Vector &x, double f) {
        (void)k;
        (void)x;
        (void)f;
    }
};

// What differs between the two minimisers.
struct CGIterationSettings {
    int iterationsPerVariable;  // the limit when none is given: 5 (class) or 20 (callback) per variable
    bool floorStepLimit;        // the bound step limit never cuts a step below alpha/1000 (class)
    double freezeSlack;         // a frozen variable's gradient may point inwards by this (1e-8 class, 0 callback)
    bool guardedRatio;          // ratio of a bracketing step divides by max(2.2e-16, |alpha g.d|) (class)
    bool useGoldstein;          // Goldstein or bracketing search
    double sigma;               // curvature constant of the bracketing search (0.025 class, 0.25 callback)
    double restartWeightD;      // weights of the restart measure
    double restartWeightG;
    double fTarget;             // the loop stops when f is not above it
    const Vector *lower;        // bounds, or null; the bound handling runs when lower is set
    const Vector *upper;        //   (a missing upper bound counts as none)
    const char *logPath;        // debug file of the log
    const char *limitLine;      // end line of a run stopped by the iteration limit
    bool logRestarts;           // end the log with "restarts = %i"
};

// The scalars of one run besides f, the value before the line search and the
// iteration count (kept by the caller: fields of the problem, or process-wide).
struct CGIterationScalars {
    double w;               // g.g
    double wOld;            // g.g at the start of the iteration
    double alpha;           // trial step, then the step the line search returned
    double gamma;           // scale of the gradient term of the next direction
    double beta;            // 0 restart, 1 continue
    double ratio;           // actual over predicted decrease of the last step
    double restartMeasure;  // the restart criterion
};

// Runs the loop from x (changed in place).  maxIterations 0 means
// iterationsPerVariable n; a log is appended when 0 < logEvery < the limit.
// d and g (n components) hold the last direction and gradient afterwards.
// Returns f.
double runConjugateGradient(CGIterationProblem &problem, const CGIterationSettings &settings, Vector &x, int n,
                            int maxIterations, int logEvery, Vector &d, Vector &g, double &f, double &fOld,
                            int &iteration, CGIterationScalars &s);
