/*
 * Evaluates the residual a.x - b of one constraint row.
 */
#include "numerics/linear_constraint.h"

#include <iostream>

double CLinearConstraint::residual(const Vector &x) {
    if (coefficients == nullptr || kind == Undefined) {
        std::cerr << "res called on undefined constraint" << std::endl;
        // residualValue keeps its previous value on this path.
        return 0.0;
    }
    residualValue = dotProduct(*coefficients, x) - rhs;
    return residualValue;
}
