/*
 * Reads the vertex and polygon blocks of a .pol stream into a welded indexed mesh, from a file or
 * from an in-memory image. Both entry points check the 512-byte header with readPolHeader, which
 * may set swapped, and then share readPolBody. readPolBody welds each vertex through the mesh's
 * vertex hash into a table from file index to vertex. It then reads polygon definitions and adds
 * triangles and quads by table lookup. Vertex normals are normalized and hash cell boxes refreshed
 * only after all facets are in.
 */
#include "formats/pol_welded.h"

#include <fstream>
#include <iostream>
#include <vector>

#include "platform/file_size.h"
#include "formats/memory_stream.h"
#include "mesh/pol_reader.h"
#include "mesh/pol_blocks.h"

using Mesh::CSTLVertex;

bool readPolBody(std::istream &in, Mesh::CMesh<CSTLVertex> *mesh, const unsigned char *header, bool swapped)
{
    if (!mesh || !header || in.fail() || in.bad())
        return false;
    CPolBlocks blocks;
    // Fails when the header's counts do not agree with its block sizes.
    if (!blocks.read(header))
        return false;
    // Set before any vertex is welded, so every weld uses this cell size.
    mesh->vertexHash.setCellSize(2.5);

    CPolWordReader words(in, blocks.vertexBytes, swapped);
    // Grown as vertices arrive, not sized by the count: the stream may be shorter than its header says.
    std::vector<CSTLVertex *> table;
    CSTLVertex probe;
    for (std::int32_t i = 0; i < blocks.vertexCount; ++i) {
        float xyz[3];
        if (!words.nextFloat(xyz[0]) || !words.nextFloat(xyz[1]) || !words.nextFloat(xyz[2]))
            break;
        // A table index is a file vertex index; corners with equal coordinates get the same
        // vertex, so two entries may share one pointer.
        table.push_back(Mesh::weldVertex(mesh->vertexHash, probe, xyz[0], xyz[1], xyz[2]));
    }

    // Polygons are read only after a complete vertex block.
    CPolWordReader polygons(in, int(table.size()) == blocks.vertexCount ? blocks.polygonBytes : 0, swapped);
    std::vector<std::int32_t> record;
    const std::int32_t vertexCount = std::int32_t(table.size());
    int missed = 0;
    for (std::int32_t i = 0; i < blocks.polygonCount; ++i) {
        if (!readPolygonDefinition(polygons, record, i, blocks.polygonCount))
            break;
        forEachContour(record, [&](std::int32_t n, const std::int32_t *indices) {
            // record[0] is the contour count: more than one contour, or a corner count other than
            // 3 or 4, counts as missed.
            if (record[0] != 1 || (n != 3 && n != 4)) {
                ++missed;
                return;
            }
            CSTLVertex *corners[4] = {nullptr, nullptr, nullptr, nullptr};
            for (std::int32_t k = 0; k < n; ++k) {
                // An out-of-range index drops the polygon without counting it as missed.
                if (indices[k] < 0 || indices[k] >= vertexCount)
                    return;
                corners[k] = table[std::size_t(indices[k])];
            }
            if (n == 3)
                mesh->addTriangle(corners[0], corners[1], corners[2], true);
            else
                mesh->addQuad(corners[0], corners[1], corners[2], corners[3], true);
        });
    }
    // Done once, after every facet has added to its corners' normals.
    mesh->normalizeVertexNormals();
    if (missed > 0)
        std::cout << "missed " << missed << " multi-contour-polygons " << std::endl;
    mesh->vertexHash.updateCellBoxes();
    return true;
}

bool readPolFile(Mesh::CMesh<CSTLVertex> *mesh, const char *path)
{
    if (!mesh || !path)
        return false;
    // The size is the total that readPolHeader checks the header's blocks against.
    const std::int64_t size = fileSize(path);
    std::ifstream in(path, std::ios::in | std::ios::binary);
    if (!in.is_open())
        return false;
    unsigned char header[polHeaderSize];
    bool swapped = false;
    if (!readPolHeader(in, header, swapped, size))
        return false;
    return readPolBody(in, mesh, header, swapped);
}

bool readPolImage(Mesh::CMesh<CSTLVertex> *mesh, const unsigned char *data, std::int64_t length)
{
    if (!mesh)
        return false;
    // The buffer lets the image go through the same stream code as a file; length plays the file
    // size.
    CMemoryReadBuffer buffer(data, length);
    std::istream in(&buffer);
    unsigned char header[polHeaderSize];
    bool swapped = false;
    if (!readPolHeader(in, header, swapped, length))
        return false;
    return readPolBody(in, mesh, header, swapped);
}
