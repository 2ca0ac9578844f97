// Relocation of a global (u, v) onto the faces of a skin: through the loop maps (map mode) or
// along the normal of the reference surface (projection mode).
#include <iostream>
#include <memory>

#include "containers/messpunkt.h"
#include "numerics/rbf_interpolation.h"
#include "nurbs/curve_on_surface.h"
#include "nurbs/curve_surface_intersection.h"
#include "nurbs/line_curve.h"
#include "nurbs/nurbs_surf.h"
#include "net/skin_topology.h"

namespace TARVO_SKIN {

namespace {

// The curve on a surface a map was built from (its first curve), or null.
CCONS *firstCurveOfMap(const CSkinTopology::CGlobalToLocalFace &m)
{
    if (m.loops.count == 0 || m.loops.items[0].count == 0)
        return nullptr;
    return dynamic_cast<CCONS *>(m.loops.items[0].items[0]);
}

// Map mode: whether the map's outline holds the global point; then the map's local (u, v) there,
// the curve on a surface the map was built from (null when it has none) and that surface's face.
bool evaluateMap(const CSkinTopology &skin, CSkinTopology::CGlobalToLocalFace &m, double u, double v, Vector &local,
                 CCONS *&curve, CFace *&face)
{
    if (!m.polygon.containsPoint(CVertex<double, 3>(u, v, 0.0)))
        return false;
    local = m.interpolator->evaluate(Vector(u, v, 0.0));
    curve = firstCurveOfMap(m);
    face = curve ? skin.findFaceOfSurface2(curve->surface()) : nullptr;
    return true;
}

// Map mode: evaluates every map at the global (u, v) and hands each one that holds the point and
// has a curve on a surface to visit(local, curve, face), in map order, until visit answers true.
// Answers how many maps held the point (with or without a curve) up to there.
template <class Visit>
int visitMapsAt(CSkinTopology &skin, double u, double v, Visit visit)
{
    int count = 0;
    for (int i = 0; i < skin.maps.count; ++i) {
        Vector l;
        CCONS *c = nullptr;
        CFace *face = nullptr;
        if (!evaluateMap(skin, *skin.maps.items[i], u, v, l, c, face))
            continue;
        ++count;
        if (c && visit(l, c, face))
            break;
    }
    return count;
}

// Projection mode: the index of the last outline holding the point, and how many do.
int outlineOfPoint(const CSkinTopology &skin, double u, double v, int &count)
{
    const CVertex<double, 3> g(u, v, 0.0);
    int k = -1;
    count = 0;
    for (int i = 0; i < skin.faceLoops.count && i < skin.facePolygons.count; ++i) {
        if (skin.facePolygons.items[i]->containsPoint(g)) {
            ++count;
            k = i;
        }
    }
    return k;
}

// Projection mode: where the normal line of the reference surface at (u, v) meets the base
// surface of face k; false when it misses.
bool projectOntoFace(CSkinTopology &skin, int k, double u, double v, double &localU, double &localV)
{
    if (k >= skin.faces.count || k >= skin.maps.count || skin.faceLoops.items[k]->numCurves() == 0)
        return false;
    CParametricGeometry *reference = skin.faceLoops.items[k]->curveAt(0)->surface();
    const Vector c = reference->pointAt(u, v);
    const Vector n = reference->unitNormalAt(u, v);
    Vector a = c, b = c;
    for (int i = 0; i < 3; ++i) {
        a[i] -= 100.0 * n[i];
        b[i] += 100.0 * n[i];
    }
    std::unique_ptr<NurbsSurf> line(makeLineCurve(a, b));
    const Vector start = skin.maps.items[k]->interpolator->evaluate(Vector(u, v, 0.0));
    CMessPunktArray hits;
    findCurveSurfaceIntersection(skin.faces.items[k]->baseSurface, line.get(), start[0], start[1], 0.0, &hits, 0.001,
                                 nullptr);
    if (hits.count == 0)
        return false;
    localU = hits.items[0].uv[0];
    localV = hits.items[0].uv[1];
    return true;
}

}  // namespace

CSkinTopology::CGlobalToLocalFace *CSkinTopology::findMapOfCurve(const CParametricGeometry *curve) const
{
    CGlobalToLocalFace *result = nullptr;
    int matches = 0;
    for (int i = 0; i < maps.count; ++i) {
        if (maps.items[i] && maps.items[i]->holds(curve)) {
            result = maps.items[i];
            ++matches;
        }
    }
    if (matches != 1)
        std::cout << "*********** Map could not be relocated ! ******** " << std::endl;
    return result;
}

CFace *CSkinTopology::globalToLocal(const double &u, const double &v, double &localU, double &localV)
{
    CFace *result = nullptr;
    int count = 0;
    if (useGlobalMaps) {
        count = visitMapsAt(*this, u, v, [&](const Vector &l, CCONS *, CFace *face) {
            localU = l[0];
            localV = l[1];
            result = face;
            if (face && face->loops.count > 1 && !face->isInterior(l[0], l[1]))
                result = nullptr;
            return false;
        });
    } else {
        const int k = outlineOfPoint(*this, u, v, count);
        double lu = 0.0, lv = 0.0;
        if (k >= 0 && projectOntoFace(*this, k, u, v, lu, lv)) {
            localU = lu;
            localV = lv;
            result = faces.items[k];
        }
    }
    return count == 1 ? result : nullptr;
}

bool CSkinTopology::globalToPoint(const double &u, const double &v, Vector &point)
{
    int count = 0;
    if (useGlobalMaps) {
        // A face with holes decides at the first map that reaches it.
        bool decided = false, interior = false;
        count = visitMapsAt(*this, u, v, [&](const Vector &l, CCONS *c, CFace *face) {
            point = c->surface()->pointAt(l[0], l[1]);
            if (!face || face->loops.count <= 1)
                return false;
            decided = true;
            interior = face->isInterior(l[0], l[1]);
            return true;
        });
        if (decided)
            return interior;
    } else {
        const int k = outlineOfPoint(*this, u, v, count);
        double lu = 0.0, lv = 0.0;
        if (k >= 0) {
            // A normal line that misses the face's surface gives no point.
            if (!projectOntoFace(*this, k, u, v, lu, lv))
                return false;
            point = faces.items[k]->baseSurface->pointAt(lu, lv);
        }
    }
    if (count > 1)
        std::cout << "iInt = " << count << std::endl;
    return count > 0;
}

}  // namespace TARVO_SKIN
