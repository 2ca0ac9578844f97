// CFlatMesh: smoothing of the vertex normals by trimmed means, the fit of vertex displacements
// to the smoothed normals, displacements along a normal and the outward move of the boundary.
#include <cmath>
#include <iostream>

#include "containers/sort.h"
#include "mesh/flat_mesh.h"
#include "mesh/vertex_normal_fit.h"
#include "numerics/statistics.h"
#include "containers/vector.h"

namespace {

// Bound on edge records per vertex in smoothing; values and order hold this many entries, so
// vertices with more are passed over.
const int maxTrimmedNeighbours = 100;
// Upper bound on smoothing sweeps, whether requested or estimated.
const int maxSweeps = 250;

// The vertex at the other end of an edge record of v.
int otherEnd(const Mesh::CBaseMesh::CPolygonEdge *record, int v) { return record->to == v ? record->from : record->to; }

// Used to pin boundary vertices in the gradient of the fit.
bool hasBoundaryRecord(const CFlatMesh::MeshVertex &mv)
{
    for (int e = 0; e < mv.edges.count; ++e) {
        if (mv.edges.items[e]->isBoundary())
            return true;
    }
    return false;
}

// The sweep count the size of the mesh asks for: N * 33 / A * 1.5 * R, rounded up; 0 for a mesh
// without area or edge lengths. Kept within the int range.
long long estimatedSweeps(int vertices, double area, double rms)
{
    // Example: 1000 vertices, area 10 and RMS length 0.1 give 1000 * 33 / 10 * 1.5 * 0.1 = 495
    // sweeps, which the caller clips to 250.
    if (!(area > 0.0) || !(rms > 0.0))
        return 0;
    const double estimate = std::ceil(double(vertices) * 33000.0 / 1000.0 / area * 1.5 * rms);
    if (!(estimate > 0.0))
        return 0;
    return estimate > 2147483647.0 ? 2147483647LL : (long long)estimate;
}

// s / max(W, 2.2e-16) over the neighbours neighbour(0 .. count - 1) of the point, with d the
// difference neighbour - point: s sums direction . d / |d| and W sums 1 / |d|^2. A neighbour on
// the point itself has no direction and is passed over.
template <class Neighbour>
double displacementAlong(const CFlatMesh &mesh, const float *point, const float *direction, int count,
                         Neighbour neighbour)
{
    // Example: one neighbour at d = (0, 0, 2) with direction (0, 0, 1) gives s = 2 / 2 = 1, W = 1
    // / 4, and a result of 4.
    double weights = 0.0, sum = 0.0;
    for (int k = 0; k < count; ++k) {
        const float *p = mesh.vertexCoordinates(neighbour(k));
        if (!p)
            continue;
        double l2 = 0.0, along = 0.0;
        for (int i = 0; i < 3; ++i) {
            const double d = double(p[i]) - double(point[i]);
            l2 += d * d;
            along += double(direction[i]) * d;
        }
        if (!(l2 > 0.0))
            continue;
        weights += 1.0 / (l2 > 2.2e-16 ? l2 : 2.2e-16);
        sum += along / std::sqrt(l2);
    }
    return sum / (weights > 2.2e-16 ? weights : 2.2e-16);
}

}  // namespace

// --- smoothing by vertex normals ---------------------------------------------------------------

bool CFlatMesh::smoothByVertexNormals(int request, double trim, bool fit)
{
    // Derived data is built only when absent, so existing records are reused as they are.
    if (!derivedData.vertexRecords)
        computeDerivedData();
    MeshVertex *records = derivedData.vertexRecords;
    const int vertices = records ? derivedData.vertexCount : 0;

    int *order = new int[maxTrimmedNeighbours];
    double values[maxTrimmedNeighbours];

    CStatistics lengths;
    // Edge lengths come from polygonEdges, not from the derived records.
    for (int e = 0; e < polygonEdges.count; ++e)
        lengths.add(double(polygonEdges.items[e].length));
    std::cout << "eLenStat=";
    printStatistics(std::cout, lengths);
    std::cout << std::endl;

    double area = 0.0;
    for (int p = 0; p < derivedData.polygonCount && derivedData.polygonRecords; ++p)
        area += double(derivedData.polygonRecords[p].area);
    const double rms = lengths.rms();

    long long sweeps = 0;
    // A negative request asks for exactly -request sweeps; otherwise the count comes from the mesh
    // size. Either is clipped to 250.
    if (request < 0) {
        sweeps = -(long long)request;
    } else {
        sweeps = estimatedSweeps(vertices, area, rms);
        if (sweeps > maxSweeps)
            std::cout << " clipping to 250 iterations " << sweeps << std::endl;
        std::cout << "estimated iterations=" << sweeps << std::endl;
    }
    const int sweepCount = int(sweeps < maxSweeps ? sweeps : maxSweeps);

    // Vertices that are passed over keep their normal when the new normals take over.
    for (int v = 0; v < vertices; ++v)
        records[v].secondVector = records[v].normal;

    ZQ::List<int> neighbours;
    int treated = 0;
    // steps is 0 for an empty mesh, so l % vertices never divides by zero.
    const long long steps = (long long)sweepCount * vertices;
    for (long long l = 0; l < steps; ++l) {
        const int v = int(l % vertices);
        MeshVertex &mv = records[v];
        const int k = mv.edges.count;
        if (k == 0)
            continue;
        if (k >= maxTrimmedNeighbours)
            continue;
        neighbours.truncate(0);
        for (int e = 0; e < k; ++e) {
            const int j = otherEnd(mv.edges.items[e], v);
            if (j == v)
                std::cout << "no foreign Vertex !." << std::endl;
            neighbours.append(j);
            const float *a = records[j].normal.coords;
            const float *b = mv.normal.coords;
            float s = 0.0f;
            for (int i = 0; i < 3; ++i)
                s += a[i] * b[i];
            // Each neighbour is scored by the dot product of its normal with the vertex's current
            // normal.
            values[e] = double(s);
        }
        // order receives the positions of the scores in sorted order, so the trimmed range below
        // drops the neighbours at both ends of the score ranking.
        sortIndicesByComponent(values, &order, k, 1, true);

        // Example with k = 6: trim 0.2 gives positions 1 to 4; trim 0.6 gives lo = 3 > hi = 2, so
        // both become k / 2 = 3.
        int lo = int(std::floor(double(k) * trim));
        int hi = int(std::ceil((1.0 - trim) * double(k - 1)));
        if (lo > hi)
            lo = hi = k / 2;
        lo = lo < 0 ? 0 : (lo > k - 1 ? k - 1 : lo);
        hi = hi < 0 ? 0 : (hi > k - 1 ? k - 1 : hi);

        double sum[3] = {0.0, 0.0, 0.0};
        // The vertex's own normal is not part of the mean.
        for (int position = lo; position <= hi; ++position) {
            const int j = neighbours.items[order[position]];
            if (j == v)
                std::cout << "no foreign Vertex ! at 2" << std::endl;
            const float *n = records[j].normal.coords;
            for (int i = 0; i < 3; ++i)
                sum[i] += double(n[i]);
        }
        float smoothed[3] = {float(sum[0]), float(sum[1]), float(sum[2])};
        Mesh::normaliseFloored(smoothed);
        // New normals go to secondVector, so all vertices in a pass read the old normals.
        mv.secondVector.set(smoothed);

        // treated counts only smoothed vertices, so when some are passed over, the copy falls part
        // way into a later sweep.
        if (++treated == vertices) {
            treated = 0;
            for (int w = 0; w < vertices; ++w)
                records[w].normal = records[w].secondVector;
        }
    }

    delete[] order;
    std::cout << "number of Vertices = " << vertices << std::endl;
    std::cout << "Iterations = " << sweepCount << std::endl;
    modified = true;

    // The fit runs entirely in the constructor, with 50 passed as maxIterations; the object is
    // deleted right after.
    if (fit) {
        CFitPointsToVertexNormals *problem = new CFitPointsToVertexNormals(this, 50);
        delete problem;
    }
    return true;
}

// --- the displacement fit ------------------------------------------------------------------------

CFitPointsToVertexNormals::CFitPointsToVertexNormals(CFlatMesh *flatMesh, int maxIterations)
    : CConjugateGradient(1, true), unknowns(), mesh(flatMesh), legs(nullptr), legCount(0)
{
    // Solves for one displacement per vertex along its normal by conjugate gradients, then adds it
    // times the normal to thirdVector. The legs array exists only for the solve: fillPolygonLegs
    // fills it and the vertices' leg lists are read as offsets into it, so the lists are moved to
    // the derived legs before it is freed.
    CFlatMesh::CDerivedData &derived = mesh->derivedData;
    const int vertices = derived.vertexRecords ? derived.vertexCount : 0;
    if (vertices == 0)
        return;
    unknowns.resize(vertices, true);
    setSize(vertices);

    // Survey: legs, edge records and the distinct polygons around each vertex.
    long long edgeTotal = 0;
    // legCount, the number of records starting at their vertex, sizes the legs array; the distinct
    // polygon count is only printed.
    long long distinctTotal = 0;
    ZQ::List<int> polygons;
    for (int v = 0; v < vertices; ++v) {
        const CFlatMesh::MeshVertex &mv = derived.vertexRecords[v];
        edgeTotal += mv.edges.count;
        polygons.truncate(0);
        for (int e = 0; e < mv.edges.count; ++e) {
            const CFlatMesh::CPolygonEdge *r = mv.edges.items[e];
            if (r->from == v)
                ++legCount;
            if (r->polygon < 0 || r->polygon >= derived.polygonCount)
                std::cout << "lPoly wrong." << r->polygon << std::endl;
            if (r->polygon >= 0)
                polygons.append(r->polygon);
        }
        const int before = polygons.count;
        polygons.sortUnique(&lessInt);
        if (polygons.count < before)
            std::cout << "removed duplicate polygons:" << before - polygons.count << std::endl;
        distinctTotal += polygons.count;
    }

    // At least one element, so the allocation is never of size zero.
    legs = new CFlatMesh::CPolygonLeg[legCount > 0 ? legCount : 1];
    std::cout << "nLegs=" << legCount << " testCount=" << distinctTotal << std::endl;
    std::cout << "total eCount=" << edgeTotal << std::endl;
    mesh->fillPolygonLegs(legs);

    unknowns.fill(0.0);
    // Gradients come from evaluate rather than finite differences, starting from zero
    // displacement.
    m_bFiniteDifferences = false;
    m_fdStep = 1e-5;
    minimize(unknowns, maxIterations, 0);

    for (int v = 0; v < vertices; ++v) {
        CFlatMesh::MeshVertex &mv = derived.vertexRecords[v];
        for (int i = 0; i < 3; ++i)
            mv.thirdVector[i] = float(double(mv.thirdVector[i]) + unknowns[v] * double(mv.normal[i]));
    }

    // The leg lists go back to the derived legs (same contents, same runs) before this array is
    // freed.
    for (int v = 0; v < vertices; ++v) {
        ZQ::SimpleList<CFlatMesh::CPolygonLeg> &list = derived.vertexRecords[v].legs;
        // Offset of the list within the array about to be freed, reused in derived.legs; when the
        // counts differ the list is emptied instead.
        const long long start = list.count > 0 ? (long long)(list.items - legs) : 0;
        if (derived.legs && derived.legCount == legCount)
            list.adopt(derived.legs + start, list.count);
        else
            list.adopt(nullptr, 0);
    }
    delete[] legs;
    legs = nullptr;
}

// legs is null once the constructor finishes, so this delete then does nothing.
CFitPointsToVertexNormals::~CFitPointsToVertexNormals() { delete[] legs; }

void CFitPointsToVertexNormals::onIteration(Vector &, Vector &) { std::cout << "f=" << m_f << std::endl; }

// For each vertex j, with every vertex moved along its normal by t = x + h d, r is the sum over
// j's legs of (next - j) x (previous - j), stripped of its component along j's normal and divided
// by twice the summed area of the leg polygons. The result is half the sum of |r|^2, and mode 1
// also fills the gradient g.
double CFitPointsToVertexNormals::evaluate(int mode, Vector &g, Vector &x, double h, Vector &d)
{
    const CFlatMesh::CDerivedData &derived = mesh->derivedData;
    const int vertices = derived.vertexRecords ? derived.vertexCount : 0;
    // A vector shorter than the vertex count yields 0 and leaves g untouched.
    if (vertices == 0 || x.n < vertices)
        return 0.0;
    if (mode == 1)
        g.fill(0.0);
    const CFlatMesh::MeshVertex *records = derived.vertexRecords;

    auto moved = [&](int a, double *q) {
        const double t = x[a] + h * d[a];
        for (int i = 0; i < 3; ++i)
            q[i] = double(records[a][i]) + t * double(records[a].normal[i]);
    };
    auto crossOf = [](const double *a, const double *b, double *out) {
        out[0] = a[1] * b[2] - a[2] * b[1];
        out[1] = a[2] * b[0] - a[0] * b[2];
        out[2] = a[0] * b[1] - a[1] * b[0];
    };

    double total = 0.0;
    for (int j = 0; j < vertices; ++j) {
        const CFlatMesh::MeshVertex &mv = records[j];
        const ZQ::SimpleList<CFlatMesh::CPolygonLeg> &around = mv.legs;
        double nj[3];
        for (int i = 0; i < 3; ++i)
            nj[i] = double(mv.normal[i]);
        double qj[3];
        moved(j, qj);

        auto sides = [&](const CFlatMesh::CPolygonLeg &leg, double *en, double *ep) {
            double qn[3], qp[3];
            moved(leg.next, qn);
            moved(leg.previous, qp);
            for (int i = 0; i < 3; ++i) {
                en[i] = qn[i] - qj[i];
                ep[i] = qp[i] - qj[i];
            }
        };
        auto valid = [vertices](const CFlatMesh::CPolygonLeg &leg) {
            return leg.next >= 0 && leg.next < vertices && leg.previous >= 0 && leg.previous < vertices;
        };

        double r[3] = {0.0, 0.0, 0.0};
        double area = 0.0;
        for (int l = 0; l < around.count; ++l) {
            const CFlatMesh::CPolygonLeg &leg = around.items[l];
            // A polygon's area counts once per leg, and also for legs skipped below as invalid.
            if (leg.polygon >= 0 && leg.polygon < derived.polygonCount)
                area += double(derived.polygonRecords[leg.polygon].area);
            if (!valid(leg))
                continue;
            double en[3], ep[3], c[3];
            sides(leg, en, ep);
            crossOf(en, ep, c);
            for (int i = 0; i < 3; ++i)
                r[i] += c[i];
        }
        double f = 2.0 * area;
        // Floored at 2.2e-16 so a vertex with no leg area does not divide by zero.
        if (f < 2.2e-16)
            f = 2.2e-16;
        // Only the part across the normal counts.
        auto across = [&nj](double *w) {
            const double s = w[0] * nj[0] + w[1] * nj[1] + w[2] * nj[2];
            for (int i = 0; i < 3; ++i)
                w[i] -= s * nj[i];
        };
        across(r);
        for (int i = 0; i < 3; ++i)
            r[i] /= f;
        total += r[0] * r[0] + r[1] * r[1] + r[2] * r[2];

        if (mode != 1)
            continue;
        auto project = [&](double *w) {
            across(w);
            return (r[0] * w[0] + r[1] * w[1] + r[2] * w[2]) / f;
        };
        for (int l = 0; l < around.count; ++l) {
            const CFlatMesh::CPolygonLeg &leg = around.items[l];
            if (!valid(leg))
                continue;
            double en[3], ep[3], w[3];
            sides(leg, en, ep);
            double nn[3], np[3];
            // Moving a vertex by dt along its normal changes en or ep by dt times that normal, so
            // each cross product here is the derivative of j's cross product with respect to one
            // vertex's displacement, and project turns it into the derivative of |r|^2 / 2.
            for (int i = 0; i < 3; ++i) {
                nn[i] = double(records[leg.next].normal[i]);
                np[i] = double(records[leg.previous].normal[i]);
            }
            crossOf(nn, ep, w);
            g[leg.next] += project(w);
            crossOf(en, np, w);
            g[leg.previous] += project(w);
            crossOf(nj, ep, w);
            g[j] -= project(w);
            crossOf(en, nj, w);
            g[j] -= project(w);
        }
    }

    if (mode == 1) {
        // Vertices with any boundary record get a zero gradient entry.
        for (int v = 0; v < vertices; ++v) {
            if (hasBoundaryRecord(records[v]))
                g[v] = 0.0;
        }
    }
    return 0.5 * total;
}

// --- displacements along a normal and the boundary move -----------------------------------------

bool CFlatMesh::addNormalDisplacement(int a, double &out, const ZQ::List<int> &neighbours)
{
    // Adds the displacement along the smoothed normal in secondVector, measured against the given
    // neighbours, to thirdVector, so repeated calls accumulate. Fails with out = 0 for a vertex
    // outside the derived data or for an empty neighbour list.
    out = 0.0;
    if (!derivedData.vertexRecords || a < 0 || a >= derivedData.vertexCount || neighbours.count == 0)
        return false;
    MeshVertex &mv = derivedData.vertexRecords[a];
    out = displacementAlong(*this, mv.coords, mv.secondVector.coords, neighbours.count,
                            [&neighbours](int k) { return neighbours.items[k]; });
    for (int i = 0; i < 3; ++i)
        mv.thirdVector[i] = float(double(mv.thirdVector[i]) + out * double(mv.secondVector[i]));
    return true;
}

bool CFlatMesh::setNormalDisplacement(int a, double &out)
{
    // Measures along the current normal against the vertex's edge-record neighbours and overwrites
    // thirdVector with out times the normal rather than adding to it.
    out = 0.0;
    if (!derivedData.vertexRecords || a < 0 || a >= derivedData.vertexCount)
        return false;
    MeshVertex &mv = derivedData.vertexRecords[a];
    if (mv.edges.count == 0)
        return false;
    out = displacementAlong(*this, mv.coords, mv.normal.coords, mv.edges.count,
                            [&mv, a](int k) { return otherEnd(mv.edges.items[k], a); });
    for (int i = 0; i < 3; ++i)
        mv.thirdVector[i] = float(out * double(mv.normal[i]));
    return true;
}

bool CFlatMesh::expandBoundary(double gate)
{
    // Moves each vertex with exactly two boundary records along the summed unit perpendiculars of
    // its boundary sides, each taken against its facet's normal, by 0.025 of the sides' summed
    // length: sides of length 1 and 3 give a move of 0.1. Fails only when gate is not positive.
    if (!(gate > 0.0))
        return false;
    computeDerivedData();
    CLocalVector3f facetNormal;
    for (int v = 0; v < derivedData.vertexCount; ++v) {
        MeshVertex &mv = derivedData.vertexRecords[v];
        int sides = 0;
        double length = 0.0;
        float outward[3] = {0.0f, 0.0f, 0.0f};
        for (int e = 0; e < mv.edges.count; ++e) {
            const CPolygonEdge *r = mv.edges.items[e];
            if (!r->isBoundary())
                continue;
            const float *p0 = vertexCoordinates(r->from);
            const float *p1 = vertexCoordinates(r->to);
            if (!p0 || !p1)
                continue;
            ++sides;
            float side[3];
            double l2 = 0.0;
            for (int i = 0; i < 3; ++i) {
                side[i] = p1[i] - p0[i];
                l2 += double(side[i]) * side[i];
            }
            length += std::sqrt(l2);
            getFacetNormal(r->polygon, facetNormal);
            float w[3] = {float(double(side[1]) * facetNormal[2] - double(side[2]) * facetNormal[1]),
                          float(double(side[2]) * facetNormal[0] - double(side[0]) * facetNormal[2]),
                          float(double(side[0]) * facetNormal[1] - double(side[1]) * facetNormal[0])};
            Mesh::normaliseFloored(w);
            for (int i = 0; i < 3; ++i)
                outward[i] += w[i];
        }
        if (sides != 2)
            continue;
        Mesh::normaliseFloored(outward);
        // Positions change in place during the loop, so a later vertex's sides read neighbours
        // that have already moved.
        float *position = vertexCoordinates(v);
        const double move = 0.025 * length;
        for (int i = 0; i < 3; ++i)
            position[i] = float(double(position[i]) + move * double(outward[i]));
    }
    // The derived records now describe the old positions and are dropped.
    geometryChanged();
    clearDerivedData();
    modified = true;
    return true;
}
