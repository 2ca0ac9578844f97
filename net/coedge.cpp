/*
 * Keeps the seam between two face loops: for each of its two sides, left and right, it stores the
 * loop, the patch side the seam lies on, its parameter interval there and a fixed flag. Free
 * helpers turn a side position into a knot range, a control-point count, control-point indices or
 * a surface evaluation. locateOnSurfaces is called once per face loop along the seam: the first
 * call fills the left side and the next fills the right, which is then compared end to end with
 * the left to set rightReversed, after which both ends are checked to meet. When a side has no
 * loop, a ribbon poly-line's geometry serves as that side's surface, on its uvSouth side. Seams
 * are ordered by their vertex identities and poly-line so they can sit in a sorted set.
 */
#include "net/coedge.h"

#include <cmath>
#include <iostream>

#include "net/face.h"
#include "net/point_list.h"
#include "nurbs/nurbs_surf.h"

namespace {

// The position is the [0][0] entry of a derivative table; only its first three coordinates are
// taken.
Vector pointOf(Vector **table)
{
    Vector p(3);
    for (int k = 0; k < 3; ++k)
        p[k] = table[0][0][k];
    return p;
}

double distance3(const Vector &a, const Vector &b)
{
    double s = 0.0;
    for (int k = 0; k < 3; ++k)
        s += (a[k] - b[k]) * (a[k] - b[k]);
    return std::sqrt(s);
}

Vector sidePoint(NurbsSurf *s, int position, double t)
{
    // Evaluates the point at t on the given side with derivative order 0; t is narrowed to float.
    return pointOf(evaluateOnSide(static_cast<float>(t), s, position, 0));
}

NurbsSurf *faceSurfaceOf(const TD::Loop *loop)
{
    // Unlike getLeftSurface and getRightSurface, this has no ribbon fallback and changes no
    // position.
    return loop && loop->owner ? loop->owner->getSurface() : nullptr;
}

}  // namespace

// ---- free side helpers -----------------------------------------------------------------------------

Interval getSideRange(NurbsSurf *surface, int position)
{
    const knots *k = nullptr;
    // South and north sides run along u, west and east along v, and the range is that knot
    // vector's ustart to uend. Without a surface, or for a corner position, a tiny interval around
    // zero is returned.
    if (surface && (position == uvSouth || position == uvNorth))
        k = surface->uKnots;
    else if (surface && (position == uvWest || position == uvEast))
        k = surface->vKnots;
    if (!k)
        return Interval(-4.4e-16, 4.4e-16);
    return Interval(k->ustart, k->uend);
}

int sideCtrlPtCount(const NurbsSurf *surface, int position)
{
    if (!surface)
        return 0;
    if (position == uvSouth || position == uvNorth)
        return surface->nuCtrlPts();
    if (position == uvWest || position == uvEast)
        return surface->nvCtrlPts();
    return 0;
}

bool getCtrlPtIndex(const NurbsSurf *surface, int position, int k, int &i, int &j, int depth)
{
    i = -1;
    j = -1;
    const int nu = surface ? surface->nuCtrlPts() : 0;
    const int nv = surface ? surface->nvCtrlPts() : 0;
    // k counts along the side and depth counts rows inward from it. Example: with nu = 5 and nv =
    // 4, uvEast with k = 2 and depth = 1 gives i = 3, j = 2; uvNorth with depth 0 gives j = 3.
    switch (position) {
        case uvSouth: i = k; j = depth; break;
        case uvNorth: i = k; j = nv - 1 - depth; break;
        case uvWest: i = depth; j = k; break;
        case uvEast: i = nu - 1 - depth; j = k; break;
        default: std::cout << "getCtrlPtIndex: unknown Position. " << std::endl; break;
    }
    // Relies on the four sides being the consecutive values uvSouth to uvEast. A null surface
    // makes nu and nv zero, so every index fails; an out-of-range k fails through the check on i
    // or j.
    bool usable = position >= uvSouth && position <= uvEast;
    if (i < 0 || i > nu - 1) {
        std::cout << "s_i out of range." << std::endl;
        usable = false;
    }
    if (j < 0 || j > nv - 1) {
        std::cout << "s_j out of range." << std::endl;
        usable = false;
    }
    return usable;
}

Vector **evaluateOnSide(float t, NurbsSurf *surface, int position, int order)
{
    // South and north are evaluated at the start and end of v, west and east at the start and end
    // of u; the surface must not be null.
    switch (position) {
        case uvSouth: return surface->derivatives(order, t, surface->startV());
        case uvNorth: return surface->derivatives(order, t, surface->endV());
        case uvWest: return surface->derivatives(order, surface->startU(), t);
        case uvEast: return surface->derivatives(order, surface->endU(), t);
        default: break;
    }
    std::cout << "pos=";
    writeBoundaryPosition(std::cout, position);
    std::cout << " unknown BoundaryPosition !" << std::endl;
    // An unknown position is reported and evaluated at (0, 0).
    return surface->derivatives(order, 0.0, 0.0);
}

// ---- the seam --------------------------------------------------------------------------------------

void CCoEdge::initMembers()
{
    leftLoop = nullptr;
    rightLoop = nullptr;
    leftPosition = undefinedPosition;
    rightPosition = undefinedPosition;
    leftFixed = false;
    rightFixed = false;
    gridPoint1 = nullptr;
    gridPoint2 = nullptr;
    leftRange = Interval(0.0, 0.0);
    rightRange = Interval(0.0, 0.0);
    pointList = nullptr;
    startIndex = -1;
    endIndex = -1;
    initialized = true;
    rightReversed = false;
    rightNormalFlipped = false;
    // The row pointers point into this seam's own copy; a copied seam runs initMembers again, so
    // it never points into the original's storage.
    for (int k = 0; k < 4; ++k)
        leftTableRows[k] = leftTableCopy[k];
}

CCoEdge::CCoEdge(CVertex<float, 3> *a, CVertex<float, 3> *b, COffset_PointList *list) : samples(0, 10)
{
    initMembers();
    // Ordering the ends by identity makes (a, b) and (b, a) the same seam, so either face finds
    // it.
    const bool swap = vertexIdentity(b) < vertexIdentity(a);
    vertex1 = swap ? b : a;
    vertex2 = swap ? a : b;
    pointList = list;
}

CCoEdge::CCoEdge(const CCoEdge &other) : vertex1(other.vertex1), vertex2(other.vertex2), samples(0, 10)
{
    // Only the two vertices are copied; the poly-line, loops, ranges and flags start reset.
    initMembers();
}

bool CCoEdge::operator<(const CCoEdge &other) const
{
    const int a1 = vertexIdentity(vertex1), b1 = vertexIdentity(other.vertex1);
    if (a1 != b1)
        return a1 < b1;
    const int a2 = vertexIdentity(vertex2), b2 = vertexIdentity(other.vertex2);
    if (a2 != b2)
        return a2 < b2;
    // A seam without poly-line comes first.
    if ((pointList == nullptr) != (other.pointList == nullptr))
        return pointList == nullptr;
    // Seams between the same two vertices on different poly-lines stay distinct.
    return pointListId(pointList) < pointListId(other.pointList);
}

NurbsSurf *CCoEdge::getLeftFaceSurface() const { return faceSurfaceOf(leftLoop); }
NurbsSurf *CCoEdge::getRightFaceSurface() const { return faceSurfaceOf(rightLoop); }

NurbsSurf *CCoEdge::getLeftSurface()
{
    if (leftLoop && leftLoop->owner)
        return leftLoop->owner->getSurface();
    // With no left face, a poly-line carrying a ribbon provides its geometry as the left surface
    // and sets leftPosition to uvSouth as a side effect; the answer is null when that geometry is
    // not a NurbsSurf.
    if (pointList && pointList->hasRibbon()) {
        leftPosition = uvSouth;
        return dynamic_cast<NurbsSurf *>(pointList->geometry);
    }
    return nullptr;
}

NurbsSurf *CCoEdge::getRightSurface()
{
    if (rightLoop && rightLoop->owner)
        return rightLoop->owner->getSurface();
    // The right side tests the poly-line's isRibbon flag, where the left side uses hasRibbon.
    if (pointList && pointList->isRibbon) {
        rightPosition = uvSouth;
        return dynamic_cast<NurbsSurf *>(pointList->geometry);
    }
    return nullptr;
}

bool CCoEdge::hasRibbon() const { return pointList && pointList->hasRibbon(); }
bool CCoEdge::isRibbonEdge() const { return pointList && pointList->isRibbon; }

bool CCoEdge::hasInitialFace() const
{
    // The right face counts only when there is no left face.
    const TD::Face *face = leftLoop ? leftLoop->owner : nullptr;
    if (!face && rightLoop)
        face = rightLoop->owner;
    return face && face->getState() == TD::Initial;
}

namespace {

void snapRange(Interval &range, const Interval &d)
{
    // Ends within 1e-6 of the side's full range are set exactly to it, so coversRange, with its
    // 1e-7 tolerance, sees them. Example: hi = 0.9999995 against a side end of 1 becomes 1.
    if (std::fabs(d.lo - range.lo) < 1e-6)
        range.lo = d.lo;
    if (std::fabs(d.hi - range.hi) < 1e-6)
        range.hi = d.hi;
}

}  // namespace

bool CCoEdge::locateOnSurfaces(NurbsSurf *surface, int position, const Interval &range, bool fixed, TD::Loop *loop)
{
    const bool rib = hasRibbon();
    bool assignedLeft = false;
    const bool isLeft = loop && loop == leftLoop;
    const bool isRight = loop && loop == rightLoop;
    // The left side is taken when it has no surface yet or already belongs to this loop, unless
    // this loop is the right one. getLeftSurface may set leftPosition to uvSouth here, which the
    // assignment then overwrites.
    if ((getLeftSurface() == nullptr || isLeft) && !isRight) {
        if (loop == rightLoop)
            std::cout << "oops, left and right match now." << std::endl;
        leftLoop = loop;
        leftPosition = static_cast<BoundaryPosition>(position);
        leftRange = range;
        snapRange(leftRange, getSideRange(surface, position));
        leftFixed = fixed;
        assignedLeft = true;
    }
    // Otherwise the right side is taken when it is empty or already belongs to this loop; on a
    // ribbon seam it is always taken, so each further loop overwrites it. A third loop on a normal
    // seam changes nothing.
    if (!assignedLeft && (getRightSurface() == nullptr || rib || isRight) && !isLeft) {
        if (loop == leftLoop)
            std::cout << "oops 2, left and right match now." << std::endl;
        rightLoop = loop;
        rightPosition = static_cast<BoundaryPosition>(position);
        rightRange = range;
        snapRange(rightRange, getSideRange(surface, position));
        // rightRange and rightPosition are set before checkOrientation, which reads them.
        rightReversed = checkOrientation();
        rightFixed = fixed;
    }
    // Ribbon seams skip the checks. Until both sides have surfaces the answer is false, as for the
    // first face along an inner seam; after that, both ends must meet within 1.0.
    if (hasRibbon() || isRibbonEdge())
        return true;
    if (!getLeftSurface() || !getRightSurface())
        return false;
    if (checkVertices(1.0))
        return true;
    std::cout << "setting right surface: coedge is violently wrong." << std::endl;
    return false;
}

bool CCoEdge::checkOrientation()
{
    NurbsSurf *left = getLeftSurface();
    NurbsSurf *right = getRightSurface();
    if (!left || !right)
        return false;
    const Vector l0 = sidePoint(left, leftPosition, leftRange.lo);
    const Vector l1 = sidePoint(left, leftPosition, leftRange.hi);
    const Vector r0 = sidePoint(right, rightPosition, rightRange.lo);
    const Vector r1 = sidePoint(right, rightPosition, rightRange.hi);
    // A true result means the right side runs against the left. Example: left ends (0,0,0),
    // (1,0,0) and right ends (1,0,0), (0,0,0) give straight 2 and crossed 0, so the right side is
    // reversed.
    const double straight = distance3(l0, r0) + distance3(l1, r1);
    const double crossed = distance3(l0, r1) + distance3(l1, r0);
    return crossed < straight;
}

bool CCoEdge::checkVertices(double tolerance)
{
    NurbsSurf *left = getLeftSurface();
    NurbsSurf *right = getRightSurface();
    if (!left || !right)
        return false;
    // With rightReversed the right ends are swapped, so each is compared with the matching left
    // end.
    const double rStart = rightReversed ? rightRange.hi : rightRange.lo;
    const double rEnd = rightReversed ? rightRange.lo : rightRange.hi;
    const double d0 = distance3(sidePoint(left, leftPosition, leftRange.lo), sidePoint(right, rightPosition, rStart));
    const double d1 = distance3(sidePoint(left, leftPosition, leftRange.hi), sidePoint(right, rightPosition, rEnd));
    if (d0 + d1 > tolerance)
        std::cout << "bad Coedge on Vertices d0=" << d0 << " d1 = " << d1 << std::endl;
    // A sum exactly equal to the tolerance prints nothing, yet the check still fails.
    return d0 + d1 < tolerance;
}

namespace {

bool coversRange(NurbsSurf *surface, int position, const Interval &range)
{
    const Interval d = getSideRange(surface, position);
    const double e = 1e-7;
    // True when the seam's range reaches both ends of the side's full range within 1e-7, meaning
    // the seam spans the whole side.
    return Interval(range.lo - e, range.lo + e).contains(d.lo) && Interval(range.hi - e, range.hi + e).contains(d.hi);
}

}  // namespace

bool CCoEdge::coversLeftSide()
{
    // A ribbon seam covers the left side whenever a left loop is set; a fixed side never counts as
    // covered.
    if (hasRibbon())
        return leftLoop != nullptr;
    NurbsSurf *s = getLeftSurface();
    if (!s || leftFixed)
        return false;
    return coversRange(s, leftPosition, leftRange);
}

bool CCoEdge::coversRightSide()
{
    if (hasRibbon())
        return rightLoop != nullptr;
    // The edge of a ribbon poly-line never covers the right side.
    if (isRibbonEdge())
        return false;
    NurbsSurf *s = getRightSurface();
    if (!s || rightFixed)
        return false;
    return coversRange(s, rightPosition, rightRange);
}

bool CCoEdge::isParquette()
{
    NurbsSurf *left = getLeftSurface();
    NurbsSurf *right = getRightSurface();
    if (!left || !right)
        return false;
    // Answers true when both surfaces exist and the seam spans neither side in full, with a fixed
    // side counting as not spanned; the ranges are printed.
    if (coversLeftSide() || coversRightSide())
        return false;
    const Interval dl = getSideRange(left, leftPosition);
    const Interval dr = getSideRange(right, rightPosition);
    std::cout << "Parquette: l " << "[" << leftRange.lo << "," << leftRange.hi << "]" << " defrange=" << "[" << dl.lo
              << "," << dl.hi << "]" << std::endl;
    std::cout << "Parquette: r " << "[" << rightRange.lo << "," << rightRange.hi << "]" << " defrange=" << "["
              << dr.lo << "," << dr.hi << "]" << std::endl;
    return true;
}

bool CCoEdge::onCorner(CVertex<float, 3> *point, NurbsSurf *surface) const
{
    if (!point || !surface)
        return false;
    const int c = getPatchPositionOfVertex(*point, surface, 0.01);
    // Relies on the four corner positions being the consecutive values uvSouthWest to uvNorthWest;
    // the point is matched within 0.01.
    return c >= uvSouthWest && c <= uvNorthWest;
}

// gridPoint1 and gridPoint2 stay null until set after locating, so until then these answer false.
bool CCoEdge::isStartOnLeftCorner() { return onCorner(gridPoint1, getLeftSurface()); }
bool CCoEdge::isEndOnLeftCorner() { return onCorner(gridPoint2, getLeftSurface()); }
bool CCoEdge::isStartOnRightCorner() { return onCorner(gridPoint1, getRightSurface()); }
bool CCoEdge::isEndOnRightCorner() { return onCorner(gridPoint2, getRightSurface()); }

// Counts use the face surfaces only, so a side given by a ribbon poly-line yields 0.
int CCoEdge::countLeftSideCtrlPts() const { return sideCtrlPtCount(getLeftFaceSurface(), leftPosition); }
int CCoEdge::countRightSideCtrlPts() const { return sideCtrlPtCount(getRightFaceSurface(), rightPosition); }

bool CCoEdge::leftCtrlPtIndex(int k, int &i, int &j, int depth) const
{
    return getCtrlPtIndex(getLeftFaceSurface(), leftPosition, k, i, j, depth);
}

bool CCoEdge::rightCtrlPtIndex(int k, int &i, int &j, int depth) const
{
    return getCtrlPtIndex(getRightFaceSurface(), rightPosition, k, i, j, depth);
}

bool CCoEdge::leftCtrlPt(int k, Vector &out, int depth) const
{
    NurbsSurf *s = getLeftFaceSurface();
    int i, j;
    if (!s || !leftCtrlPtIndex(k, i, j, depth))
        return false;
    s->cartesianControlPoint(i, j, out);
    return true;
}

bool CCoEdge::rightCtrlPt(int k, Vector &out, int depth) const
{
    NurbsSurf *s = getRightFaceSurface();
    if (!s)
        return false;
    // On a reversed right side, k is mirrored so it counts in the left side's direction. Example:
    // with 6 control points, k = 1 becomes 4.
    if (rightReversed)
        k = countRightSideCtrlPts() - 1 - k;
    int i, j;
    if (!rightCtrlPtIndex(k, i, j, depth))
        return false;
    s->cartesianControlPoint(i, j, out);
    return true;
}

namespace {

knots *sideKnots(NurbsSurf *s, int position)
{
    // Returns the u knots for south and north, the v knots for west and east, and null otherwise.
    if (!s)
        return nullptr;
    if (position == uvSouth || position == uvNorth)
        return s->uKnots;
    if (position == uvWest || position == uvEast)
        return s->vKnots;
    return nullptr;
}

}  // namespace

knots *CCoEdge::leftSideKnots()
{
    // Goes through getLeftSurface, so a ribbon poly-line's geometry can supply the knots, in which
    // case leftPosition becomes uvSouth.
    NurbsSurf *s = getLeftSurface();
    return sideKnots(s, leftPosition);
}

knots *CCoEdge::rightSideKnots()
{
    NurbsSurf *s = getRightSurface();
    return sideKnots(s, rightPosition);
}
