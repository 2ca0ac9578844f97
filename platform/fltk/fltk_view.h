#pragma once
// The OpenGL view of the FLTK host (platform/fltk/fltk_view.cpp): the host's CView and CViewport
// in one FLTK window, an orthographic view about a target that its drags turn and pan, and the
// vector arithmetic of its frame, which the document's drawing shares.  Internal to the host's
// files.

#include <FL/Fl_Gl_Window.H>

#include <cmath>

#include "platform/fltk/fltk_host.h"

namespace FltkHost {

struct Vec {
    double x, y, z;
};

inline Vec cross(const Vec &a, const Vec &b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double dot(const Vec &a, const Vec &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec unit(const Vec &a)
{
    const double length = std::sqrt(dot(a, a));
    return length > 0 ? Vec{a.x / length, a.y / length, a.z / length} : a;
}

class CGlView : public Fl_Gl_Window, public Host::CView, public Host::CViewport {
public:
    CGlView(CHost &host, int x, int y, int w, int h) : Fl_Gl_Window(x, y, w, h), host(host)
    {
        mode(FL_RGB | FL_DOUBLE | FL_DEPTH);
    }

    // --- CView
    Host::CViewport &Viewport() override { return *this; }
    Host::CDocument *Document() override { return host.ActiveDoc(); }
    void Redraw() override { redraw(); }

    // --- CViewport: an orthographic view around the target, which is the centre of rotation.
    Host::CView *ParentView() override { return this; }
    int DisplayEngine() const override { return engine; }
    bool SetDisplayEngine(int e) override
    {
        engine = e;
        return true;
    }
    double GetWorldToScreenScale(double scale) const override { return scale / unitsPerPixel; }
    ON_3dPoint Target() const override { return target; }
    void SetTarget(const ON_3dPoint &t, bool redrawNow) override;
    ON_Line GetScreenPoint3dLine(int x, int y) const override;
    void DrawNurbsCurve(const ON_NurbsCurve &curve) override;
    void DrawPolyline(const ON_PolylineCurve &polyline) override;
    void DrawPoint(const ON_3dPoint &p) override;
    unsigned DrawColor() const override { return colour; }
    void SetDrawColor(unsigned c) override { colour = c; }
    int DrawThickness() const override { return thickness; }
    void SetDrawThickness(int t) override;

    // The view looks along -back with right to the right and up upwards (a right-handed frame).
    void setDirection(const Vec &toViewer, const Vec &upwards);

    // Turns the view about the target: a horizontal drag about the world's z axis, a vertical
    // drag about the view's horizontal axis, half a degree per pixel.
    void rotate(int dx, int dy);

    // Shows the box of the document's objects.
    void zoomExtents();

    // The document's objects, then the draw callbacks' passes.
    void draw() override;
    // Presses, drags and releases go to the mouse callbacks first; what they leave turns (right
    // button), pans (middle button, or right with Shift or Ctrl) or zooms (the wheel) the view.
    int handle(int event) override;

    // The point at (cx, cy) across the screen and cz towards the viewer, from the target.
    ON_3dPoint toWorld(double cx, double cy, double cz) const;

    // Turns the view's frame about the axis through the target.
    void turn(const Vec &axis, double angle);

    CHost &host;
    int engine = Host::openGLEngine;
    ON_3dPoint target;
    double unitsPerPixel = 0.05;
    double depth = 100.0;
    unsigned colour = 0;
    int thickness = 1;
    // The view's frame: towards the viewer (back), screen right and screen up.
    Vec right = {1, 0, 0}, up = {0, 1, 0}, back = {0, 0, 1};
    int lastX = 0, lastY = 0;
    int pressedButton = 0;
    bool pressTaken = false;
    int draws = 0;
};

}  // namespace FltkHost
