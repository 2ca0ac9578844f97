/*
 * Minimises the problem's objective from x by nonlinear conjugate gradients. Each iteration builds
 * a direction from the last one and the gradient, clips the trial step at the nearest bound when
 * bounds are set, and runs the Goldstein or the bracketing line search. It then pins variables
 * sitting on a bound and decides whether the next direction continues (beta 1, step |g|) or
 * restarts from steepest descent (beta 0, step 1). All running state lives in the caller's x, d,
 * g, f, fOld, iteration and s, so the caller reads the final values there.
 */
#include "numerics/cg_iteration.h"

#include <cmath>
#include <cstdio>

#include "platform/debug_file.h"

namespace {

// The relative decrease of the last line search.
double relativeDecrease(double fOld, double f) { return (fOld - f) / std::fabs(1.0 + fOld); }

}  // namespace

double runConjugateGradient(CGIterationProblem &problem, const CGIterationSettings &settings, Vector &x, int n,
                            int maxIterations, int logEvery, Vector &d, Vector &g, double &f, double &fOld,
                            int &iteration, CGIterationScalars &s) {
    if (maxIterations == 0)
        maxIterations = settings.iterationsPerVariable * n;

    std::FILE *log = nullptr;
    if (logEvery > 0 && logEvery < maxIterations) {
        log = Platform::openDebugFile(settings.logPath, "a");
        if (log != nullptr)
            std::fprintf(log, "CG start, maxiter=%d\n", maxIterations);
    }

    const Vector *lower = settings.lower;
    const Vector *upper = settings.lower != nullptr ? settings.upper : nullptr;

    int info = 0;
    d.fill(0.0);
    problem.newDirection(x, d);
    // With d zero and alpha 0 this gives the value and gradient at x itself.
    f = problem.objective(1, g, x, 0.0, d);
    // fOld = f + 1 lets the first decrease test pass: f = 3 gives fOld = 4 and 1 / |1 + 4| = 0.2.
    fOld = f + 1.0;
    int nF = 0;
    int nG = 1;

    Vector gOld(g);  // the gradient at the start of the iteration
    s.w = dotProduct(g, gOld);
    s.alpha = std::sqrt(s.w);
    s.gamma = 1.0;
    d.fill(0.0);
    s.beta = 0.0;
    s.ratio = 0.0;
    s.restartMeasure = 0.0;
    s.wOld = 0.0;
    iteration = 0;
    int restarts = 1;
    int sinceRestart = 0;
    problem.record(0, x, f);

    // "Not above" tests, so that a value that is not a number stops the loop too.
    while (s.w > 0.0 && info == 0) {
        if (!(dotProduct(g, g) > 1e-32))
            break;
        if (iteration >= maxIterations)
            break;
        if (!(relativeDecrease(fOld, f) > 1e-16))
            break;
        if (!(s.alpha > 1e-16))
            break;
        if (!(f > settings.fTarget))
            break;
        if (problem.aborted())
            break;

        ++iteration;
        // With gamma = beta (g.d) + 1 this makes g.d = -1 for the new direction.
        s.gamma = s.gamma / s.w;
        // First pass with g = (3, 4): w = 25, gamma = 1 / 25 and beta 0, so d = (-0.12, -0.16),
        // g.d = -1 and the trial step alpha is |g| = 5.
        for (int i = 0; i < n; ++i)
            d[i] = s.beta * d[i] - s.gamma * gOld[i];
        problem.newDirection(x, d);
        s.wOld = s.w;
        fOld = f;

        if (lower != nullptr) {
            // Smallest positive step at which a moving variable reaches a bound: x = 0.5, lower 0,
            // d = -0.25 give 2; 1e32 means no limit, and components with |d| up to 1e-8 are
            // ignored.
            double maxStep = 1e32;
            for (int i = 0; i < n; ++i) {
                if (std::fabs(d[i]) <= 1e-8)
                    continue;
                const double a = ((*lower)[i] - x[i]) / d[i];
                if (a > 0.0 && a < maxStep)
                    maxStep = a;
                if (upper != nullptr) {
                    const double b = ((*upper)[i] - x[i]) / d[i];
                    if (b > 0.0 && b < maxStep)
                        maxStep = b;
                }
            }
            // The floor keeps a nearly touching bound from shrinking the step below alpha / 1000;
            // a step that then passes the bound is pinned back by the freeze below.
            if (settings.floorStepLimit && maxStep < s.alpha / 1000.0)
                maxStep = s.alpha / 1000.0;
            if (maxStep < s.alpha)
                s.alpha = maxStep;
        }

        if (settings.useGoldstein) {
            s.alpha = problem.goldstein(n, fOld, f, g, d, x, s.alpha, nF, nG, s.ratio, info);
        } else {
            const double gd = dotProduct(g, d);
            LineSearchValues out;
            problem.bracketing(s.alpha, out, g, d, x, fOld, 0.0, f, nF, nG, 0.1, settings.sigma, 9.0, 0.1, 0.5);
            s.alpha = out.alpha;
            f = out.f;
            // x moves only on a real decrease; otherwise f is taken from the search but x stays
            // put, and the decrease test ends the loop.
            if (relativeDecrease(fOld, f) > 1e-16) {
                problem.moveAlong(x, s.alpha, d);
                if (std::fabs(s.alpha) > 1e-17) {
                    if (settings.guardedRatio) {
                        const double predicted = std::fabs(s.alpha * gd);
                        // Example: alpha 2, g.d = -1 and f - fOld = -1.5 give -0.75 here, while
                        // the unguarded form below gives 0.75, since it keeps the sign of alpha
                        // g.d.
                        s.ratio = (f - fOld) / (predicted > 2.2e-16 ? predicted : 2.2e-16);
                    } else {
                        s.ratio = (f - fOld) / (s.alpha * gd);
                    }
                } else {
                    s.ratio = 1.0;
                }
            }
        }
        problem.record(iteration, x, f);

        if (lower != nullptr) {
            const double slack = settings.freezeSlack;
            for (int i = 0; i < n; ++i) {
                // A variable on or past its lower bound whose gradient does not push it back
                // inside (within freezeSlack) is pinned, and its d and g are zeroed so it drops
                // out of g.g and the next direction.
                if (x[i] - (*lower)[i] < 1e-8 && g[i] > -slack) {
                    d[i] = 0.0;
                    g[i] = 0.0;
                    x[i] = (*lower)[i];
                }
                if (upper != nullptr && (*upper)[i] - x[i] < 1e-8 && g[i] < slack) {
                    d[i] = 0.0;
                    g[i] = 0.0;
                    x[i] = (*upper)[i];
                }
            }
        }

        // g.d shows how far the search was from exact along d, and overlap shows how much the new
        // gradient repeats the old one relative to the old g.g; a weighted sum above 1 restarts.
        const double gd = dotProduct(g, d);
        const double overlap = dotProduct(g, gOld) / s.wOld;
        s.restartMeasure =
            settings.restartWeightD * std::fabs(0.7 * gd) + settings.restartWeightG * std::fabs(overlap);
        // gOld takes the new gradient only after the overlap is measured; from here it seeds the
        // next direction.
        gOld = g;
        s.w = dotProduct(g, g);

        if (log != nullptr && iteration % logEvery == 0)
            std::fprintf(log, "%3d %3d(%3d) %7g %7g %7g %7g %d d=%5g cg=%5g\n", iteration, nF, nG, f, s.w,
                         s.ratio, s.alpha, sinceRestart + 1, s.restartMeasure, dotProduct(g, gOld) / s.wOld);

        if (problem.restartAllowed(iteration) && s.restartMeasure > 1.0) {
            s.beta = 0.0;
            s.alpha = 1.0;
            ++restarts;
            sinceRestart = 0;
        } else {
            s.beta = 1.0;
            s.alpha = std::sqrt(s.w);
            ++sinceRestart;
        }
        if (problem.forceRestart(x, gOld)) {
            s.beta = 0.0;
            s.alpha = 1.0;
            ++restarts;
            sinceRestart = 0;
        }
        s.gamma = s.beta * gd + 1.0;
    }

    if (log != nullptr) {
        if (!(s.w > 0.0))
            std::fputs("terminated w<=0\n", log);
        if (info != 0)
            std::fputs("terminated info!=0\n", log);
        if (dotProduct(g, g) < 1e-32)
            std::fputs("terminated g*g<1E-32\n", log);
        if (iteration >= maxIterations)
            std::fputs(settings.limitLine, log);
        const double decrease = relativeDecrease(fOld, f);
        if (decrease < 1e-16)
            std::fprintf(log, "terminated falt-f/fabs(1+falt)=%20.16f\n", decrease);
        if (!(s.alpha > 1e-16))
            std::fputs("terminated alpha too small", log);
        if (settings.logRestarts && restarts != 0)
            std::fprintf(log, "restarts = %i\n", restarts);
        std::fclose(log);
    }
    return f;
}
