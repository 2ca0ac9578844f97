// The host's document: the objects commands hand it, and the Breps among them, each drawn shaded
// with its edges from a grid of samples of its faces (one Brep put there under a key replaces the
// one before under that key); the box of everything it holds.
#include <FL/gl.h>

#include <algorithm>
#include <memory>

#include "platform/fltk/fltk_view.h"

namespace FltkHost {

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
        // The edges of every face, unlit and in a darker yellow: a face seen edge-on, where its
        // triangles cover no pixel, still shows as its curve.
        glLineWidth(2.0f);
        glColor3f(0.75f, 0.7f, 0.1f);
        for (const Grid &g : grids) {
            auto edge = [&](int i0, int j0, int di, int dj, int n) {
                glBegin(GL_LINE_STRIP);
                for (int k = 0; k < n; ++k) {
                    const Vec &p = g.points[std::size_t(j0 + k * dj) * std::size_t(g.columns) + std::size_t(i0 + k * di)];
                    glVertex3d(p.x, p.y, p.z);
                }
                glEnd();
            };
            edge(0, 0, 1, 0, g.columns);
            edge(0, g.rows - 1, 1, 0, g.columns);
            edge(0, 0, 0, 1, g.rows);
            edge(g.columns - 1, 0, 0, 1, g.rows);
        }
        glLineWidth(1.0f);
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

}  // namespace FltkHost
