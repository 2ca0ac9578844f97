#pragma once
// The tool window: everything the user works on beside the host's views.  It owns the current
// mesh, the surface net with its poly-line grid, the display entities (in the net's container),
// the mouse and draw callbacks, the host mesh object, the worker of a running computation and
// the lock the drawing and the seam matcher share.
//
// The window is a dialog model keyed by control id (platform/dialog_model.h); the handlers touch
// the model and the net only, so a window layer (the FLTK host) or a test drives it alike.  All
// handlers run on the host's GUI thread.  Messages from a worker come to the window's handle and
// are carried to the GUI thread; the sender of a synchronous message waits there.
//
// The code is spread over one file per family:
//   tool/velmora_dlg.cpp          controls, enabling, grid files, closing, switches, Save & Close;
//   tool/velmora_dlg_mesh.cpp     Open Mesh and the host mesh object;
//   tool/velmora_dlg_workers.cpp  Finish, the workers, the private messages;
//   tool/velmora_dlg_input.cpp    the mouse callback and the keyboard hook;
//   tool/velmora_dlg_draw.cpp     the draw callback and the per-view contexts.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "net/surface_net.h"
#include "platform/critical_section.h"
#include "platform/dialog_model.h"
#include "platform/host/host.h"
#include "platform/window.h"

class CFlatMesh;
class CDlgProgress;
class COpenGLSeamError;
class CVelmoraDlg;

// Control ids of the tool window.
enum VelmoraControl {
    idSaveClose = 1,
    idOpenMesh = 6000, idOpenGrid = 6001, idSaveGrid = 6002, idFinish = 6003, idDepth = 6004, idMesh = 6005,
    idG1 = 6006, idG0 = 6007, idFaces = 6008, idDistances = 6009, idPolyLines = 6010, idBuildTopology = 6011,
    idAboutBitmap = 6013, idSkinTolerance = 6014, idShortKeys = 6015, idSkinMode = 6016, idMultiPatchMode = 6017,
    idOnlineApproximation = 6018, idAbout = 6019, idMaxGap = 6020, idOuterBar = 6021, idInnerBar = 6022,
    idMaxGapLabel = 6034,
};

// The private messages of the window.
namespace VelmoraMessage {
constexpr Platform::UINT multiPatchDone = Platform::WM_USER + 13;
constexpr Platform::UINT seamErrorUpdate = Platform::WM_USER + 15;
constexpr Platform::UINT redrawRequest = Platform::WM_USER + 16;
constexpr Platform::UINT skinDone = Platform::WM_USER + 17;
constexpr Platform::UINT progressAStep = Platform::WM_USER + 18;
constexpr Platform::UINT progressARange = Platform::WM_USER + 19;
constexpr Platform::UINT progressBStep = Platform::WM_USER + 20;
constexpr Platform::UINT progressBRange = Platform::WM_USER + 21;
}  // namespace VelmoraMessage

// What Open Grid prints on the command line when the grid gave poly-lines but no faces (a file
// without its Topology section): how to build them, since Finish waits for them.  In the user's
// language.
std::string noFacesYetText();

// Fills the model with the window's controls in the user's language (German, English, Spanish
// by the rule of the localised messages), every control at its construction value.
void buildVelmoraDialog(Platform::CDialogModel &model);

// The host object that gives the mesh a presence in the document: its box, its section curves
// and the poly-lines drawn through the host's own drawing.
class CVEMeshObject : public Host::CObject {
public:
    explicit CVEMeshObject(CVelmoraDlg *owner) : owner(owner) {}
    ~CVEMeshObject() override;
    // Replaces the mesh shown (null: none), rebuilding the outline curves and the box.
    void setMesh(CFlatMesh *m);
    void setOwner(CVelmoraDlg *w) { owner = w; }
    void Draw(Host::CViewport &viewport) override;
    ON_BoundingBox BoundingBox() const override { return box; }
    int outlineCount() const { return int(outlineCurves.size()); }

private:
    CFlatMesh *mesh = nullptr;
    CVelmoraDlg *owner;
    std::vector<ON_NurbsCurve *> outlineCurves;
    ON_BoundingBox box;
};

class CVEDrawCallBack : public Host::CDrawCallback {
public:
    CVEDrawCallBack(Host::CView *view, CVelmoraDlg *window) : view(view), window(window) {}
    void MiddlePass(Host::CViewport &viewport) override;
    void AfterForegroundPass(Host::CViewport &viewport) override;
    Host::CView *view;

private:
    CVelmoraDlg *window;
    bool hiddenReported = false;
};

class CVEMouseCallback : public Host::CMouseCallback {
public:
    explicit CVEMouseCallback(CVelmoraDlg *window) : window(window) {}
    bool MouseDown(Host::CView &view, int button, int x, int y) override;
    bool MouseMove(Host::CView &view, int x, int y) override;
    bool MouseUp(Host::CView &view, int button, int x, int y) override;
    bool dragging = false;

private:
    bool pickRay(Host::CView &view, int x, int y, CVertex<float, 3> &origin, CVector<float, 3> &direction);
    CVelmoraDlg *window;
    ON_Line lastLine;
};

class CVelmoraDlg {
public:
    explicit CVelmoraDlg(Host::CApp &host);
    ~CVelmoraDlg();

    // The window opened: keyboard hook, list defaults, controls, short-key help, gap 0.01.
    void OnInitDialog();
    // The window opened last, which the keyboard hook serves; null when none is open.
    static CVelmoraDlg *toolWindow();
    // Whether the window was destroyed (the command deletes it then).
    bool isDestroyed() const { return destroyed; }

    Platform::CDialogModel model;
    Platform::HWND handle() const { return window; }

    // --- controls -----------------------------------------------------------------------------
    void updateControls();
    void selectMaxGap(double value);
    double maxGapValue() const;
    double skinToleranceValue() const;
    bool enableMouseCallback(bool on);
    void redrawAllViews();
    void redrawActiveView();

    // --- buttons ------------------------------------------------------------------------------
    void onOpenMesh();
    // Replaces the net by the one a grid file holds.  A net with work not saved (see confirmClose)
    // goes only when the user answers Yes to "Quit and loose data ?", asked before the chooser
    // shows; any other answer, a cancelled chooser or a file that cannot be read keeps the net.
    void onOpenGrid();
    void onSaveGrid();
    void onFinish();
    void onBuildTopology();
    void onShortKeys();
    void onSkinMode();
    void onMultiPatchMode();
    void onOnlineApproximation();
    void onAbout();
    void OnOK();
    // Esc and the window's close button: confirmClose, then the window is torn down.
    void OnCancel();
    void OnClose() { OnCancel(); }
    // Whether the window may go: refused while a worker runs; with fitted faces, or poly-lines not
    // saved in a grid file, only when the user answers Yes to "Quit and loose data ?".  Asks
    // only: nothing is torn down (the program asks every question before it closes anything).
    bool confirmClose();
    // Tears the window down without asking (after confirmClose agreed).
    void destroyWindow();
    void OnShowWindow(bool shown) { enableMouseCallback(shown); }
    // Runs the handler of a control id (a click); false for an id without one.
    bool click(int id);

    // --- display switches ---------------------------------------------------------------------
    void onDepthSwitch();
    void onMeshSwitch();
    void onFacesSwitch();
    void onDistancesSwitch();
    void onG0Switch();
    void onG1Switch();
    void onPolyLinesSwitch();

    // --- workers ------------------------------------------------------------------------------
    bool workerRunning() const { return thread.joinable(); }
    // Handles a message of the window on the GUI thread; 1.
    Platform::LRESULT onMessage(Platform::UINT message, Platform::WPARAM wParam, Platform::LPARAM lParam);

    // --- keyboard -----------------------------------------------------------------------------
    // The hook's work: Delete deletes the active poly-line (refused during a run), the letters
    // A B C D L T V X Y are swallowed; the key table gets every key.  True when swallowed.
    bool onKey(int key, bool down);

    // --- drawing ------------------------------------------------------------------------------
    void updateViewContexts();
    std::pair<Host::CView *, void *> *findViewContext(Host::CView *view);
    void *firstViewContext() const;
    int viewContextCount() const { return int(viewContexts.size()); }

    // What the window holds.
    Host::CApp &host;
    Host::CView *lastMouseView = nullptr;
    COpenGLSeamError *seamErrorEntity = nullptr;
    CVEMouseCallback mouseCallback;
    CVEDrawCallBack *drawCallback = nullptr;
    CFlatMesh *mesh = nullptr;
    CVEMeshObject *meshObject = nullptr;
    Platform::CCriticalSection lock;
    TD::CSurfaceNet net;
    int saveResult = 2;
    // The key of the net under which Save & Close puts its surfaces into the document, in place of
    // what the same net put there before: a new window's net has a key of its own, a net read
    // from a grid file the key of the net that file holds.
    std::string netKey;

private:
    friend class CVEDrawCallBack;
    friend class CVEMouseCallback;
    CVelmoraDlg(const CVelmoraDlg &) = delete;
    CVelmoraDlg &operator=(const CVelmoraDlg &) = delete;

    bool refuseDuringRun();
    // Fitted faces, or poly-lines not saved in a grid file.
    bool holdsUnsavedWork();
    // Whether the net may be dropped: it holds no unsaved work, or the user answers Yes to
    // "Quit and loose data ?" (No, the default, Escape and the box's close button keep it).
    bool mayDropWork();
    bool switchDisplay(int id, const std::function<void(bool on)> &change);
    int messageBox(const std::string &text, const std::string &caption, unsigned type);
    bool hasFaceSurfaces();
    void startCommon(void (CVelmoraDlg::*proc)());
    void startSkinComputation();
    void startMultiPatchComputation();
    void skinThreadProc();
    void multiPatchThreadProc();
    void onSkinDone();
    void onMultiPatchDone();
    void onSeamErrorUpdate();
    void endRun(bool skin);
    COpenGLSeamError *findSeamErrorEntity();

    Platform::HWND window = nullptr;
    bool destroyed = false;
    std::vector<std::pair<Host::CView *, void *>> viewContexts;
    // The worker: its thread, its progress object (deleted on the GUI thread only), whether it is
    // a skin run, whether its procedure has returned, the abort request.
    std::thread thread;
    CDlgProgress *progress = nullptr;
    bool skinRun = false;
    std::atomic<bool> workerEnded{false};
    // Work queued for the GUI thread checks that the window still lives.
    std::shared_ptr<int> lifeToken = std::make_shared<int>(0);
    // Whether the window takes messages; read by senders on other threads, so shared.
    std::shared_ptr<std::atomic<bool>> accepting = std::make_shared<std::atomic<bool>>(true);
};
