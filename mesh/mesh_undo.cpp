/*
 * Implements the undo items. An item that names polygons by index turns them into start offsets in
 * recorded() through noteStarts. Its undo finds them again by offset through deleteNoted, then
 * restores what the edit removed. groupUndoItems folds the tail of a mesh's undo list into one
 * CMeshUndoGroup, and recordAddedPolygons records a plain addition. Every undo answers true except
 * the bare deletion's.
 */
#include "mesh/mesh_undo.h"

#include <algorithm>
#include <vector>

#include "mesh/base_mesh.h"

namespace {

// The start offsets of the polygons, by index as they stand now (polygons out of range left out).
void noteStarts(const Mesh::CBaseMesh &mesh, const ZQ::List<int> &polygons, ZQ::List<int> &starts)
{
    starts.clear();
    for (int i = 0; i < polygons.count; ++i) {
        // A negative start is treated as no polygon and dropped, so starts can be shorter than
        // polygons.
        const int s = mesh.getPolygonStart(polygons.items[i]);
        if (s >= 0)
            starts.append(s);
    }
}

// Deletes (recording nothing) the live polygons that begin at the noted start offsets, whatever
// their indices are now; an item that was never pushed has noted nothing and names its polygons
// by the indices it was given.
void deleteNoted(Mesh::CBaseMesh &mesh, const ZQ::List<int> &polygons, const ZQ::List<int> &starts)
{
    // An empty starts list means recorded() never ran or no index was in range, so the indices are
    // used as given.
    if (starts.count == 0) {
        mesh.deleteFacets(polygons.items, polygons.count, false);
        return;
    }
    // The starts are sorted once, so each facet's start is tested by binary search.
    std::vector<int> wanted(starts.items, starts.items + starts.count);
    std::sort(wanted.begin(), wanted.end());
    std::vector<int> present;
    const int facets = mesh.getFacetCount();
    // Every current polygon is scanned, because deletions and restorations since recording may
    // have renumbered them.
    for (int p = 0; p < facets; ++p)
        if (std::binary_search(wanted.begin(), wanted.end(), mesh.getPolygonStart(p)))
            present.push_back(p);
    if (!present.empty())
        mesh.deleteFacets(present.data(), int(present.size()), false);
}

}  // namespace

bool CUndoDelete::undo() { return false; }

bool CMeshUndoAddPolygons::undo()
{
    if (mesh)
        deleteNoted(*mesh, polygons, polygonStarts);
    return true;
}

void CMeshUndoAddPolygons::recorded()
{
    if (mesh)
        noteStarts(*mesh, polygons, polygonStarts);
}

bool CMeshUndoReplacePolygons::undo()
{
    if (!mesh)
        return true;
    deleteNoted(*mesh, added, addedStarts);
    mesh->restorePolygons(removedOffsets.items, removedOffsets.count);
    mesh->clearCentroidHash();
    mesh->modified = true;
    return true;
}

void CMeshUndoReplacePolygons::recorded()
{
    if (mesh)
        noteStarts(*mesh, added, addedStarts);
}

bool CMeshUndoAddFaceMesh::undo()
{
    if (!mesh)
        return true;
    deleteNoted(*mesh, addedPolygons, addedStarts);
    // Equal counts mean the old indices were noted, so the replaced polygons return at those
    // indices. Otherwise they are appended at the end.
    if (replacedPolygons.count == replacedPolygonStarts.count)
        mesh->restorePolygonsAt(replacedPolygonStarts.items, replacedPolygons.items, replacedPolygonStarts.count);
    else
        mesh->restorePolygons(replacedPolygonStarts.items, replacedPolygonStarts.count);
    CVertex<float, 3> p;
    for (int i = 0; i < vertexOffsets.count; ++i) {
        const c_pair<int, CVector<float, 3>> &move = vertexOffsets.items[i];
        if (!mesh->getVertex(move.first, p))
            continue;
        // The recorded move is new minus old, so subtracting it puts the vertex back.
        p -= move.second;
        mesh->setVertex(move.first, p);
    }
    mesh->geometryChanged();
    mesh->clearCentroidHash();
    mesh->modified = true;
    return true;
}

void CMeshUndoAddFaceMesh::recorded()
{
    if (mesh)
        noteStarts(*mesh, addedPolygons, addedStarts);
}

CMeshUndoGroup::~CMeshUndoGroup()
{
    for (int i = 0; i < items.count; ++i)
        delete items.items[i];
}

bool CMeshUndoGroup::undo()
{
    // Items run newest first, the reverse of the order in which they were recorded.
    for (int i = items.count - 1; i >= 0; --i)
        items.items[i]->undo();
    return true;
}

bool groupUndoItems(Mesh::CBaseMesh &mesh, int kept)
{
    ZQ::List<Mesh::CMeshUndoItem *> &list = mesh.undoItems;
    // At least two items must follow the first `kept`, and a negative kept is refused.
    if (kept < 0 || list.count - kept < 2)
        return false;
    // This is checked before anything moves, so a refusal leaves the list as it was.
    for (int i = kept; i < list.count; ++i)
        if (dynamic_cast<CUndoDelete *>(list.items[i]))
            return false;
    CMeshUndoGroup *group = new CMeshUndoGroup(&mesh);
    for (int i = kept; i < list.count; ++i)
        group->items.append(list.items[i]);
    // Shrinking the count hands the items to the group without deleting them. The group then owns
    // them and deletes them in its destructor.
    list.count = kept;
    return mesh.pushUndo(group);
}

bool recordAddedPolygons(Mesh::CBaseMesh &mesh, int first)
{
    const int last = mesh.getFacetCount();
    // A `first` equal to the facet count means nothing was added.
    if (first < 0 || last <= first)
        return false;
    CMeshUndoAddPolygons *item = new CMeshUndoAddPolygons(&mesh);
    for (int p = first; p < last; ++p)
        item->polygons.append(p);
    return mesh.pushUndo(item);
}
