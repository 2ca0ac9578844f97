// Grid files read, written and read again give the same net each time: the same poly-lines with
// the same points (also points at one place, in a row or apart) and the same faces.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "grid_fixture.h"
#include "net/face.h"
#include "net/grid_text.h"
#include "net/surface_net.h"
#include "nurbs/nurbs_surf.h"
#include "saddle_fixture.h"
#include "support/debug_dir.h"
#include "support/test_environment.h"

namespace gridroundtrip {

using debugdir::fileText;
using gridtest::captured;


template <class T>
std::string bits(T value)
{
    std::ostringstream out;
    out << std::hexfloat << value;
    return out.str();
}

// The grid points of the lists numbered as they first occur, lists in order.
std::unordered_map<const CVertex<float, 3> *, int> pointNumbers(const COffset_Grid &grid)
{
    std::unordered_map<const CVertex<float, 3> *, int> numbers;
    for (int i = 0; i < grid.pointLists.count; ++i)
        for (int k = 0; k < grid.pointLists.items[i]->points.count; ++k)
            numbers.emplace(grid.pointLists.items[i]->points.items[k], int(numbers.size()));
    return numbers;
}

std::string pointText(const std::unordered_map<const CVertex<float, 3> *, int> &numbers, const CVertex<float, 3> *p)
{
    const auto found = numbers.find(p);
    return "#" + (found == numbers.end() ? std::string("?") : std::to_string(found->second)) + "(" +
           bits(p->coords[0]) + " " + bits(p->coords[1]) + " " + bits(p->coords[2]) + ")";
}

// Every poly-line on a line of its own: ribbon mark and points, each point as its grid point's
// number and its coordinates bit for bit.
std::string shapeOf(const COffset_Grid &grid)
{
    const auto numbers = pointNumbers(grid);
    std::string text;
    for (int i = 0; i < grid.pointLists.count; ++i) {
        const COffset_PointList *list = grid.pointLists.items[i];
        text += list->isRibbon ? "ribbon" : "line";
        for (int k = 0; k < list->points.count; ++k)
            text += " " + pointText(numbers, list->points.items[k]);
        text += "\n";
    }
    return text;
}

// Every face on a line of its own, the lines sorted: the corners of its first loop in cycle
// order as shapeOf shows points, its states and imprint pair, and with surfaces its control
// points bit for bit.
std::string facesOf(TD::CSurfaceNet &net, bool surfaces)
{
    const auto numbers = pointNumbers(net);
    std::vector<std::string> faces;
    for (TD::Face *f = net.faces; f; f = f->getNext()) {
        std::string face;
        if (TD::Loop *loop = f->getFirstLoop()) {
            const ZQ::List<CVertex<float, 3> *> corners = loop->getGridVertices();
            for (int i = 0; i < corners.count; ++i)
                face += pointText(numbers, corners.items[i]) + " ";
        }
        face += std::string(TD::faceStateWord(f->getState())) + " " + TD::faceStateWord(f->getSecondState()) + " " +
                std::to_string(f->getImprint1()) + " " + std::to_string(f->getImprint2());
        if (surfaces) {
            if (NurbsSurf *s = f->getSurface()) {
                for (int i = 0; i < s->nuCtrlPts(); ++i)
                    for (int j = 0; j < s->nvCtrlPts(); ++j)
                        for (int c = 0; c < 3; ++c)
                            face += " " + bits(s->cartesianControlPointValue(i, j)[c]);
            } else {
                face += " no surface";
            }
        }
        faces.push_back(face);
    }
    std::sort(faces.begin(), faces.end());
    std::string all;
    for (const std::string &f : faces)
        all += f + "\n";
    return all;
}

// A net on the flat plate [0, 10] x [0, 10].
struct PlateNet {
    gridtest::FlatMesh mesh;
    std::unique_ptr<TD::CSurfaceNet> owned;
    TD::CSurfaceNet &net;
    PlateNet() : owned(new TD::CSurfaceNet()), net(*owned) { net.setMesh(&mesh); }
    ~PlateNet()
    {
        captured([&] {
            net.deleteAllPointLists(false);
            owned.reset();
        });
    }
};

// Open Grid on the text (through a file): whether the net took it whole.
bool openGrid(TD::CSurfaceNet &net, const std::string &path, const std::string &text)
{
    {
        std::ofstream out(path.c_str());
        out << text;
    }
    bool read = false;
    captured([&] { read = net.readGrid(path.c_str()); });
    EXPECT_LT(net.gridReadProblemRank, int(gridProblemDropped)) << net.gridReadProblem;
    return read && net.gridReadProblemRank < gridProblemDropped;
}

// The network part of the file (up to its Topology section).
std::string networkPart(const std::string &text) { return text.substr(0, text.find("Topology\n")); }

// A net as nodes and poly-lines through them, as a file gives it: every node is a grid point of
// its own (several may lie at one place), and poly-lines naming one node share its grid point.
struct Plan {
    std::string name;
    std::vector<std::array<float, 2>> nodes;
    std::vector<std::vector<int>> lines;

    // The node at (x, y) that was made first; a new node when there is none.
    int at(float x, float y)
    {
        for (size_t k = 0; k < nodes.size(); ++k)
            if (nodes[k][0] == x && nodes[k][1] == y)
                return int(k);
        nodes.push_back({x, y});
        return int(nodes.size()) - 1;
    }
    // A further node at the place of the node.
    int twin(int node)
    {
        nodes.push_back(nodes[node]);
        return int(nodes.size()) - 1;
    }
    // The file as a user writes it, version 2, nodes in the order made.
    std::string text() const
    {
        std::ostringstream out;
        out.precision(9);
        out << "Version 2\nNodes " << nodes.size() << "\n";
        for (size_t k = 0; k < nodes.size(); ++k)
            out << k << " " << nodes[k][0] << " " << nodes[k][1] << " 0 0 0 1\n0\t0\t0 0 0\n0\t0\t0 0 0\n";
        out << "Polylines " << lines.size() << "\n";
        for (const std::vector<int> &line : lines) {
            out << line.size() << " 1\n";
            for (size_t k = 0; k < line.size(); ++k)
                out << (k ? " " : "") << line[k];
            out << "\n";
        }
        return out.str();
    }
    // The net laid on the plate: every node a mesh hit of its own.
    void lay(PlateNet &p) const
    {
        std::vector<Tamsid::CGridPoint *> points;
        for (const std::array<float, 2> &n : nodes)
            points.push_back(saddletest::saddlePoint(p.mesh, n[0], n[1]));
        for (const std::vector<int> &line : lines) {
            COffset_PointList *list = new COffset_PointList(&p.net);
            list->id = p.net.getMaxListId() + 1;
            for (int n : line)
                list->appendPoint(points[n]);
            p.net.pointLists.append(list);
        }
        for (size_t k = 0; k < points.size(); ++k)
            if (points[k]->useCount == 0)
                delete points[k];
        p.net.countVertexUses();
    }
};

// Two rows (y = 2 and 8, x from 1 to 9) and three columns (x = 1, 5 and 9) crossing at six
// nodes, two points between neighbouring nodes: two squares.  Lists: the rows, then the columns.
Plan twoSquares(const std::string &name)
{
    Plan plan;
    plan.name = name;
    for (float y : {2.0f, 8.0f}) {
        std::vector<int> row;
        for (int s = 0; s <= 6; ++s)
            row.push_back(plan.at(float(1.0 + 4.0 * s / 3.0), y));
        plan.lines.push_back(row);
    }
    for (float x : {1.0f, 5.0f, 9.0f}) {
        std::vector<int> column;
        for (int s = 0; s <= 3; ++s)
            column.push_back(plan.at(x, float(2 + 2 * s)));
        plan.lines.push_back(column);
    }
    return plan;
}

// A ring round the square [1, 9] x [1, 9] as one poly-line from its corner (1, 1) through the
// middles of its sides and its corners, crossed by two lines through the centre.  The ring ends on
// its first node, or with ownLastPoint on a node of its own at that place; beyond adds a point
// behind that end, so that the line passes its start.
Plan ring(const std::string &name, bool ownLastPoint, bool beyond)
{
    Plan plan;
    plan.name = name;
    std::vector<int> r;
    const float corner[8][2] = {{1, 1}, {5, 1}, {9, 1}, {9, 5}, {9, 9}, {5, 9}, {1, 9}, {1, 5}};
    for (const auto &c : corner)
        r.push_back(plan.at(c[0], c[1]));
    r.push_back(ownLastPoint ? plan.twin(r[0]) : r[0]);
    if (beyond)
        r.push_back(plan.at(0.5f, 0.5f));
    plan.lines.push_back(r);
    plan.lines.push_back({plan.at(5, 1), plan.at(5, 5), plan.at(5, 9)});
    plan.lines.push_back({plan.at(1, 5), plan.at(5, 5), plan.at(9, 5)});
    return plan;
}

// Nets with points at one place, in a row and apart.
std::vector<Plan> plans()
{
    std::vector<Plan> all;
    all.push_back(twoSquares("no two points at one place"));
    {
        Plan p = twoSquares("two in a row");
        p.lines[0].insert(p.lines[0].begin() + 2, p.twin(p.lines[0][1]));
        all.push_back(p);
    }
    {
        Plan p = twoSquares("three in a row");
        const int a = p.twin(p.lines[0][1]), b = p.twin(p.lines[0][1]);
        p.lines[0].insert(p.lines[0].begin() + 2, {a, b});
        all.push_back(p);
    }
    {
        Plan p = twoSquares("in a row at both ends, on crossings");
        p.lines[0].insert(p.lines[0].begin() + 1, p.twin(p.lines[0].front()));
        p.lines[0].push_back(p.twin(p.lines[0].back()));
        all.push_back(p);
    }
    {
        Plan p = twoSquares("in a row at a crossing");
        p.lines[0].insert(p.lines[0].begin() + 4, p.twin(p.lines[0][3]));
        all.push_back(p);
    }
    {
        Plan p = twoSquares("in a row at a crossing, the crossing line holding the second");
        const int second = p.twin(p.lines[0][3]);
        p.lines[0].insert(p.lines[0].begin() + 4, second);
        p.lines[3].front() = second;
        all.push_back(p);
    }
    all.push_back(ring("apart: a closed ring", false, false));
    all.push_back(ring("apart: a ring ending on a point of its own at its start", true, false));
    all.push_back(ring("apart: a line meeting itself", false, true));
    all.push_back(ring("apart: a line coming back to a point of its own", true, true));
    return all;
}

// Open Grid on the text, then Save Grid's network part and Open Grid on what it wrote, twice:
// every read gives the same poly-lines with the same points and the same faces, and the second
// write the same text as the first.
void expectNetworkRoundTrip(const std::string &name, const std::string &text, int minimumFaces)
{
    SCOPED_TRACE(name);
    const debugdir::ScratchDir scratch("gridroundtrip");
    const std::string path = scratch.path + "/network.grid";
    std::string first, firstFaces, written;
    std::string current = text;
    for (int read = 1; read <= 3; ++read) {
        SCOPED_TRACE("read " + std::to_string(read));
        PlateNet p;
        ASSERT_TRUE(openGrid(p.net, path, current));
        captured([&] { p.net.buildTopology(); });
        const std::string shape = shapeOf(p.net), faces = facesOf(p.net, false);
        if (read == 1) {
            first = shape;
            firstFaces = faces;
            EXPECT_GE(std::count(faces.begin(), faces.end(), '\n'), minimumFaces) << faces;
        }
        EXPECT_EQ(shape, first);
        EXPECT_EQ(faces, firstFaces);
        std::ostringstream out;
        ASSERT_TRUE(writeGridNetwork(out, p.net, gridFileVersionWithoutTopology));
        if (read == 3) {
            EXPECT_EQ(out.str(), written);
        }
        written = current = out.str();
    }
}

}  // namespace gridroundtrip

using namespace gridroundtrip;

// Every grid of the data folder reads back as it was read.
TEST(GridFileRoundTrip, DataGridsReadBackTheSame)
{
    const std::string folder = testDataDir();
    std::vector<std::string> names;
    if (DIR *d = opendir(folder.c_str())) {
        while (dirent *e = readdir(d)) {
            const std::string name = e->d_name;
            if (name.size() > 5 && name.compare(name.size() - 5, 5, ".grid") == 0)
                names.push_back(name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    ASSERT_GE(names.size(), 2u) << folder;
    for (const std::string &name : names)
        expectNetworkRoundTrip(name, fileText(folder + "/" + name), 1);
}

// Hand-written grids with points at one place (the smallest: two nodes at one place joined by
// one poly-line) read back as they were read: a poly-line keeps every point.
TEST(GridFileRoundTrip, PointsAtOnePlaceReadBackTheSame)
{
    expectNetworkRoundTrip("two nodes at one place",
                           "Version 1\nNodes 2\n0 0 0 0 0 0 1\n1 0 0 0 0 0 1\nPolylines 1\n2 1\n0 1\n", 0);
    for (const Plan &plan : plans())
        expectNetworkRoundTrip(plan.name, plan.text(), 2);
}

// A net with fitted faces, laid with points at one place, saved and opened, saved and opened
// again: the poly-lines, their points and the faces with their corners, states and surfaces come
// back each time.
TEST(GridFileRoundTrip, SavedNetsWithFacesReadBackTheSame)
{
    const debugdir::ScratchDir scratch("gridroundtrip");
    const std::string path = scratch.path + "/faces.grid";
    for (Plan &plan : plans()) {
        SCOPED_TRACE(plan.name);
        std::string shape, faces, text;
        {
            PlateNet p;
            plan.lay(p);
            captured([&] {
                p.net.buildTopology();
                p.net.recomputeGeometry(true, false, false, nullptr);
            });
            shape = shapeOf(p.net);
            faces = facesOf(p.net, false);
            EXPECT_GE(std::count(faces.begin(), faces.end(), '\n'), 2) << faces;
            bool saved = false;
            captured([&] { saved = p.net.writeGrid(path.c_str()); });
            ASSERT_TRUE(saved);
            text = fileText(path);
        }
        std::string withSurfaces;
        for (int read = 1; read <= 2; ++read) {
            SCOPED_TRACE("read " + std::to_string(read));
            PlateNet p;
            ASSERT_TRUE(openGrid(p.net, path, text));
            EXPECT_EQ(shapeOf(p.net), shape);
            EXPECT_EQ(facesOf(p.net, false), faces);
            if (read == 1)
                withSurfaces = facesOf(p.net, true);
            EXPECT_EQ(facesOf(p.net, true), withSurfaces);
            bool saved = false;
            captured([&] { saved = p.net.writeGrid(path.c_str()); });
            ASSERT_TRUE(saved);
            EXPECT_EQ(networkPart(fileText(path)), networkPart(text));
            text = fileText(path);
        }
    }
}
