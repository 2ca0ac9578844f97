/*
 * Checks the length-carrying string. A null or empty text leaves text null and length 0. assign
 * copies into storage the string owns, with an optional count that is clamped to the text's real
 * length. Copy assignment measures the length from the source text, not from its length field.
 * Assigning a string's own text, or a suffix of it, keeps the expected contents.
 */
#include "containers/hollerith_string.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(HollerithString, EmptyTextsLeaveTheStringEmpty) {
    CHollerithString s;
    EXPECT_EQ(s.text, nullptr);
    EXPECT_EQ(s.length, 0);
    // Both a null pointer and "" must clear a string that already held text.
    for (const char *t : {static_cast<const char *>(nullptr), ""}) {
        CHollerithString u("something");
        u.assign(t);
        EXPECT_EQ(u.text, nullptr);
        EXPECT_EQ(u.length, 0);
    }
    CHollerithString fromNull(nullptr);
    EXPECT_EQ(fromNull.text, nullptr);
}

TEST(HollerithString, AssignCopiesAndReplaces) {
    const char source[] = "unknown";
    CHollerithString s(source);
    EXPECT_EQ(s.length, 7);
    ASSERT_NE(s.text, nullptr);
    EXPECT_NE(s.text, source);
    EXPECT_STREQ(s.text, "unknown");
    s.assign("OID=12");
    EXPECT_EQ(s.length, 6);
    EXPECT_STREQ(s.text, "OID=12");

    // A prefix of a longer text, and a count beyond the end of a short one.
    s.assign("abcdef", 3);
    EXPECT_EQ(s.length, 3);
    EXPECT_STREQ(s.text, "abc");
    s.assign("ab", 10);
    EXPECT_EQ(s.length, 2);
    EXPECT_STREQ(s.text, "ab");
    s.assign("abc", 0);
    EXPECT_EQ(s.text, nullptr);
}

TEST(HollerithString, AssignmentTakesTheLengthFromTheText) {
    CHollerithString a("a name");
    CHollerithString b;
    // Corrupting the length shows that assignment derives it from the characters: "a name" gives
    // 6, not 99.
    a.length = 99;  // a stored length that disagrees with the text
    b = a;
    EXPECT_EQ(b.length, 6);
    EXPECT_STREQ(b.text, "a name");
    EXPECT_NE(b.text, a.text);
}

TEST(HollerithString, SelfAssignmentKeepsTheText) {
    CHollerithString s("seam 12");
    CHollerithString &alias = s;
    s = alias;
    EXPECT_EQ(s.length, 7);
    EXPECT_STREQ(s.text, "seam 12");
    // The source points into s's own buffer, so the text must be copied before the old buffer
    // goes. Assigning s.text + 5 leaves "12".
    s.assign(s.text);
    EXPECT_STREQ(s.text, "seam 12");
    s.assign(s.text + 5);
    EXPECT_STREQ(s.text, "12");

    CHollerithString copy(s);
    EXPECT_NE(copy.text, s.text);
    EXPECT_STREQ(copy.text, "12");
}
