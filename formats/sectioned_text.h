#pragma once
// The token step of the sectioned ascii mesh files (af files and the finite-element decks): after
// white space the next character decides: a letter starts a word, '+', '-' or a digit starts a row
// of numbers, any other character starts a line that is read whole. The reader of each format
// says what a word, a row and such a line mean to it.
//
// Words and lines are read bounded: a word keeps its first 1023 characters, a line its first
// 1023; the rest is taken from the stream and dropped. A row that does not parse fails the
// stream, which ends the reading as the end of the file does.

#include <istream>
#include <string>

class CSectionedTextReader {
public:
    static const int maxWord = 1023;
    static const int maxLine = 1023;

    virtual ~CSectionedTextReader() {}

    // Takes steps until the stream fails or ends (begin() first).
    void readAll(std::istream &in);

protected:
    // Called once before the first step.
    virtual void begin() {}
    // The stream stands just after the word. Must take something from the stream or fail it
    // only where the word is the last token.
    virtual void onWord(std::istream &in, const char *word) = 0;
    // The stream stands at the row's first character; the handler takes at least that.
    virtual void onRow(std::istream &in) = 0;
    // The line has been taken from the stream, its line end included.
    virtual void onLine(const std::string &line) = 0;
};

// Opens the file as text and reads it all with the reader; false when it cannot be opened.
bool readSectionedFile(const char *path, CSectionedTextReader &reader);

// Whether line contains "Post variable:"; name receives the text after it, as it stands.
bool findPostVariable(const std::string &line, std::string &name);

// "skipping line=" and the line, as one line on standard output.
void reportSkippedLine(const std::string &line);

// The line of the other class in the readers with post-value blocks: a line containing
// "Post variable:" prints "Variable name=" with the text after it and answers true (a block
// opens); any other line is reported as skipped.
bool opensPostBlock(const std::string &line);
