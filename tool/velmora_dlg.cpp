#include "tool/velmora_dlg.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <unistd.h>

#include "mesh/flat_mesh.h"
#include "net/face.h"
#include "net/polyline_entity.h"
#include "numerics/progress.h"
#include "platform/host/on_types.h"
#include "platform/key_state.h"
#include "platform/message_box.h"
#include "plugin/gl_entities.h"
#include "plugin/host_nurbs.h"
#include "tool/about_box.h"
#include "tool/file_reasons.h"
#include "tool/messages.h"
#include "tool/net_steps.h"

namespace {

// The window the keyboard hook serves: the one opened last, cleared when it is destroyed.
CVelmoraDlg *hookWindow = nullptr;

using Model = Platform::CDialogModel;

struct ControlText {
    int id;
    Model::Kind kind;
    const char *german, *english, *spanish;
    int x, y, width, height;
};

const ControlText controlTable[] = {
    {idOpenMesh, Model::PushButton, "Netzdatei öffnen", "Open Mesh", "Abrir Malla", 7, 8, 93, 14},
    {-1, Model::GroupBox, "Polylinien", "Poly-Lines", "Polilíneas & Rejilla", 7, 28, 93, 33},
    {idOpenGrid, Model::PushButton, "Öffnen", "Open Grid", "Abrir", 12, 41, 37, 14},
    {idSaveGrid, Model::PushButton, "Speichern", "Save Grid", "Guardar", 60, 41, 36, 14},
    {-2, Model::GroupBox, "Flächen berechnen", "Calculate Faces", "Calcular Caras", 7, 67, 93, 98},
    {idSkinMode, Model::RadioButton, "Haut   Tol:", "Skin Tol:", "Skin Tol:", 12, 78, 40, 10},
    {idSkinTolerance, Model::DropDownList, "", "", "", 60, 76, 36, 141},
    {idMultiPatchMode, Model::RadioButton, "Viel-Flächen", "Multi-Patch", "Multi-parche", 12, 91, 51, 10},
    {idOnlineApproximation, Model::CheckBox, "Online Approximation", "Online Approximation", "Aproximación Online", 12,
     105, 82, 10},
    {idMaxGapLabel, Model::StaticText, "Max. Spalt:", "Max. Gap", "Gap Máx.", 23, 122, 31, 8},
    {idMaxGap, Model::DropDownList, "", "", "", 60, 120, 36, 69},
    {idFinish, Model::PushButton, "Fertigstellen", "Finish", "Acabado", 12, 138, 84, 14},
    {idOuterBar, Model::ProgressBar, "", "", "", 12, 156, 38, 6},
    {idInnerBar, Model::ProgressBar, "", "", "", 53, 156, 43, 6},
    {-3, Model::GroupBox, "Anzeige", "Display", "Mostrar", 7, 165, 93, 54},
    {idMesh, Model::CheckBox, "Netz", "Mesh", "Malla", 12, 178, 33, 10},
    {idPolyLines, Model::CheckBox, "Polylinien", "Poly-Lines", "Poly-Lines", 50, 178, 46, 10},
    {idDepth, Model::CheckBox, "Tiefe", "Depth", "Profund.", 12, 190, 35, 10},
    {idFaces, Model::CheckBox, "Flächen", "Faces", "Caras", 50, 190, 38, 9},
    {idShortKeys, Model::CheckBox, "Kurzbefehle", "Short-keys", "Short-keys", 12, 203, 46, 8},
    {-4, Model::GroupBox, "Analyse", "Analyse", "Análisis", 7, 226, 93, 40},
    {idG0, Model::CheckBox, "G0 Überg.", "G0 Trans.", "G0", 12, 238, 41, 9},
    {idG1, Model::CheckBox, "G1 Überg.", "G1 Trans.", "G1", 55, 238, 41, 9},
    {idDistances, Model::CheckBox, "Distances", "Distances", "Distancias", 12, 249, 47, 10},
    {idAbout, Model::BitmapButton, "Info", "About", "Acerca de", 7, 270, 29, 14},
    {idSaveClose, Model::DefaultButton, "Speich. & Schlies.", "Save & Close", "Guardar & Cerrar", 42, 270, 58, 14},
};

const char *const skinToleranceTexts[] = {"0.005", "0.01", "0.05", "0.1", "0.25", "0.5", "0.75", "1", "2", "5 mm", "10 mm"};
const double skinTolerances[] = {0.005, 0.01, 0.05, 0.1, 0.25, 0.5, 0.75, 1.0, 2.0, 5.0, 10.0};
const char *const maxGapTexts[] = {"1", "0.25", "0.1", "0.01", "0.005", "0.001"};
const double maxGaps[] = {1.0, 0.25, 0.1, 0.01, 0.005, 0.001};

// The controls that updateControls switches, in its order.
const int switchedControls[] = {idSaveGrid, idOpenGrid, idSkinMode, idSkinTolerance, idMultiPatchMode, idFinish,
                                idOnlineApproximation, idMaxGapLabel, idMaxGap, idMesh, idPolyLines, idDepth,
                                idFaces, idShortKeys, idG0, idG1, idDistances};

const char *const gridFilter = "Grid-Files (Ascii) (*.grid)|*.grid|All Files (*.*)|*.*||";

// The file's path with every link and "." or ".." resolved, the same for every name of the file;
// the path as given when it cannot be resolved.
std::string sameFileKey(const std::string &path)
{
    char *resolved = realpath(path.c_str(), nullptr);
    const std::string key = resolved ? resolved : path;
    std::free(resolved);
    return key;
}

// A key no net of this program had before.
std::string newNetKey()
{
    static unsigned serial = 0;
    return "net " + std::to_string(++serial);
}

// The net each grid file holds, by the key of the net: the net last written there by a window of
// this program, or, for a file it has not written, the net first read from it.  A net read from a
// file is that net again, so its surfaces take the place of those it put into the document
// before; a net written over another net's file does not become that net.
std::map<std::string, std::string> &netOfGridFile()
{
    static std::map<std::string, std::string> nets;
    return nets;
}

// A private copy of a file, taken once and removed with the object: what the two reads of Open
// Grid read, so that both see the same bytes even when the file changes in between or is a pipe.
// The path is empty when the copy could not be made.
class CFileCopy {
public:
    explicit CFileCopy(const std::string &source)
    {
        std::ifstream in(source, std::ios::binary);
        if (!in.is_open())
            return;
        std::ostringstream bytes;
        bytes << in.rdbuf();
        const char *folder = std::getenv("TMPDIR");
        std::string name = std::string(folder && *folder ? folder : "/tmp") + "/velmora_grid_XXXXXX";
        const int fd = mkstemp(&name[0]);
        if (fd < 0)
            return;
        const std::string text = bytes.str();
        bool written = true;
        for (std::size_t at = 0; written && at < text.size();) {
            const ssize_t n = write(fd, text.data() + at, text.size() - at);
            written = n > 0;
            at += written ? std::size_t(n) : 0;
        }
        written = close(fd) == 0 && written;
        if (written)
            path = name;
        else
            std::remove(name.c_str());
    }
    ~CFileCopy()
    {
        if (!path.empty())
            std::remove(path.c_str());
    }
    CFileCopy(const CFileCopy &) = delete;
    CFileCopy &operator=(const CFileCopy &) = delete;

    std::string path;
};

}  // namespace

std::string noFacesYetText()
{
    static const CLocalText text = {
        "Velmora: Das Gitter hat Polylinien, aber noch keine Flächen. Alt + linker Mausklick auf eine Polylinie in "
        "einer Ansicht bildet die Flächen, die sie umschließen; danach ist Fertigstellen freigegeben.\n",
        "Velmora: the grid has poly-lines but no faces yet. Alt + left click on a poly-line in a view builds the "
        "faces they enclose; Finish is enabled then.\n",
        "Velmora: la rejilla tiene polilíneas pero todavía no tiene caras. Alt + clic izquierdo sobre una polilínea "
        "en una vista construye las caras que encierran; entonces se habilita Acabado.\n"};
    return localText(text);
}

void buildVelmoraDialog(Model &model)
{
    const bool german = isGermanUser(), spanish = isSpanishUser();
    for (const ControlText &c : controlTable)
        model.add(c.id, c.kind, german ? c.german : spanish ? c.spanish : c.english, c.x, c.y, c.width, c.height);
    for (const char *text : skinToleranceTexts)
        model.at(idSkinTolerance).entries.push_back(text);
    for (const char *text : maxGapTexts)
        model.at(idMaxGap).entries.push_back(text);
    const struct {
        int id, value;
    } values[] = {{idDepth, 0},  {idDistances, 1},     {idFaces, 1}, {idG1, 1},
                  {idMesh, 1},   {idG0, 1},            {idPolyLines, 1},
                  {idSkinMode, 0}, {idMultiPatchMode, 1}, {idOnlineApproximation, 1}};
    for (const auto &v : values)
        model.at(v.id).value = v.value;
}

CVelmoraDlg::CVelmoraDlg(Host::CApp &host) : host(host), mouseCallback(this)
{
    buildVelmoraDialog(model);
    net.setPointSize(2);
    net.setMesh(nullptr);
    net.draftApproximation = true;
    netKey = newNetKey();
    // Messages reach the window on any thread and are handled on the GUI thread.  The sender
    // of a synchronous message waits for the answer, unless the window stops taking messages
    // meanwhile (it is being destroyed): then it gets 0.  The completion messages of a run are
    // only handed over; nobody waits for them.
    std::shared_ptr<std::atomic<bool>> open = accepting;
    std::weak_ptr<int> alive = lifeToken;
    window = Platform::registerWindow([this, open, alive](Platform::HWND, Platform::UINT message, Platform::WPARAM w,
                                                           Platform::LPARAM l) -> Platform::LRESULT {
        if (!open->load())
            return 0;
        if (this->host.OnGuiThread())
            return onMessage(message, w, l);
        if (message == VelmoraMessage::multiPatchDone || message == VelmoraMessage::skinDone) {
            this->host.RunOnGuiThread([this, alive, message] {
                if (alive.lock())
                    onMessage(message, 0, 0);
            });
            return 1;
        }
        struct Rendezvous {
            std::mutex m;
            std::condition_variable done;
            bool finished = false;
            Platform::LRESULT answer = 0;
        };
        auto r = std::make_shared<Rendezvous>();
        this->host.RunOnGuiThread([this, alive, r, message, w, l] {
            const Platform::LRESULT a = alive.lock() ? onMessage(message, w, l) : 0;
            std::lock_guard<std::mutex> g(r->m);
            r->answer = a;
            r->finished = true;
            r->done.notify_all();
        });
        std::unique_lock<std::mutex> g(r->m);
        while (!r->finished) {
            if (!open->load())
                return 0;
            r->done.wait_for(g, std::chrono::milliseconds(20));
        }
        return r->answer;
    });
    host.AddMouseCallback(&mouseCallback);
}

CVelmoraDlg::~CVelmoraDlg()
{
    // A run still going is stopped; its messages are no longer taken, so it ends at once.
    accepting->store(false);
    if (progress)
        progress->m_bAbort.store(true);
    if (thread.joinable())
        thread.join();
    if (!destroyed)
        destroyWindow();
    delete progress;
}

CVelmoraDlg *CVelmoraDlg::toolWindow() { return hookWindow; }

void CVelmoraDlg::OnInitDialog()
{
    hookWindow = this;
    host.SetKeyboardHook([](int key, bool down) { return hookWindow ? hookWindow->onKey(key, down) : false; });
    model.select(idSkinTolerance, 4);
    updateControls();
    onShortKeys();
    selectMaxGap(0.01);
}

int CVelmoraDlg::messageBox(const std::string &text, const std::string &caption, unsigned type)
{
    return host.MessageBox(text, caption, type);
}

// --- controls ---------------------------------------------------------------------------------

bool CVelmoraDlg::hasFaceSurfaces()
{
    for (TD::Face *f = net.faces; f != nullptr; f = f->getNext())
        if (f->getSurface())
            return true;
    return false;
}

COpenGLSeamError *CVelmoraDlg::findSeamErrorEntity()
{
    return dynamic_cast<COpenGLSeamError *>(net.container.findByName(CHollerithString("GLSeamError")));
}

void CVelmoraDlg::updateControls()
{
    for (int id : switchedControls)
        model.enable(id, false);
    if (mesh) {
        model.enable(idOpenGrid, true);
        model.enable(idMesh, true);
        model.enable(idShortKeys, true);
    }
    if (net.getPointListCount() > 0)
        for (int id : {idSaveGrid, idPolyLines, idDepth, idOnlineApproximation, idMaxGapLabel, idMaxGap})
            model.enable(id, true);
    if (hasFaceSurfaces()) {
        model.enable(idSkinMode, true);
        model.enable(idSkinTolerance, model.value(idSkinMode) != 0);
        for (int id : {idMultiPatchMode, idFinish, idFaces, idDistances})
            model.enable(id, true);
    }
    const bool seamErrors = findSeamErrorEntity() != nullptr;
    model.enable(idG0, seamErrors);
    model.enable(idG1, seamErrors);
}

void CVelmoraDlg::selectMaxGap(double value)
{
    int index = 5;
    for (int i = 0; i < 5; ++i)
        if (value >= maxGaps[i]) {
            index = i;
            break;
        }
    model.select(idMaxGap, index);
}

double CVelmoraDlg::maxGapValue() const
{
    const int i = model.selection(idMaxGap);
    return i >= 0 && i < 6 ? maxGaps[i] : 0.02;
}

double CVelmoraDlg::skinToleranceValue() const
{
    const int i = model.selection(idSkinTolerance);
    return i >= 0 && i < 11 ? skinTolerances[i] : 1.0;
}

bool CVelmoraDlg::enableMouseCallback(bool on)
{
    mouseCallback.Enable(on);
    if (!on && mouseCallback.IsEnabled())
        messageBox("Disabled failed", "", Platform::MB_OK);
    return mouseCallback.IsEnabled();
}

void CVelmoraDlg::redrawAllViews()
{
    if (Host::CDocument *doc = host.ActiveDoc())
        for (Host::CView *view : doc->GetViewList())
            view->Redraw();
}

void CVelmoraDlg::redrawActiveView()
{
    if (Host::CView *view = host.ActiveView())
        view->Redraw();
}

bool CVelmoraDlg::refuseDuringRun()
{
    if (!workerRunning())
        return false;
    messageBox("Not possible while a computation runs.", "Velmora", Platform::MB_OK);
    return true;
}

bool CVelmoraDlg::click(int id)
{
    struct Handler {
        int id;
        void (CVelmoraDlg::*run)();
    };
    static const Handler handlers[] = {
        {idOpenMesh, &CVelmoraDlg::onOpenMesh},       {idOpenGrid, &CVelmoraDlg::onOpenGrid},
        {idSaveGrid, &CVelmoraDlg::onSaveGrid},       {idFinish, &CVelmoraDlg::onFinish},
        {idDepth, &CVelmoraDlg::onDepthSwitch},       {idMesh, &CVelmoraDlg::onMeshSwitch},
        {idG1, &CVelmoraDlg::onG1Switch},             {idG0, &CVelmoraDlg::onG0Switch},
        {idFaces, &CVelmoraDlg::onFacesSwitch},       {idDistances, &CVelmoraDlg::onDistancesSwitch},
        {idPolyLines, &CVelmoraDlg::onPolyLinesSwitch}, {idBuildTopology, &CVelmoraDlg::onBuildTopology},
        {idShortKeys, &CVelmoraDlg::onShortKeys},     {idSkinMode, &CVelmoraDlg::onSkinMode},
        {idMultiPatchMode, &CVelmoraDlg::onMultiPatchMode}, {idOnlineApproximation, &CVelmoraDlg::onOnlineApproximation},
        {idAbout, &CVelmoraDlg::onAbout},             {idSaveClose, &CVelmoraDlg::OnOK},
    };
    if (destroyed)
        return false;
    for (const Handler &h : handlers)
        if (h.id == id) {
            (this->*h.run)();
            return true;
        }
    return false;
}

// --- check boxes and radio buttons ------------------------------------------------------------

void CVelmoraDlg::onShortKeys()
{
    host.Print("\n");
    for (int id = 1; id <= 5; ++id)
        host.Print(getMessageText(id));
    host.Print("\n");
    for (int id = 6; id <= 12; ++id)
        host.Print(getMessageText(id));
}

void CVelmoraDlg::onSkinMode()
{
    model.setValue(idMultiPatchMode, 0);
    model.setValue(idSkinMode, 1);
    updateControls();
}

void CVelmoraDlg::onMultiPatchMode()
{
    model.setValue(idSkinMode, 0);
    model.setValue(idMultiPatchMode, 1);
    updateControls();
}

void CVelmoraDlg::onOnlineApproximation() { net.draftApproximation = model.value(idOnlineApproximation) != 0; }

void CVelmoraDlg::onAbout()
{
    CDlgVerod_InfoAbout about;
    about.OnInitDialog();
    Platform::CDialogModel box;
    about.buildModel(box);
    host.RunModalDialog(box, "About Tarvo", 176, 203, [&about](int id) { return about.onClick(id); });
}

// --- display switches ---------------------------------------------------------------------------
//
// Every switch refuses during a run (the entities are the worker's then), changes the entities
// it governs and the net's matching switch, and redraws every view.

namespace {

// Calls `change` for every entity of the container that is a T and passes `select`.
template <class T>
void forEntities(COpenGLContainer &container, const std::function<void(T *)> &change,
                 const std::function<bool(COpenGLEntity *)> &select = nullptr)
{
    for (int i = 0; i < container.getCount(); ++i) {
        COpenGLEntity *e = container.getAt(i);
        T *t = dynamic_cast<T *>(e);
        if (t && (!select || select(e)))
            change(t);
    }
}

void showOrHide(COpenGLEntity *e, bool on)
{
    if (on)
        e->show();
    else
        e->hide();
}

}  // namespace

bool CVelmoraDlg::switchDisplay(int id, const std::function<void(bool on)> &change)
{
    if (refuseDuringRun())
        return false;
    change(model.value(id) != 0);
    redrawAllViews();
    return true;
}

void CVelmoraDlg::onDepthSwitch()
{
    switchDisplay(idDepth, [this](bool on) { net.setDepthDisplay(on); });
}

void CVelmoraDlg::onMeshSwitch()
{
    switchDisplay(idMesh, [this](bool on) {
        if (COpenGLEntity *e = mesh ? net.container.findByOwnerKey(mesh) : nullptr)
            showOrHide(e, on);
    });
}

void CVelmoraDlg::onFacesSwitch()
{
    switchDisplay(idFaces, [this](bool on) {
        forEntities<COpenGLSasSurf>(net.container, [on](COpenGLSasSurf *s) { showOrHide(s, on); });
        net.facesSwitch = on;
    });
}

void CVelmoraDlg::onDistancesSwitch()
{
    switchDisplay(idDistances, [this](bool on) {
        forEntities<COpenGLSasSurf>(net.container, [on](COpenGLSasSurf *s) {
            s->showDistances = on;
            if (s->distances.size() > 0)
                s->invalidate();
        });
        net.distancesSwitch = on;
    });
}

void CVelmoraDlg::onG0Switch()
{
    switchDisplay(idG0, [this](bool on) {
        forEntities<COpenGLSeamError>(net.container, [on](COpenGLSeamError *s) { s->setShowG0(on); });
    });
}

void CVelmoraDlg::onG1Switch()
{
    switchDisplay(idG1, [this](bool on) {
        forEntities<COpenGLSeamError>(net.container, [on](COpenGLSeamError *s) { s->setShowG1(on); });
    });
}

void CVelmoraDlg::onPolyLinesSwitch()
{
    switchDisplay(idPolyLines, [this](bool on) {
        forEntities<COpenGLEntity>(
            net.container, [on](COpenGLEntity *e) { showOrHide(e, on); },
            [](COpenGLEntity *e) {
                return dynamic_cast<COpenGLPointList *>(e) || (e->name.text && std::strcmp(e->name.text, "VertexList") == 0);
            });
    });
}

// --- grid files -----------------------------------------------------------------------------------

void CVelmoraDlg::onOpenGrid()
{
    if (refuseDuringRun())
        return;
    // The file's net takes the place of this one: work not saved is dropped only when the user
    // agrees, asked before a file is chosen.
    if (!mayDropWork())
        return;
    const std::string path = host.FileDialog(false, "Poly-Lines", gridFilter);
    if (path.empty())
        return;
    // Both reads below read one copy of the file, taken now: the net is cleared only for bytes the
    // scratch net took whole.
    const CFileCopy copy(path);
    const std::string &source = copy.path.empty() ? path : copy.path;
    {
        // The file is read into a scratch net first: a file that cannot be read, or is read only
        // in part, changes nothing; the box says where the reading stopped.
        TD::CSurfaceNet scratch;
        scratch.setMesh(mesh);
        std::string refusal;
        if (!gridReadTaken(scratch, scratch.readGrid(source.c_str()), refusal)) {
            messageBox(failureText(refusal, path, unreadableReason(path, "grid")), "", Platform::MB_OK);
            return;
        }
    }
    COpenGLEntity *meshEntity = mesh ? net.container.findByOwnerKey(mesh) : nullptr;
    if (meshEntity)
        net.container.removeEntity(meshEntity);
    net.container.clear();
    if (meshEntity) {
        net.container.addEntity(meshEntity, false);
        meshEntity->setDrawOrder(INT_MIN);
    }
    seamErrorEntity = nullptr;
    net.deleteAllPointLists(false);
    redrawActiveView();
    if (!net.readGrid(source.c_str())) {
        messageBox(failureText("failed to read the grid.", path, unreadableReason(path, "grid")), "", Platform::MB_OK);
        return;
    }
    std::string &fileNet = netOfGridFile()[sameFileKey(path)];
    if (fileNet.empty())
        fileNet = newNetKey();
    netKey = fileNet;
    selectMaxGap(net.gapTolerance);
    net.redrawPointLists(true);
    redrawActiveView();
    updateControls();
    // A grid without its Topology section gives poly-lines but no faces: they are built when the
    // left button is released in a view, and Finish waits for them.
    if (net.faces == nullptr && net.getPointListCount() > 0)
        host.Print(noFacesYetText());
}

void CVelmoraDlg::onSaveGrid()
{
    saveResult = 2;
    if (refuseDuringRun())
        return;
    net.gapTolerance = maxGapValue();
    const std::string path = host.FileDialog(true, "Poly-Lines", gridFilter);
    if (path.empty())
        return;
    errno = 0;
    if (net.writeGrid(path.c_str())) {
        saveResult = 1;
        netOfGridFile()[sameFileKey(path)] = netKey;
    } else {
        const int error = errno;
        messageBox(failureText("failed to write the grid.", path, unwritableReason(path, error)), "", Platform::MB_OK);
    }
}

// --- closing ------------------------------------------------------------------------------------

bool CVelmoraDlg::holdsUnsavedWork()
{
    return hasFaceSurfaces() || (net.getPointListCount() > 0 && !net.saved);
}

bool CVelmoraDlg::mayDropWork()
{
    // No is the default button: Enter keeps the work, as do Escape and the box's close button.
    return !holdsUnsavedWork() ||
           messageBox("Quit and loose data ?", "",
                      Platform::MB_YESNO | Platform::MB_ICONQUESTION | Platform::MB_DEFBUTTON2) == Platform::IDYES;
}

bool CVelmoraDlg::confirmClose()
{
    if (destroyed)
        return true;
    if (workerRunning()) {
        messageBox("Failed to close. terminate computations first.", "", Platform::MB_OK);
        return false;
    }
    return mayDropWork();
}

void CVelmoraDlg::OnCancel()
{
    if (!destroyed && confirmClose())
        destroyWindow();
}

void CVelmoraDlg::OnOK()
{
    if (destroyed || refuseDuringRun())
        return;
    // A net not kept in a grid file is saved first, with fitted faces or without.
    if (net.getPointListCount() > 0 && !net.saved) {
        onSaveGrid();
        if (saveResult == 2)
            return;
    }
    std::unique_ptr<ZQ::List<NurbsSurf *>> surfaces(net.getFaceSurfaces());
    ON_Brep result;
    for (int i = 0; surfaces && i < surfaces->size(); ++i) {
        ON_NurbsSurface *converted = toONNurbsSurface((*surfaces)[i]);
        if (converted == nullptr)
            continue;
        ON_Brep face;
        face.Create(converted);
        result.Append(face);
        delete converted;
    }
    // No face surface: nothing goes to the document.  The surfaces of a net replace those the same
    // net put into the document before, never those of another net.
    if (result.FaceCount() > 0) {
        Host::CView *view = host.ActiveView();
        Host::CDocument *doc = view ? view->Document() : nullptr;
        const bool taken = doc != nullptr && doc->ReplaceBrepObject(netKey, result);
        if (!taken) {
            messageBox("The document did not take the surfaces; the window stays open.", "Velmora", Platform::MB_OK);
            return;
        }
    }
    destroyWindow();
}

void CVelmoraDlg::destroyWindow()
{
    if (destroyed)
        return;
    destroyed = true;
    Host::CView *view = host.ActiveView();
    Host::CDocument *doc = view ? view->Document() : nullptr;
    if (meshObject && doc) {
        meshObject->setMesh(nullptr);
        meshObject->setOwner(nullptr);
        const bool deleted = doc->DeleteObject(meshObject);
        std::cout << "PostNCDestroy deleting MeshObject. " << "  bRet = " << (deleted ? 1 : 0) << std::endl;
    }
    meshObject = nullptr;
    enableMouseCallback(false);
    host.RemoveMouseCallback(&mouseCallback);
    if (drawCallback) {
        host.RemoveDrawCallback(drawCallback);
        delete drawCallback;
        drawCallback = nullptr;
    }
    net.container.clear();
    seamErrorEntity = nullptr;
    redrawAllViews();
    if (hookWindow == this) {
        host.SetKeyboardHook(Host::KeyboardHook());
        hookWindow = nullptr;
    }
    accepting->store(false);
    Platform::unregisterWindow(window);
    window = nullptr;
    net.setMesh(nullptr);
    delete mesh;
    mesh = nullptr;
}
