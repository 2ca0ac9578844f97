/*
 * Tests the message-window registry. registerWindow ties a handler to a new handle, and
 * sendMessage calls that handler synchronously and returns its answer. After unregisterWindow the
 * handle is dead and sends to it answer 0. Sends made from inside a handler and from another
 * thread are covered as well.
 */
#include "platform/window.h"
#include "support/bounded_wait.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(Window, SendCallsTheRegisteredHandlerAndReturnsItsAnswer) {
    std::vector<Platform::UINT> seen;
    Platform::HWND window = Platform::registerWindow(
        [&seen](Platform::HWND, Platform::UINT message, Platform::WPARAM w, Platform::LPARAM l) -> Platform::LRESULT {
            seen.push_back(message);
            // The answer is w + l, so sending 2 and 3 must give 5.
            return static_cast<Platform::LRESULT>(w) + l;
        });
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(Platform::isWindow(window));
    EXPECT_EQ(Platform::sendMessage(window, Platform::WM_USER + 1, 2, 3), 5);
    EXPECT_EQ(seen, (std::vector<Platform::UINT>{Platform::WM_USER + 1}));

    // A handler may send messages itself.
    Platform::HWND relay = Platform::registerWindow(
        [window](Platform::HWND, Platform::UINT message, Platform::WPARAM w, Platform::LPARAM l) {
            return Platform::sendMessage(window, message, w, l) * 2;
        });
    // relay forwards 7, 1, 1 to window, which answers 1 + 1 = 2, and relay doubles it to 4; seen
    // gains its second entry here.
    EXPECT_EQ(Platform::sendMessage(relay, 7, 1, 1), 4);

    Platform::unregisterWindow(window);
    EXPECT_FALSE(Platform::isWindow(window));
    // Neither the dead handle nor null reaches a handler, so seen stays at the two entries from
    // above.
    EXPECT_EQ(Platform::sendMessage(window, 1, 1, 1), 0);
    EXPECT_EQ(Platform::sendMessage(nullptr, 1, 1, 1), 0);
    EXPECT_EQ(seen.size(), 2u);

    // Handles are not reused.
    Platform::HWND later = Platform::registerWindow(nullptr);
    EXPECT_NE(later, window);
    // A null handler is accepted, and a send to it answers 0.
    EXPECT_EQ(Platform::sendMessage(later, 1, 1, 1), 0);
    Platform::unregisterWindow(later);
    Platform::unregisterWindow(relay);
}

TEST(Window, SendWaitsForTheHandlerFromAnyThread) {
    int handled = 0;
    Platform::HWND window = Platform::registerWindow(
        [&handled](Platform::HWND, Platform::UINT, Platform::WPARAM, Platform::LPARAM) -> Platform::LRESULT {
            return ++handled;
        });
    Platform::LRESULT answer = 0;
    testwait::runOnOtherThread([&]() { answer = Platform::sendMessage(window, 1, 0, 0); }, "sender");
    // answer is read only after runOnOtherThread has returned; an answer of 1 shows the handler
    // ran exactly once for the send from the other thread.
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(handled, 1);
    Platform::unregisterWindow(window);
}
