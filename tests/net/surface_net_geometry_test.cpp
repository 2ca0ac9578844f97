// The surface net's geometry pass and global seam matching: a generated saddle for the fit
// quality and the matching levels, a flat plate for the cases of the pass and the matching.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "grid_fixture.h"
#include "net/face.h"
#include "net/seam_patches.h"
#include "net/surface_net.h"
#include "numerics/progress.h"
#include "nurbs/nurbs_surf.h"
#include "saddle_fixture.h"
#include "support/gl_offscreen.h"

using gridtest::captured;
using saddletest::saddleZ;

namespace {

int countFaces(const TD::CSurfaceNet &net)
{
    int n = 0;
    for (TD::Face *f = net.faces; f; f = f->getNext())
        ++n;
    return n;
}

int countOccurrences(const std::string &text, const std::string &word)
{
    int n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++n;
    return n;
}

// Largest |z - saddle| of the surface over 20 x 20 samples.
double saddleDeviation(NurbsSurf *s)
{
    double worst = 0.0;
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 20; ++j) {
            const double u = s->startU() + (s->endU() - s->startU()) * i / 19.0;
            const double v = s->startV() + (s->endV() - s->startV()) * j / 19.0;
            const Vector p = s->pointAt(u, v);
            worst = std::max(worst, std::fabs(p[2] - saddleZ(p[0], p[1])));
        }
    return worst;
}

// A net on a mesh, cut into faces; deleted before the mesh.
template <class MeshType>
struct NetOn {
    MeshType mesh;
    TD::CSurfaceNet net;
    gltest::COffscreenContext gl{16, 16};

    NetOn(const std::vector<double> &xs, const std::vector<double> &ys)
    {
        net.setMesh(&mesh);
        saddletest::addLineGrid(net, xs, ys, 2);
        captured([&] { net.buildTopology(); });
    }
    ~NetOn()
    {
        captured([&] { net.deleteAllPointLists(false); });
    }
    bool compute(bool draft = false, bool keepDrafts = false, bool changedOnly = false, TD::Face *face = nullptr)
    {
        bool r = false;
        captured([&] { r = net.recomputeGeometry(draft, keepDrafts, changedOnly, face); });
        return r;
    }
    std::vector<NurbsSurf *> surfaces() const
    {
        std::vector<NurbsSurf *> s;
        for (TD::Face *f = net.faces; f; f = f->getNext())
            s.push_back(f->getSurface());
        return s;
    }
};

// The entities of the net's container named "d_i errors" (the fits' deviation pictures).
std::set<COpenGLEntity *> deviationPictures(const TD::CSurfaceNet &net)
{
    std::set<COpenGLEntity *> found;
    for (int i = 0; i < net.container.getCount(); ++i) {
        COpenGLEntity *e = net.container.getAt(i);
        if (e->name.text && std::string(e->name.text) == "d_i errors")
            found.insert(e);
    }
    return found;
}

// The faces whose present surface came from a fit to the mesh (the ones that draw a picture).
int countFittedFaces(const TD::CSurfaceNet &net)
{
    int n = 0;
    for (TD::Face *f = net.faces; f; f = f->getNext()) {
        const int s = f->getSecondState();
        n += f->getSurface() && (s == TD::Draft || s == TD::Planar || s == TD::ComplexApprox || s == TD::Imprint);
    }
    return n;
}

// Two squares side by side on the plate (their outer ring of six pieces makes no face).
struct Plate : NetOn<gridtest::FlatMesh> {
    Plate() : NetOn({1.0, 5.0, 9.0}, {2.0, 8.0}) {}
};

}  // namespace

// The saddle under a 3 x 3 grid: four squares, all ComplexApprox, follow the saddle; the global
// matching then brings every seam within the gap and angle tolerances.
TEST(SurfaceNetSaddle, ComplexFacesFollowTheSaddleAndMatchGlobally)
{
    NetOn<saddletest::SaddleMesh> s({-9.0, 0.0, 9.0}, {-9.0, 0.0, 9.0});
    ASSERT_EQ(countFaces(s.net), 4);
    s.compute();
    for (TD::Face *f = s.net.faces; f; f = f->getNext()) {
        ASSERT_NE(f->getSurface(), nullptr);
        EXPECT_EQ(f->getSecondState(), TD::ComplexApprox);
        EXPECT_LE(saddleDeviation(f->getSurface()), 0.02);
    }
    for (int i = 0; i < s.net.coEdges.count; ++i)
        EXPECT_TRUE(s.net.coEdges.items[i]->leftLoop || s.net.coEdges.items[i]->rightLoop);

    s.net.gapTolerance = 0.01;
    s.net.angleTolerance = 0.5;
    bool matched = false;
    const std::string out = captured([&] { matched = s.net.globalMatch(0, true); });
    EXPECT_TRUE(matched);
    EXPECT_TRUE(s.net.busy);
    EXPECT_NE(out.find(" Global Error-Level reached. terminating"), std::string::npos) << out;
    EXPECT_LE(s.net.getPositionalStatistics().max, 0.01);
    EXPECT_LE(s.net.getTangentStatistics().max, 0.5);
    EXPECT_GT(s.net.getPositionalStatistics().count, 0);
}

// The cases of the geometry pass.
TEST(SurfaceNetGeometry, SelectionAndRefusals)
{
    {
        SCOPED_TRACE("busy: false, nothing made");
        Plate p;
        p.net.busy = true;
        EXPECT_FALSE(p.compute());
        for (NurbsSurf *s : p.surfaces())
            EXPECT_EQ(s, nullptr);
    }
    {
        SCOPED_TRACE("no mesh: false, nothing made");
        Plate p;
        p.net.setMesh(nullptr);
        EXPECT_FALSE(p.compute());
        for (NurbsSurf *s : p.surfaces())
            EXPECT_EQ(s, nullptr);
    }
    {
        SCOPED_TRACE("unchanged faces are skipped unless named");
        Plate p;
        ASSERT_EQ(countFaces(p.net), 2);
        p.compute();
        const std::vector<NurbsSurf *> first = p.surfaces();
        for (NurbsSurf *s : first)
            EXPECT_NE(s, nullptr);
        EXPECT_FALSE(p.compute(false, false, true));  // nothing selected
        EXPECT_FALSE(p.compute());
        EXPECT_EQ(p.surfaces(), first);
        TD::Face *named = p.net.faces;
        p.compute(false, false, true, named);
        EXPECT_NE(named->getSurface(), first[0]);
        EXPECT_EQ(p.surfaces()[1], first[1]);
    }
    {
        SCOPED_TRACE("a draft stays with keepDrafts");
        Plate p;
        p.compute(true);
        for (TD::Face *f = p.net.faces; f; f = f->getNext())
            EXPECT_EQ(f->getSecondState(), TD::Draft);
        const std::vector<NurbsSurf *> drafts = p.surfaces();
        EXPECT_FALSE(p.compute(true, true));
        EXPECT_EQ(p.surfaces(), drafts);
        p.compute(true, false);  // without keepDrafts the ComplexApprox faces are redone
        EXPECT_NE(p.surfaces()[0], drafts[0]);
    }
    {
        SCOPED_TRACE("a Planar face in a draft pass");
        Plate p;
        p.net.faces->setState(TD::Planar);
        p.compute(true);
        EXPECT_EQ(p.net.faces->getSecondState(), TD::Planar);
        ASSERT_NE(p.net.faces->getSurface(), nullptr);
        EXPECT_NEAR(p.net.faces->getSurface()->pointAt(0.5 * (p.net.faces->getSurface()->startU() +
                                                              p.net.faces->getSurface()->endU()),
                                                       p.net.faces->getSurface()->startV())[2],
                    0.0, 1e-6);
    }
}

TEST(SurfaceNetGeometry, OnlyFourSidedFacesAreComputed)
{
    // A triangle and a pentagon of poly-lines.
    for (int corners : {3, 5}) {
        SCOPED_TRACE(corners);
        gridtest::FlatMesh mesh;
        TD::CSurfaceNet net;
        net.setMesh(&mesh);
        std::vector<Tamsid::CGridPoint *> nodes;
        for (int k = 0; k < corners; ++k) {
            const double a = 2.0 * M_PI * k / corners;
            nodes.push_back(saddletest::saddlePoint(mesh, 5.0 + 4.0 * std::cos(a), 5.0 + 4.0 * std::sin(a)));
        }
        for (int k = 0; k < corners; ++k) {
            Tamsid::CGridPoint *a = nodes[k], *b = nodes[(k + 1) % corners];
            Tamsid::CGridPoint *mid =
                saddletest::saddlePoint(mesh, 0.5 * (a->coords[0] + b->coords[0]), 0.5 * (a->coords[1] + b->coords[1]));
            gridtest::addList(net, {a, mid, b});
        }
        net.countVertexUses();
        captured([&] { net.buildTopology(); });
        ASSERT_GE(countFaces(net), 1);
        bool r = true;
        captured([&] { r = net.recomputeGeometry(false, false, false, nullptr); });
        EXPECT_FALSE(r);
        for (TD::Face *f = net.faces; f; f = f->getNext())
            EXPECT_EQ(f->getSurface(), nullptr);
        captured([&] { net.deleteAllPointLists(false); });
    }
}

// Every fitted face shows one deviation picture: a refit replaces the face's own picture and
// leaves the others', and a face that goes takes its picture with it.
TEST(SurfaceNetGeometry, DeviationPicturesGoWithTheirFaces)
{
    for (bool draft : {false, true}) {
        SCOPED_TRACE(draft ? "draft fits" : "complex fits");
        {
            SCOPED_TRACE("refits replace, a deleted face takes its own");
            NetOn<saddletest::SaddleMesh> s({-9.0, 0.0, 9.0}, {-9.0, 0.0, 9.0});
            ASSERT_EQ(countFaces(s.net), 4);
            s.compute(draft);
            ASSERT_EQ(countFittedFaces(s.net), 4);
            EXPECT_EQ(deviationPictures(s.net).size(), 4u);
            for (int pass = 0; pass < 2; ++pass) {
                for (TD::Face *f = s.net.faces; f; f = f->getNext())
                    f->setSecondState(TD::Naked);  // every face asks for a refit
                s.compute(draft);
                EXPECT_EQ(deviationPictures(s.net).size(), 4u) << "pass " << pass;
            }
            // Each face in turn is refitted by name and then deleted: the pictures left are
            // the other faces' pictures from before.
            while (s.net.faces) {
                TD::Face *named = s.net.faces;
                const std::set<COpenGLEntity *> before = deviationPictures(s.net);
                const size_t n = before.size();
                s.compute(draft, false, false, named);
                EXPECT_EQ(deviationPictures(s.net).size(), n);
                captured([&] { s.net.deleteFace(named); });
                const std::set<COpenGLEntity *> after = deviationPictures(s.net);
                EXPECT_EQ(after.size(), n - 1);
                EXPECT_TRUE(std::includes(before.begin(), before.end(), after.begin(), after.end()))
                    << "a refit replaced another face's picture";
            }
            EXPECT_TRUE(deviationPictures(s.net).empty());
        }
        {
            SCOPED_TRACE("poly-lines deleted one by one, the line y = -9 first");
            NetOn<saddletest::SaddleMesh> s({-9.0, 0.0, 9.0}, {-9.0, 0.0, 9.0});
            s.compute(draft);
            while (s.net.pointLists.count > 0) {
                const int faces = countFaces(s.net);
                captured([&] { s.net.removePointList(s.net.pointLists.items[0], true); });
                SCOPED_TRACE(s.net.pointLists.count);
                if (faces == 4) {
                    EXPECT_EQ(countFaces(s.net), 2);
                }
                EXPECT_EQ(int(deviationPictures(s.net).size()), countFittedFaces(s.net));
            }
            EXPECT_EQ(countFaces(s.net), 0);
            EXPECT_TRUE(deviationPictures(s.net).empty());
        }
    }
}

// The cases of the global matching on the plate.
TEST(SurfaceNetGlobalMatch, Cases)
{
    {
        SCOPED_TRACE("busy: false, nothing done");
        Plate p;
        p.compute();
        p.net.busy = true;
        p.net.saved = true;
        EXPECT_FALSE(p.net.globalMatch(0, true));
        EXPECT_EQ(p.net.sweepCount, 0);
        EXPECT_TRUE(p.net.saved);
    }
    {
        SCOPED_TRACE("already within: one sweep");
        Plate p;
        p.compute();
        const std::string out = captured([&] { EXPECT_TRUE(p.net.globalMatch(0, true)); });
        EXPECT_EQ(p.net.sweepCount, 1);
        EXPECT_NE(out.find(" Global Error-Level reached. terminating"), std::string::npos);
        EXPECT_FALSE(p.net.saved);
    }
    {
        SCOPED_TRACE("tolerances 0: ten sweeps");
        Plate p;
        p.compute();
        // One square lifted off the plate: the joined seam keeps a bend, never exactly flat.
        for (TD::Face *f = p.net.faces; f; f = f->getNext()) {
            NurbsSurf *s = f->getSurface();
            ASSERT_NE(s, nullptr);
            for (int i = 0; i < s->nuCtrlPts() && f == p.net.faces; ++i)
                for (int j = 0; j < s->nvCtrlPts(); ++j) {
                    Vector q = s->cartesianControlPointValue(i, j);
                    q[2] += 0.05;
                    s->setCartesianControlPoint(i, j, q);
                }
        }
        p.net.gapTolerance = 0.0;
        p.net.angleTolerance = 0.0;
        const std::string out = captured([&] { p.net.globalMatch(0, true); });
        EXPECT_EQ(p.net.sweepCount, 10);
        EXPECT_EQ(out.find("Error-Level reached"), std::string::npos);
    }
    {
        SCOPED_TRACE("without tangents: positions only, master-slave with angle -1");
        Plate p;
        p.compute();
        p.net.angleTolerance = 0.0;  // never met, and not asked for
        const std::string out = captured([&] { p.net.globalMatch(0, false); });
        EXPECT_EQ(p.net.sweepCount, 1);
        EXPECT_NE(out.find(" Global Error-Level reached. terminating"), std::string::npos);
    }
    {
        SCOPED_TRACE("no seam with two patches: one sweep");
        Plate p;
        const std::string out = captured([&] { p.net.globalMatch(0, true); });
        EXPECT_EQ(p.net.sweepCount, 1);
        EXPECT_EQ(p.net.matcher->coEdges.count, 0);
        EXPECT_EQ(out.find("Error-Level reached"), std::string::npos);
    }
    {
        SCOPED_TRACE("an abort ends the joins, skips the nodes, stops the sweeps, and is cleared");
        Plate p;
        p.compute();
        CSimpleProgress *progress = new CSimpleProgress();
        progress->setAbort(true);
        p.net.progress = progress;
        captured([&] { p.net.globalMatch(0, true); });
        EXPECT_EQ(p.net.matcher->coEdges.count, 0);
        EXPECT_EQ(p.net.sweepCount, 1);
        EXPECT_FALSE(progress->isAborted());
        p.net.deleteProgress();
    }
}

// Seams between faces of different second states are matched once, the ComplexApprox side held;
// equal states and Planar faces never.
TEST(SurfaceNetGlobalMatch, MasterSlaveSeams)
{
    struct Case {
        const char *name;
        int second;  // second state given to the first face; the others stay ComplexApprox
        int matches;
    };
    const Case cases[] = {
        {"equal states", TD::ComplexApprox, 0},
        {"a Draft square: its seam with the other square", TD::Draft, 1},
        {"a Planar face", TD::Planar, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Plate p;
        p.compute();
        TD::Face *square = nullptr;
        for (TD::Face *f = p.net.faces; f && !square; f = f->getNext())
            if (f->getFirstLoop() && f->getFirstLoop()->getCoEdgeCount() == 4)
                square = f;
        ASSERT_NE(square, nullptr);
        square->setSecondState(c.second);
        for (int i = 0; i < p.net.coEdges.count; ++i) {
            CCoEdge *e = p.net.coEdges.items[i];
            if (e->getLeftSurface() && e->getRightSurface())
                p.net.matcher->addCoEdge(e);
        }
        const std::string out = captured([&] { EXPECT_TRUE(p.net.matchMasterSlaveSeams(0.01, -1.0)); });
        const int found = countOccurrences(out, "found a Master-Slave seam");
        EXPECT_EQ(found, c.matches) << out;
        // The held side is the ComplexApprox one.
        EXPECT_EQ(countOccurrences(out, "found a Master-Slave seam 0 bFixR 1") +
                      countOccurrences(out, "found a Master-Slave seam 1 bFixR 0"),
                  found);
        for (int i = 0; i < p.net.coEdges.count; ++i) {
            EXPECT_FALSE(p.net.coEdges.items[i]->leftFixed);
            EXPECT_FALSE(p.net.coEdges.items[i]->rightFixed);
        }
    }
}

// The skin pass keeps the deviations it measured as the face's fit statistics (one value per
// measured sample), not a single placeholder value.
TEST(SurfaceNetGeometry, SkinPassRecordsMeasuredDeviations)
{
    Plate p;
    p.net.mode = 3;
    p.compute();
    int measured = 0;
    for (TD::Face *f = p.net.faces; f; f = f->getNext()) {
        ASSERT_NE(f->getSurface(), nullptr);
        EXPECT_EQ(f->getSecondState(), TD::Imprint);
        EXPECT_GT(f->fitStatistics.count, 1);
        EXPECT_LE(f->fitStatistics.max, 0.01);  // the plate is flat
        measured += f->fitStatistics.count;
    }
    EXPECT_GT(measured, 3);
}
