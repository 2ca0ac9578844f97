// The surface net's geometry pass: a patch for every four-sided face that asks for one.
#include <GL/gl.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <limits>
#include <unordered_map>
#include <utility>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mesh/fit_hits.h"
#include "mesh/fit_points.h"
#include "mesh/measure_surface.h"
#include "mesh/surface_fit.h"
#include "net/boundary_approximation.h"
#include "net/face.h"
#include "net/face_steps.h"
#include "net/grid_loop_patch.h"
#include "net/seam_patches.h"
#include "net/surface_net.h"
#include "containers/messpunkt.h"
#include "platform/stopwatch.h"
#include "nurbs/surface_imprint.h"
#include "nurbs/constraint.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/point_inversion.h"
#include "platform/critical_section.h"
#include "platform/thread_output.h"
#include "platform/worker_pool.h"
#include "numerics/sparse_solvers.h"
#include "plugin/gl_entities.h"
#include "nurbs/curve_loops.h"
#include "toolbox/surface_from_loop.h"

namespace {

void deleteCurves(ZQ::Array<CParametricGeometry *> &curves)
{
    for (int i = 0; i < curves.count; ++i)
        delete curves.items[i];
    curves.clear(false);
}

// Default knot vectors of the surface's counts and degrees over [0, 12] in both directions.
void setDefaultKnots(NurbsSurf *s)
{
    // Setting one vector replaces both objects: read the counts first.
    const int un = s->uKnots->n, up = s->uKnots->p, vn = s->vKnots->n, vp = s->vKnots->p;
    s->setUKnots(new knots(un, up, 0.0, 12.0, knots::ClampedEnd, knots::Uniform));
    s->setVKnots(new knots(vn, vp, 0.0, 12.0, knots::ClampedEnd, knots::Uniform));
}

// The seams of the loop that run along ribbons meet them again after a fit: their corners are
// brought together and a short least-squares match runs over them alone.
void refreshRibbonSeams(TD::CSurfaceNet &net, TD::Loop *loop)
{
    CSeamPatches local;
    local.lock = net.getMatcherLock();
    ZQ::SubSet<CVertexSurfaceInfo> infos;
    ZQ::List<CCoEdge *> &seams = loop->getCoEdges();
    for (int i = 0; i < seams.count; ++i) {
        CCoEdge *c = seams.items[i];
        if (!c || !c->pointList || !c->pointList->isRibbon)
            continue;
        local.addCoEdge(c);
        for (CVertex<float, 3> *end : {c->gridPoint1, c->gridPoint2}) {
            if (!end)
                continue;
            const CVertexSurfaceInfo key(end);
            if (CVertexSurfaceInfo *info = net.vertexInfos.findElement(key))
                infos.insert(info);
        }
    }
    for (int i = 0; i < infos.count; ++i)
        infos.items[i]->updateCorners(net.coEdges);
    if (local.coEdges.count > 0) {
        std::cout << "refreshing #seams=" << local.coEdges.count << std::endl;
        local.matchSeams(0.001, 10, false, 0.5, false);
    }
}

// One face of a pass whose fits run side by side: the text the pass wrote for it so far, and,
// when the face has a fit waiting, what the pass does with the face after that fit.
struct FaceWork {
    std::string text;
    bool waits = false;
    std::unique_ptr<CMeshFitPoints> fit;  // the waiting fit's points (null: nothing to fit)
    bool fitRun = false;
    COpenGLEntity *errors = nullptr;      // the face's deviation picture, compiled
    TD::Loop *loop = nullptr;
    TD::Face *face = nullptr;
    NurbsSurf *surface = nullptr;
    int state = 0;
};

// Whether the pass can select the points of every face's final fit first and run the fits side
// by side afterwards with the same results: every selected face gets the two complex fits (and
// no other), and no seam runs along a ribbon (whose refresh after a fit changes the
// neighbouring faces' patches, which the later faces of the pass would then see).
bool fitsCanWait(const TD::CSurfaceNet &net, const ZQ::List<TD::Loop *> &selected, bool draft)
{
    if (net.loading || net.mode == 3 || net.modeSwitch2 || draft)
        return false;
    for (int i = 0; i < net.pointLists.count; ++i)
        if (net.pointLists.items[i]->isRibbon)
            return false;
    for (int k = 0; k < selected.count; ++k)
        if (selected.items[k]->getOwner()->getState() != TD::ComplexApprox)
            return false;
    return true;
}

// The waiting fits, run beside the walk that selects their points: the walk hands each face's
// fit over once no face still to come reads its surface (a face reads the surfaces of the faces
// it shares a grid point with, when it registers its boundary), and the threads of the
// background pool take them in that order while the walk goes on; when the walk is done, its own thread joins them
// for the fits still waiting, and the last call returns when every fit has ended.  A fit touches only its own face's surface, points and samples, and its text goes to
// its face.  A fit not begun when the progress object reports an abort is left out.  The
// progress counts the fits as they end; only the walk's thread steps it, because a reporter
// may hand its steps to a window that waits on that thread.
class CWaitingFits {
public:
    explicit CWaitingFits(CProgress *progress) : progress(progress), walker(std::this_thread::get_id())
    {
        const int threads = sparseWorkerCount() - 1;
        if (threads >= 1)
            beside.reset(new Platform::BackgroundRun(Platform::WorkerPool::background(), threads, fitBlock));
    }
    ~CWaitingFits() { finish(); }

    // A face whose points are selected; its fit may begin once the walk has passed the face
    // `lastReader` (see release).
    void add(FaceWork *work, int lastReader) { held.emplace_back(work, lastReader); }

    // The walk is at face `face`: the fits held for faces that no face from here on reads are
    // handed over, in the order they came.
    void release(int face)
    {
        std::size_t kept = 0, handed = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            for (const std::pair<FaceWork *, int> &h : held) {
                if (h.second < face) {
                    waiting.push_back(h.first);
                    ++handed;
                } else {
                    held[kept++] = h;
                }
            }
        }
        held.resize(kept);
        if (handed > 0)
            wake.notify_all();
    }

    // No more faces: the walk's thread takes fits still waiting with the others; on return every
    // fit has ended.
    void finish()
    {
        if (finished)
            return;
        finished = true;
        release(std::numeric_limits<int>::max());
        {
            std::lock_guard<std::mutex> lock(mutex);
            closed = true;
        }
        wake.notify_all();
        fitAll();
        if (beside)
            beside->wait();
        countEnded();
    }

    // Steps the progress for the fits that have ended since the last call (the walk's thread).
    void countEnded()
    {
        for (const int e = ended.load(); counted < e; ++counted)
            if (progress)
                progress->step(1);
    }

private:
    // The next face, in the order handed over; null once the walk is done and none is left.
    FaceWork *take()
    {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [this] { return closed || next < waiting.size(); });
        return next < waiting.size() ? waiting[next++] : nullptr;
    }

    void fitAll()
    {
        while (FaceWork *w = take()) {
            if (progress && progress->isAborted())
                continue;
            {
                Platform::CThreadOutputCapture capture(w->text);
                w->fit->fit();
                w->fitRun = true;
            }
            ++ended;
            if (std::this_thread::get_id() == walker)
                countEnded();
        }
    }

    CProgress *const progress;
    const std::thread::id walker;
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<std::pair<FaceWork *, int>> held;  // the walk's thread only
    std::vector<FaceWork *> waiting;
    std::size_t next = 0;  // under mutex
    bool closed = false;   // under mutex
    bool finished = false;
    std::atomic<int> ended{0};
    int counted = 0;
    std::function<void(int)> fitBlock = [this](int) { fitAll(); };
    std::unique_ptr<Platform::BackgroundRun> beside;
};

}  // namespace

namespace TD {

bool CSurfaceNet::recomputeGeometry(bool draft, bool keepDrafts, bool changedOnly, Face *face)
{
    StopUhr watch(true, "recompute Geometry");
    if (busy)
        return false;
    if (!mesh) {
        std::cout << "recompute Geometry: no mesh" << std::endl;
        return false;
    }
    const double gap = gapTolerance;

    // Selection: the four-sided loops whose faces ask for a patch.
    ZQ::List<Loop *> selected;
    for (Face *f = faces; f; f = f->getNext()) {
        for (Loop *l = f->getFirstLoop(); l; l = l->getNext()) {
            if (l->countSides() != 4)
                continue;
            if (face) {
                if (f == face)
                    selected.append(l);
                continue;
            }
            const bool refit = l->needsRefit();
            if (changedOnly && !refit)
                continue;
            if (!refit && (f->getState() == f->getSecondState() ||
                           (keepDrafts && draft && f->getSecondState() == Draft)))
                continue;
            selected.append(l);
        }
    }
    if (selected.count == 0)
        return false;
    {
        Platform::CSectionGuard guard(getMatcherLock());
        container.deleteByName(CHollerithString("geometry-errors"));
    }
    if (!mesh->centroids)
        mesh->buildCentroidHash(500.0, -1.0);
    linkFixedBoundaries(0);
    if (!loading && progress && (!draft || selected.count > 2)) {
        progress->start(0, selected.count);
        progress->resetCount(0);
    }
    const bool skin = mode == 3;

    // When the faces' final fits can wait, the walk selects their points and hands the fits
    // over to run beside it; each face's text is kept and written in face order with the steps
    // that follow its fit once every fit has ended, so the pass writes what it writes when the
    // fits run in the walk.
    const bool fitsWait = fitsCanWait(*this, selected, draft);
    std::unique_ptr<Platform::CThreadOutputRouting> routing(fitsWait ? new Platform::CThreadOutputRouting : nullptr);
    std::vector<std::unique_ptr<FaceWork>> work;
    std::unique_ptr<Platform::CThreadOutputCapture> capture;
    std::unique_ptr<CWaitingFits> waitingFits(fitsWait ? new CWaitingFits(progress) : nullptr);
    // For each selected loop, the last selected loop of the walk that shares a grid point with it.
    std::vector<int> lastReader;
    if (fitsWait) {
        std::unordered_map<const CVertex<float, 3> *, int> lastLoopAt;
        std::vector<ZQ::List<CVertex<float, 3> *>> vertices(static_cast<std::size_t>(selected.count));
        for (int k = 0; k < selected.count; ++k) {
            vertices[static_cast<std::size_t>(k)] = selected.items[k]->getGridVertices();
            const ZQ::List<CVertex<float, 3> *> &v = vertices[static_cast<std::size_t>(k)];
            for (int i = 0; i < v.count; ++i)
                lastLoopAt[v.items[i]] = k;
        }
        for (int k = 0; k < selected.count; ++k) {
            int last = k;
            const ZQ::List<CVertex<float, 3> *> &v = vertices[static_cast<std::size_t>(k)];
            for (int i = 0; i < v.count; ++i)
                last = std::max(last, lastLoopAt[v.items[i]]);
            lastReader.push_back(last);
        }
    }
    // What the walk does after a face's fit, for a fit that waited.
    auto finishWaitingFit = [&](FaceWork &w) {
        if (w.fitRun)
            w.face->setSecondState(w.state);
        {
            Platform::CSectionGuard guard(getMatcherLock());
            showDeviationPicture(w.face, w.errors);
        }
        refreshRibbonSeams(*this, w.loop);
        showFaceSurface(w.loop, w.surface);
        // A fit that ran has been counted when it ended.
        if (progress && !w.fitRun)
            progress->step(1);
        notifyOwner();
    };

    for (int k = 0; k < selected.count; ++k) {
        Loop *loop = selected.items[k];
        Face *f = loop->getOwner();
        if (fitsWait) {
            capture.reset();
            waitingFits->release(k);
            waitingFits->countEnded();
            work.emplace_back(new FaceWork);
            capture.reset(new Platform::CThreadOutputCapture(work.back()->text));
        }
        f->setSecondState(Naked);
        if (progress && progress->isAborted())
            break;

        // Side curves.
        const int sides = loop->countSides();
        ZQ::Array<CParametricGeometry *> curves;
        ZQ::Array<CParametricGeometry *> extras;
        GridSideLists sidePoints;
        const int spanLimit = modeSwitch2 ? bezDeg : 3;
        const int spanBound = std::min(spanLimit, std::max(1, bezDeg));
        for (int s = 0; s < sides; ++s) {
            ZQ::List<Tamsid::CGridPoint *> points;
            ZQ::List<CVector<float, 3>> rejected;
            NurbsSurf *c = loop->getSideCurveAndPoints(s, points, rejected, modeSwitch2, spanBound, modeSwitch1);
            if (c && modeSwitch1) {
                if (NurbsSurf *extra = loop->getSideCurve(s, modeSwitch2, std::min(43, std::max(1, bezDeg))))
                    extras.append(extra);
            }
            if (rejected.count >= 2) {
                COpenGLVertexList_0 *errors = new COpenGLVertexList_0();
                errors->setName(CHollerithString("geometry-errors"));
                for (int i = 0; i < rejected.count; ++i) {
                    const CVector<float, 3> &p = rejected.items[i];
                    errors->vertices.append(CVertex<float, 3>(p[0], p[1], p[2]));
                }
                Platform::CSectionGuard guard(getMatcherLock());
                container.addEntity(errors, false);
            }
            if (!c) {
                glDisable(GL_LIGHTING);
                glDisable(GL_DEPTH_TEST);
                glLineWidth(3.0f);
                glColor3f(1.0f, 0.0f, 0.0f);
                std::cout << " curve creation failed " << std::endl;
                Platform::CSectionGuard guard(getMatcherLock());
                clearFaceSurface(f);
                continue;
            }
            curves.append(c);
            sidePoints.append(points);
        }
        if (curves.count != 4) {
            deleteCurves(curves);
            deleteCurves(extras);
            continue;
        }
        if (mode == 0 && !loading) {
            orderBoundaryCurves(curves);
            NurbsSurf *compatible[4] = {nullptr, nullptr, nullptr, nullptr};
            makeFacingSidesCompatible(curves.items, compatible, 9, false);
            for (int pair = 0; pair < 2; ++pair) {
                NurbsSurf *a = compatible[pair], *b = compatible[pair + 2];
                if (a && b) {
                    delete curves.items[pair];
                    delete curves.items[pair + 2];
                    curves.items[pair] = a;
                    curves.items[pair + 2] = b;
                } else {
                    delete a;
                    delete b;
                }
            }
        }
        const bool exact = gap < 0.00001 && !modeSwitch1;

        // The four-sided surface X.
        NurbsSurf *X = nullptr;
        if (mode >= 0 && mode <= 2 && f->getState() != Imprint) {
            if (modeSwitch2) {
                X = surfaceFromCurveLoop(curves, 1, 1, nullptr);
            } else if (modeSwitch1) {
                X = surfaceFromGridLoop(curves, sidePoints, std::min(4, std::max(1, bezDeg)),
                                        extras.count == 4 ? &extras : nullptr);
                deleteCurves(extras);
                if (X && !exact)
                    setIndexKnots(X);
                surfaceNetLog() << "Normal operation, a new surface has been built" << std::endl;
            } else {
                if (!exact)
                    for (int i = 0; i < 4; ++i)
                        setIndexKnots(dynamic_cast<NurbsSurf *>(curves.items[i]));
                X = surfaceFromCurveLoop(curves, 1, 1, nullptr);
                if (!exact) {
                    if (X)
                        setDefaultKnots(X);
                    else
                        std::cout << "approx Coons failed." << std::endl;
                }
                surfaceNetLog() << "Normal operation, a new surface has been built" << std::endl;
            }
        } else {
            f->setSecondState(Imprint);
            StopUhr equispaced(true, "Generate Equispaced nuxnv");
            ZQ::Array<CParametricGeometry *> ordered;
            ZQ::Array<int> orientation;
            if (orderCurveLoops(curves, ordered, orientation, 100.0, nullptr) != 0 || ordered.count != 4) {
                std::cout << "order Curve Loops failed" << std::endl;
                deleteCurves(curves);
                deleteCurves(extras);
                return false;
            }
            auto lengthOf = [](CParametricGeometry *c) {
                NurbsSurf *s = dynamic_cast<NurbsSurf *>(c);
                return s ? s->curveLength(nullptr) : 0.0;
            };
            const double lu = std::max(lengthOf(ordered.items[0]), lengthOf(ordered.items[2]));
            const double lv = std::max(lengthOf(ordered.items[1]), lengthOf(ordered.items[3]));
            int nu = 0, nv = 0;
            equispacedCounts(lu, lv, nPercent, f, nu, nv);
            std::cout << "nu=" << nu << " nv=" << nv << std::endl;
            if (f->getState() == Imprint) {
                ZQ::Array<CParametricGeometry *> resampled;
                for (int i = 0; i < 4; ++i)
                    if (NurbsSurf *r = resampleByArcLength(ordered.items[i], i % 2 ? nv : nu))
                        resampled.append(r);
                if (resampled.count == 4)
                    X = surfaceFromCurveLoop(resampled, 1, 1, nullptr);
                deleteCurves(resampled);
                if (X && !loading)
                    fitSurfaceToMesh(faceFitOptions(imprintFit, X, *this, f, exact));
            } else {
                if (!loading && progress) {
                    progress->start(0, 48);
                    progress->resetCount(0);
                }
                X = f->getSurface() ? new NurbsSurf(*f->getSurface()) : surfaceFromCurveLoop(ordered, 1, 1, nullptr);
                if (X) {
                    orientSurfaceToMesh(X, mesh);
                    CMessPunktArray points;
                    {
                        StopUhr select(true, "select");
                        collectFitPoints(X, mesh, points, true, 2, nullptr, nullptr);
                    }
                    CMessPunktSubset all(points);
                    all.selectAll();
                    CMessPunktSubset kept(points);
                    {
                        StopUhr invert(true, "invert");
                        X->gridStartParameters(all, 3, 3, 1);
                        PointInversion(X, &all, 10);
                        for (int i = 0; i < all.size(); ++i)
                            if (all[i].boundaryCode == 0)
                                kept.append(all.indices.items[i]);
                    }
                    {
                        StopUhr ipol(true, "ipol");
                        reduceRbfPoints(*X, fitRadius, kept, 750, 0, 2, false);
                    }
                    if (progress && progress->isAborted()) {
                        {
                            Platform::CSectionGuard guard(getMatcherLock());
                            clearFaceSurface(f);
                            f->setSurface(X);
                        }
                        showFaceSurface(loop, X);
                        deleteCurves(curves);
                        continue;
                    }
                }
            }
        }

        if (X) {
            if (!skin)
                orientSurfaceToMesh(X, mesh);
            {
                Platform::CSectionGuard guard(getMatcherLock());
                clearFaceSurface(f);
                f->setSurface(X);
            }
            if (skin) {
                StopUhr measure(true, "get uvd skin");
                measureSurfaceToMesh(X, mesh, f->getSamples(), 1, 1);
                // The deviations just measured, not a placeholder.
                f->setFitStatistics(sampleDeviationStatistics(f->getSamples()));
            }
            SideRecord records[4];
            registerLoopBoundary(loop, records);
            bool ribbonSide = false;
            for (int s = 0; s < 4; ++s)
                ribbonSide = ribbonSide || (records[s].pointList && records[s].pointList->hasRibbon());
            std::unique_ptr<NurbsSurf> before(ribbonSide ? new NurbsSurf(*X) : nullptr);
            if (f->getSecondState() != Imprint)
                f->setSecondState(Initial);

            COpenGLEntity *errors = new COpenGLEntity();
            errors->setName(CHollerithString(deviationPictureName));
            errors->beginCompile();
            bool fitted = false;
            const int state = f->getState();
            if (state == Draft || (draft && state != Initial) || state == Planar) {
                if (!modeSwitch2 && !skin && !loading) {
                    Platform::CSectionGuard guard(getMatcherLock());
                    fitSurfaceToMesh(faceFitOptions(draftFit, X, *this, f, exact));
                    fitted = true;
                }
                f->setSecondState(state == Planar ? Planar : Draft);
            } else if (!skin && (state == ComplexApprox || state == Imprint) && !loading) {
                Platform::CSectionGuard guard(getMatcherLock());
                if (!modeSwitch2)
                    fitSurfaceToMesh(faceFitOptions(firstComplexFit, X, *this, f, exact));
                fitted = true;
                if (fitsWait) {
                    FaceWork &w = *work.back();
                    w.waits = true;
                    w.fit = CMeshFitPoints::select(faceFitOptions(secondComplexFit, X, *this, f, exact));
                    w.loop = loop;
                    w.face = f;
                    w.surface = X;
                    w.state = state;
                    errors->endCompileAndCall();
                    w.errors = errors;
                    deleteCurves(curves);
                    deleteCurves(extras);
                    // The face's text so far is complete before its fit adds to it.
                    capture.reset();
                    if (w.fit)
                        waitingFits->add(&w, lastReader[static_cast<std::size_t>(k)]);
                    continue;
                }
                fitSurfaceToMesh(faceFitOptions(secondComplexFit, X, *this, f, exact));
                f->setSecondState(state);
            }
            errors->endCompileAndCall();
            {
                Platform::CSectionGuard guard(getMatcherLock());
                if (fitted)
                    showDeviationPicture(f, errors);
                else
                    delete errors;
                if (before)
                    for (int s = 0; s < 4; ++s)
                        if (records[s].pointList && records[s].pointList->hasRibbon())
                            restoreRibbonSide(*X, *before, records[s].position);
            }
            if (!loading)
                refreshRibbonSeams(*this, loop);
        }
        showFaceSurface(loop, X);
        deleteCurves(curves);
        deleteCurves(extras);
        if (progress)
            progress->step(1);
        notifyOwner();
    }

    if (fitsWait) {
        capture.reset();
        {
            Platform::CSectionGuard guard(getMatcherLock());
            waitingFits->finish();
        }
        for (std::unique_ptr<FaceWork> &w : work) {
            std::cout << w->text;
            if (w->waits)
                finishWaitingFit(*w);
        }
        routing.reset();
    }

    // The pass has seen every change: no grid point or poly-line asks for a refit any more.
    for (int i = 0; i < pointLists.count; ++i) {
        COffset_PointList *list = pointLists.items[i];
        list->changed = false;
        for (int p = 0; p < list->points.count; ++p)
            if (Tamsid::CGridPoint *g = Tamsid::asGridPoint(list->points.items[p]))
                g->clearModified();
    }
    const bool aborted = progress ? progress->isAborted() : false;
    int removed = 0;
    {
        Platform::CSectionGuard guard(getMatcherLock());
        for (int i = 0; i < coEdges.count;) {
            CCoEdge *c = coEdges.items[i];
            if (c->leftLoop || c->rightLoop) {
                ++i;
                continue;
            }
            deleteCoEdge(c);
            ++removed;
        }
    }
    if (removed > 0)
        std::cout << " removing " << removed << " empty coedges, remain=" << coEdges.count << std::endl;
    return aborted;
}

bool CSurfaceNet::showFaceSurface(Loop *loop, NurbsSurf *surface)
{
    if (!loop || !surface || !loop->getOwner())
        return false;
    Face *f = loop->getOwner();
    char name[32];
    f->getName(name);
    Platform::CSectionGuard guard(getMatcherLock());
    COpenGLSasSurf *entity = faceSurfaceEntity(container, f);
    if (entity) {
        entity->setSurface(surface);
        std::cout << "redisplay id=" << name << std::endl;
    } else if (f->getSurface()) {
        entity = new COpenGLSasSurf(CHollerithString(name), f->getSurface(), 1.0f, 1.0f, 1.0f, 1.0f, true,
                                    faceDisplayFlag, depthDisplay);
        if (!facesSwitch)
            entity->hide();
        entity->setShowDistances(distancesSwitch);
        entity->colorCoding = &colourCoding;
        entity->distances = f->getSamples();
        f->getSamples().clear();
        container.addEntity(entity, false);
    }
    if (entity && !loading) {
        double r, g, b;
        faceStateColour(f->getState(), r, g, b);
        entity->setColor(r, g, b);
    }
    return entity != nullptr;
}

bool CSurfaceNet::replaceFaceSurface(Face *face, NurbsSurf *surface)
{
    if (!face)
        return false;
    Platform::CSectionGuard guard(getMatcherLock());
    if (NurbsSurf *old = face->getSurface()) {
        removeVertexInfoFor(old);
        face->setSurface(nullptr);
        delete old;
    }
    face->setSurface(surface);
    COpenGLSasSurf *entity = faceSurfaceEntity(container, face);
    if (entity) {
        entity->setSurface(surface);
    } else if (surface) {
        char name[32];
        entity = new COpenGLSasSurf(CHollerithString(face->getName(name)), surface, 1.0f, 1.0f, 1.0f, 1.0f,
                                    faceDisplayMode != 0, faceDisplayFlag, depthDisplay);
        container.addEntity(entity, false);
    }
    return true;
}

}  // namespace TD
