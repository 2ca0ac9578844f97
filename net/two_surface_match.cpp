// Two loose surfaces matched along one side each by the seam matcher, on a temporary seam
// between two temporary faces.

#include "net/two_surface_match.h"

#include "net/coedge.h"
#include "net/face.h"
#include "net/grid_point.h"
#include "net/seam_patches.h"
#include "nurbs/nurbs_surf.h"

bool matchSurfacesAlongSides(NurbsSurf *A, NurbsSurf *B, int sideA, int sideB, double distanceTolerance,
                             double angleToleranceDegrees)
{
    // No poly-line lies under the seam: two default grid points stand in for its ends.
    Tamsid::CGridPoint end1, end2;
    CCoEdge seam(&end1, &end2, nullptr);
    // The faces refer to A and B only for the call; each takes its loop.
    TD::Loop *LA = new TD::Loop();
    TD::Loop *LB = new TD::Loop();
    TD::Face FA(LA), FB(LB);
    FA.setSurface(A);
    FB.setSurface(B);
    seam.locateOnSurfaces(A, sideA, getSideRange(A, sideA), false, LA);
    seam.locateOnSurfaces(B, sideB, getSideRange(B, sideB), false, LB);
    {
        CSeamPatches matcher;
        matcher.addCoEdge(&seam);
        matcher.useGaussNewton = false;
        matcher.matchSeams(distanceTolerance, 16, true, angleToleranceDegrees, false);
    }
    // A and B stay the caller's: the faces drop them before they go.
    FA.setSurface(nullptr);
    FB.setSurface(nullptr);
    return true;
}
