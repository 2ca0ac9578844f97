/*
 * Lifts the second control row of a surface off a mesh, column by column at the u Greville
 * abscissae, from ray hits at the start-v boundary. In slope mode each column is moved as soon as
 * it is measured; otherwise one shift per column is collected and all are applied after the loop.
 * A companion surface's first row gets the same shifts, and the mesh stays locked through all the
 * queries.
 */
#include "mesh/tangent_row_adjustment.h"

#include <cmath>

#include "containers/list.h"
#include "containers/set.h"
#include "containers/vertex.h"
#include "mesh/base_mesh.h"
#include "numerics/interval.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"

namespace {

typedef Mesh::CBaseMesh::CBaseHitInfo Hit;

// The first three coordinates only, so evaluated points combine with 3-vectors.
Vector p3(const Vector &v) { return Vector(v[0], v[1], v[2]); }

// The first (nearest) hit of the line through p along d, both sides; false without one.
bool firstHit(Mesh::CBaseMesh *mesh, const Vector &p, const CVector<float, 3> &d, ZQ::Set<Hit> &hits, Hit &hit)
{
    CVertex<float, 3> origin;
    for (int k = 0; k < 3; ++k) origin[k] = (float)p[k];
    const bool found = mesh->getHits(origin, d, hits, true, false, false, nullptr, 0.0) && hits.count > 0;
    if (found) hit = *hits.items[0];
    hits.clear(true, false);
    return found;
}

Vector hitPoint(const Hit &h) { return Vector(h[0], h[1], h[2]); }

void moveControlPoint(NurbsSurf *s, int i, int j, const Vector &by)
{
    Vector P = p3(s->cartesianControlPointValue(i, j));
    for (int k = 0; k < 3; ++k) P[k] += by[k];
    s->setCartesianControlPointAt(i, j, P);
}

}  // namespace

bool adjustTangentRowToMesh(NurbsSurf *S, double x, Mesh::CBaseMesh *mesh, Vector *dir, bool slope, NurbsSurf *S2,
                            CParametricGeometry *G)
{
    if (!mesh || !S || !S->uKnots) return false;
    // Each distinct column once: a cyclic knot vector has more abscissae than columns.
    const int columns = S->nuCtrlPts();
    if (S2 && S2->nuCtrlPts() < columns) return false;
    Vector greville;
    S->uKnots->greville(greville);
    const int m = std::min(columns, greville.n);
    CVector<float, 3> d;
    for (int k = 0; k < 3; ++k) d[k] = (float)(*dir)[k];
    const Interval vd = *S->domain(1);
    ZQ::Set<Hit> hits;
    // Both early returns come before this, so every path that locks the mesh reaches the unlock.
    mesh->lock();
    ZQ::List<Vector> shifts;
    for (int i = 0; i < m; ++i) {
        const double u = greville[i];
        // The boundary point comes from G when given; the interior samples and the far boundary
        // always come from S.
        const Vector P = p3(G ? G->pointAt(u, vd.lo) : S->pointAt(u, vd.lo));
        Hit hit;
        if (slope) {
            if (!firstHit(mesh, P, d, hits, hit)) continue;
            CVector<float, 3> n = hit.normal;
            float dn = d[0] * n[0] + d[1] * n[1] + d[2] * n[2];
            if (dn < 0.0f) {
                for (int k = 0; k < 3; ++k) n[k] = -n[k];
                dn = -dn;
            }
            const Vector off = vectorDifference(hitPoint(hit), P);
            // With the normal flipped to d's side, w = dn^10 keeps d only near alignment: dn = 0.9
            // gives w of about 0.35, dn = 0.5 about 0.001, nearly the pure normal.
            const float w = std::pow(std::fabs(dn), 10.0f);
            CVector<float, 3> tilted;
            float len = 0.0f;
            for (int k = 0; k < 3; ++k) {
                tilted[k] = w * d[k] + (1.0f - w) * n[k];
                len += tilted[k] * tilted[k];
            }
            len = std::sqrt(len);
            for (int k = 0; k < 3; ++k) tilted[k] /= (len > 2.2e-16f ? len : 2.2e-16f);
            const Vector dt(tilted[0], tilted[1], tilted[2]);
            double best = 0.0;
            for (int k = 1; k <= 8; ++k) {
                const double s = k / 8.0;
                const double v = s * vd.hi + (1.0 - s) * vd.lo;
                // Shifted by the boundary point's offset to its hit, so h measures the sample
                // against the mesh as if the boundary sat exactly on it.
                const Vector Q = vectorSum(p3(S->pointAt(u, v)), off);
                Hit inner;
                if (!firstHit(mesh, Q, tilted, hits, inner)) continue;
                const double h = dotProduct(vectorDifference(Q, hitPoint(inner)), dt);
                if (x * s < h) continue;
                // Shortfall per unit s: x = 2, s = 0.5, h = 0.4 gives t = 1.2.
                const double t = (x * s - h) / s;
                if (std::fabs(best) < std::fabs(t)) best = t;
            }
            if (std::fabs(best) > 0.0) {
                Vector by = dt;
                by.scaleBy(best);
                // Applied at once, so later columns are sampled on the already moved surface.
                moveControlPoint(S, i, 1, by);
                if (S2) moveControlPoint(S2, i, 0, by);
            }
        } else {
            // Appended even without a hit or a lift, so shifts[i] stays the shift of column i.
            Vector delta(0.0, 0.0, 0.0);
            if (firstHit(mesh, P, d, hits, hit)) {
                Vector n(hit.normal[0], hit.normal[1], hit.normal[2]);
                if (dotProduct(n, p3(*dir)) < 0.0) n.scaleBy(-1.0);
                const Vector P2 = p3(S->pointAt(u, vd.hi));
                if (dotProduct(vectorDifference(P2, P), n) < 0.0) {
                    delta = n;
                    // Example: a depth (P - P2) . n of 3 with x = 1 lifts the row by 4 along n.
                    delta.scaleBy(dotProduct(vectorDifference(P, P2), n) + x);
                }
            }
            shifts.append(delta);
        }
    }
    for (int i = 0; i < shifts.count; ++i) {
        moveControlPoint(S, i, 1, shifts[i]);
        if (S2) moveControlPoint(S2, i, 0, shifts[i]);
    }
    hits.clear(true, false);
    mesh->unlock();
    return true;
}
