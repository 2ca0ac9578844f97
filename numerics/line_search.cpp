/*
 * Provides the two line searches of the conjugate-gradient minimisers and the adapters that let
 * the class-based and callback-based minimisers share them. goldsteinSearch grows or shrinks the
 * step until the ratio of actual to predicted decrease lies in the band [mu1, mu2];
 * bracketingSearch extends the step until it brackets a minimum, then sectionBracket narrows the
 * bracket, with interpolateTrialStep choosing each trial from a quadratic or cubic model. The
 * searches reach the objective only through LineFunction: value with mode 0 gives f at x + alpha
 * d, mode 1 also leaves the gradient in g, and acceptStep moves x. The two entry families differ
 * only in the adapter and the SectionRule they pass down.
 */
#include "numerics/line_search.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <iostream>

#include "numerics/conjugate_gradient.h"

namespace {

// A slope at or above this counts as not evaluated.
const double unknownSlope = 1.7976931348623158e307;

// Used to end a search early when a value or slope turns out infinite or NaN.
bool isFinite(double v) { return std::isfinite(v); }

// x clamped into the bounds: components below lower[i] (or not comparable) are
// raised to it, then those above upper[i] lowered to it; without upper bounds only
// the lower ones apply.
void clampIntoBounds(Vector &x, const Vector &lower, const Vector *upper) {
    if (upper != nullptr) {
        x = clampVector(x, lower, *upper);
        return;
    }
    for (int i = 0; i < x.n; ++i)
        if (!(x[i] >= lower[i]))
            x[i] = lower[i];
}

}  // namespace

// v lies between lo and hi in either order: t is 0 at hi and 1 at lo. Example: lo = 2, hi = 1, v =
// 1.5 give t = 0.5. When lo equals hi, t is infinite or NaN and nothing is contained.
bool StepInterval::contains(double v) const {
    const double t = (hi - v) / (hi - lo);
    return t >= 0.0 && t <= 1.0;
}

// Horner's rule with coefficients[i] multiplying z^i: {1, 2, 3} at z = 2 gives (3*2 + 2)*2 + 1 =
// 17. An empty vector gives 0.
double evaluatePolynomial(const Vector &coefficients, double z) {
    double result = 0.0;
    for (int i = coefficients.n - 1; i >= 0; --i)
        result = result * z + coefficients[i];
    return result;
}

// ---------------------------------------------------------------------------
// Goldstein search

double goldsteinSearch(LineFunction &fn, const GoldsteinSettings &settings, int n, double f0, double &f,
                       Vector &g, Vector &d, Vector &x, double alpha, int &nF, int &nG, double &ratio,
                       int &info) {
    // Judges a step by r = (f - f0)/(alpha gp), the actual decrease over the decrease the slope
    // predicts: r near 1 means the step could be longer, small r that it overshoots. floor = eps^2
    // is the size below which steps and relative decreases count as negligible.
    const double mu1 = settings.mu1;
    const double mu2 = settings.mu2;
    const double mid = settings.mid;
    const double floor = settings.eps * settings.eps;

    ratio = 0.0;
    info = 0;
    // gp is the slope of f along d. When it is positive a notice is printed and d becomes -1/g_i
    // in each component with |g_i| > eps, making each such term of g.d equal to -1, so three such
    // components give gp = -3; info = 4 records the replacement.
    double gp = dotProduct(g, d);
    if (gp > 0.0) {
        char text[64];
        std::snprintf(text, sizeof text, " gp ist %10.5g \n", gp);
        std::cout << text << "p ist keine Abstiegsrichtung, versuche -1/g\n";
        for (int i = 0; i < n; ++i)
            d[i] = std::fabs(g[i]) > settings.eps ? -1.0 / g[i] : 0.0;
        info = 4;
        gp = dotProduct(g, d);
    }
    // A slope this flat offers no usable decrease, so no step is taken.
    if (std::fabs(gp) < 1e-10) {
        info = 4;
        return 0.0;
    }

    double fbest = f0;
    double abest = 0.0;  // the trial of fbest
    const double dd = dotProduct(d, d);
    double r = 0.0;
    // Every trial updates f, the ratio r and, when f improves, the best trial (abest, fbest) that
    // the acceptance test uses.
    auto evaluateAt = [&](double a) {
        f = fn.value(0, g, x, a, d);
        ++nF;
        if (f < fbest) {
            fbest = f;
            abest = a;
        }
        r = (f - f0) / (a * gp);
        ratio = r;
    };

    evaluateAt(alpha);
    // The two trial records P = (aP, rP) and Q = (aQ, rQ) that bracket the band.
    double aP = 0.0, rP = 1.0, aQ = 0.0, rQ = 0.0;
    // Example with mu1 = 0.25 and mu2 = 0.75: mid is 0.5, so a first ratio of 0.9 expands and 0.1
    // reduces; when neither branch runs the first trial is kept as it is.
    const bool expand = r > mid && r != mu2;
    const bool reduce = r < mid && r != mu1;
    if (expand || reduce) {
        if (expand) {
            int doublings = 0;
            // Doubling continues while the ratio stays above mu2, f stays below f0, alpha dd stays
            // under 1e10 and fewer than 21 doublings have run; P keeps the step before the last
            // one.
            do {
                aP = alpha;
                rP = r;
                alpha = 2.0 * alpha;
                evaluateAt(alpha);
                ++doublings;
            } while (doublings < 21 && r > mu2 && alpha * dd < 1e10 && f < f0);
            // A step this long in the scale of d is treated as an unbounded direction: info 4 and
            // no step.
            if (alpha * dd >= 1e10) {
                info = 4;
                return 0.0;
            }
            aQ = alpha;
            rQ = r;
            // Bisection between P and Q for up to 20 passes: a midpoint with ratio above mu2
            // replaces P, any other replaces Q, until a ratio falls in the band.
            for (int pass = 0; pass < 20 && (r < mu1 || r > mu2); ++pass) {
                alpha = 0.5 * (aP + aQ);
                evaluateAt(alpha);
                if (r > mu2) {
                    aP = alpha;
                    rP = r;
                } else {
                    aQ = alpha;
                    rQ = r;
                }
            }
        } else {
            // Shrinking divides by 15 each time, up to 21 times, while the ratio stays below mu1
            // and the step stays above the negligible size; Q is the last step, P the one before
            // it.
            int divisions = 0;
            do {
                aP = alpha;
                rP = r;
                alpha = alpha / 15.0;
                evaluateAt(alpha);
                ++divisions;
            } while (divisions < 21 && r < mu1 && alpha * dd > floor);
            aQ = alpha;
            rQ = r;
            // When shrinking ended on a negligible step there is nothing to bisect, and the
            // interpolation below starts from the two records as they are.
            if (alpha * dd > floor) {
                for (int pass = 0; pass < 20 && (r < mu1 || r > mu2) && std::fabs(aQ - aP) > floor; ++pass) {
                    alpha = 0.5 * (aP + aQ);
                    evaluateAt(alpha);
                    if (r < mu1) {
                        aP = alpha;
                        rP = r;
                    } else {
                        aQ = alpha;
                        rQ = r;
                    }
                }
            }
        }

        // The step at which the line through the two records reaches the ratio 0.5.
        if (std::fabs(rQ - rP) < 1e-10)
            alpha = aP;
        else
            alpha = aP - (aP - aQ) * (0.5 - rP) / (rQ - rP);
        if (!(alpha >= 0.0))  // negative, or not a number
            alpha = aP;
        // The interpolated step is kept if its ratio lands in the band; otherwise the record whose
        // ratio is nearer mid is evaluated again and kept.
        evaluateAt(alpha);
        if (!(mu1 <= r && r <= mu2)) {
            alpha = std::fabs(rQ - mid) < std::fabs(rP - mid) ? aQ : aP;
            evaluateAt(alpha);
        }
    }

    // Acceptance: the last trial, when it is not negligible and some trial decreased f.  A last
    // trial that did not lower f (the fall-back choice between the two records looks at the
    // ratios only) gives way to the lowest trial: an accepted step never makes f grow.
    if (!(f < f0) && fbest < f0)
        alpha = abest;
    // A step is accepted only if alpha dd and the relative decrease (f0 - fbest)/|1 + f0| both
    // reach floor. Acceptance asks value for the gradient at the step, moves x through acceptStep
    // and recomputes the ratio from the final f.
    if (alpha * dd >= floor && (f0 - fbest) / std::fabs(1.0 + f0) >= floor) {
        info = 0;
        f = fn.value(1, g, x, alpha, d);
        fn.acceptStep(x, alpha, d);
        ++nG;
        ratio = (f - f0) / (alpha * gp);
        return alpha;
    }
    // Failure leaves x unchanged, restores f to f0 and reports info 3 with ratio 1.
    info = 3;
    f = f0;
    ratio = 1.0;
    return 0.0;
}

// ---------------------------------------------------------------------------
// Bracketing search

double interpolateTrialStep(const ZQ::List<LineSearchValues> &records, int a, int b, StepInterval &iv) {
    // Models f on the line through records a and b in the variable z, where alpha = ra.alpha + z
    // h, so z = 0 is record a and z = 1 record b, and returns the step of the candidate with the
    // lowest model value.
    const LineSearchValues &ra = records[a];
    const LineSearchValues &rb = records[b];
    const double h = rb.alpha - ra.alpha;

    // Orient the interval like the pair, then express it in z.
    if ((h < 0.0 && iv.hi - iv.lo > 0.0) || (h > 0.0 && iv.hi - iv.lo < 0.0)) {
        // The swap keeps iv.lo on the side of a, so after the change of variable below iv.lo <
        // iv.hi in z.
        const double t = iv.lo;
        iv.lo = iv.hi;
        iv.hi = t;
    }
    // Example: a at alpha 1, b at alpha 3 (h = 2) and iv = [1.2, 2.4] give z in [0.1, 0.7].
    iv.lo = (iv.lo - ra.alpha) / h;
    iv.hi = (iv.hi - ra.alpha) / h;

    const StepInterval unit(0.0, 1.0);
    const double fa = ra.f;
    const double fb = rb.f;
    const double fmin = fa < fb ? fa : fb;
    // sa is the slope at a with respect to z, the line slope scaled by h.
    const double sa = h * ra.gtp;

    // Candidates (model value, z), in the order they are collected.
    double value[10];
    // At most nine candidates are ever added (three samples, the two ends, two stationary points
    // and two interval ends), so ten slots suffice.
    double zs[10];
    int count = 0;
    auto add = [&](double v, double z) {
        value[count] = v;
        zs[count] = z;
        ++count;
    };

    // A slope of DBL_MAX marks the gradient at b as not yet evaluated, so only a quadratic through
    // f_a, the slope at a and f_b is built. Example: fa = 1, sa = -2, fb = 0.5 give q[2] = 1.5 and
    // a vertex at z = 2/3 with value 1/3, kept because it is below fmin = 0.5.
    if (rb.gtp >= unknownSlope) {
        // Quadratic through f_a, s_a and f_b.
        Vector q(3);
        q[0] = fa;
        q[1] = sa;
        q[2] = fb - fa - sa;
        add(fa, 0.0);
        add(fb, 1.0);
        const double zStar = -sa / (2.0 * q[2]);
        const double qStar = evaluatePolynomial(q, zStar);
        if ((iv.contains(zStar) || unit.contains(zStar)) && qStar < fmin)
            add(qStar, zStar);
        add(evaluatePolynomial(q, iv.lo), iv.lo);
        add(evaluatePolynomial(q, iv.hi), iv.hi);
    } else {
        // Cubic Hermite model through both values and slopes.
        const double sb = h * rb.gtp;
        // A cubic matching f and the slope at both ends; its stationary points solve p[1] + 2 p[2]
        // z + 3 p[3] z^2 = 0, whose discriminant is D.
        Vector p(4);
        p[0] = fa;
        p[1] = sa;
        p[2] = 3.0 * (fb - fa) - 2.0 * sa - sb;
        p[3] = sa + sb - 2.0 * (fb - fa);
        const double D = p[2] * p[2] - 3.0 * p[3] * sa;
        // D is floored at 1e-16 only for the square root; the branch below still tests the
        // unclamped D.
        const double root = std::sqrt(D > 1e-16 ? D : 1e-16);
        double z1, z2;
        // With no real stationary point the model is sampled at 0.5 and at 4 and -4, which also
        // stand in for the two roots below.
        if (D < 0.0) {
            add(evaluatePolynomial(p, 0.5), 0.5);
            add(evaluatePolynomial(p, 4.0), 4.0);
            add(evaluatePolynomial(p, -4.0), -4.0);
            z1 = 4.0;
            z2 = -4.0;
        } else {
            z1 = (-p[2] + root) / (3.0 * p[3]);
            z2 = (-p[2] - root) / (3.0 * p[3]);
        }
        add(fa, 0.0);
        add(fb, 1.0);
        const double p1 = evaluatePolynomial(p, z1);
        if (iv.contains(z1) || unit.contains(z1) || p1 < fmin)
            add(p1, z1);
        const double pLo = evaluatePolynomial(p, iv.lo);
        if (pLo < fmin)
            add(pLo, iv.lo);
        const double p2 = evaluatePolynomial(p, z2);
        if (iv.contains(z2) || unit.contains(z2) || p2 < fmin)
            add(p2, z2);
        const double pHi = evaluatePolynomial(p, iv.hi);
        if (pHi < fmin)
            add(pHi, iv.hi);
    }

    // Ties keep the candidate collected first, so the collection order decides between equal model
    // values.
    int best = 0;
    for (int k = 1; k < count; ++k)
        if (value[k] < value[best])
            best = k;
    return ra.alpha + zs[best] * h;
}

// Narrows a bracket in which a is the best step so far meeting sufficient decrease and b the other
// end, for at most six trials. Each trial is kept away from both ends by the fractions tau2 and
// tau3 of the bracket, and a trial meeting the curvature test |slope| <= -sigma gp ends the
// search.
void sectionBracket(LineFunction &fn, SectionRule rule, LineSearchValues &out, Vector &g, Vector &d, Vector &x,
                    double f0, double gp, double rho, double sigma, double tau2, double tau3,
                    ZQ::List<double> &steps, ZQ::List<double> &values, ZQ::List<LineSearchValues> &records,
                    int &nF, int &nG, int a, int b) {
    for (int trial = 0;; ++trial) {
        const double alphaA = records[a].alpha;
        const double alphaB = records[b].alpha;
        // Stops once the bracket has shrunk to nothing relative to 1 + alphaA.
        if (std::fabs(alphaB - alphaA) / (1.0 + alphaA) <= 1e-32)
            break;
        if (trial >= 6)
            break;
        StepInterval iv(alphaA + tau2 * (alphaB - alphaA), alphaB - tau3 * (alphaB - alphaA));
        const double alpha = interpolateTrialStep(records, a, b, iv);
        steps.append(alpha);
        double v = fn.value(0, g, x, alpha, d);
        ++nF;
        values.append(v);
        // The new record carries slope DBL_MAX until its gradient is known, which makes
        // interpolateTrialStep use the quadratic model with it.
        const int j = records.append(LineSearchValues(alpha, v, DBL_MAX));
        // A non-finite value ends sectioning with the current a.
        if (!isFinite(v)) {
            out = records[a];
            return;
        }
        // A trial above the sufficient-decrease line f0 + rho alpha gp, or above f at a, becomes
        // the new far end.
        if (v > f0 + rho * alpha * gp || v > records[a].f) {
            b = j;
            continue;
        }
        v = fn.value(1, g, x, alpha, d);
        ++nG;
        const double s = dotProduct(g, d);
        records[j] = LineSearchValues(alpha, v, s);
        if (!isFinite(v) || !isFinite(s)) {
            out = records[a];
            return;
        }
        if (std::fabs(s) <= -sigma * gp)
            break;
        const int oldA = a;
        a = j;
        const bool lowerThanB = v < records[b].f;
        // The old a becomes the far end when the slope at the trial points towards b, since the
        // minimum then lies between the old and new a, or when the value rule holds:
        // SectionWhenNotBelowB swaps when the trial is not below b, SectionWhenBelowB when it is.
        const bool valueRule = rule == SectionWhenNotBelowB ? !lowerThanB : lowerThanB;
        if ((records[b].alpha - alpha) * s >= 0.0 || valueRule)
            b = oldA;
    }
    // out gets the most recently appended record, whichever end it became.
    out = records[records.count - 1];
}

// Tries growing steps until one meets the value target fbar or the curvature test, or a minimum is
// bracketed and sectionBracket finishes. records[0] is the start at alpha 0 with value f0 and
// slope gp, and steps[i] is the i-th trial.
void bracketingSearch(LineFunction &fn, SectionRule rule, double alpha0, LineSearchValues &out, Vector &g,
                      Vector &d, Vector &x, double f0, double fbar, double &f, int &nF, int &nG, double rho,
                      double sigma, double tau1, double tau2, double tau3) {
    const double gp = dotProduct(g, d);
    ZQ::List<double> steps;
    ZQ::List<double> values;
    ZQ::List<LineSearchValues> records;
    steps.reserve(10, false);
    values.reserve(10, false);
    records.reserve(10, false);
    steps.append(0.0);
    steps.append(alpha0);
    values.append(f0);
    records.append(LineSearchValues(0.0, f0, gp));

    // The step at which the sufficient-decrease line reaches fbar.
    const double mu = (fbar - f0) / (rho * gp);
    // mu is where the line f0 + rho alpha gp reaches fbar; no step beyond it is needed, so the
    // first trial is capped there.
    if (mu < steps[1])
        steps[1] = mu;

    for (int i = 1;; ++i) {
        double v = fn.value(0, g, x, steps[i], d);
        f = v;
        ++nF;
        // A value over 1e10 times f0 is taken as a blow-up and the trial is retried at a
        // thousandth of the step: a step of 5 becomes 0.005.
        if (v > 1e10 * f0) {
            steps[i] = steps[i] < 0.001 * steps[i] ? steps[i] : 0.001 * steps[i];
            v = fn.value(0, g, x, steps[i], d);
            f = v;
            ++nF;
        }
        values.append(v);
        records.append(LineSearchValues(steps[i], v, DBL_MAX));
        if (!isFinite(v)) {
            out = records[i - 1];
            return;
        }
        // Reaching fbar ends the search with only alpha and f of out set.
        if (v <= fbar) {
            out.alpha = steps[i];
            out.f = v;
            return;
        }
        // Sufficient decrease failed or f rose from the previous trial, so a minimum lies between
        // trials i - 1 and i. After sectioning, if the last record is higher than the one before
        // it, out reports that earlier one instead.
        if (v > f0 + rho * steps[i] * gp || v >= values[i - 1]) {
            sectionBracket(fn, rule, out, g, d, x, f0, gp, rho, sigma, tau2, tau3, steps, values, records, nF,
                           nG, i - 1, i);
            const int last = records.count - 1;
            if (records[last].f > records[last - 1].f) {
                out.alpha = records[last - 1].alpha;
                out.f = records[last - 1].f;
            }
            return;
        }
        v = fn.value(1, g, x, steps[i], d);
        f = v;
        ++nG;
        const double s = dotProduct(g, d);
        records[i] = LineSearchValues(steps[i], v, s);
        if (!isFinite(v) || !isFinite(s)) {
            out = records[i - 1];
            return;
        }
        // Curvature test met: step i is accepted.
        if (std::fabs(s) <= -sigma * gp) {
            out = records[i];
            return;
        }
        // A non-negative slope means the minimum was passed, so the bracket runs from i back to i
        // - 1.
        if (s >= 0.0) {
            sectionBracket(fn, rule, out, g, d, x, f0, gp, rho, sigma, tau2, tau3, steps, values, records, nF,
                           nG, i, i - 1);
            return;
        }
        // maxBracketingTrials bounds the number of extensions; the latest trial is returned.
        if (i >= maxBracketingTrials) {
            out = records[i];
            return;
        }
        const double alphaI = records[i].alpha;
        const double alphaPrev = records[i - 1].alpha;
        // If mu lies within 2 alphaI - alphaPrev it is tried next; otherwise the step is
        // interpolated in the interval from that reach to the nearer of mu and alphaI + tau1
        // (alphaI - alphaPrev). Example: alphaPrev 1, alphaI 2, tau1 9 and mu 50 give [3, 11].
        const double reach = 2.0 * alphaI - alphaPrev;
        if (mu <= reach) {
            steps.append(mu);
        } else {
            const double far = alphaI + tau1 * (alphaI - alphaPrev);
            StepInterval iv(reach, mu < far ? mu : far);
            steps.append(interpolateTrialStep(records, i, i - 1, iv));
        }
    }
}

// ---------------------------------------------------------------------------
// Entry points of the class-based minimiser

namespace {

// Adapts a CConjugateGradient problem to LineFunction: values come from computeObjective and
// accepted steps from its step method, followed by clamping.
class ProblemLine : public LineFunction {
public:
    ProblemLine(CConjugateGradient &problem, const Vector *lower, const Vector *upper)
        : problem_(problem), lower_(lower), upper_(upper) {}

    double value(int mode, Vector &g, Vector &x, double alpha, Vector &d) override {
        return problem_.computeObjective(mode, g, x, alpha, d);
    }

    void acceptStep(Vector &x, double alpha, Vector &d) override {
        problem_.step(x, alpha, d);
        // Clamping runs only when lower bounds are given; upper bounds are then optional.
        if (lower_ != nullptr)
            clampIntoBounds(x, *lower_, upper_);
    }

private:
    CConjugateGradient &problem_;
    const Vector *lower_;
    const Vector *upper_;
};

}  // namespace

double CConjugateGradient::GoldsteinLineSearch(int n, double f0, double &f, Vector &g, Vector &d, Vector &x,
                                               double alpha, int &nF, int &nG, double &ratio, int &info,
                                               Vector *lower, Vector *upper) {
    ProblemLine line(*this, lower, upper);
    // The band is the problem's own [m_mu1, m_mu2] with mid at its centre.
    const GoldsteinSettings settings = {m_mu1, m_mu2, 0.5 * (m_mu1 + m_mu2), m_eps};
    return goldsteinSearch(line, settings, n, f0, f, g, d, x, alpha, nF, nG, ratio, info);
}

void CConjugateGradient::LineSearch(double &alpha0, LineSearchValues &out, Vector &g, Vector &d, Vector &x,
                                    double f0, double fbar, double &f, int &nF, int &nG, double rho, double sigma,
                                    double tau1, double tau2, double tau3) {
    ProblemLine line(*this, nullptr, nullptr);
    // The class-based entry points section with SectionWhenNotBelowB, the callback ones with
    // SectionWhenBelowB.
    bracketingSearch(line, SectionWhenNotBelowB, alpha0, out, g, d, x, f0, fbar, f, nF, nG, rho, sigma, tau1,
                     tau2, tau3);
}

void CConjugateGradient::searchBracket(LineSearchValues &out, Vector &g, Vector &d, Vector &x, double f0,
                                       double gp, double rho, double sigma, double tau2, double tau3,
                                       ZQ::List<double> &steps, ZQ::List<double> &values,
                                       ZQ::List<LineSearchValues> &records, int &nF, int &nG, int aIndex,
                                       int bIndex) {
    ProblemLine line(*this, nullptr, nullptr);
    sectionBracket(line, SectionWhenNotBelowB, out, g, d, x, f0, gp, rho, sigma, tau2, tau3, steps, values,
                   records, nF, nG, aIndex, bIndex);
}

double CConjugateGradient::interpolateStep(const ZQ::List<LineSearchValues> &records, int a, int b,
                                           StepInterval &iv) {
    return interpolateTrialStep(records, a, b, iv);
}

// ---------------------------------------------------------------------------
// Entry points of the callback minimiser

namespace {

// Adapts plain function pointers to LineFunction for the callback minimiser, with the same
// clamping as ProblemLine.
class CallbackLine : public LineFunction {
public:
    CallbackLine(CGObjective objective, int n, const Vector *lower, const Vector *upper, CGApplyStep applyStep)
        : objective_(objective), n_(n), lower_(lower), upper_(upper), applyStep_(applyStep) {}

    double value(int mode, Vector &g, Vector &x, double alpha, Vector &d) override {
        return objective_(mode, g, x, alpha, d);
    }

    void acceptStep(Vector &x, double alpha, Vector &d) override {
        // Without an applyStep callback x moves by alpha d over the first n_ components.
        if (applyStep_ != nullptr) {
            applyStep_(x, alpha, d);
        } else {
            for (int i = 0; i < n_; ++i)
                x[i] += alpha * d[i];
        }
        if (lower_ != nullptr)
            clampIntoBounds(x, *lower_, upper_);
    }

private:
    CGObjective objective_;
    int n_;
    const Vector *lower_;
    const Vector *upper_;
    CGApplyStep applyStep_;
};

// Fixed band [0.25, 0.75] for the callback Goldstein search; eps 1e-8 makes the negligible-size
// floor 1e-16.
const GoldsteinSettings callbackGoldstein = {0.25, 0.75, 0.5, 1e-8};

}  // namespace

double goldsteinLineSearch(int n, double f0, double &f, Vector &g, Vector &d, Vector &x, double alpha,
                           int &objectiveCount, int &gradientCount, double &ratio, int &info,
                           CGObjective objective, const Vector *lo, const Vector *hi, CGApplyStep applyStep) {
    CallbackLine line(objective, n, lo, hi, applyStep);
    return goldsteinSearch(line, callbackGoldstein, n, f0, f, g, d, x, alpha, objectiveCount, gradientCount,
                           ratio, info);
}

void cgLineSearch(CGObjective objective, double alpha0, LineSearchValues &result, Vector &g, Vector &d, Vector &x,
                  double f0, double fbar, double &f, int &objectiveCount, int &gradientCount, double rho,
                  double sigma, double tau1, double tau2, double tau3) {
    // The component count comes from x.n here, and no bounds are applied.
    CallbackLine line(objective, x.n, nullptr, nullptr, nullptr);
    bracketingSearch(line, SectionWhenBelowB, alpha0, result, g, d, x, f0, fbar, f, objectiveCount,
                     gradientCount, rho, sigma, tau1, tau2, tau3);
}

void cgSearchBracket(LineSearchValues &result, CGObjective objective, Vector &g, Vector &d, Vector &x, double f0,
                     double s0, double rho, double sigma, double tau2, double tau3, ZQ::List<double> &steps,
                     ZQ::List<double> &values, ZQ::List<LineSearchValues> &table, int &objectiveCount,
                     int &gradientCount, int a, int b) {
    CallbackLine line(objective, x.n, nullptr, nullptr, nullptr);
    sectionBracket(line, SectionWhenBelowB, result, g, d, x, f0, s0, rho, sigma, tau2, tau3, steps, values, table,
                   objectiveCount, gradientCount, a, b);
}

double cgInterpolateStep(const ZQ::List<LineSearchValues> &table, int a, int b, StepInterval &interval) {
    return interpolateTrialStep(table, a, b, interval);
}
