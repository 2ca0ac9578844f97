// The seam matcher as a least-squares problem: residuals, Jacobian rows and the Gauss-Newton run.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "net/coedge.h"
#include "net/seam_patches.h"
#include "numerics/sparse_matrix.h"
#include "seam_patch_fixture.h"
#include "support/capture_output.h"

namespace {

using seamtest::GapSeam;

// The Jacobian as dense rows.
std::vector<std::vector<double>> dense(const CSparseMatrix &J)
{
    // Starts from an all-zero nRows x nCols table, so any column a sparse row does not store reads
    // as a zero derivative.
    std::vector<std::vector<double>> d(J.nRows, std::vector<double>(J.nCols, 0.0));
    for (int k = 0; k < J.nRows; ++k)
        for (int m = 0; m < J.rows[k].columns.count; ++m)
            d[k][J.rows[k].columns.items[m]] = J.rows[k].values[m];
    return d;
}

// Every column at most once per row.
bool columnsUnique(const CSparseMatrix &J)
{
    for (int k = 0; k < J.nRows; ++k) {
        // A fresh counter for each row: the same column may appear in different rows. The
        // post-increment yields the old count, which is nonzero on a second sighting.
        std::vector<int> seen(J.nCols, 0);
        for (int m = 0; m < J.rows[k].columns.count; ++m)
            if (seen[J.rows[k].columns.items[m]]++)
                return false;
    }
    return true;
}

// The seam is declared before the matcher. It is therefore built before the matcher takes its edge
// pointer and destroyed after the matcher.
struct Prepared {
    GapSeam seam;
    CSeamPatches m;

    // prepareMatch runs here, so nVariables, nResiduals and CNLS::x are set before any test reads
    // them. Its printed report is swallowed.
    Prepared(double gap, double crease, double tolerance, bool tangents, double angle, double wiggle = 0.0)
        : seam(gap, crease, 6, 5, wiggle)
    {
        m.addCoEdge(seam.edge.get());
        testsupport::captureStdout([&] { m.prepareMatch(tolerance, tangents, angle, false); });
    }

    // Residuals (and with the Jacobian, J) at the prepared unknowns; answers the output.
    std::string evaluate(Vector &r, CSparseMatrix *J)
    {
        // residuals takes its Jacobian by reference, so this empty local matrix fills that
        // parameter whenever the first argument is false.
        CSparseMatrix none;
        return testsupport::captureStdout([&] { EXPECT_TRUE(m.residuals(J != nullptr, m.CNLS::x, r, J ? *J : none)); });
    }
};

}  // namespace

TEST(SeamResiduals, JacobianAgreesWithCentralDifferences)
{
    struct Case {
        const char *name;
        double gap;
        bool tangents;
    } cases[] = {
        {"positions", 0.05, false},
        {"positions and tangents", 0.05, true},
        // The boundary rows are shared: one entry per coordinate holds both sides' parts.
        {"coinciding boundary rows", 0.0, true},
    };
    // Each case builds its own seam and matcher, so no state carries over between cases.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Prepared p(c.gap, 5.0, 1e-4, c.tangents, 0.01, 0.2);
        const int n = p.m.nVariables, rows = p.m.nResiduals;
        ASSERT_GT(n, 0);
        Vector r(rows);
        CSparseMatrix J(rows, n);
        p.evaluate(r, &J);
        // dense() assigns rather than adds, so a repeated column would keep only its last value.
        // Uniqueness is therefore checked first.
        EXPECT_TRUE(columnsUnique(J));
        const std::vector<std::vector<double>> D = dense(J);
        double largest = 0.0;
        for (const auto &row : D)
            for (double v : row)
                largest = std::max(largest, std::fabs(v));
        // The tolerance below scales with this value. If it were zero, every comparison would
        // demand exact agreement.
        ASSERT_GT(largest, 1e-6);
        // A copy of the prepared unknowns, so every perturbation starts from the same point.
        const Vector x(p.m.CNLS::x);
        const double h = 1e-6;
        // Central difference (r(x + h e_i) - r(x - h e_i)) / 2h against column i of J. For
        // example, with largest = 2 each entry may differ by 2e-5.
        for (int i = 0; i < n; ++i) {
            Vector xp(x), xm(x), rp(rows), rm(rows);
            xp[i] += h;
            xm[i] -= h;
            CSparseMatrix unused;
            // With false, the scratch matrix is passed but no Jacobian is asked for.
            p.m.residuals(false, xp, rp, unused);
            p.m.residuals(false, xm, rm, unused);
            for (int k = 0; k < rows; ++k)
                ASSERT_NEAR((rp[k] - rm[k]) / (2.0 * h), D[k][i], 1e-5 * largest) << "row " << k << " unknown " << i;
        }
    }
}

TEST(SeamResiduals, RowsAndResidualsOfTheCases)
{
    // Tangents off: S residuals, positional rows only, no tangential statistics.
    {
        Prepared p(0.05, 5.0, 0.01, false, 0.5);
        const int S = p.seam.edge->samples.size();
        // With tangents off there is one residual per sample pair, all of them positional.
        ASSERT_EQ(p.m.nResiduals, S);
        Vector r(S);
        CSparseMatrix J(S, p.m.nVariables);
        p.evaluate(r, &J);
        EXPECT_EQ(p.m.tangentialStats.count, 0);
        for (int k = 0; k < S; ++k) {
            EXPECT_NEAR(r[k], 0.05 - 0.007, 1e-6);
            EXPECT_GT(J.rows[k].columns.count, 0);
            EXPECT_EQ(J.rows[k].dim, p.m.nVariables);
        }
    }
    // Tangents on, distances within tolerance: r[k] = 0 with its row kept; r[h + k] > 0.
    {
        Prepared p(0.005, 5.0, 0.01, true, 0.5);
        const int S = p.seam.edge->samples.size();
        // Tangents on: rows 0 to S-1 are positional and rows S to 2S-1 are tangential, paired by
        // index k.
        ASSERT_EQ(p.m.nResiduals, 2 * S);
        Vector r(2 * S);
        CSparseMatrix J(2 * S, p.m.nVariables);
        p.evaluate(r, &J);
        for (int k = 0; k < S; ++k) {
            // The 0.005 gap lies under the 0.01 tolerance, so the residual is exactly 0 while its
            // row still holds derivatives.
            EXPECT_EQ(r[k], 0.0);
            EXPECT_GT(J.rows[k].columns.count, 0);
            EXPECT_GT(r[S + k], 0.0);
            EXPECT_GT(J.rows[S + k].columns.count, 0);
        }
    }
    // Patches meeting exactly at exactly facing parameters: every positional entry is 0 and
    // none is stored, while the tangential rows are filled.
    {
        Prepared p(0.0, 5.0, 0.01, true, 0.5);
        // The table is replaced by three pairs with equal parameters. The residual count is reset
        // to 2 x 3 because prepareMatch sized it for the old table.
        p.seam.edge->samples.resize(0, 10);
        for (float t : {0.1f, 0.4f, 0.7f})
            p.seam.edge->samples.append(parameter_pair(t, t));
        p.m.setResidualCount(6);
        Vector r(6);
        CSparseMatrix J(6, p.m.nVariables);
        p.evaluate(r, &J);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(r[k], 0.0);
            // Here zero entries are not stored, unlike the within-tolerance rows of the previous
            // case.
            EXPECT_EQ(J.rows[k].columns.count, 0);
            EXPECT_GT(r[3 + k], 0.0);
            EXPECT_GT(J.rows[3 + k].columns.count, 0);
        }
    }
}

TEST(SeamResiduals, ReportEarlyFinishAndAbort)
{
    // Every pair within tolerance: the report line, then all residuals 0.
    {
        Prepared p(0.001, 0.1, 0.01, true, 0.5);
        Vector r(p.m.nResiduals);
        CSparseMatrix J(p.m.nResiduals, p.m.nVariables);
        const std::string out = p.evaluate(r, &J);
        EXPECT_NE(out.find("f=0 rms="), std::string::npos) << out;
        EXPECT_NE(out.find(" %g0ok=100 %g1ok=100"), std::string::npos) << out;
        // The message text is matched exactly as printed.
        EXPECT_NE(out.find(" NLS: premature finshh"), std::string::npos);
        for (int k = 0; k < r.n; ++k)
            EXPECT_EQ(r[k], 0.0);
        // The early finish reports and zeroes the residuals without setting stopRequested.
        EXPECT_FALSE(p.m.stopRequested);
    }
    // A stop request: zero residuals, the Jacobian and the patches untouched.
    {
        Prepared p(0.05, 5.0, 0.01, true, 0.5);
        p.m.stopRequested = true;
        Vector r(p.m.nResiduals);
        // r is pre-filled with 3.0 and row 0 is given a stray column, so the test can show that r
        // is overwritten while J is left as it was.
        r.fill(3.0);
        CSparseMatrix J(p.m.nResiduals, p.m.nVariables);
        J.rows[0].columns.append(4);
        Vector moved(p.m.CNLS::x);
        // Unknown 0 is shifted by 1. The control point still matching CNLS::x[0] below shows the
        // shifted vector was not written into the patches.
        moved[0] += 1.0;
        testsupport::captureStdout([&] { EXPECT_TRUE(p.m.residuals(true, moved, r, J)); });
        for (int k = 0; k < r.n; ++k)
            EXPECT_EQ(r[k], 0.0);
        EXPECT_EQ(J.rows[0].columns.count, 1);
        EXPECT_EQ(p.m.ctrlPts.items[0]->coords[0], p.m.CNLS::x[0]);
    }
    // No sample pairs: the percentages read 0.
    {
        GapSeam s(0.05, 0.0);
        // With the right face removed there are no sample pairs, so zero residuals and an empty r.
        s.edge->rightLoop = nullptr;
        CSeamPatches m;
        m.addCoEdge(s.edge.get());
        testsupport::captureStdout([&] { m.prepareMatch(0.01, true, 0.5, false); });
        ASSERT_GT(m.nVariables, 0);
        Vector r(0);
        CSparseMatrix J(0, m.nVariables);
        const std::string out = testsupport::captureStdout([&] { m.residuals(true, m.CNLS::x, r, J); });
        EXPECT_NE(out.find(" %g0ok=0 %g1ok=0"), std::string::npos) << out;
    }
}

TEST(SeamResiduals, GaussNewtonReachesTheTolerances)
{
    Prepared p(0.05, 5.0, 0.01, true, 0.5);
    // Collects the id of each message the registered window receives.
    std::vector<int> messages;
    Platform::HWND w = Platform::registerWindow(
        [&](Platform::HWND, Platform::UINT msg, Platform::WPARAM, Platform::LPARAM) -> Platform::LRESULT {
            messages.push_back(static_cast<int>(msg));
            return 0;
        });
    p.m.window = w;
    // Notifications go to this window with this id during the solve.
    p.m.message = Platform::WM_USER + 15;
    testsupport::captureStdout([&] { p.m.solveGaussNewton(30); });
    // Unregistered before the checks, so the callback holding a reference to the local vector does
    // not outlive it.
    Platform::unregisterWindow(w);
    // One message per accepted step, counted by the iteration counter.
    EXPECT_GT(p.m.m_iter, 0);
    // One notification per counted iteration.
    EXPECT_EQ(static_cast<int>(messages.size()), p.m.m_iter);
    // The solve has moved the patches, so the pairs are recomputed before their statistics are
    // read.
    p.seam.edge->computeSamples();
    EXPECT_LT(p.seam.edge->getPositionalStatistics().max, 0.01);
    EXPECT_LT(p.seam.edge->getTangentStatistics().max, 0.5);
}
