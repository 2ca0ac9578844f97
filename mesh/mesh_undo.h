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
    // Called once by the mesh when the item joins its undo list. An item that names polygons by
    // index notes here their start offsets as well: deletions and restorations renumber the
    // polygons, but a polygon keeps its start offset, so the item finds its polygons again
    // whatever was undone after it.
    virtual void recorded() {}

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

// Polygons that an edit added, by index in the order added (as they stand when the item is
// pushed). Undo deletes exactly these polygons (recording nothing), found by their start offsets,
// and answers true.
class CMeshUndoAddPolygons : public Mesh::CMeshUndoItem {
public:
    ZQ::List<int> polygons;
    ZQ::List<int> polygonStarts;  // of `polygons`, noted when the item is pushed

    explicit CMeshUndoAddPolygons(Mesh::CBaseMesh *mesh) : Mesh::CMeshUndoItem(mesh) {}
    ~CMeshUndoAddPolygons() override {}

    bool undo() override;
    void recorded() override;
};

// Polygons replaced by others (the triangulation of polygons): the indices of the added polygons as
// they stand after the edit, and the start offsets of the removed ones in their original order.
// Undo deletes the added polygons (recording nothing, found by their start offsets), then
// restores the removed ones, which take the highest polygon indices again; answers true.
class CMeshUndoReplacePolygons : public Mesh::CMeshUndoItem {
public:
    ZQ::List<int> added;
    ZQ::List<int> removedOffsets;
    ZQ::List<int> addedStarts;  // of `added`, noted when the item is pushed

    explicit CMeshUndoReplacePolygons(Mesh::CBaseMesh *mesh) : Mesh::CMeshUndoItem(mesh) {}
    ~CMeshUndoReplacePolygons() override {}

    bool undo() override;
    void recorded() override;
};

// A face mesh inserted into a hole: the polygons it added (numbered as they stand after the edit),
// the start offsets of the neighbours it replaced and the indices those had (ascending, the
// offsets in the same order), and every boundary vertex it moved with the move (new position
// minus old). Undo deletes the added polygons (found by their start offsets), restores the
// replaced ones at the indices they had, so that no polygon of the mesh before the edit is
// renumbered (at the end of the numbering when no indices were noted), and moves the vertices
// back, recording nothing; vertices the edit added stay, unreferenced. Answers true.
class CMeshUndoAddFaceMesh : public Mesh::CMeshUndoItem {
public:
    ZQ::List<int> addedPolygons;
    ZQ::List<int> replacedPolygons;
    ZQ::List<int> replacedPolygonStarts;
    ZQ::List<c_pair<int, CVector<float, 3>>> vertexOffsets;
    ZQ::List<int> addedStarts;  // of `addedPolygons`, noted when the item is pushed

    explicit CMeshUndoAddFaceMesh(Mesh::CBaseMesh *mesh) : Mesh::CMeshUndoItem(mesh) {}
    ~CMeshUndoAddFaceMesh() override {}

    bool undo() override;
    void recorded() override;
};

// The items of one action that recorded several (a fill of several holes, each patch with its
// own item), taken back together: undo calls the items' own undo, newest first, as as many undos
// of the mesh would; answers true. Owns its items, none of them a bare deletion.
class CMeshUndoGroup : public Mesh::CMeshUndoItem {
public:
    ZQ::List<Mesh::CMeshUndoItem *> items;  // oldest first

    explicit CMeshUndoGroup(Mesh::CBaseMesh *mesh) : Mesh::CMeshUndoItem(mesh) {}
    ~CMeshUndoGroup() override;

    bool undo() override;
};

// Replaces the items on the mesh's undo list behind its first `kept` ones by one CMeshUndoGroup
// of them, so that one undo takes the action that recorded them back. Nothing when fewer than two
// follow, or when one of them is a bare deletion (which the mesh's undo restores itself). True
// when a group was made.
bool groupUndoItems(Mesh::CBaseMesh &mesh, int kept);

// Records the polygons from index `first` to the last one as one CMeshUndoAddPolygons (for an
// edit that only added polygons); nothing when there are none. True when an item was pushed.
bool recordAddedPolygons(Mesh::CBaseMesh &mesh, int first);
