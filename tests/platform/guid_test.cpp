/*
 * Tests Platform::createGuid, which fills a string with lower-case version-4 GUID text and returns
 * whether it succeeded. One test checks the format over 200 draws, and another checks that 8000
 * values made on four threads at once are all distinct. setGuidCreationFails switches creation to
 * failing for every thread and returns the previous setting. A failed creation empties the string.
 */
#include "platform/guid.h"
#include "support/bounded_wait.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Lower-case 8-4-4-4-12 text with the version digit 4 and the RFC 4122 variant.
bool isVersion4Text(const std::string &g) {
    // That is 32 hex digits plus 4 hyphens.
    if (g.size() != 36) return false;
    for (size_t i = 0; i < g.size(); ++i) {
        const char c = g[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    // Index 14 holds the version digit. Index 19 holds the variant, whose top two bits 10 allow
    // only 8, 9, a or b.
    return g[14] == '4' && (g[19] == '8' || g[19] == '9' || g[19] == 'a' || g[19] == 'b');
}

TEST(Guid, IsLowerCaseVersion4Text) {
    for (int i = 0; i < 200; ++i) {
        std::string g;
        ASSERT_TRUE(Platform::createGuid(g));
        ASSERT_EQ(g.size(), 36u);
        EXPECT_TRUE(isVersion4Text(g)) << g;
    }
}

TEST(Guid, DistinctAcrossConcurrentThreads) {
    const int threads = 4, each = 2000;
    std::vector<std::vector<std::string>> made(threads);
    std::vector<std::unique_ptr<testwait::BoundedThread>> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back(new testwait::BoundedThread([&made, t, each] {
            for (int i = 0; i < each; ++i) {
                std::string g;
                // Only successful values are kept, so any failure shows up as a short list in the
                // size check below.
                if (Platform::createGuid(g)) made[t].push_back(g);
            }
        }));
    for (auto &w : workers) w->join();
    std::set<std::string> all;
    for (const auto &list : made) {
        EXPECT_EQ(list.size(), static_cast<size_t>(each));
        all.insert(list.begin(), list.end());
    }
    // A set of 8000 entries means no value was repeated within or across threads.
    EXPECT_EQ(all.size(), static_cast<size_t>(threads * each));
}

TEST(Guid, SeamMakesCreationFailAndRestores) {
    // The previous setting is returned: false before, and true when switched back below.
    EXPECT_FALSE(Platform::setGuidCreationFails(true));
    std::string g = "stale";
    EXPECT_FALSE(Platform::createGuid(g));
    // The failed call cleared "stale" rather than leaving it in place.
    EXPECT_TRUE(g.empty());
    // The switch holds for other threads as well.
    bool otherThreadMade = true;
    testwait::runOnOtherThread([&otherThreadMade] {
        std::string s;
        otherThreadMade = Platform::createGuid(s);
    });
    EXPECT_FALSE(otherThreadMade);
    EXPECT_TRUE(Platform::setGuidCreationFails(false));
    EXPECT_TRUE(Platform::createGuid(g));
    EXPECT_EQ(g.size(), 36u);
}

}  // namespace
