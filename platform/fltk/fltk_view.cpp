// The host's OpenGL view: the viewport's mathematics (pick lines, turning, zooming to the
// document's box), its drawing of the document and the draw callbacks, and its mouse handling
// (presses offered to the mouse callbacks, drags that turn and pan, the wheel that zooms).
#include "platform/fltk/fltk_view.h"

#include <FL/Fl.H>
#include <FL/gl.h>

#include <algorithm>
#include <functional>

#include "platform/key_state.h"

namespace FltkHost {

namespace {

void setColour(unsigned c) { glColor3ub(GLubyte(c & 0xFF), GLubyte(c >> 8 & 0xFF), GLubyte(c >> 16 & 0xFF)); }

}  // namespace

void CGlView::SetTarget(const ON_3dPoint &t, bool redrawNow)
{
    target = t;
    if (redrawNow)
        redraw();
}

ON_Line CGlView::GetScreenPoint3dLine(int x, int y) const
{
    const double cx = (x - w() / 2.0) * unitsPerPixel;
    const double cy = -(y - h() / 2.0) * unitsPerPixel;
    ON_Line line;
    line.from = toWorld(cx, cy, 2 * depth);
    line.to = toWorld(cx, cy, depth);
    return line;
}

void CGlView::DrawNurbsCurve(const ON_NurbsCurve &curve)
{
    setColour(colour);
    glBegin(GL_LINE_STRIP);
    for (int i = 0; i < curve.CVCount(); ++i) {
        const ON_4dPoint p = curve.CV(i);
        const double w = p.w != 0 ? p.w : 1.0;
        glVertex3d(p.x / w, p.y / w, p.z / w);
    }
    glEnd();
}

void CGlView::DrawPolyline(const ON_PolylineCurve &polyline)
{
    setColour(colour);
    glBegin(GL_LINE_STRIP);
    for (const ON_3dPoint &p : polyline.points)
        glVertex3d(p.x, p.y, p.z);
    glEnd();
}

void CGlView::DrawPoint(const ON_3dPoint &p)
{
    setColour(colour);
    glPointSize(4.0f);
    glBegin(GL_POINTS);
    glVertex3d(p.x, p.y, p.z);
    glEnd();
}

void CGlView::SetDrawThickness(int t)
{
    thickness = t;
    glLineWidth(float(t));
}

void CGlView::setDirection(const Vec &toViewer, const Vec &upwards)
{
    back = unit(toViewer);
    right = unit(cross(upwards, back));
    up = cross(back, right);
}

void CGlView::rotate(int dx, int dy)
{
    const double perPixel = 0.5 * 3.14159265358979323846 / 180.0;
    const Vec z = {0, 0, 1};
    turn(z, -dx * perPixel);
    turn(right, -dy * perPixel);
    // Keep the frame orthonormal against rounding.
    back = unit(back);
    right = unit(cross(up, back));
    up = cross(back, right);
    redraw();
}

void CGlView::zoomExtents()
{
    const ON_BoundingBox box = static_cast<CDocument *>(host.ActiveDoc())->objectsBox();
    if (!box.IsValid())
        return;
    target = ON_3dPoint((box.m_min.x + box.m_max.x) / 2, (box.m_min.y + box.m_max.y) / 2,
                        (box.m_min.z + box.m_max.z) / 2);
    // The box's extent across the screen and in depth, in the view's frame.
    double extent[3] = {0, 0, 0};
    const Vec axes[3] = {right, up, back};
    for (int corner = 0; corner < 8; ++corner) {
        const Vec p = {(corner & 1 ? box.m_max.x : box.m_min.x) - target.x,
                       (corner & 2 ? box.m_max.y : box.m_min.y) - target.y,
                       (corner & 4 ? box.m_max.z : box.m_min.z) - target.z};
        for (int a = 0; a < 3; ++a)
            extent[a] = std::max(extent[a], 2 * std::fabs(dot(p, axes[a])));
    }
    depth = std::max(1.0, 10.0 * std::max({extent[0], extent[1], extent[2]}));
    unitsPerPixel = std::max(1e-9, 1.2 * std::max(extent[0] / std::max(1, w()), extent[1] / std::max(1, h())));
    redraw();
}

void CGlView::draw()
{
    glViewport(0, 0, pixel_w(), pixel_h());
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const double hw = w() / 2.0 * unitsPerPixel, hh = h() / 2.0 * unitsPerPixel;
    glOrtho(-hw, hw, -hh, hh, -4 * depth, 4 * depth);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The host's light comes with the viewer, from a little above and to the right of the
    // line of sight: whatever side of a surface the turned view shows is lit, and a face
    // towards the viewer shows its colour rather than a highlight.
    const GLfloat position[4] = {0.2f, 0.3f, 1.0f, 0.0f};
    const GLfloat diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    const GLfloat specular[4] = {0.3f, 0.3f, 0.3f, 1.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
    // World to view: the rows are the view's axes, the target at the origin.
    const Vec t = {target.x, target.y, target.z};
    const GLdouble toView[16] = {right.x, up.x, back.x, 0, right.y, up.y, back.y, 0,
                                 right.z, up.z, back.z, 0, -dot(right, t), -dot(up, t), -dot(back, t), 1};
    glLoadMatrixd(toView);
    glClearColor(0.62f, 0.62f, 0.64f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    host.drawingView = this;
    for (auto &object : static_cast<CDocument *>(host.ActiveDoc())->objects)
        if (object->IsVisible())
            object->Draw(*this);
    const std::vector<Host::CDrawCallback *> callbacks = host.drawCallbacks;
    for (Host::CDrawCallback *c : callbacks)
        c->MiddlePass(*this);
    for (Host::CDrawCallback *c : callbacks)
        c->AfterForegroundPass(*this);
    if (host.afterDraw)
        host.afterDraw(host.indexOf(this));
    host.drawingView = nullptr;
    ++draws;
}

int CGlView::handle(int event)
{
    const int button = Fl::event_button() == FL_LEFT_MOUSE ? 1 : Fl::event_button() == FL_RIGHT_MOUSE ? 2 : 0;
    const std::vector<Host::CMouseCallback *> callbacks = host.mouseCallbacks;
    auto offer = [&](const std::function<bool(Host::CMouseCallback *)> &call) {
        bool handled = false;
        for (Host::CMouseCallback *c : callbacks)
            if (c->IsEnabled() && call(c))
                handled = true;
        return handled;
    };
    switch (event) {
    case FL_PUSH: {
        host.activeView = host.indexOf(this);
        Platform::setKeyDown(button == 1 ? Platform::VK_LBUTTON : Platform::VK_RBUTTON, true);
        lastX = Fl::event_x();
        lastY = Fl::event_y();
        pressedButton = Fl::event_button();
        make_current();
        // A press the callbacks take is theirs until the release: its drag neither turns
        // nor pans the view.
        pressTaken = button && offer([&](Host::CMouseCallback *c) { return c->MouseDown(*this, button, lastX, lastY); });
        return 1;  // the view takes the press: its own handling turns and pans
    }
    case FL_DRAG: {
        make_current();
        if (offer([&](Host::CMouseCallback *c) { return c->MouseMove(*this, Fl::event_x(), Fl::event_y()); }))
            return 1;
        const int dx = Fl::event_x() - lastX, dy = Fl::event_y() - lastY;
        lastX = Fl::event_x();
        lastY = Fl::event_y();
        if (pressTaken)
            return 1;
        const bool shiftOrCtrl = Fl::event_state(FL_SHIFT | FL_CTRL) != 0;
        if (pressedButton == FL_RIGHT_MOUSE && !shiftOrCtrl) {
            rotate(dx, dy);
        } else if (pressedButton == FL_MIDDLE_MOUSE || pressedButton == FL_RIGHT_MOUSE) {
            const double px = -dx * unitsPerPixel, py = dy * unitsPerPixel;
            target = ON_3dPoint(target.x + px * right.x + py * up.x, target.y + px * right.y + py * up.y,
                                target.z + px * right.z + py * up.z);
            redraw();
        }
        return 1;
    }
    case FL_RELEASE:
        Platform::setKeyDown(button == 1 ? Platform::VK_LBUTTON : Platform::VK_RBUTTON, false);
        make_current();
        pressTaken = false;
        if (button)
            offer([&](Host::CMouseCallback *c) { return c->MouseUp(*this, button, Fl::event_x(), Fl::event_y()); });
        return 1;
    case FL_MOUSEWHEEL:
        unitsPerPixel *= Fl::event_dy() > 0 ? 1.1 : 1 / 1.1;
        redraw();
        return 1;
    default:
        return Fl_Gl_Window::handle(event);
    }
}

ON_3dPoint CGlView::toWorld(double cx, double cy, double cz) const
{
    return ON_3dPoint(target.x + cx * right.x + cy * up.x + cz * back.x,
                      target.y + cx * right.y + cy * up.y + cz * back.y,
                      target.z + cx * right.z + cy * up.z + cz * back.z);
}

void CGlView::turn(const Vec &axis, double angle)
{
    const Vec k = unit(axis);
    const double c = std::cos(angle), s = std::sin(angle);
    for (Vec *v : {&right, &up, &back}) {
        const Vec kv = cross(k, *v);
        const double along = dot(k, *v) * (1 - c);
        *v = {v->x * c + kv.x * s + k.x * along, v->y * c + kv.y * s + k.y * along, v->z * c + kv.z * s + k.z * along};
    }
}

}  // namespace FltkHost
