// The surface net's ".grid" files: writeGrid and readGrid with the Topology section.
#include <fstream>
#include <iostream>
#include <new>
#include <string>

#include "platform/token_class.h"
#include "net/face.h"
#include "net/face_steps.h"
#include "net/grid_point.h"
#include "net/grid_text.h"
#include "net/surface_net.h"
#include "numerics/geometry_solvers.h"
#include "nurbs/constraint.h"
#include "nurbs/geo_object.h"
#include "nurbs/nurbs_surf.h"
#include "platform/message_box.h"
#include "platform/wait_cursor.h"
#include "plugin/gl_entities.h"

using TD::CSurfaceNet;
using TD::Face;
using TD::Loop;

namespace {

// The first net face whose first loop runs through exactly these nodes.
TD::Face *faceWithCycle(TD::Face *first, const ZQ::List<CVertex<float, 3> *> &nodes)
{
    for (TD::Face *f = first; f; f = f->getNext())
        if (f->getFirstLoop() && cycleMatchesNodes(*f->getFirstLoop(), nodes))
            return f;
    return nullptr;
}

void readSeamBlock(CSurfaceNet &net, std::istream &in, const CGridFileNodes &file, CGeoRef &registry);

// The Topology section: the rebuilt faces take the stored surfaces, states and imprint pairs of
// the stored faces with the same node cycle.  False when the section breaks off (its settings, its
// face count or a face record cut short, fewer face records than counted, or a last record that
// runs into the end of the file and finds no face): the place is noted in the file's problem, and
// what was read before it is kept.
bool readTopologySection(CSurfaceNet &net, std::istream &in, CGridFileNodes &file)
{
    net.buildTopology();
    for (Face *f = net.faces; f; f = f->getNext())
        f->setState(TD::Initial);
    CGeoRef registry;
    ZQ::List<Face *> readFaces;
    CGridTopologySettings settings;
    settings.bezDeg = net.bezDeg;
    settings.nPercent = net.nPercent;
    bool whole = true;
    for (bool first = true; first || in.good(); first = false) {
        // A pass that meets the end of the file changes nothing, nor does one that finds no
        // settings where a further block would start.  The section itself starts with them, and
        // settings that the end of the file cuts short break it off.
        if (!first) {
            skipWhiteSpace(in);
            if (!in.good())
                break;
        }
        if (!readGridTopologySettings(in, settings)) {
            if (first || in.eof()) {
                noteGridFileProblem(in, file, gridProblemEnded, "the net's settings (mode line, three tolerances)");
                whole = false;
            }
            break;
        }
        if (settings.hasBezier) {
            std::cout << "bezDeg=" << settings.bezDeg << " nPercent=" << settings.nPercent << std::endl;
            net.bezDeg = settings.bezDeg;
            net.nPercent = settings.nPercent;
        }
        net.gapTolerance = settings.gapTolerance;
        net.angleTolerance = settings.angleTolerance;
        net.setMode(settings.mode);
        net.loading = true;
        net.recomputeGeometry(true, false, false, nullptr);
        net.loading = false;

        int count = 0;
        if (!(in >> count)) {
            noteGridFileProblem(in, file, gridProblemEnded, "the count of the stored faces");
            whole = false;
            break;
        }
        skipWhiteSpace(in);
        for (int k = 0; k < count; ++k) {
            Face *stored = new Face();
            readFaces.append(stored);
            // A record the stream ends in, or one that does not parse, ends the reading.
            if (!in.good() || !stored->read(in, 0) || in.fail()) {
                noteGridFileProblem(in, file, gridProblemEnded,
                                    "stored face " + std::to_string(k + 1) + " of " + std::to_string(count));
                whole = false;
                break;
            }
            // A record that runs into the end of the file may end in a number cut short (the
            // writer ends every line): it is taken only when it finds its face.
            const bool endsTheFile = in.eof();
            registry.insert(stored);
            if (stored->getSurface())
                registry.insert(stored->getSurface());
            for (Loop *l = stored->getFirstLoop(); l && whole; l = l->getNext()) {
                ZQ::List<CVertex<float, 3> *> nodes;
                Face *target = resolveLoopNodes(*l, file, nodes) ? faceWithCycle(net.faces, nodes) : nullptr;
                if (!target && endsTheFile) {
                    noteGridFileProblem(in, file, gridProblemEnded,
                                        "stored face " + std::to_string(k + 1) + " of " + std::to_string(count));
                    whole = false;
                    break;
                }
                if (target) {
                    NurbsSurf *surface = stored->getSurface();
                    if (surface)
                        registry.remove(surface);
                    stored->setSurface(nullptr);
                    net.replaceFaceSurface(target, surface);
                    target->setState(stored->getState());
                    target->setSecondState(stored->getSecondState());
                    target->setImprint(stored->getImprint1(), stored->getImprint2());
                    if (COpenGLSasSurf *entity = faceSurfaceEntity(net.container, target)) {
                        double r, g, b;
                        TD::faceStateColour(target->getState(), r, g, b);
                        entity->setColor(r, g, b);
                    }
                }
                registry.insert(l);
            }
            if (!whole)
                break;
        }
        if (!whole)
            break;
        if (file.version == 3)
            readSeamBlock(net, in, file, registry);
        if (peekTokenClass(in, nullptr, true) == tokenClassLetter)
            readWord(in, gridFileMaxWord);
    }
    net.rebuildAllBoundaries();
    for (int i = 0; i < readFaces.count; ++i)
        delete readFaces.items[i];
    return whole;
}

// The seam block of version 3: stored sides, ranges and flags onto the seams of the same ends.
void readSeamBlock(CSurfaceNet &net, std::istream &in, const CGridFileNodes &file, CGeoRef &registry)
{
    int count = 0;
    if (!(in >> count))
        return;
    for (int s = 0; s < count && in.good(); ++s) {
        int a = -1, b = -1, unused = 0, value = 0;
        if (in >> value)
            a = value;
        if (in >> value)
            b = value;
        in >> unused;
        skipWhiteSpace(in);
        if (in.fail())
            return;
        const int n = file.nodes.count;
        if (n == 0) {
            // No node to tie the seam to: the rest of the block names nothing.
            std::cout << "vlist out of range. " << a << " " << b << std::endl;
            return;
        }
        const int ca = clampIndex(a, 0, n);
        const int cb = clampIndex(b, 0, n);
        CCoEdge probe(file.node(ca), file.node(cb), nullptr);
        CCoEdge *found = net.coEdges.findElement(probe);
        CCoEdge *target = found ? found : &probe;
        int left = 0, right = 0;
        readBoundaryPosition(in, left);
        readBoundaryPosition(in, right);
        target->leftPosition = static_cast<BoundaryPosition>(left);
        target->rightPosition = static_cast<BoundaryPosition>(right);
        std::pair<double, double> range(target->leftRange.lo, target->leftRange.hi);
        readInterval(in, range);
        target->leftRange = Interval(range.first, range.second);
        range = std::make_pair(target->rightRange.lo, target->rightRange.hi);
        readInterval(in, range);
        target->rightRange = Interval(range.first, range.second);
        int fixL = 0, fixR = 0, third = 0;
        in >> fixL >> fixR >> third;
        target->leftFixed = fixL != 0;
        target->rightFixed = fixR != 0;
        target->setInitialized(third != 0);
        if (a != ca || b != cb)
            std::cout << "vlist out of range. " << a << " " << b << std::endl;
        if (!found)
            std::cout << "relocation failure for coedges. " << vertexIdentity(probe.vertex1) << " - "
                      << vertexIdentity(probe.vertex2) << " local =" << a << " - " << b << std::endl;
        for (int j = 0; j < 2 && in.good(); ++j) {
            if (peekTokenClass(in, nullptr, true) != tokenClassLetter)
                break;
            const std::string word = readWord(in, gridFileMaxWord);
            if (word != "GeoObject")
                continue;  // "null": no loop
            CGeoObject header;
            if (!header.read(in, 0))
                return;
            Loop *loop = dynamic_cast<Loop *>(registry.findById(header.identifier));
            if (!loop || !found)
                continue;
            ZQ::List<CVertex<float, 3> *> nodes;
            if (!resolveLoopNodes(*loop, file, nodes))
                continue;
            const bool matchesLeft = found->leftLoop && cycleMatchesNodes(*found->leftLoop, nodes);
            const bool matchesRight = !matchesLeft && found->rightLoop && cycleMatchesNodes(*found->rightLoop, nodes);
            if ((matchesLeft && j == 1) || (matchesRight && j == 0)) {
                if (matchesLeft)
                    std::cout << "matched left loop j=" << j << std::endl;
                Loop *swap = found->leftLoop;
                found->leftLoop = found->rightLoop;
                found->rightLoop = swap;
            }
        }
    }
}

}  // namespace

namespace TD {

bool CSurfaceNet::writeGrid(const char *fileName)
{
    removeSinglePointLists();
    if (!onlineTopology &&
        Platform::messageBox("attention: Online topology not active, face attributes (imprint, etc) will not be "
                             "stored ! continue ?",
                             nullptr, Platform::MB_YESNO | Platform::MB_ICONQUESTION) != Platform::IDYES)
        return false;
    const int version = onlineTopology ? gridFileVersionWithTopology : gridFileVersionWithoutTopology;
    // The grid points keep their modified marks: a save does not cancel the refits they ask for.
    const bool written = writeFileReplacing(fileName, [&](std::ostream &out) {
        if (!writeGridNetwork(out, *this, version))
            return false;
        return version < 3 || writeGridTopology(out, *this, faces);
    });
    saved = written;
    return written;
}

bool CSurfaceNet::readGrid(const char *fileName)
{
    Platform::CWaitCursor wait;
    gridReadProblem.clear();
    gridReadProblemRank = gridProblemNone;
    std::ifstream in;
    if (fileName)
        in.open(fileName);
    if (!in.is_open()) {
        std::cout << "cannot open grid file " << (fileName ? fileName : "(null)") << std::endl;
        return false;
    }
    CGridFileNodes file;
    bool topologyWhole = true;
    try {
        readGridNetwork(in, *this, file);
        countVertexUses();
        if (file.version >= 3 && file.topologyFound)
            topologyWhole = readTopologySection(*this, in, file);
        gridReadProblem = file.problem;
        gridReadProblemRank = file.problemRank;
    } catch (const std::bad_alloc &) {
        std::cout << "Memory Low." << std::endl;
        return false;
    }
    linkFixedBoundaries(0);
    updateVertexSurfaceInfos(vertexInfos, coEdges);
    notifyOwner();
    saved = true;
    return topologyWhole;
}

}  // namespace TD
