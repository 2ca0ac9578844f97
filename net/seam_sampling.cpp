// Sample pairs of a seam and the two seam measures: the positional gap (G0, a distance)
// and the tangential deviation (G1, the chord between the unit normals x 180 / pi).

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "net/coedge.h"
#include "net/face.h"
#include "net/point_list.h"
#include "nurbs/boundary_curves.h"
#include "nurbs/nearest_parameters.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/projection_problems.h"
#include "nurbs/refined_parameters.h"
#include "numerics/sparse_solvers.h"
#include "platform/thread_output.h"
#include "containers/parallel_blocks.h"

namespace {

// Finds sample pairs along each seam between the boundary curves of its two sides and stores them
// as parameter pairs. It also measures the positional gap and the normal deviation at those pairs.
// A run takes three calls: beginSamples builds the two curves into a SampleRun, pairSamples
// projects Greville parameters of each curve onto the other using only the run, and endSamples
// stores the pairs on the seam and frees the curves. computeSamples chains these calls for one
// seam, and computeSamplesOf does so for many seams, spreading the middle step over worker
// threads. The statistics compute samples lazily when none are stored.
const double kDegreesPerRadian = 180.0 / M_PI;

// Curves are held as NurbsSurf and evaluated at second parameter 0; row 0 of the derivative table
// holds the point.
Vector curvePoint(NurbsSurf *curve, double t)
{
    Vector **d = curve->derivatives(0, t, 0.0);
    return Vector(d[0][0][0], d[0][0][1], d[0][0][2]);
}

// Row 1 of the table holds the first derivative along t.
Vector curveTangent(NurbsSurf *curve, double t)
{
    Vector **d = curve->derivatives(1, t, 0.0);
    return Vector(d[1][0][0], d[1][0][1], d[1][0][2]);
}

// The table is indexed [first-parameter order][second-parameter order]. The cross product is not
// normalized, and its sign follows the surface's parametrisation.
Vector tableNormal(Vector **table) { return crossProduct(table[1][0], table[0][1]); }

// The chord between the unit normals of the two tables, in degrees for small angles.
double normalChord(Vector **left, Vector **right)
{
    const Vector nl = normalizedVector(tableNormal(left));
    const Vector nr = normalizedVector(tableNormal(right));
    return norm(vectorDifference(nl, nr)) * kDegreesPerRadian;
}

// The perpendicular foot test of a projection: the angle between foot - X and the tangent
// there lies within 0.1 of a right angle.
bool footIsPerpendicular(NurbsSurf *curve, const Vector &x, double t)
{
    double c = cosAngle(vectorDifference(curvePoint(curve, t), x), curveTangent(curve, t));
    // Clamping keeps acos defined when rounding pushes the cosine just past plus or minus one.
    c = std::max(-1.0, std::min(1.0, c));
    // The tolerance is in radians, about 5.7 degrees either side of a right angle.
    return std::fabs(std::acos(c) - M_PI / 2.0) <= 0.1;
}

// The facing parameter on `onto` of the point of `from` at s, starting at t (updated);
// false when the foot stays oblique after a second start.
bool facingParameter(NurbsSurf *from, double s, NurbsSurf *onto, double &t)
{
    const Vector x = curvePoint(from, s);
    // t is both the start and the returned foot. A distance at or below 0.001 counts as lying on
    // the curve, where foot - X is too short for the angle test to mean anything.
    const double d = projectPointOnCurve(onto, x, t);
    if (d <= 0.001 || footIsPerpendicular(onto, x, t))
        return true;
    // The second start comes from the nearest-parameter search, which ignores t; the projection
    // then refines it.
    nearestCurveParameter(onto, x, t);
    projectPointOnCurve(onto, x, t);
    return footIsPerpendicular(onto, x, t);
}

// The ribbon's boundary curve and the range between the seam's two grid points on it;
// null (reported) when either grid point is not on the poly-line.
NurbsSurf *ribbonCurve(COffset_PointList *list, CVertex<float, 3> *p1, CVertex<float, 3> *p2, Interval &range,
                       const char *badIndex, const char *fixedRange)
{
    // The ribbon's south boundary is used. A geometry that is not a NurbsSurf leaves curve null.
    NurbsSurf *ribbon = dynamic_cast<NurbsSurf *>(list->geometry);
    NurbsSurf *curve = ribbon ? getBoundaryCurveWithConstraints(ribbon, uvSouth) : nullptr;
    const int a = list->indexOf(p1);
    const int b = list->indexOf(p2);
    // An index outside the parameter list is treated like a missing point; the curve is freed here
    // because the caller receives null.
    if (a < 0 || b < 0 || a >= list->parameters.count || b >= list->parameters.count) {
        delete curve;
        std::cout << badIndex << std::endl;
        return nullptr;
    }
    // The range is ordered, so the grid points may come in either order: parameters 0.7 and 0.2
    // give [0.2,0.7]. This also overwrites the co-edge range passed in.
    range = Interval(std::min(list->parameters[a], list->parameters[b]),
                     std::max(list->parameters[a], list->parameters[b]));
    std::cout << fixedRange << "[" << range.lo << "," << range.hi << "]" << std::endl;
    return curve;
}

}  // namespace

// k selects the derivative order along the side, and entry [k][0] of the table is returned. The
// result is false only when the surface is missing.
bool CCoEdge::leftPointAt(float t, Vector &out, int k)
{
    NurbsSurf *s = getLeftSurface();
    if (!s)
        return false;
    Vector **d = evaluateOnSide(t, s, leftPosition, k);
    out = Vector(d[k][0][0], d[k][0][1], d[k][0][2]);
    return true;
}

// The right-hand counterpart of leftPointAt; rightNormalFlipped is not applied here.
bool CCoEdge::rightPointAt(float t, Vector &out, int k)
{
    NurbsSurf *s = getRightSurface();
    if (!s)
        return false;
    Vector **d = evaluateOnSide(t, s, rightPosition, k);
    out = Vector(d[k][0][0], d[k][0][1], d[k][0][2]);
    return true;
}

bool CCoEdge::getSamplePoints(int i, Vector &left, Vector &right, int k)
{
    // Both surfaces are checked first, so neither point call can fail after the other has written
    // its output.
    if (i < 0 || i >= samples.size() || !getLeftSurface() || !getRightSurface())
        return false;
    const c_pair<float, float> pair = *samples.at(i);
    return leftPointAt(pair.first, left, k) && rightPointAt(pair.second, right, k);
}

// Gives the derivative tables of both sides at sample i up to total order m, which must be 0 to 3.
// Both point at storage that later evaluations overwrite, so callers use them at once.
bool CCoEdge::evaluateSamplePair(int i, Vector **&left, Vector **&right, int m)
{
    NurbsSurf *ls = getLeftSurface();
    NurbsSurf *rs = getRightSurface();
    if (i < 0 || i >= samples.size() || !ls || !rs || m < 0 || m > 3)
        return false;
    const c_pair<float, float> pair = *samples.at(i);
    left = evaluateOnSide(pair.first, ls, leftPosition, m);
    if (ls == rs) {
        // One surface on both sides (a closed patch): its cache is about to be reused.
        for (int a = 0; a <= m; ++a)
            for (int b = 0; a + b <= m; ++b)
                leftTableCopy[a][b] = left[a][b];
        left = leftTableRows;
    }
    right = evaluateOnSide(pair.second, rs, rightPosition, m);
    // Negating the odd rows of column 0, table[1][0] among them, reverses the normal that
    // tableNormal forms from this table.
    if (rightNormalFlipped)
        for (int a = 1; a <= m; a += 2)
            right[a][0].scaleBy(-1.0);
    return true;
}

bool CCoEdge::normalsAt(double t, Vector &leftNormal, Vector &rightNormal)
{
    NurbsSurf *ls = getLeftSurface();
    NurbsSurf *rs = getRightSurface();
    if (!ls || !rs)
        return false;
    // t runs from 0 to 1 over each side's range. For t = 0.25, leftRange [2,4] gives 2.5, and a
    // reversed right side over [0,1] gives 0.75.
    const float sl = static_cast<float>(leftRange.lo + t * (leftRange.hi - leftRange.lo));
    const double tr = rightReversed ? 1.0 - t : t;
    const float sr = static_cast<float>(rightRange.lo + tr * (rightRange.hi - rightRange.lo));
    const auto unit = [](Vector n) {
        const double len = norm(n);
        // A zero normal is divided by 2.2e-16 instead of zero, so it stays zero rather than
        // becoming NaN.
        n.divideBy(len > 2.2e-16 ? len : 2.2e-16);
        return n;
    };
    leftNormal = unit(tableNormal(evaluateOnSide(sl, ls, leftPosition, 1)));
    Vector nr = tableNormal(evaluateOnSide(sr, rs, rightPosition, 1));
    if (rightNormalFlipped)
        nr.scaleBy(-1.0);
    rightNormal = unit(nr);
    return true;
}

// endSamples frees both curves and nulls them before this runs, so each curve is deleted once.
CCoEdge::SampleRun::~SampleRun()
{
    delete leftCurve;
    delete rightCurve;
}

// Stage 0 means no curve, stage 1 one curve and stage 2 both curves. Only stage 2 returns true and
// is paired. The ranges are copied into the run, so pairing reads no co-edge state.
bool CCoEdge::beginSamples(SampleRun &run)
{
    run.stage = 0;
    NurbsSurf *ls = getLeftSurface();
    NurbsSurf *rs = getRightSurface();
    if (!ls && !rs)
        return false;
    NurbsSurf *cL = (leftLoop && ls) ? getBoundaryCurveWithConstraints(ls, leftPosition) : nullptr;
    NurbsSurf *cR = (rightLoop && rs) ? getBoundaryCurveWithConstraints(rs, rightPosition) : nullptr;
    // For a ribbon point list, a side without a loop curve takes the ribbon's curve, with its
    // range set from the seam's two grid points.
    if (pointList && pointList->isRibbon && !cR)
        cR = ribbonCurve(pointList, gridPoint1, gridPoint2, rightRange, "bad right index from getIndex",
                         "fixed r-range=");
    if (pointList && pointList->isRibbon && !cL)
        cL = ribbonCurve(pointList, gridPoint1, gridPoint2, leftRange, "bad left index from getIndex",
                         "fixed l-range=");
    if (!cL && !cR)
        return false;
    run.leftCurve = cL;
    run.rightCurve = cR;
    run.stage = cL && cR ? 2 : 1;
    run.leftRange = leftRange;
    run.rightRange = rightRange;
    return run.stage == 2;
}

void CCoEdge::pairSamples(SampleRun &run)
{
    run.pairs.clear();
    if (run.stage != 2)
        return;
    NurbsSurf *cL = run.leftCurve;
    NurbsSurf *cR = run.rightCurve;
    ZQ::List<double> pl;
    ZQ::List<double> pr;
    grevilleParameterList(cL, run.leftRange.lo, run.leftRange.hi, pl, cL->uKnots->p + 1);
    grevilleParameterList(cR, run.rightRange.lo, run.rightRange.hi, pr, cR->uKnots->p + 1);
    if (pl.count == 0 || pr.count == 0)
        return;
    const Vector l0 = curvePoint(cL, pl[0]), l1 = curvePoint(cL, pl[pl.count - 1]);
    const Vector r0 = curvePoint(cR, pr[0]), r1 = curvePoint(cR, pr[pr.count - 1]);
    // These are the summed end distances for same and opposite direction. If the ends lie 10 apart
    // in order but 0.1 apart crossed, pr is reversed, so both lists run the same way and each warm
    // start follows along the curve.
    const double straight = norm(vectorDifference(l0, r0)) + norm(vectorDifference(l1, r1));
    const double crossed = norm(vectorDifference(l0, r1)) + norm(vectorDifference(l1, r0));
    if (crossed < straight)
        std::reverse(&pr[0], &pr[0] + pr.count);

    // t carries the previous foot into the next projection. Pairs whose foot stays oblique are
    // dropped, giving at most pl.count + pr.count pairs, with the left-driven ones first.
    double t = pr[0];
    for (int k = 0; k < pl.count; ++k)
        if (facingParameter(cL, pl[k], cR, t))
            run.pairs.push_back(c_pair<float, float>(static_cast<float>(pl[k]), static_cast<float>(t)));
    t = pl[0];
    for (int k = 0; k < pr.count; ++k)
        if (facingParameter(cR, pr[k], cL, t))
            run.pairs.push_back(c_pair<float, float>(static_cast<float>(t), static_cast<float>(pr[k])));
}

int CCoEdge::endSamples(SampleRun &run)
{
    // Stage 0 leaves the stored samples untouched.
    if (run.stage == 0)
        return 0;
    // The flip is cleared before the samples are replaced, so the test below evaluates unflipped
    // tables. Stage 1 ends with no samples and no flip.
    rightNormalFlipped = false;
    samples.resize(0, 10);
    delete run.leftCurve;
    delete run.rightCurve;
    run.leftCurve = run.rightCurve = nullptr;
    if (run.stage == 1)
        return 0;
    for (const c_pair<float, float> &pair : run.pairs)
        samples.append(pair);

    // A ribbon seam without its own ribbon takes the flip from its first pair. Normals with a
    // negative dot product mark the right side as flipped for all later evaluations.
    if (pointList && pointList->isRibbon && !hasRibbon() && samples.size() > 0) {
        Vector **l = nullptr;
        Vector **r = nullptr;
        if (evaluateSamplePair(0, l, r, 1))
            rightNormalFlipped = dotProduct(tableNormal(l), tableNormal(r)) < 0.0;
    }
    return samples.size();
}

int CCoEdge::computeSamples()
{
    SampleRun run;
    if (beginSamples(run))
        pairSamples(run);
    return endSamples(run);
}

// This is the G0 measure for each pair. Pairs whose evaluation fails are left out, and an empty
// sample set gives empty statistics.
CStatistics CCoEdge::getPositionalStatistics()
{
    CStatistics st;
    if (samples.size() == 0)
        computeSamples();
    Vector l, r;
    for (int i = 0; i < samples.size(); ++i)
        if (getSamplePoints(i, l, r, 0))
            st.add(norm(vectorDifference(l, r)));
    return st;
}

// This is the G1 measure in normalChord's units. A seam with a ribbon gives empty statistics.
CStatistics CCoEdge::getTangentStatistics()
{
    CStatistics st;
    if (hasRibbon())
        return st;
    if (samples.size() == 0)
        computeSamples();
    Vector **l = nullptr;
    Vector **r = nullptr;
    for (int i = 0; i < samples.size(); ++i)
        if (evaluateSamplePair(i, l, r, 1))
            st.add(normalChord(l, r));
    return st;
}

// An invalid index or a missing surface returns 0, the same value as matching normals.
double CCoEdge::sampleAngle(int i)
{
    Vector **l = nullptr;
    Vector **r = nullptr;
    if (!evaluateSamplePair(i, l, r, 1))
        return 0.0;
    return normalChord(l, r);
}

// Runs one round of alternating projection per pair: the left point is projected onto the right
// curve, then the new right point is projected back onto the left curve. Unlike beginSamples, it
// always uses both loop curves and ignores ribbons. It returns false, leaving the pairs unchanged,
// when either curve is missing.
bool CCoEdge::rePairSamples()
{
    NurbsSurf *ls = getLeftSurface();
    NurbsSurf *rs = getRightSurface();
    NurbsSurf *cL = ls ? getBoundaryCurveWithConstraints(ls, leftPosition) : nullptr;
    NurbsSurf *cR = rs ? getBoundaryCurveWithConstraints(rs, rightPosition) : nullptr;
    if (!cL || !cR) {
        delete cL;
        delete cR;
        return false;
    }
    for (int i = 0; i < samples.size(); ++i) {
        c_pair<float, float> *pair = samples.at(i);
        double second = pair->second;
        projectPointOnCurve(cR, curvePoint(cL, pair->first), second);
        double first = pair->first;
        projectPointOnCurve(cL, curvePoint(cR, second), first);
        pair->first = static_cast<float>(first);
        pair->second = static_cast<float>(second);
    }
    delete cL;
    delete cR;
    return true;
}

int computeSamplesOf(const std::vector<CCoEdge *> &seams, int parallelPairs)
{
    // The boundary curves are made and the pairs stored in seam order on this thread; the
    // facing parameters, which read nothing but each seam's own two curves, are found side by
    // side when there are enough of them.  Then each seam's text is kept apart and written in
    // seam order before its pairs are stored, as if the seams had been sampled one by one.
    // About (p + 1) parameters per control point on each side.
    const int count = static_cast<int>(seams.size());
    // Only seams with loops on both sides count, measured on the left side. For example, degree 3
    // with 10 control points gives 2 x 4 x 10 = 80.
    int pairEstimate = 0;
    for (CCoEdge *seam : seams) {
        NurbsSurf *s = seam->leftLoop && seam->rightLoop ? seam->getLeftSurface() : nullptr;
        const knots *along = s ? seam->leftSideKnots() : nullptr;
        if (along)
            pairEstimate += 2 * (along->p + 1) * sideCtrlPtCount(s, seam->leftPosition);
    }
    // Below parallelPairs estimated pairs, the seams are sampled one by one; otherwise no more
    // threads are used than there are seams.
    const int threads = pairEstimate < parallelPairs ? 1 : std::min(count, sparseWorkerCount());
    if (threads <= 1) {
        int pairs = 0;
        for (CCoEdge *seam : seams)
            pairs += seam->computeSamples();
        return pairs;
    }

    // Each run is owned by a unique_ptr, so the curves of runs that never reach pairing are freed
    // too.
    std::vector<std::unique_ptr<CCoEdge::SampleRun>> runs(seams.size());
    std::vector<std::string> texts(seams.size());
    std::vector<std::size_t> working;
    {
        // Routing ends with this block, so the captured texts below reach the real output.
        Platform::CThreadOutputRouting routing;
        for (std::size_t k = 0; k < seams.size(); ++k) {
            runs[k].reset(new CCoEdge::SampleRun);
            Platform::CThreadOutputCapture capture(texts[k]);
            if (seams[k]->beginSamples(*runs[k]))
                working.push_back(k);
        }
        ZQ::forEachItem(static_cast<int>(working.size()), threads, [&](int i) {
            const std::size_t k = working[static_cast<std::size_t>(i)];
            Platform::CThreadOutputCapture capture(texts[k]);
            CCoEdge::pairSamples(*runs[k]);
        });
    }
    int pairs = 0;
    // endSamples runs for every seam, including those whose begin failed, so stage-1 seams lose
    // their old samples just as computeSamples would make them.
    for (std::size_t k = 0; k < seams.size(); ++k) {
        std::cout << texts[k];
        pairs += seams[k]->endSamples(*runs[k]);
    }
    return pairs;
}
