/*
 * Tests CArchive, which writes 32-bit integers, doubles and strings as little-endian bytes placed
 * back to back, and reads them back in the same order. A string is stored as a 4-byte length
 * followed by its bytes, with no terminator. Any read that runs past the bytes marks the archive
 * failed and sets a one-line error text. It also sets the target to zero or to empty, and does not
 * throw. Failure is sticky: later reads also yield zero. A reader may fail the archive itself with
 * setFailed, and the first reason given is the one kept.
 */
#include "platform/archive.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using Platform::CArchive;

TEST(Archive, ItemsAreLittleEndianAndBackToBack) {
    CArchive out;
    // Traced: 1 gives 01 00 00 00, -2 in two's complement gives fe ff ff ff, and 1.0 is the IEEE
    // double 0x3ff0000000000000 with its low byte first. "ab" is its length 2 then the two bytes,
    // and the empty string is just a zero length.
    out << std::int32_t(1) << std::int32_t(-2) << 1.0 << std::string("ab") << std::string();
    // The explicit length, 26 in total, is needed because the literal holds zero bytes, and the
    // constructor from a plain literal would stop at the first of them.
    const std::string expected("\x01\x00\x00\x00"
                               "\xfe\xff\xff\xff"
                               "\x00\x00\x00\x00\x00\x00\xf0\x3f"
                               "\x02\x00\x00\x00"
                               "ab"
                               "\x00\x00\x00\x00",
                               4 + 4 + 8 + 4 + 2 + 4);
    EXPECT_EQ(out.bytes(), expected);

    CArchive in(out.bytes());
    std::int32_t a = 0, b = 0;
    double x = 0;
    // empty starts as "x", so the check below proves that reading a zero-length string clears the
    // target rather than leaving it untouched.
    std::string s, empty = "x";
    in >> a >> b >> x >> s >> empty;
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, -2);
    EXPECT_EQ(x, 1.0);
    EXPECT_EQ(s, "ab");
    EXPECT_EQ(empty, "");
    EXPECT_FALSE(in.failed());
    EXPECT_EQ(in.errorText(), "");
    // Zero remaining shows the five reads took exactly the 26 bytes written.
    EXPECT_EQ(in.remaining(), 0u);
}

TEST(Archive, ReadsBeyondTheBytesFailWithoutThrowing) {
    CArchive source;
    source << std::string("hello");
    // Each case gives bytes too short for the requested item. "hello" is 4 + 5 = 9 bytes, and
    // cutting one leaves a length that promises a byte that is not there. ff ff ff ff reads as -1,
    // and ff ff ff 7f as 2147483647 with only 3 bytes after it.
    const struct Case {
        const char *name;
        std::string bytes;
        int what;  // 0 integer, 1 real, 2 string
    } cases[] = {
        {"integer from three bytes", std::string("\x01\x02\x03", 3), 0},
        {"real from four bytes", std::string("\x01\x02\x03\x04", 4), 1},
        {"string cut short", source.bytes().substr(0, source.bytes().size() - 1), 2},
        {"string without its length", std::string("\x05", 1), 2},
        {"negative string length", std::string("\xff\xff\xff\xff", 4), 2},
        {"huge string length", std::string("\xff\xff\xff\x7f" "abc", 7), 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CArchive in(c.bytes);
        // The targets start nonzero or "old", so the checks below show that a failed read resets
        // them.
        std::int32_t i = 9;
        double x = 9;
        std::string s = "old";
        if (c.what == 0) in >> i;
        if (c.what == 1) in >> x;
        if (c.what == 2) in >> s;
        EXPECT_TRUE(in.failed());
        EXPECT_FALSE(in.errorText().empty());
        EXPECT_EQ(in.errorText().find('\n'), std::string::npos);
        // Only the target picked by c.what is checked; for the other two, the comparison is 0
        // against 0.
        EXPECT_EQ(c.what == 0 ? i : 0, 0);
        EXPECT_EQ(c.what == 1 ? x : 0.0, 0.0);
        EXPECT_EQ(c.what == 2 ? s : std::string(), "");
        // A failed archive stays failed.
        const std::string first = in.errorText();
        // later starts at 5, so reading 0 proves the failed archive still overwrites the target.
        std::int32_t later = 5;
        in >> later;
        EXPECT_EQ(later, 0);
        EXPECT_EQ(in.errorText(), first);
    }
}

TEST(Archive, AReaderCanFailIt)
{
    Platform::CArchive archive;
    archive << std::int32_t(7) << std::int32_t(8);
    Platform::CArchive load(archive.bytes());
    std::int32_t value = 0;
    load >> value;
    // The first value, 7, was read successfully, and 8 is still present in the bytes, yet after
    // setFailed the next read fails and yields 0.
    load.setFailed("damaged record");
    EXPECT_TRUE(load.failed());
    EXPECT_EQ(load.errorText(), "damaged record");
    load >> value;  // later reads fail too
    EXPECT_EQ(value, 0);
    // A second setFailed does not replace the stored reason.
    load.setFailed("second reason");
    EXPECT_EQ(load.errorText(), "damaged record");  // the first reason stays
}
