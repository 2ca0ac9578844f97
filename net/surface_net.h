#pragma once
// TD::CSurfaceNet: the poly-line grid cut into faces, with a patch per face and the
// seams between them.
//
// The net is the poly-line grid (COffset_Grid, its first base) and at the same time a
// display entity of the grid's container (COpenGLEntity, its second base) that draws
// the seams and the faces along the active poly-line.  It owns its faces (a singly
// linked list, newest first), each face its loops and its patch, the seams (CCoEdge,
// by value in a set), one CVertexSurfaceInfo per node and the matcher that runs over
// every seam during global matching.
//
// The code is spread over one file per family of operations:
//   net/surface_net.cpp           construction, the mouse hooks, display, small members;
//   net/topology_build.cpp        the cycle search into faces and the face bookkeeping;
//   net/boundary_registration.cpp which corner, side and parameter every boundary node has;
//   net/shared_corners.cpp        common corner points and T-joins at a node;
//   net/seam_alignment.cpp        consistent patch orientations across the seams;
//   net/active_list_tools.cpp     mesh analyses along the active poly-line;
//   net/face_geometry.cpp         boundary curves, patches and fits per face;
//   net/global_matching.cpp       joins, node and master-slave matching, sweeps;
//   net/grid_file.cpp             the ".grid" text files.
//
// Everything runs on the thread of its caller without a lock, except that the writes
// of a multi-patch run take the matcher's lock when the tool window installed one.
// Nothing throws: a refusal answers false, 0, -1 or null and changes nothing.

#include <iosfwd>
#include <string>
#include <vector>

#include "containers/list.h"
#include "containers/set.h"
#include "containers/vertex.h"
#include "net/coedge.h"
#include "net/face.h"
#include "net/graph_algorithm.h"
#include "net/grid_point.h"
#include "net/offset_grid.h"
#include "numerics/interval.h"
#include "numerics/statistics.h"
#include "plugin/gl_entity.h"

class CParametricGeometry;
class CSeamPatches;
class NurbsSurf;
namespace Platform {
class CCriticalSection;
}

namespace TD {

// One side of a face as the boundary registration found it: the patch side it lies
// on and the poly-line it runs along.
struct SideRecord {
    BoundaryPosition position;
    COffset_PointList *pointList;

    SideRecord() : position(undefinedPosition), pointList(nullptr) {}
    void clear()
    {
        position = undefinedPosition;
        pointList = nullptr;
    }
};

// The name of the display entity in which a face's fit draws its deviation picture.
constexpr const char *deviationPictureName = "d_i errors";

class CSurfaceNet : public COffset_Grid, public COpenGLEntity {
public:
    bool saved;                  // set by the grid file, cleared by a rebuild or a global matching
    // Where the last readGrid first met what the format does not allow ("line <n>: expected ...,
    // found ..."; see CGridFileNodes); empty when it met nothing.
    std::string gridReadProblem;
    // How much that place weighs (a GridFileProblemRank of net/grid_text.h; 0 for none).
    int gridReadProblemRank = 0;
    Face *faces;                 // the newest face; the rest through Face::next; owned
    bool loading;                // the grid file's own geometry pass runs: no fits, no seam refresh
    ZQ::Set<CCoEdge> coEdges;    // owned
    ZQ::Set<CVertexSurfaceInfo> vertexInfos;  // owned; one per node
    Face *pickedFace;            // of the last right-button pick; null when none
    float pickedU, pickedV;
    CStatistics g0Statistics;    // positional deviation over every seam with two patches
    CStatistics g1Statistics;    // tangent deviation over the same seams
    Tamsid::CNet halfEdgeNet;    // emptied with the grid
    CSeamPatches *matcher;       // owned; every seam with two patches during global matching
    int sweepCount;              // sweeps run by the last global matching
    int sweepLimit;              // 20; the global matching sets 10

    CSurfaceNet();

    // --- first table: the grid's virtual operations, in slot order ----------------------------------
    // Deletes every face, the "geometry-errors" entity, takes the net's own entity out of the
    // container (it is not the container's to delete), then the rest.
    ~CSurfaceNet() override;
    // Marks the net's entity for recompilation, then the grid's activation.
    bool activatePointList(COffset_PointList *list) override;
    // Appends the patch of every face that is not a Ribbon face and has one; how many.
    int collectFaceSurfaces(ZQ::List<NurbsSurf *> &surfaces) override;
    // Removes and deletes every seam one of whose end grid points is this point.
    void removeCoEdgesAt(CVertex<float, 3> *point) override;
    // Some face has a patch.
    bool hasSurfaces() override;
    // Adds the file's grid to the net and rebuilds topology and faces (net/grid_file.cpp).  False
    // when the file cannot be opened, memory runs out, or the Topology section breaks off (the
    // place in gridReadProblem); the net then holds what was read up to there, so a caller that
    // must stay unchanged reads into a net of its own first.
    bool readGrid(const char *fileName) override;
    // Deletes every poly-line with the faces, seams and node records, after a Yes to the
    // question when ask is set; the former poly-line count, 0 when declined or empty.
    int deleteAllPointLists(bool ask) override;
    // Alt + right button: the grid's point deletion and a rebuild, or else a pick of a face.
    bool onRightButtonDown(const CVertex<float, 3> &origin, const CVector<float, 3> &direction) override;
    // The end of a drag: rebuild, recompute the changed faces, end the grid's drag.
    bool onLeftButtonUp(unsigned int a, unsigned int b) override;
    // Cuts the network into faces of 3 to 12 edges; false (nothing changed) with online
    // topology off (net/topology_build.cpp).
    bool buildTopology() override;
    // Patches for the four-sided faces that ask for one (net/face_geometry.cpp).
    bool recomputeGeometry(bool draft, bool keepDrafts, bool changedOnly, Face *face) override;
    bool setDepthDisplay(bool flag) override;
    void setFaceDisplayFlag(bool flag) override;
    void setFaceDisplayMode(unsigned char m) override;
    // A ribbon list takes its face, its silent seams and its node records with it; then the
    // grid removes the list and the topology is rebuilt.
    bool removePointList(COffset_PointList *list, bool redraw) override;
    int updatePointListDisplay(COffset_PointList *list, bool highlight) override;
    // Joins, node matching, master-slave seams and sweeps over every seam; false while busy
    // (net/global_matching.cpp).  Leaves the grid busy; the caller clears it.
    virtual bool globalMatch(int unused, bool tangents);
    // Sets the grid mode, marks every face for recomputation and, with refit and online
    // topology, recomputes them all.
    virtual void recomputeAll(int mode, bool refit);

    // --- second table: the display entity ----------------------------------------------------------
    // The faces along the active poly-line and the seams.
    int draw() override;

    // --- mouse --------------------------------------------------------------------------------------
    bool onLeftButtonDown(const CVertex<float, 3> &origin, const CVector<float, 3> &direction, unsigned int word);

    // --- faces and seams ----------------------------------------------------------------------------
    // A new list (the caller's) of the patches collectFaceSurfaces appends.
    ZQ::List<NurbsSurf *> *getFaceSurfaces();
    // A new list (the caller's) of the seams at T-junctions.
    ZQ::List<CCoEdge *> *getParquetteCoEdges();
    // Draws the sample pairs of the seams at T-junctions; their count.
    int drawParquetteCoEdges();
    // Fill and answer the net's G0 (G1) record from every seam with two patches.
    CStatistics &getPositionalStatistics();
    CStatistics &getTangentStatistics();
    // Refreshes the node records, reverses patches until the normals agree across the seams,
    // writes "flipped=<n> bad=<m>"; the misaligned seam indices into the list when given.
    // True when no seam is left misaligned.
    bool checkSeamOrientation(ZQ::List<int> *misaligned = nullptr);
    void setFacesHidden(bool hidden);
    // Sets the state (not for Refresh), forces a recompute, keeps the imprint pair, refits.
    void setFaceState(Face *face, int state, int imprint1, int imprint2);
    // The geometry pass for this face alone and a notice to the owner; nothing for null.
    void refitFace(Face *face);
    void resetPick();
    // The face under the window point; false when none (the surface pick finds nothing).
    bool pickFace(double x, double y, Face *&face, float &u, float &v);
    // The surface of the list under the window point: index, u and v; false and index -1
    // when nothing is hit.
    bool pickSurface(const ZQ::List<NurbsSurf *> &surfaces, double x, double y, int &index, float &u, float &v);
    // The matcher's lock during a multi-patch run, else null.
    Platform::CCriticalSection *getMatcherLock() const;

    // --- topology bookkeeping (net/topology_build.cpp) ----------------------------------------------
    // A loop of another face with the same corners takes the cycle and seams (false); else a
    // new face at the head of the list (true).
    bool makeFace(const GraphAlgorithm::Cycle &cycle, const ZQ::List<CCoEdge *> &coEdgeList,
                  const ZQ::Set<CVertex<float, 3> *> &corners);
    void removeStaleLoops();
    bool removeLoop(Loop *loop);
    // Unlinks and deletes the face with its display entities (its patch and its fit's
    // deviation picture); false for null.
    bool deleteFace(Face *face);
    // The face loses its patch, its patch's display entity and its fit's deviation picture;
    // false for null and Ribbon faces, and for a face that had no patch.
    bool clearFaceSurface(Face *face);
    // The fit's deviation picture is kept under its face: showing one replaces
    // the face's earlier picture, and the face's picture goes when its patch or the face goes.
    void showDeviationPicture(Face *face, COpenGLEntity *picture);
    bool dropDeviationPicture(Face *face);
    int detachLoop(Loop *loop);
    void detachPointList(COffset_PointList *list);
    void removeVertexInfoFor(CParametricGeometry *surface);
    void markLoopsStale();
    void drawLoopOutlines();
    // Takes the seam out of the seam set, the matcher and every loop's seam list, and deletes it.
    void deleteCoEdge(CCoEdge *coEdge);

    // --- boundary registration (net/boundary_registration.cpp) --------------------------------------
    // Ties the loop's boundary to its face's patch: corner and side records of the nodes, and
    // the loop as a side of each of its seams; one side record per side into sides[4].
    bool registerLoopBoundary(Loop *loop, SideRecord sides[4]);
    bool rebuildAllBoundaries();

    // --- shared corners (net/shared_corners.cpp) ----------------------------------------------------
    bool isCornerAtFirstEnd(CCoEdge *coEdge);
    bool isCornerAtSecondEnd(CCoEdge *coEdge);
    ZQ::List<CCoEdge *> collectCoEdgeChain(CCoEdge *coEdge);

    // --- face geometry (net/face_geometry.cpp) ------------------------------------------------------
    bool showFaceSurface(Loop *loop, NurbsSurf *surface);
    bool replaceFaceSurface(Face *face, NurbsSurf *surface);

    // --- global matching (net/global_matching.cpp) --------------------------------------------------
    bool linkFixedBoundaries(int unused);
    bool matchMasterSlaveSeams(double tolerance, double angle);

    // --- grid file (net/grid_file.cpp) --------------------------------------------------------------
    bool writeGrid(const char *fileName);

    // --- tools along the active poly-line (net/active_list_tools.cpp) -------------------------------
    bool sectionMeshAlongActiveCurve();
    bool fitCreaseAlongActiveCurve();

private:
    CSurfaceNet(const CSurfaceNet &) = delete;
    CSurfaceNet &operator=(const CSurfaceNet &) = delete;
};

}  // namespace TD

// The net's log stream, "c:/tmp/SurfaceNet.log" through the debug-file rule: opened
// (truncated) on first use in a process; callers flush each line.
std::ostream &surfaceNetLog();

// --- topology ---------------------------------------------------------------------------------------
// Enters the piece of the poly-line between the points first and last into the graph with the
// label, with its piece data attached; true.
bool addEdgePieceToGraph(GraphAlgorithm::Graph &graph, COffset_PointList *list, int first, int last, int label);

// --- boundary registration ----------------------------------------------------------------------------
// Marks each of the loop's grid points 1 where the boundary turns onto another poly-line,
// else 0, and appends the poly-line leaving each point; the number of corners.
int classifyLoopVertices(const ZQ::List<CVertex<float, 3> *> &vertices, const ZQ::List<COffset_PointList *> &lists,
                         ZQ::List<int> &attributes, ZQ::List<COffset_PointList *> &sideLists);
// With exactly four corner points: the patch corner record nearest to each; else false and
// the list empty.
bool assignSurfaceCorners(const ZQ::List<CVertex<float, 3> *> &corners, NurbsSurf *surface,
                          ZQ::List<CPointOnSurfaceBoundary> &records);
// The side from corner a to corner b; undefinedPosition (with a line) when they are no
// neighbours.
BoundaryPosition sideBetweenCorners(const CPointOnSurfaceBoundary &a, const CPointOnSurfaceBoundary &b);

// --- shared corners -----------------------------------------------------------------------------------
// Moves the nearer end of the interval to t (an end closer than 1e-6 stays).
void snapIntervalEnd(Interval &interval, double t);

// --- seam alignment -----------------------------------------------------------------------------------
// One patch taking part in the alignment, keyed by the order in which the seams first meet it.
struct aligndata {
    int key;
    NurbsSurf *surface;
    bool aligned;
};
inline bool lessInt(const aligndata &a, const aligndata &b)
{
    return a.key < b.key;
}
namespace ZQ {
template <>
struct DefaultLess<aligndata> {
    static bool less(const aligndata &a, const aligndata &b) { return lessInt(a, b); }
};
}  // namespace ZQ

// Reverses patches until the normals agree across every seam between two faces; the
// indices of the seams still disagreeing into the list; the number of patches reversed.
int alignSurfaceOrientations(ZQ::Set<CCoEdge> &seams, ZQ::Set<CVertexSurfaceInfo> &infos, ZQ::List<int> &misaligned);
bool isSurfaceAligned(int key, ZQ::Set<aligndata> &entries);
// The two seams of the surface that end at the vertex, in seam order; false (both null, a
// line) for any other count.
bool findCoEdgesAtVertex(ZQ::Set<CCoEdge> &seams, CVertex<float, 3> *vertex, CCoEdge *&first, CCoEdge *&second,
                         CParametricGeometry *surface);
// Every node record makes its corners meet; true when there is one.
bool updateVertexSurfaceInfos(ZQ::Set<CVertexSurfaceInfo> &infos, ZQ::Set<CCoEdge> &seams);

// The corner updates of every node record (updateCorners in node order), worked out once for
// a series of updates between which only control points move.  Nodes whose update moves
// nothing but their own patch corners, at least parallelCornerNodes of them in a row and no
// patch corner at two of them, are updated side by side: the same corners and the same text on
// any number of threads.
class CCornerUpdatePlan {
public:
    explicit CCornerUpdatePlan(ZQ::Set<CVertexSurfaceInfo> &infos);
    void run(ZQ::Set<CCoEdge> &seams);

private:
    struct Step {
        int from, to;   // infos[from, to)
        bool together;  // side by side
    };
    ZQ::Set<CVertexSurfaceInfo> &infos;
    std::vector<Step> steps;
    int threads;
};
extern int parallelCornerNodes;
// Some seam with two patches has ends that do not meet within 0.1.
bool hasBadCoEdges(ZQ::Set<CCoEdge> &seams);

// --- value prompt ---------------------------------------------------------------------------------------
// Answers every question with its default; the prompt is not shown.
bool askValue(const char *prompt, double &value, double defaultValue);
