// Maps from the global (u, v) of a skin to the local (u, v) of its surfaces: one per skin loop from
// the half-edge samples, or one per face from its outer loop projected onto a reference surface.
#include <iostream>
#include <memory>

#include "containers/messpunkt.h"
#include "numerics/rbf_interpolation.h"
#include "numerics/statistics.h"
#include "nurbs/curve_on_surface.h"
#include "nurbs/line_curve.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/point_approximation.h"
#include "net/skin_topology.h"
#include "platform/debug_file.h"
#include "toolbox/loop_projection.h"

namespace TARVO_SKIN {

bool containsNearVector(const ZQ::List<Vector> &list, const Vector &p, double tol)
{
    const double tol2 = tol * tol;
    for (int i = 0; i < list.count; ++i) {
        const Vector &q = list.items[i];
        double d2 = 0.0;
        // Only the components both vectors have are compared; a point counts as present when its
        // squared distance is below tol squared.
        for (int k = 0; k < q.n && k < p.n; ++k)
            d2 += (q[k] - p[k]) * (q[k] - p[k]);
        if (d2 < tol2)
            return true;
    }
    return false;
}

namespace {

// The samples of a half-edge: its own, else its partner's.
const ZQ::List<Vector> &sampleList(const CHalfEdge *h)
{
    // A half-edge with no samples of its own uses its partner's; the global uv of a pair sampled
    // by fillMissingSamples is stored on only one half-edge unless it is a seam.
    if (h->globalUV.count != 0 || !h->partner)
        return h->globalUV;
    return h->partner->globalUV;
}

// The curve on a surface of a half-edge, with the messages of the map building.
CCONS *checkedSamples(const CHalfEdge *h)
{
    const ZQ::List<Vector> &s = sampleList(h);
    // Empty samples give no curve; a count that differs from the parameter count is only reported,
    // and callers use the shorter of the two.
    if (s.count == 0) {
        std::cout << "uups global uv is empty!" << std::endl;
        return nullptr;
    }
    if (s.count != h->params.count)
        std::cout << "global and local do not match !" << std::endl;
    CCONS *c = dynamic_cast<CCONS *>(h->curve);
    if (!c)
        std::cout << "upps no cons at this stage " << std::endl;
    return c;
}

Vector localAt(CCONS *c, double t)
{
    // The uv of the surface curve at t, taken from its zeroth derivative, with a zero third
    // coordinate.
    const Vector &uv = c->uvDerivatives(0, t)[0][0];
    return Vector(uv[0], uv[1], 0.0);
}

// The debug report of one loop's map: residuals and the gaps its local points leave.
void writeMapQuality(std::ostream &log, const HalfEdgeList &loop, iPolScatteredData &map)
{
    CStatistics residual, partnerGap, ownGap;
    int total = 0;
    for (int i = 0; i < loop.count; ++i) {
        const CHalfEdge *h = loop.items[i];
        const ZQ::List<Vector> &s = sampleList(h);
        CCONS *c = checkedSamples(h);
        log << "edge ID=" << i << std::endl << "pUV=";
        for (int k = 0; k < s.count; ++k)
            log << s.items[k];
        log << std::endl;
        total += s.count;
        if (!c || s.count == 0)
            continue;
        for (int k = 0; k < s.count && k < h->params.count; ++k) {
            const Vector g(s.items[k][0], s.items[k][1], 0.0);
            const Vector local = localAt(c, h->params.items[k]);
            const Vector newLocal = map.evaluate(g);
            // The residual compares the map's local uv with the curve's own uv at the same sample;
            // the gaps measure, in space, how far the surface point at the mapped uv lies from the
            // partner's and the own curve point of sample k.
            residual.add(norm(vectorDifference(newLocal, local)));
            log << "newLocal=" << newLocal;
            const Vector p = c->surface()->pointAt(newLocal[0], newLocal[1]);
            if (h->partner && k < h->partner->params.count)
                partnerGap.add(norm(vectorDifference(p, h->partner->curve->pointAt(h->partner->params.items[k], 0.0))));
            ownGap.add(norm(vectorDifference(p, h->curve->pointAt(h->params.items[k], 0.0))));
        }
    }
    log << "localPointCount=" << total << " guv iPolRes=" << std::endl;
    printStatistics(log, residual) << std::endl << "dS0=";
    printStatistics(log, partnerGap) << std::endl << "dS1=";
    printStatistics(log, ownGap) << std::endl;
}

}  // namespace

bool CSkinTopology::buildGlobalToLocalMaps()
{
    // The log is reopened for each call, so it holds only the last build.
    if (log.is_open())
        log.close();
    Platform::openDebugStream(log, "c:/tmp/guv.log");
    std::ofstream outline;
    Platform::openDebugStream(outline, "c:/tmp/cy-final.out");

    const ZQ::List<HalfEdgeList> loops = walkLoops();
    for (int l = 0; l < loops.count; ++l) {
        const HalfEdgeList &loop = loops.items[l];
        std::cout << "found a loop 2 with " << loop.count << " elems " << std::endl;
        CGlobalToLocalFace *m = new CGlobalToLocalFace;
        // The map is added before the loop is checked, so on the failure below the maps already
        // built and this empty one stay in maps.
        maps.append(m);

        ZQ::List<CParametricGeometry *> surfaces;
        for (int i = 0; i < loop.count; ++i) {
            CCONS *c = dynamic_cast<CCONS *>(loop.items[i]->curve);
            if (c && !surfaces.contains(c->surface()))
                surfaces.append(c->surface());
        }
        // The curves of a loop must all lie on one surface; a loop spread over several surfaces,
        // or without any surface curve, stops the whole build.
        if (surfaces.count != 1) {
            std::cout << "ipps not a correct loops here! " << std::endl;
            log.close();
            return false;
        }

        ZQ::List<Vector> unique;
        int count = 0;
        for (int i = 0; i < loop.count; ++i) {
            const CHalfEdge *h = loop.items[i];
            const ZQ::List<Vector> &s = sampleList(h);
            CCONS *c = checkedSamples(h);
            if (!c)
                continue;
            // Samples without a parameter, or (seam) without a partner sample, give no point.
            for (int k = 0; k < s.count && k < h->params.count; ++k) {
                const double gu = s.items[k][0];
                double gv = s.items[k][1];
                // On a seam the global v of the partner's sample at the same index is used, and
                // samples without a partner value give no point.
                if (h->seamFlag) {
                    if (!h->partner || k >= h->partner->globalUV.count)
                        continue;
                    gv = h->partner->globalUV.items[k][1];
                }
                const Vector g(gu, gv);
                // A global point within 1e-6 of one already added is dropped, so the interpolation
                // never gets the same site twice.
                if (containsNearVector(unique, g, 1e-6))
                    continue;
                unique.append(g);
                ++count;
                m->interpolator->addPoint(Vector(gu, gv, 0.0), localAt(c, h->params.items[k]));
            }
        }
        std::cout << "compute guv on " << count << " #points " << std::endl;
        m->interpolator->setKernel(0);
        m->interpolator->solve(false);
        if (log.is_open())
            writeMapQuality(log, loop, *m->interpolator);

        CMessPunktArray corners;
        for (int i = 0; i < loop.count; ++i) {
            CParametricGeometry *curve = loop.items[i]->curve;
            const CHalfEdge *h = findHalfEdgeOfCurve(curve);
            // The polygon takes the start uv of every curve; only the approximation of the corners
            // drops starts closer than 1e-8 to one already taken.
            const Vector p = h->uvAtCurveStart();
            m->polygon.addVertex(CVertex<double, 3>(p[0], p[1], p[2]));
            m->loops.items[0].append(curve);
            bool near = false;
            for (int k = 0; k < corners.count && !near; ++k)
                near = squaredNorm(vectorDifference(corners.items[k].Point, p)) < 1e-16;
            if (!near)
                corners.append(MessPunkt(p, Vector(1)));
        }
        if (outline) {
            std::unique_ptr<NurbsSurf> c(approximatePoints(corners, false, 0.001, 3, false));
            if (c) {
                c->write(outline);
                outline << std::endl;
            }
        }
    }
    log.close();
    return true;
}

void CSkinTopology::buildProjectedFaceMaps(CParametricGeometry *surface)
{
    // Global maps are switched off, and the u and v ranges are rebuilt from the projected outlines
    // of the faces.
    useGlobalMaps = 0;
    std::ofstream debug;
    Platform::openDebugStream(debug, "c:/tmp/uvdeb.out");
    uRange.reset();
    vRange.reset();
    const double tol = 0.1;
    for (int f = 0; f < faces.count; ++f) {
        CFace *face = faces.items[f];
        if (face->loops.count == 0)
            continue;
        const ZQ::List<CCONS *> own = face->loopCurves(0);
        CLoop *outer = face->loops.items[0];
        if (!outer->isClosed(0.1))
            std::cout << "attention original loop is 3d defectove " << std::endl;
        // Without a surface each face only gets its closedness check, and no maps or polygons are
        // made.
        if (!surface)
            continue;
        ZQ::List<CParametricGeometry *> curves;
        for (int i = 0; i < own.count; ++i)
            curves.append(own.items[i]);
        CLoop *projected = projectLoop(surface, curves);
        faceLoops.append(projected);

        CVertexList *outlinePolygon = new CVertexList;
        int n = 0;
        for (int i = 0; i < projected->numCurves(); ++i) {
            CParCurve *k = projected->curveAt(i);
            ZQ::List<double> t;
            k->facetCurve(t, tol, true, 2000, false, false, -1.0);
            n += t.count - 1;
            // Each curve's last facet point is left out, so in a closed loop the point shared with
            // the next curve's start is added only once; n counts the points added.
            for (int j = 0; j + 1 < t.count; ++j) {
                const Vector g = k->uvCurve()->pointAt(t.items[j], 0.0);
                uRange.add(g[0]);
                vRange.add(g[1]);
                outlinePolygon->addVertex(CVertex<double, 3>(g[0], g[1], 0.0));
            }
        }

        CGlobalToLocalFace *m = new CGlobalToLocalFace;
        maps.append(m);
        ZQ::List<double> q;
        matchLoopCurves(projected, outer, q, tol);
        for (int i = 0; i < outlinePolygon->count(); ++i)
            m->polygon.addVertex(*outlinePolygon->vertices.items[i]);
        m->polygon.reversed = outlinePolygon->reversed;
        // matchLoopCurves returns four values per pair, a global u and v followed by a local u and
        // v; with 10 values there are 2 pairs, and the 2 left over are ignored.
        const int pairs = q.count / 4;
        for (int k = 0; k < pairs; ++k)
            m->interpolator->addPoint(Vector(q.items[4 * k], q.items[4 * k + 1], 0.0),
                                      Vector(q.items[4 * k + 2], q.items[4 * k + 3], 0.0));
        m->loops.items[0].append(outer->curveAt(0));
        std::cout << "pMap on" << pairs << " uvg-uvl pairs " << std::endl;
        m->interpolator->setKernel(1);
        m->interpolator->solve(false);
        std::cout << "nSamplePoints=" << n << std::endl;
        // The map gets its own copy of the outline, and the outline itself is kept in
        // facePolygons.
        facePolygons.append(outlinePolygon);

        // The debug outline needs at least two vertices to form a closed polyline.
        if (debug && outlinePolygon->count() >= 2) {
            ZQ::List<Vector> ring;
            for (int i = 0; i < outlinePolygon->count(); ++i) {
                const CVertex<double, 3> &w = *outlinePolygon->vertices.items[i];
                ring.append(Vector(w[0], w[1], w[2]));
            }
            std::unique_ptr<NurbsSurf> c(makeClosedPolylineCurve(ring.items, ring.count));
            if (c) {
                c->write(debug);
                debug << std::endl;
            }
        }
    }
}

}  // namespace TARVO_SKIN
