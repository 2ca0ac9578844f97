// The point and vertex-list entities.
#include <GL/gl.h>

#include "nurbs/parametric_geometry.h"
#include "plugin/gl_entities.h"
#include "display/gl_markers.h"

// ---- COpenGLPoint ---------------------------------------------------------------------------

COpenGLPoint::COpenGLPoint() : position(), pointColor(0.0f, 0.0f, 0.0f, 1.0f), flag(false), pointSize(1.0) {}

COpenGLPoint::~COpenGLPoint() {}

int COpenGLPoint::draw()
{
    // A clean entity records nothing here and only calls its list.
    beginCompile();
    if (dirty) {
        // Nothing brackets these state changes with beginDraw and endDraw, so the disables
        // recorded in the list stay in effect after each call of it.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glPointSize(GLfloat(pointSize));
        glColor3f(pointColor.red, pointColor.green, pointColor.blue);
        glBegin(GL_POINTS);
        glVertex3fv(position.coords);
        glEnd();
    }
    return endCompileAndCall();
}

// ---- COpenGLVertexList ----------------------------------------------------------------------

COpenGLVertexList::COpenGLVertexList() : markerType(2), markerSize(1.0), useDepthTest(false), vertices() {}

COpenGLVertexList::~COpenGLVertexList() {}

int COpenGLVertexList::draw()
{
    beginCompile();
    // With fewer than two vertices the list is still opened and closed empty, and dirty is
    // cleared, so vertices added later show only after invalidate.
    if (dirty && vertices.count > 1) {
        // Pushing the attributes here and popping them at endDraw undoes the lighting, depth, size
        // and colour changes whenever the list is called.
        beginDraw();
        glDisable(GL_LIGHTING);
        depthSwitch(useDepthTest);
        // One frame for all markers: the view does not change during the recording.
        glTools::CMarkerFrame *frame = glTools::makeMarkerFrame();
        glColor3f(color.red, color.green, color.blue);
        glPointSize(GLfloat(markerSize));
        // Only shape 2 uses the line width, so only that shape gets it set from markerSize.
        if (markerType == 2)
            glLineWidth(GLfloat(markerSize));
        for (int i = 0; i < vertices.count; ++i) {
            const CVertex<float, 3> &v = vertices.items[i];
            glTools::drawMarker(v[0], v[1], v[2], unsigned(markerType), false, frame, 1.0);
        }
        delete frame;
        endDraw();
    }
    return endCompileAndCall();
}

// ---- COpenGLVertexList_0 --------------------------------------------------------------------

COpenGLVertexList_0::COpenGLVertexList_0() : vertices()
{
    name.assign("VertexList");
}

COpenGLVertexList_0::~COpenGLVertexList_0() {}

int COpenGLVertexList_0::draw()
{
    beginCompile();
    // As in COpenGLVertexList::draw, a list with fewer than two vertices is recorded empty and
    // dirty is cleared.
    if (dirty && vertices.count > 1) {
        beginDraw();
        // The width, depth and lighting changes sit inside beginDraw and endDraw, so they are
        // undone after the strip.
        glLineWidth(5.0f);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glColor3d(1.0, 0.0, 0.0);
        glBegin(GL_LINE_STRIP);
        for (int i = 0; i < vertices.count; ++i)
            glVertex3fv(vertices.items[i].coords);
        glEnd();
        endDraw();
    }
    return endCompileAndCall();
}
