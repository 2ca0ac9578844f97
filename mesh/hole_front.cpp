#include "mesh/hole_front.h"

#include <iostream>

#include "containers/mesh_sorts.h"

typedef Mesh::CBaseMesh::CPolygonEdge CPolygonEdge;

const double CFrontWedge::uncomputedAngle = 100.0 * 3.14159265358979323846;
const double frontStopAngle = 0.99 * 3.14159265358979323846;

bool lessByDoubleKey(const CFrontWedge &a, const CFrontWedge &b) { return !(a.angle >= b.angle); }

namespace {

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
            // turned over): one triangle closes the hole instead of leaving it open.
            if (closed && closesOnItself(front)) {
                const CPolygonEdge *l = front.items[0]->left;
                const CPolygonEdge *r = front.items[0]->right;
                const int corners3[3] = {r->to, l->to, l->from};
                mesh->addPolygon(corners3, 3);
                ++added;
            }
            break;
        }
        CFrontWedge &w = *front.items[0];
        if (isValidWedge(w)) {
            CPolygonEdge *l = w.left;
            CPolygonEdge *r = w.right;
            const int corners3[3] = {r->to, l->to, l->from};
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
