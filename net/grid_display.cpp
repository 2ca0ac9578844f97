// The poly-line grid: its display entities (one per poly-line, the node markers, the selected
// and the highlighted point) and its display settings.  The entities draw themselves; the grid
// only sets what they show.
#include "net/offset_grid.h"
#include "net/polyline_entity.h"
#include "plugin/gl_entities.h"
#include "plugin/key_poll.h"

// Keyed by the list. Hiding deletes the entity, and showing creates it when missing. A null or
// empty list, or one with id -1, answers 0.
int COffset_Grid::updatePointListDisplay(COffset_PointList *list, bool show)
{
    if (!list || list->points.count == 0 || list->id == -1)
        return 0;
    COpenGLPointList *entity = dynamic_cast<COpenGLPointList *>(container.findByOwnerKey(list));
    if (!show) {
        if (entity)
            container.deleteEntity(entity);
        return 0;
    }
    if (!entity) {
        COpenGLPointList *made = new COpenGLPointList();
        made->setOwnerKey(list);
        made->pointList = list;
        made->useDepthTest = false;
        COpenGLEntity *stored = container.addEntity(made, true);
        // addEntity may hand back an entity that is already stored, and then the new one is
        // dropped.
        if (stored != made)
            delete made;
        entity = dynamic_cast<COpenGLPointList *>(stored);
        if (!entity)
            return 0;
    }
    entity->invalidate();
    entity->lineColor = lineColour;
    entity->pointColor = pointColour;
    entity->lineWidth = pointSize;
    if (list->isRibbon)
        entity->lineColor = ribbonLineColour;
    const bool active = list == activeList;
    if (active) {
        entity->lineColor = activeLineColour;
        entity->lineWidth = pointSize + 4;
    }
    // When points are not editable, the colours are set but the depth test and point size are not,
    // and the answer is 0.
    if (!pointsEditable)
        return 0;
    // The active poly-line is always drawn in front.
    entity->useDepthTest = active ? false : depthDisplay;
    entity->pointSize = 2.0 * pointSize;
    if (curveColourSwitch)
        entity->curveColor = CColorRGBA(0.69f, 0.24f, 0.53f, 1.0f);
    return list->points.count;
}

int COffset_Grid::highlightActivePointList(bool show)
{
    if (!activeList)
        return 0;
    const int answer = updatePointListDisplay(activeList, show);
    // The owner is notified only when the single list is shown with exactly one point.
    if (pointLists.count == 1 && answer == 1)
        notifyOwner();
    return answer;
}

void COffset_Grid::redrawPointLists(bool show)
{
    for (int i = 0; i < pointLists.count; ++i)
        updatePointListDisplay(pointLists.items[i], show);
}

int COffset_Grid::redrawPointListsThrough(bool show, CVertex<float, 3> *point)
{
    if (!point)
        return 0;
    // Clears the node markers, so only the nodes of the lists through the point are marked again.
    // A node shared by several of those lists is appended once per list.
    updateNodeDisplay(false);
    int lists = 0;
    for (int i = 0; i < pointLists.count; ++i) {
        COffset_PointList *list = pointLists.items[i];
        if (!list->contains(point))
            continue;
        ++lists;
        updatePointListDisplay(list, show);
        for (int k = 0; k < list->points.count; ++k)
            if (getUseCount(list->points.items[k], false) > 1)
                addNodeMarker(list->points.items[k], nullptr);
    }
    positionHook(*point, true);
    return lists;
}

// Makes sure the named node list exists and always empties it. It is refilled only when shown and
// points are editable, with one marker per point used by more than one list. The answer is false
// only when the named entity is not a vertex list.
bool COffset_Grid::updateNodeDisplay(bool show)
{
    COpenGLEntity *named = container.findByName(nodeListName);
    if (!named) {
        COpenGLVertexList *made = new COpenGLVertexList();
        made->setName(nodeListName);
        named = container.addEntity(made, true);
        if (named != made)
            delete made;
    }
    COpenGLVertexList *nodes = dynamic_cast<COpenGLVertexList *>(named);
    if (!nodes)
        return false;
    nodes->vertices.clear();
    nodes->invalidate();
    if (show && pointsEditable)
        for (int i = 0; i < pointLists.count; ++i) {
            const COffset_PointList *list = pointLists.items[i];
            for (int k = 0; k < list->points.count; ++k)
                if (getUseCount(list->points.items[k], false) > 1)
                    addNodeMarker(list->points.items[k], nodes);
        }
    return true;
}

bool COffset_Grid::addNodeMarker(CVertex<float, 3> *point, COpenGLEntity *nodeEntity)
{
    if (!point)
        return false;
    // Example: pointSize 6 gives markers of size 4, and any pointSize up to 3 gives 2.
    const double size = pointSize > 3 ? pointSize - 2 : 2;
    COpenGLVertexList *nodes = dynamic_cast<COpenGLVertexList *>(nodeEntity ? nodeEntity
                                                                             : container.findByName(nodeListName));
    if (!nodes)
        return false;
    // Colour, depth test and size apply to the whole list and are set again on each call.
    nodes->setColor(nodeColour);
    nodes->useDepthTest = depthDisplay;
    nodes->markerSize = size;
    nodes->markerType = 2;
    nodes->vertices.append(*point);
    return true;
}

namespace {

// Replaces the marker entity of that name by one at the point (none without a point).
void showMarker(COpenGLContainer &container, const char *name, const CVertex<float, 3> *point,
                const CColorRGBA &colour, double size)
{
    // Deleting by name first keeps at most one marker of each name from this function.
    container.deleteByName(CHollerithString(name));
    if (!point)
        return;
    COpenGLPoint *marker = new COpenGLPoint();
    marker->setName(CHollerithString(name));
    marker->position = *point;
    marker->pointColor = colour;
    marker->pointSize = size;
    if (container.addEntity(marker, false) != marker)
        delete marker;
}

}  // namespace

void COffset_Grid::showSelectedPoint(bool show)
{
    // The selected marker is 2 larger than the points, while the highlight marker has a fixed size
    // of 10.
    showMarker(container, "SelectedPoint", show ? selectedPoint : nullptr, markerColour, pointSize + 2);
}

void COffset_Grid::showHighlightedPoint(bool show)
{
    showMarker(container, "HighlightPoint", show ? highlightedPoint : nullptr, markerColour, 10.0);
}

bool COffset_Grid::setDepthDisplay(bool flag)
{
    if (flag == depthDisplay)
        return false;
    depthDisplay = flag;
    notifyOwner();
    return true;
}

void COffset_Grid::setFaceDisplayFlag(bool flag)
{
    faceDisplayFlag = flag;
    notifyOwner();
}

// Unlike the other setters, this one does not notify the owner.
void COffset_Grid::setFaceDisplayMode(unsigned char m)
{
    if (m != faceDisplayMode)
        faceDisplayMode = m;
}

void COffset_Grid::setPointSize(int n)
{
    if (n == pointSize)
        return;
    pointSize = n;
    // The selected marker, the lists and the node markers are all rebuilt so they take on the new
    // size.
    showSelectedPoint(true);
    redrawPointLists(true);
    changeHook(true);
    updateNodeDisplay(true);
    notifyOwner();
}

void COffset_Grid::setPointsEditable(bool flag)
{
    if (flag == pointsEditable)
        return;
    pointsEditable = flag;
    redrawPointLists(true);
    updateNodeDisplay(true);
    changeHook(true);
    notifyOwner();
}

void COffset_Grid::setCurveColourSwitch(bool flag)
{
    if (flag == curveColourSwitch)
        return;
    curveColourSwitch = flag;
    redrawPointLists(true);
    notifyOwner();
}

bool COffset_Grid::showNodesWhileShift()
{
    // Node markers are refreshed only when the grid is idle, has a mesh and Shift is held. The
    // answer is always false.
    if (!busy && mesh && isKeyPressed("Shift")) {
        updateNodeDisplay(true);
        changeHook(true);
        notifyOwner();
    }
    return false;
}
