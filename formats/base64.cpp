/*
 * Encodes a byte stream as base64 text and decodes it back, and carries a mesh's .pol image
 * through that text. base64Encode packs three input bytes into a 24-bit group and writes it as
 * four characters, breaking lines after 76 characters, while encdec takes each text line apart in
 * groups of four. The buffer and string functions wrap both around a CMemoryReadBuffer and an
 * std::ostringstream and copy the result into new arrays. The mesh functions join these to
 * writePol and readPolImage.
 */
#include "formats/base64.h"

#include <cstdint>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "formats/memory_stream.h"
#include "mesh/pol_reader.h"
#include "formats/pol_welded.h"

namespace {

// Index 64 is the pad; valueOf never maps it, so a pad in the first or second place of a group is
// rejected by the decoder.
const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";
const int lineLength = 76;

// The value of a character of the 64-character alphabet (the pad excluded); -1 for any other.
int valueOf(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// The 24-bit group as four characters, the last `padded` of them replaced by the pad.
void writeGroup(std::ostream &out, std::uint32_t group, int padded)
{
    char chars[4];
    for (int k = 0; k < 4; ++k)
        chars[k] = k < 4 - padded ? alphabet[(group >> (6 * (3 - k))) & 0x3fu] : '=';
    out.write(chars, 4);
}

bool writeFailed(std::ostream &out)
{
    if (!out.fail() && !out.bad())
        return false;
    std::cout << "write error at " << out.tellp() << std::endl;
    return true;
}

}  // namespace

bool base64Encode(std::istream &in, std::ostream &out)
{
    std::streambuf *source = in.rdbuf();
    int pending = 0;
    std::uint32_t group = 0;
    int line = 0;
    while (source && in.good()) {
        const int c = source->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            in.setstate(std::ios::eofbit);
            break;
        }
        const std::uint32_t byte = std::uint32_t(static_cast<unsigned char>(c));
        // A group is written only when a fourth byte arrives, so one to three bytes are still
        // pending when the input ends, and they are flushed after the loop.
        if (pending < 3) {
            group = (group << 8) | byte;
            ++pending;
            continue;
        }
        writeGroup(out, group, 0);
        if (writeFailed(out))
            return false;
        pending = 1;
        group = byte;
        // Nineteen groups make 76 characters and then a line feed; the group flushed after the
        // loop lands on a line of at most 72 characters, so no line passes 76.
        line += 4;
        if (line >= lineLength) {
            out.put('\n');
            line = 0;
        }
    }
    // The shift moves the pending bytes to the top of the 24-bit group: one byte 0x4d becomes
    // 0x4d0000 and gives two characters and two pads.
    if (pending == 1)
        writeGroup(out, group << 16, 2);
    else if (pending == 2)
        writeGroup(out, group << 8, 1);
    else if (pending == 3)
        writeGroup(out, group, 0);
    if (writeFailed(out))
        return false;
    // Every encoding ends with a line feed, so empty input gives just that line feed.
    out.put('\n');
    return !writeFailed(out);
}

bool encdec(std::istream &in, std::ostream &out)
{
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        for (std::size_t p = 0; p < line.size(); p += 4) {
            // Groups are taken within one line, so a line's length must be a multiple of four; an
            // empty line gives nothing.
            if (p + 4 > line.size()) {
                std::cout << "encdec: group cut by the line end at pos=" << out.tellp() << std::endl;
                return false;
            }
            int bytes = 3;
            // The pad decides the count: "xy==" gives one byte and "xyz=" gives two; the pad
            // itself is never looked up.
            if (line[p + 2] == '=')
                bytes = 1;
            else if (line[p + 3] == '=')
                bytes = 2;
            std::uint32_t group = 0;
            for (int j = 0; j <= bytes; ++j) {
                const int value = valueOf(line[p + std::size_t(j)]);
                if (value < 0) {
                    std::cout << "encdec: not in base 64 " << " at pos=" << out.tellp() << " c[j]=" << line[p + std::size_t(j)]
                              << std::endl;
                    return false;
                }
                group |= std::uint32_t(value) << (6 * (3 - j));
            }
            // The bytes come from the top of the group: "AAAB" gives the group 1, which is the
            // bytes 0, 0, 1.
            for (int b = 0; b < bytes; ++b)
                out.put(static_cast<char>((group >> (8 * (2 - b))) & 0xffu));
        }
    }
    return true;
}

bool base64EncodeBuffer(const unsigned char *data, int n, char **text)
{
    if (!text)
        return false;
    *text = nullptr;
    if (n < 0 || (n > 0 && !data))
        return false;
    CMemoryReadBuffer buffer(data, n);
    std::istream in(&buffer);
    std::ostringstream out;
    if (!base64Encode(in, out) || !out.good())
        return false;
    const std::string encoded = out.str();
    *text = new char[encoded.size() + 1];
    std::memcpy(*text, encoded.c_str(), encoded.size() + 1);
    return true;
}

bool base64DecodeString(const char *text, unsigned char **buffer, int *length)
{
    if (!buffer || !length)
        return false;
    *length = 0;
    const std::size_t size = text ? std::strlen(text) : 0;
    *buffer = new unsigned char[size > 0 ? size : 1];
    if (!text)
        return false;
    CMemoryReadBuffer source(reinterpret_cast<const unsigned char *>(text), std::int64_t(size));
    std::istream in(&source);
    std::ostringstream out;
    if (!encdec(in, out) || !out.good())
        return false;
    // Four characters give at most three bytes, so the text's length is room enough.
    const std::string decoded = out.str();
    std::memcpy(*buffer, decoded.data(), decoded.size());
    *length = int(decoded.size());
    return true;
}

bool writeMeshToBase64(Mesh::CBaseMesh *mesh, char **text)
{
    if (!text)
        return false;
    *text = nullptr;
    if (!mesh)
        return false;
    std::ostringstream image;
    if (!writePol(mesh, image))
        return false;
    const std::string bytes = image.str();
    return base64EncodeBuffer(reinterpret_cast<const unsigned char *>(bytes.data()), int(bytes.size()), text);
}

bool readMeshFromBase64(Mesh::CMesh<Mesh::CSTLVertex> *mesh, const char *text)
{
    unsigned char *bytes = nullptr;
    int length = 0;
    // Its answer is not checked: on failure length stays 0, and readPolImage is handed a length of
    // 0.
    base64DecodeString(text, &bytes, &length);
    const bool read = readPolImage(mesh, bytes, length);
    delete[] bytes;
    return read;
}
