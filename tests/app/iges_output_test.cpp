// The IGES file of a run goes through "<output>.part" and a rename.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>

#include "app/iges_output.h"
#include "app_fixture.h"
#include "iges_check.h"
#include "nurbs/nurbs_surf.h"
#include "platform/host/on_types.h"
#include "plugin/host_nurbs.h"

using apptest::exists;
using apptest::readFile;

namespace {

// A bicubic patch of 4 x 4 control points over the unit square, slightly curved.
std::unique_ptr<NurbsSurf> bicubicPatch()
{
    knots u(3, 3, 0.0, 1.0, 0, 0);
    knots v(3, 3, 0.0, 1.0, 0, 0);
    auto s = std::make_unique<NurbsSurf>(&u, &v);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            s->setControlPointWeighted(i, j, Vector(i / 3.0, j / 3.0, 0.1 * (i - 1.5) * (j - 1.5)), 1.0);
    return s;
}

}  // namespace

TEST(IgesOutput, WritesThroughTheTemporaryFileAndKeepsTheTargetName)
{
    const apptest::TempFolder folder("iges_output_ok");
    const std::string target = folder.file("patches.igs");
    apptest::writeFile(target, "an older file\n");
    std::unique_ptr<NurbsSurf> patch = bicubicPatch(), second = bicubicPatch();
    second->setCartesianControlPoint(1, 2, Vector(0.3, 0.7, 0.5));
    ZQ::List<CParametricGeometry *> surfaces;
    surfaces.append(patch.get());
    surfaces.append(second.get());
    std::string cause;
    ASSERT_TRUE(writeIgesFile(target, surfaces, cause)) << cause;
    EXPECT_FALSE(exists(target + ".part"));
    const std::string text = readFile(target);
    ASSERT_GT(text.size(), 81u * 21u);
    // The global section names the target, not the temporary file.
    EXPECT_NE(text.find(std::to_string(target.size()) + "H" + target.substr(0, 20)), std::string::npos);
    EXPECT_EQ(text.find(".part"), std::string::npos);
    EXPECT_EQ(apptest::igesStructureProblem(text, 2), "");

    // Read back: two surfaces with the written control points.
    const apptest::IgesReadBack back = apptest::readIges(target);
    EXPECT_TRUE(back.answer);
    EXPECT_EQ(back.types, (std::vector<int>{128, 128}));
    ASSERT_EQ(back.surfaces.size(), 2u);
    EXPECT_NEAR(back.surfaces[1]->cartesianControlPointValue(1, 2)[2], 0.5, 1e-7);
    EXPECT_NEAR(back.surfaces[0]->cartesianControlPointValue(1, 2)[2], 0.1 * (1 - 1.5) * (2 - 1.5), 1e-7);
    EXPECT_EQ(apptest::parameterTexts(text).size(), 2u);
    EXPECT_EQ(apptest::parameterTexts(text)[0].rfind("128,3,3,3,3,0,0,1,0,0,", 0), 0u) << apptest::parameterTexts(text)[0];

    // The structure check sees a damaged file.
    EXPECT_NE(apptest::igesStructureProblem(text.substr(0, text.size() - 81), 2), "");
    EXPECT_NE(apptest::igesStructureProblem(text, 3), "");
    std::string shortRecord = text;
    shortRecord.erase(100, 1);
    EXPECT_NE(apptest::igesStructureProblem(shortRecord, 2), "");
}

// The window's document written as IGES: every face of every Brep one surface, in order, none
// left out, whether the faces come in one Brep or in several.
TEST(IgesOutput, BrepsAreWrittenFaceByFaceInOrder)
{
    const apptest::TempFolder folder("iges_output_breps");
    struct Case {
        const char *name;
        std::vector<int> facesPerBrep;
    };
    const Case cases[] = {
        {"one face", {1}},
        {"one Brep of three faces", {3}},
        {"a Brep of two faces and one of one", {2, 1}},
        {"four Breps of one face", {1, 1, 1, 1}},
        {"three Breps of two faces", {2, 2, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Face k (counted over all Breps) lifts control point (1, 2) to 0.1 (k + 1).
        std::vector<ON_Brep> breps(c.facesPerBrep.size());
        int faces = 0;
        for (std::size_t b = 0; b < breps.size(); ++b)
            for (int f = 0; f < c.facesPerBrep[b]; ++f) {
                std::unique_ptr<NurbsSurf> patch = bicubicPatch();
                patch->setCartesianControlPoint(1, 2, Vector(1 / 3.0, 2 / 3.0, 0.1 * (faces + 1)));
                ON_NurbsSurface *surface = toONNurbsSurface(patch.get());
                ON_Brep face;
                ASSERT_TRUE(face.Create(surface));
                breps[b].Append(face);
                ++faces;
            }
        std::vector<const ON_Brep *> given;
        for (const ON_Brep &b : breps)
            given.push_back(&b);
        const std::string target = folder.file("breps.igs");
        std::string cause;
        ASSERT_TRUE(writeBrepsAsIges(given, target, cause)) << cause;
        EXPECT_FALSE(exists(target + ".part"));
        const std::string text = readFile(target);
        EXPECT_EQ(apptest::igesStructureProblem(text, faces), "");
        const apptest::IgesReadBack back = apptest::readIges(target);
        EXPECT_TRUE(back.answer);
        EXPECT_EQ(back.types, std::vector<int>(std::size_t(faces), 128));
        ASSERT_EQ(back.surfaces.size(), std::size_t(faces));
        for (int k = 0; k < faces; ++k)
            EXPECT_NEAR(back.surfaces[std::size_t(k)]->cartesianControlPointValue(1, 2)[2], 0.1 * (k + 1), 1e-7)
                << "surface " << k + 1;
    }
}

// Nothing is written and nothing is touched when the target cannot be written.
TEST(IgesOutput, FailuresLeaveNothingBehind)
{
    const apptest::TempFolder folder("iges_output_fail");
    std::unique_ptr<NurbsSurf> patch = bicubicPatch();
    ZQ::List<CParametricGeometry *> surfaces;
    surfaces.append(patch.get());
    std::string cause;

    // The folder to write into is missing.
    const std::string inMissing = folder.file("missing/out.igs");
    EXPECT_FALSE(outputLocationProblem(inMissing).empty());
    EXPECT_FALSE(writeIgesFile(inMissing, surfaces, cause));
    EXPECT_FALSE(cause.empty());
    EXPECT_FALSE(exists(inMissing + ".part"));

    // The target is a folder: the temporary file is written, the rename refused and the
    // temporary file removed.
    const std::string asFolder = folder.file("folder.igs");
    mkdir(asFolder.c_str(), 0755);
    EXPECT_FALSE(outputLocationProblem(asFolder).empty());
    EXPECT_FALSE(writeIgesFile(asFolder, surfaces, cause));
    EXPECT_FALSE(exists(asFolder + ".part"));
    struct stat info;
    ASSERT_EQ(stat(asFolder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));

    // A folder in the temporary file's place: nothing written, the existing target unchanged,
    // the folder left alone.
    const std::string target = folder.file("kept.igs");
    apptest::writeFile(target, "the good file\n");
    mkdir((target + ".part").c_str(), 0755);
    EXPECT_TRUE(outputLocationProblem(target).empty());
    EXPECT_FALSE(writeIgesFile(target, surfaces, cause));
    EXPECT_EQ(readFile(target), "the good file\n");
    ASSERT_EQ(stat((target + ".part").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));

    // No surface: nothing to write.
    ZQ::List<CParametricGeometry *> none;
    EXPECT_FALSE(writeIgesFile(target, none, cause));
    EXPECT_EQ(readFile(target), "the good file\n");

    EXPECT_TRUE(outputLocationProblem(folder.file("fresh.igs")).empty());
    EXPECT_TRUE(outputLocationProblem("fresh_here.igs").empty());
}
