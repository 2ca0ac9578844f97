// Radial-basis scattered-data interpolation: assembly, direct and iterative solves,
// the removal of dependent centres and terms, and a comparison with reference values
// of an independent implementation (data/rbf_franke_reference.txt).

#include "numerics/rbf_interpolation.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Collects what is written to std::cout while it lives.
class CoutCapture {
public:
    // The constructor swaps std::cout's stream buffer for the one inside text_ and keeps the
    // previous buffer. The destructor puts it back, so capture ends when the object leaves scope.
    // This is why the tests wrap each solve in its own braces.
    CoutCapture() : old_(std::cout.rdbuf(text_.rdbuf())) {}
    ~CoutCapture() { std::cout.rdbuf(old_); }
    // Splits the captured text at newlines. A last line without a trailing newline is still
    // returned, and an empty capture gives an empty vector.
    std::vector<std::string> lines() const {
        std::vector<std::string> result;
        std::istringstream in(text_.str());
        std::string line;
        while (std::getline(in, line))
            result.push_back(line);
        return result;
    }

private:
    // text_ must stay declared before old_. Members are initialised in declaration order, and the
    // initialiser of old_ calls text_.rdbuf().
    std::ostringstream text_;
    std::streambuf *old_;
};

// One centre: its coordinates c and the three-component value v to be interpolated there.
struct RbfSample {
    double c[3];
    double v[3];
};

typedef std::unique_ptr<iPolScatteredData> Interpolator;

// The dynamic_cast yields null for any other implementation. Only NewInterpolatorAndInput checks
// that; the other tests dereference the result directly.
iPolScatteredDataRBF *impl(const Interpolator &ip) { return dynamic_cast<iPolScatteredDataRBF *>(ip.get()); }

// Sets the kernel before the points are added and does not solve; callers still have to call
// solve.
Interpolator makeInterpolator(int kernel, const std::vector<RbfSample> &samples) {
    Interpolator ip(createRbfInterpolator());
    ip->setKernel(kernel);
    for (const RbfSample &s : samples)
        ip->addPoint(Vector(s.c[0], s.c[1], s.c[2]), Vector(s.v[0], s.v[1], s.v[2]));
    return ip;
}

// The largest deviation of the interpolant from the sample values at their centres.
double centreError(iPolScatteredData &ip, const std::vector<RbfSample> &samples) {
    // Starts at zero, so an empty sample list reports 0. Otherwise it is the largest absolute
    // error over every component of every centre.
    double worst = 0.0;
    for (const RbfSample &s : samples) {
        Vector e = ip.evaluate(Vector(s.c[0], s.c[1], s.c[2]));
        for (int a = 0; a < 3; ++a)
            worst = std::max(worst, std::fabs(e[a] - s.v[a]));
    }
    return worst;
}

// The generator is seeded, so equal arguments give equal samples. Draws are taken in the order x,
// y, z, then three values. With flatZ the z draw is skipped and z is fixed at 3, so the same seed
// then yields different x, y and values.
std::vector<RbfSample> randomSamples(int n, unsigned seed, bool flatZ = false) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> pos(0.0, 10.0);
    std::uniform_real_distribution<double> val(-1.0, 1.0);
    std::vector<RbfSample> samples;
    for (int i = 0; i < n; ++i) {
        RbfSample s;
        s.c[0] = pos(rng);
        s.c[1] = pos(rng);
        s.c[2] = flatZ ? 3.0 : pos(rng);
        for (int a = 0; a < 3; ++a)
            s.v[a] = val(rng);
        samples.push_back(s);
    }
    return samples;
}

// compare reads at most prefix.size() characters from s, so a shorter s simply fails to match.
bool startsWith(const std::string &s, const std::string &prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// Checks that the output consists of removal lines only and that they describe exactly
// what the solve took out: one point line per centre gone from the active set, and the
// term lines in the order of removedTerms.
void expectRemovalLines(const std::vector<std::string> &lines, iPolScatteredDataRBF &rbf) {
    int points = 0;
    std::vector<int> terms;
    for (const std::string &line : lines) {
        if (startsWith(line, "removing point=")) {
            ++points;
            // 15 is the length of "removing point=". std::stoi throws, and so fails the test, if
            // no number follows.
            const int d = std::stoi(line.substr(15));
            EXPECT_GE(d, 0);
        } else if (startsWith(line, "removing local Coordinate=")) {
            // 26 is the length of "removing local Coordinate=".
            terms.push_back(std::stoi(line.substr(26)));
        } else {
            ADD_FAILURE() << "unexpected line: " << line;
        }
    }
    // One point line is expected for each centre dropped from the active set. For example, 13
    // stored points and 12 active ones require exactly one line.
    EXPECT_EQ(rbf.points.count - rbf.active.size(), points);
    // The removed terms are copied into a vector so that both their order and their count are
    // compared with the term lines.
    std::vector<int> removed(rbf.system.removedTerms.items, rbf.system.removedTerms.items + rbf.system.removedTerms.count);
    EXPECT_EQ(removed, terms);
}

TEST(RbfInterpolationTest, KernelsAndTerms) {
    // Kernel 0, and the unknown code 5, return r itself.
    EXPECT_EQ(2.5, rbfKernelValue(0, 2.5));
    EXPECT_EQ(2.5, rbfKernelValue(5, 2.5));
    // Kernel 1 is exactly 0 at r = 0, at r = 1e-12 and at r = 1. At r = 2 it gives 2²·ln 2 = 4 ln
    // 2. At 1e-12, r² ln r would be about -2.8e-23, so tiny radii are cut to zero.
    EXPECT_EQ(0.0, rbfKernelValue(1, 0.0));
    EXPECT_EQ(0.0, rbfKernelValue(1, 1e-12));
    EXPECT_EQ(0.0, rbfKernelValue(1, 1.0));
    EXPECT_DOUBLE_EQ(4.0 * std::log(2.0), rbfKernelValue(1, 2.0));
    // Kernel 2 at r = 2 gives 8, which is 2³.
    EXPECT_EQ(8.0, rbfKernelValue(2, 2.0));
    EXPECT_EQ(4, rbfTermCount(0));
    EXPECT_EQ(4, rbfTermCount(1));
    EXPECT_EQ(10, rbfTermCount(2));
    // The term values at (x, y, z) = (2, 3, 5), in order: 1, x, y, z, x², y², z², xy, xz, yz.
    // Terms 3, 6, 8 and 9 are therefore the ones containing z.
    const double expected[10] = {1.0, 2.0, 3.0, 5.0, 4.0, 9.0, 25.0, 6.0, 10.0, 15.0};
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(expected[k], rbfTermValue(k, 2.0, 3.0, 5.0)) << k;
}

TEST(RbfInterpolationTest, NewInterpolatorAndInput) {
    Interpolator ip(createRbfInterpolator());
    iPolScatteredDataRBF *rbf = impl(ip);
    ASSERT_NE(nullptr, rbf);
    EXPECT_FALSE(ip->isReady());
    // A new interpolator has kernel 0 and the direct solve.
    EXPECT_EQ(0, rbf->system.kernel);
    EXPECT_FALSE(rbf->system.iterative);
    for (int c = 0; c < 3; ++c) {
        // Each component records its own coordinate index. It holds 4 coefficients and 4
        // right-hand-side entries, the term count of kernel 0.
        EXPECT_EQ(c, rbf->system.components[c].coordinate);
        ASSERT_EQ(4, rbf->system.components[c].coefficients.n);
        ASSERT_EQ(4, rbf->system.components[c].rhs.n);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(0.0, rbf->system.components[c].coefficients[i]);
    }
    // Evaluating before any solve reads zeroed coefficients.
    Vector e = ip->evaluate(Vector(1.0, 2.0, 3.0));
    // With no centres, evaluate still returns three components.
    ASSERT_EQ(3, e.n);
    EXPECT_EQ(0.0, e[0]);
    EXPECT_EQ(0.0, e[2]);

    // Solving without centres writes nothing and leaves the interpolator not ready.
    {
        CoutCapture out;
        ip->solve(false);
        EXPECT_TRUE(out.lines().empty());
    }
    EXPECT_FALSE(ip->isReady());

    // Only 3-component centres and values are taken.
    ip->addPoint(Vector(1.0, 2.0), Vector(1.0, 2.0, 3.0));
    ip->addPoint(Vector(1.0, 2.0, 3.0), Vector(1.0, 2.0));
    // Neither mismatched call stored a point.
    EXPECT_EQ(0, rbf->points.count);
    ip->addPoint(Vector(1.0, 2.0, 3.0), Vector(4.0, 5.0, 6.0));
    ASSERT_EQ(1, rbf->points.count);
    // The stored point keeps the centre in Point and again in Tangent, with separate storage, the
    // value in SurfNormal, and a two-component uv.
    const MessPunkt &p = rbf->points.items[0];
    EXPECT_EQ(3.0, p.Point[2]);
    EXPECT_EQ(3.0, p.Tangent[2]);
    EXPECT_NE(p.Point.data, p.Tangent.data);
    EXPECT_EQ(6.0, p.SurfNormal[2]);
    EXPECT_EQ(2, p.uv.n);
    EXPECT_EQ(0, rbf->active.size());  // the active set changes only with a solve

    // Codes 1 and 2 are stored as given, while 0, 5, -1 and 3 all end up as 0. setKernel also
    // copies the stored code into all three components.
    const struct {
        int code;
        int stored;
    } kernels[] = {{1, 1}, {2, 2}, {0, 0}, {5, 0}, {-1, 0}, {3, 0}};
    for (const auto &k : kernels) {
        ip->setKernel(k.code);
        EXPECT_EQ(k.stored, rbf->system.kernel);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(k.stored, rbf->system.components[c].kernel);
    }
}

TEST(RbfInterpolationTest, AssemblyOfTheSystem) {
    // Four centres in the plane z = 0 (z flat), two of them at distance 1.
    std::vector<RbfSample> samples = {{{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}},
                                   {{1.0, 0.0, 0.0}, {2.0, 0.0, 0.0}},
                                   {{0.0, 3.0, 0.0}, {3.0, 0.0, 0.0}},
                                   {{4.0, 2.0, 0.0}, {4.0, 0.0, 7.0}}};
    for (int kernel : {0, 1, 2}) {
        Interpolator ip = makeInterpolator(kernel, samples);
        iPolScatteredDataRBF *rbf = impl(ip);
        {
            CoutCapture out;
            ip->solve(true);  // the iterative mode leaves the assembled matrix unfactorised
        }
        RbfSystem &sys = rbf->system;
        const int n = 4;
        // The system is (n + m) square: 8 for kernels 0 and 1, and 14 for kernel 2.
        const int m = kernel == 2 ? 10 : 4;
        ASSERT_EQ(n + m, sys.matrix.rows);
        EXPECT_FALSE(sys.flatX);
        EXPECT_FALSE(sys.flatY);
        // Every centre has z = 0, so only z is flat.
        EXPECT_TRUE(sys.flatZ);
        for (int i = 0; i < n; ++i) {
            // The kernel block has a zero diagonal for all three kernels, since each kernel is 0
            // at r = 0.
            EXPECT_EQ(0.0, sys.matrix.at(i, i));
            for (int j = 0; j < n; ++j) {
                const double *a = samples[i].c, *b = samples[j].c;
                // Only x and y enter the distance; with z = 0 throughout this equals the full
                // distance.
                const double r = std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]));
                if (i != j) {
                    EXPECT_DOUBLE_EQ(rbfKernelValue(kernel, r), sys.matrix.at(i, j));
                }
            }
            for (int k = 0; k < m; ++k) {
                const double t = rbfTermValue(k, samples[i].c[0], samples[i].c[1], samples[i].c[2]);
                // The term blocks mirror each other: entries (i, n + k) and (n + k, i) both hold
                // term k evaluated at centre i.
                EXPECT_EQ(t, sys.matrix.at(i, n + k));
                EXPECT_EQ(t, sys.matrix.at(n + k, i));
            }
        }
        if (kernel == 1) {
            // The centres at (0,0,0) and (1,0,0) are 1 apart, and r² ln r is 0 at r = 1.
            EXPECT_EQ(0.0, sys.matrix.at(0, 1));  // r = 1
        }
        // Diagonal ones exactly for the terms of z.
        for (int k = 0; k < m; ++k) {
            // Because every centre has z = 0, the rows of these terms are zero in the centre
            // columns. Only on the diagonal do they carry a 1.
            const bool zTerm = k == 3 || (kernel == 2 && (k == 6 || k == 8 || k == 9));
            EXPECT_EQ(zTerm ? 1.0 : 0.0, sys.matrix.at(n + k, n + k)) << "kernel " << kernel << " term " << k;
        }
        for (int c = 0; c < 3; ++c) {
            // Each right-hand side holds the centre values of component c followed by m zeros.
            ASSERT_EQ(n + m, sys.components[c].rhs.n);
            for (int i = 0; i < n; ++i)
                EXPECT_EQ(samples[i].v[c], sys.components[c].rhs[i]);
            for (int k = 0; k < m; ++k)
                EXPECT_EQ(0.0, sys.components[c].rhs[n + k]);
        }
    }

    // One centre: no coordinate counts as flat.
    Interpolator one = makeInterpolator(0, {samples[0]});
    {
        CoutCapture out;
        one->solve(true);
    }
    EXPECT_FALSE(impl(one)->system.flatX);
    EXPECT_FALSE(impl(one)->system.flatY);
    EXPECT_FALSE(impl(one)->system.flatZ);
}

TEST(RbfInterpolationTest, DirectSolveInterpolatesCentreValues) {
    // The test uses 60 random centres in the cube [0,10)³, with the same set for every kernel.
    const std::vector<RbfSample> samples = randomSamples(60, 1);
    for (int kernel : {0, 1, 2}) {
        Interpolator ip = makeInterpolator(kernel, samples);
        CoutCapture out;
        ip->solve(false);
        // A direct solve of a well-posed set writes no line, keeps every centre active and never
        // falls back to the iterative path.
        EXPECT_TRUE(out.lines().empty()) << "kernel " << kernel;
        EXPECT_TRUE(ip->isReady());
        EXPECT_FALSE(impl(ip)->system.usedIterative);
        EXPECT_EQ(60, impl(ip)->active.size());
        EXPECT_LT(centreError(*ip, samples), 1e-8) << "kernel " << kernel;
    }
}

TEST(RbfInterpolationTest, PolynomialFieldsAreReproduced) {
    // The polynomial terms let the interpolant reproduce these fields everywhere, not only at the
    // centres. Kernels 0 and 1 use 4 terms and reproduce the linear field; kernel 2 uses 10 terms
    // and reproduces the quadratic one.
    auto linear = [](const double *p, double *v) {
        v[0] = 1.0 + 2.0 * p[0] - p[1] + 0.5 * p[2];
        v[1] = -p[0] + 3.0 * p[2];
        v[2] = 4.0 - p[1];
    };
    auto quadratic = [](const double *p, double *v) {
        v[0] = 1.0 + p[0] * p[0] - 0.5 * p[1] * p[2] + p[2];
        v[1] = 0.25 * p[1] * p[1] + p[0] * p[1] - 2.0;
        v[2] = p[2] * p[2] - p[0] * p[2] + 3.0 * p[1];
    };
    std::vector<RbfSample> centres = randomSamples(60, 2);
    std::mt19937 rng(99);
    std::uniform_real_distribution<double> pos(0.0, 10.0);
    std::vector<std::vector<double>> probes;
    // The 1000 probe points are drawn once, from seed 99, and shared by all kernels.
    for (int t = 0; t < 1000; ++t)
        probes.push_back({pos(rng), pos(rng), pos(rng)});

    for (int kernel : {0, 1, 2}) {
        // The unary + turns each captureless lambda into a function pointer, so both branches of
        // ?: have the same type.
        auto field = kernel == 2 ? +quadratic : +linear;
        // Only the values are overwritten for each kernel; the centre positions stay the same.
        for (RbfSample &s : centres)
            field(s.c, s.v);
        Interpolator ip = makeInterpolator(kernel, centres);
        CoutCapture out;
        ip->solve(false);
        ASSERT_TRUE(ip->isReady());
        double worst = 0.0;
        for (const auto &q : probes) {
            double v[3];
            field(q.data(), v);
            Vector e = ip->evaluate(Vector(q[0], q[1], q[2]));
            for (int a = 0; a < 3; ++a)
                worst = std::max(worst, std::fabs(e[a] - v[a]));
        }
        EXPECT_LT(worst, 1e-7) << "kernel " << kernel;
    }
}

TEST(RbfInterpolationTest, CentresInAPlaneSolveWithoutRemoval) {
    // All 40 centres lie in the plane z = 3. The flat coordinate is handled without removing a
    // term or writing a line.
    const std::vector<RbfSample> samples = randomSamples(40, 3, true);
    for (int kernel : {0, 1, 2}) {
        Interpolator ip = makeInterpolator(kernel, samples);
        CoutCapture out;
        ip->solve(false);
        EXPECT_TRUE(out.lines().empty()) << "kernel " << kernel;
        EXPECT_TRUE(impl(ip)->system.flatZ);
        EXPECT_EQ(0, impl(ip)->system.removedTerms.count);
        EXPECT_TRUE(ip->isReady());
        EXPECT_LT(centreError(*ip, samples), 1e-8) << "kernel " << kernel;
    }
}

// Franke's function on 100 scattered centres in [0,10]^2 (z = 0), compared on a 21 x 21
// grid with the reference interpolants stored in data/ (made by data/make_rbf_reference.py).
TEST(RbfInterpolationTest, FrankeMatchesReferenceValues) {
    std::ifstream in(std::string(testDataDir()) + "/rbf_franke_reference.txt");
    ASSERT_TRUE(in.good());
    std::string line, word;
    // Skips blank lines and lines starting with '#', and returns false at end of file.
    auto nextLine = [&]() {
        while (std::getline(in, line))
            if (!line.empty() && line[0] != '#')
                return true;
        return false;
    };
    int nCentres = 0, nGrid = 0;
    ASSERT_TRUE(nextLine());
    // The header line reads "centres 100".
    std::istringstream(line) >> word >> nCentres;
    ASSERT_EQ("centres", word);
    ASSERT_EQ(100, nCentres);
    std::vector<RbfSample> samples;
    for (int i = 0; i < nCentres; ++i) {
        ASSERT_TRUE(nextLine());
        RbfSample s = {{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}};
        // Each centre line gives x, y and one value. z and the other two value components stay 0.
        std::istringstream(line) >> s.c[0] >> s.c[1] >> s.v[0];
        samples.push_back(s);
    }
    ASSERT_TRUE(nextLine());
    // The grid holds 441 = 21 × 21 points.
    std::istringstream(line) >> word >> nGrid;
    ASSERT_EQ("grid", word);
    ASSERT_EQ(441, nGrid);
    std::vector<std::pair<double, double>> grid(nGrid);
    for (auto &g : grid) {
        ASSERT_TRUE(nextLine());
        std::istringstream(line) >> g.first >> g.second;
    }
    int kernelsSeen = 0;
    // Every remaining block is "kernel k" followed by 441 reference values. Exactly three such
    // blocks are expected.
    while (nextLine()) {
        int kernel = -1;
        std::istringstream(line) >> word >> kernel;
        ASSERT_EQ("kernel", word);
        std::vector<double> reference(nGrid);
        double scale = 0.0;
        for (double &r : reference) {
            ASSERT_TRUE(nextLine());
            r = std::stod(line);
            // The tolerance is relative to the largest reference magnitude, 1e-6 × scale.
            scale = std::max(scale, std::fabs(r));
        }
        Interpolator ip = makeInterpolator(kernel, samples);
        CoutCapture out;
        ip->solve(false);
        EXPECT_TRUE(out.lines().empty());
        ASSERT_TRUE(ip->isReady());
        EXPECT_TRUE(impl(ip)->system.flatZ);
        double worst = 0.0;
        for (int g = 0; g < nGrid; ++g) {
            Vector e = ip->evaluate(Vector(grid[g].first, grid[g].second, 0.0));
            // Only the first component carries data, so only it is compared.
            worst = std::max(worst, std::fabs(e[0] - reference[g]));
        }
        EXPECT_LT(worst, 1e-6 * scale) << "kernel " << kernel;
        ++kernelsSeen;
    }
    EXPECT_EQ(3, kernelsSeen);
}

TEST(RbfInterpolationTest, DegenerateCentresEndAndReportEveryRemoval) {
    std::vector<RbfSample> base = randomSamples(12, 4);
    struct Case {
        const char *name;
        std::vector<RbfSample> samples;
    };
    std::vector<Case> cases;
    {
        std::vector<RbfSample> dup = base;
        dup.push_back(base[5]);  // the same centre with the same value
        cases.push_back({"duplicated centre", dup});
    }
    cases.push_back({"one centre", {base[0]}});
    {
        // Six copies of one sample, centre and value alike.
        std::vector<RbfSample> same(6, base[2]);
        cases.push_back({"identical centres", same});
    }
    {
        std::vector<RbfSample> tilted = base;
        for (RbfSample &s : tilted)
            s.c[2] = 0.5 * s.c[0] - 0.25 * s.c[1] + 2.0;  // the plane is not axis-parallel: nothing flat
        cases.push_back({"tilted plane", tilted});
    }
    for (const Case &c : cases) {
        for (int kernel : {0, 1, 2}) {
            Interpolator ip = makeInterpolator(kernel, c.samples);
            std::vector<std::string> lines;
            {
                CoutCapture out;
                ip->solve(false);
                lines = out.lines();
            }
            SCOPED_TRACE(std::string(c.name) + ", kernel " + std::to_string(kernel));
            // Whatever the solve removed must be reported, and the result must still be a direct
            // solution. Duplicates carry equal values, so one surviving centre fits all of them to
            // 1e-6.
            expectRemovalLines(lines, *impl(ip));
            EXPECT_TRUE(ip->isReady());
            EXPECT_FALSE(impl(ip)->system.usedIterative);
            EXPECT_LT(centreError(*ip, c.samples), 1e-6);
        }
    }
}

TEST(RbfInterpolationTest, RemovalsDoNotCarryOverToTheNextSolve) {
    // Four copies of the same sample under kernel 0, so the first solve has to drop some of them.
    std::vector<RbfSample> samples(4, randomSamples(1, 5)[0]);
    Interpolator ip = makeInterpolator(0, samples);
    {
        CoutCapture out;
        ip->solve(false);
    }
    ASSERT_TRUE(ip->isReady());
    const int activeAfterFirst = impl(ip)->active.size();
    EXPECT_LT(activeAfterFirst, 4);
    // A distinct centre is added. The second solve must start again from all five stored points,
    // not from the reduced active set.
    ip->addPoint(Vector(9.0, 9.0, 9.0), Vector(1.0, 1.0, 1.0));
    {
        CoutCapture out;
        ip->solve(false);
    }
    EXPECT_TRUE(ip->isReady());
    EXPECT_EQ(5, impl(ip)->points.count);
    // At least the new centre and one copy stay active.
    EXPECT_GE(impl(ip)->active.size(), 2);
    std::vector<RbfSample> all = samples;
    all.push_back({{9.0, 9.0, 9.0}, {1.0, 1.0, 1.0}});
    EXPECT_LT(centreError(*ip, all), 1e-6);
}

TEST(RbfInterpolationTest, CentresThatAreNotNumbersEndWithoutASolution) {
    const double nan = std::nan("");
    std::vector<RbfSample> samples = {{{nan, 0.0, 0.0}, {1.0, 1.0, 1.0}},
                                   {{1.0, nan, 2.0}, {1.0, 1.0, 1.0}},
                                   {{nan, nan, nan}, {1.0, 1.0, 1.0}}};
    Interpolator ip = makeInterpolator(0, samples);
    std::vector<std::string> lines;
    {
        CoutCapture out;
        ip->solve(false);
        lines = out.lines();
    }
    // Three lines are written, each naming index 0, and every centre is gone.
    ASSERT_EQ(3u, lines.size());
    for (const std::string &line : lines)
        EXPECT_EQ("removing point=0", line);
    EXPECT_EQ(0, impl(ip)->active.size());
    EXPECT_FALSE(ip->isReady());
    // Even though solve(false) was requested, usedIterative is set on this path.
    EXPECT_TRUE(impl(ip)->system.usedIterative);
}

TEST(RbfInterpolationTest, KernelChangedAfterTheSolveIsUsedAtOnce) {
    const std::vector<RbfSample> samples = randomSamples(10, 6);
    Interpolator ip = makeInterpolator(0, samples);
    CoutCapture out;
    ip->solve(false);
    ASSERT_TRUE(ip->isReady());
    // setKernel acts at once on evaluation; no new solve is needed.
    ip->setKernel(2);  // the coefficients hold 4 terms only: the others are left out
    Vector e = ip->evaluate(Vector(1.0, 2.0, 3.0));
    EXPECT_TRUE(std::isfinite(e[0]));
    // Going back to kernel 0 restores the exact fit, so changing the kernel left the coefficients
    // untouched.
    ip->setKernel(0);
    EXPECT_LT(centreError(*ip, samples), 1e-8);
}

// The console lines of an iterative solve: per component "res=" and, for N >= 100, the
// second and third attempts; "finally the matrix is singular!" after a failed component.
// Returns the final residual of every component attempted, as written (N >= 100) or
// recomputed from the system (N < 100, whose least-squares attempt writes nothing).
struct IterativeReport {
    // Holds one recomputed residual for each component attempted, in component order.
    std::vector<double> finalResiduals;
    // Set once a component ended at or above 0.1; the solve stops after that component.
    bool singularLine = false;
};

// The Euclidean norm of A·x − b for component c, using the assembled matrix and that component's
// coefficients.
double componentResidual(const RbfSystem &sys, int c) {
    Vector ax = multiplyMatrixVector(sys.matrix, sys.components[c].coefficients);
    return norm(vectorDifference(ax, sys.components[c].rhs));
}

IterativeReport checkIterativeLines(const std::vector<std::string> &lines, const RbfSystem &sys, int N) {
    IterativeReport report;
    // at is a cursor into lines; each expected line is consumed in order.
    size_t at = 0;
    auto valueAfter = [](const std::string &line, const std::string &prefix) {
        EXPECT_TRUE(startsWith(line, prefix)) << line;
        return std::stod(line.substr(prefix.size()));
    };
    for (int c = 0; c < 3 && at < lines.size(); ++c) {
        double r = valueAfter(lines[at++], "res=");
        // Further attempts are written only for N ≥ 100. For example, with N = 304, a first res of
        // 0.5 brings a second line; if that second res is 0.05, no third line follows.
        if (N >= 100 && r > 0.1) {
            EXPECT_LT(at, lines.size());
            if (at >= lines.size())
                break;
            r = valueAfter(lines[at++], "second res after > 0.1 = ");
            if (r > 0.1) {
                EXPECT_LT(at, lines.size());
                if (at >= lines.size())
                    break;
                r = valueAfter(lines[at++], "third res after > 0.1 = ");
            }
        }
        // For N ≥ 100 the last written residual must match the recomputed one within 1e-4,
        // relative when r > 1. For N < 100 the least-squares attempt writes nothing, so only the
        // recomputed value counts.
        const double recomputed = componentResidual(sys, c);
        if (N >= 100) {
            EXPECT_NEAR(r, recomputed, 1e-4 * std::max(1.0, r));
        }
        report.finalResiduals.push_back(recomputed);
        // Written as !(x < 0.1) so that a NaN residual is also treated as a failure.
        if (!(recomputed < 0.1)) {
            EXPECT_LT(at, lines.size());
            if (at < lines.size()) {
                EXPECT_EQ("finally the matrix is singular!", lines[at++]);
            }
            report.singularLine = true;
            break;
        }
    }
    // Every captured line must have been consumed.
    EXPECT_EQ(lines.size(), at) << "lines left over";
    return report;
}

TEST(RbfInterpolationTest, IterativeModeWritesItsLinesAndReportsReadiness) {
    for (int n : {50, 300}) {
        for (int kernel : {0, 1, 2}) {
            SCOPED_TRACE("n=" + std::to_string(n) + ", kernel " + std::to_string(kernel));
            const std::vector<RbfSample> samples = randomSamples(n, 10 + n);
            Interpolator ip = makeInterpolator(kernel, samples);
            std::vector<std::string> lines;
            {
                CoutCapture out;
                ip->solve(true);
                lines = out.lines();
            }
            const RbfSystem &sys = impl(ip)->system;
            EXPECT_TRUE(sys.iterative);
            EXPECT_TRUE(sys.usedIterative);
            // In iterative mode the matrix is stored as Symmetric.
            EXPECT_EQ(Symmetric, sys.matrix.matrixType);
            IterativeReport report = checkIterativeLines(lines, sys, n + 4);
            ASSERT_FALSE(report.finalResiduals.empty());
            // Ready exactly when all three components finished below 0.1 with no singular line.
            const bool allBelow = report.finalResiduals.size() == 3 && !report.singularLine;
            EXPECT_EQ(allBelow, ip->isReady());
            if (ip->isReady()) {
                EXPECT_LT(centreError(*ip, samples), 0.1);
            }
        }
    }
}

// With N < 100 a first residual above 0.1 leads to a least-squares attempt (no line of
// its own) on the whole symmetric system, not only on its stored lower triangle.
TEST(RbfInterpolationTest, LeastSquaresAttemptUsesTheWholeSymmetricSystem) {
    const std::vector<RbfSample> samples = randomSamples(50, 60);
    Interpolator ip = makeInterpolator(2, samples);  // N = 60; conjugate gradients alone stay above 0.1
    std::vector<std::string> lines;
    {
        CoutCapture out;
        ip->solve(true);
        lines = out.lines();
    }
    // Exactly one res= line per component; the least-squares attempt adds none.
    ASSERT_EQ(3u, lines.size());
    ASSERT_TRUE(startsWith(lines[0], "res="));
    EXPECT_GT(std::stod(lines[0].substr(4)), 0.1);
    EXPECT_TRUE(ip->isReady());
    for (int c = 0; c < 3; ++c)
        EXPECT_LT(componentResidual(impl(ip)->system, c), 0.1);
    EXPECT_LT(centreError(*ip, samples), 0.1);
}

}  // namespace

TEST(RbfInterpolationTest, FlatnessScalesWithTheCentresSoALinearMapStaysExact) {
    // Centres on a 4 x 4 grid in the plane z = 0 carrying a linear map of (x, y): the map is
    // reproduced between the centres at every scale of the grid, down to a third of a unit (a
    // face spanning a third of the global uv square) and a hundredth; only z counts as flat.
    for (double scale : {1.0, 1.0 / 3.0, 0.01}) {
        std::vector<RbfSample> samples;
        auto map = [](double x, double y, double *v) {
            v[0] = 0.2 + 1.5 * x - 0.5 * y;
            v[1] = -0.1 + 0.25 * x + 2.0 * y;
            v[2] = 3.0 * x + y;
        };
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                // The grid spacing is scale/3, so the centres span [0, scale]².
                RbfSample s{{scale * i / 3.0, scale * j / 3.0, 0.0}, {0, 0, 0}};
                map(s.c[0], s.c[1], s.v);
                samples.push_back(s);
            }
        for (int kernel : {0, 1, 2}) {
            Interpolator ip = makeInterpolator(kernel, samples);
            {
                CoutCapture out;
                ip->solve(false);
            }
            const RbfSystem &sys = impl(ip)->system;
            EXPECT_FALSE(sys.flatX) << scale;
            EXPECT_FALSE(sys.flatY) << scale;
            EXPECT_TRUE(sys.flatZ) << scale;
            double worst = 0.0;
            // The probes lie between the centres, not on them.
            for (double a : {0.1, 0.45, 0.8})
                for (double b : {0.15, 0.5, 0.9}) {
                    double v[3];
                    map(scale * a, scale * b, v);
                    const Vector e = ip->evaluate(Vector(scale * a, scale * b, 0.0));
                    for (int c = 0; c < 3; ++c) worst = std::max(worst, std::fabs(e[c] - v[c]));
                }
            // The tolerance grows with 1/scale: 1e-9 at scale 1, about 3e-9 at 1/3, and 1e-7 at
            // 0.01.
            EXPECT_LT(worst, 1e-9 * std::max(1.0, 1.0 / scale)) << "scale " << scale << " kernel " << kernel;
        }
    }
}
