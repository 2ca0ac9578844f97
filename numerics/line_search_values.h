#pragma once
// LineSearchValues: one trial of a line search, kept in the search's history.

#include <cfloat>

struct LineSearchValues {
    double alpha;  // the step
    double f;      // the objective at x + alpha d
    double gtp;    // the slope g . d there, or DBL_MAX when only the value was evaluated

    // A step of 0 whose slope is not known yet; the value is filled in by the search.
    LineSearchValues() : alpha(0.0), f(0.0), gtp(DBL_MAX) {}
    LineSearchValues(double a, double value, double slope) : alpha(a), f(value), gtp(slope) {}
};
