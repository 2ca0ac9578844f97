#pragma once
// The tests' waits for a thread or a child process, each with a bound: a wait that runs out
// fails with a message naming what did not end, instead of hanging the test program.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace testwait {

// Enough for any thread a test starts, on a loaded machine and in the sanitised build.
const std::chrono::seconds kThreadBound(120);

// The test that is running, "Suite.Name" (empty outside a test).
inline std::string currentTestName()
{
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info ? std::string(info->test_suite_name()) + "." + info->name() : std::string();
}

// Waits for the child's end at most `limit`.  True when it ended by itself (status holds its
// wait status); otherwise it is killed and reaped, and false.
inline bool waitForChild(pid_t child, std::chrono::milliseconds limit, int &status)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child)
            return true;
        if (ended < 0)
            return false;
        if (std::chrono::steady_clock::now() >= end)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return false;
}

// A thread of a test, joined with a bound.  A thread still running when the bound runs out
// cannot be stopped and may still use the test's objects, so the test program then ends at once
// (exit code 1) with a line naming the test and the thread.  Joined at the latest when the
// object goes.
class BoundedThread {
public:
    explicit BoundedThread(std::function<void()> body, std::string what = "thread")
        : what(std::move(what)), thread([this, body] {
              body();
              std::lock_guard<std::mutex> lock(mutex);
              done = true;
              ended.notify_all();
          })
    {
    }
    ~BoundedThread()
    {
        if (thread.joinable())
            join();
    }

    void join(std::chrono::milliseconds limit = kThreadBound)
    {
        {
            std::unique_lock<std::mutex> lock(mutex);
            if (!ended.wait_for(lock, limit, [this] { return done; })) {
                std::fflush(stdout);
                std::fprintf(stderr, "[  FAILED  ] %s: the %s did not end within %lld ms; the test program stops\n",
                             currentTestName().c_str(), what.c_str(), static_cast<long long>(limit.count()));
                std::fflush(stderr);
                std::_Exit(1);
            }
        }
        thread.join();
    }

    BoundedThread(const BoundedThread &) = delete;
    BoundedThread &operator=(const BoundedThread &) = delete;

private:
    const std::string what;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::thread thread;  // last: it starts once the members it uses are made
};

// Runs body on a thread of its own and waits for it with the bound.
inline void runOnOtherThread(std::function<void()> body, const std::string &what = "thread")
{
    BoundedThread(std::move(body), what).join();
}

}  // namespace testwait
