// Grid points and the half-edge net.
#include "net/grid_point.h"

#include <atomic>
#include <iostream>

namespace Tamsid {

namespace {

// Serial numbers of grid points: unique within one run, the first point gets 1.
std::atomic<int> lastSerial{0};

}  // namespace

// Directions start unset, both options true, and modified true, so a new point's faces count as
// needing a fit. The serial is drawn from the shared counter, so the first point made gets 1.
CGridPoint::CGridPoint()
    : CBaseHitInfo(),
      direction1(),
      direction2(),
      direction1Set(false),
      direction2Set(false),
      option1(true),
      option2(true),
      modified(true),
      useCount(0),
      serial(++lastSerial)
{
}

// Delegating to the default constructor draws a fresh serial before the hit's coordinates, normal
// and facet are taken.
CGridPoint::CGridPoint(const Mesh::CBaseMesh::CBaseHitInfo &hit) : CGridPoint()
{
    CVertex<float, 3>::operator=(hit);
    normal = hit.normal;
    facet = hit.facet;
}

CGridPoint::~CGridPoint() {}

CGridPoint *CGridPoint::fullCopy(const CGridPoint &source)
{
    // The hit constructor draws a new serial, which is then overwritten with the source's, so copy
    // and source share one serial. The use count stays 0.
    CGridPoint *g = new CGridPoint(static_cast<const Mesh::CBaseMesh::CBaseHitInfo &>(source));
    g->distance = source.distance;
    g->isFallback = source.isFallback;
    g->direction1 = source.direction1;
    g->direction2 = source.direction2;
    g->direction1Set = source.direction1Set;
    g->direction2Set = source.direction2Set;
    g->option1 = source.option1;
    g->option2 = source.option2;
    g->modified = source.modified;
    g->serial = source.serial;
    return g;
}

bool CGridPoint::getDirection1(CVector<float, 3> &out) const
{
    out = direction1;
    return direction1Set;
}

bool CGridPoint::getDirection2(CVector<float, 3> &out) const
{
    out = direction2;
    return direction2Set;
}

void CGridPoint::setDirection1(const CVector<float, 3> &v, bool set)
{
    // The direction is stored and normalized even when the flag is cleared.
    direction1Set = set;
    direction1 = v;
    direction1.normalize();
}

void CGridPoint::setDirection2(const CVector<float, 3> &v, bool set)
{
    direction2Set = set;
    direction2 = v;
    direction2.normalize();
}

void CGridPoint::setDirections(const CVector<float, 3> &v)
{
    setDirection1(v, true);
    // Negates the already normalized direction 1.
    setDirection2(-direction1, true);
}

bool halfEdgeLess(const CHalfEdge &a, const CHalfEdge &b)
{
    if (vertexLess(*a.origin, *b.origin))
        return true;
    if (vertexLess(*b.origin, *a.origin))
        return false;
    // Distinct origin objects at equal coordinates, or a missing twin, compare equal. Only the
    // same origin pointer goes on to compare the twins' origins.
    if (a.origin != b.origin || !a.twin || !b.twin)
        return false;
    return vertexLess(*a.twin->origin, *b.twin->origin);
}

CNet::CNet() : vertices(true), halfEdges() {}

CNet::~CNet() { clear(); }

CVertex<float, 3> *CNet::insertVertex(CVertex<float, 3> *v) { return vertices.insert(v); }

bool CNet::addEdge(CVertex<float, 3> *a, CVertex<float, 3> *b)
{
    // The twins are linked before insertion because the half-edge order reads the twin's origin.
    // When the set already holds an equal half-edge, insert answers that one; the stored pair is
    // relinked and the new duplicate deleted.
    CHalfEdge *h1 = new CHalfEdge(insertVertex(a));
    CHalfEdge *h2 = new CHalfEdge(insertVertex(b));
    h1->twin = h2;
    h2->twin = h1;
    CHalfEdge *s1 = halfEdges.insert(h1);
    CHalfEdge *s2 = halfEdges.insert(h2);
    s1->twin = s2;
    s2->twin = s1;
    if (s1 != h1)
        delete h1;
    if (s2 != h2)
        delete h2;
    return true;
}

void CNet::clear()
{
    // Points are only dropped from the set, because they belong to the poly-lines. Half-edges are
    // deleted.
    vertices.clear(false, false);
    halfEdges.clear(true, false);
}

void CNet::printCounts() const
{
    std::cout << "numVertices  = " << vertices.count << std::endl;
    std::cout << "numHalfEdges = " << halfEdges.count << std::endl;
}

}  // namespace Tamsid
