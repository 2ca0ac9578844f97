/*
 * Tests for importing the point entities of an IGES file into a flat mesh. Each case builds a file
 * with the fixture's Builder, writes it to a scratch path and calls importIgesPoints with standard
 * output captured. The vertices are then read back in order and compared exactly. That shows the
 * mesh's own vertices stay first, point entities (116) follow in file order, and copious data
 * points (106) come after all of them. The answer is true when some entity yields a point, and
 * false when none does or the file cannot be opened.
 */
#include "formats/iges_points.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "iges_fixture.h"
#include "mesh/flat_mesh.h"
#include "support/capture_output.h"
#include "support/mesh_fixtures.h"

using igesfixture::Builder;

namespace {

// Writes the builder's text with "\n" line ends under the scratch name and answers the path; a
// later call with the same name replaces the file.
std::string writeIgesFile(const Builder &b, const std::string &name) {
    const std::string path = meshfixture::scratchPath(name);
    igesfixture::writeText(path, b.text());
    return path;
}

}  // namespace

TEST(IgesPoints, PointsAndCopiousDataAfterTheExistingVertices) {
    Builder b;
    b.add({116, "116,1,2,3;"});
    // Flag 1 reads pairs: after the flag and N = 2 comes the one z (5), then x, y pairs, giving
    // (1, 2, 5) and (3, 4, 5).
    b.add({106, "106,1,2,5.0,1,2,3,4;", 1});      // pairs with the common z 5
    b.add({116, "116,-1,0.5,7;"});
    b.add({106, "106,2,2,10,11,12,13,14,15;", 2});  // triples
    // Flag 3 holds six values per point; only the first three, (20, 21, 22), become a vertex, and
    // the 0, 0, 1 after them are dropped.
    b.add({106, "106,3,1,20,21,22,0,0,1;", 3});     // a sextuple: its first three values
    b.add({106, "106,1,2,9,1,2,3,4;", 2});         // flag 1 with form 2: skipped
    b.add({116, "116,8,8,8;"});
    const std::string path = writeIgesFile(b, "points.igs");

    CFlatMesh mesh;
    // A vertex already in the mesh shows that the import appends rather than replaces.
    meshfixture::addPoint(mesh, 100, 100, 100);
    bool answer = false;
    testsupport::captureStdout([&] { answer = importIgesPoints(mesh, path.c_str()); });
    EXPECT_TRUE(answer);
    // The file interleaves 116 and 106 entities, yet all 116 points come before any copious data
    // point, each group in file order.
    const std::vector<std::array<float, 3>> expected = {
        {100, 100, 100}, {1, 2, 3},    {-1, 0.5f, 7},  {8, 8, 8},    {1, 2, 5},
        {3, 4, 5},       {10, 11, 12}, {13, 14, 15}, {20, 21, 22}};
    EXPECT_EQ(meshfixture::vertexList(mesh), expected);
    // Only vertices are added; no facets are made from the points.
    EXPECT_EQ(mesh.getFacetCount(), 0);
}

TEST(IgesPoints, ShortCopiousDataAndUnreadableFiles) {
    // N = 400 pairs cannot be in this small file: the reader keeps no values and the entity
    // is passed over; the point entity still counts.
    Builder b;
    b.add({106, "106,1,400,5.0,1,2,3,4;", 1});
    b.add({116, "116,1,2,3;"});
    const std::string path = writeIgesFile(b, "short.igs");
    CFlatMesh mesh;
    bool answer = false;
    testsupport::captureStdout([&] { answer = importIgesPoints(mesh, path.c_str()); });
    EXPECT_TRUE(answer);
    EXPECT_EQ(mesh.getVertexCount(), 1);

    // Only the short entity: nothing added, false.
    Builder only;
    only.add({106, "106,1,400,5.0,1,2,3,4;", 1});
    const std::string onlyPath = writeIgesFile(only, "only_short.igs");
    CFlatMesh none;
    testsupport::captureStdout([&] { answer = importIgesPoints(none, onlyPath.c_str()); });
    EXPECT_FALSE(answer);
    EXPECT_EQ(none.getVertexCount(), 0);

    // A file that cannot be read leaves the mesh unchanged.
    testing::internal::CaptureStderr();
    // The failure message goes to stderr; it is captured and thrown away so it does not clutter
    // the test log.
    testsupport::captureStdout([&] { answer = importIgesPoints(mesh, "/nonexistent/points.igs"); });
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(answer);
    EXPECT_EQ(mesh.getVertexCount(), 1);
}

TEST(IgesPoints, HostileEntitiesGiveOneLineAndNoPoint) {
    // Each file holds one hostile entity (or NURBS geometry the import must not keep) and then
    // the good point (7, 8, 9), which alone comes in.
    struct Case {
        const char *name;
        std::vector<igesfixture::Entity> entities;
        const char *message;  // once in the output; null for none
    };
    // Parameter numbers leave out the type: in "106,2,2,1,2,,4,5,6;" the flag is 1 and N is 2, so
    // the empty field is parameter 5, and the common z of a form 1 entity is parameter 3. A value
    // of 1E39 fits a double but is above the float limit of about 3.4E38; 1E999 fits neither.
    const std::vector<Case> cases = {
        {"absent coordinates", {{116, "116,,,;"}}, "point entity 1: parameter 1 is empty or not a finite number"},
        {"coordinate beyond the doubles", {{116, "116,1E999,0,0;"}},
         "point entity 1: parameter 1 is empty or not a finite number"},
        {"coordinate beyond the floats", {{116, "116,0,1E39,0;"}}, "point entity 1: coordinates beyond the float range"},
        {"absent copious value", {{106, "106,2,2,1,2,,4,5,6;", 2}},
         "copious data entity 1: parameter 5 is empty or not a finite number"},
        {"absent common z", {{106, "106,1,2,,1,2,3,4;", 1}},
         "copious data entity 1: parameter 3 is empty or not a finite number"},
        {"copious value beyond the floats", {{106, "106,2,2,1,2,3,4,-1E39,6;", 2}},
         "copious data entity 1: coordinates beyond the float range"},
        {"common z beyond the floats", {{106, "106,1,1,1E39,1,2;", 1}},
         "copious data entity 1: coordinates beyond the float range"},
        {"NURBS curve and surface", {{126, "126,1,1,0,0,1,0,0,0,1,1,1,1,0,0,0,1,0,0,0,1,0,0,0;"},
                                     {128, "128,1,1,1,1,0,0,1,0,0,0,0,1,1,0,0,1,1,1,1,1,1,0,0,0,1,0,0,0,1,0,1,1,0,0,1,0,1;"}},
         nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Builder b;
        for (const igesfixture::Entity &e : c.entities)
            b.add(e);
        b.add({116, "116,7,8,9;"});
        const std::string path = writeIgesFile(b, "hostile.igs");
        CFlatMesh mesh;
        bool answer = false;
        const std::string out = testsupport::captureStdout([&] { answer = importIgesPoints(mesh, path.c_str()); });
        EXPECT_TRUE(answer);
        const std::vector<std::array<float, 3>> expected = {{7, 8, 9}};
        EXPECT_EQ(meshfixture::vertexList(mesh), expected);
        if (c.message) {
            EXPECT_EQ(testsupport::countOf(out, c.message), 1) << out;
        }
        // Counting " entity " in the whole output checks that the expected line is the only
        // diagnostic about an entity, and that the NURBS entities print none.
        EXPECT_EQ(testsupport::countOf(out, " entity "), c.message ? 1 : 0) << out;
    }
}
