#pragma once
// CEstimatePolygonNormal: the unit normal of a polygon given by corner points, from the cross
// products of the sides at every second corner (corners 1, 3, 5, ...). It serves the facing test
// of the flat mesh offset: an offset polygon whose estimate turns against its source facet has
// folded over.

#include "containers/list.h"
#include "containers/vertex.h"

class CEstimatePolygonNormal {
public:
    CVertex<float, 3> previous;  // the side into the corner
    CVertex<float, 3> current;   // scratch corner / side
    CVertex<float, 3> next;      // the side out of the corner
    CVector<float, 3> normal;    // the result
    CVector<float, 3> cross;     // the product at one corner

    CEstimatePolygonNormal() {}
    virtual ~CEstimatePolygonNormal() {}

    // False (normal untouched) below 3 corners; else true with the unit normal in `normal`, the
    // zero vector for collinear corners.
    bool estimate(const ZQ::List<CVertex<float, 3> *> &corners);

private:
    CEstimatePolygonNormal(const CEstimatePolygonNormal &) = delete;
    CEstimatePolygonNormal &operator=(const CEstimatePolygonNormal &) = delete;
};
