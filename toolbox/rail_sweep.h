#pragma once
// The rail sweep: one surface through a row of profile curves, made of dense rows of
// section curves between one or two rails.  Each span between two consecutive
// profiles gets sections that blend the two profiles, placed in a frame turning from
// one profile's plane to the other's and stretched to reach the second rail; one
// surface is skinned through all sections and cut at the profiles.

#include "containers/list.h"

class CParametricGeometry;
class NurbsSurf;

class CRailSweep {
public:
    CParametricGeometry *railA = nullptr;  // required; the caller's
    CParametricGeometry *railB = nullptr;  // or null; the caller's
    ZQ::List<NurbsSurf *> profiles;        // in rail order, at least two; the caller's
    ZQ::List<NurbsSurf *> pieces;          // output: the surface cut at the profiles
    NurbsSurf *surface = nullptr;          // output: the whole swept surface
    int spare = 0;
    // How a section is made tangent to the surface a rail lies on: by shearing its
    // half along the other half (set) or by tilting its end leg with a linear fall-off.
    bool tangentShear = true;
    // Derive nSegs for each span from the facet legs of the rails.
    bool adaptiveSections = false;
    double dTol = 0.005;   // facet tolerance of the adaptive count, section filter tolerance
    int nSegs = 21;        // section steps per span
    // Keep each placed profile's own chord direction and fit its end to rail B.
    bool keepProfileOrientation = false;

    // Makes `surface` and `pieces` (new objects, the caller's).  The profiles are made
    // compatible in place; the rails' domains are narrowed per span and restored at
    // the end.  True when the surface was made, its control points are finite numbers and
    // it lies within dTol of its input and of its sections: of the rails between the
    // profiles, of the profiles themselves (unless a rail lies on a surface, whose tangent
    // plane bends the sections), and of the sections it goes through and those half a step
    // between them (a distance that is not a number counts as infinite).  A surface farther
    // away, or with a control point that is not a finite number, is kept, with one line
    // saying so (the distance it reached and from what), and the answer is false.
    bool buildSurface();
};
