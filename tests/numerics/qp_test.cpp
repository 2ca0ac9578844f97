// Active-set quadratic programming (CQPSolver) and its feasibility phase (lctSolve).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "numerics/lct/lct_solve.h"
#include "numerics/lct/qp_solver.h"
#include "numerics/matrix.h"
#include "platform/xfig_plot.h"
#include "support/gauss_jordan.h"

namespace {

// A quadratic program built from plain numbers: G (dense, n x n), c, and rows.
struct Problem {
    int n;
    std::vector<double> G;  // row-major
    std::vector<double> c;
    struct Row {
        std::vector<double> a;
        double b;
        int kind;
    };
    std::vector<Row> rows;
};

// Owns the matrices a solver is bound to.
struct BoundSolver {
    CMatrix G;
    Vector c;
    CQPSolver solver;

    explicit BoundSolver(const Problem &p) : G(p.n, Dense), c(p.n) {
        for (int i = 0; i < p.n; ++i) {
            for (int j = 0; j < p.n; ++j)
                G.at(i, j) = p.G[i * p.n + j];
            c[i] = p.c[i];
        }
        solver.init(&G, &c);
        for (const Problem::Row &row : p.rows)
            solver.push(new Vector(row.a.data(), p.n), row.b, row.kind);
    }
};

// Runs the feasibility phase and the solve as the knot placement does; returns
// the printed text of the solve.
std::string feasibleThenSolve(BoundSolver &s, Vector &x, int *phaseResult = nullptr) {
    IntArray violated(10);
    const int result = lctSolve(s.solver, x, violated, nullptr);
    if (phaseResult != nullptr)
        *phaseResult = result;
    EXPECT_TRUE(s.solver.isSatisfied(x));
    testing::internal::CaptureStdout();
    s.solver.solve(x);
    return testing::internal::GetCapturedStdout();
}

Problem textbookProblem() {
    // min (x1 - 1)^2 + (x2 - 2.5)^2 = 1/2 x.(2I)x + (-2, -5).x + const
    Problem p{2, {2, 0, 0, 2}, {-2, -5}, {}};
    p.rows = {{{1, -2}, -2, 1}, {{-1, -2}, -6, 1}, {{-1, 2}, -2, 1}, {{1, 0}, 0, 1}, {{0, 1}, 0, 1}};
    return p;
}

}  // namespace

TEST(QPTest, TextbookProblem) {
    BoundSolver s(textbookProblem());
    Vector x(2);
    const std::string out = feasibleThenSolve(s, x);
    EXPECT_NEAR(1.4, x[0], 1e-10);
    EXPECT_NEAR(1.7, x[1], 1e-10);
    EXPECT_EQ("there are 1 active inEqualities constraints at qp-solution\n", out);
}

TEST(QPTest, HockSchittkowski21) {
    // min 0.01 x1^2 + x2^2 - 100, 10 x1 - x2 >= 10, 2 <= x1 <= 50, -50 <= x2 <= 50
    Problem p{2, {0.02, 0, 0, 2}, {0, 0}, {}};
    p.rows = {{{10, -1}, 10, 1}, {{1, 0}, 2, 1}, {{-1, 0}, -50, 1}, {{0, 1}, -50, 1}, {{0, -1}, -50, 1}};
    BoundSolver s(p);
    Vector x(2);
    feasibleThenSolve(s, x);
    EXPECT_NEAR(2.0, x[0], 1e-10);
    EXPECT_NEAR(0.0, x[1], 1e-10);
}

TEST(QPTest, HockSchittkowski35) {
    // min 9 - 8x1 - 6x2 - 4x3 + 2x1^2 + 2x2^2 + x3^2 + 2x1x2 + 2x1x3, x >= 0, x1 + x2 + 2x3 <= 3
    Problem p{3, {4, 2, 2, 2, 4, 0, 2, 0, 2}, {-8, -6, -4}, {}};
    p.rows = {{{1, 0, 0}, 0, 1}, {{0, 1, 0}, 0, 1}, {{0, 0, 1}, 0, 1}, {{-1, -1, -2}, -3, 1}};
    BoundSolver s(p);
    Vector x(3);
    const std::string out = feasibleThenSolve(s, x);
    EXPECT_NEAR(4.0 / 3.0, x[0], 1e-10);
    EXPECT_NEAR(7.0 / 9.0, x[1], 1e-10);
    EXPECT_NEAR(4.0 / 9.0, x[2], 1e-10);
    EXPECT_EQ("there are 1 active inEqualities constraints at qp-solution\n", out);
}

namespace {

// The KKT point of the problem by trying every active set: equalities plus a
// subset S of the inequalities (|S| + equalities <= n); the point must satisfy
// every row and have non-negative multipliers on S.
bool bruteForceOptimum(const Problem &p, Vector &best) {
    std::vector<int> equalities;
    std::vector<int> inequalities;
    for (int i = 0; i < static_cast<int>(p.rows.size()); ++i)
        (p.rows[i].kind == 0 ? equalities : inequalities).push_back(i);
    const int m = static_cast<int>(inequalities.size());
    for (int mask = 0; mask < (1 << m); ++mask) {
        std::vector<int> active = equalities;
        for (int j = 0; j < m; ++j)
            if (mask & (1 << j))
                active.push_back(inequalities[j]);
        const int k = static_cast<int>(active.size());
        if (k > p.n)
            continue;
        // [G -A^T; A 0] (x, lambda) = (-c, b)
        const int N = p.n + k;
        CMatrix K(N, N);
        Vector rhs(N);
        for (int i = 0; i < p.n; ++i) {
            for (int j = 0; j < p.n; ++j)
                K.at(i, j) = p.G[i * p.n + j];
            rhs[i] = -p.c[i];
        }
        for (int r = 0; r < k; ++r) {
            const Problem::Row &row = p.rows[active[r]];
            for (int i = 0; i < p.n; ++i) {
                K.at(i, p.n + r) = -row.a[i];
                K.at(p.n + r, i) = row.a[i];
            }
            rhs[p.n + r] = row.b;
        }
        if (K.factorize(0, 1e-12) != 0)
            continue;
        Vector sol(N);
        K.solve(sol, rhs);
        bool ok = true;
        for (int r = equalities.size(); r < k && ok; ++r)
            ok = sol[p.n + r] >= -1e-9;
        for (const Problem::Row &row : p.rows) {
            double ax = 0.0;
            for (int i = 0; i < p.n; ++i)
                ax += row.a[i] * sol[i];
            if (row.kind == 1 ? ax - row.b < -1e-9 : std::fabs(ax - row.b) > 1e-9)
                ok = false;
        }
        if (ok) {
            best = Vector(sol, 0, p.n - 1);
            return true;
        }
    }
    return false;
}

// Strictly convex G, rows that a random point satisfies (with slack for the
// inequalities), sometimes with one equality row.
// originFeasible: the inequalities hold at the origin (the feasible point is 0).
Problem randomProblem(std::mt19937 &gen, int n, int inequalities, int equalities, bool originFeasible) {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Problem p{n, std::vector<double>(n * n), std::vector<double>(n), {}};
    std::vector<double> M(n * n);
    for (double &v : M)
        v = u(gen);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            double s = i == j ? 0.5 : 0.0;
            for (int k = 0; k < n; ++k)
                s += M[k * n + i] * M[k * n + j];
            p.G[i * n + j] = s;
        }
        p.c[i] = 3.0 * u(gen);
    }
    std::vector<double> feasible(n);
    for (double &v : feasible)
        v = originFeasible ? 0.0 : 2.0 * u(gen);
    for (int r = 0; r < equalities + inequalities; ++r) {
        Problem::Row row{std::vector<double>(n), 0.0, r < equalities ? 0 : 1};
        for (int i = 0; i < n; ++i) {
            row.a[i] = u(gen);
            row.b += row.a[i] * feasible[i];
        }
        if (row.kind == 1)
            row.b -= 0.5 * (u(gen) + 1.0);
        p.rows.push_back(row);
    }
    return p;
}

}  // namespace

// The knot placement always has equality rows, so its problems take the reduced
// path of the feasibility phase; problems of inequalities alone are started from a
// feasible origin.
TEST(QPTest, RandomConvexProblemsAgreeWithActiveSetEnumeration) {
    std::mt19937 gen(2024);
    const int trials = 100;
    for (int trial = 0; trial < trials; ++trial) {
        const int n = 3 + trial % 2;
        const int equalities = trial % 3;  // 0, 1 or 2
        const Problem p = randomProblem(gen, n, 4 + trial % 4, equalities, equalities == 0);
        Vector expected;
        ASSERT_TRUE(bruteForceOptimum(p, expected)) << "trial " << trial;

        BoundSolver s(p);
        Vector x(n);
        int phase = -1;
        feasibleThenSolve(s, x, &phase);
        EXPECT_EQ(1, phase) << "trial " << trial;
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(expected[i], x[i], 1e-8) << "trial " << trial << " component " << i;
    }
}

TEST(QPTest, WithoutRowsTheNewtonStepReachesTheUnconstrainedMinimiser) {
    Problem p{2, {3, 1, 1, 2}, {-1, 4}, {}};
    BoundSolver s(p);
    Vector x(5.0, -7.0);
    testing::internal::CaptureStdout();
    s.solver.solve(x);
    EXPECT_EQ("there are 0 active inEqualities constraints at qp-solution\n", testing::internal::GetCapturedStdout());
    // G x = -c: (3 1; 1 2) x = (1, -4)
    EXPECT_NEAR(1.2, x[0], 1e-12);
    EXPECT_NEAR(-2.6, x[1], 1e-12);
}

TEST(QPTest, InequalityCuttingOffTheMinimiserBecomesActive) {
    // min |x - (2, 2)|^2 with x1 + x2 <= 2, from the origin
    Problem p{2, {2, 0, 0, 2}, {-4, -4}, {{{-1, -1}, -2, 1}}};
    BoundSolver s(p);
    Vector x(2);
    testing::internal::CaptureStdout();
    s.solver.solve(x);
    EXPECT_EQ("there are 1 active inEqualities constraints at qp-solution\n", testing::internal::GetCapturedStdout());
    EXPECT_NEAR(1.0, x[0], 1e-12);
    EXPECT_NEAR(1.0, x[1], 1e-12);
    EXPECT_TRUE(s.solver.isActive(0));
}

TEST(QPTest, FullActiveSetPlacesXOnTheIntersectionAndReleasesByMultipliers) {
    // min |x - (2, 2)|^2 with x1 >= 0, x2 >= 1 both active at the start
    Problem p{2, {2, 0, 0, 2}, {-4, -4}, {{{1, 0}, 0, 1}, {{0, 1}, 1, 1}}};
    BoundSolver s(p);
    s.solver.addActive(0);
    s.solver.addActive(1);
    Vector x(5.0, 5.0);  // not on the intersection: the solve puts it there first
    testing::internal::CaptureStdout();
    s.solver.solve(x);
    EXPECT_EQ("there are 0 active inEqualities constraints at qp-solution\n", testing::internal::GetCapturedStdout());
    EXPECT_NEAR(2.0, x[0], 1e-12);
    EXPECT_NEAR(2.0, x[1], 1e-12);
}

TEST(QPTest, IsSatisfiedToleratesTinyResiduals) {
    struct Case {
        double equalityResidual;
        double inequalityResidual;
        bool satisfied;
    };
    const Case cases[] = {{5e-11, -5e-9, true}, {-5e-11, 0.0, true}, {2e-10, 0.0, false},
                          {-2e-10, 1.0, false}, {0.0, -2e-8, false}, {0.0, 3.0, true}};
    for (const Case &k : cases) {
        Problem p{1, {1}, {0}, {{{1}, -k.equalityResidual, 0}, {{1}, -k.inequalityResidual, 1}}};
        BoundSolver s(p);
        // x = 0: residual = -rhs; the inequality row is evaluated with its own rhs
        EXPECT_EQ(k.satisfied, s.solver.isSatisfied(Vector(1))) << k.equalityResidual << " " << k.inequalityResidual;
    }
}

TEST(QPTest, ActiveSetOperations) {
    CQPSolver solver;
    for (int i : {4, 7, 4, 9})
        solver.addActive(i);
    ASSERT_EQ(3, solver.activeCount());
    int position = -1;
    EXPECT_TRUE(solver.isActive(7, &position));
    EXPECT_EQ(1, position);
    EXPECT_EQ(3, solver.removeActive(5));  // absent: the count, nothing changes
    EXPECT_EQ(3, solver.activeCount());
    EXPECT_EQ(1, solver.removeActive(7));
    ASSERT_EQ(2, solver.activeCount());
    EXPECT_EQ(4, solver.activeIndex(0));
    EXPECT_EQ(9, solver.activeIndex(1));
    EXPECT_FALSE(solver.isActive(7));
}

TEST(QPTest, RowListAndActiveSetStartAtTenAndDouble) {
    CQPSolver solver;
    EXPECT_EQ(10, solver.constraints.capacity);
    EXPECT_EQ(10, solver.active.capacity);
    for (int i = 0; i < 11; ++i) {
        solver.push(new Vector(1.0, 0.0), 0.0, i % 4);
        solver.addActive(i);
    }
    EXPECT_EQ(20, solver.constraints.capacity);
    EXPECT_EQ(20, solver.active.capacity);
    EXPECT_EQ(3, solver.constraints.equalityCount);
    EXPECT_EQ(3, solver.constraints.inequalityCount);
    EXPECT_EQ(2, solver.constraints.artificialCount);
    EXPECT_EQ(11, solver.rowCount());
}

TEST(QPTest, ResidualOfAnUndefinedRowIsReportedAndZero) {
    CLinearConstraint undefined;
    testing::internal::CaptureStderr();
    EXPECT_EQ(0.0, undefined.residual(Vector(1.0, 2.0)));
    EXPECT_EQ("res called on undefined constraint\n", testing::internal::GetCapturedStderr());

    Vector a(1.0, 2.0);
    CLinearConstraint row(&a, 1.0, CLinearConstraint::Inequality);
    EXPECT_EQ(4.0, row.residual(Vector(1.0, 2.0)));
    EXPECT_EQ(4.0, row.residualValue);
}

TEST(QPTest, IterationLimitEndsTheSolveAtAFeasiblePoint) {
    BoundSolver s(textbookProblem());
    Vector x(2);
    const int old = setQPIterationLimit(1);
    testing::internal::CaptureStdout();
    s.solver.solve(x);
    const std::string out = testing::internal::GetCapturedStdout();
    setQPIterationLimit(old);
    EXPECT_NE(std::string::npos, out.find("qp-solver: iteration limit reached"));
    EXPECT_TRUE(s.solver.isSatisfied(x));
    EXPECT_NEAR(0.5, x[0], 1e-12);  // the first step, blocked by row 0
    EXPECT_NEAR(1.25, x[1], 1e-12);
}

// ---------------------------------------------------------------------------
// Feasibility phase

TEST(LctSolveTest, EdgeCases) {
    const std::vector<int> any = {-1};  // the list is not compared
    struct Case {
        const char *name;
        Problem problem;
        int result;
        std::vector<double> x;      // expected point (empty: only checked to be feasible)
        std::vector<int> active;    // expected active set
        std::vector<int> violated;  // expected violated list
        std::string message = "";   // printed when not empty; otherwise nothing from lctSolve
    };
    const Case cases[] = {
        {"no rows: x unchanged", {2, {1, 0, 0, 1}, {0, 0}, {}}, 0, {7, 8}, {}, {}},
        {"a dependent equality that agrees is left out of the elimination",
         {2, {1, 0, 0, 1}, {0, 0}, {{{1, 1}, 2, 0}, {{2, 2}, 4, 0}}}, 1, {1, 1}, {0}, {}},
        {"more equalities than unknowns that agree",
         {1, {1}, {0}, {{{1}, 1, 0}, {{2}, 2, 0}, {{-3}, -3, 0}}}, 1, {1}, {0}, {}},
        {"dependent equalities with a vertex search in the reduced space",
         {3, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0},
          {{{1, 1, 1}, 1, 0}, {{2, 2, 2}, 2, 0}, {{1, 0, 0}, 0, 1}, {{0, 1, 0}, 0, 1}, {{0, 0, 1}, 0, 1},
           {{1, 0, 0}, 0.5, 1}}},
         1, {}, any, {}},
        {"dependent equalities that contradict each other",
         {2, {1, 0, 0, 1}, {0, 0}, {{{1, 1}, 2, 0}, {{1, 1}, 3, 0}}}, 0, {}, {0}, {},
         "lctSolve: dependent equality rows\n"},
        {"more equalities than unknowns that contradict each other",
         {1, {1}, {0}, {{{1}, 1, 0}, {{1}, 2, 0}}}, 0, {}, {0}, {}, "lctSolve: more equality rows than unknowns\n"},
        {"consistent equalities only: the minimum-norm solution",
         {2, {1, 0, 0, 1}, {0, 0}, {{{1, 1}, 2, 0}}}, 1, {1, 1}, {0}, {}},
        {"equalities and inequalities all satisfied at x0: only the equalities are active",
         {2, {1, 0, 0, 1}, {0, 0}, {{{1, 0}, -1, 1}, {{1, 1}, 2, 0}}}, 1, {1, 1}, {1}, {}},
        {"no equalities, everything satisfied at the origin",
         {2, {1, 0, 0, 1}, {0, 0}, {{{1, 0}, -1, 1}, {{1, 1}, -3, 1}}}, 1, {0, 0}, {}, {}},
        {"equalities fix x and an inequality is violated: x0 judged by its violations",
         {2, {1, 0, 0, 1}, {0, 0}, {{{1, 0}, 1, 0}, {{0, 1}, 1, 0}, {{1, 1}, 3, 1}}}, 0, {1, 1}, {0, 1}, {0}},
        {"fewer inequality rows than free directions: a stop that reads no row past the list",
         {3, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}, {{{0, 0, 1}, 0, 0}, {{1, 0, 0}, 1, 1}}}, 0, {0, 0, 0}, {0},
         {0}},
        {"vertex exchanges on the reduced path: equality plus two basis rows active",
         {3, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0},
          {{{1, 1, 1}, 1, 0}, {{1, 0, 0}, 0, 1}, {{0, 1, 0}, 0, 1}, {{0, 0, 1}, 0, 1}, {{1, 0, 0}, 0.5, 1}}},
         1, {}, any, {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        BoundSolver s(k.problem);
        Vector x(k.problem.n);
        if (k.problem.rows.empty()) {
            x[0] = 7.0;
            x[1] = 8.0;
        }
        IntArray violated(4);
        testing::internal::CaptureStdout();
        EXPECT_EQ(k.result, lctSolve(s.solver, x, violated, nullptr));
        const std::string out = testing::internal::GetCapturedStdout();
        if (k.message.empty()) {
            EXPECT_EQ(std::string::npos, out.find("lctSolve:")) << out;
        } else {
            EXPECT_EQ(k.message, out);
        }
        for (int i = 0; i < static_cast<int>(k.x.size()); ++i)
            EXPECT_NEAR(k.x[i], x[i], 1e-12) << i;
        if (k.result == 1) {
            EXPECT_TRUE(s.solver.isSatisfied(x));
        }
        ASSERT_EQ(static_cast<int>(k.violated.size()), violated.count);
        for (int i = 0; i < violated.count; ++i)
            EXPECT_EQ(k.violated[i], violated[i]);
        if (k.active == any) {
            EXPECT_EQ(3, s.solver.activeCount());
            EXPECT_EQ(0, s.solver.activeIndex(0));
            continue;
        }
        ASSERT_EQ(static_cast<int>(k.active.size()), s.solver.activeCount());
        for (int i = 0; i < s.solver.activeCount(); ++i)
            EXPECT_EQ(k.active[i], s.solver.activeIndex(i));
    }
}

TEST(LctSolveTest, RankDeficientStartBasisIsReportedAndRepairedWithTheNextRow) {
    // x3 = 0 leaves two free directions; the first two inequality rows are parallel.
    Problem p{3, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0},
              {{{0, 0, 1}, 0, 0}, {{1, 0, 0}, 1, 1}, {{2, 0, 0}, 2, 1}, {{0, 1, 0}, 1, 1}}};
    BoundSolver s(p);
    Vector x(3);
    IntArray violated(4);
    testing::internal::CaptureStdout();
    const int result = lctSolve(s.solver, x, violated, nullptr);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(1, result);
    EXPECT_TRUE(s.solver.isSatisfied(x));
    EXPECT_NEAR(1.0, x[0], 1e-12);
    EXPECT_NEAR(1.0, x[1], 1e-12);
    EXPECT_NEAR(0.0, x[2], 1e-12);

    // Four lines: the column, the source file, its line, the build date and time.
    std::istringstream lines(out);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ("*** Warning ***replacing column value=1", line);
    std::getline(lines, line);
    const std::string file = "numerics/lct/lct_solve.cpp";
    EXPECT_EQ(0u, line.find(" in File:")) << line;
    EXPECT_TRUE(line.size() >= file.size() && line.compare(line.size() - file.size(), file.size(), file) == 0)
        << line;
    std::getline(lines, line);
    EXPECT_EQ(0u, line.find(" Line:")) << line;
    EXPECT_TRUE(line.size() > 6 && line.find_first_not_of("0123456789", 6) == std::string::npos) << line;
    std::getline(lines, line);
    // " Date:Mmm dd yyyy, Time hh:mm:ss"
    ASSERT_EQ(32u, line.size()) << line;
    EXPECT_EQ(" Date:", line.substr(0, 6));
    EXPECT_EQ(", Time ", line.substr(17, 7));
    EXPECT_EQ(':', line[26]);
    EXPECT_EQ(':', line[29]);
}

TEST(LctSolveTest, ArtificialRowsOfASecondCallAreIndexedByTheirPosition) {
    // x1 >= 1 is violated at the origin; -x1 >= -3 blocks the move along x1.
    Problem p{2, {1, 0, 0, 1}, {0, 0}, {{{1, 0}, 1, 1}, {{-1, 0}, -3, 1}}};
    BoundSolver s(p);
    for (int call = 0; call < 2; ++call) {
        Vector x(2);
        IntArray violated(4);
        EXPECT_EQ(1, lctSolve(s.solver, x, violated, nullptr)) << call;
        EXPECT_EQ(3.0, x[0]);
        EXPECT_EQ(0.0, x[1]);
        EXPECT_EQ(2 + 2 * (call + 1), s.solver.rowCount());
        EXPECT_EQ(2 * (call + 1), s.solver.constraints.artificialCount);
        EXPECT_EQ(0, s.solver.activeCount());  // the full-coordinate path leaves the active set alone
    }
}

TEST(LctSolveTest, IterationLimitEndsARunWithResultZero) {
    Problem p{3, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0},
              {{{1, 1, 1}, 1, 0}, {{1, 0, 0}, 0, 1}, {{0, 1, 0}, 0, 1}, {{0, 0, 1}, 0, 1}, {{1, 0, 0}, 0.5, 1}}};
    for (int limit : {0, 1000}) {
        BoundSolver s(p);
        Vector x(3);
        IntArray violated(4);
        const int old = setQPIterationLimit(limit);
        testing::internal::CaptureStdout();
        const int result = lctSolve(s.solver, x, violated, nullptr);
        const std::string out = testing::internal::GetCapturedStdout();
        setQPIterationLimit(old);
        EXPECT_EQ(limit == 0 ? 0 : 1, result) << limit;
        EXPECT_EQ(limit == 0, out.find("lctSolve: iteration limit reached") != std::string::npos) << out;
    }
    Problem full{2, {1, 0, 0, 1}, {0, 0}, {{{1, 0}, 1, 1}, {{-1, 0}, -3, 1}}};
    BoundSolver s(full);
    Vector x(2);
    IntArray violated(4);
    const int old = setQPIterationLimit(0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, lctSolve(s.solver, x, violated, nullptr));
    testing::internal::GetCapturedStdout();
    setQPIterationLimit(old);
    ASSERT_EQ(1, violated.count);
    EXPECT_EQ(0, violated[0]);
}

TEST(LctSolveTest, DebugCircleOfEveryVisitedVertex) {
    Problem p{2, {1, 0, 0, 1}, {0, 0}, {{{1, 0}, 1, 1}, {{-1, 0}, -3, 1}}};
    BoundSolver s(p);
    std::ostringstream figure;
    CXfigPlot plot;
    plot.stream = &figure;
    plot.xOffset = 100;
    plot.yOffset = 50;
    plot.xMin = 0.0;
    plot.xRange = 4.0;
    plot.yMin = -1.0;
    plot.yRange = 2.0;
    plot.width = 400;
    plot.height = 200;
    Vector x(2);
    IntArray violated(4);
    EXPECT_EQ(1, lctSolve(s.solver, x, violated, &plot));
    // the vertex (3, 0): X = 300 + 100, Y = 50 + 200 - 100
    EXPECT_EQ("1 3 0 1 -1 7 0 0 -1 0.0000 1 0.000   400 150 40 40 400 150 440 150\n", figure.str());
}

TEST(LctSolveTest, ConvexHullsIntersect) {
    // Points as columns: row 0 the x coordinates, row 1 the y coordinates.
    auto pointSet = [](const std::vector<std::pair<double, double>> &points, double dx, double dy) {
        CMatrix *M = new CMatrix(2, static_cast<int>(points.size()));
        for (int j = 0; j < static_cast<int>(points.size()); ++j) {
            M->at(0, j) = points[j].first + dx;
            M->at(1, j) = points[j].second + dy;
        }
        return M;
    };
    const std::vector<std::pair<double, double>> square = {{0, 0}, {2, 0.1}, {2.1, 2}, {0.1, 1.9}};
    const std::vector<std::pair<double, double>> triangle = {{0, 0}, {1.5, 0.2}, {0.3, 1.2}};
    struct Case {
        double dx, dy;
        bool meet;
    };
    const Case cases[] = {{1.0, 1.0, true}, {0.5, -0.3, true}, {-1.2, 0.4, true},
                          {3.0, 0.0, false}, {0.2, 2.5, false}, {-2.0, -2.0, false}};
    const CMatrix *P = pointSet(square, 0.0, 0.0);
    for (const Case &k : cases) {
        const CMatrix *Q = pointSet(triangle, k.dx, k.dy);
        testing::internal::CaptureStdout();
        EXPECT_EQ(k.meet, convexHullsIntersect(*P, *Q)) << k.dx << " " << k.dy;
        testing::internal::GetCapturedStdout();
        delete Q;
    }
    delete P;
}

namespace {

using PointSet = std::vector<std::vector<double>>;  // one point per entry

CMatrix *asColumns(const PointSet &points) {
    const int D = static_cast<int>(points[0].size());
    CMatrix *M = new CMatrix(D, static_cast<int>(points.size()));
    for (int j = 0; j < static_cast<int>(points.size()); ++j)
        for (int i = 0; i < D; ++i)
            M->at(i, j) = points[j][i];
    return M;
}

// Whether the hulls of P and Q meet, by Caratheodory: 0 lies in the hull of the
// differences p - q exactly when it lies in the hull of at most D + 1 affinely
// independent ones.  Every such subset is solved for its barycentric weights;
// the result is the largest smallest weight over the subsets whose affine hull
// holds 0 (negative: no subset holds it), so values near 0 mark touching hulls.
double caratheodoryMargin(const PointSet &P, const PointSet &Q) {
    const int D = static_cast<int>(P[0].size());
    std::vector<std::array<double, 3>> d;
    for (const auto &p : P)
        for (const auto &q : Q) {
            std::array<double, 3> v{};
            for (int i = 0; i < D; ++i)
                v[i] = p[i] - q[i];
            d.push_back(v);
        }
    const int m = static_cast<int>(d.size());
    double best = -1e300;
    int pick[4];
    // Weights of the subset pick[0..k-1]: the normal equations of [d; 1] w = (0, 1)
    // by Gauss-Jordan.  False when the subset is affinely dependent.
    auto judge = [&](int k) {
        double M[4][5] = {};
        double scale = 0.0;
        for (int a = 0; a < k; ++a) {
            for (int b = 0; b < k; ++b) {
                double s = 1.0;
                for (int i = 0; i < D; ++i)
                    s += d[pick[a]][i] * d[pick[b]][i];
                M[a][b] = s;
            }
            M[a][k] = 1.0;
            scale = std::max(scale, M[a][a]);
        }
        if (!testsupport::gaussJordan(M, k, 1e-12 * scale))
            return false;
        double w[4], smallest = 1e300, sum = 0.0, point[3] = {0, 0, 0};
        for (int j = 0; j < k; ++j) {
            w[j] = M[j][k] / M[j][j];
            smallest = std::min(smallest, w[j]);
            sum += w[j];
            for (int i = 0; i < D; ++i)
                point[i] += w[j] * d[pick[j]][i];
        }
        double residual = (sum - 1.0) * (sum - 1.0);
        for (int i = 0; i < D; ++i)
            residual += point[i] * point[i];
        if (std::sqrt(residual) < 1e-9)
            best = std::max(best, smallest);
        return true;
    };
    // Subsets in lexicographic order; a dependent set is not extended, since a
    // larger set holds nothing that an independent subset of it does not.
    std::function<void(int, int)> choose = [&](int k, int from) {
        for (int j = from; j < m; ++j) {
            pick[k] = j;
            if (judge(k + 1) && k + 1 <= D)
                choose(k + 1, j + 1);
        }
    };
    choose(0, 0);
    return best;
}

}  // namespace

TEST(LctSolveTest, ConvexHullsThatMeetInALowerDimension) {
    const struct {
        const char *name;
        PointSet P, Q;
        bool meet;
        std::string message;  // printed; otherwise nothing from lctSolve
    } cases[] = {
        {"overlapping triangles in the plane z = 1", {{0, 0, 1}, {2, 0, 1}, {0, 2, 1}},
         {{.5, .5, 1}, {3, .5, 1}, {.5, 3, 1}}, true, ""},
        {"overlapping triangles in the plane z = 0", {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}},
         {{.5, .5, 0}, {3, .5, 0}, {.5, 3, 0}}, true, ""},
        {"a segment and a point on it", {{0, 0}, {2, 0}}, {{1, 0}}, true, ""},
        {"a segment and its end point", {{0, 0}, {2, 0}}, {{2, 0}}, true, ""},
        {"two segments crossing on a line", {{0, 0}, {2, 0}}, {{1, 0}, {3, 0}}, true, ""},
        {"one point twice", {{1, 2, 3}}, {{1, 2, 3}}, true, ""},
        {"a segment and a point beside it", {{0, 0}, {2, 0}}, {{1, 0.5}}, false,
         "lctSolve: more equality rows than unknowns\n"},
        {"triangles in the parallel planes z = 0 and z = 1", {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}},
         {{.5, .5, 1}, {3, .5, 1}, {.5, 3, 1}}, false, "lctSolve: dependent equality rows\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(caratheodoryMargin(c.P, c.Q) >= -1e-12, c.meet);
        std::unique_ptr<CMatrix> P(asColumns(c.P)), Q(asColumns(c.Q));
        testing::internal::CaptureStdout();
        EXPECT_EQ(convexHullsIntersect(*P, *Q), c.meet);
        const std::string out = testing::internal::GetCapturedStdout();
        if (c.message.empty()) {
            EXPECT_EQ(std::string::npos, out.find("lctSolve:")) << out;
        } else {
            EXPECT_EQ(c.message, out);
        }
    }
}

TEST(LctSolveTest, ConvexHullsAgreeWithCaratheodoryEnumeration) {
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> unit(0.0, 1.0), shift(-0.6, 0.6);
    std::uniform_int_distribution<int> size(1, 5);
    // Point sets in 2D, in 3D, and in 3D on one plane (z = 0, z = 1 or a tilted
    // one), or on one line: the hulls of the last kinds have no interior.
    enum Kind { Plane2D, Space3D, PlaneZ0, PlaneZ1, TiltedPlane, Line3D };
    struct Tally {
        int meet = 0, apart = 0;
    };
    std::vector<Tally> tally(Line3D + 1);
    for (int kind = Plane2D; kind <= Line3D; ++kind) {
        const double tilt[3][3] = {{0.6, 0.8, 0.0}, {-0.48, 0.36, 0.8}, {1.5, -0.25, 0.75}};  // u, v, origin
        for (int trial = 0; trial < 120; ++trial) {
            // Full-dimensional hulls in space meet less often: move them less.
            const double reach = kind == Space3D ? 0.5 : 1.0;
            const double dx = reach * shift(rng), dy = reach * shift(rng), dz = reach * shift(rng);
            auto point = [&](bool second) {
                const double a = unit(rng) + (second ? dx : 0.0);
                const double b = unit(rng) + (second ? dy : 0.0);
                switch (kind) {
                case Plane2D:
                    return std::vector<double>{a, b};
                case Space3D:
                    return std::vector<double>{a, b, unit(rng) + (second ? dz : 0.0)};
                case PlaneZ0:
                    return std::vector<double>{a, b, 0.0};
                case PlaneZ1:
                    return std::vector<double>{a, b, 1.0};
                case TiltedPlane: {
                    std::vector<double> p(3);
                    for (int i = 0; i < 3; ++i)
                        p[i] = tilt[2][i] + a * tilt[0][i] + b * tilt[1][i];
                    return p;
                }
                default:
                    return std::vector<double>{1.0 + 2.0 * a, -0.5 + a, 3.0 - a};
                }
            };
            PointSet P, Q;
            for (int j = size(rng) + 1; j > 0; --j)
                P.push_back(point(false));
            for (int j = size(rng); j > 0; --j)
                Q.push_back(point(true));
            const double margin = caratheodoryMargin(P, Q);
            if (std::fabs(margin) < 1e-6)
                continue;  // touching or nearly: no clear answer to compare with
            const bool expected = margin > 0.0;
            std::unique_ptr<CMatrix> MP(asColumns(P)), MQ(asColumns(Q));
            testing::internal::CaptureStdout();
            const bool meet = convexHullsIntersect(*MP, *MQ);
            const std::string out = testing::internal::GetCapturedStdout();
            EXPECT_EQ(meet, expected) << "kind " << kind << " trial " << trial << " margin " << margin << "\n"
                                      << out;
            ++(expected ? tally[kind].meet : tally[kind].apart);
        }
    }
    // Every kind met both answers often enough for the comparison to mean something.
    for (int kind = Plane2D; kind <= Line3D; ++kind) {
        EXPECT_GE(tally[kind].meet, 20) << kind;
        EXPECT_GE(tally[kind].apart, 20) << kind;
    }
}

TEST(LctSolveTest, ClipLineToBox) {
    const Vector c0(0.0, 0.0);
    const Vector c1(2.0, 1.0);
    Vector points[4];
    // x = 1: parallel to the vertical edges, which give nothing
    ASSERT_EQ(2, clipLineToBox(Vector(1.0, 0.0), 1.0, c0, c1, points));
    EXPECT_EQ(1.0, points[0][0]);
    EXPECT_EQ(0.0, points[0][1]);
    EXPECT_EQ(1.0, points[1][0]);
    EXPECT_EQ(1.0, points[1][1]);
    // x + y = 3 touches the corner (2, 1): once from each edge that meets there
    ASSERT_EQ(2, clipLineToBox(Vector(1.0, 1.0), 3.0, c0, c1, points));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(2.0, points[i][0]);
        EXPECT_EQ(1.0, points[i][1]);
    }
    // y = 5 misses the box
    EXPECT_EQ(0, clipLineToBox(Vector(0.0, 1.0), 5.0, c0, c1, points));
}

TEST(LctSolveTest, DrawConstraintLinesWritesLineAndNormalPerInequality) {
    Problem p{2, {1, 0, 0, 1}, {0, 0}, {{{1, 0}, 1, 1}, {{1, 1}, 1, 0}, {{0, 1}, 9, 1}}};
    BoundSolver s(p);
    std::ostringstream figure;
    CXfigPlot plot;
    plot.stream = &figure;
    plot.xRange = 2.0;
    plot.yRange = 2.0;
    plot.width = 100;
    plot.height = 100;
    drawConstraintLines(s.solver, plot);
    // x = 1 crosses the box at (1, 0) and (1, 2); its normal runs to (1.2, 0);
    // the equality is skipped, y = 9 misses the box.
    EXPECT_EQ("2 1 0 1 -1 7 0 0 -1 0 0 0 -1 0 0 2\n50 100\n50 0\n"
              "2 1 0 1 -1 7 0 0 -1 0 0 0 -1 0 0 2\n50 100\n60 100\n",
              figure.str());
}
