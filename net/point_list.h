#pragma once
// COffset_PointList: one network edge, a poly-line of the grid drawn on the mesh.
//
// The edge holds, in order, the points the user placed between its two end
// nodes (normally Tamsid::CGridPoint records, shared with the grid and with other
// edges, never owned), its number in the grid and its geometry: the cached curve
// through its points or, for a ribbon edge, a given ribbon.
//
// Use counts: every operation that puts a grid point into `points` adds one to
// the point's use count and every operation that takes one out takes one off;
// plain vertices carry no count and no modified mark.  Operations that leave the
// cached geometry in place (addPoint without nearest insertion, appendPoint,
// replacePoint, movePointAlong) let getGeometry answer the curve of the old
// points until it is rebuilt.

#include "containers/list.h"
#include "containers/vertex.h"

class COffset_Grid;
class CParametricGeometry;
class NurbsSurf;

class COffset_PointList {
public:
    bool isRibbon;                         // geometry is a given ribbon, never replaced by a curve
    bool changed;                          // set by the point and geometry edits
    int id;                                // the edge's number in the grid; -1 until given
    CParametricGeometry *geometry;         // owned; the ribbon or the cached curve, or null
    ZQ::List<double> parameters;           // one per point, valid with the geometry they were built for
    ZQ::List<CVertex<float, 3> *> points;  // first to last; not owned
    COffset_Grid *grid;                    // the owning grid; answers use counts

    explicit COffset_PointList(COffset_Grid *grid);
    // Gives every grid point's use back, then deletes the geometry.
    virtual ~COffset_PointList();

    // --- point operations ---------------------------------------------------------------------
    // nearest: insertPointNearest.  Otherwise appends p, counts it and sets `changed`; true.
    bool addPoint(CVertex<float, 3> *p, bool nearest);
    // Appends p and counts it; `changed` and the geometry stay as they are.
    void appendPoint(CVertex<float, 3> *p);
    // Inserts p where it fits the poly-line best; false (a line on the standard output,
    // nothing changed) when p is already in the list.
    bool insertPointNearest(CVertex<float, 3> *p);
    // Removes the first occurrence of p, drops the geometry and marks p and its former
    // neighbours modified; false when p is absent.
    bool removePoint(CVertex<float, 3> *p);
    // Stores newPoint in oldPoint's place (deleting oldPoint when asked) and moves the use
    // from the old point to the new one; nothing when they are the same or oldPoint is absent.
    void replacePoint(CVertex<float, 3> *oldPoint, CVertex<float, 3> *newPoint, bool deleteOld);
    // Puts a new grid point made from the hit p in p's place (p stays alive) and moves
    // the use to it; false when p is absent or not a mesh hit.
    bool replaceByGridPoint(CVertex<float, 3> *p);
    // Gives every grid point's use back and empties the list; the former point count.
    int releasePoints();

    // --- queries --------------------------------------------------------------------------------
    int getPointCount() const { return points.count; }
    CVertex<float, 3> *getPoint(int i) const { return i >= 0 && i < points.count ? points.items[i] : nullptr; }
    bool contains(const CVertex<float, 3> *p) const { return indexOf(p) >= 0; }
    // The first index holding p; -1 when absent.
    int indexOf(const CVertex<float, 3> *p) const;
    bool isInteriorPoint(const CVertex<float, 3> *p) const;
    // Index 0 or count - 1 (so every point on an empty list).
    bool isEndPoint(const CVertex<float, 3> *p) const;
    // No point, or exactly one point, with a use count above 1.
    bool hasNoNode() const;
    bool hasSingleNode() const;
    // Marks every grid point modified; the point count.
    int markPointsModified();
    // The first point, in list order, closer than radius to q; the outputs are written
    // only when one is found.
    bool findPointWithin(const CVertex<float, 3> &q, double radius, CVertex<float, 3> *&found,
                         double &distance) const;
    // The least squared distance of the pick line from the segments, each seen along
    // the line (written always; the largest float for fewer than two points); true when
    // it is not above tolerance.
    bool isNearLine(const CVertex<float, 3> &origin, const CVector<float, 3> &direction, double tolerance,
                    double &minimum) const;
    // The unit direction of the poly-line at p: 1 between two neighbours, 0 towards the
    // next point only, 2 from the previous point only, -1 (direction untouched) without
    // neighbours.
    int localDirection(const CVertex<float, 3> *p, CVector<float, 3> &direction) const;
    // Moves p along the poly-line by distance: the first point towards the second, any
    // other towards its predecessor.  False for a null point or distance 0.
    bool movePointAlong(CVertex<float, 3> *p, double distance);
    // Moves no point: 0.
    int testSpan(int first, int last, const CVector<float, 3> &v);
    // The points on the standard output, two lines each; true.
    bool dump() const;

    // --- geometry -------------------------------------------------------------------------------
    CParametricGeometry *getGeometry() const { return geometry; }
    // Deletes the geometry (setting `changed` when there was one); true.
    bool invalidateGeometry();
    void setRibbonFlag(bool value) { isRibbon = value; }

    // --- curves (net/edge_curves.cpp) -------------------------------------------------------------
    // The edge's curve: a ribbon edge answers its ribbon; any other edge rebuilds the cubic
    // through its points, leaving both ends (and passing every node) in the mesh's tangent
    // planes, and its points' parameters on it.  Null for fewer than two points.
    CParametricGeometry *getCurve();
    // A new piece of the curve between two points (a copy of the whole curve for the whole
    // edge or indices beyond the parameters); simplified by its turning when asked, unless
    // the edge has a ribbon curve.  Null without a valid curve.
    NurbsSurf *getSubCurve(int first, int last, bool simplify, int spanBound);
    // A new degree-1 curve through the points from a to b (in either order).
    NurbsSurf *polylineBetween(int a, int b);

    // --- ribbons (net/ribbons.cpp) ------------------------------------------------------------------
    // Attaches a ribbon (a strip surface running along its uvSouth side, or a curve), fills
    // the parameters (divisions + 1 even ones, else by faceting within the tolerance) and
    // puts new grid points at the inner parameters; the number of parameters minus one.
    int setRibbon(NurbsSurf *ribbon, double facetTolerance, int divisions);
    // The piece becomes the geometry (a former geometry is not deleted) with the parameters
    // first..last of the given list; the edge becomes a ribbon edge.
    void setRibbonPiece(NurbsSurf *piece, const ZQ::List<double> &parameters, int first, int last);
    // The points' u parameters on the ribbon's south side; nothing on an edge without ribbon.
    void updateRibbonParameters();
    // A ribbon edge whose ribbon is a curve.
    bool hasRibbon() const;

private:
    COffset_PointList(const COffset_PointList &) = delete;
    COffset_PointList &operator=(const COffset_PointList &) = delete;

    // The grid's use count of p (the stored count of a grid point without a grid).
    int useCountOf(CVertex<float, 3> *p) const;
};

// The poly-line's number in its grid; -1 for none (and for a list without one yet).
inline int pointListId(const COffset_PointList *p) { return p ? p->id : -1; }
