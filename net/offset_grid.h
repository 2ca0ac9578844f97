#pragma once
// COffset_Grid: the network of poly-lines the user draws on one mesh.
//
// Each poly-line is a COffset_PointList of grid points (Tamsid::CGridPoint); a
// grid point held by two or more poly-lines is a node of the network, where the
// surface net (which derives from the grid) cuts it into faces.  The grid owns its
// poly-lines and their points, marks one poly-line active, keeps the point picked
// for dragging, shows poly-lines, nodes and markers through its own display
// container, holds the colour coding of the error displays and carries the
// tolerances and switches the surface net reads.
//
// The code is spread over one file per family of operations:
//   net/offset_grid.cpp      construction, owner notices, poly-lists and grid points;
//   net/grid_editing.cpp     picks on grid points and mesh, and the mouse edits;
//   net/grid_directions.cpp  the projection onto the mesh and the node directions;
//   net/grid_display.cpp     the display entities and settings.
//
// Everything runs on the GUI thread without a lock; the mouse edits refuse while
// `busy` is set (a seam matching runs on the worker).  Nothing throws: a refusal
// answers false, 0, -1 or null and changes nothing.

#include "containers/list.h"
#include "containers/subset.h"
#include "containers/vertex.h"
#include "containers/hollerith_string.h"
#include "mesh/base_mesh.h"
#include "display/color_coding.h"
#include "net/grid_point.h"
#include "net/point_list.h"
#include "numerics/progress.h"
#include "platform/window.h"
#include "display/gl_colormap.h"
#include "plugin/gl_entity_container.h"

class NurbsSurf;
namespace TD {
class Face;
}

class COffset_Grid {
public:
    Platform::HWND ownerWindow;      // receives the change notices; null: none are sent
    Platform::UINT ownerMessage;     // the notice's message; 0: none are sent
    bool draftApproximation;         // first argument of the net's geometry pass
    bool tangentMatching;            // second argument of the geometry pass and the seam matching
    double fitRadius;                // radius of the skin fit
    double drawFactor;               // scale of the snap tolerance; 1.0 while the views draw
    double gapTolerance;             // positional (G0) tolerance
    double simplifyTolerance;        // kept in the grid file
    double angleTolerance;           // tangent (G1) tolerance in degrees
    CProgress *progress;             // of a running worker; owned
    bool busy;                       // a seam matching runs: every mouse edit refuses
    bool refitRequested;             // set by the straightening; the net refits and clears it
    unsigned char faceDisplayMode;   // handed to the face entities
    bool onlineTopology;             // the net rebuilds topology and geometry after each edit
    bool modified;                   // how the poly-lines share points changed, or one was deleted
    int mode;                        // 0..3 (3: skin)
    bool modeSwitch1;                // on in mode 1
    bool faceDisplayFlag;            // handed to the face entities
    bool facesSwitch;                // false: new face entities are hidden
    bool distancesSwitch;            // handed to every new face entity
    bool curveColourSwitch;          // draw the curve of every poly-line in one colour
    int pointSize;                   // display size unit of points and lines
    int bezDeg;                      // degree bound of the boundary curves
    int nPercent;                    // sample count of the skin resampling
    bool modeSwitch2;                // on in mode 2
    bool depthDisplay;               // draw with depth testing
    bool pointsEditable;             // points shown and the mouse edits enabled
    CHollerithString nodeListName;   // name of the node-marker entity
    CVertex<float, 3> *lineariseAnchor;  // first point of a pending straightening
    double fixedTolerance;           // snap tolerance of addGridPoint on request
    CColorRGBA lineColour;           // poly-lines
    CColorRGBA activeLineColour;     // the active poly-line
    CColorRGBA hostLineColour;       // read by the host's mesh display
    CColorRGBA pointColour;          // poly-line points
    CColorRGBA markerColour;         // selected-point and highlight markers
    CColorRGBA nodeColour;           // node markers
    CColorRGBA ribbonLineColour;     // ribbon poly-lines
    double pickRadius;               // model units; the mouse callback sets 10 pixels' worth
    CVertex<float, 3> *selectedPoint;     // picked for dragging
    CVertex<float, 3> *highlightedPoint;  // shown with a large marker
    Mesh::CBaseMesh *mesh;           // not owned
    COffset_PointList *activeList;   // null or one of pointLists
    ZQ::List<COffset_PointList *> pointLists;  // owned
    CVertex<float, 3> lastPick;      // position of the last successful pickPoint
    COpenGLContainer container;      // the grid's display entities (the net adds its own)
    CColorCoding colourCoding;       // value-to-colour mapping of the error displays

    explicit COffset_Grid(Mesh::CBaseMesh *mesh);

    // --- virtual operations, in slot order --------------------------------------------------------
    // Hides and deletes the poly-lines, then every point they held and every point they let go.
    virtual ~COffset_Grid();
    // Makes the list active (null: none), redraws old and new, refreshes nodes and the new
    // list's directions; false when it already is the active one.
    virtual bool activatePointList(COffset_PointList *list);
    virtual bool activatePointListByIndex(int i);
    // The grid has no faces: 0.
    virtual int collectFaceSurfaces(ZQ::List<NurbsSurf *> &surfaces);
    // Sets the use count of every grid point to the number of its occurrences in the lists.
    virtual void countVertexUses();
    // The grid has no seams: nothing.
    virtual void removeCoEdgesAt(CVertex<float, 3> *point);
    virtual bool hasSurfaces();
    // The grid reads no file: false.
    virtual bool readGrid(const char *fileName);
    // Deletes every poly-line, after a Yes to "delete all point lists ?" when ask is set and
    // there are any; the former number of lists (0 when answered No).
    virtual int deleteAllPointLists(bool ask);
    // An empty operation of the table: 0.
    virtual int emptyOperation(void *, void *, void *, void *, void *, void *);
    // Alt + right button: deletes the picked point of a poly-line.
    virtual bool onRightButtonDown(const CVertex<float, 3> &origin, const CVector<float, 3> &direction);
    // Release of the left button: ends the drag (clears the selection).
    virtual bool onLeftButtonUp(unsigned int a, unsigned int b);
    // The surface net's topology build and geometry pass.
    virtual bool buildTopology() = 0;
    virtual bool recomputeGeometry(bool draft, bool keepDrafts, bool changedOnly, TD::Face *face) = 0;
    // True when the flag changed.
    virtual bool setDepthDisplay(bool flag);
    virtual void setFaceDisplayFlag(bool flag);
    virtual void setMode(int m);
    virtual void setFaceDisplayMode(unsigned char m);
    // Takes the list out of the grid and deletes it; false (list kept) when it was not held
    // exactly once. A selected point that no list holds afterwards is no longer selected.
    virtual bool removePointList(COffset_PointList *list, bool redraw);
    // Shows or hides one poly-line; the point count when its points are shown, else 0.
    virtual int updatePointListDisplay(COffset_PointList *list, bool show);
    virtual int highlightActivePointList(bool show);

    // --- owner ------------------------------------------------------------------------------------
    void setMesh(Mesh::CBaseMesh *m) { mesh = m; }
    // Sends ownerMessage (0, 0) to ownerWindow and waits for it; false when either is unset.
    bool notifyOwner();
    void deleteProgress();

    // --- settings and lists -------------------------------------------------------------------------
    double getPickRadius() const { return pickRadius; }
    double getGapTolerance() const { return gapTolerance; }
    double getSimplifyTolerance() const { return simplifyTolerance; }
    double getAngleTolerance() const { return angleTolerance; }
    double getDrawFactor() const { return drawFactor; }
    void setDrawFactor(double f) { drawFactor = f; }
    int getPointSize() const { return pointSize; }
    int getPointDisplaySize() const { return 2 * pointSize; }
    void setNPercent(int n) { nPercent = n; }
    int getPointListCount() const { return pointLists.count; }
    COffset_PointList *getPointList(int i) const;
    int indexOfPointList(const COffset_PointList *list) const;
    // The largest list id, at least 0; a new list gets one more.
    int getMaxListId() const;

    // --- poly-lines ---------------------------------------------------------------------------------
    // The Delete key: removes the active list and activates the last one left.
    bool deleteActivePointList();
    // Remove the lists of exactly one point / without node / with exactly one node, until
    // none is left; the number removed.
    int removeSinglePointLists();
    int countSinglePointLists() const;
    int removeIsolatedPointLists();
    int removeDanglingPointLists();
    bool activateNextPointList();
    bool activatePreviousPointList();
    bool activatePointListNear(const CVertex<float, 3> &position);

    // --- grid points --------------------------------------------------------------------------------
    // Every point of the lists (ribbon lists on request) once per position, in coordinate
    // order; the set is emptied first and owns nothing.
    ZQ::SubSet<CVertex<float, 3>> &collectGridPoints(ZQ::SubSet<CVertex<float, 3>> &points, bool includeRibbons) const;
    // Of each list the first point closer than tolerance to position; the nearest of these
    // (the earlier list on ties), with its list in *list; null when none.
    CVertex<float, 3> *findNearestPoint(const CVertex<float, 3> &position, double tolerance,
                                        COffset_PointList **list, bool skipActive) const;
    // -1 for null; a grid point's stored count, or with recount its occurrences; for any other
    // point the number of lists holding a point within 0.001 of it.
    int getUseCount(CVertex<float, 3> *point, bool recount) const;
    bool getBoundingBox(CVertex<float, 3> &minimum, CVertex<float, 3> &maximum) const;
    bool hasGridPoints() const;

    // --- selection ----------------------------------------------------------------------------------
    void setSelectedPoint(CVertex<float, 3> *p);
    bool clearSelectedPoint();
    void setHighlightedPoint(CVertex<float, 3> *p);
    bool clearHighlightedPoint();

    // --- picks and mouse edits (net/grid_editing.cpp) -----------------------------------------------
    // The grid point nearest to the infinite pick line within pickRadius (unless meshOnly),
    // else with allowMesh the mesh hit; its record goes to hit and lastPick.
    bool pickPoint(const CVertex<float, 3> &origin, const CVector<float, 3> &direction,
                   Mesh::CBaseMesh::CBaseHitInfo &hit, bool allowMesh, bool meshOnly, bool nearestToOrigin);
    // A left click, the edit chosen by the keys held; true when an edit ran.
    bool onLeftClick(const CVertex<float, 3> &origin, const CVector<float, 3> &direction, unsigned int unused);
    // Selects the grid point under the cursor and activates its list.
    bool selectPointAt(const CVertex<float, 3> &origin, const CVector<float, 3> &direction);
    // Adds the picked point to the active list or to a new one; true when the pick succeeded.
    bool addPointAt(const CVertex<float, 3> &origin, const CVector<float, 3> &direction, bool newList);
    // Puts g, or the grid point within the snap tolerance of it, into the active list or a new
    // one; the list's answer.  g stays the caller's unless a list took it (use count 1).
    bool addGridPoint(Tamsid::CGridPoint *g, bool newList, bool fixedTolerance);
    COffset_PointList *findPointListNearLine(const CVertex<float, 3> &origin, const CVector<float, 3> &direction,
                                             bool withinPickRadius, bool skipActive) const;
    void setLineariseAnchor(CVertex<float, 3> *p);
    COffset_PointList *lineariseBetween(CVertex<float, 3> *a, CVertex<float, 3> *b, const CVector<float, 3> &direction);
    // Moves the selected point to the mesh under the cursor while the left button is held,
    // merging it into a point of another list within the snap tolerance (not with Shift) unless
    // the active list already holds that point.
    bool dragPoint(const CVertex<float, 3> &origin, const CVector<float, 3> &direction, bool snap);
    bool deletePointAt(const CVertex<float, 3> &origin, const CVector<float, 3> &direction);
    bool removeNearestPoint(const CVertex<float, 3> &position);
    bool activateNearestPointList(const CVertex<float, 3> &origin, const CVector<float, 3> &direction);
    // p is taken from the first list holding the point, q from the last other one.
    bool isTJunction(CVertex<float, 3> *point) const;
    bool isCrossing(CVertex<float, 3> *point) const;
    bool isOnRibbonList(CVertex<float, 3> *point) const;

    // --- joining and splitting (net/grid_join_split.cpp) -------------------------------------------
    // Key A: joins the two poly-lines ending at the node near position (of three ending there,
    // the two most nearly in line); false when nothing was joined.
    bool joinAtPoint(const CVertex<float, 3> &position);
    // One new list from the far end of a through v to the far end of b, with copies of the
    // points only a or b held; a and b are removed.  False (the first list that does not end
    // at v activated) for ribbons, null lists or v not an end of both.
    bool joinPointLists(COffset_PointList *a, COffset_PointList *b, CVertex<float, 3> *v);
    bool joinBestPair(COffset_PointList *a, COffset_PointList *b, COffset_PointList *c, CVertex<float, 3> *v);
    // Key X: splits the poly-line at the point near position into two (a ribbon into two
    // ribbon pieces), or frees a shared end of it by moving its own copy of the end along it.
    bool splitAtPoint(const CVertex<float, 3> &position);
    bool isFirstPoint(const CVertex<float, 3> *point, const COffset_PointList *list) const;
    bool isLastPoint(const CVertex<float, 3> *point, const COffset_PointList *list) const;
    // Deletes a point the grid takes out of use, dropping the grid's own references to it.
    void deletePoint(CVertex<float, 3> *p);

    // --- projection and node directions (net/grid_directions.cpp) -------------------------------------
    // Moves the given points (all of the non-ribbon lists without an array) onto the mesh along
    // their normals, reverting moves beyond 4.5 times the rms displacement; n > 1, false on abort.
    bool projectGrid(CProgress *progress, ZQ::List<CVertex<float, 3> *> *points);
    int updateListDirections(COffset_PointList *list);
    bool updatePointDirections(CVertex<float, 3> *point);
    bool computeCrossDirections(CVertex<float, 3> *point);
    bool orientAtTJunction(CVertex<float, 3> *point);
    bool orientAtCrossing(CVertex<float, 3> *point);
    // Key B: the next flag state (0 both, 1, 2, -1 none); -1 when no grid point is near.
    int cycleNodeDirections(CVertex<float, 3> *point);
    bool getStemDirection(CVertex<float, 3> *point, CVector<float, 3> &direction);

    // --- display (net/grid_display.cpp) -------------------------------------------------------------
    void redrawPointLists(bool show);
    int redrawPointListsThrough(bool show, CVertex<float, 3> *point);
    bool updateNodeDisplay(bool show);
    bool addNodeMarker(CVertex<float, 3> *point, COpenGLEntity *nodeEntity);
    void showSelectedPoint(bool show);
    void showHighlightedPoint(bool show);
    void setPointSize(int n);
    void setPointsEditable(bool flag);
    void setCurveColourSwitch(bool flag);
    bool showNodesWhileShift();

protected:
    // The hooks the edits call after a change; they do nothing.
    bool changeHook(bool) { return false; }
    bool positionHook(const CVertex<float, 3> &, bool) { return false; }

private:
    COffset_Grid(const COffset_Grid &) = delete;
    COffset_Grid &operator=(const COffset_Grid &) = delete;

    // Points of deleted lists that no list may hold any more; freed with the grid.
    ZQ::List<CVertex<float, 3> *> releasedPoints;

    // Activates the list `step` places from the active one in list order, wrapping around (the
    // first list when none is active); false for an empty grid or an active list it does not hold.
    bool activateNeighbourList(int step);
    // The selection and the highlight: the pointer and its marker (shown with a point; with
    // null the marker stays until the next marker change; clearing removes it).
    void markPoint(CVertex<float, 3> *&slot, CVertex<float, 3> *p, void (COffset_Grid::*show)(bool));
    bool unmarkPoint(CVertex<float, 3> *&slot, void (COffset_Grid::*show)(bool));
    // Deletes the list and keeps its points for the grid's end; a selected point no list holds any
    // more is no longer selected.
    void deleteList(COffset_PointList *list);
    // Steps shared by the removal of single-point, isolated and dangling lists.
    template <class Test>
    int removeListsWhere(Test test);
    // The flag state of a grid point (0 both, 1, 2, -1 none) and its setting.
    static int flagState(const Tamsid::CGridPoint *g);
    static void writeFlagState(Tamsid::CGridPoint *g, int state);
    // Which of the point's directions point to the far side of the bar at a T-junction;
    // both where there is no stem.
    void farSides(Tamsid::CGridPoint *g, bool &far1, bool &far2);
};

// Hits of the line with the mesh into hit: through the centroid hash, then (unless
// nearestToOrigin, with fallback) the facets near the line and the nearest boundary; the
// hit nearest to origin or the first of the sorted hits.
bool hitMeshAlongLine(Mesh::CBaseMesh &mesh, const CVertex<float, 3> &origin, const CVector<float, 3> &direction,
                      Mesh::CBaseMesh::CBaseHitInfo &hit, bool bothSides, bool nearestToOrigin, bool fallback);
