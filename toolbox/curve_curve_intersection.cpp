/*
 * Finds where two parametric curves meet or run together by minimising a distance function of
 * their two parameters. CCurveCurveCorrector supplies the objective, its gradient and the box
 * bounds to a conjugate-gradient minimiser, and it keeps the difference and tangents of its last
 * evaluation for callers to read. intersectCurves seeds minimisations from a spatial hash of
 * curve1 samples and widens each converged pair into a piece by stepping along both curves. It
 * then merges overlapping pieces, keeps long pieces as overlaps and refines short ones to points.
 * curveCurveDistance runs the minimiser once from the caller's start.
 */
#include "toolbox/curve_curve_intersection.h"

#include <cmath>
#include <iostream>

#include "containers/set.h"
#include "containers/sparse_hash.h"
#include "containers/messpunkt.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/parametric_geometry.h"
#include "toolbox/vector3.h"

namespace {

typedef c_pair<Interval, Interval> Piece;

const double unboundedParameter = 3.4028234663852886e38;  // the largest single-precision value

// The q > 0 test also turns a NaN square into length 0.
double length3(const Vector &a) {
    const double q = dot3(a, a);
    return q > 0.0 ? std::sqrt(q) : 0.0;
}

// a / |a|, or zeros when |a| <= 1e-9.
Vector unit3(const Vector &a) {
    const double l = length3(a);
    if (l <= 1e-9)
        return Vector(0.0, 0.0, 0.0);
    return Vector(a[0] / l, a[1] / l, a[2] / l);
}

double middle(const Interval &i) { return (i.lo + i.hi) / 2.0; }

bool isCyclicCurve(CParametricGeometry *curve) {
    const NurbsSurf *nurbs = dynamic_cast<const NurbsSurf *>(curve);
    return nurbs != nullptr && nurbs->uKnots != nullptr && nurbs->uKnots->endCondition == knots::CyclicEnd;
}

// The curve's Greville parameters refined by 5, and once more by 6 when that gives
// fewer than 12.
Vector sampleParameters(CParametricGeometry *curve) {
    Vector greville;
    curve->grevilleU(greville);
    Vector samples(greville, 5);
    if (samples.n < 12)
        samples = Vector(Vector(samples), 6);
    return samples;
}

}  // namespace

// ---------------------------------------------------------------------------------
// The corrector

CCurveCurveCorrector::CCurveCurveCorrector(CParametricGeometry *first, CParametricGeometry *second)
    : CConjugateGradient(2, true),
      firstCurve(first),
      secondCurve(second),
      difference(3),
      point(2),
      firstTangent(3),
      secondTangent(3),
      firstTable(first->derivatives(0, 0.0, 0.0)),
      secondTable(second->derivatives(0, 0.0, 0.0)),
      offset(0.0),
      offsetSquared(0.0),
      offsetFlag(false) {
    // Gradients are analytic, filled by evaluate in mode 1. The starting offset of 1e-8 is below
    // the 1e-6 threshold, so a fresh corrector minimises the plain squared distance within each
    // curve's domain.
    m_bFiniteDifferences = false;
    setOffset(1e-8);
    setUpperBounds(Vector(2));
    setLowerBounds(Vector(2));
    const Interval *d1 = first->domain(0), *d2 = second->domain(0);
    (*m_lower)[0] = d1->lo;
    (*m_upper)[0] = d1->hi;
    (*m_lower)[1] = d2->lo;
    (*m_upper)[1] = d2->hi;
}

CCurveCurveCorrector::~CCurveCurveCorrector() {}

void CCurveCurveCorrector::setOffset(double d) {
    offset = d;
    offsetSquared = d * d;
    // Offsets of 1e-6 or less switch the offset form off entirely.
    offsetFlag = d > 1e-6;
}

double CCurveCurveCorrector::evaluate(int mode, Vector &g, Vector &x, double alpha, Vector &dir) {
    point[0] = x[0];
    point[1] = x[1];
    const int n = x.n < dir.n ? x.n : dir.n;
    for (int i = 0; i < n && i < 2; ++i)
        point[i] += alpha * dir[i];
    firstTable = firstCurve->derivatives(1, point[0], 0.0);
    secondTable = secondCurve->derivatives(1, point[1], 0.0);
    const Vector &p1 = firstTable[0][0], &d1 = firstTable[1][0];
    const Vector &p2 = secondTable[0][0], &d2 = secondTable[1][0];
    for (int i = 0; i < 3; ++i) {
        difference[i] = p1[i] - p2[i];
        firstTangent[i] = d1[i];
        secondTangent[i] = d2[i];
    }
    double q = dot3(difference, difference);
    if (!(q > 0.0))
        q = 0.0;
    // In the offset form, w = max(0, q - offset²) and f = w²/2, with gradient (2w d1·diff, -2w
    // d2·diff), so any pair nearer than the offset scores 0. With offset 1e-3, a distance of
    // 1.1e-3 gives f ≈ 2.2e-14, which converges, while 2e-3 gives 4.5e-12, which does not.
    if (offsetFlag) {
        double w = q - offsetSquared;
        if (w < 0.0)
            w = 0.0;
        if (mode == 1) {
            g[0] = 2.0 * w * dot3(d1, difference);
            g[1] = -2.0 * w * dot3(d2, difference);
        }
        return 0.5 * w * w;
    }
    if (mode == 1) {
        g[0] = dot3(d1, difference);
        g[1] = -dot3(d2, difference);
    }
    return 0.5 * q;
}

// Steps, then clamps each parameter into [lower, upper]; with a = 0 the call only clamps.
void CCurveCurveCorrector::step(Vector &x, double a, Vector &dir) {
    const int n = x.n < dir.n ? x.n : dir.n;
    for (int i = 0; i < n; ++i)
        x[i] += a * dir[i];
    if (m_lower != nullptr && m_upper != nullptr) {
        for (int i = 0; i < 2; ++i) {
            const double raised = x[i] > (*m_lower)[i] ? x[i] : (*m_lower)[i];
            x[i] = (*m_upper)[i] < raised ? (*m_upper)[i] : raised;
        }
    }
}

// It also refreshes difference and the tangents, which callers read afterwards.
double CCurveCurveCorrector::valueAt(double t1, double t2) {
    Vector x(t1, t2), zero(2), gradient;
    return evaluate(0, gradient, x, 0.0, zero);
}

// Without an offset f = d²/2, so the bound means a distance below about 6.6e-7.
bool CCurveCurveCorrector::isConverged(const Vector &x) { return valueAt(x[0], x[1]) < 2.2e-13; }

double curveCurveDistance(CParametricGeometry *curve1, CParametricGeometry *curve2, double &t1, double &t2,
                          double offset) {
    CCurveCurveCorrector corrector(curve1, curve2);
    CParametricGeometry *curves[2] = {curve1, curve2};
    for (int k = 0; k < 2; ++k) {
        // A cyclic curve's parameter gets bounds of ±FLT_MAX, so it may move past the domain.
        if (isCyclicCurve(curves[k])) {
            (*corrector.m_lower)[k] = -unboundedParameter;
            (*corrector.m_upper)[k] = unboundedParameter;
        }
    }
    corrector.setOffset(offset);
    Vector x(t1, t2);
    corrector.minimize(x, 50, 0);
    t1 = x[0];
    t2 = x[1];
    const double f = corrector.valueAt(t1, t2);
    // This undoes the objective: w = sqrt(2f), q = w + offset², distance = sqrt(q). Pairs nearer
    // than the offset have w = 0 and report exactly the offset.
    if (corrector.offsetFlag)
        return std::sqrt(std::sqrt(2.0 * f) + corrector.offsetSquared);
    return std::sqrt(2.0 * f);
}

// ---------------------------------------------------------------------------------
// Intersection

bool findCurveCurveCandidates(CParametricGeometry *curve1, CParametricGeometry *curve2,
                              ZQ::List<c_pair<double, double>> &candidates, CCurveCurveCorrector &corrector) {
    const Vector s1 = sampleParameters(curve1), s2 = sampleParameters(curve2);

    CSparse3DHash<MessPunkt> hash;
    hash.m_origin = MessPunkt(curve1->startPoint(), Vector(s1[0], 0.0));
    double hMax = 0.0;
    Vector previous = curve1->pointAt(s1[0], 0.0);
    for (int i = 1; i < s1.n; ++i) {
        const Vector p = curve1->pointAt(s1[i], 0.0);
        const double chord = distance3(p, previous);
        if (chord > hMax)
            hMax = chord;
        previous = p;
    }
    // The cell is the larger of twice the offset and hMax / 1.5, where hMax is the longest chord
    // between successive curve1 samples. For example, hMax 3 and offset 1e-3 give a cell of 2.
    const double cell = 2.0 * corrector.offset > hMax / 1.5 ? 2.0 * corrector.offset : hMax / 1.5;
    hash.setCellSize(cell);
    for (int i = 0; i < s1.n; ++i)
        hash.insert(MessPunkt(curve1->pointAt(s1[i], 0.0), Vector(s1[i], 0.0)));
    hash.computeCentroids();

    MessPunkt probe;
    for (int j = 0; j < s2.n; ++j) {
        probe.Point = curve2->pointAt(s2[j], 0.0);
        double best2 = 0.0;
        int best = -1;
        // Each curve2 sample with a curve1 sample within one cell seeds a minimisation from the
        // nearest curve1 parameter and its own. A pair counts only if it converges under the
        // corrector's current offset.
        const ZQ::List<MessPunkt> near = hash.findWithinRadius(probe, cell, false, true, &best2, &best);
        if (near.count == 0)
            continue;
        // A hash whose cells exceed 1e5 can find records without marking a nearest
        // one (its distances start at 1e10): the first record found serves then.
        if (best < 0)
            best = 0;
        Vector x(near[best].uv[0], s2[j]);
        corrector.minimize(x, 50, 0);
        if (corrector.isConverged(x))
            candidates.append(c_pair<double, double>(x[0], x[1]));
    }
    return true;
}

bool extendCurveOverlap(CCurveCurveCorrector &corrector, Piece &piece, double step, int maxSteps) {
    Interval &I1 = piece.first, &I2 = piece.second;
    // v copies the piece's starting upper ends, so both passes judge `opposite` at the same place.
    Vector v(I1.hi, I2.hi), zero(2), gradient;
    for (int pass = 0; pass < 2; ++pass) {
        const double s = pass == 0 ? 1.0 : -1.0;
        corrector.evaluate(0, gradient, v, 0.0, zero);
        // When the tangents are nearly parallel but point apart, the curve2 interval grows at its
        // other end: moving forward on curve1 extends I2.lo.
        const bool opposite = std::fabs(dot3(unit3(corrector.firstTangent), unit3(corrector.secondTangent))) > 0.8 &&
                              dot3(corrector.firstTangent, corrector.secondTangent) < 0.0;
        for (int tries = 0;; ++tries) {
            const double w1 = std::fabs(I1.hi - I1.lo), w2 = std::fabs(I2.hi - I2.lo);
            const Vector &c1 = corrector.firstTangent, &c2 = corrector.secondTangent;
            // A parameter step of step / |tangent| moves about `step` in space. c1 and c2 are the
            // tangents at the last evaluated point. For near-parallel tangents, the sign of h2
            // follows curve1's motion; otherwise it follows the pass.
            const double h1 = s * step / length3(c1);
            double h2 = step / length3(c2);
            if (std::fabs(dot3(unit3(c2), unit3(c1))) > 0.8) {
                if (s * dot3(c1, c2) < 0.0)
                    h2 = -h2;
            } else {
                h2 = s * h2;
            }
            double t1, t2;
            if (pass == 0) {
                t1 = I1.hi + h1;
                t2 = (opposite ? I2.lo : I2.hi) + h2;
            } else {
                t1 = I1.lo + h1;
                t2 = (opposite ? I2.hi : I2.lo) + h2;
            }
            Vector x(t1, t2);
            corrector.minimize(x, 20, 0);
            corrector.step(x, 0.0, x);
            if (corrector.isConverged(x)) {
                I1.add(x[0]);
                I2.add(x[1]);
            }
            // A pass stops after maxSteps + 1 tries, or as soon as a try widens neither interval,
            // for instance when the minimiser fails to converge.
            if (tries >= maxSteps)
                break;
            if (!(std::fabs(I1.hi - I1.lo) > w1 || std::fabs(I2.hi - I2.lo) > w2))
                break;
        }
    }
    return true;
}

bool intersectCurves(CParametricGeometry *curve1, CParametricGeometry *curve2, ZQ::List<Piece> &result,
                     bool *opposite, double eps, bool pointsOnly, int steps) {
    const double l1 = curve1->length(), l2 = curve2->length();
    // step is the spatial increment used for extension. When both curves have almost zero length
    // it falls back to 1/steps.
    double step = (l1 > l2 ? l1 : l2) / steps;
    if (step < 2.2e-16)
        step = 1.0 / steps;
    *opposite = false;

    CCurveCurveCorrector corrector(curve1, curve2);
    // Candidates converge within eps, so near misses up to eps count as meetings.
    corrector.setOffset(eps);
    ZQ::List<c_pair<double, double>> candidates;
    findCurveCurveCandidates(curve1, curve2, candidates, corrector);
    if (candidates.count == 0) {
        // Sampled the other way round, without the offset; the pairs are turned back.
        CCurveCurveCorrector swapped(curve2, curve1);
        findCurveCurveCandidates(curve2, curve1, candidates, swapped);
        for (int k = 0; k < candidates.count; ++k) {
            const double t = candidates[k].first;
            candidates[k].first = candidates[k].second;
            candidates[k].second = t;
        }
    }

    // Every candidate grows into a piece; the later candidates it covers are dropped.
    for (int k = 0; k < candidates.count; ++k) {
        Piece piece(Interval(candidates[k].first), Interval(candidates[k].second));
        // Extension always uses the eps corrector, including for candidates found by the swapped
        // search.
        extendCurveOverlap(corrector, piece, step, steps);
        result.append(piece);
        // Walking from the back keeps removals from shifting the candidates still to be checked.
        for (int j = candidates.count - 1; j > k; --j) {
            if (piece.first.contains(candidates[j].first) && piece.second.contains(candidates[j].second))
                candidates.removeAt(j);
        }
    }

    // Sorted by the start on curve1, one piece per start.
    ZQ::Set<Piece> sorted;
    for (int k = 0; k < result.count; ++k)
        sorted.insert(result[k]);
    if (sorted.count == 0)
        return false;

    Vector gradient, zero(2);
    // The sense is taken once, from the tangents at the middle of the first piece, and applies to
    // every merge below.
    Vector mid(middle(sorted[0]->first), middle(sorted[0]->second));
    corrector.evaluate(0, gradient, mid, 0.0, zero);
    *opposite = dot3(corrector.firstTangent, corrector.secondTangent) < 0.0;

    // Neighbours that start inside the piece before them are merged into it.
    int cur = 0, k = 1;
    while (k < sorted.count) {
        Piece &into = *sorted[cur];
        const Piece &next = *sorted[k];
        // Only the current merged piece is compared, so a run of overlapping neighbours collapses
        // into one piece. On curve2, the lower end moves down when the curves run opposite;
        // otherwise the upper end moves up.
        if (into.first.contains(next.first.lo)) {
            into.first.set(into.first.lo, into.first.hi > next.first.hi ? into.first.hi : next.first.hi);
            if (*opposite)
                into.second.set(into.second.lo < next.second.lo ? into.second.lo : next.second.lo, into.second.hi);
            else
                into.second.set(into.second.lo, into.second.hi > next.second.hi ? into.second.hi : next.second.hi);
            sorted.removeAt(k, true);
        } else {
            cur = k;
            ++k;
        }
    }

    // Short pieces (or all of them) are refined to one point and kept when the two
    // points are closer than eps; from here on the plain distance counts.
    result.clear();
    // 1e-12 is below the offset threshold, so refinement minimises the true distance.
    corrector.setOffset(1e-12);
    for (int i = 0; i < sorted.count; ++i) {
        const Piece &piece = *sorted[i];
        if (!pointsOnly) {
            const double along1 = distance3(curve1->pointAt(piece.first.lo, 0.0), curve1->pointAt(piece.first.hi, 0.0));
            const double along2 =
                distance3(curve2->pointAt(piece.second.lo, 0.0), curve2->pointAt(piece.second.hi, 0.0));
            // With eps 0.01, a piece spanning 0.03 along either curve is kept whole as an overlap.
            if (2.2 * eps <= along1 || 2.2 * eps <= along2) {
                result.append(piece);
                continue;
            }
        }
        // Shorter pieces, and every piece when pointsOnly is set, are refined from their middles.
        // A piece whose refined distance reaches eps is dropped.
        Vector x(middle(piece.first), middle(piece.second));
        corrector.minimize(x, 40, 0);
        const double dist = std::sqrt(2.0 * corrector.valueAt(x[0], x[1]));
        if (dist < eps)
            result.append(Piece(Interval(x[0]), Interval(x[1])));
    }

    // Points closer than eps to an earlier one are duplicates.
    if (pointsOnly && result.count > 1) {
        // Each piece's curve1 point is tested against earlier records and then inserted; its
        // curve2 point is tested after that insertion, so it can match the same piece's curve1
        // point. A piece is kept only when its curve1 point has no earlier record and its curve2
        // point finds one.
        sorted.clear(true, false);
        CSparse3DHash<MessPunkt> hash;
        hash.m_origin = MessPunkt(curve1->pointAt(middle(result[0].first), 0.0), Vector(0.0, 0.0));
        hash.setCellSize(eps);
        const double radius = hash.m_dCellSize;
        MessPunkt probe;
        for (int i = 0; i < result.count; ++i) {
            const Piece &piece = result[i];
            probe.Point = curve1->pointAt(middle(piece.first), 0.0);
            probe.uv = Vector(piece.first.lo, piece.first.hi);
            const bool found1 = hash.findWithinRadius(probe, radius, false, true, nullptr, nullptr).count > 0;
            hash.insert(probe);
            probe.Point = curve2->pointAt(middle(piece.second), 0.0);
            probe.uv = Vector(piece.second.lo, piece.second.hi);
            const bool found2 = hash.findWithinRadius(probe, radius, false, true, nullptr, nullptr).count > 0;
            hash.insert(probe);
            if (!found1 && found2)
                sorted.insert(piece);
            if (!found2) {
                std::cout << "oops, point not found within epsilon!";
                std::cout << "second hash not found ! oldRadius=" << radius << " d="
                          << distance3(curve1->pointAt(middle(piece.first), 0.0),
                                       curve2->pointAt(middle(piece.second), 0.0))
                          << std::endl;
            }
        }
        result.clear();
        for (int i = 0; i < sorted.count; ++i)
            result.append(*sorted[i]);
    }
    sorted.clear(true, false);
    return result.count > 0;
}
