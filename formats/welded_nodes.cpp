/*
 * Welds numbered file nodes into the indexed mesh and builds facets on them; each facet adds its
 * normal to its corners before it is appended, and finish, called once all facets are in,
 * normalises those sums and refreshes the hash's cell boxes.
 */
#include "formats/welded_nodes.h"

using Mesh::CSTLVertex;

CSTLVertex *CWeldedNodes::addNode(int number, float x, float y, float z)
{
    CSTLVertex *v = Mesh::weldVertex(mesh->vertexHash, probe, x, y, z);
    v->number = number;
    table.add(number, v);
    return v;
}

void CWeldedNodes::addTriangle(CSTLVertex *a, CSTLVertex *b, CSTLVertex *c)
{
    Mesh::triangleAreaNormal(*a, *b, *c, normal);
    a->addNormal(normal);
    b->addNormal(normal);
    c->addNormal(normal);
    mesh->addTriangle(a, b, c, false);
}

void CWeldedNodes::addQuad(CSTLVertex *a, CSTLVertex *b, CSTLVertex *c, CSTLVertex *d)
{
    Mesh::triangleAreaNormal(*a, *b, *c, normal);
    a->addNormal(normal);
    b->addNormal(normal);
    c->addNormal(normal);
    // The second half reuses the member normal, so the first half's normal must already have been
    // added to a, b and c.
    Mesh::triangleAreaNormal(*c, *d, *a, normal);
    c->addNormal(normal);
    d->addNormal(normal);
    a->addNormal(normal);
    mesh->addQuad(a, b, c, d, false);
}

void CWeldedNodes::finish()
{
    for (int i = 0; i < table.entries.count; ++i)
        table.entries.items[i].second->normal.normalize();
    mesh->vertexHash.updateCellBoxes();
}
