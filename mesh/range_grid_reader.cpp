#include "mesh/range_grid_reader.h"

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
    if (std::uint64_t(rows) * std::uint64_t(columns) > rangeGridPointLimit) {
        std::cout << "readRangeGridMesh: grid of " << rows << " x " << columns << " points exceeds "
                  << rangeGridPointLimit << " in " << path << std::endl;
        return nullptr;
    }
    double m[12];
    for (int i = 0; i < 12; ++i)
        m[i] = floatAt(header + 128 + 4 * i);
    for (int skip = headerSize; skip < headerLength && in; ++skip)
        in.get();

    std::vector<CIndexedVertex> grid(std::size_t(rows) * columns);
    unsigned char record[recordSize];
    while (!grid.empty() && in.read(reinterpret_cast<char *>(record), recordSize)) {
        const std::uint16_t r = uint16At(record + 14);
        std::uint16_t c = uint16At(record + 16);
        if (flipColumns)
            c = std::uint16_t(columns - c - 1);
        const double x = floatAt(record), y = floatAt(record + 4), z = floatAt(record + 8);
        if (c >= columns || r >= rows)
            continue;
        CIndexedVertex &v = grid[std::size_t(r) * columns + c];
        for (int k = 0; k < 3; ++k)
            v[k] = float(m[4 * k] * x + m[4 * k + 1] * y + m[4 * k + 2] * z + m[4 * k + 3]);
        v.column = c;
        v.row = r;
    }

    CFlatMesh *mesh = new CFlatMesh();
    for (int c = 0; c + 1 < columns; ++c)
        for (int r = 0; r + 1 < rows; ++r) {
            const CIndexedVertex &p00 = grid[std::size_t(r) * columns + c];
            const CIndexedVertex &p10 = grid[std::size_t(r + 1) * columns + c];
            const CIndexedVertex &p01 = grid[std::size_t(r) * columns + c + 1];
            const CIndexedVertex &p11 = grid[std::size_t(r + 1) * columns + c + 1];
            const bool s00 = p00.row >= 0, s10 = p10.row >= 0, s01 = p01.row >= 0, s11 = p11.row >= 0;
            if (s00 && s10 && s01 && s11) {
                if (quads) {
                    mesh->addQuad(p00, p10, p11, p01, false);
                } else {
                    mesh->addTriangle(p00, p10, p11);
                    mesh->addTriangle(p11, p01, p00);
                }
            } else if (s00 && s10 && s01) {
                mesh->addTriangle(p00, p10, p01);
            } else if (s00 && s11 && s01) {
                mesh->addTriangle(p00, p11, p01);
            } else if (s01 && s10 && s11) {
                mesh->addTriangle(p01, p10, p11);
            } else if (s00 && s10 && s11) {
                mesh->addTriangle(p00, p10, p11);
            }
        }
    return mesh;
}
