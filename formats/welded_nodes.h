#pragma once
// What the node-numbered mesh readers (af files, finite-element decks) share: the table that
// finds a vertex by the node number of the file, and, for the readers into the indexed mesh, the
// welding of numbered nodes and the triangle and quad steps with their unweighted normals.

#include "containers/list.h"
#include "containers/mesh_sorts.h"
#include "containers/pair.h"
#include "containers/sort.h"
#include "mesh/indexed_mesh.h"

// (node number, value) pairs in file order and a sorted copy of them as of the last sort(); a
// lookup searches the copy, so nodes added after a sort are not found until the next one.
template <class T>
class CIdTable {
public:
    ZQ::List<c_pair<int, T>> entries;
    ZQ::List<c_pair<int, T>> sorted;

    void add(int id, const T &value) { entries.append(c_pair<int, T>(id, value)); }

    void sort()
    {
        sorted = entries;
        if (sorted.count > 1)
            quickSort(sorted.items, 0, sorted.count - 1, &lessFirstInt<T>);
    }

    // The value of a node number in the sorted copy; false when there is none.
    bool find(int id, T &value) const
    {
        const int at = binarySearch(c_pair<int, T>(id, T()), sorted.items, sorted.count, &lessFirstInt<T>);
        if (at < 0)
            return false;
        value = sorted.items[at].second;
        return true;
    }
};

// Numbered nodes welded into an indexed mesh, and facets on them whose corners add the facets'
// unit normals, unweighted.
class CWeldedNodes {
public:
    explicit CWeldedNodes(Mesh::CMesh<Mesh::CSTLVertex> *mesh) : mesh(mesh) {}

    Mesh::CMesh<Mesh::CSTLVertex> *mesh;
    CIdTable<Mesh::CSTLVertex *> table;

    // The vertex at (x, y, z), welded; it takes the node number (a later node at the same position
    // overwrites it) and the pair goes into the table.
    Mesh::CSTLVertex *addNode(int number, float x, float y, float z);
    // Each corner adds the triangle's unit normal, then the triangle is appended.
    void addTriangle(Mesh::CSTLVertex *a, Mesh::CSTLVertex *b, Mesh::CSTLVertex *c);
    // (a, b, c) adds its unit normal to a, b, c; (c, d, a) its own to c, d, a; then the quad.
    void addQuad(Mesh::CSTLVertex *a, Mesh::CSTLVertex *b, Mesh::CSTLVertex *c, Mesh::CSTLVertex *d);
    // Every node's vertex normal to unit length; the cell boxes of the hash recomputed.
    void finish();

private:
    Mesh::CSTLVertex probe;
    CVector<float, 3> normal;
};
