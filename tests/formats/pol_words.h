#pragma once
// The 32-bit words of a binary file held in a string, read and written in the host's byte order.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace polwords {

inline std::int32_t wordAt(const std::string &bytes, std::size_t at)
{
    std::int32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

inline void setWord(std::string &bytes, std::size_t at, std::int32_t v) { std::memcpy(&bytes[at], &v, 4); }

}  // namespace polwords
