/*
 * Fills the input of the triangulate routine for polygons and face parameter domains and reads its
 * output back. TriangulatorCalls records every switch string, turns the next failing_ calls into
 * kernel failures, and retries a call that returns -1 with plain "zp". triangulatePolygon picks
 * its switches, then rebuilds the output boundary as a chain that runs and starts like the input
 * polygon. faceDomainInput turns a face's loops into closed rings with one hole point per inner
 * loop. triangleSag measures how far the surface bulges from a triangle, and
 * CVertexList::triangulate gives ring faces with the ring's orientation.
 */
#include "toolbox/polygon_triangulation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <vector>

#include "nurbs/parametric_geometry.h"
#include "numerics/statistics.h"
#include "toolbox/faceter.h"
#include "toolbox/topology.h"
#include "toolbox/vertex_list.h"

int TriangulatorCalls::run(const char *switches, const TriangulatorIn &in, TriangulatorOut &out)
{
    // Every switch string is kept in call order.
    this->switches.emplace_back(switches);
    TriangulatorFault fault = TriangulatorFault::None;
    // With failing_ = 1, the first run fails and its retry goes through.
    if (failing_ > 0) {
        --failing_;
        fault = TriangulatorFault::KernelFailure;
    }
    return triangulate(switches, in, out, fault);
}

int TriangulatorCalls::runWithRetry(const char *quality, const TriangulatorIn &in, TriangulatorOut &out)
{
    // Only -1 triggers the retry; any other nonzero status is returned as it is.
    if (run(quality, in, out) != -1) return 0;
    std::cout << "caught an triangulation Exception !, retriangluating" << std::endl;
    return run("zp", in, out);
}

namespace {

// The points (x, y) of point(i), i = 0 .. n - 1, closed by the segments (i, (i + 1) mod n).
template <class PointAt>
TriangulatorIn closedLoop(int n, PointAt point)
{
    TriangulatorIn in;
    // Each point takes two numbers (x, y) and each segment two indices.
    in.points.reserve(2 * static_cast<std::size_t>(n));
    in.segments.reserve(2 * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        double x = 0.0, y = 0.0;
        point(i, x, y);
        in.points.push_back(x);
        in.points.push_back(y);
        in.segments.push_back(i);
        // The last segment closes the loop from n - 1 back to 0.
        in.segments.push_back((i + 1) % n);
    }
    return in;
}

// The chain of the output segments: both ends of segment 0, then again and again the other end
// of the first unused segment that touches the chain's last vertex, until none does.
std::vector<int> boundaryChain(const TriangulatorOut &out)
{
    std::vector<int> chain;
    const int m = out.numberOfSegments();
    if (m == 0) return chain;
    // The segments at every point, in ascending order: the first unused one is the one a scan
    // from the first segment would take.
    std::vector<std::vector<int>> atPoint(static_cast<std::size_t>(out.numberOfPoints()));
    for (int s = 0; s < m; ++s) {
        atPoint[out.segments[2 * s]].push_back(s);
        // A segment with equal ends is listed once at its point.
        if (out.segments[2 * s + 1] != out.segments[2 * s]) atPoint[out.segments[2 * s + 1]].push_back(s);
    }
    std::vector<bool> used(static_cast<std::size_t>(m), false);
    chain.push_back(out.segments[0]);
    chain.push_back(out.segments[1]);
    used[0] = true;
    for (;;) {
        const int last = chain.back();
        int next = -1;
        // The lowest-numbered unused segment at the last vertex is taken.
        for (int s : atPoint[last])
            if (!used[s]) {
                next = s;
                break;
            }
        if (next < 0) break;
        used[next] = true;
        // For a closed ring the chain repeats its start: segments (0,1), (1,2), (2,3), (3,0) give
        // 0, 1, 2, 3, 0.
        chain.push_back(out.segments[2 * next] == last ? out.segments[2 * next + 1] : out.segments[2 * next]);
    }
    return chain;
}

// Reverses the chain when its input vertices (indices below n) appear in it mostly in
// descending order, so that it runs the way the input polygon runs.
void orientChain(std::vector<int> &chain, int n)
{
    // Later occurrences overwrite earlier ones, and vertices missing from the chain stay at -1.
    // Chain 0, 3, 2, 1, 0 with n = 4 puts 0 at 4, 3 at 1, 2 at 2 and 1 at 3. No step rises, 0 is
    // below 4/3, and the chain is reversed.
    std::vector<int> position(static_cast<std::size_t>(n), -1);
    for (std::size_t p = 0; p < chain.size(); ++p)
        if (chain[p] < n) position[chain[p]] = static_cast<int>(p);
    int rising = 0;
    for (int i = 1; i < n; ++i)
        if (position[i - 1] < position[i]) ++rising;
    if (rising < n / 3) std::reverse(chain.begin(), chain.end());
}

// Rotates the chain to start at its first input vertex; a closed chain stays closed.
void startAtInputVertex(std::vector<int> &chain, int n)
{
    // An empty chain, or one already starting at an input vertex, is left alone.
    if (chain.empty() || chain[0] < n) return;
    const auto first = std::find_if(chain.begin(), chain.end(), [n](int v) { return v < n; });
    if (first == chain.end()) return;
    const long pos = first - chain.begin();
    std::cout << "shifting to pos=" << pos << " " << *first << std::endl;
    const bool closed = chain.size() > 1 && chain.front() == chain.back();
    // The repeated end is dropped before rotating and the new front re-appended. With n = 2, the
    // chain 5, 0, 1, 5 becomes 0, 1, 5, 0.
    if (closed) chain.pop_back();
    std::rotate(chain.begin(), chain.begin() + pos, chain.end());
    if (closed) chain.push_back(chain.front());
}

}  // namespace

TriangulatorIn closedPolygonInput(const ZQ::List<CVertex<float, 2>> &polygon)
{
    return closedLoop(polygon.count, [&polygon](int i, double &x, double &y) {
        x = static_cast<double>(polygon[i][0]);
        y = static_cast<double>(polygon[i][1]);
    });
}

bool triangulatePolygon(const ZQ::List<CVertex<float, 2>> &polygon, ZQ::List<int> &boundary, TriangulatorOut &out,
                        bool quality, TriangulatorCalls *given)
{
    TriangulatorCalls own;
    TriangulatorCalls &calls = given ? *given : own;
    const int n = polygon.count;
    // Fewer than three points give false, leaving boundary and out untouched.
    if (n < 3) return false;
    const TriangulatorIn in = closedPolygonInput(polygon);

    int status = -1;
    if (quality) {
        CStatistics lengths;
        for (int i = 0; i < n; ++i) {
            const int j = (i + 1) % n;
            const double dx = in.points[2 * j] - in.points[2 * i], dy = in.points[2 * j + 1] - in.points[2 * i + 1];
            lengths.add(std::sqrt(dx * dx + dy * dy));
        }
        // The area bound is half the square of half the RMS side length. An RMS of 2 gives 0.5,
        // the area of a right isosceles triangle with legs r / 2.
        const double r = lengths.rms();
        const double maxArea = (r / 2.0) * (r / 2.0) / 2.0;
        char switches[64];
        // n = 4 and r = 2 give "zpa0.50000000S20".
        std::snprintf(switches, sizeof switches, "zpa%10.8fS%1i", maxArea, 5 * n);
        status = calls.runWithRetry(switches, in, out);
    } else {
        status = calls.run("zp", in, out);
        // Without quality the polygon's own points must suffice.
        if (status == 0 && out.numberOfPoints() > n) status = -1;
    }
    // On any failure out is cleared, so no partial result is left behind.
    if (status != 0) {
        out = TriangulatorOut();
        return false;
    }

    std::vector<int> chain = boundaryChain(out);
    orientChain(chain, n);
    // The chain is oriented first, so the rotation works on the order that is kept.
    startAtInputVertex(chain, n);
    boundary.clear();
    for (int v : chain) boundary.append(v);
    return true;
}

bool triangulatePolygonCorners(const ZQ::List<CVertex<float, 2>> &polygon, ZQ::List<int> &corners)
{
    ZQ::List<int> boundary;
    TriangulatorOut out;
    // Without quality, output points are polygon vertices, so each triple of indices names polygon
    // corners.
    if (!triangulatePolygon(polygon, boundary, out, false)) return false;
    corners.clear();
    for (int v : out.triangles) corners.append(v);
    return corners.count > 0;
}

int faceDomainInput(const CFace &face, TriangulatorIn &in)
{
    in = TriangulatorIn();
    for (int l = 0; l < face.loops.count; ++l) {
        const CLoop &loop = *face.loops[l];
        // first is this loop's first point index, so the loop's segments close back to it.
        const int first = static_cast<int>(in.points.size() / 2);
        for (int c = 0; c < loop.numCurves(); ++c) {
            const ZQ::List<tuple<double, 2>> &uv = loop.curves[c]->uvSamples;
            // Each curve contributes all uv samples but its last; a curve with fewer than two
            // samples adds none.
            for (int k = 0; k + 1 < uv.count; ++k) {
                in.points.push_back(uv[k][0]);
                in.points.push_back(uv[k][1]);
            }
        }
        const int m = static_cast<int>(in.points.size() / 2) - first;
        // An empty loop adds no segments; a loop with one point gets a segment from that point to
        // itself.
        for (int k = 0; k < m; ++k) {
            in.segments.push_back(first + k);
            in.segments.push_back(first + (k + 1) % m);
        }
        // Loop 0 is the outer boundary; every later loop gets one interior point as a hole seed.
        if (l == 0) continue;
        CVertexList polygon;
        face.loops[l]->appendUVPolygon(polygon);
        CVertex<double, 3> inside;
        if (polygon.interiorPoint(inside)) {
            in.holes.push_back(inside[0]);
            in.holes.push_back(inside[1]);
        } else {
            std::cout << "severe error: empty internal loop " << std::endl;
        }
    }
    // Answers the total point count over all loops.
    return static_cast<int>(in.points.size() / 2);
}

bool triangulateFaceDomain(const CFace *face, TriangulatorOut &out, TriangulatorCalls *given)
{
    out = TriangulatorOut();
    if (!face || !face->baseSurface) return false;
    TriangulatorIn in;
    const int n = faceDomainInput(*face, in);
    if (n < 3) return false;
    const Interval &u = *face->baseSurface->domain(0);
    const Interval &v = *face->baseSurface->domain(1);
    // The area bound is the domain's area over 700; the unit square gives about 0.00142857.
    const double maxArea = std::fabs(u.hi - u.lo) * std::fabs(v.hi - v.lo) / 700.0;
    char switches[64];
    std::snprintf(switches, sizeof switches, "zpa%10.8fS%1i", maxArea, 5 * n);
    TriangulatorCalls own;
    TriangulatorCalls &calls = given ? *given : own;
    // Success is a status of exactly 0, after at most one retry.
    return calls.runWithRetry(switches, in, out) == 0;
}

double triangleSag(const CFace &face, const std::vector<double> &points, const std::vector<int> &triangles,
                   double &uc, double &vc, int t)
{
    CParametricGeometry &surface = *face.baseSurface;
    double cu[3], cv[3];
    for (int k = 0; k < 3; ++k) {
        // Triangle t's three entries index pairs in points.
        const int p = triangles[3 * t + k];
        cu[k] = points[2 * p];
        cv[k] = points[2 * p + 1];
    }
    uc = (cu[0] + cu[1] + cu[2]) / 3.0;
    vc = (cv[0] + cv[1] + cv[2]) / 3.0;
    const Vector p0 = surface.pointAt(cu[0], cv[0]);
    const Vector p1 = surface.pointAt(cu[1], cv[1]);
    const Vector p2 = surface.pointAt(cu[2], cv[2]);
    // s is the surface point at the uv centroid of the triangle.
    const Vector s = surface.pointAt(uc, vc);
    const double a[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    const double b[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
    // Normal (p1 - p0) x (p2 - p0); the answer is the signed distance of s from the corner plane
    // along it.
    const double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    // The floor keeps a degenerate triangle from dividing by zero.
    const double length = std::max(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 2.2e-16);
    return ((s[0] - p0[0]) * n[0] + (s[1] - p0[1]) * n[1] + (s[2] - p0[2]) * n[2]) / length;
}

// Defined here rather than with the rest of the ring, so that the triangulator stays with the
// triangulation routines.
bool CVertexList::triangulate(ZQ::List<CTGFace *> &faces)
{
    const int k = count();
    if (k < 3) return false;
    const TriangulatorIn in = closedLoop(k, [this](int i, double &x, double &y) {
        x = (*vertices[i])[0];
        y = (*vertices[i])[1];
    });
    TriangulatorOut out;
    // One call with no retry; a result with points beyond the ring's is rejected.
    if (::triangulate("zp", in, out) != 0 || out.numberOfPoints() > k) return false;

    // The triangulator answers counter-clockwise triangles; a clockwise ring gets clockwise ones.
    double twiceArea = 0.0;
    for (int i = 0; i < k; ++i) {
        const int j = (i + 1) % k;
        twiceArea += in.points[2 * i] * in.points[2 * j + 1] - in.points[2 * j] * in.points[2 * i + 1];
    }
    const bool clockwise = twiceArea < 0.0;
    for (int t = 0; t < out.numberOfTriangles(); ++t) {
        const int a = out.triangles[3 * t], b = out.triangles[3 * t + 1], c = out.triangles[3 * t + 2];
        // Swapping b and c gives clockwise triangles.
        faces.append(clockwise ? new CTGFace(this, a, c, b) : new CTGFace(this, a, b, c));
    }
    // Faces are appended even when the count is not k - 2 and false is answered.
    return out.numberOfTriangles() == k - 2;
}
