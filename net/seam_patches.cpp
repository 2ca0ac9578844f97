// The seam matcher: variables, samples, the objective with its gradient, and the reports.

#include "net/seam_patches.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>

#include "net/coedge.h"
#include "numerics/progress.h"
#include "numerics/sparse_solvers.h"
#include "nurbs/nurbs_surf.h"
#include "platform/thread_output.h"
#include "platform/worker_pool.h"

namespace {

const double kDegreesPerRadian = 180.0 / M_PI;

// out must be separate from a and b: the later components read a and b after out[0] is written.
inline void cross3(const double *a, const double *b, double *out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

inline double dot3(const double *a, const double *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// s (e_k x v) on plain coordinates; another k leaves out unchanged.
inline void axisCross(double s, int k, const double *v, double *out)
{
    // For k = 0 this is s (0, -v[2], v[1]), the cross product of the x axis with v, scaled by s.
    switch (k) {
        case 0: out[0] = 0.0, out[1] = -s * v[2], out[2] = s * v[1]; break;
        case 1: out[0] = s * v[2], out[1] = 0.0, out[2] = -s * v[0]; break;
        case 2: out[0] = -s * v[1], out[1] = s * v[0], out[2] = 0.0; break;
        default: break;
    }
}

// Brings any index into [0, n), negatives included: i = -1 with n = 5 gives ((-1 % 5) + 5) % 5 =
// 4; with n <= 0 the index is returned unchanged.
inline int wrapInto(int i, int n) { return n > 0 ? ((i % n) + n) % n : i; }

// The parameters (u, v) of the side's boundary point at t, as the side evaluation takes them.
void sideParameters(NurbsSurf *s, int position, float t, double &u, double &v)
{
    // t runs along the side while the other parameter sits at the matching domain end; an unknown
    // position gives (0, 0).
    switch (position) {
        case uvSouth: u = t, v = s->startV(); return;
        case uvNorth: u = t, v = s->endV(); return;
        case uvWest: u = s->startU(), v = t; return;
        case uvEast: u = s->endU(), v = t; return;
        default: u = 0.0, v = 0.0; return;
    }
}

// The non-zero basis functions and their first derivatives of one direction at u, as the
// surface's evaluation takes them (reflected parameter, span offset); false without knots.
struct BasisRow {
    int span;
    int p;
    // Only the first p + 1 entries of N and dN are filled.
    double N[knots::maxDegree + 1];
    double dN[knots::maxDegree + 1];
};

bool basisRow(knots *k, double u, bool reflected, int spanOffset, BasisRow &row)
{
    if (!k)
        return false;
    // A reflected direction measures u from the far end: with ustart 0 and uend 4, u = 1 becomes
    // 3, and the derivatives change sign below since the reflected parameter decreases as u grows.
    if (reflected)
        u = k->uend - (u - k->ustart);
    row.p = k->p;
    row.span = k->findSpan(u) - spanOffset;
    // First derivatives are requested only for p > 0; for degree 0 row 1 is never read and dN
    // stays zero.
    const std::vector<Vector> &rows = k->basisDerivatives(row.span, row.p > 0 ? 1 : 0, u);
    for (int r = 0; r <= row.p; ++r) {
        row.N[r] = rows[0][r];
        row.dN[r] = row.p > 0 ? rows[1][r] : 0.0;
        if (reflected)
            row.dN[r] = -row.dN[r];
    }
    return true;
}

// The same rows as the surface's last evaluation left them in the knot vector.
bool cachedBasisRow(knots *k, int span, bool reflected, BasisRow &row)
{
    if (!k)
        return false;
    row.p = k->p;
    row.span = span;
    for (int r = 0; r <= row.p; ++r) {
        // Rows 0 and 1 of dersTable hold the values and first derivatives of the knot vector's
        // last evaluation, so this is only right when that evaluation was at the sample itself,
        // which evaluationCached decides.
        row.N[r] = k->dersTable[0][r];
        row.dN[r] = row.p > 0 ? k->dersTable[1][r] : 0.0;
        if (reflected)
            row.dN[r] = -row.dN[r];
    }
    return true;
}

}  // namespace

// ---- the two element types and their orders ------------------------------------------------------

bool CCtrlPt_Ref::operator<(const CCtrlPt_Ref &other) const
{
    // Surfaces are ranked by CGeoObject::lessByCreation rather than by address; only on the same
    // surface do i and then j decide.
    if (surface != other.surface)
        return CGeoObject::lessByCreation(surface, other.surface);
    if (i != other.i)
        return i < other.i;
    return j < other.j;
}

std::ostream &CCtrlPt_Ref::write(std::ostream &out) const
{
    // The surface is written as its address in integer form.
    return out << reinterpret_cast<std::uintptr_t>(surface) << " [" << i << "," << j << "] gIndex=" << gIndex;
}

bool ctrlPtLess(const CCtrlPt &a, const CCtrlPt &b)
{
    // Lexicographic with a 1e-6 tolerance: coordinates closer than that tie and the next
    // coordinate decides, so points within 1e-6 in all three coordinates are equivalent; e.g. x =
    // 0 and 0.0000005 tie and y is compared.
    const double t = 1e-6;
    for (int i = 0; i < 3; ++i) {
        if (b.coords[i] - t > a.coords[i])
            return true;
        if (a.coords[i] > b.coords[i] + t)
            return false;
    }
    return false;
}

bool CCtrlPt::apply()
{
    // Writing one coordinate triple to every referenced patch control point moves all control
    // points merged into this variable together.
    const Vector p(coords[0], coords[1], coords[2]);
    for (int k = 0; k < refs.count; ++k) {
        CCtrlPt_Ref *r = refs.items[k];
        r->surface->setCartesianControlPointAt(r->i, r->j, p);
    }
    return true;
}

std::ostream &CCtrlPt::write(std::ostream &out) const
{
    out << coords[0] << " " << coords[1] << " " << coords[2] << std::endl;
    for (int k = 0; k < refs.count; ++k) {
        refs.items[k]->write(out);
        out << std::endl;
    }
    return out << std::endl;
}

void crossProductColumn(double s, int k, const Vector &v, Vector &out)
{
    // An axis outside 0 to 2 leaves out untouched, size included.
    if (k < 0 || k > 2)
        return;
    out.resize(3);
    axisCross(s, k, v.data, out.data);
}

// ---- the matcher --------------------------------------------------------------------------------

CSeamPatches::CSeamPatches()
    : CConjugateGradient(0, true),
      CNLS(0, 0),
      progress(nullptr),
      lock(nullptr),
      window(nullptr),
      message(0),
      positionTolerance(0.0),
      chordTolerance(0.0),
      matchPositions(false),
      matchTangents(true),
      sampleCount(0),
      stopRequested(false),
      tangentWeight(1.0),
      positionalOk(0),
      tangentialOk(0),
      pointPairs(0),
      useGaussNewton(false),
      stamp(0)
{
    // evaluate assembles the gradient itself in mode 1, so finite differences are switched off.
    m_bFiniteDifferences = false;
}

CSeamPatches::~CSeamPatches() {}

bool CSeamPatches::addCoEdge(CCoEdge *seam)
{
    if (!seam)
        return false;
    coEdges.append(seam);
    return true;
}

int CSeamPatches::prepareMatch(double distanceTolerance, bool withTangents, double angleToleranceDegrees,
                               bool skipInitialFaces)
{
    matchPositions = true;
    matchTangents = withTangents;
    stopRequested = false;
    // chord is the distance between two unit vectors at the given angle, 2 sin(angle / 2): 60
    // degrees gives sqrt(2 - 1) = 1.
    const double chord = std::sqrt(std::max(0.0, 2.0 - 2.0 * std::cos(angleToleranceDegrees * M_PI / 180.0)));
    // Weighting chord errors by distance squared over chord squared makes a chord error of chord
    // cost as much as a distance error of distanceTolerance; e.g. tolerance 0.01 at 60 degrees
    // gives 1e-4.
    tangentWeight = distanceTolerance * distanceTolerance / std::max(chord * chord, 1e-16);
    // The penalties start at 0.7 of the distance and 0.5 of the chord, while the counts in
    // measurePair and measureChord and the early finish in evaluate use the full values, so the
    // objective aims inside the bounds it stops at.
    positionTolerance = 0.7 * distanceTolerance;
    chordTolerance = 0.5 * chord;

    // setupVariables also computes the samples, so sampleCount below sees the new pairs.
    setupVariables(skipInitialFaces);
    const int n = 3 * ctrlPts.count;
    setSize(n);
    // With no variables nothing else is set up, and matchSeams treats 0 as nothing to do.
    if (n < 1)
        return 0;

    setVariableCount(n);
    sampleCount = 0;
    for (int k = 0; k < coEdges.count; ++k)
        sampleCount += coEdges.items[k]->samples.size();
    // Each pair gives a position residual and, with tangents, a chord residual.
    if (matchTangents)
        sampleCount *= 2;
    setResidualCount(sampleCount);
    // The least-squares start point is the patches' present control point coordinates.
    for (int v = 0; v < ctrlPts.count; ++v)
        for (int c = 0; c < 3; ++c)
            CNLS::x[3 * v + c] = ctrlPts.items[v]->coords[c];
    return n;
}

bool CSeamPatches::matchSeams(double distanceTolerance, int maxIterations, bool withTangents,
                              double angleToleranceDegrees, bool skipInitialFaces)
{
    const int n = prepareMatch(distanceTolerance, withTangents, angleToleranceDegrees, skipInitialFaces);
    if (n < 1)
        return true;

    Vector x0(n);
    for (int v = 0; v < ctrlPts.count; ++v)
        for (int c = 0; c < 3; ++c)
            x0[3 * v + c] = ctrlPts.items[v]->coords[c];
    // A negative limit means n / 5 capped at 36: 90 unknowns give 18 iterations, 300 give 36.
    if (maxIterations < 0)
        maxIterations = std::min(n / 5, 36);
    if (progress) {
        progress->start(0, maxIterations + 2);
        progress->resetCount(0);
    }
    useGaussNewton = false;
    m_bGoldstein = true;
    // An empty finishPoint marks that no early finish has been recorded in this run; evaluate
    // sizes it to n when it records one.
    finishPoint.resize(0);
    minimize(x0, maxIterations, 0);
    // After an early finish the line search may still have tried other steps: the patches
    // go back to the point that met the tolerances.  Otherwise they go to the point the
    // minimiser ended on: a line search that took no step leaves them at its last trial, which
    // may lie far off and raise the objective.
    Vector none(n);
    // Step zero with mode 0 only writes finishPoint to the patches and recomputes the statistics.
    if (stopRequested && finishPoint.n == n) {
        evaluate(0, m_g, finishPoint, 0.0, none);
    } else {
        bool atResult = true;
        for (int v = 0; v < ctrlPts.count && atResult; ++v)
            for (int c = 0; c < 3; ++c)
                atResult = atResult && ctrlPts.items[v]->coords[c] == x0[3 * v + c];
        if (!atResult)
            evaluate(0, m_g, x0, 0.0, none);
    }
    return true;
}

bool CSeamPatches::solveGaussNewton(int maxIterations)
{
    // The bound on CNLS::x.n stops the copy when fewer unknowns were sized than variables exist.
    for (int v = 0; v < ctrlPts.count && 3 * v + 2 < CNLS::x.n; ++v)
        for (int c = 0; c < 3; ++c)
            CNLS::x[3 * v + c] = ctrlPts.items[v]->coords[c];
    m_iter = 0;
    const bool solved = solve(maxIterations);
    // The solver's last evaluation may have been a rejected trial: show its result.
    CSparseMatrix unused;
    residuals(false, CNLS::x, r, unused);
    return solved;
}

void CSeamPatches::addVariable(NurbsSurf *surface, int i, int j)
{
    if (!surface)
        return;
    Vector p;
    surface->cartesianControlPoint(i, j, p);
    CCtrlPt *variable = new CCtrlPt(p[0], p[1], p[2]);
    int pos = -1;
    // When find reports an equal variable, the new one is deleted and the existing one takes the
    // reference; otherwise pos is the slot find returned for insertion.
    if (ctrlPts.find(*variable, pos, nullptr)) {
        delete variable;
        variable = ctrlPts.items[pos];
    } else {
        ctrlPts.insertAt(variable, pos);
    }
    // The reference is kept in refs, and the variable stores the pointer refs.insert returns.
    CCtrlPt_Ref *ref = refs.insert(CCtrlPt_Ref(surface, i, j));
    variable->refs.insert(ref);
}

int CSeamPatches::computeAllSamples(bool skipInitialFaces)
{
    std::vector<CCoEdge *> sampled;
    for (int k = 0; k < coEdges.count; ++k) {
        CCoEdge *seam = coEdges.items[k];
        // Seams with an initial face lose all samples when skipping, so evaluate measures nothing
        // on them; the rest are sampled together by computeSamplesOf.
        if (skipInitialFaces && seam->hasInitialFace())
            seam->samples.resize(0, 10);
        else
            sampled.push_back(seam);
    }
    return computeSamplesOf(sampled, parallelSamplePairs);
}

bool CSeamPatches::setupVariables(bool skipInitialFaces)
{
    pointPairs = 0;
    ctrlPts.clear(true, false);
    refs.clear(true, false);

    // Samples are recomputed before the variables, and the returned result and the printed pair
    // count come from them.
    pointPairs = computeAllSamples(skipInitialFaces);

    // Precision is raised to 16 for the setup and set back to 7 at the end.
    vectorOutputPrecision = 16;
    int i = -1, j = -1;
    if (matchPositions) {
        for (int k = 0; k < coEdges.count; ++k) {
            CCoEdge *seam = coEdges.items[k];
            const bool ribbonList = seam->isRibbonEdge();
            if (!seam->leftFixed) {
                const int nL = seam->countLeftSideCtrlPts();
                for (int m = 0; m < nL; ++m) {
                    // On a ribbon edge the two end control points of the left boundary row are not
                    // made variables.
                    if (ribbonList && (m == 0 || m == nL - 1))
                        continue;
                    if (seam->leftCtrlPtIndex(m, i, j, 0))
                        addVariable(seam->getLeftSurface(), i, j);
                }
            }
            if (!seam->rightFixed) {
                const int nR = seam->countRightSideCtrlPts();
                for (int m = 0; m < nR; ++m) {
                    // When the left side is fixed, the first and last right control points are not
                    // made variables either.
                    if (seam->leftFixed && (m == 0 || m == nR - 1))
                        continue;
                    if (seam->rightCtrlPtIndex(m, i, j, 0))
                        addVariable(seam->getRightSurface(), i, j);
                }
            }
        }
    }
    if (matchTangents) {
        for (int k = 0; k < coEdges.count; ++k) {
            CCoEdge *seam = coEdges.items[k];
            if (!seam->leftFixed) {
                const int nL = seam->countLeftSideCtrlPts();
                for (int m = 0; m < nL; ++m) {
                    // Without position matching the end points of these rows stay out.
                    if (!matchPositions && (m == 0 || m == nL - 1))
                        continue;
                    if (seam->leftCtrlPtIndex(m, i, j, 1))
                        addVariable(seam->getLeftSurface(), i, j);
                }
            }
            // A ribbon edge adds no right-side tangent variables.
            if (!seam->isRibbonEdge() && !seam->rightFixed) {
                const int nR = seam->countRightSideCtrlPts();
                for (int m = 0; m < nR; ++m) {
                    if (!matchPositions && (m == 0 || m == nR - 1))
                        continue;
                    if (seam->rightCtrlPtIndex(m, i, j, 1))
                        addVariable(seam->getRightSurface(), i, j);
                }
            }
        }
    }
    vectorOutputPrecision = 7;

    if (ctrlPts.count == 0)
        std::cout << "no Variables here. " << std::endl;
    std::cout << "#ctrlPts    =" << ctrlPts.count << std::endl;
    std::cout << "#point-pairs=" << pointPairs << std::endl;

    // gIndex is set only after all insertions, because insertAt shifts later variables;
    // collectVisits reads it to place gradient entries at 3 gIndex + c.
    for (int v = 0; v < ctrlPts.count; ++v) {
        CCtrlPt *variable = ctrlPts.items[v];
        for (int k = 0; k < variable->refs.count; ++k)
            variable->refs.items[k]->gIndex = v;
    }
    // Variables may exist even when false is returned; it reports only whether any sample pair was
    // found.
    return pointPairs > 0;
}

bool CSeamPatches::measurePair(CCoEdge *seam, int i, PairTerms &t)
{
    if (!seam->evaluateSamplePair(i, t.left, t.right, 1)) {
        std::cout << "unexpected: coedge could not be evaluated." << std::endl;
        return false;
    }
    // Row and column 0 of each table hold the surface point; dv points from the right point to the
    // left.
    const double *pl = t.left[0][0].data;
    const double *pr = t.right[0][0].data;
    for (int c = 0; c < 3; ++c)
        t.dv[c] = pl[c] - pr[c];
    t.dist = std::sqrt(std::max(0.0, dot3(t.dv, t.dv)));
    positionalStats.add(t.dist);
    // positionTolerance is 0.7 of the distance tolerance, so this counts pairs closer than the
    // full tolerance: with 0.01, a distance of 0.009 counts.
    if (t.dist * 0.7 < positionTolerance)
        ++positionalOk;
    return true;
}

void CSeamPatches::measureChord(PairTerms &t)
{
    // Each normal is the cross product of the two first derivatives, left unnormalised; nDiff
    // compares the unit normals.
    cross3(t.left[1][0].data, t.left[0][1].data, t.nL);
    cross3(t.right[1][0].data, t.right[0][1].data, t.nR);
    t.lenL = std::sqrt(std::max(0.0, dot3(t.nL, t.nL)));
    t.lenR = std::sqrt(std::max(0.0, dot3(t.nR, t.nR)));
    for (int c = 0; c < 3; ++c)
        t.nDiff[c] = t.nL[c] / t.lenL - t.nR[c] / t.lenR;
    t.chord = std::sqrt(dot3(t.nDiff, t.nDiff));
    // A zero-length normal makes the chord NaN; it is taken as 0, which counts as matched.
    if (!std::isfinite(t.chord))
        t.chord = 0.0;
    tangentialStats.add(t.chord);
    // As with distances, this counts chords below the full chord tolerance.
    if (t.chord * 0.5 < chordTolerance)
        ++tangentialOk;
}

void CSeamPatches::collectVisits(NurbsSurf *surface, int position, float t, bool flippedNormal, bool cached)
{
    visits.clear();
    BasisRow bu, bv;
    // The v direction is reflected only on a surface; u follows isReversedU alone.
    const bool reflectU = surface->isReversedU(), reflectV = surface->isReversedV() && surface->isSurface();
    if (cached) {
        if (!cachedBasisRow(surface->uKnots, surface->lastSpanU, reflectU, bu) ||
            !cachedBasisRow(surface->vKnots, surface->lastSpanV, reflectV, bv))
            return;
    } else {
        double u = 0.0, v = 0.0;
        sideParameters(surface, position, t, u, v);
        if (!basisRow(surface->uKnots, u, reflectU, surface->spanOffsetU, bu) ||
            !basisRow(surface->vKnots, v, reflectV, surface->spanOffsetV, bv))
            return;
    }
    // A flipped right normal comes from negated u derivatives; their weights follow.
    if (flippedNormal)
        for (int r = 0; r <= bu.p; ++r)
            bu.dN[r] = -bu.dN[r];
    const int depth = matchTangents ? 1 : 0;
    const int nu = surface->nuCtrlPts(), nv = surface->nvCtrlPts();
    for (int a = 0; a <= bu.p; ++a)
        for (int b = 0; b <= bv.p; ++b) {
            int I = bu.span - bu.p + a;
            int J = bv.span - bv.p + b;
            if (!surface->isNearBoundary(I, J, depth))
                continue;
            const double w = bu.N[a] * bv.N[b];
            // A control point with zero weight still moves the normal through its derivative
            // weights, so it is kept when tangents are matched.
            if (!(w > 0.0) && !matchTangents)
                continue;
            // Indexes are wrapped into the control net before the lookup; control points that are
            // not variables are not in refs and are skipped.
            I = wrapInto(I, nu);
            J = wrapInto(J, nv);
            lookupKey.surface = surface;
            lookupKey.i = I;
            lookupKey.j = J;
            int pos = -1;
            if (!refs.find(lookupKey, pos, nullptr))
                continue;
            // Each visit keeps the variable slot, the point weight and the u and v derivative
            // weights.
            visits.push_back(Visit{refs.items[pos]->gIndex, w, bu.dN[a] * bv.N[b], bu.N[a] * bv.dN[b]});
        }
}

bool CSeamPatches::evaluationCached(CCoEdge *seam, NurbsSurf *surface)
{
    // A closed patch on both sides was evaluated twice, and a collapsed boundary makes the
    // evaluation look at a neighbouring side: then the basis rows are computed anew.
    return seam->getLeftSurface() != seam->getRightSurface() && surface->degenerateBoundaries.count == 0;
}

void CSeamPatches::visitSide(CCoEdge *seam, int i, bool left)
{
    NurbsSurf *surface = left ? seam->getLeftSurface() : seam->getRightSurface();
    // Left samples use the pair's first parameter, right samples its second; only the right side
    // carries the flipped-normal sign.
    const parameter_pair pair = *seam->samples.at(i);
    collectVisits(surface, left ? seam->leftPosition : seam->rightPosition, left ? pair.first : pair.second,
                  !left && seam->rightNormalFlipped, evaluationCached(seam, surface));
}

double CSeamPatches::chordTerm(const PairTerms &t, bool left, const Visit &vis, int c)
{
    Vector **table = left ? t.left : t.right;
    const double *n = left ? t.nL : t.nR;
    const double len = left ? t.lenL : t.lenR;
    double a[3] = {0.0, 0.0, 0.0}, b[3] = {0.0, 0.0, 0.0};
    axisCross(vis.wu, c, table[0][1].data, a);   // wu (e_c x dS/dv)
    axisCross(-vis.wv, c, table[1][0].data, b);  // wv (dS/du x e_c)
    const double dn[3] = {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
    // nd is n dotted with dn, the part of the normal's change along itself.
    const double nd = dot3(n, dn);
    const double len3 = len * len * len;
    double q = 0.0;
    // q is nDiff dotted with the change of the unit normal n / len, that is dn / len minus n (n ·
    // dn) / len cubed; evaluate gives the right side the opposite sign since nDiff subtracts its
    // normal.
    for (int k = 0; k < 3; ++k)
        q += t.nDiff[k] * (dn[k] / len - n[k] * nd / len3);
    return q;
}

double CSeamPatches::evaluate(int mode, Vector &gradient, Vector &x, double alpha, Vector &d)
{
    positionalStats.reset();
    tangentialStats.reset();
    positionalOk = tangentialOk = 0;
    // The lock is held while the trial point is written into the patches and all pairs are
    // measured.
    if (lock)
        lock->enter();
    for (int v = 0; v < ctrlPts.count; ++v) {
        CCtrlPt *variable = ctrlPts.items[v];
        for (int c = 0; c < 3; ++c)
            variable->coords[c] = x[3 * v + c] + alpha * d[3 * v + c];
        variable->apply();
    }
    double sum = 0.0;
    if (mode == 1)
        gradient.fill(0.0);
    const int dim = 3 * ctrlPts.count;

    PairTerms t;
    for (int k = 0; k < coEdges.count; ++k) {
        CCoEdge *seam = coEdges.items[k];
        const bool ribbonCurve = seam->hasRibbon();
        for (int i = 0; i < seam->samples.size(); ++i) {
            if (!measurePair(seam, i, t))
                continue;
            // Each term is a hinge: only distance beyond positionTolerance costs, squared.
            double e = t.dist - positionTolerance;
            if (e > 0.0 && matchPositions)
                sum += e * e;
            double distDivisor = t.dist;
            // For a pair within tolerance e and its divisor are neutralised so no position
            // gradient follows; otherwise ep = e / dist scales dv into the gradient of 0.5 e
            // squared with respect to the left point.
            if (e <= 1e-14) {
                e = 0.0;
                distDivisor = 1.0;
                if (!matchTangents)
                    continue;
            }
            double a = 0.0, chordDivisor = 1.0;
            // Ribbon seams get no tangent term.
            const bool tangential = matchTangents && !ribbonCurve;
            if (tangential) {
                measureChord(t);
                a = t.chord - chordTolerance;
                if (a > 0.0)
                    sum += tangentWeight * a * a;
                chordDivisor = t.chord;
                if (a < 1e-14) {
                    a = 0.0;
                    chordDivisor = 1.0;
                    // A pair inside both tolerances adds neither sum nor gradient.
                    if (e < 1e-14)
                        continue;
                }
            }
            // Modes other than 1 only accumulate the objective.
            if (mode != 1)
                continue;

            const double ep = e / distDivisor;
            const double ap = a / chordDivisor;
            for (int side = 0; side < 2; ++side) {
                // The right point enters dv and nDiff with a minus sign, so its control points get
                // the negated terms; a fixed right side is left out.
                if (side == 1 && seam->rightFixed)
                    break;
                const bool left = side == 0;
                const double sign = left ? 1.0 : -1.0;
                visitSide(seam, i, left);
                for (const Visit &vis : visits) {
                    const int g = vis.g;
                    if (matchPositions && ep > 0.0)
                        for (int c = 0; c < 3; ++c) {
                            // A control point's position share is its basis weight w times dv;
                            // non-finite terms are dropped.
                            const double term = vis.w * t.dv[c];
                            if (std::isfinite(term))
                                gradient[3 * g + c] += sign * ep * term;
                        }
                    if (tangential && ap > 0.0)
                        for (int c = 0; c < 3; ++c) {
                            const double q = chordTerm(t, left, vis, c);
                            if (!std::isfinite(q))
                                continue;
                            const int index = 3 * g + c;
                            // Out-of-range slots are reported and skipped rather than written.
                            if (index < 0 || index >= dim) {
                                std::cout << (left ? "Out of range left!: " : "Out of range right: ") << index
                                          << " dim=" << dim << std::endl;
                                continue;
                            }
                            gradient[index] += sign * ap * tangentWeight * q;
                        }
                }
            }
        }
    }
    if (lock)
        lock->leave();

    // Early finish when every pair is within the full distance and, with tangents, every chord
    // within the full chord: sum and gradient become zero, the first such point is stored in
    // finishPoint, and stopRequested makes isAborted return true.
    if (positionalStats.max < positionTolerance / 0.7 &&
        (!matchTangents || tangentialStats.max < chordTolerance / 0.5)) {
        sum = 0.0;
        gradient.fill(0.0);
        std::cout << "premature finsh" << std::endl;
        if (!stopRequested) {
            finishPoint.resize(dim);
            for (int v = 0; v < ctrlPts.count; ++v)
                for (int c = 0; c < 3; ++c)
                    finishPoint[3 * v + c] = ctrlPts.items[v]->coords[c];
        }
        stopRequested = true;
    }
    // Half the sum of squares, matching the gradient assembled above.
    return 0.5 * sum;
}

void CSeamPatches::advanceProgress()
{
    if (!progress)
        return;
    progress->step(1);
    // snprintf truncates the text to the 96-byte buffer.
    char text[96];
    std::snprintf(text, sizeof text, "%4.2f%% Positional, %4.2f%% Tangential", getPositionalPercent(),
                  getTangentialPercent());
    progress->setText(text);
}

void CSeamPatches::onIteration(Vector &, Vector &)
{
    if (window)
        Platform::sendMessage(window, message, 0, 0);
    // Chords are shown scaled by 180 / pi; for small angles a unit-normal chord is close to the
    // angle in radians.
    if (matchTangents && tangentialStats.count > 0)
        std::cout << " a-RMS deg=" << tangentialStats.rms() * kDegreesPerRadian
                  << " max=" << tangentialStats.max * kDegreesPerRadian;
    std::cout << std::endl;
    advanceProgress();
}

bool CSeamPatches::isAborted() { return stopRequested || (progress && progress->isAborted()); }

double CSeamPatches::getPositionalPercent() const
{
    // The floor of 1 keeps zero pairs at 0%; positionalOk comes from the latest evaluate while
    // pointPairs comes from setupVariables.
    return std::max(0.0, std::min(100.0, 100.0 * positionalOk / std::max(1, pointPairs)));
}

double CSeamPatches::getTangentialPercent() const
{
    // Tangential counts are taken against the chords measured in the latest evaluate.
    return std::max(0.0, std::min(100.0, 100.0 * tangentialOk / std::max(1, tangentialStats.count)));
}

double CSeamPatches::getMaxAngleDegrees() const { return tangentialStats.max * kDegreesPerRadian; }

double CSeamPatches::getMaxDistance() const { return positionalStats.max; }

bool CSeamPatches::checkCoEdges()
{
    // Every seam of the matcher is a live seam of its owner; nothing to repair here.
    return true;
}
