#pragma once
// Undo items of mesh edits. An edit that changes a mesh records exactly one item on the mesh's own
// undo list (Mesh::CBaseMesh::pushUndo), after the change succeeded; the mesh owns its items and
// takes them back newest first (Mesh::CBaseMesh::undo). An item's undo changes the mesh only
// through operations that record nothing, so taking an edit back never adds to the list.

#include "containers/list.h"
#include "containers/pair.h"
#include "containers/vertex.h"

namespace Mesh {

class CBaseMesh;

class CMeshUndoItem {
public:
    CBaseMesh *mesh;  // the mesh the item acts on; not owned

    explicit CMeshUndoItem(CBaseMesh *mesh) : mesh(mesh) {}
    virtual ~CMeshUndoItem() {}

    virtual bool undo() = 0;

private:
    CMeshUndoItem(const CMeshUndoItem &) = delete;
    CMeshUndoItem &operator=(const CMeshUndoItem &) = delete;
};

}  // namespace Mesh

// A deletion of polygons: the start offsets of the deleted polygons, in the order they were named.
// The mesh recognises this kind and puts the offsets back itself; the item's own undo does
// nothing.
class CUndoDelete : public Mesh::CMeshUndoItem {
public:
    ZQ::List<int> offsets;

    explicit CUndoDelete(Mesh::CBaseMesh *mesh) : Mesh::CMeshUndoItem(mesh) {}
    ~CUndoDelete() override {}

    // Does nothing; answers false.
    bool undo() override;
};

// Polygons that an edit added, by index in the order added. Undo deletes exactly these polygons
// (recording nothing) and answers true.
class CMeshUndoAddPolygons : public Mesh::CMeshUndoItem {
public:
    ZQ::List<int> polygons;

    explicit CMeshUndoAddPolygons(Mesh::CBaseMesh *mesh) : Mesh::CMeshUndoItem(mesh) {}
    ~CMeshUndoAddPolygons() override {}

    bool undo() override;
};

// Polygons replaced by others (the triangulation of polygons): the indices of the added polygons as
// they stand after the edit, and the start offsets of the removed ones in their original order.
// Undo deletes the added polygons (recording nothing), then restores the removed ones, which take
// the highest polygon indices again; answers true.
class CMeshUndoReplacePolygons : public Mesh::CMeshUndoItem {
public:
    ZQ::List<int> added;
    ZQ::List<int> removedOffsets;

    explicit CMeshUndoReplacePolygons(Mesh::CBaseMesh *mesh) : Mesh::CMeshUndoItem(mesh) {}
    ~CMeshUndoReplacePolygons() override {}

    bool undo() override;
};

// A face mesh inserted into a hole: the polygons it added (numbered as they stand after the edit),
// the start offsets of the neighbours it replaced, and every boundary vertex it moved with the
// move (new position minus old). Undo deletes the added polygons, restores the replaced ones (at
// the end of the numbering) and moves the vertices back, recording nothing; vertices the edit
// added stay, unreferenced. Answers true.
class CMeshUndoAddFaceMesh : public Mesh::CMeshUndoItem {
public:
    ZQ::List<int> addedPolygons;
    ZQ::List<int> replacedPolygonStarts;
    ZQ::List<c_pair<int, CVector<float, 3>>> vertexOffsets;

    explicit CMeshUndoAddFaceMesh(Mesh::CBaseMesh *mesh) : Mesh::CMeshUndoItem(mesh) {}
    ~CMeshUndoAddFaceMesh() override {}

    bool undo() override;
};
