/*
 * Implements curves lying on surfaces by composing a parameter-plane curve with its surface. CCONS
 * evaluates the uv curve at t, passes its u and v to the surface, and joins both derivative tables
 * by the chain rule into its own table. Domain, breaks, Greville values and reversal are passed on
 * to the uv curve. The frame queries share surfaceFrameAt, which moves t off degenerate points.
 * CIsoParametricCurve has no uv curve: it evaluates the surface directly with one parameter held
 * at isoValue, and it clips the surface's lists to isoDomain.
 */
#include "nurbs/curve_on_surface.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "nurbs/constraint.h"
#include "nurbs/geo_object.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/pcurve_conversion.h"
#include "nurbs/tokens.h"

namespace {

double lengthOf(const Vector &v) { return std::sqrt(squaredNorm(v)); }

// First and second partial derivatives of a surface at (u, v), copied out of its table.
struct SurfaceFrame {
    Vector su, sv;
    void take(CParametricGeometry *surface, double u, double v) {
        // The vectors are copied out because the table belongs to the surface, and the surface's
        // next evaluation rewrites it.
        Vector **s = surface->derivatives(1, u, v);
        su = s[1][0];
        sv = s[0][1];
    }
};

// Looks an identifier up and answers the parametric geometry it names; prints the
// relocation message and answers null when it is missing or of another kind.
CParametricGeometry *relocate(CGeoRef *registry, const CHollerithString &id, const char *what) {
    // A null registry is treated like an identifier that is not found.
    CGeoObject *found = registry ? registry->findById(id) : nullptr;
    CParametricGeometry *geometry = dynamic_cast<CParametricGeometry *>(found);
    if (!geometry) std::cout << "relocation failure for CONS " << what << std::endl;
    return geometry;
}

}  // namespace

// ---------------------------------------------------------------------------
// CCONS

CCONS::CCONS(CParametricGeometry *uvCurve, CParametricGeometry *surface)
    : CParametricGeometry(),
      uvPoints(),
      surfaceRef(surface),
      uvCurveRef(uvCurve),
      derivativeTable(nullptr),
      ownsUvCurve(false) {}

CCONS::CCONS(CParametricGeometry *curve3d, CParametricGeometry *surface, int k, double tol)
    : CParametricGeometry(),
      uvPoints(),
      surfaceRef(surface),
      uvCurveRef(nullptr),
      derivativeTable(nullptr),
      ownsUvCurve(true) {
    // ownsUvCurve is already true, so the destructor deletes whatever the conversion returns.
    uvCurveRef = euclidianToPCurve(curve3d, surface, k, tol);
    if (!uvCurveRef && curve3d) {
        std::cout << "parCurve-Creation failed !" << std::endl;
        // The retry uses the same arguments. When it also fails, uvCurveRef stays null and every
        // query takes its fallback.
        uvCurveRef = euclidianToPCurve(curve3d, surface, k, tol);
    }
}

CCONS::~CCONS() {
    freeDerivativeTable(derivativeTable, 4);
    if (ownsUvCurve) delete uvCurveRef;
}

namespace {

void copyCoordinates(const Vector &p, double *out, int n) {
    // Missing components are filled with 0. Example: a two-component point written into out[3]
    // gets z = 0.
    for (int k = 0; k < n; ++k) out[k] = k < p.n ? p[k] : 0.0;
}

}  // namespace

void CCONS::uvStartPointInto(double out[2]) {
    if (uvCurveRef) copyCoordinates(uvCurveRef->startPoint(), out, 2);
}

void CCONS::uvEndPointInto(double out[2]) {
    if (uvCurveRef) copyCoordinates(uvCurveRef->endPoint(), out, 2);
}

void CCONS::startPointInto(double out[3]) { copyCoordinates(startPoint(), out, 3); }

void CCONS::endPointInto(double out[3]) { copyCoordinates(endPoint(), out, 3); }

bool CCONS::isReversedU() const {
    return uvCurveRef ? uvCurveRef->isReversedU() : CParametricGeometry::isReversedU();
}

void CCONS::reverseU() {
    if (uvCurveRef) uvCurveRef->reverseU();
}

bool CCONS::writeText(std::ostream &out) {
    out << "CONS Begin" << '\n';
    CGeoObject::write(out);
    if (!uvCurveRef || !surfaceRef) {
        std::cout << "warning: CONS without refs !" << std::endl;
        // The placeholder keeps the record's two reference lines in place, so it still has the
        // shape a reader expects.
        out << "7Hunknown" << '\n' << "7Hunknown" << '\n';
    } else {
        writeHollerithString(out, uvCurveRef->identifier);
        out << '\n';
        writeHollerithString(out, surfaceRef->identifier);
        out << '\n';
    }
    out << "CONS End" << '\n';
    return true;
}

CParametricGeometry *CCONS::clone() {
    CCONS *copy = new CCONS(uvCurveRef ? uvCurveRef->clone() : nullptr, surfaceRef);
    // The two-argument constructor sets ownsUvCurve to false, so it is set here, and only when a
    // uv curve was actually cloned.
    copy->ownsUvCurve = copy->uvCurveRef != nullptr;
    return copy;
}

Vector **CCONS::derivatives(int order, double t, double) {
    // The table is allocated on the first call and is answered even when a constituent is missing.
    allocateDerivativeTable(derivativeTable, 3);
    if (!uvCurveRef || !surfaceRef) return derivativeTable;

    // Copy the uv values out before the surface is evaluated.
    Vector **c = uvCurveRef->derivatives(order, t, 0.0);
    const double u = c[0][0][0], v = c[0][0][1];
    // Derivatives above the requested order are set to 0, so the unused chain-rule terms vanish.
    const double du = order > 0 ? c[1][0][0] : 0.0, dv = order > 0 ? c[1][0][1] : 0.0;
    const double duu = order > 1 ? c[2][0][0] : 0.0, dvv = order > 1 ? c[2][0][1] : 0.0;

    Vector **s = surfaceRef->derivatives(order, u, v);
    Vector **x = derivativeTable;
    // Only the smaller of the two dimensions is written. With a 2D surface, the third component
    // keeps whatever it held before.
    const int d = x[0][0].n < s[0][0].n ? x[0][0].n : s[0][0].n;
    for (int k = 0; k < d; ++k) {
        x[0][0][k] = s[0][0][k];
        // Example: u' = 1 and v' = 0 make the curve's tangent exactly Su.
        if (order > 0) x[1][0][k] = du * s[1][0][k] + dv * s[0][1][k];
        if (order > 1)
            x[2][0][k] = du * du * s[2][0][k] + 2.0 * du * dv * s[1][1][k] + dv * dv * s[0][2][k] +
                         duu * s[1][0][k] + dvv * s[0][1][k];
    }
    return x;
}

Interval *CCONS::domain(int dir) { return uvCurveRef ? uvCurveRef->domain(dir) : &absentDomain; }

void CCONS::setDomain(int dir, const Interval &interval) {
    if (uvCurveRef) uvCurveRef->setDomain(dir, interval);
}

bool CCONS::c0BreaksU(Vector &out) { return uvCurveRef ? uvCurveRef->c0BreaksU(out) : false; }

bool CCONS::c0BreaksV(Vector &) { return false; }

bool CCONS::addBreakpointsU(ZQ::List<double> &list, bool withEnds) {
    return uvCurveRef ? uvCurveRef->addBreakpointsU(list, withEnds)
                      : CParametricGeometry::addBreakpointsU(list, withEnds);
}

void CCONS::grevilleU(Vector &out) {
    if (uvCurveRef)
        uvCurveRef->grevilleU(out);
    else
        CParametricGeometry::grevilleU(out);
}

void CCONS::grevilleV(Vector &) {}

double CCONS::length() {
    const Interval range = *domain(0);
    Vector previous = pointAt(range.lo, 0.0);
    double sum = 0.0;
    // 50 equal steps over the domain. On [0, 2] each step is 0.04 long.
    for (int i = 1; i <= 50; ++i) {
        const double a = i / 50.0;
        const Vector p = pointAt(a * range.hi + (1.0 - a) * range.lo, 0.0);
        sum += lengthOf(vectorDifference(previous, p));
        previous = p;
    }
    return sum;
}

Vector CCONS::sideVector(double t, bool orthogonal) {
    if (!uvCurveRef || !surfaceRef) return CParametricGeometry::sideVector(t, orthogonal);
    Vector **c = uvCurveRef->derivatives(1, t, 0.0);
    const double u = c[0][0][0], v = c[0][0][1], du = c[1][0][0], dv = c[1][0][1];
    SurfaceFrame f;
    f.take(surfaceRef, u, v);

    Vector w(f.su.n);
    // The uv tangent is turned by a right angle. Example: Su = (1,0,0), Sv = (0,1,0), u' = 1, v' =
    // 0 give w = (0,-1,0).
    for (int k = 0; k < w.n; ++k) w[k] = dv * f.su[k] - du * f.sv[k];
    if (orthogonal) {
        Vector T(f.su.n);
        for (int k = 0; k < T.n; ++k) T[k] = du * f.su[k] + dv * f.sv[k];
        T.normalize();
        const double a = dotProduct(w, T);
        // One Gram-Schmidt step: removing w's component along the unit tangent T leaves w
        // perpendicular to the curve.
        for (int k = 0; k < w.n; ++k) w[k] -= a * T[k];
    }
    w.normalize();
    return w;
}

Vector CCONS::normalAt(double t, double) {
    // normal starts as a three-component Vector and keeps that value when consFrame writes
    // nothing.
    Vector su, sv, normal(3);
    consFrame(t, su, sv, normal);
    return normal;
}

void CCONS::boundingBox(Vector &lower, Vector &upper, bool option) {
    CParametricGeometry::boundingBox(lower, upper, option);
}

bool CCONS::surfaceFrameAt(double t, Vector &uv, Vector &point, Vector &su, Vector &sv) {
    if (!uvCurveRef || !surfaceRef) return false;
    // At most two passes. The second is taken at the moved t and is kept even if it is still
    // degenerate.
    for (int pass = 0; pass < 2; ++pass) {
        uv = uvCurveRef->derivatives(0, t, 0.0)[0][0];
        Vector **s = surfaceRef->derivatives(1, uv[0], uv[1]);
        point = s[0][0];
        su = s[1][0];
        sv = s[0][1];
        if (lengthOf(su) >= 1e-4 && lengthOf(sv) >= 1e-4) break;
        if (pass == 1) break;
        // A degenerate frame: one step of 1e-6 into the domain.
        const Interval range = *uvCurveRef->domain(0);
        // Example on [0, 1]: t = 1 becomes 0.999999 and t = 0 becomes 0.000001.
        if (t > range.lo)
            t -= 1e-6;
        else if (t < range.hi)
            t += 1e-6;
    }
    return true;
}

void CCONS::consFrame(double t, Vector &Su, Vector &Sv, Vector &normal) {
    Vector uv, point;
    if (!surfaceFrameAt(t, uv, point, Su, Sv)) return;
    normal = normalizedVector(crossProduct(Su, Sv));
}

void CCONS::surfaceCurveFrame(double t, Vector &uv, Vector &point, Vector &normal) {
    Vector su, sv;
    if (!surfaceFrameAt(t, uv, point, su, sv)) return;
    // Only u and v are kept, whatever extra components the uv curve carries.
    uv = Vector(uv[0], uv[1]);
    normal = normalizedVector(crossProduct(su, sv));
}

bool CCONS::isoLinePosition(int &kind, double &value, int &position, int &rowIndex) {
    if (!uvCurveRef || !surfaceRef) return false;
    // Kind 4 and the undefined position are the answer unless one of the tests below matches.
    kind = 4;
    position = undefinedPosition;
    rowIndex = -1;

    const Interval range = *uvCurveRef->domain(0);
    const Vector first = uvPointAt(range.lo);
    double uMin = first[0], uMax = first[0], vMin = first[1], vMax = first[1];
    // Together with the first point taken above, these give 21 samples, k = 0 to 20.
    for (int k = 1; k <= 20; ++k) {
        const Vector p = uvPointAt((k / 20.0) * range.hi + (1.0 - k / 20.0) * range.lo);
        uMin = std::min(uMin, p[0]);
        uMax = std::max(uMax, p[0]);
        vMin = std::min(vMin, p[1]);
        vMax = std::max(vMax, p[1]);
    }

    NurbsSurf *nurbs = dynamic_cast<NurbsSurf *>(surfaceRef);
    // One direction: the constant coordinate, and the side when it is a domain end.
    auto constantIn = [&](int k, double lo, double hi, double start, double end, int startSide, int endSide,
                          int lastRow) {
        kind = k;
        value = (lo + hi) / 2.0;
        // The middle of the sampled range is compared with the surface's domain ends. Example: u
        // constant at 0 on [0, 1] gives uvWest and, on a NurbsSurf, row 0.
        if (std::fabs(value - start) < 1e-8) {
            position = startSide;
            if (nurbs) rowIndex = 0;
        } else if (std::fabs(value - end) < 1e-8) {
            position = endSide;
            if (nurbs) rowIndex = lastRow;
        }
    };
    if (uMax - uMin < 1e-8)
        constantIn(2, uMin, uMax, surfaceRef->startU(), surfaceRef->endU(), uvWest, uvEast,
                   nurbs ? nurbs->nuCtrlPts() - 1 : -1);
    // The v test runs after the u test and overwrites kind and value when both coordinates are
    // constant.
    if (vMax - vMin < 1e-8)
        constantIn(3, vMin, vMax, surfaceRef->startV(), surfaceRef->endV(), uvSouth, uvNorth,
                   nurbs ? nurbs->nvCtrlPts() - 1 : -1);
    return kind != 4;
}

bool CCONS::readText(std::istream &in, CGeoRef *registry) {
    if (!readWordBeginningWith(in, "CONS")) return false;
    if (!readWordBeginningWith(in, "Begin")) return false;
    // The result is not checked, so a missing "GeoObject" word does not stop the read.
    readWordBeginningWith(in, "GeoObject");
    CGeoObject::read(in, 0);

    bool ok = true;
    CHollerithString id;
    readHollerithString(in, id);
    uvCurveRef = relocate(registry, id, "uvCurve");
    // A curve resolved from the registry is never deleted by this object.
    ownsUvCurve = false;
    if (!uvCurveRef) ok = false;
    readHollerithString(in, id);
    surfaceRef = relocate(registry, id, "surface");
    // Reading goes on after a failed reference so that the closing words are still consumed.
    if (!surfaceRef) ok = false;

    if (!readWordBeginningWith(in, "CONS")) return false;
    if (!readWordBeginningWith(in, "End")) return false;
    return ok;
}

Vector **CCONS::uvDerivatives(int order, double t) {
    return uvCurveRef ? uvCurveRef->derivatives(order, t, 0.0) : nullptr;
}

Vector **CCONS::surfaceDerivatives(int order, double t) {
    Vector **c = uvDerivatives(order, t);
    if (!c || !surfaceRef) return nullptr;
    const double u = c[0][0][0], v = c[0][0][1];
    // The surface table is answered raw at the uv point, without the chain rule.
    return surfaceRef->derivatives(order, u, v);
}

Vector CCONS::surfaceNormal(const double &u, const double &v) {
    return surfaceRef ? surfaceRef->normalAt(u, v) : Vector(3);
}

Vector CCONS::uvPointAt(double t) { return uvCurveRef ? uvCurveRef->pointAt(t, 0.0) : Vector(); }

Vector CCONS::uvTangentAt(double t) { return uvCurveRef ? uvCurveRef->tangentAt(t) : Vector(); }

// Without a uv curve, domain answers absentDomain and uvPointAt answers an empty Vector.
Vector CCONS::uvStartPoint() { return uvPointAt(domain(0)->lo); }

Vector CCONS::uvStartTangent() { return uvTangentAt(domain(0)->lo); }

Vector CCONS::uvEndPoint() { return uvPointAt(domain(0)->hi); }

Vector CCONS::uvEndTangent() { return uvTangentAt(domain(0)->hi); }

// ---------------------------------------------------------------------------
// CIsoParametricCurve

CIsoParametricCurve::CIsoParametricCurve(CParametricGeometry *surface, double c, int kind)
    : CCONS(nullptr, surface), isoValue(c), evalU(0.0), evalV(0.0), isoKind(kind), isoDomain() {
    // Kind 2 runs along v and so takes the v domain. Any other kind takes the u domain.
    if (surface) isoDomain = *surface->domain(kind == 2 ? 1 : 0);
}

CIsoParametricCurve::~CIsoParametricCurve() {}

CParametricGeometry *CIsoParametricCurve::clone() {
    CIsoParametricCurve *copy = new CIsoParametricCurve(surfaceRef, isoValue, isoKind);
    // The constructor copied the surface's domain. Overwriting it here keeps a domain that
    // setDomain has changed.
    copy->isoDomain = isoDomain;
    return copy;
}

void CIsoParametricCurve::surfaceParameters(double t) {
    // A kind other than 2 or 3 evaluates the surface at (t, t).
    evalU = evalV = t;
    if (isoKind == 2)
        evalU = isoValue;
    else if (isoKind == 3)
        evalV = isoValue;
}

Vector **CIsoParametricCurve::derivatives(int order, double t, double) {
    allocateDerivativeTable(derivativeTable, 3);
    if (!surfaceRef) return derivativeTable;
    surfaceParameters(t);
    Vector **s = surfaceRef->derivatives(order, evalU, evalV);
    Vector **x = derivativeTable;
    // Each table entry is a whole Vector, so the curve's dimension follows the surface's.
    const bool alongV = isoKind == 2;
    x[0][0] = s[0][0];
    if (order > 0) x[1][0] = alongV ? s[0][1] : s[1][0];
    if (order > 1) x[2][0] = alongV ? s[0][2] : s[2][0];
    return x;
}

namespace {

// lo, the values of `values` except its first and last that lie strictly inside
// (lo, hi), and hi, sorted without duplicates; answers how many lay inside.
int valuesInside(const Vector &values, const Interval &range, Vector &out) {
    ZQ::List<double> list;
    list.append(range.lo);
    int inside = 0;
    // The first and last values are skipped. Example: values [0, 0.3, 0.5, 1] on range [0.4, 1]
    // give [0.4, 0.5, 1], with 1 inside.
    for (int i = 1; i + 1 < values.n; ++i) {
        if (values[i] > range.lo && values[i] < range.hi) {
            list.append(values[i]);
            ++inside;
        }
    }
    list.append(range.hi);
    list.sortUnique(nullptr);
    out.resize(list.count);
    for (int i = 0; i < list.count; ++i) out[i] = list[i];
    return inside;
}

}  // namespace

bool CIsoParametricCurve::c0BreaksU(Vector &out) {
    if (!surfaceRef) return false;
    if (isoKind == 2)
        surfaceRef->c0BreaksV(out);
    else
        surfaceRef->c0BreaksU(out);
    Vector inside;
    if (valuesInside(out, isoDomain, inside) == 0) return false;
    out = inside;
    return true;
}

void CIsoParametricCurve::grevilleU(Vector &out) {
    if (!surfaceRef) return CParametricGeometry::grevilleU(out);
    if (isoKind == 2)
        surfaceRef->grevilleV(out);
    else
        surfaceRef->grevilleU(out);
    Vector inside;
    // The count is ignored here; out always receives at least the two ends of isoDomain.
    valuesInside(out, isoDomain, inside);
    out = inside;
}

Vector CIsoParametricCurve::sideVector(double t, bool orthogonal) {
    if (!surfaceRef) return CParametricGeometry::sideVector(t, orthogonal);
    surfaceParameters(t);
    SurfaceFrame f;
    f.take(surfaceRef, evalU, evalV);
    Vector T = normalizedVector(f.su);
    Vector s = normalizedVector(f.sv);
    // Kind 2 runs along v, so the running tangent is Sv and the side vector comes from Su.
    if (isoKind == 2) {
        const Vector swap = T;
        T = s;
        s = swap;
    }
    if (orthogonal) {
        const double a = dotProduct(s, T);
        for (int k = 0; k < s.n; ++k) s[k] -= a * T[k];
    }
    s.normalize();
    // Example: isoDomain [0, 1] and c = 0.2 give a middle of 0.5, which lies above c, so s is
    // negated.
    if ((isoDomain.lo + isoDomain.hi) / 2.0 > isoValue) s.scaleBy(-1.0);
    return s;
}

Vector CIsoParametricCurve::normalAt(double t, double) {
    // evalU and evalV are updated first, so the normal is taken at the point that derivatives
    // would evaluate.
    surfaceParameters(t);
    return surfaceNormal(evalU, evalV);
}
