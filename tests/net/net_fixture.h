#pragma once
// Surface nets of poly-line grids laid out in the plane z = 0 for the net's tests: crossing
// poly-lines share one grid point at each crossing (a node), with plain grid points between.

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "net/surface_net.h"
#include "grid_fixture.h"

namespace nettest {

using gridtest::gridPoint;

// A net whose geometry pass, when it runs at all, is recorded and left to the caller.
class Net : public TD::CSurfaceNet {
public:
    Net() { onlineTopology = true; }
};

// Points of a regular grid: node (i, j) at (i * step, j * step); `between` plain points on
// every piece between two nodes.
class LineGrid {
public:
    int n, m;
    float step;
    int between;
    std::vector<Tamsid::CGridPoint *> nodes;  // (i, j) at j * n + i
    std::vector<COffset_PointList *> rows, columns;

    // n columns and m rows of poly-lines.
    LineGrid(TD::CSurfaceNet &net, int n, int m, float step = 10.0f, int between = 2)
        : n(n), m(m), step(step), between(between)
    {
        for (int j = 0; j < m; ++j)
            for (int i = 0; i < n; ++i)
                nodes.push_back(gridPoint(i * step, j * step));
        for (int j = 0; j < m; ++j) {
            COffset_PointList *list = newList(net);
            for (int i = 0; i < n; ++i) {
                if (i > 0)
                    for (int k = 1; k <= between; ++k)
                        list->appendPoint(gridPoint((i - 1 + float(k) / (between + 1)) * step, j * step));
                list->appendPoint(node(i, j));
            }
            rows.push_back(list);
        }
        for (int i = 0; i < n; ++i) {
            COffset_PointList *list = newList(net);
            for (int j = 0; j < m; ++j) {
                if (j > 0)
                    for (int k = 1; k <= between; ++k)
                        list->appendPoint(gridPoint(i * step, (j - 1 + float(k) / (between + 1)) * step));
                list->appendPoint(node(i, j));
            }
            columns.push_back(list);
        }
    }
    Tamsid::CGridPoint *node(int i, int j) const { return nodes[j * n + i]; }

    static COffset_PointList *newList(TD::CSurfaceNet &net)
    {
        COffset_PointList *list = new COffset_PointList(&net);
        list->id = net.getMaxListId() + 1;
        net.pointLists.append(list);
        return list;
    }
};

// A poly-line of the net through the given points, with `between` plain points on each piece.
inline COffset_PointList *addLine(TD::CSurfaceNet &net, std::initializer_list<CVertex<float, 3> *> points,
                                  int between = 1)
{
    COffset_PointList *list = LineGrid::newList(net);
    CVertex<float, 3> *prev = nullptr;
    for (CVertex<float, 3> *p : points) {
        if (prev)
            for (int k = 1; k <= between; ++k) {
                const float t = float(k) / (between + 1);
                list->appendPoint(gridPoint((*prev)[0] + t * ((*p)[0] - (*prev)[0]),
                                            (*prev)[1] + t * ((*p)[1] - (*prev)[1]),
                                            (*prev)[2] + t * ((*p)[2] - (*prev)[2])));
            }
        list->appendPoint(p);
        prev = p;
    }
    return list;
}

inline int faceCount(const TD::CSurfaceNet &net)
{
    int n = 0;
    for (TD::Face *f = net.faces; f; f = f->getNext())
        ++n;
    return n;
}

// The face whose first loop has exactly these corner points, or null.
inline TD::Face *faceWithCorners(const TD::CSurfaceNet &net, std::initializer_list<CVertex<float, 3> *> corners)
{
    for (TD::Face *f = net.faces; f; f = f->getNext()) {
        TD::Loop *l = f->getFirstLoop();
        if (!l || l->getVertexSet().count != int(corners.size()))
            continue;
        bool all = true;
        for (CVertex<float, 3> *c : corners) {
            bool found = false;
            for (int k = 0; k < l->getVertexSet().count && !found; ++k)
                found = *l->getVertexSet().items[k] == c;
            all = all && found;
        }
        if (all)
            return f;
    }
    return nullptr;
}

// Runs the build with its console lines captured.
inline bool quietBuild(TD::CSurfaceNet &net)
{
    testing::internal::CaptureStdout();
    const bool r = net.buildTopology();
    testing::internal::GetCapturedStdout();
    return r;
}

}  // namespace nettest
