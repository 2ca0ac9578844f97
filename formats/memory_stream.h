#pragma once
// A read-only stream buffer over a block of memory that belongs to the caller, so that the
// stream readers of the file formats can read in-memory images without copying them.

#include <cstdint>
#include <streambuf>

class CMemoryReadBuffer : public std::streambuf {
public:
    // length bytes at data (none for a null pointer or a length below 1).
    CMemoryReadBuffer(const unsigned char *data, std::int64_t length)
    {
        char *begin = const_cast<char *>(reinterpret_cast<const char *>(data));
        setg(begin, begin, begin + (data && length > 0 ? length : 0));
    }
};
