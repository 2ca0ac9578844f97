#pragma once
// Refined parameter lists: sorted lists of curve parameters with evenly spaced
// values put between neighbours, the sample lists of the curve samplers.

#include "containers/list.h"

// Inserts `count` evenly spaced values between every pair of neighbours of the
// ascending list (each interval cut into count + 1 equal parts), in place.
// Answers the number inserted, count (size - 1); 0, with the list unchanged, for
// count < 1 or fewer than two values.
int subdivideParameters(ZQ::List<double> &list, int count);
