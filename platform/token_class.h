#pragma once
// The token classes of the hand-written text readers (mesh files, VRML, grid files): the class of
// the next character of a stream, which is peeked and not taken.

#include <cstddef>
#include <istream>
#include <string>

enum TokenClass {
    tokenClassOther = 0,         // any other character (".", ",", quotes, ...), or a failed stream
    tokenClassLetter = 1,        // A-Z, a-z
    tokenClassHash = 2,          // "#"
    tokenClassNumber = 3,        // a digit, "+" or "-"
    tokenClassOpenParen = 4,     // "("
    tokenClassCloseParen = 5,    // ")"
    tokenClassOpenBrace = 6,     // "{"
    tokenClassCloseBrace = 7,    // "}"
    tokenClassOpenBracket = 8,   // "["
    tokenClassCloseBracket = 9,  // "]"
    tokenClassEquals = 11,       // "="
    tokenClassBlank = 12         // a blank or a tab
};

// The class of a character (an int as istream::peek answers it; EOF is class 0).
int tokenClassOf(int c);

// With skipWhite, skips white space first; then peeks the next character without taking it and
// answers its class, 0 when the stream has failed (or ends). The peeked character is stored in
// *peeked when peeked is not null (0 at the end of the stream).
int peekTokenClass(std::istream &in, char *peeked = nullptr, bool skipWhite = true);

// True for a blank, tab, line end, carriage return, form feed or vertical tab.
bool isWhiteSpace(int c);

// Skips white space (blanks, tabs, line ends, form feeds, vertical tabs) without failing the
// stream at its end.
void skipWhiteSpace(std::istream &in);

// Takes a run of non-white characters and answers its first maxLength characters (the rest of a
// longer word is taken and dropped).
std::string readWord(std::istream &in, std::size_t maxLength);

// Takes the rest of the current line, its line end included, whatever its length.
void skipRestOfLine(std::istream &in);

// True when the stream's next character is "." and the one after it a digit (".5"): the start
// of a number that the token classes do not recognise. Nothing is taken from the stream.
bool atPointNumber(std::istream &in);

// A run of non-white characters: the first maxLength go into word (zero-terminated, so word holds
// maxLength + 1 characters), the rest of a longer run is taken from the stream and dropped. The
// stream stands at the white space after the run. An empty word at the end of the stream.
void readWord(std::istream &in, char *word, int maxLength);

// Whether the two words are equal without regard to letter case (ASCII letters).
bool sameWordIgnoringCase(const char *word, const char *keyword);

// The rest of the current line: its first maxLength characters (without the line end and a
// carriage return before it) into line; the rest of a longer line and the line end are taken
// from the stream and dropped. False, line empty, when the stream has failed or is at its end.
bool readBoundedLine(std::istream &in, std::string &line, int maxLength);
