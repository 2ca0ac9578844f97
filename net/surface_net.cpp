// The surface net: construction, the mouse hooks, the display and the small members.
#include "net/surface_net.h"

#include <GL/gl.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "net/face_steps.h"
#include "net/polyline_entity.h"
#include "net/seam_patches.h"
#include "nurbs/nurbs_surf.h"
#include "platform/debug_file.h"
#include "platform/key_state.h"
#include "platform/message_box.h"
#include "platform/wait_cursor.h"
#include "plugin/gl_entities.h"
#include "display/gl_projection.h"

namespace {

// Applies `apply` to the shaded patch entity of every face that has one, and has it redrawn.
template <typename Apply>
void updateFaceEntities(COpenGLContainer &container, const TD::Face *faces, Apply apply)
{
    // Faces are walked through their next links; a face whose entity is missing or is not a shaded
    // patch is skipped.
    for (const TD::Face *f = faces; f; f = f->getNext()) {
        COpenGLSasSurf *e = dynamic_cast<COpenGLSasSurf *>(faceEntity(container, f));
        if (e) {
            apply(*e);
            e->invalidate();
        }
    }
}

}  // namespace

std::ostream &surfaceNetLog()
{
    // One stream for the whole program. The flag is set before the open, so a failed open is not
    // retried and later writes go to a stream that is not open, where they fail silently.
    static std::ofstream log;
    static bool opened = false;
    if (!opened) {
        opened = true;
        Platform::openDebugStream(log, "c:/tmp/SurfaceNet.log", std::ios_base::out | std::ios_base::trunc);
    }
    return log;
}

namespace TD {

CSurfaceNet::CSurfaceNet()
    : COffset_Grid(nullptr),
      COpenGLEntity(),
      saved(false),
      faces(nullptr),
      loading(false),
      coEdges(),
      vertexInfos(),
      pickedFace(nullptr),
      pickedU(0.0f),
      pickedV(0.0f),
      g0Statistics(false),
      g1Statistics(false),
      halfEdgeNet(),
      matcher(new CSeamPatches()),
      sweepCount(0),
      sweepLimit(20)
{
    resetPick();
}

CSurfaceNet::~CSurfaceNet()
{
    // The loop ends only when deleteFace moves the head of the face list.
    while (faces)
        deleteFace(faces);
    container.deleteByName(CHollerithString("geometry-errors"));
    // The net takes itself and its "geometry-errors" entities out of the container before the
    // matcher goes.
    container.removeEntity(this);
    delete matcher;
    matcher = nullptr;
}

// --- first table -----------------------------------------------------------------------------------

bool CSurfaceNet::activatePointList(COffset_PointList *list)
{
    // Marks the display for redraw before delegating; the base result is returned unchanged.
    invalidate();
    return COffset_Grid::activatePointList(list);
}

// Ribbon faces and faces without a surface are skipped; surfaces are appended to the list, and the
// count appended is answered.
int CSurfaceNet::collectFaceSurfaces(ZQ::List<NurbsSurf *> &surfaces)
{
    int n = 0;
    for (Face *f = faces; f; f = f->getNext()) {
        if (f->getState() == Ribbon || !f->getSurface())
            continue;
        surfaces.append(f->getSurface());
        ++n;
    }
    return n;
}

bool CSurfaceNet::hasSurfaces()
{
    for (Face *f = faces; f; f = f->getNext())
        if (f->getSurface())
            return true;
    return false;
}

// With ask set, answers 0 without deleting when there are no lists or the user declines. Otherwise
// it clears the matcher's co-edges, the net's co-edges, vertex infos, faces and half-edge net
// before the base deletes the lists, and answers the number of lists there were.
int CSurfaceNet::deleteAllPointLists(bool ask)
{
    const int n = pointLists.count;
    std::cout << "deleteAllPointLists init glList.getCard()=" << container.getCount() << " display lists "
              << std::endl;
    if (ask) {
        if (n < 1)
            return 0;
        char text[160];
        // snprintf keeps the message within the 160-byte buffer, whatever the count.
        std::snprintf(text, sizeof text, "There are %d poly-lines defined. Do really you want to delete them?", n);
        if (Platform::messageBox(text, nullptr, Platform::MB_YESNO | Platform::MB_ICONQUESTION) != Platform::IDYES)
            return 0;
    }
    if (matcher)
        matcher->coEdges.clear();
    coEdges.clear(true, false);
    vertexInfos.clear(true, false);
    while (faces)
        deleteFace(faces);
    halfEdgeNet.clear();
    COffset_Grid::deleteAllPointLists(false);
    return n;
}

// Ignored while busy. When the base handles the click, the topology is rebuilt and geometry
// recomputed if buildTopology succeeds. Otherwise the click origin is projected to window
// coordinates and the face under it, with its (u, v), becomes the picked one.
bool CSurfaceNet::onRightButtonDown(const CVertex<float, 3> &origin, const CVector<float, 3> &direction)
{
    if (busy)
        return false;
    const bool r = COffset_Grid::onRightButtonDown(origin, direction);
    if (r) {
        Platform::CWaitCursor wait;
        if (buildTopology()) {
            recomputeGeometry(draftApproximation, tangentMatching, true, nullptr);
        } else {
            surfaceNetLog() << "RButtonDown::now new topology" << std::endl;
        }
        invalidate();
    } else {
        int x = 0, y = 0;
        float depth = 0.0f;
        const Vector o(origin[0], origin[1], origin[2]);
        if (!glTools::projectToWindow(o, x, y, depth)) {
            std::cout << "to World failed." << std::endl;
        } else {
            Face *face = nullptr;
            float u = 0.0f, v = 0.0f;
            if (pickFace(x, y, face, u, v)) {
                pickedFace = face;
                pickedU = u;
                pickedV = v;
                if (face->getSurface())
                    face->getSurface()->evalPoint(u, v);
                notifyOwner();
            } else {
                std::cout << "no pick at" << x << " " << y << std::endl;
            }
        }
    }
    notifyOwner();
    return r;
}

bool CSurfaceNet::onLeftButtonUp(unsigned int a, unsigned int b)
{
    if (busy)
        return false;
    // While Y is held, the release is consumed without a rebuild and without reaching the base.
    if (Platform::isKeyDown('Y'))
        return true;
    Platform::CWaitCursor wait;
    if (buildTopology())
        recomputeGeometry(draftApproximation, tangentMatching, true, nullptr);
    return COffset_Grid::onLeftButtonUp(a, b);
}

bool CSurfaceNet::setDepthDisplay(bool flag)
{
    // A refusal by the base changes no entity.
    if (!COffset_Grid::setDepthDisplay(flag))
        return false;
    std::cout << "glList has " << container.getCount() << " entities " << std::endl;
    updateFaceEntities(container, faces, [this](COpenGLSasSurf &e) { e.setDepthTest(depthDisplay); });
    for (int i = 0; i < container.getCount(); ++i) {
        COpenGLEntity *e = container.getAt(i);
        // Point-list and vertex-list entities follow the same depth setting as the face patches.
        if (dynamic_cast<COpenGLPointList *>(e) || dynamic_cast<COpenGLVertexList *>(e)) {
            e->invalidate();
            e->depthTest = depthDisplay;
        }
    }
    notifyOwner();
    return true;
}

void CSurfaceNet::setFaceDisplayFlag(bool flag)
{
    faceDisplayFlag = flag;
    updateFaceEntities(container, faces, [flag](COpenGLSasSurf &e) { e.setShowControlNet(flag); });
    notifyOwner();
}

void CSurfaceNet::setFaceDisplayMode(unsigned char m)
{
    // An unchanged mode neither touches the entities nor notifies the owner; any nonzero mode
    // means shaded.
    if (m == faceDisplayMode)
        return;
    faceDisplayMode = m;
    updateFaceEntities(container, faces, [m](COpenGLSasSurf &e) { e.setShaded(m != 0); });
    notifyOwner();
}

bool CSurfaceNet::removePointList(COffset_PointList *list, bool redraw)
{
    // For a ribbon list, the first face whose surface is the list's geometry goes, then every
    // co-edge on the list, then its vertex info.
    if (list && list->isRibbon) {
        for (Face *f = faces; f; f = f->getNext()) {
            if (list->getGeometry() && f->getSurface() == list->getGeometry()) {
                deleteFace(f);
                break;
            }
        }
        // i advances only past co-edges that are kept, so the loop relies on deleteCoEdge taking c
        // out of coEdges.
        for (int i = 0; i < coEdges.count;) {
            CCoEdge *c = coEdges.items[i];
            if (c->pointList != list) {
                ++i;
                continue;
            }
            std::cout << "******** unexpected: Silent coedge found !" << std::endl;
            deleteCoEdge(c);
        }
        removeVertexInfoFor(list->getGeometry());
    }
    detachPointList(list);
    bool r = COffset_Grid::removePointList(list, redraw);
    // buildTopology runs first on every call; the refit follows only when removal succeeded and a
    // redraw was asked for.
    if (buildTopology() && r && redraw)
        recomputeGeometry(true, false, true, nullptr);
    return r;
}

int CSurfaceNet::updatePointListDisplay(COffset_PointList *list, bool highlight)
{
    return COffset_Grid::updatePointListDisplay(list, highlight);
}

void CSurfaceNet::recomputeAll(int m, bool refit)
{
    COffset_Grid::setMode(m);
    // Every face's second state goes back to Naked, even when no refit follows.
    for (Face *f = faces; f; f = f->getNext())
        f->setSecondState(Naked);
    if (refit && onlineTopology) {
        Platform::CWaitCursor wait;
        recomputeGeometry(draftApproximation, tangentMatching, false, nullptr);
        notifyOwner();
    }
}

// --- second table --------------------------------------------------------------------------------------

int CSurfaceNet::draw()
{
    // Returns 0 on every path. Faces along the active point list are drawn highlighted, then that
    // list's sample pairs, then all co-edges as wide lines.
    setDrawOrder(INT_MAX);
    glDisable(GL_DEPTH_TEST);
    if (activeList) {
        for (Face *f = faces; f; f = f->getNext()) {
            if (!f->getSurface() || !f->getFirstLoop())
                continue;
            COpenGLEntity *e = faceEntity(container, f);
            if (e && e->isHidden())
                continue;
            ZQ::List<COffset_PointList *> lists;
            f->getFirstLoop()->getPointListIntervals(lists);
            bool along = false;
            for (int i = 0; i < lists.count && !along; ++i)
                along = lists.items[i] == activeList;
            if (along)
                f->getSurface()->drawGL(1, 1, 1, 8, 0.9f, 0.9f, 0.0f, 0.5f);
        }
    }
    // While the grid is busy a running matcher rewrites the samples: no sample pairs then.
    if (activeList && !busy) {
        glColor3d(0.3, 0.7, 0.8);
        for (int i = 0; i < coEdges.count; ++i) {
            CCoEdge *c = coEdges.items[i];
            if (c->pointList != activeList)
                continue;
            c->renderPointPairs();
            c->drawIndexedPairs(0.0);
        }
    }
    glColor3d(0.1, 0.2, 0.8);
    glDisable(GL_DEPTH_TEST);
    glLineWidth(4.0f);
    for (int i = 0; i < coEdges.count; ++i)
        coEdges.items[i]->draw();
    return 0;
}

// --- mouse ---------------------------------------------------------------------------------------------

bool CSurfaceNet::onLeftButtonDown(const CVertex<float, 3> &origin, const CVector<float, 3> &direction,
                                   unsigned int word)
{
    if (busy)
        return false;
    const bool r = onLeftClick(origin, direction, word);
    // Without online topology, a pending refit stays requested for a later click.
    if (refitRequested && onlineTopology) {
        Platform::CWaitCursor wait;
        recomputeGeometry(draftApproximation, tangentMatching, true, nullptr);
        refitRequested = false;
    }
    return r;
}

// --- faces and seams -----------------------------------------------------------------------------------

ZQ::List<NurbsSurf *> *CSurfaceNet::getFaceSurfaces()
{
    // The list is new and the caller's to delete.
    ZQ::List<NurbsSurf *> *list = new ZQ::List<NurbsSurf *>();
    collectFaceSurfaces(*list);
    return list;
}

ZQ::List<CCoEdge *> *CSurfaceNet::getParquetteCoEdges()
{
    ZQ::List<CCoEdge *> *list = new ZQ::List<CCoEdge *>();
    for (int i = 0; i < coEdges.count; ++i)
        if (coEdges.items[i]->isParquette())
            list->append(coEdges.items[i]);
    return list;
}

int CSurfaceNet::drawParquetteCoEdges()
{
    int n = 0;
    for (int i = 0; i < coEdges.count; ++i) {
        if (!coEdges.items[i]->isParquette())
            continue;
        std::cout << "drawing parquette." << std::endl;
        // Parquette co-edges are counted also while busy; only their point pairs are skipped then.
        if (!busy)
            coEdges.items[i]->renderPointPairs();
        ++n;
    }
    return n;
}

namespace {

// Resets the record and merges into it one statistics of every seam with a patch on both sides.
CStatistics &mergeSeamStatistics(CStatistics &record, ZQ::Set<CCoEdge> &seams, CStatistics (CCoEdge::*measure)())
{
    // The record is reset on each call, so it reflects only the current seams; one-sided seams are
    // skipped.
    record.reset();
    for (int i = 0; i < seams.count; ++i) {
        CCoEdge *c = seams.items[i];
        if (c->getLeftSurface() && c->getRightSurface())
            record.merge((c->*measure)());
    }
    return record;
}

}  // namespace

CStatistics &CSurfaceNet::getPositionalStatistics()
{
    return mergeSeamStatistics(g0Statistics, coEdges, &CCoEdge::getPositionalStatistics);
}

CStatistics &CSurfaceNet::getTangentStatistics()
{
    return mergeSeamStatistics(g1Statistics, coEdges, &CCoEdge::getTangentStatistics);
}

bool CSurfaceNet::checkSeamOrientation(ZQ::List<int> *misaligned)
{
    // Vertex infos are refreshed first so that the alignment works on the current co-edges; the
    // flip count is only printed.
    updateVertexSurfaceInfos(vertexInfos, coEdges);
    ZQ::List<int> bad;
    const int flipped = alignSurfaceOrientations(coEdges, vertexInfos, bad);
    if (misaligned)
        *misaligned = bad;
    std::cout << "flipped=" << flipped << " bad=" << bad.count << std::endl;
    return bad.count == 0;
}

void CSurfaceNet::setFacesHidden(bool hidden)
{
    for (Face *f = faces; f; f = f->getNext()) {
        COpenGLEntity *e = faceEntity(container, f);
        if (!e)
            continue;
        if (hidden)
            e->hide();
        else
            e->show();
    }
}

void CSurfaceNet::setFaceState(Face *face, int state, int imprint1, int imprint2)
{
    if (!face)
        return;
    // Refresh keeps the current state. The second state is reset to Naked, and a refreshed
    // ComplexApprox face goes to Draft before the refit.
    if (state != Refresh)
        face->setState(state);
    face->setSecondState(Naked);
    face->setImprint(imprint1, imprint2);
    if (state == Refresh && face->getState() == ComplexApprox)
        face->setSecondState(Draft);
    refitFace(face);
}

void CSurfaceNet::refitFace(Face *face)
{
    if (!face)
        return;
    recomputeGeometry(false, false, false, face);
    notifyOwner();
}

void CSurfaceNet::resetPick()
{
    pickedFace = nullptr;
}

bool CSurfaceNet::pickFace(double x, double y, Face *&face, float &u, float &v)
{
    // Parallel lists, filtered like collectFaceSurfaces, map the index found by pickSurface back
    // to its owning face.
    ZQ::List<NurbsSurf *> surfaces;
    ZQ::List<Face *> owners;
    for (Face *f = faces; f; f = f->getNext()) {
        if (f->getState() == Ribbon || !f->getSurface())
            continue;
        surfaces.append(f->getSurface());
        owners.append(f);
    }
    int index = -1;
    // An index outside the owner list counts as no pick, even when pickSurface reports a hit.
    if (!pickSurface(surfaces, x, y, index, u, v) || index < 0 || index >= owners.count)
        return false;
    face = owners.items[index];
    return true;
}

bool CSurfaceNet::pickSurface(const ZQ::List<NurbsSurf *> &, double, double, int &index, float &, float &)
{
    // Answers no hit, index -1 and false, whatever the inputs.
    index = -1;
    return false;
}

Platform::CCriticalSection *CSurfaceNet::getMatcherLock() const
{
    // Null when there is no matcher, for example after the destructor cleared it.
    return matcher ? matcher->lock : nullptr;
}

}  // namespace TD
