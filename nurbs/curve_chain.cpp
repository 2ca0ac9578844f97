/*
 * Orders curves into one chain and implements the CChainedCurves base that maps a chain parameter
 * onto a member curve. chainCurveList links curves greedily by their nearest end points and
 * records which ones run backwards. sortCurves runs that ordering, can add cubic bridges across
 * gaps, and then calls updateIntervals. updateIntervals lays the members' domains end to end and
 * sets the closed flag through localizeEnds. The parameter queries (derivatives, normals, side
 * vectors, end points) all go through locate or locateForEvaluation, so memberIntervals must match
 * the member list before any of them is called. The record writer and reader exchange the member
 * count, both domains and the member identifiers, and the reader resolves each identifier through
 * a registry.
 */
#include "nurbs/curve_chain.h"

#include <cfloat>
#include <cmath>
#include <iostream>

#include "numerics/geometry_solvers.h"
#include "nurbs/curve_on_surface.h"
#include "nurbs/geo_object.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/parametric_geometry.h"
#include "nurbs/tokens.h"
#include "nurbs/line_curve.h"

namespace {

double distanceOf(const Vector &a, const Vector &b) { return std::sqrt(squaredNorm(vectorDifference(a, b))); }

// The length of a member's own u domain.
double domainLength(CParametricGeometry *member) {
    // domain(0) is the u direction. fabs gives the length even when the domain's lo exceeds its
    // hi.
    const Interval *d = member->domain(0);
    return std::fabs(d->hi - d->lo);
}

// Ascending values of a set of doubles into a Vector.
void setToVector(const ZQ::Set<double> &set, Vector &out) {
    out.resize(set.count);
    for (int i = 0; i < set.count; ++i) out[i] = *set.items[i];
}

void insertUnique(ZQ::Set<double> &set, double value) { set.insert(value); }

// A member's start and end as traversed, with the tangents leaving and entering it.
Vector startAsTraversed(CParametricGeometry *m, bool reversed) { return reversed ? m->endPoint() : m->startPoint(); }
Vector endAsTraversed(CParametricGeometry *m, bool reversed) { return reversed ? m->startPoint() : m->endPoint(); }
// A reversed member leaves from its start point, heading against its start tangent. Likewise it is
// entered at its end point, against its end tangent.
Vector outgoingTangent(CParametricGeometry *m, bool reversed) {
    return reversed ? negatedVector(m->startTangent()) : m->endTangent();
}
Vector incomingTangent(CParametricGeometry *m, bool reversed) {
    return reversed ? negatedVector(m->endTangent()) : m->startTangent();
}

}  // namespace

// ---------------------------------------------------------------------------
// Chaining a list of curves

int chainCurveList(ZQ::List<CParametricGeometry *> &curves, double tolerance, bool apply, unsigned char *reversed) {
    const int n = curves.count;
    // An empty list answers 0 and leaves `reversed` unwritten.
    if (n == 0) return 0;

    ZQ::List<CParametricGeometry *> chain;
    ZQ::List<unsigned char> flags;
    chain.append(curves[0]);
    flags.append(0);
    // The first curve anchors the chain forwards. head and tail are the free ends of the chain
    // built so far.
    Vector head = curves[0]->startPoint(), tail = curves[0]->endPoint();
    ZQ::List<CParametricGeometry *> remaining;
    for (int i = 1; i < n; ++i) remaining.append(curves[i]);

    int left = 0;
    while (remaining.count > 0) {
        double best = std::sqrt(DBL_MAX);
        int choice = 0;
        bool atHead = false, backwards = false;
        for (int i = 0; i < remaining.count; ++i) {
            const Vector S = remaining[i]->startPoint(), E = remaining[i]->endPoint();
            // Prepending a curve whose start meets the head means it must run backwards to end at
            // the head. Appending a curve whose end meets the tail likewise means running it
            // backwards.
            const struct {
                double distance;
                bool head, reversed;
            } candidates[4] = {{distanceOf(S, tail), false, false},
                               {distanceOf(S, head), true, true},
                               {distanceOf(E, tail), false, true},
                               {distanceOf(E, head), true, false}};
            for (const auto &c : candidates) {
                // The strict comparison keeps the first of equal distances: the lower list index
                // first, then the order of the four candidates.
                if (c.distance < best) {
                    best = c.distance;
                    choice = i;
                    atHead = c.head;
                    backwards = c.reversed;
                }
            }
        }
        CParametricGeometry *c = remaining[choice];
        // If no candidate was nearer than sqrt(DBL_MAX), choice is still 0 and best is not below
        // any tolerance up to that value, so remaining[0] is left out.
        if (!(best < tolerance)) {
            ++left;
            if (apply) delete c;
        } else {
            if (atHead) {
                // The true argument puts the curve and its flag at the front, which keeps chain
                // and flags aligned.
                chain.append(c, true);
                flags.append(backwards ? 1 : 0, true);
                // The new head is the curve's far end as traversed, which is its end point when
                // the curve is reversed.
                head = backwards ? c->endPoint() : c->startPoint();
            } else {
                chain.append(c);
                flags.append(backwards ? 1 : 0);
                tail = backwards ? c->startPoint() : c->endPoint();
            }
            // Turning comes after head and tail were read from the unturned curve, so the end
            // points above use its original orientation.
            if (apply && backwards) c->reverseU();
        }
        remaining.removeAt(choice);
    }

    // Left-out curves are not put back, so curves shrinks to the chain. Without apply they are
    // only dropped from the list, not deleted.
    curves.truncate(0);
    for (int i = 0; i < chain.count; ++i) {
        curves.append(chain[i]);
        reversed[i] = flags[i];
    }
    return left;
}

// ---------------------------------------------------------------------------
// CChainedCurves

CChainedCurves::CChainedCurves()
    : members(), memberIntervals(), reversedFlags(), chainDomain(), curveDomain(), closed(false), zeroTable(nullptr) {}

// zeroTable is freed as 4 rows, matching the 4 x 4 table built in chainDerivatives. It stays null
// unless an empty chain was evaluated.
CChainedCurves::~CChainedCurves() { freeDerivativeTable(zeroTable, 4); }

void CChainedCurves::drawMembers(double tolerance, bool applyColour) {
    for (int i = 0; i < members.count; ++i) members[i]->draw(tolerance, applyColour, false);
}

void CChainedCurves::setMemberColour(double r, double g, double b) {
    for (int i = 0; i < members.count; ++i) members[i]->setColour(r, g, b);
}

bool CChainedCurves::addMember(CParametricGeometry *curve, bool atFront) {
    if (!curve) return false;
    members.append(curve, atFront);
    return true;
}

CParametricGeometry *CChainedCurves::memberAt(int i) const {
    if (members.count == 0) return nullptr;
    return members[cyclicIndex(i, members.count)];
}

bool CChainedCurves::isReversed(int i) const {
    if (reversedFlags.empty()) return false;
    const int k = cyclicIndex(i, members.count);
    return k < static_cast<int>(reversedFlags.size()) && reversedFlags[k] != 0;
}

int CChainedCurves::locate(double t, double &local, bool &reversed) const {
    reversed = false;
    if (memberIntervals.count == 0) return -1;
    const double lo = chainDomain.lo, hi = chainDomain.hi, L = hi - lo;
    // Example on a closed chain [0,10]: t = 23 gives fmod = 3, so t = 3. t = -4 gives m = -4, so t
    // = hi + m = 6. A remainder near 0 maps to lo.
    if (closed && !chainDomain.contains(t) && L > 0.0) {
        const double m = std::fmod(t - lo, L);
        if (std::fabs(m) < 1e-8)
            t = lo;
        else
            t = t < lo ? hi + m : lo + m;
    }
    // Clamping covers open chains, and closed chains of zero length, which are not wrapped.
    if (t < lo) t = lo;
    if (t > hi) t = hi;

    // The first Interval whose end exceeds t wins. A t equal to the chain's end matches none and
    // falls to the last member by the default.
    int k = memberIntervals.count - 1;
    for (int i = 0; i < memberIntervals.count; ++i) {
        if (memberIntervals[i].hi > t) {
            k = i;
            break;
        }
    }
    const Interval &I = memberIntervals[k];
    // Example: Interval [2,5] and t = 3.5 give s = 0.5, the middle of the member's own domain. An
    // Interval narrower than 2.2e-15 uses s = 0 rather than dividing by nearly zero.
    const double s = I.hi - I.lo < 2.2e-15 ? 0.0 : (t - I.lo) / (I.hi - I.lo);
    if (k >= members.count) return -1;  // Intervals left over from a longer member list
    const Interval d = *members[k]->domain(0);
    local = (1.0 - s) * d.lo + s * d.hi;
    reversed = isReversed(k);
    return k;
}

int CChainedCurves::locateForEvaluation(double t, double &local, bool &reversed) const {
    const int k = locate(t, local, reversed);
    if (k >= 0 && reversed) {
        const Interval d = *members[k]->domain(0);
        // Example: domain [0,4] with local 1 gives 3, so the member is read from its end towards
        // its start.
        local = d.hi + d.lo - local;
    }
    return k;
}

bool CChainedCurves::localParameter(double t, double &local, CParametricGeometry *&member) const {
    bool reversed = false;
    const int k = locate(t, local, reversed);
    member = k >= 0 ? members[k] : nullptr;
    return reversed;
}

void CChainedCurves::reportLookupFailure(double u) const {
    std::cout << "getlocalParameter returned nothing. " << std::endl;
    std::cout << "nCurves=" << members.count << " u=" << u << " ranges=";
    for (int i = 0; i < memberIntervals.count; ++i)
        std::cout << "[" << memberIntervals[i].lo << "," << memberIntervals[i].hi << "]";
    std::cout << std::endl << std::endl;
    std::cout << "using first curve, expect problems." << std::endl;
}

bool CChainedCurves::localizeEnds(double tolerance) {
    if (members.count == 0) return false;
    Vector ends[2];
    const double at[2] = {chainDomain.lo, chainDomain.hi};
    for (int e = 0; e < 2; ++e) {
        double local = 0.0;
        bool reversed = false;
        int k = locateForEvaluation(at[e], local, reversed);
        if (k < 0) {
            reportLookupFailure(at[e]);
            // Falling back to member 0 at local 0.0 still yields a point for this end.
            k = 0;
            local = 0.0;
        }
        // Entry [0][0] is the zeroth-order value, the point itself.
        ends[e] = members[k]->derivatives(0, local, 0.0)[0][0];
    }
    return distanceOf(ends[1], ends[0]) < tolerance;
}

void CChainedCurves::updateIntervals() {
    memberIntervals.truncate(0);
    if (members.count == 0) return;
    memberIntervals.append(*members[0]->domain(0));
    for (int i = 1; i < members.count; ++i) {
        const Interval d = *members[i]->domain(0);
        // Each Interval starts where the previous one ends. For example, domains [0,1] and [2,5]
        // become [0,1] and [1,4].
        const double shift = memberIntervals[i - 1].hi - d.lo;
        memberIntervals.append(Interval(d.lo + shift, d.hi + shift));
    }
    chainDomain.set(memberIntervals[0].lo, memberIntervals.last().hi);
    curveDomain = chainDomain;
    closed = false;
    // closed is false while localizeEnds locates the two ends; both ends lie inside chainDomain,
    // so no wrapping applies either way.
    closed = localizeEnds(0.1);
}

void CChainedCurves::sortCurves(bool applyReversal, bool fillGaps) {
    if (members.count == 0) return;
    // One zero byte per member gives chainCurveList room for every entry it may write.
    reversedFlags.assign(members.count, 0);
    // With a limit of sqrt(DBL_MAX), a curve is left out only when even its nearest end is that
    // far away.
    const int missed = chainCurveList(members, std::sqrt(DBL_MAX), applyReversal, reversedFlags.data());
    // Shrinks the flags to match when curves were left out.
    reversedFlags.resize(members.count);
    if (applyReversal) {
        // The members found backwards were turned in place: they now run forwards.
        for (unsigned char &f : reversedFlags) f = 0;
    }
    if (missed != 0) std::cout << "oops, missed " << missed << " curves in sorting." << std::endl;

    if (!fillGaps) {
        updateIntervals();
        return;
    }
    const int n = members.count;
    // n is fixed before the loop, so appended bridges are not examined here. They sit at the end
    // until the second sort places them.
    for (int i = 1; i < n; ++i) {
        CParametricGeometry *a = members[i - 1], *b = members[i];
        const bool ra = isReversed(i - 1), rb = isReversed(i);
        const Vector pa = endAsTraversed(a, ra), pb = startAsTraversed(b, rb);
        // The negated test also skips NaN distances.
        if (!(distanceOf(pa, pb) > 0.01)) continue;
        const Vector ta = normalizedVector(outgoingTangent(a, ra)), tb = normalizedVector(incomingTangent(b, rb));
        NurbsSurf *bridge = hermiteCurve(pa, ta, pb, tb, 3, 0.353552, 0.35355);
        // A null bridge leaves that gap open.
        if (bridge) members.append(bridge);
    }
    // The second call passes fillGaps false, so the recursion stops after one level and the flags
    // are rebuilt for the enlarged list.
    sortCurves(applyReversal, false);
}

bool CChainedCurves::addKinks(ZQ::Set<double> &out, double angleTolerance) {
    const bool closedEnough = localizeEnds(1.0);
    out.clear(true, false);
    const int n = members.count;
    // An open chain of n members has n - 1 inner junctions, so it stops at n - 2. With one member,
    // or none, no junction is tested.
    const int last = closedEnough ? n - 1 : n - 2;
    double sum = 0.0;
    for (int i = 0; i <= last; ++i) {
        // sum adds the members' own domain lengths, which match the Interval widths when each
        // domain's lo is below its hi, so chainDomain.lo + sum is the junction after member i.
        sum += domainLength(members[i]);
        const int j = cyclicIndex(i + 1, n);
        const Vector a = outgoingTangent(members[i], isReversed(i));
        const Vector b = incomingTangent(members[j], isReversed(j));
        double c = cosAngle(a, b);
        // Rounding can push the cosine slightly past ±1, and clamping keeps acos defined.
        if (c > 1.0) c = 1.0;
        if (c < -1.0) c = -1.0;
        const double angle = std::acos(c) * 180.0 / M_PI;
        // Example: tangents meeting at 90 degrees with angleTolerance 30 record the junction.
        if (angle > angleTolerance) insertUnique(out, chainDomain.lo + sum);
    }
    return true;
}

bool CChainedCurves::memberBoundaries(ZQ::Set<double> &out) {
    out.clear(true, false);
    double sum = 0.0;
    for (int i = 0; i + 1 < members.count; ++i) {
        sum += domainLength(members[i]);
        insertUnique(out, sum);
    }
    return true;
}

bool CChainedCurves::startAtNearestMember(const CVertex<float, 3> &point) {
    const Vector p(static_cast<double>(point[0]), static_cast<double>(point[1]), static_cast<double>(point[2]));
    int nearest = -1;
    double best = DBL_MAX;
    for (int i = 0; i < members.count; ++i) {
        const double d = distanceOf(startAsTraversed(members[i], isReversed(i)), p);
        if (d < best) {
            best = d;
            nearest = i;
        }
    }
    // nearest is 0 when the nearest member is already first, and -1 only for a chain without
    // members.
    if (nearest <= 0) return false;

    const int n = members.count;
    // Copies are taken because members is overwritten in place while shifted positions are read.
    const ZQ::List<CParametricGeometry *> old(members);
    const std::vector<unsigned char> oldFlags(reversedFlags);
    for (int i = 0; i < n; ++i) {
        const int from = (i + nearest) % n;
        members[i] = old[from];
        // The size checks let the rotation proceed when reversedFlags is shorter than the member
        // list or empty.
        if (from < static_cast<int>(oldFlags.size()) && i < static_cast<int>(reversedFlags.size()))
            reversedFlags[i] = oldFlags[from];
    }
    // Interval i must follow member i again after the rotation.
    updateIntervals();
    return true;
}

bool CChainedCurves::normalAtGlobal(double t, Vector &out) {
    out.resize(3);
    double local = 0.0;
    bool reversed = false;
    const int k = locateForEvaluation(t, local, reversed);
    if (k < 0) return false;
    // Only members that are CCONS supply this normal; any other member answers false.
    CCONS *cons = dynamic_cast<CCONS *>(members[k]);
    if (!cons) return false;
    out = cons->unitNormalAt(local, 0.0);
    return true;
}

// ---------------------------------------------------------------------------
// Evaluation family shared by the chain classes

double CChainedCurves::mirrored(double u, bool chainReversed) const {
    // Example: curveDomain [0,10] with u = 3 and a reversed chain gives 7.
    return chainReversed ? curveDomain.hi - (u - curveDomain.lo) : u;
}

Vector **CChainedCurves::chainDerivatives(int order, double u, bool chainReversed) {
    u = mirrored(u, chainReversed);
    double local = 0.0;
    bool reversed = false;
    int k = locateForEvaluation(u, local, reversed);
    if (k < 0) {
        reportLookupFailure(u);
        if (members.count == 0) {
            if (!zeroTable) {
                // The table is allocated once and reused, and it is zeroed again on every such
                // call.
                zeroTable = new Vector *[4];
                for (int r = 0; r < 4; ++r) zeroTable[r] = new Vector[4];
            }
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) {
                    zeroTable[r][c].resize(3);
                    zeroTable[r][c].fill(0.0);
                }
            return zeroTable;
        }
        // With members present, evaluation falls back to member 0 at 0.0 after the report.
        k = 0;
        local = 0.0;
        reversed = false;
    }
    Vector **table = members[k]->derivatives(order, local, 0.0);
    const int top = order < 3 ? order : 3;
    // Up to order 3, only orders 1 and 3 are odd. Each reversal flips their signs, so a reversed
    // member in a reversed chain keeps the signs unchanged.
    for (int d = 1; d <= top; d += 2) {
        if (reversed) table[d][0].scaleBy(-1.0);
        if (chainReversed) table[d][0].scaleBy(-1.0);
    }
    return table;
}

Vector CChainedCurves::chainNormal(double u, bool chainReversed) {
    double local = 0.0;
    bool reversed = false;
    const int k = locateForEvaluation(mirrored(u, chainReversed), local, reversed);
    if (k < 0 || !members[k]->hasNormal()) return Vector(3);
    return members[k]->normalAt(local, 0.0);
}

bool CChainedCurves::chainSideVector(double u, bool orthogonal, bool chainReversed, Vector &out) {
    double local = 0.0;
    bool reversed = false;
    const int k = locateForEvaluation(mirrored(u, chainReversed), local, reversed);
    if (k < 0) return false;
    out = members[k]->sideVector(local, orthogonal);
    return true;
}

void CChainedCurves::setChainDomain(const Interval &src, bool chainReversed) {
    if (!chainReversed) {
        curveDomain = src;
        return;
    }
    const double lo = curveDomain.lo, hi = curveDomain.hi;
    // Example: current curveDomain [0,10] and src [2,5] reversed give [5,8].
    curveDomain.set(hi - src.hi + lo, hi - src.lo + lo);
}

void CChainedCurves::chainBreaks(Vector &out, bool wrapByTotal) const {
    ZQ::Set<double> breaks;
    insertUnique(breaks, curveDomain.lo);
    insertUnique(breaks, curveDomain.hi);
    // Example: with total 10 and curveDomain [5,15], an Interval end of 3 lies outside the domain
    // and is tried again as 13.
    const double total =
        memberIntervals.count > 0 ? memberIntervals.last().hi - memberIntervals[0].lo : 0.0;
    for (int i = 0; i < memberIntervals.count; ++i) {
        const double b = memberIntervals[i].hi;
        if (curveDomain.contains(b))
            insertUnique(breaks, b);
        else if (wrapByTotal && curveDomain.contains(total + b))
            insertUnique(breaks, total + b);
    }
    setToVector(breaks, out);
}

bool CChainedCurves::chainBreakpoints(ZQ::List<double> &list, bool withEnds) {
    ZQ::Set<double> values;
    insertUnique(values, curveDomain.lo);
    insertUnique(values, curveDomain.hi);
    for (int i = 0; i < members.count && i < memberIntervals.count; ++i) {
        ZQ::List<double> own;
        members[i]->addBreakpointsU(own, true);
        const double dlo = members[i]->domain(0)->lo;
        // Each breakpoint is shifted from the member's own domain into its Interval. For example,
        // own domain starting at 2, Interval starting at 7, breakpoint 3 goes to 8.
        for (int j = 0; j < own.count; ++j) insertUnique(values, memberIntervals[i].lo + (own[j] - dlo));
    }
    // The first and last values are curveDomain's ends only when every breakpoint lies within the
    // domain.
    const int first = withEnds ? 0 : 1, last = withEnds ? values.count - 1 : values.count - 2;
    for (int i = first; i <= last; ++i) list.append(*values.items[i]);
    return true;
}

void CChainedCurves::writeChainRecord(std::ostream &out, CGeoObject &self, const char *keyword, bool idPerLine) {
    out << keyword << " Begin" << '\n';
    // The qualified call writes only the CGeoObject part of self, not an override.
    self.CGeoObject::write(out);
    out << members.count << '\n';
    out << "[" << chainDomain.lo << "," << chainDomain.hi << "]" << " "
        << "[" << curveDomain.lo << "," << curveDomain.hi << "]" << '\n';
    for (int i = 0; i < members.count; ++i) {
        // Only identifiers are written. The reader looks members up by identifier in its registry.
        writeHollerithString(out, members[i]->identifier);
        if (idPerLine) out << '\n';
    }
    out << keyword << " End" << '\n';
}

namespace {

// "[lo,hi]" with any single characters in place of the brackets and the comma.
void readBracketedInterval(std::istream &in, Interval &range) {
    in >> std::ws;
    in.get();
    in >> range.lo >> std::ws;
    in.get();
    in >> range.hi >> std::ws;
    in.get();
}

}  // namespace

bool CChainedCurves::readChainRecord(std::istream &in, CGeoObject &self, CGeoRef *registry, const char *keyword) {
    if (!readWordBeginningWith(in, "Begin")) return false;
    // This word's result is not checked, so reading goes on either way.
    readWordBeginningWith(in, "GeoObject");
    self.CGeoObject::read(in, 0);
    int count = 0;
    in >> count;
    readBracketedInterval(in, chainDomain);
    readBracketedInterval(in, curveDomain);
    // The count steers only this loop, which ends with the stream.
    for (int i = 0; i < count && in.good(); ++i) {
        CHollerithString id;
        readHollerithString(in, id);
        // A null registry resolves nothing, so every identifier is reported and skipped.
        CGeoObject *found = registry ? registry->findById(id) : nullptr;
        if (!found) {
            std::cout << "reference relocation failed. " << std::endl;
            continue;
        }
        // An object found under the identifier that is not a CParametricGeometry is skipped
        // without a message.
        if (CParametricGeometry *g = dynamic_cast<CParametricGeometry *>(found)) members.append(g);
    }
    // updateIntervals is not called here, so memberIntervals still describe the members held
    // before the read.
    if (!readWordBeginningWith(in, keyword)) return false;
    return readWordBeginningWith(in, "End");
}
