// The weld, the polygon-edge list and the line hit queries give, bit for bit, what the plain
// algorithms give: the plain ones are written out here (one sort of all vertices, one quick sort
// of all records, every hash cell tested, every open side solved) and compared with the mesh's on
// generated meshes and a few thousand lines each.
#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "containers/mesh_sorts.h"
#include "containers/parallel_blocks.h"
#include "containers/sort.h"
#include "mesh/centroid_hash.h"
#include "mesh/flat_mesh.h"
#include "mesh/mesh_hits.h"
#include "numerics/matrix.h"
#include "support/capture_output.h"

namespace {

using testsupport::captureStdout;

typedef Mesh::CBaseMesh::CPolygonEdge Edge;
typedef Mesh::CBaseMesh::CBaseHitInfo Hit;

// Facets with corners of their own, as a facet-wise file delivers them.
struct Soup {
    std::vector<std::array<float, 3>> corners;
    std::vector<std::vector<int>> facets;

    void add(std::initializer_list<std::array<float, 3>> points)
    {
        std::vector<int> facet;
        for (const auto &p : points) {
            facet.push_back(int(corners.size()));
            corners.push_back(p);
        }
        facets.push_back(facet);
    }
};

float sheetHeight(double x, double y) { return float(0.6 * std::sin(0.9 * x) * std::cos(0.7 * y) + 0.05 * x); }

// A wavy sheet over [0, 10] x [0, 10], two triangles per grid square.
Soup sheet(int n)
{
    Soup s;
    auto p = [n](int i, int j) {
        const double x = 10.0 * i / n, y = 10.0 * j / n;
        return std::array<float, 3>{float(x), float(y), sheetHeight(x, y)};
    };
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            s.add({p(i, j), p(i + 1, j), p(i + 1, j + 1)});
            s.add({p(i, j), p(i + 1, j + 1), p(i, j + 1)});
        }
    }
    return s;
}

// A closed sphere of radius 3 around (1, -2, 0.5): rings of quads split into triangles, fans at
// the poles, every triangle counter-clockwise seen from outside.
Soup sphereSoup(int rings, int segments)
{
    Soup s;
    auto p = [&](int r, int k) {
        const double theta = 3.141592653589793 * r / rings, phi = 6.283185307179586 * (k % segments) / segments;
        if (r == 0)
            return std::array<float, 3>{1.0f, -2.0f, 3.5f};
        if (r == rings)
            return std::array<float, 3>{1.0f, -2.0f, -2.5f};
        return std::array<float, 3>{float(1.0 + 3.0 * std::sin(theta) * std::cos(phi)),
                                    float(-2.0 + 3.0 * std::sin(theta) * std::sin(phi)),
                                    float(0.5 + 3.0 * std::cos(theta))};
    };
    for (int r = 0; r < rings; ++r) {
        for (int k = 0; k < segments; ++k) {
            if (r > 0)
                s.add({p(r, k), p(r + 1, k), p(r, k + 1)});
            if (r + 1 < rings)
                s.add({p(r, k + 1), p(r + 1, k), p(r + 1, k + 1)});
        }
    }
    return s;
}

// A sheet with facets repeated (the same corners twice, and once reversed), facets of zero area
// (a repeated corner, three collinear corners), quads, -0 beside +0, and an island of facets
// away from the rest.
Soup messy()
{
    Soup s = sheet(24);
    const std::size_t plain = s.facets.size();
    for (std::size_t f = 0; f < plain; f += 37) {
        std::vector<std::array<float, 3>> c;
        for (int k : s.facets[f])
            c.push_back(s.corners[std::size_t(k)]);
        s.add({c[0], c[1], c[2]});
        if (f % 2 == 0)
            s.add({c[2], c[1], c[0]});
    }
    s.add({{2.0f, 2.0f, 0.0f}, {2.0f, 2.0f, 0.0f}, {3.0f, 2.5f, 0.1f}});
    s.add({{4.0f, 4.0f, 1.0f}, {5.0f, 5.0f, 1.0f}, {6.0f, 6.0f, 1.0f}});
    s.add({{-0.0f, 12.0f, 0.0f}, {1.0f, 12.0f, 0.0f}, {1.0f, 13.0f, -0.0f}, {0.0f, 13.0f, 0.0f}});
    s.add({{0.0f, 12.0f, -0.0f}, {0.0f, 13.0f, 0.0f}, {-1.0f, 13.0f, 0.0f}, {-1.0f, 12.0f, 0.0f}});
    s.add({{7.0f, 12.0f, 0.5f}, {8.0f, 12.2f, 0.5f}, {7.5f, 13.0f, 0.7f}});
    return s;
}

void load(CFlatMesh &mesh, const Soup &soup)
{
    CLocalVertex3f v;
    for (const auto &c : soup.corners) {
        v[0] = c[0];
        v[1] = c[1];
        v[2] = c[2];
        mesh.addVertex(v);
    }
    for (const auto &f : soup.facets)
        mesh.addPolygon(f.data(), int(f.size()));
}

std::vector<std::array<float, 3>> verticesOf(const CFlatMesh &mesh)
{
    std::vector<std::array<float, 3>> v(std::size_t(mesh.getVertexCount(1)));
    CLocalVertex3f p;
    for (std::size_t i = 0; i < v.size(); ++i) {
        mesh.getVertex(int(i), p);
        v[i] = {p[0], p[1], p[2]};
    }
    return v;
}

std::vector<std::vector<int>> polygonsOf(const CFlatMesh &mesh)
{
    std::vector<std::vector<int>> all(std::size_t(mesh.getFacetCount()));
    for (std::size_t p = 0; p < all.size(); ++p)
        for (int k = 0; k < mesh.getCornerCount(int(p)); ++k)
            all[p].push_back(mesh.getCornerIndex(int(p), k));
    return all;
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The weld by one index quick sort of all vertices under the lexicographic order; the copies of
// a welded position are written in vertex order, the last one staying.
void plainWeld(const std::vector<std::array<float, 3>> &vertices, std::vector<std::vector<int>> &polygons,
               std::vector<std::array<float, 3>> &welded)
{
    const int n = int(vertices.size());
    std::vector<int> order(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        order[std::size_t(i)] = i;
    auto less = [&](int a, int b) {
        for (int c = 0; c < 3; ++c) {
            if (vertices[std::size_t(a)][std::size_t(c)] < vertices[std::size_t(b)][std::size_t(c)])
                return true;
            if (vertices[std::size_t(b)][std::size_t(c)] < vertices[std::size_t(a)][std::size_t(c)])
                return false;
        }
        return false;
    };
    ZQ::detail::sortIndices(order.data(), n, less);
    std::vector<int> renumber(static_cast<std::size_t>(n));
    int m = 0;
    renumber[std::size_t(order[0])] = 0;
    for (int k = 1; k < n; ++k) {
        if (less(order[std::size_t(k - 1)], order[std::size_t(k)]))
            ++m;
        renumber[std::size_t(order[std::size_t(k)])] = m;
    }
    welded.assign(std::size_t(m + 1), {0, 0, 0});
    for (int i = 0; i < n; ++i)
        welded[std::size_t(renumber[std::size_t(i)])] = vertices[std::size_t(i)];
    for (auto &p : polygons)
        for (int &v : p)
            v = renumber[std::size_t(v)];
}

// One record per polygon side, one quick sort of the records by their unordered vertex pair,
// and every further side of an edge linked with the first side of its group.
std::vector<Edge> plainEdges(const CFlatMesh &mesh)
{
    std::vector<Edge> records;
    CLocalVertex3f P, Q;
    for (int p = 0; p < mesh.getFacetCount(); ++p) {
        const int n = mesh.getCornerCount(p);
        int prev = mesh.getCornerIndex(p, 0);
        mesh.getVertex(prev, P);
        for (int k = 1; k <= n; ++k) {
            const int v = mesh.getCornerIndex(p, k % n);
            Edge e;
            e.from = prev;
            e.to = v;
            e.polygon = p;
            mesh.getVertex(v, Q);
            float sum = 0.0f;
            for (int i = 0; i < 3; ++i)
                sum += (Q[i] - P[i]) * (Q[i] - P[i]);
            double length = std::sqrt(double(sum));
            e.length = float(length < 2.2e-16 ? 2.2e-16 : length);
            records.push_back(e);
            prev = v;
            P = Q;
        }
    }
    quickSortRecords(records.data(), 0, int(records.size()) - 1, &Mesh::lessPolygonEdge);
    int head = 0;
    for (int s = 1; s < int(records.size()); ++s) {
        Edge &h = records[std::size_t(head)];
        Edge &r = records[std::size_t(s)];
        if (Mesh::lessPolygonEdge(h, r)) {
            head = s;
            continue;
        }
        if (h.other == -1)
            h.addPolygon(r.polygon);
        if (r.other == -1)
            r.addPolygon(h.polygon);
    }
    return records;
}

// The mesh with the plain facet test: no facet bounds, every facet's corners fetched.
class PlainFlatMesh : public CFlatMesh {
public:
    bool keepsFacetBounds() const override { return false; }
};

// Reads the soup into the mesh the way the readers do, checking the weld and the edge list
// against the plain ones on the way, then builds the centroid hash.
void prepare(CFlatMesh &mesh, const Soup &soup, double divisions)
{
    load(mesh, soup);
    std::vector<std::vector<int>> polygons = polygonsOf(mesh);
    std::vector<std::array<float, 3>> welded;
    plainWeld(verticesOf(mesh), polygons, welded);
    captureStdout([&] { mesh.stitchVertices(1e-8); });
    const std::vector<std::array<float, 3>> vertices = verticesOf(mesh);
    ASSERT_EQ(vertices.size(), welded.size());
    for (std::size_t i = 0; i < vertices.size(); ++i)
        for (int c = 0; c < 3; ++c)
            ASSERT_TRUE(sameBits(vertices[i][std::size_t(c)], welded[i][std::size_t(c)])) << "vertex " << i;
    ASSERT_EQ(polygonsOf(mesh), polygons);

    captureStdout([&] { mesh.buildPolygonEdges(); });
    // After an orientation repair the list is the one of the repaired polygons.
    const std::vector<Edge> expected = plainEdges(mesh);
    ASSERT_EQ(mesh.polygonEdges.count, int(expected.size()));
    for (std::size_t e = 0; e < expected.size(); ++e) {
        const Edge &a = mesh.polygonEdges.items[e];
        const Edge &b = expected[e];
        ASSERT_TRUE(a.from == b.from && a.to == b.to && a.polygon == b.polygon && a.other == b.other &&
                    a.flag == b.flag && sameBits(a.length, b.length))
            << "record " << e;
    }
    mesh.computeBoundingBox();
    captureStdout([&] { mesh.buildCentroidHash(divisions, -1.0); });
    ASSERT_GT(mesh.centroidHash.cellCount(), 0);
}

struct Line {
    CLocalVertex3f origin;
    CLocalVector3f direction;
};

// The first three corners of the facet, and weights a, b >= 0 with a + b <= 1 drawn at random:
// c0 + a (c1 - c0) + b (c2 - c0) is a point of that triangle.
void trianglePoint(CFlatMesh &mesh, int f, std::mt19937 &rng, CLocalVertex3f &c0, CLocalVertex3f &c1,
                   CLocalVertex3f &c2, double &a, double &b)
{
    std::uniform_real_distribution<double> u(0.0, 1.0);
    mesh.getCorner(f, 0, c0);
    mesh.getCorner(f, 1, c1);
    mesh.getCorner(f, 2, c2);
    a = u(rng);
    b = u(rng);
    if (a + b > 1.0) {
        a = 1.0 - a;
        b = 1.0 - b;
    }
}

// Lines through random points of random facets in random directions, along the axes, through
// vertices, through points of polygon sides, beside the mesh and far from it, and with a
// direction that is not of unit length.
std::vector<Line> linesFor(CFlatMesh &mesh, unsigned seed, int count)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::normal_distribution<double> g(0.0, 1.0);
    const CBox<float, 3> box = mesh.getBoundingBox();
    double extent = 0.0;
    for (int a = 0; a < 3; ++a)
        extent = std::max(extent, double(box.maxCorner[a]) - double(box.minCorner[a]));
    const int facets = mesh.getFacetCount();
    std::vector<Line> lines;
    CLocalVertex3f c0, c1, c2;
    for (int n = 0; n < count; ++n) {
        const int kind = n % 8;
        double p[3], d[3];
        int f = int(u(rng) * facets) % facets;
        while (mesh.getCornerCount(f) < 3)
            f = (f + 1) % facets;
        double a = 0.0, b = 0.0;
        trianglePoint(mesh, f, rng, c0, c1, c2, a, b);
        for (int k = 0; k < 3; ++k)
            p[k] = c0[k] + a * (c1[k] - c0[k]) + b * (c2[k] - c0[k]);
        double length = 0.0;
        for (double &x : d) {
            x = g(rng);
            length += x * x;
        }
        length = std::sqrt(length);
        for (double &x : d)
            x /= length;
        switch (kind) {
        case 2:  // along an axis
        case 3:
            d[0] = d[1] = d[2] = 0.0;
            d[n % 3] = (n / 3) % 2 ? 1.0 : -1.0;
            break;
        case 4:  // through a corner
            for (int k = 0; k < 3; ++k)
                p[k] = c1[k];
            if (n % 16 == 4) {
                d[0] = d[1] = d[2] = 0.0;
                d[2] = 1.0;
            }
            break;
        case 5:  // through a point of a side
            for (int k = 0; k < 3; ++k)
                p[k] = c0[k] + a * (c2[k] - c0[k]);
            if (n % 16 == 5) {
                d[0] = d[1] = d[2] = 0.0;
                d[(n / 16) % 3] = 1.0;
            }
            break;
        case 6:  // beside the box, in a plane parallel to one of its faces: misses
        {
            const int axis = (n / 8) % 3;
            p[axis] = (n / 24) % 2 ? box.maxCorner[axis] + (0.01 + 0.3 * u(rng)) * extent
                                   : box.minCorner[axis] - (0.01 + 0.3 * u(rng)) * extent;
            d[axis] = 0.0;
            length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            if (length < 1e-6) {
                d[(axis + 1) % 3] = 1.0;
                length = 1.0;
            }
            for (double &x : d)
                x /= length;
            break;
        }
        case 7:  // far away, and a few with a direction of length 2
            if (n % 32 == 7) {
                for (double &x : d)
                    x *= 2.0;
            } else {
                for (int k = 0; k < 3; ++k)
                    p[k] += 3.0 * extent * (k == 0 ? 1.0 : 0.3);
            }
            break;
        default:
            break;
        }
        Line line;
        for (int k = 0; k < 3; ++k) {
            line.origin[k] = float(p[k] - (2.0 + 3.0 * u(rng)) * d[k]);
            line.direction[k] = float(d[k]);
        }
        lines.push_back(line);
    }
    return lines;
}

void expectSameHits(const ZQ::Set<Hit> &a, const ZQ::Set<Hit> &b, const std::string &where)
{
    ASSERT_EQ(a.count, b.count) << where;
    for (int h = 0; h < a.count; ++h) {
        const Hit &x = *a.items[h];
        const Hit &y = *b.items[h];
        bool same = x.facet == y.facet && x.isFallback == y.isFallback && sameBits(x.distance, y.distance);
        for (int k = 0; k < 3; ++k)
            same = same && sameBits(x[k], y[k]) && sameBits(x.normal[k], y.normal[k]);
        ASSERT_TRUE(same) << where << ", hit " << h;
    }
}

// The open side whose segment passes nearest to the line, every open side solved in list order:
// its polygon and first vertex, or -1.
int plainNearestOpenSide(CFlatMesh &mesh, const CVertex<float, 3> &origin, const CVector<float, 3> &direction,
                         CLocalVertex3f &start)
{
    const double P[3] = {origin[0], origin[1], origin[2]};
    double D[3] = {direction[0], direction[1], direction[2]};
    const double length = std::sqrt(D[0] * D[0] + D[1] * D[1] + D[2] * D[2]);
    for (double &x : D)
        x /= length;
    float best = FLT_MAX;
    int winner = -1;
    CLocalVertex3f q0, q1;
    CMatrix system(2, Symmetric);
    Vector rhs(2), solution(2);
    for (int e = 0; e < mesh.polygonEdges.count; ++e) {
        const Edge &edge = mesh.polygonEdges.items[e];
        if (!edge.isBoundary() || !mesh.getVertex(edge.from, q0) || !mesh.getVertex(edge.to, q1))
            continue;
        double E[3], W[3];
        for (int i = 0; i < 3; ++i) {
            E[i] = double(q1[i]) - double(q0[i]);
            W[i] = double(q0[i]) - P[i];
        }
        system.reset(Symmetric, 2);
        system.at(0, 0) = E[0] * E[0] + E[1] * E[1] + E[2] * E[2];
        system.at(1, 0) = -(E[0] * D[0] + E[1] * D[1] + E[2] * D[2]);
        system.at(1, 1) = 1.0;
        rhs[0] = -(E[0] * W[0] + E[1] * W[1] + E[2] * W[2]);
        rhs[1] = D[0] * W[0] + D[1] * W[1] + D[2] * W[2];
        double distance = DBL_MAX;
        if (system.factorize(SingularStop, 2.2e-16) == 0) {
            system.solve(solution, rhs);
            const double s = solution[0] < 0.0 ? 0.0 : (solution[0] > 1.0 ? 1.0 : solution[0]);
            double gap2 = 0.0;
            for (int i = 0; i < 3; ++i) {
                const double gap = double(q0[i]) + s * E[i] - P[i] - solution[1] * D[i];
                gap2 += gap * gap;
            }
            distance = std::sqrt(gap2);
        }
        if (float(distance) < best && mesh.getFacetQuality(edge.polygon) >= 0.0001) {
            best = float(distance);
            winner = edge.polygon;
            start = q0;
        }
    }
    return winner;
}

class ImportEquivalence : public ::testing::TestWithParam<int> {};

TEST_P(ImportEquivalence, FastPathsGiveThePlainResults)
{
    CFlatMesh mesh;
    PlainFlatMesh plainMesh;
    const int which = GetParam();
    const Soup soup = which == 0 ? sheet(60) : (which == 1 ? sphereSoup(40, 70) : messy());
    prepare(mesh, soup, which == 1 ? 120.0 : 200.0);
    if (HasFatalFailure())
        return;
    prepare(plainMesh, soup, which == 1 ? 120.0 : 200.0);
    if (HasFatalFailure())
        return;

    ZQ::List<int> allCells;
    for (int c = 0; c < mesh.centroidHash.cellCount(); ++c)
        allCells.append(c);
    const std::vector<Line> lines = linesFor(mesh, 100u + unsigned(which), 2000);
    ZQ::Set<Hit> fast, plain, fallback;
    int hitLines = 0, fallbackLines = 0;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const Line &line = lines[n];
        const std::string where = "line " + std::to_string(n);
        fast.clear(true, false);
        plain.clear(true, false);
        mesh.getHashedHits(line.origin, line.direction, fast, true, false, false, nullptr, 0.0);
        plainMesh.getHashedHits(line.origin, line.direction, plain, true, false, false, &allCells, 0.0);
        expectSameHits(fast, plain, where);
        if (HasFatalFailure())
            return;

        // The line query of the mesh queries: the same cells, in hash order.
        ZQ::List<int> nearFast, nearPlain;
        mesh.getCentroidsNearLine(line.origin, line.direction, nearFast, 2.0);
        const double r = 2.0 * mesh.centroidHash.m_cellSize;
        const double o[3] = {line.origin[0], line.origin[1], line.origin[2]};
        const double d[3] = {line.direction[0], line.direction[1], line.direction[2]};
        for (int c = 0; c < mesh.centroidHash.cellCount(); ++c) {
            const auto *cell = mesh.centroidHash.m_cells.items[c];
            if (r * r > Mesh::cellCentreDistance2(*cell, o, d)) {
                for (int e = 0; e < cell->m_elements.count; ++e)
                    nearPlain.append(cell->m_elements.items[e]->facet);
            }
        }
        ASSERT_EQ(std::vector<int>(nearFast.items, nearFast.items + nearFast.count),
                  std::vector<int>(nearPlain.items, nearPlain.items + nearPlain.count))
            << where;

        CLocalVertex3f first, start;
        const bool found = mesh.getFirstHit(line.origin, line.direction, first, 0.0);
        if (plain.count > 0) {
            ++hitLines;
            ASSERT_TRUE(found) << where;
            for (int k = 0; k < 3; ++k)
                ASSERT_TRUE(sameBits(first[k], (*plain.items[0])[k])) << where;
            continue;
        }
        // A miss: the boundary fallback against the plain scan of the open sides.
        fallback.clear(true, false);
        mesh.getNearestBoundaryHit(line.origin, line.direction, fallback, -1, 0.0);
        const int winner = plainNearestOpenSide(mesh, line.origin, line.direction, start);
        ASSERT_EQ(fallback.count, winner >= 0 ? 1 : 0) << where;
        ASSERT_EQ(found, winner >= 0) << where;
        if (winner < 0)
            continue;
        ++fallbackLines;
        const Hit &h = *fallback.items[0];
        EXPECT_EQ(h.facet, winner) << where;
        CLocalVector3f normal;
        mesh.getFacetNormal(winner, normal);
        double s = 0.0, nd = 0.0;
        for (int k = 0; k < 3; ++k) {
            s += (double(start[k]) - double(line.origin[k])) * normal[k];
            nd += double(normal[k]) * double(line.direction[k]);
        }
        if (std::fabs(nd) > 1e-14) {
            for (int k = 0; k < 3; ++k)
                ASSERT_TRUE(sameBits(h[k], float(double(line.origin[k]) + s / nd * double(line.direction[k]))))
                    << where;
        }
        for (int k = 0; k < 3; ++k)
            ASSERT_TRUE(sameBits(first[k], h[k])) << where;
    }
    fast.clear(true, false);
    plain.clear(true, false);
    fallback.clear(true, false);
    // The lines reach both paths.
    EXPECT_GT(hitLines, 500);
    if (which != 1) {
        EXPECT_GT(fallbackLines, 100);
    }
}

INSTANTIATE_TEST_SUITE_P(SheetSphereAndMessyMesh, ImportEquivalence, ::testing::Values(0, 1, 2));

// The weld and the edge list worked out in ranges side by side (forced on these small meshes)
// give the plain results too, and the centroid hash files the same points in the same cells as
// the build on one thread.
TEST(ImportEquivalence, SideBySideReadGivesThePlainResults)
{
    for (int which = 0; which < 3; ++which) {
        const Soup soup = which == 0 ? sheet(60) : (which == 1 ? sphereSoup(40, 70) : messy());
        CFlatMesh serial;
        ZQ::setRangeLimitForTesting(1, true);
        prepare(serial, soup, 200.0);
        CFlatMesh mesh;
        ZQ::setRangeLimitForTesting(5, true);
        prepare(mesh, soup, 200.0);
        ZQ::setRangeLimitForTesting(0, false);
        ASSERT_FALSE(HasFatalFailure()) << "mesh " << which;
        ASSERT_EQ(serial.centroidHash.cellCount(), mesh.centroidHash.cellCount());
        for (int c = 0; c < mesh.centroidHash.cellCount(); ++c) {
            const auto &x = *serial.centroidHash.m_cells.items[c];
            const auto &y = *mesh.centroidHash.m_cells.items[c];
            ASSERT_TRUE(x.m_i == y.m_i && x.m_j == y.m_j && x.m_k == y.m_k && x.m_elements.count == y.m_elements.count)
                << "mesh " << which << ", cell " << c;
            for (int k = 0; k < x.m_elements.count; ++k) {
                const Mesh::CFacetCentroid &p = *x.m_elements.items[k];
                const Mesh::CFacetCentroid &q = *y.m_elements.items[k];
                ASSERT_TRUE(p.facet == q.facet && sameBits(p[0], q[0]) && sameBits(p[1], q[1]) && sameBits(p[2], q[2]))
                    << "mesh " << which << ", cell " << c;
            }
        }
    }
}

// Lines through random points of the listed facets in random directions and along the axes.
std::vector<Line> linesThroughFacets(CFlatMesh &mesh, const std::vector<int> &facets, unsigned seed, int count)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> g(0.0, 1.0);
    std::vector<Line> lines;
    CLocalVertex3f c0, c1, c2;
    for (int n = 0; n < count; ++n) {
        const int f = facets[std::size_t(n) % facets.size()];
        double a = 0.0, b = 0.0;
        trianglePoint(mesh, f, rng, c0, c1, c2, a, b);
        double d[3] = {g(rng), g(rng), g(rng)};
        if (n % 4 == 3) {
            d[0] = d[1] = d[2] = 0.0;
            d[(n / 4) % 3] = 1.0;
        }
        const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        Line line;
        for (int k = 0; k < 3; ++k) {
            const double p = c0[k] + a * (c1[k] - c0[k]) + b * (c2[k] - c0[k]);
            line.direction[k] = float(d[k] / length);
            line.origin[k] = float(p - 3.0 * d[k] / length);
        }
        lines.push_back(line);
    }
    return lines;
}

// The hits of every facet (each facet tested, as with a margin) and of getHits, on the mesh with
// facet bounds and on the plain one, for the lines.
void expectSameFacetHits(CFlatMesh &mesh, CFlatMesh &plainMesh, const std::vector<Line> &lines,
                         const std::string &where)
{
    ZQ::List<int> all;
    for (int f = 0; f < mesh.getFacetCount(); ++f)
        all.append(f);
    ASSERT_EQ(plainMesh.getFacetCount(), mesh.getFacetCount()) << where;
    ZQ::Set<Hit> fast, plain;
    int hitLines = 0;
    for (std::size_t n = 0; n < lines.size() && !::testing::Test::HasFatalFailure(); ++n) {
        const Line &line = lines[n];
        for (const double margin : {0.0, 0.01, -0.01}) {
            const std::string at = where + ", line " + std::to_string(n) + ", margin " + std::to_string(margin);
            fast.clear(true, false);
            plain.clear(true, false);
            hitFacetList(mesh, all, line.origin, line.direction, fast, true, false, margin);
            hitFacetList(plainMesh, all, line.origin, line.direction, plain, true, false, margin);
            expectSameHits(fast, plain, at);
            hitLines += fast.count > 0 ? 1 : 0;
        }
        fast.clear(true, false);
        plain.clear(true, false);
        mesh.getHits(line.origin, line.direction, fast, true, false, false, nullptr, 0.0);
        plainMesh.getHits(line.origin, line.direction, plain, true, false, false, nullptr, 0.0);
        expectSameHits(fast, plain, where + ", getHits, line " + std::to_string(n));
    }
    fast.clear(true, false);
    plain.clear(true, false);
    EXPECT_GT(hitLines, int(lines.size())) << where;
}

// A wavy sheet with open sides, prepared twice: with facet bounds and kept open-side ends, and as
// the plain mesh that keeps neither.
class ChangedSheet : public ::testing::Test {
protected:
    void SetUp() override
    {
        const Soup soup = sheet(24);
        prepare(mesh, soup, 60.0);
        ASSERT_FALSE(HasFatalFailure());
        prepare(plainMesh, soup, 60.0);
    }
    // The vertex nearest to (x, y) across the sheet.
    int vertexNear(double x, double y)
    {
        int nearest = 0;
        double best = DBL_MAX;
        CLocalVertex3f p;
        for (int v = 0; v < mesh.getVertexCount(1); ++v) {
            mesh.getVertex(v, p);
            const double d = (p[0] - x) * (p[0] - x) + (p[1] - y) * (p[1] - y);
            if (d < best) {
                best = d;
                nearest = v;
            }
        }
        return nearest;
    }

    CFlatMesh mesh;
    PlainFlatMesh plainMesh;
};

// The facet bounds follow every change of the geometry: after the bounds of all facets were
// taken, a vertex moves, polygons go and come back, a polygon is added; the hits of the lines
// through the changed facets stay those of the plain facet test.
TEST_F(ChangedSheet, FacetBoundsFollowChangesOfTheMesh)
{

    // The vertex nearest to (5, 5) and the facets around it.
    auto facetsAround = [](CFlatMesh &m, int vertex) {
        std::vector<int> facets;
        for (int f = 0; f < m.getFacetCount(); ++f)
            for (int k = 0; k < m.getCornerCount(f); ++k)
                if (m.getCornerIndex(f, k) == vertex)
                    facets.push_back(f);
        return facets;
    };
    const int centre = vertexNear(5.0, 5.0);
    // Every facet's bound taken.
    expectSameFacetHits(mesh, plainMesh, linesFor(mesh, 7u, 20), "before");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(mesh.facetBounds.records.size(), std::size_t(mesh.getFacetCount()));

    struct Change {
        const char *name;
        std::function<std::vector<int>(CFlatMesh &)> apply;  // answers the changed facets
    };
    const std::vector<Change> changes = {
        {"vertex moved",
         [&](CFlatMesh &m) {
             CLocalVertex3f p;
             m.getVertex(centre, p);
             p[2] += 1.5f;
             p[0] += 0.3f;
             m.setVertex(centre, p);
             return facetsAround(m, centre);
         }},
        {"first rows deleted",
         [&](CFlatMesh &m) {
             std::vector<int> rows;
             for (int f = 0; f < 96; ++f)
                 rows.push_back(f);
             m.deleteFacets(rows.data(), int(rows.size()), true);
             return facetsAround(m, centre);
         }},
        {"deletion undone",
         [&](CFlatMesh &m) {
             m.undo();
             std::vector<int> restored;
             for (int f = m.getFacetCount() - 96; f < m.getFacetCount(); ++f)
                 restored.push_back(f);
             return restored;
         }},
        {"polygon added",
         [&](CFlatMesh &m) {
             const int corners[4] = {centre, centre + 1, 0, 3};
             m.addPolygon(corners, 4);
             return std::vector<int>{m.getFacetCount() - 1};
         }},
    };
    unsigned seed = 20;
    for (const Change &change : changes) {
        const std::vector<int> facets = change.apply(mesh);
        ASSERT_EQ(change.apply(plainMesh), facets) << change.name;
        ASSERT_FALSE(facets.empty()) << change.name;
        std::vector<Line> lines = linesThroughFacets(mesh, facets, seed++, 60);
        const std::vector<Line> more = linesFor(mesh, seed++, 20);
        lines.insert(lines.end(), more.begin(), more.end());
        expectSameFacetHits(mesh, plainMesh, lines, change.name);
        ASSERT_FALSE(HasFatalFailure());
    }
}

// The boundary fallback keeps the end points of the open sides between calls. After a vertex of an
// open side moved, and after polygons went and came back, the fallback and the first hit of lines
// beside the sheet stay those of the plain mesh, which fetches the end points on every call.
TEST_F(ChangedSheet, OpenSideEndsFollowChangesOfTheMesh)
{
    // The vertex of the open side y = 0 nearest to x = 5.
    const int moved = vertexNear(5.0, 0.0);
    // Steep lines beside the sheet: half of them beside the moved vertex, the others beside any
    // of the four open sides.
    std::vector<Line> lines;
    {
        std::mt19937 rng(31u);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        for (int n = 0; n < 240; ++n) {
            double x = 5.0 + 2.0 * (u(rng) - 0.5), y = -0.1 - 1.5 * u(rng);
            if (n % 2 == 1) {
                const double along = 10.0 * u(rng), out = 0.1 + 1.4 * u(rng);
                switch ((n / 2) % 4) {
                case 0: x = along, y = -out; break;
                case 1: x = along, y = 10.0 + out; break;
                case 2: x = -out, y = along; break;
                default: x = 10.0 + out, y = along; break;
                }
            }
            double d[3] = {0.2 * (u(rng) - 0.5), 0.2 * (u(rng) - 0.5), 1.0};
            const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            Line line;
            for (int k = 0; k < 3; ++k)
                line.direction[k] = float(d[k] / length);
            line.origin[0] = float(x);
            line.origin[1] = float(y);
            line.origin[2] = -3.0f;
            lines.push_back(line);
        }
    }
    // Compares both meshes on the lines; answers the plain mesh's fallback hits, one a line.
    auto compare = [&](const std::string &where) -> std::vector<std::array<float, 3>> {
        std::vector<std::array<float, 3>> answers;
        ZQ::Set<Hit> fast, plain;
        for (std::size_t n = 0; n < lines.size() && !HasFatalFailure(); ++n) {
            const Line &line = lines[n];
            const std::string at = where + ", line " + std::to_string(n);
            fast.clear(true, false);
            plain.clear(true, false);
            mesh.getNearestBoundaryHit(line.origin, line.direction, fast, -1, 0.0);
            plainMesh.getNearestBoundaryHit(line.origin, line.direction, plain, -1, 0.0);
            expectSameHits(fast, plain, at);
            answers.push_back(plain.count > 0 ? std::array<float, 3>{(*plain.items[0])[0], (*plain.items[0])[1],
                                                                     (*plain.items[0])[2]}
                                              : std::array<float, 3>{0.0f, 0.0f, 0.0f});
            CLocalVertex3f a, b;
            const bool foundA = mesh.getFirstHit(line.origin, line.direction, a, 0.0);
            const bool foundB = plainMesh.getFirstHit(line.origin, line.direction, b, 0.0);
            bool same = foundA == foundB;
            for (int k = 0; k < 3 && foundA; ++k)
                same = same && sameBits(a[k], b[k]);
            EXPECT_TRUE(same) << at << ", first hit";
            if (!same)
                break;
        }
        fast.clear(true, false);
        plain.clear(true, false);
        return answers;
    };
    // The end points of every open side kept.
    const std::vector<std::array<float, 3>> before = compare("before");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(mesh.openSides.ends.size(), mesh.openSides.positions.size());

    struct Change {
        const char *name;
        std::function<void(CFlatMesh &)> apply;
        bool movesFallback;  // the undo keeps the edge list of the deletion: answers unchanged
    };
    const std::vector<Change> changes = {
        {"open-side vertex moved",
         [&](CFlatMesh &m) {
             CLocalVertex3f p;
             m.getVertex(moved, p);
             p[1] -= 1.0f;
             p[2] += 0.5f;
             m.setVertex(moved, p);
         },
         true},
        {"first rows deleted",
         [&](CFlatMesh &m) {
             std::vector<int> rows;
             for (int f = 0; f < 96; ++f)
                 rows.push_back(f);
             m.deleteFacets(rows.data(), int(rows.size()), true);
         },
         true},
        {"deletion undone", [&](CFlatMesh &m) { m.undo(); }, false},
    };
    std::vector<std::array<float, 3>> last = before;
    for (const Change &change : changes) {
        change.apply(mesh);
        change.apply(plainMesh);
        const std::vector<std::array<float, 3>> now = compare(change.name);
        ASSERT_FALSE(HasFatalFailure());
        // The change moves the fallback of many lines, so answers kept from before it would show.
        int differing = 0;
        for (std::size_t n = 0; n < now.size(); ++n)
            differing += now[n] != last[n] ? 1 : 0;
        if (change.movesFallback) {
            EXPECT_GT(differing, 20) << change.name;
        }
        last = now;
    }
}

// Vertices with a NaN coordinate are never welded and keep the numbering of the one sort of all
// vertices; the other vertices of the mesh are welded as usual.
TEST(ImportEquivalence, WeldWithNaNCoordinates)
{
    CFlatMesh mesh;
    Soup soup = sheet(3);
    const float nan = std::nanf("");
    soup.add({{nan, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {nan, 0.0f, 0.0f}});
    soup.add({{nan, 0.0f, 0.0f}, {0.0f, 0.0f, sheetHeight(0.0, 0.0)}, {2.0f, nan, 1.0f}});
    load(mesh, soup);
    captureStdout([&] { mesh.stitchVertices(1e-8); });
    const std::vector<std::array<float, 3>> v = verticesOf(mesh);
    int nanVertices = 0;
    for (const auto &p : v)
        nanVertices += (std::isnan(p[0]) || std::isnan(p[1])) ? 1 : 0;
    EXPECT_EQ(nanVertices, 4);
    // 16 grid points, the one extra point (1, 1, 0), and the four NaN corners.
    EXPECT_EQ(int(v.size()), 16 + 1 + 4);
    for (std::size_t i = 1; i + 4 < v.size(); ++i)
        EXPECT_TRUE(v[i - 1] < v[i]) << i;
}

}  // namespace
