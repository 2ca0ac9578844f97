/*
 * Tests Mesh::C3DHash, which buckets 3D point elements into integer cells of side m_cellSize,
 * keeping cells and the elements inside each cell in sorted order. An insert stores a copy of its
 * argument, or with adopt the pointer itself, and returns the already stored element when an equal
 * one exists. Queries fill the hash's m_hits and m_distances lists and count cells rejected by the
 * box test in m_skippedCells. Brute-force loops over the stored elements, in the hash's own float
 * arithmetic, supply the expected answers for random clouds. A traits specialisation makes FarPt
 * compare by distance, and the last tests cover vertexOrder and C3DCell.
 */
#include "containers/hash3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// A float point element that counts its live instances.
struct Pt : CVertex<float, 3> {
    // The number of live Pt objects, so tests can see the copies made by insert and their deletion
    // by the hash.
    static inline int alive = 0;
    int tag;
    Pt(float x, float y, float z, int t = 0) : CVertex<float, 3>(x, y, z), tag(t) { ++alive; }
    Pt(const Pt& o) : CVertex<float, 3>(o), tag(o.tag) { ++alive; }
    // Elements enter the hash by copy construction; assignment is deleted.
    Pt& operator=(const Pt&) = delete;
    ~Pt() override { --alive; }
};

// A double point element.
struct DPt : CVertex<double, 3> {
    DPt(double x, double y, double z) : CVertex<double, 3>(x, y, z) {}
    DPt(const DPt& o) : CVertex<double, 3>(o) {}
    DPt& operator=(const DPt&) = delete;
};

// A double point told apart by distance (squared tolerance kDTol2), as the skin vertices are.
constexpr double kDTol2 = 0.01;
// Two FarPts closer than sqrt(kDTol2) = 0.1 count as equal through the traits below.
struct FarPt : CVertex<double, 3> {
    FarPt(double x, double y, double z) : CVertex<double, 3>(x, y, z) {}
    FarPt(const FarPt& o) : CVertex<double, 3>(o) {}
    FarPt& operator=(const FarPt&) = delete;
};

}  // namespace

namespace Mesh {
// position returns the element itself. less is true whenever the squared distance is at least
// kDTol2, so two points are ordered neither way, that is equal, only when they are closer than
// 0.1. For any two distant points less is true in both directions, so this is no strict ordering;
// byDistance = true marks such traits for the hash.
template <>
struct C3DHashTraits<FarPt, double> {
    static const CVertex<double, 3>& position(const FarPt& e) { return e; }
    static bool less(const CVertex<double, 3>& a, const CVertex<double, 3>& b)
    {
        double d2 = 0;
        for (int i = 0; i < 3; ++i)
            d2 += (a[i] - b[i]) * (a[i] - b[i]);
        return !(d2 < kDTol2);
    }
    static constexpr bool byDistance = true;
};
}  // namespace Mesh

namespace {

// The float hash over Pt used by most tests, with the default cell size of 5.
typedef Mesh::C3DHash<Pt, float> Hash;

// cellIndex writes i, j, k for the point's position and returns whether it succeeded, which is
// checked here.
std::vector<int> cellIndexOf(Hash& h, float x, float y, float z)
{
    Pt p(x, y, z);
    int i = 0, j = 0, k = 0;
    EXPECT_TRUE(h.cellIndex(p, i, j, k));
    return {i, j, k};
}

// Squared distance as the single-precision hash forms it.
float d2f(const CVertex<float, 3>& a, const CVertex<float, 3>& b)
{
    float s = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const float d = a[i] - b[i];
        s = s + d * d;
    }
    return s;
}

std::vector<const Pt*> elementsInIteratorOrder(Hash& h)
{
    std::vector<const Pt*> out;
    // Runs the iterator from construction until current() returns null.
    for (Hash::CIterator it(h); it.current(); it.next())
        out.push_back(it.current());
    return out;
}

TEST(C3DHash, NewHashIsEmpty)
{
    Hash h;
    // The default cell size is 5 with inverse 0.2. An empty box has min FLT_MAX and max -FLT_MAX,
    // so any first point sets both.
    EXPECT_EQ(h.m_cellSize, 5.0);
    EXPECT_DOUBLE_EQ(h.m_invCellSize, 0.2);
    EXPECT_EQ(h.m_skippedCells, 0);
    EXPECT_EQ(h.cellCount(), 0);
    EXPECT_EQ(h.elementCount(), 0);
    CBox<float, 3> box = h.boundingBox();
    for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(box.minCorner[a], FLT_MAX);
        EXPECT_EQ(box.maxCorner[a], -FLT_MAX);
    }
    Pt p(0, 0, 0);
    EXPECT_EQ(h.find(p), nullptr);
    EXPECT_EQ(Hash::CIterator(h).current(), nullptr);
}

TEST(C3DHash, CellSizeAndInverse)
{
    // Pairs of size and expected inverse. A positive size gives 1/size, and 0 and -3 give 1e8, the
    // same value as 1/1e-8.
    const std::vector<std::pair<double, double>> cases = {{0.5, 2.0}, {2.0, 0.5}, {0.0, 1e8}, {-3.0, 1e8}, {1e-8, 1e8}};
    for (const auto& c : cases) {
        Hash h;
        h.setCellSize(c.first);
        EXPECT_EQ(h.m_cellSize, c.first);
        EXPECT_DOUBLE_EQ(h.m_invCellSize, c.second) << c.first;
    }
}

TEST(C3DHash, CellIndexFloorsAndClamps)
{
    Hash h;
    struct Case {
        float x;
        int i;
    };
    // With cell size 5 the index is floor(x / 5): -0.1 gives -1, 4.5 gives 0, 5.0 gives 1 and
    // -5.05 gives -2. Values beyond the int range clamp to INT_MAX or INT_MIN, infinity gives
    // INT_MAX and NaN gives 0.
    const std::vector<Case> cases = {{-0.1f, -1}, {0.1f, 0}, {5.0f, 1}, {4.5f, 0}, {-0.5f, -1}, {-5.0f, -1},
                                     {-5.05f, -2}, {1e30f, INT_MAX}, {-1e30f, INT_MIN},
                                     {std::numeric_limits<float>::quiet_NaN(), 0},
                                     {std::numeric_limits<float>::infinity(), INT_MAX}};
    for (const Case& c : cases)
        EXPECT_EQ(cellIndexOf(h, c.x, 0, 0), (std::vector<int>{c.i, 0, 0})) << c.x;

    Hash::Cell cell;
    Pt p(-0.1f, 0.1f, 5.0f);
    // cellOf sets the cell's three indices the same way: (-0.1, 0.1, 5) gives (-1, 0, 1).
    EXPECT_TRUE(h.cellOf(p, cell));
    EXPECT_EQ(cell.m_i, -1);
    EXPECT_EQ(cell.m_j, 0);
    EXPECT_EQ(cell.m_k, 1);
}

TEST(C3DHash, InsertOrdersCellsAndElements)
{
    Hash h;
    Pt a(0, 0, 0), b(4.5f, 0, 0), c(-0.5f, 0, 0), d(1, 0, 0);
    // The second argument true keeps each receiving cell's box up to date, and the third, false,
    // makes the hash store a copy.
    h.insert(&a, true, false);
    h.insert(&b, true, false);
    h.insert(&c, true, false);
    h.insert(&d, true, false);
    // a, b and d share cell 0, while c at -0.5 goes to cell -1. Cells come in ascending index and
    // elements in ascending x, whatever the insertion order.
    ASSERT_EQ(h.cellCount(), 2);
    EXPECT_EQ(h.m_cells[0]->m_i, -1);
    EXPECT_EQ(h.m_cells[1]->m_i, 0);
    const ZQ::Set<Pt>& e = h.m_cells[1]->m_elements;
    ASSERT_EQ(e.count, 3);
    EXPECT_EQ((*e[0])[0], 0.0f);
    EXPECT_EQ((*e[1])[0], 1.0f);
    EXPECT_EQ((*e[2])[0], 4.5f);
    // The box of the receiving cell follows every insert with updateBox.
    EXPECT_EQ(h.m_cells[1]->m_box.minCorner[0], 0.0f);
    EXPECT_EQ(h.m_cells[1]->m_box.maxCorner[0], 4.5f);
}

TEST(C3DHash, WeldingRandomPointsTwice)
{
    // Reset, since the static counter carries over between tests.
    Pt::alive = 0;
    {
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> u(-40.0f, 40.0f);
        std::vector<Pt> points;
        points.reserve(10000);
        for (int n = 0; n < 10000; ++n)
            points.emplace_back(u(rng), u(rng), u(rng), n);
        Hash h;
        h.setCellSize(2.0);
        std::vector<Pt*> first;
        for (Pt& p : points) {
            Pt* stored = h.insert(&p, false, false);
            // Without adopt a new element is stored as a copy, so the pointer differs from &p.
            EXPECT_NE(stored, &p);
            first.push_back(stored);
        }
        // Random floats of this range do not repeat, so every point is its own element.
        EXPECT_EQ(h.elementCount(), 10000);
        for (size_t n = 0; n < points.size(); ++n) {
            Pt again(points[n][0], points[n][1], points[n][2]);
            // Reinserting an equal point returns the stored element instead of adding one, and
            // find returns the same pointer.
            ASSERT_EQ(h.insert(&again, false, false), first[n]);
            ASSERT_EQ(h.find(points[n]), first[n]);
        }
        EXPECT_EQ(h.elementCount(), 10000);
        // The stored copies do not follow the arguments.
        points[0][0] = 1000.0f;
        EXPECT_NE((*first[0])[0], 1000.0f);
        // The vector and the hash hold 10000 each; leaving the block destroys both and brings
        // alive back to 0.
        EXPECT_EQ(Pt::alive, 20000);
    }
    EXPECT_EQ(Pt::alive, 0);
}

TEST(C3DHash, AdoptTakesNewPointersOnly)
{
    Pt::alive = 0;
    {
        Hash h;
        Pt* p = new Pt(1, 2, 3);
        EXPECT_EQ(h.insert(p, true, true), p);  // new cell: adopted
        Pt* q = new Pt(1.5f, 2, 3);
        EXPECT_EQ(h.insert(q, true, true), q);  // existing cell: adopted
        Pt* twin = new Pt(1, 2, 3);
        EXPECT_EQ(h.insert(twin, true, true), p);  // equal: the stored one, twin stays ours
        EXPECT_EQ(h.elementCount(), 2);
        // p and q now belong to the hash, and twin is still alive and ours, so three are alive.
        EXPECT_EQ(Pt::alive, 3);
        delete twin;
        Pt local(1.5f, 2, 3);
        EXPECT_EQ(h.insert(&local, true, false), q);  // equal without adopt: no copy
        EXPECT_EQ(Pt::alive, 3);
    }
    EXPECT_EQ(Pt::alive, 0);  // the adopted elements went with the hash
}

TEST(C3DHash, ClearKeepsElementsDestructionDeletesThem)
{
    // Both clear and clearKeepElements drop all cells but leave the adopted Pt objects alive, even
    // after the hash itself is gone, so they are deleted by hand. The cell size survives either
    // clear.
    for (int variant = 0; variant < 2; ++variant) {
        Pt::alive = 0;
        std::vector<Pt*> kept;
        {
            Hash h;
            h.setCellSize(1.0);
            for (int n = 0; n < 20; ++n)
                kept.push_back(h.insert(new Pt(float(n) * 0.7f, 0, 0), true, true));
            EXPECT_EQ(Pt::alive, 20);
            if (variant == 0)
                h.clear();
            else
                h.clearKeepElements();
            EXPECT_EQ(h.cellCount(), 0);
            EXPECT_EQ(h.elementCount(), 0);
            EXPECT_EQ(Pt::alive, 20);
            EXPECT_EQ(h.m_cellSize, 1.0);
            Pt q(0, 0, 0);
            // A cleared hash reports no hit.
            EXPECT_FALSE(h.findWithin(q, 1.0f, true));
        }
        EXPECT_EQ(Pt::alive, 20);
        for (Pt* p : kept)
            delete p;
        EXPECT_EQ(Pt::alive, 0);
    }
}

TEST(C3DHash, IteratorVisitsEveryElementOnceInOrder)
{
    Hash h;
    h.setCellSize(1.0);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-3.0f, 3.0f);
    for (int n = 0; n < 300; ++n) {
        Pt p(u(rng), u(rng), u(rng));
        h.insert(&p, true, false);
    }
    // Empty cells in front of, between and behind the filled ones.
    h.getCell(-100, 0, 0);
    h.getCell(0, 0, 50);
    h.getCell(100, 0, 0);
    ASSERT_EQ(h.m_cells[0]->m_elements.count, 0);

    std::vector<const Pt*> expected;
    for (int c = 0; c < h.m_cells.count; ++c)
        for (int e = 0; e < h.m_cells[c]->m_elements.count; ++e)
            expected.push_back(h.m_cells[c]->m_elements[e]);
    EXPECT_EQ(expected.size(), 300u);
    EXPECT_EQ(elementsInIteratorOrder(h), expected);

    // A first cell that held elements and was emptied by its user.
    Hash emptied;
    Pt a(-1, 0, 0), b(-2, 0, 0), c(3, 0, 0), d(12, 0, 0);
    emptied.insert(&a, true, false);
    emptied.insert(&b, true, false);
    Pt* sc = emptied.insert(&c, true, false);
    Pt* sd = emptied.insert(&d, true, false);
    // Empties the first cell, which held a and b (both in cell -1), so the iterator has to start
    // in the next cell at c.
    emptied.m_cells[0]->m_elements.clear(true, false);
    EXPECT_EQ(elementsInIteratorOrder(emptied), (std::vector<const Pt*>{sc, sd}));

    Hash onlyEmpty;
    onlyEmpty.getCell(0, 0, 0);
    EXPECT_EQ(Hash::CIterator(onlyEmpty).current(), nullptr);
}

TEST(C3DHash, GetCellFindsOrCreatesEmptyCells)
{
    Hash h;
    // A second call returns the existing cell, and an insert into its region reuses it: (10, -15,
    // 20) / 5 = (2, -3, 4).
    Hash::Cell* c = h.getCell(2, -3, 4);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->m_elements.count, 0);
    EXPECT_EQ(c->m_box.minCorner[0], FLT_MAX);
    EXPECT_EQ(c->m_pUserData, nullptr);
    EXPECT_EQ(h.getCell(2, -3, 4), c);
    EXPECT_EQ(h.cellCount(), 1);
    Pt p(10.0f, -15.0f, 20.0f);  // cell (2, -3, 4)
    EXPECT_NE(h.insert(&p, true, false), nullptr);
    EXPECT_EQ(h.cellCount(), 1);
    EXPECT_EQ(c->m_elements.count, 1);
}

TEST(C3DHash, BoxesWithoutUpdatesStayEmptyUntilRecomputed)
{
    Hash h;
    Pt a(1, 1, 1), b(2, 3, 4), c(7, 1, 1);
    // With the second argument false, every cell box stays empty until updateCellBoxes.
    h.insert(&a, false, false);
    h.insert(&b, false, false);
    h.insert(&c, false, false);
    for (int i = 0; i < h.m_cells.count; ++i)
        for (int ax = 0; ax < 3; ++ax) {
            EXPECT_EQ(h.m_cells[i]->m_box.minCorner[ax], FLT_MAX);
            EXPECT_EQ(h.m_cells[i]->m_box.maxCorner[ax], -FLT_MAX);
        }
    // With empty boxes a neighbour search passes over every cell; its own cell still answers.
    Pt q(1, 1, 1);
    // With empty boxes the box test rejects both cells, so nothing is found and m_skippedCells is
    // 2. With neighbours false only the query's own cell is read, without a box test, which yields
    // a and b.
    EXPECT_FALSE(h.findWithin(q, 5.0f, true));
    EXPECT_EQ(h.m_skippedCells, 2);
    EXPECT_TRUE(h.findWithin(q, 5.0f, false));
    EXPECT_EQ(h.m_hits.count, 2);

    // updateCellBoxes recomputes every box from its elements: cell 0 spans (1,1,1) to (2,3,4), and
    // boundingBox joins the cells up to x = 7.
    h.updateCellBoxes();
    const CBox<float, 3>& box = h.m_cells[0]->m_box;
    EXPECT_EQ(box.minCorner[0], 1.0f);
    EXPECT_EQ(box.minCorner[1], 1.0f);
    EXPECT_EQ(box.minCorner[2], 1.0f);
    EXPECT_EQ(box.maxCorner[0], 2.0f);
    EXPECT_EQ(box.maxCorner[1], 3.0f);
    EXPECT_EQ(box.maxCorner[2], 4.0f);
    CBox<float, 3> all = h.boundingBox();
    EXPECT_EQ(all.minCorner[0], 1.0f);
    EXPECT_EQ(all.maxCorner[0], 7.0f);
    EXPECT_EQ(all.maxCorner[2], 4.0f);
    EXPECT_TRUE(h.findWithin(q, 5.0f, true));
}

TEST(C3DHash, CellWithUserDataWarnsOnDestruction)
{
    int payload = 0;
    // Destroying the hash prints one warning for each cell whose m_pUserData is set, and leaves
    // payload unchanged.
    testing::internal::CaptureStdout();
    {
        Hash h;
        Pt a(1, 1, 1), b(11, 1, 1), c(21, 1, 1);
        h.insert(&a, true, false);
        h.insert(&b, true, false);
        h.insert(&c, true, false);
        h.m_cells[0]->m_pUserData = &payload;
        h.m_cells[2]->m_pUserData = &payload;
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Destroying Cell, m_pUserData is not NULL ! \nDestroying Cell, m_pUserData is not NULL ! \n");
    EXPECT_EQ(payload, 0);
}

// The brute-force answers of the radius queries, in the hash's arithmetic.
struct BruteForce {
    // find maps each input point to the hash's stored element, so expected hits compare as the
    // same pointers as m_hits.
    std::vector<const Pt*> stored;  // the stored element of every point
    BruteForce(Hash& h, const std::vector<Pt>& points)
    {
        for (const Pt& p : points)
            stored.push_back(h.find(p));
    }
    // Uses a strict d2 < r2 in float and the distance as a double sqrt rounded to float, the form
    // in which m_distances must match. Sorting by pointer makes the visiting order irrelevant.
    std::vector<std::pair<const Pt*, float>> within(const Pt& q, float r) const
    {
        std::vector<std::pair<const Pt*, float>> out;
        const float r2 = r * r;
        for (const Pt* p : stored) {
            const float d2 = d2f(*p, q);
            if (d2 < r2)
                out.emplace_back(p, float(std::sqrt(double(d2))));
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // The smallest squared distance, or FLT_MAX when nothing is stored.
    float nearest2(const Pt& q) const
    {
        float best = FLT_MAX;
        for (const Pt* p : stored)
            best = std::min(best, d2f(*p, q));
        return best;
    }
};

// m_hits and m_distances run in parallel: the n-th distance belongs to the n-th hit.
std::vector<std::pair<const Pt*, float>> sortedHits(const Hash& h)
{
    std::vector<std::pair<const Pt*, float>> out;
    EXPECT_EQ(h.m_hits.count, h.m_distances.count);
    for (int n = 0; n < h.m_hits.count; ++n)
        out.emplace_back(h.m_hits[n], h.m_distances[n]);
    std::sort(out.begin(), out.end());
    return out;
}

// Hits must come cell by cell in cell order (the visiting order of the offsets).
void expectVisitingOrder(const Hash& h)
{
    Hash::Cell cell;
    // Starts below every cell index so the first hit always passes. Each later hit's cell must not
    // be lexicographically smaller than the previous one's.
    int last[3] = {INT_MIN, INT_MIN, INT_MIN};
    for (int n = 0; n < h.m_hits.count; ++n) {
        h.cellIndex(*h.m_hits[n], cell);
        const int now[3] = {cell.m_i, cell.m_j, cell.m_k};
        EXPECT_TRUE(!std::lexicographical_compare(now, now + 3, last, last + 3)) << "hit " << n;
        std::copy(now, now + 3, last);
    }
}

// The search into a list of the caller's (on the hash as const) appends what the last search of
// the hash found, in its order, and leaves the hash's lists and counter alone.
void expectSameSearchInto(const Hash& h, const Pt& q, float r, bool neighbours)
{
    // The sentinel shows findWithinRadiusInto appends rather than overwriting: it must stay first,
    // followed by the last search's hits.
    Pt sentinel(0.0f, 0.0f, 0.0f);
    ZQ::List<Pt*> into;
    into.append(&sentinel);
    const int skipped = h.m_skippedCells;
    const int hits = h.m_hits.count;
    h.findWithinRadiusInto(q, r, neighbours, into);
    ASSERT_EQ(into.count, hits + 1);
    EXPECT_EQ(into[0], &sentinel);
    for (int n = 0; n < hits; ++n)
        EXPECT_EQ(into[n + 1], h.m_hits[n]) << "hit " << n;
    EXPECT_EQ(h.m_hits.count, hits);
    EXPECT_EQ(h.m_skippedCells, skipped);
}

TEST(C3DHash, QueriesAgreeWithBruteForce)
{
    for (double cellSize : {1.0, 0.7}) {
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> u(-10.0f, 10.0f);
        std::vector<Pt> points;
        for (int n = 0; n < 10000; ++n)
            points.emplace_back(u(rng), u(rng), u(rng));
        Hash h;
        h.setCellSize(cellSize);
        for (Pt& p : points)
            h.insert(&p, true, false);
        BruteForce brute(h, points);

        // Radii reach up to 2.5 cells. Every tenth query uses 1.03 cell sizes and the query after
        // it uses 0, covering the border cases.
        std::uniform_real_distribution<float> radius(0.0f, float(2.5 * cellSize));
        for (int n = 0; n < 200; ++n) {
            const Pt q(u(rng), u(rng), u(rng));
            float r = radius(rng);
            if (n % 10 == 0)
                r = float(cellSize * 1.03);  // just above one cell size
            if (n % 10 == 1)
                r = 0.0f;
            SCOPED_TRACE("cell size " + std::to_string(cellSize) + " query " + std::to_string(n));
            const auto expected = brute.within(q, r);
            EXPECT_EQ(h.findWithin(q, r, true), !expected.empty());
            EXPECT_EQ(sortedHits(h), expected);
            expectVisitingOrder(h);
            expectSameSearchInto(h, q, r, true);
            if (n % 10 == 2) {
                h.findWithin(q, r, false);
                expectSameSearchInto(h, q, r, false);
            }

            const float nearest2 = brute.nearest2(q);
            // isAtLeast is true when no element is nearer than r, and -r gives the same answer as
            // r.
            EXPECT_EQ(h.isAtLeast(q, r), !(nearest2 < r * r));
            EXPECT_EQ(h.isAtLeast(q, -r), !(nearest2 < r * r));

            const float cs = float(cellSize);
            // findNearest is only checked when some element lies within one cell size, since
            // beyond that the fallback of FindNearestCases answers. Distances, not pointers, are
            // compared, so any of several equally near elements passes.
            if (nearest2 < cs * cs) {
                const Pt* found = h.findNearest(q, false, false);
                ASSERT_NE(found, nullptr);
                EXPECT_EQ(float(std::sqrt(double(d2f(*found, q)))), float(std::sqrt(double(nearest2))));
            }
        }
    }
}

TEST(C3DHash, LargeRadiusAgreesWithBruteForce)
{
    // Blocks with more places than cells are served by one pass over the cells.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-6.0f, 6.0f);
    std::vector<Pt> points;
    for (int n = 0; n < 400; ++n)
        points.emplace_back(u(rng), u(rng), u(rng));
    Hash h;
    h.setCellSize(1.0);
    for (Pt& p : points)
        h.insert(&p, true, false);
    BruteForce brute(h, points);
    // Radii from 4 cells up to infinity must give the brute-force set, the cell-order visiting,
    // and an isAtLeast that is true exactly when nothing lies within.
    for (float r : {4.0f, 7.5f, 30.0f, 1e30f, std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(r);
        const Pt q(u(rng), u(rng), u(rng));
        const auto expected = brute.within(q, r);
        h.findWithin(q, r, true);
        EXPECT_EQ(sortedHits(h), expected);
        expectVisitingOrder(h);
        expectSameSearchInto(h, q, r, true);
        EXPECT_EQ(h.isAtLeast(q, r), expected.empty());
    }
}

TEST(C3DHash, QueryEdgeCases)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<std::vector<float>> elements;
        std::vector<float> query;
        float r;
        bool neighbours;
        std::vector<float> hitX;  // x of the expected hits, in order
    };
    // Each case runs on a fresh hash with cell size 5. A negative or NaN radius becomes 5, so the
    // element at 5.2 is out. Radius 0 finds nothing, even at the query, and a point exactly at r
    // is excluded. A radius of 5.2 from 4.9 (cell 0) reaches 10 in cell 2, and from 0.1 it reaches
    // -5.05 in cell -2.
    const std::vector<Case> cases = {
        {"negative radius is the cell size", {{0.1f, 0, 0}}, {0, 0, 0}, -1.0f, true, {0.1f}},
        {"NaN radius is the cell size", {{0.1f, 0, 0}, {5.2f, 0, 0}}, {0, 0, 0}, nan, true, {0.1f}},
        {"radius 0 finds nothing", {{0, 0, 0}}, {0, 0, 0}, 0.0f, true, {}},
        {"strict comparison", {{3, 0, 0}, {1, 0, 0}}, {0, 0, 0}, 3.0f, true, {1}},
        {"box test passes over far cells", {{1, 1, 1}, {9, 1, 1}}, {0, 0, 0}, 5.0f, true, {1}},
        {"radius 5.2 reaches two cells on", {{10, 0, 0}}, {4.9f, 0, 0}, 5.2f, true, {10}},
        {"radius 5.2 reaches back", {{-5.05f, 0, 0}}, {0.1f, 0, 0}, 5.2f, true, {-5.05f}},
        {"own cell only, missing: the preceding cell", {{1, 0, 0}, {2, 0, 0}, {12, 0, 0}}, {7, 0, 0}, 0.0f, false, {1, 2}},
        {"own cell only, before all: the first cell", {{1, 0, 0}, {12, 0, 0}}, {-7, 0, 0}, 0.0f, false, {1}},
        {"own cell only ignores the radius", {{1, 0, 0}, {4, 0, 0}}, {0, 0, 0}, 0.5f, false, {1, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Hash h;
        for (const auto& e : c.elements) {
            Pt p(e[0], e[1], e[2]);
            h.insert(&p, true, false);
        }
        Pt q(c.query[0], c.query[1], c.query[2]);
        EXPECT_EQ(h.findWithin(q, c.r, c.neighbours), !c.hitX.empty());
        // Hits are compared in order, which fixes the visiting order as well as the set.
        ASSERT_EQ(h.m_hits.count, int(c.hitX.size()));
        ASSERT_EQ(h.m_distances.count, int(c.hitX.size()));
        for (size_t n = 0; n < c.hitX.size(); ++n) {
            EXPECT_EQ((*h.m_hits[int(n)])[0], c.hitX[n]);
            EXPECT_EQ(h.m_distances[int(n)], float(std::sqrt(double(d2f(*h.m_hits[int(n)], q)))));
        }
        // After a search with few hits both lists have capacity 100, and findWithinRadius returns
        // a reference to m_hits itself.
        EXPECT_EQ(h.m_hits.capacity, 100);
        EXPECT_EQ(h.m_distances.capacity, 100);
        EXPECT_EQ(&h.findWithinRadius(q, c.r, c.neighbours), &h.m_hits);
    }
}

TEST(C3DHash, EqualDistancesComeInOffsetOrder)
{
    Hash h;
    // All three lie at distance 6, in cells (1,0,0), (0,1,0) and (0,0,1). Hits come in cell order,
    // so c is first and a last, and findNearest keeps the first of the equal distances.
    Pt a(6, 0, 0), b(0, 6, 0), c(0, 0, 6);
    Pt* sa = h.insert(&a, true, false);
    Pt* sb = h.insert(&b, true, false);
    Pt* sc = h.insert(&c, true, false);
    Pt q(0, 0, 0);
    EXPECT_TRUE(h.findWithin(q, 7.0f, true));
    ASSERT_EQ(h.m_hits.count, 3);
    EXPECT_EQ(h.m_hits[0], sc);
    EXPECT_EQ(h.m_hits[1], sb);
    EXPECT_EQ(h.m_hits[2], sa);
    EXPECT_EQ(h.findNearest(q, false, false), sc);  // the first of equal distances
}

TEST(C3DHash, SkippedCellsCountTheBoxTest)
{
    Hash h;
    // a is in cell 0 and b in cell 1 (9 / 5). b's cell box lies farther than 5 from the origin, so
    // that cell is skipped, and the single hit distance is |a| = sqrt 3.
    Pt a(1, 1, 1), b(9, 1, 1);
    h.insert(&a, true, false);
    h.insert(&b, true, false);
    Pt q(0, 0, 0);
    EXPECT_TRUE(h.findWithin(q, 5.0f, true));
    EXPECT_EQ(h.m_skippedCells, 1);
    EXPECT_FLOAT_EQ(h.m_distances[0], std::sqrt(3.0f));
    Pt at(1, 1, 1);
    EXPECT_FALSE(h.findWithin(at, 0.0f, true));  // own cell skipped, even for an element at the query
    EXPECT_EQ(h.m_skippedCells, 2);
}

TEST(C3DHash, IsAtLeastCases)
{
    Hash empty;
    Pt q(0, 0, 0);
    testing::internal::CaptureStdout();
    // An empty hash answers true and prints a warning on stdout.
    EXPECT_TRUE(empty.isAtLeast(q, 1.0f));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Warning: isAtLeast called with an empty Hash. \n");

    Hash h;
    Pt e(10, 0, 0);
    h.insert(&e, true, false);
    Pt p(4.9f, 0, 0);
    // From 4.9 the element at 10 lies 5.1 away, inside 5.2, and the sign of the radius does not
    // matter.
    EXPECT_FALSE(h.isAtLeast(p, 5.2f));
    EXPECT_FALSE(h.isAtLeast(p, -5.2f));
    Pt o(7, 0, 0);
    EXPECT_TRUE(h.isAtLeast(o, 3.0f));  // exactly at the radius
    EXPECT_FALSE(h.isAtLeast(o, 3.01f));
    EXPECT_FALSE(h.isAtLeast(o, std::numeric_limits<float>::quiet_NaN()));  // the cell size, 5
}

TEST(C3DHash, FindNearestCases)
{
    Hash empty;
    Pt q0(0, 0, 0);
    EXPECT_EQ(empty.findNearest(q0, false, false), nullptr);
    EXPECT_EQ(empty.findNearest(q0, true, true), nullptr);

    Hash h;
    // With cell size 5 along x: a and b are in cell 0, x1 and x2 in cell 5, y in cell 9 and other
    // in cell -12; the query at 37 falls in cell 7.
    Pt a(1, 1, 1), b(2, 1, 1), x1(25.1f, 0, 0), x2(29.9f, 0, 0), y(45, 0, 0), other(-60, 0, 0);
    Pt* sa = h.insert(&a, true, false);
    Pt* sb = h.insert(&b, true, false);
    h.insert(&x1, true, false);
    h.insert(&x2, true, false);
    Pt* sy = h.insert(&y, true, false);
    h.insert(&other, true, false);

    // The second argument restricts the search to the own cell, and the third excludes the stored
    // element equal to the query. From a, both modes find a itself, or b at distance 1 when a is
    // excluded.
    EXPECT_EQ(h.findNearest(a, false, false), sa);  // itself, at distance 0
    EXPECT_EQ(h.findNearest(a, true, false), sa);
    EXPECT_EQ(h.findNearest(a, false, true), sb);  // excluded: the next one
    EXPECT_EQ(h.findNearest(a, true, true), sb);
    // Nothing within one cell size of (37, 0, 0): the cell whose box centre is nearest (45 at 8,
    // against 27.5 at 9.5) answers, although 29.9 lies nearer.
    Pt q(37, 0, 0);
    EXPECT_EQ(h.findNearest(q, false, false), sy);
    // Own cell only: (7, 0, 0) does not exist and its preceding cell (5, 0, 0) holds 25.1 and 29.9.
    EXPECT_EQ(h.findNearest(q, true, false), h.find(x2));
}

TEST(C3DHash, FindNearestExcludesTheOnlyElement)
{
    Hash h;
    Pt a(1, 1, 1);
    h.insert(&a, true, false);
    // With a excluded nothing is left, so both modes return null.
    EXPECT_EQ(h.findNearest(a, false, true), nullptr);
    EXPECT_EQ(h.findNearest(a, true, true), nullptr);
    // An empty cell made by getCell is no candidate of the fallback.
    h.getCell(-1, 0, 0);
    Pt q(-30, 0, 0);
    // q at -30 is in cell -6. The empty cell -1 lies nearer than cell 0, yet the fallback takes
    // cell 0 and returns a.
    EXPECT_EQ(h.findNearest(q, false, false), h.find(a));
}

TEST(C3DHash, ManyHitsGrowTheLists)
{
    Hash h;
    // 250 points between 0 and 2.49, all in cell 0 and within 5 of the origin, push both lists
    // past capacity 100.
    for (int n = 0; n < 250; ++n) {
        Pt p(float(n) * 0.01f, 0, 0);
        h.insert(&p, true, false);
    }
    Pt q(0, 0, 0);
    EXPECT_TRUE(h.findWithin(q, 5.0f, true));
    EXPECT_EQ(h.m_hits.count, 250);
    EXPECT_EQ(h.m_distances.count, 250);
    EXPECT_GT(h.m_hits.capacity, 100);
}

TEST(C3DHash, UnusableCellSizesAndHugeCoordinatesTerminate)
{
    // Zero, negative, tiny and NaN cell sizes, with coordinates near the float limit, only have to
    // finish. Within radius 1 of a, exactly a and b at 1e-3 must be hit.
    for (double size : {0.0, -2.0, 1e-12, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(size);
        Hash h;
        h.setCellSize(size);
        Pt a(0, 0, 0), b(1e-3f, 0, 0), c(3e38f, -3e38f, 1e20f);
        h.insert(&a, true, false);
        h.insert(&b, true, false);
        h.insert(&c, true, false);
        EXPECT_EQ(h.elementCount(), 3);
        h.findWithin(a, -1.0f, true);
        h.findWithin(a, 1.0f, true);
        EXPECT_EQ(h.m_hits.count, 2);
        h.isAtLeast(a, 2.0f);
        h.findNearest(c, false, true);
        h.findNearest(a, false, false);
    }
    // Cells at the ends of the int range: neighbour offsets must not overflow, also when the
    // block is looked up cell by cell.
    Hash h;
    h.setCellSize(1.0);
    for (int n = 0; n < 40; ++n) {
        Pt p(float(n) * 10.0f, 0, 0);
        h.insert(&p, true, false);
    }
    Pt hi(3e38f, 3e38f, 3e38f), lo(-3e38f, -3e38f, -3e38f);
    h.insert(&hi, true, false);
    h.insert(&lo, true, false);
    // Coordinates of ±3e38 with cell size 1 clamp to INT_MIN and INT_MAX and so become the first
    // and last cells. Each must find only itself within 1 and be its own nearest.
    EXPECT_EQ(h.m_cells[0]->m_i, INT_MIN);
    EXPECT_EQ(h.m_cells[h.m_cells.count - 1]->m_i, INT_MAX);
    for (const Pt* p : {&hi, &lo}) {
        EXPECT_TRUE(h.findWithin(*p, 1.0f, true));
        EXPECT_EQ(h.m_hits.count, 1);
        EXPECT_FALSE(h.isAtLeast(*p, 1.0f));
        EXPECT_EQ(h.findNearest(*p, false, false), h.find(*p));
    }
}

TEST(C3DHash, DoubleInstance)
{
    // The same hash over double, with exact distances: from 1, the points 0 and 3 are 1 and 2
    // away, and findNearest leaves both in m_hits.
    Mesh::C3DHash<DPt, double> h;
    h.setCellSize(10.0);
    DPt a(0, 0, 0), b(3, 0, 0);
    DPt* sa = h.insert(&a, false, false);
    DPt* sb = h.insert(&b, false, false);
    h.updateCellBoxes();
    DPt q(1, 0, 0);
    EXPECT_EQ(h.findNearest(q, false, false), sa);
    ASSERT_EQ(h.m_hits.count, 2);
    EXPECT_EQ(h.m_hits[0], sa);
    EXPECT_EQ(h.m_hits[1], sb);
    EXPECT_EQ(h.m_distances[0], 1.0);
    EXPECT_EQ(h.m_distances[1], 2.0);
    // The double order tells apart what single precision would not.
    DPt c(1e-12, 0, 0);
    EXPECT_NE(h.insert(&c, false, false), sa);
    EXPECT_EQ(h.elementCount(), 3);
    CBox<double, 3> box = h.boundingBox();
    EXPECT_EQ(box.maxCorner[0], 3.0);
    Mesh::C3DHash<DPt, double> empty;
    // An empty double hash still reports ±FLT_MAX, widened to double, as its empty box.
    CBox<double, 3> none = empty.boundingBox();
    EXPECT_EQ(none.minCorner[0], double(FLT_MAX));
    EXPECT_EQ(none.maxCorner[0], -double(FLT_MAX));
}

TEST(C3DHash, DistanceOrderedElementsAreFoundAnywhereInTheirCell)
{
    // Every order of up to five elements in one cell; a key near any of them finds it.
    const std::vector<double> xs = {0.0, 1.0, 2.0, 3.0, 4.0};
    // For every permutation of the first n positions, all in cell 0. A key 0.054 away (offset
    // 0.05, 0.02) is within 0.1 of its element, so find and insert return that element and the
    // count does not grow.
    for (int n = 1; n <= 5; ++n) {
        std::vector<int> order(n);
        for (int i = 0; i < n; ++i)
            order[i] = i;
        do {
            Mesh::C3DHash<FarPt, double> h;
            h.setCellSize(100.0);
            std::vector<FarPt*> stored(n);
            for (int i : order) {
                FarPt p(xs[i], 0, 0);
                stored[i] = h.insert(&p, true, false);
            }
            ASSERT_EQ(h.elementCount(), n);
            for (int i = 0; i < n; ++i) {
                FarPt near(xs[i] + 0.05, 0.02, 0);
                EXPECT_EQ(h.find(near), stored[i]);
                EXPECT_EQ(h.insert(&near, true, false), stored[i]);
            }
            EXPECT_EQ(h.elementCount(), n);
        } while (std::next_permutation(order.begin(), order.end()));
    }
    // A new element goes just before the last one.
    Mesh::C3DHash<FarPt, double> h;
    h.setCellSize(100.0);
    // Since less is true both ways for distinct points, there is no sorted place for d, and it
    // lands at index 2 of the four.
    FarPt a(0, 0, 0), b(1, 0, 0), c(2, 0, 0), d(5, 0, 0);
    h.insert(&a, true, false);
    h.insert(&b, true, false);
    h.insert(&c, true, false);
    FarPt* sd = h.insert(&d, true, false);
    ASSERT_EQ(h.m_cells[0]->m_elements.count, 4);
    EXPECT_EQ(h.m_cells[0]->m_elements[2], sd);
}

TEST(VertexOrder, LexicographicAndNaNNeverEqual)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // m is -0.0 and compares equal to 0.0 both ways. A NaN coordinate makes vertexOrder true in
    // both directions, so n equals nothing, not even itself. Doubles order by the first coordinate
    // that differs, here y.
    CVertex<float, 3> a(1, 2, 3), b(1, 2, 4), c(0.0f, 2, 3), m(-0.0f, 2, 3), n(nan, 2, 3);
    EXPECT_TRUE(vertexOrder(a, b));
    EXPECT_FALSE(vertexOrder(b, a));
    EXPECT_FALSE(vertexOrder(a, a));
    EXPECT_FALSE(vertexOrder(c, m));
    EXPECT_FALSE(vertexOrder(m, c));
    EXPECT_TRUE(vertexOrder(n, a));
    EXPECT_TRUE(vertexOrder(a, n));
    EXPECT_TRUE(vertexOrder(n, n));
    CVertex<double, 3> da(1, 5, 0), db(1, 2, 9);
    EXPECT_FALSE(vertexOrder(da, db));
    EXPECT_TRUE(vertexOrder(db, da));
}

TEST(C3DCell, CopyIsDeepAndUpdateBoxResets)
{
    Pt::alive = 0;
    {
        // insertAt at -1 and then at 0 gives (1,2,3) followed by (4,5,6). The copy allocates its
        // own elements (4 alive) with capacity equal to count, and keeps the indices and the box.
        Mesh::C3DCell<Pt, float> cell(1, 2, 3);
        cell.m_elements.insertAt(new Pt(1, 2, 3), -1);
        cell.m_elements.insertAt(new Pt(4, 5, 6), 0);
        cell.updateBox();
        Mesh::C3DCell<Pt, float> copy(cell);
        EXPECT_EQ(copy.m_i, 1);
        EXPECT_EQ(copy.m_k, 3);
        ASSERT_EQ(copy.m_elements.count, 2);
        EXPECT_EQ(copy.m_elements.capacity, 2);
        EXPECT_NE(copy.m_elements[0], cell.m_elements[0]);
        EXPECT_EQ((*copy.m_elements[1])[2], 6.0f);
        EXPECT_EQ(copy.m_box.maxCorner[1], 5.0f);
        EXPECT_EQ(Pt::alive, 4);
        Mesh::C3DCell<Pt, float> empty;
        // updateBox on an empty cell leaves the empty ±FLT_MAX box.
        empty.updateBox();
        EXPECT_EQ(empty.m_box.minCorner[2], FLT_MAX);
        EXPECT_EQ(empty.m_box.maxCorner[2], -FLT_MAX);
        // Whatever index a default cell has, cellLess against cell (1, 2, 3) follows m_i.
        EXPECT_TRUE(Mesh::cellLess(empty, cell) == (empty.m_i < 1));
    }
    EXPECT_EQ(Pt::alive, 0);
}

}  // namespace
