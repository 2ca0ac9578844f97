/*
 * Drives the progress reporters against a fake performance counter of 1000 ticks per second, so
 * each time estimate in the printed lines is an exact number of whole ticks. CSimpleProgress is
 * checked through its standard-output lines. CDlgProgress is checked through its lines and through
 * the WM_USER messages that a RecordingWindow collects under a mutex from any thread. take() hands
 * over the collected messages and empties the list, so each check sees only the messages sent
 * since the last one. NurbsProgress, used through a CProgress pointer, must print nothing and send
 * nothing.
 */
#include "numerics/progress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/perf_counter.h"
#include "platform/window.h"
#include "support/bounded_wait.h"

namespace {

using Platform::WM_USER;

// Atomic because the counter is read through readFakeTicks, which the progress code may call from
// a worker thread while the test thread sets the value.
std::atomic<std::int64_t> fakeTicks{0};
std::int64_t readFakeTicks() { return fakeTicks.load(); }

struct Message {
    Platform::UINT message;
    Platform::WPARAM wParam;
    Platform::LPARAM lParam;
    bool operator==(const Message &o) const {
        return message == o.message && wParam == o.wParam && lParam == o.lParam;
    }
};

// Prints a message as an offset from WM_USER, so failed comparisons show the same form as msg().
std::ostream &operator<<(std::ostream &s, const Message &m) {
    return s << "(WM_USER+" << static_cast<int>(m.message - WM_USER) << ", " << m.wParam << ", " << m.lParam << ")";
}

// A window that records every message it receives, from any thread.
class RecordingWindow {
public:
    // The callback runs on whatever thread sends the message, so it locks the mutex. For
    // WM_USER+20 the lParam is a pointer that is examined during the call and then recorded as 0,
    // so recorded messages compare by value.
    RecordingWindow() {
        handle = Platform::registerWindow([this](Platform::HWND, Platform::UINT message, Platform::WPARAM w,
                                                 Platform::LPARAM l) -> Platform::LRESULT {
            std::lock_guard<std::mutex> lock(mutex_);
            if (message == WM_USER + 20) {
                // The inner-bar step carries a pointer to an empty string.
                const char *text = reinterpret_cast<const char *>(l);
                // Stays true only while every such pointer was non-null and pointed to an empty
                // string.
                emptyTextEveryTime_ = emptyTextEveryTime_ && text != nullptr && *text == '\0';
                l = 0;
            }
            messages_.push_back(Message{message, w, l});
            return 0;
        });
    }
    // Unregisters the callback, which captures this, before the object goes away.
    ~RecordingWindow() { Platform::unregisterWindow(handle); }

    std::vector<Message> take() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<Message> m;
        m.swap(messages_);
        return m;
    }
    bool emptyTextEveryTime() {
        std::lock_guard<std::mutex> lock(mutex_);
        return emptyTextEveryTime_;
    }

    Platform::HWND handle;

private:
    std::mutex mutex_;
    std::vector<Message> messages_;
    bool emptyTextEveryTime_ = true;
};

// One thousand ticks per second: one tick is one millisecond.
class ProgressTest : public ::testing::Test {
protected:
    // Starts each test at tick 0 and installs the fake source with 1000 ticks per second: one tick
    // is one millisecond.
    void SetUp() override {
        fakeTicks = 0;
        Platform::setPerformanceCounterSource(readFakeTicks, 1000);
    }
    void TearDown() override { Platform::setPerformanceCounterSource(nullptr, 0); }
};

Message msg(int offset, std::intptr_t w, std::intptr_t l) {
    return Message{WM_USER + offset, static_cast<Platform::WPARAM>(w), static_cast<Platform::LPARAM>(l)};
}

}  // namespace

// Started at tick 500, the reporter is 2 percent done 2000 ticks later, so the remaining 98
// percent take 98 seconds. At 4 percent, 2 s have passed, so the remaining 96 percent take 96 * 2
// / 4 = 48 s.
TEST_F(ProgressTest, SimpleProgressWritesFromTheSecondPercentOn) {
    CSimpleProgress progress;
    EXPECT_FALSE(progress.isAborted());
    EXPECT_EQ(progress.text(), nullptr);
    fakeTicks = 500;
    progress.start(0, 100);
    EXPECT_EQ(progress.m_count, 0);
    EXPECT_EQ(progress.m_nextPercent, 1);

    testing::internal::CaptureStdout();
    fakeTicks += 2000;  // two seconds for the first two percent
    progress.step(1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    testing::internal::CaptureStdout();
    progress.step(1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "2% done, finish in 98 seconds.   \n");
    testing::internal::CaptureStdout();
    progress.step(1);  // 3: the next line needs more than 3
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    progress.setText("fit");
    EXPECT_STREQ(progress.text(), "fit");
    testing::internal::CaptureStdout();
    progress.step(1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "fit 4% done, finish in 48 seconds.   \n");

    // An empty text clears the text and writes nothing.
    testing::internal::CaptureStdout();
    progress.setText("");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(progress.text(), nullptr);

    progress.resetCount(123);
    EXPECT_EQ(progress.m_count, 0);
}

// In rewrite mode each line starts with a carriage return and ends with an erase-to-end-of-line
// sequence. One step of four after 1 s gives 25 percent and 3 s left. The second start sets no
// ticks forward, so its estimate is 0 s.
TEST_F(ProgressTest, SimpleProgressRewritesOneLineInPlace) {
    testing::internal::CaptureStdout();
    {
        CSimpleProgress progress;
        progress.setRewriteInPlace(true);
        progress.setText("faces");
        fakeTicks = 500;
        progress.start(0, 4);
        fakeTicks += 1000;
        progress.step(1);
        progress.setText("fit");  // a shorter line: the rest of the longer one is erased
        progress.step(3);
        progress.start(0, 2);  // a new range goes on on the same line
        progress.step(1);
    }
    // The line is ended once, when the reporter goes.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\rfaces 25% done, finish in 3 seconds.   \x1b[K"
              "\rfit 100% done, finish in 0 seconds.   \x1b[K"
              "\rfit 50% done, finish in 0 seconds.   \x1b[K\r\n");

    // A reporter that wrote nothing ends no line.
    testing::internal::CaptureStdout();
    {
        CSimpleProgress quiet;
        quiet.setRewriteInPlace(true);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(ProgressTest, SimpleProgressRangesAndEstimates) {
    CSimpleProgress progress;
    // A range of width 0 counts 100 percent per step and may pass 100.
    progress.start(5, 5);
    EXPECT_EQ(progress.m_count, 5);
    testing::internal::CaptureStdout();
    fakeTicks += 1000;
    progress.step(1);  // count 6: 600 percent; ceil(-500 / 600 * 1 s) is no time left
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "600% done, finish in 0 seconds.   \n");

    // from != 0: the count starts at from.
    progress.start(10, 20);
    fakeTicks += 4000;
    testing::internal::CaptureStdout();
    // From count 10, step(-8) leaves 2 of the width 10, so 20 percent took 4 s and the other 80
    // percent take 16 s.
    progress.step(-8);  // count 2: 20 percent after 4 s
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "20% done, finish in 16 seconds.   \n");
}

// The constructor sends WM_USER+19 carrying its second argument. start sends +18 and then +21 with
// from and to. Each step, even step(0), sends +20 with an empty string. Destruction sends +19 with
// 1 and +21 with 0 and 1. Standard output is captured only to keep the reporter's lines out of the
// test log.
TEST_F(ProgressTest, DialogProgressMessages) {
    RecordingWindow window;
    testing::internal::CaptureStdout();
    {
        CDlgProgress progress(window.handle, 18);
        EXPECT_EQ(window.take(), (std::vector<Message>{msg(19, 0, 18)}));
        progress.start(3, 40);
        EXPECT_EQ(window.take(), (std::vector<Message>{msg(18, 0, 0), msg(21, 3, 40)}));
        progress.step(5);
        progress.step(0);
        EXPECT_EQ(window.take(), (std::vector<Message>{msg(20, 0, 0), msg(20, 0, 0)}));
        EXPECT_TRUE(window.emptyTextEveryTime());
        progress.start(0, 1);
        window.take();
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(window.take(), (std::vector<Message>{msg(19, 0, 1), msg(21, 0, 1)}));
}

// Dialog lines show a zero-padded percentage and a space before the sign. 3 percent in 3 s leaves
// 97 s. 203 percent is shown as 100, and the estimate from 203 comes out negative. Afterwards
// m_nextPercent is 101, so no further step prints.
TEST_F(ProgressTest, DialogProgressLinesStopAtOneHundred) {
    RecordingWindow window;
    CDlgProgress progress(window.handle, 1);
    progress.start(0, 100);
    fakeTicks += 3000;
    testing::internal::CaptureStdout();
    progress.step(3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "03 % done, finish in 97 seconds.\n");

    testing::internal::CaptureStdout();
    progress.setText("face");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "face\n");
    testing::internal::CaptureStdout();
    progress.step(200);  // 203 percent shown as 100; the estimate uses 203
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "face 100 % done, finish in -1 seconds.\n");
    EXPECT_EQ(progress.m_nextPercent, 101);
    testing::internal::CaptureStdout();
    progress.step(100);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    testing::internal::CaptureStdout();
    progress.setText("");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// The worker steps until it sees the abort. The test waits, within a time bound, for ten polls
// before aborting, so the flag is seen while the loop runs. Aborting sets and prints "waiting for
// termination", and setAbort(false) clears the abort again.
TEST_F(ProgressTest, AbortFromAnotherThreadIsSeen) {
    RecordingWindow window;
    testing::internal::CaptureStdout();
    {
        CDlgProgress progress(window.handle, 12);
        progress.start(0, 1000000);
        std::atomic<int> polls{0};
        testwait::BoundedThread worker([&]() {
            while (!progress.isAborted()) {
                progress.step(1);
                ++polls;
                std::this_thread::yield();
            }
        }, "worker");
        const auto limit = std::chrono::steady_clock::now() + testwait::kThreadBound;
        while (polls.load() < 10 && std::chrono::steady_clock::now() < limit)
            std::this_thread::yield();
        EXPECT_GE(polls.load(), 10) << "the worker did not poll ten times within the bound";
        progress.setAbort(true);
        worker.join();
        EXPECT_TRUE(progress.isAborted());
        EXPECT_STREQ(progress.text(), "waiting for termination");
        progress.setAbort(false);
        EXPECT_FALSE(progress.isAborted());
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("waiting for termination\n"), std::string::npos);

    CSimpleProgress simple;
    testwait::runOnOtherThread([&]() { simple.setAbort(true); });
    EXPECT_TRUE(simple.isAborted());
}

// Created as a CProgress and used only through that pointer. Every call must print nothing and
// send no message to the parent. setText still returns true, and aborting is ignored. The object
// is deleted through the base pointer.
TEST_F(ProgressTest, NurbsProgressIsSilentAndIsAProgressBar) {
    RecordingWindow parent;
    CProgress *progress = new NurbsProgress(parent.handle);
    NurbsProgress *bar = static_cast<NurbsProgress *>(progress);
    EXPECT_EQ(bar->parent(), parent.handle);
    EXPECT_FALSE(bar->isCreated());
    EXPECT_TRUE(bar->Create("test progress", 100, 100, 1, 0));
    EXPECT_TRUE(bar->isCreated());
    EXPECT_EQ(bar->caption(), "test progress");

    testing::internal::CaptureStdout();
    progress->start(0, 10);
    progress->step(5);
    progress->resetCount(0);
    EXPECT_TRUE(progress->setText("ignored"));
    progress->setAbort(true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(progress->isAborted());
    EXPECT_EQ(progress->text(), nullptr);
    EXPECT_TRUE(parent.take().empty());
    delete progress;
}
