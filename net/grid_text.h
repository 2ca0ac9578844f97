#pragma once
// The ".grid" file: the poly-line network of a grid as text, and (written by the surface
// net) its faces with their states and surfaces.
//
//   Version <v>                    4 with online topology, 2 without
//   Nodes <N>                      one record per node (numberGridNodes), in coordinate order:
//   <i> <x> <y> <z> <nx> <ny> <nz>
//   <set1>\t<option1>\t<dx> <dy> <dz>      (from version 2 on)
//   <set2>\t<option2>\t<dx> <dy> <dz>
//   Polylines <M>                  one record per poly-line:
//   <n> <kind>                     1 ordinary, 2 ribbon followed by the ribbon's surface record
//   <node> <node> ...
//   Topology                       (version 4) the net's settings and face records
//
// Numbers are written with precision 9 in the general format, booleans as 0 or 1.  The
// functions here (net/grid_text.cpp) handle the network part for any grid and the pieces of the
// Topology section; the surface net's writeGrid and readGrid (net/grid_file.cpp) put them
// together.  Nothing throws; the readers bound every word and line and never trust a count
// from the file to size anything.

#include <functional>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "containers/list.h"
#include "containers/subset.h"
#include "containers/vertex.h"

class COffset_Grid;
class NurbsSurf;
namespace Tamsid {
class CGridPoint;
}

// The versions the writer produces.
constexpr int gridFileVersionWithTopology = 4;
constexpr int gridFileVersionWithoutTopology = 2;
// Longest keyword the reader takes; the rest of a longer word is dropped.
constexpr int gridFileMaxWord = 127;

// "[" first "," second "]".
std::ostream &writeInterval(std::ostream &out, const std::pair<double, double> &range);
// Skips white space, takes one character, a double, white space, one character, a double,
// white space and one character (the three characters may be any); range is written only
// when both numbers were read.
void readInterval(std::istream &in, std::pair<double, double> &range);
// The three coordinates as floats separated by single blanks.
std::ostream &writeFloatTriple(std::ostream &out, const CVertex<float, 3> &v);
// The surface's text record; nothing for null.
std::ostream &writeSurfaceIfAny(std::ostream &out, NurbsSurf *surface);

// The node list of the file (poly-lines of all kinds, ribbon lists included), in coordinate
// order, as the points whose data each record holds.  The points at one place share one node
// (poly-lines crossing there share it, also when they hold different grid points there), except
// that two different points of one poly-line never share a node: the later one, in list order,
// takes the next node of that place that holds no point of its poly-lines, or a node of its own
// with the same coordinates.  A poly-line holding one grid point twice in a row names a further
// record of that point for each repeat.  So reading the file gives every poly-line its points
// back, and no poly-line names one node twice in a row.  Every grid point held by a list gets its
// node number as its facet index; numbers, when given, gets the node numbers of every list's
// points in list order.
int numberGridNodes(const COffset_Grid &grid, ZQ::SubSet<CVertex<float, 3>> &nodes,
                    std::vector<std::vector<int>> *numbers = nullptr);

// The version line, the Nodes and the Polylines sections of the grid, nodes numbered by
// numberGridNodes.  False when the stream failed.
bool writeGridNetwork(std::ostream &out, COffset_Grid &grid, int version);

// Writes the file through a temporary file beside it that replaces the target only when the
// whole body was written and closed; false (the target untouched, no temporary left) when the
// file cannot be created, the body answers false or a write fails.
bool writeFileReplacing(const char *path, const std::function<bool(std::ostream &)> &body);

// How much a place the grid phase could not read as the format has it weighs: a word or line
// passed over, data dropped (a node number outside the node list, a broken ribbon surface), or
// the end of the reading (a record that does not parse, or a file that holds no poly-line of
// two or more points).
enum GridFileProblemRank { gridProblemNone = 0, gridProblemPassedOver, gridProblemDropped, gridProblemEnded };

// What the grid phase of the reader hands to the topology phase.
struct CGridFileNodes {
    int version;                              // 0 without "Version" line
    bool topologyFound;                       // the word "Topology" was read
    ZQ::List<Tamsid::CGridPoint *> nodes;     // in record order; held by the lists that use them
    // The first place of the highest rank met: "line <n>: expected <what>, found <text>"; empty
    // when the grid phase met none.
    int problemRank;
    std::string problem;

    CGridFileNodes() : version(0), topologyFound(false), problemRank(gridProblemNone) {}
    // The node of a stored number; null outside the node list.
    Tamsid::CGridPoint *node(int i) const { return i >= 0 && i < nodes.count ? nodes.items[i] : nullptr; }
};

// Notes the place at the stream's position ("line <n>: expected <expected>, found <found>", the
// text at the position when found is empty) unless one of that rank or higher is noted already.
void noteGridFileProblem(std::istream &in, CGridFileNodes &file, GridFileProblemRank rank, const std::string &expected,
                         const std::string &found = std::string());

// The grid phase: reads the Version line and the Nodes and Polylines sections up to the word
// "Topology" (or the end), appending the file's poly-lines to the grid's (ids continuing above
// the largest) and marking the grid modified.  Lines starting with any other character than a
// letter, digit or sign are skipped; poly-line numbers outside the node list are dropped, and a
// node number that repeats the one before it in a poly-line is passed over.  A ribbon list takes
// its stored surface and exactly its stored points.  Node records of no list are deleted before
// the answer.  What could not be read as the format has it is noted in the file's problem (when
// the file gave no poly-line of two or more points and nothing else was met, or when a file of
// version 3 or more ends before its Topology section, the end of the file is noted).  May throw
// std::bad_alloc (the net's reader reports it).
void readGridNetwork(std::istream &in, COffset_Grid &grid, CGridFileNodes &file);

// ---- Topology section ----------------------------------------------------------------------------

namespace TD {
class Face;
class Loop;
}  // namespace TD

// The net's settings as the Topology section keeps them.
struct CGridTopologySettings {
    int mode;
    bool hasBezier;  // the mode line held the Bezier degree and the point percentage
    int bezDeg;
    int nPercent;
    double gapTolerance;
    double simplifyTolerance;  // kept in the file, not applied on reading
    double angleTolerance;

    CGridTopologySettings()
        : mode(0), hasBezier(false), bezDeg(5), nPercent(100), gapTolerance(0.0), simplifyTolerance(0.0),
          angleTolerance(0.0)
    {
    }
};

// "Topology", the mode line, the three tolerances, the count of the faces not in state Ribbon
// and their records (the face list from first on, linked by next).  False when the stream failed.
bool writeGridTopology(std::ostream &out, const COffset_Grid &grid, TD::Face *first);

// The mode line (bounded to gridFileMaxWord characters after the mode) and the three tolerance
// lines, white space after them skipped.  False when a number could not be read (the end of the
// file): the caller then applies nothing.
bool readGridTopologySettings(std::istream &in, CGridTopologySettings &settings);

// The stored loop's node numbers as nodes of the file; false when a number lies outside the
// node list (or names a node no poly-line took): such a loop matches no face.
bool resolveLoopNodes(const TD::Loop &loop, const CGridFileNodes &file, ZQ::List<CVertex<float, 3> *> &nodes);

// Whether the loop's cycle runs through exactly these nodes, from the same first node in the
// same direction (no rotation, no reversal).
bool cycleMatchesNodes(TD::Loop &loop, const ZQ::List<CVertex<float, 3> *> &nodes);
