// The velmora program run as a subprocess: usage, version, and the inputs it refuses.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "app_fixture.h"
#include "support/sample_net.h"
#include "support/test_environment.h"
#include "tool/about_box.h"

using apptest::exists;
using apptest::readFile;
using apptest::runVelmora;

// Help goes to standard output with exit 0 and mentions the locale variables.
TEST(Program, HelpVersionAndNoArguments)
{
    const apptest::TempFolder folder("program_usage");
    const apptest::RunResult help = runVelmora(folder, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("Usage: velmora <mesh file> <grid file> [output.igs] [--gap T]\n"), std::string::npos);
    EXPECT_NE(help.out.find("LC_ALL, LC_MESSAGES and LANG"), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");

    const apptest::RunResult version = runVelmora(folder, {"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // The version line; the program's lifetime follows on every exit.
    EXPECT_EQ(version.out.substr(0, version.out.find('\n')).find_first_not_of("velmora 0123456789."), std::string::npos)
        << version.out;
    // The about box of the tool window shows the same version.
    CDlgVerod_InfoAbout about;
    // OnInitDialog fills the version text; the part after its first space must match the version
    // on the first output line.
    about.OnInitDialog();
    EXPECT_EQ("velmora " + about.version.substr(about.version.find(' ') + 1) + "\n",
              version.out.substr(0, version.out.find('\n') + 1));
    EXPECT_NE(version.out.find("\nelapsed "), std::string::npos);
    EXPECT_EQ(version.err, "");

    // With no arguments, the usage goes to standard error only and the exit code is 2.
    const apptest::RunResult none = runVelmora(folder, {});
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_NE(none.err.find("Usage: velmora"), std::string::npos);
    EXPECT_EQ(none.out.find("Usage"), std::string::npos);

    // A negative gap is a usage error: exit 2 and a single error line.
    const apptest::RunResult wrong = runVelmora(folder, {"a.stl", "b.grid", "--gap", "-2"});
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_EQ(wrong.errLines().size(), 1u) << wrong.err;
}

// Every refused input: one line on standard error naming the file, the documented exit code, no
// output file, no temporary file, and an output that existed before left byte for byte.
TEST(Program, RefusedInputs)
{
    const apptest::TempFolder folder("program_errors");
    const std::string mesh = folder.file("cylinder.stl"), grid = folder.file("cylinder.grid");
    ASSERT_TRUE(samplenet::writeHalfCylinderSample(mesh, grid));
    const std::string meshBytes = readFile(mesh);

    // An 80-byte header followed by four zero bytes is a binary STL that declares no facets.
    apptest::writeFile(folder.file("empty.stl"), std::string(80, ' ') + std::string(4, '\0'));
    // The 84-byte header, 100 records of 50 bytes, then 17 bytes of a further record: the file
    // ends inside a facet.
    apptest::writeFile(folder.file("cut.stl"), meshBytes.substr(0, 84 + 50 * 100 + 17));
    // These are valid mesh bytes, but the extension names a type the program does not read.
    apptest::writeFile(folder.file("cylinder.ply"), meshBytes);
    mkdir(folder.file("meshes.stl").c_str(), 0755);
    std::string noise;
    // The generator is seeded with a fixed value, so the noise is the same on every run; each step
    // keeps the top byte of the state.
    unsigned state = 12345;
    for (int i = 0; i < 4000; ++i) {
        state = state * 1103515245u + 12345u;
        noise += char(state >> 24);
    }
    apptest::writeFile(folder.file("noise.grid"), noise);
    // The third line has a word where a coordinate is expected.
    apptest::writeFile(folder.file("word.grid"), "Version 2\nNodes 1\n0 0 0 zero 0 0 1\n");
    // The sample grid without the last node number of its last poly-line.
    const std::string gridBytes = readFile(grid);
    // Cutting at the last space drops the final node number, so the poly-line list ends early.
    apptest::writeFile(folder.file("short.grid"), gridBytes.substr(0, gridBytes.find_last_of(' ')));
    // Two poly-lines crossing once: a node, but no face.
    std::string cross = "Version 2\nNodes 5\n";
    // Each node is followed by two records of zeros; nodes 0 to 2 form one line and nodes 3, 1 and
    // 4 the other, so node 1 is their only shared node.
    const char *nodes[5] = {"0 0 10 9 0 1 0", "1 0 10 10 0 1 0", "2 0 10 11 0 1 0", "3 -1 9.95 10 0 1 0",
                            "4 1 9.95 10 0 1 0"};
    for (const char *node : nodes)
        cross += std::string(node) + "\n0\t0\t0 0 0\n0\t0\t0 0 0\n";
    apptest::writeFile(folder.file("cross.grid"), cross + "Polylines 2\n3 1\n0 1 2\n3 1\n3 1 4\n");
    // A folder stands where the output file would go.
    mkdir(folder.file("outdir.igs").c_str(), 0755);
    // A mesh far from the grid: every face is built and fitted, none meets the mesh.
    const std::string house = folder.file("house.wrl");
    // The house mesh is copied into the temporary folder, so its path in the error line is a path
    // in that folder.
    apptest::writeFile(house, readFile(std::string(testDataDir()) + "/house_v1.wrl"));

    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string named;  // the file the error line names
        std::string cause;  // part of the error line
    };
    const std::string previous = folder.file("previous.igs");
    // Input problems exit with 3, output locations with 4, and usage errors or overwriting an
    // input with 2; in the house case the error line names the grid, not the mesh.
    const Case cases[] = {
        {{folder.file("missing.stl"), grid, previous}, 3, folder.file("missing.stl"), "cannot open"},
        {{folder.file("meshes.stl"), grid, previous}, 3, folder.file("meshes.stl"), "folder"},
        {{folder.file("empty.stl"), grid, previous}, 3, folder.file("empty.stl"), "No facets have been imported"},
        {{folder.file("cylinder.ply"), grid, previous}, 3, folder.file("cylinder.ply"), "unknown mesh type \"ply\""},
        {{folder.file("cut.stl"), grid, previous}, 3, folder.file("cut.stl"), "No facets have been imported"},
        {{mesh, folder.file("missing.grid"), previous}, 3, folder.file("missing.grid"), "cannot open"},
        {{mesh, folder.file("noise.grid"), previous}, 3, folder.file("noise.grid"), "failed to read the grid. At line "},
        {{mesh, folder.file("word.grid"), previous}, 3, folder.file("word.grid"),
         "failed to read the grid. At line 3: expected a node record (number, x y z, nx ny nz), found \"zero\"."},
        {{mesh, folder.file("short.grid"), previous}, 3, folder.file("short.grid"),
         "expected the node numbers of a poly-line, found the end of the file."},
        {{mesh, folder.file("cross.grid"), previous}, 3, folder.file("cross.grid"), "no face with a surface"},
        {{house, grid, previous}, 3, grid, "no face found the mesh " + house},
        {{mesh, grid, folder.file("nowhere/out.igs")}, 4, folder.file("nowhere/out.igs"), "does not exist"},
        {{mesh, grid, folder.file("outdir.igs")}, 4, folder.file("outdir.igs"), "folder"},
        {{mesh, grid, mesh}, 2, mesh, "would overwrite the input"},
    };
    for (const Case &c : cases) {
        // The previous output is rewritten before each case, so every check compares against the
        // same bytes.
        apptest::writeFile(previous, "the previous output\n");
        const apptest::RunResult run = runVelmora(folder, c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.named << "\n" << run.err;
        const std::vector<std::string> lines = run.errLines();
        ASSERT_EQ(lines.size(), 1u) << c.named << "\n" << run.err;
        EXPECT_NE(lines[0].find(c.named), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.cause), std::string::npos) << lines[0];
        EXPECT_EQ(readFile(previous), "the previous output\n") << c.named;
        EXPECT_EQ(run.out.find("Iter (("), std::string::npos) << c.named << ": no run reaches the matching";
        EXPECT_FALSE(exists(previous + ".part")) << c.named;
        EXPECT_FALSE(exists(folder.file("cylinder.igs"))) << c.named;  // the default output
        // A failed run must not create the missing folder it was asked to write into.
        EXPECT_FALSE(exists(folder.file("nowhere"))) << c.named;
        struct stat info;
        // The folder given as an output stays a folder through every case.
        EXPECT_TRUE(stat(folder.file("outdir.igs").c_str(), &info) == 0 && S_ISDIR(info.st_mode));
        // The mesh is unchanged, including in the case where it was also named as the output.
        EXPECT_EQ(readFile(mesh), meshBytes) << c.named;
    }
}
