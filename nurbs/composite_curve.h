#pragma once
// CCompositeCurve: a curve made of a chain of member curves (boundaries and feature
// lines assembled from several curves), evaluated through the member under the
// parameter.  Its domain is the chain's curveDomain; reversing it mirrors every
// evaluation in that domain.  The members are borrowed and must outlive the
// composite.
//
// Text form, the members named by identifier (their own records are written
// elsewhere, before this one):
//
//   CompositeCurve Begin
//   <header record of the object>
//   <member count>
//   [<chain start>,<chain end>] [<domain start>,<domain end>]
//   <member identifiers as counted strings, back to back>CompositeCurve End

#include <iosfwd>

#include "nurbs/curve_chain.h"
#include "nurbs/parametric_geometry.h"

class CGeoRef;

class CCompositeCurve : public CParametricGeometry, public CChainedCurves {
public:
    // An empty chain, a curve of dimension 3, not reversed.
    CCompositeCurve();
    ~CCompositeCurve() override;

    // 100 per member plus 320.
    int storeSize() override;
    bool writeText(std::ostream &out) override;
    // Clones of the members (which the caller owns, like the new curve), sorted
    // again with members running backwards turned in place, over the same domain.
    CParametricGeometry *clone() override;
    Vector **derivatives(int order, double u, double v) override;
    Interval *domain(int) override { return &curveDomain; }
    void setDomain(int dir, const Interval &interval) override;
    // The domain ends and the member Interval ends inside the domain (an end outside
    // tried once more shifted by the chain's total length).  False with
    // "oops, unexpected getNumCurves=0" for an empty chain.
    bool c0BreaksU(Vector &out) override;
    bool c0BreaksV(Vector &) override { return false; }
    bool addBreakpointsU(ZQ::List<double> &list, bool withEnds) override;
    // c0BreaksU refined by 5 values between neighbours (by 10 more for one member).
    void grevilleU(Vector &out) override;
    // Every member has a normal (true when empty).
    bool hasNormal() override;
    Vector sideVector(double t, bool orthogonal) override;
    Vector normalAt(double u, double v) override;

    // sortCurves (applyReversal, no gap filling).
    virtual void sortMembers(bool applyReversal);
    // Reads the record after the keyword "CompositeCurve"; the members found in the
    // registry are appended ("reference relocation failed. " for each missing one).
    // The caller sorts or updates the Intervals before evaluating.
    virtual bool readText(std::istream &in, CGeoRef *registry);

    // Mirrors t when the composite is reversed.
    bool normalAtGlobal(double t, Vector &out) override;
};
