/*
 * Holds the state of a conjugate-gradient minimisation and connects it to the shared iteration
 * routine. minimize fills a settings record from the fields and hands runConjugateGradient a
 * ProblemIteration. That adapter forwards every objective, line-search, step and hook call back to
 * this object. Objective calls go through computeObjective, which either passes straight to
 * evaluate or builds the gradient from forward differences of values, with m_bProbe marking the
 * probe calls. The bounds are owned heap copies that step clamps into and that the Goldstein
 * search and the settings receive as pointers.
 */
#include "numerics/conjugate_gradient.h"

#include <fstream>
#include <iostream>

#include "numerics/cg_iteration.h"
#include "platform/debug_file.h"

// Each of the three work vectors gets n components, and no bounds are installed, so step only
// moves x until a bound setter is called.
CConjugateGradient::CConjugateGradient(int n, bool useGoldstein)
    : m_maxiter(0),
      m_restartWeightD(3.0),
      m_restartWeightG(1.0),
      m_mu1(0.25),
      m_mu2(0.75),
      m_fdStep(1e-7),
      m_eps(1e-8),
      m_fTarget(1e-16),
      m_work(n),
      m_d(n),
      m_g(n),
      m_f(0.0),
      m_falt(0.0),
      m_bFiniteDifferences(false),
      m_bGoldstein(useGoldstein),
      m_n(n),
      m_iter(0),
      m_lower(nullptr),
      m_upper(nullptr),
      m_bProbe(false) {}

CConjugateGradient::~CConjugateGradient() {
    // Both pointers are either null or owned copies made by the setters.
    delete m_lower;
    delete m_upper;
}

// Default hooks: no reaction to a new direction, no forced restart, the restart test always
// allowed, and never aborted.
void CConjugateGradient::onIteration(Vector &, Vector &) {}

bool CConjugateGradient::forceRestart(Vector &, Vector &) { return false; }

bool CConjugateGradient::shouldRestart(int) { return true; }

bool CConjugateGradient::isAborted() { return false; }

void CConjugateGradient::step(Vector &x, double alpha, Vector &d) {
    // Only components present in both x and d move, so a shorter d leaves the tail of x unchanged.
    const int count = x.n < d.n ? x.n : d.n;
    for (int i = 0; i < count; ++i)
        x[i] += alpha * d[i];
    // The test !(lower < x) also resets a component equal to the bound, and turns a NaN component
    // into the bound; both clamp loops run to m_n, so each bound vector needs at least m_n
    // components.
    if (m_lower != nullptr)
        for (int i = 0; i < m_n; ++i)
            if (!((*m_lower)[i] < x[i]))
                x[i] = (*m_lower)[i];
    // The upper clamp runs after the lower one, so where the bounds cross, the upper bound wins.
    if (m_upper != nullptr)
        for (int i = 0; i < m_n; ++i)
            if ((*m_upper)[i] < x[i])
                x[i] = (*m_upper)[i];
}

void CConjugateGradient::setLowerBounds(const Vector &lower) {
    // The copy is made before the old vector is deleted, so passing *m_lower itself still works.
    Vector *copy = new Vector(lower);
    delete m_lower;
    m_lower = copy;
}

void CConjugateGradient::setUpperBounds(const Vector &upper) {
    Vector *copy = new Vector(upper);
    delete m_upper;
    m_upper = copy;
}

void CConjugateGradient::setSize(int n) {
    m_n = n;
    m_work.resize(n);
    m_d.resize(n);
    m_g.resize(n);
}

double CConjugateGradient::computeObjective(int mode, Vector &g, Vector &x, double alpha, Vector &d) {
    // The flag is cleared on every call, so only the probe evaluations of the finite-difference
    // branch see it true.
    m_bProbe = false;
    if (m_bFiniteDifferences && mode == 1) {
        // Forward differences: f is the unshifted value; for each i, x[i] is shifted by m_fdStep,
        // re-evaluated in mode 0 and shifted back, so g[i] = (f(x + h e_i) - f) / h; with n = 3
        // that is 4 evaluate calls.
        const double f = evaluate(0, g, x, alpha, d);
        m_bProbe = true;
        for (int i = 0; i < m_n; ++i) {
            x[i] += m_fdStep;
            g[i] = (evaluate(0, g, x, alpha, d) - f) / m_fdStep;
            x[i] -= m_fdStep;
        }
        // The value returned is the unshifted one, not the last probe's.
        return f;
    }
    return evaluate(mode, g, x, alpha, d);
}

bool CConjugateGradient::checkGradient(Vector &x) {
    Vector finite(x.n);
    Vector zero(x.n);
    Vector exact(x.n);
    const bool wasFinite = m_bFiniteDifferences;
    m_bFiniteDifferences = true;

    // Probes use alpha 0 and a zero direction, so every evaluation is at x itself.
    const double f0 = evaluate(0, exact, x, 0.0, zero);
    m_bProbe = true;
    for (int i = 0; i < m_n; ++i) {
        x[i] += m_fdStep;
        finite[i] = (evaluate(0, exact, x, 0.0, zero) - f0) / m_fdStep;
        x[i] -= m_fdStep;
    }
    m_bFiniteDifferences = false;
    m_bProbe = false;
    // The exact gradient comes from one mode 1 call with the flag off and m_bProbe false.
    evaluate(1, exact, x, 0.0, zero);

    std::ofstream file;
    // The file is written only when the debug stream opens; the console copy only for fewer than
    // 1000 variables.
    if (Platform::openDebugStream(file, "c:/tmp/g.txt", std::ios_base::out | std::ios_base::trunc)) {
        file << "g:finite versus g exact" << std::endl;
        for (int i = 0; i < exact.n; ++i)
            file << i << "\t" << finite[i] << " \t" << exact[i] << "\t diff=" << finite[i] - exact[i] << std::endl;
    }
    if (m_n < 1000) {
        std::cout << "g:finite versus g exact" << std::endl;
        for (int i = 0; i < exact.n; ++i)
            std::cout << i << "\t" << finite[i] << " \t" << exact[i] << " \t diff=" << finite[i] - exact[i]
                      << std::endl;
    }
    m_bFiniteDifferences = wasFinite;
    // The result is always true; the comparison is output only.
    return true;
}

// ---------------------------------------------------------------------------
// minimize

namespace {

// The problem as the shared iteration sees it.
class ProblemIteration : public CGIterationProblem {
public:
    // Holds only a reference, so it must not outlive the problem; minimize keeps it on the stack
    // for one run.
    explicit ProblemIteration(CConjugateGradient &problem) : problem_(problem) {}

    double objective(int mode, Vector &g, Vector &x, double alpha, Vector &d) override {
        return problem_.computeObjective(mode, g, x, alpha, d);
    }
    void newDirection(Vector &x, Vector &d) override { problem_.onIteration(x, d); }
    double goldstein(int n, double f0, double &f, Vector &g, Vector &d, Vector &x, double alpha, int &nF, int &nG,
                     double &ratio, int &info) override {
        // Either bound pointer may be null when that side has no bounds.
        return problem_.GoldsteinLineSearch(n, f0, f, g, d, x, alpha, nF, nG, ratio, info, problem_.m_lower,
                                            problem_.m_upper);
    }
    void bracketing(double alpha0, LineSearchValues &out, Vector &g, Vector &d, Vector &x, double f0, double fbar,
                    double &f, int &nF, int &nG, double rho, double sigma, double tau1, double tau2,
                    double tau3) override {
        problem_.LineSearch(alpha0, out, g, d, x, f0, fbar, f, nF, nG, rho, sigma, tau1, tau2, tau3);
    }
    // Moves go through the virtual step, so an override applies to every move the iteration makes.
    void moveAlong(Vector &x, double alpha, Vector &d) override { problem_.step(x, alpha, d); }
    bool aborted() override { return problem_.isAborted(); }
    bool restartAllowed(int iteration) override { return problem_.shouldRestart(iteration); }
    bool forceRestart(Vector &x, Vector &g) override { return problem_.forceRestart(x, g); }

private:
    CConjugateGradient &problem_;
};

}  // namespace

double CConjugateGradient::minimize(Vector &x, int maxiter, int logEvery) {
    m_maxiter = maxiter;
    CGIterationSettings settings;
    settings.iterationsPerVariable = 5;
    settings.floorStepLimit = true;
    settings.freezeSlack = 1e-8;
    settings.guardedRatio = true;
    settings.useGoldstein = m_bGoldstein;
    settings.sigma = 0.025;
    settings.restartWeightD = m_restartWeightD;
    settings.restartWeightG = m_restartWeightG;
    settings.fTarget = m_fTarget;
    // The settings share the owned bound vectors that step uses rather than copies of them.
    settings.lower = m_lower;
    settings.upper = m_upper;
    settings.logPath = "c:/tmp/cg.log";
    settings.limitLine = "terminated m_iter>=maxiter\n";
    settings.logRestarts = true;

    ProblemIteration iteration(*this);
    CGIterationScalars scalars;
    // m_d, m_g, m_f, m_falt and m_iter are passed by reference and hold the final state after the
    // run; scalars is fresh for each run.
    return runConjugateGradient(iteration, settings, x, m_n, maxiter, logEvery, m_d, m_g, m_f, m_falt, m_iter,
                                scalars);
}
