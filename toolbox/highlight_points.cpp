/*
 * Decides which surface samples lie on highlight lines and draws them as OpenGL points. Samples
 * come either as planes (origin and normal) from sampleSurfaceNormalPlanes or as packed point and
 * normal triples from appendKnotGridNormals. Each drawing entry builds one LightLines value from
 * its frame arguments and runs its test on every sample. Each wraps all tests in one
 * glBegin(GL_POINTS) and glEnd pair, because test issues glVertex3d and must run inside it.
 */
#include "toolbox/highlight_points.h"

#include <GL/gl.h>

#include <cmath>

#include "numerics/geometry_solvers.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/parametric_geometry.h"

namespace {

inline double dot3(const double *a, const double *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

inline void cross3(const double *a, const double *b, double *out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

inline void unit3(double *v) {
    const double s = dot3(v, v);
    // The floor of 2.2e-16 keeps a zero vector at zero instead of dividing by zero.
    const double length = std::fmax(std::sqrt(s > 0.0 ? s : 0.0), 2.2e-16);
    for (int c = 0; c < 3; ++c)
        v[c] /= length;
}

// The light-line set of one drawing call.
struct LightLines {
    // q0 is the reference point, l the light direction, f the unit spacing direction between
    // lines, and d the scale that sets both the spacing and the tolerance.
    double q0[3], f[3], l[3], d;

    // Emits p when its normal line passes within 0.05 d of a light line.
    void test(const double *p, const double *n) const {
        double m[3];
        // m is the unit common perpendicular of the normal line and every light line. The distance
        // between the two lines is therefore (p minus a point on the light line) projected on m.
        // When n is parallel to l, m stays zero, a and b are 0, and the point is drawn for any d >
        // 0.
        cross3(n, l, m);
        unit3(m);
        const double a = dot3(f, m);
        // With light line k through q0 - s f, that projection is b + s a. So a and b are computed
        // once, and each of the sixteen lines costs one multiply.
        const double b = (p[0] - q0[0]) * m[0] + (p[1] - q0[1]) * m[1] + (p[2] - q0[2]) * m[2];
        for (int k = 0; k <= 30; k += 2) {
            // s runs from 1.25 d down to -1.25 d in steps of d / 6. With d = 3 the lines lie 0.5
            // apart, and a point within 0.15 of one is drawn.
            const double s = 1.25 * d * (15 - k) / 15.0;
            if (std::fabs(s * a + b) < 0.05 * d) {
                // The first matching line emits the point once and ends the scan.
                glVertex3d(p[0], p[1], p[2]);
                return;
            }
        }
    }
};

// Light lines along light, spaced along unit(light x axis), through centre + offset + d axis.
LightLines framedLines(const Vector &centre, const Vector &offset, const Vector &axis, const Vector &light, double d) {
    LightLines lines;
    lines.d = d;
    for (int c = 0; c < 3; ++c) {
        lines.l[c] = light[c];
        lines.q0[c] = centre[c] + offset[c] + d * axis[c];
    }
    const double a[3] = {axis[0], axis[1], axis[2]};
    // When light and axis are parallel, the cross product is zero and unit3 leaves f zero, so all
    // sixteen lines pass through q0.
    cross3(lines.l, a, lines.f);
    unit3(lines.f);
    return lines;
}

void drawPlanes(const ZQ::Array<CIndexedPlane> &planes, const LightLines &lines) {
    glBegin(GL_POINTS);
    for (int i = 0; i < planes.count; ++i)
        lines.test(planes.items[i].origin.data, planes.items[i].normal.data);
    glEnd();
}

// The unit normal of Su x Sv of a derivative table into n.
void tableNormal(Vector **t, double *n, bool byNormalizedVector) {
    // t[1][0] is Su and t[0][1] is Sv. The flag picks the library normaliser, otherwise unit3 with
    // its zero guard.
    Vector m = crossProduct(t[1][0], t[0][1]);
    if (byNormalizedVector)
        m = normalizedVector(m);
    for (int c = 0; c < 3; ++c)
        n[c] = m[c];
    if (!byNormalizedVector)
        unit3(n);
}

}  // namespace

void sampleSurfaceNormalPlanes(NurbsSurf *surface, ZQ::Array<CIndexedPlane> &planes, int n) {
    if (n < 1)
        return;  // no grid without a step
    const double u0 = surface->startU(), u1 = surface->endU(), v0 = surface->startV(), v1 = surface->endV();
    Vector **table = nullptr;
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j) {
            // Example: n = 2 on [0, 1] gives u = 0, 0.5, 1 in each direction, so 9 planes
            // including both ends of the domain.
            const double u = u0 + ((u1 - u0) / n) * i, v = v0 + ((v1 - v0) / n) * j;
            // The previous table is passed back in for reuse and freed once after the loop.
            table = surface->evalDerivatives(1, u, v, table);
            double normal[3];
            tableNormal(table, normal, true);
            CIndexedPlane plane;
            for (int c = 0; c < 3; ++c)
                plane.origin[c] = table[0][0][c];
            plane.setNormal(normal);
            plane.index = -1;
            planes.append(plane);
        }
    freeDerivativeTable(table, 2);
}

void appendKnotGridNormals(NurbsSurf *surface, Vector &pairs, int k) {
    Vector ub, vb;
    surface->uKnots->breakpoints(ub, 0);
    surface->vKnots->breakpoints(vb, 0);
    const Vector us(ub, k), vs(vb, k);
    // m counts three-component slots already in pairs. Each sample fills two slots, point then
    // normal, so 3 u values and 2 v values append 36 components.
    int m = pairs.n / 3;
    if (us.n * vs.n == 0) {
        // An empty grid drops any pairs already stored, not only the new ones.
        pairs.resize(0);
        return;
    }
    pairs.resize(pairs.n + 6 * us.n * vs.n);
    Vector **table = nullptr;
    for (int i = 0; i < us.n; ++i)
        for (int j = 0; j < vs.n; ++j) {
            table = surface->evalDerivatives(1, us[i], vs[j], table);
            double normal[3];
            tableNormal(table, normal, false);
            for (int c = 0; c < 3; ++c) {
                pairs[3 * m + c] = table[0][0][c];
                pairs[3 * (m + 1) + c] = normal[c];
            }
            m += 2;
        }
    freeDerivativeTable(table, 2);
}

void drawHighlightPoints(const ZQ::Array<CIndexedPlane> &planes, const Vector &centre, double alpha, double beta,
                         double gamma, double d) {
    CTransform r;
    r.rotationFromAngles(Vector(-alpha, -beta, -gamma));
    Vector l(3), h(3);
    r.transformPoint(l, Vector(0.0, 1.0, 0.0));
    r.transformPoint(h, Vector(0.0, 0.0, 1.0));
    LightLines lines;
    lines.d = d;
    // l and h are rotations of the orthonormal y and z axes, so their cross product is already
    // unit and needs no unit3.
    cross3(l.data, h.data, lines.f);
    for (int c = 0; c < 3; ++c) {
        lines.l[c] = l[c];
        lines.q0[c] = centre[c] + 1.25 * d * h[c] + 1.25 * d * lines.f[c];
    }
    drawPlanes(planes, lines);
}

void drawHighlightPointsInFrame(const ZQ::Array<CIndexedPlane> &planes, const Vector &centre, const Vector &offset,
                                const Vector &axis, Vector light, double d) {
    drawPlanes(planes, framedLines(centre, offset, axis, light, d));
}

void drawHighlightPointPairs(const Vector &pairs, const Vector &centre, const Vector &offset, const Vector &axis,
                             Vector light, double d) {
    const LightLines lines = framedLines(centre, offset, axis, light, d);
    glBegin(GL_POINTS);
    // Integer division drops a trailing partial pair: 14 components give 2 pairs.
    for (int j = 0; j < pairs.n / 3 / 2; ++j)
        lines.test(pairs.data + 6 * j, pairs.data + 6 * j + 3);
    glEnd();
}
