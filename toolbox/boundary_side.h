#pragma once
// One-sided operations on a patch are written for its u end (the last row of control points in
// u); the other sides are reached by turning the surface in place so that the wanted side
// becomes the u end, and turning it back afterwards.  A side is a BoundaryPosition:
// uvSouth (v start), uvNorth (v end), uvWest (u start), uvEast (u end).  For a curve uvSouth
// and uvWest name its start, uvNorth and uvEast its end.

class NurbsSurf;

// Turns the side to the u end: uvSouth swaps u and v and then reverses u, uvNorth swaps,
// uvWest reverses, uvEast and every larger value do nothing.  A curve reverses for uvSouth and
// uvWest only.  The flags tell what was done.  False for a null surface and, on a surface, for
// undefinedPosition.
bool orientSideToUEnd(NurbsSurf *surface, int side, bool &reversed, bool &swapped);
// Undoes orientSideToUEnd: reverses u when reversed, then swaps u and v when swapped.  False for
// a null surface.
bool restoreSideOrientation(NurbsSurf *surface, bool reversed, bool swapped);

// Moves the control-point row of the side outward (a negative distance: inward) by the
// distance, along the normalised sum of the unit u tangents at the u end (sampled at the
// maxima of the v basis functions) after the turn; weights kept.  Answers the restore's result.
bool offsetBoundaryRow(NurbsSurf *surface, double distance, int side);
// The same for the u-end row itself.
void offsetLastRow(NurbsSurf *surface, double distance);
