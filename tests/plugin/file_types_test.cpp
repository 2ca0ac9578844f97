// File types by extension and the mesh reader Open Mesh picks for them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "mesh/flat_mesh.h"
#include "plugin/file_types.h"

// Each case checks that fileTypeFromExtension reports a known type for any non-zero code and
// writes the code only when it is positive. Matching ignores case ("stp" and "STEP", "StLb"), but
// extra characters make it fail: a trailing space, a leading dot, the prefix "st" or the longer
// "gridx".
TEST(FileTypes, ExtensionTable)
{
    struct Case {
        const char *extension;
        int code;  // -1: known without a code; 0: unknown
    };
    const Case cases[] = {
        {"stp", 1},      {"STEP", 1},   {"igs", 2},    {"Iges", 2},    {"vda", 3},   {"VDAFS", 3},    {"model", 4},
        {"catia", 4},    {"exp", 5},    {"proe", 6},   {"Pro/E", 6},   {"ideas", 8}, {"acis", 9},     {"sat", 9},
        {"SAB", 9},      {"out", 10},   {"vantrel", 10}, {"form", 11}, {"ASCII", 12}, {"asc", 12},    {"xyz", 13},
        {"dat", 14},     {"TXT", 15},   {"stl", 16},   {"STL", 16},    {"stla", 16}, {"StLb", 16},    {"ps", 17},
        {"pol", 18},     {"POL", 18},   {"bre", 19},   {"grid", 20},   {"nc", 21},   {"smf", 22},     {"obj", 23},
        {"af", 24},      {"AF", 24},    {"ex", 25},    {"nas", 26},    {"NAS", 26},  {"wrldat", 27},  {"wrl", 28},
        {"VRML", 28},    {"t52", 29},   {"Automagic", -1}, {"AUTOMAGIC", -1},
        {"", 0},         {"stl ", 0},   {".stl", 0},   {"st", 0},      {"ply", 0},   {"7", 0},        {"gridx", 0},
    };
    for (const Case &c : cases) {
        // 77 is no table code, so finding it after the call shows the output was left untouched.
        int code = 77;
        const bool known = fileTypeFromExtension(c.extension, code);
        EXPECT_EQ(known, c.code != 0) << c.extension;
        EXPECT_EQ(code, c.code > 0 ? c.code : 77) << c.extension;  // no code set without one
    }
    int code = 5;
    EXPECT_FALSE(fileTypeFromExtension(nullptr, code));
    EXPECT_EQ(code, 5);

    // Codes 0 to 30 cover every table code and the unknown 0; only the codes of stl, pol, af, nas
    // and wrl/VRML have a reader.
    for (int c = 0; c <= 30; ++c)
        EXPECT_EQ(meshTypeHasReader(c), c == 16 || c == 18 || c == 24 || c == 26 || c == 28) << c;
}

// A code without a reader reads nothing, even from a readable mesh file; the STL code reads it.
TEST(FileTypes, OnlyTheMeshCodesRead)
{
    // The process id in the name keeps parallel test runs from writing the same file.
    const std::string path = "/tmp/velmora_file_types_" + std::to_string(getpid()) + ".stl";
    std::FILE *f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // One ASCII STL triangle, so a successful read yields exactly one facet.
    std::fputs("solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
               "endloop\nendfacet\nendsolid t\n",
               f);
    std::fclose(f);

    CFlatMesh igs;
    // Code 2 (igs) is a known type without a reader, so the read fails and the mesh stays empty.
    EXPECT_FALSE(readMeshOfType(&igs, path.c_str(), 2));
    EXPECT_EQ(igs.getFacetCount(), 0);
    CFlatMesh none;
    EXPECT_FALSE(readMeshOfType(&none, path.c_str(), 0));
    EXPECT_EQ(none.getFacetCount(), 0);
    CFlatMesh stl;
    EXPECT_TRUE(readMeshOfType(&stl, path.c_str(), 16));
    EXPECT_EQ(stl.getFacetCount(), 1);
    std::remove(path.c_str());
}
