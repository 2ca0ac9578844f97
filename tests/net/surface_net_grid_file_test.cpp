// The surface net's grid files: faces with states, imprint pairs and surfaces through a file,
// the question without online topology, failing paths and damaged Topology sections.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "grid_fixture.h"
#include "net/face.h"
#include "net/grid_text.h"
#include "net/surface_net.h"
#include "nurbs/nurbs_surf.h"
#include "platform/message_box.h"
#include "saddle_fixture.h"
#include "support/test_environment.h"

using gridtest::captured;

namespace {

std::string netGridPath(const char *name)
{
    return "/tmp/velmora_netgrid_" + std::to_string(static_cast<long>(getpid())) + "_" + name;
}

std::string fileText(const std::string &path)
{
    std::ifstream in(path.c_str());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

// The plate with two squares, cut into faces.
struct PlateNet {
    gridtest::FlatMesh mesh;
    TD::CSurfaceNet net;

    explicit PlateNet(bool withGrid = true)
    {
        net.setMesh(&mesh);
        if (withGrid) {
            saddletest::addLineGrid(net, {1.0, 5.0, 9.0}, {2.0, 8.0}, 2);
            captured([&] { net.buildTopology(); });
        }
    }
    ~PlateNet()
    {
        captured([&] { net.deleteAllPointLists(false); });
    }
};

// The face whose first loop has its lowest corner node at (x, y).
TD::Face *faceAt(TD::CSurfaceNet &net, int coEdges, double x)
{
    for (TD::Face *f = net.faces; f; f = f->getNext()) {
        TD::Loop *l = f->getFirstLoop();
        if (!l || l->getCoEdgeCount() != coEdges)
            continue;
        double lowest = 1e9;
        const ZQ::List<CVertex<float, 3> *> nodes = l->getGridVertices();
        for (int i = 0; i < nodes.count; ++i)
            lowest = std::min(lowest, double(nodes.items[i]->coords[0]));
        if (std::fabs(lowest - x) < 1e-6)
            return f;
    }
    return nullptr;
}

// Answers every message box with the given button and counts the questions.
struct CountingAnswer {
    int questions = 0;
    explicit CountingAnswer(int button)
    {
        previous = Platform::setMessageBoxHandler([this, button](const char *, const char *, unsigned) {
            ++questions;
            return button;
        });
    }
    ~CountingAnswer() { Platform::setMessageBoxHandler(previous); }
    Platform::MessageBoxHandler previous;
};

// The text of the plate's grid file with its faces computed, written to the path.
std::string writtenPlateGrid(const std::string &path)
{
    PlateNet p;
    captured([&] {
        p.net.recomputeGeometry(true, false, false, nullptr);
        p.net.writeGrid(path.c_str());
    });
    return fileText(path);
}

// Writes the text to the path and reads it into the net; the reader's answer.
bool readTextInto(TD::CSurfaceNet &net, const std::string &path, const std::string &text)
{
    {
        std::ofstream out(path.c_str());
        out << text;
    }
    bool r = false;
    captured([&] { r = net.readGrid(path.c_str()); });
    return r;
}

// What a read gave the net, as the grid file would keep it: nodes, poly-lines, settings and every
// face with its states, imprint pair, surface and loop, object identifiers left out.
std::string readNetText(TD::CSurfaceNet &net)
{
    std::ostringstream out;
    writeGridNetwork(out, net, gridFileVersionWithTopology);
    writeGridTopology(out, net, net.faces);
    std::istringstream in(out.str());
    std::string kept;
    bool inBlock = false;
    for (std::string line; std::getline(in, line);) {
        if (line == "GeoObject Begin")
            inBlock = true;
        if (!inBlock)
            kept += line + "\n";
        if (line == "GeoObject End")
            inBlock = false;
    }
    return kept;
}

// Reads the text as a grid file into an empty plate net: whether the net takes it (the reader
// answers true and noted nothing that ends or drops data), the problem it noted, and what it read.
struct PlateRead {
    bool taken = false;
    std::string problem;
    std::string netText;
};
PlateRead readPlateText(const std::string &path, const std::string &text)
{
    PlateNet back(false);
    PlateRead result;
    const bool r = readTextInto(back.net, path, text);
    result.taken = r && back.net.gridReadProblemRank < gridProblemDropped;
    result.problem = back.net.gridReadProblem;
    result.netText = readNetText(back.net);
    return result;
}

}  // namespace

TEST(SurfaceNetGridFile, FacesComeBackWithStatesImprintsAndSurfaces)
{
    const std::string path = netGridPath("faces.grid");
    std::remove(path.c_str());
    std::vector<std::vector<double>> controlPoints;
    {
        PlateNet p;
        captured([&] { p.net.recomputeGeometry(true, false, false, nullptr); });
        TD::Face *left = faceAt(p.net, 4, 1.0), *right = faceAt(p.net, 4, 5.0);
        ASSERT_TRUE(left && right);
        left->setState(TD::Imprint);
        left->setImprint(12, 30);
        left->setSecondState(TD::Imprint);
        right->setState(TD::Frozen);
        right->setSecondState(TD::Frozen);
        // Control points with many digits.
        NurbsSurf *s = right->getSurface();
        ASSERT_NE(s, nullptr);
        s->controlPointAt(1, 1)[2] = 0.123456789012;
        for (int i = 0; i < s->nuCtrlPts(); ++i)
            for (int j = 0; j < s->nvCtrlPts(); ++j)
                for (int c = 0; c < 3; ++c)
                    controlPoints.push_back({s->cartesianControlPointValue(i, j)[c]});
        // A pending refit survives the save.
        Tamsid::CGridPoint *g = Tamsid::asGridPoint(p.net.pointLists[0]->points[1]);
        g->modified = true;
        bool written = false;
        captured([&] { written = p.net.writeGrid(path.c_str()); });
        ASSERT_TRUE(written);
        EXPECT_TRUE(p.net.saved);
        EXPECT_TRUE(g->modified);
        EXPECT_EQ(fileText(path).substr(0, 10), "Version 4\n");
        EXPECT_NE(fileText(path).find("\nTopology\n"), std::string::npos);
    }
    PlateNet back(false);
    bool read = false;
    captured([&] { read = back.net.readGrid(path.c_str()); });
    std::remove(path.c_str());
    ASSERT_TRUE(read);
    EXPECT_TRUE(back.net.saved);
    EXPECT_EQ(back.net.getPointListCount(), 5);
    TD::Face *left = faceAt(back.net, 4, 1.0), *right = faceAt(back.net, 4, 5.0);
    ASSERT_TRUE(left && right);
    EXPECT_EQ(left->getState(), TD::Imprint);
    EXPECT_EQ(left->getSecondState(), TD::Imprint);
    EXPECT_EQ(left->getImprint1(), 12);
    EXPECT_EQ(left->getImprint2(), 30);
    EXPECT_EQ(right->getState(), TD::Frozen);
    NurbsSurf *s = right->getSurface();
    ASSERT_NE(s, nullptr);
    size_t k = 0;
    for (int i = 0; i < s->nuCtrlPts(); ++i)
        for (int j = 0; j < s->nvCtrlPts(); ++j)
            for (int c = 0; c < 3; ++c, ++k) {
                ASSERT_LT(k, controlPoints.size());
                const double expected = controlPoints[k][0];
                EXPECT_NEAR(s->cartesianControlPointValue(i, j)[c], expected, 1e-8 * std::max(1.0, std::fabs(expected)));
            }
    EXPECT_EQ(k, controlPoints.size());
}

// A file written when the outer ring of the two squares was a face of its own: that stored face
// has no face of the net to go to and is passed over; the squares take their stored records.
TEST(SurfaceNetGridFile, StoredFaceOverTheOtherFacesIsPassedOver)
{
    const std::string path = netGridPath("ring.grid");
    std::remove(path.c_str());
    {
        PlateNet p;
        // The ring through the six nodes of the two rows (node k of a row is point 3 k).
        COffset_PointList *low = p.net.pointLists[0], *high = p.net.pointLists[1];
        CVertex<float, 3> *ringNodes[6] = {low->points[0], low->points[3], low->points[6],
                                           high->points[6], high->points[3], high->points[0]};
        std::vector<std::unique_ptr<GraphAlgorithm::_CVertex>> vertices;
        GraphAlgorithm::Cycle cycle;
        for (int k = 0; k <= 6; ++k) {
            vertices.emplace_back(new GraphAlgorithm::_CVertex(ringNodes[k % 6]));
            cycle.append(vertices.back().get());
        }
        ZQ::List<CCoEdge *> seams;
        for (int i = 0; i < p.net.coEdges.count; ++i)
            if (p.net.coEdges.items[i]->pointList != p.net.pointLists[3])  // not the middle column
                seams.append(p.net.coEdges.items[i]);
        ASSERT_EQ(seams.count, 6);
        ZQ::Set<CVertex<float, 3> *> corners;
        for (int k : {0, 2, 3, 5})
            corners.insert(ringNodes[k]);
        ASSERT_TRUE(p.net.makeFace(cycle, seams, corners));
        captured([&] { p.net.recomputeGeometry(true, false, false, nullptr); });
        ASSERT_NE(faceAt(p.net, 6, 1.0), nullptr);
        TD::Face *left = faceAt(p.net, 4, 1.0);
        ASSERT_NE(left, nullptr);
        left->setState(TD::Frozen);
        left->setSecondState(TD::Frozen);
        bool written = false;
        captured([&] { written = p.net.writeGrid(path.c_str()); });
        ASSERT_TRUE(written);
    }
    // Three stored faces, one with the ring's six nodes.
    const std::string text = fileText(path);
    EXPECT_NE(text.find("\n6 ", text.find("Topology\n")), std::string::npos);
    PlateNet back(false);
    bool read = false;
    captured([&] { read = back.net.readGrid(path.c_str()); });
    std::remove(path.c_str());
    EXPECT_TRUE(read);
    EXPECT_EQ(back.net.gridReadProblem, "");
    int faces = 0;
    for (TD::Face *f = back.net.faces; f; f = f->getNext()) {
        ++faces;
        EXPECT_EQ(f->getFirstLoop()->getCoEdgeCount(), 4);
        EXPECT_NE(f->getSurface(), nullptr);
    }
    EXPECT_EQ(faces, 2);
    TD::Face *left = faceAt(back.net, 4, 1.0), *right = faceAt(back.net, 4, 5.0);
    ASSERT_TRUE(left && right);
    EXPECT_EQ(left->getState(), TD::Frozen);
    EXPECT_EQ(left->getSecondState(), TD::Frozen);
    EXPECT_EQ(right->getState(), TD::ComplexApprox);
    EXPECT_EQ(right->getSecondState(), TD::Draft);
}

// Without online topology the user is asked; No writes nothing, Yes writes version 2.
TEST(SurfaceNetGridFile, QuestionWithoutOnlineTopology)
{
    const std::string path = netGridPath("question.grid");
    std::remove(path.c_str());
    PlateNet p;
    p.net.onlineTopology = false;
    {
        CountingAnswer no(Platform::IDNO);
        EXPECT_FALSE(p.net.writeGrid(path.c_str()));
        EXPECT_EQ(no.questions, 1);
        EXPECT_FALSE(exists(path));
    }
    {
        CountingAnswer yes(Platform::IDYES);
        EXPECT_TRUE(p.net.writeGrid(path.c_str()));
        const std::string text = fileText(path);
        EXPECT_EQ(text.substr(0, 10), "Version 2\n");
        EXPECT_EQ(text.find("Topology"), std::string::npos);
    }
    std::remove(path.c_str());
}

TEST(SurfaceNetGridFile, FailingPaths)
{
    PlateNet p;
    p.net.saved = true;
    const std::string unwritable = netGridPath("missing_dir") + "/x.grid";
    bool r = true;
    captured([&] { r = p.net.writeGrid(unwritable.c_str()); });
    EXPECT_FALSE(r);
    EXPECT_FALSE(p.net.saved);
    EXPECT_FALSE(exists(unwritable));

    PlateNet q(false);
    captured([&] { r = q.net.readGrid(netGridPath("no_such_file.grid").c_str()); });
    EXPECT_FALSE(r);
    EXPECT_FALSE(q.net.saved);
    EXPECT_EQ(q.net.getPointListCount(), 0);
}

// Damaged Topology sections: the poly-lines and rebuilt faces are kept, nothing hangs; a section
// that breaks off is answered with false.
TEST(SurfaceNetGridFile, DamagedTopologySections)
{
    const std::string path = netGridPath("damaged.grid");
    const std::string text = writtenPlateGrid(path);
    const size_t topology = text.find("Topology\n");
    ASSERT_NE(topology, std::string::npos);
    struct Case {
        const char *name;
        std::string text;
        bool whole;
    };
    std::string badNodes = text;
    // Every loop's node line names nodes far outside the list.
    for (size_t at = badNodes.find("\n4 ", topology); at != std::string::npos; at = badNodes.find("\n4 ", at + 1)) {
        const size_t end = badNodes.find('\n', at + 1);
        badNodes.replace(at, end - at, "\n4 900 901 -3 902");
    }
    const Case cases[] = {
        {"cut inside the face records", text.substr(0, topology + (text.size() - topology) / 2), false},
        {"cut after the settings", text.substr(0, text.find('\n', topology + 9) + 1), false},
        {"loop nodes outside the node list", badNodes, true},
        {"version 3 with an empty seam block", "Version 3" + text.substr(9) + "0\n", true},
        {"version 3 seam block without nodes",
         "Version 3\nNodes 0\nPolylines 0\nTopology\n0 5 100\n0.01\n0.05\n0.5\n0\n"
         "2\n0 1 0\nuvSouth uvNorth\n[0,1] [0,1]\n0 0 1\nnull\nnull\n",
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PlateNet back(false);
        const bool r = readTextInto(back.net, path, c.text);
        EXPECT_EQ(r, c.whole);
        for (TD::Face *f = back.net.faces; f; f = f->getNext())
            EXPECT_NE(f->getState(), TD::Naked);
    }
    std::remove(path.c_str());
}

// A file cut anywhere inside its Topology section is answered with false and the line where the
// reading met the end of the file, as a cut node or poly-line record is; the whole file, also
// without its last line end, reads.
TEST(SurfaceNetGridFile, TopologySectionCutShortIsRefusedAtItsEnd)
{
    const std::string path = netGridPath("cut.grid");
    const std::string text = writtenPlateGrid(path);
    const size_t topology = text.find("Topology\n");
    ASSERT_NE(topology, std::string::npos);
    ASSERT_EQ(text.back(), '\n');
    // Cut behind "Topology", behind each line of the settings and the face count, behind every
    // fifth line of the face records, inside a line of numbers and inside the last line.
    std::vector<size_t> cuts;
    size_t lineEnd = text.find('\n', topology);
    for (int line = 0; lineEnd + 1 < text.size(); ++line, lineEnd = text.find('\n', lineEnd + 1))
        if (line <= 5 || line % 5 == 0)
            cuts.push_back(lineEnd + 1);
    const size_t lastLine = text.rfind('\n', text.size() - 2) + 1;
    cuts.push_back(text.find(' ', lastLine) + 1);
    const size_t numbers = text.find("\n0 ", topology + 200);
    ASSERT_NE(numbers, std::string::npos);
    cuts.push_back(numbers + 3);
    ASSERT_GT(cuts.size(), 12u);
    for (size_t cut : cuts) {
        const std::string shortened = text.substr(0, cut);
        SCOPED_TRACE("cut at " + std::to_string(cut) + " of " + std::to_string(text.size()) + " after \"" +
                     shortened.substr(shortened.size() > 30 ? shortened.size() - 30 : 0) + "\"");
        PlateNet back(false);
        const bool r = readTextInto(back.net, path, shortened);
        EXPECT_FALSE(r);
        const int line = int(std::count(shortened.begin(), shortened.end(), '\n')) + 1;
        const std::string at = "line " + std::to_string(line) + ": expected ";
        EXPECT_EQ(back.net.gridReadProblem.substr(0, at.size()), at) << back.net.gridReadProblem;
        EXPECT_NE(back.net.gridReadProblem.find("found the end of the file"), std::string::npos)
            << back.net.gridReadProblem;
        EXPECT_EQ(back.net.gridReadProblemRank, int(gridProblemEnded));
    }
    for (const std::string &whole : {text, text.substr(0, text.size() - 1)}) {
        PlateNet back(false);
        const bool r = readTextInto(back.net, path, whole);
        EXPECT_TRUE(r) << back.net.gridReadProblem;
        EXPECT_EQ(back.net.gridReadProblem, "");
    }
    std::remove(path.c_str());
}

// A saved grid cut at any line end, or at any character of its last stored loop, is refused at the
// line where the file ends, or (cut behind the whole text, or only its last line end) reads as
// the whole file.  The stored faces are never refitted silently from a cut file.
TEST(SurfaceNetGridFile, EveryCutOfASavedGridIsRefusedOrReadWhole)
{
    const std::string path = netGridPath("every_cut.grid");
    const std::string text = writtenPlateGrid(path);
    ASSERT_EQ(text.back(), '\n');
    const PlateRead whole = readPlateText(path, text);
    ASSERT_TRUE(whole.taken) << whole.problem;
    ASSERT_EQ(whole.problem, "");
    // Every face took its stored record (a face left to the reader's own fit would be Initial).
    ASSERT_NE(whole.netText.find("\nComplexApprox\n"), std::string::npos);
    ASSERT_EQ(whole.netText.find("\nInitial\n"), std::string::npos);

    std::vector<size_t> cuts;
    for (size_t at = 0; at + 1 < text.size(); ++at)
        if (text[at] == '\n')
            cuts.push_back(at + 1);
    // Every character of the last loop record: its count line, the word "GeoObject" and its block,
    // " 0" and the line of its node numbers.
    const size_t lastLoop = text.rfind("\n", text.rfind("GeoObject Begin") - 2) + 1;
    ASSERT_LT(lastLoop, text.size());
    for (size_t at = lastLoop; at <= text.size(); ++at)
        cuts.push_back(at);
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

    int refused = 0, identical = 0;
    for (size_t cut : cuts) {
        const std::string shortened = text.substr(0, cut);
        SCOPED_TRACE("cut at " + std::to_string(cut) + " of " + std::to_string(text.size()) + " after \"" +
                     shortened.substr(shortened.size() > 30 ? shortened.size() - 30 : 0) + "\"");
        const PlateRead r = readPlateText(path, shortened);
        if (r.taken) {
            ++identical;
            EXPECT_EQ(r.netText, whole.netText);
            continue;
        }
        ++refused;
        const int line = int(std::count(shortened.begin(), shortened.end(), '\n')) + 1;
        const std::string at = "line " + std::to_string(line) + ": expected ";
        EXPECT_EQ(r.problem.substr(0, at.size()), at) << r.problem;
    }
    // Only the whole text and the whole text without its last line end are taken.
    EXPECT_EQ(identical, 2);
    EXPECT_EQ(refused + identical, int(cuts.size()));
    std::remove(path.c_str());
}

namespace {

// The faces of the net as the sorted lists of their cycles' node coordinates, one face a line.
std::string faceCorners(TD::CSurfaceNet &net)
{
    std::vector<std::string> faces;
    for (TD::Face *f = net.faces; f; f = f->getNext()) {
        std::vector<std::string> corners;
        const ZQ::List<CVertex<float, 3> *> nodes = f->getFirstLoop()->getGridVertices();
        for (int i = 0; i < nodes.count; ++i) {
            std::ostringstream p;
            p << nodes.items[i]->coords[0] << " " << nodes.items[i]->coords[1] << " " << nodes.items[i]->coords[2];
            corners.push_back(p.str());
        }
        std::sort(corners.begin(), corners.end());
        std::string face;
        for (const std::string &c : corners)
            face += "(" + c + ")";
        faces.push_back(face);
    }
    std::sort(faces.begin(), faces.end());
    std::string all;
    for (const std::string &f : faces)
        all += f + "\n";
    return all;
}

}  // namespace

// A poly-line that names a node twice in a row reads as if the repeat were not there: the sample
// net keeps its four faces, and no face spans the ring around them.
TEST(SurfaceNetGridFile, NodeRepeatedInARowAddsNoFace)
{
    const std::string clean = fileText(std::string(testDataDir()) + "/half_cylinder.grid");
    // The first poly-line runs along the axis through nodes 0 to 26 and crosses the arcs at nodes
    // 0, 13 and 26.
    std::string firstLine = "\n27 1\n0";
    for (int k = 1; k < 27; ++k)
        firstLine += " " + std::to_string(k);
    firstLine += "\n";
    ASSERT_NE(clean.find(firstLine), std::string::npos);
    struct Case {
        const char *name;
        std::vector<int> repeats;  // the nodes of the first poly-line named once more behind themselves
    };
    const Case cases[] = {
        {"none", {}},
        {"inside the line", {1}},
        {"three times", {1, 1}},
        {"at a crossing", {13}},
        {"at both ends", {0, 26}},
    };
    const std::string path = netGridPath("repeated_node.grid");
    std::string expected;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> numbers;
        for (int k = 0; k < 27; ++k) {
            numbers.push_back(k);
            for (int r : c.repeats)
                if (r == k)
                    numbers.push_back(k);
        }
        std::string record = "\n" + std::to_string(numbers.size()) + " 1\n";
        for (size_t k = 0; k < numbers.size(); ++k)
            record += (k ? " " : "") + std::to_string(numbers[k]);
        std::string text = clean;
        text.replace(text.find(firstLine), firstLine.size(), record + "\n");
        PlateNet back(false);
        const bool r = readTextInto(back.net, path, text);
        ASSERT_TRUE(r);
        EXPECT_LT(back.net.gridReadProblemRank, int(gridProblemDropped)) << back.net.gridReadProblem;
        captured([&] { back.net.buildTopology(); });
        const std::string corners = faceCorners(back.net);
        if (expected.empty())
            expected = corners;
        EXPECT_EQ(std::count(corners.begin(), corners.end(), '\n'), 4) << corners;
        EXPECT_EQ(corners, expected);
        EXPECT_EQ(back.net.pointLists[0]->getPointCount(), 27);
    }
    std::remove(path.c_str());
}
