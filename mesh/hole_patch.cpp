// The hole patch by a fitted surface: samples of the hole's border, the fit with growing control
// nets, and the trimmed face whose domain becomes the inserted face mesh.
#include "mesh/hole_patch.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>

#include "containers/messpunkt.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/planar_base_patch.h"
#include "nurbs/point_inversion.h"
#include "numerics/point_statistics.h"
#include "numerics/statistics.h"
#include "toolbox/par_curve.h"
#include "toolbox/topology.h"

typedef Mesh::CBaseMesh::CPolygonEdge CPolygonEdge;

namespace {

enum SampleGroup { groupVertex = 1, groupEdge = 2, groupFacet = 3 };

const int maxPasses = 6;

Vector toVector(const CVertex<float, 3> &p) { return Vector(double(p[0]), double(p[1]), double(p[2])); }

double distance(const CVertex<float, 3> &a, const CVertex<float, 3> &b)
{
    double s = 0.0;
    for (int i = 0; i < 3; ++i)
        s += (double(b[i]) - double(a[i])) * (double(b[i]) - double(a[i]));
    return std::sqrt(s);
}

// (1 - t) a + t b in single precision.
CVertex<float, 3> between(const CVertex<float, 3> &a, const CVertex<float, 3> &b, double t)
{
    CVertex<float, 3> p;
    for (int i = 0; i < 3; ++i)
        p[i] = float((1.0 - t) * a[i] + t * b[i]);
    return p;
}

void appendSample(CMessPunktArray &points, const CVertex<float, 3> &p, int group, const Vector *normal)
{
    const Vector uv(0.0, 0.0);
    MessPunkt record = normal ? MessPunkt(toVector(p), uv, *normal) : MessPunkt(toVector(p), uv);
    record.group = group;
    points.append(record);
}

// The boundary samples of every loop edge (its start vertex with the facet normal, then the
// points inside it at about the step s) and, with facet sampling, after each of them the samples
// of the facet on the edge.
void sampleBorder(Mesh::CBaseMesh &mesh, const ZQ::List<CPolygonEdge *> &loop, double s, int facetSamples,
                  CMessPunktArray &points)
{
    CVertex<float, 3> a, b;
    ZQ::List<CVertex<float, 3>> facet;
    for (int e = 0; e < loop.count; ++e) {
        const CPolygonEdge *edge = loop.items[e];
        if (!edge)
            continue;
        mesh.getVertex(edge->from, a);
        mesh.getVertex(edge->to, b);
        const int m = std::min(100, std::max(1, int(std::ceil(distance(a, b) / s))));
        CVector<float, 3> n;
        mesh.getFacetNormal(edge->polygon, n);
        const Vector normal = toVector(n);
        for (int i = 0; i < m; ++i) {
            appendSample(points, between(a, b, double(i) / m), i == 0 ? groupVertex : groupEdge,
                         i == 0 ? &normal : nullptr);
            if (facetSamples < 1)
                continue;
            facet.truncate(0);
            sampleTriangle(mesh, facet, edge->polygon, s);
            for (int k = 0; k < facet.count; ++k)
                appendSample(points, facet.items[k], groupFacet, nullptr);
        }
    }
}

// Parameters of every point on the surface: grid start values refined by point inversion.
void startParameters(NurbsSurf *surface, CMessPunktSubset &all)
{
    surface->gridStartParameters(all, 2, 2, 0);
    PointInversion(surface, &all, 10);
}

// How many vertex samples carry a normal against (a) or along (g) the surface normal at the
// middle of its domain.
void countOrientation(NurbsSurf *surface, CMessPunktSubset &all, int &a, int &g)
{
    a = g = 0;
    const Vector n = surface->normalAt(0.5, 0.5);
    for (int i = 0; i < all.size(); ++i) {
        const MessPunkt &p = all[i];
        if (p.group != groupVertex || p.Normal.n != 3)
            continue;
        const double d = n[0] * p.Normal[0] + n[1] * p.Normal[1] + n[2] * p.Normal[2];
        if (d >= 0.0)
            ++g;
        else
            ++a;
    }
}

// A degree-1 curve through the points on uniform knots over [0, 1], closed or open.
NurbsSurf *polylineCurve(const ZQ::List<Vector> &points, bool closed)
{
    const int c = points.count;
    knots k(c - 1, 1, 0.0, 1.0, closed ? knots::CyclicEnd : knots::ClampedEnd, knots::Uniform);
    NurbsSurf *curve = new NurbsSurf(&k, nullptr);
    for (int j = 0; j < c; ++j)
        curve->setCartesianControlPointAt(j, 0, points.items[j]);
    return curve;
}

// Makes the trimmed face of the fitted surface (which it takes over) bounded by the border
// samples and inserts the face mesh of its domain. True when the face mesh went in.
bool buildPatch(Mesh::CBaseMesh &mesh, const ZQ::List<CPolygonEdge *> &loop, bool closed, double s,
                NurbsSurf *surface, CMessPunktSubset &all)
{
    ZQ::List<Vector> uvPoints, modelPoints;
    ZQ::List<CVertex<float, 2>> polygon;
    for (int i = 0; i < all.size(); ++i) {
        const MessPunkt &p = all[i];
        if (p.group != groupVertex && p.group != groupEdge)
            continue;
        uvPoints.append(Vector(p.uv[0], p.uv[1], 0.0));
        modelPoints.append(Vector(p.Point[0], p.Point[1], p.Point[2]));
        if (p.group == groupVertex)
            polygon.append(CVertex<float, 2>(float(p.uv[0]), float(p.uv[1])));
    }
    if (uvPoints.count < 2) {
        delete surface;
        return false;
    }
    std::unique_ptr<CFace> face(new CFace(surface));
    CLoop *boundary = new CLoop();
    boundary->curves.append(
        new CParCurve(polylineCurve(uvPoints, closed), polylineCurve(modelPoints, closed), surface));
    face->setOuterLoop(boundary);
    face->MeshType = 2;
    face->MeshDistance = s;
    return insertFaceMesh(polygon, loop, *surface, mesh);
}

}  // namespace

bool sampleTriangle(Mesh::CBaseMesh &mesh, ZQ::List<CVertex<float, 3>> &points, int polygon, double x)
{
    CVertex<float, 3> c[3];
    for (int k = 0; k < 3; ++k)
        mesh.getCorner(polygon, k, c[k]);
    const double h = 0.9 * x;
    int count[3];
    for (int e = 0; e < 3; ++e)
        count[e] = int(std::ceil(distance(c[e], c[(e + 1) % 3]) / h));
    for (int k = 0; k < 3; ++k)
        points.append(c[k]);

    int shortest = 0, longest = 1, middle = 2;
    if (count[1] < count[shortest])
        std::swap(shortest, longest);
    if (count[middle] < count[shortest])
        std::swap(shortest, middle);
    if (count[middle] > count[longest])
        std::swap(longest, middle);

    for (int j = 1; j < count[longest]; ++j) {
        const float t = float(j) / float(count[longest]);
        const CVertex<float, 3> a = between(c[longest], c[(longest + 1) % 3], t);
        const CVertex<float, 3> b = between(c[middle], c[(middle + 1) % 3], 1.0f - t);
        const int r = std::min(100, std::max(2, int(std::ceil(distance(a, b) / h))));
        for (int i = 1; i < r; ++i)
            points.append(between(a, b, double(i) / r));
    }
    return points.count > 0;
}

bool patchHoleWithSurface(Mesh::CBaseMesh *mesh, ZQ::List<CPolygonEdge *> &loop, bool closed, double tolerance,
                          int facetSamples)
{
    std::cout << "dTol=" << tolerance << std::endl;
    if (!mesh)
        return false;

    CStatistics lengths;
    CVertex<float, 3> a, b;
    for (int e = 0; e < loop.count; ++e) {
        if (!loop.items[e])
            continue;
        mesh->getVertex(loop.items[e]->from, a);
        mesh->getVertex(loop.items[e]->to, b);
        lengths.add(distance(a, b));
    }
    std::cout << "eLenStat=";
    printStatistics(std::cout, lengths) << std::endl;
    double s = lengths.rms();
    if (!(s > 1e-16))
        s = 1e-16;

    CMessPunktArray points;
    sampleBorder(*mesh, loop, s, facetSamples, points);
    CMessPunktSubset all(points);
    all.selectAll();

    int k = 1, passes = 0, against = 0, along = 0;
    double D = 0.0;
    std::unique_ptr<NurbsSurf> surface;
    do {
        ++passes;
        const int degree = std::min(5, std::max(1, k));
        surface.reset(planarBasePatch(all, k + 1, k + 1, degree, degree, 1.1, 1.1));
        if (!surface)
            continue;
        if (k > 1 && against > along)
            surface->reverse(0);
        startParameters(surface.get(), all);
        if (k == 1) {
            countOrientation(surface.get(), all, against, along);
            if (against > along) {
                surface->reverse(0);
                startParameters(surface.get(), all);
            }
        }
        NurbsSurf *fitted = surface.get();
        fitted->fitSurfaceNewton(&all, &fitted, 10, false, true, 1, nullptr, 0.0, 0.0, -1.0);
        D = distanceStatistics(all, nullptr, "", 0.0, 0).max;
        printStatistics(std::cout, distanceStatistics(all, nullptr, "", 0.0, 0)) << std::endl;
        if (D < tolerance)
            return buildPatch(*mesh, loop, closed, s, surface.release(), all);
        ++k;
    } while (D > tolerance && passes < maxPasses);
    return false;
}
