// Global (u, v) of skin vertices: integration along half-edges around an axis, and scattered-data
// interpolation from the vertices that already have parameters.
#include <climits>
#include <iostream>
#include <memory>

#include "containers/sort.h"
#include "numerics/rbf_interpolation.h"
#include "nurbs/line_curve.h"
#include "nurbs/nurbs_surf.h"
#include "net/skin_topology.h"
#include "platform/debug_file.h"

namespace TARVO_SKIN {

namespace {

// The straight uv segment from (u0, v0) to (u1, v1) in its text form and a line end.
void writeUVSegment(std::ostream &out, double u0, double v0, double u1, double v1)
{
    // An output stream that failed to open makes this a no-op, so integration behaves the same
    // with or without the output file.
    if (!out)
        return;
    std::unique_ptr<NurbsSurf> line(makeLineCurve(Vector(u0, v0, 0.0), Vector(u1, v1, 0.0)));
    line->write(out);
    out << std::endl;
}

}  // namespace

// Walks the curve in ten equal parameter steps, starting from the start vertex's (u, v). Each
// chord c splits into dv = c·a along the axis and a remainder o with a's component removed. The
// length of o becomes |du|, signed by the side of a × normal on which o lies. Example with a =
// (0,0,1): chord (0.3, 0, 0.4) gives dv = 0.4, o = (0.3, 0, 0) and |du| = 0.3. The sums land on
// the end vertex through setEndUV, and the result is always true.
bool CSkinTopology::CHalfEdge::integrateUV(const Vector &a)
{
    CParametricGeometry *g = curve;
    const double lo = g->domain(0)->lo, hi = g->domain(0)->hi;
    const Vector s = g->startPoint();
    // The curve counts as reversed when its start point lies nearer this half-edge's end than its
    // start, and the walk then runs from hi down to lo.
    const bool reversed = norm(vectorDifference(s, endPoint())) < norm(vectorDifference(s, startPoint()));
    double u = start->u, v = start->v;
    const double s0 = reversed ? 1.0 : 0.0;
    double tPrev = s0 * hi + (1.0 - s0) * lo;
    Vector pPrev = g->pointAt(tPrev, 0.0);
    std::ofstream out;
    Platform::openDebugStream(out, "c:/tmp/uv-inc.out", std::ios_base::out | std::ios_base::app);
    for (int k = 1; k <= 10; ++k) {
        // f runs 0.1, 0.2 … 1.0, or 0.9 … 0.0 when reversed, so the last sample is the curve end
        // that matches the half-edge's end.
        const double f = reversed ? 1.0 - k / 10.0 : k / 10.0;
        const double t = f * hi + (1.0 - f) * lo;
        const Vector p = g->pointAt(t, 0.0);
        const Vector c = vectorDifference(p, pPrev);
        const double dv = dotProduct(c, a);
        Vector o = c;
        for (int i = 0; i < 3; ++i)
            o[i] -= dv * a[i];
        const double len = norm(o);
        // When a is parallel to the normal, side is zeroed, the dot product below is 0 and du is
        // taken as +len.
        Vector side = crossProduct(a, g->normalAt(tPrev, 0.0));
        if (norm(side) > 1e-9)
            side.normalize();
        else
            side.fill(0.0);
        const double du = dotProduct(o, side) >= 0.0 ? len : -len;
        writeUVSegment(out, u, v, u + du, v + dv);
        u += du;
        v += dv;
        pPrev = p;
        tPrev = t;
    }
    setEndUV(u, v);
    return true;
}

bool CSkinTopology::CHalfEdge::integrateUVBackwards(const Vector &a)
{
    // A temporary half-edge on the same curve and domain whose start is this one's end, so the
    // walk begins from the end vertex's (u, v) and setEndUV acts on the temporary.
    CHalfEdge backwards(start, curve, *curve->domain(0));
    backwards.start = end;
    return backwards.integrateUV(a);
}

// Sweeps all half-edges repeatedly until one full sweep integrates none; a half-edge qualifies
// when its start has u set and its end's u is exactly -1.
void CSkinTopology::propagateUV(const Vector &a)
{
    {
        // The incremental file is opened here without the append flag that integrateUV passes,
        // before any sweep appends to it.
        std::ofstream truncate;
        Platform::openDebugStream(truncate, "c:/tmp/uv-inc.out");
    }
    for (bool integrated = true; integrated;) {
        integrated = false;
        for (int i = 0; i < halfEdges.count; ++i) {
            CHalfEdge *h = halfEdges.items[i];
            if (h->start && h->end && h->start->u != -1.0 && h->end->u == -1.0) {
                h->integrateUV(a);
                integrated = true;
            }
        }
    }
    std::ofstream out;
    Platform::openDebugStream(out, "c:/tmp/guvall.out");
    for (int i = 0; i < halfEdges.count; ++i) {
        const CHalfEdge *h = halfEdges.items[i];
        if (!h->start || !h->end || !h->start->hasUV() || !h->end->hasUV())
            continue;
        std::unique_ptr<NurbsSurf> line(
            makeLineCurve(Vector(h->start->u, h->start->v, 0.0), Vector(h->end->u, h->end->v, 0.0)));
        if (out) {
            line->write(out);
            out << std::endl;
        }
        // A parametrised half-edge whose uv segment is shorter than 0.0001 is reported as "lin=0".
        if (line->curveLength(nullptr) < 0.0001)
            std::cout << "lin=0" << std::endl;
    }
}

// Fits a scattered-data interpolator from the position of each vertex with uv to its (u, v, 0),
// then fills u and v of the others from its value at their positions. Every path answers true,
// also when no interpolator could be created.
bool interpolateMissingUV(const ZQ::List<CTopoV *> &vertices)
{
    std::unique_ptr<iPolScatteredData> rbf(createRbfInterpolator());
    if (!rbf)
        return true;
    rbf->setKernel(0);
    int sites = 0;
    for (int i = 0; i < vertices.count; ++i) {
        const CTopoV *w = vertices.items[i];
        if (w->hasUV()) {
            rbf->addPoint(w->position(), Vector(w->u, w->v, 0.0));
            ++sites;
        }
    }
    // Without a single known vertex there is nothing to interpolate from.
    if (sites == 0)
        return true;
    rbf->solve(false);
    // u and v are set as a pair: a vertex missing either one gets both.
    for (int i = 0; i < vertices.count; ++i) {
        CTopoV *w = vertices.items[i];
        if (!w->hasUV()) {
            const Vector uv = rbf->evaluate(w->position());
            w->u = uv[0];
            w->v = uv[1];
        }
    }
    return true;
}

// Feeds the interpolation with the loop's vertices plus, on each half-edge longer than 0.2 with
// known uv at both curve ends, nine temporary sites at 10 % … 90 % of the domain. Their uv is
// interpolated linearly; for example, a = (0,0) and b = (1,2) give (0.3, 0.6) at j = 3. The
// temporaries only carry data and are deleted after the interpolation.
bool completeLoopUV(const HalfEdgeList &loop)
{
    ZQ::List<CTopoV *> vertices;
    ZQ::List<CTopoV *> temporaries;
    for (int i = 0; i < loop.count; ++i) {
        CHalfEdge *h = loop.items[i];
        vertices.append(h->end);
        vertices.append(h->start);
        if (h->curve->length() <= 0.2)
            continue;
        const Vector a = h->uvAtCurveStart(), b = h->uvAtCurveEnd();
        if (a[0] == -1.0 || b[0] == -1.0)
            continue;
        const double lo = h->curve->domain(0)->lo, hi = h->curve->domain(0)->hi;
        for (int j = 1; j <= 9; ++j) {
            const double x = j / 10.0;
            CTopoV *t = new CTopoV(h->curve->pointAt(lo + x * (hi - lo), 0.0));
            const Vector uv = lerp(a, b, x);
            t->u = uv[0];
            t->v = uv[1];
            vertices.append(t);
            temporaries.append(t);
        }
    }
    // Neighbouring half-edges share vertices; sorting by serial with uniqueness feeds and fills
    // each vertex once.
    vertices.sortUnique(&lessBySerial);
    const bool result = interpolateMissingUV(vertices);
    temporaries.deleteAll();
    return result;
}

int unsetVertexCount(const HalfEdgeList &loop)
{
    ZQ::List<CTopoV *> vertices;
    appendHalfEdgeVertices(loop.items, loop.count, vertices);
    vertices.sortUnique(&lessBySerial);
    int unset = 0;
    for (int i = 0; i < vertices.count; ++i)
        if (!vertices.items[i]->hasUV())
            ++unset;
    return unset;
}

// Picks the loop with the fewest unset vertices above zero, the earliest on ties. With every loop
// complete or no loops at all, index stays -1 and INT_MAX is answered.
int nextLoopToComplete(const ZQ::List<HalfEdgeList> &loops, int &index)
{
    index = -1;
    int best = INT_MAX;
    for (int i = 0; i < loops.count; ++i) {
        const int unset = unsetVertexCount(loops.items[i]);
        if (unset > 0 && unset < best) {
            best = unset;
            index = i;
        }
    }
    return best;
}

}  // namespace TARVO_SKIN
