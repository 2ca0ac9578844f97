// VDAFS point sets, byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/vdafs.h"
#include "support/debug_dir.h"

namespace {

// Builds one card: the statement padded with spaces to column 72, then the sequence number as 8
// zero-padded digits (seq 50 gives 00000050). The statement must fit in 72 columns.
std::string card(const std::string &statement, int seq)
{
    char number[16];
    std::snprintf(number, sizeof(number), "%08i", seq);
    return statement + std::string(72 - statement.size(), ' ') + number + "\n";
}

// These are the four header cards the writer puts before every point set, numbered 10 to 40.
std::string header()
{
    return card("VDAFS = HEADER / 3 ", 10) + card("*****************", 20) +
           card("Sender: Vantrel MP converter, Tarvo GmbH, T. Quessel", 30) + card("*****************", 40);
}

}  // namespace

TEST(Vdafs, PointSetsByteForByte)
{
    debugdir::ScratchDir dir("vdafs");
    struct Case {
        const char *name;
        std::vector<Vector> points;
        std::string expected;
    };
    // Sequence numbers go up by 10 per card. Each coordinate fills a 20-character right-aligned
    // field, every value but the last is followed by a comma, and values are printed in their
    // shortest form, such as 1e-20 or 1e+100.
    const std::vector<Case> cases = {
        {"none", {}, header() + card("POINTS = PSET / 0,", 50) + card("VDAFS = END", 60)},
        {"one point, right-aligned, no trailing comma",
         {Vector(1.0, -2.5, 1e-20)},
         header() + card("POINTS = PSET / 1,", 50) +
             card("                   1,                 -2.5,                1e-20", 60) + card("VDAFS = END", 70)},
        {"two points",
         {Vector(0.1, 2.0, 3.0), Vector(-123456.789012345, 0.0, 1e100)},
         header() + card("POINTS = PSET / 2,", 50) +
             card("                 0.1,                    2,                    3,", 60) +
             card("   -123456.789012345,                    0,               1e+100", 70) + card("VDAFS = END", 80)},
    };
    for (const Case &c : cases) {
        const std::string path = dir.path + "/points.vda";
        EXPECT_TRUE(writeVdafsVectors(c.points.data(), static_cast<int>(c.points.size()), path.c_str())) << c.name;
        EXPECT_EQ(c.expected, debugdir::fileText(path)) << c.name;
    }
}

TEST(Vdafs, SubsetOrderAndUnwritablePath)
{
    debugdir::ScratchDir dir("vdafs");
    CMessPunktArray points;
    for (int i = 0; i < 3; ++i)
        points.append(MessPunkt(Vector(double(i), 0.0, 0.0), Vector(2)));
    // The subset lists indices 2 then 0, so the written points must follow that order rather than
    // the array's.
    CMessPunktSubset subset(points);
    subset.append(2);
    subset.append(0);
    const std::string path = dir.path + "/subset.vda";
    ASSERT_TRUE(writeVdafsPoints(subset, path.c_str()));
    const std::string text = debugdir::fileText(path);
    EXPECT_NE(std::string::npos, text.find(card("                   2,                    0,                    0,", 60)));
    EXPECT_NE(std::string::npos, text.find(card("                   0,                    0,                    0", 70)));

    const std::string bad = dir.path + "/missing/points.vda";
    // The failing path is reported on stderr and the write returns false.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(writeVdafsArray(points, bad.c_str()));
    EXPECT_EQ("failed to write on f=" + bad + "\n", testing::internal::GetCapturedStderr());
}
