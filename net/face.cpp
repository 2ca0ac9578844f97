/*
 * Holds the face and loop records of the net, their state names and colours, and the points that
 * lie on patch boundaries. A face owns its surface and a chain of loops, and each loop owns copied
 * cycle vertices. Both write and read plain text behind the CGeoObject header: a face writes its
 * state words, an optional surface and its loops, and each loop writes the facet indices of its
 * grid points, which reading keeps as its node list. FaceIterator walks the face chain, and
 * LoopIterator walks every loop of every face in turn.
 */
#include "net/face.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <string>

#include "net/grid_point.h"
#include "nurbs/nurbs_surf.h"

namespace TD {

namespace {

struct StateEntry {
    const char *word;
    double r, g, b;
};

// faceStateOfWord answers a row index as the state, so rows must stay in the order of the state
// values.
const StateEntry stateTable[] = {
    {"Naked", 0.9, 0.9, 0.2},
    {"Initial", 0.125, 0.698, 0.666},
    {"Draft", 0.4666, 0.53333, 0.6},
    {"SimpleApprox", 0.9, 0.9, 0.2},
    {"ComplexApprox", 0.9, 0.9, 0.2},
    {"Frozen", 0.9, 0.9, 0.2},
    {"Refresh", 0.9, 0.9, 0.2},
    {"Ribbon", 0.9, 0.9, 0.2},
    {"Imprint", 0.8235294, 0.4117647, 0.1176471},
    {"Planar", 0.596, 0.984, 0.596},
};
const int stateCount = 10;

// The counter is shared by every face and starts at 1, so each constructed face takes a serial no
// other face has, even across threads.
std::atomic<int> nextFaceSerial{1};

// The next word of the stream, or an empty string.
std::string readWord(std::istream &in)
{
    std::string word;
    if (in.good())
        in >> std::setw(256) >> word;
    return in.fail() ? std::string() : word;
}

// The word "GeoObject" must come next; it is consumed.
bool readGeoObjectWord(std::istream &in) { return readWord(in) == "GeoObject"; }

}  // namespace

const char *faceStateWord(int state) { return state >= 0 && state < stateCount ? stateTable[state].word : "Unknown"; }

int faceStateOfWord(const char *word)
{
    // A null, unknown or misspelled word reads as Naked.
    if (!word)
        return Naked;
    for (int s = 0; s < stateCount; ++s) {
        if (std::strcmp(word, stateTable[s].word) == 0)
            return s;
    }
    return Naked;
}

void faceStateColour(int state, double &r, double &g, double &b)
{
    // Out-of-range states take the colour of row 0.
    const StateEntry &e = stateTable[state >= 0 && state < stateCount ? state : 0];
    r = e.r;
    g = e.g;
    b = e.b;
}

// ---- loops ---------------------------------------------------------------------------------------

Loop::Loop() : mark(false), next(nullptr), owner(nullptr) {}

Loop::~Loop()
{
    deleteCycleCopies();
}

void Loop::deleteCycleCopies()
{
    // The closing entry repeats the first copy: every copy is deleted once.
    for (int i = 0; i < cycle.count; ++i) {
        GraphAlgorithm::Vertex *v = cycle.items[i];
        bool earlier = false;
        for (int k = 0; k < i && !earlier; ++k)
            earlier = cycle.items[k] == v;
        if (!earlier)
            delete v;
    }
    cycle.clear();
}

void Loop::setCycle(const ZQ::SubSet<GraphAlgorithm::Vertex> &c)
{
    deleteCycleCopies();
    for (int i = 0; i < c.count; ++i) {
        const GraphAlgorithm::_CVertex *v = dynamic_cast<const GraphAlgorithm::_CVertex *>(c.items[i]);
        // Entries that are not _CVertex become copies without a point, so the cycle keeps its
        // length and positions.
        cycle.append(v ? new GraphAlgorithm::_CVertex(*v) : new GraphAlgorithm::_CVertex(nullptr));
    }
}

namespace {

CVertex<float, 3> *cyclePoint(const GraphAlgorithm::Cycle &cycle, int i)
{
    const GraphAlgorithm::_CVertex *v = dynamic_cast<const GraphAlgorithm::_CVertex *>(cycle.items[i]);
    return v ? v->point : nullptr;
}

}  // namespace

bool Loop::write(std::ostream &out)
{
    const bool result = CGeoObject::write(out);
    out << " 0" << '\n';
    // The last cycle entry is left out because it closes the cycle.
    const int n = cycle.count - 1;
    std::string numbers;
    int written = 0;
    for (int i = 0; i < n; ++i) {
        const Tamsid::CGridPoint *g = Tamsid::asGridPoint(cyclePoint(cycle, i));
        if (!g) {
            std::cout << "uups. pPoint could not! be written" << std::endl;
            continue;
        }
        numbers += " " + std::to_string(g->getFacetIndex());
        ++written;
    }
    // The count written is the number of facet indices actually written, so points that are not
    // grid points are skipped without making read expect more numbers than follow.
    out << written << numbers << '\n';
    return result;
}

bool Loop::read(std::istream &in, int flag)
{
    if (!readGeoObjectWord(in))
        return false;
    const bool result = CGeoObject::read(in, flag);
    int unused = 0, n = 0;
    in >> unused >> n;
    if (!result || in.fail())
        return false;
    nodeList.clear();
    // The count is not trusted to size anything: the numbers are taken one by one, and a record
    // that ends before its count of them is cut short.
    for (int i = 0; i < n; ++i) {
        int node = 0;
        if (!(in >> node))
            return false;
        nodeList.append(node);
    }
    return true;
}

bool Loop::writeNodeList(std::ostream &out)
{
    const int n = cycle.count - 1;
    for (int i = 0; i < n; ++i) {
        const Tamsid::CGridPoint *g = Tamsid::asGridPoint(cyclePoint(cycle, i));
        if (i > 0)
            out << " - ";
        // For example, serials 3 and 7 followed by a point that is not a grid point write "3 - 7 -
        // -1".
        out << (g ? g->getSerial() : -1);
    }
    out << '\n';
    return true;
}

// ---- faces ---------------------------------------------------------------------------------------

Face::Face()
    : next(nullptr), firstLoop(nullptr), surface(nullptr), state(ComplexApprox), secondState(Naked), imprint1(-1),
      imprint2(-1), fitStatistics(false), serial(nextFaceSerial++)
{
}

Face::Face(Loop *first) : Face()
{
    // The loop is told its owner, so a loop can reach back to its face.
    firstLoop = first;
    if (first)
        first->setOwner(this);
}

Face::~Face()
{
    // The face owns its whole loop chain and its surface, so both are freed here.
    while (firstLoop) {
        Loop *l = firstLoop;
        firstLoop = l->next;
        delete l;
    }
    delete surface;
    surface = nullptr;
}

void Face::setSurface(NurbsSurf *s)
{
    surface = s;
    // The samples belong to the surface they were taken on, so setting a surface clears them.
    samples.clear();
}

char *Face::getName(char *buffer) const
{
    if (buffer)
        std::sprintf(buffer, "Face %1i", serial);
    return buffer;
}

void Face::mirrorSampleU()
{
    if (!surface)
        return;
    const double start = surface->startU();
    const double end = surface->endU();
    // Samples come in records of six floats with u first, and any trailing partial record is left
    // as it is. For example, with u running over [0, 2], u = 0.5 becomes 1.5.
    const int records = samples.count / 6;
    for (int r = 0; r < records; ++r) {
        float &u = samples[6 * r];
        u = static_cast<float>(start + end - u);
    }
}

bool Face::write(std::ostream &out)
{
    const bool result = CGeoObject::write(out);
    out << faceStateWord(state) << '\n';
    // Imprint alone writes its two imprint numbers, and read expects them only after that state
    // word.
    if (state == Imprint)
        out << imprint1 << " " << imprint2 << '\n';
    out << faceStateWord(secondState) << '\n';
    if (surface) {
        out << "1" << '\n';
        surface->write(out);
    } else {
        out << "0" << '\n';
    }
    out << " 0" << '\n';
    int loops = 0;
    for (Loop *l = firstLoop; l; l = l->next)
        ++loops;
    out << loops << '\n';
    for (Loop *l = firstLoop; l; l = l->next)
        l->write(out);
    return result;
}

bool Face::read(std::istream &in, int flag)
{
    if (!readGeoObjectWord(in))
        return false;
    const bool result = CGeoObject::read(in, flag);
    if (!result)
        return false;
    state = faceStateOfWord(readWord(in).c_str());
    if (state == Imprint)
        in >> imprint1 >> imprint2;
    secondState = faceStateOfWord(readWord(in).c_str());
    int surfaceFlag = 0;
    in >> surfaceFlag;
    // Only a flag of 1 replaces the surface; any other flag keeps the face's current surface.
    if (surfaceFlag == 1) {
        delete surface;
        surface = new NurbsSurf(in, 0);
    }
    samples.clear();
    int unused = 0, loops = 0;
    in >> unused >> loops;
    // A record cut short anywhere (a state word, the surface, the counts or a loop) fails.
    if (in.fail())
        return false;
    for (int k = 0; k < loops; ++k) {
        Loop *l = new Loop();
        if (!l->read(in, flag)) {
            delete l;
            return false;
        }
        l->setOwner(this);
        // The first loop read replaces the old chain, and each later loop goes in right after it.
        // Loops A, B, C are therefore chained as A, C, B, and a loop that fails to read leaves the
        // loops read before it in place.
        if (k == 0) {
            while (firstLoop) {
                Loop *old = firstLoop;
                firstLoop = old->next;
                delete old;
            }
            firstLoop = l;
        } else {
            l->next = firstLoop->next;
            firstLoop->next = l;
        }
    }
    return result;
}

// ---- iterators -----------------------------------------------------------------------------------

Face *FaceIterator::next()
{
    Face *f = current;
    if (current)
        current = current->next;
    return f;
}

void LoopIterator::advanceToFaceWithLoop()
{
    current = nullptr;
    // Faces without loops are skipped, so current is either a loop or null once the faces run out.
    while (Face *f = faces.next()) {
        if (f->firstLoop) {
            current = f->firstLoop;
            return;
        }
    }
}

void LoopIterator::reset(Face *first)
{
    faces.reset(first);
    advanceToFaceWithLoop();
}

Loop *LoopIterator::next()
{
    Loop *l = current;
    if (!l)
        return nullptr;
    // The walk finishes a face's loop chain before moving on to the next face that has loops.
    if (l->next)
        current = l->next;
    else
        advanceToFaceWithLoop();
    return l;
}

}  // namespace TD

// ---- points on patch boundaries ----------------------------------------------------------------------

int vertexIdentity(const CVertex<float, 3> *v)
{
    const Tamsid::CGridPoint *g = Tamsid::asGridPoint(v);
    // Any vertex that is not a grid point answers -1, so all such vertices compare equal in the
    // orderings built on this.
    return g ? g->getSerial() : -1;
}

bool CVertexSurfaceInfo::operator<(const CVertexSurfaceInfo &other) const
{
    return vertexIdentity(vertex) < vertexIdentity(other.vertex);
}

CPointOnSurfaceBoundary::CPointOnSurfaceBoundary(CParametricGeometry *surface, int position, double parameter,
                                                 bool fixed, CParametricGeometry *curve)
    : position(static_cast<BoundaryPosition>(position)), surface(surface), curve(curve), fixed(fixed),
      parameter(parameter)
{
    // The side position is promoted to a corner when the parameter falls on a side's end.
    setPosition(position, parameter);
}

void CPointOnSurfaceBoundary::setPosition(int p, double t)
{
    position = static_cast<BoundaryPosition>(p);
    parameter = t;
    // Corner and undefined positions are kept as given; only the four sides index the tables
    // below.
    if (!surface || p < uvSouth || p > uvEast)
        return;
    const bool alongU = p == uvSouth || p == uvNorth;
    const double start = alongU ? surface->startU() : surface->startV();
    const double end = alongU ? surface->endU() : surface->endV();
    // Corner at the start and at the end of each side.
    static const BoundaryPosition atStart[5] = {undefinedPosition, uvSouthWest, uvNorthWest, uvSouthWest, uvSouthEast};
    static const BoundaryPosition atEnd[5] = {undefinedPosition, uvSouthEast, uvNorthEast, uvNorthWest, uvNorthEast};
    // The match must be exact, with no tolerance. For example, uvWest at t == startV becomes
    // uvSouthWest. When start equals end, the end corner wins because it is checked last.
    if (t == start)
        position = atStart[p];
    if (t == end)
        position = atEnd[p];
}

Vector CPointOnSurfaceBoundary::getPoint() const
{
    if (surface) {
        NurbsSurf *s = dynamic_cast<NurbsSurf *>(surface);
        // An invalid patch answers the zero vector.
        if (s && s->isInvalid()) {
            std::cout << "failed to evaluate in CPointOnSurfaceBoundary::getPoint" << std::endl;
            return Vector(3);
        }
        const int lastU = s ? s->nuCtrlPts() - 1 : 0;
        const int lastV = s ? s->nvCtrlPts() - 1 : 0;
        switch (position) {
            case uvSouth: return surface->pointAt(parameter, surface->startV());
            case uvNorth: return surface->pointAt(parameter, surface->endV());
            case uvWest: return surface->pointAt(surface->startU(), parameter);
            case uvEast: return surface->pointAt(surface->endU(), parameter);
            default: break;
        }
        // A corner answers the corner control point of the net. A corner on a surface that is not
        // a NurbsSurf falls through to the message and the zero vector.
        if (s && isCorner()) {
            const int i = position == uvSouthWest || position == uvNorthWest ? 0 : lastU;
            const int j = position == uvSouthWest || position == uvSouthEast ? 0 : lastV;
            return s->cartesianControlPointValue(i, j);
        }
        std::cout << "CCoedge::getPoint: do not knwo how to evaluate: " << std::endl;
        return Vector(3);
    }
    // Without a surface the point lies on the curve at the parameter.
    if (curve)
        return curve->pointAt(parameter, 0.0);
    std::cout << " pCons and s could not e valuated " << std::endl;
    return Vector(3);
}

void CPointOnSurfaceBoundary::write(std::ostream &out) const
{
    out << reinterpret_cast<std::uintptr_t>(surface) << " ";
    writeBoundaryPosition(out, position);
    out << " param=" << parameter;
}

bool CPointOnSurfaceBoundary::operator<(const CPointOnSurfaceBoundary &other) const
{
    // Records are ordered by surface creation order, then by position. Two corners of one surface
    // and position compare equal whatever their curve or parameter.
    if (surface != other.surface)
        return CGeoObject::lessByCreation(surface, other.surface);
    if (position != other.position)
        return position < other.position;
    if (isCorner())
        return false;
    if (curve != other.curve)
        return CGeoObject::lessByCreation(curve, other.curve);
    return parameter < other.parameter;
}
