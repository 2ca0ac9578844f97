// CFlatMesh: the offset of the mesh along its vertex normals into another mesh, and the polygon
// normal estimate of its facing test.
#include <cmath>
#include <iostream>

#include "containers/array.h"
#include "mesh/flat_mesh.h"
#include "mesh/polygon_normal_estimate.h"
#include "numerics/progress.h"
#include "platform/stopwatch.h"

// Sums the cross products of consecutive edge vectors at every second corner, wrapping indices
// modulo n, then scales the sum to unit length. For a triangle only i = 1 runs, giving (c1 - c0) x
// (c2 - c1). Fails only for fewer than three corners.
bool CEstimatePolygonNormal::estimate(const ZQ::List<CVertex<float, 3> *> &corners)
{
    const int n = corners.count;
    if (n < 3)
        return false;
    normal.setAll(0.0f);
    for (int i = 1; i < n; i += 2) {
        const CVertex<float, 3> &before = *corners.items[(i - 1) % n];
        const CVertex<float, 3> &at = *corners.items[i % n];
        const CVertex<float, 3> &after = *corners.items[(i + 1) % n];
        for (int k = 0; k < 3; ++k) {
            previous[k] = before[k];
            current[k] = at[k] - before[k];
            next[k] = after[k] - at[k];
        }
        cross[0] = current[1] * next[2] - current[2] * next[1];
        cross[1] = current[2] * next[0] - current[0] * next[2];
        cross[2] = current[0] * next[1] - current[1] * next[0];
        for (int k = 0; k < 3; ++k)
            normal[k] += cross[k];
    }
    const float length = float(std::sqrt(double(normal.norm2())));
    const float floor = 2.2e-16f;
    // The length is floored at 2.2e-16, so a polygon whose cross products cancel yields a zero
    // vector instead of a division by zero.
    const double divisor = length > floor ? length : floor;
    for (int k = 0; k < 3; ++k)
        normal[k] = float(double(normal[k]) / divisor);
    return true;
}

namespace {

// Size of the index buffer of offset(); polygons with this many corners or more are not copied.
const int maxOffsetCorners = 100;

}  // namespace

// A vertex is accepted when centroidHash.isAtLeast holds for its point moved by distance +
// clearance along its normal, and an accepted vertex gets its point moved by distance alone in
// secondVector. A polygon whose corners are all accepted is copied into target when its offset
// normal agrees with its facet normal and it has fewer than 100 corners. Returns the facet count
// of target, or 0 without a target or on abort.
int CFlatMesh::offset(double distance, double clearance, Mesh::CBaseMesh *target, CProgress *progress)
{
    StopUhr timer(true, "FlatMesh offset", false);
    auto reportTimer = [&timer]() {
        printTimer(std::cout, timer);
        std::cout << std::endl;
    };
    if (!target) {
        reportTimer();
        return 0;
    }

    stitchVertices(1e-8);
    buildPolygonEdges();
    computeBoundingBox();
    const double reach = std::fabs(distance + clearance);
    // A reach of 0 rejects nothing, so no hash is needed (its cell size would be 0).
    if (centroidHash.cellCount() == 0 && reach > 0.0)
        buildCentroidHash(-1.0, reach);
    if (progress)
        progress->start(0, getVertexCount(1));

    // The clearance takes the sign of distance: distance -2 and clearance 0.5 give along = -2.5
    // and radius 0.995 * 2.5 = 2.4875.
    if ((clearance < 0.0) != (distance < 0.0))
        clearance = -clearance;
    const double along = distance + clearance;
    const float radius = float(0.995 * std::fabs(along));

    computeDerivedData();

    // One byte per vertex index, 1 when accepted; the polygon loop reads only this, not the hash.
    ZQ::BlockArray<unsigned char> accepted(0, 1000);
    CLocalVertex3f testPoint;
    for (int v = 0; v < getVertexCount(1); ++v) {
        if (progress) {
            progress->step(1);
            if (progress->isAborted()) {
                reportTimer();
                return 0;
            }
        }
        // Vertices beyond the derived data have no normal and are marked rejected, so accepted
        // stays indexed by vertex.
        if (v >= derivedData.vertexCount) {
            accepted.append(0);
            continue;
        }
        MeshVertex &mv = derivedData.vertexRecords[v];
        for (int k = 0; k < 3; ++k)
            testPoint[k] = float(double(mv[k]) + along * double(mv.normal[k]));
        const bool keep = radius == 0.0f || centroidHash.isAtLeast(testPoint, radius);
        accepted.append(keep ? 1 : 0);
        if (keep) {
            for (int k = 0; k < 3; ++k)
                mv.secondVector[k] = float(double(mv[k]) + distance * double(mv.normal[k]));
        }
    }

    ZQ::List<CVertex<float, 3> *> corners;
    CEstimatePolygonNormal estimator;
    CLocalVector3f facetNormal;
    int indices[maxOffsetCorners];
    int tumbleCount = 0;
    const int polygons = getFacetCount();
    for (int p = 0; p < polygons; ++p) {
        const int n = getCornerCount(p);
        bool candidate = n > 0;
        for (int k = 0; k < n && candidate; ++k) {
            const int v = getCornerIndex(p, k);
            candidate = v >= 0 && v < accepted.count && *accepted.at(v) == 1;
        }
        if (!candidate)
            continue;
        corners.truncate(0);
        getFacetNormal(p, facetNormal);
        for (int k = 0; k < n; ++k)
            corners.append(&derivedData.vertexRecords[getCornerIndex(p, k)].secondVector);
        if (!estimator.estimate(corners))
            continue;
        // A non-positive or NaN dot product counts the polygon as tumbled and drops it.
        if (!(dot(estimator.normal, facetNormal) > 0.0)) {
            ++tumbleCount;
            continue;
        }
        if (n >= maxOffsetCorners)
            continue;
        for (int k = 0; k < n; ++k)
            indices[k] = target->addVertex(*corners.items[k]);
        target->addPolygon(indices, n);
    }
    std::cout << "tumbleCount=" << tumbleCount << std::endl;

    // Clearing the derived data discards the secondVector positions; target already holds its
    // copies.
    derivedData.clear();
    target->stitchVertices(1e-8);
    target->computeBoundingBox();
    return target->getFacetCount();
}
