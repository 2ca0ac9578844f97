/*
 * Adapts plain function callbacks to the CGIterationProblem interface and runs the shared
 * conjugate-gradient loop with this minimiser's settings. CallbackIteration forwards objective
 * evaluations and both line searches to the callback and the free search functions, moves x in
 * place and records the optional history. minimizeCG builds the settings and the problem, then
 * runConjugateGradient updates the file-scope scalars by reference. Afterwards the history is cut
 * to the iterations actually run and the final f is returned.
 */
#include "numerics/minimize_cg.h"

#include <cmath>

#include "numerics/cg_iteration.h"

namespace {

// Iterations per variable when no limit is given.
int iterationsPerVariable = 20;

// The iteration scalars of the running minimisation (process-wide, so not re-entrant).
double cgValue;          // f
// These are handed by reference to runConjugateGradient; cgIteration's final value sizes the
// history.
double cgValueBefore;    // f before the current line search
int cgIteration;         // k
CGIterationScalars cgScalars;

class CallbackIteration : public CGIterationProblem {
public:
    CallbackIteration(CGObjective objective, CGNewDirection newDirection, const Vector *lo, const Vector *hi,
                      Vector *history, CGApplyStep applyStep, int maxIterations)
        : objective_(objective),
          newDirection_(newDirection),
          lo_(lo),
          hi_(hi),
          history_(history),
          applyStep_(applyStep),
          maxIterations_(maxIterations) {}

    double objective(int mode, Vector &g, Vector &x, double alpha, Vector &d) override {
        return objective_(mode, g, x, alpha, d);
    }
    void newDirection(Vector &x, Vector &d) override {
        // Without a callback the directions simply are not reported.
        if (newDirection_ != nullptr)
            newDirection_(x, d);
    }
    double goldstein(int n, double f0, double &f, Vector &g, Vector &d, Vector &x, double alpha, int &nF, int &nG,
                     double &ratio, int &info) override {
        // Only the Goldstein search receives the bounds and the step callback; the bracketing
        // search gets neither.
        return goldsteinLineSearch(n, f0, f, g, d, x, alpha, nF, nG, ratio, info, objective_, lo_, hi_,
                                   applyStep_);
    }
    void bracketing(double alpha0, LineSearchValues &out, Vector &g, Vector &d, Vector &x, double f0, double fbar,
                    double &f, int &nF, int &nG, double rho, double sigma, double tau1, double tau2,
                    double tau3) override {
        cgLineSearch(objective_, alpha0, out, g, d, x, f0, fbar, f, nF, nG, rho, sigma, tau1, tau2, tau3);
    }
    void moveAlong(Vector &x, double alpha, Vector &d) override {
        // A plain step with no bound handling; x must have as many components as d.
        for (int i = 0; i < x.n; ++i)
            x[i] += alpha * d[i];
    }
    void record(int k, const Vector &x, double f) override {
        if (history_ == nullptr)
            return;
        // A history shorter than the run needs grows, keeping its entries: at once to
        // what the limit can use, but never by less than doubling.
        const long long needed = 2LL * k + 2;
        // For example, an empty history at k = 0 with maxIterations 5 grows to min(16, 12) = 12
        // entries; with a negative maxIterations it grows only to what iteration k needs.
        if (history_->n < needed) {
            long long size = 2LL * history_->n + 16;
            const long long limit = maxIterations_ >= 0 ? 2LL * maxIterations_ + 2 : needed;
            if (size > limit)
                size = limit;
            if (size < needed)
                size = needed;
            history_->resize(static_cast<int>(size));
        }
        // Rounding can leave the dot product slightly negative, hence the clamp before the root.
        const double xx = dotProduct(x, x);
        (*history_)[2 * k] = std::sqrt(xx > 0.0 ? xx : 0.0);
        (*history_)[2 * k + 1] = f;
    }

private:
    CGObjective objective_;
    CGNewDirection newDirection_;
    const Vector *lo_;
    const Vector *hi_;
    Vector *history_;
    CGApplyStep applyStep_;
    int maxIterations_;
};

}  // namespace

double minimizeCG(CGObjective objective, CGNewDirection newDirection, Vector &x, int n, int traceInterval,
                  int maxIterations, const Vector *lo, const Vector *hi, int useGoldstein, Vector *history,
                  CGApplyStep applyStep, double fLowerBound) {
    // A negative limit is passed on as given.
    if (maxIterations == 0)
        maxIterations = iterationsPerVariable * n;

    CGIterationSettings settings;
    settings.iterationsPerVariable = iterationsPerVariable;
    settings.floorStepLimit = false;
    settings.freezeSlack = 0.0;
    settings.guardedRatio = false;
    settings.useGoldstein = useGoldstein != 0;
    settings.sigma = 0.25;
    settings.restartWeightD = 3.0;
    settings.restartWeightG = 1.0;
    settings.fTarget = fLowerBound;
    settings.lower = lo;
    settings.upper = hi;
    settings.logPath = "c:/tmp/cg.out";
    settings.limitLine = "terminated count>=maxiter\n";
    settings.logRestarts = false;

    CallbackIteration problem(objective, newDirection, lo, hi, history, applyStep, maxIterations);
    Vector g(n);
    Vector d(n);
    runConjugateGradient(problem, settings, x, n, maxIterations, traceInterval, d, g, cgValue, cgValueBefore,
                         cgIteration, cgScalars);
    // Trims or grows the history to the entries of iterations 0 through cgIteration.
    if (history != nullptr)
        history->resize(2 * (cgIteration + 1));
    return cgValue;
}
