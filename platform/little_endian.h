#pragma once
// Little-endian byte order of stored numbers, independent of the host's order.

#include <cstdint>
#include <cstring>

namespace Platform {

// The lowest `bytes` bytes of bits, lowest first.
inline void putLittleEndian(char *out, std::uint64_t bits, int bytes) {
    for (int b = 0; b < bytes; ++b) out[b] = static_cast<char>((bits >> (8 * b)) & 0xFFu);
}

// `bytes` bytes, lowest first, as an unsigned number.
inline std::uint64_t getLittleEndian(const char *in, int bytes) {
    std::uint64_t bits = 0;
    for (int b = 0; b < bytes; ++b) bits |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[b])) << (8 * b);
    return bits;
}

inline std::uint64_t bitsOfDouble(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline double doubleFromBits(std::uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace Platform
