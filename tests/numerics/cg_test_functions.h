#pragma once
// Test functions for the conjugate-gradient minimisers, usable through both
// front-ends: as a CConjugateGradient problem (FunctionProblem) and as a
// minimizeCG callback (functionObjective over the process-wide activeFunction).
// Every evaluation is counted and the points asked for are recorded.

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "numerics/conjugate_gradient.h"
#include "containers/vector.h"

// A smooth function of n variables: its value at y and, when grad is given, its
// gradient there.
struct TestFunction {
    int n = 0;
    std::function<double(const Vector &y, Vector *grad)> f;

    // Counters and the points of every evaluation (first component only).
    mutable int valueCalls = 0;     // mode 0
    mutable int gradientCalls = 0;  // mode 1
    mutable std::vector<double> firstComponents;
    mutable std::vector<double> steps;

    double evaluateAlong(int mode, Vector &g, const Vector &x, double alpha, const Vector &d) const {
        Vector y(n);
        for (int i = 0; i < n; ++i)
            y[i] = x[i] + alpha * d[i];
        firstComponents.push_back(y[0]);
        steps.push_back(alpha);
        if (mode == 1) {
            ++gradientCalls;
            Vector grad(n);
            const double v = f(y, &grad);
            for (int i = 0; i < n; ++i)
                g[i] = grad[i];
            return v;
        }
        ++valueCalls;
        return f(y, nullptr);
    }

    void resetCounts() const {
        valueCalls = 0;
        gradientCalls = 0;
        firstComponents.clear();
        steps.clear();
    }
};

// The function as a problem of the class-based minimiser.
class FunctionProblem : public CConjugateGradient {
public:
    FunctionProblem(const TestFunction &fn, bool goldstein) : CConjugateGradient(fn.n, goldstein), fn_(fn) {}

    double evaluate(int mode, Vector &g, Vector &x, double alpha, Vector &d) override {
        probes.push_back(m_bProbe);
        modes.push_back(mode);
        return fn_.evaluateAlong(mode, g, x, alpha, d);
    }

    std::vector<bool> probes;
    std::vector<int> modes;

private:
    const TestFunction &fn_;
};

// The function as a minimizeCG callback.
inline const TestFunction *activeFunction = nullptr;

inline double functionObjective(int mode, Vector &g, const Vector &x, double alpha, const Vector &d) {
    return activeFunction->evaluateAlong(mode, g, x, alpha, d);
}

// ---------------------------------------------------------------------------
// Standard problems

// 0.5 (y - s)^T A (y - s) + 1 with A symmetric positive definite (eigenvalues in
// [1, 10]), minimiser s, minimum value 1.
struct SpdQuadratic {
    int n;
    std::vector<double> A;  // row-major n x n
    std::vector<double> s;

    explicit SpdQuadratic(int size, unsigned seed) : n(size), A(size * size), s(size) {
        std::mt19937 rng(seed);
        std::normal_distribution<double> normal(0.0, 1.0);
        std::uniform_real_distribution<double> uniform(1.0, 10.0);
        // A = Q diag(lambda) Q^T with Q from Gram-Schmidt on a random matrix.
        std::vector<double> q(n * n);
        for (double &v : q)
            v = normal(rng);
        for (int j = 0; j < n; ++j) {
            for (int k = 0; k < j; ++k) {
                double dot = 0.0;
                for (int i = 0; i < n; ++i)
                    dot += q[i * n + j] * q[i * n + k];
                for (int i = 0; i < n; ++i)
                    q[i * n + j] -= dot * q[i * n + k];
            }
            double len = 0.0;
            for (int i = 0; i < n; ++i)
                len += q[i * n + j] * q[i * n + j];
            len = std::sqrt(len);
            for (int i = 0; i < n; ++i)
                q[i * n + j] /= len;
        }
        std::vector<double> lambda(n);
        for (double &l : lambda)
            l = uniform(rng);
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c) {
                double v = 0.0;
                for (int k = 0; k < n; ++k)
                    v += q[r * n + k] * lambda[k] * q[c * n + k];
                A[r * n + c] = v;
            }
        for (double &v : s)
            v = normal(rng);
    }

    TestFunction function() const {
        TestFunction fn;
        fn.n = n;
        fn.f = [this](const Vector &y, Vector *grad) {
            std::vector<double> r(n), Ar(n, 0.0);
            for (int i = 0; i < n; ++i)
                r[i] = y[i] - s[i];
            double value = 0.0;
            for (int i = 0; i < n; ++i) {
                for (int j = 0; j < n; ++j)
                    Ar[i] += A[i * n + j] * r[j];
                value += r[i] * Ar[i];
            }
            if (grad != nullptr)
                for (int i = 0; i < n; ++i)
                    (*grad)[i] = Ar[i];
            return 0.5 * value + 1.0;
        };
        return fn;
    }
};

// Extended Rosenbrock (n even): sum over pairs of 100 (y2 - y1^2)^2 + (1 - y1)^2.
inline TestFunction rosenbrock(int n) {
    TestFunction fn;
    fn.n = n;
    fn.f = [n](const Vector &y, Vector *grad) {
        double value = 0.0;
        for (int i = 0; i < n; i += 2) {
            const double t = y[i + 1] - y[i] * y[i];
            const double u = 1.0 - y[i];
            value += 100.0 * t * t + u * u;
            if (grad != nullptr) {
                (*grad)[i] = -400.0 * y[i] * t - 2.0 * u;
                (*grad)[i + 1] = 200.0 * t;
            }
        }
        return value;
    };
    return fn;
}

inline TestFunction beale() {
    TestFunction fn;
    fn.n = 2;
    fn.f = [](const Vector &y, Vector *grad) {
        const double a = y[0], b = y[1];
        const double t1 = 1.5 - a + a * b;
        const double t2 = 2.25 - a + a * b * b;
        const double t3 = 2.625 - a + a * b * b * b;
        if (grad != nullptr) {
            (*grad)[0] = 2.0 * t1 * (b - 1.0) + 2.0 * t2 * (b * b - 1.0) + 2.0 * t3 * (b * b * b - 1.0);
            (*grad)[1] = 2.0 * t1 * a + 2.0 * t2 * 2.0 * a * b + 2.0 * t3 * 3.0 * a * b * b;
        }
        return t1 * t1 + t2 * t2 + t3 * t3;
    };
    return fn;
}

inline TestFunction powellSingular() {
    TestFunction fn;
    fn.n = 4;
    fn.f = [](const Vector &y, Vector *grad) {
        const double t1 = y[0] + 10.0 * y[1];
        const double t2 = y[2] - y[3];
        const double t3 = y[1] - 2.0 * y[2];
        const double t4 = y[0] - y[3];
        if (grad != nullptr) {
            (*grad)[0] = 2.0 * t1 + 40.0 * t4 * t4 * t4;
            (*grad)[1] = 20.0 * t1 + 4.0 * t3 * t3 * t3;
            (*grad)[2] = 10.0 * t2 - 8.0 * t3 * t3 * t3;
            (*grad)[3] = -10.0 * t2 - 40.0 * t4 * t4 * t4;
        }
        return t1 * t1 + 5.0 * t2 * t2 + t3 * t3 * t3 * t3 + 10.0 * t4 * t4 * t4 * t4;
    };
    return fn;
}

// One-variable function given by its value and derivative.
inline TestFunction oneDimensional(std::function<double(double)> value, std::function<double(double)> slope) {
    TestFunction fn;
    fn.n = 1;
    fn.f = [value, slope](const Vector &y, Vector *grad) {
        if (grad != nullptr)
            (*grad)[0] = slope(y[0]);
        return value(y[0]);
    };
    return fn;
}

// (y - centre)^2: the minimum 0 at centre.
inline TestFunction shiftedSquare(double centre) {
    return oneDimensional([centre](double y) { return (y - centre) * (y - centre); },
                          [centre](double y) { return 2 * (y - centre); });
}

// sum 1/y_i: decreases along +y for ever without reaching a minimum.
inline TestFunction reciprocalSum(int n) {
    TestFunction fn;
    fn.n = n;
    fn.f = [n](const Vector &y, Vector *grad) {
        double value = 0.0;
        for (int i = 0; i < n; ++i) {
            value += 1.0 / y[i];
            if (grad != nullptr)
                (*grad)[i] = -1.0 / (y[i] * y[i]);
        }
        return value;
    };
    return fn;
}

