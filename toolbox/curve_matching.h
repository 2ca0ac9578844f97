#pragma once
// Relations of two curves that run side by side or end to end: whether they meet at both ends
// and in which orientation, pairs of corresponding parameters sampled along both, whether they
// coincide within a tolerance, and the parameters of the first crossing of two curves on
// surfaces.

#include "containers/list.h"
#include "containers/parameter_pair.h"

class CCONS;
class CParametricGeometry;
class CStatistics;

// True when the curves meet at both ends within tol: reversed false when the sum of the
// start-start and end-end distances is below tol (tested first), true when the sum of the
// crossed distances is.  Otherwise false with reversed unchanged; false for a null curve.
bool compareCurveOrientation(CParametricGeometry *a, CParametricGeometry *b, bool &reversed, double tol);

// matchCurveParametersByCount with n = floor(max(length a, length b) / spacing) + 1 samples.
// False, nothing appended, for a null curve.
bool matchCurveParameters(CParametricGeometry *a, CParametricGeometry *b, double spacing,
                          ZQ::List<parameter_pair> &pairs, bool bothWays);
// matchCurveSamples with the foot test on and the statistics discarded.
bool matchCurveParametersByCount(CParametricGeometry *a, CParametricGeometry *b, int n,
                                 ZQ::List<parameter_pair> &pairs, bool bothWays);
// Samples both curves at max(n - 1, 1) + 1 equal arc-length steps (b's list reversed when b runs
// against a), projects every sample of a onto b (forward pass) and, with bothWays, every sample
// of b onto a (backward pass), and appends the pairs (parameter on a, parameter on b) in that
// order, each rounded to float.  With refine, a foot farther than 0.001 must see the sample
// within 0.1 rad of a right angle to the curve, else it is searched again from the nearest
// facet point and the sample is dropped when it fails again.  Every kept sample adds its
// distance to stats.  False, nothing appended, for a null curve; true otherwise.
bool matchCurveSamples(CParametricGeometry *a, CParametricGeometry *b, int n, ZQ::List<parameter_pair> &pairs,
                       CStatistics &stats, bool bothWays, bool refine);

// True when the rms of the distances of n samples of a from b is not above tol.  False for a
// null curve and when fewer than two distances were collected.
bool curvesCoincide(CParametricGeometry *a, CParametricGeometry *b, double tol, int n);

// The middles ta and tb of the first piece where the two curves on surfaces meet within tol
// (curve intersection with 2500 steps, pieces collapsed to points).  False, the outputs
// untouched, when they do not meet.
bool firstIntersectionParameters(CCONS *a, CCONS *b, double &ta, double &tb, double tol);

// Deletes the object (when not null) through its virtual destructor; true.
template <class T>
bool releaseObject(T *object)
{
    delete object;
    return true;
}
