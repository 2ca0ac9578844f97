// Message boxes without a window: one line on the standard output, or the installed handler.
#include <gtest/gtest.h>

#include <string>

#include "platform/message_box.h"

TEST(MessageBox, HeadlessBoxIsOneLine)
{
    // This gtest helper redirects the standard output until GetCapturedStdout returns the text.
    testing::internal::CaptureStdout();
    const int ok = Platform::messageBox("OpenGL delete request ignored");
    const int no = Platform::messageBox("continue ?", "Velmora", Platform::MB_YESNO | Platform::MB_ICONQUESTION);
    const int empty = Platform::messageBox(nullptr);
    // Each box prints only its text and a newline; the caption is not printed. A null text prints
    // an empty line.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "OpenGL delete request ignored\ncontinue ?\n\n");
    EXPECT_EQ(ok, Platform::IDOK);
    // With no window, a yes/no box answers IDNO, and a plain box answers IDOK.
    EXPECT_EQ(no, Platform::IDNO);
    EXPECT_EQ(empty, Platform::IDOK);
}

TEST(MessageBox, HandlerAnswersAndIsRestored)
{
    std::string seen;
    unsigned seenType = 0;
    // setMessageBoxHandler returns the handler it replaces, so the test can put that handler back
    // afterwards.
    Platform::MessageBoxHandler previous =
        Platform::setMessageBoxHandler([&](const char *text, const char *caption, unsigned type) {
            // A null caption would show as "-", which tells it apart from an empty caption.
            seen = std::string(text) + "|" + (caption ? caption : "-");
            seenType = type;
            return Platform::IDYES;
        });
    testing::internal::CaptureStdout();
    EXPECT_EQ(Platform::messageBox("delete all ?", "Velmora", Platform::MB_YESNO), Platform::IDYES);
    // While a handler is installed, nothing is printed.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(seen, "delete all ?|Velmora");
    EXPECT_EQ(seenType, Platform::MB_YESNO);

    Platform::setMessageBoxHandler(previous);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Platform::messageBox("again"), Platform::IDOK);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "again\n");
}
