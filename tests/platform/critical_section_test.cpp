/*
 * Checks that CCriticalSection is re-entrant for the thread holding it and closed to any other
 * thread. Each entry must be matched by a leave. The test reads other right after
 * runOnOtherThread, so it relies on that call having run the lambda to its end.
 */
#include "platform/critical_section.h"
#include "support/bounded_wait.h"

#include <gtest/gtest.h>

#include <thread>

TEST(CriticalSection, HolderMayReenterOthersMayNot)
{
    Platform::CCriticalSection section;
    section.enter();
    EXPECT_TRUE(section.tryEnter());  // the holding thread enters again
    bool other = true;
    testwait::runOnOtherThread([&section, &other]() {
        other = section.tryEnter();
        // The section is left only when entry succeeded, so a wrong success does not leave it held
        // by the other thread.
        if (other)
            section.leave();
    });
    EXPECT_FALSE(other);
    // Two leaves balance the enter and the nested tryEnter; only after both may another thread
    // enter.
    section.leave();
    section.leave();
    testwait::runOnOtherThread([&section, &other]() {
        other = section.tryEnter();
        if (other)
            section.leave();
    });
    EXPECT_TRUE(other);
}
