#include "platform/fltk/fltk_host.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Gl_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Input_Choice.H>
#include <FL/Fl_Progress.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Text_Display.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <future>
#include <strings.h>
#include <thread>

#include "platform/key_state.h"
#include "platform/message_box.h"
#include "platform/wait_cursor.h"

namespace FltkHost {

namespace {

std::thread::id guiThread;
CHost *theHost = nullptr;

// The key table follows the modifier state of every event.
void feedModifiers()
{
    const int state = Fl::event_state();
    Platform::setKeyDown(Platform::VK_SHIFT, (state & FL_SHIFT) != 0);
    Platform::setKeyDown(Platform::VK_CONTROL, (state & FL_CTRL) != 0);
    Platform::setKeyDown(Platform::VK_MENU, (state & FL_ALT) != 0);
}

// The virtual key of an FLTK key, 0 for keys the table does not hold.
int virtualKey(int key)
{
    if (key >= 'a' && key <= 'z')
        return key - 'a' + 'A';
    if ((key >= '0' && key <= '9') || key == ' ')
        return key;
    switch (key) {
    case FL_Delete: return Platform::VK_DELETE;
    case FL_Tab: return Platform::VK_TAB;
    case FL_Left: return Platform::VK_LEFT;
    case FL_Right: return Platform::VK_RIGHT;
    case FL_Up: return Platform::VK_UP;
    case FL_Down: return Platform::VK_DOWN;
    default: return 0;
    }
}

// Every event passes here first: the modifiers go into the key table, and the key events of the
// main window and the tool window are offered to the keyboard hook, which may swallow them.
int dispatch(int event, Fl_Window *window)
{
    feedModifiers();
    if ((event == FL_KEYDOWN || event == FL_KEYUP) && theHost && theHost->keyboardHook && theHost->hookSees(window)) {
        const int key = virtualKey(Fl::event_key());
        if (key != 0 && theHost->keyboardHook(key, event == FL_KEYDOWN))
            return 1;
    }
    return Fl::handle_(event, window);
}

void setColour(unsigned c) { glColor3ub(GLubyte(c & 0xFF), GLubyte(c >> 8 & 0xFF), GLubyte(c >> 16 & 0xFF)); }

struct Vec {
    double x, y, z;
};

Vec cross(const Vec &a, const Vec &b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(const Vec &a, const Vec &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec unit(const Vec &a)
{
    const double length = std::sqrt(dot(a, a));
    return length > 0 ? Vec{a.x / length, a.y / length, a.z / length} : a;
}

}  // namespace

// --- views ------------------------------------------------------------------------------------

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
    void SetTarget(const ON_3dPoint &t, bool redrawNow) override
    {
        target = t;
        if (redrawNow)
            redraw();
    }
    ON_Line GetScreenPoint3dLine(int x, int y) const override
    {
        const double cx = (x - w() / 2.0) * unitsPerPixel;
        const double cy = -(y - h() / 2.0) * unitsPerPixel;
        ON_Line line;
        line.from = toWorld(cx, cy, 2 * depth);
        line.to = toWorld(cx, cy, depth);
        return line;
    }
    void DrawNurbsCurve(const ON_NurbsCurve &curve) override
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
    void DrawPolyline(const ON_PolylineCurve &polyline) override
    {
        setColour(colour);
        glBegin(GL_LINE_STRIP);
        for (const ON_3dPoint &p : polyline.points)
            glVertex3d(p.x, p.y, p.z);
        glEnd();
    }
    void DrawPoint(const ON_3dPoint &p) override
    {
        setColour(colour);
        glPointSize(4.0f);
        glBegin(GL_POINTS);
        glVertex3d(p.x, p.y, p.z);
        glEnd();
    }
    unsigned DrawColor() const override { return colour; }
    void SetDrawColor(unsigned c) override { colour = c; }
    int DrawThickness() const override { return thickness; }
    void SetDrawThickness(int t) override
    {
        thickness = t;
        glLineWidth(float(t));
    }

    // The view looks along -back with right to the right and up upwards (a right-handed frame).
    void setDirection(const Vec &toViewer, const Vec &upwards)
    {
        back = unit(toViewer);
        right = unit(cross(upwards, back));
        up = cross(back, right);
    }

    // Turns the view about the target: a horizontal drag about the world's z axis, a vertical
    // drag about the view's horizontal axis, half a degree per pixel.
    void rotate(int dx, int dy)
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

    // Shows the box of the document's objects.
    void zoomExtents()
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

    void draw() override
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

    int handle(int event) override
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

    ON_3dPoint toWorld(double cx, double cy, double cz) const
    {
        return ON_3dPoint(target.x + cx * right.x + cy * up.x + cz * back.x,
                          target.y + cx * right.y + cy * up.y + cz * back.y,
                          target.z + cx * right.z + cy * up.z + cz * back.z);
    }

    // Turns the view's frame about the axis through the target.
    void turn(const Vec &axis, double angle)
    {
        const Vec k = unit(axis);
        const double c = std::cos(angle), s = std::sin(angle);
        for (Vec *v : {&right, &up, &back}) {
            const Vec kv = cross(k, *v);
            const double along = dot(k, *v) * (1 - c);
            *v = {v->x * c + kv.x * s + k.x * along, v->y * c + kv.y * s + k.y * along, v->z * c + kv.z * s + k.z * along};
        }
    }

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

// --- document ---------------------------------------------------------------------------------

bool CDocument::AddObject(Host::CObject *object)
{
    objects.emplace_back(object);
    return true;
}

bool CDocument::DeleteObject(Host::CObject *object)
{
    for (std::size_t i = 0; i < objects.size(); ++i)
        if (objects[i].get() == object) {
            objects.erase(objects.begin() + long(i));
            if (brepList().empty())
                surfacesUnwritten = false;
            return true;
        }
    return false;
}

namespace {

// A Brep of the document, drawn shaded in the colours of a shaded face surface of the tool
// window.  Each face is sampled once into a grid of points with their normals.
class CBrepObject : public Host::CObject {
public:
    CBrepObject(const ON_Brep &brep, const std::string &key, const SurfaceSampler &sampler) : brep(brep), key(key)
    {
        for (int f = 0; sampler && f < brep.FaceCount(); ++f)
            sample(brep.Face(f), sampler);
    }

    void Draw(Host::CViewport &) override
    {
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glEnable(GL_NORMALIZE);
        glShadeModel(GL_SMOOTH);
        glDisable(GL_CULL_FACE);
        const GLfloat ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
        const GLfloat diffuse[4] = {0.9f, 0.9f, 0.2f, 1.0f};
        const GLfloat specular[4] = {0.7f, 0.7f, 0.7f, 1.0f};
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 50.0f);
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
        for (const Grid &g : grids) {
            glBegin(GL_TRIANGLES);
            auto vertex = [&](int i, int j) {
                const std::size_t at = std::size_t(j) * std::size_t(g.columns) + std::size_t(i);
                glNormal3d(g.normals[at].x, g.normals[at].y, g.normals[at].z);
                glVertex3d(g.points[at].x, g.points[at].y, g.points[at].z);
            };
            for (int j = 0; j + 1 < g.rows; ++j)
                for (int i = 0; i + 1 < g.columns; ++i) {
                    vertex(i, j);
                    vertex(i + 1, j);
                    vertex(i + 1, j + 1);
                    vertex(i, j);
                    vertex(i + 1, j + 1);
                    vertex(i, j + 1);
                }
            glEnd();
        }
        glDisable(GL_NORMALIZE);
        glDisable(GL_LIGHTING);
    }

    ON_BoundingBox BoundingBox() const override { return box; }

    ON_Brep brep;
    // What the Brep was put there under; empty for none.
    std::string key;

private:
    struct Grid {
        int columns = 0, rows = 0;
        std::vector<Vec> points, normals;
    };

    void sample(const ON_NurbsSurface &surface, const SurfaceSampler &sampler)
    {
        if (!surface.IsValid())
            return;
        Grid g;
        g.columns = std::min(64, std::max(9, 4 * surface.CVCount(0)));
        g.rows = std::min(64, std::max(9, 4 * surface.CVCount(1)));
        std::vector<ON_3dPoint> points;
        if (!sampler(surface, g.columns, g.rows, points) || points.size() != std::size_t(g.columns) * std::size_t(g.rows))
            return;
        for (const ON_3dPoint &q : points) {
            const Vec p = {q.x, q.y, q.z};
            g.points.push_back(p);
            include(p);
        }
        // The normal of a sample from its neighbours across the grid.
        for (int j = 0; j < g.rows; ++j)
            for (int i = 0; i < g.columns; ++i) {
                auto at = [&](int a, int b) { return g.points[std::size_t(b) * std::size_t(g.columns) + std::size_t(a)]; };
                const Vec a = at(std::min(i + 1, g.columns - 1), j), b = at(std::max(i - 1, 0), j);
                const Vec c = at(i, std::min(j + 1, g.rows - 1)), d = at(i, std::max(j - 1, 0));
                g.normals.push_back(unit(cross({a.x - b.x, a.y - b.y, a.z - b.z}, {c.x - d.x, c.y - d.y, c.z - d.z})));
            }
        grids.push_back(std::move(g));
    }

    void include(const Vec &p)
    {
        if (!box.IsValid()) {
            box.m_min = box.m_max = ON_3dPoint(p.x, p.y, p.z);
            return;
        }
        box.m_min = ON_3dPoint(std::min(box.m_min.x, p.x), std::min(box.m_min.y, p.y), std::min(box.m_min.z, p.z));
        box.m_max = ON_3dPoint(std::max(box.m_max.x, p.x), std::max(box.m_max.y, p.y), std::max(box.m_max.z, p.z));
    }

    std::vector<Grid> grids;
    ON_BoundingBox box;
};

}  // namespace

bool CDocument::AddBrepObject(const ON_Brep &brep) { return ReplaceBrepObject(std::string(), brep); }

bool CDocument::ReplaceBrepObject(const std::string &key, const ON_Brep &brep)
{
    std::unique_ptr<Host::CObject> added(new CBrepObject(brep, key, surfaceSampler));
    auto same = objects.end();
    for (auto o = objects.begin(); !key.empty() && o != objects.end(); ++o)
        if (const CBrepObject *b = dynamic_cast<const CBrepObject *>(o->get()))
            if (b->key == key)
                same = o;
    if (same != objects.end())
        *same = std::move(added);
    else
        objects.push_back(std::move(added));
    surfacesUnwritten = true;
    for (Host::CView *v : views)
        v->Redraw();
    return true;
}

std::vector<const ON_Brep *> CDocument::brepList() const
{
    std::vector<const ON_Brep *> list;
    for (const auto &o : objects)
        if (const CBrepObject *b = dynamic_cast<const CBrepObject *>(o.get()))
            list.push_back(&b->brep);
    return list;
}

ON_BoundingBox CDocument::objectsBox() const
{
    ON_BoundingBox all;
    for (const auto &o : objects) {
        const ON_BoundingBox b = o->BoundingBox();
        if (!b.IsValid())
            continue;
        if (!all.IsValid()) {
            all = b;
            continue;
        }
        all.m_min = ON_3dPoint(std::min(all.m_min.x, b.m_min.x), std::min(all.m_min.y, b.m_min.y), std::min(all.m_min.z, b.m_min.z));
        all.m_max = ON_3dPoint(std::max(all.m_max.x, b.m_max.x), std::max(all.m_max.y, b.m_max.y), std::max(all.m_max.z, b.m_max.z));
    }
    return all;
}

// --- host -------------------------------------------------------------------------------------

CHost::CHost()
{
    guiThread = std::this_thread::get_id();
    theHost = this;
    Fl::lock();  // Fl::awake from other threads
    Fl::visual(FL_DOUBLE | FL_RGB);
    main = new Fl_Double_Window(980, 640, "Velmora");
    const int viewW = 480, viewH = 440;
    for (int i = 0; i < 2; ++i) {
        CGlView *v = new CGlView(*this, 6 + i * (viewW + 8), 6, viewW, viewH);
        views.push_back(v);
        document.views.push_back(v);
    }
    // The first view looks from the front, the right and above, so that a mesh shows in depth;
    // the second looks down the z axis.
    views[0]->setDirection({1, -1, 1}, {0, 0, 1});
    history = new Fl_Text_Buffer();
    historyDisplay = new Fl_Text_Display(6, 452, 968, 150);
    historyDisplay->buffer(history);
    commandLine = new Fl_Input(80, 608, 894, 26, "Command:");
    commandLine->when(FL_WHEN_ENTER_KEY_ALWAYS);
    commandLine->callback(&CHost::commandEntered, this);
    main->end();
    main->resizable(views[0]);
    Fl::event_dispatch(&dispatch);
    Platform::setMessageBoxHandler([this](const char *text, const char *caption, unsigned type) {
        return MessageBox(text, caption ? caption : "", type);
    });
    Platform::setWaitCursorHooks([this] { main->cursor(FL_CURSOR_WAIT); Fl::flush(); },
                                 [this] { main->cursor(FL_CURSOR_DEFAULT); });
    Host::setApp(this);
}

CHost::~CHost()
{
    Host::setApp(nullptr);
    Platform::setWaitCursorHooks(nullptr, nullptr);
    Platform::setMessageBoxHandler(nullptr);
    Fl::event_dispatch(nullptr);
    delete main;
    delete history;
    theHost = nullptr;
    Fl::unlock();
}

int CHost::indexOf(const CGlView *v) const
{
    for (std::size_t i = 0; i < views.size(); ++i)
        if (views[i] == v)
            return int(i);
    return 0;
}

Fl_Widget *CHost::glWindow(int i) { return views[i]; }

bool CHost::viewsDrawn() const
{
    for (const CGlView *v : views)
        if (v->draws == 0)
            return false;
    return true;
}

Host::CView *CHost::ActiveView() { return views.empty() ? nullptr : views[activeView]; }

void CHost::Print(const std::string &text)
{
    if (!OnGuiThread()) {
        RunOnGuiThread([this, text] { Print(text); });
        return;
    }
    printed.push_back(text);
    history->append(text.c_str());
    historyDisplay->scroll(history->count_lines(0, history->length()), 0);
}

int CHost::MessageBox(const std::string &text, const std::string &caption, unsigned type)
{
    if (!OnGuiThread()) {
        // A box asked for by a worker shows on the GUI thread; the worker waits for the answer.
        auto answer = std::make_shared<std::promise<int>>();
        std::future<int> result = answer->get_future();
        RunOnGuiThread([this, answer, text, caption, type] { answer->set_value(MessageBox(text, caption, type)); });
        return result.get();
    }
    boxes.push_back(text);
    if (!boxAnswers.empty()) {
        const int a = boxAnswers.front();
        boxAnswers.pop_front();
        return a;
    }
    // The box shows the text in a label: '@' would start a symbol there.
    const std::string shown = labelAsWritten(text, false);
    if ((type & 0xF) == Platform::MB_YESNO)
        return fl_choice("%s", "No", "Yes", nullptr, shown.c_str()) == 1 ? Platform::IDYES : Platform::IDNO;
    fl_message_title(caption.c_str());
    fl_message("%s", shown.c_str());
    return Platform::IDOK;
}

void CHost::AddDrawCallback(Host::CDrawCallback *c) { drawCallbacks.push_back(c); }
void CHost::RemoveDrawCallback(Host::CDrawCallback *c)
{
    drawCallbacks.erase(std::remove(drawCallbacks.begin(), drawCallbacks.end(), c), drawCallbacks.end());
}
void CHost::AddMouseCallback(Host::CMouseCallback *c) { mouseCallbacks.push_back(c); }
void CHost::RemoveMouseCallback(Host::CMouseCallback *c)
{
    mouseCallbacks.erase(std::remove(mouseCallbacks.begin(), mouseCallbacks.end(), c), mouseCallbacks.end());
}
void CHost::SetKeyboardHook(Host::KeyboardHook hook) { keyboardHook = std::move(hook); }

void CHost::RunScript(const std::string &script)
{
    if (script == "Zoom A E")
        for (CGlView *v : views)
            v->zoomExtents();
}

std::string CHost::FileDialog(bool save, const std::string &, const std::string &filter)
{
    if (!fileAnswers.empty()) {
        const std::string a = fileAnswers.front();
        fileAnswers.pop_front();
        return a;
    }
    // "Name|*.a;*.b|Name|*|..." as FLTK patterns "Name (*.{a,b})\tName (*)".
    std::string patterns;
    std::size_t at = 0;
    while (at < filter.size()) {
        const std::size_t bar = filter.find('|', at);
        if (bar == std::string::npos || bar == at)
            break;
        const std::size_t end = filter.find('|', bar + 1);
        std::string spec = filter.substr(bar + 1, end == std::string::npos ? std::string::npos : end - bar - 1);
        std::string exts;
        std::size_t s = 0;
        while (s < spec.size()) {
            std::size_t semi = spec.find(';', s);
            std::string one = spec.substr(s, semi == std::string::npos ? std::string::npos : semi - s);
            if (one.rfind("*.", 0) == 0)
                exts += (exts.empty() ? "" : ",") + one.substr(2);
            s = semi == std::string::npos ? spec.size() : semi + 1;
        }
        if (!patterns.empty())
            patterns += "\t";
        patterns += exts.empty() || exts == "*" ? "All Files (*)" : "Files (*.{" + exts + "})";
        at = end == std::string::npos ? filter.size() : end + 1;
    }
    const char *chosen = fl_file_chooser(save ? "Save" : "Open", patterns.c_str(), nullptr);
    return chosen ? chosen : std::string();
}

void CHost::RunModalDialog(Platform::CDialogModel &model, const std::string &caption, int width, int height,
                           const std::function<bool(int)> &clicked)
{
    bool done = false;
    CDialogWindow box(model, caption, width, height, [&](int id) { done = clicked(id); }, [&] { done = true; });
    box.window()->set_modal();
    box.show();
    while (!done && box.shown() && main->shown())
        Fl::wait(0.1);
}

void *CHost::CurrentGLContext() { return drawingView ? drawingView->context() : nullptr; }

// FLTK makes every OpenGL context share the display lists of the first one.
bool CHost::ShareLists(void *, void *) { return true; }

void CHost::RunOnGuiThread(std::function<void()> work)
{
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        queue.push_back(std::move(work));
    }
    Fl::awake(&CHost::drainQueue, this);
}

bool CHost::OnGuiThread() const { return std::this_thread::get_id() == guiThread; }

// The host of now: a wake-up still pending when its host went reaches the next one (or none).
void CHost::drainQueue(void *)
{
    if (theHost)
        theHost->runQueued();
}

void CHost::runQueued()
{
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard<std::mutex> lock(queueMutex);
            if (queue.empty())
                return;
            work = std::move(queue.front());
            queue.pop_front();
        }
        work();
    }
}

void CHost::commandEntered(Fl_Widget *, void *self)
{
    CHost &host = *static_cast<CHost *>(self);
    const std::string text = host.commandLine->value();
    host.commandLine->value("");
    host.enterCommand(text);
}

const char *const CHost::writeCommandWord = "Iges";

void CHost::enterCommand(const std::string &line)
{
    std::string text = line;
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    if (text.empty())
        return;
    Print("Command: " + text + "\n");
    if (strcasecmp(text.c_str(), writeCommandWord) == 0) {
        writeSurfaces();
        return;
    }
    if (!commandHandler || !commandHandler(text))
        Print("Unknown command: " + text + "\n");
}

bool CHost::writeSurfaces()
{
    const std::vector<const ON_Brep *> breps = document.brepList();
    int faces = 0;
    for (const ON_Brep *b : breps)
        faces += b->FaceCount();
    if (faces == 0) {
        Print("No surfaces to write.\n");
        return false;
    }
    if (!surfaceWriter) {
        Print("No writer for the surfaces.\n");
        return false;
    }
    const std::string path = FileDialog(true, surfaceExtension, surfaceFilter);
    if (path.empty()) {
        Print("Nothing written.\n");
        return false;
    }
    std::string cause;
    if (!surfaceWriter(breps, path, cause)) {
        MessageBox(path + ": " + cause, "Velmora", Platform::MB_OK);
        return false;
    }
    document.surfacesUnwritten = false;
    Print(std::to_string(faces) + (faces == 1 ? " surface" : " surfaces") + " written to " + path + "\n");
    return true;
}

bool CHost::confirmClose()
{
    if (!document.surfacesUnwritten || document.brepList().empty())
        return true;
    const int answer = MessageBox("The surfaces are not written yet. Write them before closing?", "Velmora",
                                  Platform::MB_YESNO | Platform::MB_ICONQUESTION);
    if (answer != Platform::IDYES)
        return true;
    return writeSurfaces();
}

bool CHost::hookSees(Fl_Window *window) const
{
    // While a modal window is up (a file chooser, a box, a modal dialog) every key is its own:
    // the window a key arrives at is the one under the pointer when the focus follows it (no
    // window manager), which may well be a view.
    if (Fl::modal() != nullptr)
        return false;
    Fl_Window *top = window ? window->top_window() : nullptr;
    return top != nullptr && (top == main || top == hookedWindow);
}

void CHost::show() { main->show(); }

int CHost::run()
{
    runQueued();
    return Fl::run();
}

void CHost::drawNow()
{
    for (CGlView *v : views)
        if (v->shown()) {
            v->make_current();
            v->flush();
        }
}

// --- dialog windows ---------------------------------------------------------------------------

std::string labelAsWritten(const std::string &text, bool shortcutMarks)
{
    std::string out;
    for (char c : text)
        out += c == '@' ? std::string("@@") : c == '&' && shortcutMarks ? std::string("&&") : std::string(1, c);
    return out;
}

namespace {

// A little wider than the dialog font's units: FLTK's font runs wider than the one the places
// were made for.
int px(int dialogUnits) { return dialogUnits * 7 / 4; }
int py(int dialogUnits) { return dialogUnits * 13 / 8; }

using Model = Platform::CDialogModel;

bool isButton(Model::Kind kind)
{
    return kind == Model::PushButton || kind == Model::BitmapButton || kind == Model::DefaultButton ||
           kind == Model::CheckBox || kind == Model::RadioButton;
}

std::string label(const std::string &caption, Model::Kind kind) { return labelAsWritten(caption, isButton(kind)); }

// The width FLTK gives the label inside its widget: beside the mark of a check box or radio
// button, 3 pixels in from the frame of boxes, inside the frame of buttons.
int labelRoom(const Fl_Widget &w, Model::Kind kind)
{
    const int frame = Fl::box_dw(w.box());
    switch (kind) {
    case Model::CheckBox:
    case Model::RadioButton:
        return w.w() - frame - w.labelsize() - 4;
    case Model::GroupBox:
    case Model::StaticText:
        return w.w() - frame - 6;
    default:
        return w.w() - frame;
    }
}

// The caption as the widget's label, in the largest size from 12 down to 8 points at which it
// fits its room: the dialog's places were made for a smaller font than FLTK's.
void setCaption(Fl_Widget &w, Model::Kind kind, const std::string &caption)
{
    w.copy_label(label(caption, kind).c_str());
    fl_open_display();
    for (int size = 12;; --size) {
        w.labelsize(size);
        fl_font(w.labelfont(), size);
        if (size <= 8 || fl_width(caption.c_str()) <= labelRoom(w, kind))
            break;
    }
}

}  // namespace

CDialogWindow::CDialogWindow(Platform::CDialogModel &model, const std::string &caption, int width, int height,
                             std::function<void(int)> clicked, std::function<void()> closing)
    : model(model), clicked(std::move(clicked)), closing(std::move(closing))
{
    win = new Fl_Double_Window(px(width), py(height), caption.c_str());
    win->copy_label(caption.c_str());
    using Model = Platform::CDialogModel;
    for (int id : model.ids()) {
        const Model::Control &c = model.at(id);
        const int x = px(c.x), y = py(c.y), w = px(c.width), h = py(c.height);
        Fl_Widget *widget = nullptr;
        switch (c.kind) {
        case Model::PushButton:
        case Model::BitmapButton:
            widget = new Fl_Button(x, y, w, h);
            break;
        case Model::DefaultButton:
            // Enter presses it; no return arrow, which would leave the caption too little room.
            widget = new Fl_Button(x, y, w, h);
            static_cast<Fl_Button *>(widget)->shortcut(FL_Enter);
            break;
        case Model::CheckBox:
            widget = new Fl_Check_Button(x, y, w, h);
            break;
        case Model::RadioButton:
            widget = new Fl_Round_Button(x, y, w, h);
            break;
        case Model::GroupBox: {
            Fl_Box *box = new Fl_Box(FL_ENGRAVED_FRAME, x, y, w, h, nullptr);
            box->align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE);
            widget = box;
            break;
        }
        case Model::StaticText: {
            Fl_Box *box = new Fl_Box(x, y, w, h);
            box->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
            widget = box;
            break;
        }
        case Model::DropDownList: {
            Fl_Input_Choice *choice = new Fl_Input_Choice(x, y, w, py(14));
            for (const std::string &e : c.entries)
                choice->add(e.c_str());
            widget = choice;
            break;
        }
        case Model::ProgressBar:
            widget = new Fl_Progress(x, y, w, h);
            static_cast<Fl_Progress *>(widget)->selection_color(FL_BLUE);
            break;
        }
        setCaption(*widget, c.kind, c.caption);
        if (c.kind != Model::GroupBox && c.kind != Model::StaticText && c.kind != Model::ProgressBar)
            widget->callback(&CDialogWindow::widgetCallback, this);
        widgets.emplace_back(id, widget);
    }
    win->end();
    win->callback(&CDialogWindow::closeCallback, this);
    for (int id : model.ids())
        refresh(id);
    model.onChange = [this](int id) { refresh(id); };
}

CDialogWindow::~CDialogWindow()
{
    model.onChange = nullptr;
    delete win;
}

void CDialogWindow::show() { win->show(); }
void CDialogWindow::hide() { win->hide(); }
bool CDialogWindow::shown() const { return win->shown() && win->visible(); }

Fl_Widget *CDialogWindow::widget(int id)
{
    for (auto &w : widgets)
        if (w.first == id)
            return w.second;
    return nullptr;
}

void CDialogWindow::refresh(int id)
{
    Fl_Widget *w = widget(id);
    if (w == nullptr)
        return;
    using Model = Platform::CDialogModel;
    const Model::Control &c = model.at(id);
    if (c.enabled)
        w->activate();
    else
        w->deactivate();
    switch (c.kind) {
    case Model::CheckBox:
    case Model::RadioButton:
        static_cast<Fl_Button *>(w)->value(c.value);
        setCaption(*w, c.kind, c.caption);
        break;
    case Model::DropDownList:
        static_cast<Fl_Input_Choice *>(w)->value(c.text.c_str());
        break;
    case Model::ProgressBar: {
        Fl_Progress *p = static_cast<Fl_Progress *>(w);
        p->minimum(float(c.low));
        p->maximum(float(c.high > c.low ? c.high : c.low + 1));
        p->value(float(c.position));
        break;
    }
    default:
        if (c.kind != Model::GroupBox)
            setCaption(*w, c.kind, c.caption);
        break;
    }
    w->redraw();
}

void CDialogWindow::widgetCallback(Fl_Widget *w, void *self)
{
    CDialogWindow &d = *static_cast<CDialogWindow *>(self);
    for (auto &entry : d.widgets) {
        if (entry.second != w)
            continue;
        using Model = Platform::CDialogModel;
        Model::Control &c = d.model.at(entry.first);
        if (c.kind == Model::DropDownList) {
            // A chosen entry or a typed text; lists have no handler of their own.
            const std::string text = static_cast<Fl_Input_Choice *>(w)->value();
            const auto it = std::find(c.entries.begin(), c.entries.end(), text);
            if (it != c.entries.end())
                d.model.select(entry.first, int(it - c.entries.begin()));
            else
                d.model.typeText(entry.first, text);
            return;
        }
        if (c.kind == Model::CheckBox || c.kind == Model::RadioButton)
            c.value = static_cast<Fl_Button *>(w)->value();
        if (d.clicked)
            d.clicked(entry.first);
        return;
    }
}

void CDialogWindow::closeCallback(Fl_Widget *, void *self)
{
    CDialogWindow &d = *static_cast<CDialogWindow *>(self);
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape && !d.closing) {
        d.hide();
        return;
    }
    if (d.closing)
        d.closing();
    else
        d.hide();
}

}  // namespace FltkHost
