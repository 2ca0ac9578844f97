#pragma once
// CCoEdge: one seam of the surface net, the stretch of a poly-line between two nodes
// seen from the patches on its two sides.
//
// Each side is the patch of a face (through the face's loop) or, along the net's border,
// the ribbon of the poly-line itself: a ribbon curve is the left side (its face goes
// right), a ribbon surface the right side, both on their uvSouth side.  The record knows
// along which side (BoundaryPosition) and over which parameter range of each patch the
// seam runs, whether the right side runs against the left, and which control points form
// the rows next to the seam.
//
// Side convention of every operation taking a position: uvSouth v = start of v, uvNorth
// v = end of v, uvWest u = start of u, uvEast u = end of u; the k-th control point of the
// row at depth d counts from that boundary.
//
// Seams are kept by value in a ZQ::Set ordered by operator< (the end points' identities,
// then the poly-line's id); a copy takes only the two end points.

#include <vector>

#include "containers/array.h"
#include "containers/pair.h"
#include "containers/vertex.h"
#include "numerics/interval.h"
#include "numerics/statistics.h"
#include "containers/vector.h"
#include "nurbs/constraint.h"

class COffset_PointList;
class NurbsSurf;
class knots;
namespace TD {
class Loop;
}

class CCoEdge {
public:
    TD::Loop *leftLoop;    // not owned; null when there is none
    TD::Loop *rightLoop;
    BoundaryPosition leftPosition;
    BoundaryPosition rightPosition;
    bool leftFixed;        // the side is held and never counts as covered
    bool rightFixed;
    CVertex<float, 3> *vertex1;  // the end points, lower identity first; not owned
    CVertex<float, 3> *vertex2;
    CVertex<float, 3> *gridPoint1;  // set by the topology build, same order
    CVertex<float, 3> *gridPoint2;
    Interval leftRange;
    Interval rightRange;
    COffset_PointList *pointList;  // not owned
    int startIndex;
    int endIndex;
    bool initialized;
    bool rightReversed;       // the right range runs against the left one
    bool rightNormalFlipped;  // the right normal points against the left one
    ZQ::BlockArray<c_pair<float, float>> samples;  // (left parameter, right parameter)

    CCoEdge(CVertex<float, 3> *a, CVertex<float, 3> *b, COffset_PointList *pointList);
    // Takes only the two end points; everything else starts as in a new seam.
    CCoEdge(const CCoEdge &other);
    CCoEdge &operator=(const CCoEdge &) = delete;
    virtual ~CCoEdge() {}

    // vertex1, then vertex2 (by identity), then the poly-line (by id, null first).
    bool operator<(const CCoEdge &other) const;

    void setLeftLoop(TD::Loop *l) { leftLoop = l; }
    void setRightLoop(TD::Loop *l) { rightLoop = l; }
    void setPointList(COffset_PointList *p) { pointList = p; }
    void setInitialized(bool v) { initialized = v; }

    // The face's patch of the side's loop, else the ribbon of the poly-line where the side
    // takes it (a ribbon curve on the left, any ribbon on the right; the position becomes
    // uvSouth then), else null.
    NurbsSurf *getLeftSurface();
    NurbsSurf *getRightSurface();
    // The face's patch only (no ribbon).
    NurbsSurf *getLeftFaceSurface() const;
    NurbsSurf *getRightFaceSurface() const;
    bool hasRibbon() const;
    bool isRibbonEdge() const;
    bool hasInitialFace() const;

    // Assigns one side (the left unless it is taken) to the loop's patch at the position
    // and range, the range ends snapped within 1e-6 to the side's ends; true when the seam's
    // ends meet within 1.0 (or it runs along a ribbon).
    bool locateOnSurfaces(NurbsSurf *surface, int position, const Interval &range, bool fixed, TD::Loop *loop);
    // The right side runs against the left (false when a side has no surface).
    bool checkOrientation();
    // The two ends of both sides lie closer than the tolerance in sum.
    bool checkVertices(double tolerance);
    bool coversLeftSide();
    bool coversRightSide();
    // Both sides have a patch and the seam covers neither (a T-junction of the net).
    bool isParquette();
    bool isStartOnLeftCorner();
    bool isEndOnLeftCorner();
    bool isStartOnRightCorner();
    bool isEndOnRightCorner();

    int countLeftSideCtrlPts() const;
    int countRightSideCtrlPts() const;
    bool leftCtrlPtIndex(int k, int &i, int &j, int depth) const;
    bool rightCtrlPtIndex(int k, int &i, int &j, int depth) const;
    // The cartesian control point k of the row at the depth; the right one is counted from
    // the other end when the right side runs reversed.
    bool leftCtrlPt(int k, Vector &out, int depth) const;
    bool rightCtrlPt(int k, Vector &out, int depth) const;
    // The knot vector along the side (ribbon fallback included); null without surface.
    knots *leftSideKnots();
    knots *rightSideKnots();

    // ---- joining the two patches and drawing the seam (net/seam_join.cpp, net/seam_display.cpp) ----
    // Both sides are covered, the seam is no ribbon seam, the knot vectors along the two
    // sides have one degree and count and matching C0 segments, and the boundary rows meet
    // within 0.1 at both ends.
    bool canJoinByRows();
    // byRows: where canJoinByRows holds, both boundary rows become their average (facing
    // points paired), else nothing.  Otherwise, when both sides are covered, the knot-removal
    // join of the two patches; a partial seam is reported "can not join,".  Always true.
    bool joinSurfaces(bool byRows);
    // Into the current OpenGL context or display list: a stroke from the middle of the seam a
    // quarter of the way towards the middle of each patch, blue with both patches and green
    // otherwise.  Computes the samples when there are none.  True.
    bool draw();
    // Recomputes the samples and draws the left points of the pairs, a wedge from the seam's
    // ends into each patch and the segment of every pair.
    void renderPointPairs();
    // A line strip through the midpoints of every third pair (ordered along the seam) when the
    // largest distance exceeds the threshold; false without loops or with fewer than two pairs.
    bool drawIndexedPairs(double threshold);

    // ---- sample pairs and the seam measures ----
    // The side's boundary point (order 0) or its k-th u derivative at the parameter;
    // false without surface on that side.
    bool leftPointAt(float t, Vector &out, int k);
    bool rightPointAt(float t, Vector &out, int k);
    // The two points of pair i; false for i outside the samples or a side without surface.
    bool getSamplePoints(int i, Vector &left, Vector &right, int k);
    // The two derivative tables of pair i up to order m.  The right u derivatives of odd
    // order are negated when the right normal is flipped.  Where both sides are one
    // surface the left table is a copy held by the seam, so the right evaluation cannot
    // overwrite it; otherwise both are the surfaces' own caches.
    bool evaluateSamplePair(int i, Vector **&left, Vector **&right, int m);
    // The unit normals at relative position t in [0, 1] along both ranges.
    bool normalsAt(double t, Vector &leftNormal, Vector &rightNormal);
    // Makes the sample pairs anew; answers their number (0 when none could be made).
    int computeSamples();

    // computeSamples in three steps, for matchers that pair the samples of many seams side by
    // side: beginSamples makes the two boundary curves (and writes what the seam reports),
    // pairSamples finds the facing parameters on those curves alone, so runs of different
    // seams may go on different threads at the same time, and endSamples stores the pairs,
    // drops the curves and answers what computeSamples answers.
    struct SampleRun {
        NurbsSurf *leftCurve = nullptr;   // owned until endSamples
        NurbsSurf *rightCurve = nullptr;
        Interval leftRange, rightRange;
        std::vector<c_pair<float, float>> pairs;
        int stage = 0;  // 0: the samples stay as they are, 1: none, 2: pairSamples has work
        SampleRun() = default;
        SampleRun(const SampleRun &) = delete;
        SampleRun &operator=(const SampleRun &) = delete;
        ~SampleRun();
    };
    // True when pairSamples has work.
    bool beginSamples(SampleRun &run);
    static void pairSamples(SampleRun &run);
    int endSamples(SampleRun &run);
    CStatistics getPositionalStatistics();
    CStatistics getTangentStatistics();
    // |nL - nR| x 180 / pi at pair i.
    double sampleAngle(int i);
    // Moves every pair onto facing feet of the two present boundary curves.
    bool rePairSamples();

private:
    Vector leftTableCopy[4][4];
    Vector *leftTableRows[4];
    void initMembers();
    bool onCorner(CVertex<float, 3> *point, NurbsSurf *surface) const;
};

// The parameter range along a side: the u knot range for uvSouth and uvNorth, the v knot
// range for uvWest and uvEast; a tiny interval around 0 for any other position.
Interval getSideRange(NurbsSurf *surface, int position);
// Control points along a side; 0 for a null surface or another position.
int sideCtrlPtCount(const NurbsSurf *surface, int position);
// Makes the sample pairs of every seam anew, as computeSamples on each in seam order would, with
// the same pairs and text; the facing parameters are found side by side when about
// parallelPairs pairs or more are expected.  Answers the number of pairs made.
constexpr int defaultParallelSamplePairs = 100;
int computeSamplesOf(const std::vector<CCoEdge *> &seams, int parallelPairs = defaultParallelSamplePairs);
// The control point (i, j) of the k-th point of the side's row at the depth.  False, with
// a line on the standard output, for another position (indices -1) or indices outside the
// net; the caller then skips that point.
bool getCtrlPtIndex(const NurbsSurf *surface, int position, int k, int &i, int &j, int depth);
// The surface's derivative table up to `order` at the side's boundary point of parameter t;
// another position is reported and evaluated at (0, 0).
Vector **evaluateOnSide(float t, NurbsSurf *surface, int position, int order);
