// Standard output of several threads kept apart while a routing is in place.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/thread_output.h"
#include "support/bounded_wait.h"

TEST(ThreadOutput, EachThreadsTextGoesToItsCaptureAndTheRestStraightOn)
{
    std::vector<std::string> captured(4);
    testing::internal::CaptureStdout();
    {
        // While a routing is in place, std::cout text from a thread with a capture goes into that
        // capture. Text from any other thread goes on to the standard output.
        Platform::CThreadOutputRouting routing;
        std::vector<std::unique_ptr<testwait::BoundedThread>> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back(new testwait::BoundedThread([t, &captured] {
                Platform::CThreadOutputCapture capture(captured[std::size_t(t)]);
                for (int line = 0; line < 200; ++line)
                    std::cout << "thread " << t << " line " << line << std::endl;
            }));
        // This main-thread line has no capture, so it reaches the standard output even while the
        // four threads write into their captures.
        std::cout << "not captured" << std::endl;
        for (const std::unique_ptr<testwait::BoundedThread> &t : threads)
            t->join();
        {
            // A capture inside a capture; the outer one takes the text again after it.
            std::string outer, inner;
            Platform::CThreadOutputCapture first(outer);
            std::cout << "a";
            {
                Platform::CThreadOutputCapture second(inner);
                std::cout << "b" << 'c';
            }
            std::cout << "d";
            // The inner capture took "bc" only; once it ended, the outer capture received "d"
            // after "a".
            EXPECT_EQ(outer, "ad");
            EXPECT_EQ(inner, "bc");
        }
        std::cout << "after" << std::endl;
    }
    std::cout << "routing gone" << std::endl;
    // Only the uncaptured lines reach the standard output, in the order they were written.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "not captured\nafter\nrouting gone\n");
    for (int t = 0; t < 4; ++t) {
        std::string expected;
        for (int line = 0; line < 200; ++line)
            expected += "thread " + std::to_string(t) + " line " + std::to_string(line) + "\n";
        // Each thread's 200 lines arrive whole and in order, with no text from the other threads.
        EXPECT_EQ(captured[std::size_t(t)], expected) << "thread " << t;
    }
}

TEST(ThreadOutput, WithoutRoutingACaptureTakesNothing)
{
    std::string captured;
    testing::internal::CaptureStdout();
    {
        Platform::CThreadOutputCapture capture(captured);
        std::cout << "straight on" << std::endl;
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "straight on\n");
    // Without a routing, a capture receives nothing and the text goes straight on.
    EXPECT_EQ(captured, "");
}

TEST(ThreadOutput, BlocksWriteInBlockOrderWhateverTheirTiming)
{
    std::vector<int> done(6, 0);
    auto task = [&done](int k) {
        // The early blocks take longest: run side by side, they end last.
        std::this_thread::sleep_for(std::chrono::milliseconds(5 * (6 - k)));
        std::cout << "block " << k << " begins\n";
        std::cout << "block " << k << " ends" << std::endl;
        done[std::size_t(k)] = 1;
    };
    testing::internal::CaptureStdout();
    Platform::runBlocksInOrder(6, task);
    std::string expected;
    for (int k = 0; k < 6; ++k)
        expected += "block " + std::to_string(k) + " begins\nblock " + std::to_string(k) + " ends\n";
    // The output must still come block by block, from 0 to 5, with each block's two lines
    // together.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
    // Every block ran exactly once.
    EXPECT_EQ(done, std::vector<int>(6, 1));
}

// Routings nest: a thread that writes through a routing all the time keeps its text, and the
// other text still goes straight on, while routings inside it come and go on another thread.
TEST(ThreadOutput, RoutingsComeAndGoWhileAThreadWrites)
{
    std::string captured;
    testing::internal::CaptureStdout();
    {
        Platform::CThreadOutputRouting outer;
        testwait::BoundedThread writer([&captured] {
            Platform::CThreadOutputCapture capture(captured);
            for (int line = 0; line < 2000; ++line)
                std::cout << "line " << line << '\n';
        }, "writer");
        for (int k = 0; k < 200; ++k) {
            // Each inner routing is made and destroyed while the writer thread is still writing
            // under the outer routing.
            Platform::CThreadOutputRouting inner;
            std::string mine;
            {
                Platform::CThreadOutputCapture capture(mine);
                std::cout << "inner " << k;
            }
            // The inner capture receives exactly its own text.
            EXPECT_EQ(mine, "inner " + std::to_string(k));
        }
        writer.join();
        std::cout << "outer still routes" << std::endl;
    }
    std::cout << "routing gone" << std::endl;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "outer still routes\nrouting gone\n");
    std::string expected;
    for (int line = 0; line < 2000; ++line)
        expected += "line " + std::to_string(line) + "\n";
    // The writer lost no line and gained none while the inner routings came and went.
    EXPECT_EQ(captured, expected);
}
