/*
 * Serialises 32-bit integers, doubles and length-prefixed strings into one byte buffer, and reads
 * them back from a moving position. Every read goes through take, which checks the bytes left and,
 * on the first shortfall, sets the failed state with its error text; later reads then return zeros
 * without changing that text.
 */
#include "platform/archive.h"

#include "platform/little_endian.h"

namespace Platform {

CArchive::CArchive() : position(0), hasFailed(false) {}

CArchive::CArchive(const std::string &bytes) : buffer(bytes), position(0), hasFailed(false) {}

CArchive &CArchive::operator<<(std::int32_t value) {
    char bytes[4];
    // The cast keeps the bit pattern, so -1 is stored as FF FF FF FF and the reverse casts in the
    // reader turn it back into -1.
    putLittleEndian(bytes, static_cast<std::uint32_t>(value), 4);
    buffer.append(bytes, 4);
    return *this;
}

CArchive &CArchive::operator<<(double value) {
    char bytes[8];
    putLittleEndian(bytes, bitsOfDouble(value), 8);
    buffer.append(bytes, 8);
    return *this;
}

CArchive &CArchive::operator<<(const std::string &text) {
    *this << static_cast<std::int32_t>(text.size());
    buffer.append(text);
    return *this;
}

bool CArchive::take(std::size_t count, const char *what, const char **start) {
    // An earlier failure wins: later reads fail quietly and keep the first error text.
    if (hasFailed) return false;
    if (count > remaining()) {
        hasFailed = true;
        error = std::string("attempt to read ") + what + " past the end of the archive";
        return false;
    }
    *start = buffer.data() + position;
    position += count;
    return true;
}

CArchive &CArchive::operator>>(std::int32_t &value) {
    const char *bytes = nullptr;
    value = take(4, "an integer", &bytes) ? static_cast<std::int32_t>(static_cast<std::uint32_t>(getLittleEndian(bytes, 4)))
                                          : 0;
    return *this;
}

CArchive &CArchive::operator>>(double &value) {
    const char *bytes = nullptr;
    value = take(8, "a real", &bytes) ? doubleFromBits(getLittleEndian(bytes, 8)) : 0.0;
    return *this;
}

CArchive &CArchive::operator>>(std::string &text) {
    text.clear();
    std::int32_t length = 0;
    *this >> length;
    if (hasFailed) return *this;
    // Checked before take so that a bad length gets its own message; a length of 3 with 2 bytes
    // left fails here, as does any negative length.
    if (length < 0 || static_cast<std::size_t>(length) > remaining()) {
        hasFailed = true;
        error = "string length " + std::to_string(length) + " exceeds the " + std::to_string(remaining()) +
                " bytes left in the archive";
        return *this;
    }
    const char *bytes = nullptr;
    if (take(static_cast<std::size_t>(length), "a string", &bytes)) text.assign(bytes, static_cast<std::size_t>(length));
    return *this;
}

void CArchive::setFailed(const std::string &why) {
    if (hasFailed) return;
    hasFailed = true;
    error = why;
}

}  // namespace Platform
