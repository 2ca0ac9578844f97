#include <gtest/gtest.h>

#include <functional>

#include "formats/nastran.h"
#include "mesh/flat_mesh.h"
#include "support/mesh_fixtures.h"
#include "support/capture_output.h"

using meshfixture::cornerIndices;
using meshfixture::dataPath;
using meshfixture::scratchPath;
using meshfixture::vertexList;
using meshfixture::writeFile;

namespace {

using testsupport::captureStdout;

// An 8-column field, left-aligned.
std::string f8(const std::string &s) { return (s + std::string(8, ' ')).substr(0, 8); }

std::string grid(int id, const char *x, const char *y, const char *z)
{
    return f8("GRID") + f8(std::to_string(id)) + f8("") + f8(x) + f8(y) + f8(z) + "\n";
}

}  // namespace

TEST(NastranFiles, SmallAndLargeFieldCubesGiveOneMesh)
{
    CFlatMesh small, large;
    EXPECT_TRUE(readNastran(&small, dataPath("nastran_cube_small.nas").c_str()));
    EXPECT_TRUE(readNastran(&large, dataPath("nastran_cube_large.nas").c_str()));

    // Eight grid points (the one written "010" is id 10), five quads and two triangles, one of
    // them after ENDDATA; elements come before their grid points in the small file.
    ASSERT_EQ(small.getVertexCount(1), 8);
    ASSERT_EQ(small.getFacetCount(), 7);
    EXPECT_EQ(vertexList(large), vertexList(small));
    EXPECT_EQ(cornerIndices(large), cornerIndices(small));
    const std::vector<std::vector<int>> expected = {{0, 3, 2, 1}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 4, 7, 3},
                                                    {1, 2, 6, 5}, {4, 5, 6},    {4, 6, 7}};
    EXPECT_EQ(cornerIndices(small), expected);
    // Grid 4 has a blank x field: 0.0, not the previous card's 1.0; grid 1 is all blank.
    const std::vector<std::array<float, 3>> corners = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                                       {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    EXPECT_EQ(vertexList(small), corners);

    // Finished: edges and box, no welding; the hash cell size is 12.
    EXPECT_EQ(small.polygonEdges.count, 5 * 4 + 2 * 3);
    EXPECT_EQ(small.boundingBox.maxCorner[2], 1.0f);
    EXPECT_TRUE(small.modified);
    EXPECT_EQ(small.centroidHash.m_cellSize, 12.0);
    for (int p = 0; p < small.polygonEdges.count; ++p)
        EXPECT_FALSE(small.polygonEdges.items[p].isBoundary());
}

TEST(NastranFiles, UnknownIdsAndBadFieldsDropTheirCards)
{
    const std::string path = scratchPath("cards.nas");
    const std::string text = "$ comment\n" + grid(1, "0.", "0.", "0.") + grid(2, "1.5-1", "0.", "0.") +
                             grid(3, "0.", "2.5+1", "") + grid(4, "abc", "0.", "0.") + "grid,5,,1.,2.,3.\n" +
                             f8("CTRIA3") + f8("1") + f8("1") + f8("1") + f8("2") + f8("3") + "\n" +
                             f8("CTRIA3") + f8("2") + f8("1") + f8("1") + f8("2") + f8("99") + "\n" +
                             f8("CQUAD4") + f8("3") + f8("1") + f8("1") + f8("2") + f8("3") + f8("x") + "\n";
    writeFile(path, text);
    CFlatMesh mesh;
    const std::string out = captureStdout([&] { EXPECT_TRUE(readNastran(&mesh, path.c_str())); });
    // Grid 4 (unreadable x) and the comma card are dropped; the elements naming 99 or a corner
    // that is no number are dropped.
    ASSERT_EQ(mesh.getVertexCount(1), 3);
    ASSERT_EQ(mesh.getFacetCount(), 1);
    const std::vector<std::array<float, 3>> points = {{0, 0, 0}, {0.15f, 0, 0}, {0, 25.0f, 0}};
    EXPECT_EQ(vertexList(mesh), points);
    EXPECT_NE(out.find("unknown grid id 99"), std::string::npos);
    EXPECT_NE(out.find("unreadable field"), std::string::npos);
    EXPECT_NE(out.find("unreadable corner"), std::string::npos);

    // Only grid points: vertices and no facets; a missing file: false.
    writeFile(path, grid(1, "0.", "0.", "0.") + grid(2, "1.", "0.", "0.") + "ENDDATA\n");
    CFlatMesh points2;
    EXPECT_TRUE(readNastran(&points2, path.c_str()));
    EXPECT_EQ(points2.getVertexCount(1), 2);
    EXPECT_EQ(points2.getFacetCount(), 0);
    CFlatMesh missing;
    EXPECT_FALSE(readNastran(&missing, "/nonexistent-dir/none.nas"));
}

TEST(NastranFiles, CopyFieldStopsAtTheEndOfTheCard)
{
    char buffer[32];
    copyField("GRID    12", 8, 8, buffer);
    EXPECT_STREQ(buffer, "12");
    copyField("GRID", 8, 8, buffer);
    EXPECT_STREQ(buffer, "");
    copyField("CQUAD4  1       2", 0, 6, buffer);
    EXPECT_STREQ(buffer, "CQUAD4");
}
