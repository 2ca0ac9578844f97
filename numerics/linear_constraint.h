#pragma once
// CLinearConstraint: one dense linear row a.x (= or >=) b over the variables of a
// fit or a quadratic program.  The record does not own its coefficient Vector:
// its holder (a surface's constraint list, the quadratic-programming solver)
// deletes it.

#include "containers/vector.h"

class CLinearConstraint {
public:
    // Kinds of a row.
    enum {
        Equality = 0,    // a.x = b
        Inequality = 1,  // a.x >= b
        Undefined = 2,   // no row (default, or released)
        Artificial = 3   // unit row added by the feasibility phase of the QP solver
    };

    Vector *coefficients;  // a, not owned
    double rhs;            // b
    int kind;
    double residualValue;  // a.x - b at the last evaluation of residual()

    CLinearConstraint() : coefficients(nullptr), rhs(0.0), kind(Undefined), residualValue(0.0) {}
    CLinearConstraint(Vector *a, double b, int rowKind)
        : coefficients(a), rhs(b), kind(rowKind), residualValue(0.0) {}

    void set(Vector *a, double b, int rowKind) {
        coefficients = a;
        rhs = b;
        kind = rowKind;
    }

    // a.x - b, also kept in residualValue.  A row without coefficients or of kind
    // Undefined writes "res called on undefined constraint" to the error stream and
    // answers 0.
    double residual(const Vector &x);
};
