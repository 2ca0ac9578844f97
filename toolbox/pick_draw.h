#pragma once
// Pick drawing of surface cells: a surface is drawn in OpenGL selection mode as
// a mosaic of quadrilaterals, each under a selection name of its own, and a table
// records which parameter rectangle of which surface each name stands for.

#include "containers/set.h"

class NurbsSurf;

// One selection name and the parameter rectangle of the surface drawn under it.
struct CPickPatch {
    int name;
    double uLow, uHigh;
    double vLow, vHigh;
    NurbsSurf *surface;  // not owned

    // Tables are ordered by name.
    bool operator<(const CPickPatch &other) const { return name < other.name; }
};

// Draws the cells of the breakpoint grid of the surface (a direction with fewer
// control points than three times its degree refined by two values between
// neighbouring breakpoints), u outer and v inner, under the names firstName,
// firstName + 1, ...: for each, the name is loaded into the top entry of the name
// stack and one quadrilateral drawn through the surface points at the cell's
// corners.  Each name's record in the table (null: none kept) is inserted, or
// replaced when the name is already there.  Returns the first name not used.
// The caller has selection mode on and one entry on the name stack.
int drawPatchCellsForPicking(NurbsSurf &surface, int firstName, ZQ::Set<CPickPatch> *table);
