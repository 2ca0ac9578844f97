/*
 * Holds a single control point (i, j) of a surface fixed, in a plane, or on a line, and turns that
 * into equations for a sparse system. The plane and line kinds move the control point onto their
 * set at construction (snapControlPoint); later the equations keep it there. Records sort by type
 * code, kind and indices, and are written and read as text; write emits the type word, read begins
 * at the kind word. drawConstraintMarker draws the small OpenGL line markers; this record uses
 * type 3.
 */
#include "nurbs/single_constraint.h"

#include <GL/gl.h>

#include <iostream>

#include "numerics/interval.h"
#include "nurbs/nurbs_surf.h"

// The reader's default: a fixed constraint at (0, 0) with zero three-component Vectors.
CIJSingleConstraint::CIJSingleConstraint()
    : CConstraint(singleCpConstraint), kind(SingleFixType::fixed), i(0), j(0), point(3), direction(3) {}

CIJSingleConstraint::CIJSingleConstraint(NurbsSurf *surface, int ci, int cj, const Vector &p, const Vector &d,
                                         int fixKind)
    : CConstraint(singleCpConstraint), kind(fixKind), i(ci), j(cj), point(p), direction(d) {
    // Snapping happens once here; read() does not snap.
    snapControlPoint(surface, p);
}

void CIJSingleConstraint::snapControlPoint(NurbsSurf *surface, const Vector &p) {
    // w receives the control point's weight from pointAndWeight and is passed back unchanged, so
    // only the position moves.
    double w = 1.0;
    const Vector P = surface->pointAndWeight(i, j, w);
    // point takes p before the kind test, so a fixed constraint also stores p, although its
    // control point is not moved.
    point = p;
    Vector moved;
    if (kind == SingleFixType::inPlane) {
        const CPlane plane(point, direction);
        moved = plane.project(P);
    } else if (kind == SingleFixType::inLine) {
        const CLine line(point, direction);
        moved = line.pointAt(line.parameterOf(P));
    } else {
        return;
    }
    surface->setControlPointWeighted(i, j, moved, w);
}

bool CIJSingleConstraint::lessThan(const CConstraint &other) const {
    // Types are compared first, so the static_cast below is only reached for two records of the
    // same type. Example: same kind, (2, 5) against (2, 7): i ties and j decides, giving true.
    if (type != other.type) return type < other.type;
    const CIJSingleConstraint &o = static_cast<const CIJSingleConstraint &>(other);
    if (kind != o.kind) return kind < o.kind;
    if (i != o.i) return i < o.i;
    return j < o.j;
}

std::ostream &CIJSingleConstraint::write(std::ostream &out) const {
    // The global precision is raised to 16 digits for this record and restored, so later writers
    // keep theirs.
    const int saved = vectorOutputPrecision;
    vectorOutputPrecision = 16;
    writeConstraintType(out, type);
    writeSingleFixType(out, kind);
    out << i << " " << j << " ";
    writeVector(out, point);
    out << " ";
    writeVector(out, direction);
    vectorOutputPrecision = saved;
    return out;
}

std::istream &CIJSingleConstraint::read(std::istream &in) {
    // Unlike write, no type word is read: the stream is expected to stand at the kind word.
    readSingleFixType(in, kind);
    in >> i >> j;
    readPointAndDirection(in, point, direction, "point and direction need three components");
    return in;
}

void CIJSingleConstraint::addEquations(CSparseEquationList &list, NurbsSurf *surface, int nu, int nv) {
    // An index outside the net prints a message and adds no equation; an unknown kind also adds
    // none.
    if (!fitsNet(surface, nu, nv)) return;
    switch (kind) {
    case SingleFixType::fixed:
        addFixPointEquations(surface, i, j, list);
        break;
    case SingleFixType::inLine:
        addInLineEquations(surface, i, j, direction, list);
        break;
    case SingleFixType::inPlane:
        addInPlaneEquation(surface, i, j, direction, 0.0, list);
        break;
    default:
        break;
    }
}

// The surface is not used; only the indices are checked against nu and nv.
bool CIJSingleConstraint::fitsNet(const NurbsSurf *, int nu, int nv) const {
    if (i >= 0 && i < nu && j >= 0 && j < nv) return true;
    std::cout << "single_cp constraint outside the control net: i=" << i << " j=" << j << std::endl;
    return false;
}

void CIJSingleConstraint::draw(NurbsSurf *surface, int, double size) const {
    double w = 1.0;
    const Vector P = surface->pointAndWeight(i, j, w);
    // GL_LINE_BIT saves only line state; the grey colour set by the marker stays current after the
    // call.
    glPushAttrib(GL_LINE_BIT);
    drawConstraintMarker(P[0], P[1], P[2], 3, size);
    glPopAttrib();
}

void drawConstraintMarker(double x, double y, double z, int type, double s) {
    switch (type) {
    case 1:
        glColor3d(0.0, 0.0, 0.0);
        glBegin(GL_LINE_STRIP);
        glVertex3d(x - s, y, z);
        glVertex3d(x + s, y, z);
        glEnd();
        glBegin(GL_LINE_STRIP);
        glVertex3d(x, y - s, z);
        glVertex3d(x, y + s, z);
        glEnd();
        glBegin(GL_LINE_STRIP);
        glVertex3d(x, y, z - s);
        glVertex3d(x, y, z + s);
        glEnd();
        break;
    case 2: {
        glColor3d(0.1, 0.1, 0.9);
        // Four corner-to-opposite-corner diagonals of the cube of half size s, e.g. (x - s, y - s,
        // z - s) to (x + s, y + s, z + s).
        const double from[4][3] = {{-s, -s, -s}, {s, -s, -s}, {-s, s, -s}, {s, s, -s}};
        for (const auto &f : from) {
            glBegin(GL_LINE_STRIP);
            glVertex3d(x + f[0], y + f[1], z + f[2]);
            glVertex3d(x - f[0], y - f[1], z - f[2]);
            glEnd();
        }
        break;
    }
    case 3:
        glColor3d(0.8, 0.8, 0.8);
        // A closed square in the plane z, 2s wide: the fifth vertex repeats the first.
        glBegin(GL_LINE_STRIP);
        glVertex3d(x - s, y - s, z);
        glVertex3d(x + s, y - s, z);
        glVertex3d(x + s, y + s, z);
        glVertex3d(x - s, y + s, z);
        glVertex3d(x - s, y - s, z);
        glEnd();
        break;
    case 4:
        glColor3d(0.8, 0.0, 0.7);
        glBegin(GL_LINE_STRIP);
        // Base at y - s/2, apex at y + s; case 5 mirrors this with the apex at y - s.
        glVertex3d(x - s, y - s / 2, z);
        glVertex3d(x + s, y - s / 2, z);
        glVertex3d(x, y + s, z);
        glVertex3d(x - s, y - s / 2, z);
        glEnd();
        break;
    case 5:
        glColor3d(0.9, 0.1, 0.1);
        glBegin(GL_LINE_STRIP);
        glVertex3d(x, y - s, z);
        glVertex3d(x + s, y + s / 2, z);
        glVertex3d(x - s, y + s / 2, z);
        glVertex3d(x, y - s, z);
        glEnd();
        break;
    default:
        break;
    }
}
