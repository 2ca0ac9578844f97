#include "net/boundary_approximation.h"

#include <cmath>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "net/edge_curves.h"
#include "nurbs/arc_length.h"
#include "nurbs/arc_length_samplers.h"
#include "nurbs/boundary_curves.h"
#include "nurbs/constraint.h"
#include "nurbs/curve_on_surface.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/tangent_turn_faceting.h"
#include "nurbs/curve_loops.h"
#include "nurbs/line_curve.h"
#include "platform/thread_output.h"

double totalTurningAngle(CParametricGeometry *curve, int n)
{
    CArcLengthParametrisation table(curve);
    return totalTurningAngle(table, n);
}

double totalTurningAngle(CArcLengthParametrisation &table, int n)
{
    CParametricGeometry *curve = table.curve;
    ZQ::List<double> stations;
    equalArcLengthParameters(table, n, stations, 10000);
    if (stations.count < 2)
        return 0.0;
    double sum = 0.0;
    Vector before = curve->derivativeU(stations[0], 0.0);
    for (int i = 1; i < stations.count; ++i) {
        const Vector d = curve->derivativeU(stations[i], 0.0);
        sum += angleBetween(before, d);
        before = d;
    }
    return sum / 3.141592653589793 * 180;
}

int turningClass(double a)
{
    if (a <= 5)
        return 1;
    if (a < 20)
        return 2;
    if (a < 35)
        return 3;
    if (a < 60)
        return 4;
    if (a < 100)
        return 5;
    if (a < 150)
        return 6;
    if (a < 220)
        return 8;
    return 9;
}

namespace {

// The station of each control point of the knot vector on the curve: the parameter at the
// fraction of the curve's arc length that the control point's Greville abscissa takes of the
// knot range.  A control point acts most near its Greville abscissa, so holding it in the
// normal plane there keeps the curve on its guide.  On a single span the abscissae are i / n,
// the equal arc-length stations.
void grevilleArcLengthStations(CArcLengthParametrisation &table, const knots &k, ZQ::List<double> &stations)
{
    Vector g;
    k.greville(g);
    const int count = k.numCtrlPts();
    if (count < 2)
        return;
    const double lo = g[0], span = g[count - 1] - g[0];
    for (int i = 0; i < count; ++i)
        stations.append(table.parameterAtFraction((g[i] - lo) / span));
}

}  // namespace

NurbsSurf *approximateCurveInNormalPlanes(CParametricGeometry *curve, int n, bool bezier)
{
    if (!curve || n < 1)
        return nullptr;
    CArcLengthParametrisation table(curve);
    return approximateCurveInNormalPlanes(table, n, bezier);
}

NurbsSurf *approximateCurveInNormalPlanes(CArcLengthParametrisation &table, int n, bool bezier)
{
    CParametricGeometry *curve = table.curve;
    if (!curve || n < 1)
        return nullptr;
    const int degree = bezier ? n : (n < 3 ? n : 3);
    const knots k(n, degree, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    ZQ::List<double> stations;
    grevilleArcLengthStations(table, k, stations);
    if (stations.count < n + 1)
        return nullptr;
    NurbsSurf *guide = dynamic_cast<NurbsSurf *>(curve);
    if (!guide)
        return nullptr;
    NurbsSurf *result = curveHeldInNormalPlanes(guide, stations, k);
    CMessPunktArray points;
    const double lo = curve->startU(), hi = curve->endU();
    for (int i = 0; i <= 5 * n; ++i)
        points.append(MessPunkt(curve->pointAt(lo + (hi - lo) * i / (5 * n), 0.0), Vector(2)));
    CMessPunktSubset data(points);
    data.selectAll();
    return fitCurveHeldInNormalPlanes(result, data, n);
}

NurbsSurf *approximateCurveByTurning(CParametricGeometry *curve, int &n, bool bezier)
{
    // One arc-length table serves the turning count and the stations.
    CArcLengthParametrisation table(curve);
    const int wanted = turningClass(totalTurningAngle(table, 3 * n)) + 1;
    const int asked = wanted > 1 ? wanted : 1;
    if (asked < n)
        n = asked;
    return approximateCurveInNormalPlanes(table, n, bezier);
}

namespace {

// The control-point count both of two opposite sides get, from their turning angles.
int compatibleSegments(double A, double B)
{
    const int c = turningClass((A + B) / 2);
    int s = static_cast<int>(std::ceil(1.2 * c + 1));
    s = s < 1 ? 1 : (s > 14 ? 14 : s);
    if (s <= 3)
        s = 3;
    else if (s == 7)
        s = 6;
    else if (s >= 8 && s <= 11)
        s = 8;
    else if (s >= 12)
        s = 14;
    return s;
}

// One side's arc-length table and turning, then its approximation; each step's text is kept.
struct SideWork {
    CParametricGeometry *curve = nullptr;
    std::unique_ptr<CArcLengthParametrisation> table;
    double turning = 0.0;
    NurbsSurf *approximation = nullptr;
    std::string measureText, approximateText;
};

// Runs step(k) for every side, side by side when the sides are distinct curves (evaluating a
// curve fills its own derivative table, so one curve is worked on in turn); each side's text
// goes to the string that text(k) names.
template <class Step, class Text>
void forEverySide(std::vector<SideWork> &sides, Step &step, Text text)
{
    bool distinct = true;
    for (std::size_t i = 0; i < sides.size(); ++i)
        for (std::size_t j = i + 1; j < sides.size(); ++j)
            distinct = distinct && sides[i].curve != sides[j].curve;
    const int count = static_cast<int>(sides.size());
    Platform::CThreadOutputRouting routing;
    auto block = [&](int k) {
        Platform::CThreadOutputCapture capture(text(sides[static_cast<std::size_t>(k)]));
        step(k);
    };
    if (distinct) {
        Platform::WorkerPool::process().run(count, block);
    } else {
        for (int k = 0; k < count; ++k)
            block(k);
    }
}

// The opposite sides (pairs[2 p], pairs[2 p + 1]) of every pair made compatible, all sides at
// once; n is each pair's count.  The text comes out as if the pairs ran one after the other,
// each measuring both sides before approximating them.
void makePairsCompatible(std::vector<SideWork> &sides, std::vector<int> &n, bool bezier)
{
    const std::size_t pairs = sides.size() / 2;
    auto measure = [&](int k) {
        SideWork &w = sides[static_cast<std::size_t>(k)];
        w.table.reset(new CArcLengthParametrisation(w.curve));
        w.turning = totalTurningAngle(*w.table, 3 * n[static_cast<std::size_t>(k) / 2]);
    };
    forEverySide(sides, measure, [](SideWork &w) -> std::string & { return w.measureText; });
    for (std::size_t p = 0; p < pairs; ++p)
        n[p] = compatibleSegments(sides[2 * p].turning, sides[2 * p + 1].turning);
    auto approximate = [&](int k) {
        SideWork &w = sides[static_cast<std::size_t>(k)];
        w.approximation = approximateCurveInNormalPlanes(*w.table, n[static_cast<std::size_t>(k) / 2], bezier);
    };
    forEverySide(sides, approximate, [](SideWork &w) -> std::string & { return w.approximateText; });
    for (std::size_t p = 0; p < pairs; ++p)
        std::cout << sides[2 * p].measureText << sides[2 * p + 1].measureText << sides[2 * p].approximateText
                  << sides[2 * p + 1].approximateText;
}

}  // namespace

bool makeOppositeSidesCompatible(CParametricGeometry *a, CParametricGeometry *b, NurbsSurf *&aOut, NurbsSurf *&bOut,
                                 int &n, bool bezier)
{
    // One arc-length table per side serves the turning count and the stations.
    std::vector<SideWork> sides(2);
    sides[0].curve = a;
    sides[1].curve = b;
    std::vector<int> counts(1, n);
    makePairsCompatible(sides, counts, bezier);
    n = counts[0];
    aOut = sides[0].approximation;
    bOut = sides[1].approximation;
    return true;
}

void makeFacingSidesCompatible(CParametricGeometry *const curves[4], NurbsSurf *out[4], int n, bool bezier)
{
    // Sides 0 and 2 form the first pair, 1 and 3 the second.
    std::vector<SideWork> sides(4);
    const int order[4] = {0, 2, 1, 3};
    for (int k = 0; k < 4; ++k)
        sides[static_cast<std::size_t>(k)].curve = curves[order[k]];
    std::vector<int> counts(2, n);
    makePairsCompatible(sides, counts, bezier);
    for (int k = 0; k < 4; ++k)
        out[order[k]] = sides[static_cast<std::size_t>(k)].approximation;
}

bool orderBoundaryCurves(ZQ::Array<CParametricGeometry *> &curves)
{
    ZQ::Array<CParametricGeometry *> ordered;
    if (!orderCurveLoopsScaled(curves, ordered, 10.0))
        return false;
    curves.count = 0;
    for (int i = 0; i < ordered.count; ++i)
        curves.append(ordered.items[i]);
    return true;
}

bool findInflectionParameters(CParametricGeometry *geometry, ZQ::List<double> &parameters)
{
    if (!geometry)
        return false;
    // A surface is read along its uvSouth side.
    CCONS *side = geometry->isSurface() ? boundaryCons(geometry, uvSouth) : nullptr;
    if (geometry->isSurface()) {
        if (!side)
            return false;
        geometry = side;
    }
    ZQ::List<double> facets;
    facetCurveByTangentTurn(geometry, facets, 1.0, 1000);
    std::cout << "#facets=" << facets.count << std::endl;
    if (facets.count >= 2) {
        Vector before = geometry->derivativeU(facets[0], 0.0);
        Vector current = geometry->derivativeU(facets[1], 0.0);
        Vector c = crossProduct(before, current);
        for (int i = 2; i < facets.count; ++i) {
            before = current;
            current = geometry->derivativeU(facets[i], 0.0);
            const Vector next = crossProduct(before, current);
            const double sp = dotProduct(c, next);
            if (sp < 0) {
                std::cout << "inflectionPoint around t=" << facets[i - 1] << " sp=" << sp << std::endl;
                parameters.append(facets[i - 1]);
            }
            c = next;
        }
    }
    if (parameters.count > 0)
        std::cout << "inflection points " << parameters.count << std::endl;
    delete side;
    return parameters.count > 0;
}

NurbsSurf *polylineThroughVertices(const ZQ::List<CVertex<float, 3> *> &points, bool flag)
{
    CMessPunktArray records;
    for (int i = 0; i < points.count; ++i) {
        const CVertex<float, 3> *p = points[i];
        records.append(MessPunkt(Vector(p->coords[0], p->coords[1], p->coords[2]), Vector(2)));
    }
    return polylineThroughArray(records, flag ? 1 : 0);
}

bool containsAllVertices(const ZQ::Set<CVertex<float, 3> *> &set, const ZQ::List<CVertex<float, 3> *> &points)
{
    for (int i = 0; i < points.count; ++i) {
        CVertex<float, 3> *p = points[i];
        if (!set.findElement(p))
            return false;
    }
    return true;
}
