#pragma once
// Data points of the fitting code, their arrays and index subsets, and the point
// block of the point-cloud grid.

#include "containers/array.h"
#include "containers/vector.h"

class MessPunkt {
public:
    Vector Point;       // the position (3 components in practice)
    Vector uv;          // parameter: 1 component on a curve, 2 on a surface
    Vector Normal;      // unit normal when set
    Vector SurfNormal;  // normal of the fitted surface at the point
    Vector auxVector;   // fifth direction slot (binary record only)
    Vector Tangent;     // unit tangent when set
    Vector ot;          // Tangent x Normal when both are 3-dimensional
    double AbsErr;      // absolute error, 0
    double weight;      // weight in a fit, 1
    double dist2;       // squared distance to the fitted geometry; 1e10: never inverted
    double paramDirection[2];  // (du, dv) for paramMode 3; (0, 0)
    int paramMode;      // 1 free, 2 fixed, 3 moves only across paramDirection
    int group;          // group number, 0
    int spanU;          // knot span of uv in u, -1 until inverted
    int spanV;          // knot span of uv in v, -1 until inverted
    int side;           // +1 / -1 side of the fitted surface (or a producer's tag), 0
    int boundaryCode;   // 0 inside, 1..4 boundary side, 9 not yet inverted

    MessPunkt();
    MessPunkt(const Vector &point, const Vector &uv);
    MessPunkt(const Vector &point, const Vector &uv, const Vector &normal);
    MessPunkt(const MessPunkt &p);
    MessPunkt &operator=(const MessPunkt &p);
    ~MessPunkt();

    // View of the first three components of Point.
    Vector3d pointView() const;
};

// Two data points are equal when their positions are (nearlyEqual): the search
// of a data-point array finds a point by its position.
inline bool operator==(const MessPunkt &a, const MessPunkt &b) { return nearlyEqual(a.Point, b.Point); }

typedef ZQ::Array<MessPunkt> CMessPunktArray;

// An index selection over a data-point array that never copies points.  An index
// may appear more than once and in any order.
class CMessPunktSubset {
public:
    IntArray indices;       // the selected point indices, in selection order
    CMessPunktArray *base;  // not owned

    // No indices; an index buffer of capacity min(base count, 10).
    explicit CMessPunktSubset(CMessPunktArray &base);

    // Selects every point of the base array, in index order.
    void selectAll();

    // The i-th selected point (no bounds check).
    MessPunkt &operator[](int i) { return base->items[indices.items[i]]; }
    const MessPunkt &operator[](int i) const { return base->items[indices.items[i]]; }

    int size() const { return indices.count; }
    int append(int index) { return indices.append(index); }
    void clear(bool freeStorage = false) { indices.clear(freeStorage); }
};

// The block of the point-cloud grid: an index list over a packed coordinate
// Vector (x, y, z per point) that the block does not own, and the two corners of
// its bounding box.  Position i of a block is the i-th entry of `indices`.
class CPointBlock {
public:
    IntArray indices;
    Vector *points;  // not owned
    Vector min;
    Vector max;

    CPointBlock() : points(nullptr) {}
    // An empty block over `coordinates` with an index buffer of `capacity` entries and empty
    // corners.
    explicit CPointBlock(Vector *coordinates, int capacity = 10) : indices(capacity), points(coordinates) {}
    // Releases the index buffer and the two corners, never the point Vector.
    ~CPointBlock() {}

    CPointBlock(const CPointBlock &) = delete;
    CPointBlock &operator=(const CPointBlock &) = delete;

    int size() const { return indices.count; }

    // Sets min and max to the bounds of the block's points: both get three components and
    // start at (1e10, 1e10, 1e10) and (-1e10, -1e10, -1e10); min takes a coordinate that is
    // not >= it, max one that is greater.  A block without entries keeps that inverted box.
    void computeBoundingBox();

    // View of the point behind position i.
    Vector3d pointView(int i) const { return points->pointView(indices.items[i]); }
    // The three doubles of the point behind position i.
    double *pointData(int i) const { return points->data + 3 * indices.items[i]; }
};
