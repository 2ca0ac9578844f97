// Cutting trimmed faces: the split parameters of curves crossing each other, the parts of a
// curve inside a face, the cut of a face by a chain of curves into new faces, and the division
// of a loop (and of a face) by one curve.
//
// A cut collects, per curve taking part, the parameters where it crosses another one; the
// pieces between neighbouring parameters enter the curve-end joining graph (pieces of loop
// curves directed along the loop, pieces of cutting curves undirected) and closed loops are
// walked out of it.  Intersections and faceting evaluate shared caches: one thread at a time.

#include <cmath>
#include <functional>
#include <iostream>

#include "nurbs/chained_cons.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/point_on_curve.h"
#include "toolbox/curve_curve_intersection.h"
#include "toolbox/edge_nodes.h"
#include "toolbox/topology.h"
#include "toolbox/vector3.h"

namespace {

double midpoint(const Interval &i)
{
    return 0.5 * i.lo + 0.5 * i.hi;
}

void insertDomainEnds(ZQ::Set<double> &set, CParametricGeometry *curve)
{
    set.insert(curve->domain(0)->lo);
    set.insert(curve->domain(0)->hi);
}

// Crosses the curve with every curve of the loop in the (u, v) plane within 5e-7 (2500
// samples): the curve's record gets the crossing parameters, each crossed loop curve
// its crossing parameters and its domain ends.  gap = max(gap, the largest 3D distance of the
// two curves' points at a crossing).  True when a loop curve crosses the curve.
bool crossLoopCurves(const CLoop &loop, CCONS *curve, CConsParameterTable &table, double &gap)
{
    bool crossed = false;
    for (int i = 0; i < loop.numCurves(); ++i) {
        CParCurve *E = loop.curves[i];
        CParametricGeometry *a = E->uvCurve(), *b = curve->uvCurve();
        ZQ::List<c_pair<Interval, Interval>> crossings;
        bool opposite = false;
        if (!a || !b || !intersectCurves(a, b, crossings, &opposite, 50.0 * 1e-8, true, 2500))
            continue;
        crossed = true;
        ZQ::Set<double> &mine = parametersOf(table, curve);
        ZQ::Set<double> &theirs = parametersOf(table, E);
        for (int k = 0; k < crossings.count; ++k) {
            const double m1 = midpoint(crossings[k].first), m2 = midpoint(crossings[k].second);
            mine.insert(m2);
            theirs.insert(m1);
            gap = std::max(gap, distance3(E->pointAt(m1, 0.0), curve->pointAt(m2, 0.0)));
        }
        insertDomainEnds(theirs, E);
    }
    return crossed;
}

// The pieces between neighbouring parameters of every record, in table order, into the graph:
// pieces of the cutting curves undirected (kind 0), others directed (kind 1).  Pieces of
// `tested` whose midpoint (u, v) is not inside are skipped ("skipping="); with a positive
// measureTol, pieces shorter than it but longer than 1e-4 are dropped ("ignoring curve with
// l="); records whose curve `skip` answers true for are left out.
void enterPieces(CConsParameterTable &table, CEdgeNodes &graph, const ZQ::List<CCONS *> &cutting, CCONS *tested,
                 const std::function<bool(const Vector &)> &inside, double measureTol,
                 const std::function<bool(CCONS *)> &skip)
{
    for (int r = 0; r < table.count; ++r) {
        CCONS *X = table[r]->first;
        const ZQ::Set<double> &T = table[r]->second;
        if (skip && skip(X))
            continue;
        const int kind = cutting.contains(X) ? 0 : 1;
        for (int k = 0; k + 1 < T.count; ++k) {
            const double a = *T[k], b = *T[k + 1];
            if (X == tested) {
                const double m = 0.5 * a + 0.5 * b;
                if (!inside(X->uvPointAt(m))) {
                    std::cout << "skipping=" << m << std::endl;
                    continue;
                }
            }
            if (measureTol > 0.0) {
                const Interval saved = *X->domain(0);
                X->setDomain(0, Interval(a, b));
                const double length = X->length();
                X->setDomain(0, saved);
                if (length < measureTol && length > 1e-4) {
                    std::cout << "ignoring curve with l=" << length << std::endl;
                    continue;
                }
            }
            graph.addCurve(X, a, b, kind);
        }
    }
}

// The parameter curves a piece out of the graph stands for, appended to out; the piece is
// consumed.  A chain piece gives its members trimmed to the piece's range, a parameter curve
// itself, another curve on a surface a parameter curve copied from it.
void pieceCurves(CParametricGeometry *piece, ZQ::List<CParCurve *> &out)
{
    if (CChainedCONS *chain = dynamic_cast<CChainedCONS *>(piece)) {
        const Interval range = *chain->domain(0);
        for (int i = 0; i < chain->memberCount(); ++i) {
            CCONS *member = dynamic_cast<CCONS *>(chain->memberAt(i));
            if (!member || i >= chain->memberIntervals.count)
                continue;
            const Interval &I = chain->memberIntervals[i];
            const double a = std::max(range.lo, I.lo), b = std::min(range.hi, I.hi);
            if (b - a <= 1e-12)
                continue;
            const Interval d = *member->domain(0);
            double la = d.lo + (a - I.lo), lb = d.lo + (b - I.lo);
            if (chain->isReversed(i) != member->isReversedU()) {
                mirrorInInterval(d, la);
                mirrorInInterval(d, lb);
            }
            CParCurve *c = new CParCurve(*member);
            c->setDomain(0, Interval(la, lb));
            out.append(c);
        }
        for (int i = 0; i < chain->members.count; ++i)
            delete chain->members[i];
        delete chain;
        return;
    }
    if (CParCurve *p = dynamic_cast<CParCurve *>(piece)) {
        out.append(p);
        return;
    }
    if (CCONS *cons = dynamic_cast<CCONS *>(piece)) {
        CParCurve *c = new CParCurve(*cons);
        if (cons->isReversedU() != c->isReversedU())
            std::cout << "inversion not identical." << std::endl;
        c->facet(CParCurve::kSampleTolerance);
        out.append(c);
    }
    delete piece;
}

// Every loop of more than one piece the graph gives, as a new loop of parameter curves on the
// surface (a loop of one piece is dropped with "ignoring loop with ").  openWalks (when given)
// counts the loops whose walk did not come back to its start.
void extractLoops(CEdgeNodes &graph, CParametricGeometry *surface, ZQ::List<CLoop *> &loops, int *openWalks = nullptr)
{
    for (;;) {
        ZQ::List<CParametricGeometry *> pieces;
        graph.extractLoop(pieces);
        if (pieces.count == 0)
            return;
        if (openWalks && !graph.lastWalkClosed)
            ++*openWalks;
        if (pieces.count == 1) {
            std::cout << "ignoring loop with " << pieces.count << " edges " << std::endl;
            delete pieces[0];
            continue;
        }
        CLoop *loop = new CLoop;
        for (int i = 0; i < pieces.count; ++i)
            pieceCurves(pieces[i], loop->curves);
        loop->setSurface(surface);
        loops.append(loop);
    }
}

// The largest 3D gap between a curve's start and the previous curve's end over all loops
// (d3d), and the same of their uv curves (duv).
void boundaryGaps(const ZQ::List<CLoop *> &loops, double &d3d, double &duv)
{
    d3d = duv = 0.0;
    for (int i = 0; i < loops.count; ++i) {
        const CLoop &loop = *loops[i];
        for (int k = 0; k < loop.numCurves(); ++k) {
            CParCurve *c = loop.curveAt(k), *before = loop.curveAt(k - 1);
            d3d = std::max(d3d, distance3(c->startPoint(), before->endPoint()));
            if (c->uvCurve() && before->uvCurve())
                duv = std::max(duv, distance3(c->uvCurve()->startPoint(), before->uvCurve()->endPoint()));
        }
    }
}

// A uv point of the loop (its first sample), for locating it in another loop.
bool loopSamplePoint(CLoop &loop, CVertex<double, 3> &p)
{
    CVertexList polygon;
    if (!loop.appendUVPolygon(polygon))
        return false;
    p = *polygon.vertex(0);
    return true;
}

bool loopContains(CLoop &loop, const CVertex<double, 3> &p)
{
    CVertexList polygon;
    loop.appendUVPolygon(polygon);
    return polygon.containsPoint(p);
}

}  // namespace

ZQ::Set<double> &parametersOf(CConsParameterTable &table, CCONS *curve)
{
    CConsParameters key;
    key.first = curve;
    int pos = -1;
    if (table.find(key, pos, lessConsKey))
        return table[pos]->second;
    return table.insertAt(new CConsParameters(key), pos)->second;
}

// ---------------------------------------------------------------------------------------------
// Crossing parameters and the parts of a curve inside a face

bool CLoop::collectIntersections(CCONS *curve, CConsParameterTable &table, double &gap, bool addEnds)
{
    gap = 1e-7;
    const bool crossed = crossLoopCurves(*this, curve, table, gap);
    gap *= 10.0;
    if (addEnds)
        for (int i = 0; i < curves.count; ++i)
            insertDomainEnds(parametersOf(table, curves[i]), curves[i]);
    return crossed;
}

bool CFace::insideIntervals(CCONS *curve, ZQ::List<Interval> &out)
{
    if (loops.count == 0 || loops[0]->numCurves() == 0 || !curve)
        return false;
    out.clear();
    CConsParameterTable table;
    double gap = 0.0;
    for (int i = 0; i < loops.count; ++i)
        loops[i]->collectIntersections(curve, table, gap, true);
    ZQ::Set<double> &T = parametersOf(table, curve);
    double uv[2] = {0.0, 0.0};
    curve->uvStartPointInto(uv);
    if (isInterior(uv[0], uv[1]))
        T.insert(curve->domain(0)->lo);
    curve->uvEndPointInto(uv);
    if (isInterior(uv[0], uv[1]))
        T.insert(curve->domain(0)->hi);
    for (int k = 0; k + 1 < T.count; ++k) {
        const double a = *T[k], b = *T[k + 1];
        if (std::fabs(b - a) <= 10.0 * 1e-8)
            continue;
        const Vector p = curve->uvCurve()->pointAt(0.5 * a + 0.5 * b, 0.0);
        if (isInterior(p[0], p[1]))
            out.append(Interval(a, b));
    }
    return out.count > 0;
}

// ---------------------------------------------------------------------------------------------
// Cutting a face by a chain of curves

bool CFace::splitByCurves(ZQ::List<CParametricGeometry *> &curves, ZQ::List<CFace *> &out)
{
    if (loops.count == 0 || loops[0]->numCurves() == 0)
        return false;

    CChainedCONS chain(baseSurface);
    for (int i = 0; i < curves.count; ++i)
        if (curves[i])
            chain.addMember(curves[i], false);
    chain.sortMembers(true);

    // Crossings.  A hole the chain does not cross stays out of the graph: it is handed to the
    // new face that contains it.
    CConsParameterTable table;
    double g = 0.0;
    ZQ::List<CLoop *> untouchedHoles;
    for (int i = 0; i < loops.count; ++i)
        if (!loops[i]->collectIntersections(&chain, table, g, true) && i > 0)
            untouchedHoles.append(loops[i]);

    double d3d = 0.0, duv = 0.0;
    boundaryGaps(loops, d3d, duv);
    std::cout << "d3d=" << d3d << std::endl;
    std::cout << "duv=" << duv << std::endl;
    const double tol = 5.0 * std::max(d3d, g);

    CEdgeNodes graph;
    graph.tolerance = tol;
    ZQ::List<CCONS *> cutting;
    cutting.append(&chain);
    ZQ::List<CParCurve *> connectors;  // owned here; the graph hands out copies

    // Chain ends inside the face are joined to the outer loop.
    for (int end = 0; end < 2; ++end) {
        double uv[2] = {0.0, 0.0}, xyz[3] = {0.0, 0.0, 0.0};
        if (end == 0) {
            chain.uvStartPointInto(uv);
            chain.startPointInto(xyz);
        } else {
            chain.uvEndPointInto(uv);
            chain.endPointInto(xyz);
        }
        if (!isInterior(uv[0], uv[1]))
            continue;
        CPointOnCurve P;
        loops[0]->closestPoint(xyz, P);
        ZQ::Set<double> &own = parametersOf(table, &chain);
        own.insert(end == 0 ? chain.domain(0)->lo : chain.domain(0)->hi);
        CCONS *E = dynamic_cast<CCONS *>(P.curve);
        if (!E)
            continue;
        parametersOf(table, E).insert(P.parameter);
        const Vector target(xyz[0], xyz[1], xyz[2]);
        if (!(distance3(Vector(P.position[0], P.position[1], P.position[2]), target) > tol))
            continue;
        const Vector foot = E->uvPointAt(P.parameter);
        NurbsSurf *line = makeLineCurveBetween(CVertex<double, 3>(foot[0], foot[1], 0.0),
                                               CVertex<double, 3>(uv[0], uv[1], 0.0));
        if (!line)
            continue;
        CParCurve *connector = new CParCurve(line, baseSurface, false);
        connectors.append(connector);
        cutting.append(connector);
        insertDomainEnds(parametersOf(table, connector), connector);
        std::cout << (end == 0 ? "adding lower end curve with len=" : "adding upper end curve with len=")
                  << connector->length() << std::endl;
    }

    const auto inside = [this](const Vector &uv) { return isInterior(uv[0], uv[1]); };
    const auto untouched = [&untouchedHoles](CCONS *X) {
        for (int i = 0; i < untouchedHoles.count; ++i)
            for (int k = 0; k < untouchedHoles[i]->numCurves(); ++k)
                if (untouchedHoles[i]->curves[k] == X)
                    return true;
        return false;
    };
    enterPieces(table, graph, cutting, &chain, inside, tol, untouched);

    for (int i = 0; i < graph.nodes.count; ++i)
        if (!graph.nodes[i].check(tol))
            break;

    ZQ::List<CLoop *> assembled;
    extractLoops(graph, baseSurface, assembled);
    for (int i = 0; i < assembled.count; ++i) {
        CLoop *loop = assembled[i];
        CParametricGeometry *S = baseSurface->clone();
        loop->setSurface(S);
        loop->orderCurves(true);
        CFace *face = new CFace(S, nullptr);
        if (!face->setOuterLoop(loop)) {
            delete loop;
            delete face;
            continue;
        }
        for (int h = 0; h < untouchedHoles.count; ++h) {
            CVertex<double, 3> p;
            if (!loopSamplePoint(*untouchedHoles[h], p) || !face->isInterior(p[0], p[1]))
                continue;
            CLoop *hole = new CLoop;
            for (int k = 0; k < untouchedHoles[h]->numCurves(); ++k)
                hole->curves.append(untouchedHoles[h]->curves[k]->duplicate());
            hole->setSurface(S);
            face->addInnerLoop(hole);
        }
        face->fitBaseSurfaceToLoops(true);
        out.append(face);
    }
    connectors.deleteAll();
    return out.count > 0;
}

// ---------------------------------------------------------------------------------------------
// Dividing a loop, and a face, by one curve

bool CLoop::splitByCurve(CCONS *curve, CLoop *&first, CLoop *&second, CFace *face)
{
    first = second = nullptr;
    if (!curve)
        return false;

    if (curve->isClosed()) {
        CParCurve *source = dynamic_cast<CParCurve *>(curve);
        if (!source)
            return false;
        first = new CLoop;
        first->curves.append(source->duplicate());
        CVertexList polygon;
        first->appendUVPolygon(polygon);
        if (polygon.convexity() != -1)
            first->curves[0]->reverseWithEdge();
        second = new CLoop;
        for (int i = 0; i < curves.count; ++i)
            second->curves.append(curves[i]);
        curves.clear();
        return true;
    }

    // Crossings, found in the (u, v) plane: a curve on the surface that leaves the surface's
    // domain runs on along the boundary in space, where a crossing in space is not unique.  Then
    // the curve's inner ends with their foot points on the loop.
    CConsParameterTable table;
    double gap = 1e-7;
    crossLoopCurves(*this, curve, table, gap);
    gap *= 10.0;

    CVertexList polygon;
    appendUVPolygon(polygon);
    ZQ::List<CParCurve *> connectors;  // owned by the face when one is given
    for (int end = 0; end < 2; ++end) {
        const Vector uv = end == 0 ? curve->uvStartPoint() : curve->uvPointAt(curve->domain(0)->hi);
        const Vector xyz = end == 0 ? curve->startPoint() : curve->endPoint();
        const CVertex<double, 3> uvPoint(uv[0], uv[1], 0.0);
        if (!polygon.containsPoint(uvPoint))
            continue;
        CPointOnCurve P;
        closestPoint(xyz.data, P);
        parametersOf(table, curve).insert(end == 0 ? curve->domain(0)->lo : curve->domain(0)->hi);
        CParCurve *E = dynamic_cast<CParCurve *>(P.curve);
        if (!face || !E)
            continue;
        const Vector foot = E->uvPointAt(P.parameter);
        if (NurbsSurf *line = makeLineCurveBetween(CVertex<double, 3>(foot[0], foot[1], 0.0), uvPoint)) {
            CParCurve *connector = new CParCurve(line, surface(), true);
            face->ListOfCONS.append(connector);
            face->deleteDisplayList();
        }
    }
    for (int i = 0; i < curves.count; ++i)
        insertDomainEnds(parametersOf(table, curves[i]), curves[i]);

    // The pieces, joined where their ends meet.  Ends computed on two different curves agree
    // only to the accuracy of the crossing, which the joining distance must allow.
    CEdgeNodes graph;
    graph.tolerance = std::max(1e-14, 5.0 * gap);
    ZQ::List<CCONS *> cutting;
    cutting.append(curve);
    const auto inside = [&polygon](const Vector &uv) {
        return polygon.containsPoint(CVertex<double, 3>(uv[0], uv[1], 0.0));
    };
    enterPieces(table, graph, cutting, curve, inside, -1.0, nullptr);

    ZQ::List<CLoop *> loops;
    int openWalks = 0;
    extractLoops(graph, surface(), loops, &openWalks);
    if (loops.count != 2 || openWalks > 0) {
        loops.deleteAll();
        return false;
    }
    first = loops[0];
    second = loops[1];
    return true;
}

CFace *CFace::cutByCurve(const NurbsSurf *uvCurve)
{
    NurbsSurf *base = nurbsSurface();
    if (!uvCurve || !base || loops.count == 0)
        return nullptr;
    CParCurve *K = new CParCurve(new NurbsSurf(*uvCurve), baseSurface, true);

    if (uvCurve->uKnots && uvCurve->uKnots->endCondition == knots::CyclicEnd) {
        // The closed curve becomes a hole here and the outer loop of the new face.
        CLoop *hole = new CLoop;
        hole->curves.append(K);
        CLoop *outer = new CLoop;
        outer->curves.append(K->duplicate());
        addInnerLoop(hole);
        NurbsSurf *copy = new NurbsSurf(*base);
        outer->setSurface(copy);
        CFace *face = new CFace(copy, nullptr);
        face->setOuterLoop(outer);
        return face;
    }

    CLoop *first = nullptr, *second = nullptr;
    const bool split = loops[0]->splitByCurve(K, first, second, nullptr);
    delete K;
    if (!split)
        return nullptr;

    NurbsSurf *copy = new NurbsSurf(*base);
    CFace *face = new CFace(copy, nullptr);
    // The holes go with the side that holds them; one inside neither side is deleted.
    ZQ::List<CLoop *> holes;
    for (int i = 1; i < loops.count; ++i)
        holes.append(loops[i]);
    loops.truncate(1);
    setOuterLoop(first);  // deletes the former outer loop
    second->setSurface(copy);
    face->setOuterLoop(second);
    for (int i = 0; i < holes.count; ++i) {
        CVertex<double, 3> p;
        const bool located = loopSamplePoint(*holes[i], p);
        if (located && loopContains(*first, p)) {
            addInnerLoop(holes[i]);
        } else if (located && loopContains(*second, p)) {
            holes[i]->setSurface(copy);
            face->addInnerLoop(holes[i]);
        } else {
            delete holes[i];
        }
    }
    clearRenderCache();
    return face;
}
