#include "platform/critical_section.h"

#include <gtest/gtest.h>

#include <thread>

TEST(CriticalSection, HolderMayReenterOthersMayNot)
{
    Platform::CCriticalSection section;
    section.enter();
    EXPECT_TRUE(section.tryEnter());  // the holding thread enters again
    bool other = true;
    std::thread t([&section, &other]() {
        other = section.tryEnter();
        if (other)
            section.leave();
    });
    t.join();
    EXPECT_FALSE(other);
    section.leave();
    section.leave();
    std::thread u([&section, &other]() {
        other = section.tryEnter();
        if (other)
            section.leave();
    });
    u.join();
    EXPECT_TRUE(other);
}
