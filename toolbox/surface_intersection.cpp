/*
 * Traces the intersection curve of two NurbsSurf surfaces, or of both offset by one distance, by
 * marching in the four parameters (u1, v1, u2, v2). A bounded conjugate-gradient corrector
 * minimizes half the squared distance between the two points. The objective reads its data through
 * the global currentSurfSurfData, set by traceSurfaceIntersection. Each step follows the cross
 * product of the two normals, converted into a parameter step on each surface. The path is marched
 * forward, then backward from the same start, and the forward points are reversed so the output
 * runs end to end.
 */
#include "toolbox/surface_intersection.h"

#include <cfloat>
#include <cmath>
#include <iostream>

#include "numerics/minimize_cg.h"
#include "numerics/uniform_random.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/parametric_geometry.h"
#include "toolbox/implicit_trace.h"
#include "toolbox/vector3.h"

// The objective's signature carries no data pointer, so surfSurfObjective, surfSurfCorrector and
// offsetSurfacePoint read this record. It must point to a live traceSurfSurfData before any of
// them is called.
traceSurfSurfData *currentSurfSurfData = nullptr;

namespace {

// One attempt from the given start or the domain's middle, then up to 39 from random points of the
// domain box.
const int startAttempts = 40;
// A fixed seed for the random restarts.
const unsigned startSeed = 20021;

// The offset point S + (d / |N|) N and its two partial derivatives from a table of
// order 2 (order 1 and P = S, dP = Su, Sv without offset).
struct OffsetPoint {
    // P is the point, Pu and Pv its derivatives in u and v.
    Vector P, Pu, Pv;
    OffsetPoint() : P(3), Pu(3), Pv(3) {}
};

// dP += d (N / |N|)' with N' = a1 x b1 + a2 x b2.
void addOffsetDerivative(const Vector &a1, const Vector &b1, const Vector &a2, const Vector &b2, const Vector &N,
                         double lengthN, double d, Vector &scratch, Vector &dP) {
    // This applies the product rule to N = Su x Sv; unitVectorDerivative then turns N' into the
    // derivative of N / |N|.
    Vector first(3), second(3);
    cross3(a1, b1, first);
    cross3(a2, b2, second);
    first.addInPlace(second);
    scratch = unitVectorDerivative(N, first, lengthN);
    for (int i = 0; i < 3; ++i)
        dP[i] += d * scratch[i];
}

// T[i][j] is the derivative of order i in u and j in v. N, lengthN and scratch are the caller's
// work vectors, left holding the unnormalized normal and its length. For example, d = 0.1 and |N|
// = 2 move P by 0.05 N, which is 0.1 along the unit normal.
void offsetPointOf(Vector **T, const double *offset, Vector &N, double &lengthN, Vector &scratch, bool withDerivatives,
                   OffsetPoint &out) {
    const Vector &S = T[0][0], &Su = T[1][0], &Sv = T[0][1];
    for (int i = 0; i < 3; ++i) {
        out.P[i] = S[i];
        out.Pu[i] = Su[i];
        out.Pv[i] = Sv[i];
    }
    if (offset == nullptr)
        return;
    const double d = *offset;
    cross3(Su, Sv, N);
    const double q = dot3(N, N);
    lengthN = q > 0.0 ? std::sqrt(q) : 0.0;
    for (int i = 0; i < 3; ++i)
        out.P[i] += d / lengthN * N[i];
    if (!withDerivatives)
        return;
    const Vector &Suu = T[2][0], &Suv = T[1][1], &Svv = T[0][2];
    addOffsetDerivative(Suu, Sv, Su, Suv, N, lengthN, d, scratch, out.Pu);  // Nu = Suu x Sv + Su x Suv
    addOffsetDerivative(Suv, Sv, Su, Svv, N, lengthN, d, scratch, out.Pv);  // Nv = Suv x Sv + Su x Svv
}

// The step in surface i's parameters along the model-space direction T, of model
// length h (but at least minStep in the parameter plane), negated backward; (0, 0)
// when T cannot be expressed on the surface.
void parameterStep(Vector **T1, const Vector &T, double h, double minStep, bool backward, const char *failure,
                   Vector &ab) {
    // T1 is a derivative table of at least order 1 at the current point.
    const Vector &Su = T1[1][0], &Sv = T1[0][1];
    if (!isoLineTangent(Su, Sv, T, ab)) {
        std::cout << failure << std::endl;
        ab[0] = ab[1] = 0.0;
    }
    // The parameter direction is first made unit length, with the divisor floored near machine
    // epsilon. It is then scaled by h over the model length of that unit direction. For example, h
    // = 0.2 with a model length of 4 gives a parameter step of length 0.05, which is raised to
    // minStep when minStep is larger.
    double length = std::sqrt(ab[0] * ab[0] + ab[1] * ab[1]);
    const double floored = length > 2.2e-16 ? length : 2.2e-16;
    ab[0] /= floored;
    ab[1] /= floored;
    double model = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double c = ab[0] * Su[i] + ab[1] * Sv[i];
        model += c * c;
    }
    model = std::sqrt(model);
    // A zero direction (a failed projection) stays zero instead of becoming 0 / 0.
    if (model > 0.0) {
        ab[0] *= h / model;
        ab[1] *= h / model;
    }
    if (backward) {
        ab[0] = -ab[0];
        ab[1] = -ab[1];
    }
    length = std::sqrt(ab[0] * ab[0] + ab[1] * ab[1]);
    if (length < minStep && length > 0.0) {
        ab[0] *= minStep / length;
        ab[1] *= minStep / length;
    }
}

// Records the surface point with its (u, v) in uv; nothing happens when the array is null.
void appendSurfacePoint(CMessPunktArray *array, NurbsSurf *surface, double u, double v) {
    if (array != nullptr)
        array->append(MessPunkt(surface->evalPoint(u, v), Vector(u, v)));
}

// Reverses the first count entries of the array in place.
void reverseFront(CMessPunktArray *array, int count) {
    if (array == nullptr)
        return;
    for (int i = 0, j = count - 1; i < j; ++i, --j) {
        MessPunkt t = array->items[i];
        array->items[i] = array->items[j];
        array->items[j] = t;
    }
}

}  // namespace

// lower and upper hold the domain bounds of (u1, v1, u2, v2) and form the box inside which the
// corrector keeps x.
traceSurfSurfData::traceSurfSurfData(NurbsSurf *s1, NurbsSurf *s2, double *d)
    : surface1(s1),
      surface2(s2),
      residual(3),
      lower(4),
      upper(4),
      N1(3),
      N2(3),
      lengthN1(0.0),
      lengthN2(0.0),
      scratch(3),
      table1(nullptr),
      table2(nullptr),
      offset(d),
      frozen{false, false, false, false} {
    lower[0] = s1->startU();
    lower[1] = s1->startV();
    lower[2] = s2->startU();
    lower[3] = s2->startV();
    upper[0] = s1->endU();
    upper[1] = s1->endV();
    upper[2] = s2->endU();
    upper[3] = s2->endV();
    // Tables for second order, reused by every evaluation.
    table1 = s1->evalDerivatives(2, lower[0], lower[1], nullptr);
    table2 = s2->evalDerivatives(2, lower[2], lower[3], nullptr);
}

// Tables of order 2 have three rows, hence the 3.
traceSurfSurfData::~traceSurfSurfData() {
    freeDerivativeTable(table1, 3);
    freeDerivativeTable(table2, 3);
}

// The derivative of v / |v| given dv is dv / |v| - (v · dv) v / |v|^3, where length is |v|.
Vector unitVectorDerivative(const Vector &v, const Vector &dv, double length) {
    const double a = dot3(v, dv) / (length * length * length);
    return Vector(dv[0] / length - a * v[0], dv[1] / length - a * v[1], dv[2] / length - a * v[2]);
}

// Returns 1 / |Su| and 1 / |Sv| at (u, v); each length is floored at 2.2e-16 so the result stays
// finite.
Vector inverseDerivativeLengths(CParametricGeometry *surface, double u, double v) {
    Vector **T = surface->derivatives(1, u, v);
    double lu = std::sqrt(dot3(T[1][0], T[1][0])), lv = std::sqrt(dot3(T[0][1], T[0][1]));
    if (lu < 2.2e-16)
        lu = 2.2e-16;
    if (lv < 2.2e-16)
        lv = 2.2e-16;
    return Vector(1.0 / lu, 1.0 / lv);
}

// The fraction of step a after which x reaches the bound in a's direction. With interval [0, 1], x
// = 0.9 and a = 0.2 give 0.5, and x = 0.1 and a = -0.4 give 0.25. A step near zero is replaced by
// ±2.2e-16, which gives a large fraction instead of a division by zero.
double stepFractionToBound(const Interval &interval, double x, double a) {
    if (std::fabs(a) < 2.2e-16)
        a = a >= 0.0 ? 2.2e-16 : -2.2e-16;
    return ((a > 0.0 ? interval.hi : interval.lo) - x) / a;
}

// Computes a model-space step length for marching. It uses the two iso curves through the middle
// of the domain, takes the mean leg length of each, and shares it among control points and
// degrees.
double surfaceStepLength(NurbsSurf *surface) {
    const double uMid = (surface->startU() + surface->endU()) / 2.0;
    const double vMid = (surface->startV() + surface->endV()) / 2.0;
    NurbsSurf *alongV = isoCurve(surface, uMid, 2);
    NurbsSurf *alongU = isoCurve(surface, vMid, 3);
    Vector legsA, legsB;
    const double sumA = alongV != nullptr ? alongV->curveLength(&legsA) : 0.0;
    const double sumB = alongU != nullptr ? alongU->curveLength(&legsB) : 0.0;
    delete alongV;
    delete alongU;
    const int countA = legsA.n > 0 ? legsA.n : 1, countB = legsB.n > 0 ? legsB.n : 1;
    const int nU = surface->nuCtrlPts(), nV = surface->nvCtrlPts();
    const int pU = surface->uKnots != nullptr ? surface->uKnots->p : 0;
    const int pV = surface->vKnots != nullptr ? surface->vKnots->p : 0;
    double larger = sumA > sumB ? sumA : sumB;
    if (larger < 1e-8)
        larger = 1e-8;
    const double smaller = sumA < sumB ? sumA : sumB;
    if (smaller / larger < 0.1) {
        // A long narrow surface: the shorter of the two per-point lengths.
        const double a = sumA / countA / nU, b = sumB / countB / nV;
        return a < b ? a : b;
    }
    // For example, sums of 4 over 4 legs and 6 over 3 legs, with four control points and degree 3
    // in both directions, give (1 + 2) / 14 ≈ 0.214.
    return (sumA / countA + sumB / countB) / (nU + nV + pU + pV);
}

// The point evaluated is x + s d, the point the line search tries. Second-order tables are needed
// only with an offset, whose derivatives use Suu, Suv and Svv. The gradient of 0.5 |P1 - P2|^2 is
// r · P1u and r · P1v for surface 1, and the negatives for surface 2. A frozen parameter gets 0,
// so the search does not move it off the bound where it was clamped.
double surfSurfObjective(int mode, Vector &gradient, const Vector &x, double s, const Vector &d) {
    traceSurfSurfData *record = currentSurfSurfData;
    const int order = record->offset != nullptr ? 2 : 1;
    record->table1 = record->surface1->evalDerivatives(order, x[0] + s * d[0], x[1] + s * d[1], record->table1);
    record->table2 = record->surface2->evalDerivatives(order, x[2] + s * d[2], x[3] + s * d[3], record->table2);
    OffsetPoint P1, P2;
    offsetPointOf(record->table1, record->offset, record->N1, record->lengthN1, record->scratch, mode > 0, P1);
    offsetPointOf(record->table2, record->offset, record->N2, record->lengthN2, record->scratch, mode > 0, P2);
    Vector &r = record->residual;
    for (int i = 0; i < 3; ++i)
        r[i] = P1.P[i] - P2.P[i];
    if (mode > 0) {
        gradient[0] = record->frozen[0] ? 0.0 : dot3(r, P1.Pu);
        gradient[1] = record->frozen[1] ? 0.0 : dot3(r, P1.Pv);
        gradient[2] = record->frozen[2] ? 0.0 : -dot3(r, P2.Pu);
        gradient[3] = record->frozen[3] ? 0.0 : -dot3(r, P2.Pv);
    }
    const double q = dot3(r, r);
    return q > 0.0 ? 0.5 * q : 0.0;
}

// eps bounds half the squared distance, so eps = 1e-8 accepts points about 1.4e-4 apart. A short
// run of 42 comes first, and a run of moreIterations follows only when f is still above eps;
// residual receives the last value.
bool surfSurfCorrector(Vector &x, double eps, double &residual, int moreIterations) {
    traceSurfSurfData *record = currentSurfSurfData;
    const double noBound = -std::sqrt(DBL_MAX);
    double f = minimizeCG(surfSurfObjective, nullptr, x, 4, 0, 42, &record->lower, &record->upper, 1, nullptr,
                          nullptr, noBound);
    if (f > eps)
        f = minimizeCG(surfSurfObjective, nullptr, x, 4, 0, moreIterations, &record->lower, &record->upper, 1,
                       nullptr, nullptr, noBound);
    residual = f;
    return f < eps;
}

// The traced point in model space: surface 1 at (u, v), moved by the offset when one is set.
// First-order tables suffice because no derivatives are needed here.
Vector offsetSurfacePoint(double u, double v) {
    traceSurfSurfData *record = currentSurfSurfData;
    record->table1 = record->surface1->evalDerivatives(1, u, v, record->table1);
    OffsetPoint P;
    offsetPointOf(record->table1, record->offset, record->N1, record->lengthN1, record->scratch, false, P);
    return P.P;
}

// Returns 0 when no start converges or fewer than two points were stored, 1 for a path that closed
// on itself, and 2 for an open path. maxCount caps both the stored points and the iterations of
// both passes together.
int traceSurfaceIntersection(NurbsSurf *surface1, NurbsSurf *surface2, CMessPunktArray *points, double eps,
                             double, const Vector *start, CMessPunktArray *uvPoints1, CMessPunktArray *uvPoints2,
                             double *offset, int maxCount) {
    traceSurfSurfData *record = new traceSurfSurfData(surface1, surface2, offset);
    currentSurfSurfData = record;
    const Vector &lower = record->lower, &upper = record->upper;

    // The start point.
    Vector x(4);
    for (int k = 0; k < 4; ++k)
        x[k] = start != nullptr ? (*start)[k] : (lower[k] + upper[k]) / 2.0;
    double residual = 0.0;
    CUniformDraw draw(startSeed);
    bool found = false;
    // The first attempt allows 1000 iterations when the caller gave a start and 252 otherwise;
    // each random retry gets 252.
    for (int attempt = 0; attempt < startAttempts && !found; ++attempt) {
        if (attempt > 0) {
            for (int k = 0; k < 4; ++k) {
                const double r = draw.next();
                x[k] = (1.0 - r) * lower[k] + r * upper[k];
            }
        }
        found = surfSurfCorrector(x, eps, residual, attempt == 0 && start != nullptr ? 1000 : 252);
    }
    if (!found) {
        delete record;
        return 0;
    }

    const Vector x0 = x;
    const double L1 = surfaceStepLength(surface1), L2 = surfaceStepLength(surface2);
    // For example, step lengths of 0.64 and 1.0 give h = sqrt(0.64) / 8 = 0.1.
    const double h = std::sqrt(L1 < L2 ? L1 : L2) / 8.0;
    NurbsSurf *surfaces[2] = {surface1, surface2};
    double minStep[2];
    for (int i = 0; i < 2; ++i) {
        const double wu = upper[2 * i] - lower[2 * i], wv = upper[2 * i + 1] - lower[2 * i + 1];
        // This is the least parameter step per surface: parameter widths of 1 and 2 with maxCount
        // 300 give 3 · 1 / 300 = 0.01.
        minStep[i] = 3.0 * std::fabs(wu < wv ? wu : wv) / maxCount;
    }

    int iterations = 0;
    bool closed = false;
    int farEnd = 0;
    int forwardCount = 0;
    Vector ab[2] = {Vector(2), Vector(2)};
    for (int pass = 0; pass < 2 && !closed; ++pass) {
        const bool backward = pass == 1;
        // In the backward pass the far end checked for closure is the last forward point; in the
        // forward pass it stays at index 0, the start.
        if (backward)
            farEnd = points->count - 1;
        for (int k = 0; k < 4; ++k)
            record->frozen[k] = false;
        bool breakNext = false;
        double step0 = 0.0, step1 = 0.0;
        // Each pass starts again from the same corrected start, with no parameter frozen.
        x = x0;
        bool firstIteration = true;
        for (;;) {
            ++iterations;
            bool corrected = surfSurfCorrector(x, eps, residual, 168);
            // A point reached only by the longer second run is not stored yet. The next iteration
            // corrects it again from there, and only then stores it and steps on.
            bool store = corrected;
            if (!corrected && !surfSurfCorrector(x, eps, residual, 336)) {
                std::cout << "intersection path lost. f=" << residual << " with eps=" << eps << std::endl;
                break;
            }
            if (store) {
                // A pass that no longer moves.
                if (!firstIteration && points->count > 0 && uvPoints1 != nullptr && uvPoints2 != nullptr) {
                    const Vector &a = uvPoints1->items[uvPoints1->count - 1].uv;
                    const Vector &b = uvPoints2->items[uvPoints2->count - 1].uv;
                    const double d0 = std::hypot(x[0] - a[0], x[1] - a[1]);
                    const double d1 = std::hypot(x[2] - b[0], x[3] - b[1]);
                    // This test needs both uv arrays, because it compares x with their last stored
                    // (u, v). Moves on both surfaces below 1% of the previous step end the pass.
                    if (d0 < step0 / 100.0 && d1 < step1 / 100.0) {
                        std::cout << "predo=" << step0 << " pred1=" << step1 << " break step0/1 too small"
                                  << " d0=" << d0 << " d1=" << d1 << std::endl;
                        break;
                    }
                }
                // Back at the far end: the path is closed.
                if (points->count > 3) {
                    // Closure is tested only past three stored points, within 1.5 h. The offset
                    // path is tested first, then each surface's own points.
                    closed = distance3(offsetSurfacePoint(x[0], x[1]), points->items[farEnd].Point) < 1.5 * h;
                    if (!closed && uvPoints1 != nullptr)
                        closed = distance3(surface1->evalPoint(x[0], x[1]), uvPoints1->items[farEnd].Point) < 1.5 * h;
                    if (!closed && uvPoints2 != nullptr)
                        closed = distance3(surface2->evalPoint(x[2], x[3]), uvPoints2->items[farEnd].Point) < 1.5 * h;
                    if (closed)
                        break;
                }
                points->append(MessPunkt(offsetSurfacePoint(x[0], x[1]), Vector(x[0], x[1])));
                appendSurfacePoint(uvPoints1, surface1, x[0], x[1]);
                appendSurfacePoint(uvPoints2, surface2, x[2], x[3]);
                // breakNext was set when a parameter was clamped to a bound in the previous step,
                // so the boundary point is stored before the pass ends.
                if (breakNext) {
                    breakNext = false;
                    std::cout << "breaking do, because of breaknextTime." << std::endl;
                    break;
                }

                // The common tangent; where the surfaces touch tangentially it vanishes
                // and no direction is defined: the pass ends there.
                const Vector T = normalizedVector(
                    crossProduct(surface1->unitNormalAt(x[0], x[1]), surface2->unitNormalAt(x[2], x[3])));
                // The negated test also ends the pass when normalization yields a value that is
                // not a number.
                if (!(dot3(T, T) > 0.0))
                    break;
                record->table1 = surface1->evalDerivatives(1, x[0], x[1], record->table1);
                record->table2 = surface2->evalDerivatives(1, x[2], x[3], record->table2);
                parameterStep(record->table1, T, h, minStep[0], backward, "projection failed.", ab[0]);
                parameterStep(record->table2, T, h, minStep[1], backward, "projection1 failed.", ab[1]);

                // Both steps leaving their domains are cut back to the nearer boundary.
                double r[2];
                for (int i = 0; i < 2; ++i) {
                    const double rv = stepFractionToBound(*surfaces[i]->domain(1), x[2 * i + 1], ab[i][1]);
                    const double ru = stepFractionToBound(*surfaces[i]->domain(0), x[2 * i], ab[i][0]);
                    r[i] = rv < ru ? rv : ru;
                }
                double factor = 1.0;
                // The whole step is shortened only when both surfaces' steps would leave their
                // domains, and then by the smaller fraction: 0.4 and 0.7 give 0.4. When only one
                // would leave, the full step is taken and the clamp below stops that parameter at
                // its bound.
                if (0.0 < r[0] && r[0] < 1.0 && 0.0 < r[1] && r[1] < 1.0) {
                    factor = r[0] < r[1] ? r[0] : r[1];
                    std::cout << "step size restriction " << r[0] << " " << r[1] << std::endl;
                }
                for (int i = 0; i < 2; ++i) {
                    x[2 * i] += factor * ab[i][0];
                    x[2 * i + 1] += factor * ab[i][1];
                }
                // step0 and step1 are the parameter lengths actually taken, used by the stall test
                // at the next point.
                step0 = factor * std::hypot(ab[0][0], ab[0][1]);
                step1 = factor * std::hypot(ab[1][0], ab[1][1]);

                // At a domain boundary: wrap a cyclic direction, otherwise freeze the
                // parameter there and end the pass after the next point.
                for (int k = 0; k < 4; ++k) {
                    if (x[k] > lower[k] && x[k] < upper[k])
                        continue;
                    NurbsSurf *s = surfaces[k / 2];
                    const knots *kv = k % 2 == 0 ? s->uKnots : s->vKnots;
                    if (kv != nullptr && kv->endCondition == knots::CyclicEnd) {
                        // A cyclic direction continues past its seam instead of ending the pass.
                        kv->wrapParameter(x[k]);
                    } else {
                        record->frozen[k] = true;
                        x[k] = x[k] < lower[k] ? lower[k] : (x[k] > upper[k] ? upper[k] : x[k]);
                        breakNext = true;
                    }
                }
            }
            firstIteration = false;
            if (!(points->count < maxCount && iterations < maxCount))
                break;
        }
        // A closure in the forward pass skips the backward pass.
        if (!backward)
            forwardCount = points->count;
    }
    delete record;

    if (points->count > 0) {
        // The forward points were stored from the start outward. Reversing them makes the whole
        // list run from the forward end through the start to the backward end. The uv arrays were
        // filled alongside points, so the same count applies to them.
        reverseFront(points, forwardCount);
        reverseFront(uvPoints1, forwardCount);
        reverseFront(uvPoints2, forwardCount);
    }
    if (points->count < 2)
        return 0;
    return closed ? 1 : 2;
}
