/*
 * Runs scanGeometryToken and classifyGeometryToken over one shared table of inputs. For each input
 * it checks the token class returned, what the caller's buffer holds and what the stream still
 * holds afterwards. The buffer-free classifier is checked against the same rows, so both forms
 * must agree on class and on consumption. Further tests cover a stream already in failure, a word
 * longer than the buffer, the cap on how much a skipped line discards, a word ending at end of
 * stream, and trimTrailingBlanks.
 */
#include "nurbs/tokens.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

namespace {

// get(char) does not skip whitespace, so the result holds every remaining character. Callers clear
// the stream state first, because a set eofbit or failbit would end the loop at once and give an
// empty string.
std::string rest(std::istream &in) {
    std::string s;
    char c;
    while (in.get(c)) s.push_back(c);
    return s;
}

// With skipLine true, a B, F or P line is consumed to its end, together with the blank lines and
// spaces that follow it. For "Points here\n\n 7" only "7" is left.
struct TokenCase {
    const char *text;
    bool skipLine;
    GeometryToken expected;
    const char *buffer;  // what the buffer holds afterwards
    const char *left;    // what is still in the stream
};

// Each case also checks what the classifier consumed, by reading on.
const TokenCase tokenCases[] = {
    {"GeoObject Begin", false, tokenGeoObject, "GeoObject", " Begin"},
    {"  \n\tGeoObject\nBegin", false, tokenGeoObject, "GeoObject", "\nBegin"},
    {"GeoObjectX Begin", false, tokenWord, "GeoObjectX", " Begin"},
    {"CONS Begin", false, tokenCONS, "CONS", " Begin"},
    {"CompositeCurve Begin", false, tokenCompositeCurve, "CompositeCurve", " Begin"},
    {"MultiCONS Begin", false, tokenMultiCONS, "MultiCONS", " Begin"},
    {"ListOfCONS 3", false, tokenListOfCONS, "ListOfCONS", " 3"},
    {"cons", false, tokenWord, "cons", ""},
    {"null\n", false, tokenNull, "null", "\n"},
    {"nullable x", false, tokenWord, "nullable", " x"},
    {"reverse p=3", false, tokenWord, "reverse", " p=3"},
    {"Reverse p=3", false, tokenWord, "Reverse", " p=3"},
    {"SenseData=1", false, tokenWord, "SenseData=1", ""},
    {"[0,1]", false, tokenOpenBracket, "[", "[0,1]"},
    {"]", false, tokenCloseBracket, "]", "]"},
    {"(a", false, tokenOpenParen, "(", "(a"},
    {")", false, tokenCloseParen, ")", ")"},
    {"{", false, tokenOpenBrace, "{", "{"},
    {"}", false, tokenCloseBrace, "}", "}"},
    {"6.5 1", false, tokenNumber, "6", "6.5 1"},
    {"1.0", false, tokenNumber, "1", "1.0"},
    {"0.5", false, tokenNumber, "0", "0.5"},
    {"-1.0", false, tokenNone, "-", "-1.0"},
    {"+2", false, tokenNone, "+", "+2"},
    {".5", false, tokenNone, ".", ".5"},
    {"=3", false, tokenNone, "=", "=3"},
    {"p=3 n=4 ClampedEnd Uniform", false, tokenHashOrKnots, "p", "p=3 n=4 ClampedEnd Uniform"},
    {"# colour 1 2 3\nx", false, tokenHashOrKnots, "#", "# colour 1 2 3\nx"},
    // B, F and P lines: the letter stays unless skipping is asked for.
    {"Begin(Constraints)\n3\n", false, tokenBLine, "B", "Begin(Constraints)\n3\n"},
    {"Begin(Constraints)\n  3\n", true, tokenBLine, "B", "3\n"},
    {"Face 1 2\nnext", true, tokenFLine, "F", "next"},
    {"Face 1 2\nnext", false, tokenFLine, "F", "Face 1 2\nnext"},
    {"Points here\n\n 7", true, tokenPLine, "P", "7"},
    {"P=3 n=4", false, tokenPLine, "P", "P=3 n=4"},
    {"", false, tokenNone, "", ""},
    {"   \n ", false, tokenNone, "", ""},
};

// The table shows two ways of consuming. Whole words are read into the buffer and taken from the
// stream. Single punctuation, digit-led numbers, signs, '#', 'p' and the B, F and P letters are
// only peeked: "6.5 1" gives tokenNumber with buffer "6", and the stream keeps "6.5 1". Leading
// whitespace is consumed in every case, and a word ends at whitespace, so "SenseData=1" stays one
// word.
TEST(GeometryTokens, ClassifiesAndConsumesAsTheTableSays) {
    for (const TokenCase &c : tokenCases) {
        std::istringstream in(c.text);
        char buffer[64];
        // Filling the buffer with 'x' makes EXPECT_STREQ pass only if the scanner writes its own
        // terminator.
        std::memset(buffer, 'x', sizeof buffer);
        const GeometryToken t = scanGeometryToken(in, buffer, sizeof buffer, c.skipLine);
        EXPECT_EQ(t, c.expected) << "text: '" << c.text << "'";
        EXPECT_STREQ(buffer, c.buffer) << "text: '" << c.text << "'";
        // Reading a word up to end of stream, as with "cons", sets eofbit. Without this clear,
        // rest would return nothing.
        in.clear();
        EXPECT_EQ(rest(in), c.left) << "text: '" << c.text << "'";
    }
}

// This form has no caller buffer, so only the token class and what is consumed can be compared.
TEST(GeometryTokens, PrivateBufferFormGivesTheSameClasses) {
    for (const TokenCase &c : tokenCases) {
        std::istringstream in(c.text);
        EXPECT_EQ(classifyGeometryToken(in, c.skipLine), c.expected) << "text: '" << c.text << "'";
        in.clear();
        EXPECT_EQ(rest(in), c.left) << "text: '" << c.text << "'";
    }
}

// A stream already in failure gives tokenNone and not even leading whitespace is consumed.
// Clearing the state lets rest read the text from its start.
TEST(GeometryTokens, FailedStreamAnswersNoneAndConsumesNothing) {
    std::istringstream in("GeoObject Begin");
    in.setstate(std::ios::failbit);
    EXPECT_EQ(classifyGeometryToken(in, true), tokenNone);
    in.clear();
    EXPECT_EQ(rest(in), "GeoObject Begin");
}

// A buffer of 10 holds nine characters plus the terminator. "GeoObjectLongName" is therefore cut
// to exactly "GeoObject" and classified as tokenGeoObject, and "LongName tail" stays in the
// stream.
TEST(GeometryTokens, LongWordIsCutToTheBufferAndTheRestStays) {
    std::istringstream in("GeoObjectLongName tail");
    char buffer[10];
    EXPECT_EQ(scanGeometryToken(in, buffer, sizeof buffer, false), tokenGeoObject);
    EXPECT_STREQ(buffer, "GeoObject");
    EXPECT_EQ(rest(in), "LongName tail");
}

// The line is 1 + 200 + 2 = 203 characters long. Skipping takes 128 of them, the leading 'B'
// included, so 75 remain and still end in "\n9". The stream stays good, so reading can go on
// inside the unread part of the line.
TEST(GeometryTokens, LongSkippedLineIsDiscardedOnlyUpTo128Characters) {
    const std::string line = "B" + std::string(200, 'x') + "\n9";
    std::istringstream in(line);
    EXPECT_EQ(classifyGeometryToken(in, true), tokenBLine);
    EXPECT_TRUE(in.good());
    const std::string left = rest(in);
    EXPECT_EQ(left.size(), line.size() - 128);
    EXPECT_EQ(left.substr(left.size() - 2), "\n9");
}

// A word ending at end of stream sets eofbit but not failbit, so it is still classified. The next
// call finds nothing and answers tokenNone.
TEST(GeometryTokens, WordAtTheEndOfTheStreamIsClassified) {
    std::istringstream in("null");
    EXPECT_EQ(classifyGeometryToken(in, false), tokenNull);
    EXPECT_FALSE(in.fail());
    EXPECT_EQ(classifyGeometryToken(in, false), tokenNone);
}

// trimTrailingBlanks cuts space, tab, CR, LF, VT and FF from the end in place. It keeps leading
// and inner blanks, returns its argument, and returns null for null.
TEST(GeometryTokens, TrimTrailingBlanks) {
    const struct {
        const char *in, *out;
    } cases[] = {{"   ", ""}, {"", ""}, {"abc \t\r\n\v\f", "abc"}, {" a b ", " a b"}, {"abc", "abc"}};
    for (const auto &c : cases) {
        char text[32];
        std::strcpy(text, c.in);
        EXPECT_EQ(trimTrailingBlanks(text), text);
        EXPECT_STREQ(text, c.out) << "'" << c.in << "'";
    }
    EXPECT_EQ(trimTrailingBlanks(nullptr), nullptr);
}

}  // namespace
