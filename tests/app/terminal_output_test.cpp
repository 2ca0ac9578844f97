/*
 * Checks that CTerminalOutput, a stream buffer placed in front of the terminal's, keeps a progress
 * line at the bottom of the screen. A progress line starts with a carriage return and ends with an
 * erase-to-end-of-line code. When another line arrives while progress shows, the expected bytes
 * clear the progress line, write the other line and repeat the last progress line below it. A
 * "\r\n" after the progress ends it.
 */
#include "app/terminal_output.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>

namespace {

// What a terminal shows of `written` sent through the filter: the bytes that reach it.
std::string throughFilter(const std::string &written)
{
    // Stands for the terminal: it collects every byte the filter passes on.
    std::stringbuf screen;
    CTerminalOutput filter(&screen);
    std::ostream out(&filter);
    // Flushing makes the stream call the filter's sync before the screen is read.
    out << written << std::flush;
    return screen.str();
}

}  // namespace

TEST(TerminalOutput, ProgressStaysBelowOtherLines)
{
    struct Case {
        const char *what;
        std::string written;
        std::string shown;
    };
    const std::string p1 = "\rfaces 2% done, finish in 9 seconds.   \x1b[K";
    const std::string p2 = "\rfaces 3% done, finish in 8 seconds.   \x1b[K";
    // Third case traced: p1 shows; the "#ctrlPts" line gets "\r\x1b[K" in front to wipe p1, then
    // p1 is written again below it, and p2 then replaces it as usual.
    const Case cases[] = {
        {"no progress: unchanged", "a line\nanother\n", "a line\nanother\n"},
        {"progress lines replace each other, the reporter's end stays", p1 + p2 + "\r\n", p1 + p2 + "\r\n"},
        {"a line printed while progress shows goes above it, the progress is shown again",
         p1 + "#ctrlPts = 21\n" + p2 + "\r\n",
         p1 + "\r\x1b[K#ctrlPts = 21\n" + p1 + p2 + "\r\n"},
        {"an empty line too", p1 + "\n" + "\r\n", p1 + "\r\x1b[K\n" + p1 + "\r\n"},
        {"after the end other lines are plain again", p1 + "\r\n" + "z\n", p1 + "\r\nz\n"},
        {"a line written in pieces clears the progress once", p1 + "a" + "b\n",
         p1 + "\r\x1b[Kab\n" + p1},
        {"a carriage return inside another line is that line's own", "x\ry\n", "x\ry\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(throughFilter(c.written), c.shown) << c.what;
}
