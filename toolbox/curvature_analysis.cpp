/*
 * Computes curvature information for curves and surfaces and draws it with immediate-mode OpenGL
 * line pairs. Frames come from CParametricGeometry derivative tables. Curves get a Frenet frame. A
 * (u, v) polyline gets a tangent built from model-space chords projected into the tangent plane,
 * and a binormal from differences of neighbouring tangents. Each comb samples a curve or polyline,
 * makes one porcupineData tooth per sample and gathers the curvatures in a CStatistics that scales
 * the tooth lengths, then emits the finite teeth inside one glBegin(GL_LINES)/glEnd pair.
 * Principal curvatures come from the first and second fundamental forms, and drawCurvatureCrosses
 * draws their directions along a curve on a surface.
 */
#include "toolbox/curvature_analysis.h"

#include <GL/gl.h>

#include <cmath>

#include "containers/messpunkt.h"
#include "numerics/plane_fit.h"
#include "numerics/rotation.h"
#include "numerics/statistics.h"
#include "nurbs/curve_on_surface.h"
#include "nurbs/normal_curvature.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/parametric_geometry.h"
#include "toolbox/vector3.h"

namespace {

// v / max(|v|, 2.2e-16) over three components.
inline void unit3(Vector &v) {
    // The divisor is floored at 2.2e-16, so a zero vector stays zero instead of dividing by zero;
    // (3, 4, 0) becomes (0.6, 0.8, 0).
    const double s = dot3(v, v);
    const double length = std::fmax(std::sqrt(s > 0.0 ? s : 0.0), 2.2e-16);
    for (int c = 0; c < 3; ++c)
        v[c] /= length;
}

// Callers call this before writing components 0 to 2 by index, so the vector must have exactly
// three entries.
inline void make3(Vector &v) {
    if (v.n != 3)
        v.resize(3);
}

// Only the first three components are checked; the comb drawers use this to keep NaN or infinite
// vertices out of glVertex3d.
inline bool finite3(const Vector &v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// v minus its component along g, renormalised.
void removeComponent(Vector &v, const Vector &g) {
    // With a zero g the subtraction is skipped and v is only normalised. Example: v = (1, 1, 0), g
    // = (2, 0, 0) gives gg = 4, s = 0.5, and v becomes (0, 1, 0).
    const double gg = dot3(g, g);
    if (gg > 0.0) {
        const double s = dot3(v, g) / gg;
        for (int c = 0; c < 3; ++c)
            v[c] -= s * g[c];
    }
    unit3(v);
}

// Emits one vertex pair, so it must be called between glBegin(GL_LINES) and glEnd.
void line(const Vector &from, const Vector &to) {
    glVertex3d(from[0], from[1], from[2]);
    glVertex3d(to[0], to[1], to[2]);
}

// The tooth from p along s d.
void tooth(const Vector &p, const Vector &d, double s) {
    // With a unit d the tooth is |s| long; a negative s points it against d.
    glVertex3d(p[0], p[1], p[2]);
    glVertex3d(p[0] + s * d[0], p[1] + s * d[1], p[2] + s * d[2]);
}

// The smoothed tangent direction of the uv polyline at i (chords weighted by their own
// lengths); false when both chords together are shorter than 1e-6.
bool uvPolylineDirection(const CUvPolyline &p, int i, double &du, double &dv) {
    const int n = p.count;
    // Neighbour indices are clamped, so at either end one chord has zero length and the other
    // alone sets the direction.
    const int a = i - 1 < 0 ? 0 : i - 1, b = i + 1 > n - 1 ? n - 1 : i + 1;
    const float d1u = p.items[i][0] - p.items[a][0], d1v = p.items[i][1] - p.items[a][1];
    const float d2u = p.items[b][0] - p.items[i][0], d2v = p.items[b][1] - p.items[i][1];
    const double l1 = std::sqrt(double(d1u) * d1u + double(d1v) * d1v);
    const double l2 = std::sqrt(double(d2u) * d2u + double(d2v) * d2v);
    // Rejects a point whose neighbours coincide with it in (u, v), for example a polyline with a
    // single point.
    if (l1 + l2 < 1e-6)
        return false;
    // Each chord is weighted by its own length, so the longer chord dominates. Chords (1, 0) and
    // (0, 3) give (0.25, 2.25) before normalisation.
    du = (l1 * d1u + l2 * d2u) / (l1 + l2);
    dv = (l1 * d1v + l2 * d2v) / (l1 + l2);
    const double length = std::fmax(std::sqrt(du * du + dv * dv), 2.2e-16);
    du /= length;
    dv /= length;
    return true;
}

// The tooth of the polyline at i: normal curvature along the polyline's direction,
// surface normal and point.  False for a point without direction or a curvature that
// is no finite number (a collapsed first form).
bool polylineTooth(const CUvPolyline &polyline, CParametricGeometry *surface, int i, porcupineData &t) {
    double du = 0.0, dv = 0.0;
    if (!uvPolylineDirection(polyline, i, du, dv))
        return false;
    // The direction must have three components before the call, which fills it together with
    // t.curvature.
    t.direction.resize(3);
    normalCurvatureWithNormal(surface, polyline.items[i][0], polyline.items[i][1], du, dv, t.curvature, t.direction);
    t.point = surface->pointAt(polyline.items[i][0], polyline.items[i][1]);
    make3(t.point);
    // Only the curvature is tested here; the callers check the finiteness of the point and
    // direction themselves.
    return std::isfinite(t.curvature);
}

// The 21 samples of the curve over its domain, start to end.
void curveSamples(CParametricGeometry *curve, Vector *samples) {
    const double start = curve->startU(), end = curve->endU();
    for (int i = 0; i <= 20; ++i) {
        // Blends linearly from start at i = 0 to end at i = 20; the domain [2, 4] gives t = 2.1 at
        // i = 1.
        const double t = (i / 20.0) * end + (1.0 - i / 20.0) * start;
        samples[i] = curve->pointAt(t, 0.0);
        make3(samples[i]);
    }
}

}  // namespace

// --- frames ----------------------------------------------------------------------------

bool curveFrameAt(CParametricGeometry *curve, double t, Vector &T, Vector &B, Vector &N) {
    if (curve == nullptr)
        return false;
    make3(T);
    make3(B);
    make3(N);
    // The first table index is the derivative order in t; d[1][0] is c' and d[2][0] is c''.
    Vector **d = curve->derivatives(2, t, 0.0);
    const Vector d1 = d[1][0], d2 = d[2][0];
    for (int c = 0; c < 3; ++c)
        T[c] = d1[c];
    unit3(T);
    cross3(d1, d2, B);
    unit3(B);
    // N is formed as B x T rather than taken from c'', so it stays perpendicular to T even when
    // the parametrisation is not by arc length.
    cross3(B, T, N);
    return true;
}

bool polylineTangentOnSurface(const CUvPolyline &polyline, CParametricGeometry *surface, int i, Vector &T,
                              double &backLength, double &forwardLength) {
    const int n = polyline.count;
    if (i < 0 || i >= n || surface == nullptr)
        return false;
    // Only orders 0 and 1 are read: d[0][0] is the point, and the cross product of d[1][0] and
    // d[0][1] gives the normal m.
    Vector **d = surface->derivatives(2, polyline.items[i][0], polyline.items[i][1]);
    const Vector si = d[0][0];
    Vector m(3);
    cross3(d[1][0], d[0][1], m);
    unit3(m);
    const int a = i - 1 < 0 ? 0 : i - 1, b = i + 1 > n - 1 ? n - 1 : i + 1;
    const Vector p = surface->pointAt(polyline.items[a][0], polyline.items[a][1]);
    const Vector q = surface->pointAt(polyline.items[b][0], polyline.items[b][1]);
    Vector back(3), forward(3);
    for (int c = 0; c < 3; ++c) {
        back[c] = si[c] - p[c];
        forward[c] = q[c] - si[c];
    }
    // One loop treats both chords alike. The squared length is clamped to be non-negative. Above
    // 1e-12 it is replaced by its root and the chord is normalised; a shorter chord keeps its
    // squared length and stays unscaled.
    double *lengths[2] = {&backLength, &forwardLength};
    Vector *chords[2] = {&back, &forward};
    for (int k = 0; k < 2; ++k) {
        const double s = dot3(*chords[k], *chords[k]);
        *lengths[k] = s > 0.0 ? s : 0.0;
        if (*lengths[k] > 1e-12) {
            *lengths[k] = std::sqrt(*lengths[k]);
            chords[k]->divideBy(*lengths[k]);
        }
    }
    make3(T);
    // At an end one chord is zero, and the factor 1 keeps the other at full length; inside, the
    // two unit chords are averaged. The direction is the same either way, since removeComponent
    // renormalises.
    const double f = (i == 0 || i == n - 1) ? 1.0 : 0.5;
    for (int c = 0; c < 3; ++c)
        T[c] = f * (back[c] + forward[c]);
    // Removing the normal component keeps T in the tangent plane even where the chords cut across
    // a curved surface.
    removeComponent(T, m);
    return true;
}

bool polylineFrameOnSurface(const CUvPolyline &polyline, CParametricGeometry *surface, int i, Vector &T, Vector &B,
                            Vector &N) {
    double lb = 0.0, lf = 0.0, unused1 = 0.0, unused2 = 0.0;
    Vector t(3), tp(3), tn(3);
    if (!polylineTangentOnSurface(polyline, surface, i, t, lb, lf))
        return false;
    // At the first or last point one of these neighbour calls fails on its index test, and only a
    // one-sided difference enters c.
    const bool hasPrevious = polylineTangentOnSurface(polyline, surface, i - 1, tp, unused1, unused2);
    const bool hasNext = polylineTangentOnSurface(polyline, surface, i + 1, tn, unused1, unused2);
    Vector c(3);
    // c approximates dT/ds. Each tangent difference is divided by its chord length when that
    // length is non-zero, and the two quotients are averaged when both exist. A change of (0, 0.1,
    // 0) over a chord of 0.5 gives (0, 0.2, 0).
    for (int k = 0; k < 3; ++k) {
        if (hasPrevious)
            c[k] += lb != 0.0 ? (t[k] - tp[k]) / lb : t[k] - tp[k];
        if (hasNext)
            c[k] += lf != 0.0 ? (tn[k] - t[k]) / lf : tn[k] - t[k];
        if (hasPrevious && hasNext)
            c[k] /= 2.0;
    }
    make3(T);
    make3(B);
    make3(N);
    T = t;
    // When the tangents do not change, c is zero, and B and N come out zero.
    cross3(t, c, B);
    unit3(B);
    cross3(B, t, N);
    return true;
}

// --- combs -----------------------------------------------------------------------------

Vector **consNormalCurvature(CCONS *cons, double t, Vector &point, Vector &normal, double &curvature) {
    // The uv curve's table supplies (u, v) at t and its derivative (du, dv), which fixes the
    // direction whose normal curvature is taken.
    Vector **uvTable = cons->uvCurveRef->derivatives(1, t, 0.0);
    const double u = uvTable[0][0][0], v = uvTable[0][0][1];
    const double du = uvTable[1][0][0], dv = uvTable[1][0][1];
    make3(normal);
    Vector **table = normalCurvatureWithNormal(cons->surfaceRef, u, v, du, dv, curvature, normal);
    point = table[0][0];
    make3(point);
    Vector T(3), B(3), N(3);
    // The sign comes from the space curve's Frenet N: the surface normal is flipped toward N, and
    // the curvature is made non-negative.
    curveFrameAt(cons, t, T, B, N);
    curvature = std::fabs(curvature);
    if (dot3(N, normal) < 0.0)
        for (int c = 0; c < 3; ++c)
            normal[c] = -normal[c];
    return table;
}

bool fitPlaneToCurve(CParametricGeometry *curve, Vector &centroid, Vector &normal) {
    if (curve == nullptr)
        return false;
    // Uses 21 fixed samples; each becomes a MessPunkt with an empty second Vector for the plane
    // fit.
    Vector samples[21];
    curveSamples(curve, samples);
    CMessPunktArray points;
    points.reserve(21);
    for (int i = 0; i <= 20; ++i)
        points.append(MessPunkt(samples[i], Vector()));
    make3(centroid);
    make3(normal);
    fitPlaneToArray(points, centroid, normal);
    return true;
}

bool isCurvePlanar(CParametricGeometry *curve, const Vector &origin, const Vector &normal) {
    if (curve == nullptr)
        return true;
    Vector samples[21];
    curveSamples(curve, samples);
    Vector g(3);
    for (int c = 0; c < 3; ++c)
        g[c] = normal[c];
    unit3(g);
    for (int i = 0; i <= 20; ++i) {
        double d = 0.0;
        for (int c = 0; c < 3; ++c)
            d += (samples[i][c] - origin[c]) * g[c];
        // The in-range test is negated, so a NaN distance also counts as lying off the plane.
        if (!(d > -0.02 && d < 0.02))
            return false;
    }
    return true;
}

int drawCurveComb(CParametricGeometry *curve, double chordTolerance, double scale) {
    ZQ::List<double> params;
    // params receives the faceting parameters; their count is the return value, including samples
    // that are skipped later.
    curve->facetCurve(params, chordTolerance, true, 2000, false, false, -1.0);
    Vector centroid(3), g(3);
    fitPlaneToCurve(curve, centroid, g);
    const bool planar = isCurvePlanar(curve, centroid, g);
    CStatistics statistics;
    ZQ::List<porcupineData> teeth;
    CCONS *cons = dynamic_cast<CCONS *>(curve);
    // Dispatch order: a CCONS takes the normal-curvature path, a NurbsSurf is used only when the
    // curve is not a CCONS, and anything else uses |c' x c''| / |c'|^3. For a circle of radius 2
    // traced at speed 2 this gives 4 / 8 = 0.5.
    NurbsSurf *nurbs = cons == nullptr ? dynamic_cast<NurbsSurf *>(curve) : nullptr;
    for (int k = 0; k < params.count; ++k) {
        const double t = params.items[k];
        porcupineData tooth;
        tooth.direction.resize(3);
        if (cons != nullptr) {
            consNormalCurvature(cons, t, tooth.point, tooth.direction, tooth.curvature);
            if (planar)
                removeComponent(tooth.direction, g);
            // consNormalCurvature turns the normal toward the side the curve bends to; negating it
            // points the tooth the other way, as in the other two branches.
            for (int c = 0; c < 3; ++c)
                tooth.direction[c] = -tooth.direction[c];
        } else if (nurbs != nullptr) {
            tooth.point = nurbs->evalPoint(t, 0.0);
            make3(tooth.point);
            Vector vector(3);
            tooth.curvature = nurbs->curvatureVector(t, &vector);
            for (int c = 0; c < 3; ++c)
                tooth.direction[c] = -vector[c];
            tooth.parameter = t;
        } else {
            Vector **d = curve->derivatives(2, t, 0.0);
            Vector d1 = d[1][0], d2 = d[2][0], x(3);
            cross3(d1, d2, x);
            const double speed = std::sqrt(dot3(d1, d1));
            tooth.curvature = std::sqrt(dot3(x, x)) / (speed * speed * speed);
            tooth.point = curve->pointAt(t, 0.0);
            make3(tooth.point);
            Vector T(3), B(3), N(3);
            curveFrameAt(curve, t, T, B, N);
            for (int c = 0; c < 3; ++c)
                tooth.direction[c] = -N[c];
            tooth.parameter = t;
        }
        if (!std::isfinite(tooth.curvature))
            continue;  // a collapsed first form has no curvature to show
        statistics.add(tooth.curvature);
        // Teeth with a nearly zero direction are dropped, but their curvature still counts toward
        // statistics.max.
        if (dot3(tooth.direction, tooth.direction) > 1e-16) {
            if (planar)
                removeComponent(tooth.direction, g);
            teeth.append(tooth);
        }
    }
    // The 1e-8 floor avoids division by zero when every curvature is zero. Lengths grow
    // logarithmically: a tooth at kMax gets ln 11 ≈ 2.40 times scale, and one at a tenth of kMax
    // gets ln 2 ≈ 0.69.
    const double kMax = std::fmax(statistics.max, 1e-8);
    glBegin(GL_LINES);
    for (int k = 0; k < teeth.count; ++k) {
        const porcupineData &p = teeth.items[k];
        const double length = std::log(10.0 * p.curvature / kMax + 1.0);
        if (std::isfinite(length) && finite3(p.point) && finite3(p.direction))
            tooth(p.point, p.direction, scale * length);
    }
    glEnd();
    return params.count;
}

int drawPolylineComb(const CUvPolyline &polyline, CParametricGeometry *surface, double scale) {
    CStatistics statistics;
    ZQ::List<porcupineData> teeth;
    for (int i = 0; i < polyline.count; ++i) {
        porcupineData t;
        if (!polylineTooth(polyline, surface, i, t) || !finite3(t.direction))
            continue;
        statistics.add(t.curvature);
        teeth.append(t);
    }
    // The absolute mean is the unit length, floored at 1e-8. Teeth are capped at four units: mean
    // 0.5 and curvature 3 give min(6, 4) = 4.
    const double mu = std::fmax(std::fabs(statistics.mean()), 1e-8);
    glBegin(GL_LINES);
    for (int k = 0; k < teeth.count; ++k) {
        const porcupineData &p = teeth.items[k];
        const double length = std::fmin(std::fabs(p.curvature / mu), 4.0);
        if (std::isfinite(length) && finite3(p.point) && finite3(p.direction))
            tooth(p.point, p.direction, scale * length);
    }
    glEnd();
    // This counts only points with a finite curvature and direction, so it can be smaller than
    // polyline.count.
    return statistics.count;
}

void buildPolylineComb(const CUvPolyline &polyline, CParametricGeometry *surface, ZQ::List<porcupineData> &teeth,
                       CStatistics &statistics, const Vector *reference) {
    statistics.reset();
    for (int i = 0; i < polyline.count; ++i) {
        porcupineData t;
        if (!polylineTooth(polyline, surface, i, t))
            continue;
        // The curvature is recorded before the frame check, so statistics can include points that
        // get no tooth.
        t.curvature = std::fabs(t.curvature);
        statistics.add(t.curvature);
        Vector T(3), B(3);
        if (!polylineFrameOnSurface(polyline, surface, i, T, B, t.direction))
            continue;
        if (reference != nullptr)
            removeComponent(t.direction, *reference);
        // Rejects directions whose length differs from 1 by more than 0.1, including the zero N of
        // a straight stretch.
        if (!finite3(t.direction) || std::fabs(std::sqrt(dot3(t.direction, t.direction)) - 1.0) > 0.1)
            continue;
        teeth.append(t);
    }
}

int drawCombNormalized(const ZQ::List<porcupineData> &teeth, double scale, double minimum, double maximum) {
    const double range = maximum - minimum;
    glBegin(GL_LINES);
    for (int k = 0; k < teeth.count; ++k) {
        const porcupineData &p = teeth.items[k];
        // Bounds 0.1 and 0.5 with curvature 0.3 give s = 0.5; the negated scale draws the tooth
        // against its direction.
        const double s = range < 2.2e-15 ? 0.0 : (p.curvature - minimum) / range;
        if (std::isfinite(s) && finite3(p.point) && finite3(p.direction))
            tooth(p.point, p.direction, -scale * s);
    }
    glEnd();
    return 0;
}

// --- principal curvature crosses -------------------------------------------------------

namespace {

// The normal curvature -(L + 2 M l + N l^2) / (E + 2 F l + G l^2) of the direction
// (1, l) and its unit uv direction; a steep direction (|l| > 1) is evaluated as
// (1 / l, 1) so that the direction of v itself (l without bound) stays finite.
double curvatureOfSlope(double l, double E, double F, double G, double L, double M, double N, Vector &uv) {
    // Both quadratic forms are homogeneous of degree two, so rescaling (1, l) to (1/l, 1) leaves
    // their ratio unchanged; l = 4 gives (0.25, 1), which normalises to (0.243, 0.970).
    double a = 1.0, b = l;
    if (std::fabs(l) > 1.0) {
        a = 1.0 / l;
        b = 1.0;
    }
    const double length = std::fmax(std::sqrt(a * a + b * b), 2.2e-16);
    uv[0] = a / length;
    uv[1] = b / length;
    return -(L * a * a + 2.0 * M * a * b + N * b * b) / (E * a * a + 2.0 * F * a * b + G * b * b);
}

void modelDirection(const Vector &uv, const Vector &su, const Vector &sv, Vector &out) {
    make3(out);
    for (int c = 0; c < 3; ++c)
        out[c] = uv[0] * su[c] + uv[1] * sv[c];
    unit3(out);
}

}  // namespace

bool principalCurvatureFrame(CParametricGeometry *surface, double u, double v, double &k1, double &k2, Vector &point,
                             Vector &uvDirection1, Vector &uvDirection2, Vector &direction1, Vector &direction2,
                             Vector &asymptotic1, Vector &asymptotic2) {
    if (surface == nullptr || !surface->isSurface())
        return false;
    Vector **d = surface->derivatives(2, u, v);
    // point is used first as scratch for the unit normal that the second form needs, and receives
    // s only later.
    const Vector s = d[0][0], su = d[1][0], sv = d[0][1], suu = d[2][0], suv = d[1][1], svv = d[0][2];
    make3(point);
    cross3(su, sv, point);
    unit3(point);
    const double E = dot3(su, su), F = dot3(su, sv), G = dot3(sv, sv);
    const double L = dot3(point, suu), M = dot3(point, suv), N = dot3(point, svv);
    // k1 and k2 below are the roots (-Q ± D) / (2a) of a k^2 + Q k + (M^2 - LN) = 0, where a = F^2
    // - EG.
    const double a = F * F - E * G, Q = G * L - 2.0 * F * M + E * N;
    const double D = std::sqrt(Q * Q - 4.0 * a * (M * M - L * N));
    // A near-zero a means su and sv are parallel or vanish; both curvatures are zeroed before the
    // function fails.
    if (std::fabs(2.0 * a) <= 1e-16) {
        k1 = k2 = 0.0;
        return false;
    }
    k1 = (D - Q) / (2.0 * a);
    k2 = (-Q - D) / (2.0 * a);
    if (k1 > k2)
        std::swap(k1, k2);
    double l1 = 0.0, l2 = 0.0;
    // The principal slopes l = dv/du come from solveQuadratic with coefficients FN - GM, EN - GL
    // and EM - FL; the next lines replace k1 and k2 with the curvatures along these slopes.
    const int roots = solveQuadratic(F * N - G * M, E * N - G * L, E * M - F * L, &l1, &l2);
    if (roots == 0)
        return false;
    uvDirection1.resize(2);
    uvDirection2.resize(2);
    k1 = curvatureOfSlope(l1, E, F, G, L, M, N, uvDirection1);
    k2 = curvatureOfSlope(l2, E, F, G, L, M, N, uvDirection2);
    modelDirection(uvDirection1, su, sv, direction1);
    modelDirection(uvDirection2, su, sv, direction2);
    // point held the unit normal up to here.
    point = s;
    make3(point);
    // Opposite signs mark a hyperbolic point. The slopes with N m^2 + 2M m + L = 0 make the second
    // form vanish, and their uv directions overwrite uvDirection1 and uvDirection2.
    if (k1 * k2 < 0.0) {
        double m1 = 0.0, m2 = 0.0;
        if (solveQuadratic(N, 2.0 * M, L, &m1, &m2) > 0) {
            const double mu[2] = {m1, m2};
            Vector *uvs[2] = {&uvDirection1, &uvDirection2};
            Vector *outs[2] = {&asymptotic1, &asymptotic2};
            for (int k = 0; k < 2; ++k) {
                curvatureOfSlope(mu[k], E, F, G, L, M, N, *uvs[k]);
                modelDirection(*uvs[k], su, sv, *outs[k]);
            }
        }
    }
    return std::isfinite(k1) && std::isfinite(k2);
}

void drawCurvatureCrosses(CCONS *cons, const ZQ::List<double> &parameters, double halfLength) {
    // Depth testing and lighting are switched off so the crosses show as flat colours over the
    // surface.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    // The caller's colour comes back at the end; it is also set again explicitly,
    // since some drivers lose a colour given between begin and end without a vertex.
    GLfloat callerColour[4];
    glGetFloatv(GL_CURRENT_COLOR, callerColour);
    glPushAttrib(GL_CURRENT_BIT);
    glColor3d(0.3, 0.3, 0.3);
    glBegin(GL_LINES);
    Vector point(3), uv1(2), uv2(2), d1(3), d2(3), a1(3), a2(3);
    for (int k = 0; k < parameters.count; ++k) {
        // Only order 0 is requested: the uv curve's point gives the surface parameters.
        Vector **uvTable = cons->uvCurveRef->derivatives(0, parameters.items[k], 0.0);
        const double u = uvTable[0][0][0], v = uvTable[0][0][1];
        double k1 = 0.0, k2 = 0.0;
        if (!principalCurvatureFrame(cons->surfaceRef, u, v, k1, k2, point, uv1, uv2, d1, d2, a1, a2))
            continue;
        auto segment = [&](const Vector &w) {
            Vector from(3), to(3);
            for (int c = 0; c < 3; ++c) {
                from[c] = point[c] + halfLength * w[c];
                to[c] = point[c] - halfLength * w[c];
            }
            line(from, to);
        };
        // At non-hyperbolic points one grey segment is drawn, along the direction whose curvature
        // has the smaller magnitude. Points with equal signs and k1, k2 within 5 % of |k2| are
        // skipped; for example, k1 = 1.0 and k2 = 1.04 give 0.04 < 0.052.
        if (k1 * k2 >= 0.0) {
            glColor3d(0.3, 0.3, 0.3);
            if (k1 * k2 > 0.0 && std::fabs(k1 - k2) < 0.05 * std::fabs(k2))
                continue;
            segment(std::fabs(k2) >= std::fabs(k1) ? d1 : d2);
        } else {
            // With k1 > 0 the d1 segment is red and d2 blue; otherwise d1 is blue and d2 red. Grey
            // is restored for the asymptotic pair.
            glColor3d(k1 > 0.0 ? 0.7 : 0.0, 0.0, k1 > 0.0 ? 0.0 : 0.7);
            segment(d1);
            glColor3d(k1 > 0.0 ? 0.0 : 0.7, 0.0, k1 > 0.0 ? 0.7 : 0.0);
            segment(d2);
            glColor3d(0.3, 0.3, 0.3);
            segment(a1);
            segment(a2);
        }
    }
    glEnd();
    glPopAttrib();
    glColor4fv(callerColour);
}
