// The line hits of many lines side by side: the same hits, fit points and measurements, bit for
// bit and with the same text, on any number of threads as one line after the other.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "mesh/fit_hits.h"
#include "mesh/measure_surface.h"
#include "mesh/mesh_hits.h"
#include "numerics/sparse_solvers.h"
#include "platform/worker_pool.h"
#include "surface_fit_fixtures.h"

using testsupport::captureStdout;

namespace {

typedef Mesh::CBaseMesh::CBaseHitInfo HitInfo;

double ripples(double x, double y) { return 0.04 * std::sin(7.0 * x) * std::cos(5.0 * y); }

// 2 x 110 x 110 triangles over [-0.05, 1.05]^2, those beyond x = 0.8 facing down.
void wavyMesh(CFlatMesh &mesh) { fitfixture::buildHeightField(mesh, 110, 0.01, ripples, 0.8, -0.05, -0.05); }

// Exact text of doubles: "%a".
std::string exact(double x)
{
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%a ", x);
    return buffer;
}

// Every field of every hit, in the set's order.
std::string describe(const ZQ::Set<HitInfo> &hits)
{
    std::string out = "[";
    for (int k = 0; k < hits.count; ++k) {
        const HitInfo &h = *hits.items[k];
        out += std::to_string(h.facet) + " " + std::to_string(h.isFallback) + " " + exact(h.distance);
        for (int c = 0; c < 3; ++c)
            out += exact(h[c]) + exact(h.normal[c]);
        out += ";";
    }
    return out + "]";
}

// Every field the selection leaves in its records.
std::string describe(const CMessPunktArray &points)
{
    std::string out;
    for (int k = 0; k < points.count; ++k) {
        const MessPunkt &p = points.items[k];
        out += std::to_string(p.spanU) + "," + std::to_string(p.spanV) + " g" + std::to_string(p.group) + " " +
               exact(p.dist2) + exact(p.uv[0]) + exact(p.uv[1]);
        for (int c = 0; c < 3; ++c)
            out += exact(p.Point[c]);
        out += "\n";
    }
    return out;
}

std::string describe(NurbsSurf &s)
{
    std::string out;
    Vector K;
    for (int i = 0; i < s.nuCtrlPts(); ++i)
        for (int j = 0; j < s.nvCtrlPts(); ++j) {
            s.cartesianControlPoint(i, j, K);
            for (int c = 0; c < 3; ++c)
                out += exact(K[c]);
        }
    return out;
}

std::int64_t blocksPosted() { return Platform::WorkerPool::process().blocksPosted(); }

// The worker count of the side-by-side runs goes back to the processor count after each test.
class LineHitsSideBySide : public testing::Test {
protected:
    void TearDown() override { setSparseWorkerCountForTesting(0); }
};

}  // namespace

TEST_F(LineHitsSideBySide, LineBatchFindsWhatGetHitsAlongLineFinds)
{
    CFlatMesh mesh;
    wavyMesh(mesh);
    // Lines across the sheet, tilted, some from beyond its boundary (no hit), some along it.
    struct Line {
        CLocalVertex3f origin;
        CLocalVector3f direction;
    };
    std::vector<Line> lines;
    for (int i = 0; i < 18; ++i)
        for (int j = 0; j < 18; ++j) {
            Line line;
            const float x = -0.2f + 1.4f * float(i) / 17.0f, y = -0.15f + 1.3f * float(j) / 17.0f;
            line.origin = CVertex<float, 3>(x, y, 0.03f * float((i + j) % 5) - 0.06f);
            if ((i + j) % 7 == 0)
                line.direction = CVector<float, 3>(1.0f, 0.2f, 0.0f);
            else
                line.direction = CVector<float, 3>(0.3f * std::sin(float(i)), 0.3f * std::cos(float(j)), -1.0f);
            lines.push_back(line);
        }
    ZQ::Set<HitInfo> hits;
    // Then with a vertex under the middle line that has no position: the facets around it have
    // no bound, and their lines are left to getHitsAlongLine.
    for (bool broken : {false, true}) {
        if (broken) {
            const float nan = std::nanf("");
            mesh.setVertex(59 * 111 + 59, CVertex<float, 3>(nan, nan, nan));
        }
        std::vector<std::string> expected;
        int withHits = 0;
        const std::string expectedText = captureStdout([&] {
            for (const Line &line : lines) {
                withHits += getHitsAlongLine(&mesh, line.origin, line.direction, hits) ? 1 : 0;
                expected.push_back(describe(hits));
            }
        });
        ASSERT_GT(withHits, 100);
        ASSERT_LT(withHits, int(lines.size()) - 30);

        for (int workers : broken ? std::vector<int>{4} : std::vector<int>{1, 3, 8}) {
            SCOPED_TRACE(workers);
            setSparseWorkerCountForTesting(workers);
            const std::int64_t posted = blocksPosted();
            CLineHitBatch batch;
            for (const Line &line : lines)
                batch.add(line.origin, line.direction);
            std::string text = captureStdout([&] {
                batch.run(&mesh);
                // Taken out of order: each line keeps its own hits.
                for (int k = batch.size() - 1; k >= 0; --k) {
                    const bool found = batch.take(k, &mesh, hits);
                    EXPECT_EQ(found, hits.count > 0);
                    EXPECT_EQ(describe(hits), expected[static_cast<std::size_t>(k)]) << "line " << k;
                }
            });
            EXPECT_EQ(text, expectedText);
            if (workers > 1) {
                EXPECT_GT(blocksPosted(), posted);
            } else {
                EXPECT_EQ(blocksPosted(), posted);
            }
        }
    }
    hits.clear(true, false);
}

TEST_F(LineHitsSideBySide, ReadingFacetTestAgreesWithTheFacetTestOrDeclines)
{
    CFlatMesh mesh;
    fitfixture::buildHeightField(mesh, 12, 0.1, ripples);
    const int facets = mesh.getFacetCount();
    // A polygon naming a vertex that does not exist: its corners cannot all be fetched.
    const int corners[3] = {0, 1, 100000};
    const int broken = mesh.addPolygon(corners, 3);
    ASSERT_EQ(broken, facets);

    Mesh::CBaseMesh::CHitLine line;
    HitInfo hit, reference;
    const CVertex<float, 3> origin(0.31f, 0.27f, 0.5f);
    const CVector<float, 3> direction(0.05f, -0.02f, -1.0f);
    Mesh::CBaseMesh::placeHitLine(line, origin, direction);
    // No bounds taken yet: the test declines rather than take them.
    EXPECT_EQ(mesh.hitFacetReading(0, hit, true, 0.0, line), -1);
    ASSERT_TRUE(mesh.readsWithoutScratch());
    ASSERT_TRUE(mesh.takeFacetBounds());

    int hitsFound = 0;
    for (double tolerance : {0.0, 0.02}) {
        for (bool bothSides : {true, false}) {
            mesh.setHitLine(origin, direction);
            for (int f = 0; f < facets; ++f) {
                const int found = mesh.hitFacetReading(f, hit, bothSides, tolerance, line);
                const bool expected = mesh.hitFacet(f, reference, bothSides, tolerance);
                ASSERT_EQ(found, expected ? 1 : 0) << "facet " << f;
                if (expected) {
                    ++hitsFound;
                    ZQ::Set<HitInfo> a, b;
                    insertHitByPoint(a, hit);
                    insertHitByPoint(b, reference);
                    EXPECT_EQ(describe(a), describe(b));
                    a.clear(true, false);
                    b.clear(true, false);
                }
            }
        }
    }
    EXPECT_GE(hitsFound, 4);
    // The broken polygon would write a message in the facet test.
    EXPECT_EQ(mesh.hitFacetReading(broken, hit, true, 0.0, line), -1);
    EXPECT_EQ(mesh.hitFacetReading(broken + 1, hit, true, 0.0, line), -1);

    // A moved vertex puts the bounds out of date until they are taken again.
    CLocalVertex3f v;
    ASSERT_TRUE(mesh.getVertex(5, v));
    mesh.setVertex(5, v);
    EXPECT_EQ(mesh.hitFacetReading(0, hit, true, 0.0, line), -1);
    ASSERT_TRUE(mesh.takeFacetBounds());
    EXPECT_NE(mesh.hitFacetReading(0, hit, true, 0.0, line), -1);
}

TEST_F(LineHitsSideBySide, FitHitSelectionIsTheSameOnAnyNumberOfThreads)
{
    CFlatMesh mesh;
    wavyMesh(mesh);
    struct Case {
        const char *name;
        bool snap, push, retry, sameSide, nearestOnRetry, vote;
        double margin, cosLimit;
    };
    // The patch reaches beyond the mesh on two sides, so that lines miss it and the boundary
    // fallbacks and retries come in; the facets beyond x = 0.8 face down for the side choice.
    const Case cases[] = {
        {"plain", false, false, false, false, false, false, 0.0, -1.0},
        {"same side, retries", false, false, true, true, true, false, 0.01, -1.0},
        {"retries without substitutes", false, false, true, false, false, false, 0.0, 0.5},
        {"snap and push", true, true, false, false, false, false, 0.0, -1.0},
        {"snap with retries", true, false, true, true, true, false, 0.0, -1.0},
        {"orientation vote", true, false, false, false, false, true, 0.0, -1.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string expected;
        for (int workers : {1, 4}) {
            SCOPED_TRACE(workers);
            setSparseWorkerCountForTesting(workers);
            std::unique_ptr<NurbsSurf> s(fitfixture::flatPatch(6, 3, 0.02, -0.25, 1.2, -0.15, 1.1));
            CMessPunktArray points;
            bool opposite = false;
            int count = 0;
            const std::int64_t posted = blocksPosted();
            const std::string text = captureStdout([&] {
                count = selectFitHits(s.get(), &mesh, points, c.snap, c.push, c.retry, c.sameSide, nullptr, c.margin,
                                      c.cosLimit, c.vote ? &opposite : nullptr, c.nearestOnRetry);
            });
            EXPECT_GT(count, 0);
            const std::string result = text + "|" + describe(points) + "|" + describe(*s) + "|" +
                                       std::to_string(opposite);
            if (workers == 1) {
                expected = result;
                // Lines that miss the mesh take the substitute on its boundary.
                EXPECT_NE(result.find(" g1 "), std::string::npos);
            } else {
                EXPECT_EQ(result, expected);
                EXPECT_GT(blocksPosted(), posted);
            }
        }
    }
}

TEST_F(LineHitsSideBySide, MeasurementsAreTheSameOnAnyNumberOfThreads)
{
    CFlatMesh mesh;
    wavyMesh(mesh);
    std::unique_ptr<NurbsSurf> s(fitfixture::flatPatch(6, 3, 0.01, -0.3, 1.25, -0.2, 1.1));
    for (int refine : {1, 3}) {
        SCOPED_TRACE(refine);
        std::string expected;
        for (int workers : {1, 5}) {
            setSparseWorkerCountForTesting(workers);
            ZQ::List<float> values, pointValues;
            const std::string text = captureStdout([&] {
                measureSurfaceToMesh(s.get(), &mesh, values, refine, refine);
                measureSurfacePointsToMesh(s.get(), &mesh, pointValues, refine, refine);
            });
            std::string result = text + "|";
            for (int k = 0; k < values.count; ++k)
                result += exact(values.items[k]);
            result += "|";
            for (int k = 0; k < pointValues.count; ++k)
                result += exact(pointValues.items[k]);
            if (workers == 1) {
                expected = result;
                // Samples beyond the mesh measure nothing.
                const int samples = (6 + 5 * refine) * (6 + 5 * refine);
                EXPECT_GT(values.count, 0);
                EXPECT_LT(values.count, 6 * samples);
            } else {
                EXPECT_EQ(result, expected);
            }
        }
    }
}
