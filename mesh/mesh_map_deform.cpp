// Deformation by a mesh map: the linear mapping of a source onto a target of another topology
// from one seed pair, and the thin-plate radial-basis deformation of the map's displacements.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <fstream>
#include <iostream>
#include <vector>

#include "containers/sparse_hash.h"
#include "containers/vector.h"
#include "mesh/flat_mesh.h"
#include "mesh/mesh_map.h"
#include "mesh/polygon_vertices.h"
#include "numerics/progress.h"
#include "numerics/rbf_interpolation.h"
#include "nurbs/line_curve.h"
#include "nurbs/nurbs_surf.h"
#include "platform/debug_file.h"
#include "platform/stopwatch.h"
#include "platform/wait_cursor.h"

namespace {

// Appends the text record of the straight line from a to b and an empty line; nothing when the
// stream is not open.
void writeLineRecord(std::ofstream &out, const Vector &a, const Vector &b)
{
    if (!out.is_open())
        return;
    NurbsSurf *line = makeLineCurve(a, b);
    if (line) {
        line->write(out);
        out << std::endl;
    }
    delete line;
}

// Widens each float component to double for the Vector-based line records and interpolator
// samples.
Vector toVector(const CVertex<float, 3> &p)
{
    return Vector(double(p[0]), double(p[1]), double(p[2]));
}

// Writes the mesh as binary STL to a debug file; dropped when debug files are off.
void writeDebugStl(CFlatMesh *mesh, const char *path)
{
    const std::string file = Platform::debugFilePath(path);
    if (!file.empty())
        mesh->writeBinaryStl(file.c_str(), nullptr, -1);
}

// Drops the facets none of whose corners can lie within `reach` of the point (their bounding
// spheres are farther away): a partner candidate beyond that reach is never accepted, so the
// nearest acceptable candidate is the same with or without them. Facets without a bound stay.
void keepFacetsNear(Mesh::CBaseMesh &mesh, ZQ::List<int> &facets, const CVertex<float, 3> &point, double reach)
{
    // The reach is widened by a relative and an absolute millionth, so a facet whose corner lies
    // exactly at the reach is not dropped by rounding.
    const double slack = reach * (1.0 + 1e-6) + 1e-6;
    int kept = 0;
    for (int i = 0; i < facets.count; ++i) {
        const Mesh::CBaseMesh::CFacetBound *bound = mesh.currentFacetBound(facets[i]);
        // A facet with no bound, or whose radius is NaN, cannot be ruled out and is kept.
        if (bound && !std::isnan(bound->radius)) {
            double d2 = 0.0;
            for (int k = 0; k < 3; ++k) {
                const double d = double(bound->centre[k]) - double(point[k]);
                d2 += d * d;
            }
            // Squared distances are compared, so no square root is taken: with reach 1 and radius
            // 0.5, a centre farther than about 1.5 from the point drops the facet.
            const double limit = slack + double(bound->radius);
            if (d2 > limit * limit)
                continue;
        }
        // Compacts the list in place and keeps the order of the facets that stay.
        facets[kept++] = facets[i];
    }
    facets.truncate(kept);
}

}  // namespace

// =================================================================================================
// Linear mapping from a seed pair
// =================================================================================================

void CMeshMap::linearMap(MapSeed seed)
{
    if (!source || !seed.mesh || seed.sourceVertex < 0 || seed.sourceVertex >= source->getVertexCount() ||
        seed.targetVertex < 0 || seed.targetVertex >= seed.mesh->getVertexCount()) {
        std::cout << "linear map: invalid seed " << seed.sourceVertex << " -> " << seed.targetVertex
                  << ", nothing mapped" << std::endl;
        return;
    }
    // From here on the map's target is the seed's mesh, which getDisplacement and the rest of the
    // map read.
    target = seed.mesh;
    source->computeDerivedData();
    // The target's centroid hash must exist before getCentroidsNearLine searches it below.
    target->buildCentroidHash(350, -1);
    target->computeDerivedData();

    const int sourceCount = source->getVertexCount();
    // One -1 entry per source vertex, so an entry's index is its source vertex and getDisplacement
    // can test it.
    vertexMap.truncate(0);
    vertexMap.reserve(sourceCount, true);
    for (int i = 0; i < sourceCount; ++i)
        vertexMap.append(-1);

    std::ofstream log;
    Platform::openDebugStream(log, "c:/tmp/linear.out", std::ios_base::out | std::ios_base::trunc);

    // The queue is worked from its front, so the growth runs breadth first outward from the seed,
    // ring by ring.
    vertexMap[seed.sourceVertex] = seed.targetVertex;
    ZQ::List<int> queue;
    queue.append(seed.sourceVertex);
    int mapped = 1;

    CSimpleProgress progress;
    progress.start(0, sourceCount);
    ZQ::List<int> ring, facets, candidates;
    CVector<float, 3> e, u;
    CLocalVertex3f p, q, predicted;
    // A do-while is enough because the queue holds the seed on entry.
    do {
        progress.step(1);
        const int v = queue[0];
        queue.removeAt(0);
        // A vertex without a ring or a displacement is dropped here; its unmapped neighbours can
        // still be reached from other mapped neighbours.
        if (!source->getVertexRing(v, ring) || !getDisplacement(v, e))
            continue;
        // The search direction is the displacement, but below a length of 0.1 the source normal is
        // used instead; a seed pair at the same position, for example, gives len 0 and so the
        // normal.
        const double len = std::sqrt(double(e.norm2()));
        u = e;
        if (len < 0.1)
            source->getVertexNormal(v, u);
        u.normalize();
        for (int k = 0; k < ring.count; ++k) {
            const int w = ring[k];
            // Only unmapped neighbours are tried, so each source vertex is mapped and queued at
            // most once, and the loop ends.
            if (w < 0 || w >= sourceCount || vertexMap[w] != -1)
                continue;
            source->getVertex(w, p);
            // The prediction assumes the neighbour moves by the same displacement as v.
            predicted = p + e;
            facets.truncate(0);
            target->getCentroidsNearLine(p, u, facets, 2.0);
            // The same reach as the acceptance test below: len 0.5 allows 1.5, while len 0 allows
            // only 0.001.
            keepFacetsNear(*target, facets, predicted, std::max(0.001, 3.0 * len));
            getPolygonVertices(*target, facets, candidates);
            float best = FLT_MAX;
            int partner = -1;
            for (int c = 0; c < candidates.count; ++c) {
                if (!target->getVertex(candidates[c], q))
                    continue;
                const float d = std::sqrt(distance2(q, predicted));
                if (d < best) {
                    best = d;
                    partner = candidates[c];
                }
            }
            // The nearest candidate is accepted only within 0.001 of the prediction or closer than
            // three times v's displacement length; len 0.2, for example, accepts a best below 0.6.
            // Nothing stops two source vertices from taking the same partner.
            if (partner < 0 || !(best <= 0.001 || best < 3.0 * len))
                continue;
            vertexMap[w] = partner;
            ++mapped;
            queue.append(w);
            target->getVertex(partner, q);
            // Logs the pair as a line from the source point to its partner, when the debug stream
            // is open.
            writeLineRecord(log, toVector(p), toVector(q));
        }
    } while (queue.count > 0);

    std::cout << "sucessfull map=" << mapped << " out of " << vertexMap.count << std::endl;
    ZQ::Set<int> unmapped;
    for (int i = 0; i < vertexMap.count; ++i)
        if (vertexMap[i] == -1)
            unmapped.insert(i);
    std::cout << "skipping " << unmapped.count << " unmapped vertices out of " << sourceCount << std::endl;

    Platform::CWaitCursor wait;
    // The polygons that still have an unmapped corner are removed before the move below, which
    // shifts only mapped vertices.
    if (unmapped.count > 0)
        deletePolygonsAtVertices(*source, unmapped);
    writeDebugStl(source, "c:/tmp/MeshOrig.stl");
    // Each mapped source vertex takes its partner's position; a partner the target cannot read
    // leaves the vertex where it was.
    for (int i = 0; i < vertexMap.count; ++i)
        if (vertexMap[i] >= 0 && target->getVertex(vertexMap[i], q))
            source->setVertex(i, q);
    source->geometryChanged();
    writeDebugStl(source, "c:/tmp/MeshMapped.stl");
    source->modified = true;
}

// =================================================================================================
// Radial-basis deformation
// =================================================================================================

bool selectSpreadVertices(CFlatMesh *mesh, CMeshMap &map, int pointCount, ZQ::List<int> &vertices)
{
    if (!mesh || pointCount < 1)
        return true;
    std::vector<int> ids;
    std::vector<float> coordinates;
    CLocalVertex3f s, t;
    // Only mapped vertices are candidates; their source positions go, three floats each, into one
    // flat array.
    for (int i = 0; i < mesh->getVertexCount(); ++i) {
        if (!map.getPair(i, s, t))
            continue;
        ids.push_back(i);
        for (int k = 0; k < 3; ++k)
            coordinates.push_back(s[k]);
    }
    const int n = int(ids.size());
    if (n == 0)
        return true;
    // The pointers are taken only after coordinates has stopped growing, since a reallocation
    // would move the floats.
    std::vector<float *> points(n);
    for (int i = 0; i < n; ++i)
        points[i] = &coordinates[3 * size_t(i)];

    CSparse3DHash<float *> grid;
    // The grid is anchored at the first candidate.
    grid.m_origin = points[0];
    // Tunes the cell size until about pointCount cells are occupied, with tolerance 0.1 and at
    // most 13 passes.
    tuneCellSizeToCount(grid, points.data(), n, double(pointCount), 0.1, 13, 10.0);
    for (int i = 0; i < n; ++i)
        grid.insert(points[i]);
    grid.resetCellIteration();
    for (auto *cell = grid.nextCell(); cell; cell = grid.nextCell()) {
        const float *representative = cellRepresentative(*cell);
        if (representative)
            vertices.append(ids[size_t(representative - coordinates.data()) / 3]);
    }
    return true;
}

iPolScatteredData *CMeshMap::createRbfMapping(int pointCount)
{
    // The caller owns the interpolator, even when no point is added to it.
    iPolScatteredData *interpolator = createRbfInterpolator();
    ZQ::List<int> selected;
    selectSpreadVertices(source, *this, pointCount, selected);
    std::cout << "#points = " << selected.count << std::endl;

    std::ofstream log;
    Platform::openDebugStream(log, "c:/tmp/linear.out", std::ios_base::out | std::ios_base::trunc);
    Vector d;
    for (int k = 0; k < selected.count; ++k) {
        // The next line reads the source point from scratchSource as getDisplacement left it;
        // vertices that getDisplacement refuses add no sample.
        if (!getDisplacement(selected[k], d))
            continue;
        const Vector p = toVector(scratchSource);
        writeLineRecord(log, p, vectorSum(p, d));
        // Each sample is a source position, with its displacement as the value.
        interpolator->addPoint(p, d);
    }
    {
        StopUhr timer(true, "rbf3: init equations");
        interpolator->setKernel(1);
        // The flag passed to solve depends on the count of selected vertices, which includes any
        // that added no sample.
        interpolator->solve(selected.count > 1000);
    }
    return interpolator;
}
