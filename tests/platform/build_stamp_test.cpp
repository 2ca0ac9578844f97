// The build stamp: the forms of the compiler's __DATE__ and __TIME__.
#include "platform/build_stamp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(BuildStamp, DateAndTimeHaveTheCompilerForms)
{
    const std::string date = buildDate(), time = buildTime();
    // "Nov 30 2006", "Nov  3 2006": month, day padded with a blank to two characters, year.
    ASSERT_EQ(date.size(), 11u) << date;
    // The twelve three-letter names are packed together. A match must start at a multiple of 3, so
    // that a slice across two names, such as "anF" found at offset 1, is rejected.
    const std::string months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    const std::size_t month = months.find(date.substr(0, 3));
    EXPECT_TRUE(month != std::string::npos && month % 3 == 0) << date;
    EXPECT_EQ(date[3], ' ');
    // The day's first character is a blank for days 1 to 9, or 1 to 3 for two-digit days.
    EXPECT_TRUE(date[4] == ' ' || (date[4] >= '1' && date[4] <= '3')) << date;
    // atoi skips the leading blank, so " 3" gives 3.
    const int day = std::atoi(date.substr(4, 2).c_str());
    EXPECT_TRUE(day >= 1 && day <= 31) << date;
    EXPECT_EQ(date[6], ' ');
    EXPECT_EQ(date.substr(7).find_first_not_of("0123456789"), std::string::npos) << date;
    EXPECT_GE(std::atoi(date.substr(7).c_str()), 2000) << date;

    // "14:05:09".
    ASSERT_EQ(time.size(), 8u) << time;
    EXPECT_EQ(time[2], ':');
    EXPECT_EQ(time[5], ':');
    const int fields[3] = {std::atoi(time.substr(0, 2).c_str()), std::atoi(time.substr(3, 2).c_str()),
                           std::atoi(time.substr(6, 2).c_str())};
    // Seconds may reach 60 to allow for a leap second.
    EXPECT_TRUE(fields[0] >= 0 && fields[0] < 24 && fields[1] >= 0 && fields[1] < 60 && fields[2] >= 0 &&
                fields[2] < 61)
        << time;
    // These are the digit positions; positions 2 and 5 hold the colons already checked.
    for (int i : {0, 1, 3, 4, 6, 7})
        EXPECT_TRUE(time[i] >= '0' && time[i] <= '9') << time;
}

}  // namespace
