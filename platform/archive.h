#pragma once
// A binary archive held in memory: numbers and strings stored one after another and
// read back in the same order.  Integers are 4 bytes, reals 8-byte IEEE 754 doubles,
// both little-endian; a string is its length as a 4-byte integer followed by its bytes
// (no terminating zero).  There is nothing between the items.
//
// A read that runs past the end of the bytes, or a string length that is negative or
// larger than the bytes left, puts the archive in a failed state with one line of
// error text; the value read is then 0 (an empty string), and every later read fails
// the same way.  Nothing throws.

#include <cstdint>
#include <string>

namespace Platform {

class CArchive {
public:
    // An empty archive to store into.
    CArchive();
    // An archive that loads the given bytes from their start.
    explicit CArchive(const std::string &bytes);

    CArchive &operator<<(std::int32_t value);
    CArchive &operator<<(double value);
    CArchive &operator<<(const std::string &text);

    CArchive &operator>>(std::int32_t &value);
    CArchive &operator>>(double &value);
    CArchive &operator>>(std::string &text);

    // Everything stored so far (or loaded).
    const std::string &bytes() const { return buffer; }
    // Bytes not yet read.
    std::size_t remaining() const { return buffer.size() - position; }

    bool failed() const { return hasFailed; }
    // Puts the archive in the failed state with the given text (a reader that found a damaged
    // record); an archive that has already failed keeps its first text.
    void setFailed(const std::string &why);
    // What made the archive fail; empty while it has not.
    const std::string &errorText() const { return error; }

private:
    // True with `count` bytes at the read position, which then moves past them.
    bool take(std::size_t count, const char *what, const char **start);

    std::string buffer;
    std::size_t position;
    bool hasFailed;
    std::string error;
};

}  // namespace Platform
