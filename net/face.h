#pragma once
// Faces and loops of the surface net, and where a net vertex lies on a patch.
//
// TD::Face is one cell of the poly-line network: a closed cycle of network edges with
// the NURBS patch fitted to the mesh inside it, its state (how the patch was made and
// whether it may change), its boundary loops and the samples and statistics of its
// last fit.  TD::Loop is one boundary of a face: the cycle of net vertices it was made
// from, the seams (CCoEdge) along it and the vertices it touches.  Both write and read
// a text form that the grid file embeds.
//
// CPointOnSurfaceBoundary records where a net vertex lies on a patch: at a corner, or
// on a side at a boundary parameter.  CVertexSurfaceInfo gathers those records for one
// net vertex.  The classifications of points against a patch (corners by the corner
// control points, sides and boundary parameters) are declared at the end; they live in
// net/patch_position.cpp.

#include <iosfwd>

#include "containers/list.h"
#include "containers/set.h"
#include "containers/vertex.h"
#include "net/graph_algorithm.h"
#include "numerics/interval.h"
#include "numerics/statistics.h"
#include "containers/vector.h"
#include "nurbs/constraint.h"
#include "nurbs/geo_object.h"

class CCoEdge;
class COffset_PointList;
class CParametricGeometry;
class NurbsSurf;
namespace Tamsid {
class CGridPoint;
}

namespace TD {

enum FaceState : int {
    Naked = 0,
    Initial = 1,
    Draft = 2,
    SimpleApprox = 3,
    ComplexApprox = 4,
    Frozen = 5,
    Refresh = 6,
    Ribbon = 7,
    Imprint = 8,
    Planar = 9
};

// The word of a state ("Unknown" for any other value) and the state of a word
// (compared case-sensitively; any other word is Naked).
const char *faceStateWord(int state);
int faceStateOfWord(const char *word);
// The display colour of a state's patch (r, g, b); the colour of Naked for any other value.
void faceStateColour(int state, double &r, double &g, double &b);

class Face;

class Loop : public CGeoObject {
public:
    ZQ::List<int> nodeList;          // node numbers as read from a grid file
    bool mark;
    Loop *next;
    ZQ::List<CCoEdge *> coEdges;     // the seams along the loop in boundary order; not owned
    Face *owner;
    GraphAlgorithm::Cycle cycle;     // owned copies of the cycle's _CVertex, first repeated at the end
    ZQ::Set<CVertex<float, 3> *> vertexSet;  // the net vertices of the loop (the entries, not the vertices)

    Loop();
    // Deletes the loop's vertex copies.
    ~Loop() override;
    Loop(const Loop &) = delete;
    Loop &operator=(const Loop &) = delete;

    // The header record (after the word "GeoObject"), then the node count and node numbers
    // into nodeList; false (the loop as it was) when the word or the header is missing, and
    // false when the record ends before its count of node numbers.
    bool read(std::istream &in, int flag) override;
    // The header record, " 0" and one line: the count of node numbers, then each of them
    // (the facet-index fields of the cycle's grid points, where the grid writer puts node
    // numbers).  A vertex that is no grid point is reported and left out of the line and
    // of its count.
    bool write(std::ostream &out) override;
    // The serial numbers of the cycle's grid points separated by " - ", one line; true.
    virtual bool writeNodeList(std::ostream &out);

    Loop *getNext() const { return next; }
    void setNext(Loop *l) { next = l; }
    Face *getOwner() const { return owner; }
    void setOwner(Face *f) { owner = f; }
    ZQ::List<CCoEdge *> &getCoEdges() { return coEdges; }
    int getCoEdgeCount() const { return coEdges.count; }
    void setCoEdges(const ZQ::List<CCoEdge *> &list) { coEdges = list; }
    GraphAlgorithm::Cycle &getCycle() { return cycle; }
    ZQ::Set<CVertex<float, 3> *> &getVertexSet() { return vertexSet; }
    void setMark() { mark = true; }
    void clearMark() { mark = false; }
    bool isMarked() const { return mark; }
    // Replaces the loop's vertex copies by copies of the given cycle's _CVertex, in order.
    void setCycle(const ZQ::SubSet<GraphAlgorithm::Vertex> &c);

    // ---- sides: maximal runs of consecutive seams (cyclically) on one poly-line ----
    int countSides();
    // One index range per distinct poly-line of the seams, in the order of the poly-lines'
    // numbers (not the order along the loop; poly-lines without a number in the order they
    // first appear); `lists` receives the poly-line of each range.
    ZQ::List<Interval> getPointListIntervals(ZQ::List<COffset_PointList *> &lists);
    // The poly-line of every seam in seam order, repetitions kept, missing ones left out.
    ZQ::List<COffset_PointList *> getPointLists();
    // The loop's nodes in order (the repeated last cycle entry left out).
    ZQ::List<CVertex<float, 3> *> getGridVertices();
    // Every grid point along the loop, node to node over the poly-lines, each node once.
    ZQ::List<CVertex<float, 3> *> getBoundaryPoints();
    // The face has no patch yet, or a boundary point or poly-line changed since its fit.
    bool needsRefit();
    // The curve (new, the caller's) of the index-th poly-line range, or null.
    NurbsSurf *getSideCurve(int index, bool simplify, int maxSpans);
    // As getSideCurve (or the poly-line through the points), with the grid points of the
    // range.  Without simplify, a curve whose control polygon turns sharply is refused
    // (null) and its control points are handed back in `rejected`.
    NurbsSurf *getSideCurveAndPoints(int index, ZQ::List<Tamsid::CGridPoint *> &points,
                                     ZQ::List<CVector<float, 3>> &rejected, bool simplify, int maxSpans,
                                     bool polyline);
    void reportUnsupported();

private:
    void deleteCycleCopies();
};

class Face : public CGeoObject {
public:
    Face *next;
    Loop *firstLoop;
    NurbsSurf *surface;      // owned
    int state;
    int secondState;
    int imprint1, imprint2;  // kept with the Imprint state
    ZQ::List<float> samples; // records of six floats from the mesh fit; the first is u
    CStatistics fitStatistics;
    int serial;              // creation number; names the face's display entity

    Face();
    // The face becomes the loop's owner.
    explicit Face(Loop *first);
    // Deletes every loop of the chain, then the surface.
    ~Face() override;
    Face(const Face &) = delete;
    Face &operator=(const Face &) = delete;

    // After the word "GeoObject": the header record, the states, the surface and the loops
    // (the first read becomes the first loop, every further one is linked behind it).
    // False (nothing read) when the word or the header is missing; false as well when the
    // record is cut short after its header (the states, the surface, the counts or a loop).
    bool read(std::istream &in, int flag) override;
    // The header record, the state words, the surface, " 0", the loop count and the loops.
    bool write(std::ostream &out) override;

    NurbsSurf *getSurface() const { return surface; }
    // Stores the pointer (the previous surface stays the caller's) and clears the samples.
    void setSurface(NurbsSurf *s);
    Face *getNext() const { return next; }
    void setNext(Face *f) { next = f; }
    Loop *getFirstLoop() const { return firstLoop; }
    int getState() const { return state; }
    void setState(int s) { state = s; }
    int getSecondState() const { return secondState; }
    void setSecondState(int s) { secondState = s; }
    int getImprint1() const { return imprint1; }
    int getImprint2() const { return imprint2; }
    void setImprint(int a, int b)
    {
        imprint1 = a;
        imprint2 = b;
    }
    ZQ::List<float> &getSamples() { return samples; }
    void setFitStatistics(const CStatistics &s) { fitStatistics = s; }
    // "Face %1i" with the creation number into the buffer; a null buffer is answered as it is.
    char *getName(char *buffer) const;
    // After the patch's u direction was reversed: u of every complete sample record becomes
    // start + end - u of the u domain.
    void mirrorSampleU();
};

class FaceIterator {
public:
    explicit FaceIterator(Face *first = nullptr) : current(first) {}
    void reset(Face *first) { current = first; }
    // The current face, then the step to the next; null at the end.
    Face *next();

private:
    Face *current;
};

// Every loop of every face of a face list once; faces without loops are passed over.
class LoopIterator {
public:
    explicit LoopIterator(Face *first = nullptr) { reset(first); }
    void reset(Face *first);
    Loop *next();

private:
    FaceIterator faces;
    Loop *current;
    void advanceToFaceWithLoop();
};

}  // namespace TD

// Where a net vertex lies on the boundary of a patch (or of a curve when there is no
// surface).  A value record kept in sets and lists.
class CPointOnSurfaceBoundary {
public:
    BoundaryPosition position;
    CParametricGeometry *surface;  // not owned
    CParametricGeometry *curve;    // not owned; used when there is no surface
    bool fixed;                    // never moved or aligned
    double parameter;              // along the side; -1.0 for a record made at a corner

    CPointOnSurfaceBoundary(CParametricGeometry *surface = nullptr, int position = undefinedPosition,
                            double parameter = -1.0, bool fixed = false, CParametricGeometry *curve = nullptr);

    // Stores both; a side parameter exactly at an end of the side's range of a surface
    // turns the position into the corner at that end.
    void setPosition(int position, double parameter);
    bool isCorner() const { return position >= uvSouthWest && position <= uvNorthWest; }
    int getPosition() const { return position; }
    double getParameter() const { return parameter; }
    // The record's 3D point: the side point at the parameter, a corner's control point,
    // or the curve's point; the zero vector (and a line) when it cannot be evaluated.
    Vector getPoint() const;
    // A corner record's point read straight from the patch's corner control point into p, as
    // getPoint reads it, without allocating; false (p untouched) for a record that is no corner
    // of a valid patch of three coordinates.
    bool cornerPoint(double p[3]) const;
    // Surface identity, position keyword, " param=" and the parameter.
    void write(std::ostream &out) const;

    // Moves the two control points next to the record's corner into the plane through the
    // corner perpendicular to n (|n| within 0.1 of 1); false for a fixed or curve record or
    // a record that is no corner.
    bool alignCornerTangentPlane(const Vector &n);
    // Moves the corner control point to target (at most 100 units), with its two neighbours
    // when asked; false for a fixed or curve record or a record that is no corner.
    bool moveCorner(const Vector &target, bool moveNeighbours);

    // By surface (creation order), then position; records at the same corner of a surface are
    // equivalent, others go on by curve (creation order) and parameter.
    bool operator<(const CPointOnSurfaceBoundary &other) const;
};

// The patch boundaries that meet at one net vertex.  Ordered by the vertex's identity
// (a grid point's serial number; -1 without a point).
class CVertexSurfaceInfo {
public:
    ZQ::Set<CPointOnSurfaceBoundary> records;  // owned
    CVertex<float, 3> *vertex;

    explicit CVertexSurfaceInfo(CVertex<float, 3> *vertex = nullptr) : vertex(vertex) {}
    bool operator<(const CVertexSurfaceInfo &other) const;

    // --- boundary registration (net/boundary_registration.cpp) ---
    // Merges the record: a record of the same surface and position takes its position and
    // parameter; otherwise it is added (fixed as given).  A record of the same surface at
    // another position is reported as a possible incompatibility.  True.
    bool addBoundaryRecord(const CPointOnSurfaceBoundary &record, bool fixed);
    // Inserts a new record (surface, position, parameter, fixed).
    void add(CParametricGeometry *surface, int position, float parameter, bool fixed);

    // --- shared corners (net/shared_corners.cpp) ---
    // One common point for every patch corner at the node (the fixed records' mean, else the
    // corners' mean), snapped onto the side of a T-join when there is one, with the seam
    // intervals meeting there; every corner control point moves onto it.  True.
    bool updateCorners(ZQ::Set<CCoEdge> &coEdges);
    // True when some record is no corner; the index of the last such record (-1 when none).
    // Two or more are reported, with a dump to "c:/tmp/Tjoins.out".
    bool countTJoins(int &index);
};

// The identity of a net vertex: a grid point's serial number, -1 for any other vertex
// and for null.
int vertexIdentity(const CVertex<float, 3> *v);

// --- classification of points against a patch (net/patch_position.cpp) ----------------------

// The corner (5..8) whose corner control point is strictly nearest to the point when that
// distance is at most tol (the earlier corner in the order SW, SE, NW, NE on ties), else 0.
int getPatchPosition(const Vector &point, CParametricGeometry *surface, double tol);
int getPatchPositionOfVertex(const CVertex<float, 3> &point, CParametricGeometry *surface, double tol);
// The corner (parameter set only when `side` passes through it) or `side`, with the
// point's boundary parameter on it (-1.0 when none).
int getBoundaryParameter(const Vector &point, CParametricGeometry *surface, double &parameter, int side, double tol);
// The side (1..4) two points of a patch have in common, their records and the parameter
// range between them; 0 without a surface.
int getBoundaryPOs(const CVertex<float, 3> &a, const CVertex<float, 3> &b, CParametricGeometry *surface,
                   Interval &range, CPointOnSurfaceBoundary &ra, CPointOnSurfaceBoundary &rb);
int getBoundaryPOsOfVertices(const Vector &a, const Vector &b, CParametricGeometry *surface);
