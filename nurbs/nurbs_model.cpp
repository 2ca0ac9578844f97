// NurbsSurf: fields, construction, assignment, knot-vector replacement, the
// control net with its accessors, the constraint containers and the operations
// of the geometry interface that the surface answers itself.
#include <cfloat>
#include <cmath>
#include <istream>

#include "nurbs/nurbs_surf.h"

namespace {

// Maps any index onto 0..count-1 cyclically, so i = -1 with count 5 gives 4 and i = 7 gives 2; a
// count of 0 or 1 is treated as 1, which sends every index to 0.
int cyclicWrap(int i, int count) {
    const int m = count > 1 ? count : 1;
    int r = i % m;
    if (r < 0) r += m;
    return r;
}

// Builds a 4 by 4 table of Vectors, each sized to the given number of components; the caller owns
// it, and this file releases it with freeDerivativeTable(table, 4).
Vector **newHomogeneousTable(int components) {
    Vector **t = new Vector *[4];
    for (int k = 0; k < 4; ++k) {
        t[k] = new Vector[4];
        for (int l = 0; l < 4; ++l) t[k][l].resize(components);
    }
    return t;
}

// Sorted Greville values of a direction inside its domain, both domain ends included.
void grevilleInDomain(const knots *k, const Interval &range, Vector &out) {
    // The raw Greville values land in out first, and out is then overwritten with the filtered,
    // sorted set.
    k->greville(out);
    ZQ::Set<double> values;
    int pos = 0;
    auto add = [&](double x) {
        // find reports whether x is already held and the sorted slot it belongs in, so each value
        // is kept once and in order.
        if (!values.find(x, pos, nullptr)) values.insertAt(new double(x), pos);
    };
    add(range.lo);
    add(range.hi);
    // The values are read from a copy, so out can be resized and refilled below. For range [0,1]
    // and Greville values {0, 0.5, 1, 1.5}, the ends 0 and 1 go in first, 0.5 joins, the repeated
    // 0 and 1 are skipped and 1.5 lies outside, giving {0, 0.5, 1}.
    const Vector g(out);
    for (int i = 0; i < g.n; ++i)
        if (range.contains(g[i])) add(g[i]);
    out.resize(values.count);
    for (int i = 0; i < values.count; ++i) out[i] = *values.items[i];
}

}  // namespace

// --- construction ------------------------------------------------------------------

void NurbsSurf::initFields() {
    // Puts every pointer and counter into its empty state, so that the releases in
    // allocateControlNet and releaseAll see only null pointers; each constructor calls it first.
    status = 1;
    spanOffsetU = spanOffsetV = 0;
    uKnots = vKnots = nullptr;
    lastWeight = lastWeightDu = lastWeightDv = lastWeightDuu = lastWeightDvv = 0.0;
    lastSpanU = lastSpanV = 0;
    weightsFixed = false;
    dim = 3;
    controlNet = nullptr;
    controlNetSize = 0;
    homDerivTable = nullptr;
    rational = false;
    derivTable = nullptr;
    trimLink = nullptr;
    evalRows = nullptr;
    evalRowCount = 0;
    limitFitStep = false;
    checkControlPolygonInLineSearch = false;
    fitStepLimitFactor = DBL_MAX;
    freeKnots = false;
    eliminationMatrix = nullptr;
    fitDerivativeBlocks = nullptr;
    fitLastBlocks = nullptr;
    fitLastOrder = -1;
    exceedCount = 0;
}

NurbsSurf::NurbsSurf(const knots *u, const knots *v) : CParametricGeometry() {
    initFields();
    uKnots = u ? new knots(*u) : nullptr;
    vKnots = v ? new knots(*v) : new knots(0, 0, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    allocateControlNet();
}

NurbsSurf::NurbsSurf(const NurbsSurf &source) : CParametricGeometry() {
    initFields();
    uKnots = source.uKnots ? new knots(*source.uKnots) : nullptr;
    vKnots = source.vKnots ? new knots(*source.vKnots) : nullptr;
    // The constraint list is not copied; allocateControlNet gives the copy its own weights
    // constraint.
    fixedControlPoints = source.fixedControlPoints;
    allocateControlNet();
    rational = source.rational;
    const int count = nuCtrlPts() * nvCtrlPts();
    // Copies no more than the smaller of the new point count and the source's array; any entries
    // left over keep the default origin with weight 1.
    for (int k = 0; k < count && k < source.controlNetSize; ++k) controlNet[k] = source.controlNet[k];
    limitFitStep = source.limitFitStep;
    checkControlPolygonInLineSearch = source.checkControlPolygonInLineSearch;
    fitStepLimitFactor = source.fitStepLimitFactor;
    status = source.status;
    layer = source.layer;
    colour = source.colour;
    backColour = source.backColour;
}

NurbsSurf::NurbsSurf(std::istream &in, int headerRead) : CParametricGeometry() {
    initFields();
    // Placeholder one-span vectors let a net be allocated before readBody, which releases
    // everything and rebuilds from the stream. The read's result is dropped here, so status is
    // what tells whether it succeeded.
    uKnots = new knots(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    vKnots = new knots(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    allocateControlNet();
    readBody(in, headerRead != 0);
}

// The six int arguments are ignored; only the two knot vectors are used.
NurbsSurf::NurbsSurf(int, int, int, int, const knots *u, const knots *v, int, int) : NurbsSurf(u, v) {}

NurbsSurf::NurbsSurf() : CParametricGeometry() {
    initFields();
    allocateControlNet();
}

NurbsSurf::~NurbsSurf() { releaseAll(); }

// The int argument is unused. Every table and the net are freed before being rebuilt, so calling
// this again does not leak.
void NurbsSurf::allocateControlNet(int) {
    // Whatever an earlier allocation left is released first.
    releaseNet();
    freeDerivativeTable(homDerivTable, 4);
    delete[] evalRows;
    evalRows = nullptr;
    freeDerivativeTable(derivTable, 4);
    delete eliminationMatrix;
    eliminationMatrix = nullptr;

    dim = 3;
    const int nu = nuCtrlPts(), nv = nvCtrlPts();
    // The net always has at least two entries, so a 1 by 1 net still allocates 2.
    const int count = nu * nv > 2 ? nu * nv : 2;
    controlNet = new Vector[count];
    controlNetSize = count;
    // Unfilled points are the origin with weight 1, so that nothing reads an empty entry.
    for (int k = 0; k < count; ++k) {
        controlNet[k].resize(dim + 1);
        controlNet[k].fill(0.0);
        controlNet[k][dim] = 1.0;
    }
    trimLink = nullptr;

    lastParameters.resize(2);
    Vector *threes[] = {&lastRationalBasis, &lastPoint, &lastDu, &lastDv, &lastDuv, &lastDuu};
    for (Vector *w : threes) w->resize(3);
    for (Vector &w : evalScratch) w.resize(3);
    netWork.resize(count);

    homDerivTable = newHomogeneousTable(dim + 1);
    const int pu = uKnots ? uKnots->p : 0, pv = vKnots ? vKnots->p : 0;
    // One row per basis function of the higher degree, with at least 2: degrees 3 and 2 give 4
    // rows.
    evalRowCount = (pu > pv ? pu : pv) + 1;
    if (evalRowCount < 2) evalRowCount = 2;
    evalRows = new Vector[evalRowCount];
    for (int k = 0; k < evalRowCount; ++k) evalRows[k].resize(dim + 1);

    seamWork.resize(3);
    eliminationMatrix = nullptr;
    freeKnots = false;

    // One weights constraint: a weights constraint already held (one read from a
    // record, say) is kept with its kind.
    bool held = false;
    for (int k = 0; k < constraints.count; ++k)
        if (constraints.items[k] && constraints.items[k]->getType() == weightsConstraint) held = true;
    if (!held) constraints.append(new CFixWeightsConstraint());

    // parametricKind is 1 only when a v vector exists and its n is nonzero.
    parametricKind = (vKnots && vKnots->n != 0) ? 1 : 0;
    // rational is cleared here, so callers that copy a net in afterwards set it again themselves
    // (see assign and replaceKnots).
    rational = false;
    spanOffsetU = spanOffsetV = 0;
}

void NurbsSurf::releaseNet() {
    delete[] controlNet;
    controlNet = nullptr;
    controlNetSize = 0;
}

// Frees the knot vectors as well, so a caller must set new knots before allocateControlNet can
// size a net.
void NurbsSurf::releaseAll() {
    delete uKnots;
    delete vKnots;
    uKnots = vKnots = nullptr;
    releaseNet();
    freeDerivativeTable(homDerivTable, 4);
    delete[] evalRows;
    evalRows = nullptr;
    evalRowCount = 0;
    deleteConstraints();
    // With the constraint list emptied, the next allocateControlNet appends a fresh weights
    // constraint.
    constraints.deleteAll();
    freeConstraintElimination();
    releaseFitDerivativeBlocks();
    fixedVariables.clear(true);
    freeVariables.clear(true);
    coupledVariables.clear(true);
    variableKinds.clear(true);
    fitVariableSlots.clear(true);
    fitWrittenVariables.clear(true);
    fitWrittenReduced.clear(true);
    fitReducedMarks.clear(true);
    freeDerivativeTable(derivTable, 4);
    // The geometry is replaced: the closedness answer no longer holds.
    closedKnown = false;
    closedValue = false;
}

void NurbsSurf::assign(const NurbsSurf &s) {
    // The self check matters: releaseAll would otherwise free s's own knots before they are
    // copied.
    if (&s == this) return;
    releaseAll();
    uKnots = s.uKnots ? new knots(*s.uKnots) : nullptr;
    vKnots = s.vKnots ? new knots(*s.vKnots) : nullptr;
    allocateControlNet();
    rational = s.rational;
    const int count = nuCtrlPts() * nvCtrlPts();
    for (int k = 0; k < count && k < s.controlNetSize; ++k) controlNet[k] = s.controlNet[k];
    layer = s.layer;
    colour = s.colour;
    backColour = s.backColour;
    // Degenerate boundaries are rebuilt from s as a sorted list with no repeats. Constraints,
    // comment lines and the reversal flags are not copied.
    degenerateBoundaries.clear(true, false);
    for (int i = 0; i < s.degenerateBoundaries.count; ++i) {
        int pos = 0;
        const BoundaryPosition b = *s.degenerateBoundaries.items[i];
        if (!degenerateBoundaries.find(b, pos, nullptr)) degenerateBoundaries.insertAt(new BoundaryPosition(b), pos);
    }
}

// The surface takes ownership of k. A null k becomes a uniform vector that keeps the old point
// count, degree and end condition over [0, count - p]; for example, 5 points of degree 3 give
// knots(4, 3, 0.0, 2.0, ...).
static bool replaceKnots(NurbsSurf &s, knots *k, bool uDirection) {
    knots *&mine = uDirection ? s.uKnots : s.vKnots;
    knots *&other = uDirection ? s.vKnots : s.uKnots;
    if (!k) {
        const int count = mine ? mine->numCtrlPts() : 1;
        const int p = mine ? mine->p : 0;
        const int end = mine ? mine->endCondition : knots::ClampedEnd;
        k = new knots(count - 1, p, 0.0, double(count - p), end, knots::Uniform);
    }
    // The other direction is copied before releaseAll deletes it.
    knots *otherCopy = other ? new knots(*other) : nullptr;
    // The net is detached, so releaseAll leaves it alive for reuse.
    Vector *net = s.controlNet;
    const int netSize = s.controlNetSize;
    s.controlNet = nullptr;
    s.controlNetSize = 0;
    s.releaseAll();
    mine = k;
    other = otherCopy;
    s.allocateControlNet();
    // When the old array is at least as large as the fresh one, the old array is kept with its
    // entries in the same flat order, and the fresh one is dropped.
    if (s.controlNetSize <= netSize) {
        delete[] s.controlNet;
        s.controlNet = net;
        s.controlNetSize = netSize;
    } else {
        // The new vector needs more points than the old net holds: the old points
        // go to the front of the fresh net, which the caller fills.
        for (int k = 0; k < netSize; ++k) s.controlNet[k] = net[k];
        delete[] net;
    }
    // rational, and the return value, come from the weights and not from the vector passed in.
    s.rational = NurbsSurf::isRational(&s);
    return s.rational;
}

bool NurbsSurf::setUKnots(knots *k) { return replaceKnots(*this, k, true); }

bool NurbsSurf::setVKnots(knots *k) { return replaceKnots(*this, k, false); }

// --- control points ------------------------------------------------------------------

int NurbsSurf::wrapU(int i) const { return cyclicWrap(i, nuCtrlPts()); }
int NurbsSurf::wrapV(int j) const { return cyclicWrap(j, nvCtrlPts()); }

// Stores the point in homogeneous form: v = (1, 2, 3, 2) is stored as (2, 4, 6, 2) and marks the
// surface rational, while a three-component v gets weight 1. rational is only ever set here, never
// cleared.
void NurbsSurf::setControlPoint(int i, int j, const Vector &v) {
    Vector &e = controlNet[wrapU(i) + wrapV(j) * nuCtrlPts()];
    e.resize(dim + 1);
    for (int k = 0; k < dim; ++k) e[k] = v[k];
    if (v.n == dim + 1) {
        const double w = v[dim];
        for (int k = 0; k < dim; ++k) e[k] *= w;
        e[dim] = w;
        if (w != 1.0) rational = true;
    } else {
        e[dim] = 1.0;
    }
}

void NurbsSurf::setControlPointWeighted(int i, int j, const Vector &v, double w) {
    Vector h(4);
    h[0] = v[0];
    h[1] = v[1];
    h[2] = v[2];
    h[3] = w;
    setControlPoint(i, j, h);
}

// Keeps the entry's current weight and scales the new Cartesian point by it: with weight 2, v =
// (1, 0, 0) is stored as (2, 0, 0, 2).
void NurbsSurf::setCartesianControlPoint(int i, int j, const Vector &v) {
    Vector &e = controlNet[wrapU(i) + wrapV(j) * nuCtrlPts()];
    if (e.n != dim + 1) {
        e.resize(dim + 1);
        e[dim] = 1.0;
    }
    const double w = e[dim];
    for (int k = 0; k < dim; ++k) e[k] = w != 1.0 ? v[k] * w : v[k];
    // Degenerate boundaries stay degenerate.
    for (int b = 0; b < degenerateBoundaries.count; ++b) {
        const int pos = *degenerateBoundaries.items[b];
        // isOnBoundary receives the unwrapped i and j, so -1 also counts as the north or east
        // edge.
        if (isOnBoundary(i, j, pos)) {
            // The entry is copied because setBoundaryRow overwrites the array element that e
            // refers to.
            const Vector written(e);
            setBoundaryRow(pos, written);
        }
    }
}

// Neither index is wrapped here or in controlPointAt, so both must already lie inside the net.
void NurbsSurf::setControlPointRaw(int i, int j, const Vector &v) { controlNet[i + j * nuCtrlPts()] = v; }

Vector &NurbsSurf::controlPointAt(int i, int j) { return controlNet[i + j * nuCtrlPts()]; }

// Divides every component, the weight included, by the weight, so (2, 4, 6, 2) yields (1, 2, 3,
// 1); a zero weight leaves the entry as stored.
Vector NurbsSurf::homogeneousControlPoint(int i, int j) const {
    Vector h(controlNet[i + j * nuCtrlPts()]);
    const double w = h[dim];
    if (w != 0.0)
        for (int k = 0; k < h.n; ++k) h[k] /= w;
    return h;
}

Vector &NurbsSurf::controlPointRef(int i, int j) { return controlNet[wrapU(i) + wrapV(j) * nuCtrlPts()]; }

Vector NurbsSurf::pointAndWeight(int i, int j, double &w) const {
    const Vector &e = controlNet[wrapU(i) + wrapV(j) * nuCtrlPts()];
    w = e[dim];
    return Vector(e[0] / w, e[1] / w, e[2] / w);
}

void NurbsSurf::cartesianControlPoint(int i, int j, Vector &out) const {
    out.resize(dim);
    cartesianControlPoint(i, j, out.data);
}

void NurbsSurf::cartesianControlPoint(int i, int j, double *out) const {
    const Vector &e = controlNet[wrapU(i) + wrapV(j) * nuCtrlPts()];
    for (int k = 0; k < dim; ++k) out[k] = e[k] / e[dim];
}

Vector NurbsSurf::cartesianControlPointValue(int i, int j) const {
    Vector out;
    cartesianControlPoint(i, j, out);
    return out;
}

// A zero weight returns out as constructed, without dividing.
Vector NurbsSurf::cartesianOf(const Vector &h) const {
    Vector out(dim);
    if (h[dim] != 0.0)
        for (int k = 0; k < dim; ++k) out[k] = h[k] / h[dim];
    return out;
}

// Rescales the whole entry, so the Cartesian point is unchanged: (2, 4, 6, 2) with w = 4 becomes
// (4, 8, 12, 4). k is a flat index and is not wrapped.
void NurbsSurf::setWeight(int k, double w) {
    Vector &e = controlNet[k];
    const double old = e[3];
    for (int c = 0; c < e.n; ++c) e[c] = e[c] / old * w;
}

// The net counts as rational only when some weight differs from the first one by more than 1e-8,
// so a net whose weights are all 2 counts as non-rational. Only as many entries as are allocated
// are checked.
bool NurbsSurf::isRational(const NurbsSurf *s) {
    if (!s || !s->controlNet) return false;
    int count = s->nuCtrlPts() * s->nvCtrlPts();
    if (count > s->controlNetSize) count = s->controlNetSize;
    const double w0 = s->controlNet[0][3];
    for (int k = 1; k < count; ++k)
        if (std::fabs(s->controlNet[k][3] - w0) > 1e-8) return true;
    return false;
}

bool NurbsSurf::isOnBoundary(int i, int j, int b) const {
    switch (b) {
    case uvSouth:
        return j == 0;
    case uvNorth:
        return j == nvCtrlPts() - 1 || j == -1;
    case uvWest:
        return i == 0;
    case uvEast:
        return i == nuCtrlPts() - 1 || i == -1;
    default:
        return false;
    }
}

// Copies h into every entry of the named edge row or column; any other code does nothing.
void NurbsSurf::setBoundaryRow(int b, const Vector &h) {
    const int nu = nuCtrlPts(), nv = nvCtrlPts();
    switch (b) {
    case uvSouth:
        for (int i = 0; i < nu; ++i) controlNet[i] = h;
        break;
    case uvNorth:
        for (int i = 0; i < nu; ++i) controlNet[i + (nv - 1) * nu] = h;
        break;
    case uvWest:
        for (int j = 0; j < nv; ++j) controlNet[j * nu] = h;
        break;
    case uvEast:
        for (int j = 0; j < nv; ++j) controlNet[nu - 1 + j * nu] = h;
        break;
    default:
        break;
    }
}

// --- constraint containers -----------------------------------------------------------

CConstraint *NurbsSurf::replaceConstraint(CConstraint *c) {
    // An entry that find matches with c is removed and deleted, then c is appended, and the list
    // owns it from then on.
    int k = 0;
    if (constraints.find(c, k)) constraints.removeAndDelete(k);
    constraints.append(c);
    return c;
}

// Each linear constraint's coefficients are freed and its kind reset before the count is zeroed;
// weightsFixed is cleared along with them.
void NurbsSurf::deleteConstraints() {
    for (int k = 0; k < linearConstraints.count; ++k) {
        delete linearConstraints.items[k].coefficients;
        linearConstraints.items[k].coefficients = nullptr;
        linearConstraints.items[k].kind = CLinearConstraint::Undefined;
    }
    linearConstraints.count = 0;
    weightsFixed = false;
}

// --- geometry interface ----------------------------------------------------------------

int NurbsSurf::storeSize() {
    // A size estimate: 80 per control point, 40 per knot and 80 per comment line, doubled. A 4 by
    // 4 net with 8 + 8 knots and one comment line gives 2 * (1280 + 640 + 80) = 4000.
    const int nU = uKnots ? uKnots->n : 0, nV = vKnots ? vKnots->n : 0;
    const int c = static_cast<int>(commentLines.size());
    return 2 * (80 * nuCtrlPts() * nvCtrlPts() + 40 * (nU + nV) + 80 * c);
}

CParametricGeometry *NurbsSurf::clone() {
    NurbsSurf *copy = new NurbsSurf(*this);
    // The copy constructor does not carry the reversal flags or re-set the domains, so clone sets
    // them itself; the v domain is set only when the copy is a surface.
    copy->reversedU = reversedU;
    copy->reversedV = reversedV;
    if (uKnots && copy->uKnots) copy->setDomain(0, *domain(0));
    if (copy->isSurface() && vKnots && copy->vKnots) copy->setDomain(1, *domain(1));
    return copy;
}

Interval *NurbsSurf::domain(int dir) {
    knots *k = dir == 0 ? uKnots : vKnots;
    // A missing direction answers with the shared absentDomain member, so writes through the
    // returned pointer land there.
    return k ? &k->range : &absentDomain;
}

void NurbsSurf::setDomain(int dir, const Interval &interval) {
    knots *k = dir == 0 ? uKnots : vKnots;
    if (k) k->range = interval;
}

bool NurbsSurf::c0BreaksU(Vector &out) { return uKnots ? uKnots->c0Breaks(out) : false; }

bool NurbsSurf::c0BreaksV(Vector &out) { return vKnots ? vKnots->c0Breaks(out) : false; }

// Always returns true, including for a null vector. Without the ends the first and last
// breakpoints are dropped: {0, 1, 2, 3} gives 1 and 2, and a two-point list gives nothing.
static bool appendBreakpoints(const knots *k, ZQ::List<double> &list, bool includeEnds) {
    if (!k) return true;
    Vector b;
    k->breakpoints(b, 1);
    const int first = includeEnds ? 0 : 1;
    const int last = includeEnds ? b.n - 1 : b.n - 2;
    for (int i = first; i <= last; ++i) list.append(b[i]);
    return true;
}

bool NurbsSurf::addBreakpointsU(ZQ::List<double> &list, bool includeEnds) {
    return appendBreakpoints(uKnots, list, includeEnds);
}

bool NurbsSurf::addBreakpointsV(ZQ::List<double> &list, bool includeEnds) {
    return appendBreakpoints(vKnots, list, includeEnds);
}

// The third argument is ignored, and false is always passed to the base.
void NurbsSurf::boundingBox(Vector &lower, Vector &upper, bool) { CParametricGeometry::boundingBox(lower, upper, false); }

void NurbsSurf::grevilleU(Vector &out) {
    if (!uKnots) return CParametricGeometry::grevilleU(out);
    grevilleInDomain(uKnots, uKnots->range, out);
}

void NurbsSurf::grevilleV(Vector &out) {
    if (!vKnots) return CParametricGeometry::grevilleV(out);
    grevilleInDomain(vKnots, vKnots->range, out);
}

// The surface takes the record only when the record was read whole; the read's
// own answer decides, since a record at the very end of a stream leaves it at its end.
bool NurbsSurf::readInto(std::istream &in) {
    // Reading into a temporary leaves this surface unchanged when the read fails; assign then
    // copies knots, net, rational flag, layer, colours and degenerate boundaries.
    NurbsSurf temporary;
    if (!temporary.readBody(in, false)) return false;
    assign(temporary);
    return true;
}
