#pragma once
// Trimmed faces.
//
// A trimmed face (CFace) is a base surface cut to a region of its (u, v) domain by closed loops
// (CLoop) of parameter curves (CParCurve) on that surface: loops[0] bounds the face and runs
// counter-clockwise in (u, v) (CVertexList::convexity -1), every further loop is a hole and runs
// clockwise (+1).  A topology (CTopology) is a set of faces.
//
// Ownership: a topology owns its faces; a face owns its base surface, its loops, its render
// cache (the faceter), the vertices of its boundary polygon and the free curves of ListOfCONS; a
// loop owns its parameter curves; a parameter curve owns its uv curve and its edge; an edge owns
// its 3D curve.  Surfaces referenced by curves and edges are never owned by them.
//
// The boundary polygon of a face is the uv samples of its outer loop with every hole spliced in
// by a keyhole bridge, each vertex (u, v, 0).  Every change of the loops through the face
// (setOuterLoop, addInnerLoop, rebuildBoundary) rebuilds it and drops the render cache.
//
// Failures answer false or null with a line on the standard output; nothing is thrown.

#include <cfloat>
#include <iosfwd>

#include "containers/list.h"
#include "containers/set.h"
#include "containers/vector.h"
#include "containers/vertex.h"
#include "toolbox/par_curve.h"
#include "toolbox/pick_draw.h"
#include "toolbox/vertex_list.h"

class C3DTransformation;
class CFace;
class CFaceter;
class CPointOnCurve;
class Interval;
class NurbsSurf;

// The split parameters of the curves taking part in a cut: one record per curve (created empty
// on first use, ordered by lessConsKey), each an ascending set of parameters without exact
// duplicates.  The table owns its records.
typedef ZQ::Set<CConsParameters> CConsParameterTable;
// The record of the curve, created when missing.
ZQ::Set<double> &parametersOf(CConsParameterTable &table, CCONS *curve);

// An axis-aligned 3D box; empty (min +DBL_MAX, max -DBL_MAX) until set.
class CBoundingBox {
public:
    CVertex<double, 3> min;
    CVertex<double, 3> max;

    CBoundingBox() : min(DBL_MAX, DBL_MAX, DBL_MAX), max(-DBL_MAX, -DBL_MAX, -DBL_MAX) {}
    virtual ~CBoundingBox() {}
};

class CLoop {
public:
    ZQ::List<CParCurve *> curves;  // in order, each starting where the previous ends; owned
    CFace *face;                   // the face holding the loop; borrowed, null until it is set

    CLoop() : curves(), face(nullptr) {}
    // Deletes every curve.
    virtual ~CLoop();

    int numCurves() const { return curves.count; }
    // The curve at i taken cyclically (-1 the last); null for an empty loop.
    CParCurve *curveAt(int i) const;
    // The surface of curve 0; null for an empty loop.
    CParametricGeometry *surface() const;
    // Every curve (and its edge) onto the surface.
    void setSurface(CParametricGeometry *surface);
    // For every curve the text record of its uv curve when that is a NURBS, then a line end.
    // Answers the number of curves.
    int writeUVCurves(std::ostream &out) const;
    // CParCurve::remapUV of coordinate u (or v) on each curve in order; the first failure stops
    // the walk with false (the curves before it stay remapped).
    bool remapU(double a0, double a1, double b0, double b1);
    bool remapV(double a0, double a1, double b0, double b1);
    // Re-samples every curve.
    void facet(double tol);

    // Appends the uv samples as vertices (u, v, 0): of every curve in order all samples but its
    // last (an unsampled curve is sampled first).  True when polygon is not empty afterwards.
    bool appendUVPolygon(CVertexList &polygon);
    // Reverses the direction of travel: every curve turned (CParCurve::reverseWithEdge), their
    // order reversed.
    void reverse();
    // Reverses the loop when the orientation sign of its uv polygon differs from `wanted` (-1
    // for an outer loop, 1 for a hole); a polygon of one or two points is reversed every time.
    void orient(int wanted);

    // Puts the curves into chain order (with reorder: curves turned where needed; curves the
    // chaining misses leave the loop and are deleted, reported by "orderCurves failed, missed "
    // m " curves ") and closes every gap above 0.05 in 3D that does not run back against the
    // earlier curve's end tangent by a straight bridge in (u, v), owned by the loop.  False for
    // an empty loop.
    bool orderCurves(bool reorder);
    // Removes curve i (not deleted: the caller keeps it), appends the pieces and orders the loop.
    bool replaceCurve(int i, const ZQ::List<CParCurve *> &pieces);

    // The distance in (u, v) from the point to the loop's sample polygon; nearest = the index of
    // the curve holding the closest segment (the earliest of equals).  1e50 (nearest untouched)
    // without segments.
    double distanceToUv(const double *uv, int &nearest) const;
    // Splits curve `index` at its parameter u; answers the index of the curve that continues
    // from u in the direction of travel (index + 1 for an interior split, index at either end).
    // An invalid u ("CLoop::SplitCurve::invalid range, u=...") or an empty loop
    // ("split curve failed!") changes nothing.  The face's boundary is rebuilt.
    int SplitCurve(double u, int index);
    // SplitCurve (u2, SplitCurve (u1, index)), u1 before u2 in the direction of travel.
    int SplitCurveTwice(double u1, double u2, int index);
    // Every gap between a curve's end and the next one's start (3D) is below tol.
    bool isClosed(double tol);
    // The loop has curves and the 3D start of its first curve lies within 1e-6 of the 3D end of
    // its last.
    bool endsMeet();

    // Crosses the curve with every loop curve in the (u, v) plane (tolerance 5e-7, 2500
    // samples): the crossing parameters go into the curve's record, those of the loop curve
    // with its domain ends into the loop curve's; with addEnds every loop curve's record gets
    // its domain ends.  gap := 10 x the largest 3D distance of the two curves' points at a
    // crossing (at least 1e-6).  True when a loop curve crosses the curve.
    bool collectIntersections(CCONS *curve, CConsParameterTable &table, double &gap, bool addEnds);
    // The point of the loop's curves nearest to p (x, y, z): nearest sample segment, then
    // projected onto its curve.  False when no curve has a segment nearer than sqrt(9e9).
    bool closestPoint(const double *p, CPointOnCurve &out);
    // Divides the loop by a curve on its surface.  A closed curve: first = its copy running
    // counter-clockwise, second takes over every curve of this loop (which ends empty); true.
    // An open curve: the pieces of the loop and of the curve between their crossings are walked
    // into the two loops of the cut (first the one the curve leaves on its left); connector
    // curves from the curve's inner ends to the loop go to the face's free curves when a face
    // is given.  False, both loops null and the loop unchanged, when no two loops come out.
    bool splitByCurve(CCONS *curve, CLoop *&first, CLoop *&second, CFace *face);

private:
    CLoop(const CLoop &) = delete;
    CLoop &operator=(const CLoop &) = delete;
};

class CFace {
public:
    int MeshType;        // faceting method, 1
    double MeshArcTol;   // chord tolerance of the curvature-refined faceting grid, 1.0
    double MeshDistance; // spacing of the length-refined faceting grid, 10.0
    bool SenseData;      // reversed against the base surface, false
    CBoundingBox box;    // of the base surface
    CParametricGeometry *baseSurface;  // owned
    ZQ::List<CLoop *> loops;           // outer loop first, then the holes; owned
    CFaceter *faceter;                 // render cache; owned, null when absent
    CVertexList boundary;              // the keyhole polygon of the loops in (u, v, 0)
    int displayList;                   // OpenGL display list of the drawing; -1 = none
    ZQ::List<CParCurve *> ListOfCONS;  // curves on the face in no loop; owned

    // The face of a whole surface (not null): the rectangle of its domain is the outer loop.
    explicit CFace(NurbsSurf *surface);
    // The face of a surface with a ready outer loop, appended as loops[0] unchanged (its curves
    // are put on the surface but neither ordered nor oriented; its face link is not set and the
    // boundary stays empty).  A null loop gives a face without loops.
    CFace(CParametricGeometry *surface, CLoop *outer);
    virtual ~CFace();

    // box = the base surface's bounding box.
    void updateBox();
    // Deletes the faceter and the display list.
    void clearRenderCache();
    // Facets the face into a new faceter, its render cache (nothing when it has one): the
    // cut-cell faceting, and the iso-line wireframe as well when that gave fewer than 10 quads
    // and fewer than 10 triangles.
    void facet();
    // Deletes the display list only.
    void deleteDisplayList();
    // The base surface when it is a NurbsSurf, else null.
    NurbsSurf *nurbsSurface() const;
    // Replaces (and deletes) the base surface; loop curves, their edges and the free curves take
    // the new one.  The box, the render cache and the boundary stay.  True.
    bool setBaseSurface(CParametricGeometry *surface);

    // The rectangle of the base surface's domain as the outer loop.
    bool makeBoundaryLoop();
    // Replaces the outer loop by `loop` (taken over), ordered and turned counter-clockwise.  False
    // for a null or empty loop; passing the current outer loop answers true and changes nothing.
    bool setOuterLoop(CLoop *loop);
    // Appends `loop` (taken over) as a hole, ordered and turned clockwise.  False for a null or
    // empty loop.
    bool addInnerLoop(CLoop *loop);
    // Drops the render cache and rebuilds the boundary from the loops.  True.
    bool rebuildBoundary();
    // Appends the keyhole polygon of the loops to `polygon`; answers the number of loops, 0 when
    // there is no outer loop or it yields no point, and the vertex count when a hole yields no
    // point ("tempList.getCard()==0"; later holes are left out).
    int buildBoundaryPolygon(CVertexList &polygon);

    // Whether (u, v) lies in the face: the parameter rectangle without an outer loop, otherwise
    // the boundary polygon (rebuilt first when it has fewer than 2 vertices).
    bool isInterior(double u, double v);

    // --- nearest curves ---
    // The loop curve nearest to P by its 3D samples (dist squared), or with a uvHint by the
    // projected distance, ties within 1e-6 going to the curve whose uv point is nearer the hint.
    // foot (when given) = the point on that curve.  False, loop = curve = -1, without a loop
    // curve of two samples.
    bool nearestLoopCurve(const CVertex<double, 3> &P, int &loop, int &curve, double &dist, CPointOnCurve *foot,
                          const CVertex<double, 2> *uvHint);
    // The nearest among the loop curves and the free curves; null when there is none.
    CParCurve *nearestCurve(const CVertex<double, 3> &P, CPointOnCurve *foot);

    // --- cutting ---
    // The parameter intervals of a curve on the base surface that lie inside the face (out is
    // cleared first).  False, out untouched, without an outer loop or curve.
    bool insideIntervals(CCONS *curve, ZQ::List<Interval> &out);
    // Cuts the face along the chain of curves (curves on the base surface; null entries skipped,
    // members may be reversed) and appends one new face per region to out (the caller's).  The
    // face keeps its loops.  True when out is not empty afterwards.
    bool splitByCurves(ZQ::List<CParametricGeometry *> &curves, ZQ::List<CFace *> &out);
    // Cuts the face by a curve of its (u, v) domain (the face must be on a NURBS surface).  A
    // closed curve becomes a hole of this face and the outer loop of the new face; an open
    // curve divides the outer loop, this face keeping one side (its holes inside that side stay
    // its holes, the others go with the other side) and the new face taking the other.  Null,
    // the face unchanged, when the curve does not divide the face.
    CFace *cutByCurve(const NurbsSurf *uvCurve);

    // --- transformation and reparametrisation ---
    // The base surface and every loop curve's edge curve by T (uv curves stay), re-sampled; the
    // box and the boundary rebuilt.  True.
    bool transform(const C3DTransformation &T);
    // The base surface replaced by its offset at d (-d for a reversed face); edges converted
    // afresh.  False when the base surface is no NURBS.
    bool offset(double d);
    // Restricts the base surface to the parameter box of the loops (widened by 1e-7): by its
    // domain (domainOnly), else by cutting out the sub-surface in the directions the loops use
    // less than 0.8 of (bounds snapped to nearby breakpoints).  False without base surface.
    bool fitBaseSurfaceToLoops(bool domainOnly);
    // rescaleByArcLength on the base surface, the loops carried into the new parametrisation
    // (uv control points mapped through the piecewise-linear map of old onto new breakpoints;
    // curves of higher degree re-projected from their edges) and re-sampled.  False when the
    // base surface is no NURBS or the rescaling fails.
    bool rescaleUV();
    // --- display (a current OpenGL context is needed) --------------------------------------
    // Compiles the face's display list when it has none, then draws it with the base surface's
    // colour and material.  Without a faceter the list holds the quality triangulation of the
    // domain, each triangle measured against the surface ("render face with " n " triangles ",
    // then the deviation statistics "dStat =" ...); with one, its quads and triangles.  Then the
    // faceter's iso-line pieces and, withCurves, the loops (green) and the free curves (orange).
    void render(bool withCurves);
    // The faceter's iso-line pieces as curves on the base surface; nothing without a faceter.
    void drawFacetLines();
    // The base surface's point and unit normal at (u, v), the normal turned for a reversed face.
    Vector pointAt(double u, double v);
    Vector normalAt(double u, double v);
    // Point and normal Su x Sv / max(|Su x Sv|, 2.2e-16) (turned for a reversed face) from one
    // first-order evaluation; false, outputs untouched, without a base surface.
    bool pointAndNormal(double u, double v, Vector &point, Vector &normal);

    // --- faceting samples and pick drawing (both need a faceter; without one they answer 0 and
    // firstName) ---
    // Appends random points of every quad ((quadDensity + 1)^2 each) and triangle
    // ((triangleDensity + 1)^2 each), points along the iso-line pieces (chord tolerance 0.1, at
    // most `spacing` apart in space when spacing > 0) and the crossings: (u, v) with uvOnly
    // (pieces (u, v, 0)), else the surface points.  Answers the count of out.  The random numbers
    // come from rand(), which is not seeded here.
    int samplePoints(ZQ::List<Vector> &out, bool uvOnly, int unused, int quadDensity, int triangleDensity,
                     double spacing);
    // Draws every quad, triangle and iso-line piece (pieces of all polylines but the last two,
    // each as a square of half side max(|du|, |dv|) / 2 about its midpoint) under the names
    // firstName, firstName + 1, ... and records each name's parameter rectangle unless the set
    // holds the name already.  Answers the first name not used.
    int drawForPicking(int firstName, ZQ::Set<CPickPatch> &picks);

    // The curves of loop i linked to their successor (linkA) and predecessor (linkB); an empty
    // list for an index outside the loops.  The curves stay with their loops.
    ZQ::List<CCONS *> loopCurves(int i);
    // The linked curves of every loop in order, then (withFaceCurves) the free curves, unlinked.
    ZQ::List<CCONS *> allLoopCurves(bool withFaceCurves);

private:
    CFace(const CFace &) = delete;
    CFace &operator=(const CFace &) = delete;
    void initialise(CParametricGeometry *surface);
};

class CTopology {
public:
    ZQ::List<CFace *> faces;  // owned
    // Format version of a face list being read from an archive; -1 until set.
    int version;

    CTopology() : faces(), version(-1) {}
    virtual ~CTopology();

    // CFace::transform of every face in order; answers the number of faces.
    int transform(const C3DTransformation &T);

    // The face whose NURBS base surface is the curve's surface and whose free curves hold the
    // curve's uv curve, removed from the list (every entry of it) and handed to the caller.  Null
    // when the curve is no curve on a surface or no face matches.
    CFace *takeFaceOfCurve(CParametricGeometry *curve);

private:
    CTopology(const CTopology &) = delete;
    CTopology &operator=(const CTopology &) = delete;
};

// The largest control point coordinate of a base surface: distances between its points can be
// squared and summed without leaving the doubles.
const double kLargestSurfaceCoordinate = 1e150;
// Why the geometry cannot be the base surface of a face, or null when it can: a base surface is
// a NURBS surface with two non-empty parameter directions (a curve has one) whose homogeneous
// control point coordinates are at most kLargestSurfaceCoordinate in size.  Readers refuse a
// face on anything else with one line.
const char *baseSurfaceFault(const CParametricGeometry *surface);

// --- face builders (the caller owns the face) ------------------------------------------------
// The planar face bounded by the closed polygon through the points, on a square planar patch
// around them; null for fewer than 3 points or a degenerate polygon.
CFace *planarFaceFromPolygon(const ZQ::List<CVertex<float, 3>> &points, const CVector<float, 3> *direction);
CFace *planarFaceFromPoints(const ZQ::List<Vector> &points, const Vector *direction);
// The face of `surface` bounded by the 3D curves; the face takes the surface and every curve
// over (each becomes an edge curve).  Null for a null surface or no curve.
CFace *faceFromCurves(CParametricGeometry *surface, const ZQ::List<NurbsSurf *> &curves);
// A face on a clone of the source's base surface with copies of its loops (on that clone); null
// when the surface does not clone.
CFace *copyFace(const CFace &source);
