#include "mesh/hole_front.h"

#include <initializer_list>
#include <iostream>

#include "containers/mesh_sorts.h"

typedef Mesh::CBaseMesh::CPolygonEdge CPolygonEdge;

const double CFrontWedge::uncomputedAngle = 100.0 * 3.14159265358979323846;
const double frontStopAngle = 0.99 * 3.14159265358979323846;

bool lessByDoubleKey(const CFrontWedge &a, const CFrontWedge &b) { return !(a.angle >= b.angle); }

namespace {

const char *const foldMessage = "closing triangles would fold over the surface; hole left open.";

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

// True when the triangle would stand against the surface: its normal points away from the sum of
// the unit normals of the polygons on the given boundary edges. A degenerate triangle has no
// side and does not count.
bool foldsOver(Mesh::CBaseMesh &mesh, const int corners[3], std::initializer_list<const CPolygonEdge *> edges)
{
    CVertex<float, 3> p[3];
    for (int i = 0; i < 3; ++i)
        if (!mesh.getVertex(corners[i], p[i]))
            return false;
    CVertex<float, 3> normal;
    crossOfEdges(p[0], p[1], p[2], normal);
    CVector<float, 3> sum, n;
    for (const CPolygonEdge *e : edges)
        if (mesh.getFacetNormal(polygonOf(*e), n))
            sum += n;
    return dot(normal, sum) < 0.0;
}

// The last triangle of a closed front of three corners.
bool lastTriangleFolds(Mesh::CBaseMesh &mesh, const ZQ::Set<CFrontWedge> &front)
{
    int corners[3];
    cutCorners(*front.items[0], corners);
    return foldsOver(mesh, corners, {front.items[0]->left, front.items[1]->left, front.items[2]->left});
}

// A closed front of four corners is closed by two triangles over one of the quad's diagonals: the
// one through the first wedge's outer vertices, or the other one. When the first wedge's split
// would leave a triangle standing against the surface and the other split would not, a wedge of
// the other split is moved to the front. False when both splits fold.
bool chooseQuadSplit(Mesh::CBaseMesh &mesh, ZQ::Set<CFrontWedge> &front)
{
    const CPolygonEdge *l = front.items[0]->left, *r = front.items[0]->right;
    const int k = findWedge(front, [r](const CFrontWedge &x) { return x.left == r; });
    if (k < 0)
        return true;
    const CPolygonEdge *r2 = front.items[k]->right;
    const int m = findWedge(front, [r2](const CFrontWedge &x) { return x.left == r2; });
    const int j = findWedge(front, [l](const CFrontWedge &x) { return x.right == l; });
    if (m < 0 || j < 0 || front.items[m]->right != front.items[j]->left)
        return true;
    const CPolygonEdge *l0 = front.items[j]->left;
    for (int i = 0; i < 4; ++i)
        if (!isValidWedge(*front.items[i]))
            return true;
    // The quad a b c d with the first wedge's corner at b.
    const int a = l->from, b = l->to, c = r->to, d = r2->to;
    if (a == c || b == d)
        return true;
    const int acFirst[3] = {c, b, a}, acSecond[3] = {d, c, a};
    if (!foldsOver(mesh, acFirst, {l, r}) && !foldsOver(mesh, acSecond, {r2, l0}))
        return true;
    const int bdFirst[3] = {d, c, b}, bdSecond[3] = {d, b, a};
    if (foldsOver(mesh, bdFirst, {r, r2}) || foldsOver(mesh, bdSecond, {l0, l}))
        return false;
    // The corner at c or at a, whichever measures smaller.
    const int other = lessByDoubleKey(*front.items[j], *front.items[k]) ? j : k;
    CFrontWedge *swap = front.items[0];
    front.items[0] = front.items[other];
    front.items[other] = swap;
    return true;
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

bool fillHoleByAdvancingFront(Mesh::CBaseMesh *mesh, ZQ::List<CPolygonEdge *> &loop, bool closed)
{
    if (!mesh)
        return false;
    const int n = loop.count;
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

    int added = 0;
    for (int pass = 1; front.count > 0 && pass <= n; ++pass) {
        sortPointersByIndex3(front.items, front.count, &lessByDoubleKey);
        if (front.items[0]->angle >= frontStopAngle) {
            std::cout << "break with oAngle=" << front.items[0]->angle << " critvalue=" << frontStopAngle << std::endl;
            // Three corners that close on themselves are the last triangle of the hole, whatever
            // their angles say (they measure over the reflex side where the averaged normal
            // turned over): one triangle closes the hole instead of leaving it open, unless it
            // would stand against the surface.
            if (closed && closesOnItself(front)) {
                if (lastTriangleFolds(*mesh, front)) {
                    std::cout << foldMessage << std::endl;
                } else {
                    int corners3[3];
                    cutCorners(*front.items[0], corners3);
                    mesh->addPolygon(corners3, 3);
                    ++added;
                }
            }
            break;
        }
        // The last two triangles are chosen together, so that neither stands against the
        // surface; nor does the last one alone.
        if (closed && ((front.count == 4 && !chooseQuadSplit(*mesh, front)) ||
                       (closesOnItself(front) && lastTriangleFolds(*mesh, front)))) {
            std::cout << foldMessage << std::endl;
            break;
        }
        CFrontWedge &w = *front.items[0];
        if (isValidWedge(w)) {
            CPolygonEdge *l = w.left;
            CPolygonEdge *r = w.right;
            int corners3[3];
            cutCorners(w, corners3);
            const int t = mesh->addPolygon(corners3, 3);
            ++added;
            // The last triangle of a closed loop takes three corners at once; an open chain
            // is spanned when its last corner is cut.
            if (front.count == (closed ? 3 : 1))
                break;
            const int j = findWedge(front, [l](const CFrontWedge &x) { return x.right == l; });
            const int k = findWedge(front, [r](const CFrontWedge &x) { return x.left == r; });
            if (j < 0 && k < 0) {
                // Nothing left to re-link: the last corner of an open chain was cut, or the front
                // fell apart; cutting this corner again would repeat the triangle.
                std::cout << "wedge relocation failed. #wedges=" << front.count << std::endl;
                break;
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
        }
        front.removeAt(0, true);
    }
    // A closed loop of n edges is closed by n - 2 triangles, an open chain by n - 1.
    return added > 0 && added == (closed ? n - 2 : n - 1);
}
