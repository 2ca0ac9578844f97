#pragma once
// The skin: a set of trimmed faces taken as one surface.
//
// TARVO_SKIN::CSkinTopology is a CTopology (its faces and their loops of curves on surfaces) with
// a half-edge structure over the loop curves of all faces: topological vertices (CTopoV) where
// curve ends meet, one half-edge per curve piece, partner links between the two half-edges of an
// edge that two faces share, and a global parametrisation: a global (u, v) per vertex (-1.0
// exactly: not known yet), samples with global (u, v) per half-edge, and maps from global (u, v)
// to the local parameters of the faces.
//
// Order of work on a skin: the loop curves of all faces (CFace::allLoopCurves) go through
// connectEdges; the vertices get global (u, v) (propagateUV, completeVertexUV,
// vertexUVFromSurface, parametrizeTube); the half-edges get samples (fillMissingSamples); then
// the maps are built (buildGlobalToLocalMaps or buildProjectedFaceMaps), and the relocation
// (globalToLocal, globalToPoint), the boundary curves and the corner moves work on that state.
//
// Ownership: the skin owns its faces (as a CTopology), its half-edges, its vertices (made by
// connectEdges and by the tube cut), its maps and the projected loops and outlines of
// buildProjectedFaceMaps.  Half-edges never own their curves: the curves belong to the face
// loops, or, for the pieces connectEdges cuts at T-joins, to whoever holds the curve list it was
// given.
//
// Set order: `halfEdges` is ordered by the serial of a half-edge's end vertex, then by the
// creation number of its curve; every pass over the half-edges goes in that order, so it is the
// same on every run that makes the vertices and curves in the same order, whatever their
// addresses.
//
// Nothing here is re-entrant: connectEdges keeps its squared tolerance in one process-wide
// value, and the projection mode of the relocation uses the shared curve/surface intersection
// record.  One skin operation at a time, on one thread.

#include <atomic>
#include <fstream>

#include "containers/hash3d.h"
#include "containers/list.h"
#include "containers/pair.h"
#include "containers/set.h"
#include "containers/vector.h"
#include "containers/vertex.h"
#include "numerics/interval.h"
#include "nurbs/point_on_curve.h"
#include "toolbox/topology.h"

class CCONS;
class CProgress;
class CParametricGeometry;
class NurbsSurf;
class iPolScatteredData;

namespace TARVO_SKIN {

// The squared distance below which two skin vertices are the same vertex of the vertex hash.
// connectEdges stores the square of its tolerance here for the length of its call; 0.02 before
// the first store.
extern double topoVertexTolerance2;

// True when a and b lie at least the tolerance apart (squared distance, in double, not below
// topoVertexTolerance2; a NaN distance counts as apart).  Not an order: serves the element search
// of the vertex hash only.
bool topoVertexApart(const CVertex<double, 3> &a, const CVertex<double, 3> &b);

// Counter of the serials of skin vertices.  Starts at 1.
extern std::atomic<long long> nextTopoVertexSerial;

class CTopoV : public CVertex<double, 3> {
public:
    // Taken from nextTopoVertexSerial when the vertex is made (copies take a new one): the
    // vertex's identity wherever vertices are ordered.
    const long long serial;
    bool hasSecondUV;
    // For every curve piece ending here: the vertex at its other end and the curve.
    ZQ::List<c_pair<CTopoV *, CParametricGeometry *>> neighbours;
    double u, v;  // global parameters; -1.0 unset
    double secondU, secondV;
    Vector meanPoint;   // mean of the incident curve ends (computeMeanPoint)
    Vector meanNormal;  // unit mean of the incident curve normals (computeMeanNormal)

    // At the point: no second uv, no neighbours, u = v = -1.0, empty mean point and normal.
    explicit CTopoV(const CVertex<double, 3> &position);
    explicit CTopoV(const Vector &position);
    CTopoV(const CTopoV &other);
    CTopoV &operator=(const CTopoV &) = delete;
    ~CTopoV() override {}

    // Known when neither u nor v is -1.0.
    bool hasUV() const { return u != -1.0 && v != -1.0; }
    Vector position() const { return Vector((*this)[0], (*this)[1], (*this)[2]); }

    void addNeighbour(CTopoV *other, CParametricGeometry *curve);
    // The parameter of the curve end nearer to the vertex: the domain end when the end point is
    // not farther than the start point (*atEnd true), else the domain start.
    double nearestEndParameter(CParametricGeometry *curve, bool *atEnd) const;
    // The mean of the curve points at the nearest ends of the neighbour curves ((0, 0, 0)
    // without neighbours); stored in meanPoint, whose address is answered.
    Vector *computeMeanPoint();
    // The unit mean of the curve normals there ((0, 0, 0) without neighbours); in meanNormal.
    Vector *computeMeanNormal();
};

// A heap copy of every member but the serial (a new one).
CTopoV *copyTopoV(const CTopoV &vertex);

// Vertices by serial, null before all others.  Equal only for the same vertex.
bool lessBySerial(CTopoV *const &a, CTopoV *const &b);

// A skin vertex lying inside another curve (a T-join): the curve, the parameter there and the
// vertex (not owned).
class CPointOnCurveAndVertex : public CPointOnCurve {
public:
    CTopoV *vertex;

    CPointOnCurveAndVertex(CParametricGeometry *curve, double t, CTopoV *v);
    CPointOnCurveAndVertex(const CPointOnCurveAndVertex &other)
        : CPointOnCurve(other), vertex(other.vertex)
    {
    }
    ~CPointOnCurveAndVertex() override {}
};

// The T-join order: the curve by creation number, then the parameter.
bool pointOnCurveLess(const CPointOnCurveAndVertex &a, const CPointOnCurveAndVertex &b);

// The range of the values added since `set` was cleared (the running range rule of Interval).
struct CRunningMax {
    double min;
    double max;
    bool set;

    CRunningMax() : min(0.0), max(0.0), set(false) {}
    void add(double x) { widenRange(min, max, set, x); }
    void reset() { set = false; }
};

struct CVectorPair {
    Vector first;
    Vector second;
};
// The same assignment for any record whose leading members are the Vectors `first` and `second`;
// further members are not copied.
template <class Record>
void assignVectorPairInline(Record &to, const Record &from)
{
    to.first = from.first;
    to.second = from.second;
}
void assignVectorPair(CVectorPair &to, const CVectorPair &from);

class CSkinTopology : public CTopology {
public:
    class CHalfEdge {
    public:
        ZQ::List<float> params;     // sample parameters on curve
        ZQ::List<Vector> globalUV;  // global (u, v, 0) of each sample
        int visited;                // scratch mark of the loop walks
        bool seamFlag;              // on the cut seam of a tube: v comes from the partner
        CHalfEdge *partner;
        CTopoV *end;                // always set
        CTopoV *start;              // null until set
        CParametricGeometry *curve; // not owned
        int partnerCount;           // 0 boundary, 1 inner, more: non-manifold
        Interval range;             // the piece's parameter interval on curve

        CHalfEdge(CTopoV *endVertex, CParametricGeometry *pieceCurve, const Interval &pieceRange);

        // The set order: end vertex serial, then curve creation number.
        bool operator<(const CHalfEdge &other) const;

        // Counts the link and takes the start from the other's end (and gives it this end);
        // null unlinks (the count drops).  One-sided: callers link both half-edges.
        void setPartner(CHalfEdge *other);
        void setStartUV(double u, double v);
        void setEndUV(double u, double v);
        // end position - start position.
        Vector chord() const;
        // The curve parameter at the start (end) vertex, chosen by the orientation test.
        double startParameter() const;
        double endParameter() const;
        // (u, v, 0) of the vertex lying at the curve's start (end).
        Vector uvAtCurveStart() const;
        Vector uvAtCurveEnd() const;

        // u, v of the end vertex integrated from the start vertex's along the curve, v along
        // the unit axis and u across it (ten chords).  True.
        bool integrateUV(const Vector &axis);
        // The same from the end vertex back to the start vertex.  True.
        bool integrateUVBackwards(const Vector &axis);

        // Writes (u, v) to start and/or end, whichever the vertex is.  True.
        bool setVertexUV(double u, double v, CTopoV *vertex);
        void endUV(double &u, double &v) const;
        void startUV(double &u, double &v) const;
        void setEndSecondUV(double u, double v);
        void setStartSecondUV(double u, double v);
        Vector endPoint() const;
        Vector startPoint() const;

        Vector *endMeanPoint() const { return &end->meanPoint; }
        Vector *computeEndMeanPoint() { return end->computeMeanPoint(); }
        Vector *endMeanNormal() const { return &end->meanNormal; }
        Vector *computeEndMeanNormal() { return end->computeMeanNormal(); }

    private:
        // Whether the curve runs with the half-edge (start near the curve's start): same < reverse.
        bool runsWithCurve() const;
        double orientationSums(double &reverse) const;
    };

    // A map from global (u, v) to the local parameters of one surface.
    class CGlobalToLocalFace {
    public:
        ZQ::List<ZQ::List<CParametricGeometry *>> loops;  // the curves the map was built from
        iPolScatteredData *interpolator;                  // owned
        CVertexList polygon;                              // outline in global (u, v, 0)

        // One empty curve list and a new radial-basis interpolator.
        CGlobalToLocalFace();
        virtual ~CGlobalToLocalFace();
        // Whether some curve list holds the curve.
        bool holds(const CParametricGeometry *curve) const;

    private:
        CGlobalToLocalFace(const CGlobalToLocalFace &) = delete;
        CGlobalToLocalFace &operator=(const CGlobalToLocalFace &) = delete;
    };

    typedef ZQ::List<CHalfEdge *> HalfEdgeList;

    int useGlobalMaps;                     // relocation through maps (non-zero) or outlines (0)
    ZQ::List<CVertexList *> facePolygons;  // outline of face i in global (u, v, 0); owned
    ZQ::List<CLoop *> faceLoops;           // projected outer loop of face i; owned
    ZQ::Set<CHalfEdge> halfEdges;          // owning, in set order
    Vector axis;                           // reference direction of a tube-shaped skin
    ZQ::List<HalfEdgeList> boundaryLoops;  // the closed chains of boundary half-edges
    CRunningMax uRange, vRange;            // range of the vertices' global u and v
    ZQ::List<CGlobalToLocalFace *> maps;   // owned
    std::ofstream log;                     // debug log of the map building
    ZQ::List<CTopoV *> vertices;           // every vertex the skin made; owned

    // Empty; map mode; axis (0, 0, 1).
    CSkinTopology();
    ~CSkinTopology() override;

    // --- records and queries ---------------------------------------------------------------
    // Drops the boundary loops, the half-edges, the maps and the vertices.
    void clear();
    // The stored half-edge with the probe's end and curve, else null.
    CHalfEdge *findHalfEdge(const CHalfEdge &probe) const;
    // The stored half-edge with the probe's end and curve, else a copy of the probe stored.
    CHalfEdge *findOrInsertHalfEdge(const CHalfEdge &probe);
    int countOuterEdges() const;
    // Prints the end-vertex valence histogram and answers half the number of inner half-edges.
    int countInnerEdges() const;
    ZQ::List<CParametricGeometry *> outerCurves() const;
    ZQ::List<CParametricGeometry *> innerCurves() const;
    ZQ::List<CParametricGeometry *> nonManifoldCurves() const;
    CHalfEdge *findHalfEdgeOfCurve(const CParametricGeometry *curve) const;
    HalfEdgeList innerHalfEdgesStartingAt(const CTopoV *vertex) const;
    // Every distinct start and end vertex of the half-edges, by increasing serial.
    ZQ::List<CTopoV *> allVertices() const;
    bool checkStartVertices() const;
    CFace *findFaceOfSurface(const void *surface) const;
    CFace *findFaceOfSurface2(const void *surface) const { return findFaceOfSurface(surface); }
    CLoop *findLoopOfCurve(CParametricGeometry *curve) const;

    // --- global (u, v) of the vertices ---------------------------------------------------------
    // Integrates along half-edges from vertices of known u to those of unknown u until no
    // vertex can be reached any more.
    void propagateUV(const Vector &axis);
    // Interpolates the unknown vertex uv loop by loop from the known ones; sets the ranges.
    bool completeVertexUV();
    // Half-edges without samples get samples about `spacing` apart, their global (u, v) running
    // linearly between the uv at the curve's ends (partners sampled together).
    void fillMissingSamples(double spacing);
    // Every vertex's (u, v) = its closest parameters on the surface.  True.
    bool vertexUVFromSurface(NurbsSurf *surface);
    // u := a u / b on every vertex whose v equals vValue exactly (nothing when |b| < 1e-12).
    void scaleVertexU(double a, double b, double vValue);
    // Every half-edge as a straight line curve from start to end.  True.
    bool writeEdges(const char *fileName) const;
    // The skin loops: cycles of half-edges along the successor links of their curves, each
    // half-edge in at most one loop.  Resets and sets `visited`.
    ZQ::List<HalfEdgeList> walkLoops();

    // --- maps and relocation -----------------------------------------------------------------
    // One map per skin loop, global (u, v) of the samples to the local (u, v) of the loop's
    // surface.  False when a loop does not lie on exactly one surface.
    bool buildGlobalToLocalMaps();
    // Projection mode for a reference surface: per face its projected outer loop, its outline in
    // global (u, v) and its map.
    void buildProjectedFaceMaps(CParametricGeometry *surface);
    // The map whose curve lists hold the curve (the last of several, with a message).
    CGlobalToLocalFace *findMapOfCurve(const CParametricGeometry *curve) const;
    // The face under the global point and the local parameters there; null when no or several
    // outlines hold it.  Projection mode is not re-entrant (shared intersection record).
    CFace *globalToLocal(const double &u, const double &v, double &localU, double &localV);
    // The 3D point of the global point; false when no outline holds it (or, projection mode,
    // when the normal line misses the face's surface).  Not re-entrant, as globalToLocal.
    bool globalToPoint(const double &u, const double &v, Vector &point);

    // --- boundary --------------------------------------------------------------------------
    HalfEdgeList boundaryHalfEdges() const;
    // Chains the boundary half-edges into closed loops (kept in boundaryLoops) and answers one
    // new CCompositeCurve per closed loop (the caller owns them).
    ZQ::List<CParametricGeometry *> buildBoundaryCurves();
    // For a skin with two boundary loops joined by an inner edge: cuts it open there and sets
    // the global (u, v) of both loops.  False otherwise.
    bool parametrizeTube();

    // --- corner moves --------------------------------------------------------------------------
    // Deforms the faces along inner edges so that their corners and seams meet.  True.
    bool moveCornersForG1();

private:
    CSkinTopology(const CSkinTopology &) = delete;
    CSkinTopology &operator=(const CSkinTopology &) = delete;
};

typedef CSkinTopology::CHalfEdge CHalfEdge;
typedef CSkinTopology::HalfEdgeList HalfEdgeList;

// --- edge connection ---------------------------------------------------------------------------
// Merges the curve ends into vertices, cuts curves at T-joins (the pieces replace them in the
// list and in their loops' links) and gives every piece a half-edge, pairing the two of a shared
// edge.  False when the progress reporter aborts (the skin then keeps what it made, owned).
// Not re-entrant: it keeps its squared tolerance in topoVertexTolerance2.
bool connectEdges(ZQ::List<CParametricGeometry *> &curves, CSkinTopology &skin, double tolerance,
                  CProgress *progress);
// Whether a curve other than `curve` already recorded between `from` and `to` coincides with it
// on `range` (three points each way within tol); `other` gets the last such curve, or null.
bool findCoincidentCurve(CTopoV *from, CTopoV *to, CParametricGeometry *curve, const Interval &range, double tol,
                         CParametricGeometry *&other);

// --- vertex uv interpolation -------------------------------------------------------------------
// Vertices with u and v both unset get them interpolated (kernel r) from the vertices with both
// set.  True.
bool interpolateMissingUV(const ZQ::List<CTopoV *> &vertices);
// interpolateMissingUV over the loop's vertices with nine temporary samples on every curve
// longer than 0.2 whose end uv is known.  True.
bool completeLoopUV(const HalfEdgeList &loop);
// The loop with the fewest vertices of unset uv (at least one; the first of equals) in index,
// answering that count; 2147483647 and -1 when every loop is complete.
int nextLoopToComplete(const ZQ::List<HalfEdgeList> &loops, int &index);
// Appends, for every half-edge in order, its end and then its start (each when not null).
void appendHalfEdgeVertices(CHalfEdge *const *edges, int count, ZQ::List<CTopoV *> &vertices);
// The number of distinct vertices of the loop's half-edges whose u or v is unset.
int unsetVertexCount(const HalfEdgeList &loop);

// True when some entry lies closer than tol to p.
bool containsNearVector(const ZQ::List<Vector> &list, const Vector &p, double tol);

// --- boundary chains -----------------------------------------------------------------------
// The half-edge of edges that touches vertex (the last one; "no unique continuation found "
// when several do), farVertex its other end; null when none.
CHalfEdge *findContinuation(const HalfEdgeList &edges, CTopoV *vertex, CTopoV *&farVertex);
// The first half-edge of edges ending at edge's start (successor false) or starting at its end.
CHalfEdge *findAdjacentHalfEdge(const HalfEdgeList &edges, const CHalfEdge *edge, bool successor);
CHalfEdge *findHalfEdgeEndingAt(const HalfEdgeList &edges, const CTopoV *vertex);

}  // namespace TARVO_SKIN

namespace Mesh {

// Skin vertices are told apart by distance (topoVertexApart).
template <>
struct C3DHashTraits<TARVO_SKIN::CTopoV, double> {
    static const CVertex<double, 3> &position(const TARVO_SKIN::CTopoV &e) { return e; }
    static bool less(const CVertex<double, 3> &a, const CVertex<double, 3> &b)
    {
        return TARVO_SKIN::topoVertexApart(a, b);
    }
    static constexpr bool byDistance = true;
};

}  // namespace Mesh

namespace ZQ {

template <>
struct DefaultLess<TARVO_SKIN::CTopoV> {
    static bool less(const TARVO_SKIN::CTopoV &a, const TARVO_SKIN::CTopoV &b)
    {
        return TARVO_SKIN::topoVertexApart(a, b);
    }
};

template <>
struct DefaultLess<TARVO_SKIN::CPointOnCurveAndVertex> {
    static bool less(const TARVO_SKIN::CPointOnCurveAndVertex &a, const TARVO_SKIN::CPointOnCurveAndVertex &b)
    {
        return TARVO_SKIN::pointOnCurveLess(a, b);
    }
};

}  // namespace ZQ
