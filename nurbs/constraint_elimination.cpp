// Constraint elimination: the equations of all constraints of a surface become
// an explicit description of the admissible steps of the fit variables.
// Variables no equation touches are free; a variable that is the only cell of an
// equation of its own is fixed; the rest (coupled) move only along the null space
// Z of their remaining equations (orthonormal columns, Householder QR with
// dropping of dependent columns).  The result is cached in the surface until
// freeConstraintElimination.
#include <cmath>
#include <iostream>
#include <vector>

#include "nurbs/nurbs_surf.h"

void NurbsSurf::collectConstraintEquations(CSparseEquationList &list) {
    list.clear();
    fixedControlPoints.clear(false);
    const int nu = nuCtrlPts(), nv = nvCtrlPts();
    CConstraint *region = nullptr;
    for (int k = 0; k < constraints.count && !region; ++k)
        if (constraints.items[k] && constraints.items[k]->getType() == ijRegionConstraint) region = constraints.items[k];
    if (region) region->addEquations(list, this, nu, nv);
    for (int k = 0; k < constraints.count; ++k)
        if (constraints.items[k] && constraints.items[k] != region) constraints.items[k]->addEquations(list, this, nu, nv);
}

void NurbsSurf::freeConstraintElimination() {
    delete eliminationMatrix;
    eliminationMatrix = nullptr;
}

CMatrix *NurbsSurf::constraintElimination() {
    if (eliminationMatrix) return eliminationMatrix;
    const int N = 4 * nuCtrlPts() * nvCtrlPts();

    CSparseEquationList equations;
    collectConstraintEquations(equations);

    // An equation on a variable the net does not have cannot be eliminated.
    std::vector<char> keep(equations.count, 1);
    for (int e = 0; e < equations.count; ++e)
        for (int k = 0; k < equations.items[e].cellCount(); ++k) {
            const int v = equations.items[e].cellIndex(k);
            if (v < 0 || v >= N) {
                if (keep[e]) std::cout << "equation on variable " << v << " outside the net dropped" << std::endl;
                keep[e] = 0;
            }
        }

    std::vector<int> occurrences(N, 0);
    for (int e = 0; e < equations.count; ++e)
        if (keep[e])
            for (int k = 0; k < equations.items[e].cellCount(); ++k) ++occurrences[equations.items[e].cellIndex(k)];

    fixedVariables.clear(false);
    freeVariables.clear(false);
    coupledVariables.clear(false);
    for (int e = 0; e < equations.count; ++e) {
        if (!keep[e] || equations.items[e].cellCount() != 1) continue;
        const int v = equations.items[e].cellIndex(0);
        if (occurrences[v] != 1) continue;
        fixedVariables.append(v);
        keep[e] = 0;
    }
    std::vector<char> fixed(N, 0);
    for (int k = 0; k < fixedVariables.count; ++k) fixed[fixedVariables.items[k]] = 1;
    std::vector<int> row(N, -1);
    for (int v = 0; v < N; ++v) {
        if (occurrences[v] == 0)
            freeVariables.append(v);
        else if (!fixed[v]) {
            row[v] = coupledVariables.count;
            coupledVariables.append(v);
        }
    }

    int E = 0;
    for (int e = 0; e < equations.count; ++e) E += keep[e];
    const int m = coupledVariables.count;
    CMatrix *Z = nullptr;
    if (m == 0) {
        Z = new CMatrix();
    } else {
        CMatrix M(m, E);
        int column = 0;
        for (int e = 0; e < equations.count; ++e) {
            if (!keep[e]) continue;
            const CSparseLinearEquation &q = equations.items[e];
            for (int k = 0; k < q.cellCount(); ++k) M.rowData[row[q.cellIndex(k)]][column] = q.cellValue(k);
            ++column;
        }
        if (M.factorize(SingularDrop, 1e-10) == 3)
            std::cout << "loss of rank " << E - M.cols << " columns from " << E << " columns " << std::endl;
        Z = M.nullSpace(nullptr);
        if (!Z) Z = new CMatrix();
    }

    // Rows of Z that vanish belong to variables that cannot move after all.
    std::vector<char> zeroRow(Z->rows, 0);
    for (int r = 0; r < Z->rows; ++r) {
        bool zero = true;
        for (int c = 0; c < Z->cols && zero; ++c) zero = std::fabs(Z->rowData[r][c]) <= 1e-16;
        zeroRow[r] = zero;
    }
    int kept = 0;
    for (int r = 0; r < Z->rows; ++r) {
        if (zeroRow[r]) continue;
        if (kept != r) Z->rowData[kept] = Z->rowData[r];
        ++kept;
    }
    if (kept < Z->rows) {
        ZQ::Array<int> coupled;
        for (int r = Z->rows - 1; r >= 0; --r)
            if (zeroRow[r]) fixedVariables.addUnique(coupledVariables.items[r]);
        for (int r = 0; r < coupledVariables.count; ++r)
            if (r >= Z->rows || !zeroRow[r]) coupled.append(coupledVariables.items[r]);
        coupledVariables = coupled;
        Z->rows = kept;
    }

    variableKinds.clear(false);
    variableKinds.reserve(N);
    for (int v = 0; v < N; ++v) variableKinds.append(0);
    for (int k = 0; k < freeVariables.count; ++k) variableKinds.items[freeVariables.items[k]] = 1;
    for (int k = 0; k < coupledVariables.count; ++k) variableKinds.items[coupledVariables.items[k]] = 2;

    eliminationMatrix = Z;
    return Z;
}
