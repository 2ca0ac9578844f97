#pragma once
// Moving geometry by a transformation.

class CParametricGeometry;
class C3DTransformation;

// Moves every control point of a NurbsSurf (surface or curve) by T (M (p - c) + t on the
// cartesian point); the weights stay.  False, and nothing changed, for any other geometry.
bool transformSurface(CParametricGeometry *g, const C3DTransformation &T);
