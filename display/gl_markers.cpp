/*
 * Draws small marker symbols and stippled circles into the current OpenGL context in immediate
 * mode. drawMarker takes or builds a CMarkerFrame (screen axes plus a half-size derived from the
 * viewport's model width) and stores the marker point in it. For the planar shapes, screenVertex
 * forms each corner from that point plus multiples of the right and up axes, so these shapes face
 * the viewer at any rotation. The other shapes push the model-view matrix, translate to the point
 * and pop it afterwards. The dashed circles place a stippled line strip through the window/model
 * conversions of gl_projection.
 */
#include "display/gl_markers.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <iostream>

#include "display/gl_projection.h"

namespace glTools {

namespace {

// Full turn in radians, used to step around the polygonal circles.
const double twoPi = 6.283185307179586;

// The corner P + a R + b U of a screen-plane shape, given to OpenGL.
void screenVertex(CMarkerFrame &f, double a, double b)
{
    // The corner is built in the frame's scratch vertex and handed to glVertex3dv by pointer, so
    // only one corner exists at a time.
    for (int i = 0; i < 3; ++i)
        f.corner[i] = f.position[i] + a * f.rightAxis[i] + b * f.upAxis[i];
    glVertex3dv(f.corner.coords);
}

}  // namespace

CMarkerFrame::CMarkerFrame()
    : size(0.0), depth(3), right(3), up(3), depthAxis(), rightAxis(), upAxis(), position{0.0, 0.0, 0.0}, corner()
{
}

CMarkerFrame::~CMarkerFrame() {}

CMarkerFrame *makeMarkerFrame()
{
    CMarkerFrame *f = new CMarkerFrame;
    // For a viewport 600 pixels wide, s is the model length of 2 pixels, so a plus or square spans
    // about 4 pixels at any zoom.
    f->size = viewportModelWidth() / 300.0;
    // screenAxes returns the depth row and writes right and up; the copies into fixed
    // three-component vectors are what screenVertex reads.
    f->depth = screenAxes(f->right, f->up);
    for (int i = 0; i < 3; ++i) {
        f->depthAxis[i] = f->depth[i];
        f->rightAxis[i] = f->right[i];
        f->upAxis[i] = f->up[i];
    }
    return f;
}

void drawMarker(double x, double y, double z, unsigned int shape, bool ownColour, CMarkerFrame *frame,
                double factor)
{
    CMarkerFrame *temporary = nullptr;
    // Without a caller's frame, one is built for this call and deleted at the end, which repeats
    // the viewport and matrix queries for every marker; a caller drawing many markers can pass one
    // frame instead.
    if (!frame)
        frame = temporary = makeMarkerFrame();
    CMarkerFrame &f = *frame;
    f.size *= factor;
    const double s = f.size;
    f.position[0] = x;
    f.position[1] = y;
    f.position[2] = z;

    switch (shape) {
    case 0:
        if (ownColour)
            glColor3d(1.0, 0.0, 0.0);
        // Two separate strips, so the horizontal and vertical arms are not joined by a stray
        // segment.
        glBegin(GL_LINE_STRIP);
        screenVertex(f, -s, 0.0);
        screenVertex(f, s, 0.0);
        glEnd();
        glBegin(GL_LINE_STRIP);
        screenVertex(f, 0.0, -s);
        screenVertex(f, 0.0, s);
        glEnd();
        break;
    case 1:
        if (ownColour)
            glColor3d(0.1, 0.1, 0.9);
        glBegin(GL_LINE_STRIP);
        screenVertex(f, -s, -s);
        screenVertex(f, s, s);
        glEnd();
        glBegin(GL_LINE_STRIP);
        screenVertex(f, -s, s);
        screenVertex(f, s, -s);
        glEnd();
        break;
    case 2:
        if (ownColour)
            glColor3d(0.2, 0.8, 0.0);
        glBegin(GL_LINE_LOOP);
        screenVertex(f, -s, -s);
        screenVertex(f, s, -s);
        screenVertex(f, s, s);
        screenVertex(f, -s, s);
        glEnd();
        break;
    case 3:
        if (ownColour)
            glColor3d(0.8, 0.0, 0.7);
        glBegin(GL_LINE_LOOP);
        // The base sits at -s/2 and the apex at s/1.7 (about 0.59 s), so the triangle is roughly
        // centred on the point.
        screenVertex(f, -s, -s / 2.0);
        screenVertex(f, s, -s / 2.0);
        screenVertex(f, 0.0, s / 1.7);
        glEnd();
        break;
    case 4:
        if (ownColour)
            glColor3d(0.9, 0.1, 0.1);
        glBegin(GL_LINE_LOOP);
        screenVertex(f, -s, s / 2.0);
        screenVertex(f, s, s / 2.0);
        screenVertex(f, 0.0, -s / 1.7);
        glEnd();
        break;
    case 5: {
        // This shape always sets grey, whatever ownColour says. The sphere has only 3 slices and 3
        // stacks; when no quadric is made nothing is drawn, but the matrix push and pop still pair
        // up.
        glColor3d(0.6, 0.6, 0.6);
        GLUquadric *quadric = gluNewQuadric();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glTranslated(x, y, z);
        if (quadric)
            gluSphere(quadric, 0.75 * s, 3, 3);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        if (quadric)
            gluDeleteQuadric(quadric);
        break;
    }
    case 6: {
        GLfloat colour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        // Reads the current colour, prints it, and fills a 3 x 3 block of RGBA pixels with it at
        // the raster position of the point.
        glGetFloatv(GL_CURRENT_COLOR, colour);
        std::cout << "curCol=" << colour[0] << " " << colour[1] << " " << colour[2] << std::endl;
        GLfloat block[9 * 4];
        for (int i = 0; i < 9; ++i)
            for (int k = 0; k < 4; ++k)
                block[4 * i + k] = colour[k];
        glRasterPos3d(x, y, z);
        glDrawPixels(3, 3, GL_RGBA, GL_FLOAT, block);
        break;
    }
    case 7: {
        if (ownColour)
            glColor3d(1.0, 0.6, 0.6);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glTranslated(x, y, z);
        // Scaling by 2s turns the unit squares at ±1 into squares of half-width 2s, lying in the
        // model's xy, yz and xz planes rather than in the screen plane.
        glScaled(2.0 * s, 2.0 * s, 2.0 * s);
        glBegin(GL_LINE_LOOP);
        glVertex3d(-1, -1, 0);
        glVertex3d(1, -1, 0);
        glVertex3d(1, 1, 0);
        glVertex3d(-1, 1, 0);
        glEnd();
        glBegin(GL_LINE_LOOP);
        glVertex3d(0, -1, -1);
        glVertex3d(0, 1, -1);
        glVertex3d(0, 1, 1);
        glVertex3d(0, -1, 1);
        glEnd();
        glBegin(GL_LINE_LOOP);
        glVertex3d(-1, 0, -1);
        glVertex3d(1, 0, -1);
        glVertex3d(1, 0, 1);
        glVertex3d(-1, 0, 1);
        glEnd();
        glPopMatrix();
        break;
    }
    case 8: {
        // The radius comes from factor and the viewport width alone, not from the frame's size; 11
        // vertices close a 10-segment circle at height z.
        const double r = factor * viewportModelWidth() / 500.0;
        glBegin(GL_LINE_STRIP);
        for (int i = 0; i <= 10; ++i) {
            const double a = twoPi * i / 10.0;
            glVertex3d(x + r * std::cos(a), y + r * std::sin(a), z);
        }
        glEnd();
        break;
    }
    default:
        std::cout << "undefined shape=" << shape << std::endl;
        break;
    }
    // Null when the caller supplied the frame, so only the temporary frame is freed.
    delete temporary;
}

void drawDashedCircleAtWindow(int x, int y, int size, unsigned short pattern, int stippleFactor)
{
    // Segment count is half the size, at least 2: a size of 40 gives 20 segments.
    int n = size / 2;
    if (n < 2)
        n = 2;
    // The rectangle uses the caller's matrices; everything after the identity load below uses the
    // projection alone.
    glRecti(x, y, x + size, y + size);

    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    int x2 = x + size, y2 = y;
    // The radius is the model length of size pixels along the window row, computed after the
    // identity load like the centre.
    const double r = windowDistanceInModel(x, y, x2, y2);
    Vector c;
    // The window point is unprojected at depth 0.5, between the near and far planes.
    unprojectFromWindow(c, x, y, 0.5);
    std::cout << "dPos new= ";
    writeVector(std::cout, c);
    std::cout << std::endl;

    // Stippling is enabled only around this strip and disabled right after it.
    glLineStipple(stippleFactor, pattern);
    glEnable(GL_LINE_STIPPLE);
    glBegin(GL_LINE_STRIP);
    for (int i = 0; i <= n; ++i) {
        const double a = twoPi * i / n;
        glVertex3d(c[0] + r * std::cos(a), c[1] + r * std::sin(a), c[2]);
    }
    glEnd();
    glDisable(GL_LINE_STIPPLE);
    glPopMatrix();
}

void drawDashedCircle(const double centre[3], double radius, unsigned short pattern, int stippleFactor)
{
    int viewport[4];
    getViewport(viewport);
    const double w = double(viewport[2] - viewport[0]);
    double pixels = std::ceil(radius / viewportModelWidth() * w);
    // A radius far beyond the view (or a degenerate view) is drawn with a bounded
    // number of segments.
    if (!(pixels < 20000.0))
        pixels = 20000.0;
    if (!(pixels > 0.0))
        pixels = 0.0;
    // Half the pixel radius, at least 2: a radius of 10% of the model width on an 800-pixel
    // viewport gives 80 pixels and 40 segments.
    int n = int(pixels) / 2;
    if (n < 2)
        n = 2;

    int wx = 0, wy = 0;
    float wz = 0.0f;
    // The window position is taken with the caller's matrices, before the identity load further
    // down.
    const bool projected = projectToWindow(Vector(centre, 3), wx, wy, wz);

    // Each axis arm reaches radius / 7.5 to each side of the centre, along the model axes; this
    // cross is drawn even when the projection fails.
    const double d = radius / 7.5;
    glBegin(GL_LINES);
    glVertex3d(centre[0] - d, centre[1], centre[2]);
    glVertex3d(centre[0] + d, centre[1], centre[2]);
    glVertex3d(centre[0], centre[1] - d, centre[2]);
    glVertex3d(centre[0], centre[1] + d, centre[2]);
    glVertex3d(centre[0], centre[1], centre[2] - d);
    glVertex3d(centre[0], centre[1], centre[2] + d);
    glEnd();
    // Without a window position of the centre there is no place for the circle.
    if (!projected)
        return;

    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    Vector e;
    // Unprojecting under the identity model-view gives the centre in eye coordinates, so a circle
    // in the xy plane around it lies in the screen plane; projectToWindow and unprojectFromWindow
    // use the same y flip, so the centre round-trips.
    unprojectFromWindow(e, wx, wy, double(wz));
    glTranslated(e[0], e[1], e[2]);
    glLineStipple(stippleFactor, pattern);
    glEnable(GL_LINE_STIPPLE);
    glBegin(GL_LINE_STRIP);
    for (int j = 0; j <= n; ++j) {
        const double a = twoPi * j / n;
        glVertex3d(radius * std::cos(a), radius * std::sin(a), 0.0);
    }
    glEnd();
    glDisable(GL_LINE_STIPPLE);
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

}  // namespace glTools
