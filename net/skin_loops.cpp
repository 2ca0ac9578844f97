// Skin loops, completion of the vertex uv, half-edge samples with global uv.
#include <climits>
#include <cmath>
#include <iostream>
#include <memory>

#include "containers/messpunkt.h"
#include "numerics/point_records.h"
#include "nurbs/line_curve.h"
#include "nurbs/nearest_parameters.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/point_approximation.h"
#include "nurbs/point_inversion.h"
#include "net/skin_topology.h"
#include "platform/debug_file.h"
#include "toolbox/curve_matching.h"

namespace TARVO_SKIN {

// The visited flags are reset first, since every call walks all half-edges again and the flags of
// an earlier walk would leave every half-edge out.
ZQ::List<HalfEdgeList> CSkinTopology::walkLoops()
{
    for (int i = 0; i < halfEdges.count; ++i)
        halfEdges.items[i]->visited = 0;
    ZQ::List<HalfEdgeList> loops;
    for (int i = 0; i < halfEdges.count; ++i) {
        CHalfEdge *h = halfEdges.items[i];
        if (h->visited)
            continue;
        const CParametricGeometry *startCurve = h->curve;
        HalfEdgeList loop;
        // A half-edge joins at most one loop, so a chain of links that runs into a cycle without
        // passing its first half-edge ends there too.
        while (h) {
            loop.append(h);
            h->visited = 1;
            // The next element is the half-edge of the curve's linkA; the walk stops at a curve
            // with no half-edge, on returning to the start curve, or at a half-edge already placed
            // in a loop.
            CHalfEdge *next = findHalfEdgeOfCurve(static_cast<CParametricGeometry *>(h->curve->linkA()));
            if (!next || next->curve == startCurve || next->visited)
                break;
            h = next;
        }
        loops.append(loop);
    }
    return loops;
}

namespace {

// A curve approximating the points (tolerance 0.001) in its text form and a line end.
void writeApproximation(std::ostream &out, CMessPunktArray &points)
{
    // The approximation is freed at the end; when approximatePoints gives nothing, nothing is
    // written.
    std::unique_ptr<NurbsSurf> curve(approximatePoints(points, false, 0.001, 3, false));
    if (curve) {
        curve->write(out);
        out << std::endl;
    }
}

// The position of sample k among n, from 0 to 1: for n = 5 it gives 0, 0.25, 0.5, 0.75 and 1, and
// a single sample gets 0.
double fraction(int k, int n) { return n > 1 ? double(k) / double(n - 1) : 0.0; }

}  // namespace

bool CSkinTopology::completeVertexUV()
{
    const ZQ::List<CTopoV *> all = allVertices();
    ZQ::List<HalfEdgeList> loops = walkLoops();
    int index = -1;
    // nextLoopToComplete sets index to the chosen loop and returns INT_MAX once no loop is left to
    // complete.
    while (nextLoopToComplete(loops, index) != INT_MAX) {
        const int before = unsetVertexCount(loops.items[index]);
        completeLoopUV(loops.items[index]);
        // A loop without a single known vertex cannot be completed: stop rather than choose it
        // again.
        if (unsetVertexCount(loops.items[index]) >= before)
            break;
    }

    std::ofstream out;
    Platform::openDebugStream(out, "c:/tmp/cy.out");
    // The loops are walked afresh for the interpolation of the remaining vertex uv; the
    // approximations are written only when the debug stream opened, but the interpolation runs
    // either way.
    loops = walkLoops();
    for (int l = 0; l < loops.count; ++l) {
        const HalfEdgeList &loop = loops.items[l];
        std::cout << "found a loop 1 with " << loop.count << " elems " << std::endl;
        ZQ::List<CTopoV *> vertices;
        appendHalfEdgeVertices(loop.items, loop.count, vertices);
        interpolateMissingUV(vertices);
        if (!out)
            continue;
        CMessPunktArray points, uvs;
        for (int i = 0; i < loop.count; ++i) {
            points.append(MessPunkt(loop.items[i]->curve->startPoint(), Vector(1)));
            uvs.append(MessPunkt(loop.items[i]->uvAtCurveStart(), Vector(1)));
        }
        writeApproximation(out, points);
        writeApproximation(out, uvs);
    }

    // The u and v ranges are rebuilt from all vertices after their uv has been completed.
    uRange.reset();
    vRange.reset();
    for (int i = 0; i < all.count; ++i) {
        uRange.add(all.items[i]->u);
        vRange.add(all.items[i]->v);
    }
    return true;
}

void CSkinTopology::fillMissingSamples(double spacing)
{
    for (int i = 0; i < halfEdges.count; ++i) {
        CHalfEdge *h = halfEdges.items[i];
        CHalfEdge *p = h->partner;
        // The uv at the curve ends needs both vertices (of the partner too, when it is sampled).
        if (h->params.count != 0 || !h->start || (p && !p->start))
            continue;
        const bool flip = h->seamFlag || (p && p->seamFlag);
        const Vector a = h->uvAtCurveStart(), b = h->uvAtCurveEnd();
        if (p) {
            ZQ::List<parameter_pair> pairs;
            // The parameter pairs come from matching the two curves at the given spacing; h's
            // global uv runs linearly from its start uv to its end uv over the samples.
            matchCurveParameters(h->curve, p->curve, spacing, pairs, false);
            const int n = pairs.count;
            h->params.clear();
            h->globalUV.clear();
            p->params.clear();
            for (int k = 0; k < n; ++k) {
                h->params.append(pairs.items[k].first);
                p->params.append(pairs.items[k].second);
                h->globalUV.append(lerp(a, b, fraction(k, n)));
            }
            // Only a seam pair gives the partner its own global uv, running backwards from its
            // end: for n = 3 it reads b2, the midpoint, a2; otherwise the partner's global uv
            // stays empty.
            if (flip) {
                const Vector a2 = p->uvAtCurveStart(), b2 = p->uvAtCurveEnd();
                p->globalUV.clear();
                for (int k = 0; k < n; ++k)
                    p->globalUV.append(lerp(a2, b2, 1.0 - fraction(k, n)));
            }
        } else {
            ZQ::List<double> s;
            // Without a partner the samples follow arc length, capped at 10000.
            h->curve->arcLengthSamplesBySpacing(s, spacing, 10000);
            for (int k = 0; k < s.count; ++k) {
                h->params.append(float(s.items[k]));
                h->globalUV.append(lerp(a, b, fraction(k, s.count)));
            }
        }
    }
}

bool CSkinTopology::vertexUVFromSurface(NurbsSurf *surface)
{
    const ZQ::List<CTopoV *> all = allVertices();
    CMessPunktArray points;
    for (int i = 0; i < all.count; ++i) {
        const Vector position = all.items[i]->position();
        double u = 0.0, v = 0.0;
        // Each vertex gets a first guess of its surface uv from nearestSurfaceParameters;
        // PointInversion then refines all points, and the uv is read back from points in vertex
        // order.
        nearestSurfaceParameters(surface, u, v, position, 20);
        points.append(MessPunkt(position, Vector(u, v)));
    }
    CMessPunktSubset subset(points);
    subset.selectAll();
    PointInversion(surface, &subset, 20);
    for (int i = 0; i < all.count; ++i) {
        all.items[i]->u = points.items[i].uv[0];
        all.items[i]->v = points.items[i].uv[1];
    }
    return true;
}

void CSkinTopology::scaleVertexU(double a, double b, double vValue)
{
    // A zero divisor leaves u as it is.
    if (std::abs(b) < 1e-12)
        return;
    const ZQ::List<CTopoV *> all = allVertices();
    for (int i = 0; i < all.count; ++i)
        if (all.items[i]->v == vValue)
            all.items[i]->u = a * all.items[i]->u / b;
}

bool CSkinTopology::writeEdges(const char *fileName) const
{
    const std::string path = Platform::debugFilePath(fileName);
    std::ofstream out;
    // The file is opened only for a non-empty path; when it is not open, or a half-edge has no
    // start vertex, the half-edge is skipped, and true is returned in every case.
    if (!path.empty())
        out.open(path.c_str());
    for (int i = 0; i < halfEdges.count; ++i) {
        const CHalfEdge *h = halfEdges.items[i];
        if (!out || !h->start)
            continue;
        std::unique_ptr<NurbsSurf> line(makeLineCurve(h->startPoint(), h->endPoint()));
        line->write(out);
        out << std::endl;
    }
    return true;
}

}  // namespace TARVO_SKIN
