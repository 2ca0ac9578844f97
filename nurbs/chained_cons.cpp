/*
 * Implements the two chain classes on top of CChainedCurves, so evaluation, domain setting and
 * break lists go through the chain helpers with a reversal flag. CChainedUVCurves takes that flag
 * from itself, while CChainedCONS takes it from its embedded uvChain. CChainedCONS keeps uvChain
 * in step with its members only through sortMembers. That method sorts the curves, refills uvChain
 * with each member's uv curve and reversal flag, and points the CCONS uv curve at it. Before the
 * first sortMembers there is no uv curve, which is why clone sorts before it sets the domain.
 */
#include "nurbs/chained_cons.h"

#include <iostream>

// ---------------------------------------------------------------------------
// CChainedUVCurves

CChainedUVCurves::CChainedUVCurves() : CParametricGeometry(), CChainedCurves() {}

CChainedUVCurves::~CChainedUVCurves() {}

bool CChainedUVCurves::writeText(std::ostream &) {
    std::cout << "serialization of Chains not supported." << std::endl;
    return false;
}

CParametricGeometry *CChainedUVCurves::clone() {
    // A one-member chain returns a copy of that member, so the result is not a chain.
    if (members.count == 1) return members[0]->clone();
    std::cout << "deep-copy of Chains are not supported." << std::endl;
    return nullptr;
}

Vector **CChainedUVCurves::derivatives(int order, double u, double) {
    return chainDerivatives(order, u, isReversedU());
}

void CChainedUVCurves::setDomain(int, const Interval &interval) { setChainDomain(interval, isReversedU()); }

bool CChainedUVCurves::c0BreaksU(Vector &out) {
    chainBreaks(out, false);
    return true;
}

void CChainedUVCurves::grevilleU(Vector &out) {
    c0BreaksU(out);
    out = Vector(Vector(out), 2);
}

// ---------------------------------------------------------------------------
// CChainedCONS

CChainedCONS::CChainedCONS(CParametricGeometry *surface) : CCONS(nullptr, surface), CChainedCurves(), uvChain() {}

CChainedCONS::~CChainedCONS() {}

bool CChainedCONS::writeText(std::ostream &) {
    std::cout << "serialization of CONS-Chain not supported." << std::endl;
    return false;
}

CParametricGeometry *CChainedCONS::clone() {
    // The copy shares this chain's surface; only the uv curves are duplicated.
    CChainedCONS *copy = new CChainedCONS(surfaceRef);
    for (int i = 0; i < members.count; ++i) {
        CCONS *member = dynamic_cast<CCONS *>(members[i]);
        if (!member) {
            std::cout << "no pCons where expected" << std::endl;
            continue;
        }
        // A member without a uv curve still yields a new CCONS, with no uv curve and ownsUvCurve
        // false.
        CParametricGeometry *uv = member->uvCurve() ? member->uvCurve()->clone() : nullptr;
        CCONS *cons = new CCONS(uv, surfaceRef);
        // Each new member owns its cloned uv curve, while the chain only borrows the members.
        cons->ownsUvCurve = uv != nullptr;
        copy->addMember(cons, false);
    }
    // Sorting rebuilds uvChain from the new members first, so the setDomain that follows also
    // reaches it through uvCurveRef.
    copy->sortMembers(true);
    copy->setDomain(0, *domain(0));
    return copy;
}

Vector **CChainedCONS::derivatives(int order, double u, double) {
    // Reversal comes from uvChain, not from this chain's own flag as in CChainedUVCurves.
    const bool reversed = uvChain.isReversedU();
    if (reversed) std::cout << "computing a value of inverted chain of CONS" << std::endl;
    return chainDerivatives(order, u, reversed);
}

void CChainedCONS::setDomain(int, const Interval &interval) {
    setChainDomain(interval, uvChain.isReversedU());
    // uvCurveRef stays null until sortMembers sets it, so before that only the chain's domain
    // changes.
    if (uvCurveRef) uvCurveRef->setDomain(0, interval);
}

bool CChainedCONS::c0BreaksU(Vector &out) {
    chainBreaks(out, false);
    return true;
}

void CChainedCONS::grevilleU(Vector &out) {
    c0BreaksU(out);
    out = Vector(Vector(out), 2);
}

void CChainedCONS::sortMembers(bool applyReversal) {
    sortCurves(applyReversal, false);
    // uvChain is emptied in place so that repeated sorts do not append its members twice.
    uvChain.members.truncate(0);
    uvChain.memberIntervals.truncate(0);
    uvChain.reversedFlags.clear();
    for (int i = 0; i < members.count; ++i) {
        CCONS *member = dynamic_cast<CCONS *>(members[i]);
        if (!member) {
            std::cout << "ChainCONS, Element is not a CONS !" << std::endl;
            continue;
        }
        // Skipped members leave uvChain shorter than this chain, so its indices then no longer
        // match members by position.
        if (!member->uvCurve()) continue;
        uvChain.members.append(member->uvCurve());
        // The uv chain runs its members the way this chain runs the curves.
        uvChain.reversedFlags.push_back(isReversed(i) ? 1 : 0);
    }
    uvChain.updateIntervals();
    uvChain.setDomain(0, *domain(0));
    uvCurveRef = &uvChain;
    // uvChain is a member object of this chain, so the CCONS part must not own it.
    ownsUvCurve = false;
}

bool CChainedCONS::writeMultiText(std::ostream &out) {
    writeChainRecord(out, *this, "MultiCONS", true);
    return true;
}

bool CChainedCONS::readMultiText(std::istream &in, CGeoRef *registry) {
    return readChainRecord(in, *this, registry, "MultiCONS");
}
