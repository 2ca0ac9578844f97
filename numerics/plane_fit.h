#pragma once
// Least-squares planes through data-point sets, the plane objectives for the
// callback minimiser, and the unit direction given by stereographic coordinates.
//
// A plane is returned as a point (the centroid of the points) and a unit normal:
// the eigenvector of the smallest eigenvalue of the points' scatter matrix (the
// Symmetric 3 x 3 matrix sum (P - G)(P - G)^T, not divided by the count), found by
// inverse iteration from the all-equal start; no orientation is imposed.  The
// twin family returns the eigenvector of the largest eigenvalue instead, the
// direction of largest spread.

#include "containers/messpunkt.h"
#include "containers/vector.h"

// A unit direction n(a, b) given by two stereographic coordinates:
// n = c + (2/q) e = (2a, 2b, a^2 + b^2 - 1) / (a^2 + b^2 + 1), the inverse
// stereographic projection from the pole (0, 0, 1).
struct StereoDirection {
    double a;          // first coordinate
    double b;          // second coordinate
    double q;          // a^2 + b^2 + 1, written by the operations
    Vector e;          // (a, b, -1): the operations copy a and b into the first two
    Vector c;          // the pole (0, 0, 1)
    int firstFlag;     // 1 after construction
    int zeroStepFlag;  // stereoPlaneObjective: 1 when its step was below 1e-16 in magnitude, else 0
    int sign;           // 1 while the pole is (0, 0, 1), -1 while it is (0, 0, -1)
    bool switchAllowed; // whether setDirection may move the pole

    // As initDirectionVector.
    StereoDirection();

    // Sets (a, b) to the coordinates of the unit direction d (3 components). A direction at the
    // pole itself (|d.z - pole z| < 1e-12) first moves the pole to the other end of the z axis
    // when switchAllowed (e[2] follows: -pole z), so that every direction has coordinates.
    void setDirection(const Vector &d);
};

// The record's constructor: e gets three components with e[2] = -1, c = (0, 0, 1),
// both flags 1, sign 1, switchAllowed true; a, b and q are left for the owner to set.
void initDirectionVector(StereoDirection &rec);
// Releases the record's two Vectors.
void destroyPlaneFitRecord(StereoDirection &rec);

// n = n(a, b) of the record and its partial derivatives by a and by b (each
// resized to three components); writes the record's q and e[0], e[1].  Returns n.
Vector &planeFrameFromCoefficients(StereoDirection &rec, Vector &n, Vector &dnda, Vector &dndb);

// point = the centroid, normal = the unit eigenvector of the smallest eigenvalue.
void fitPlaneToSubset(const CMessPunktSubset &points, Vector &point, Vector &normal);
void fitPlaneToArray(const CMessPunktArray &points, Vector &point, Vector &normal);
// point = the centroid, axis = the unit eigenvector of the largest eigenvalue (the
// zero vector when all points are at the centroid).
void fitPlaneToSubset2(const CMessPunktSubset &points, Vector &point, Vector &axis);
void fitPlaneToArray2(const CMessPunktArray &points, Vector &point, Vector &axis);
// The same over the points of a block of the point-cloud grid, in index-list order
// (a point listed twice weighs twice).
void fitPlaneToBlock(const CPointBlock &block, Vector &point, Vector &normal);
void fitPlaneToBlock2(const CPointBlock &block, Vector &point, Vector &axis);

// Process-wide state of the plane objectives, set by the code that minimises one of
// them (so only one plane minimisation runs at a time): the points to fit and the
// direction record of stereoPlaneObjective.
extern CMessPunktSubset *planeFitPoints;
extern StereoDirection *planeFitDirection;

// Objectives in the callback form of minimizeCG: the value at y = x + step dir, and
// the gradient at y into grad (as many components as x).
// The plane {P : y . P = 1}, three unknowns; f = 1/2 sum (y . P - 1)^2; always
// writes the gradient.
double planeOffsetObjective(int mode, Vector &grad, const Vector &x, double step, const Vector &dir);
// The plane through D = (y[2], y[3], y[4]) with the normal n(y[0], y[1]) of
// planeFitDirection; f = 1/2 sum (n . (P - D))^2; the gradient with mode 1 only.
double stereoPlaneObjective(int mode, Vector &grad, const Vector &x, double step, const Vector &dir);
// The plane n . P = d with n = (y[0], y[1], y[2]), d = y[3] and a penalty on |n| != 1:
// f = 1/2 (sum (n . P - d)^2 + N (|n|^2 - 1)^2), N the number of points; always
// writes the gradient.
double penaltyPlaneObjective(int mode, Vector &grad, const Vector &x, double step, const Vector &dir);
