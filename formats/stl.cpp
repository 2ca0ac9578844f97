#include "formats/stl.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <typeinfo>
#include <vector>

#include "containers/parallel_blocks.h"
#include "mesh/flat_mesh.h"
#include "platform/large_block.h"
#include "platform/file_size.h"
#include "formats/import_finish.h"
#include "formats/stl_parse.h"
#include "platform/token_class.h"
#include "platform/stopwatch.h"

namespace {

const int maxWord = 1023;

// 84 + 50 N in 64 bits, so that no count wraps round to a file size.
std::int64_t binarySizeFor(std::uint32_t count)
{
    return std::int64_t(stlHeaderSize) + 4 + std::int64_t(stlFacetSize) * std::int64_t(count);
}

// The facet count to use for a file of size S whose count field holds `stored`: the stored value
// when it matches, the byte-reversed value (swapped set) when only that one matches, else the
// stored value unchanged.
std::uint32_t countForSize(std::uint32_t stored, std::int64_t size, bool &swapped)
{
    swapped = false;
    if (binarySizeFor(stored) == size)
        return stored;
    const std::uint32_t reversed = byteSwappedValue(stored);
    if (binarySizeFor(reversed) == size) {
        swapped = true;
        return reversed;
    }
    return stored;
}

// Opens a binary STL file and reads its header and facet count: the count to go by
// (countForSize), whether the file's numbers are byte-reversed, and the file's size. False when
// the file cannot be opened or is too short for header and count.
bool openBinaryStl(const char *path, std::ifstream &in, std::uint32_t &count, bool &swapped, std::int64_t &size)
{
    size = fileSize(path);
    in.open(path, std::ios::in | std::ios::binary);
    if (!in.is_open())
        return false;
    char header[stlHeaderSize];
    std::uint32_t stored = 0;
    if (!in.read(header, stlHeaderSize) || !in.read(reinterpret_cast<char *>(&stored), 4))
        return false;
    count = countForSize(stored, size, swapped);
    return true;
}

void readFloats(const unsigned char *bytes, float *values, int n, bool swapped)
{
    for (int i = 0; i < n; ++i) {
        unsigned char b[4];
        std::memcpy(b, bytes + 4 * i, 4);
        if (swapped) {
            std::swap(b[0], b[3]);
            std::swap(b[1], b[2]);
        }
        std::memcpy(&values[i], b, 4);
    }
}

// A number starts with a sign or a digit, or with a point followed by a digit (".5").
bool atNumber(std::istream &in)
{
    return peekTokenClass(in) == tokenClassNumber || atPointNumber(in);
}

}  // namespace

void finishImportedMesh(Mesh::CBaseMesh *mesh)
{
    mesh->stitchVertices(1e-8);
    mesh->buildPolygonEdges();
    mesh->computeBoundingBox();
    mesh->modified = true;
}

CByteImage byteSwapped(const void *value, int size)
{
    CByteImage image;
    std::memset(image.bytes, 0, sizeof(image.bytes));
    if (!value || (size != 2 && size != 4 && size != 8 && size != 16))
        return image;
    const unsigned char *bytes = static_cast<const unsigned char *>(value);
    for (int i = 0; i < size; ++i)
        image.bytes[i] = bytes[size - 1 - i];
    return image;
}

bool readStl(Mesh::CBaseMesh *mesh, const char *path)
{
    if (!mesh)
        return false;
    mesh->modified = true;
    if (isBinaryStl(path))
        return readBinaryStl(mesh, path);
    return readAsciiStl(mesh, path);
}

bool isBinaryStl(const char *path)
{
    const std::int64_t size = fileSize(path);
    if (size < 0)
        return false;
    std::ifstream in(path, std::ios::in | std::ios::binary);
    if (!in.is_open())
        return false;
    char header[stlHeaderSize];
    if (!in.read(header, stlHeaderSize))
        return false;
    std::uint32_t count = 0;
    if (!in.read(reinterpret_cast<char *>(&count), 4))
        return false;
    if (binarySizeFor(count) == size)
        return true;
    return binarySizeFor(byteSwappedValue(count)) == size;
}

namespace {

// Each corner a new vertex of the mesh, each facet a triangle on the last three.
class CFlatMeshSink : public CStlFacetSink {
public:
    explicit CFlatMeshSink(Mesh::CBaseMesh *mesh) : mesh(mesh), indices{0, 0, 0} {}
    void corner(int k, const CVertex<float, 3> &position) override { indices[k] = mesh->addVertex(position); }
    void facet() override { mesh->addPolygon(indices, 3); }

private:
    Mesh::CBaseMesh *mesh;
    int indices[3];
};

}  // namespace

StlParseResult parseBinaryStl(const char *path, CStlFacetSink &sink)
{
    std::ifstream in;
    std::uint32_t count = 0;
    bool swapped = false;
    std::int64_t size = 0;
    if (!path || !openBinaryStl(path, in, count, swapped, size))
        return stlNotRead;
    const std::int64_t room = size > stlHeaderSize + 4 ? (size - stlHeaderSize - 4) / stlFacetSize : 0;
    sink.begin(count, room < std::int64_t(count) ? std::uint32_t(room) : count);

    // Facets are taken in chunks; a short read ends the facets at the last complete one.
    const int chunkFacets = 4096;
    std::vector<unsigned char> chunk(std::size_t(chunkFacets) * stlFacetSize);
    CLocalVertex3f corner;
    std::uint32_t done = 0;
    bool complete = true;
    while (done < count) {
        const std::uint32_t want = count - done < std::uint32_t(chunkFacets) ? count - done : chunkFacets;
        in.read(reinterpret_cast<char *>(chunk.data()), std::streamsize(want) * stlFacetSize);
        const std::streamsize got = in.gcount() / stlFacetSize;
        for (std::streamsize f = 0; f < got; ++f) {
            const unsigned char *record = chunk.data() + f * stlFacetSize;
            for (int k = 0; k < 3; ++k) {
                readFloats(record + 12 + 12 * k, corner.local, 3, swapped);
                sink.corner(k, corner);
            }
            sink.facet();
        }
        done += std::uint32_t(got);
        if (std::uint32_t(got) < want) {
            complete = false;
            break;
        }
    }
    if (!complete)
        std::cout << "binary STL file ends after " << done << " of " << count << " facets" << std::endl;
    return complete ? stlComplete : stlIncomplete;
}

bool parseAsciiStl(const char *path, CStlFacetSink &sink)
{
    if (!path)
        return false;
    std::ifstream in(path);
    if (!in.is_open())
        return false;
    char word[maxWord + 1];
    int pendingCount = 0;
    CLocalVertex3f vertex;
    while (!in.fail() && !in.bad()) {
        const int tokenClass = peekTokenClass(in);
        if (in.fail())
            break;
        if (tokenClass == tokenClassLetter) {
            readWord(in, word, maxWord);
            if (sameWordIgnoringCase(word, "vertex")) {
                for (int i = 0; i < 3; ++i) {
                    float value = 0.0f;
                    if (atNumber(in))
                        in >> value;
                    vertex[i] = value;
                }
                if (pendingCount == 3) {
                    std::cout << "not a triangle !" << std::endl;
                } else {
                    sink.corner(pendingCount++, vertex);
                }
            } else if (sameWordIgnoringCase(word, "endfacet")) {
                if (pendingCount == 3) {
                    sink.facet();
                } else {
                    // The corners of a broken facet are dropped, so that they cannot join the
                    // corners of the next facet.
                    std::cout << "endfacet on incomplete facet ! " << std::endl;
                }
                pendingCount = 0;
            }
        } else if (atNumber(in)) {
            double dropped = 0.0;
            in >> dropped;
        } else {
            skipWhiteSpace(in);
            skipRestOfLine(in);
        }
    }
    return true;
}

namespace {

// Facets from which an empty flat mesh takes a binary STL file in one block, its records stored
// side by side.
const std::uint32_t blockReadFacets = 32768;

// What parseBinaryStl with a CFlatMeshSink leaves in the empty flat mesh: each corner a new
// vertex, each facet a triangle on its three corners; the file read in one block and its facets
// stored in ranges side by side. False, nothing read and the mesh untouched, for a mesh that
// holds data, a file that cannot be opened or one with few facets.
bool readBinaryStlInBlock(CFlatMesh &mesh, const char *path, StlParseResult &result)
{
    if (!path || mesh.getVertexCount(1) != 0 || mesh.vertexArray.count != 0 || mesh.polygonIndices.count != 0 ||
        mesh.polygonOffsets.count != 0)
        return false;
    std::ifstream in;
    std::uint32_t count = 0;
    bool swapped = false;
    std::int64_t size = 0;
    if (!openBinaryStl(path, in, count, swapped, size))
        return false;
    // Only a count whose records the file can hold is read in one block.
    if (count < blockReadFacets || count > std::uint32_t(INT_MAX / 9) || binarySizeFor(count) > size)
        return false;
    auto records = Platform::allocateLargeArray<unsigned char>(std::size_t(count) * stlFacetSize);
    if (!records)
        return false;
    in.read(reinterpret_cast<char *>(records.get()), std::streamsize(count) * stlFacetSize);
    const int facets = int(in.gcount() / stlFacetSize);

    mesh.vertexArray.growTo(9 * facets);
    mesh.polygonIndices.growTo(5 * facets);
    mesh.polygonOffsets.growTo(facets);
    ZQ::forEachRange(facets, ZQ::rangeCountFor(facets, blockReadFacets / 2), [&](int, std::int64_t begin, std::int64_t end) {
        float corners[9];
        for (std::int64_t f = begin; f < end; ++f) {
            readFloats(records.get() + f * stlFacetSize + 12, corners, 9, swapped);
            for (int k = 0; k < 9; ++k)
                *mesh.vertexArray.at(int(9 * f + k)) = corners[k];
            const int record[5] = {1, 3, int(3 * f), int(3 * f + 1), int(3 * f + 2)};
            for (int k = 0; k < 5; ++k)
                *mesh.polygonIndices.at(int(5 * f + k)) = record[k];
            *mesh.polygonOffsets.at(int(f)) = int(5 * f);
        }
    });
    mesh.setHeaderInt(CFlatMesh::headerVertexCount, 3 * facets);
    mesh.setHeaderInt(CFlatMesh::headerPolygonCount, facets);
    // The new vertices and polygons put every facet bound out of date, as appending them does.
    mesh.geometryChanged();

    result = std::uint32_t(facets) == count ? stlComplete : stlIncomplete;
    if (result == stlIncomplete)
        std::cout << "binary STL file ends after " << facets << " of " << count << " facets" << std::endl;
    return true;
}

}  // namespace

bool readBinaryStl(Mesh::CBaseMesh *mesh, const char *path)
{
    if (!mesh)
        return false;
    StlParseResult result = stlNotRead;
    // A mesh of a class of its own appends through its own operations.
    CFlatMesh *flat = typeid(*mesh) == typeid(CFlatMesh) ? static_cast<CFlatMesh *>(mesh) : nullptr;
    if (!(flat && readBinaryStlInBlock(*flat, path, result))) {
        CFlatMeshSink sink(mesh);
        result = parseBinaryStl(path, sink);
    }
    if (result == stlNotRead)
        return false;
    finishImportedMesh(mesh);
    return result == stlComplete;
}

bool readAsciiStl(Mesh::CBaseMesh *mesh, const char *path)
{
    if (!mesh)
        return false;
    CFlatMeshSink sink(mesh);
    if (!parseAsciiStl(path, sink))
        return false;
    finishImportedMesh(mesh);
    return true;
}

int readFlatBinaryStl(const char *path, CStlFacet **facets)
{
    StopUhr timer(true, "read flat binary STL", true);
    auto done = [&timer](int result) {
        printTimer(std::cout, timer) << std::endl;
        return result;
    };
    if (facets)
        *facets = nullptr;
    if (!facets || !path)
        return done(0);
    std::ifstream in;
    std::uint32_t count = 0;
    bool swapped = false;
    std::int64_t size = 0;
    if (!openBinaryStl(path, in, count, swapped, size))
        return done(0);
    // The records are allocated only for a count the file can hold.
    if (count > 100000000u || binarySizeFor(count) > size)
        return done(0);
    const int n = int(count);
    if (n == 0)
        return done(0);
    CStlFacet *records = new CStlFacet[n];
    unsigned char bytes[stlFacetSize];
    for (int f = 0; f < n; ++f) {
        in.read(reinterpret_cast<char *>(bytes), stlFacetSize);
        if (in.gcount() != stlFacetSize || in.fail()) {
            delete[] records;
            return done(0);
        }
        CStlFacet &r = records[f];
        readFloats(bytes, r.normal, 3, swapped);
        readFloats(bytes + 12, r.corner0, 3, swapped);
        readFloats(bytes + 24, r.corner1, 3, swapped);
        readFloats(bytes + 36, r.corner2, 3, swapped);
        std::memcpy(&r.attribute, bytes + 48, 2);
        if (swapped)
            r.attribute = byteSwappedValue(r.attribute);
    }
    *facets = records;
    return done(n);
}

bool writeSampledStl(Mesh::CBaseMesh *mesh, const char *path, bool enabled, int perMille)
{
    if (!enabled || !mesh)
        return false;
    if (perMille == 1000)
        return mesh->writeBinaryStl(path, nullptr, -1);
    const int triangles = mesh->getTriangleCount();
    std::vector<int> list;
    if (triangles > 0) {
        long long wanted = (long long)triangles * perMille / 1000;
        if (wanted < 1)
            wanted = 1;
        if (wanted > triangles)
            wanted = triangles;
        const int step = std::max(1, int(triangles / wanted));
        for (int f = 0; f < triangles; f += step)
            list.push_back(f);
    }
    // A mesh without triangles writes an empty file rather than divide by a zero count.
    const int none = 0;
    return mesh->writeBinaryStl(path, list.empty() ? &none : list.data(), int(list.size()));
}
