// Open Mesh and the host mesh object.
#include <climits>

#include "containers/list.h"
#include "mesh/display_sections.h"
#include "mesh/flat_mesh.h"
#include "nurbs/nurbs_surf.h"
#include "platform/message_box.h"
#include "platform/progress_control.h"
#include "platform/wait_cursor.h"
#include "plugin/file_types.h"
#include "plugin/gl_entities.h"
#include "plugin/host_nurbs.h"
#include "tool/file_reasons.h"
#include "tool/velmora_dlg.h"

namespace {

// Packs a float colour into the host's integer colour. Each channel in 0..1 is scaled by 255,
// truncated and masked to 8 bits, with red in the low byte, then green and blue; alpha is dropped.
// For example, (1, 0.5, 0) gives 255 | 127 << 8 = 0x7FFF.
unsigned hostColour(const CColorRGBA &c)
{
    auto channel = [](float v) { return unsigned(int(v * 255.0f)) & 0xFFu; };
    return channel(c.red) | channel(c.green) << 8 | channel(c.blue) << 16;
}

}  // namespace

void CVelmoraDlg::onOpenMesh()
{
    // Refused while a worker runs. An empty path from the dialog leaves everything as it was and
    // only refreshes the controls.
    if (refuseDuringRun())
        return;
    const std::string path =
        host.FileDialog(false, "Mesh", "Mesh (*.stl,*.pol)|*.stl;*.pol|Mesh (*.wrl,*.vrml)|*.wrl;*.vrml|All Files (*.*)|*.*||");
    if (!path.empty()) {
        CFlatMesh *newMesh = new CFlatMesh();
        Platform::CWaitCursor wait;
        readMeshFile(newMesh, path);
        // A mesh with no facets is reported together with the reason the file could not be read,
        // and is then discarded; the previous mesh and host object stay.
        if (newMesh->getFacetCount() == 0) {
            messageBox(failureText("No facets have been imported", path, unreadableReason(path, "mesh")), "Velmora",
                       Platform::MB_OK);
            delete newMesh;
        } else {
            // Above 750001 facets a reduced display is requested, and the note is shown only when
            // reduceForDisplay answers false.
            if (newMesh->getFacetCount() > 750001 && !newMesh->reduceForDisplay(750000, 0))
                messageBox("Note: the Mesh consists of more than 750'000 facets. A simplifed graphical display will be used.",
                           "Velmora", Platform::MB_OK);
            prepareReadMesh(newMesh);
            Host::CView *view = host.ActiveView();
            Host::CDocument *doc = view ? view->Document() : nullptr;
            Platform::ProgressBarControl bar(window);
            bar.Create("test progress", 100, 100, 1, 0);
            // The old host object is detached from its mesh and its owner before the document
            // deletes it, so it no longer draws or holds the mesh deleted below.
            if (meshObject) {
                meshObject->setMesh(nullptr);
                meshObject->setOwner(nullptr);
                if (doc)
                    doc->DeleteObject(meshObject);
                meshObject = nullptr;
            }
            CVEMeshObject *object = new CVEMeshObject(this);
            object->setMesh(newMesh);
            // meshObject is set only when there is a document and it accepts the object.
            if (doc && doc->AddObject(object))
                meshObject = object;
            // The draw callback is rebuilt for the current active view, but it is registered only
            // at the end, once the new mesh and its display entity are in place.
            if (drawCallback) {
                host.RemoveDrawCallback(drawCallback);
                delete drawCallback;
            }
            drawCallback = new CVEDrawCallBack(view, this);
            // The old mesh's display entity is removed from the net's container before the mesh
            // itself is deleted; the net is then pointed at the new mesh.
            if (mesh) {
                if (COpenGLEntity *old = net.container.findByOwnerKey(mesh))
                    net.container.deleteEntity(old);
                delete mesh;
            }
            mesh = newMesh;
            net.setMesh(mesh);
            host.RunScript("_ShadedViewport");
            host.RunScript("Zoom A E");
            COpenGLMesh *entity = new COpenGLMesh("", mesh, 222 / 255.0f, 184 / 255.0f, 135 / 255.0f, 1.0f, 0.45f,
                                                  184 / 255.0f, 186 / 255.0f, 1.0f);
            // When the container answers with an entity other than the one given, the new one is
            // deleted. Otherwise it gets the lowest draw order, INT_MIN.
            if (net.container.addEntity(entity, false) != entity)
                delete entity;
            else
                entity->setDrawOrder(INT_MIN);
            host.AddDrawCallback(drawCallback);
        }
    }
    // The controls are refreshed on every path, including cancel and a failed read.
    updateControls();
}

// --- the host mesh object ---------------------------------------------------------------------

CVEMeshObject::~CVEMeshObject() { setMesh(nullptr); }

void CVEMeshObject::setMesh(CFlatMesh *m)
{
    // The outline curves are freed when the mesh is cleared or replaced by a different one.
    if (m == nullptr || m != mesh) {
        for (ON_NurbsCurve *c : outlineCurves)
            delete c;
        outlineCurves.clear();
    }
    mesh = m;
    // The bounding box is reset on every call and stays empty for a null mesh.
    box = ON_BoundingBox();
    if (mesh == nullptr)
        return;
    ZQ::List<NurbsSurf *> sections;
    // Each section is converted to a host NURBS curve. Only valid conversions are kept; the rest
    // are deleted, and every section is deleted after its conversion, so the object owns only the
    // kept curves.
    getMeshSections(mesh, sections, 10, true);
    for (int i = 0; i < sections.size(); ++i) {
        ON_NurbsCurve *c = toONNurbsCurve(sections[i]);
        if (c && c->IsValid())
            outlineCurves.push_back(c);
        else
            delete c;
        delete sections[i];
    }
    const CBox<float, 3> b = mesh->getBoundingBox();
    box.m_min = ON_3dPoint(b.minData[0], b.minData[1], b.minData[2]);
    box.m_max = ON_3dPoint(b.maxData[0], b.maxData[1], b.maxData[2]);
}

void CVEMeshObject::Draw(Host::CViewport &viewport)
{
    // Nothing is drawn without an owner or a mesh. The outline curves follow the idMesh option and
    // the net's point lists follow idPolyLines.
    if (owner == nullptr || mesh == nullptr)
        return;
    if (owner->model.value(idMesh))
        for (ON_NurbsCurve *c : outlineCurves)
            viewport.DrawNurbsCurve(*c);
    if (!owner->model.value(idPolyLines))
        return;
    TD::CSurfaceNet &net = owner->net;
    // The grid is read under the window's lock: a worker may be writing it.
    Platform::CSectionGuard guard(&owner->lock);
    // The viewport's colour and thickness are saved here and restored at the end, since the loop
    // changes both.
    const unsigned colour = viewport.DrawColor();
    const int thickness = viewport.DrawThickness();
    viewport.SetDrawThickness(2);
    for (int i = 0; i < net.getPointListCount(); ++i) {
        COffset_PointList *list = net.getPointList(i);
        if (list == nullptr)
            continue;
        // A list whose geometry is a NurbsSurf also has that curve drawn in the host line colour;
        // the unique_ptr frees the converted curve after drawing.
        if (NurbsSurf *geometry = dynamic_cast<NurbsSurf *>(list->geometry)) {
            std::unique_ptr<ON_NurbsCurve> curve(toONNurbsCurve(geometry));
            viewport.SetDrawColor(hostColour(net.hostLineColour));
            viewport.DrawNurbsCurve(*curve);
        }
        ON_PolylineCurve polyline;
        for (int k = 0; k < list->getPointCount(); ++k) {
            const CVertex<float, 3> *p = list->getPoint(k);
            polyline.points.emplace_back((*p)[0], (*p)[1], (*p)[2]);
        }
        // The active list is drawn in the active colour and the others in the line colour; then
        // each of its points is drawn in the point colour.
        viewport.SetDrawColor(hostColour(list == net.activeList ? net.activeLineColour : net.lineColour));
        viewport.DrawPolyline(polyline);
        viewport.SetDrawColor(hostColour(net.pointColour));
        for (const ON_3dPoint &p : polyline.points)
            viewport.DrawPoint(p);
    }
    viewport.SetDrawThickness(thickness);
    viewport.SetDrawColor(colour);
}
