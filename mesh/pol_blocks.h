#pragma once
// The blocks of a .pol file as the readers take them: the counts checked against the block
// sizes, the 32-bit words of a block read without ever passing the block's end, and one polygon
// definition at a time. Shared by the reader into a flat mesh and the welded readers.

#include <cstdint>
#include <cstring>
#include <istream>
#include <utility>
#include <vector>

// 32-bit words of one block, read in chunks; never more than the block holds.
class CPolWordReader {
public:
    CPolWordReader(std::istream &in, std::int64_t bytes, bool swapped)
        : in(in), remaining(bytes), swapped(swapped), buffer(65536), position(0), filled(0)
    {
    }

    // Words left in the block.
    std::int64_t wordsLeft() const { return (remaining + (filled - position)) / 4; }

    bool next(std::uint32_t &word)
    {
        if (filled - position < 4) {
            // Keep a partial word and fill up.
            const std::size_t keep = filled - position;
            std::memmove(buffer.data(), buffer.data() + position, keep);
            position = 0;
            filled = keep;
            std::int64_t want = std::int64_t(buffer.size() - keep);
            if (want > remaining)
                want = remaining;
            if (want > 0) {
                in.read(reinterpret_cast<char *>(buffer.data() + keep), std::streamsize(want));
                const std::streamsize got = in.gcount();
                filled += std::size_t(got);
                remaining -= got;
                if (got < want)
                    remaining = 0;
            }
            if (filled - position < 4)
                return false;
        }
        unsigned char b[4];
        std::memcpy(b, buffer.data() + position, 4);
        position += 4;
        if (swapped) {
            std::swap(b[0], b[3]);
            std::swap(b[1], b[2]);
        }
        std::memcpy(&word, b, 4);
        return true;
    }

    bool nextInt(std::int32_t &value)
    {
        std::uint32_t w;
        if (!next(w))
            return false;
        std::memcpy(&value, &w, 4);
        return true;
    }

    bool nextFloat(float &value)
    {
        std::uint32_t w;
        if (!next(w))
            return false;
        std::memcpy(&value, &w, 4);
        return true;
    }

private:
    std::istream &in;
    std::int64_t remaining;  // bytes of the block not yet taken from the stream
    bool swapped;
    std::vector<unsigned char> buffer;
    std::size_t position;
    std::size_t filled;
};


// The counts and block sizes of a header that passed readPolHeader (fields in machine order).
struct CPolBlocks {
    std::int32_t vertexCount;
    std::int64_t vertexBytes;
    std::int32_t polygonCount;
    std::int64_t polygonBytes;

    CPolBlocks() : vertexCount(0), vertexBytes(0), polygonCount(0), polygonBytes(0) {}

    // Takes the counts over; false, with "pol-file counts do not match its block sizes: V=... P=...",
    // when a count is negative, the vertex block is not 12 V bytes or the polygon block is
    // smaller than the 8 P bytes P polygons need at the least.
    bool read(const unsigned char *header);
};

// The next polygon definition into record: its contour count c, then per contour the corner
// count n and the n indices. False, with "pol-file polygon block ends inside polygon i of P",
// when the block ends inside it, or c < 1, n < 0, or a count exceeds the words left.
bool readPolygonDefinition(CPolWordReader &words, std::vector<std::int32_t> &record, int polygon,
                           int polygonCount);

// contour(n, indices) for every contour of a record of readPolygonDefinition.
template <class Contour>
void forEachContour(const std::vector<std::int32_t> &record, Contour contour)
{
    std::size_t at = 1;
    for (std::int32_t c = 0; c < record[0]; ++c) {
        const std::int32_t n = record[at++];
        contour(n, record.data() + at);
        at += std::size_t(n);
    }
}
