#pragma once
// CTraceFrame: the rolling disc of the point tracers.  A circle of fixed radius lies in the plane
// perpendicular to `axis`, touches the current point and is turned about it until its rim meets
// the next point; the tracers take the candidate that needs the smallest turn.  Seen in the plane
// of a planar point set this follows the set's boundary; across a band of points it orders the
// band along its curve.
//
// Angles are counter-clockwise (right-handed) about the axis, in radians.

#include <vector>

#include "containers/array.h"
#include "containers/messpunkt.h"
#include "containers/vector.h"

// v - (n . v) n: the part of v perpendicular to the unit vector n (the dot product runs over n's
// components).  A new Vector of v's count.
Vector perpendicularPart(const Vector &n, const Vector &v);

// a . (b x c): the determinant of the rows a, b, c, from their first three components.
double tripleProduct(const Vector &a, const Vector &b, const Vector &c);

class CTraceFrame {
public:
    double radius;  // the disc radius: the step length of the trace
    Vector axis;    // unit normal of the disc's plane
    Vector centre;  // centre of the disc

    // The frame of a trace: the given radius, `axis` normalised (a vector of length at most 1e-9
    // gives the zero vector) and a copy of `centre`.
    CTraceFrame(double radius, const Vector &axis, const Vector &centre);

    // The turn of the centre about the pivot p until the rim meets q, in [-pi/2, 2 pi]; a q that
    // cannot be reached (beyond 2 radius in the plane, or nearer than sqrt(radius) / 1000) gets
    // 2 pi or 3 pi, so it sorts after every reachable candidate.
    double rollAngle(const Vector &p, const Vector &q) const;
    // For the in-plane centre direction c and candidate offset v: acos(cos(c, v)) -
    // acos(|v| / (2 radius)), or 2 pi when v is beyond reach or nearly zero.
    double turnAngle(const Vector &c, const Vector &v) const;

    // Turns the centre about the line through p along the axis by the angle.
    void rotate(double angle, const Vector &p);
    // axis = v normalised (the zero vector for |v| <= 1e-9).
    void setAxis(const Vector &v);
    // Moves the centre along its in-plane line towards q until q lies on the rim, then into the
    // plane through q.
    void advance(const Vector &q);
    // In-plane distance from the centre to q minus the radius (negative inside the disc).
    double signedDistance(const Vector &q) const;
};

// The candidate choice of the tracers: over the entries of `candidates` in list order, skipping
// the last and the second-to-last index of `traced`, the entry with the smallest rollAngle about
// `current` (a later entry replaces only when strictly smaller, starting from 1e10, so unreachable
// candidates can still win).  Answers the entry's position in `candidates` and writes its angle,
// or answers -1 when every entry was skipped.
int chooseRollCandidate(const CTraceFrame &frame, const Vector &current, const CMessPunktSubset &candidates,
                        const IntArray &traced, double &angle);

// The start of every grid tracer: empties the result and, for fewer than three points, copies
// their indices into it in input order and answers true (the trace is then over).
bool copiesShortSet(const CMessPunktSubset &points, CMessPunktSubset &result);

// The bookkeeping of one trace that the grid tracers share: the traced points and their positions
// in the result, the normal and second-try states of a step, and the outcome (closed, false loop or
// open).  The result is emptied when the steps begin.
class CTraceSteps {
public:
    enum Outcome {
        Step,   // the candidate may be taken
        Retry,  // first failure: the caller widens its neighbourhood and tries again
        Stop    // failure on the second try; its line is written
    };

    CTraceSteps(const CMessPunktSubset &points, CMessPunktSubset &result);

    // Appends the current point (an array index) to the result unless the step is a second try;
    // true when it was appended.
    bool enter(int current);
    // The candidate choice (chooseRollCandidate) about the current point, judged: a missing
    // candidate, or one traced before at a position other than the start (a false loop), fails
    // the step.  `next` receives the chosen array index (-1 none), `angle` its turn.
    Outcome choose(const CTraceFrame &frame, const Vector &current, const CMessPunktSubset &candidates, double &angle,
                   int &next);
    // Whether the trace may step to the chosen point: not when it is no point of the trace (with
    // its line), nor when it is the start (the trace is closed).
    bool admits(int next);
    // 1 closed, k + 1 for a false loop at position k, else 0.
    int value() const;

private:
    std::vector<int> positionOf_;  // position in the points of every array index, -1 for others
    std::vector<int> tracedAt_;    // position in the result of every traced array index, else -1
    CMessPunktSubset &result_;
    bool secondTry_;
    int falseLoop_;
    int runInto_;
    bool closed_;
};
