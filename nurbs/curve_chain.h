#pragma once
// Curve chains: an ordered list of member curves, each traversed forwards or
// backwards, joined into one curve with one parameter range.
//
// CChainedCurves is the second base of the chain classes (CCompositeCurve,
// CChainedUVCurves, CChainedCONS).  It holds the members, the part of the chain's
// range each member covers (its Interval, as long as the member's own u domain,
// the Intervals following each other without gap), the reversed flags and the
// chain's range.  A global (chain) parameter is mapped to a member and a local
// parameter there; a reversed member is evaluated at the mirrored local parameter
// (d.hi + d.lo - local) with its odd derivatives negated.
//
// The chain borrows its members: it never deletes one, neither when destroyed nor
// when re-sorted, except the members that the ordering drops as too far away when
// it also turns members in place.  The cubic bridges that sorting with gap
// filling adds become members like the others and belong to the caller too.
//
// After a change of the member list, of a member's domain or of the flags,
// updateIntervals (or sortCurves) makes the Intervals, the two domains and the
// closed flag valid again; until then the stale ones are used.

#include <vector>

#include "containers/list.h"
#include "containers/set.h"
#include "containers/vertex.h"
#include "numerics/interval.h"
#include "containers/vector.h"

class CGeoObject;
class CGeoRef;
class CParametricGeometry;

// Orders `curves` in place into one chain by joining nearest end points, the chain
// growing greedily at both ends from the first curve.  Each step takes, among the
// remaining curves in list order, the strictly nearest of: start to tail (appended
// forwards), start to head (prepended, reversed), end to tail (appended,
// reversed), end to head (prepended forwards).  A winner whose distance is not
// below `tolerance` is left out (and deleted when `apply` is set).  With `apply`,
// every member attached reversed is also turned with reverseU.  reversed[i]
// (room for curves.count entries) receives 1 for the chain members attached
// reversed.  Answers the number of curves left out.
int chainCurveList(ZQ::List<CParametricGeometry *> &curves, double tolerance, bool apply, unsigned char *reversed);

class CChainedCurves {
public:
    ZQ::List<CParametricGeometry *> members;  // chain order; borrowed
    ZQ::List<Interval> memberIntervals;       // the chain range each member covers
    // One byte per member, non-zero: traversed from the end of its domain to the
    // start.  Empty until a sort; an index beyond it reads as not reversed.
    std::vector<unsigned char> reversedFlags;
    Interval chainDomain;  // from the first Interval's start to the last one's end
    Interval curveDomain;  // the domain the chain classes report and change
    bool closed;           // end point within 0.1 of the start point

    CChainedCurves();
    virtual ~CChainedCurves();
    CChainedCurves(const CChainedCurves &) = delete;
    CChainedCurves &operator=(const CChainedCurves &) = delete;

    // draw (tolerance, applyColour, false) of every member.
    virtual void drawMembers(double tolerance, bool applyColour);
    virtual void setMemberColour(double r, double g, double b);
    // The chain's start and end points are closer than tolerance; false when empty.
    virtual bool localizeEnds(double tolerance);
    // out = the chain parameters of the junctions where the tangent turns by more
    // than angleTolerance degrees (the closing junction too when the ends lie
    // within 1.0).  True.
    virtual bool addKinks(ZQ::Set<double> &out, double angleTolerance);
    // Rotates the members (with their flags) so that the one whose start as
    // traversed is nearest to the point comes first; false when it already is.
    virtual bool startAtNearestMember(const CVertex<float, 3> &point);
    // Orders the members into a chain (chainCurveList with no distance limit).
    // With applyReversal, members found to run backwards are turned in place and
    // then count as forwards.  With fillGaps, junctions more than 0.01 apart get a
    // cubic bridge, which the second sort puts in place.
    virtual void sortCurves(bool applyReversal, bool fillGaps);
    // out = the running sums of the members' own domain lengths after each member
    // but the last, from 0.  True.
    virtual bool memberBoundaries(ZQ::Set<double> &out);
    // Rebuilds memberIntervals, both domains and the closed flag.
    virtual void updateIntervals();
    // The unit surface normal of the member under t when it is a curve on a surface.
    virtual bool normalAtGlobal(double t, Vector &out);

    // False for a null curve.  Intervals and flags are not touched.
    bool addMember(CParametricGeometry *curve, bool atFront);
    // The member under the chain parameter t (null when there are no Intervals)
    // and the local parameter there, not mirrored; answers its reversed flag.
    bool localParameter(double t, double &local, CParametricGeometry *&member) const;
    bool isReversed(int i) const;
    int memberCount() const { return members.count; }
    // Member i taken cyclically (i modulo the count, raised by the count when negative); null
    // for a chain without members.
    CParametricGeometry *memberAt(int i) const;

protected:
    // The member index under t (wrapped on a closed chain, clamped; a junction
    // belongs to the following member), -1 without Intervals; local receives the
    // member parameter and reversed its flag.
    int locate(double t, double &local, bool &reversed) const;
    // The same with local mirrored in the member's domain for a reversed member:
    // the parameter to evaluate the member at.
    int locateForEvaluation(double t, double &local, bool &reversed) const;
    // The three lines written when no member is found under u.
    void reportLookupFailure(double u) const;
    // u mirrored in curveDomain when the chain is reversed.
    double mirrored(double u, bool chainReversed) const;
    // Evaluation through the member under u (mirror, locate, odd orders negated for
    // a reversed member and a reversed chain).  With no member under u the lookup
    // failure is reported and member 0 is used at 0.0; an empty chain answers a
    // zero table of its own.
    Vector **chainDerivatives(int order, double u, bool chainReversed);
    // The member's normal (zero without member or normal).
    Vector chainNormal(double u, bool chainReversed);
    // The member's side vector; false without member.
    bool chainSideVector(double u, bool orthogonal, bool chainReversed, Vector &out);
    // curveDomain = src, or its mirror in the current curveDomain when reversed.
    void setChainDomain(const Interval &src, bool chainReversed);
    // The domain ends and every Interval end inside curveDomain, ascending; with
    // wrapByTotal an end outside is tried once more shifted by the total length.
    void chainBreaks(Vector &out, bool wrapByTotal) const;
    // The domain ends and every member breakpoint placed into its Interval,
    // appended ascending (without the two ends unless withEnds).
    bool chainBreakpoints(ZQ::List<double> &list, bool withEnds);
    // The record: "<keyword> Begin", the header of `self`, the count, the two
    // domains and the member identifiers (one per line or back to back), then
    // "<keyword> End".
    void writeChainRecord(std::ostream &out, CGeoObject &self, const char *keyword, bool idPerLine);
    // Reads such a record after its keyword; found members are appended.
    bool readChainRecord(std::istream &in, CGeoObject &self, CGeoRef *registry, const char *keyword);

private:
    Vector **zeroTable;  // answered by an empty chain
};
