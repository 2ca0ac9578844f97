#pragma once
// CConjugateGradient: the base class of every smooth minimisation problem that is
// solved by the nonlinear conjugate-gradient method.
//
// A problem derives from it, supplies the objective and its gradient through
// `evaluate` (slot 5), optionally overrides the hooks, installs box bounds when it
// has them and calls `minimize` with a start vector, which is improved in place.
// `evaluate`(mode, g, x, alpha, d) returns the objective at x + alpha d (the base
// never forms that point itself) and, with mode 1, writes the gradient there into
// g; it leaves x alone and, with mode 0, g too.
//
// `minimize` is Fletcher-Reeves with every new direction scaled so that g.d = -1,
// a restart test that weighs the accuracy of the last line search against the
// overlap of successive gradients, and bounds handled by limiting the trial step
// to the nearest bound and freezing variables that sit on a bound with the
// gradient pushing outwards.  The step along a direction comes from the Goldstein
// search (m_bGoldstein) or the bracketing search (see numerics/line_search.h).
//
// With 0 < logEvery < limit, `minimize` appends a log to "c:/tmp/cg.log" (a debug
// file: see platform/debug_file.h); `checkGradient` writes "c:/tmp/g.txt".

#include "containers/list.h"
#include "numerics/line_search.h"
#include "numerics/line_search_values.h"
#include "containers/vector.h"

class CConjugateGradient {
public:
    int m_maxiter;            // the iteration limit as last passed to minimize
    double m_restartWeightD;  // 3.0: weight of |0.7 g.d| in the restart test
    double m_restartWeightG;  // 1.0: weight of the gradient overlap in the restart test
    double m_mu1;             // 0.25: lower end of the Goldstein band
    double m_mu2;             // 0.75: upper end of the Goldstein band
    double m_fdStep;          // 1e-7: forward-difference step
    double m_eps;             // 1e-8: Goldstein fall-back divisor; its square is the search's floor
    double m_fTarget;         // 1e-16: minimize stops as soon as f is not above it
    Vector m_work;            // third work vector (n components), not used by the base
    Vector m_d;               // search direction (n)
    Vector m_g;               // gradient (n)
    double m_f;               // current objective value
    double m_falt;            // value at the start of the current line search
    bool m_bFiniteDifferences;  // gradients by forward differences of evaluate values
    bool m_bGoldstein;        // true: Goldstein search; false: bracketing search
    int m_n;                  // number of variables
    int m_iter;               // iteration counter of minimize
    Vector *m_lower;          // owned copy of the lower bounds, or null
    Vector *m_upper;          // owned copy of the upper bounds, or null
    bool m_bProbe;            // true while evaluate is called for a finite-difference probe

    CConjugateGradient(int n, bool useGoldstein);
    // Slot 0: deletes the bounds, then releases the work vectors.
    virtual ~CConjugateGradient();

    CConjugateGradient(const CConjugateGradient &) = delete;
    CConjugateGradient &operator=(const CConjugateGradient &) = delete;

    // Slot 1: called once before the first evaluation (d all zero) and once per
    // iteration after the new direction is formed, before the line search.
    virtual void onIteration(Vector &x, Vector &d);
    // Slot 2: called at the end of every iteration with the new point and gradient;
    // true makes the next direction a steepest-descent restart.
    virtual bool forceRestart(Vector &x, Vector &g);
    // Slot 3: called at the end of every iteration; false suppresses the restart test.
    virtual bool shouldRestart(int iteration);
    // Slot 4: polled at the top of every iteration; true ends minimize.
    virtual bool isAborted();
    // Slot 5: the objective at x + alpha d (and with mode 1 its gradient into g).
    virtual double evaluate(int mode, Vector &g, Vector &x, double alpha, Vector &d) = 0;
    // Slot 6: x += alpha d, then each installed bound side clamps x.
    virtual void step(Vector &x, double alpha, Vector &d);

    // Install a heap copy of the bounds, replacing an earlier one.
    void setLowerBounds(const Vector &lower);
    void setUpperBounds(const Vector &upper);
    // Changes the number of variables and resizes the three work vectors; a vector
    // that grows keeps its components in front.
    void setSize(int n);

    // The value at x + alpha d; with mode 1 also the gradient, by forward
    // differences (n + 1 value calls) when m_bFiniteDifferences is set.
    double computeObjective(int mode, Vector &g, Vector &x, double alpha, Vector &d);

    // Minimises from x (changed in place); maxiter 0 means 5 n; returns m_f.
    double minimize(Vector &x, int maxiter, int logEvery);

    // Compares the finite-difference and the exact gradient at x on the console and
    // in "c:/tmp/g.txt"; leaves m_bFiniteDifferences as it was.  True.
    bool checkGradient(Vector &x);

    // The line searches over computeObjective (numerics/line_search.h).  The
    // Goldstein search takes its band and eps from the fields; lower, upper are the
    // bounds x is clamped into after an accepted step (lower given).
    double GoldsteinLineSearch(int n, double f0, double &f, Vector &g, Vector &d, Vector &x, double alpha,
                               int &nF, int &nG, double &ratio, int &info, Vector *lower, Vector *upper);
    void LineSearch(double &alpha0, LineSearchValues &out, Vector &g, Vector &d, Vector &x, double f0,
                    double fbar, double &f, int &nF, int &nG, double rho, double sigma, double tau1,
                    double tau2, double tau3);
    void searchBracket(LineSearchValues &out, Vector &g, Vector &d, Vector &x, double f0, double gp, double rho,
                       double sigma, double tau2, double tau3, ZQ::List<double> &steps,
                       ZQ::List<double> &values, ZQ::List<LineSearchValues> &records, int &nF, int &nG,
                       int aIndex, int bIndex);
    static double interpolateStep(const ZQ::List<LineSearchValues> &records, int a, int b, StepInterval &iv);
};
