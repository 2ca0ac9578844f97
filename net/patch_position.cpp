// Where a 3D point lies on a patch: at a corner (by the corner control points) or on a
// side at a boundary parameter; and the two edits of a patch at a corner record.
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <iostream>

#include "net/face.h"
#include "nurbs/nearest_parameters.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/projection_problems.h"

namespace {

// The corner control point indices of a corner position and its two neighbours along u
// and along v; false for a position that is no corner.
bool cornerIndices(const NurbsSurf *s, int position, int &ei, int &ej, int &n1i, int &n1j, int &n2i, int &n2j)
{
    // lu and lv are the last control-point indices in u and v. For example, a 4 by 3 net gives lu
    // 3 and lv 2, so south-east is (3, 0) with neighbours (2, 0) along u and (3, 1) along v.
    const int lu = s->nuCtrlPts() - 1;
    const int lv = s->nvCtrlPts() - 1;
    // Each corner sets e to the corner itself, n1 to its neighbour one index in along u and n2 to
    // its neighbour one index in along v; the default branch leaves every output untouched.
    switch (position) {
        case uvSouthWest: ei = 0; ej = 0; n1i = 1; n1j = 0; n2i = 0; n2j = 1; return true;
        case uvSouthEast: ei = lu; ej = 0; n1i = lu - 1; n1j = 0; n2i = lu; n2j = 1; return true;
        case uvNorthEast: ei = lu; ej = lv; n1i = lu - 1; n1j = lv; n2i = lu; n2j = lv - 1; return true;
        case uvNorthWest: ei = 0; ej = lv; n1i = 1; n1j = lv; n2i = 0; n2j = lv - 1; return true;
        default: return false;
    }
}

}  // namespace

bool CPointOnSurfaceBoundary::cornerPoint(double p[3]) const
{
    // Only a corner position on a NURBS patch qualifies; any other surface type leaves s null, and
    // the call answers false without writing p.
    const NurbsSurf *s = isCorner() ? dynamic_cast<const NurbsSurf *>(surface) : nullptr;
    int ei = 0, ej = 0, n1i = 0, n1j = 0, n2i = 0, n2j = 0;
    // p has room for three values, so only a patch of dimension 3 is read into it.
    if (!s || s->isInvalid() || s->dim != 3 || !cornerIndices(s, position, ei, ej, n1i, n1j, n2i, n2j))
        return false;
    s->cartesianControlPoint(ei, ej, p);
    return true;
}

namespace {

double distance3(const Vector &a, const Vector &b)
{
    double s = 0.0;
    for (int k = 0; k < 3; ++k)
        s += (a[k] - b[k]) * (a[k] - b[k]);
    return std::sqrt(s);
}

Vector vertexVector(const CVertex<float, 3> &p) { return Vector(p.coords[0], p.coords[1], p.coords[2]); }

// The closest (u, v) of a float vertex: start from the parameter grid, refine by projection.
void closestParameters(CParametricGeometry *surface, const CVertex<float, 3> &p, double &u, double &v)
{
    // The search starts from the surface's start parameters; nearestSurfaceParameters gives a
    // first guess, and projectVertexOnSurface refines u and v in place.
    u = surface->startU();
    v = surface->startV();
    nearestSurfaceParameters(surface, u, v, vertexVector(p), 10);
    projectVertexOnSurface(surface, p, u, v);
}

}  // namespace

int getPatchPosition(const Vector &point, CParametricGeometry *surface, double tol)
{
    // Only NURBS patches have corner control points to compare; any other geometry answers 0, no
    // corner.
    NurbsSurf *s = dynamic_cast<NurbsSurf *>(surface);
    if (!s)
        return 0;
    const int lu = s->nuCtrlPts() - 1;
    const int lv = s->nvCtrlPts() - 1;
    // Each row holds a corner's u index, v index and position code.
    const int corners[4][3] = {{0, 0, uvSouthWest}, {lu, 0, uvSouthEast}, {0, lv, uvNorthWest}, {lu, lv, uvNorthEast}};
    // best starts at the largest float, so the first finite distance always replaces it.
    double best = 3.4028234663852886e38;
    int result = 0;
    // Only a strictly smaller distance replaces best, so ties keep the earlier corner: on a patch
    // collapsed to one point all four corners tie and south-west wins.
    for (const auto &c : corners) {
        const double d = distance3(point, s->cartesianControlPointValue(c[0], c[1]));
        if (d < best) {
            best = d;
            result = c[2];
        }
    }
    // Only the nearest corner is tested against tol: a point 0.05 from a corner with tol 0.1 gives
    // that corner, while a point 0.2 from every corner gives 0.
    return best <= tol ? result : 0;
}

int getPatchPositionOfVertex(const CVertex<float, 3> &point, CParametricGeometry *surface, double tol)
{
    return getPatchPosition(vertexVector(point), surface, tol);
}

int getBoundaryParameter(const Vector &point, CParametricGeometry *surface, double &parameter, int side, double tol)
{
    // -1 stays as the answer for a corner whose two sides do not include the asked side.
    parameter = -1.0;
    const int c = getPatchPosition(point, surface, tol);
    // At a corner the parameter is the surface's end value along the side: the south-east corner
    // gives endU on the south side and startV on the east side.
    if (c != 0) {
        const bool south = side == uvSouth, north = side == uvNorth, west = side == uvWest, east = side == uvEast;
        switch (c) {
            case uvSouthWest:
                if (south) parameter = surface->startU();
                if (west) parameter = surface->startV();
                break;
            case uvSouthEast:
                if (south) parameter = surface->endU();
                if (east) parameter = surface->startV();
                break;
            case uvNorthEast:
                if (north) parameter = surface->endU();
                if (east) parameter = surface->endV();
                break;
            case uvNorthWest:
                if (north) parameter = surface->startU();
                if (west) parameter = surface->endV();
                break;
            default: break;
        }
        return c;
    }
    // Off the corners the point is projected, and the parameter is u on a south or north side and
    // v on a west or east side.
    double u = surface->startU(), v = surface->startV();
    nearestSurfaceParameters(surface, u, v, point, 10);
    projectPointOnSurface(surface, point, u, v);
    if (side == uvSouth || side == uvNorth) {
        parameter = u;
    } else if (side == uvWest || side == uvEast) {
        parameter = v;
    } else {
        // Any other side prints a message naming it and leaves the parameter at -1, yet the side
        // is still returned.
        std::cout << "unhandled searchPos ";
        writeBoundaryPosition(std::cout, side);
        std::cout << std::endl;
    }
    return side;
}

namespace {

// The snap of the boundary values of getBoundaryPOs: the smaller value to the start, the
// larger to the end, each when within 1e-5 of it or when its point is at a corner.
void snapToEnds(double &a, double &b, bool aCorner, bool bCorner, double start, double end)
{
    // 1000 * 1e-8 is 1e-5.
    const double tol = 1000 * 1e-8;
    // lower and upper are references into a and b, so the snap writes the caller's values. With a
    // 0.999995 and b 0.3 on [0, 1], lower is b and upper is a, and a snaps to 1.
    double &lower = a <= b ? a : b;
    double &upper = a <= b ? b : a;
    // The corner flags follow their values, so a corner point is sent to start when its value is
    // the smaller and to end when it is the larger.
    const bool lowerCorner = a <= b ? aCorner : bCorner;
    const bool upperCorner = a <= b ? bCorner : aCorner;
    if (std::fabs(lower - start) <= tol || lowerCorner)
        lower = start;
    if (std::fabs(upper - end) <= tol || upperCorner)
        upper = end;
}

}  // namespace

int getBoundaryPOs(const CVertex<float, 3> &a, const CVertex<float, 3> &b, CParametricGeometry *surface,
                   Interval &range, CPointOnSurfaceBoundary &ra, CPointOnSurfaceBoundary &rb)
{
    // A null surface answers 0 and leaves range, ra and rb untouched.
    if (!surface)
        return 0;
    double ua, va, ub, vb;
    closestParameters(surface, a, ua, va);
    closestParameters(surface, b, ub, vb);
    ra.surface = surface;
    rb.surface = surface;
    // A vertex within 0.1 of a corner control point keeps its corner position; the other vertices
    // get the side chosen below.
    ra.position = static_cast<BoundaryPosition>(getPatchPositionOfVertex(a, surface, 0.1));
    rb.position = static_cast<BoundaryPosition>(getPatchPositionOfVertex(b, surface, 0.1));
    const bool aCorner = ra.isCorner(), bCorner = rb.isCorner();
    // A v side (west or east) when the points differ less in u than in v, else a u side;
    // the side is the end of the other direction nearer to the points' middle.
    const bool vSide = std::fabs(ub - ua) < std::fabs(vb - va);
    // With ua 0.2, ub 0.25, va 0.1 and vb 0.9, the v difference is the larger, so vSide holds and
    // across is 0.225. On u in [0, 1], 0.225 is nearer the start, so the side is uvWest.
    const double across = vSide ? 0.5 * ub + (1 - 0.5) * ua : 0.5 * vb + (1 - 0.5) * va;
    const double acrossStart = vSide ? surface->startU() : surface->startV();
    const double acrossEnd = vSide ? surface->endU() : surface->endV();
    // A midpoint exactly halfway between the two ends goes to the end side, east or north.
    const int side = std::fabs(across - acrossEnd) <= std::fabs(across - acrossStart) ? (vSide ? uvEast : uvNorth)
                                                                                        : (vSide ? uvWest : uvSouth);
    // ta and tb alias the along-side parameters, so snapToEnds updates va and vb, or ua and ub,
    // directly.
    double &ta = vSide ? va : ua;
    double &tb = vSide ? vb : ub;
    snapToEnds(ta, tb, aCorner, bCorner, vSide ? surface->startV() : surface->startU(),
               vSide ? surface->endV() : surface->endU());
    if (!aCorner)
        ra.setPosition(side, ta);
    if (!bCorner)
        rb.setPosition(side, tb);
    // range takes a's value as lo and b's as hi, in the order of the vertices.
    range.lo = ta;
    range.hi = tb;
    range.setValid();
    return side;
}

int getBoundaryPOsOfVertices(const Vector &a, const Vector &b, CParametricGeometry *surface)
{
    // The points are narrowed to float vertices; range, ra and rb are locals, so only the side
    // survives the call.
    const CVertex<float, 3> fa(static_cast<float>(a[0]), static_cast<float>(a[1]), static_cast<float>(a[2]));
    const CVertex<float, 3> fb(static_cast<float>(b[0]), static_cast<float>(b[1]), static_cast<float>(b[2]));
    Interval range;
    CPointOnSurfaceBoundary ra, rb;
    return getBoundaryPOs(fa, fb, surface, range, ra, rb);
}

bool CPointOnSurfaceBoundary::alignCornerTangentPlane(const Vector &n)
{
    // Only a NURBS patch that is neither fixed nor tied to a curve is edited.
    NurbsSurf *s = dynamic_cast<NurbsSurf *>(surface);
    if (fixed || curve || !s)
        return false;
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // n must be close to unit length: 1.05 is accepted, while 1.2 is refused.
    if (std::fabs(length - 1.0) > 0.1)
        return false;
    int ei, ej, n1i, n1j, n2i, n2j;
    if (!cornerIndices(s, position, ei, ej, n1i, n1j, n2i, n2j))
        return false;
    const Vector e = s->cartesianControlPointValue(ei, ej);
    const int neighbours[2][2] = {{n1i, n1j}, {n2i, n2j}};
    // Dividing by the squared length nn keeps the projection exact for the near-unit n let through
    // above.
    const double nn = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
    for (const auto &nb : neighbours) {
        const Vector q = s->cartesianControlPointValue(nb[0], nb[1]);
        Vector f(3);
        for (int k = 0; k < 3; ++k)
            f[k] = q[k] - e[k];
        // along is the component of the offset f in the direction of n; removing it puts the
        // neighbour in the plane through the corner across n. With n (0, 0, 1), a neighbour at
        // corner + (1, 0, 0.3) moves to corner + (1, 0, 0).
        const double along = (f[0] * n[0] + f[1] * n[1] + f[2] * n[2]) / nn;
        Vector moved(3);
        for (int k = 0; k < 3; ++k)
            moved[k] = e[k] + f[k] - along * n[k];
        s->setCartesianControlPoint(nb[0], nb[1], moved);
    }
    return true;
}

bool CPointOnSurfaceBoundary::moveCorner(const Vector &target, bool moveNeighbours)
{
    NurbsSurf *s = dynamic_cast<NurbsSurf *>(surface);
    if (fixed || curve || !s)
        return false;
    int ei = 0, ej = 0, n1i = 0, n1j = 0, n2i = 0, n2j = 0;
    // The corner result is not acted on yet: the move length is checked first.
    const bool corner = cornerIndices(s, position, ei, ej, n1i, n1j, n2i, n2j);
    // The corner as it is, read without allocating where the patch has three coordinates.
    double e[3] = {0.0, 0.0, 0.0};
    if (s->dim == 3) {
        s->cartesianControlPoint(ei, ej, e);
    } else {
        const Vector c = s->cartesianControlPointValue(ei, ej);
        // Only the first three coordinates, and no more than c has, are copied; any missing ones
        // stay 0.
        for (int k = 0; k < 3 && k < c.n; ++k)
            e[k] = c[k];
    }
    double d[3];
    for (int k = 0; k < 3; ++k)
        d[k] = target[k] - e[k];
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // A move longer than 100 (the message says mm) is refused and printed, leaving the patch as it
    // was.
    if (length > 100) {
        char line[64];
        std::snprintf(line, sizeof line, "ignoring large move of %8.4f mm.  ", length);
        std::cout << line << std::endl;
        std::cout << " move from=" << s->cartesianControlPointValue(ei, ej) << " to=" << target << std::endl;
        return false;
    }
    if (!corner) {
        std::cout << "Error: Trying to set a non-Corner point in Surface" << std::endl;
        return false;
    }
    // d still holds the move from the old corner to target; that same move is added to the
    // neighbours.
    s->setCartesianControlPoint(ei, ej, target);
    if (moveNeighbours) {
        const Vector move(d[0], d[1], d[2]);
        // A neighbour is moved only when its direction has more than two points: with two, n1
        // would be the opposite corner.
        if (s->nuCtrlPts() > 2) {
            Vector q = s->cartesianControlPointValue(n1i, n1j);
            q.addInPlace(move);
            s->setCartesianControlPoint(n1i, n1j, q);
        }
        if (s->nvCtrlPts() > 2) {
            Vector q = s->cartesianControlPointValue(n2i, n2j);
            q.addInPlace(move);
            s->setCartesianControlPoint(n2i, n2j, q);
        }
    }
    return true;
}
