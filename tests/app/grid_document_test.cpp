// The example of the ".grid" document (docs/grid-format.md): the file in data/ is the text the
// document shows, and velmora makes its one face and writes its surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app_fixture.h"
#include "iges_check.h"
#include "nurbs/nurbs_surf.h"
#include "support/test_environment.h"

namespace {

// The first fenced block of the document that starts with the given line.
std::string fencedBlockStartingWith(const std::string &document, const std::string &firstLine)
{
    std::size_t at = 0;
    while ((at = document.find("```\n", at)) != std::string::npos) {
        const std::size_t start = at + 4;
        const std::size_t end = document.find("```", start);
        if (end == std::string::npos)
            return std::string();
        if (document.compare(start, firstLine.size(), firstLine) == 0)
            return document.substr(start, end - start);
        at = end + 3;
    }
    return std::string();
}

TEST(GridDocument, ExampleIsTheDataFileAndMakesOneFace)
{
    const std::string data = testDataDir();
    const std::string grid = data + "/half_cylinder_one_face.grid", mesh = data + "/half_cylinder.stl";
    const std::string text = apptest::readFile(grid);
    ASSERT_FALSE(text.empty()) << grid;
    const std::string document = apptest::readFile(data + "/../docs/grid-format.md");
    EXPECT_EQ(fencedBlockStartingWith(document, text.substr(0, text.find('\n') + 1)), text)
        << "the example in docs/grid-format.md differs from " << grid;

    const apptest::TempFolder folder("grid_document");
    const std::string output = folder.file("one_face.igs");
    const apptest::RunResult run = apptest::runVelmora(folder, {mesh, grid, output});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("grid: " + grid + ", 4 poly-lines, 6 nodes\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("faces: 1, with a surface: 1\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("IGES: " + output + ", 1 surfaces\n"), std::string::npos) << run.out;
    EXPECT_EQ(apptest::igesStructureProblem(apptest::readFile(output), 1), "");
    const apptest::IgesReadBack back = apptest::readIges(output);
    ASSERT_EQ(back.surfaces.size(), 1u);
    // The surface spans the face: its corners lie on the cylinder near the four corner nodes.
    const double corners[4][3] = {{5, 8.66025404, 5}, {-5, 8.66025404, 5}, {5, 8.66025404, 25}, {-5, 8.66025404, 25}};
    for (const auto &c : corners) {
        double nearest = 1e30;
        for (double u : {0.0, 1.0})
            for (double v : {0.0, 1.0}) {
                Vector p(3);
                back.surfaces[0]->pointAtNormalized(p, u, v);
                nearest = std::min(nearest, std::hypot(p[0] - c[0], p[1] - c[1], p[2] - c[2]));
            }
        EXPECT_LT(nearest, 0.05) << c[0] << " " << c[1] << " " << c[2];
    }
}

}  // namespace
