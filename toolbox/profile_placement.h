#pragma once
// Placing and shaping the profile curves of a rail sweep: making a list of profiles
// compatible, moving a copy of a profile into a section frame, stretching a section
// so that it ends on the second rail, weighted sums of compatible sections, and the
// straightness test.  All curves are NurbsSurf curves; returned curves are new and
// the caller's.

#include "containers/list.h"
#include "containers/vector.h"

class NurbsSurf;

// Common degree and common knots for every curve of the list, in place (classic merge).
void makeCurveListCompatible(ZQ::List<NurbsSurf *> &curves);

// Every control point P: about Q, the component along d1 is multiplied by s1 and that
// along d2 by s2 (s2 < 0 stands for s1); a zero direction leaves its component alone.
void scaleCurveAlongAxes(NurbsSurf *curve, Vector d1, Vector d2, Vector Q, double s1, double s2);

// Moves the end of a section onto T.  A curve of fewer than three C0 pieces is scaled
// by scaleCurveAlongAxes(d1, d2, Q, s1, s2) instead.  With three or more pieces the
// control points from the first piece on move along the first piece's direction and
// those of the last piece also along the last piece's direction; when the two
// directions are parallel the whole displacement goes along the first one.
void fitProfileEnd(NurbsSurf *curve, Vector d1, Vector d2, Vector Q, Vector T, double s1, double s2);

// Scales the curve about Q along r so that its chord projected on r grows by
// |r| / |chord|; prints "dScale=<s> Angle=<degrees>".  A curve whose ends coincide is
// left alone.
void scaleCurveToVector(NurbsSurf *curve, Vector Q, Vector r);

// A copy of A whose homogeneous control point i is a A(i) + b B(i).  A and B must be
// compatible.
NurbsSurf *weightedCurveSum(NurbsSurf *A, NurbsSurf *B, double a, double b);

// True when the curve turns by less than one degree in all (facet corners and the
// turning across facet points added up).
bool isStraightCurve(NurbsSurf *curve);

// A copy of the profile moved to start at A; unless keepOrientation its chord is
// turned onto K (and its normal D with it); then it is turned about A by the rotation
// that takes D into E (both made perpendicular to K first; D only without
// keepOrientation): without keepOrientation the turn about the chord line by the signed
// angle from D to E, opposite normals included.  A D or E with less than 1e-9 of its
// length across K (a straight profile's normal along its chord) leaves out that turn.
NurbsSurf *placeProfileBetweenRails(NurbsSurf *profile, Vector A, Vector K, Vector D, Vector E,
                                    bool keepOrientation);

// A copy of the profile moved to start at P and turned about P from `from` to `to`.
NurbsSurf *placeProfileAtPoint(NurbsSurf *profile, Vector P, Vector from, Vector to);
