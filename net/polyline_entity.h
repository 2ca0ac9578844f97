#pragma once
// COpenGLPointList: the display entity of one poly-line of the grid (COffset_PointList), which
// draws the poly-line's curve, the line and its points.

#include "containers/vertex.h"
#include "plugin/gl_entity.h"

class COffset_PointList;
class CParametricGeometry;

// ---------------------------------------------------------------------------------------------
// One poly-line of the grid: the curve through its points (the poly-line's own geometry, in its
// own colour or curveColor), the poly-line and its points.  The owner key is the poly-line.
class COpenGLPointList : public COpenGLEntity {
public:
    CColorRGBA lineColor;
    CColorRGBA curveColor;
    CColorRGBA pointColor;
    bool useDepthTest;
    double lineWidth;
    double pointSize;
    COffset_PointList *pointList;  // not owned

    COpenGLPointList();
    ~COpenGLPointList() override;
    // Records nothing without a poly-line.
    int draw() override;
    // Inside the recording: line width 2 and curveColor, the geometry (when there is one) by
    // its own draw operation with its own colour; then the line strip through the points in
    // lineWidth and lineColor and the points in pointSize and pointColor.
    void recordPolyline(CParametricGeometry *geometry, CVertex<float, 3> *const *points, int count);
};
