#pragma once
// Highlight points of sampled surfaces and point sets: sixteen parallel light lines
// are placed in front of the object, and a sample (point and unit normal) is drawn as
// an OpenGL point when its normal line passes within 0.05 d of one of them.  On a
// smooth object the drawn points form smooth highlight lines.  The samplers turn a
// NURBS surface into such samples; the tangent planes of a point set are samples too.
//
// The light-line set: light line k (k = 0, 2, ..., 30) passes through q0 - s_k f with
// direction l, s_k = 1.25 d (15 - k) / 15.  Drawing begins and ends one GL_POINTS
// list and sets no other state.

#include "containers/array.h"
#include "containers/vector.h"
#include "numerics/interval.h"

class NurbsSurf;

// (n + 1)^2 planes at the grid u_i = uStart + (uEnd - uStart) / n i (outer), v_j
// likewise (inner): origin S, unit normal of Su x Sv, index -1.  n < 1 appends nothing.
void sampleSurfaceNormalPlanes(NurbsSurf *surface, ZQ::Array<CIndexedPlane> &planes, int n);

// Appends packed (point, unit normal) pairs at the knot breakpoints of both directions,
// each refined by k values between neighbours (u outer).  An empty grid empties pairs.
void appendKnotGridNormals(NurbsSurf *surface, Vector &pairs, int k);

// Light lines along R (0, 1, 0), spaced along f = l x H with H = R (0, 0, 1), through
// q0 = centre + 1.25 d H + 1.25 d f; R the rotation of the angles (-alpha, -beta,
// -gamma) in degrees.
void drawHighlightPoints(const ZQ::Array<CIndexedPlane> &planes, const Vector &centre, double alpha, double beta,
                         double gamma, double d);

// Light lines along light, spaced along f = unit(light x axis), through q0 = centre +
// offset + d axis.
void drawHighlightPointsInFrame(const ZQ::Array<CIndexedPlane> &planes, const Vector &centre, const Vector &offset,
                                const Vector &axis, Vector light, double d);

// The same over the whole (point, normal) pairs of a packed Vector (a remainder of
// fewer than six components is ignored).
void drawHighlightPointPairs(const Vector &pairs, const Vector &centre, const Vector &offset, const Vector &axis,
                             Vector light, double d);
