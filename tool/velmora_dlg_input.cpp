// The mouse callback in the host's views and the keyboard hook.
#include <algorithm>
#include <cmath>

#include "mesh/flat_mesh.h"
#include "platform/key_state.h"
#include "platform/message_box.h"
#include "plugin/key_poll.h"
#include "tool/velmora_dlg.h"

// Builds the pick ray for a screen pixel from the viewport's 3D line through it. The origin is the
// line's `to` end, and the direction is the line direction divided by its length. The length is
// floored at 2.2e-16, so a zero-length line gives a zero direction rather than a division by zero.
// The line is kept in lastLine, and the method always answers true.
bool CVEMouseCallback::pickRay(Host::CView &view, int x, int y, CVertex<float, 3> &origin, CVector<float, 3> &direction)
{
    lastLine = view.Viewport().GetScreenPoint3dLine(x, y);
    const ON_3dVector d = lastLine.Direction();
    const double length = std::max(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), 2.2e-16);
    origin[0] = float(lastLine.to.x);
    origin[1] = float(lastLine.to.y);
    origin[2] = float(lastLine.to.z);
    direction[0] = float(d.x / length);
    direction[1] = float(d.y / length);
    direction[2] = float(d.z / length);
    return true;
}

bool CVEMouseCallback::MouseDown(Host::CView &view, int button, int x, int y)
{
    dragging = false;
    const bool alt = isKeyPressed("Alt");
    // The first press in a view other than the remembered one makes that view the remembered one.
    // A plain left press there is then handed back to the host as false, while an Alt-left press
    // or any other button goes on.
    if (&view != window->lastMouseView) {
        window->lastMouseView = &view;
        if (button == 1 && !alt)
            return false;
    }
    if (Host::CView *active = window->host.ActiveView()) {
        // The pick radius is 10 screen pixels turned into world units of the active view: with a
        // world-to-screen scale of 2 pixels per unit it becomes 5 units. The 1e-16 floor keeps a
        // zero scale from dividing by zero.
        const double scale = active->Viewport().GetWorldToScreenScale(1.0);
        window->net.pickRadius = 10.0 / std::max(scale, 1e-16);
    }
    if (!IsEnabled() || isKeyPressed("Shift") || isKeyPressed("Ctrl"))
        return false;
    CVertex<float, 3> origin;
    CVector<float, 3> direction;
    pickRay(view, x, y, origin, direction);
    TD::CSurfaceNet &net = window->net;
    // On the left button, Alt activates the point list nearest the ray, Y makes the picked net
    // point the view's target, and otherwise a drag on the net begins; all three consume the
    // click. Right with Alt goes to the net, and any other press returns false.
    if (button == 1) {
        if (alt) {
            net.activateNearestPointList(origin, direction);
            window->redrawAllViews();
        } else if (isKeyPressed("Y")) {
            Mesh::CBaseMesh::CBaseHitInfo hit;
            if (net.pickPoint(origin, direction, hit, true, true, false))
                view.Viewport().SetTarget(ON_3dPoint(net.lastPick[0], net.lastPick[1], net.lastPick[2]), true);
        } else {
            dragging = true;
            net.onLeftButtonDown(origin, direction, 0);
            window->redrawAllViews();
        }
        return true;
    }
    if (button == 2 && alt) {
        net.onRightButtonDown(origin, direction);
        window->redrawAllViews();
        return true;
    }
    return false;
}

bool CVEMouseCallback::MouseMove(Host::CView &view, int x, int y)
{
    // Only moves after a left press that began a drag reach the net, each one dragging the point
    // along the new ray.
    if (!IsEnabled() || !dragging)
        return false;
    CVertex<float, 3> origin;
    CVector<float, 3> direction;
    pickRay(view, x, y, origin, direction);
    window->net.dragPoint(origin, direction, true);
    window->redrawAllViews();
    return true;
}

bool CVEMouseCallback::MouseUp(Host::CView &view, int button, int x, int y)
{
    if (!IsEnabled() || button != 1)
        return false;
    CVertex<float, 3> origin;
    CVector<float, 3> direction;
    pickRay(view, x, y, origin, direction);
    // Any left release ends the net's left-button action and refreshes the dialog's controls,
    // whether or not a drag was begun.
    window->net.onLeftButtonUp(0, 0);
    window->redrawAllViews();
    dragging = false;
    window->updateControls();
    return true;
}

bool CVelmoraDlg::onKey(int key, bool down)
{
    // The key state is recorded before anything else, for every key and for both press and
    // release.
    Platform::setKeyDown(key, down);
    // Delete removes the active point list unless a run is in progress, and the key is consumed
    // either way.
    if (key == Platform::VK_DELETE && down) {
        if (refuseDuringRun())
            return true;
        net.deleteActivePointList();
        redrawAllViews();
        return true;
    }
    switch (key) {
    // These letters answer true on both press and release, and every other key answers false.
    case 'A': case 'B': case 'C': case 'D': case 'L': case 'T': case 'V': case 'X': case 'Y':
        return true;
    default:
        return false;
    }
}
