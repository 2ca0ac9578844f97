#pragma once
// Markers and dashed circles of the glTools namespace: small symbols at model
// points whose size follows the zoom of the view, drawn into the current
// OpenGL context (normally while a display list is compiled).
//
// Shapes of drawMarker: 0 plus, 1 X, 2 square, 3 triangle apex up, 4 triangle
// apex down (these five in the screen plane), 5 sphere, 6 pixel block, 7 three
// axis squares, 8 circle in the model's xy plane.

#include "containers/vertex.h"
#include "containers/vector.h"

namespace glTools {

// The screen axes and marker half-size shared by the markers of one drawing pass.
struct CMarkerFrame {
    double size;                 // half-size s in model units
    Vector depth, right, up;     // unit directions from screenAxes
    CVector<double, 3> depthAxis, rightAxis, upAxis;
    double position[3];          // the model point of the current marker
    CVertex<double, 3> corner;   // scratch while the corners are formed

    CMarkerFrame();
    ~CMarkerFrame();
};

// A frame for the current view: size = viewportModelWidth / 300, axes from screenAxes.
CMarkerFrame *makeMarkerFrame();

// Draws marker `shape` at (x, y, z).  A null frame stands for a temporary one of
// the current view.  The frame's size is multiplied by factor and keeps the
// product (a reused frame with factor 2 doubles at every call).  With ownColour
// the shape's colour is made current (shapes 5 and 6 always use their own rule).
// A shape above 8 prints "undefined shape=" and the number and draws nothing.
void drawMarker(double x, double y, double z, unsigned int shape, bool ownColour, CMarkerFrame *frame,
                double factor);

// A stippled circle of `size` pixels at window (x, y), after a filled rectangle
// from (x, y) to (x + size, y + size) in the current matrices.
void drawDashedCircleAtWindow(int x, int y, int size, unsigned short pattern, int stippleFactor);

// A stippled circle of the model radius around the centre, in the screen plane,
// with three short axis segments through the centre.
void drawDashedCircle(const double centre[3], double radius, unsigned short pattern, int stippleFactor);

}  // namespace glTools
