// The window option of the command line.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/command_line.h"

TEST(WindowOption, AloneOpensTheWindowWithAnythingElseItIsAUsageError)
{
    // Any file name next to --window, before or after it, is a usage error; --help wins over
    // --window.
    const struct {
        std::vector<const char *> args;
        CCommandLine::Action action;
    } cases[] = {
        {{"velmora", "--window"}, CCommandLine::Window},
        {{"velmora", "--window", "a.stl"}, CCommandLine::UsageError},
        {{"velmora", "a.stl", "b.grid", "--window"}, CCommandLine::UsageError},
        {{"velmora", "--window", "--help"}, CCommandLine::Help},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseCommandLine(int(c.args.size()), c.args.data()).action, c.action) << c.args.size();
    // The buffer starts zeroed and fmemopen is given one byte less, so the text always ends in a
    // zero and reads as a C string.
    char buffer[4096] = {0};
    std::FILE *f = fmemopen(buffer, sizeof(buffer) - 1, "w");
    printUsage(f);
    std::fclose(f);
    EXPECT_NE(std::string(buffer).find("velmora --window"), std::string::npos);
}
