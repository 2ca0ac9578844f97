// Seam alignment: patches reversed until their normals agree across every seam between two
// faces, with the seam and node records that the reversal changes repaired.
#include <algorithm>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "net/surface_net.h"
#include "numerics/sparse_solvers.h"
#include "nurbs/nurbs_surf.h"
#include "platform/thread_output.h"
#include "containers/parallel_blocks.h"

namespace {

// A seam between two faces: not along a ribbon edge, a patch on both sides, both positions set.
bool isFaceSeam(CCoEdge *c)
{
    return !c->isRibbonEdge() && c->getLeftSurface() && c->getRightSurface() && c->leftPosition != undefinedPosition &&
           c->rightPosition != undefinedPosition;
}

// The normals of the two sides point to opposite sides at two of the three stations.
bool normalsDisagree(CCoEdge *c)
{
    int negative = 0;
    static const double stations[3] = {0.0, 0.5, 1.0};
    for (double t : stations) {
        Vector nl(3), nr(3);
        if (c->normalsAt(t, nl, nr) && dotProduct(nl, nr) < 0.0)
            ++negative;
    }
    return negative >= 2;
}

aligndata *entryOf(ZQ::Set<aligndata> &entries, NurbsSurf *s)
{
    for (int i = 0; i < entries.count; ++i)
        if (entries.items[i]->surface == s)
            return entries.items[i];
    return nullptr;
}

BoundaryPosition mirroredSide(BoundaryPosition p)
{
    switch (p) {
        case uvWest: return uvEast;
        case uvEast: return uvWest;
        case uvSouthWest: return uvSouthEast;
        case uvSouthEast: return uvSouthWest;
        case uvNorthEast: return uvNorthWest;
        case uvNorthWest: return uvNorthEast;
        default: return p;
    }
}

// The seam side after the patch was reversed in u: west and east change places; along the
// south and north sides the parameter range is mirrored within the u domain.
void mirrorSeamSide(BoundaryPosition &position, Interval &range, double start, double end)
{
    if (position == uvWest || position == uvEast)
        position = mirroredSide(position);
    else
        range = Interval(start + end - range.hi, start + end - range.lo);
}

// Reverses the patch in u and repairs the seams and node records that refer to it.
void reverseCandidate(NurbsSurf *candidate, CCoEdge *seam, ZQ::Set<CCoEdge> &seams, ZQ::Set<CVertexSurfaceInfo> &infos)
{
    const double s = candidate->startU(), e = candidate->endU();
    if (seam->getLeftSurface() == candidate && seam->leftLoop && seam->leftLoop->getOwner())
        seam->leftLoop->getOwner()->mirrorSampleU();
    if (seam->getRightSurface() == candidate && seam->rightLoop && seam->rightLoop->getOwner())
        seam->rightLoop->getOwner()->mirrorSampleU();
    candidate->reverse(0);
    // The reversal keeps the patch's u domain, so that mirrored parameters (p -> s + e - p)
    // stay inside it.
    if (candidate->uKnots && (candidate->startU() != s || candidate->endU() != e))
        candidate->uKnots->setRange(s, e);
    for (int i = 0; i < seams.count; ++i) {
        CCoEdge *c = seams.items[i];
        const bool left = c->getLeftSurface() == candidate, right = c->getRightSurface() == candidate;
        if (left)
            mirrorSeamSide(c->leftPosition, c->leftRange, s, e);
        if (right)
            mirrorSeamSide(c->rightPosition, c->rightRange, s, e);
        if (left || right)
            c->checkOrientation();
    }
    for (int i = 0; i < infos.count; ++i) {
        ZQ::Set<CPointOnSurfaceBoundary> &records = infos.items[i]->records;
        bool changed = false;
        for (int k = 0; k < records.count; ++k) {
            CPointOnSurfaceBoundary *r = records.items[k];
            if (r->surface != candidate)
                continue;
            changed = true;
            if (r->position == uvSouth || r->position == uvNorth)
                r->setPosition(r->position, s + e - r->parameter);
            else
                r->position = mirroredSide(r->position);
        }
        if (!changed)
            continue;
        // The positions are part of the records' order: they are sorted in again.
        ZQ::List<CPointOnSurfaceBoundary *> held;
        for (int k = 0; k < records.count; ++k)
            held.append(records.items[k]);
        records.clear(false, false);
        for (int k = 0; k < held.count; ++k)
            if (records.insert(held.items[k]) != held.items[k])
                delete held.items[k];
    }
}

}  // namespace

int alignSurfaceOrientations(ZQ::Set<CCoEdge> &seams, ZQ::Set<CVertexSurfaceInfo> &infos, ZQ::List<int> &misaligned)
{
    misaligned.clear();
    if (seams.count == 0)
        return 0;
    ZQ::Set<aligndata> entries;
    for (int i = 0; i < seams.count; ++i) {
        CCoEdge *c = seams.items[i];
        if (c->isRibbonEdge())
            continue;
        NurbsSurf *sides[2] = {c->getLeftSurface(), c->getRightSurface()};
        for (NurbsSurf *s : sides)
            if (s && !entryOf(entries, s))
                entries.insert(aligndata{entries.count, s, false});
    }
    if (entries.count == 0)
        return 0;
    entries.items[0]->aligned = true;
    int done = 1, reversed = 0;
    for (int i = 0; i < seams.count; ++i) {
        CCoEdge *c = seams.items[i];
        if (c->getLeftSurface() && c->getLeftSurface() == c->getRightSurface())
            std::cout << "a left-right self referencing coedge has been found from" << vertexIdentity(c->vertex1)
                      << " to " << vertexIdentity(c->vertex2) << " ." << std::endl;
    }
    while (done < entries.count) {
        CCoEdge *seam = nullptr;
        aligndata *candidate = nullptr;
        for (int i = 0; i < seams.count && !seam; ++i) {
            CCoEdge *c = seams.items[i];
            if (!isFaceSeam(c))
                continue;
            aligndata *l = entryOf(entries, c->getLeftSurface());
            aligndata *r = entryOf(entries, c->getRightSurface());
            if (!l || !r || l->aligned == r->aligned)
                continue;
            seam = c;
            candidate = l->aligned ? r : l;
        }
        if (!seam) {
            std::cout << "continuing to next segment." << std::endl;
            for (int i = 0; i < entries.count; ++i)
                if (!entries.items[i]->aligned) {
                    entries.items[i]->aligned = true;
                    break;
                }
            ++done;
            continue;
        }
        candidate->aligned = true;
        ++done;
        if (normalsDisagree(seam)) {
            reverseCandidate(candidate->surface, seam, seams, infos);
            ++reversed;
        }
    }
    for (int i = 0; i < seams.count; ++i) {
        CCoEdge *c = seams.items[i];
        if (!isFaceSeam(c) || !normalsDisagree(c))
            continue;
        std::cout << " edge " << vertexIdentity(c->vertex1) << " to " << vertexIdentity(c->vertex2)
                  << " is probably misaligned." << std::endl;
        misaligned.append(i);
    }
    return reversed;
}

bool isSurfaceAligned(int key, ZQ::Set<aligndata> &entries)
{
    aligndata probe{key, nullptr, false};
    aligndata *e = entries.findElement(probe);
    return e && e->aligned;
}

bool findCoEdgesAtVertex(ZQ::Set<CCoEdge> &seams, CVertex<float, 3> *vertex, CCoEdge *&first, CCoEdge *&second,
                         CParametricGeometry *surface)
{
    first = second = nullptr;
    ZQ::List<int> found;
    for (int i = 0; i < seams.count; ++i) {
        CCoEdge *c = seams.items[i];
        if (c->vertex1 != vertex && c->vertex2 != vertex)
            continue;
        const CParametricGeometry *l = c->getLeftSurface(), *r = c->getRightSurface();
        if ((l && l == surface) || (r && r == surface))
            found.append(i);
    }
    if (found.count != 2) {
        std::cout << "found " << found.count << " coedge(s) for vNum=" << vertexIdentity(vertex)
                  << " something is wrong." << std::endl;
        return false;
    }
    first = seams.items[found.items[0]];
    second = seams.items[found.items[1]];
    return true;
}

namespace {

// Whether the node's corner update reads and writes nothing but its own patch corners: every
// record a corner, neither fixed nor on a curve, of a usable patch with at least two control
// points each way and no collapsed boundary (whose corners move together).
bool movesOwnCornersOnly(const CVertexSurfaceInfo &info)
{
    for (int k = 0; k < info.records.count; ++k) {
        const CPointOnSurfaceBoundary *r = info.records.items[k];
        if (!r->isCorner() || r->fixed || r->curve)
            return false;
        const NurbsSurf *s = dynamic_cast<const NurbsSurf *>(r->surface);
        if (!s || s->isInvalid() || s->dim != 3 || s->degenerateBoundaries.count > 0 || s->nuCtrlPts() < 2 ||
            s->nvCtrlPts() < 2)
            return false;
    }
    return true;
}

// No patch corner is listed at two of the nodes infos[from, to).
bool cornersApart(const ZQ::Set<CVertexSurfaceInfo> &infos, int from, int to)
{
    std::vector<std::pair<const CParametricGeometry *, int>> corners;
    for (int i = from; i < to; ++i) {
        const CVertexSurfaceInfo &info = *infos.items[i];
        for (int k = 0; k < info.records.count; ++k)
            corners.emplace_back(info.records.items[k]->surface, info.records.items[k]->position);
    }
    // Only to find a corner listed twice; nothing depends on this order.
    std::sort(corners.begin(), corners.end());
    return std::adjacent_find(corners.begin(), corners.end()) == corners.end();
}

const int kCornerChunk = 16;  // nodes a thread takes at a time

}  // namespace

int parallelCornerNodes = 64;

CCornerUpdatePlan::CCornerUpdatePlan(ZQ::Set<CVertexSurfaceInfo> &infos) : infos(infos), threads(1)
{
    // Runs of nodes that move their own corners only, long enough and with every corner at one
    // node alone, go together; any other node is updated on its own, in node order.
    if (infos.count >= parallelCornerNodes)
        threads = sparseWorkerCount();
    int from = 0;
    for (int i = 0; i <= infos.count; ++i) {
        if (threads > 1 && i < infos.count && movesOwnCornersOnly(*infos.items[i]))
            continue;
        if (from < i) {
            const bool together = i - from >= parallelCornerNodes && cornersApart(infos, from, i);
            steps.push_back(Step{from, i, together});
        }
        if (i < infos.count)
            steps.push_back(Step{i, i + 1, false});
        from = i + 1;
    }
}

void CCornerUpdatePlan::run(ZQ::Set<CCoEdge> &seams)
{
    for (const Step &step : steps) {
        if (!step.together) {
            for (int i = step.from; i < step.to && i < infos.count; ++i)
                infos.items[i]->updateCorners(seams);
            continue;
        }
        // Each chunk's text is kept apart and written in node order.
        const int chunks = (step.to - step.from + kCornerChunk - 1) / kCornerChunk;
        std::vector<std::string> texts(chunks);
        {
            Platform::CThreadOutputRouting routing;
            ZQ::forEachItem(chunks, threads, [&](int c) {
                Platform::CThreadOutputCapture capture(texts[c]);
                const int end = std::min(step.to, step.from + (c + 1) * kCornerChunk);
                for (int i = step.from + c * kCornerChunk; i < end; ++i)
                    infos.items[i]->updateCorners(seams);
            });
        }
        for (const std::string &text : texts)
            std::cout << text;
    }
}

bool updateVertexSurfaceInfos(ZQ::Set<CVertexSurfaceInfo> &infos, ZQ::Set<CCoEdge> &seams)
{
    CCornerUpdatePlan(infos).run(seams);
    return infos.count > 0;
}

bool hasBadCoEdges(ZQ::Set<CCoEdge> &seams)
{
    int bad = 0;
    for (int i = 0; i < seams.count; ++i) {
        CCoEdge *c = seams.items[i];
        if (c->getLeftSurface() && c->getRightSurface() && !c->checkVertices(0.1))
            ++bad;
    }
    return bad > 0;
}
