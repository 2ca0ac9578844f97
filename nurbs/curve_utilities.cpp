/*
 * Small helpers for curves kept as NurbsSurf objects: re-knotting a poly-line by leg length, knot
 * removal over a list, splitting the basis sum at a parameter about a control point, merging
 * boxes, and sampling curves into a file. The pieces mostly stand alone, but the dump re-knots
 * each curve in place with chordLengthKnots before it samples it. Sampling then runs from 0 to end
 * u, which matches the [0, total] domain that re-knotting gives.
 */
#include "nurbs/curve_utilities.h"

#include <fstream>
#include <iostream>

#include "numerics/point_records.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "platform/debug_file.h"

void chordLengthKnots(NurbsSurf *curve)
{
    if (!curve || !curve->uKnots)
        return;
    const knots *old = curve->uKnots;
    // Only open degree-1 curves qualify; a cyclic or higher-degree knot vector returns before
    // curveLength is called.
    if (old->p != 1 || old->endCondition == knots::CyclicEnd)
        return;
    Vector legs;
    // curveLength fills legs with one control-polygon leg length per entry and answers their sum,
    // which becomes the end of the new domain.
    const double total = curve->curveLength(&legs);
    // A polygon of length 0 would give a knot vector without a domain.
    if (!(total > 0.0))
        return;
    const int n = old->n;
    // A clamped degree-1 knot vector over [0, total]; its interior values are overwritten below.
    knots *fresh = new knots(n, 1, 0.0, total, knots::ClampedEnd, knots::NonUniform);
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
        s += legs[i];
        // Knot i + 2 gets the running sum of legs 0 .. i, past the two clamped start knots. Legs 3
        // and 4 give knot 2 = 3 and knot 3 = 7.
        fresh->setKnotValue(i + 2, s);
    }
    curve->setUKnots(fresh);
}

void removeKnotsOfCurves(ZQ::Array<CParametricGeometry *> &curves, double tol)
{
    for (int c = 0; c < curves.count; ++c) {
        NurbsSurf *curve = dynamic_cast<NurbsSurf *>(curves.items[c]);
        if (!curve)
            continue;
        // The index starts at p + 1, the first interior knot. The bound re-reads uKnots->n on
        // every pass because a removal shortens the knot vector.
        for (int j = curve->uKnots ? curve->uKnots->p + 1 : 1; curve->uKnots && j <= curve->uKnots->n; ++j) {
            int removed = 0;
            // removed reports how many times knot j went, between 0 and p.
            curve->removeKnot(j, curve->uKnots->p, removed, tol);
            if (removed > 0)
                std::cout << "removed Knot " << j << " " << removed << " times" << std::endl;
        }
    }
}

void splitBasisSum(knots *kv, int k, double t, double *low, double *high)
{
    *low = 0.0;
    *high = 0.0;
    double u = t;
    const int span = kv->findSpan(u);
    const Vector &N = kv->basisFunctionsAt(span, u);
    for (int i = 0; i <= kv->p; ++i) {
        // Basis function i of the span belongs to control point span - p + i. With p = 2, span 5
        // and k = 4, points 3 and 4 go to low and point 5 to high.
        if (span - kv->p + i > k)
            *high += N[i];
        else
            *low += N[i];
    }
}

void extendBoundingBox(Vector **box, const Vector *other)
{
    // A null box becomes a new two-element array copied from other. The caller owns it and frees
    // it with delete[].
    if (!*box) {
        *box = new Vector[2];
        (*box)[0] = other[0];
        (*box)[1] = other[1];
        return;
    }
    Vector &lo = (*box)[0];
    Vector &hi = (*box)[1];
    // Only the first three components are compared, so both boxes are taken as 3-D.
    for (int c = 0; c < 3; ++c) {
        if (other[0][c] < lo[c])
            lo[c] = other[0][c];
        if (other[1][c] > hi[c])
            hi[c] = other[1][c];
    }
}

bool dumpCurvesToFile(NurbsSurf **curves, int count, const char *path, int samples)
{
    std::ofstream out;
    // The file is opened with trunc before samples is checked, so an existing file is emptied even
    // when false is returned for too few samples.
    if (!path || !Platform::openDebugStream(out, path, std::ios_base::out | std::ios_base::trunc))
        return false;
    if (samples < 2) {
        std::cout << "dumpCurvesToFile: " << samples << " samples a curve, at least 2 needed" << std::endl;
        return false;
    }
    for (int c = 0; c < count; ++c) {
        NurbsSurf *curve = curves[c];
        if (!curve)
            continue;
        chordLengthKnots(curve);
        const double end = curve->endU();
        for (int j = 0; j < samples; ++j) {
            MessPunkt sample;
            // The parameter runs from 0 to end u in samples - 1 equal steps. With samples = 3 and
            // end 10, the points lie at 0, 5 and 10.
            sample.Point = curve->evalPoint(double(j) / (samples - 1) * end, 0.0);
            writeMessPunkt(out, sample) << std::endl;
        }
    }
    out.close();
    // Answers false as well when closing or any write failed.
    return !out.fail();
}
