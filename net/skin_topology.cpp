/*
 * Builds and queries the half-edge records of a skin. Every vertex takes a serial from a
 * process-wide counter when it is made. That serial, together with each curve's creation number,
 * orders the half-edge set, so lookups and passes do not depend on addresses. In this code a start
 * vertex comes from setPartner, which gives each of two half-edges its start from the other's end.
 * The orientation helpers then compare the curve's ends with those vertices to choose parameters
 * and uv. Each map owns its interpolator, and clear releases the half-edges, the maps and the
 * vertices.
 */
#include "net/skin_topology.h"

#include <iostream>

#include "containers/histogram_item.h"
#include "containers/sort.h"
#include "numerics/rbf_interpolation.h"
#include "nurbs/curve_on_surface.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/parametric_geometry.h"

namespace TARVO_SKIN {

// Same-vertex test for the vertex hash. With the default 0.02, points 0.1 apart give d2 = 0.01 <
// 0.02, so they are not apart. Because the comparison is negated, a NaN distance counts as apart.
bool topoVertexApart(const CVertex<double, 3> &a, const CVertex<double, 3> &b)
{
    double d2 = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double d = a[i] - b[i];
        d2 += d * d;
    }
    return !(d2 < topoVertexTolerance2);
}

// --- vertices ----------------------------------------------------------------------------------

std::atomic<long long> nextTopoVertexSerial(1);

// fetch_add gives each new vertex the next serial. u = v = -1.0 marks the global parameters as
// unknown for hasUV.
CTopoV::CTopoV(const CVertex<double, 3> &p)
    : CVertex<double, 3>(p),
      serial(nextTopoVertexSerial.fetch_add(1)),
      hasSecondUV(false), neighbours(), u(-1.0), v(-1.0), secondU(0.0), secondV(0.0)
{
}

CTopoV::CTopoV(const Vector &p) : CTopoV(CVertex<double, 3>(p[0], p[1], p[2])) {}

// A copy draws a fresh serial instead of taking its source's, so lessBySerial never treats a copy
// as equal to its source.
CTopoV::CTopoV(const CTopoV &o)
    : CVertex<double, 3>(o),
      serial(nextTopoVertexSerial.fetch_add(1)),
      hasSecondUV(o.hasSecondUV),
      neighbours(o.neighbours),
      u(o.u),
      v(o.v),
      secondU(o.secondU),
      secondV(o.secondV),
      meanPoint(o.meanPoint),
      meanNormal(o.meanNormal)
{
}

void CTopoV::addNeighbour(CTopoV *other, CParametricGeometry *curve)
{
    neighbours.append(c_pair<CTopoV *, CParametricGeometry *>(other, curve));
}

CTopoV *copyTopoV(const CTopoV &vertex) { return new CTopoV(vertex); }

bool lessBySerial(CTopoV *const &a, CTopoV *const &b)
{
    // Null sorts first. (null, p) answers true, while (p, null) and (null, null) answer false, so
    // two nulls count as equal.
    if (!a || !b)
        return !a && b;
    return a->serial < b->serial;
}

CPointOnCurveAndVertex::CPointOnCurveAndVertex(CParametricGeometry *c, double t, CTopoV *v)
    : CPointOnCurve(c, t), vertex(v)
{
}

bool pointOnCurveLess(const CPointOnCurveAndVertex &a, const CPointOnCurveAndVertex &b)
{
    // Groups T-join points per curve by creation order rather than by address, then orders them by
    // parameter along the curve.
    if (a.curve != b.curve)
        return CGeoObject::lessByCreation(a.curve, b.curve);
    return a.parameter < b.parameter;
}

void assignVectorPair(CVectorPair &to, const CVectorPair &from) { assignVectorPairInline(to, from); }

// --- half-edges --------------------------------------------------------------------------------

CSkinTopology::CHalfEdge::CHalfEdge(CTopoV *endVertex, CParametricGeometry *pieceCurve, const Interval &pieceRange)
    : params(),
      globalUV(),
      visited(0),
      seamFlag(false),
      partner(nullptr),
      end(endVertex),
      start(nullptr),
      curve(pieceCurve),
      partnerCount(0),
      range(pieceRange)
{
}

bool CSkinTopology::CHalfEdge::operator<(const CHalfEdge &other) const
{
    if (end != other.end)
        return lessBySerial(end, other.end);
    return CGeoObject::lessByCreation(curve, other.curve);
}

void CSkinTopology::CHalfEdge::setPartner(CHalfEdge *other)
{
    if (partner)
        std::cout << " overwriting a Partner! creating non-manifold things " << std::endl;
    // Unlinking with null lowers the count only when a partner was set. Linking while a partner is
    // already set still adds one, which is how partnerCount rises above 1.
    if (!other && partner)
        partnerCount -= 1;
    if (other) {
        partnerCount += 1;
        // The two half-edges run opposite ways: this one starts where the partner ends, and the
        // partner starts where this one ends.
        start = other->end;
        other->start = end;
    }
    partner = other;
}

void CSkinTopology::CHalfEdge::setStartUV(double u, double v)
{
    if (start) {
        start->u = u;
        start->v = v;
    }
}

void CSkinTopology::CHalfEdge::setEndUV(double u, double v)
{
    if (end) {
        end->u = u;
        end->v = v;
    }
}

Vector CSkinTopology::CHalfEdge::chord() const { return vectorDifference(endPoint(), startPoint()); }

// Answers the summed distances when the curve runs with the half-edge, and puts the crossed sums
// in reverse. Example: a curve from (0,0,0) to (1,0,0) with Ps = (0,0,0) and Pe = (1,0,0) gives
// same = 0 and reverse = 2.
double CSkinTopology::CHalfEdge::orientationSums(double &reverse) const
{
    const Vector S = curve->startPoint(), E = curve->endPoint();
    const Vector Ps = startPoint(), Pe = endPoint();
    reverse = norm(vectorDifference(Pe, S)) + norm(vectorDifference(Ps, E));
    return norm(vectorDifference(Ps, S)) + norm(vectorDifference(Pe, E));
}

bool CSkinTopology::CHalfEdge::runsWithCurve() const
{
    double reverse = 0.0;
    // A tie counts as running against the curve, so startParameter then answers the domain's hi.
    return orientationSums(reverse) < reverse;
}

double CSkinTopology::CHalfEdge::startParameter() const
{
    const Interval *d = curve->domain(0);
    return runsWithCurve() ? d->lo : d->hi;
}

double CSkinTopology::CHalfEdge::endParameter() const
{
    const Interval *d = curve->domain(0);
    return runsWithCurve() ? d->hi : d->lo;
}

Vector CSkinTopology::CHalfEdge::uvAtCurveEnd() const
{
    // When the curve runs with the half-edge, its end lies at the end vertex; otherwise it lies at
    // the start vertex.
    return runsWithCurve() ? Vector(end->u, end->v, 0.0) : Vector(start->u, start->v, 0.0);
}

Vector CSkinTopology::CHalfEdge::uvAtCurveStart() const
{
    double reverse = 0.0;
    const double same = orientationSums(reverse);
    // The same test written the other way round: same > reverse means the curve starts at the end
    // vertex.
    return same > reverse ? Vector(end->u, end->v, 0.0) : Vector(start->u, start->v, 0.0);
}

bool CSkinTopology::CHalfEdge::setVertexUV(double u, double v, CTopoV *vertex)
{
    // A piece whose start and end are the same vertex gets both writes.
    if (vertex == start)
        setStartUV(u, v);
    if (vertex == end)
        setEndUV(u, v);
    return true;
}

void CSkinTopology::CHalfEdge::endUV(double &u, double &v) const
{
    u = end->u;
    v = end->v;
}

void CSkinTopology::CHalfEdge::startUV(double &u, double &v) const
{
    u = start->u;
    v = start->v;
}

void CSkinTopology::CHalfEdge::setEndSecondUV(double u, double v)
{
    end->secondU = u;
    end->secondV = v;
    end->hasSecondUV = true;
}

// Dereferences start without a check, so setPartner must have set it before this call.
void CSkinTopology::CHalfEdge::setStartSecondUV(double u, double v)
{
    start->secondU = u;
    start->secondV = v;
    start->hasSecondUV = true;
}

Vector CSkinTopology::CHalfEdge::endPoint() const { return end->position(); }

Vector CSkinTopology::CHalfEdge::startPoint() const { return start->position(); }

// --- maps --------------------------------------------------------------------------------------

CSkinTopology::CGlobalToLocalFace::CGlobalToLocalFace() : loops(), interpolator(createRbfInterpolator()), polygon()
{
    // The map starts with one empty curve list, so loops.items[0] exists for the first curve list.
    loops.append(ZQ::List<CParametricGeometry *>());
}

CSkinTopology::CGlobalToLocalFace::~CGlobalToLocalFace() { delete interpolator; }

bool CSkinTopology::CGlobalToLocalFace::holds(const CParametricGeometry *curve) const
{
    for (int l = 0; l < loops.count; ++l)
        for (int c = 0; c < loops.items[l].count; ++c)
            if (loops.items[l].items[c] == curve)
                return true;
    return false;
}

// --- the skin ----------------------------------------------------------------------------------

CSkinTopology::CSkinTopology() : CTopology(), useGlobalMaps(1), axis(0.0, 0.0, 1.0) {}

CSkinTopology::~CSkinTopology()
{
    // clear releases the half-edges, maps and vertices. The projected outlines and loops are
    // released only here.
    clear();
    facePolygons.deleteAll();
    faceLoops.deleteAll();
}

void CSkinTopology::clear()
{
    boundaryLoops.clear();
    // The half-edges are dropped before the vertices they point at are deleted.
    halfEdges.clear(true, false);
    for (int i = 0; i < maps.count; ++i)
        delete maps.items[i];
    maps.clear();
    vertices.deleteAll();
}

CSkinTopology::CHalfEdge *CSkinTopology::findHalfEdge(const CHalfEdge &probe) const
{
    int pos = 0;
    return halfEdges.find(probe, pos, nullptr) ? halfEdges.items[pos] : nullptr;
}

CSkinTopology::CHalfEdge *CSkinTopology::findOrInsertHalfEdge(const CHalfEdge &probe)
{
    int pos = 0;
    // On a miss, find leaves pos at the probe's place in set order, so inserting the copy there
    // keeps the set ordered.
    if (halfEdges.find(probe, pos, nullptr))
        return halfEdges.items[pos];
    return halfEdges.insertAt(new CHalfEdge(probe), pos);
}

int CSkinTopology::countOuterEdges() const
{
    int n = 0;
    for (int i = 0; i < halfEdges.count; ++i)
        if (halfEdges.items[i]->partnerCount == 0)
            ++n;
    return n;
}

int CSkinTopology::countInnerEdges() const
{
    int inner = 0;
    ValenceHistogram histogram;
    for (int i = 0; i < halfEdges.count; ++i) {
        const CHalfEdge *h = halfEdges.items[i];
        if (h->partnerCount == 1)
            ++inner;
        // One entry per half-edge: the neighbour count of its end vertex.
        addToHistogram(histogram, h->end->neighbours.count);
    }
    for (int i = 0; i < histogram.count; ++i)
        std::cout << histogram.items[i]->valence << " f=" << histogram.items[i]->count << std::endl;
    std::cout << std::endl;
    // Each shared edge has two half-edges with partnerCount 1, so 6 inner half-edges answer 3.
    return inner / 2;
}

static ZQ::List<CParametricGeometry *> curvesWithPartnerCount(const ZQ::Set<CHalfEdge> &edges, int count)
{
    ZQ::List<CParametricGeometry *> out;
    for (int i = 0; i < edges.count; ++i)
        if (edges.items[i]->partnerCount == count)
            out.append(edges.items[i]->curve);
    return out;
}

ZQ::List<CParametricGeometry *> CSkinTopology::outerCurves() const { return curvesWithPartnerCount(halfEdges, 0); }

ZQ::List<CParametricGeometry *> CSkinTopology::innerCurves() const { return curvesWithPartnerCount(halfEdges, 1); }

ZQ::List<CParametricGeometry *> CSkinTopology::nonManifoldCurves() const
{
    ZQ::List<CParametricGeometry *> out;
    for (int i = 0; i < halfEdges.count; ++i) {
        const CHalfEdge *h = halfEdges.items[i];
        if (h->partnerCount > 1) {
            out.append(h->curve);
            // Each non-manifold half-edge adds its curve and then its current partner's curve
            // (null when it has none), so the list comes in pairs.
            out.append(h->partner ? h->partner->curve : nullptr);
        }
    }
    return out;
}

CSkinTopology::CHalfEdge *CSkinTopology::findHalfEdgeOfCurve(const CParametricGeometry *curve) const
{
    // When several half-edges share the curve, the first one in set order is answered.
    for (int i = 0; i < halfEdges.count; ++i)
        if (halfEdges.items[i]->curve == curve)
            return halfEdges.items[i];
    return nullptr;
}

HalfEdgeList CSkinTopology::innerHalfEdgesStartingAt(const CTopoV *vertex) const
{
    HalfEdgeList out;
    for (int i = 0; i < halfEdges.count; ++i)
        if (halfEdges.items[i]->partnerCount == 1 && halfEdges.items[i]->start == vertex)
            out.append(halfEdges.items[i]);
    return out;
}

void appendHalfEdgeVertices(CHalfEdge *const *edges, int count, ZQ::List<CTopoV *> &vertices)
{
    for (int i = 0; i < count; ++i) {
        if (edges[i]->end)
            vertices.append(edges[i]->end);
        if (edges[i]->start)
            vertices.append(edges[i]->start);
    }
}

ZQ::List<CTopoV *> CSkinTopology::allVertices() const
{
    ZQ::List<CTopoV *> out;
    appendHalfEdgeVertices(halfEdges.items, halfEdges.count, out);
    // A vertex shared by several half-edges is appended many times; sortUnique by serial keeps one
    // copy of each.
    out.sortUnique(&lessBySerial);
    return out;
}

bool CSkinTopology::checkStartVertices() const
{
    // Reports every half-edge that has no start, but answers true in every case.
    for (int i = 0; i < halfEdges.count; ++i)
        if (!halfEdges.items[i]->start)
            std::cout << "upps edges[i] pStart should not! be NULL " << std::endl;
    return true;
}

CFace *CSkinTopology::findFaceOfSurface(const void *surface) const
{
    for (int i = 0; i < faces.count; ++i) {
        NurbsSurf *s = faces.items[i]->nurbsSurface();
        // Matches the face's NURBS surface by address. Faces without one are skipped, and the
        // first match wins.
        if (s && static_cast<const void *>(s) == surface)
            return faces.items[i];
    }
    return nullptr;
}

CLoop *CSkinTopology::findLoopOfCurve(CParametricGeometry *curve) const
{
    // Only a curve on a surface can be found in a face loop; any other geometry answers null at
    // once.
    CCONS *cons = dynamic_cast<CCONS *>(curve);
    if (!cons)
        return nullptr;
    for (int f = 0; f < faces.count; ++f) {
        CFace *face = faces.items[f];
        // Faces on other surfaces are skipped before their loops are scanned.
        if (face->baseSurface != cons->surface())
            continue;
        for (int l = 0; l < face->loops.count; ++l) {
            CLoop *loop = face->loops.items[l];
            for (int c = 0; c < loop->numCurves(); ++c)
                if (static_cast<CCONS *>(loop->curveAt(c)) == cons)
                    return loop;
        }
    }
    return nullptr;
}

}  // namespace TARVO_SKIN
