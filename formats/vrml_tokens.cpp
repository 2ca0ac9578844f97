/*
 * Tokenises a VRML file for the reader. nextToken classifies the next character, then consumes a
 * word of letters, a # line, a number or a single character, keeping brace and bracket depths.
 * findKeyword, skipToClass and nextNodeType repeat nextToken until a token matches or the stream
 * fails, so each one consumes everything it passes over, the matching token included. Word
 * comparisons ignore letter case.
 */
#include "formats/vrml_tokens.h"

#include <cctype>
#include <iostream>

#include "platform/token_class.h"

namespace {

// A keyword's position in this list is the value nextNodeType returns for it; nodeKeywordCount
// must equal the list's length.
const char *const nodeKeywords[] = {"Box",      "Cone",      "Cylinder", "ElevationGrid", "Extrusion",
                                    "IndexedFaceSet", "IndexedLineSet", "PointSet", "Sphere", "Text"};
const int nodeKeywordCount = 10;

bool isLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

bool equalNoCase(const char *a, const char *b)
{
    if (!a || !b)
        return false;
    for (; *a && *b; ++a, ++b) {
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    }
    // Both strings must end together: "coordindex" equals "coordIndex", but "coord" does not.
    return *a == 0 && *b == 0;
}

bool startsWithNoCase(const char *text, const char *prefix)
{
    if (!text || !prefix)
        return false;
    for (; *prefix; ++text, ++prefix) {
        // The text must hold every prefix character: "#vrml V2.0" starts with "#VRML", but "#VR"
        // does not.
        if (!*text || std::tolower(static_cast<unsigned char>(*text)) != std::tolower(static_cast<unsigned char>(*prefix)))
            return false;
    }
    return true;
}

CVRMLFile::CVRMLFile()
    : braceDepth(0), bracketDepth(0), stream(), tokenClass(tokenClassOther), lastChar(0), tokenValue(0.0)
{
    tokenText[0] = 0;
}

CVRMLFile::~CVRMLFile()
{
    if (stream.is_open())
        stream.close();
}

bool CVRMLFile::good() const { return !stream.fail() && !stream.bad(); }

bool CVRMLFile::nextToken()
{
    skipWhiteSpace(stream);
    tokenClass = peekTokenClass(stream, nullptr, false);
    // atPointNumber can turn an otherwise unclassified character into the start of a number.
    if (tokenClass == tokenClassOther && atPointNumber(stream))
        tokenClass = tokenClassNumber;
    std::streambuf *buffer = stream.rdbuf();
    switch (tokenClass) {
    case tokenClassLetter: {
        // Letters beyond the buffer are taken and dropped: the word stays one token.
        int length = 0;
        for (;;) {
            const int c = buffer->sgetc();
            // sgetc only peeks, so the first non-letter stays for the next token. End of file sets
            // only eofbit, which good() ignores, so a last word still counts.
            if (c == std::char_traits<char>::eof()) {
                stream.setstate(std::ios::eofbit);
                break;
            }
            if (!isLetter(c))
                break;
            buffer->sbumpc();
            if (length < textSize - 1)
                tokenText[length++] = static_cast<char>(c);
        }
        tokenText[length] = 0;
        break;
    }
    case tokenClassHash: {
        // The rest of the line; characters beyond the buffer are skipped up to the line end.
        int length = 0;
        for (;;) {
            const int c = buffer->sbumpc();
            if (c == std::char_traits<char>::eof()) {
                stream.setstate(std::ios::eofbit);
                break;
            }
            if (c == '\n')
                break;
            if (length < textSize - 1)
                tokenText[length++] = static_cast<char>(c);
        }
        // Drops the carriage return of a CRLF line end.
        if (length > 0 && tokenText[length - 1] == '\r')
            --length;
        tokenText[length] = 0;
        break;
    }
    case tokenClassNumber:
        tokenValue = 0.0;
        stream >> tokenValue;
        // A failed number becomes 0 and the stream is cleared, so scanning goes on instead of
        // every later call failing.
        if (stream.fail()) {
            tokenValue = 0.0;
            std::cout << "bad stream sfter dVal =" << tokenValue << std::endl;
            stream.clear();
        }
        skipWhiteSpace(stream);
        break;
    case tokenClassOpenBrace:
        // The depth counters track nesting, and each delimiter is consumed as its own token.
        ++braceDepth;
        lastChar = stream.get();
        break;
    case tokenClassCloseBrace:
        --braceDepth;
        lastChar = stream.get();
        break;
    case tokenClassOpenBracket:
        ++bracketDepth;
        lastChar = stream.get();
        break;
    case tokenClassCloseBracket:
        --bracketDepth;
        lastChar = stream.get();
        break;
    default:
        lastChar = stream.get();
        break;
    }
    return good();
}

bool CVRMLFile::findKeyword(const char *word)
{
    for (;;) {
        nextToken();
        if (!good())
            return false;
        // Only whole words match: a search for "coord" does not stop at "coordIndex".
        if (tokenClass == tokenClassLetter && equalNoCase(tokenText, word))
            return true;
    }
}

bool CVRMLFile::skipToClass(int wanted)
{
    for (;;) {
        nextToken();
        if (!good())
            return false;
        if (tokenClass == wanted)
            return true;
    }
}

int CVRMLFile::nextNodeType()
{
    for (;;) {
        nextToken();
        if (!good())
            return nodeNone;
        if (tokenClass != tokenClassLetter)
            continue;
        for (int k = 0; k < nodeKeywordCount; ++k) {
            if (equalNoCase(tokenText, nodeKeywords[k]))
                return k;
        }
    }
}
