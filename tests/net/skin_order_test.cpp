#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "net/skin_topology.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"

using namespace TARVO_SKIN;

namespace {

// The 2 x 2 grid of unit squares over [0, 2]^2 as sixteen line curves, each square's four edges
// counter-clockwise and linked into a loop.  The curves are made in the same order every time,
// but their objects lie in caller-chosen memory slots, so that the memory order of the curves can
// run against their order of creation.
class PlacedGrid {
public:
    static const int count = 16;

    explicit PlacedGrid(bool reversedMemory) : slots_(count)
    {
        const knots k(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
        int i = 0;
        for (int sy = 0; sy < 2; ++sy) {
            for (int sx = 0; sx < 2; ++sx) {
                const Vector corner[4] = {Vector(sx, sy, 0), Vector(sx + 1, sy, 0), Vector(sx + 1, sy + 1, 0),
                                          Vector(sx, sy + 1, 0)};
                for (int e = 0; e < 4; ++e, ++i) {
                    NurbsSurf *c = new (&slots_[reversedMemory ? count - 1 - i : i]) NurbsSurf(&k, nullptr);
                    c->setControlPoint(0, 0, corner[e]);
                    c->setControlPoint(1, 0, corner[(e + 1) % 4]);
                    curves.append(c);
                    input.append(c);
                }
            }
        }
        for (int s = 0; s < count; s += 4) {
            for (int e = 0; e < 4; ++e) {
                curves.items[s + e]->setLinkA(curves.items[s + (e + 1) % 4]);
                curves.items[s + e]->setLinkB(curves.items[s + (e + 3) % 4]);
            }
        }
    }

    ~PlacedGrid()
    {
        for (int i = 0; i < input.count; ++i)
            static_cast<NurbsSurf *>(input.items[i])->~NurbsSurf();
    }

    PlacedGrid(const PlacedGrid &) = delete;
    PlacedGrid &operator=(const PlacedGrid &) = delete;

    // The position of a curve in the input order; -1 for none.
    int indexOf(const CParametricGeometry *curve) const
    {
        for (int i = 0; i < input.count; ++i)
            if (input.items[i] == curve)
                return i;
        return -1;
    }

    ZQ::List<CParametricGeometry *> curves;  // handed to the edge connector
    ZQ::List<CParametricGeometry *> input;   // the curves in the order they were made

private:
    struct alignas(NurbsSurf) Slot {
        unsigned char bytes[sizeof(NurbsSurf)];
    };
    std::vector<Slot> slots_;
};

// The bit patterns of everything the skin answers, with curves named by their input index.
class Trace {
public:
    void add(double x)
    {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &x, sizeof bits);
        bits_.push_back(bits);
    }
    void add(const Vector &p)
    {
        for (int c = 0; c < 3; ++c)
            add(p[c]);
    }
    const std::vector<std::uint64_t> &bits() const { return bits_; }

private:
    std::vector<std::uint64_t> bits_;
};

CTopoV *vertexAt(const CSkinTopology &skin, const Vector &p)
{
    for (int i = 0; i < skin.vertices.count; ++i)
        if (norm(vectorDifference(skin.vertices.items[i]->position(), p)) < 1e-9)
            return skin.vertices.items[i];
    return nullptr;
}

// Connects the grid, propagates and completes the global uv, samples the half-edges and builds
// the boundary curve, tracing every ordered result.  `shuffleHeap`: before the skin makes its
// vertices, vertex-sized blocks are allocated and freed, so that an allocator reusing them hands
// out addresses in another order than a fresh heap would.
std::vector<std::uint64_t> traceGrid(bool reversedMemory, bool shuffleHeap)
{
    PlacedGrid grid(reversedMemory);
    CSkinTopology skin;
    if (shuffleHeap) {
        std::vector<CTopoV *> junk;
        for (int i = 0; i < 32; ++i)
            junk.push_back(new CTopoV(Vector(0, 0, 0)));
        for (CTopoV *v : junk)
            delete v;
    }
    Trace trace;
    EXPECT_TRUE(connectEdges(grid.curves, skin, 0.01, nullptr));
    EXPECT_EQ(skin.halfEdges.count, 16);

    CTopoV *origin = vertexAt(skin, Vector(0, 0, 0));
    CTopoV *centre = vertexAt(skin, Vector(1, 1, 0));
    EXPECT_NE(origin, nullptr);
    EXPECT_NE(centre, nullptr);
    if (!origin || !centre)
        return trace.bits();
    origin->u = 0.0;
    origin->v = 0.0;
    skin.propagateUV(Vector(0, 1, 0));
    centre->u = -1.0;
    centre->v = -1.0;
    EXPECT_TRUE(skin.completeVertexUV());
    skin.fillMissingSamples(0.4);

    for (int i = 0; i < skin.halfEdges.count; ++i) {
        const CHalfEdge *h = skin.halfEdges.items[i];
        trace.add(grid.indexOf(h->curve));
        trace.add(h->partner ? grid.indexOf(h->partner->curve) : -1);
        trace.add(h->endPoint());
        trace.add(h->startPoint());
        for (int s = 0; s < h->globalUV.count; ++s)
            trace.add(h->globalUV.items[s]);
    }
    const ZQ::List<CTopoV *> vertices = skin.allVertices();
    for (int i = 0; i < vertices.count; ++i) {
        trace.add(vertices.items[i]->position());
        trace.add(vertices.items[i]->u);
        trace.add(vertices.items[i]->v);
    }
    ZQ::List<CParametricGeometry *> border = skin.buildBoundaryCurves();
    EXPECT_EQ(border.count, 1);
    for (int l = 0; l < skin.boundaryLoops.count; ++l)
        for (int i = 0; i < skin.boundaryLoops.items[l].count; ++i)
            trace.add(grid.indexOf(skin.boundaryLoops.items[l].items[i]->curve));
    for (int b = 0; b < border.count; ++b) {
        const Interval d = *border.items[b]->domain(0);
        for (int s = 0; s <= 16; ++s)
            trace.add(border.items[b]->pointAt(d.lo + s * (d.hi - d.lo) / 16.0, 0.0));
    }
    border.deleteAll();
    return trace.bits();
}

}  // namespace

// Whatever the memory order of the curves and vertices, the skin built from the same curves made
// in the same order answers bit for bit the same.
TEST(SkinOrder, TheSameGridInAnotherMemoryOrderGivesTheSameSkin)
{
    const std::vector<std::uint64_t> reference = traceGrid(false, false);
    ASSERT_GT(reference.size(), 16u * 8u);
    EXPECT_EQ(traceGrid(true, false), reference);
    EXPECT_EQ(traceGrid(false, true), reference);
    EXPECT_EQ(traceGrid(true, true), reference);
}
