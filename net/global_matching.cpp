// Global seam matching of the surface net: joins, one match per node, master-slave seams and
// sweeps over every seam; and the registration of the seams that run along ribbons.
#include <algorithm>
#include <iostream>
#include <vector>

#include "net/face.h"
#include "net/face_steps.h"
#include "net/seam_patches.h"
#include "net/surface_net.h"
#include "nurbs/constraint.h"
#include "platform/critical_section.h"
#include "plugin/gl_entities.h"

namespace {

// The stored node record of the vertex, made when missing.
CVertexSurfaceInfo *vertexInfoOf(ZQ::Set<CVertexSurfaceInfo> &infos, CVertex<float, 3> *vertex)
{
    // A key built from the vertex finds the stored record, so repeated calls for one vertex return
    // the same record.
    const CVertexSurfaceInfo key(vertex);
    if (CVertexSurfaceInfo *found = infos.findElement(key))
        return found;
    return infos.insert(new CVertexSurfaceInfo(vertex));
}

// Without a progress object, the pass is never treated as aborted.
bool aborted(CProgress *progress) { return progress && progress->isAborted(); }

}  // namespace

namespace TD {

// Returns true as soon as any list is or carries a ribbon, even if no record is added because the
// geometry is null or no co-edge matches.
bool CSurfaceNet::linkFixedBoundaries(int)
{
    bool any = false;
    for (int l = 0; l < pointLists.count; ++l) {
        COffset_PointList *list = pointLists.items[l];
        if (!list->isRibbon && !list->hasRibbon())
            continue;
        any = true;
        CParametricGeometry *g = list->getGeometry();
        if (!g)
            continue;
        for (int i = 0; i < coEdges.count; ++i) {
            CCoEdge *c = coEdges.items[i];
            if (c->pointList != list || (!c->getLeftSurface() && !c->getRightSurface()))
                continue;
            // A co-edge's grid points take precedence over its vertices when locating its two ends
            // in the list.
            const int i0 = list->indexOf(c->gridPoint1 ? c->gridPoint1 : c->vertex1);
            const int i1 = list->indexOf(c->gridPoint2 ? c->gridPoint2 : c->vertex2);
            if (i0 == -1 || i1 == -1)
                continue;
            if (c->hasRibbon())
                std::cout << "link with Fixed Boundary, sharp Edge found." << std::endl;
            // Both indexes must also lie within the list's parameters; otherwise the co-edge is
            // skipped with a warning.
            if (i0 >= list->parameters.count || i1 >= list->parameters.count) {
                std::cout << "*warnign j0,j1 are out of sync wiht pList->tList " << std::endl;
                continue;
            }
            const CPointOnSurfaceBoundary first(g, uvSouth, list->parameters.items[i0], true);
            const CPointOnSurfaceBoundary second(g, uvSouth, list->parameters.items[i1], true);
            // Each end vertex gets a boundary record at its own list parameter on the list's
            // geometry.
            vertexInfoOf(vertexInfos, c->vertex1)->addBoundaryRecord(first, true);
            vertexInfoOf(vertexInfos, c->vertex2)->addBoundaryRecord(second, true);
        }
    }
    return any;
}

bool CSurfaceNet::matchMasterSlaveSeams(double tolerance, double angle)
{
    // Without a matcher there is nothing to match, and the call still reports success.
    if (!matcher)
        return true;
    for (int i = 0; i < matcher->coEdges.count; ++i) {
        CCoEdge *c = matcher->coEdges.items[i];
        if (!c->leftLoop || !c->rightLoop || !c->leftLoop->getOwner() || !c->rightLoop->getOwner())
            continue;
        const int left = c->leftLoop->getOwner()->getSecondState();
        const int right = c->rightLoop->getOwner()->getSecondState();
        // Only seams between faces in different second states, neither of them Planar, are matched
        // here.
        if (left == right || left == Planar || right == Planar)
            continue;
        const bool fixL = left == ComplexApprox, fixR = right == ComplexApprox;
        std::cout << "found a Master-Slave seam " << fixL << " bFixR " << fixR << std::endl;
        // The side whose face is ComplexApprox is held fixed for this one match, and both flags
        // are restored afterwards so that later sweeps see the seam's own settings.
        const bool savedL = c->leftFixed, savedR = c->rightFixed;
        c->leftFixed = fixL;
        c->rightFixed = fixR;
        CSeamPatches single;
        single.lock = getMatcherLock();
        single.addCoEdge(c);
        // A positive angle turns on tangent matching; globalMatch passes -1 when tangents are off.
        single.matchSeams(tolerance, 25, angle > 0.0, angle, false);
        c->leftFixed = savedL;
        c->rightFixed = savedR;
    }
    return true;
}

bool CSurfaceNet::globalMatch(int, bool tangents)
{
    // A run that starts while busy is set returns false at once and changes nothing.
    if (busy)
        return false;
    if (!matcher) {
        std::cout << "global matching: the net has no seam matcher" << std::endl;
        return false;
    }
    busy = true;
    saved = false;
    const double gap = gapTolerance;
    const double angle = angleTolerance;
    g0Statistics.reset();
    g1Statistics.reset();

    // The order matters: node records, seam orientation and fixed boundaries are all set up before
    // joining, node matching and the sweeps.
    updateVertexSurfaceInfos(vertexInfos, coEdges);
    checkSeamOrientation();
    linkFixedBoundaries(0);

    // The matcher's seam list is rebuilt on every run, from the seams with a patch on both sides.
    matcher->coEdges.clear();
    matcher->progress = progress;
    if (progress) {
        progress->start(1, coEdges.count);
        progress->resetCount(0);
    }
    // Joins along every seam with a patch on both sides.
    for (int i = 0; i < coEdges.count; ++i) {
        CCoEdge *c = coEdges.items[i];
        if (!c->getLeftSurface() || !c->getRightSurface())
            continue;
        if (progress)
            progress->step(1);
        if (aborted(progress))
            break;
        matcher->addCoEdge(c);
        // The matcher lock is held only while this seam's surfaces are joined.
        Platform::CSectionGuard guard(getMatcherLock());
        c->joinSurfaces(false);
    }
    // Node records are refreshed because the joins have moved surfaces.
    updateVertexSurfaceInfos(vertexInfos, coEdges);

    // One match of the seams around every node.
    if (!aborted(progress)) {
        std::vector<CVertex<float, 3> *> nodes;
        // Each seam adds both end nodes; after sorting, find keeps only the first of any
        // duplicates.
        for (int i = 0; i < matcher->coEdges.count; ++i) {
            nodes.push_back(matcher->coEdges.items[i]->vertex1);
            nodes.push_back(matcher->coEdges.items[i]->vertex2);
        }
        // By the nodes' identities; nodes without one keep the order of the seams.
        std::stable_sort(nodes.begin(), nodes.end(), [](CVertex<float, 3> *a, CVertex<float, 3> *b) {
            return vertexIdentity(a) < vertexIdentity(b);
        });
        std::vector<CVertex<float, 3> *> distinct;
        for (CVertex<float, 3> *v : nodes)
            if (std::find(distinct.begin(), distinct.end(), v) == distinct.end())
                distinct.push_back(v);
        nodes.swap(distinct);
        if (progress) {
            progress->start(0, static_cast<int>(nodes.size()));
            progress->resetCount(0);
        }
        // The node matches move control points only.
        CCornerUpdatePlan cornerUpdates(vertexInfos);
        for (CVertex<float, 3> *v : nodes) {
            if (progress)
                progress->step(1);
            if (aborted(progress))
                break;
            CSeamPatches local;
            local.lock = getMatcherLock();
            local.progress = progress;
            for (int i = 0; i < matcher->coEdges.count; ++i) {
                CCoEdge *c = matcher->coEdges.items[i];
                if (c->vertex1 == v || c->vertex2 == v)
                    local.addCoEdge(c);
            }
            // The local set holds every seam at this node, and the iteration argument scales with
            // it: three seams give 36.
            local.matchSeams(gap, 12 * local.coEdges.count, true, angle, true);
            cornerUpdates.run(coEdges);
        }
    }

    // Master-slave seams are matched after the node matches and before the sweeps.
    matchMasterSlaveSeams(gap, tangents ? angle : -1.0);

    // Sweeps over every seam until the error levels are reached.
    sweepLimit = 10;
    sweepCount = 0;
    for (;;) {
        g0Statistics.reset();
        g1Statistics.reset();
        ++sweepCount;
        matcher->matchSeams(gap, 10, tangents, angle, false);
        std::cout << "total g1=";
        printStatistics(std::cout, getTangentStatistics()) << std::endl;
        // The sweep limit or an abort is noted now, but the statistics are still printed before
        // the loop ends.
        bool stop = sweepCount >= sweepLimit || aborted(progress);
        // Unless the seams are refined here, nothing moves before the measures below: the
        // ones just taken stand.
        bool refined = false;
        // Refinement happens only when the positional maximum exceeds the gap; the statistics are
        // then read again from the getters.
        if (getPositionalStatistics().max > gap) {
            updateVertexSurfaceInfos(vertexInfos, coEdges);
            matcher->makeHires(gap, true, true, progress);
            refined = true;
        }
        const CStatistics &g0 = refined ? getPositionalStatistics() : g0Statistics;
        std::cout << "global G0=";
        printStatistics(std::cout, g0) << std::endl;
        const CStatistics &g1 = refined ? getTangentStatistics() : g1Statistics;
        std::cout << "global G1=";
        printStatistics(std::cout, g1) << std::endl;
        // Both levels must be met for this stop: the G0 maximum within gap, and the G1 maximum
        // within angle when tangents are on.
        if (!stop && !(g0.max > gap || (tangents && g1.max > angle))) {
            std::cout << " Global Error-Level reached. terminating" << std::endl;
            stop = true;
        }
        // A sweep with no positional samples ends the loop at once.
        if (g0.count == 0)
            stop = true;
        if (stop)
            break;
    }
    // The abort flag is cleared so that the progress object is not left in an aborted state.
    if (progress)
        progress->setAbort(false);
    // Each face that has an entity in the container gets that entity invalidated, even after an
    // abort.
    for (Face *f = faces; f; f = f->getNext()) {
        if (COpenGLEntity *e = faceEntity(container, f))
            e->invalidate();
    }
    return true;
}

}  // namespace TD
