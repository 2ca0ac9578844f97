/*
 * Reads a little-endian range-grid file into a flat mesh in three stages. First it checks the
 * header and reads the affine transform. Next it passes over the fixed-size point records and
 * collects the transformed points, keyed by grid position. Last it passes over the grid cells that
 * touch those points and emits facets. The points are kept in one vector sorted by key, with later
 * duplicates winning, and a local binary-search lookup finds a corner by row and column.
 */
#include "mesh/range_grid_reader.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <vector>

#include "mesh/flat_mesh.h"
#include "mesh/mesh_intersection.h"

namespace {

const int headerSize = 636;
const int recordSize = 20;

std::uint16_t uint16At(const unsigned char *b) { return std::uint16_t(b[0] | (b[1] << 8)); }

float floatAt(const unsigned char *b)
{
    const std::uint32_t bits = std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) |
                               (std::uint32_t(b[3]) << 24);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// A point of the grid and its position (row * columns + column).
struct GridPoint {
    std::uint32_t key = 0;
    CIndexedVertex point;
};

}  // namespace

CFlatMesh *readRangeGridMesh(const char *path, bool quads)
{
    std::ifstream in(path ? path : "", std::ios::binary);
    if (!path || !in) {
        std::cout << "readRangeGridMesh: cannot open " << (path ? path : "(none)") << std::endl;
        return nullptr;
    }
    unsigned char header[headerSize];
    in.read(reinterpret_cast<char *>(header), headerSize);
    if (in.gcount() != headerSize) {
        std::cout << "readRangeGridMesh: short header in " << path << std::endl;
        return nullptr;
    }
    const bool flipColumns = header[3] != 2;
    const int headerLength = uint16At(header + 4);
    const std::uint16_t rows = uint16At(header + 14), columns = uint16At(header + 16);
    // The product is taken in 64 bits. Once it passes the limit test it fits in 32 bits, which the
    // position keys rely on.
    const std::uint64_t points = std::uint64_t(rows) * std::uint64_t(columns);
    if (points > rangeGridPointLimit) {
        std::cout << "readRangeGridMesh: grid of " << rows << " x " << columns << " points exceeds "
                  << rangeGridPointLimit << " in " << path << std::endl;
        return nullptr;
    }
    // A single row or column of points has no cell, so no facet could come of it.
    if (rows == 1 || columns == 1) {
        std::cout << "readRangeGridMesh: grid of " << rows << " x " << columns << " points has no cell in " << path
                  << std::endl;
        return nullptr;
    }
    double m[12];
    for (int i = 0; i < 12; ++i) {
        m[i] = floatAt(header + 128 + 4 * i);
        if (!std::isfinite(m[i])) {
            std::cout << "readRangeGridMesh: non-finite transform in " << path << std::endl;
            return nullptr;
        }
    }
    // The records the file can hold; the grid is kept only where they put points.
    in.seekg(0, std::ios::end);
    const std::streamoff fileSize = in.tellg();
    const std::streamoff recordsStart = std::max<std::streamoff>(headerLength, headerSize);
    // Example: a 676-byte file whose records start at byte 636 holds (676 - 636) / 20 = 2 records.
    // A partial tail is not counted.
    const std::streamoff recordCount = fileSize > recordsStart ? (fileSize - recordsStart) / recordSize : 0;
    if (points > 0 && recordCount == 0) {
        std::cout << "readRangeGridMesh: no point records for the grid of " << rows << " x " << columns
                  << " points in " << path << std::endl;
        return nullptr;
    }
    in.seekg(recordsStart);

    // The stored points by grid position (row * columns + column), a later record of a position
    // replacing an earlier one.
    std::vector<GridPoint> stored;
    unsigned char record[recordSize];
    // Reading stops at the first incomplete record. When points == 0 (a zero row or column count)
    // the loop is skipped and the mesh comes out empty.
    for (long number = 1; points > 0 && in.read(reinterpret_cast<char *>(record), recordSize); ++number) {
        const std::uint16_t r = uint16At(record + 14);
        std::uint16_t c = uint16At(record + 16);
        // With 4 columns, a stored column 0 becomes 3. A stored column of 4 or more wraps round to
        // an unsigned value of at least 4, so the next test drops it.
        if (flipColumns)
            c = std::uint16_t(columns - c - 1);
        if (c >= columns || r >= rows)
            continue;
        const double x = floatAt(record), y = floatAt(record + 4), z = floatAt(record + 8);
        GridPoint p;
        for (int k = 0; k < 3; ++k) {
            const double value = m[4 * k] * x + m[4 * k + 1] * y + m[4 * k + 2] * z + m[4 * k + 3];
            // The negated test also catches NaN, and it refuses a finite double that is beyond the
            // float range.
            if (!(std::fabs(value) <= FLT_MAX)) {
                std::cout << "readRangeGridMesh: non-finite point in record " << number << " of " << path
                          << std::endl;
                return nullptr;
            }
            p.point[k] = float(value);
        }
        p.key = std::uint32_t(r) * columns + c;
        p.point.column = c;
        p.point.row = r;
        stored.push_back(p);
    }
    // The stable sort keeps records of one key in file order. The last of each run is therefore
    // the latest record, and only that one survives the compaction below.
    std::stable_sort(stored.begin(), stored.end(),
                     [](const GridPoint &a, const GridPoint &b) { return a.key < b.key; });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        if (i + 1 < stored.size() && stored[i + 1].key == stored[i].key)
            continue;
        stored[kept++] = stored[i];
    }
    stored.resize(kept);
    auto at = [&](int r, int c) -> const CIndexedVertex * {
        const std::uint32_t key = std::uint32_t(r) * columns + std::uint32_t(c);
        auto it = std::lower_bound(stored.begin(), stored.end(), key,
                                   [](const GridPoint &p, std::uint32_t k) { return p.key < k; });
        return it != stored.end() && it->key == key ? &it->point : nullptr;
    };

    // The cells with a stored corner, column by column and in each column row by row.
    std::vector<std::uint64_t> cells;
    // Each point is a corner of up to four cells: those whose top-left corner is at row - 1 or
    // row, and column - 1 or column. The bounds test keeps only cells that lie wholly inside the
    // grid.
    for (const GridPoint &p : stored)
        for (int r = p.point.row - 1; r <= p.point.row; ++r)
            for (int c = p.point.column - 1; c <= p.point.column; ++c)
                if (r >= 0 && c >= 0 && r + 1 < rows && c + 1 < columns)
                    cells.push_back(std::uint64_t(c) * rows + std::uint64_t(r));
    std::sort(cells.begin(), cells.end());
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());

    CFlatMesh *mesh = new CFlatMesh();
    for (const std::uint64_t cell : cells) {
        // Decoding example: with 3 rows, code 7 is column 7 / 3 = 2 and row 7 % 3 = 1.
        const int c = int(cell / rows), r = int(cell % rows);
        const CIndexedVertex *p00 = at(r, c), *p10 = at(r + 1, c), *p01 = at(r, c + 1), *p11 = at(r + 1, c + 1);
        // A cell with all four corners gives one quad or two triangles. With exactly three corners
        // it gives the triangle of those three. With two or fewer it gives nothing.
        if (p00 && p10 && p01 && p11) {
            if (quads) {
                mesh->addQuad(*p00, *p10, *p11, *p01, false);
            } else {
                mesh->addTriangle(*p00, *p10, *p11);
                mesh->addTriangle(*p11, *p01, *p00);
            }
        } else if (p00 && p10 && p01) {
            mesh->addTriangle(*p00, *p10, *p01);
        } else if (p00 && p11 && p01) {
            mesh->addTriangle(*p00, *p11, *p01);
        } else if (p01 && p10 && p11) {
            mesh->addTriangle(*p01, *p10, *p11);
        } else if (p00 && p10 && p11) {
            mesh->addTriangle(*p00, *p10, *p11);
        }
    }
    return mesh;
}
