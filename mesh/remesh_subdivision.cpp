// Cubic edge curves of a mesh with vertex normals: the bulge statistics of the edges and the
// subdivision of triangles and quads on those curves.
#include <cmath>
#include <iostream>
#include <vector>

#include "containers/array.h"
#include "containers/sort.h"
#include "containers/vector.h"
#include "mesh/flat_mesh.h"
#include "mesh/remeshing.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "toolbox/surface_from_loop.h"

namespace {

// The chord direction u projected into the tangent plane of the unit normal n, made unit length
// (divided by 2.2e-16 when shorter).
void tangentOf(const double *u, const CVertex<float, 3> &n, double *t)
{
    // Subtracting the component along n leaves the part of u that lies in the tangent plane; n is
    // taken to be of unit length.
    const double un = u[0] * n[0] + u[1] * n[1] + u[2] * n[2];
    for (int i = 0; i < 3; ++i)
        t[i] = u[i] - un * n[i];
    double length = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
    // The negated test also sends a NaN length to the floor value.
    if (!(length > 2.2e-16))
        length = double(2.2e-16f);
    for (int i = 0; i < 3; ++i)
        t[i] /= length;
}

// The edge curve of the mesh edge from vertex a to vertex b with their derived normals.
void shapeEdgeCurve(CFlatMesh &mesh, int a, int b, NurbsSurf &curve)
{
    CLocalVertex3f pa, pb;
    mesh.getVertex(a, pa);
    mesh.getVertex(b, pb);
    // This reads the derived vertex normals, so derived data covering a and b must already exist;
    // ensureDerivedData provides it.
    makeCubicEdgeCurve(pa, mesh.derivedData.vertexRecords[a].normal, pb, mesh.derivedData.vertexRecords[b].normal,
                       curve);
}

// Derived data (with the polygon-edge list) for every vertex of the mesh.
void ensureDerivedData(CFlatMesh &mesh)
{
    // The data is recomputed when the edge list is empty or when the vertex count no longer
    // matches the derived records.
    if (mesh.polygonEdges.count == 0 || mesh.derivedData.vertexCount != mesh.getVertexCount())
        mesh.computeDerivedData();
}

// The record of the edge joining u and w in the polygon-edge list (either direction), or -1.
int edgeRecordOf(const CFlatMesh &mesh, int u, int w)
{
    // The binary search relies on the polygon-edge list staying sorted by lessPolygonEdge.
    return binarySearch(Mesh::CBaseMesh::CPolygonEdge(u, w), mesh.polygonEdges.items, mesh.polygonEdges.count,
                        &Mesh::lessPolygonEdge);
}

}  // namespace

NurbsSurf *newCubicEdgeCurve()
{
    knots k(3, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *curve = new NurbsSurf(&k, nullptr);
    curve->rational = false;
    return curve;
}

bool makeCubicEdgeCurve(const CVertex<float, 3> &P0, const CVertex<float, 3> &N0, const CVertex<float, 3> &P1,
                        const CVertex<float, 3> &N1, NurbsSurf &curve)
{
    double c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = double(P1[i]) - double(P0[i]);
    double d = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    // The floor for coincident end points keeps the division below finite.
    if (d < 4.4e-16)
        d = 4.4e-16;
    const double u[3] = {c[0] / d, c[1] / d, c[2] / d};
    double T0[3], T1[3];
    tangentOf(u, N0, T0);
    tangentOf(u, N1, T1);
    curve.rational = false;
    // Example: P0 = (0, 0, 0), P1 = (3, 0, 0) and both normals (0, 0, 1) give tangents (1, 0, 0).
    // The control points then lie at x = 0, 1.02, 1.98 and 3, a straight segment with no bulge.
    const double inner = 0.34 * d;
    curve.setControlPoint(0, 0, Vector(double(P0[0]), double(P0[1]), double(P0[2])));
    curve.setControlPoint(1, 0, Vector(P0[0] + inner * T0[0], P0[1] + inner * T0[1], P0[2] + inner * T0[2]));
    curve.setControlPoint(2, 0, Vector(P1[0] - inner * T1[0], P1[1] - inner * T1[1], P1[2] - inner * T1[2]));
    curve.setControlPoint(3, 0, Vector(double(P1[0]), double(P1[1]), double(P1[2])));
    return true;
}

CStatistics CFlatMesh::getEdgeBulgeStatistics()
{
    CStatistics statistics(true);
    statistics.reset();
    ensureDerivedData(*this);
    NurbsSurf *curve = newCubicEdgeCurve();
    CLocalVertex3f pa, pb;
    // Every record is measured. A shared edge, stored as two records, is therefore counted twice,
    // and a boundary edge once.
    for (int i = 0; i < polygonEdges.count; ++i) {
        const CPolygonEdge &record = polygonEdges.items[i];
        shapeEdgeCurve(*this, record.from, record.to, *curve);
        const Vector M = curve->pointAt(0.5, 0.0);
        getVertex(record.from, pa);
        getVertex(record.to, pb);
        double ab[3], am[3];
        for (int k = 0; k < 3; ++k) {
            ab[k] = double(pb[k]) - double(pa[k]);
            am[k] = M[k] - double(pa[k]);
        }
        const double ab2 = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
        // t is the chord parameter of the point nearest to M. A chord shorter than the tolerance
        // takes t = -1, which is clamped to 0, so the bulge is measured from pa. Example: pa = (0,
        // 0, 0), pb = (2, 0, 0) and M = (1, 0.1, 0) give t = 0.5 and a bulge of 0.1.
        double t = ab2 < 2.2e-16 ? -1.0 : (ab[0] * am[0] + ab[1] * am[1] + ab[2] * am[2]) / ab2;
        if (t < 0.0)
            t = 0.0;
        if (t > 1.0)
            t = 1.0;
        double square = 0.0;
        for (int k = 0; k < 3; ++k) {
            const double offset = (1.0 - t) * pa[k] + t * pb[k] - M[k];
            square += offset * offset;
        }
        if (std::isfinite(square))
            statistics.add(std::sqrt(square > 0.0 ? square : 0.0));
    }
    delete curve;
    return statistics;
}

bool CFlatMesh::subdivideOnEdgeCurves()
{
    ensureDerivedData(*this);
    NurbsSurf *curve = newCubicEdgeCurve();

    // One new vertex per edge, at the middle of its edge curve, kept by record.
    std::vector<int> edgeVertex(static_cast<size_t>(polygonEdges.count), -1);
    CLocalVertex3f point;
    // The walk pairs records as forEachSharedEdge does. A non-boundary record shares its vertex
    // with the next record, while a boundary record gets a vertex of its own. The curve is shaped
    // from the first record of each pair.
    for (int i = 0; i < polygonEdges.count;) {
        const CPolygonEdge &record = polygonEdges.items[i];
        shapeEdgeCurve(*this, record.from, record.to, *curve);
        const Vector M = curve->pointAt(0.5, 0.0);
        for (int k = 0; k < 3; ++k)
            point[k] = float(M[k]);
        const int index = addVertex(point);
        edgeVertex[i] = index;
        if (!record.isBoundary() && i + 1 < polygonEdges.count) {
            edgeVertex[i + 1] = index;
            i += 2;
        } else {
            ++i;
        }
    }
    auto edgeVertexOf = [this, &edgeVertex](int u, int w) {
        const int record = edgeRecordOf(*this, u, w);
        return record < 0 ? -1 : edgeVertex[record];
    };

    // Facets appended below get indices from K onward, so neither loop revisits them.
    const int K = getFacetCount();
    ZQ::List<int> replaced;
    int added = 0;

    // Quads: four quads around the centre of the surface of the four edge curves.
    for (int j = 0; j < K; ++j) {
        if (getCornerCount(j) != 4)
            continue;
        int c[4], m[4];
        ZQ::Array<CParametricGeometry *> sides;
        for (int f = 0; f < 4; ++f)
            c[f] = getCornerIndex(j, f);
        for (int f = 0; f < 4; ++f) {
            // Each side is copy-constructed from the prepared curve, then shaped from corner f to
            // corner f + 1.
            NurbsSurf *side = new NurbsSurf(*curve);
            shapeEdgeCurve(*this, c[f], c[(f + 1) % 4], *side);
            sides.append(side);
        }
        NurbsSurf *surface = surfaceFromCurveLoop(sides, 1, 1, nullptr);
        int z = -1;
        if (surface) {
            const Vector Z = surface->pointAt(0.5, 0.5);
            for (int k = 0; k < 3; ++k)
                point[k] = float(Z[k]);
            z = addVertex(point);
            delete surface;
        }
        for (int f = 0; f < sides.count; ++f)
            delete sides.items[f];
        // A quad whose loop surface could not be built is left as it is.
        if (z < 0)
            continue;
        bool complete = true;
        for (int f = 0; f < 4; ++f) {
            m[f] = edgeVertexOf(c[f], c[(f + 1) % 4]);
            complete = complete && m[f] >= 0;
        }
        if (!complete)
            continue;
        for (int f = 0; f < 4; ++f) {
            // Quad f runs through its corner, the midpoint of its outgoing side, the centre, then
            // the midpoint of its incoming side. For f = 0 that is (c0, m0, z, m3).
            const int q[4] = {c[f], m[f], z, m[(f + 3) % 4]};
            addPolygon(q, 4);
            ++added;
        }
        replaced.append(j);
    }

    // Triangles: three corner triangles and the middle one.
    for (int j = 0; j < K; ++j) {
        if (getCornerCount(j) != 3)
            continue;
        const int c0 = getCornerIndex(j, 0), c1 = getCornerIndex(j, 1), c2 = getCornerIndex(j, 2);
        const int m0 = edgeVertexOf(c0, c1), m1 = edgeVertexOf(c1, c2), m2 = edgeVertexOf(c2, c0);
        // A triangle with an edge missing from the list keeps its original facet.
        if (m0 < 0 || m1 < 0 || m2 < 0) {
            std::cout << "relocation failed." << std::endl;
            continue;
        }
        // The three corner triangles keep the facet's corner order, and the middle one, (m2, m0,
        // m1), runs the same way round.
        const int triangles[4][3] = {{m2, c0, m0}, {m0, c1, m1}, {m1, c2, m2}, {m2, m0, m1}};
        for (const auto &t : triangles) {
            addPolygon(t, 3);
            ++added;
        }
        replaced.append(j);
    }
    delete curve;

    // Once the facets are replaced, the derived data no longer matches the added vertices and
    // facets.
    clearDerivedData();
    replacePolygons(replaced, added);
    modified = true;
    return true;
}
