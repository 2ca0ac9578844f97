// The range-grid reader on hand-built files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mesh/flat_mesh.h"
#include "mesh/range_grid_reader.h"
#include "support/capture_output.h"
#include "support/debug_dir.h"
#include "support/mesh_fixtures.h"

namespace {

// One point record as the file stores it: three floats and the grid row and column it belongs to.
struct Record {
    float x, y, z;
    int row, column;
};

// Writes v as two little-endian bytes, dropping anything above 16 bits.
void put16(std::string &b, size_t at, unsigned v)
{
    b[at] = char(v & 0xff);
    b[at + 1] = char((v >> 8) & 0xff);
}

// Writes the float's bit pattern as four little-endian bytes whatever the host byte order.
void putFloat(std::string &b, size_t at, float f)
{
    unsigned char bytes[4];
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    for (int i = 0; i < 4; ++i)
        bytes[i] = (bits >> (8 * i)) & 0xff;
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(bytes[i]);
}

// Header (636 bytes, then junk up to headerLength), the records, and the first `cut` bytes
// dropped from the end.
std::string rangeFile(int order, int rows, int columns, const std::vector<Record> &records, int headerLength = 636,
                      const float *transform = nullptr, size_t cut = 0)
{
    // The fixed header is 636 zero bytes. Byte 3 takes order, bytes 4, 14 and 16 the 16-bit header
    // length, rows and columns, and twelve transform floats follow from byte 128.
    std::string b(636, '\0');
    b[3] = char(order);
    put16(b, 4, unsigned(headerLength));
    put16(b, 14, unsigned(rows));
    put16(b, 16, unsigned(columns));
    // Twelve floats as three rows of a 3 x 4 matrix, each row ending with its translation.
    const float identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    for (int i = 0; i < 12; ++i)
        putFloat(b, 128 + 4 * i, (transform ? transform : identity)[i]);
    // Bytes past 636 up to headerLength are filled with 0x7f, so the reader must skip to the
    // header length instead of reading records from byte 636.
    if (headerLength > 636)
        b += std::string(size_t(headerLength - 636), '\x7f');
    for (const Record &r : records) {
        // A record takes 20 bytes: x, y, z at 0, 4 and 8, row at 14, column at 16, the rest zero.
        std::string rec(20, '\0');
        putFloat(rec, 0, r.x);
        putFloat(rec, 4, r.y);
        putFloat(rec, 8, r.z);
        put16(rec, 14, unsigned(r.row));
        put16(rec, 16, unsigned(r.column));
        b += rec;
    }
    // cut removes that many bytes from the end; a cut of 7 falls inside the last record.
    return b.substr(0, b.size() - cut);
}

// The corners of every facet, in facet order.
std::vector<std::vector<std::array<float, 3>>> facetsOf(const CFlatMesh &mesh) { return meshfixture::facetCorners(mesh); }

// The corners of a 2 x 2 grid, row 0 first; only the last has z = 1, which shows where it lands in
// each facet.
const std::vector<Record> square = {{0, 0, 0, 0, 0}, {10, 0, 0, 0, 1}, {0, 10, 0, 1, 0}, {10, 10, 1, 1, 1}};

}  // namespace

TEST(RangeGridReader, HandBuiltFilesTable)
{
    debugdir::ScratchDir dir("rangegrid");
    // Scale 2 with an x translation of 1: x becomes 2x + 1, so the corner (10, 10, 1) lands at
    // (21, 20, 2).
    const float shift[12] = {2, 0, 0, 1, 0, 2, 0, 0, 0, 0, 2, 0};
    struct Case {
        const char *name;
        std::string bytes;
        bool quads;
        std::vector<std::vector<std::array<float, 3>>> facets;  // expected corners
    };
    std::vector<Record> duplicate = square;
    duplicate.push_back({5, 5, 5, 0, 0});
    // A 3 x 3 grid without its centre: every cell keeps three corners, one triangle each, taken
    // column by column.
    std::vector<Record> ring;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (r != 1 || c != 1)
                ring.push_back({10.0f * c, 10.0f * r, 0, r, c});
    std::vector<Record> outside = square;
    // Row 5 and column 9 lie outside the 2 x 2 grid, so these records must leave the quad
    // untouched.
    outside.push_back({7, 7, 7, 5, 0});
    outside.push_back({7, 7, 7, 0, 9});
    // Facets are compared corner by corner in the order the reader emits them. Order 0 starts from
    // column 1 instead of column 0. Losing the last record leaves the cell three corners and so
    // one triangle even when quads are asked for, and a grid of 0 rows gives an empty mesh rather
    // than a refusal. 65535 x 1024 = 67,107,840 points stays under the limit of 67,108,864 that
    // 65535 x 65535 exceeds, yet its single record makes no cell.
    const Case cases[] = {
        {"2 x 2 as one quad", rangeFile(2, 2, 2, square), true, {{{0, 0, 0}, {0, 10, 0}, {10, 10, 1}, {10, 0, 0}}}},
        {"2 x 2 as two triangles", rangeFile(2, 2, 2, square), false,
         {{{0, 0, 0}, {0, 10, 0}, {10, 10, 1}}, {{10, 10, 1}, {10, 0, 0}, {0, 0, 0}}}},
        {"mirrored columns", rangeFile(0, 2, 2, square), false,
         {{{10, 0, 0}, {10, 10, 1}, {0, 10, 0}}, {{0, 10, 0}, {0, 0, 0}, {10, 0, 0}}}},
        {"transform", rangeFile(2, 2, 2, square, 636, shift), true,
         {{{1, 0, 0}, {1, 20, 0}, {21, 20, 2}, {21, 0, 0}}}},
        {"header of 1024 bytes", rangeFile(2, 2, 2, square, 1024), true,
         {{{0, 0, 0}, {0, 10, 0}, {10, 10, 1}, {10, 0, 0}}}},
        {"a later record replaces", rangeFile(2, 2, 2, duplicate), true,
         {{{5, 5, 5}, {0, 10, 0}, {10, 10, 1}, {10, 0, 0}}}},
        {"records outside the grid", rangeFile(2, 2, 2, outside), true,
         {{{0, 0, 0}, {0, 10, 0}, {10, 10, 1}, {10, 0, 0}}}},
        {"truncated last record", rangeFile(2, 2, 2, square, 636, nullptr, 7), true,
         {{{0, 0, 0}, {0, 10, 0}, {10, 0, 0}}}},
        {"empty grid", rangeFile(2, 0, 2, square), true, {}},
        {"3 x 3 without its centre", rangeFile(2, 3, 3, ring), true,
         {{{0, 0, 0}, {0, 10, 0}, {10, 0, 0}},
          {{0, 10, 0}, {0, 20, 0}, {10, 20, 0}},
          {{10, 0, 0}, {20, 10, 0}, {20, 0, 0}},
          {{20, 10, 0}, {10, 20, 0}, {20, 20, 0}}}},
        {"one record in a grid of 65535 x 1024", rangeFile(2, 65535, 1024, {{1, 2, 3, 70, 900}}), true, {}},
    };
    for (const Case &c : cases) {
        // Every case rewrites the same file.
        const std::string path = dir.path + "/grid.bin";
        meshfixture::writeFile(path, c.bytes);
        // The unique_ptr frees each mesh even when an expectation fails.
        std::unique_ptr<CFlatMesh> mesh(readRangeGridMesh(path.c_str(), c.quads));
        ASSERT_NE(mesh, nullptr) << c.name;
        EXPECT_EQ(facetsOf(*mesh), c.facets) << c.name;
    }
}

TEST(RangeGridReader, RefusedFilesAnswerNullWithOneLine)
{
    debugdir::ScratchDir dir("rangegrid-bad");
    // The NaN sits in the translation of the second row.
    const float nanTransform[12] = {1, 0, 0, 0, 0, 1, 0, NAN, 0, 0, 1, 0};
    const float hugeTransform[12] = {1e30f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    std::vector<Record> nanRecord = square, infRecord = square, hugeRecord = square;
    nanRecord[2].y = NAN;
    infRecord[3].z = INFINITY;
    hugeRecord[1].x = 1e30f;  // finite, but 1e30 times 1e30 is beyond a float
    struct Case {
        const char *name;
        std::string bytes;
        const char *line;
    } cases[] = {
        {"short", rangeFile(2, 2, 2, {}).substr(0, 600), "readRangeGridMesh: short header in "},
        {"huge", rangeFile(2, 65535, 65535, square), "readRangeGridMesh: grid of 65535 x 65535 points exceeds 67108864 in "},
        {"header only", rangeFile(2, 65535, 1024, {}), "readRangeGridMesh: no point records for the grid of 65535 x 1024 points in "},
        {"one row", rangeFile(2, 1, 2, {{0, 0, 0, 0, 0}, {10, 0, 0, 0, 1}}),
         "readRangeGridMesh: grid of 1 x 2 points has no cell in "},
        {"one column", rangeFile(2, 2, 1, {{0, 0, 0, 0, 0}, {0, 10, 0, 1, 0}}),
         "readRangeGridMesh: grid of 2 x 1 points has no cell in "},
        {"one point", rangeFile(2, 1, 1, {{1, 2, 3, 0, 0}}), "readRangeGridMesh: grid of 1 x 1 points has no cell in "},
        {"NaN in the transform", rangeFile(2, 2, 2, square, 636, nanTransform), "readRangeGridMesh: non-finite transform in "},
        {"NaN in a record", rangeFile(2, 2, 2, nanRecord), "readRangeGridMesh: non-finite point in record 3 of "},
        {"infinity in a record", rangeFile(2, 2, 2, infRecord), "readRangeGridMesh: non-finite point in record 4 of "},
        {"a product beyond a float", rangeFile(2, 2, 2, hugeRecord, 636, hugeTransform),
         "readRangeGridMesh: non-finite point in record 2 of "},
    };
    // Each refused file must give null and exactly one printed line ending in the path. Record
    // numbers in the messages count from 1: nanRecord[2] is reported as record 3. The 600-byte
    // file is shorter than the 636-byte header. Unlike the accepted grid of 0 rows, grids of one
    // row or one column have no cell and are refused.
    for (const Case &c : cases) {
        const std::string path = dir.path + "/bad.bin";
        meshfixture::writeFile(path, c.bytes);
        CFlatMesh *mesh = nullptr;
        const std::string out = testsupport::captureStdout([&] { mesh = readRangeGridMesh(path.c_str(), true); });
        EXPECT_EQ(mesh, nullptr) << c.name;
        // Frees the mesh if one came back after all.
        delete mesh;
        EXPECT_EQ(out, std::string(c.line) + path + "\n") << c.name;
    }
    // A path that was never written gives the one-line report with "cannot open".
    const std::string missing = dir.path + "/missing.bin";
    CFlatMesh *mesh = nullptr;
    const std::string out = testsupport::captureStdout([&] { mesh = readRangeGridMesh(missing.c_str(), true); });
    EXPECT_EQ(mesh, nullptr);
    EXPECT_EQ(out, "readRangeGridMesh: cannot open " + missing + "\n");
}
