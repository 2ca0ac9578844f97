/*
 * Two fitting constraints on a surface's control net add their equations to a sparse list. One
 * lets each control point move only along the surface normal at its Greville point. The other
 * fixes every control point outside an inclusive index rectangle; it also reads, writes and orders
 * its four indices and draws its quads as a wireframe.
 */
#include "nurbs/region_constraint.h"

#include <GL/gl.h>

#include <iostream>

#include "nurbs/nurbs_surf.h"

std::ostream &CAllNormalsConstraint::write(std::ostream &out) const { return writeConstraintType(out, type); }

// write stores nothing but the type, so there is nothing to read back.
std::istream &CAllNormalsConstraint::read(std::istream &in) { return in; }

void CAllNormalsConstraint::addEquations(CSparseEquationList &list, NurbsSurf *surface, int nu, int nv) {
    Vector GU, GV;
    surface->uKnots->greville(GU);
    surface->vKnots->greville(GV);
    // A cyclic direction's wrapped extra abscissa names no control point of its own.
    for (int i = 0; i < GU.n && i < nu; ++i)
        for (int j = 0; j < GV.n && j < nv; ++j) {
            // The control point moves only along the normal at its Greville point.
            addInLineEquations(surface, i, j, surface->unitNormalAt(GU[i], GV[j]), list);
        }
}

CIJRegionConstraint::CIJRegionConstraint() : CConstraint(ijRegionConstraint), i0(0), j0(0), i1(0), j1(0) {}

CIJRegionConstraint::CIJRegionConstraint(int a0, int a1, int b0, int b1)
    : CConstraint(ijRegionConstraint), i0(a0), j0(b0), i1(a1), j1(b1) {}

bool CIJRegionConstraint::lessThan(const CConstraint &other) const {
    if (type != other.type) return type < other.type;
    // The cast holds because equal types were checked just above. Indices are compared in the
    // order i0, i1, j0, j1, which is also the order write and read use.
    const CIJRegionConstraint &o = static_cast<const CIJRegionConstraint &>(other);
    const int mine[] = {i0, i1, j0, j1};
    const int theirs[] = {o.i0, o.i1, o.j0, o.j1};
    for (int k = 0; k < 4; ++k)
        if (mine[k] != theirs[k]) return mine[k] < theirs[k];
    return false;
}

std::ostream &CIJRegionConstraint::write(std::ostream &out) const {
    writeConstraintType(out, type);
    return out << i0 << " " << i1 << " " << j0 << " " << j1;
}

std::istream &CIJRegionConstraint::read(std::istream &in) { return in >> i0 >> i1 >> j0 >> j1; }

bool CIJRegionConstraint::fitsNet(const NurbsSurf *, int nu, int nv) const {
    auto inside = [](int k, int count) { return k >= 0 && k < count; };
    if (inside(i0, nu) && inside(i1, nu) && inside(j0, nv) && inside(j1, nv)) return true;
    std::cout << "ij_region constraint outside the control net: " << i0 << " " << i1 << " " << j0 << " " << j1
              << std::endl;
    return false;
}

void CIJRegionConstraint::addEquations(CSparseEquationList &list, NurbsSurf *surface, int nu, int nv) {
    if (!fitsNet(surface, nu, nv)) return;
    // The bounds are inclusive: with nu = 5, i0 = 1 and i1 = 3, only rows 0 and 4 get fix-point
    // equations. A rectangle that fails fitsNet adds none.
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j)
            if (i < i0 || i > i1 || j < j0 || j > j1) addFixPointEquations(surface, i, j, list);
}

void CIJRegionConstraint::draw(NurbsSurf *surface, int, double) const {
    if (!fitsNet(surface, surface->nuCtrlPts(), surface->nvCtrlPts())) return;
    // The attributes are saved so that the wire polygon mode and line width set here do not carry
    // into later drawing.
    glPushAttrib(GL_LINE_BIT | GL_POLYGON_BIT);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glLineWidth(2.0f);
    double w = 1.0;
    // Each quad joins neighbouring control points, so the outline covers i0..i1 and j0..j1
    // including their ends; a rectangle with i0 = i1 draws nothing.
    for (int i = i0; i < i1; ++i)
        for (int j = j0; j < j1; ++j) {
            const Vector corners[4] = {surface->pointAndWeight(i, j, w), surface->pointAndWeight(i + 1, j, w),
                                       surface->pointAndWeight(i + 1, j + 1, w), surface->pointAndWeight(i, j + 1, w)};
            glBegin(GL_QUADS);
            for (const Vector &P : corners) glVertex3d(P[0], P[1], P[2]);
            glEnd();
        }
    glPopAttrib();
}
