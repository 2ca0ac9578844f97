// The read of a large binary STL (the facets, the weld, the polygon-edge list, the centroid hash)
// gives the same mesh, member by member, whether its work runs on one thread or in several ranges
// side by side, whether the file is taken in one block or facet by facet, in either byte order.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "containers/parallel_blocks.h"
#include "formats/stl.h"
#include "mesh/flat_mesh.h"
#include "support/capture_output.h"

namespace {

typedef std::array<float, 3> Point;

// A wavy sheet of n x n squares, two triangles each, written as facets with corners of their
// own; then a facet written twice, a facet written twice the other way round, a facet with two
// equal corners, one on three points of a line, a needle, and one with a NaN corner.
std::vector<std::array<Point, 3>> sheetFacets(int n)
{
    auto p = [n](int i, int j) {
        const double x = 10.0 * i / n, y = 10.0 * j / n;
        return Point{float(x), float(y), float(0.6 * std::sin(0.9 * x) * std::cos(0.7 * y) + 0.05 * x)};
    };
    std::vector<std::array<Point, 3>> facets;
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            facets.push_back({p(i, j), p(i + 1, j), p(i + 1, j + 1)});
            facets.push_back({p(i, j), p(i + 1, j + 1), p(i, j + 1)});
        }
    }
    facets.push_back(facets[17]);
    facets.push_back({facets[40][2], facets[40][1], facets[40][0]});
    facets.push_back({Point{2.0f, 2.0f, 0.0f}, Point{2.0f, 2.0f, 0.0f}, Point{3.0f, 2.5f, 0.1f}});
    facets.push_back({Point{4.0f, 4.0f, 1.0f}, Point{5.0f, 5.0f, 1.0f}, Point{6.0f, 6.0f, 1.0f}});
    facets.push_back({Point{-0.0f, 12.0f, 0.0f}, Point{40.0f, 12.0f, 0.0f}, Point{20.0f, 12.0001f, -0.0f}});
    facets.push_back({Point{std::nanf(""), 1.0f, 1.0f}, p(3, 3), p(4, 3)});
    return facets;
}

std::uint32_t reversed(std::uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xff00u) | ((v << 8) & 0xff0000u) | (v << 24);
}

// The facets as a binary STL; with swapped, every number byte-reversed.
std::string writeBinaryStl(const std::vector<std::array<Point, 3>> &facets, const std::string &name, bool swapped = false)
{
    const std::string path = ::testing::TempDir() + name;
    std::FILE *file = std::fopen(path.c_str(), "wb");
    EXPECT_TRUE(file != nullptr);
    if (!file)
        return path;
    char header[80] = "generated sheet";
    std::fwrite(header, 1, sizeof header, file);
    const std::uint32_t count = swapped ? reversed(std::uint32_t(facets.size())) : std::uint32_t(facets.size());
    std::fwrite(&count, 4, 1, file);
    for (const auto &f : facets) {
        std::uint32_t words[12] = {};
        for (int k = 0; k < 3; ++k)
            std::memcpy(words + 3 + 3 * k, f[std::size_t(k)].data(), 12);
        for (std::uint32_t &w : words)
            w = swapped ? reversed(w) : w;
        unsigned char record[50] = {};
        std::memcpy(record, words, sizeof words);
        std::fwrite(record, 1, sizeof record, file);
    }
    std::fclose(file);
    return path;
}

// A flat mesh of a class of its own: the reader appends its facets one by one.
class AppendingMesh : public CFlatMesh {};

// Everything the read leaves in a mesh that anybody reads, the messages included.
struct ReadMesh {
    std::unique_ptr<CFlatMesh> mesh;
    std::string messages;
};

ReadMesh readInRanges(const std::string &path, int ranges, bool appending = false)
{
    ZQ::setRangeLimitForTesting(ranges, true);
    ReadMesh read;
    read.mesh.reset(appending ? new AppendingMesh() : new CFlatMesh());
    read.messages = testsupport::captureStdout([&] {
        EXPECT_TRUE(readStl(read.mesh.get(), path.c_str()));
        read.mesh->computeBoundingBox();
        read.mesh->buildCentroidHash(500.0, -1.0);
    });
    ZQ::setRangeLimitForTesting(0, false);
    return read;
}

template <class T>
bool sameBits(const T &a, const T &b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

void expectSameMesh(const ReadMesh &one, const ReadMesh &other, const std::string &how)
{
    const CFlatMesh &a = *one.mesh, &b = *other.mesh;
    SCOPED_TRACE(how);
    EXPECT_EQ(one.messages, other.messages);
    EXPECT_EQ(0, std::memcmp(a.header, b.header, sizeof a.header));
    ASSERT_EQ(a.vertexArray.count, b.vertexArray.count);
    ASSERT_EQ(a.vertexArray.blockCount, b.vertexArray.blockCount);
    for (int i = 0; i < a.vertexArray.count; ++i)
        ASSERT_TRUE(sameBits(*a.vertexArray.at(i), *b.vertexArray.at(i))) << "vertex float " << i;
    ASSERT_EQ(a.polygonIndices.count, b.polygonIndices.count);
    for (int i = 0; i < a.polygonIndices.count; ++i)
        ASSERT_EQ(*a.polygonIndices.at(i), *b.polygonIndices.at(i)) << "index " << i;
    ASSERT_EQ(a.polygonOffsets.count, b.polygonOffsets.count);
    for (int i = 0; i < a.polygonOffsets.count; ++i)
        ASSERT_EQ(*a.polygonOffsets.at(i), *b.polygonOffsets.at(i)) << "offset " << i;

    ASSERT_EQ(a.polygonEdges.count, b.polygonEdges.count);
    for (int e = 0; e < a.polygonEdges.count; ++e) {
        const auto &x = a.polygonEdges.items[e];
        const auto &y = b.polygonEdges.items[e];
        ASSERT_TRUE(x.from == y.from && x.to == y.to && x.polygon == y.polygon && x.other == y.other &&
                    x.flag == y.flag && sameBits(x.length, y.length))
            << "record " << e;
    }
    EXPECT_EQ(a.openSides.positions, b.openSides.positions);
    EXPECT_EQ(a.openSides.count, b.openSides.count);
    EXPECT_TRUE(a.openSides.edges == a.polygonEdges.items && b.openSides.edges == b.polygonEdges.items);

    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(sameBits(a.boundingBox.minCorner[i], b.boundingBox.minCorner[i]));
        EXPECT_TRUE(sameBits(a.boundingBox.maxCorner[i], b.boundingBox.maxCorner[i]));
    }

    EXPECT_TRUE(sameBits(a.centroidHash.m_cellSize, b.centroidHash.m_cellSize));
    ASSERT_EQ(a.centroidHash.cellCount(), b.centroidHash.cellCount());
    for (int c = 0; c < a.centroidHash.cellCount(); ++c) {
        const auto &x = *a.centroidHash.m_cells.items[c];
        const auto &y = *b.centroidHash.m_cells.items[c];
        ASSERT_TRUE(x.m_i == y.m_i && x.m_j == y.m_j && x.m_k == y.m_k) << "cell " << c;
        ASSERT_EQ(x.m_elements.count, y.m_elements.count) << "cell " << c;
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(sameBits(x.m_box.minCorner[i], y.m_box.minCorner[i])) << "cell " << c;
            ASSERT_TRUE(sameBits(x.m_box.maxCorner[i], y.m_box.maxCorner[i])) << "cell " << c;
        }
        for (int k = 0; k < x.m_elements.count; ++k) {
            const Mesh::CFacetCentroid &p = *x.m_elements.items[k];
            const Mesh::CFacetCentroid &q = *y.m_elements.items[k];
            ASSERT_EQ(&p - a.centroids, &q - b.centroids) << "cell " << c;
            ASSERT_EQ(p.facet, q.facet) << "cell " << c;
            for (int i = 0; i < 3; ++i)
                ASSERT_TRUE(sameBits(p[i], q[i])) << "cell " << c;
        }
    }
}

// About 50,000 facets: past the sizes from which the weld, the edge list and the centroids are
// worked out side by side.
TEST(StlReadRanges, LargeBinaryStlReadsAlikeOnOneThreadAndInRanges)
{
    const std::string path = writeBinaryStl(sheetFacets(160), "stl_read_ranges.stl");
    const ReadMesh serial = readInRanges(path, 1);
    ASSERT_EQ(160 * 160 * 2 + 6, serial.mesh->getFacetCount());
    // The grid points and the points of the extra facets off the grid; a NaN corner is never welded.
    EXPECT_GT(serial.mesh->getVertexCount(1), 161 * 161);
    EXPECT_NE(std::string::npos, serial.messages.find("Stitch Vertices: will delete"));
    EXPECT_NE(std::string::npos, serial.messages.find("dij is bad"));
    for (const int ranges : {3, 8})
        expectSameMesh(serial, readInRanges(path, ranges), std::to_string(ranges) + " ranges");
    expectSameMesh(serial, readInRanges(path, 1, true), "facet by facet");
    const std::string swappedPath = writeBinaryStl(sheetFacets(160), "stl_read_ranges_swapped.stl", true);
    expectSameMesh(serial, readInRanges(swappedPath, 4), "byte-reversed file");
    std::remove(path.c_str());
    std::remove(swappedPath.c_str());
}

// A small mesh read in forced ranges: a range may hold only a few facets, or none of the sides
// of an edge.
TEST(StlReadRanges, SmallBinaryStlReadsAlikeInForcedRanges)
{
    const std::string path = writeBinaryStl(sheetFacets(12), "stl_read_ranges_small.stl");
    const ReadMesh serial = readInRanges(path, 1);
    for (const int ranges : {5, 16})
        expectSameMesh(serial, readInRanges(path, ranges), std::to_string(ranges) + " ranges");
    std::remove(path.c_str());
}

}  // namespace
