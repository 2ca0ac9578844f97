// Random samples of a faceted face and the pick drawing of its faceting.

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "nurbs/curve_on_surface.h"
#include "platform/random15.h"
#include "nurbs/nurbs_surf.h"
#include "toolbox/face_display.h"
#include "toolbox/faceter.h"
#include "toolbox/topology.h"

namespace {

int draw() { return Platform::random15(); }
// The draw scaled by random15Max, so that a draw equal to random15Max gives 1.0.
double fraction() { return static_cast<double>(draw()) / Platform::random15Max; }

}  // namespace

// Appends random samples of every quad and triangle, points along every polyline segment and every
// crossing point, either as (u, v) or as surface points. The count returned is all of out,
// including what it held before the call. Without a faceter it appends nothing and answers 0.
int CFace::samplePoints(ZQ::List<Vector> &out, bool uvOnly, int, int quadDensity, int triangleDensity,
                        double spacing)
{
    if (!faceter) return 0;
    auto sample = [&](double u, double v) {
        if (uvOnly)
            out.append(Vector(u, v));
        else
            out.append(baseSurface->pointAt(u, v));
    };
    for (int q = 0; q < faceter->quads.count; ++q) {
        const quadDataType &quad = faceter->quads[q];
        // Each quad gets (quadDensity + 1)^2 samples, so a density of 2 gives 9.
        for (int r = 0; r < (quadDensity + 1) * (quadDensity + 1); ++r) {
            // The corner s, chosen at random, takes the first share. Each later corner takes a
            // random part of what is left, and the last corner takes the rest, so the weights sum
            // to 1. For example, shares of 0.5, then half of 0.5, then half of 0.25 give 0.5,
            // 0.25, 0.125 and 0.125.
            const int s = draw() % 4;
            double w[4];
            w[s] = fraction();
            w[(s + 1) % 4] = draw() * (1.0 - w[s]) / Platform::random15Max;
            w[(s + 2) % 4] = draw() * (1.0 - w[s] - w[(s + 1) % 4]) / Platform::random15Max;
            w[(s + 3) % 4] = 1.0 - w[s] - w[(s + 1) % 4] - w[(s + 2) % 4];
            double u = 0.0, v = 0.0;
            for (int k = 0; k < 4; ++k) {
                u += w[k] * quad.u[k];
                v += w[k] * quad.v[k];
            }
            sample(u, v);
        }
    }
    for (int t = 0; t < faceter->triangles.count; ++t) {
        const triDataType &tri = faceter->triangles[t];
        for (int r = 0; r < (triangleDensity + 1) * (triangleDensity + 1); ++r) {
            // The same scheme with three weights: a = 0.6 and a half draw give b = 0.2, leaving c
            // = 0.2.
            const double a = fraction();
            const double b = draw() * (1.0 - a) / Platform::random15Max;
            const double c = 1.0 - a - b;
            sample(a * tri.u[0] + b * tri.u[1] + c * tri.u[2], a * tri.v[0] + b * tri.v[1] + c * tri.v[2]);
        }
    }
    CUvLineOnSurface line(baseSurface);
    for (int p = 0; p < faceter->polylines.count; ++p) {
        const ZQ::List<tuple<float, 2>> &pieces = faceter->polylines[p];
        // Points k and k + 1 form one segment, and a last unpaired point is ignored.
        for (int k = 0; k + 1 < pieces.count; k += 2) {
            const float du = pieces[k + 1][0] - pieces[k][0], dv = pieces[k + 1][1] - pieces[k][1];
            // Segments with a squared uv length of 1e-8 or less are skipped; the negated test also
            // skips a NaN length.
            if (!(du * du + dv * dv > 1e-8f)) continue;
            CCONS &curve = line.set(pieces[k][0], pieces[k][1], pieces[k + 1][0], pieces[k + 1][1]);
            ZQ::List<double> params;
            // A spacing of zero or less is passed as -1.0.
            curve.facetCurve(params, 0.1, false, 2000, false, false, spacing > 0.0 ? spacing : -1.0);
            for (int i = 0; i < params.count; ++i)
                out.append(uvOnly ? line.line().evalPoint(params[i], 0.0) : curve.pointAt(params[i], 0.0));
        }
    }
    for (int c = 0; c < faceter->crossings.count; ++c) sample(faceter->crossings[c][0], faceter->crossings[c][1]);
    return out.count;
}

namespace {

// Records the name's rectangle (its bounds ordered) unless the set holds the name already.
void record(ZQ::Set<CPickPatch> &picks, int name, double u0, double u1, double v0, double v1, NurbsSurf *surface)
{
    const CPickPatch patch = {name, std::min(u0, u1), std::max(u0, u1), std::min(v0, v1), std::max(v0, v1), surface};
    picks.insert(patch);
}

void surfaceVertex(NurbsSurf &surface, double u, double v)
{
    const Vector p = surface.evalPoint(u, v);
    // A point with fewer than three coordinates is drawn at z 0.
    glVertex3d(p[0], p[1], p.n > 2 ? p[2] : 0.0);
}

}  // namespace

// Draws each quad, triangle and polyline segment under its own GL name, numbered consecutively
// from firstName, and records the uv rectangle of each name in picks. It answers the next unused
// name, or firstName when there is no faceter or NURBS surface.
int CFace::drawForPicking(int firstName, ZQ::Set<CPickPatch> &picks)
{
    NurbsSurf *surface = nurbsSurface();
    if (!faceter || !surface) return firstName;
    int name = firstName;
    // One primitive through the surface points of its n corners, under its own name.
    auto primitive = [&](GLenum mode, const double *u, const double *v, int n, double u1, double v1) {
        record(picks, name, u[0], u1, v[0], v1, surface);
        glLoadName(static_cast<GLuint>(name));
        glBegin(mode);
        for (int k = 0; k < n; ++k) surfaceVertex(*surface, u[k], v[k]);
        glEnd();
        ++name;
    };
    for (int q = 0; q < faceter->quads.count; ++q) {
        const quadDataType &quad = faceter->quads[q];
        primitive(GL_QUADS, quad.u, quad.v, 4, quad.u[1], quad.v[3]);
    }
    for (int t = 0; t < faceter->triangles.count; ++t) {
        const triDataType &tri = faceter->triangles[t];
        primitive(GL_TRIANGLES, tri.u, tri.v, 3, tri.u[1], tri.v[1]);
    }
    for (int p = 0; p + 2 < faceter->polylines.count; ++p) {
        const ZQ::List<tuple<float, 2>> &pieces = faceter->polylines[p];
        for (int k = 0; k + 1 < pieces.count; k += 2, ++name) {
            const float du = pieces[k + 1][0] - pieces[k][0], dv = pieces[k + 1][1] - pieces[k][1];
            // A square around the segment's midpoint whose half side is half the larger of |du|
            // and |dv|. For the segment (0, 0) to (0.4, 0.1), h is 0.2 and the square spans u 0 to
            // 0.4, v -0.15 to 0.25.
            const double h = std::max(std::fabs(du), std::fabs(dv)) / 2.0;
            const double um = 0.5 * (pieces[k][0] + pieces[k + 1][0]), vm = 0.5 * (pieces[k][1] + pieces[k + 1][1]);
            record(picks, name, um - h, um + h, vm - h, vm + h, surface);
            glLoadName(static_cast<GLuint>(name));
            glBegin(GL_QUADS);
            const double corners[4][2] = {{um - h, vm - h}, {um + h, vm - h}, {um + h, vm + h}, {um - h, vm + h}};
            for (const auto &c : corners) {
                const Vector pt = baseSurface->pointAt(c[0], c[1]);
                glVertex3d(pt[0], pt[1], pt.n > 2 ? pt[2] : 0.0);
            }
            glEnd();
        }
    }
    // The first name not used by this face, so the next face can continue the numbering from it.
    return name;
}
