#include "mesh/section_path.h"

#include <cfloat>
#include <cmath>
#include <iostream>
#include <unordered_map>
#include <vector>

#include "containers/vector.h"
#include "nurbs/line_curve.h"
#include "nurbs/nurbs_surf.h"

namespace {

typedef Mesh::C3DHash<CEdgeVertex_, float> EdgeHash;

// The first point of the hash (cell order, then element order) whose degree is g, or null.
CEdgeVertex_ *firstOfDegree(EdgeHash &hash, int g)
{
    for (EdgeHash::CIterator it(hash); it.current(); it.next())
        if (it.current()->neighbours.count == g)
            return it.current();
    return nullptr;
}

// A start point for the next walk: chain ends first, then loops, then branch points, then any
// point that still has links (so that no part of the graph is left unwalked).
CEdgeVertex_ *nextStart(EdgeHash &hash)
{
    for (int g = 1; g <= 3; ++g)
        if (CEdgeVertex_ *s = firstOfDegree(hash, g))
            return s;
    for (EdgeHash::CIterator it(hash); it.current(); it.next())
        if (it.current()->neighbours.count > 0)
            return it.current();
    return nullptr;
}

// Walks from s, unlinking every segment it follows; closed tells whether it came back to its
// start, or ended within r of it.
void walk(EdgeHash &hash, CEdgeVertex_ *s, float r, ZQ::List<CEdgeVertex_ *> &path, bool &closed)
{
    path.clear();
    closed = false;
    CEdgeVertex_ *cur = s;
    while (cur->neighbours.count > 0) {
        path.append(cur);
        CEdgeVertex_ *prev = cur;
        cur = prev->neighbours.items[0];
        prev->neighbours.removeAll(cur);
        cur->neighbours.removeAll(prev);
        if (cur->neighbours.count == 0) {
            // Dead end: continue with the nearest point within r that still has links.
            CEdgeVertex_ *best = nullptr;
            float fMin = FLT_MAX;
            if (hash.findWithin(*cur, r, true)) {
                for (int h = 0; h < hash.m_hits.count; ++h) {
                    CEdgeVertex_ *c = hash.m_hits.items[h];
                    if (c->neighbours.count > 0 && hash.m_distances.items[h] < fMin) {
                        fMin = hash.m_distances.items[h];
                        best = c;
                    }
                }
            }
            if (best) {
                cur = best;
                std::cout << "new Path continuation found, fMin=" << fMin << std::endl;
            }
        }
        if (cur->neighbours.count == 0) {
            if (path.count > 1 &&
                (cur == path.items[0] || distance2(static_cast<const CVertex<float, 3> &>(*path.items[0]),
                                                   static_cast<const CVertex<float, 3> &>(*cur)) < r * r))
                closed = true;
            if (path.count > 0 && path.last() != cur)
                path.append(cur);
        }
    }
}

// The degree-1 curve through the walk, or null when it has too few points or is shorter than
// minLength. A last point closer than nearDuplicate to the one before is dropped; so is the end
// of a closed walk that came back to (or within r of) its start, since a ring takes each point
// once.
NurbsSurf *pathCurve(ZQ::List<CEdgeVertex_ *> &path, bool closed, float r, double nearDuplicate, double minLength)
{
    if (path.count <= 2)
        return nullptr;
    auto point = [&path](int i) -> const CVertex<float, 3> & { return *path.items[i]; };
    if (std::sqrt(double(distance2(point(path.count - 1), point(path.count - 2)))) < nearDuplicate)
        path.truncate(path.count - 1);
    const bool backAtStart = path.last() == path.items[0] ||
                             std::sqrt(double(distance2(point(path.count - 1), point(0)))) < double(r);
    if (closed && backAtStart)
        path.truncate(path.count - 1);
    const int n = path.count;
    if (n < (closed ? 3 : 2))
        return nullptr;
    std::vector<Vector> points;
    points.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        points.push_back(Vector(double(point(i)[0]), double(point(i)[1]), double(point(i)[2])));
    NurbsSurf *curve = nullptr;
    if (closed) {
        curve = makeClosedPolylineCurve(points.data(), n);
    } else {
        const knots k(n - 1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
        curve = new NurbsSurf(&k, nullptr);
        Vector h(4);
        for (int i = 0; i < n; ++i) {
            h[0] = points[size_t(i)][0];
            h[1] = points[size_t(i)][1];
            h[2] = points[size_t(i)][2];
            h[3] = 1.0;
            curve->setControlPoint(i, 0, h);
        }
    }
    if (curve && curve->curveLength(nullptr) >= minLength)
        return curve;
    delete curve;
    return nullptr;
}

}  // namespace

CEdgeVertex_ *mergeEdgePoint(Mesh::C3DHash<CEdgeVertex_, float> &hash, const CVertex<float, 3> &p, float r)
{
    CEdgeVertex_ probe(p);
    if (hash.findWithin(probe, r, true))
        return hash.m_hits.items[0];
    return hash.insert(&probe, true, false);
}

float sectionMergeRadius(const ZQ::List<MeshFunctions::PolyPlaneIntersection> &crossings, double tolerance,
                         double *meanLength)
{
    double shortest2 = DBL_MAX, sum = 0.0, largest = 0.0;
    for (int c = 0; c < crossings.count; ++c) {
        const MeshFunctions::PolyPlaneIntersection &x = crossings.items[c];
        const double l2 = double(distance2(x.p1, x.p2));
        shortest2 = std::min(shortest2, l2);
        sum += std::sqrt(l2);
        for (int k = 0; k < 3; ++k)
            largest = std::max(largest, double(std::max(std::fabs(x.p1[k]), std::fabs(x.p2[k]))));
    }
    const double mean = crossings.count > 0 ? sum / crossings.count : 0.0;
    if (meanLength)
        *meanLength = mean;
    if (crossings.count == 0)
        return 0.0f;
    // Two facets compute the point where the plane crosses their shared edge to floats a few
    // units in the last place apart, on the scale of the coordinates themselves.
    const double rounding = 16.0 * FLT_EPSILON * largest;
    const double floor = std::max(tolerance * mean, rounding);
    return std::max(float(std::sqrt(std::max(floor * floor, shortest2 / 5.0))), FLT_MIN);
}

bool continuePath(const ZQ::List<MeshFunctions::PolyPlaneIntersection> &crossings, ZQ::List<NurbsSurf *> &curves,
                  double tolerance)
{
    if (crossings.count == 0)
        return true;
    double mean = 0.0;
    const float r = sectionMergeRadius(crossings, tolerance, &mean);
    edgeMergeTolerance2 = r * r;

    EdgeHash hash;
    hash.setCellSize(2.0 * double(r));
    // Every end goes to the first stored point within r, or becomes a stored point itself.
    std::vector<CEdgeVertex_ *> ends(size_t(crossings.count) * 2);
    std::unordered_map<const CEdgeVertex_ *, int> number;  // stored points in the order they came
    std::vector<CEdgeVertex_ *> byNumber;
    std::vector<int> group;  // union-find over the numbers
    for (int c = 0; c < crossings.count; ++c)
        for (int e = 0; e < 2; ++e) {
            CEdgeVertex_ *p = mergeEdgePoint(hash, e == 0 ? crossings.items[c].p1 : crossings.items[c].p2, r);
            ends[2 * size_t(c) + e] = p;
            if (number.emplace(p, int(group.size())).second) {
                group.push_back(int(group.size()));
                byNumber.push_back(p);
            }
        }
    // One end of a mesh edge is computed by both facets of the edge, not always to the same
    // float: where short crossings follow one another (a fan of facets just beside the plane)
    // the two can go to different stored points within r of them, and the link between those
    // points is lost. So stored points within r of one end are one point, the earliest of them.
    auto root = [&group](int i) {
        while (group[size_t(i)] != i)
            i = group[size_t(i)] = group[size_t(group[size_t(i)])];
        return i;
    };
    for (int c = 0; c < crossings.count; ++c)
        for (int e = 0; e < 2; ++e) {
            if (!hash.findWithin(e == 0 ? crossings.items[c].p1 : crossings.items[c].p2, r, true))
                continue;
            for (int h = 0; h < hash.m_hits.count; ++h) {
                const int a = root(number.at(ends[2 * size_t(c) + e])), b = root(number.at(hash.m_hits.items[h]));
                group[size_t(std::max(a, b))] = std::min(a, b);
            }
        }
    for (int c = 0; c < crossings.count; ++c) {
        CEdgeVertex_ *a = byNumber[size_t(root(number.at(ends[2 * size_t(c)])))];
        CEdgeVertex_ *b = byNumber[size_t(root(number.at(ends[2 * size_t(c) + 1])))];
        // A crossing whose ends merged (a facet that touches the plane at a vertex) links
        // nothing, and an edge lying in the plane, reported by both of its facets, is one link.
        if (a == b || a->neighbours.contains(b))
            continue;
        a->neighbours.append(b);
        b->neighbours.append(a);
    }

    chainSectionGraph(hash, r, 2.0 * double(r), 1e-3 * mean, curves);
    return true;
}

void chainSectionGraph(Mesh::C3DHash<CEdgeVertex_, float> &hash, float r, double minLength, double nearDuplicate,
                       ZQ::List<NurbsSurf *> &curves)
{
    ZQ::List<CEdgeVertex_ *> path;
    bool closed = false;
    while (CEdgeVertex_ *s = nextStart(hash)) {
        walk(hash, s, r, path, closed);
        if (NurbsSurf *curve = pathCurve(path, closed, r, nearDuplicate, minLength))
            curves.append(curve);
    }
}
