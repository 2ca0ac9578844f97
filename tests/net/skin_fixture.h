#pragma once
// Skins of flat (or bilinear) patches: each face is a whole patch over [0, 1]^2 whose corners are
// given in space, its outer loop the domain rectangle.  The fixture collects the linked loop
// curves of all faces and deletes the pieces the edge connector cuts (the curve list owns them).

#include <string>
#include <vector>

#include "containers/list.h"
#include "containers/vector.h"
#include "net/skin_topology.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "numerics/progress.h"

namespace skin_test {

// The patch of the given degree (1 to 3) whose control points lie bilinearly between the corners
// p00 (u = 0, v = 0), p10, p01 and p11.
inline NurbsSurf *quadPatch(const Vector &p00, const Vector &p10, const Vector &p01, const Vector &p11, int degree = 1)
{
    const knots k(degree, degree, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *s = new NurbsSurf(&k, &k);
    for (int i = 0; i <= degree; ++i) {
        for (int j = 0; j <= degree; ++j) {
            const double a = double(i) / degree, b = double(j) / degree;
            Vector p(0.0, 0.0, 0.0);
            for (int c = 0; c < 3; ++c)
                p[c] = (1 - a) * (1 - b) * p00[c] + a * (1 - b) * p10[c] + (1 - a) * b * p01[c] + a * b * p11[c];
            s->setControlPoint(i, j, p);
        }
    }
    return s;
}

// The axis-parallel square [x0, x1] x [y0, y1] at height z.
inline NurbsSurf *flatSquare(double x0, double y0, double x1, double y1, double z = 0.0, int degree = 1)
{
    return quadPatch(Vector(x0, y0, z), Vector(x1, y0, z), Vector(x0, y1, z), Vector(x1, y1, z), degree);
}

struct SkinFixture {
    TARVO_SKIN::CSkinTopology skin;
    ZQ::List<CParametricGeometry *> curves;     // the list handed to the edge connector
    ZQ::List<CParametricGeometry *> originals;  // the loop curves, owned by their loops

    SkinFixture() = default;
    SkinFixture(const SkinFixture &) = delete;
    SkinFixture &operator=(const SkinFixture &) = delete;

    ~SkinFixture()
    {
        for (int i = 0; i < curves.count; ++i)
            if (!originals.contains(curves.items[i]))
                delete curves.items[i];
    }

    CFace *addFace(NurbsSurf *surface)
    {
        CFace *face = new CFace(surface);
        skin.faces.append(face);
        return face;
    }

    // The linked loop curves of every face, in face order.
    void collectCurves()
    {
        curves.clear();
        originals.clear();
        for (int f = 0; f < skin.faces.count; ++f) {
            const ZQ::List<CCONS *> loop = skin.faces.items[f]->allLoopCurves(false);
            for (int i = 0; i < loop.count; ++i) {
                curves.append(loop.items[i]);
                originals.append(loop.items[i]);
            }
        }
    }

    bool connect(double tol, CProgress *progress = nullptr)
    {
        if (curves.count == 0)
            collectCurves();
        return TARVO_SKIN::connectEdges(curves, skin, tol, progress);
    }

    // The 2 x 2 grid of unit squares over [0, 2]^2 in the plane z = 0, faces in the order
    // (0, 0), (1, 0), (0, 1), (1, 1).
    void makeGrid(int degree = 1)
    {
        addFace(flatSquare(0, 0, 1, 1, 0, degree));
        addFace(flatSquare(1, 0, 2, 1, 0, degree));
        addFace(flatSquare(0, 1, 1, 2, 0, degree));
        addFace(flatSquare(1, 1, 2, 2, 0, degree));
    }

    // Every vertex's global (u, v) = its (x, y).
    void setPlanarUV()
    {
        for (int i = 0; i < skin.vertices.count; ++i) {
            skin.vertices.items[i]->u = (*skin.vertices.items[i])[0];
            skin.vertices.items[i]->v = (*skin.vertices.items[i])[1];
        }
    }
};

// A silent progress reporter that reports an abort once the given stage text was set.
class AbortAtStage : public CProgress {
public:
    explicit AbortAtStage(const char *stage) : stage_(stage) {}
    bool isAborted() override { return abort_; }
    void start(int, int) override {}
    void step(int) override { ++steps; }
    void resetCount(int) override {}
    bool setText(const char *text) override
    {
        texts.push_back(std::string(text));
        if (std::string(text) == stage_)
            abort_ = true;
        return true;
    }
    const char *text() override { return texts.empty() ? "" : texts.back().c_str(); }
    void setAbort(bool abort) override { abort_ = abort; }

    std::vector<std::string> texts;
    int steps = 0;

private:
    std::string stage_;
    bool abort_ = false;
};

}  // namespace skin_test
