#pragma once
// Token classifier shared by the hand-written readers of geometry texts.
//
// The classifier skips white space and looks at the next character.  Single
// characters, numbers and comment lines are left in the stream; words (classes
// tokenWord to tokenListOfCONS and tokenNull) are consumed, and so is the rest of
// a line starting with "B", "F" or "P" when the caller asks for it.

#include <istream>

enum GeometryToken {
    tokenNone = 0,            // failed stream, or a character not listed below (+ - . = ...)
    tokenHashOrKnots = 1,     // "#" (comment or colour line) or "p" (first line of a knot vector)
    tokenFLine = 2,           // "F"
    tokenBLine = 3,           // "B"
    tokenNumber = 4,          // a digit 0..9
    tokenOpenParen = 5,       // "("
    tokenCloseParen = 6,      // ")"
    tokenOpenBrace = 7,       // "{"
    tokenCloseBrace = 8,      // "}"
    tokenOpenBracket = 9,     // "["
    tokenCloseBracket = 10,   // "]"
    tokenWord = 11,           // any other word starting with a letter
    tokenCONS = 12,           // "CONS"
    tokenGeoObject = 13,      // "GeoObject"
    tokenCompositeCurve = 14, // "CompositeCurve"
    tokenMultiCONS = 15,      // "MultiCONS"
    tokenListOfCONS = 16,     // "ListOfCONS"
    tokenPLine = 18,          // "P"
    tokenNull = 19            // "null"
};

// Classifies the next token of `in`.  `buffer` (of `bufferSize` characters)
// receives the token's first character, or the whole word, zero-terminated,
// for the word classes.  With `skipLine` set, a line starting with B, F or P is
// discarded (at most 128 characters, up to and including its line end) and the
// white space after it skipped.
GeometryToken scanGeometryToken(std::istream &in, char *buffer, int bufferSize, bool skipLine);

// scanGeometryToken with a private buffer of 1024 characters.
GeometryToken classifyGeometryToken(std::istream &in, bool skipLine);

// Removes trailing white space from `text` in place; answers `text`.
char *trimTrailingBlanks(char *text);

// Skips white space, reads one white-space-delimited word (at most 127 characters
// are kept) and the white space after it; true when the word begins with
// `keyword` (a longer word that begins with it passes).  False at the end of the
// stream.
bool readWordBeginningWith(std::istream &in, const char *keyword);
