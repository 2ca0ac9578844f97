// Knot-vector merging and curve compatibility: the merge set, the classic (exact) merge in
// u or v, the approximate pair and adoption strategies, and degree unification.
#include "nurbs/knot_merge.h"

#include <cmath>
#include <iostream>
#include <vector>

#include "nurbs/curve_utilities.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"

namespace {

knots *knotsOf(NurbsSurf *s, int direction) { return direction == 0 ? s->uKnots : s->vKnots; }

// The NurbsSurf entries of a list that all have a knot vector in the direction; false when
// one of them is missing or of another kind.
bool collectSurfaces(ZQ::Array<CParametricGeometry *> &list, int direction, std::vector<NurbsSurf *> &out)
{
    out.clear();
    for (int i = 0; i < list.count; ++i) {
        NurbsSurf *s = dynamic_cast<NurbsSurf *>(list.items[i]);
        // One entry that is not a NurbsSurf, or that lacks knots in the direction, fails the whole
        // list and leaves out partly filled.
        if (!s || !knotsOf(s, direction))
            return false;
        out.push_back(s);
    }
    return true;
}

// Control-point count of a direction.
int countOf(NurbsSurf *s, int direction) { return direction == 0 ? s->nuCtrlPts() : s->nvCtrlPts(); }

}  // namespace

bool compareTempKnots(const tempKnot &a, const tempKnot &b) { return a.value < b.value; }

// A linear scan from the start: the first entry within 1e-8 wins, and on failure the loop leaves
// index at count.
bool CallKnots::find(double value, int &index) const
{
    for (index = 0; index < count; ++index) {
        if (std::fabs(items[index]->value - value) < 1e-8)
            return true;
    }
    return false;
}

void CallKnots::merge(int m, double value)
{
    int index = 0;
    // Multiplicities combine by maximum, not sum: merging (2, 0.5) then (3, 0.5) holds 3, and a
    // later (1, 0.5) leaves it at 3; the stored value is kept when a new one differs by under
    // 1e-8.
    if (find(value, index)) {
        if (m > items[index]->multiplicity)
            items[index]->multiplicity = m;
        return;
    }
    tempKnot k;
    k.multiplicity = m;
    k.value = value;
    insert(k);
}

CallKnots CallKnots::missingKnots(const knots &kv) const
{
    CallKnots result;
    for (int i = 0; i < count; ++i) {
        const tempKnot &entry = *items[i];
        // A value absent from kv is missing whole; a present one is missing by the multiplicity
        // difference, so 2 in the set against 1 in kv yields (1, value).
        if (kv.indexOfValue(entry.value) < 0) {
            result.insert(entry);
            continue;
        }
        const int d = entry.multiplicity - kv.multiplicityOf(entry.value);
        if (d > 0)
            result.merge(d, entry.value);
    }
    return result;
}

bool classicKnotMerge(ZQ::Array<CParametricGeometry *> &list, int direction)
{
    if (list.count == 0)
        return true;
    std::vector<NurbsSurf *> s;
    if (!collectSurfaces(list, direction, s))
        return false;
    for (NurbsSurf *c : s) {
        if (knotsOf(c, direction)->p != knotsOf(s[0], direction)->p) {
            std::cout << "classicmerge failed, " << (direction == 0 ? "u" : "v") << "-degrees are not homogen. "
                      << std::endl;
            return false;
        }
    }

    // lo and hi become the smallest start and the largest end of all parameter ranges; every
    // vector is then mapped onto [lo, hi], so ranges [0, 1] and [2, 5] both become [0, 5].
    double lo = 0.0, hi = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        knots *K = knotsOf(s[i], direction);
        const double a = K->value(K->p), b = K->value(K->n + 1);
        if (i == 0 || a < lo)
            lo = a;
        if (i == 0 || b > hi)
            hi = b;
    }
    for (NurbsSurf *c : s) {
        knots *K = knotsOf(c, direction);
        K->uniformity = knots::NonUniform;
        K->setRange(lo, hi);
    }

    CallKnots all;
    for (NurbsSurf *c : s) {
        knots *K = knotsOf(c, direction);
        const int N = K->numCtrlPts();
        // The merge set takes each knot from index p up to the control-point count, keeping for
        // every value the largest multiplicity any curve has there.
        for (int k = K->p; k <= N; ++k)
            all.merge(K->multiplicityAt(k), K->value(k));
    }
    for (NurbsSurf *c : s) {
        const CallKnots missing = all.missingKnots(*knotsOf(c, direction));
        for (int i = 0; i < missing.count; ++i)
            c->insertKnot(missing.items[i]->value, missing.items[i]->multiplicity, direction);
    }

    // The range mapping and the insertions are already done when the counts are compared, so a
    // false answer leaves the curves changed; only direction 1 prints the vectors.
    const int first = countOf(s[0], direction);
    for (NurbsSurf *c : s) {
        if (countOf(c, direction) == first)
            continue;
        if (direction == 1) {
            std::cout << "ClassicKnotMergeFailed:" << std::endl;
            knotsOf(s[0], direction)->write(std::cout);
            std::cout << std::endl;
            knotsOf(c, direction)->write(std::cout);
            std::cout << std::endl;
        }
        return false;
    }
    return true;
}

bool mergeKnotsOfPair(NurbsSurf *first, NurbsSurf *second, int &orientation1, int &orientation2)
{
    // Equal orientation values make the second curve turn: (1, 1) reverses it in u and becomes (1,
    // -1), while (1, -1) is left alone; the merge is always in u.
    if (orientation1 == orientation2) {
        second->reverse(0);
        orientation2 = -orientation2;
    }
    ZQ::Array<CParametricGeometry *> pair;
    pair.append(first);
    pair.append(second);
    return classicKnotMerge(pair, 0);
}

void insertAndAdoptKnots(NurbsSurf *curve, const knots *target)
{
    const knots *K = curve->uKnots;
    const int p = K->p, n = K->n;
    // The d new knots are shared over c spans, with the first span taking the remainder: n = 5, p
    // = 3 and target n = 10 give d = 5, c = 2, per 2 and rest 1, so span 0 gets knots at 1/4, 2/4
    // and 3/4 of its length and span 1 at 1/3 and 2/3.
    const int d = target->n - n;
    const int c = n - p > 1 ? n - p : 1;
    const int per = d / c, rest = d % c;
    std::vector<double> added;
    for (int s = 0; s < c; ++s) {
        const int e = s == 0 ? per + rest : per;
        const double a = curve->uKnots->value(p + s), b = curve->uKnots->value(p + s + 1);
        const int parts = e + 1 > 1 ? e + 1 : 1;
        for (int k = 1; k <= e; ++k) {
            const double x = double(k) / parts;
            added.push_back(x * b + (1.0 - x) * a);
        }
    }
    // All positions are taken from the unchanged vector before the first insertion; setUKnots then
    // replaces the whole vector with a copy of the target.
    for (double u : added)
        curve->insertKnot(u, 1, 0);
    curve->setUKnots(new knots(*target));
}

void insertAtLongestSpans(NurbsSurf *curve, const knots *target)
{
    const int d = target->n - curve->uKnots->n;
    for (int step = 0; step < d; ++step) {
        Vector pieces;
        // Piece lengths are measured again after each insertion, so one long span can be split
        // repeatedly; ties go to the lowest index, and piece s is taken as span p + s.
        curve->curveLength(&pieces);
        int longest = 0;
        for (int s = 1; s < pieces.n; ++s) {
            if (pieces[s] > pieces[longest])
                longest = s;
        }
        knots *K = curve->uKnots;
        curve->insertKnot((K->value(K->p + longest) + K->value(K->p + longest + 1)) / 2.0, 1, 0);
    }
    curve->setUKnots(new knots(*target));
}

bool missingKnotsOfPair(knots *first, knots *second, ZQ::Array<double> &firstList, ZQ::Array<double> &secondList)
{
    if (first->p != second->p)
        return false;
    // Both vectors are changed in place: they are marked NonUniform and mapped onto [0, 1] before
    // their values are compared.
    first->uniformity = knots::NonUniform;
    second->uniformity = knots::NonUniform;
    first->setRange(0.0, 1.0);
    second->setRange(0.0, 1.0);
    CallKnots all;
    for (knots *K : {first, second}) {
        for (int k = K->p; k <= K->n; ++k)
            all.merge(K->multiplicityAt(k), K->value(k));
    }
    const CallKnots lackFirst = all.missingKnots(*first);
    const CallKnots lackSecond = all.missingKnots(*second);
    // Values are appended to whatever the lists already hold, each repeated by its missing
    // multiplicity.
    for (int i = 0; i < lackFirst.count; ++i)
        for (int m = 0; m < lackFirst.items[i]->multiplicity; ++m)
            firstList.append(lackFirst.items[i]->value);
    for (int i = 0; i < lackSecond.count; ++i)
        for (int m = 0; m < lackSecond.items[i]->multiplicity; ++m)
            secondList.append(lackSecond.items[i]->value);
    // For example, first n = 4 lacking 2 knots and second n = 5 lacking 1 give 6 and 6, so the
    // answer is true.
    return first->n + firstList.count == second->n + secondList.count;
}

NurbsSurf *bezierFromControlPolygon(NurbsSurf *curve)
{
    if (!curve || !curve->uKnots)
        return nullptr;
    const int p = curve->uKnots->p;
    NurbsSurf *polygon = controlPolygonCurve(curve, 0, 3, -1, -1);
    if (!polygon)
        return nullptr;
    chordLengthKnots(polygon);
    // n = p makes one span with p + 1 control points, sampled at i / p for i = 0..p; p = 0 samples
    // only 0. The caller owns the result, and the polygon is deleted.
    const knots single(p, p, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *result = new NurbsSurf(&single, nullptr);
    Vector point;
    for (int i = 0; i <= p; ++i) {
        polygon->pointAtNormalized(point, p > 0 ? double(i) / p : 0.0, 0.0);
        result->setControlPoint(i, 0, point);
    }
    delete polygon;
    return result;
}

bool unifyDegrees(CCurveSubset &subset, int direction)
{
    std::vector<NurbsSurf *> s;
    for (int i = 0; i < subset.size(); ++i) {
        NurbsSurf *c = dynamic_cast<NurbsSurf *>(subset[i]);
        if (!c || !knotsOf(c, direction))
            return false;
        s.push_back(c);
    }
    int highest = 0;
    for (NurbsSurf *c : s) {
        if (knotsOf(c, direction)->p > highest)
            highest = knotsOf(c, direction)->p;
    }
    // Every entry is checked before any elevation, so a false answer changes nothing;
    // elevateDegree runs highest - p times per curve, so degrees 2 and 4 elevate the first curve
    // twice.
    for (NurbsSurf *c : s) {
        for (int g = knotsOf(c, direction)->p; g < highest; ++g)
            elevateDegree(c, direction);
    }
    return true;
}

bool unifyCurveDegrees(ZQ::Array<CParametricGeometry *> &curves, int direction)
{
    CCurveSubset all(curves);
    all.selectAll();
    return unifyDegrees(all, direction);
}

bool unifyDegreesOfPair(NurbsSurf *first, NurbsSurf *second, int direction)
{
    ZQ::Array<CParametricGeometry *> pair;
    pair.append(first);
    pair.append(second);
    return unifyCurveDegrees(pair, direction);
}

int mergeKnotVectors(ZQ::Array<CParametricGeometry *> &curves, int mode)
{
    if (!unifyCurveDegrees(curves, 0))
        return 0;
    // Mode 1 skips the empty check because classicKnotMerge answers true for an empty list.
    if (mode == 1)
        return classicKnotMerge(curves, 0) ? 1 : 0;
    if (curves.count == 0)
        return 1;
    std::vector<NurbsSurf *> s;
    if (!collectSurfaces(curves, 0, s))
        return 0;
    // reference has the most u control points and smallest the fewest, with the first found
    // winning ties.
    NurbsSurf *reference = s[0], *smallest = s[0];
    for (NurbsSurf *c : s) {
        if (c->uKnots->n > reference->uKnots->n)
            reference = c;
        if (c->uKnots->n < smallest->uKnots->n)
            smallest = c;
    }
    if (mode == 2 && reference != smallest) {
        // a = 1 and b = -1 differ, so mergeKnotsOfPair never reverses here; the smallest curve is
        // merged twice, and no answer is checked.
        int a = 1, b = -1;
        mergeKnotsOfPair(reference, smallest, a, b);
        for (NurbsSurf *c : s) {
            if (c == reference)
                continue;
            a = 1;
            b = -1;
            mergeKnotsOfPair(reference, c, a, b);
        }
    } else if (mode == 3) {
        for (NurbsSurf *c : s) {
            if (c != reference)
                insertAndAdoptKnots(c, reference->uKnots);
        }
    }
    return 1;
}

bool makeCompatible(ZQ::Array<CParametricGeometry *> &curves, int mode)
{
    std::vector<NurbsSurf *> s;
    if (!collectSurfaces(curves, 0, s))
        return false;
    // An empty list counts as mixed; the unify answer is not checked, and mergeKnotVectors unifies
    // again before merging.
    bool mixed = s.empty();
    for (NurbsSurf *c : s) {
        if (c->uKnots->p != s[0]->uKnots->p)
            mixed = true;
    }
    if (mixed)
        unifyCurveDegrees(curves, 0);
    return mergeKnotVectors(curves, mode) != 0;
}
