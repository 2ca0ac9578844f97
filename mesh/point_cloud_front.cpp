// The growth of the point-cloud triangulation: the front advancing triangulation and the sphere
// triangulation that seeds it, over one or two sphere radii.
#include <cmath>
#include <iostream>

#include "containers/pair.h"
#include "mesh/flat_mesh.h"
#include "mesh/mesh_undo.h"
#include "mesh/point_cloud_triangulation.h"
#include "numerics/hash_plane_fit.h"
#include "numerics/progress.h"
#include "platform/stopwatch.h"

namespace {

typedef Mesh::CBaseMesh::CPolygonEdge CPolygonEdge;

// Starting value for the nearest blocking distance and the best candidate key; a hit whose
// distance is not below it never becomes the candidate.
const double noDistance = 1e10;
// A candidate is taken only when its distance is at most the nearest blocking distance plus this
// slack, so a free point that ties with a blocking boundary point still passes.
const double distanceSlack = 1e-4;
const double maximumNormalAngle = 1.3962634015954636;  // 80 degrees
// Lowest triangle quality allowed when the candidate is not a boundary point; a boundary candidate
// is held to the lower qualityBoundary instead.
const double qualityFree = 0.25;
const double qualityBoundary = 0.15;
// Progress is stepped and the rate logged each time the face count reaches a multiple of this.
const int reportInterval = 500;
// Once more than slowRunFaces faces exist, planarTriangulation stops as soon as the rounded rate
// falls below slowRunRate faces per second.
const int slowRunFaces = 2000;
const double slowRunRate = 20.0;
// A hash cell needs at least this many points, all free, before it is searched for a seed
// triangle.
const int seedCellPoints = 7;
const double seedQuality = 0.3;

// Euclidean distance between the points at indices u and w; points is indexed by vertex index.
float pointDistance(const CSearchV *points, int u, int w)
{
    return std::sqrt(distance2<float, 3>(points[u], points[w]));
}

// The record of the front that joins u and w in either direction, or null.
CPolygonEdge *findFrontEdge(const CTriangulationFront &front, int u, int w)
{
    int position = 0;
    if (!front.find(CPolygonEdge(u, w), position, &Mesh::lessPolygonEdge))
        return nullptr;
    return front.items[position];
}

// Takes this very record out of the front (records of one undirected edge may stand side by side)
// and deletes it; false when it is not in the front.
bool removeFrontRecord(CTriangulationFront &front, CPolygonEdge *record)
{
    int position = 0;
    if (front.find(*record, position, &Mesh::lessPolygonEdge)) {
        // find lands on some record that compares equal to this one; the scan walks down, then up,
        // through the run of equal records and removes only the record with this very address,
        // never another record of the same edge.
        for (int i = position; i >= 0 && !Mesh::lessPolygonEdge(*front.items[i], *record); --i)
            if (front.items[i] == record)
                return front.removeAt(i, true);
        for (int i = position + 1; i < front.count && !Mesh::lessPolygonEdge(*record, *front.items[i]); ++i)
            if (front.items[i] == record)
                return front.removeAt(i, true);
    }
    // The linear scan still finds a record that the ordered search did not reach.
    for (int i = 0; i < front.count; ++i)
        if (front.items[i] == record)
            return front.removeAt(i, true);
    return false;
}

// Stores the record in the front unless the front holds its undirected edge already; then the
// record is deleted. Answers the record in the front.
CPolygonEdge *insertUnlessPresent(CTriangulationFront &front, CPolygonEdge *record)
{
    int position = 0;
    if (front.find(*record, position, &Mesh::lessPolygonEdge)) {
        // The front already holds this edge, so the caller gets back the record in the front; a
        // flag set on the answer, as in sphereTriangulation, changes that record.
        delete record;
        return front.items[position];
    }
    // The record goes in at the position that the failed search wrote.
    return front.insertAt(record, position);
}

// A new record owned by the caller until it is stored in the front; its length is the distance
// between its endpoints.
CPolygonEdge *newFrontRecord(const CSearchV *points, int u, int w, unsigned char flag)
{
    CPolygonEdge *record = new CPolygonEdge(u, w);
    record->flag = flag;
    record->length = pointDistance(points, u, w);
    return record;
}

bool listHolds(const ZQ::List<int> &list, int value)
{
    for (int i = 0; i < list.count; ++i)
        if (list.items[i] == value)
            return true;
    return false;
}

// F / max(elapsed seconds, 1), rounded to two decimals.
double roundedRate(int faces, const StopUhr &watch)
{
    // The elapsed time is clamped to at least one second, so an early count is not inflated: 1234
    // faces after 0.5 s gives 1234.00, 1000 faces after 40 s gives 25.00.
    double seconds = watch.elapsedMilliseconds() / 1000.0;
    if (!(seconds > 1.0))
        seconds = 1.0;
    return std::floor(100.0 * (double(faces) / seconds) + 0.5) / 100.0;
}

// After the polygons of a component were turned over: the front records of their open sides and
// the vertex edge lists still describe the old corner order. Each record is turned round and each
// edge entered again the other way, and the corners are classified again, so that the front
// grows the component in its new orientation and the edge lists tell the directions in use.
void turnComponentRecords(CFlatMesh &mesh, const CMeshComponent &component, CTriangulationFront &front,
                          ZQ::List<int> *edgeLists, CSearchV *points)
{
    // Replaces only the first matching entry of the list.
    auto replaceOne = [](ZQ::List<int> &list, int from, int to) {
        for (int i = 0; i < list.count; ++i)
            if (list.items[i] == from) {
                list.items[i] = to;
                return;
            }
    };
    for (int i = 0; i < component.polygons.count; ++i) {
        const int p = *component.polygons.items[i];
        const int n = mesh.getCornerCount(p);
        // Corner k -> k + 1 now was the edge k + 1 -> k before.
        for (int k = 0; k < n; ++k) {
            const int u = mesh.getCornerIndex(p, k);
            const int w = mesh.getCornerIndex(p, k + 1);
            // An edge list entry x + 1 in the list of v is read as the edge v -> x and -(x + 1) as
            // x -> v (the +1 lets vertex 0 carry a sign). Before the turn the edge ran w -> u, so
            // w held u + 1 and u held -(w + 1); afterwards u holds w + 1 and w holds -(u + 1).
            replaceOne(edgeLists[w], u + 1, -(u + 1));
            replaceOne(edgeLists[u], -(w + 1), w + 1);
        }
    }
    // Corners are classified only after every entry has been turned, since the class depends on
    // the whole list of a vertex.
    for (int i = 0; i < component.polygons.count; ++i) {
        const int p = *component.polygons.items[i];
        for (int k = 0; k < mesh.getCornerCount(p); ++k) {
            const int v = mesh.getCornerIndex(p, k);
            if (edgeLists[v].count > 0)
                points[v].state = static_cast<unsigned char>(classifyVertex(edgeLists[v]));
        }
    }
    // Only records whose polygon lies in the component swap their ends; records with no polygon
    // (negative) stay as they are.
    for (int i = 0; i < front.count; ++i) {
        CPolygonEdge &record = *front.items[i];
        int position = 0;
        if (record.polygon >= 0 && component.polygons.find(record.polygon, position, &lessInt)) {
            const int from = record.from;
            record.from = record.to;
            record.to = from;
        }
    }
}

}  // namespace

// Grows the mesh from the active front records until none is left, returning the number of
// triangles added. Each pass takes the first active record J, marks it taken and tries to build
// one triangle on its open side; a failed attempt leaves J taken (or active again after a rejected
// free point), and a closed J is removed at the end of the pass.
int CFlatMesh::planarTriangulation(CSearchHash &hash, CTriangulationFront &front, ZQ::List<int> *edgeLists,
                                   CSearchV *points, CComponentSet &components, CProgress *progress)
{
    // Every record's length is set from its current endpoints before growing starts.
    for (int i = 0; i < front.count; ++i)
        front.items[i]->length = pointDistance(points, front.items[i]->from, front.items[i]->to);

    int faces = 0;
    int emptyCount = 0;
    int failCount = 0;
    int passes = 0;
    StopUhr watch(true, "Planar Triangulations", true);
    const double cosMaximumAngle = std::cos(maximumNormalAngle);

    CLocalVector3f nP, u, w, tN;
    CLocalVertex3f A, B, M;
    ZQ::List<int> loop;
    ZQ::List<double> lengths;

    for (;;) {
        // The first active record in front order.
        CPolygonEdge *J = nullptr;
        for (int i = 0; i < front.count && !J; ++i)
            if (front.items[i]->flag == frontActive)
                J = front.items[i];
        if (!J)
            break;
        // Taken keeps J from being picked again in a later pass; it stays in the front and can
        // still serve as a neighbour edge c or d.
        J->flag = frontTaken;
        bool added = false;

        // The do-while(false) lets each failed test leave the attempt with break and go straight
        // to the end of the pass.
        do {
            // The frame of J: its polygon's normal and the in-plane direction away from it.
            const int P = J->polygon;
            const int corners = getCornerCount(P);
            getFacetNormal(P, nP);
            getVertex(J->from, A);
            getVertex(J->to, B);
            CLocalVector3f along;
            for (int i = 0; i < 3; ++i) {
                along[i] = B[i] - A[i];
                M[i] = (A[i] + B[i]) / 2.0f;
            }
            // w = along × nP lies in the plane of P and is perpendicular to J; its sign decides
            // which hits count as lying on the open side.
            crossInto(along, nP, w);
            Mesh::divideByFloored(w.coords, std::sqrt(dot(w, w)));

            // The nearest admissible point on the open side.
            ZQ::List<CSearchV *> &hits = hash.findWithinRadius(M, float(hash.m_cellSize), true);
            double near = noDistance;
            int best = -1;
            double bestKey = noDistance;
            for (int h = 0; h < hits.count; ++h) {
                const CSearchV &hit = *hits.items[h];
                const double dh = hash.m_distances.items[h];
                bool corner = false;
                for (int k = 0; k < corners && !corner; ++k)
                    corner = getCornerIndex(P, k) == hit.index;
                if (corner)
                    continue;
                double side = 0.0;
                for (int i = 0; i < 3; ++i)
                    side += double(hit[i] - M[i]) * double(w[i]);
                if (side < 0.0)
                    continue;
                if (hit.state == vertexRejected)
                    continue;
                // Interior points are never candidates but block: a free point farther than the
                // nearest interior or boundary point is refused. Example: a free point at 0.5 and
                // an interior point at 0.3 give near 0.3, so the attempt counts as empty.
                if (hit.state & vertexInterior) {
                    if (dh < near)
                        near = dh;
                    continue;
                }
                if ((hit.state & vertexBoundary) && dh < near)
                    near = dh;
                if (dh < bestKey) {
                    bestKey = dh;
                    best = h;
                }
            }
            // Counts as an empty candidate list; J stays taken.
            if (best < 0 || !(bestKey <= near + distanceSlack)) {
                ++emptyCount;
                break;
            }
            CSearchV &candidate = *hits.items[best];
            const int f = candidate.index;

            // Tests on the triangle (J.to, J.from, f), which continues P's orientation.
            getTriangleNormal(J->to, J->from, f, u);
            CMeshComponent *K = findComponentOfPolygon(P, components);
            // Whether f already shares a mesh edge with J.from or with J.to, in either direction.
            const bool startLinked = listHolds(edgeLists[J->from], f + 1) || listHolds(edgeLists[J->from], -(f + 1));
            const bool endLinked = listHolds(edgeLists[J->to], f + 1) || listHolds(edgeLists[J->to], -(f + 1));
            // The triangle is refused when its normal leans from P's normal by more than
            // maximumNormalAngle, that is, when the dot product falls below its cosine.
            if (dot(u, nP) < cosMaximumAngle)
                break;
            const double threshold = (candidate.state & vertexBoundary) ? qualityBoundary : qualityFree;
            loop.clear();
            loop.append(J->from);
            loop.append(J->to);
            loop.append(f);
            if (getLoopEdgeLengths(loop, lengths) && lengths.count == 3 &&
                Mesh::triangleQuality(lengths.items[0], lengths.items[1], lengths.items[2]) < threshold) {
                // A free candidate that fails is marked rejected, so later searches skip it, and J
                // is made active again so that it can be retried with another point; a non-free
                // candidate just leaves J taken.
                if (candidate.state & vertexFree) {
                    candidate.state = vertexRejected;
                    J->flag = frontActive;
                }
                break;
            }
            CPolygonEdge *c = nullptr;
            CPolygonEdge *d = nullptr;
            // An existing mesh edge from f to an end of J must still be a front record, else no
            // triangle is built.
            if (startLinked && !(c = findFrontEdge(front, J->from, f)))
                break;
            if (endLinked && !(d = findFrontEdge(front, f, J->to)))
                break;

            // T joins the mesh, the component of P and the vertex edge lists.
            auto addT = [&]() {
                const int triangle[3] = {J->to, J->from, f};
                const int t = addPolygon(triangle, 3);
                added = true;
                if (K)
                    K->polygons.insert(t);
                ++faces;
                addPolygonToEdgeLists(edgeLists, t, points);
                return t;
            };
            // T runs J.from -> f and f -> J.to: an edge that the mesh already uses in that
            // direction would be used twice the same way (T would fold onto the triangle there).
            auto runsAlongAnEdge = [&]() {
                return listHolds(edgeLists[J->from], f + 1) || listHolds(edgeLists[J->to], -(f + 1));
            };
            if (c && d) {
                // Close a triangular gap.
                if (runsAlongAnEdge())
                    break;
                // All three sides are closed; c and d are removed and deleted here, J at the end
                // of the pass.
                c->flag = d->flag = J->flag = frontClosed;
                addT();
                removeFrontRecord(front, c);
                removeFrontRecord(front, d);
            } else if ((c && (c->flag == frontActive || c->flag == frontTaken)) ||
                       (d && (d->flag == frontActive || d->flag == frontTaken))) {
                // Attach to the neighbouring front edge.
                CPolygonEdge *E1 = newFrontRecord(points, J->from, f, frontActive);
                CPolygonEdge *E2 = newFrontRecord(points, f, J->to, frontActive);
                CPolygonEdge *neighbour = d ? d : c;
                CPolygonEdge *open = d ? E1 : E2;
                (d ? E2 : E1)->flag = frontClosed;
                if (K) {
                    getFacetNormal(neighbour->polygon, tN);
                    CMeshComponent *L = findComponentOfPolygon(neighbour->polygon, components);
                    // When the neighbour belongs to another component whose normal faces against
                    // the new triangle, that component is turned over and its records and edge
                    // lists are turned with it before the two components merge.
                    if (L && L->id != K->id) {
                        const float sp = float(dot(u, tN));
                        if (sp < 0.0f) {
                            std::cout << "inverting component =" << L->id << " with " << L->polygons.count
                                      << " polygons, " << " sp=" << sp << std::endl;
                            invertComponent(*this, *L);
                            turnComponentRecords(*this, *L, front, edgeLists, points);
                        }
                        mergeComponents(*K, *L);
                    }
                }
                if (runsAlongAnEdge()) {
                    delete E1;
                    delete E2;
                    break;
                }
                const int t = addT();
                // other records the triangle built on J's open side.
                J->other = t;
                E1->polygon = E2->polygon = t;
                J->flag = frontClosed;
                // E1 closed means the neighbour is c (d is null): c leaves the front and E1 is
                // deleted; otherwise d leaves and E2 is deleted.
                if (E1->flag == frontClosed) {
                    removeFrontRecord(front, c);
                    delete E1;
                } else {
                    removeFrontRecord(front, d);
                    delete E2;
                }
                insertUnlessPresent(front, open);
            } else if (c || d) {
                std::cout << "no face added " << std::endl;
                ++failCount;
            } else {
                // A new vertex of the front.
                CPolygonEdge *E1 = newFrontRecord(points, J->from, f, frontActive);
                CPolygonEdge *E2 = newFrontRecord(points, f, J->to, frontActive);
                J->flag = frontClosed;
                const int t = addT();
                J->other = t;
                E1->polygon = E2->polygon = t;
                insertUnlessPresent(front, E1);
                insertUnlessPresent(front, E2);
            }
        } while (false);

        // Pass end.
        if (added && faces % reportInterval == 0) {
            if (progress) {
                progress->step(reportInterval);
                if (progress->isAborted())
                    break;
            }
            std::cout << "tri rate=" << roundedRate(faces, watch) << " #free Edges =" << front.count
                      << " #num new faces=" << faces << std::endl;
        }
        if (J->flag == frontClosed)
            removeFrontRecord(front, J);
        if (faces > slowRunFaces && roundedRate(faces, watch) < slowRunRate) {
            std::cout << "forcing break, bad performance. " << std::endl;
            break;
        }
        // Caps the passes at three per vertex, so the loop ends even when records keep being
        // reactivated.
        if (++passes > 3 * getVertexCount())
            break;
    }
    std::cout << "empty candidates list=" << emptyCount << " failCount=" << failCount << std::endl;
    return faces;
}

// Only the first two radii are used. For each radius the points are hashed with a cell size of
// twice the radius; whenever no record is active, the cells are scanned in order from s for a seed
// triangle, and planarTriangulation then grows the front. The radius ends once every cell has been
// scanned.
bool CFlatMesh::sphereTriangulation(ZQ::List<double> radii, CProgress *progress)
{
    // The point records, the vertex edge lists and the states of the polygons present.
    const int firstAdded = getFacetCount();
    const int V = getVertexCount();
    CSearchV *points = new CSearchV[V];
    ZQ::List<int> *edgeLists = new ZQ::List<int>[V];
    for (int i = 0; i < V; ++i) {
        points[i].coords = vertexCoordinates(i);
        points[i].index = i;
        points[i].state = vertexFree;
    }
    computeBoundingBox();
    // Existing polygons go into the edge lists before the corners are classified, so corners of
    // the given mesh start as boundary or interior rather than free.
    for (int p = 0; p < getFacetCount(); ++p)
        addPolygonToEdgeLists(edgeLists, p, nullptr);
    for (int i = 0; i < V; ++i) {
        points[i].state = vertexFree;
        if (edgeLists[i].count > 0)
            points[i].state = static_cast<unsigned char>(classifyVertex(edgeLists[i]));
    }

    CTriangulationFront front;
    CComponentSet components;
    CTriangulationSphere sphere;
    CLocalVector3f normal;
    CLocalVertex3f centroid;
    CLocalVertex3f c0;
    const int radiusCount = radii.count < 2 ? radii.count : 2;
    for (int r = 0; r < radiusCount; ++r) {
        const double R = radii.items[r];
        std::cout << "sphere Radius = " << R << std::endl;
        CSearchHash hash;
        hash.setCellSize(2.0 * R);
        sphere.radius = R;
        sphere.squaredRadius = R * R;
        normal.setAll(0.0f);

        // A point closer than the duplicate distance to a point hashed before stays out.
        const float duplicate = float(0.2 * R < 0.5 ? 0.2 * R : 0.5);
        for (int i = 0; i < V; ++i)
            if (!hash.findWithin(points[i], duplicate, true))
                hash.insert(&points[i], true, true);
        // Progress is started only for the first radius, sized at twice the number of hashed
        // points.
        if (r == 0 && progress)
            progress->start(1, 2 * hash.elementCount());
        hash.updateCellBoxes();
        collectBoundaryEdges(front);

        // s is the position of the next cell to scan for a seed; it only moves forward within a
        // radius.
        int s = 0;
        for (;;) {
            bool active = false;
            for (int i = 0; i < front.count && !active; ++i)
                active = front.items[i]->flag == frontActive;
            if (!active) {
                // A seed triangle in the next cell of free points that gives one.
                int last = s - 1;
                bool seeded = false;
                for (int cellPosition = s; cellPosition < hash.m_cells.count && !seeded; ++cellPosition) {
                    last = cellPosition;
                    const CSearchCell &cell = *hash.m_cells.items[cellPosition];
                    if (cell.m_elements.count < seedCellPoints)
                        continue;
                    bool allFree = true;
                    for (int e = 0; e < cell.m_elements.count && allFree; ++e)
                        allFree = cell.m_elements.items[e]->state == vertexFree;
                    if (!allFree)
                        continue;
                    // The seed plane is fitted to the points within one cell size of the centre of
                    // the cell box.
                    for (int i = 0; i < 3; ++i)
                        c0[i] = (cell.m_box.minCorner[i] + cell.m_box.maxCorner[i]) / 2.0f;
                    fitPlaneToFloatPoints3(hash.findWithinRadius(c0, float(hash.m_cellSize), true), centroid,
                                           normal);
                    int i0 = -1, i1 = -1, i2 = -1;
                    if (!findSeedTriangle(sphere, cell, c0, normal, i0, i1, i2))
                        continue;
                    const int a = cell.m_elements.items[i0]->index;
                    const int b = cell.m_elements.items[i1]->index;
                    const int c = cell.m_elements.items[i2]->index;
                    // The chosen points must still be free in the point records.
                    if (!(points[a].state & vertexFree) || !(points[b].state & vertexFree) ||
                        !(points[c].state & vertexFree))
                        continue;
                    if (Mesh::triangleQuality(pointDistance(points, a, b), pointDistance(points, b, c),
                                        pointDistance(points, c, a)) < seedQuality)
                        continue;
                    // The seed is stored as (c, b, a); its sides c -> b, b -> a and a -> c follow
                    // that order.
                    const int triangle[3] = {c, b, a};
                    const int t = addPolygon(triangle, 3);
                    addPolygonToEdgeLists(edgeLists, t, nullptr);
                    const int sides[3][2] = {{c, b}, {b, a}, {a, c}};
                    for (const auto &side : sides) {
                        CPolygonEdge *record = newFrontRecord(points, side[0], side[1], frontNew);
                        record->polygon = t;
                        // Each side is made active, including a record of that edge that the front
                        // held already.
                        insertUnlessPresent(front, record)->flag = frontActive;
                    }
                    CMeshComponent *component = components.insert(CMeshComponent(getFacetCount()));
                    component->polygons.insert(t);
                    seeded = true;
                }
                // The next search resumes after the last cell examined, whether or not it gave a
                // seed.
                s = last + 1;
            }
            planarTriangulation(hash, front, edgeLists, points, components, progress);
            // planarTriangulation has already run once after the last scan, so triangles grown
            // from the last seed are kept.
            if (s >= hash.m_cells.count)
                break;
            if (progress && progress->isAborted())
                break;
        }
        buildPolygonEdges();
        hash.clearKeepElements();
        if (progress && progress->isAborted())
            break;
    }

    // The components grown.
    int nonEmpty = 0;
    // Empty components are counted out; the loop only logs.
    for (int c = 0; c < components.count; ++c) {
        const CMeshComponent &component = *components.items[c];
        if (component.polygons.count == 0)
            continue;
        ++nonEmpty;
        std::cout << "component " << component.id << " has " << component.polygons.count << " polygons "
                  << std::endl;
    }
    std::cout << "number of nonempty segments = " << nonEmpty << " out of " << components.count << std::endl;

    delete[] points;
    delete[] edgeLists;
    front.clear(true, false);
    components.clear(true, false);
    // Only the triangles of this run are ever turned over, so deleting them takes the run back.
    recordAddedPolygons(*this, firstAdded);
    modified = true;
    // True whether or not any triangle was added.
    return true;
}
