// The ".grid" file text that needs no surface net: the network part (version line, nodes,
// poly-lines) of writer and reader, and the pieces of the Topology section.
#include "net/grid_text.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/token_class.h"
#include "net/face.h"
#include "net/grid_point.h"
#include "net/offset_grid.h"
#include "net/point_list.h"
#include "nurbs/nurbs_surf.h"

std::ostream &writeInterval(std::ostream &out, const std::pair<double, double> &range)
{
    return out << "[" << range.first << "," << range.second << "]";
}

void readInterval(std::istream &in, std::pair<double, double> &range)
{
    double a = 0.0, b = 0.0;
    char c = 0;
    in >> std::ws;
    in.get(c);
    in >> a >> std::ws;
    in.get(c);
    in >> b >> std::ws;
    in.get(c);
    if (!in.fail())
        range = std::make_pair(a, b);
}

std::ostream &writeFloatTriple(std::ostream &out, const CVertex<float, 3> &v)
{
    return out << v.coords[0] << " " << v.coords[1] << " " << v.coords[2];
}

std::ostream &writeSurfaceIfAny(std::ostream &out, NurbsSurf *surface)
{
    if (surface)
        surface->write(out);
    return out;
}

// ---- writer ------------------------------------------------------------------------------------

namespace {

// The order of places: x, then y, then z, compared exactly as floats (vertexLess); a coordinate
// that is not a number lies behind every number and at the place of any other such coordinate,
// so that the order stays strict whatever a point holds.
bool placeLess(const CVertex<float, 3> *a, const CVertex<float, 3> *b)
{
    for (int c = 0; c < 3; ++c) {
        const float x = a->coords[c], y = b->coords[c];
        if (x < y)
            return true;
        if (x > y)
            return false;
        const bool xNumber = x == x, yNumber = y == y;
        if (xNumber != yNumber)
            return xNumber;
    }
    return false;
}

bool samePlace(const CVertex<float, 3> *a, const CVertex<float, 3> *b) { return !placeLess(a, b) && !placeLess(b, a); }

// One node record being made: the points it stands for and the poly-lines that hold them.
struct NodeSlot {
    CVertex<float, 3> *record;   // the point whose data the record holds
    std::vector<int> lists;      // sorted poly-line indices of its points
};

bool shareAList(const std::vector<int> &a, const std::vector<int> &b)
{
    for (std::size_t i = 0, k = 0; i < a.size() && k < b.size();) {
        if (a[i] == b[k])
            return true;
        if (a[i] < b[k])
            ++i;
        else
            ++k;
    }
    return false;
}

}  // namespace

int numberGridNodes(const COffset_Grid &grid, ZQ::SubSet<CVertex<float, 3>> &nodes,
                    std::vector<std::vector<int>> *numbers)
{
    // The distinct points in list order, with the poly-lines that hold each.
    std::vector<CVertex<float, 3> *> points;
    std::vector<std::vector<int>> listsOf;
    std::unordered_map<const CVertex<float, 3> *, int> indexOf;
    std::size_t held = 0;
    for (int i = 0; i < grid.pointLists.count; ++i)
        held += std::size_t(grid.pointLists.items[i]->points.count);
    indexOf.reserve(held);
    points.reserve(held);
    listsOf.reserve(held);
    for (int i = 0; i < grid.pointLists.count; ++i) {
        const COffset_PointList *list = grid.pointLists.items[i];
        for (int k = 0; k < list->points.count; ++k) {
            CVertex<float, 3> *p = list->points.items[k];
            const auto found = indexOf.emplace(p, int(points.size()));
            if (found.second) {
                points.push_back(p);
                listsOf.emplace_back();
            }
            std::vector<int> &lists = listsOf[found.first->second];
            if (lists.empty() || lists.back() != i)
                lists.push_back(i);
        }
    }
    // By place; points at one place stay in list order.
    std::vector<int> order(points.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        order[k] = int(k);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return placeLess(points[a], points[b]); });

    // Every place gets one node, and the points at it share that node (a crossing of poly-lines,
    // also one made of different grid points), except that two different points of one poly-line
    // never share one: such a point takes the first node of its place that holds no point of its
    // poly-lines, or a node of its own.  Reading gives every poly-line back its own points.
    std::vector<NodeSlot> slots;
    std::vector<int> slotOf(points.size(), -1);
    for (std::size_t r = 0; r < order.size();) {
        std::size_t end = r + 1;
        while (end < order.size() && samePlace(points[order[r]], points[order[end]]))
            ++end;
        const std::size_t first = slots.size();
        for (std::size_t k = r; k < end; ++k) {
            const int p = order[k];
            std::size_t s = first;
            while (s < slots.size() && shareAList(slots[s].lists, listsOf[p]))
                ++s;
            slotOf[p] = int(s);
            if (s == slots.size()) {
                slots.push_back(NodeSlot{points[p], std::move(listsOf[p])});
                continue;
            }
            std::vector<int> merged;
            std::merge(slots[s].lists.begin(), slots[s].lists.end(), listsOf[p].begin(), listsOf[p].end(),
                       std::back_inserter(merged));
            slots[s].lists.swap(merged);
        }
        r = end;
    }
    // A poly-line that holds one grid point twice in a row names a record of its own for each
    // repeat (the reader takes a number repeated in a row as one point); such records follow the
    // node of their point.
    std::vector<int> repeatsOf(slots.size(), 0);
    std::vector<std::vector<std::pair<int, int>>> named(grid.pointLists.count);  // slot, repeat or -1
    for (int i = 0; i < grid.pointLists.count; ++i) {
        const COffset_PointList *list = grid.pointLists.items[i];
        for (int k = 0; k < list->points.count; ++k) {
            const int s = slotOf[indexOf[list->points.items[k]]];
            const bool repeat = k > 0 && list->points.items[k] == list->points.items[k - 1];
            named[i].emplace_back(s, repeat ? repeatsOf[s]++ : -1);
        }
    }
    nodes.clear();
    std::vector<int> numberOf(slots.size(), 0);
    for (std::size_t s = 0; s < slots.size(); ++s) {
        numberOf[s] = nodes.count;
        for (int copies = 0; copies <= repeatsOf[s]; ++copies)
            nodes.append(slots[s].record);
    }
    for (std::size_t p = 0; p < points.size(); ++p)
        if (Tamsid::CGridPoint *g = Tamsid::asGridPoint(points[p]))
            g->setFacetIndex(numberOf[slotOf[p]]);
    if (numbers) {
        numbers->assign(grid.pointLists.count, std::vector<int>());
        for (int i = 0; i < grid.pointLists.count; ++i)
            for (const std::pair<int, int> &n : named[i])
                (*numbers)[i].push_back(numberOf[n.first] + 1 + n.second);
    }
    return nodes.count;
}

namespace {

// A direction line: set flag, tab, option flag, tab, the three components.
void writeDirection(std::ostream &out, bool set, bool option, const CVector<float, 3> &d)
{
    out << (set ? 1 : 0) << '\t' << (option ? 1 : 0) << '\t' << d[0] << " " << d[1] << " " << d[2] << '\n';
}

// The usable ribbon surface of a ribbon list, or null.
NurbsSurf *validRibbon(const COffset_PointList *list)
{
    if (!list->isRibbon)
        return nullptr;
    NurbsSurf *s = dynamic_cast<NurbsSurf *>(list->geometry);
    return s && !s->isInvalid() ? s : nullptr;
}

}  // namespace

bool writeGridNetwork(std::ostream &out, COffset_Grid &grid, int version)
{
    ZQ::SubSet<CVertex<float, 3>> nodes;
    std::vector<std::vector<int>> numbers;
    numberGridNodes(grid, nodes, &numbers);
    out.precision(9);
    out << "Version " << version << '\n';
    out << "Nodes " << nodes.count << '\n';
    for (int i = 0; i < nodes.count; ++i) {
        const CVertex<float, 3> &p = *nodes.items[i];
        const Tamsid::CGridPoint *g = Tamsid::asGridPoint(&p);
        const CVector<float, 3> zero;
        out << i << " ";
        writeFloatTriple(out, p) << " ";
        const CVector<float, 3> &n = g ? g->getNormal() : zero;
        out << n[0] << " " << n[1] << " " << n[2] << '\n';
        if (version >= 2) {
            writeDirection(out, g && g->direction1Set, g && g->getOption1(), g ? g->direction1 : zero);
            writeDirection(out, g && g->direction2Set, g && g->getOption2(), g ? g->direction2 : zero);
        }
    }
    out << "Polylines " << grid.pointLists.count << '\n';
    for (int i = 0; i < grid.pointLists.count; ++i) {
        COffset_PointList *list = grid.pointLists.items[i];
        out << list->points.count;
        if (version >= 1) {
            NurbsSurf *ribbon = validRibbon(list);
            if (ribbon) {
                out << " 2" << '\n';
                writeSurfaceIfAny(out, ribbon) << '\n';
            } else {
                out << " 1" << '\n';
            }
        } else {
            out << '\n';
        }
        for (int k = 0; k < list->points.count; ++k)
            out << (k > 0 ? " " : "") << numbers[i][k];
        out << '\n';
    }
    return !out.fail();
}

bool writeFileReplacing(const char *path, const std::function<bool(std::ostream &)> &body)
{
    if (!path || !*path)
        return false;
    const std::string target(path);
    const std::string temporary = target + ".tmp" + std::to_string(static_cast<long>(getpid()));
    bool ok = false;
    {
        std::ofstream out(temporary.c_str(), std::ios::out | std::ios::trunc);
        if (!out.is_open())
            return false;
        ok = body(out);
        out.flush();
        ok = ok && !out.fail();
        out.close();
        ok = ok && !out.fail();
    }
    if (ok && std::rename(temporary.c_str(), target.c_str()) == 0)
        return true;
    std::remove(temporary.c_str());
    return false;
}

// ---- reader: the grid phase ----------------------------------------------------------------------

namespace {

// The line (from 1) at the stream's position, counted from the start of the stream; the stream
// is left as it was.
int lineAtPosition(std::istream &in)
{
    const std::ios::iostate state = in.rdstate();
    in.clear();
    const std::streampos at = in.tellg();
    int line = 1;
    if (at != std::streampos(-1)) {
        in.seekg(0);
        const std::streamoff end = at;
        for (std::streamoff k = 0; k < end; ++k) {
            const int c = in.get();
            if (c == std::char_traits<char>::eof())
                break;
            if (c == '\n')
                ++line;
        }
        in.clear();
        in.seekg(at);
    }
    in.setstate(state);
    return line;
}

// The first 24 characters of the text in quotes, bytes that are not printable shown as '?'.
std::string quoted(const std::string &text)
{
    std::string shown = "\"";
    for (std::size_t k = 0; k < text.size() && k < 24; ++k) {
        const unsigned char c = static_cast<unsigned char>(text[k]);
        shown += c > 32 && c < 127 ? char(c) : '?';
    }
    return shown + "\"";
}

// The text at the stream's position as a message shows it: up to 24 characters of the next run
// of non-white characters in quotes (bytes that are not printable shown as '?'), or "the end of
// the file"; the stream is left as it was.
std::string textAtPosition(std::istream &in)
{
    const std::ios::iostate state = in.rdstate();
    in.clear();
    const std::streampos at = in.tellg();
    std::string text;
    int c = in.peek();
    while (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        in.get();
        c = in.peek();
    }
    while (c != std::char_traits<char>::eof() && !isWhiteSpace(c) && text.size() < 24) {
        in.get();
        text += char(c);
        c = in.peek();
    }
    in.clear();
    if (at != std::streampos(-1))
        in.seekg(at);
    in.setstate(state);
    return text.empty() ? std::string("the end of the file") : quoted(text);
}

}  // namespace

void noteGridFileProblem(std::istream &in, CGridFileNodes &file, GridFileProblemRank rank, const std::string &expected,
                         const std::string &found)
{
    if (file.problemRank >= rank)
        return;
    file.problemRank = rank;
    file.problem = "line " + std::to_string(lineAtPosition(in)) + ": expected " + expected + ", found " +
                   (found.empty() ? textAtPosition(in) : found);
}

namespace {

// A record that does not parse ends the reading: noted with what its part was.
bool readOrNote(std::istream &in, CGridFileNodes &file, const char *expected)
{
    if (!in.fail())
        return true;
    noteGridFileProblem(in, file, gridProblemEnded, expected);
    return false;
}

// One number of a record.  When it does not parse, the place noted is where the number starts,
// so that the note shows the text it was read from (a value out of range, such as 1e39 for a
// float, is taken whole before the read fails) and not the text behind it.
template <class T>
bool readNumberOrNote(std::istream &in, CGridFileNodes &file, T &value, const char *expected)
{
    if (in.fail())
        return false;
    in >> std::ws;
    const std::streampos start = in.eof() ? std::streampos(-1) : in.tellg();
    if (in >> value)
        return true;
    const std::ios::iostate state = in.rdstate();
    in.clear();
    const std::streampos after = in.tellg();
    if (start != std::streampos(-1))
        in.seekg(start);
    noteGridFileProblem(in, file, gridProblemEnded, expected);
    in.clear();
    if (after != std::streampos(-1))
        in.seekg(after);
    in.setstate(state);
    return false;
}

// A node record: the written number (not used), position and normal, and from version 2 on
// the two direction lines.  The new point goes to the node list.
void readNodeRecord(std::istream &in, CGridFileNodes &file)
{
    static const char *const expected = "a node record (number, x y z, nx ny nz)";
    Mesh::CBaseMesh::CBaseHitInfo hit;
    int number = 0;
    bool read = readNumberOrNote(in, file, number, expected);
    for (int c = 0; c < 3; ++c)
        read = read && readNumberOrNote(in, file, hit.coords[c], expected);
    for (int c = 0; c < 3; ++c)
        read = read && readNumberOrNote(in, file, hit.normal[c], expected);
    if (!read)
        return;
    hit.facet = -1;
    Tamsid::CGridPoint *g = new Tamsid::CGridPoint(hit);
    file.nodes.append(g);
    if (file.version < 2)
        return;
    for (int d = 0; d < 2; ++d) {
        static const char *const direction = "a direction line of a node (set flag, option flag, dx dy dz)";
        int set = 0, option = 0;
        CVector<float, 3> v;
        bool read = readNumberOrNote(in, file, set, direction) && readNumberOrNote(in, file, option, direction);
        for (int c = 0; c < 3; ++c)
            read = read && readNumberOrNote(in, file, v[c], direction);
        if (!read)
            return;
        if (d == 0) {
            g->setDirection1(v, set != 0);
            g->setOption1(option > 0);
        } else {
            g->setDirection2(v, set != 0);
            g->setOption2(option > 0);
        }
    }
}

// A poly-line record: the point count, the kind (with a ribbon's surface) and the node
// numbers.  The count only bounds the numbers taken; nothing is sized by it.
void readPolylineRecord(std::istream &in, COffset_Grid &grid, CGridFileNodes &file)
{
    int n = 0;
    if (!(in >> n)) {
        readOrNote(in, file, "the point count of a poly-line");
        return;
    }
    COffset_PointList *list = new COffset_PointList(&grid);
    list->id = grid.getMaxListId() + 1;
    grid.pointLists.append(list);
    if (file.version >= 1) {
        int kind = -1;
        if (!(in >> kind)) {
            readOrNote(in, file, "the kind of a poly-line (1 or 2)");
            kind = -1;
        }
        if (kind == 2) {
            list->setRibbonFlag(true);
            NurbsSurf *ribbon = new NurbsSurf();
            if (ribbon->readBody(in, false) && !ribbon->isInvalid()) {
                // The stored points are the ribbon's markers: attach the surface without the
                // points a fresh ribbon would get, then take exactly the stored ones.
                const ZQ::List<double> none;
                list->setRibbonPiece(ribbon, none, 0, -1);
            } else {
                delete ribbon;
                if (!readOrNote(in, file, "the ribbon surface of a poly-line"))
                    noteGridFileProblem(in, file, gridProblemDropped, "a valid ribbon surface", "an invalid one");
            }
        }
    }
    for (int i = 0; i < n; ++i) {
        int number = -1;
        if (!(in >> number)) {
            readOrNote(in, file, "the node numbers of a poly-line");
            break;
        }
        Tamsid::CGridPoint *g = file.node(number);
        // A node named twice in a row is one point of the line: the repeat is read as if it
        // were not there (as a point of its own it would make the line meet itself).
        if (g && list->points.count > 0 && list->points.items[list->points.count - 1] == g)
            continue;
        if (g)
            list->addPoint(g, false);
        else
            noteGridFileProblem(in, file, gridProblemDropped,
                        file.nodes.count > 0 ? "a node number from 0 to " + std::to_string(file.nodes.count - 1)
                                             : std::string("node records before the poly-lines"),
                        std::to_string(number));
    }
    list->updateRibbonParameters();
}

}  // namespace

void readGridNetwork(std::istream &in, COffset_Grid &grid, CGridFileNodes &file)
{
    grid.modified = true;
    bool nodesMode = false;
    char word[gridFileMaxWord + 1];
    const int listsBefore = grid.pointLists.count;
    while (in.good() && !file.topologyFound) {
        const int t = peekTokenClass(in, nullptr, true);
        if (t == tokenClassLetter) {
            readWord(in, word, gridFileMaxWord);
            int count = 0;
            if (sameWordIgnoringCase(word, "Nodes")) {
                nodesMode = true;
                in >> count;
                readOrNote(in, file, "the node count after Nodes");
            } else if (sameWordIgnoringCase(word, "Polylines")) {
                nodesMode = false;
                in >> count;
                readOrNote(in, file, "the poly-line count after Polylines");
            } else if (sameWordIgnoringCase(word, "Version")) {
                in >> file.version;
                readOrNote(in, file, "the version number after Version");
            } else if (sameWordIgnoringCase(word, "Topology")) {
                file.topologyFound = true;
                skipWhiteSpace(in);
            } else {
                // The stream stands just behind the word, on its line.
                noteGridFileProblem(in, file, gridProblemPassedOver, "Version, Nodes, Polylines or Topology", quoted(word));
            }
        } else if (t == tokenClassNumber) {
            if (nodesMode)
                readNodeRecord(in, file);
            else
                readPolylineRecord(in, grid, file);
        } else if (in.good()) {
            // A line the format does not know ("#", ".", brackets, stray bytes): passed over.
            noteGridFileProblem(in, file, gridProblemPassedOver, "a keyword or a record");
            skipRestOfLine(in);
        }
    }
    // From version 3 on the writer ends the network with the Topology section: a file that ends
    // before it is cut short (anywhere in its nodes or poly-lines, too).
    if (file.version >= 3 && !file.topologyFound && in.eof())
        noteGridFileProblem(in, file, gridProblemEnded, "Topology");
    bool anyPolyline = false;
    for (int i = listsBefore; i < grid.pointLists.count && !anyPolyline; ++i)
        anyPolyline = grid.pointLists.items[i]->points.count >= 2;
    if (!anyPolyline && file.problemRank == gridProblemNone)
        noteGridFileProblem(in, file, gridProblemEnded, "a poly-line of two or more node numbers");
    // Node records no poly-line took are not kept.
    for (int i = 0; i < file.nodes.count; ++i) {
        if (file.nodes.items[i]->useCount == 0) {
            delete file.nodes.items[i];
            file.nodes.items[i] = nullptr;
        }
    }
}

// ---- Topology section ----------------------------------------------------------------------------

bool writeGridTopology(std::ostream &out, const COffset_Grid &grid, TD::Face *first)
{
    out << "Topology" << '\n';
    out << grid.mode << " " << grid.bezDeg << " " << grid.nPercent << '\n';
    out << grid.gapTolerance << '\n' << grid.simplifyTolerance << '\n' << grid.angleTolerance << '\n';
    int count = 0;
    for (TD::Face *f = first; f; f = f->getNext())
        if (f->getState() != TD::Ribbon)
            ++count;
    out << count << '\n';
    for (TD::Face *f = first; f; f = f->getNext())
        if (f->getState() != TD::Ribbon)
            f->write(out);
    return !out.fail();
}

bool readGridTopologySettings(std::istream &in, CGridTopologySettings &settings)
{
    CGridTopologySettings read = settings;
    if (!(in >> read.mode))
        return false;
    std::string line;
    readBoundedLine(in, line, gridFileMaxWord);
    std::istringstream rest(line);
    int b = 0, p = 0;
    read.hasBezier = static_cast<bool>(rest >> b >> p);
    if (read.hasBezier) {
        read.bezDeg = b;
        read.nPercent = p;
    }
    if (!(in >> read.gapTolerance >> read.simplifyTolerance >> read.angleTolerance))
        return false;
    skipWhiteSpace(in);
    settings = read;
    return true;
}

bool resolveLoopNodes(const TD::Loop &loop, const CGridFileNodes &file, ZQ::List<CVertex<float, 3> *> &nodes)
{
    nodes.clear();
    for (int i = 0; i < loop.nodeList.count; ++i) {
        Tamsid::CGridPoint *g = file.node(loop.nodeList.items[i]);
        if (!g)
            return false;
        nodes.append(g);
    }
    return true;
}

bool cycleMatchesNodes(TD::Loop &loop, const ZQ::List<CVertex<float, 3> *> &nodes)
{
    if (nodes.count == 0 || loop.getCycle().count != nodes.count + 1)
        return false;
    const ZQ::List<CVertex<float, 3> *> cycle = loop.getGridVertices();
    if (cycle.count != nodes.count)
        return false;
    for (int i = 0; i < nodes.count; ++i)
        if (cycle.items[i] != nodes.items[i])
            return false;
    return true;
}

