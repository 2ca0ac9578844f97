#pragma once
// Curves on surfaces.
//
// CCONS: a curve in the parameter plane of a surface (the uv curve, whose points
// carry u and v as their first two components) composed with that surface.  It
// answers the whole geometry interface as a space curve whose parameter t is the
// uv curve's parameter.  Both constituents are borrowed: a CCONS neither creates
// nor destroys them, except that a CCONS made by `clone` owns the uv curve it
// cloned.  Its text form is the "CONS Begin" record, which names the two
// constituents by identifier:
//
//   CONS Begin
//   <header record of the object>
//   <identifier of the uv curve as a counted string>
//   <identifier of the surface as a counted string>
//   CONS End
//
// A record written without constituents has "7Hunknown" in both places.  When
// read, the identifiers are resolved through a CGeoRef, so both constituents are
// read and registered before the record.
//
// CIsoParametricCurve: the line u = c (kind 2, the curve runs along v) or v = c
// (kind 3, along u) of a surface, a CCONS without uv curve whose parameter is
// the running surface parameter itself.
//
// Evaluating a curve on a surface also evaluates its uv curve and its surface and
// so overwrites their derivative tables.

#include <iosfwd>

#include "containers/list.h"
#include "containers/pair.h"
#include "nurbs/parametric_geometry.h"

class CGeoRef;
class NurbsSurf;

class CCONS : public CParametricGeometry {
public:
    ZQ::List<c_pair<float, float>> uvPoints;  // kept and copied along; empty
    CParametricGeometry *surfaceRef;          // the surface; borrowed
    CParametricGeometry *uvCurveRef;          // the uv curve; borrowed unless ownsUvCurve
    Vector **derivativeTable;                 // 4 x 4, made by the first evaluation
    bool ownsUvCurve;                         // set on the copies that clone makes

    // The uv curve first, then the surface; either may be null.
    CCONS(CParametricGeometry *uvCurve, CParametricGeometry *surface);
    // A curve on `surface` whose uv curve is the conversion of the 3D curve onto it
    // (euclidianToPCurve with degree k and tolerance tol), owned by the object.  When the
    // conversion gives nothing for a given curve, "parCurve-Creation failed !" is printed and
    // it is tried once more; the uv curve may stay null.
    CCONS(CParametricGeometry *curve3d, CParametricGeometry *surface, int k, double tol);
    // Frees the table (and a uv curve the object owns); the constituents stay.
    ~CCONS() override;

    // --- geometry interface ---------------------------------------------------------
    // The uv curve's reversal; the object's own flag when there is no uv curve.
    bool isReversedU() const override;
    // Reverses the uv curve itself (every CCONS sharing it turns with it).
    void reverseU() override;
    int storeSize() override { return 320; }
    // The CONS record; "warning: CONS without refs !" and "7Hunknown" twice when a
    // constituent is missing.  True.
    bool writeText(std::ostream &out) override;
    // A new CCONS on the same surface with a clone of the uv curve, which the copy
    // owns; fresh identifier, base defaults.
    CParametricGeometry *clone() override;
    // Chain rule, orders 0 to 2: [0][0] = S, [1][0] = u' Su + v' Sv,
    // [2][0] = u'^2 Suu + 2 u' v' Suv + v'^2 Svv + u'' Su + v'' Sv.  v is ignored.
    // Without a uv curve or a surface the table is answered unchanged.
    Vector **derivatives(int order, double t, double v) override;
    Interval *domain(int dir) override;
    void setDomain(int dir, const Interval &interval) override;
    bool c0BreaksU(Vector &out) override;
    // False; out is left as it was.
    bool c0BreaksV(Vector &out) override;
    bool addBreakpointsU(ZQ::List<double> &list, bool withEnds) override;
    void grevilleU(Vector &out) override;
    // Leaves out as it was.
    void grevilleV(Vector &out) override;
    // The chord sum of the polygon through 51 evenly spaced curve points.
    double length() override;
    bool hasNormal() override { return true; }
    // The surface image of the uv tangent turned by a right angle (v' Su - u' Sv),
    // with `orthogonal` made perpendicular to the curve tangent; unit length.
    Vector sideVector(double t, bool orthogonal) override;
    // The unit surface normal of consFrame.  Zero without a uv curve or a surface.
    Vector normalAt(double t, double v) override;
    // The box over the Greville values of the uv curve, as every curve takes it.
    void boundingBox(Vector &lower, Vector &upper, bool option = false) override;

    // --- own operations -------------------------------------------------------------
    // Reads the record after nothing (the word "CONS" is read here).  False on a
    // keyword mismatch, or when a reference is missing from the registry or names
    // an object that is no parametric geometry ("relocation failure for CONS
    // uvCurve" / "... surface"); reading goes on after a failed reference.
    virtual bool readText(std::istream &in, CGeoRef *registry);
    virtual Vector **uvDerivatives(int order, double t);
    virtual Vector **surfaceDerivatives(int order, double t);
    virtual Vector surfaceNormal(const double &u, const double &v);
    virtual Vector uvPointAt(double t);
    virtual Vector uvTangentAt(double t);
    virtual Vector uvStartPoint();
    virtual Vector uvStartTangent();
    virtual Vector uvEndPoint();
    virtual Vector uvEndTangent();
    virtual CParametricGeometry *uvCurve() { return uvCurveRef; }
    CParametricGeometry *surface() const { return surfaceRef; }

    // The first two coordinates of the uv curve's start or end point (its startPoint /
    // endPoint); nothing is written without a uv curve.
    void uvStartPointInto(double out[2]);
    void uvEndPointInto(double out[2]);
    // The 3D start or end point of the curve on the surface.
    void startPointInto(double out[3]);
    void endPointInto(double out[3]);

    // The surface's first partial derivatives Su, Sv and its unit normal at the uv
    // point of t.  Where |Su| or |Sv| is below 1e-4 (a pole, an apex) the frame is
    // taken at t moved 1e-6 into the uv curve's domain: backward from any t above
    // the domain start, forward from the start.  The normal is the zero Vector
    // where Su x Sv is not longer than 1e-9.  Without a uv curve or a surface
    // nothing is written.
    void consFrame(double t, Vector &Su, Vector &Sv, Vector &normal);
    // The same frame as the uv point (two components), the surface point and the
    // unit normal, all at the (possibly moved) parameter.
    void surfaceCurveFrame(double t, Vector &uv, Vector &point, Vector &normal);
    // A ruled strip standing on the curve along the surface normal: row 0 on the
    // curve's degree-`degree` conversion within `tolerance` (consToNurbs), row 1 at
    // `width` along the unit normal at the curve point nearest each Greville point;
    // twoSided puts row 0 at -width (v over [-1, 1], else [0, 1]).  A given direction
    // replaces the normals.  The conversion's weights are kept.  Null when the
    // conversion fails.  Defined with the strip surfaces.
    NurbsSurf *consNormalRibbon(int degree, double tolerance, double width, bool twoSided,
                                const Vector *direction = nullptr);

    // Whether the curve runs along an iso-parameter line of its surface, judged at
    // 21 evenly spaced uv points: kind 2 with u constant (value = that u), kind 3
    // with v constant (tested last, it wins when both are constant, as for a
    // point), otherwise kind 4.  On a domain edge position is the side (uvWest,
    // uvEast for u; uvSouth, uvNorth for v) and, on a NurbsSurf, rowIndex the
    // control row of that side; elsewhere undefinedPosition and -1.  False, with
    // nothing written, without a uv curve or a surface; otherwise kind != 4.
    bool isoLinePosition(int &kind, double &value, int &position, int &rowIndex);

protected:
    Interval absentDomain;  // answered by domain when there is no uv curve

private:
    // The uv point and the surface's point, Su and Sv of consFrame; false without
    // a uv curve or a surface.
    bool surfaceFrameAt(double t, Vector &uv, Vector &point, Vector &su, Vector &sv);
};

class CIsoParametricCurve : public CCONS {
public:
    double isoValue;     // the fixed parameter c
    double evalU;        // surface parameters of the last evaluation
    double evalV;
    int isoKind;         // 2: u = c, runs along v; 3: v = c, runs along u
    Interval isoDomain;  // the curve's own parameter interval

    // isoDomain is a copy of the surface's domain of the running direction.
    CIsoParametricCurve(CParametricGeometry *surface, double c, int kind);
    ~CIsoParametricCurve() override;

    // A new iso-parametric curve on the same surface with the same value, kind and
    // domain.
    CParametricGeometry *clone() override;
    // The surface's table at (c, t) or (t, c): [1][0] and [2][0] are the surface
    // derivatives along the running direction.  The parameter is not rescaled.
    Vector **derivatives(int order, double t, double v) override;
    Interval *domain(int) override { return &isoDomain; }
    void setDomain(int, const Interval &interval) override { isoDomain = interval; }
    // The surface's C0 breaks of the running direction that lie strictly inside
    // isoDomain, with its two ends; false (out = the surface's list) when none does.
    bool c0BreaksU(Vector &out) override;
    // The surface's Greville values of the running direction strictly inside
    // isoDomain, with its two ends.
    void grevilleU(Vector &out) override;
    // The unit fixed-direction derivative (made perpendicular to the running one
    // with `orthogonal`), turned to point away from the surface on a boundary
    // line: negated when the middle of isoDomain lies above c.
    Vector sideVector(double t, bool orthogonal) override;
    // The surface's normal at the curve point.
    Vector normalAt(double t, double v) override;

private:
    void surfaceParameters(double t);
};
