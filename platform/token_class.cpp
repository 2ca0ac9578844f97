/*
 * Sorts characters into token classes and reads words, lines and blanks from an input stream. Most
 * readers work on the stream's buffer directly, using sgetc to look and sbumpc to consume, so the
 * character they stop at stays unread for the next call. At the end of input they set eofbit
 * themselves, because the buffer does not. peekTokenClass classifies the next character after
 * optional blanks without consuming it.
 */
#include "platform/token_class.h"

#include <cctype>
#include <string>

int tokenClassOf(int c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
        return tokenClassLetter;
    // Signs count as numbers, so "-3" and "+x" both begin with the number class; the caller
    // decides what follows.
    if ((c >= '0' && c <= '9') || c == '+' || c == '-')
        return tokenClassNumber;
    switch (c) {
    case '#':
        return tokenClassHash;
    case '(':
        return tokenClassOpenParen;
    case ')':
        return tokenClassCloseParen;
    case '{':
        return tokenClassOpenBrace;
    case '}':
        return tokenClassCloseBrace;
    case '[':
        return tokenClassOpenBracket;
    case ']':
        return tokenClassCloseBracket;
    case '=':
        return tokenClassEquals;
    case ' ':
    case '\t':
        return tokenClassBlank;
    default:
        return tokenClassOther;
    }
}

bool isWhiteSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

void skipWhiteSpace(std::istream &in)
{
    std::streambuf *buffer = in.rdbuf();
    // A stream that has already failed or reached its end is left as it is.
    if (!in.good() || !buffer)
        return;
    for (;;) {
        const int c = buffer->sgetc();
        if (c == std::char_traits<char>::eof()) {
            in.setstate(std::ios::eofbit);
            return;
        }
        if (!isWhiteSpace(c))
            return;
        buffer->sbumpc();
    }
}

int peekTokenClass(std::istream &in, char *peeked, bool skipWhite)
{
    if (peeked)
        *peeked = 0;
    if (in.fail())
        return tokenClassOther;
    if (skipWhite)
        skipWhiteSpace(in);
    const int c = in.peek();
    // At the end of input the class is Other and *peeked stays 0.
    if (c == std::char_traits<char>::eof() || in.fail())
        return tokenClassOther;
    if (peeked)
        *peeked = static_cast<char>(c);
    return tokenClassOf(c);
}

std::string readWord(std::istream &in, std::size_t maxLength)
{
    std::string word;
    std::streambuf *buffer = in.rdbuf();
    if (!buffer)
        return word;
    for (;;) {
        const int c = buffer->sgetc();
        if (c == std::char_traits<char>::eof()) {
            in.setstate(std::ios::eofbit);
            break;
        }
        if (isWhiteSpace(c))
            break;
        // Characters past maxLength are consumed but dropped, so the stream still ends up after
        // the whole word: with maxLength 3, "height" gives "hei".
        if (word.size() < maxLength)
            word.push_back(char(c));
        buffer->sbumpc();
    }
    return word;
}

void skipRestOfLine(std::istream &in)
{
    std::streambuf *buffer = in.rdbuf();
    if (!in.good() || !buffer)
        return;
    for (;;) {
        const int c = buffer->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            in.setstate(std::ios::eofbit);
            return;
        }
        if (c == '\n')
            return;
    }
}

bool atPointNumber(std::istream &in)
{
    std::streambuf *buffer = in.rdbuf();
    // Only a point followed by a digit, as in ".5", counts; the point is read to look past it.
    if (!in.good() || !buffer || buffer->sgetc() != '.')
        return false;
    buffer->sbumpc();
    const int next = buffer->sgetc();
    const bool digit = next >= '0' && next <= '9';
    // sungetc puts the point back, so on success the stream is where it started.
    if (buffer->sungetc() == std::char_traits<char>::eof()) {
        // The buffer could not give the point back; the stream cannot be trusted any further.
        in.setstate(std::ios::badbit);
        return false;
    }
    return digit;
}

void readWord(std::istream &in, char *word, int maxLength)
{
    // A negative maxLength counts as 0; the text written is at most maxLength characters plus the
    // terminating zero.
    const std::string run = in.good() ? readWord(in, std::size_t(maxLength > 0 ? maxLength : 0)) : std::string();
    run.copy(word, run.size());
    word[run.size()] = 0;
}

bool sameWordIgnoringCase(const char *word, const char *keyword)
{
    for (; *word && *keyword; ++word, ++keyword) {
        if (std::tolower(static_cast<unsigned char>(*word)) != std::tolower(static_cast<unsigned char>(*keyword)))
            return false;
    }
    // Both strings must end together, so a prefix such as "fac" does not match "facet".
    return *word == 0 && *keyword == 0;
}

bool readBoundedLine(std::istream &in, std::string &line, int maxLength)
{
    line.clear();
    std::streambuf *buffer = in.rdbuf();
    if (!in.good() || !buffer)
        return false;
    // Checked before the loop so that reading at the end of input answers false, while an empty
    // last line before the end still answers true.
    if (buffer->sgetc() == std::char_traits<char>::eof()) {
        in.setstate(std::ios::eofbit);
        return false;
    }
    for (;;) {
        const int c = buffer->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            in.setstate(std::ios::eofbit);
            break;
        }
        if (c == '\n')
            break;
        // A line longer than maxLength is cut to that length but still read up to its line end.
        if (int(line.size()) < maxLength)
            line.push_back(static_cast<char>(c));
    }
    // Removes the carriage return of a CRLF line end, so both line-end conventions give the same
    // text.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}
