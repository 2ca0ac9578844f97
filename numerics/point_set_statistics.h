#pragma once
// Statistics of the squared distances (`dist2`) that data points carry after a
// fit: selections of the best or worst fraction of a point set.

#include "containers/messpunkt.h"

// A new subset over the same array (owned by the caller) with the ceil(|q| n)
// points (at most n) of smallest dist2 in ascending order for q >= 0, of largest
// dist2 in descending order for q < 0.  The order of equal distances is not fixed.
CMessPunktSubset *selectBestPoints(const CMessPunktSubset &points, double q);
