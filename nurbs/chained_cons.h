#pragma once
// Chains of parameter-plane curves and of curves on surfaces.
//
// CChainedUVCurves joins uv curves into one uv curve; CChainedCONS joins curves on
// surfaces that lie on one surface into one curve on that surface.  Its uv curve
// is the embedded chain of the members' uv curves (`uvChain`), rebuilt by
// sortMembers.  Both evaluate like the composite curve (through the member under
// the parameter); neither writes a text record through writeText.  The chain of
// curves on surfaces has a record of its own:
//
//   MultiCONS Begin
//   <header record of the object>
//   <member count>
//   [<chain start>,<chain end>] [<domain start>,<domain end>]
//   <one member identifier per line, as counted strings>
//   MultiCONS End
//
// Members and their uv curves are borrowed; destroying a chain leaves them alive.

#include <iosfwd>

#include "nurbs/curve_chain.h"
#include "nurbs/curve_on_surface.h"

class CGeoRef;

class CChainedUVCurves : public CParametricGeometry, public CChainedCurves {
public:
    CChainedUVCurves();
    ~CChainedUVCurves() override;

    int storeSize() override { return 1; }
    // "serialization of Chains not supported."; false.
    bool writeText(std::ostream &out) override;
    // One member: that member's clone (not a chain).  Otherwise "deep-copy of
    // Chains are not supported." and null.
    CParametricGeometry *clone() override;
    Vector **derivatives(int order, double u, double v) override;
    Interval *domain(int) override { return &curveDomain; }
    void setDomain(int dir, const Interval &interval) override;
    // The domain ends and the member Interval ends inside the domain.  True.
    bool c0BreaksU(Vector &out) override;
    bool c0BreaksV(Vector &) override { return false; }
    // c0BreaksU refined by 2 values between neighbours.
    void grevilleU(Vector &out) override;
};

class CChainedCONS : public CCONS, public CChainedCurves {
public:
    CChainedUVCurves uvChain;  // the members' uv curves; the CCONS part's uv curve

    // A chain on the surface, without members and without uv curve until
    // sortMembers.
    explicit CChainedCONS(CParametricGeometry *surface);
    ~CChainedCONS() override;

    int storeSize() override { return 1; }
    // "serialization of CONS-Chain not supported."; false.
    bool writeText(std::ostream &out) override;
    // New curves on this chain's surface with clones of the members' uv curves,
    // sorted with members running backwards turned, over the same domain.  The new
    // chain, its members and their uv curves (owned by the members) go to the caller.
    CParametricGeometry *clone() override;
    // Mirrored when the uv chain is reversed, which also writes "computing a value
    // of inverted chain of CONS" on every call.
    Vector **derivatives(int order, double u, double v) override;
    Interval *domain(int) override { return &curveDomain; }
    // The chain's domain, then the uv curve's with the same interval.
    void setDomain(int dir, const Interval &interval) override;
    bool c0BreaksU(Vector &out) override;
    bool c0BreaksV(Vector &) override { return false; }
    void grevilleU(Vector &out) override;

    // Sorts the chain (no gap filling) and rebuilds uvChain from the members' uv
    // curves, in chain order and with the same reversed flags; members that are no
    // curves on surfaces are left out of it ("ChainCONS, Element is not a CONS !").
    virtual void sortMembers(bool applyReversal);

    // 100 per member plus 320.
    int multiStoreSize() { return 100 * members.count + 320; }
    bool writeMultiText(std::ostream &out);
    // Reads the record after the keyword "MultiCONS"; the caller sorts afterwards.
    bool readMultiText(std::istream &in, CGeoRef *registry);
    void colourMembers(double r, double g, double b) { setMemberColour(r, g, b); }
};
