#pragma once
// The faceting records of trimmed faces: the quadrilaterals and triangles of a face's parameter
// domain, the pieces of its iso-line wireframe, and the triangle of a polygon triangulation.
// A face owns at most one CFaceter, its render cache, until the face drops it.

#include <vector>

#include "containers/list.h"
#include "containers/tuple.h"
#include "containers/vertex.h"

class CFace;
class CVertexList;
class TriangulatorCalls;
class Vector;

// A quadrilateral in (u, v): corner k is (u[k], v[k]).
struct quadDataType {
    double u[4];
    double v[4];

    quadDataType() : u{0, 0, 0, 0}, v{0, 0, 0, 0} {}
    // Corner k from the first two coordinates of point k.
    quadDataType(const CVertex<double, 3> &p0, const CVertex<double, 3> &p1, const CVertex<double, 3> &p2,
                 const CVertex<double, 3> &p3)
        : u{p0[0], p1[0], p2[0], p3[0]}, v{p0[1], p1[1], p2[1], p3[1]}
    {
    }
};

// A triangle in (u, v): corner k is (u[k], v[k]).
struct triDataType {
    double u[3];
    double v[3];

    triDataType() : u{0, 0, 0}, v{0, 0, 0} {}
    // The u and v of corner 0, then of corner 1, then of corner 2.
    triDataType(double u0, double v0, double u1, double v1, double u2, double v2) : u{u0, u1, u2}, v{v0, v1, v2} {}
    // Corner k from the first two coordinates of point k.
    triDataType(const CVertex<double, 3> &p0, const CVertex<double, 3> &p1, const CVertex<double, 3> &p2)
        : u{p0[0], p1[0], p2[0]}, v{p0[1], p1[1], p2[1]}
    {
    }
};

// A triangle of a polygon triangulation: three vertex indices into its owner ring.
class CTGFace {
public:
    int corner[3];
    CVertexList *owner;  // not owned

    CTGFace(CVertexList *ring, int a, int b, int c) : corner{a, b, c}, owner(ring) {}
    // The owner's vertex at corner[k], taken cyclically.
    CVertex<double, 3> *vertex(int k) const;
};

// The faceting of a trimmed face in its (u, v) domain.  Quads run counter-clockwise unless the
// face is reversed; polylines are read in pairs of points (0-1, 2-3, ...), each pair one piece.
//
// The cut-cell faceting lays a grid over the domain (MeshType 1: spaced by the chord error
// MeshArcTol; 2 and any other value below 32: spaced by the length MeshDistance), flags every
// node inside or outside the face's boundary polygon, makes a quad of every cell with four inside
// corners and closes the cells the boundary cuts with the boundary's own vertices: triangulated,
// or (MeshType 2) split into quads.  MeshType 32 and above gives the iso-line wireframe only.
// Every cell a loop reaches into is checked: when the pieces of its rules do not cover the face's
// part of the cell (a loop grazing a grid line, a cell crossed by two loops, a hole inside a
// cell, quads whose chords cut off the loop's bends), that part is triangulated from the cell's
// edges and the loop edges in it (MeshType 2: three quads per triangle).  The check keeps every
// loop in the cell to a thousandth of its own area, and leaves no point inside a hole covered,
// however small the hole against the cell.  When the pieces still do not cover the boundary
// polygon's area (within the grid), and the polygon lies on the surface's domain, the face's
// domain triangulated whole with points inside, refined until it lies as near the surface as
// the cut cells, replaces them; a faceting that stays off its trim is named by one line
// ("faceting: face in u [..] v [..] with n loops: " and what is off: a hole its cells do not
// keep, the area missed).  Loops that make no face (a hole crossing the outer loop or another
// hole, lying outside the outer loop or inside another hole, or enclosing the outer loop) keep
// the cut cells' pieces and are named by that line, the first such hole with what it does.
class CFaceter {
public:
    ZQ::List<quadDataType> quads;                     // quadrilaterals in (u, v)
    ZQ::List<triDataType> triangles;                  // triangles in (u, v)
    ZQ::List<ZQ::List<tuple<float, 2>>> polylines;    // iso-line and loop pieces
    ZQ::List<tuple<float, 2>> crossings;              // crossings of the iso-line pieces

    CFaceter() {}
    virtual ~CFaceter() {}

    // The cut-cell faceting (the face's boundary polygon is rebuilt first); answers the number
    // of quads (for MeshType 32 and above the answer of traceIsoLines).  An untrimmed face gives
    // the cells of its Greville grid as quads, whatever MeshType says.
    int facetFace(CFace &face);
    // The face's parameter domain through the triangulator ("zp": loop points only, no retry)
    // into triangles; answers the number of triangles, 0 when the triangulator failed or the
    // loops hold fewer than three points (" no valid triangles possible pointCount = " n).
    int facetFaceDelaunay(CFace &face, TriangulatorCalls *calls = nullptr);

    // The iso-line wireframe: the inside pieces of the u-lines and v-lines of the face's knot
    // grid (fewer than 10 values refined by 5 per interval; the end u-lines moved 1e-6 inwards),
    // one polyline per line with pieces (u-lines first), their crossings, then one closed
    // polyline per loop.  A face without loops gets its Greville quads instead.  Answers the
    // number of polylines (of quads for a face without loops).
    int traceIsoLines(CFace &face);
    // Appends the crossings of the pieces of vLine with the pieces of the first nU polylines
    // (u-lines: u = their first point's u), bounds included; answers how many.
    static int addCrossings(const ZQ::List<ZQ::List<tuple<float, 2>>> &lines, int nU,
                            const ZQ::List<tuple<float, 2>> &vLine, ZQ::List<tuple<float, 2>> &out);

private:
    CFaceter(const CFaceter &) = delete;
    CFaceter &operator=(const CFaceter &) = delete;
};

// Corner steps of the faceting grid.  The corners of cell (i, j) have the even codes 0 = (i, j),
// 2 = (i + 1, j), 4 = (i + 1, j + 1), 6 = (i, j + 1), counter-clockwise.  Each step writes a node
// and answers true; another code prints "wrong this orientation !" ("wrong next ...",
// "wrong prev ...") and answers false.
bool thisCorner(int i, int j, int code, int &ni, int &nj);
bool nextCorner(int i, int j, int code, int &ni, int &nj);
bool prevCorner(int i, int j, int code, int &ni, int &nj);
inline int rotateCorner(int code) { return (code + 2) % 8; }

// corner = the node of corner `code` of cell (i, j); nextCut / nextEdge and prevCut / prevEdge =
// the first crossing of the polygon (CVertexList::firstCrossing) on the cell edge from that
// corner toward the next and toward the previous corner.  A node outside the grid prints
// "wrong indices!=" with the index and answers false.  True only when both crossings exist.
// Edges k with (*bridges)[k] >= 0 are passed over in the crossing search.
bool cutCellCorner(int i, int j, const Vector &U, const Vector &V, int code, CVertex<double, 3> &corner,
                   CVertex<double, 3> &nextCut, CVertex<double, 3> &prevCut, const CVertexList &polygon,
                   int &nextEdge, int &prevEdge, const std::vector<int> *bridges = nullptr);

// The keyhole bridges of a boundary polygon (CFace::buildBoundaryPolygon joins each hole by an
// edge there and the same edge back): per edge k the index of the edge that runs back over it,
// -1 for an edge of a loop.
std::vector<int> keyholeBridges(const CVertexList &polygon);

// The parameter intervals (t0, t1) of the segment p0p1 whose ends are consecutive crossings with
// the polygon and whose midpoint lies inside it, in order along the segment; none unless the
// segment crosses the polygon at least twice.
void insideIntervals(const CVertexList &polygon, const CVertex<double, 3> &p0, const CVertex<double, 3> &p1,
                     ZQ::List<double> &intervals);
