#pragma once
// Curve data files: a point array holding several section curves one after another is split
// into its curves, each written to its own numbered file in the working folder.

#include "containers/messpunkt.h"

// The splitting coordinate is x when the first two points share their x value, else y when
// they share y, else z; a curve is a maximal run of consecutive points with the same value
// of it.  Curve k goes to "curve%03d.dat": its point count on the first line, then one data
// point record per line.  Every point gets the parameter ((j - s) / (m + 1), k) along its
// curve (j its index, s the curve's first index, m its point count) in the first two
// components of its uv, for good.  Answers the number of files written; a file that cannot
// be created is passed over and not counted.
int writeCurveDat(CMessPunktArray &points);
