#pragma once
// Projection and screen utilities of the glTools namespace: between the model
// coordinates of a view and the pixels of its window, read from the current
// OpenGL context (viewport, model-view and projection matrix) at each call.
//
// Window positions are whole pixels from the left and from the top of the
// viewport; OpenGL's window y (from the bottom) is converted by
// y' = viewport height - y in both directions.  Every operation runs while the
// view's context is current (during drawing or in a mouse handler).

#include "containers/vector.h"

namespace glTools {

// x, y, width, height of the current viewport.
void getViewport(int viewport[4]);
int viewportX();
int viewportY();
int viewportWidth();
int viewportHeight();

// Window position (truncated towards zero) and depth of a model point (its first
// three components).  False, outputs unchanged, when the projection fails.
bool projectToWindow(const Vector &point, int &x, int &y, float &depth);

// The model point at window (x, y) and depth (0 near plane, 1 far plane), written
// into point (resized to three components); answers the library's status (1 success).
int unprojectFromWindow(Vector &point, int x, int y, double depth);

// The points of window (x, y) on the near and on the far plane.  GL errors found
// while reading the state and failed unprojections are printed ("getViewport
// error", "getModelView error", "getProjection error", "gluUnproject error");
// the operation goes on after each.
void unprojectRay(int &x, int &y, Vector &nearPoint, Vector &farPoint);

// Unit model directions in which points move up and right on the screen; true.
bool screenUpDirection(Vector &direction);
bool screenRightDirection(Vector &direction);

// Model length of the segment between two window points: the mean of its lengths
// on the near and on the far plane.
double windowDistanceInModel(int &x1, int &y1, int &x2, int &y2);
// Model width and height of the viewport.
double viewportModelWidth();
double viewportModelHeight();

// Rows of P3 M3 (upper-left 3 x 3 blocks of projection and model-view), each
// normalised: right and up are written, the depth direction is returned.
Vector screenAxes(Vector &right, Vector &up);

}  // namespace glTools
