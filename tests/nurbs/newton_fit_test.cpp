// The constrained Newton fit: convergence on known surfaces and curves under
// constraints, the linear system of one iteration, and the control of the iteration
// (limits, quantile stop, singular systems, notification, abort, interrupt).
#include <gtest/gtest.h>

#include <thread>
#include <signal.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "containers/messpunkt.h"
#include "nurbs/newton_fit.h"
#include "numerics/sparse_solvers.h"
#include "nurbs/boundary_constraint.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/point_inversion.h"
#include "nurbs/nurbs_test_support.h"
#include "platform/event.h"
#include "platform/window.h"
#include "support/capture_output.h"
#include "support/bounded_wait.h"

using namespace nurbs_test;

namespace {

// An 8 x 8 non-uniform bicubic (weights 1), a copy with its interior control points
// moved, and exact samples of the original with their parameters.
struct SurfaceFit {
    std::unique_ptr<NurbsSurf> truth, surface;
    CMessPunktArray data;
    CMessPunktSubset subset;

    SurfaceFit(int samples, unsigned seed, int firstMovedRow = 1) : subset(data) {
        const knots u = makeKnots({0, 0, 0, 0, 0.15, 0.3, 0.55, 0.7, 1, 1, 1, 1}, 3);
        const knots v = makeKnots({0, 0, 0, 0, 0.2, 0.35, 0.5, 0.8, 1, 1, 1, 1}, 3);
        truth.reset(new NurbsSurf(&u, &v));
        for (int j = 0; j < 8; ++j)
            for (int i = 0; i < 8; ++i)
                truth->setCartesianControlPoint(i, j, Vector(i + 0.1 * std::sin(j), j, 0.4 * std::sin(0.8 * i) * std::cos(0.6 * j)));
        surface.reset(new NurbsSurf(*truth));
        std::mt19937 gen(seed);
        std::uniform_real_distribution<double> move(-0.08, 0.08), unit(0.0, 1.0);
        for (int j = firstMovedRow; j < 7; ++j)
            for (int i = 1; i < 7; ++i) {
                Vector P = surface->cartesianControlPointValue(i, j);
                for (int c = 0; c < 3; ++c) P[c] += move(gen);
                surface->setCartesianControlPoint(i, j, P);
            }
        for (int k = 0; k < samples; ++k) {
            const Vector uv(unit(gen), unit(gen));
            data.append(MessPunkt(truth->evalPoint(uv[0], uv[1]), uv));
        }
        subset.selectAll();
    }

    void prepare() {
        surface->fixBoundaryControlPoints();
        surface->fixWeights(1, 1);
        PointInversion(surface.get(), &subset, 10);
    }

    void fit(int iterations, bool sparse, int mode, NewtonFitNotify *notify = nullptr, double normalWeight = 1.0,
             double tolerance = 0.0, double quantile = -1.0) {
        NurbsSurf *ref = surface.get();
        surface->fitSurfaceNewton(&subset, &ref, iterations, false, sparse, mode, notify, normalWeight, tolerance,
                                  quantile);
    }

    double largestDistance() const {
        double d = 0.0;
        for (int k = 0; k < subset.size(); ++k) d = std::max(d, std::sqrt(subset[k].dist2));
        return d;
    }
};

// The sparse solver's products on the caller's thread (the sanitised build starts
// threads slowly); the arithmetic is the same.
struct SerialProducts {
    unsigned char saved;
    SerialProducts() : saved(useWorkerThreads) { useWorkerThreads = 0; }
    ~SerialProducts() { useWorkerThreads = saved; }
};

std::vector<double> boundaryOf(NurbsSurf &s) {
    std::vector<double> out;
    const int nu = s.nuCtrlPts(), nv = s.nvCtrlPts();
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i)
            if (i == 0 || j == 0 || i == nu - 1 || j == nv - 1)
                for (int c = 0; c < 4; ++c) out.push_back(s.controlPointAt(i, j)[c]);
    return out;
}

std::vector<double> netOf(NurbsSurf &s) {
    std::vector<double> out;
    for (int k = 0; k < s.nuCtrlPts() * s.nvCtrlPts(); ++k)
        for (int c = 0; c < 4; ++c) out.push_back(s.controlNet[k][c]);
    return out;
}

bool sameBits(const std::vector<double> &a, const std::vector<double> &b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// Records the messages it receives; sets the event after every step message.
struct RecordingWindow {
    std::mutex mutex;
    std::vector<Platform::UINT> messages;
    Platform::CEvent event;
    Platform::HWND handle;
    std::function<void()> onStep;

    RecordingWindow() {
        handle = Platform::registerWindow([this](Platform::HWND, Platform::UINT m, Platform::WPARAM, Platform::LPARAM) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                messages.push_back(m);
            }
            if (m == stepMessage) {
                if (onStep) onStep();
                event.setEvent();
            }
            return Platform::LRESULT(0);
        });
    }
    ~RecordingWindow() { Platform::unregisterWindow(handle); }

    static constexpr Platform::UINT stepMessage = Platform::WM_USER + 40, doneMessage = Platform::WM_USER + 41;

    std::vector<Platform::UINT> received() {
        Platform::flushNotifyMessages();
        std::lock_guard<std::mutex> lock(mutex);
        return messages;
    }
};

}  // namespace

TEST(NewtonFit, RecoversAKnownSurfaceKeepingItsFixedBoundary) {
    // The sparse form solves each step by at most 5 (p_u + 1)(p_v + 1) = 80 conjugate-
    // gradient steps for 108 unknowns: it converges linearly, the dense form quadratically.
    SerialProducts serial;
    struct Case {
        const char *what;
        bool sparse;
        int mode;
        double reached;
    } cases[] = {
        {"dense, first-order correction", false, 1, 1e-6},
        {"dense, second-order correction", false, 2, 1e-6},
        {"sparse, first-order correction", true, 1, 1e-4},
        {"sparse, second-order correction", true, 2, 1e-4},
    };
    for (const Case &c : cases) {
        SurfaceFit f(2000, 11);
        f.prepare();
        const std::vector<double> boundary = boundaryOf(*f.surface);
        ASSERT_GT(f.largestDistance(), 1e-2) << c.what;
        f.fit(10, c.sparse, c.mode);
        EXPECT_LT(f.largestDistance(), c.reached) << c.what;
        EXPECT_TRUE(sameBits(boundary, boundaryOf(*f.surface))) << c.what;
        EXPECT_EQ(f.surface->fitDerivativeBlocks, nullptr) << c.what;
    }
}

TEST(NewtonFit, RecoversAKnownCurve) {
    const knots u = makeKnots({0, 0, 0, 0, 0.1, 0.25, 0.45, 0.6, 0.8, 1, 1, 1, 1}, 3);
    std::unique_ptr<NurbsSurf> truth(new NurbsSurf(&u, nullptr));
    for (int i = 0; i < 9; ++i) truth->setCartesianControlPoint(i, 0, Vector(i, std::sin(0.7 * i), 0.3 * std::cos(i)));
    std::unique_ptr<NurbsSurf> curve(new NurbsSurf(*truth));
    for (int i = 1; i < 8; ++i) {
        Vector P = curve->cartesianControlPointValue(i, 0);
        P[1] += 0.05 * ((i % 3) - 1);
        P[2] -= 0.04 * (i % 2);
        curve->setCartesianControlPoint(i, 0, P);
    }
    CMessPunktArray data;
    for (int k = 0; k < 300; ++k) {
        Vector t(1);
        t[0] = (k + 0.5) / 300.0;
        data.append(MessPunkt(truth->evalPoint(t[0], 0.0), t));
    }
    CMessPunktSubset all(data);
    all.selectAll();
    curve->fixControlPoint(0, 0);
    curve->fixControlPoint(8, 0);
    curve->fixWeights(1, 1);
    PointInversion(curve.get(), &all, 10);
    NurbsSurf *ref = curve.get();
    curve->fitSurfaceNewton(&all, &ref, 10, false, false, 1, nullptr, 1.0, 0.0, -1.0);
    double worst = 0.0;
    for (int k = 0; k < all.size(); ++k) worst = std::max(worst, std::sqrt(all[k].dist2));
    EXPECT_LT(worst, 1e-6);
}

TEST(NewtonFit, MeetsTheNormalsOfTheSamples) {
    // The samples keep their parameters on the original (paramMode 2), where the
    // normals were taken.
    SurfaceFit f(1000, 21);
    for (int k = 0; k < f.data.count; ++k) {
        f.data[k].paramMode = 2;
        Vector **d = f.truth->evalDerivatives(1, f.data[k].uv[0], f.data[k].uv[1], nullptr);
        f.data[k].Normal = normalizedVector(crossProduct(d[1][0], d[0][1]));
        freeDerivativeTable(d, 2);
    }
    f.prepare();
    f.fit(10, false, 1);
    double error = 0.0;
    for (int k = 0; k < f.subset.size(); ++k) {
        Vector **d = f.surface->evalDerivatives(1, f.subset[k].uv[0], f.subset[k].uv[1], nullptr);
        for (const Vector &D : {d[1][0], d[0][1]}) {
            const double a = dotProduct(f.subset[k].Normal, normalizedVector(D));
            error += a * a;
        }
        freeDerivativeTable(d, 2);
    }
    EXPECT_LT(error, 1e-10);
    EXPECT_LT(f.largestDistance(), 1e-6);
}

TEST(NewtonFit, KeepsTheTangentPlanesOfAHeldSide) {
    // Rows 2.. moved, so along the south side the moved copy has the normals of the
    // original; the side is held with its tangent planes.
    SurfaceFit f(1000, 5, 2);
    f.surface->replaceConstraint(new CBoundaryConstraint(uvSouth, FixType::epsG1Fix, Vector(3), Vector(3)));
    f.surface->fixWeights(1, 1);
    PointInversion(f.surface.get(), &f.subset, 10);
    Vector greville;
    f.surface->grevilleU(greville);
    const double start = f.largestDistance();
    f.fit(10, false, 1);
    EXPECT_LT(f.largestDistance(), 0.1 * start);
    for (int i = 0; i < greville.n; ++i) {
        Vector **d = f.surface->evalDerivatives(1, greville[i], 0.0, nullptr);
        const Vector n = normalizedVector(crossProduct(d[1][0], d[0][1]));
        freeDerivativeTable(d, 2);
        Vector **e = f.truth->evalDerivatives(1, greville[i], 0.0, nullptr);
        const Vector m = normalizedVector(crossProduct(e[1][0], e[0][1]));
        freeDerivativeTable(e, 2);
        EXPECT_LT(std::acos(std::min(1.0, dotProduct(n, m))), 1e-6) << greville[i];
    }
}

namespace {

// A single-span bicubic with free control points (weights fixed) and points on a
// moved copy, ready for one system build.
struct SmallSystem {
    std::unique_ptr<NurbsSurf> surface;
    CMessPunktArray data;
    CMessPunktSubset subset;

    explicit SmallSystem(bool curve = false) : subset(data) {
        const knots u = makeKnots({0, 0, 0, 0, 1, 1, 1, 1}, 3);
        surface.reset(curve ? new NurbsSurf(&u, nullptr) : new NurbsSurf(&u, &u));
        for (int j = 0; j < surface->nvCtrlPts(); ++j)
            for (int i = 0; i < 4; ++i) surface->setCartesianControlPoint(i, j, Vector(i, j, 0.2 * i * j - 0.1 * i * i));
        surface->fixWeights(1, 1);
        for (int k = 0; k < 5; ++k) {
            Vector uv = curve ? Vector(1) : Vector(2);
            uv[0] = 0.1 + 0.19 * k;
            if (!curve) uv[1] = 0.8 - 0.15 * k;
            Vector P = surface->evalPoint(uv[0], curve ? 0.0 : uv[1]);
            P[2] += 0.05 * (k - 2);
            MessPunkt p(P, uv);
            p.Normal = Vector(0.0, 0.1 * k, 1.0);
            data.append(p);
        }
        PointInversion(surface.get(), &subset, 0);
    }
    void select(const std::vector<int> &indices) {
        subset.clear();
        for (int i : indices) subset.append(i);
        for (int k = 0; k < subset.size(); ++k) subset[k].boundaryCode = 0;
    }
};

std::vector<double> lowerTriangle(const CMatrix &A) {
    std::vector<double> out;
    for (int i = 0; i < A.rows; ++i)
        for (int j = 0; j <= i; ++j) out.push_back(A.rowData[i][j]);
    return out;
}

std::vector<double> vectorOf(const Vector &v) { return std::vector<double>(v.data, v.data + v.n); }

}  // namespace

TEST(NewtonFitSystem, PointWeights) {
    SmallSystem s;
    ASSERT_TRUE(s.surface->initFitSystem());
    auto denseOf = [&](const std::vector<int> &indices, double weight) {
        s.select(indices);
        for (int k = 0; k < s.subset.size(); ++k) s.subset[k].weight = weight;
        NewtonFitSystem sys(*s.surface, s.subset, false, 1, 0.0);
        sys.build(nullptr, nullptr);
        return std::make_pair(lowerTriangle(sys.A), vectorOf(sys.b));
    };
    // 1 + 1e-9 counts as 1.
    EXPECT_EQ(denseOf({2}, 1.0 + 1e-9), denseOf({2}, 1.0));
    // Weight 2: the point's terms twice, as the point listed twice.
    EXPECT_EQ(denseOf({2}, 2.0), denseOf({2, 2}, 1.0));

    // Sparse: the point's rows and right-hand sides scaled by the weight, so its
    // squared residual counts four times.
    s.select({3});
    NewtonFitSystem one(*s.surface, s.subset, true, 1, 0.0);
    one.build(nullptr, nullptr);
    s.subset[0].weight = 2.0;
    NewtonFitSystem two(*s.surface, s.subset, true, 1, 0.0);
    two.build(nullptr, nullptr);
    ASSERT_EQ(one.J->nRows, 3);
    for (int r = 0; r < 3; ++r) {
        const CSparseRow &a = one.J->rows[r], &b = two.J->rows[r];
        ASSERT_EQ(a.columns.count, b.columns.count);
        ASSERT_GT(a.columns.count, 0);
        for (int e = 0; e < a.columns.count; ++e) {
            EXPECT_EQ(a.columns.items[e], b.columns.items[e]);
            EXPECT_EQ(2.0 * a.values[e], b.values[e]);
            EXPECT_GT(std::fabs(a.values[e]), 1e-16);
            if (e > 0) {
                EXPECT_LT(a.columns.items[e - 1], a.columns.items[e]);
            }
        }
        EXPECT_EQ(2.0 * one.b[r], two.b[r]);
    }
}

TEST(NewtonFitSystem, RowsOfFixedParametersAndNormals) {
    SmallSystem s;
    ASSERT_TRUE(s.surface->initFitSystem());
    auto rowsOf = [&](int mode, double normalWeight, int paramMode, int boundaryCode) {
        s.select({1, 3});
        for (int k = 0; k < 2; ++k) {
            s.subset[k].paramMode = paramMode;
            s.subset[k].boundaryCode = boundaryCode;
        }
        NewtonFitSystem sys(*s.surface, s.subset, true, mode, normalWeight);
        sys.build(nullptr, nullptr);
        std::vector<double> out;
        for (int r = 0; r < 6; ++r)
            for (int e = 0; e < sys.J->rows[r].columns.count; ++e) out.push_back(sys.J->rows[r].values[e]);
        for (int r = 0; r < 6; ++r) out.push_back(sys.b[r]);
        return out;
    };
    // A fixed parameter or a projection that ended on the boundary: no correction.
    const std::vector<double> plain = rowsOf(0, 0.0, 1, 0);
    EXPECT_EQ(rowsOf(1, 0.0, 2, 0), plain);
    EXPECT_EQ(rowsOf(2, 0.0, 1, 3), plain);
    EXPECT_NE(rowsOf(1, 0.0, 1, 0), plain);

    struct Case {
        const char *what;
        bool curve;
        double normalWeight;
        int mode, normalRows, order;
    } cases[] = {
        {"surface: two rows per normal", false, 1.0, 0, 2 * 5, 2},
        {"curve: one row per normal", true, 1.0, 1, 5, 2},
        {"weight 1e-8: no normal conditions", false, 1e-8, 0, 0, 0},
        {"weight 1e-8, mode 1", false, 1e-8, 1, 0, 1},
    };
    for (const Case &c : cases) {
        SmallSystem t(c.curve);
        ASSERT_TRUE(t.surface->initFitSystem());
        t.select({0, 1, 2, 3, 4});
        NewtonFitSystem sys(*t.surface, t.subset, true, c.mode, c.normalWeight);
        sys.build(nullptr, nullptr);
        EXPECT_EQ(sys.J->nRows, 15 + c.normalRows) << c.what;
        EXPECT_EQ(sys.order, c.order) << c.what;
        if (c.normalRows > 0) {
            EXPECT_GT(sys.Enrm, 0.0) << c.what;
        }
    }
}

TEST(NewtonFit, NothingToDoChangesNothing) {
    struct Case {
        const char *what;
        int iterations;
        bool empty, allFixed;
        std::vector<Platform::UINT> messages;
    } cases[] = {
        {"no iterations", 0, false, false, {}},
        {"no points", 5, true, false, {}},
        {"every control point fixed", 5, false, true, {RecordingWindow::doneMessage}},
    };
    for (const Case &c : cases) {
        SurfaceFit f(200, 3);
        f.prepare();
        if (c.empty) f.subset.clear();
        if (c.allFixed)
            for (int j = 0; j < 8; ++j)
                for (int i = 0; i < 8; ++i) f.surface->fixControlPoint(i, j);
        const std::vector<double> net = netOf(*f.surface);
        RecordingWindow w;
        NewtonFitNotify n{w.handle, 0, RecordingWindow::doneMessage, RecordingWindow::stepMessage, false, &w.event};
        f.fit(c.iterations, true, 1, &n);
        EXPECT_TRUE(sameBits(net, netOf(*f.surface))) << c.what;
        EXPECT_EQ(w.received(), c.messages) << c.what;
    }
}

TEST(NewtonFit, QuantileStop) {
    SurfaceFit f(300, 8);
    f.prepare();
    RecordingWindow w;
    NewtonFitNotify n{w.handle, 0, RecordingWindow::doneMessage, RecordingWindow::stepMessage, false, &w.event};
    const std::string out = testsupport::captureStdout([&] { f.fit(10, false, 1, &n, 1.0, 1.0, 0.5); });
    EXPECT_NE(out.find("q-quantile q=0.5 dTol = 1 reached with value="), std::string::npos) << out;
    EXPECT_EQ(w.received(), (std::vector<Platform::UINT>{RecordingWindow::stepMessage, RecordingWindow::doneMessage}));
}

namespace {

// Samples of the original with their parameters held (paramMode 2) and normals tilted
// away from the original's: the positions and the normals cannot both be met.
void tiltNormals(SurfaceFit &f, double tilt) {
    for (int k = 0; k < f.data.count; ++k) {
        f.data[k].paramMode = 2;
        Vector **d = f.truth->evalDerivatives(1, f.data[k].uv[0], f.data[k].uv[1], nullptr);
        Vector n = normalizedVector(crossProduct(d[1][0], d[0][1]));
        n[0] += tilt;
        f.data[k].Normal = normalizedVector(n);
        freeDerivativeTable(d, 2);
    }
}

// The data error (weights 1) and the normal error (normal weight 1) of the fit's state.
void errorSums(SurfaceFit &f, double &E, double &P) {
    E = P = 0.0;
    for (int k = 0; k < f.subset.size(); ++k) {
        const MessPunkt &p = f.subset[k];
        E += p.dist2;
        Vector **d = f.surface->evalDerivatives(1, p.uv[0], p.uv[1], nullptr);
        for (const Vector &D : {d[1][0], d[0][1]}) {
            const double a = dotProduct(p.Normal, normalizedVector(D));
            P += a * a;
        }
        freeDerivativeTable(d, 2);
    }
}

}  // namespace

TEST(NewtonFit, IterationsThatRaiseAnErrorSumAreNotShown) {
    // The fit trades data error for normal error: iterations that raise either sum go
    // straight on without being shown; the others, and the last, are shown.
    const int iterations = 12;
    SurfaceFit f(500, 21);
    tiltNormals(f, 0.3);
    f.prepare();
    RecordingWindow w;
    NewtonFitNotify n{w.handle, 0, RecordingWindow::doneMessage, RecordingWindow::stepMessage, false, &w.event};
    testsupport::captureStdout([&] { f.fit(iterations, false, 1, &n); });
    const std::vector<Platform::UINT> got = w.received();

    // The same dense iterations one call at a time on a twin, each judged by the sums
    // before and after it.
    SurfaceFit twin(500, 21);
    tiltNormals(twin, 0.3);
    twin.prepare();
    std::vector<Platform::UINT> expected;
    int raised = 0;
    double E = 0.0, P = 0.0;
    errorSums(twin, E, P);
    for (int i = 0; i < iterations; ++i) {
        testsupport::captureStdout([&] { twin.fit(1, false, 1); });
        double E1 = 0.0, P1 = 0.0;
        errorSums(twin, E1, P1);
        if (E1 > E || P1 > P)
            ++raised;
        if (!(E1 > E || P1 > P) || i == iterations - 1)
            expected.push_back(RecordingWindow::stepMessage);
        E = E1;
        P = P1;
    }
    expected.push_back(RecordingWindow::doneMessage);
    EXPECT_GT(raised, iterations / 2);
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(sameBits(netOf(*f.surface), netOf(*twin.surface)));
}

TEST(NewtonFit, SingularNormalEquations) {
    // Points only near the corner u = v = 0: most free control points have no data.
    auto cornerFit = [](SurfaceFit &f) {
        f.subset.clear();
        for (int k = 0; k < f.data.count; ++k)
            if (f.data[k].uv[0] < 0.3 && f.data[k].uv[1] < 0.3) f.subset.append(k);
    };
    {
        SurfaceFit f(2000, 4);
        cornerFit(f);
        f.prepare();
        const double start = f.largestDistance();
        testing::internal::CaptureStderr();
        testsupport::captureStdout([&] { f.fit(1, false, 1); });
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("Matrix is Singular\n"), std::string::npos);
        EXPECT_LT(f.largestDistance(), 0.5 * start);  // the regularised retry moved the net
    }
    {
        // The only free control point lies away from every point: no step at all.
        SurfaceFit f(2000, 4);
        cornerFit(f);
        for (int j = 0; j < 8; ++j)
            for (int i = 0; i < 8; ++i)
                if (i != 6 || j != 6) f.surface->fixControlPoint(i, j);
        f.prepare();
        const std::vector<double> net = netOf(*f.surface);
        testing::internal::CaptureStderr();
        testsupport::captureStdout([&] { f.fit(3, false, 1); });
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("Matrix is Singular\n"), std::string::npos);
        EXPECT_TRUE(sameBits(net, netOf(*f.surface)));
    }
}

TEST(NewtonFit, NotificationAbortAndInterrupt) {
    const std::vector<Platform::UINT> stepThenDone{RecordingWindow::stepMessage, RecordingWindow::doneMessage};
    {
        SurfaceFit f(300, 9);
        f.prepare();
        RecordingWindow w;
        NewtonFitNotify n{w.handle, 0, RecordingWindow::doneMessage, RecordingWindow::stepMessage, false, &w.event};
        f.fit(1, true, 1, &n);
        EXPECT_EQ(w.received(), stepThenDone);
    }
    {
        // Stopped before the first point: the net stays, the window still hears the end.
        SurfaceFit f(300, 9);
        f.prepare();
        const std::vector<double> net = netOf(*f.surface);
        RecordingWindow w;
        NewtonFitNotify n{w.handle, 0, RecordingWindow::doneMessage, RecordingWindow::stepMessage, true, &w.event};
        f.fit(5, true, 1, &n);
        EXPECT_TRUE(sameBits(net, netOf(*f.surface)));
        const std::vector<Platform::UINT> got = w.received();
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.back(), RecordingWindow::doneMessage);
    }
    // A fit interrupted after its first shown iteration: its line and the end after that
    // iteration.
    const auto interruptedFit = [&stepThenDone] {
        SurfaceFit f(300, 9);
        f.prepare();
        RecordingWindow w;
        w.onStep = [] { raise(SIGINT); };
        NewtonFitNotify n{w.handle, 0, RecordingWindow::doneMessage, RecordingWindow::stepMessage, false, &w.event};
        const std::string out = testsupport::captureStdout([&] {
            f.fit(10, true, 1, &n);
            Platform::flushNotifyMessages();
        });
        EXPECT_NE(out.find("CTRL-C received, terminating on next iteration.\n"), std::string::npos);
        EXPECT_EQ(w.received(), stepThenDone);
    };
    {
        // An interrupt during the fit: its line, the end after that iteration, the handler
        // installed before the fit told once, and that handler in place again afterwards.
        static volatile std::sig_atomic_t ownHandlerCalls = 0;
        struct sigaction own, previous, after;
        std::memset(&own, 0, sizeof(own));
        own.sa_handler = [](int) { ownHandlerCalls = ownHandlerCalls + 1; };
        sigemptyset(&own.sa_mask);
        ASSERT_EQ(sigaction(SIGINT, &own, &previous), 0);

        interruptedFit();
        EXPECT_EQ(ownHandlerCalls, 1);

        ASSERT_EQ(sigaction(SIGINT, nullptr, &after), 0);
        EXPECT_EQ(after.sa_handler, own.sa_handler);
        sigaction(SIGINT, &previous, nullptr);
    }
    {
        // With the default handling before the fit there is nothing to pass the interrupt on
        // to: the fit alone ends, the process goes on, and the default is back afterwards.
        struct sigaction byDefault, previous, after;
        std::memset(&byDefault, 0, sizeof(byDefault));
        byDefault.sa_handler = SIG_DFL;
        sigemptyset(&byDefault.sa_mask);
        ASSERT_EQ(sigaction(SIGINT, &byDefault, &previous), 0);

        interruptedFit();

        ASSERT_EQ(sigaction(SIGINT, nullptr, &after), 0);
        EXPECT_EQ(after.sa_handler, SIG_DFL);
        sigaction(SIGINT, &previous, nullptr);
    }
}

// Fits of different surfaces on different threads keep their solver and stop states apart: each
// ends with the net it has when the fits run one after the other, and a stop request made while
// they run ends both, while one made before a fit begins leaves that fit alone.
TEST(NewtonFit, FitsSideBySideOnTwoThreads) {
    const auto alone = [](unsigned seed) {
        SurfaceFit f(300, seed);
        f.prepare();
        f.fit(4, true, 1);
        return netOf(*f.surface);
    };
    const std::vector<double> first = alone(11), second = alone(12);
    ASSERT_FALSE(sameBits(first, second));

    SurfaceFit a(300, 11), b(300, 12);
    a.prepare();
    b.prepare();
    testwait::BoundedThread other([&b] { b.fit(4, true, 1); }, "second fit");
    a.fit(4, true, 1);
    other.join();
    EXPECT_TRUE(sameBits(netOf(*a.surface), first));
    EXPECT_TRUE(sameBits(netOf(*b.surface), second));

    // A request before the fit begins: the fit runs as without it.
    {
        requestNewtonStop();
        SurfaceFit f(300, 11);
        f.prepare();
        f.fit(4, true, 1);
        EXPECT_TRUE(sameBits(netOf(*f.surface), first));
    }
    // A request while two fits wait after their first shown iteration ends both there: the
    // second step message (both arrive on the one delivery thread) makes the request and lets
    // both fits go on.
    {
        SurfaceFit f(300, 11), g(300, 12);
        f.prepare();
        g.prepare();
        Platform::CEvent ef, eg;
        std::mutex mutex;
        std::vector<Platform::UINT> messages;
        int steps = 0;
        const auto handler = [&](Platform::HWND, Platform::UINT m, Platform::WPARAM, Platform::LPARAM) {
            std::lock_guard<std::mutex> lock(mutex);
            messages.push_back(m);
            if (m == RecordingWindow::stepMessage && ++steps == 2) {
                requestNewtonStop();
                ef.setEvent();
                eg.setEvent();
            }
            return Platform::LRESULT(0);
        };
        const Platform::HWND wf = Platform::registerWindow(handler), wg = Platform::registerWindow(handler);
        NewtonFitNotify nf{wf, 0, RecordingWindow::doneMessage, RecordingWindow::stepMessage, false, &ef};
        NewtonFitNotify ng{wg, 0, RecordingWindow::doneMessage, RecordingWindow::stepMessage, false, &eg};
        // Both fits wait for the request: each runs on a thread joined with a bound.
        testwait::BoundedThread first([&] { f.fit(10, true, 1, &nf); }, "first fit");
        testwait::BoundedThread second([&] { g.fit(10, true, 1, &ng); }, "second fit");
        first.join();
        second.join();
        Platform::flushNotifyMessages();
        Platform::unregisterWindow(wf);
        Platform::unregisterWindow(wg);
        std::lock_guard<std::mutex> lock(mutex);
        const std::vector<Platform::UINT> twoStepsTwoEnds{RecordingWindow::stepMessage, RecordingWindow::stepMessage,
                                                         RecordingWindow::doneMessage, RecordingWindow::doneMessage};
        EXPECT_EQ(messages, twoStepsTwoEnds);
    }
}
