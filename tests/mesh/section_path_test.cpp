#include "mesh/section_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "nurbs/nurbs_surf.h"
#include "support/capture_output.h"
#include "tests/mesh/section_fixtures.h"

namespace {

typedef std::array<float, 3> P3f;
typedef std::pair<P3f, P3f> Segment;
typedef Mesh::C3DHash<CEdgeVertex_, float> EdgeHash;

ZQ::List<MeshFunctions::PolyPlaneIntersection> crossingsOf(const std::vector<Segment> &segments)
{
    ZQ::List<MeshFunctions::PolyPlaneIntersection> list;
    for (const Segment &s : segments) {
        MeshFunctions::PolyPlaneIntersection c;
        for (int k = 0; k < 3; ++k) {
            c.p1[k] = s.first[k];
            c.p2[k] = s.second[k];
        }
        list.append(c);
    }
    return list;
}

// The polyline of a section curve: its control points, and for a cyclic one its first point again.
std::vector<P3f> polylineOf(NurbsSurf *c)
{
    std::vector<P3f> pts;
    const int n = c->nuCtrlPts();
    for (int i = 0; i < n; ++i) {
        Vector p = c->cartesianControlPointValue(i, 0);
        pts.push_back({float(p[0]), float(p[1]), float(p[2])});
    }
    if (c->uKnots->endCondition == knots::CyclicEnd)
        pts.push_back(pts.front());
    return pts;
}

// The distance between control points i - 1 and i.
double spacing(NurbsSurf *c, int i)
{
    const Vector a = c->cartesianControlPointValue(i - 1, 0), b = c->cartesianControlPointValue(i, 0);
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// Whether a and b are one point, within `tolerance` summed over the axes.
bool samePoint(const P3f &a, const P3f &b, float tolerance = 1e-5f)
{
    return std::fabs(a[0] - b[0]) + std::fabs(a[1] - b[1]) + std::fabs(a[2] - b[2]) < tolerance;
}

// Whether some curve has the segment as two consecutive polyline points (either way round).
bool covered(const ZQ::List<NurbsSurf *> &curves, const Segment &s, float tolerance = 1e-5f)
{
    for (int c = 0; c < curves.count; ++c) {
        const std::vector<P3f> pts = polylineOf(curves.items[c]);
        for (size_t i = 0; i + 1 < pts.size(); ++i)
            if ((samePoint(pts[i], s.first, tolerance) && samePoint(pts[i + 1], s.second, tolerance)) ||
                (samePoint(pts[i], s.second, tolerance) && samePoint(pts[i + 1], s.first, tolerance)))
                return true;
    }
    return false;
}

// The segments scaled about the origin.
std::vector<Segment> scaled(const std::vector<Segment> &segments, float factor)
{
    std::vector<Segment> out = segments;
    for (Segment &s : out)
        for (int k = 0; k < 3; ++k) {
            s.first[size_t(k)] *= factor;
            s.second[size_t(k)] *= factor;
        }
    return out;
}

struct PathCase {
    const char *name;
    std::vector<Segment> segments;
    int curves;
    int cyclic;  // how many of them are CyclicEnd
    bool coverAll;
};

// Every segment of a chain of points.
std::vector<Segment> chain(const std::vector<P3f> &pts)
{
    std::vector<Segment> s;
    for (size_t i = 0; i + 1 < pts.size(); ++i)
        s.push_back({pts[i], pts[i + 1]});
    return s;
}

std::vector<Segment> operator+(std::vector<Segment> a, const std::vector<Segment> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST(ContinuePath, ChainsRingsAndBranches)
{
    sectionfixture::MergeToleranceGuard guard;
    const P3f A{0, 0, 0}, C{1, 0, 0}, B{2, 1, 0}, M{1, 2, 0}, D{0, 2, 0};
    const std::vector<PathCase> cases = {
        {"empty", {}, 0, 0, true},
        {"two chains", chain({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}) + chain({{3, 5, 0}, {2, 5, 0}, {1, 5, 0}, {0, 5, 0}}), 2, 0, true},
        {"ring", chain({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}}), 1, 1, true},
        {"chain and ring", chain({{0, 0, 0}, {2, 0, 0}, {4, 0, 0}}) + chain({{0, 3, 0}, {2, 3, 0}, {2, 5, 0}, {0, 3, 0}}), 2, 1, true},
        {"T-junction", chain({{0, 2, 0}, {1, 2, 0}, {2, 2, 0}}) + chain({{1, 0, 0}, {1, 1, 0}, {1, 2, 0}}), 2, 0, true},
        // Every point starts at degree 3 or 4; the first walk leaves the chain C-M-D behind, whose
        // ends only now have degree 1.
        {"branch left by an earlier walk", chain({A, C, B, M, A, D, B}) + chain({C, M, D}), 2, 0, true},
        {"self-merged crossing", {{{0, 0, 0}, {0.0005f, 0, 0}}}, 0, 0, false},
        // A plane through a ring of mesh vertices: every edge lying in the plane is reported by
        // both of its facets, and the facets that only touch the plane at a vertex give crossings
        // whose two ends are that vertex.
        {"ring with every segment twice", chain({A, C, B, M, A}) + chain({A, C, B, M, A}), 1, 1, true},
        {"ring with a self-merged crossing at every point",
         chain({A, C, B, M, A}) + std::vector<Segment>{{A, A}, {C, C}, {B, B}, {M, {1, 2.0005f, 0}}}, 1, 1, false},
        {"chain with self-merged crossings at its ends and middle",
         std::vector<Segment>{{A, A}} + chain({A, C, B}) + std::vector<Segment>{{C, C}, {B, B}}, 1, 0, false},
        // The ends of a U-shaped chain, 0.2 apart, are not the same point.
        {"open chain with its ends close together", chain({{0, 0, 0}, {0, 1, 0}, {0.2f, 1, 0}, {0.2f, 0, 0}}), 1, 0,
         true},
        {"two-point walk", {{{0, 0, 0}, {1, 0, 0}}}, 0, 0, false},
    };
    // The same segments at any size give the same curves, scaled.
    for (float scale : {1.0f, 1e-3f, 1e3f, 1e5f})
        for (const PathCase &pc : cases) {
            SCOPED_TRACE(std::string(pc.name) + " at scale " + std::to_string(scale));
            const std::vector<Segment> segments = scaled(pc.segments, scale);
            ZQ::List<NurbsSurf *> curves;
            testsupport::captureStdout([&] { EXPECT_TRUE(continuePath(crossingsOf(segments), curves, 0.001)); });
            ASSERT_EQ(curves.count, pc.curves);
            int cyclic = 0;
            for (int c = 0; c < curves.count; ++c) {
                NurbsSurf *curve = curves.items[c];
                EXPECT_EQ(curve->uKnots->p, 1);
                EXPECT_EQ(curve->vKnots == nullptr || curve->vKnots->n == 0, true);
                // No point follows itself: a crossing reduced to one point adds nothing to a path.
                for (int i = 1; i < curve->nuCtrlPts(); ++i)
                    EXPECT_GT(spacing(curve, i), 1e-3 * scale) << "control point " << i;
                if (curve->uKnots->endCondition == knots::CyclicEnd) {
                    ++cyclic;
                    Vector first = curve->evalPoint(curve->domain(0)->lo, 0.0);
                    Vector last = curve->evalPoint(curve->domain(0)->hi, 0.0);
                    for (int k = 0; k < 3; ++k)
                        EXPECT_NEAR(first[k], last[k], 1e-6 * scale);
                    // A ring takes its start point once: no empty span from its last control point
                    // back to its first.
                    const Vector a = curve->cartesianControlPointValue(0, 0);
                    const Vector b = curve->cartesianControlPointValue(curve->nuCtrlPts() - 1, 0);
                    EXPECT_GT(std::fabs(a[0] - b[0]) + std::fabs(a[1] - b[1]) + std::fabs(a[2] - b[2]), 1e-3 * scale);
                } else {
                    EXPECT_EQ(curve->uKnots->endCondition, knots::ClampedEnd);
                }
            }
            EXPECT_EQ(cyclic, pc.cyclic);
            if (pc.coverAll) {
                for (const Segment &s : segments)
                    EXPECT_TRUE(covered(curves, s, 1e-5f * scale))
                        << s.first[0] << "," << s.first[1] << " - " << s.second[0] << "," << s.second[1];
            }
            curves.deleteAll();
        }
}

TEST(ContinuePath, NearDuplicateLastPointIsDropped)
{
    sectionfixture::MergeToleranceGuard guard;
    // With a merge radius below 0.0005 the last point stays a point of its own, but lies closer
    // than 0.001 to the one before.
    const std::vector<Segment> segments = chain({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2.0005f, 0, 0}});
    ZQ::List<NurbsSurf *> curves;
    continuePath(crossingsOf(segments), curves, 1e-4);
    ASSERT_EQ(curves.count, 1);
    EXPECT_EQ(curves.items[0]->nuCtrlPts(), 3);
    EXPECT_LT(edgeMergeTolerance2, 0.0005f * 0.0005f);
    curves.deleteAll();
}

TEST(ContinuePath, DeadEndContinuesIntoANearbyChain)
{
    sectionfixture::MergeToleranceGuard guard;
    // Two chains whose facing ends lie 0.05 apart, merged with a finer radius than the walk uses.
    const float saved = edgeMergeTolerance2;
    edgeMergeTolerance2 = 1e-8f;
    EdgeHash hash;
    hash.setCellSize(0.2);
    auto point = [&](float x) {
        CEdgeVertex_ v(CVertex<float, 3>(x, 0.0f, 0.0f));
        return hash.insert(&v, true, false);
    };
    CEdgeVertex_ *p[6] = {point(0), point(1), point(2), point(2.05f), point(3), point(4)};
    for (int i : {0, 1, 3, 4}) {
        p[i]->neighbours.append(p[i + 1]);
        p[i + 1]->neighbours.append(p[i]);
    }
    ZQ::List<NurbsSurf *> curves;
    const std::string out = testsupport::captureStdout([&] { chainSectionGraph(hash, 0.1f, 0.0, 0.0, curves); });
    edgeMergeTolerance2 = saved;
    EXPECT_NE(out.find("new Path continuation found, fMin=0.05"), std::string::npos) << out;
    ASSERT_EQ(curves.count, 1);
    const std::vector<P3f> pts = polylineOf(curves.items[0]);
    ASSERT_EQ(pts.size(), 5u);  // the dead end (2, 0, 0) itself is not a point of the path
    EXPECT_FLOAT_EQ(pts[2][0], 2.05f);
    EXPECT_NEAR(curves.items[0]->curveLength(nullptr), 4.0, 1e-5);
    curves.deleteAll();
}
