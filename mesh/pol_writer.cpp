// The .pol writer of every mesh.
#include "mesh/pol_writer.h"

#include <cstring>
#include <fstream>
#include <vector>

#include "mesh/flat_mesh.h"

namespace {

const char polFormat[] = "PolyWorks File Ver 1.0";
const char polOrigin[] = "Form Tarvo GmbH Zevazo";

// Writes least significant byte first on any host, the order polHeaderInt reads back; 12 becomes
// 0C 00 00 00.
void putInt(unsigned char *bytes, std::int32_t value)
{
    std::uint32_t u;
    std::memcpy(&u, &value, 4);
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>((u >> (8 * i)) & 0xffu);
}

}  // namespace

bool writePol(Mesh::CBaseMesh *mesh, std::ostream &out)
{
    if (!mesh)
        return false;
    const int vertexCount = mesh->getVertexCount(true);
    const int facetCount = mesh->getFacetCount();
    std::int64_t polygonBytes = 0;
    // Each facet is written as one contour: the contour count 1, the corner count and n indices.
    // That is 4 (n + 2) bytes, so a triangle takes 20.
    for (int f = 0; f < facetCount; ++f)
        polygonBytes += 4 * (std::int64_t(mesh->getCornerCount(f)) + 2);

    unsigned char header[polHeaderSize];
    std::memset(header, 0, sizeof(header));
    // Both texts are copied with their terminating zero into the zeroed header.
    std::memcpy(header + polFormatText, polFormat, sizeof(polFormat));
    std::memcpy(header + polOriginText, polOrigin, sizeof(polOrigin));
    putInt(header + polVertexCount, vertexCount);
    putInt(header + polVertexBytes, std::int32_t(12 * std::int64_t(vertexCount)));
    putInt(header + polPolygonCount, facetCount);
    putInt(header + polPolygonBytes, std::int32_t(polygonBytes));
    out.write(reinterpret_cast<const char *>(header), polHeaderSize);

    std::vector<unsigned char> buffer;
    buffer.reserve(65536 + 64);
    auto flush = [&]() {
        out.write(reinterpret_cast<const char *>(buffer.data()), std::streamsize(buffer.size()));
        buffer.clear();
    };
    // The four bytes go out as they lie in memory, unlike the header fields, which putInt orders.
    auto putWord = [&](const void *value) {
        unsigned char b[4];
        std::memcpy(b, value, 4);
        buffer.insert(buffer.end(), b, b + 4);
        // Writing at 64 KiB keeps the buffer bounded; the reserve leaves room for the word that
        // crosses the mark.
        if (buffer.size() >= 65536)
            flush();
    };
    CLocalVertex3f v;
    for (int i = 0; i < vertexCount; ++i) {
        // Zeroing first gives every vertex defined coordinates before getVertex is asked for it.
        v.setAll(0.0f);
        mesh->getVertex(i, v);
        for (int k = 0; k < 3; ++k)
            putWord(&v.local[k]);
    }
    for (int f = 0; f < facetCount; ++f) {
        const std::int32_t one = 1;
        const std::int32_t n = mesh->getCornerCount(f);
        putWord(&one);
        putWord(&n);
        for (std::int32_t k = 0; k < n; ++k) {
            const std::int32_t index = mesh->getCornerIndex(f, k);
            putWord(&index);
        }
    }
    // Writes whatever remains below the 64 KiB mark.
    flush();
    return !out.fail() && !out.bad();
}

bool writePolFile(Mesh::CBaseMesh *mesh, const char *path)
{
    if (!mesh || !path)
        return false;
    // trunc replaces any earlier file at the path.
    std::ofstream out(path, std::ios::out | std::ios::binary | std::ios::trunc);
    const bool written = writePol(mesh, out);
    out.close();
    // Success also needs the close to leave the stream good, so a failed final write shows here.
    return written && !out.fail();
}

// The flat mesh uses the same writer as every other mesh.
bool CFlatMesh::writePol(const char *path) { return writePolFile(this, path); }
