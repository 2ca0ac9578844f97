// Moving the faces of a skin so that their corners and seams meet: a corner pass to the vertices'
// mean points, then a seam pass to the middle of every seam (or onto the side already moved).
#include <algorithm>
#include <cmath>
#include <iostream>

#include "containers/messpunkt.h"
#include "numerics/point_records.h"
#include "numerics/statistics.h"
#include "nurbs/curve_on_surface.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/projection_problems.h"
#include "nurbs/surface_imprint.h"
#include "net/skin_topology.h"
#include "platform/debug_file.h"

namespace TARVO_SKIN {

// Deforms the faces along a skin's inner edges so that first their corners and then their seams
// meet. Mean points and end normals are computed first. The corner pass fits each face's half-edge
// curve ends to their end vertices' mean points. The seam pass fits each half-edge's samples to
// the midpoint with its partner, or onto the partner if that face has already moved, then re-pairs
// the parameters by projection.
double CTopoV::nearestEndParameter(CParametricGeometry *curve, bool *atEnd) const
{
    if (atEnd)
        *atEnd = false;
    const Vector p = position();
    const double dS = squaredNorm(vectorDifference(p, curve->startPoint()));
    const double dE = squaredNorm(vectorDifference(p, curve->endPoint()));
    // The end the vertex is at least as close to wins, so a tie returns the upper domain end with
    // atEnd set.
    if (dS >= dE) {
        if (atEnd)
            *atEnd = true;
        return curve->domain(0)->hi;
    }
    return curve->domain(0)->lo;
}

Vector *CTopoV::computeMeanPoint()
{
    // Averages each neighbour curve's point at the end nearest this vertex; with no neighbours the
    // mean stays at the origin.
    meanPoint = Vector(0.0, 0.0, 0.0);
    for (int i = 0; i < neighbours.count; ++i) {
        CParametricGeometry *curve = neighbours.items[i].second;
        meanPoint.addInPlace(curve->pointAt(nearestEndParameter(curve, nullptr), 0.0));
    }
    meanPoint.divideBy(double(std::max(1, neighbours.count)));
    return &meanPoint;
}

Vector *CTopoV::computeMeanNormal()
{
    // The normals are summed and the sum made unit rather than divided by the count; a zero sum
    // stays zero through the 2.2e-16 floor.
    meanNormal = Vector(0.0, 0.0, 0.0);
    for (int i = 0; i < neighbours.count; ++i) {
        CParametricGeometry *curve = neighbours.items[i].second;
        meanNormal.addInPlace(curve->normalAt(nearestEndParameter(curve, nullptr), 0.0));
    }
    if (neighbours.count > 0)
        meanNormal.divideBy(std::max(std::sqrt(std::max(0.0, squaredNorm(meanNormal))), 2.2e-16));
    return &meanNormal;
}

namespace {

Vector uvOf(CCONS *c, double t)
{
    const Vector uv = c->uvCurve()->pointAt(t, 0.0);
    return Vector(uv[0], uv[1]);
}

// Moves the surface towards the data points; prints "failed!" when the deformation says so.
bool deform(NurbsSurf *surface, CMessPunktArray &points, int maxPoints)
{
    if (!surface)
        return false;
    CMessPunktSubset subset(points);
    subset.selectAll();
    // Every point is used, with tolerance 0.005 and at most maxPoints of them.
    return reduceRbfPoints(*surface, 0.005, subset, maxPoints, 0, 0, false);
}

// The curves of all loops of the face (then its free curves) that have a half-edge, with it.
ZQ::List<c_pair<CCONS *, CHalfEdge *>> faceHalfEdges(const CSkinTopology &skin, CFace *face)
{
    ZQ::List<c_pair<CCONS *, CHalfEdge *>> out;
    const ZQ::List<CCONS *> curves = face->allLoopCurves(true);
    for (int i = 0; i < curves.count; ++i) {
        CHalfEdge *h = skin.findHalfEdgeOfCurve(curves.items[i]);
        if (h)
            out.append(c_pair<CCONS *, CHalfEdge *>(curves.items[i], h));
    }
    return out;
}

}  // namespace

bool CSkinTopology::moveCornersForG1()
{
    // Targets are taken before any face moves, so both passes aim at positions from the undeformed
    // skin.
    for (int i = 0; i < halfEdges.count; ++i) {
        halfEdges.items[i]->end->computeMeanPoint();
        halfEdges.items[i]->computeEndMeanNormal();
    }
    const ZQ::List<CParametricGeometry *> inner = innerCurves();
    for (int i = 0; i < inner.count; ++i)
        std::cout << "mid=" << findHalfEdgeOfCurve(inner.items[i])->end->meanPoint << std::endl;

    // The faces along inner edges, in the order of the skin's face list.
    ZQ::List<CFace *> moving;
    for (int i = 0; i < inner.count; ++i) {
        CCONS *c = dynamic_cast<CCONS *>(inner.items[i]);
        if (!c || !dynamic_cast<NurbsSurf *>(c->surface()))
            continue;
        CFace *face = findFaceOfSurface(static_cast<NurbsSurf *>(c->surface()));
        if (face && !moving.contains(face))
            moving.append(face);
    }
    // Faces follow the skin's face list, so the passes do not depend on the order of the inner
    // curves; moved runs parallel to ordered.
    ZQ::List<CFace *> ordered;
    for (int i = 0; i < faces.count; ++i)
        if (moving.contains(faces.items[i]))
            ordered.append(faces.items[i]);
    ZQ::List<bool> moved;
    for (int i = 0; i < ordered.count; ++i)
        moved.append(false);

    // Corner pass.
    for (int f = 0; f < ordered.count; ++f) {
        CFace *face = ordered.items[f];
        CMessPunktArray points;
        const ZQ::List<c_pair<CCONS *, CHalfEdge *>> curves = faceHalfEdges(*this, face);
        for (int i = 0; i < curves.count; ++i) {
            CCONS *c = curves.items[i].first;
            const CHalfEdge *h = curves.items[i].second;
            const Vector &target = h->end->meanPoint;
            // Each half-edge curve's upper end in uv is pinned to its end vertex's mean point; di
            // prints the current distance.
            points.append(MessPunkt(target, uvOf(c, c->domain(0)->hi)));
            std::cout << "di=" << norm(vectorDifference(target, c->endPoint())) << std::endl;
        }
        std::ofstream out;
        if (Platform::openDebugStream(out, "c:/tmp/corner.mp"))
            for (int i = 0; i < points.count; ++i)
                writeMessPunkt(out, points.items[i]) << std::endl;
        if (!deform(face->nurbsSurface(), points, 723))
            std::cout << "failed!" << std::endl;
    }

    fillMissingSamples(2.0);
    std::ofstream moveOut, g1;
    Platform::openDebugStream(moveOut, "c:/tmp/move.out");
    Platform::openDebugStream(g1, "c:/tmp/g1.mp");

    // Seam pass.
    for (int f = 0; f < ordered.count; ++f) {
        CFace *face = ordered.items[f];
        CMessPunktArray points;
        CStatistics gap, angle;
        const ZQ::List<c_pair<CCONS *, CHalfEdge *>> curves = faceHalfEdges(*this, face);
        for (int i = 0; i < curves.count; ++i) {
            CCONS *c = curves.items[i].first;
            const CHalfEdge *h = curves.items[i].second;
            const CHalfEdge *p = h->partner;
            // w = 0.5 aims at the midpoint. w = 1 applies when the partner's face has already
            // moved in this pass, so this face fits onto it instead of pulling it back.
            double w = 0.5;
            if (p) {
                CCONS *pc = dynamic_cast<CCONS *>(p->curve);
                CFace *other = pc ? findFaceOfSurface(pc->surface()) : nullptr;
                int index = -1;
                if (other && ordered.find(other, index) && moved.items[index])
                    w = 1.0;
            }
            // A partner with fewer samples pairs only as many as it has.
            const int n = p ? std::min(h->params.count, p->params.count) : h->params.count;
            for (int k = 0; k < n; ++k) {
                const double s = h->params.items[k];
                const Vector p1 = h->curve->pointAt(s, 0.0);
                const Vector n1 = h->curve->normalAt(s, 0.0);
                // Without a partner, the target is the point itself, which holds that part of the
                // border in place.
                Vector p2 = p1, n2 = n1;
                if (p) {
                    p2 = p->curve->pointAt(p->params.items[k], 0.0);
                    n2 = p->curve->normalAt(p->params.items[k], 0.0);
                }
                gap.add(norm(vectorDifference(p2, p1)));
                // The clamp keeps acos defined; the angle is recorded in degrees.
                const double q = std::max(-1.0, std::min(1.0, dotProduct(n1, n2)));
                angle.add(std::acos(q) * 180.0 / M_PI);
                points.append(MessPunkt(lerp(p1, p2, w), uvOf(c, s)));
                if (g1)
                    writeMessPunkt(g1, points.items[points.count - 1]) << std::endl;
            }
        }
        // The face is marked before deforming, so later partners treat it as moved even if deform
        // fails.
        moved.items[f] = true;
        std::cout << "mStat=";
        printStatistics(std::cout, gap) << std::endl;
        std::cout << "nStat=";
        printStatistics(std::cout, angle) << std::endl;
        const bool deformed = deform(face->nurbsSurface(), points, 744);

        // Each pair gets one round of alternating projection: h's point onto p's curve from p's
        // parameter, then p's new point back onto h's curve.
        for (int i = 0; i < curves.count; ++i) {
            CHalfEdge *h = curves.items[i].second;
            if (!h->partner)
                continue;
            CHalfEdge *p = h->partner;
            const int n = std::min(h->params.count, p->params.count);
            for (int k = 0; k < n; ++k) {
                double u = p->params.items[k];
                projectPointOnCurve(p->curve, h->curve->pointAt(h->params.items[k], 0.0), u);
                p->params.items[k] = float(u);
                u = h->params.items[k];
                projectPointOnCurve(h->curve, p->curve->pointAt(p->params.items[k], 0.0), u);
                h->params.items[k] = float(u);
            }
        }
        if (!deformed)
            std::cout << "failed!" << std::endl;
    }
    return true;
}

}  // namespace TARVO_SKIN
