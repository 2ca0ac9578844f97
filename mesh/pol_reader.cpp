/*
 * Reads .pol files into a CFlatMesh. readPolHeader settles the byte order by matching the header's
 * block sizes against the file's size, and CPolBlocks::read checks the counts against those sizes.
 * readPol then reads the vertex block and the polygon definitions through separate
 * CPolWordReaders, appending to whatever the mesh already holds. Polygons with indices outside the
 * file's vertices are kept while reading, so numbering stays aligned, and are deleted once reading
 * ends.
 */
#include "mesh/pol_reader.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iostream>
#include <vector>

#include "containers/list.h"
#include "platform/file_size.h"
#include "mesh/pol_blocks.h"
#include "mesh/flat_mesh.h"

namespace {

// 512 + the three block sizes, each required to be non-negative; -1 when one is negative.
std::int64_t polFileSizeFor(const unsigned char *header)
{
    const std::int64_t v = polHeaderInt(header, polVertexBytes);
    const std::int64_t p = polHeaderInt(header, polPolygonBytes);
    const std::int64_t t = polHeaderInt(header, polThirdBytes);
    if (v < 0 || p < 0 || t < 0)
        return -1;
    // The sum is taken in 64 bits, so three sizes near the int32 maximum cannot overflow. Three
    // vertices (36 bytes), a 24-byte polygon block and an empty third block give 572.
    return polHeaderSize + v + p + t;
}

}  // namespace

bool CPolBlocks::read(const unsigned char *header)
{
    vertexCount = polHeaderInt(header, polVertexCount);
    vertexBytes = polHeaderInt(header, polVertexBytes);
    polygonCount = polHeaderInt(header, polPolygonCount);
    polygonBytes = polHeaderInt(header, polPolygonBytes);
    // Two vertices need exactly 24 vertex bytes. Three polygons need at least 24 polygon bytes,
    // since the smallest definition is a contour count of 1 and one corner count.
    if (vertexCount < 0 || polygonCount < 0 || vertexBytes != 12 * std::int64_t(vertexCount) ||
        polygonBytes < 8 * std::int64_t(polygonCount)) {
        std::cout << "pol-file counts do not match its block sizes: V=" << vertexCount << " P=" << polygonCount
                  << std::endl;
        return false;
    }
    return true;
}

bool readPolygonDefinition(CPolWordReader &words, std::vector<std::int32_t> &record, int polygon,
                           int polygonCount)
{
    record.clear();
    std::int32_t contours = 0;
    // A contour count above the words left is refused at once, because every contour needs at
    // least its corner-count word.
    bool ok = words.nextInt(contours) && contours >= 1 && std::int64_t(contours) <= words.wordsLeft();
    if (ok)
        record.push_back(contours);
    for (std::int32_t c = 0; c < contours && ok; ++c) {
        std::int32_t corners = 0;
        // The same bound stops a corner count from asking for more indices than the block still
        // holds.
        ok = words.nextInt(corners) && corners >= 0 && std::int64_t(corners) <= words.wordsLeft();
        if (!ok)
            break;
        record.push_back(corners);
        for (std::int32_t k = 0; k < corners && ok; ++k) {
            std::int32_t index = 0;
            ok = words.nextInt(index);
            record.push_back(index);
        }
    }
    // On false the record may hold a partial definition, which readPol does not use.
    if (!ok)
        std::cout << "pol-file polygon block ends inside polygon " << polygon << " of " << polygonCount << std::endl;
    return ok;
}

std::int32_t polHeaderInt(const unsigned char *header, int position)
{
    const unsigned char *b = header + position;
    // The bytes are assembled least significant first whatever the host order, and memcpy turns
    // them into a signed value: 0C 00 00 00 gives 12, FF FF FF FF gives -1.
    const std::uint32_t u = std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) |
                            (std::uint32_t(b[3]) << 24);
    std::int32_t value;
    std::memcpy(&value, &u, 4);
    return value;
}

bool readPolHeader(std::istream &in, unsigned char *header, bool &swapped, std::int64_t expectedSize)
{
    // Cleared before any early return, so every false result leaves it false.
    swapped = false;
    if (!header || in.fail() || in.bad())
        return false;
    in.read(reinterpret_cast<char *>(header), polHeaderSize);
    if (in.fail())
        return false;
    if (polFileSizeFor(header) != expectedSize) {
        // Each four-byte field is reversed in place. A vertex block of 36 bytes written most
        // significant first reads as 603979776 before the reversal.
        for (int position = polVertexCount; position <= polThirdBytes; position += 4)
            std::reverse(header + position, header + position + 4);
        if (polFileSizeFor(header) != expectedSize)
            return false;
        swapped = true;
    }
    return !in.fail() && !in.bad();
}

bool CFlatMesh::readPol(const char *path)
{
    if (!path)
        return false;
    const std::int64_t size = fileSize(path);
    std::ifstream in(path, std::ios::in | std::ios::binary);
    if (!in.is_open())
        return false;
    // The header is tested in a copy; the mesh's own header changes only for a file that passes.
    unsigned char fileHeader[polHeaderSize];
    bool swapped = false;
    if (!readPolHeader(in, fileHeader, swapped, size))
        return false;
    CPolBlocks blocks;
    if (!blocks.read(fileHeader))
        return false;
    const std::int32_t vertexCount = blocks.vertexCount;
    const std::int32_t polygonCount = blocks.polygonCount;

    // Counts of what this mesh held before; a mesh that is not empty keeps its contents.
    const int baseVertex = getVertexCount(1);
    const int basePolygon = polygonOffsets.count;
    // Reversing again undoes the swap readPolHeader made, so the mesh's header holds the count
    // fields in the file's own byte order.
    std::memcpy(header, fileHeader, polHeaderSize);
    if (swapped) {
        for (int position = polVertexCount; position <= polThirdBytes; position += 4)
            std::reverse(header + position, header + position + 4);
    }

    // The reader never takes a byte past the vertex block, so after a full block the stream stands
    // at the polygon definitions.
    CPolWordReader vertices(in, blocks.vertexBytes, swapped);
    int verticesRead = 0;
    for (std::int32_t i = 0; i < vertexCount; ++i) {
        float xyz[3];
        if (!vertices.nextFloat(xyz[0]) || !vertices.nextFloat(xyz[1]) || !vertices.nextFloat(xyz[2]))
            break;
        vertexArray.append(xyz[0]);
        vertexArray.append(xyz[1]);
        vertexArray.append(xyz[2]);
        ++verticesRead;
    }
    // The header counts what was actually appended, even when the block ended early.
    setHeaderInt(headerVertexCount, baseVertex + verticesRead);
    bool complete = verticesRead == vertexCount;

    ZQ::List<int> invalid;
    // After a short vertex block, the polygon reader gets no bytes and the loop reads no polygons.
    CPolWordReader polygons(in, complete ? blocks.polygonBytes : 0, swapped);
    std::vector<std::int32_t> record;
    int polygonsRead = 0;
    for (std::int32_t i = 0; i < polygonCount && complete; ++i) {
        if (!readPolygonDefinition(polygons, record, i, polygonCount)) {
            // A definition that does not fit the block is dropped, with everything after it.
            complete = false;
            break;
        }
        const int start = polygonIndices.count;
        bool bad = false;
        polygonIndices.append(record[0]);
        forEachContour(record, [&](std::int32_t corners, const std::int32_t *indices) {
            polygonIndices.append(corners);
            for (std::int32_t k = 0; k < corners; ++k) {
                // Indices are checked against this file's vertex count, then shifted by
                // baseVertex. With 100 vertices already in the mesh, file index 5 is stored as
                // 105.
                if (indices[k] < 0 || indices[k] >= vertexCount)
                    bad = true;
                polygonIndices.append(indices[k] + baseVertex);
            }
        });
        // polygonOffsets records where this polygon's contour count starts in polygonIndices.
        polygonOffsets.append(start);
        if (bad)
            invalid.append(basePolygon + i);
        ++polygonsRead;
    }
    setHeaderInt(headerPolygonCount, basePolygon + polygonsRead);
    geometryChanged();

    if (invalid.count > 0) {
        invalid.sortUnique(nullptr);
        std::cout << "pol-file contains " << invalid.count << " invalid polygon-definitions " << std::endl;
        deleteFacets(invalid.items, invalid.count, false);
    }
    modified = true;
    computeBoundingBox();
    // True only when every vertex and polygon definition was read. Deleting invalid polygons does
    // not make it false, and a partial read still leaves its data in the mesh.
    return complete;
}
