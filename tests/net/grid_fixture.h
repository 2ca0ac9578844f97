#pragma once
// What the grid tests share: a grid of their own (the surface net's topology build and geometry
// pass answer false), a generated flat mesh picked straight down, held keys, and a window that
// records the grid's notices.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "mesh/flat_mesh.h"
#include "net/offset_grid.h"
#include "platform/key_state.h"
#include "platform/window.h"
#include "support/mesh_fixtures.h"

namespace gridtest {

class TestGrid : public COffset_Grid {
public:
    explicit TestGrid(Mesh::CBaseMesh *mesh = nullptr) : COffset_Grid(mesh) {}
    bool buildTopology() override { return false; }
    bool recomputeGeometry(bool, bool, bool, TD::Face *) override { return false; }
};

inline CVertex<float, 3> at(float x, float y, float z = 0.0f) { return CVertex<float, 3>(x, y, z); }

// A grid point at (x, y, z) with the normal +z, as a hit on the flat mesh gives it.
inline Tamsid::CGridPoint *gridPoint(float x, float y, float z = 0.0f)
{
    Tamsid::CGridPoint *g = new Tamsid::CGridPoint();
    g->coords[0] = x;
    g->coords[1] = y;
    g->coords[2] = z;
    g->normal[2] = 1.0f;
    g->facet = 0;
    return g;
}

// A list of the grid with the given points appended in order and the next free id.
inline COffset_PointList *addList(COffset_Grid &grid, std::initializer_list<CVertex<float, 3> *> points)
{
    COffset_PointList *list = new COffset_PointList(&grid);
    list->id = grid.getMaxListId() + 1;
    for (CVertex<float, 3> *p : points)
        list->appendPoint(p);
    grid.pointLists.append(list);
    return list;
}

// The plate [0, 10] x [0, 10] in z = 0 of 10 x 10 unit quads, normals +z, centroid hash built
// (coarser than the editing builds it, which is all these small meshes need).
class FlatMesh : public CFlatMesh {
public:
    FlatMesh()
    {
        for (int j = 0; j <= 10; ++j)
            for (int i = 0; i <= 10; ++i)
                meshfixture::addPoint(*this, float(i), float(j), 0.0f);
        for (int j = 0; j < 10; ++j)
            for (int i = 0; i < 10; ++i) {
                const int a = 11 * j + i;
                meshfixture::addFace(*this, {a, a + 1, a + 12, a + 11});
            }
        computeBoundingBox();
        buildPolygonEdges();
        testing::internal::CaptureStdout();
        buildCentroidHash(50.0, -1.0);
        testing::internal::GetCapturedStdout();
    }
};

// A closed mesh (no boundary to fall back on): the unit sphere around the origin, hash built.
class ClosedMesh : public CFlatMesh {
public:
    ClosedMesh()
    {
        meshfixture::buildIcosphere(*this, 1, 1.0);
        computeBoundingBox();
        buildPolygonEdges();
        testing::internal::CaptureStdout();
        buildCentroidHash(50.0, -1.0);
        testing::internal::GetCapturedStdout();
    }
};

// Straight down onto (x, y) of the plate.
inline CVertex<float, 3> above(float x, float y) { return CVertex<float, 3>(x, y, 10.0f); }
inline CVector<float, 3> down() { return CVector<float, 3>(0.0f, 0.0f, -1.0f); }

// Holds the keys (virtual key codes) for its lifetime.
class HeldKeys {
public:
    HeldKeys(std::initializer_list<int> keys) : keys(keys)
    {
        for (int k : keys)
            Platform::setKeyDown(k, true);
    }
    ~HeldKeys()
    {
        for (int k : keys)
            Platform::setKeyDown(k, false);
    }

private:
    std::vector<int> keys;
};

// A window that counts the messages it receives; installed as the grid's owner.
class RecordingWindow {
public:
    explicit RecordingWindow(COffset_Grid &grid)
        : handle(Platform::registerWindow([this](Platform::HWND, Platform::UINT message, Platform::WPARAM,
                                                 Platform::LPARAM) {
              messages.push_back(message);
              return Platform::LRESULT(0);
          }))
    {
        grid.ownerWindow = handle;
        grid.ownerMessage = Platform::WM_USER + 16;
    }
    ~RecordingWindow() { Platform::unregisterWindow(handle); }
    int count() const { return int(messages.size()); }

    Platform::HWND handle;
    std::vector<Platform::UINT> messages;
};

// Runs f with the standard output captured and answers what it wrote.
template <class F>
std::string captured(F f)
{
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

}  // namespace gridtest
