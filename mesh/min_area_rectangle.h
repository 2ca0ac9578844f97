#pragma once
// The rectangle of least area around planar points, among the rectangles turned by 0, 0.5, 1, ...
// 89.5 degrees.

#include "containers/list.h"
#include "containers/vertex.h"

// For each angle a the points are measured in the turned frame u = x cos a + y sin a,
// v = -x sin a + y cos a; the angle with the smallest extent product wins (ties keep the smaller
// angle).  angleDegrees is set to -1 first and then to the winning angle; the four corners
// (umin - m, vmin - m), (umax + m, vmin - m), (umax + m, vmax + m), (umin - m, vmax + m) of that
// frame, m = margin, are appended to `corners`, in the turned frame (not turned back).  With no
// point every extreme is 0.  True when `corners` holds exactly these four afterwards (it was empty).
bool minAreaRectangle(const ZQ::List<CVertex<float, 2>> &points, ZQ::List<CVertex<float, 2>> &corners,
                      double &angleDegrees, double margin);
