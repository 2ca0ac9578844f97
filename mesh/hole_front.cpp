#include "mesh/hole_front.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cfloat>
#include <initializer_list>
#include <iostream>
#include <map>
#include <set>

#include "containers/mesh_sorts.h"

typedef Mesh::CBaseMesh::CPolygonEdge CPolygonEdge;

const double CFrontWedge::uncomputedAngle = 100.0 * 3.14159265358979323846;
const double frontStopAngle = 0.99 * 3.14159265358979323846;

bool lessByDoubleKey(const CFrontWedge &a, const CFrontWedge &b) { return !(a.angle >= b.angle); }

namespace {

const char *const foldMessage = "closing triangles would fold over the surface; hole left open.";
const char *const overlapMessage = "no corner can be cut without overlapping the mesh; hole left open.";

int polygonOf(const CPolygonEdge &e) { return e.polygon >= 0 ? e.polygon : e.other; }

bool isValidWedge(const CFrontWedge &w)
{
    return w.left && w.right && w.left != w.right && w.left->to == w.right->from && w.left->from != w.right->to;
}

// The position of the first wedge for which pick answers true, -1 when none.
template <class Pick>
int findWedge(const ZQ::Set<CFrontWedge> &front, Pick pick)
{
    for (int i = 0; i < front.count; ++i)
        if (pick(*front.items[i]))
            return i;
    return -1;
}

// True when the front holds exactly three valid corners whose edges form a closed triangle.
bool closesOnItself(const ZQ::Set<CFrontWedge> &front)
{
    if (front.count != 3)
        return false;
    for (int i = 0; i < 3; ++i) {
        const CFrontWedge &w = *front.items[i];
        if (!isValidWedge(w))
            return false;
        const CPolygonEdge *r = w.right;
        if (findWedge(front, [r](const CFrontWedge &x) { return x.left == r; }) < 0)
            return false;
    }
    const CFrontWedge &w = *front.items[0];
    return w.left->from != w.left->to && w.right->to != w.left->to;
}

// The triangle that cuts the wedge's corner off, its corners in the order that runs against the
// boundary (so that it faces like the polygons around the hole).
void cutCorners(const CFrontWedge &w, int corners[3])
{
    corners[0] = w.right->to;
    corners[1] = w.left->to;
    corners[2] = w.left->from;
}

typedef std::array<double, 3> Point3;

Point3 positionOf(const Mesh::CBaseMesh &mesh, int v)
{
    CLocalVertex3f p;
    mesh.getVertex(v, p);
    return {double(p[0]), double(p[1]), double(p[2])};
}

Point3 difference(const Point3 &a, const Point3 &b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

double dotOf(const Point3 &a, const Point3 &b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

Point3 crossOf(const Point3 &a, const Point3 &b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// (b - a) x (c - a) of the triangle's corners.
Point3 triangleCross(const Mesh::CBaseMesh &mesh, const int corners[3])
{
    const Point3 a = positionOf(mesh, corners[0]);
    return crossOf(difference(positionOf(mesh, corners[1]), a), difference(positionOf(mesh, corners[2]), a));
}

// The rounding that the single-precision corners of the triangle can put into its cross product:
// a few FLT_EPSILON times its largest coordinate times its longest side.
double crossRounding(const Mesh::CBaseMesh &mesh, const int triangle[3])
{
    double largest = 0.0, longest = 0.0;
    for (int k = 0; k < 3; ++k) {
        const Point3 p = positionOf(mesh, triangle[k]);
        const Point3 side = difference(positionOf(mesh, triangle[(k + 1) % 3]), p);
        longest = std::max(longest, dotOf(side, side));
        for (int j = 0; j < 3; ++j)
            largest = std::max(largest, std::fabs(p[j]));
    }
    return 16.0 * FLT_EPSILON * largest * std::sqrt(longest);
}

Point3 unit(const Point3 &v)
{
    const double length = std::sqrt(dotOf(v, v));
    return length > 0.0 ? Point3{v[0] / length, v[1] / length, v[2] / length} : v;
}

Point3 sum(const Point3 &a, const Point3 &b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }

// The side that the surface around the hole faces: the unit normals of the polygons on the
// front's edges, and at every vertex of the loop the sum of the normals of the polygons on the
// loop's two edges there, as the hole came (the front's triangles have no other corners). A
// triangle of the front stands against the surface when its normal turns away from the sum of
// the normals of the polygons on its edges of the front (a fold between neighbours beyond a
// right angle), or from the sum of the normals at its corners (a triangle turned more than a
// right angle from the surface it closes, far from the hole's border too).
class CFrontNormals {
public:
    CFrontNormals(Mesh::CBaseMesh &mesh, const ZQ::List<CPolygonEdge *> &loop) : mesh(mesh)
    {
        for (int i = 0; i < loop.count; ++i) {
            const CPolygonEdge *e = loop.items[i];
            if (!e)
                continue;
            const Point3 n = facet(e);
            for (int v : {e->from, e->to})
                corners[v] = sum(corner(v), n);
        }
    }

    Point3 facet(const CPolygonEdge *e) const
    {
        CVector<float, 3> n;
        if (!mesh.getFacetNormal(polygonOf(*e), n))
            return {0.0, 0.0, 0.0};
        return {double(n[0]), double(n[1]), double(n[2])};
    }
    Point3 corner(int v) const
    {
        const std::map<int, Point3>::const_iterator at = corners.find(v);
        return at != corners.end() ? at->second : Point3{0.0, 0.0, 0.0};
    }

    // The unit sum of the normals at the triangle's corners.
    Point3 surface(const int triangle[3]) const
    {
        return unit(sum(sum(corner(triangle[0]), corner(triangle[1])), corner(triangle[2])));
    }

    // The triangle against the surface, on the given edges of the front and, when given, on the
    // edge of a triangle not made yet with that triangle's normal.
    bool folds(const int triangle[3], std::initializer_list<const CPolygonEdge *> edges,
               const Point3 *extraFacet = nullptr) const
    {
        Point3 facets = extraFacet ? *extraFacet : Point3{0.0, 0.0, 0.0};
        for (const CPolygonEdge *e : edges)
            facets = sum(facets, facet(e));
        // The triangle's normal turned away from either beyond its rounding: a triangle square to
        // the surface (as the last ones on a row of corners along a straight line of the surface
        // are) or degenerate has no side there.
        const Point3 normal = triangleCross(mesh, triangle);
        const double rounding = crossRounding(mesh, triangle);
        return dotOf(normal, unit(facets)) < -rounding || dotOf(normal, surface(triangle)) < -rounding;
    }

    // The cosine of the angle between the triangle's normal and the surface at its corners.
    double facing(const int triangle[3]) const { return dotOf(unit(triangleCross(mesh, triangle)), surface(triangle)); }

private:
    Mesh::CBaseMesh &mesh;
    std::map<int, Point3> corners;
};

// The last triangle of a closed front of three corners.
bool lastTriangleFolds(const CFrontNormals &normals, const ZQ::Set<CFrontWedge> &front)
{
    int corners[3];
    cutCorners(*front.items[0], corners);
    return normals.folds(corners, {front.items[0]->left, front.items[1]->left, front.items[2]->left});
}

// True when the triangle repeats a side of the set in the same direction.
bool repeatsASide(const int corners[3], const CPolygonSideSet &sides)
{
    for (int k = 0; k < 3; ++k)
        if (sides.count(std::make_pair(corners[k], corners[(k + 1) % 3])))
            return true;
    return false;
}

// The first vertex of the front other than the triangle's corners that lies in the triangle, its
// border included, seen along `normal` and no farther from the plane through the triangle's
// middle corner than the triangle's longest side (cutting the triangle would cover a part of
// the front, and the mesh beyond it); -1 when there is none.
int coveredFrontVertex(const Mesh::CBaseMesh &mesh, const ZQ::Set<CFrontWedge> &front, const int corners[3],
                       const Point3 &normal)
{
    const double length = std::sqrt(dotOf(normal, normal));
    if (!(length > 0.0))
        return -1;
    const Point3 n = {normal[0] / length, normal[1] / length, normal[2] / length};
    // A frame of the plane across n.
    const int axis = std::fabs(n[0]) < std::fabs(n[1]) ? (std::fabs(n[0]) < std::fabs(n[2]) ? 0 : 2)
                                                       : (std::fabs(n[1]) < std::fabs(n[2]) ? 1 : 2);
    Point3 e1 = {0.0, 0.0, 0.0};
    e1[axis] = 1.0;
    e1 = crossOf(n, e1);
    const double l1 = std::sqrt(dotOf(e1, e1));
    e1 = {e1[0] / l1, e1[1] / l1, e1[2] / l1};
    const Point3 e2 = crossOf(n, e1);

    const Point3 origin = positionOf(mesh, corners[1]);
    double plane[3][2];
    double longest = 0.0;
    for (int k = 0; k < 3; ++k) {
        const Point3 d = difference(positionOf(mesh, corners[k]), origin);
        plane[k][0] = dotOf(d, e1);
        plane[k][1] = dotOf(d, e2);
        const Point3 side = difference(positionOf(mesh, corners[(k + 1) % 3]), positionOf(mesh, corners[k]));
        longest = std::max(longest, std::sqrt(dotOf(side, side)));
    }
    auto orient = [](const double *a, const double *b, const double *c) {
        return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
    };
    const double area = orient(plane[0], plane[1], plane[2]);
    if (area == 0.0)
        return -1;
    // A vertex this little outside the triangle, relative to its size, still counts as inside.
    const double slack = -1e-6;
    for (int i = 0; i < front.count; ++i) {
        const CFrontWedge &w = *front.items[i];
        for (int v : {w.left->from, w.left->to, w.right->to}) {
            if (v < 0 || v == corners[0] || v == corners[1] || v == corners[2])
                continue;
            const Point3 d = difference(positionOf(mesh, v), origin);
            if (std::fabs(dotOf(d, n)) > longest)
                continue;
            const double q[2] = {dotOf(d, e1), dotOf(d, e2)};
            if (orient(plane[1], plane[2], q) / area >= slack && orient(plane[2], plane[0], q) / area >= slack &&
                orient(plane[0], plane[1], q) / area >= slack)
                return v;
        }
    }
    return -1;
}

enum CutVerdict { cuttable, folds, overlaps };

// Whether the corner of the front's i-th wedge (a valid one) can be cut off; `covered` receives
// the front vertex that its triangle covers when that is why it cannot (else -1).
CutVerdict judgeCut(Mesh::CBaseMesh &mesh, const CFrontNormals &normals, const ZQ::Set<CFrontWedge> &front, int i,
                    const CPolygonSideSet &sides, int &covered)
{
    covered = -1;
    const CFrontWedge &w = *front.items[i];
    int corners[3];
    cutCorners(w, corners);
    if (repeatsASide(corners, sides))
        return overlaps;
    if (front.count == 3 && closesOnItself(front))
        return lastTriangleFolds(normals, front) ? folds : cuttable;
    if (normals.folds(corners, {w.left, w.right}))
        return folds;
    if (front.count == 4) {
        // The cut leaves the last triangle (d, c, a) on the new edge from a to c and the two edges
        // beyond it, c to d and d to a.
        const CPolygonEdge *r = w.right;
        const int k = findWedge(front, [r](const CFrontWedge &x) { return x.left == r; });
        const CPolygonEdge *cd = k >= 0 ? front.items[k]->right : nullptr;
        const int m = cd ? findWedge(front, [cd](const CFrontWedge &x) { return x.left == cd; }) : -1;
        const CPolygonEdge *da = m >= 0 ? front.items[m]->right : nullptr;
        if (cd && da && da->to == corners[2] && cd->to != corners[2]) {
            const int last[3] = {cd->to, corners[0], corners[2]};
            const Point3 facet = unit(triangleCross(mesh, corners));
            if (normals.folds(last, {cd, da}, &facet))
                return folds;
        }
    }
    covered = coveredFrontVertex(mesh, front, corners, sum(normals.facet(w.left), normals.facet(w.right)));
    if (covered >= 0)
        return overlaps;
    return cuttable;
}

}  // namespace

bool computeWedgeAngle(Mesh::CBaseMesh &mesh, CFrontWedge &wedge)
{
    wedge.angle = CFrontWedge::uncomputedAngle;
    if (wedge.left->from == -1 || wedge.right->to == -1) {
        std::cout << "triangle is not complete." << std::endl;
        return false;
    }
    CVector<float, 3> n1, n2;
    if (!mesh.getFacetNormal(polygonOf(*wedge.left), n1) || !mesh.getFacetNormal(polygonOf(*wedge.right), n2))
        return false;
    n1 += n2;
    n1.normalize();
    const double angle = mesh.getHingeAngle(wedge.left->from, wedge.left->to, wedge.right->to, &n1);
    // A corner without a hinge angle (a straight one, say) keeps the uncomputed mark: it stays on
    // the front, sorts after every real angle and gets its angle when a neighbour is cut.
    if (angle >= 0.0)
        wedge.angle = angle;
    return true;
}

void collectSidesAmong(const Mesh::CBaseMesh &mesh, const std::vector<bool> &marked, CPolygonSideSet &sides)
{
    const int count = int(marked.size());
    auto isMarked = [&](int v) { return v >= 0 && v < count && marked[v]; };
    const int facets = mesh.getFacetCount();
    for (int p = 0; p < facets; ++p) {
        const int k = mesh.getCornerCount(p);
        for (int c = 0; c < k; ++c) {
            const int a = mesh.getCornerIndex(p, c), b = mesh.getCornerIndex(p, (c + 1) % k);
            if (a != b && isMarked(a) && isMarked(b))
                sides.insert(std::make_pair(a, b));
        }
    }
}

bool fillHoleByAdvancingFront(Mesh::CBaseMesh *mesh, ZQ::List<CPolygonEdge *> &loop, bool closed)
{
    if (!mesh)
        return false;
    std::vector<bool> marked(mesh->getVertexCount(), false);
    for (int i = 0; i < loop.count; ++i)
        if (loop.items[i])
            for (int v : {loop.items[i]->from, loop.items[i]->to})
                if (v >= 0 && v < int(marked.size()))
                    marked[v] = true;
    CPolygonSideSet sides;
    collectSidesAmong(*mesh, marked, sides);
    return fillHoleByAdvancingFront(mesh, loop, closed, sides);
}

namespace {

enum CutOrder { smallestAngleFirst, bestFacingFirst };
enum FrontEnd { frontClosed, frontStopped, frontStuck };

// One run of the front in the given order: closed, stopped (by the stop angle, a broken front or
// the pass limit) or stuck (no corner below the stop angle can be cut; reason says why the
// smallest cannot). A run that does not close leaves the mesh, the loop's records and `sides` as
// they were.
FrontEnd runFront(Mesh::CBaseMesh *mesh, ZQ::List<CPolygonEdge *> &loop, bool closed, CPolygonSideSet &sides,
                  CutOrder order, CutVerdict &reason)
{
    FrontEnd end = frontStopped;
    const int n = loop.count;
    // The records as they came, put back when the hole is left open.
    std::vector<CPolygonEdge> records;
    for (int i = 0; i < n; ++i)
        if (loop.items[i])
            records.push_back(*loop.items[i]);
    const int firstAdded = mesh->getFacetCount();
    std::vector<std::pair<int, int>> drawn;  // the sides this fill added to `sides`

    ZQ::Set<CFrontWedge> front(false);  // owns its wedges
    const int corners = closed ? n : n - 1;
    for (int i = 0; i < corners; ++i) {
        CPolygonEdge *l = loop.items[i];
        CPolygonEdge *r = loop.items[(i + 1) % n];
        if (!l || !r)
            continue;
        CFrontWedge *w = new CFrontWedge(l, r);
        if (computeWedgeAngle(*mesh, *w)) {
            front.insertAt(w, front.count - 1);
        } else {
            std::cout << "set outer angle Initial failed." << std::endl;
            delete w;
        }
    }

    const CFrontNormals normals(*mesh, loop);
    std::vector<std::pair<double, int>> candidates;  // (facing, position) of the corners to judge
    // The corners that cannot be cut keep their verdict while it holds, so that a front that gets
    // stuck does not judge them all again at every pass: a corner whose edges are unchanged folds
    // as it did (its triangle and the normals it is measured against are the same), and covers
    // the vertex it covered as long as that vertex is on the front (the front only loses
    // vertices). A side that the cuts since then added is looked for again. With four corners or
    // fewer left the last triangles are judged too, so every corner is judged afresh.
    struct KeptVerdict {
        CutVerdict verdict;
        int covered;  // the front vertex that the corner's triangle covers; -1 for a fold
    };
    std::map<const CFrontWedge *, KeptVerdict> kept;
    std::set<int> gone;  // vertices that left the front
    auto judgeKept = [&](const ZQ::Set<CFrontWedge> &f, int i) {
        const CFrontWedge *w = f.items[i];
        const std::map<const CFrontWedge *, KeptVerdict>::iterator at = f.count > 4 ? kept.find(w) : kept.end();
        if (at != kept.end() && (at->second.covered < 0 || !gone.count(at->second.covered))) {
            int triangle[3];
            cutCorners(*w, triangle);
            return repeatsASide(triangle, sides) ? overlaps : at->second.verdict;
        }
        int covered = -1;
        const CutVerdict verdict = judgeCut(*mesh, normals, f, i, sides, covered);
        if (verdict == folds || (verdict == overlaps && covered >= 0))
            kept[w] = KeptVerdict{verdict, covered};
        else if (at != kept.end())
            kept.erase(at);
        return verdict;
    };
    // A wedge that leaves the front takes its kept verdict and its vertices with it.
    auto leaves = [&](const CFrontWedge *w) {
        kept.erase(w);
        for (const CPolygonEdge *e : {w->left, w->right})
            if (e) {
                gone.insert(e->from);
                gone.insert(e->to);
            }
    };
    int added = 0;
    // Adds the triangle and notes its sides.
    auto addTriangle = [&](const int corners3[3]) {
        const int t = mesh->addPolygon(corners3, 3);
        ++added;
        for (int c = 0; c < 3; ++c) {
            const std::pair<int, int> side(corners3[c], corners3[(c + 1) % 3]);
            if (sides.insert(side).second)
                drawn.push_back(side);
        }
        return t;
    };
    for (int pass = 1; front.count > 0 && pass <= n; ++pass) {
        sortPointersByIndex3(front.items, front.count, &lessByDoubleKey);
        if (front.items[0]->angle >= frontStopAngle) {
            std::cout << "break with oAngle=" << front.items[0]->angle << " critvalue=" << frontStopAngle << std::endl;
            // Three corners that close on themselves are the last triangle of the hole, whatever
            // their angles say (they measure over the reflex side where the averaged normal
            // turned over): one triangle closes the hole instead of leaving it open, unless it
            // would stand against the surface.
            if (closed && closesOnItself(front)) {
                int corners3[3];
                cutCorners(*front.items[0], corners3);
                if (repeatsASide(corners3, sides)) {
                    std::cout << overlapMessage << std::endl;
                } else if (lastTriangleFolds(normals, front)) {
                    std::cout << foldMessage << std::endl;
                } else {
                    addTriangle(corners3);
                }
            }
            break;
        }
        if (!isValidWedge(*front.items[0])) {
            leaves(front.items[0]);
            front.removeAt(0, true);
            continue;
        }
        // Of the corners below the stop angle that can be cut, the smallest, or the one whose
        // triangle faces the surface best: the corners are judged in that order, the first that
        // can be cut is taken, and only a front that is stuck judges them all.
        int chosen = -1;
        CutVerdict smallest = cuttable;
        candidates.clear();
        for (int i = 0; i < front.count && front.items[i]->angle < frontStopAngle; ++i) {
            if (!isValidWedge(*front.items[i]))
                continue;
            double facing = 0.0;
            if (order == bestFacingFirst) {
                int triangle[3];
                cutCorners(*front.items[i], triangle);
                facing = normals.facing(triangle);
                if (!(facing > -2.0))
                    facing = -2.0;  // not a number: never taken
            }
            candidates.push_back(std::make_pair(facing, i));
        }
        if (order == bestFacingFirst)
            std::stable_sort(candidates.begin(), candidates.end(),
                             [](const std::pair<double, int> &a, const std::pair<double, int> &b) {
                                 return a.first > b.first;
                             });
        for (const std::pair<double, int> &c : candidates) {
            const CutVerdict verdict = judgeKept(front, c.second);
            if (c.second == 0)
                smallest = verdict;
            if (verdict == cuttable && c.first > -2.0) {
                chosen = c.second;
                break;
            }
        }
        if (chosen < 0) {
            reason = smallest;
            end = frontStuck;
            break;
        }
        std::swap(front.items[0], front.items[chosen]);

        CFrontWedge &w = *front.items[0];
        CPolygonEdge *l = w.left;
        CPolygonEdge *r = w.right;
        int corners3[3];
        cutCorners(w, corners3);
        const int t = addTriangle(corners3);
        // The last triangle of a closed loop takes three corners at once; an open chain is
        // spanned when its last corner is cut.
        if (front.count == (closed ? 3 : 1))
            break;
        const int j = findWedge(front, [l](const CFrontWedge &x) { return x.right == l; });
        const int k = findWedge(front, [r](const CFrontWedge &x) { return x.left == r; });
        if (j < 0 && k < 0) {
            // Nothing left to re-link: the front fell apart; cutting this corner again would
            // repeat the triangle.
            std::cout << "wedge relocation failed. #wedges=" << front.count << std::endl;
            break;
        }
        // The cut corner's vertex leaves the front, and the corners on its two edges change.
        gone.insert(l->to);
        for (int x = 0; x < front.count; ++x) {
            const CFrontWedge *w2 = front.items[x];
            if (w2->left == l || w2->left == r || w2->right == l || w2->right == r)
                kept.erase(w2);
        }
        l->to = r->to;
        l->polygon = t;
        if (j >= 0 && !computeWedgeAngle(*mesh, *front.items[j]))
            std::cout << " uups, failed. " << std::endl;
        if (k >= 0) {
            front.items[k]->left = l;
            if (!computeWedgeAngle(*mesh, *front.items[k]))
                std::cout << " uups, failed too " << std::endl;
        }
        front.removeAt(0, true);
    }
    // A closed loop of n edges is closed by n - 2 triangles, an open chain by n - 1.
    if (added > 0 && added == (closed ? n - 2 : n - 1))
        return frontClosed;
    // A hole left open stays as it was: its triangles go (the last polygons of the mesh, so no
    // other polygon is renumbered) and its records come back.
    if (added > 0) {
        std::vector<int> polygons;
        for (int p = firstAdded; p < mesh->getFacetCount(); ++p)
            polygons.push_back(p);
        mesh->deleteFacets(polygons.data(), int(polygons.size()), false);
    }
    for (const std::pair<int, int> &d : drawn)
        sides.erase(d);
    for (int i = 0, next = 0; i < n; ++i)
        if (loop.items[i])
            *loop.items[i] = records[next++];
    return end;
}

}  // namespace

bool fillHoleByAdvancingFront(Mesh::CBaseMesh *mesh, ZQ::List<CPolygonEdge *> &loop, bool closed,
                              CPolygonSideSet &sides)
{
    if (!mesh)
        return false;
    // The smallest corners first, as a rule; a front that gets stuck so (on a curved hole it can
    // narrow to a strip whose last corners only close standing against the surface) starts over
    // cutting the corner whose triangle faces the surface best.
    CutVerdict reason = cuttable;
    FrontEnd end = runFront(mesh, loop, closed, sides, smallestAngleFirst, reason);
    if (end == frontStuck)
        end = runFront(mesh, loop, closed, sides, bestFacingFirst, reason);
    if (end == frontStuck)
        std::cout << (reason == folds ? foldMessage : overlapMessage) << std::endl;
    return end == frontClosed;
}
