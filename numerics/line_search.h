#pragma once
// The line searches of the two conjugate-gradient minimisers.
//
// Both minimisers (the class-based CConjugateGradient::minimize and the
// callback-driven minimizeCG) choose their step along a search direction d with
// one of two searches:
//  - the Goldstein search: doubles the step while the ratio of actual to
//    predicted decrease is too high, divides it by 15 while it is too low, bisects
//    and finally interpolates the ratio linearly to 0.5; only values are evaluated
//    until the accepted step, where the gradient is taken once and x is moved;
//  - the bracketing search: extrapolates until a bracket is found or the strong
//    Wolfe conditions hold, then shrinks the bracket (sectioning); trial steps come
//    from a quadratic or cubic model of two evaluated trials.
// Each search is written once below, over a LineFunction; the members of
// CConjugateGradient and the free functions of the callback minimiser are thin
// entry points that differ only in the objective they evaluate and in the few
// settings passed in (the Goldstein constants, the sectioning rule).

#include "containers/list.h"
#include "numerics/line_search_values.h"
#include "containers/vector.h"

// Callbacks of the callback-driven minimiser (minimizeCG).
// objective(mode, gradient, x, alpha, d): the value at x + alpha d; with mode 1 it
// also writes the gradient there into gradient (mode 0 leaves it alone).
typedef double (*CGObjective)(int mode, Vector &gradient, const Vector &x, double alpha, const Vector &d);
// newDirection(x, d): told of every new search direction before it is used.
typedef void (*CGNewDirection)(const Vector &x, const Vector &d);
// applyStep(x, alpha, d): replaces x = x + alpha d when a Goldstein step is accepted.
typedef void (*CGApplyStep)(Vector &x, double alpha, const Vector &d);

// A step interval [lo, hi], in either order.
struct StepInterval {
    double lo;
    double hi;

    StepInterval() : lo(0.0), hi(0.0) {}
    StepInterval(double a, double b) : lo(a), hi(b) {}

    // True when t = (hi - v) / (hi - lo) lies in [0, 1]: v between the two ends,
    // both included; false when t is not a number.
    bool contains(double v) const;
};

// The polynomial with the given coefficients (lowest degree first) at z (Horner).
double evaluatePolynomial(const Vector &coefficients, double z);

// The objective along one search line, as the searches see it.
class LineFunction {
public:
    virtual ~LineFunction() {}
    // The value at x + alpha d; with mode 1 also the gradient there, into g.
    // x and d are left unchanged.
    virtual double value(int mode, Vector &g, Vector &x, double alpha, Vector &d) = 0;
    // Moves x to the step the Goldstein search accepted (x + alpha d, kept in bounds).
    virtual void acceptStep(Vector &x, double alpha, Vector &d) = 0;
};

// Constants of the Goldstein search: the band [mu1, mu2] of accepted ratios, its
// middle (which chooses between expansion and reduction), and eps, the smallest
// |g[i]| the fall-back direction divides by; eps^2 is the floor of alpha |d|^2, of
// the bisection widths and of the relative decrease.
struct GoldsteinSettings {
    double mu1;
    double mu2;
    double mid;
    double eps;
};

// The Goldstein search from the trial step alpha.  f0: the value at x; f: the value
// of every trial, finally the value at the accepted point; g: the gradient at x, at
// the accepted point on success; d: may be replaced by the fall-back direction
// -1/g when it does not descend.  Counts value evaluations in nF and the final
// value-and-gradient evaluation in nG.  info: 0 success, 3 no sufficient decrease,
// 4 no descent direction or a runaway step.  Returns the step taken, 0 on failure.
double goldsteinSearch(LineFunction &fn, const GoldsteinSettings &settings, int n, double f0, double &f,
                       Vector &g, Vector &d, Vector &x, double alpha, int &nF, int &nG, double &ratio,
                       int &info);

// Where the sectioning phase moves the far end b of its bracket.  In both rules b
// takes the old near end a when the slope at the new trial points away from b;
// besides that, the class-based search also does so when the new value is not
// below f_b, the callback search when it is below f_b.
enum SectionRule { SectionWhenNotBelowB, SectionWhenBelowB };

// Most trials of the extrapolation phase of the bracketing search.
const int maxBracketingTrials = 100;

// The bracketing search from the trial step alpha0.  out receives the chosen step,
// its value and, where evaluated, its slope; x is not moved; g holds the gradient
// of the last value-and-gradient evaluation; f receives the value of every
// evaluation of the first phase.  A value that is not finite ends the search at the
// near end of the bracket (for the first trial: the start, step 0).
void bracketingSearch(LineFunction &fn, SectionRule rule, double alpha0, LineSearchValues &out, Vector &g,
                      Vector &d, Vector &x, double f0, double fbar, double &f, int &nF, int &nG, double rho,
                      double sigma, double tau1, double tau2, double tau3);

// The sectioning phase between the history entries a (the lower end) and b: at
// most 6 trials; out = the last trial (the near end a when a value is not finite).
void sectionBracket(LineFunction &fn, SectionRule rule, LineSearchValues &out, Vector &g, Vector &d, Vector &x,
                    double f0, double gp, double rho, double sigma, double tau2, double tau3,
                    ZQ::List<double> &steps, ZQ::List<double> &values, ZQ::List<LineSearchValues> &records,
                    int &nF, int &nG, int a, int b);

// A trial step from the records a and b aimed at the interval iv: the minimum of a
// quadratic model (slope at b unknown) or a cubic model over a few candidate
// points.  iv is rewritten: oriented like the pair and expressed in the
// coordinate z = (alpha - alpha_a) / (alpha_b - alpha_a).
double interpolateTrialStep(const ZQ::List<LineSearchValues> &records, int a, int b, StepInterval &iv);

// Entry points of the callback minimiser (the class-based ones are members of
// CConjugateGradient).  They run the searches above with the literals of the
// callback minimiser: Goldstein band [0.25, 0.75] aiming at 0.5, eps 1e-8; the
// sectioning rule SectionWhenBelowB.

// lo, hi: optional bounds (x is clamped into them after the accepted step when lo
// is given; a missing hi clamps from below only); applyStep: optional replacement
// of x = x + alpha d.
double goldsteinLineSearch(int n, double f0, double &f, Vector &g, Vector &d, Vector &x, double alpha,
                           int &objectiveCount, int &gradientCount, double &ratio, int &info,
                           CGObjective objective, const Vector *lo, const Vector *hi, CGApplyStep applyStep);

void cgLineSearch(CGObjective objective, double alpha0, LineSearchValues &result, Vector &g, Vector &d, Vector &x,
                  double f0, double fbar, double &f, int &objectiveCount, int &gradientCount, double rho,
                  double sigma, double tau1, double tau2, double tau3);

void cgSearchBracket(LineSearchValues &result, CGObjective objective, Vector &g, Vector &d, Vector &x, double f0,
                     double s0, double rho, double sigma, double tau2, double tau3, ZQ::List<double> &steps,
                     ZQ::List<double> &values, ZQ::List<LineSearchValues> &table, int &objectiveCount,
                     int &gradientCount, int a, int b);

double cgInterpolateStep(const ZQ::List<LineSearchValues> &table, int a, int b, StepInterval &interval);
