/*
 * Converts between model coordinates and window pixels by reading the viewport and the model-view
 * and projection matrices from the current OpenGL context at each call and passing them to
 * gluProject or gluUnProject. Window y is flipped against the viewport height in both directions,
 * so projectToWindow and unprojectFromWindow invert each other. unprojectRay underlies the
 * distance and direction helpers: each casts rays through two window points and compares their
 * near- and far-plane points. screenAxes instead multiplies the upper-left matrix blocks directly.
 */
#include "display/gl_projection.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <iostream>

namespace glTools {

namespace {

// Divides by max(|v|, 2.2e-16): a zero vector stays zero.
void normalizeDirection(Vector &v)
{
    double s = 0.0;
    for (int i = 0; i < v.n; ++i)
        s += v[i] * v[i];
    double length = std::sqrt(s > 0.0 ? s : 0.0);
    // The floor keeps the division finite, so a zero vector stays zero instead of becoming NaN.
    if (length < 2.2e-16)
        length = 2.2e-16;
    for (int i = 0; i < v.n; ++i)
        v[i] /= length;
}

double distance3(const Vector &a, const Vector &b)
{
    double s = 0.0;
    for (int i = 0; i < 3; ++i)
        s += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(s > 0.0 ? s : 0.0);
}

}  // namespace

void getViewport(int viewport[4])
{
    glGetIntegerv(GL_VIEWPORT, viewport);
}

int viewportX()
{
    int v[4];
    getViewport(v);
    return v[0];
}

int viewportY()
{
    int v[4];
    getViewport(v);
    return v[1];
}

int viewportWidth()
{
    int v[4];
    getViewport(v);
    return v[2];
}

int viewportHeight()
{
    int v[4];
    getViewport(v);
    return v[3];
}

bool projectToWindow(const Vector &point, int &x, int &y, float &depth)
{
    GLint viewport[4];
    GLdouble modelView[16], projection[16];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    GLdouble wx = 0.0, wy = 0.0, wz = 0.0;
    if (gluProject(point[0], point[1], point[2], modelView, projection, viewport, &wx, &wy, &wz) != GL_TRUE)
        return false;
    depth = float(wz);
    x = int(wx);
    // Only the height is used in the flip: with height 600, a window y of 100 from the bottom
    // becomes 500 from the top.
    y = viewport[3] - int(wy);
    return true;
}

int unprojectFromWindow(Vector &point, int x, int y, double depth)
{
    point.resize(3);
    GLint viewport[4];
    GLdouble modelView[16], projection[16];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    // The same flip turns the top-based y back into OpenGL's bottom-based one before unprojecting.
    return gluUnProject(double(x), double(viewport[3] - y), depth, modelView, projection, viewport,
                        &point.data[0], &point.data[1], &point.data[2]);
}

void unprojectRay(int &x, int &y, Vector &nearPoint, Vector &farPoint)
{
    nearPoint.resize(3);
    farPoint.resize(3);
    GLint viewport[4];
    GLdouble modelView[16], projection[16];
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (glGetError() != GL_NO_ERROR)
        std::cout << "getViewport error" << std::endl;
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    if (glGetError() != GL_NO_ERROR)
        std::cout << "getModelView error" << std::endl;
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    if (glGetError() != GL_NO_ERROR)
        std::cout << "getProjection error" << std::endl;
    const double wx = double(x);
    // Both planes share this flipped window point; depth 0 gives the near point and 1 the far
    // point.
    const double wy = double(viewport[3] - y);
    if (gluUnProject(wx, wy, 0.0, modelView, projection, viewport, &nearPoint.data[0], &nearPoint.data[1],
                     &nearPoint.data[2]) != GL_TRUE)
        std::cout << "gluUnproject error" << std::endl;
    if (gluUnProject(wx, wy, 1.0, modelView, projection, viewport, &farPoint.data[0], &farPoint.data[1],
                     &farPoint.data[2]) != GL_TRUE)
        std::cout << "gluUnproject error" << std::endl;
}

bool screenUpDirection(Vector &direction)
{
    Vector a, b, farA, farB;
    // Window row 1 lies 99 pixels above row 100, so b - a on the near plane points up the screen;
    // the far points are not used.
    int x1 = 1, y1 = 100, x2 = 1, y2 = 1;
    unprojectRay(x1, y1, a, farA);
    unprojectRay(x2, y2, b, farB);
    direction = vectorDifference(b, a);
    direction.resize(3);
    normalizeDirection(direction);
    return true;
}

bool screenRightDirection(Vector &direction)
{
    Vector a, b, farA, farB;
    // Column 100 lies right of column 1 on the same row, so the near-plane difference points
    // right.
    int x1 = 1, y1 = 1, x2 = 100, y2 = 1;
    unprojectRay(x1, y1, a, farA);
    unprojectRay(x2, y2, b, farB);
    direction = vectorDifference(b, a);
    direction.resize(3);
    normalizeDirection(direction);
    return true;
}

double windowDistanceInModel(int &x1, int &y1, int &x2, int &y2)
{
    Vector a1, f1, a2, f2;
    unprojectRay(x1, y1, a1, f1);
    unprojectRay(x2, y2, a2, f2);
    // Under an orthographic projection both lengths agree; under a perspective one the far-plane
    // length is larger, and the mean lies between the two.
    return (distance3(a1, a2) + distance3(f2, f1)) / 2.0;
}

double viewportModelWidth()
{
    int v[4];
    getViewport(v);
    // The segment runs across the full viewport width along one window row.
    int x1 = v[0], y1 = v[1], x2 = v[0] + v[2], y2 = v[1];
    return windowDistanceInModel(x1, y1, x2, y2);
}

double viewportModelHeight()
{
    int v[4];
    getViewport(v);
    int x1 = v[0], y1 = v[1], x2 = v[0], y2 = v[1] + v[3];
    return windowDistanceInModel(x1, y1, x2, y2);
}

Vector screenAxes(Vector &right, Vector &up)
{
    GLdouble projection[16], modelView[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    // Column-major storage: element (row r, column c) at [4 c + r].
    Vector rows[3] = {Vector(3), Vector(3), Vector(3)};
    for (int j = 0; j < 3; ++j)
        for (int l = 0; l < 3; ++l) {
            double s = 0.0;
            for (int k = 0; k < 3; ++k)
                s += projection[4 * k + j] * modelView[4 * l + k];
            rows[j][l] = s;
        }
    for (int j = 0; j < 3; ++j)
        normalizeDirection(rows[j]);
    right = rows[0];
    up = rows[1];
    return rows[2];
}

}  // namespace glTools
