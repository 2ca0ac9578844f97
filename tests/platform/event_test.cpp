// The manual-reset event with its waiting lock, and messages sent without waiting.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/event.h"
#include "platform/window.h"
#include "support/bounded_wait.h"

#include <sys/wait.h>
#include <unistd.h>

using namespace Platform;

TEST(Event, SetResetAndWait) {
    CEvent event;
    EXPECT_FALSE(event.isSet());
    event.setEvent();
    event.wait();  // set: returns at once, and stays set
    EXPECT_TRUE(event.isSet());
    event.resetEvent();
    EXPECT_FALSE(event.isSet());

    // A waiter goes on only once another thread sets the event.
    std::atomic<bool> through(false);
    testwait::BoundedThread waiter([&] {
        CSingleLock lock(&event);
        lock.lock();
        EXPECT_TRUE(lock.isLocked());
        through = true;
        lock.unlock();
        EXPECT_FALSE(lock.isLocked());
    }, "waiter");
    EXPECT_FALSE(through);
    event.setEvent();
    waiter.join();
    EXPECT_TRUE(through);
}

TEST(NotifyMessage, DoesNotWaitAndKeepsTheOrder) {
    CEvent release;
    std::mutex mutex;
    std::vector<UINT> got;
    HWND window = registerWindow([&](HWND, UINT m, WPARAM w, LPARAM) {
        if (m == WM_USER) release.wait();  // held until the sender goes on
        std::lock_guard<std::mutex> lock(mutex);
        got.push_back(m + UINT(w));
        return LRESULT(0);
    });
    // A synchronous send would never come back from the first message.
    sendNotifyMessage(window, WM_USER, 0, 0);
    sendNotifyMessage(window, WM_USER + 1, 0, 0);
    sendNotifyMessage(window, WM_USER + 2, 5, 0);
    release.setEvent();
    flushNotifyMessages();
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(got, (std::vector<UINT>{WM_USER, WM_USER + 1, WM_USER + 7}));
    }

    // Gone or null windows: dropped.
    unregisterWindow(window);
    sendNotifyMessage(window, WM_USER + 3, 0, 0);
    sendNotifyMessage(nullptr, WM_USER + 4, 0, 0);
    flushNotifyMessages();
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(got.size(), 3u);
}

// A forked child inherits the delivery thread's handle but not the thread: it must still
// deliver its own messages and end without waiting for a thread that is not there.
TEST(NotifyMessage, ForkedChildDeliversAndEnds) {
    std::atomic<int> seen(0);
    HWND window = registerWindow([&](HWND, UINT, WPARAM, LPARAM) {
        ++seen;
        return LRESULT(0);
    });
    sendNotifyMessage(window, WM_USER, 0, 0);  // the parent's delivery thread runs now
    flushNotifyMessages();
    std::cout.flush();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sendNotifyMessage(window, WM_USER, 0, 0);
        flushNotifyMessages();
        std::exit(seen == 2 ? 0 : 3);  // static objects are destroyed, as in any program
    }
    int status = 0;
    ASSERT_TRUE(testwait::waitForChild(child, std::chrono::minutes(1), status))
        << "the forked child did not end within a minute: killed";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    unregisterWindow(window);
}
