#pragma once
// CVRMLFile: cuts a VRML file (1.0 or 2.0) into tokens for the VRML mesh reader.
//
// A token step skips white space, classifies the next character (the classes of peekTokenClass)
// and takes one token: a word of letters (class 1), a comment line (2), a number (3), or one
// character (every other class; braces and brackets also count their depth). A number may also
// start with a point followed by a digit (".5" is the number 0.5). The fields of the last token
// stay readable until the next step.
//
// Usage: construct, open `stream` on the file, call the reading operations, delete.

#include <fstream>

class CVRMLFile {
public:
    // Node keywords of nextNodeType, with their codes.
    enum NodeType {
        nodeBox = 0,
        nodeCone = 1,
        nodeCylinder = 2,
        nodeElevationGrid = 3,
        nodeExtrusion = 4,
        nodeIndexedFaceSet = 5,
        nodeIndexedLineSet = 6,
        nodePointSet = 7,
        nodeSphere = 8,
        nodeText = 9,
        nodeNone = 10  // the stream ended first
    };
    static const int textSize = 1024;

    int braceDepth;            // "{" read minus "}" read
    int bracketDepth;          // "[" read minus "]" read
    char tokenText[textSize];  // the last word or comment, zero-terminated
    std::ifstream stream;
    int tokenClass;            // class of the last token
    int lastChar;              // the character taken by the last one-character token
    double tokenValue;         // value of the last number token

    CVRMLFile();
    virtual ~CVRMLFile();

    // True while the stream has neither failed nor gone bad.
    bool good() const;
    // One token step; true when the stream is still good afterwards.
    bool nextToken();
    // Tokens up to a word equal to `word` (any letter case): true; false when the stream fails
    // first.
    bool findKeyword(const char *word);
    // Tokens up to one of class `wanted`: true; false when the stream fails first.
    bool skipToClass(int wanted);
    // Tokens up to a word of the node table: its code; nodeNone when the stream fails first.
    int nextNodeType();

private:
    CVRMLFile(const CVRMLFile &) = delete;
    CVRMLFile &operator=(const CVRMLFile &) = delete;
};

// True when the two texts are equal without regard to letter case.
bool equalNoCase(const char *a, const char *b);
// True when text begins with prefix without regard to letter case.
bool startsWithNoCase(const char *text, const char *prefix);
