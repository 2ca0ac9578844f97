// The edge connector: curve ends merged into vertices, curves cut at T-joins, half-edges paired.
#include <iostream>

#include "numerics/progress.h"
#include "nurbs/nearest_parameters.h"
#include "nurbs/parametric_geometry.h"
#include "nurbs/projection_problems.h"
#include "net/skin_topology.h"

namespace TARVO_SKIN {

// Squared vertex tolerance; connectEdges replaces this value with tol * tol before any other work,
// so a tol of 0.01 stores 1e-4.
double topoVertexTolerance2 = 0.02;

namespace {

typedef Mesh::C3DHash<CTopoV, double> VertexHash;

// The vertex within tol of p: the first one the radius query reports, when it lies closer than
// tol.
CTopoV *lookUpVertex(VertexHash &hash, const Vector &p, double tol)
{
    const CVertex<double, 3> q(p[0], p[1], p[2]);
    ZQ::List<CTopoV *> &hits = hash.findWithinRadius(q, float(tol), true);
    // Only the first reported hit is tested: hits and hash.m_distances are both read at index 0,
    // and the radius passed to the query is tol narrowed to float.
    if (hits.count >= 1 && hash.m_distances.items[0] < tol)
        return hits.items[0];
    return nullptr;
}

void insertVertex(VertexHash &hash, const Vector &p)
{
    CTopoV *vertex = new CTopoV(p);
    // When the hash hands back a vertex other than the one offered, the new vertex is not kept and
    // is deleted here, so each stored vertex is held only by the hash.
    if (hash.insert(vertex, true, true) != vertex)
        delete vertex;
}

// The skin takes the vertices over; the hash lets them go.
void handOverVertices(VertexHash &hash, CSkinTopology &skin)
{
    for (VertexHash::CIterator it(hash); it.current(); it.next())
        skin.vertices.append(it.current());
    // The hash is emptied without deleting its vertices, because the skin now holds the pointers;
    // connectEdges calls this on every return path, aborted or not.
    hash.clearKeepElements();
}

// The distance from p to the curve: the nearest facet point refined by projection.
float distanceToCurve(CParametricGeometry *curve, const Vector &p, double &t)
{
    const Interval *d = curve->domain(0);
    // The search starts from the middle of the domain (a domain of [0, 2] starts at t = 1);
    // nearestCurveParameter moves t to the nearest facet point and projectPointOnCurve refines it,
    // leaving the final parameter in t and returning the distance.
    t = 0.5 * (d->lo + d->hi);
    nearestCurveParameter(curve, p, t);
    return projectPointOnCurve(curve, p, t);
}

// Each call advances the progress by one step; with no progress object the work is never aborted.
bool aborted(CProgress *progress)
{
    if (!progress)
        return false;
    progress->step(1);
    return progress->isAborted();
}

// The counter runs from 1 to count + 1 and is reset to 1, so a stage of count items starts at its
// beginning.
void startStage(CProgress *progress, const char *text, int count)
{
    if (!progress)
        return;
    progress->setText(text);
    progress->start(1, count + 1);
    progress->resetCount(1);
}

CParametricGeometry *linked(void *link) { return static_cast<CParametricGeometry *>(link); }

// Cuts c at the T-join parameters between its domain ends; the pieces take its place in its loop
// links and are appended to the list.  True when c was cut.
bool splitAtTJoins(CParametricGeometry *c, const ZQ::Set<CPointOnCurveAndVertex> &joins,
                   ZQ::List<CParametricGeometry *> &curves, const CSkinTopology &skin)
{
    const Interval domain = *c->domain(0);
    ZQ::List<double> cuts;
    // The cut list is the domain start, then the join parameters of c in the set's order, then the
    // domain end; with joins at 0.3 and 0.7 on [0, 1] it reads {0, 0.3, 0.7, 1} and gives three
    // pieces.
    cuts.append(domain.lo);
    for (int j = 0; j < joins.count; ++j)
        if (joins.items[j]->curve == c)
            cuts.append(joins.items[j]->parameter);
    cuts.append(domain.hi);
    // Only the two domain ends means no T-join lies on c, and c stays as it is.
    if (cuts.count <= 2)
        return false;
    for (int k = 0; k + 1 < cuts.count; ++k) {
        CParametricGeometry *piece = c->clone();
        piece->setDomain(0, Interval(cuts.items[k], cuts.items[k + 1]));
        // linkA is the next curve and linkB the previous one; each piece is put between c's
        // current predecessor and c, so the pieces line up in cut order ahead of c.
        CParametricGeometry *before = linked(c->linkB());
        piece->setLinkB(before);
        if (before)
            before->setLinkA(piece);
        c->setLinkB(piece);
        piece->setLinkA(c);
        // After the last piece, c's successor is handed to that piece and c loses both links, so c
        // leaves the chain and only its pieces remain in it.
        if (k + 2 == cuts.count) {
            CParametricGeometry *after = linked(c->linkA());
            piece->setLinkA(after);
            if (after)
                after->setLinkB(piece);
            c->setLinkA(nullptr);
            c->setLinkB(nullptr);
        }
        curves.append(piece);
        CLoop *loop = skin.findLoopOfCurve(c);
        // A message is printed when the loop found for c no longer passes isClosed at 0.1.
        if (loop && !loop->isClosed(0.1))
            std::cout << " now the loop is damaged " << std::endl;
    }
    return true;
}

}  // namespace

bool findCoincidentCurve(CTopoV *from, CTopoV *to, CParametricGeometry *curve, const Interval &range, double tol,
                         CParametricGeometry *&other)
{
    other = nullptr;
    bool result = false;
    static const double fractions[3] = {0.25, 0.5, 0.75};
    for (int n = 0; n < from->neighbours.count; ++n) {
        CParametricGeometry *k = from->neighbours.items[n].second;
        // Only curves recorded from `from` to `to` that are not the tested curve itself are
        // candidates.
        if (from->neighbours.items[n].first != to || k == curve)
            continue;
        bool passes = true;
        double t = 0.0;
        for (int s = 0; s < 3 && passes; ++s) {
            // Three points at 25, 50 and 75 percent of range must lie within tol of k (a range of
            // [2, 6] samples 3, 4 and 5), and below three points of k's own domain must lie within
            // tol of curve.
            const Vector p = curve->pointAt(range.lo + fractions[s] * (range.hi - range.lo), 0.0);
            passes = !(distanceToCurve(k, p, t) > float(tol));
        }
        const Interval dk = *k->domain(0);
        for (int s = 0; s < 3 && passes; ++s) {
            const Vector p = k->pointAt(dk.lo + fractions[s] * (dk.hi - dk.lo), 0.0);
            passes = !(distanceToCurve(curve, p, t) > float(tol));
        }
        if (passes) {
            // The loop keeps going, so when several neighbours pass, the last one to pass is
            // returned in other.
            other = k;
            result = true;
        }
    }
    return result;
}

bool connectEdges(ZQ::List<CParametricGeometry *> &curves, CSkinTopology &skin, double tol, CProgress *progress)
{
    topoVertexTolerance2 = tol * tol;
    VertexHash hash;
    // Cells of twice the tolerance, but never smaller than 1e-8, so a zero tolerance still gives a
    // usable cell size.
    hash.setCellSize(2.0 * tol > 1e-8 ? 2.0 * tol : 1e-8);
    skin.clear();

    // Stage 1: the curve ends.
    for (int i = 0; i < curves.count; ++i) {
        CParametricGeometry *c = curves.items[i];
        Vector lower, upper;
        c->boundingBox(lower, upper);
        const Vector s = c->startPoint(), e = c->endPoint();
        // Both lookups run before either insertion, so at this step a curve's end is not matched
        // against the vertex just inserted for its own start.
        const bool startFound = lookUpVertex(hash, s, tol) != nullptr;
        const bool endFound = lookUpVertex(hash, e, tol) != nullptr;
        if (!startFound)
            insertVertex(hash, s);
        if (!endFound)
            insertVertex(hash, e);
    }

    // Stage 2: vertices lying inside other curves.
    ZQ::Set<CPointOnCurveAndVertex> joins;
    startStage(progress, "connect edges (2/3)", hash.cellCount());
    const double tol2 = tol * tol;
    for (VertexHash::CIterator it(hash); it.current(); it.next()) {
        if (aborted(progress)) {
            handOverVertices(hash, skin);
            return false;
        }
        CTopoV *vertex = it.current();
        const Vector p = vertex->position();
        const float position[3] = {float(p[0]), float(p[1]), float(p[2])};
        // The candidates are taken in list order: the T-join set orders its records itself.
        for (int i = 0; i < curves.count; ++i) {
            CParametricGeometry *c = curves.items[i];
            // The cheap box test, with a margin of ten tolerances, rules out far curves before the
            // projection is paid for.
            if (!c->box.containsWithin(position, 10.0 * tol))
                continue;
            double t = 0.0;
            if (distanceToCurve(c, p, t) < tol) {
                const Vector q = c->pointAt(t, 0.0);
                // A projected point closer than tol to either end of c is that curve's own end
                // vertex, not a T-join; with tol 0.01 both squared distances must exceed 1e-4.
                if (squaredNorm(vectorDifference(q, c->startPoint())) > tol2 &&
                    squaredNorm(vectorDifference(q, c->endPoint())) > tol2) {
                    int pos = 0;
                    const CPointOnCurveAndVertex join(c, t, vertex);
                    // find reports the insertion position that keeps the set ordered; a record the
                    // set already holds is not inserted again.
                    if (!joins.find(join, pos, nullptr))
                        joins.insertAt(new CPointOnCurveAndVertex(join), pos);
                }
            }
            if (joins.count > 0 && joins.count % 1000 == 0)
                std::cout << " TJoinList.getCard() = " << joins.count << std::endl;
        }
    }
    std::cout << " tJoinList how has " << joins.count << " joins " << std::endl;

    // Stage 2.1: cutting at the T-joins.
    const int n = curves.count;
    startStage(progress, "connect edges (2.1/3)", n);
    ZQ::List<int> cut;
    for (int i = 0; i < n; ++i) {
        if (aborted(progress)) {
            handOverVertices(hash, skin);
            return false;
        }
        if (splitAtTJoins(curves.items[i], joins, curves, skin))
            cut.append(i);
    }
    // The cut curves are removed from the back, so earlier indices stay valid: for cut {2, 5},
    // index 5 goes before index 2.
    for (int k = cut.count - 1; k >= 0; --k)
        curves.removeAt(cut.items[k]);

    // Stage 3: half-edges.
    startStage(progress, "connect edges (3/3)", curves.count);
    int matched = 0, total = 0;
    for (int i = 0; i < curves.count; ++i) {
        if (aborted(progress)) {
            handOverVertices(hash, skin);
            return false;
        }
        CParametricGeometry *c = curves.items[i];
        const Interval q(c->domain(0)->lo, c->domain(0)->hi);
        CTopoV *m = lookUpVertex(hash, c->pointAt(q.lo, 0.0), tol);
        CTopoV *o = lookUpVertex(hash, c->pointAt(q.hi, 0.0), tol);
        // A curve whose ends find no vertex takes no part in the half-edges and is not counted in
        // total.
        if (!m || !o)
            continue;
        ++total;
        CParametricGeometry *other = nullptr;
        // The neighbours tested here come only from curves handled earlier in this loop, so the
        // first curve of a coincident pair gets a plain half-edge and the later one pairs with it.
        if (!findCoincidentCurve(m, o, c, q, tol, other)) {
            CHalfEdge *h = skin.findOrInsertHalfEdge(CHalfEdge(o, c, q));
            h->start = m;
        } else {
            ++matched;
            if (!other)
                std::cout << "uups partner ought not to be NULL " << std::endl;
            const Interval point(0.0);
            // The lookups for the partner curve pass a zero interval; when no half-edge of other
            // ends at o, the opposite orientation is tried with m and o swapped.
            CHalfEdge *a = skin.findHalfEdge(CHalfEdge(o, other, point));
            CHalfEdge *b = skin.findHalfEdge(CHalfEdge(m, c, q));
            bool reversed = false;
            if (!a) {
                a = skin.findHalfEdge(CHalfEdge(m, other, point));
                b = skin.findHalfEdge(CHalfEdge(o, c, q));
                reversed = true;
            }
            if (!a) {
                std::cout << "creating a fresh coedge" << std::endl;
                b = skin.findOrInsertHalfEdge(CHalfEdge(o, c, q));
            }
            // An existing half-edge for c is reported as a non-manifold edge; otherwise one is
            // inserted with m, or o when reversed, and paired only when both halves exist.
            if (b)
                std::cout << "non-manifold edge at " << i << " " << std::endl;
            else
                b = skin.findOrInsertHalfEdge(CHalfEdge(reversed ? o : m, c, q));
            if (a && b) {
                a->setPartner(b);
                b->setPartner(a);
            }
        }
        if (c) {
            // The neighbour is recorded in both directions so that later curves find this one from
            // either end vertex.
            m->addNeighbour(o, c);
            o->addNeighbour(m, c);
        } else {
            std::cout << "oops, no copy-routine!" << std::endl;
        }
    }
    std::cout << "skipped " << matched << " segments of total " << total << " curveList.getCard() = " << curves.count
              << std::endl;
    std::cout << "skin has " << skin.countOuterEdges() << " outer edges " << std::endl;
    const int inner = skin.countInnerEdges();
    std::cout << "skin has " << inner << " inner edges " << std::endl;
    handOverVertices(hash, skin);
    return true;
}

}  // namespace TARVO_SKIN
