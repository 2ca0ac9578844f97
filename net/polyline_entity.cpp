// The display entity of a poly-line of the grid.
#include "net/polyline_entity.h"

#include <GL/gl.h>

#include "net/point_list.h"
#include "nurbs/parametric_geometry.h"

COpenGLPointList::COpenGLPointList()
    : lineColor(0.0f, 0.0f, 0.0f, 1.0f),
      curveColor(0.0f, 0.0f, 0.0f, 1.0f),
      pointColor(0.0f, 0.0f, 0.0f, 1.0f),
      useDepthTest(false),
      lineWidth(1.0),
      pointSize(1.0),
      pointList(nullptr)
{
}

COpenGLPointList::~COpenGLPointList() {}

void COpenGLPointList::recordPolyline(CParametricGeometry *geometry, CVertex<float, 3> *const *points, int count)
{
    glLineWidth(2.0f);
    glColor3f(curveColor.red, curveColor.green, curveColor.blue);
    if (geometry)
        geometry->draw(0.01, true, false);

    glLineWidth(GLfloat(lineWidth));
    glColor3f(lineColor.red, lineColor.green, lineColor.blue);
    glBegin(GL_LINE_STRIP);
    for (int i = 0; i < count; ++i)
        glVertex3fv(points[i]->coords);
    glEnd();

    glPointSize(GLfloat(pointSize));
    glColor3f(pointColor.red, pointColor.green, pointColor.blue);
    glBegin(GL_POINTS);
    for (int i = 0; i < count; ++i)
        glVertex3fv(points[i]->coords);
    glEnd();
}

int COpenGLPointList::draw()
{
    beginCompile();
    if (dirty && pointList) {
        beginDraw();
        depthSwitch(useDepthTest);
        glDisable(GL_LIGHTING);
        // The curve of the poly-line (built when it has none; a ribbon keeps its own), then the
        // line and its points.
        CParametricGeometry *curve = pointList->getGeometry();
        if (!curve && !pointList->isRibbon)
            curve = pointList->getCurve();
        recordPolyline(curve, pointList->points.items, pointList->points.count);
        endDraw();
    }
    return endCompileAndCall();
}
