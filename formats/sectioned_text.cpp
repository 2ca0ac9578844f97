/*
 * Drives a CSectionedTextReader over a text stream, handing each token by its first character to
 * onWord, onRow or onLine until the stream fails or ends. It also holds the helpers the post-value
 * readers share to recognise and report "Post variable:" lines.
 */
#include "formats/sectioned_text.h"

#include <fstream>
#include <iostream>

#include "platform/token_class.h"

void CSectionedTextReader::readAll(std::istream &in)
{
    char word[maxWord + 1];
    std::string line;
    begin();
    while (!in.fail() && !in.bad()) {
        const int tokenClass = peekTokenClass(in);
        // Peeking at the end sets eof; stopping here keeps any handler from being called with no
        // token.
        if (in.fail() || in.eof())
            break;
        if (tokenClass == tokenClassLetter) {
            readWord(in, word, maxWord);
            onWord(in, word);
        } else if (tokenClass == tokenClassNumber) {
            onRow(in);
        } else {
            // A line that cannot be read ends the loop, so onLine never sees a stale line.
            if (!readBoundedLine(in, line, maxLine))
                break;
            onLine(line);
        }
    }
}

bool readSectionedFile(const char *path, CSectionedTextReader &reader)
{
    if (!path)
        return false;
    std::ifstream in(path);
    if (!in.is_open())
        return false;
    reader.readAll(in);
    return true;
}

bool findPostVariable(const std::string &line, std::string &name)
{
    static const std::string key = "Post variable:";
    const std::size_t at = line.find(key);
    if (at == std::string::npos)
        return false;
    // Everything after the key, leading spaces kept: "Post variable: T" gives " T".
    name = line.substr(at + key.size());
    return true;
}

void reportSkippedLine(const std::string &line)
{
    std::cout << "skipping line=" << line << std::endl;
}

bool opensPostBlock(const std::string &line)
{
    std::string name;
    if (!findPostVariable(line, name)) {
        reportSkippedLine(line);
        return false;
    }
    std::cout << "Variable name=" << name << std::endl;
    return true;
}
