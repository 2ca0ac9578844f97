// The program's window handle: the matcher's iteration line and the answers to the net.
#include <gtest/gtest.h>

#include "app/job_window.h"
#include "support/capture_output.h"

TEST(JobWindow, IterationLineAndAnswers)
{
    CIterationFigures f;
    f.sweep = 3;
    f.sweepLimit = 10;
    f.iterations = 7;
    f.positionalPercent = 99.5;
    f.tangentialPercent = 87.123;
    f.maxAngleDegrees = 0.0456;
    EXPECT_EQ(iterationLine(f), "Iter ((03/10),07) Position 99.50%, Tangency 87.12%, Max = 0.05 degree\n");
    // An iteration count of three digits widens its field rather than being cut to two.
    f.iterations = 123;
    f.positionalPercent = 100;
    f.maxAngleDegrees = 12.5;
    EXPECT_EQ(iterationLine(f), "Iter ((03/10),123) Position 100.00%, Tangency 87.12%, Max = 12.50 degree\n");

    int asked = 0;
    // The callback counts its calls, so the test can tell which messages read the figures.
    CJobWindow window([&] {
        ++asked;
        return f;
    });
    ASSERT_NE(window.handle(), nullptr);
    // Each of the three messages answers 1, but only the seam iteration message reads the figures
    // and prints a line.
    const std::string out = testsupport::captureStdout([&] {
        EXPECT_EQ(Platform::sendMessage(window.handle(), CJobWindow::seamIterationMessage, 0, 0), 1);
        EXPECT_EQ(Platform::sendMessage(window.handle(), CJobWindow::redrawMessage, 0, 0), 1);
        EXPECT_EQ(Platform::sendMessage(window.handle(), Platform::WM_USER + 18, 0, 0), 1);
    });
    EXPECT_EQ(out, iterationLine(f));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(window.iterationLines(), 1);
}
