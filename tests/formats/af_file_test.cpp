#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "formats/af_file.h"
#include "mesh/flat_mesh.h"
#include "support/capture_output.h"
#include "support/indexed_mesh_fixtures.h"
#include "support/mesh_fixtures.h"

using testsupport::captureStdout;
using weldedfixture::CSTLMesh;
using weldedfixture::CSTLVertex;
using weldedfixture::facetCorners;

namespace {

const char *const pointRows[3] = {"30 0 0 1\n", "10 0 0 0\n", "20 1 0 0\n"};

// The af text with the three point rows in the given order and one facet on 10, 20, 30.
std::string afText(int first, int second, int third)
{
    return std::string("POINTS\n") + pointRows[first] + pointRows[second] + pointRows[third] +
           "NORMALS\n10 0 -1 0\n20 0 -1 0\n30 0 -1 0\nFACETS\n1 10 20 30\n";
}

// The corners of the first facet of a mesh.
std::vector<std::array<float, 3>> firstFacet(const std::vector<std::vector<std::array<float, 3>>> &facets)
{
    return facets.empty() ? std::vector<std::array<float, 3>>() : facets[0];
}

const std::vector<std::array<float, 3>> expectedTriangle = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};

}  // namespace

// Point ids resolve whatever the order of the point rows; normals add no vertex.
TEST(AfFiles, PointIdsInAnyRowOrder)
{
    const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    const std::string path = meshfixture::scratchPath("order.af");
    for (const auto &order : orders) {
        SCOPED_TRACE(afText(order[0], order[1], order[2]));
        meshfixture::writeFile(path, afText(order[0], order[1], order[2]));
        CFlatMesh flat;
        EXPECT_TRUE(readAfFile(&flat, path.c_str(), 0, nullptr));
        EXPECT_EQ(flat.getVertexCount(1), 3);
        EXPECT_EQ(firstFacet(meshfixture::facetCorners(flat)), expectedTriangle);
        CSTLMesh welded;
        EXPECT_TRUE(readAfFileWelded(&welded, path.c_str()));
        EXPECT_EQ(welded.vertexHash.elementCount(), 3);
        EXPECT_EQ(firstFacet(facetCorners(welded)), expectedTriangle);
        EXPECT_EQ(welded.vertexHash.m_cellSize, 12.0);
        const CSTLVertex *v = welded.vertexHash.find(CVertex<float, 3>(1, 0, 0));
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->number, 20);
        EXPECT_FLOAT_EQ(v->normal[1], -1.0f);
    }
}

// Files that go wrong in places: unknown ids, facets before points, a number before the first
// section word, a second post-value block; both readers end cleanly with what can be had.
TEST(AfFiles, UnknownIdsLeadingNumbersAndPostBlocks)
{
    struct Case {
        const char *name;
        std::string text;
        int flatFacets, weldedFacets;
        int flatVertices, weldedVertices;
        const char *message;  // in the output of both readers
    };
    const std::string points = "POINTS\n10 0 0 0\n20 1 0 0\n30 0 0 1\n";
    const Case cases[] = {
        {"unknown id", points + "FACETS\n1 10 20 99\n2 30 20 10\n", 1, 1, 3, 3,
         "af file: unknown point id 99 in facet 1, facet dropped"},
        {"facets before points", "FACETS\n1 10 20 30\n" + points, 0, 0, 3, 3, "unknown point id 10 in facet 1"},
        {"leading number", "5 7 7 7\n" + points + "FACETS\n1 10 20 30\n", 1, 1, 3, 4, nullptr},
        {"post values", points + "FACETS\n1 10 20 30\n2 10 30 20\n# Post variable: Temperature\n0 1.5\n7 2\n", 2, 2,
         3, 3, "Variable name= Temperature"},
        {"comment", points + "# a comment\nFACETS\n1 10 20 30\n", 1, 1, 3, 3, "skipping line=# a comment"},
        {"row that does not parse", points + "FACETS\n1 10 20 30\n2 10 x 30\n3 30 20 10\n", 1, 1, 3, 3, nullptr},
    };
    const std::string path = meshfixture::scratchPath("damaged.af");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        meshfixture::writeFile(path, c.text);
        CFlatMesh flat;
        std::string out = captureStdout([&] { EXPECT_TRUE(readAfFile(&flat, path.c_str(), 0, nullptr)); });
        EXPECT_EQ(flat.getFacetCount(), c.flatFacets);
        EXPECT_EQ(flat.getVertexCount(1), c.flatVertices);
        if (c.message) {
            EXPECT_NE(out.find(c.message), std::string::npos) << out;
        }
        CSTLMesh welded;
        out = captureStdout([&] { EXPECT_TRUE(readAfFileWelded(&welded, path.c_str())); });
        EXPECT_EQ(welded.triangles.count, c.weldedFacets);
        EXPECT_EQ(welded.vertexHash.elementCount(), c.weldedVertices);
        if (c.message) {
            EXPECT_NE(out.find(c.message), std::string::npos) << out;
        }
    }
    CFlatMesh missing;
    EXPECT_FALSE(readAfFile(&missing, "/nonexistent-dir/none.af", 0, nullptr));
    CSTLMesh missingWelded;
    EXPECT_FALSE(readAfFileWelded(&missingWelded, "/nonexistent-dir/none.af"));
}

// Each post-value block hands out a new array of one value per facet; the array of the block
// before is freed (the leak check sees it otherwise).
TEST(AfFiles, PostValueArrays)
{
    const std::string text = "POINTS\n10 0 0 0\n20 1 0 0\n30 0 0 1\nFACETS\n1 10 20 30\n2 10 30 20\n"
                             "# Post variable: first\n0 1.5\n"
                             "# Post variable: second\n1 -2.25\n-1 9\n2 9\n";
    const std::string path = meshfixture::scratchPath("post.af");
    meshfixture::writeFile(path, text);
    CFlatMesh mesh;
    float *values = nullptr;
    const std::string out = captureStdout([&] { EXPECT_TRUE(readAfFile(&mesh, path.c_str(), 0, &values)); });
    EXPECT_NE(out.find("Variable name= first\n"), std::string::npos);
    EXPECT_NE(out.find("Variable name= second\n"), std::string::npos);
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values[0], -3.4028235e38f);
    EXPECT_EQ(values[1], -2.25f);
    delete[] values;
}

// The welded reader echoes the point coordinates to "c:/temp/af.asc", which exists only in the
// folder the debug-file setting names.
TEST(AfFiles, EchoFileOnlyUnderTheDebugFolder)
{
    const std::string path = meshfixture::scratchPath("echo.af");
    meshfixture::writeFile(path, afText(0, 1, 2));
    const std::string folder = meshfixture::scratchPath("debug");
    std::filesystem::create_directories(folder);
    const char *old = std::getenv("VELMORA_DEBUG_DIR");
    const std::string saved = old ? old : "";

    unsetenv("VELMORA_DEBUG_DIR");
    CSTLMesh silent;
    EXPECT_TRUE(readAfFileWelded(&silent, path.c_str()));
    EXPECT_FALSE(std::filesystem::exists(folder + "/af.asc"));

    setenv("VELMORA_DEBUG_DIR", folder.c_str(), 1);
    CSTLMesh echoed;
    EXPECT_TRUE(readAfFileWelded(&echoed, path.c_str()));
    EXPECT_EQ(meshfixture::readFile(folder + "/af.asc"), "0 0 1\n0 0 0\n1 0 0\n");

    if (old)
        setenv("VELMORA_DEBUG_DIR", saved.c_str(), 1);
    else
        unsetenv("VELMORA_DEBUG_DIR");
}
