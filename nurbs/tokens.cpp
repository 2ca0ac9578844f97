/*
 * Classifies the next token of a geometry text by its first non-blank character and consumes only
 * words and, on request, B/F/P lines. scanGeometryToken does the work, and classifyGeometryToken
 * supplies it with a buffer. Words are matched against a fixed keyword table. Two small helpers
 * trim a string and test a word's prefix.
 */
#include "nurbs/tokens.h"

#include <cctype>
#include <cstring>
#include <limits>
#include <string>

#include "platform/token_class.h"

namespace {

bool isAsciiLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The match is exact and case-sensitive, so a word truncated by a small buffer is compared as
// truncated and may fall to tokenWord.
GeometryToken keywordClass(const char *word) {
    static const struct {
        const char *text;
        GeometryToken token;
    } keywords[] = {
        {"CONS", tokenCONS},
        {"GeoObject", tokenGeoObject},
        {"CompositeCurve", tokenCompositeCurve},
        {"MultiCONS", tokenMultiCONS},
        {"ListOfCONS", tokenListOfCONS},
        {"null", tokenNull},
    };
    for (const auto &k : keywords)
        if (std::strcmp(word, k.text) == 0) return k.token;
    return tokenWord;
}

}  // namespace

GeometryToken scanGeometryToken(std::istream &in, char *buffer, int bufferSize, bool skipLine) {
    if (buffer && bufferSize > 0) buffer[0] = '\0';
    if (!in.good()) return tokenNone;
    in >> std::ws;
    const int c = in.peek();
    if (in.fail() || in.bad() || c == std::char_traits<char>::eof()) return tokenNone;
    if (buffer && bufferSize > 1) {
        buffer[0] = static_cast<char>(c);
        buffer[1] = '\0';
    }

    // These characters are only peeked, never consumed. 'p' and the line letters are caught here,
    // before the word path, so a word such as "points" is classified by its first letter and stays
    // in the stream.
    switch (c) {
    case '#':
    case 'p':
        return tokenHashOrKnots;
    case '(':
        return tokenOpenParen;
    case ')':
        return tokenCloseParen;
    case '{':
        return tokenOpenBrace;
    case '}':
        return tokenCloseBrace;
    case '[':
        return tokenOpenBracket;
    case ']':
        return tokenCloseBracket;
    case 'B':
    case 'F':
    case 'P':
        if (skipLine) {
            in.ignore(128, '\n');
            in >> std::ws;
        }
        return c == 'B' ? tokenBLine : (c == 'F' ? tokenFLine : tokenPLine);
    default:
        break;
    }
    if (c >= '0' && c <= '9') return tokenNumber;
    if (!isAsciiLetter(c)) return tokenNone;

    // A word: up to the next white space, at most bufferSize - 1 characters.
    char own[1024];
    char *word = buffer;
    int room = bufferSize;
    // With no buffer, or one too small for a letter plus terminator, the word goes into the local
    // array so it can still be matched.
    if (!word || room < 2) {
        word = own;
        room = static_cast<int>(sizeof own);
    }
    int len = 0;
    // The loop re-reads the peeked first letter, and characters beyond room - 1 stay in the
    // stream. For example, bufferSize 4 and "CONSX" consume "CON" and give tokenWord.
    while (len < room - 1) {
        const int next = in.peek();
        if (next == std::char_traits<char>::eof() || std::isspace(next)) break;
        word[len++] = static_cast<char>(in.get());
    }
    word[len] = '\0';
    return keywordClass(word);
}

GeometryToken classifyGeometryToken(std::istream &in, bool skipLine) {
    char buffer[1024];
    return scanGeometryToken(in, buffer, static_cast<int>(sizeof buffer), skipLine);
}

char *trimTrailingBlanks(char *text) {
    if (!text) return text;
    size_t len = std::strlen(text);
    while (len > 0 && std::isspace(static_cast<unsigned char>(text[len - 1]))) --len;
    text[len] = '\0';
    return text;
}

bool readWordBeginningWith(std::istream &in, const char *keyword) {
    skipWhiteSpace(in);
    if (!in.good()) return false;
    const std::string word = readWord(in, 127);
    skipWhiteSpace(in);
    // Only the keyword's length is compared, so "CONSTANT" passes for "CONS".
    return std::strncmp(word.c_str(), keyword, std::strlen(keyword)) == 0;
}
