/*
 * Implements a curve made of a chain of member curves by passing nearly every operation to the
 * CChainedCurves helpers. Each evaluation takes isReversedU(), so that a reversed composite
 * mirrors its parameter inside the chain's domain. Reading and writing go through the chain record
 * helpers under the keyword "CompositeCurve". clone copies the members and sorts them again before
 * setting the domain.
 */
#include "nurbs/composite_curve.h"

#include <iostream>

CCompositeCurve::CCompositeCurve() : CParametricGeometry(), CChainedCurves() {}

CCompositeCurve::~CCompositeCurve() {}

int CCompositeCurve::storeSize() { return 100 * members.count + 320; }

bool CCompositeCurve::writeText(std::ostream &out) {
    writeChainRecord(out, *this, "CompositeCurve", false);
    return true;
}

CParametricGeometry *CCompositeCurve::clone() {
    CCompositeCurve *copy = new CCompositeCurve();
    for (int i = 0; i < members.count; ++i) {
        CParametricGeometry *member = members[i]->clone();
        // A member whose clone fails is left out of the copy.
        if (member) copy->addMember(member, false);
    }
    copy->sortMembers(true);
    copy->setDomain(0, curveDomain);
    return copy;
}

Vector **CCompositeCurve::derivatives(int order, double u, double) {
    return chainDerivatives(order, u, isReversedU());
}

void CCompositeCurve::setDomain(int, const Interval &interval) { setChainDomain(interval, isReversedU()); }

bool CCompositeCurve::c0BreaksU(Vector &out) {
    if (members.count == 0) {
        std::cout << "oops, unexpected getNumCurves=0" << std::endl;
        return false;
    }
    chainBreaks(out, true);
    return true;
}

bool CCompositeCurve::addBreakpointsU(ZQ::List<double> &list, bool withEnds) {
    return chainBreakpoints(list, withEnds);
}

void CCompositeCurve::grevilleU(Vector &out) {
    // The result is ignored, so for an empty chain `out` stays as it was and is still refined.
    c0BreaksU(out);
    out = Vector(Vector(out), 5);
    if (members.count == 1) out = Vector(Vector(out), 10);
}

bool CCompositeCurve::hasNormal() {
    bool all = true;
    for (int i = 0; i < members.count; ++i)
        if (!members[i]->hasNormal()) all = false;
    return all;
}

Vector CCompositeCurve::sideVector(double t, bool orthogonal) {
    Vector out;
    if (chainSideVector(t, orthogonal, isReversedU(), out)) return out;
    // When the chain yields no side vector, the generic one is taken at the mirrored parameter.
    return CParametricGeometry::sideVector(mirrored(t, isReversedU()), orthogonal);
}

Vector CCompositeCurve::normalAt(double u, double) { return chainNormal(u, isReversedU()); }

void CCompositeCurve::sortMembers(bool applyReversal) { sortCurves(applyReversal, false); }

bool CCompositeCurve::readText(std::istream &in, CGeoRef *registry) {
    return readChainRecord(in, *this, registry, "CompositeCurve");
}

bool CCompositeCurve::normalAtGlobal(double t, Vector &out) {
    return CChainedCurves::normalAtGlobal(mirrored(t, isReversedU()), out);
}
