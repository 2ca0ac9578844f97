// The command line of the velmora program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/mesh_input.h"
#include "app_fixture.h"

namespace {

CCommandLine parse(std::vector<const char *> arguments)
{
    // parseCommandLine expects the program name at index 0, as in argv, so it is put in front
    // before the arguments are counted.
    arguments.insert(arguments.begin(), "velmora");
    return parseCommandLine(int(arguments.size()), arguments.data());
}

}  // namespace

TEST(CommandLine, RunsAndTheirOutputs)
{
    struct Case {
        std::vector<const char *> arguments;
        const char *mesh, *grid, *output;
        double gap;  // 0: none given
    };
    // Without a third path, the output is the grid path with its last extension replaced by .igs,
    // or with .igs appended when it has none. dir.v2/net keeps its dotted folder, and a/.grid
    // counts as having no extension. --gap may appear anywhere, as one argument or two, and when
    // it is repeated the last one counts.
    const Case cases[] = {
        {{"m.stl", "net.grid"}, "m.stl", "net.grid", "net.igs", 0},
        {{"m.stl", "dir.v2/net"}, "m.stl", "dir.v2/net", "dir.v2/net.igs", 0},
        {{"m.stl", "a/.grid"}, "m.stl", "a/.grid", "a/.grid.igs", 0},
        {{"m.stl", "a/net.x.grid", "out.igs"}, "m.stl", "a/net.x.grid", "out.igs", 0},
        {{"--gap", "0.05", "m.stl", "n.grid"}, "m.stl", "n.grid", "n.igs", 0.05},
        {{"m.stl", "n.grid", "o.igs", "--gap", "1e-3"}, "m.stl", "n.grid", "o.igs", 0.001},
        {{"m.stl", "--gap=0.05", "n.grid"}, "m.stl", "n.grid", "n.igs", 0.05},
        {{"--gap=0.2", "m.stl", "n.grid", "--gap=2e-2"}, "m.stl", "n.grid", "n.igs", 0.02},  // the last one counts
        {{"-", "n.grid"}, "-", "n.grid", "n.igs", 0},
    };
    for (const Case &c : cases) {
        const CCommandLine line = parse(c.arguments);
        // ASSERT stops at the first case that does not parse as a run; the grid path and the error
        // name that case.
        ASSERT_EQ(line.action, CCommandLine::Run) << c.grid << " " << line.error;
        EXPECT_EQ(line.meshPath, c.mesh);
        EXPECT_EQ(line.gridPath, c.grid);
        EXPECT_EQ(line.outputPath, c.output);
        // A gap of 0 in the table means no --gap was given, because zero itself is rejected.
        EXPECT_EQ(line.hasGap, c.gap > 0);
        if (c.gap > 0) {
            EXPECT_DOUBLE_EQ(line.gap, c.gap);
        }
    }
}

TEST(CommandLine, HelpVersionAndUsageErrors)
{
    // Version and help win over everything else on the line, even an unknown option or a missing
    // grid.
    EXPECT_EQ(parse({"m.stl", "--version", "--bogus"}).action, CCommandLine::Version);
    EXPECT_EQ(parse({"--help", "m.stl"}).action, CCommandLine::Help);
    EXPECT_EQ(parse({"-h"}).action, CCommandLine::Help);

    // No arguments at all is a usage error with an empty message, unlike the errors below, which
    // must each carry a message on a single line.
    const CCommandLine none = parse({});
    EXPECT_EQ(none.action, CCommandLine::UsageError);
    EXPECT_TRUE(none.error.empty());

    // Each case breaks one rule: too few or too many paths, a --gap value that is missing, not
    // positive, not finite or followed by extra text, an unknown option, an output equal to an
    // input, or a default output or its .part file that would overwrite the mesh.
    const std::vector<std::vector<const char *>> wrong = {
        {"m.stl"},
        {"m.stl", "n.grid", "o.igs", "extra"},
        {"m.stl", "n.grid", "--gap"},
        {"m.stl", "n.grid", "--gap", "0"},
        {"m.stl", "n.grid", "--gap", "-1"},
        {"m.stl", "n.grid", "--gap", "0.1x"},
        {"m.stl", "n.grid", "--gap", "nan"},
        {"m.stl", "n.grid", "--gap", "inf"},
        {"m.stl", "n.grid", "--gap="},
        {"m.stl", "n.grid", "--gap=0"},
        {"m.stl", "n.grid", "--gap=-0.1"},
        {"m.stl", "n.grid", "--gap=0.1x"},
        {"m.stl", "n.grid", "--gap=", "0.1"},
        {"m.stl", "n.grid", "--gap==0.1"},
        {"m.stl", "n.grid", "--gapx=0.1"},
        {"m.stl", "n.grid", "--tolerance", "1"},
        {"m.stl", "n.grid", "m.stl"},
        {"m.stl", "n.grid", "n.grid"},
        {"n.igs", "n.grid"},             // the default output is the mesh
        {"n.igs.part", "n.grid"},        // the temporary file would be the mesh
    };
    for (const auto &arguments : wrong) {
        const CCommandLine line = parse(arguments);
        EXPECT_EQ(line.action, CCommandLine::UsageError) << arguments.size();
        EXPECT_FALSE(line.error.empty());
        EXPECT_EQ(line.error.find('\n'), std::string::npos);
    }
}

// Two spellings of one existing file are the same file.
TEST(CommandLine, OutputThatIsAnInputUnderAnotherName)
{
    const apptest::TempFolder folder("command_line");
    apptest::writeFile(folder.file("m.stl"), "solid\n");
    // The /./ spelling differs as text but names the same file, so sameFile has to look past the
    // strings.
    const std::string other = folder.path + "/./m.stl";
    EXPECT_TRUE(sameFile(folder.file("m.stl"), other));
    EXPECT_FALSE(sameFile(folder.file("m.stl"), folder.file("missing.stl")));
    const std::string mesh = folder.file("m.stl");
    // The output names the mesh under the other spelling, and this must be caught as a usage
    // error.
    const CCommandLine line = parse({mesh.c_str(), "n.grid", other.c_str()});
    EXPECT_EQ(line.action, CCommandLine::UsageError);
}

TEST(CommandLine, PathExtension)
{
    // The extension is taken after the last dot of the final path component, with its case kept; a
    // leading dot, a trailing dot or a dot only in a folder name gives an empty extension.
    const char *cases[][2] = {{"a/b.stl", "stl"}, {"a.b/c", ""}, {"x.STLB", "STLB"}, {"a/.hidden", ""},
                              {"noext", ""},      {"t.", ""},    {"/p/q.tar.wrl", "wrl"}};
    for (const auto &c : cases)
        EXPECT_EQ(pathExtension(c[0]), c[1]) << c[0];
}
