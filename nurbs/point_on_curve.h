// Points in space and points on curves: CTopoVertex holds a position, CPointOnCurve also the curve
// it lies on and its parameter there, and CPointOnCurve_1 is the point-on-curve sample that the
// curve filtering keeps in a Mesh::C3DHash<CPointOnCurve_1, double> (lexicographic order of the
// positions in double precision).
#pragma once

#include "containers/hash3d.h"
#include "containers/pair.h"
#include "containers/vertex.h"

class CParametricGeometry;

class CTopoVertex {
public:
    CVertex<double, 3> position;  // owns its coordinates

    CTopoVertex() : position() {}
    CTopoVertex(const CTopoVertex& other) : position(other.position) {}
    CTopoVertex& operator=(const CTopoVertex& other)
    {
        position = other.position;
        return *this;
    }
    virtual ~CTopoVertex() {}
};

class CPointOnCurve : public CTopoVertex {
public:
    CParametricGeometry* curve;  // not owned; null: no curve
    double parameter;            // -1.0 when no curve was given

    CPointOnCurve() : CTopoVertex(), curve(nullptr), parameter(-1.0) {}
    // Stores curve and parameter; with a curve the position is its point at (t, 0).
    CPointOnCurve(CParametricGeometry* c, double t);
    CPointOnCurve(const CPointOnCurve& other) : CTopoVertex(other), curve(other.curve), parameter(other.parameter) {}
    CPointOnCurve& operator=(const CPointOnCurve& other)
    {
        CTopoVertex::operator=(other);
        curve = other.curve;
        parameter = other.parameter;
        return *this;
    }
    ~CPointOnCurve() override {}

    // position = the curve's point at (parameter, 0); without a curve nothing changes.
    void updatePoint();
};

class CPointOnCurve_1 : public CPointOnCurve {
public:
    // Position (0, 0, 0), curve and parameter stored; with a curve the position is evaluated.
    CPointOnCurve_1(CParametricGeometry* c, double t) : CPointOnCurve(c, t) {}
    CPointOnCurve_1(const CPointOnCurve_1& other) : CPointOnCurve(other) {}
    CPointOnCurve_1& operator=(const CPointOnCurve_1& other)
    {
        CPointOnCurve::operator=(other);
        return *this;
    }
    ~CPointOnCurve_1() override {}
};

// Euclidean distance of the two positions, the squares summed in double.
double pointOnCurveDistance(const CPointOnCurve_1& a, const CPointOnCurve_1& b);

// Whether the Euclidean distance of a and b is strictly below tol.
bool isWithinDistance(const CVertex<double, 3>& a, const CVertex<double, 3>& b, double tol);

class NurbsSurf;
// A new straight curve from a (u = 0) to b (u = 1), degree 1 on [0, 1]; the caller owns it.
NurbsSurf* makeLineCurveBetween(const CVertex<double, 3>& a, const CVertex<double, 3>& b);

// True when both points lie on the same curve (the same object) and a's parameter is below b's;
// false whenever the curves differ.  Usable as the sort callback of points on curves.
bool lessOnSameCurve(const CPointOnCurve& a, const CPointOnCurve& b);

namespace Mesh {

// Samples are placed by their position member.
template <>
struct C3DHashTraits<CPointOnCurve_1, double> {
    static const CVertex<double, 3>& position(const CPointOnCurve_1& e) { return e.position; }
    static bool less(const CVertex<double, 3>& a, const CVertex<double, 3>& b) { return vertexOrder(a, b); }
    static constexpr bool byDistance = false;
};

}  // namespace Mesh

namespace ZQ {

template <>
struct DefaultLess<CPointOnCurve_1> {
    static bool less(const CPointOnCurve_1& a, const CPointOnCurve_1& b)
    {
        return vertexOrder(a.position, b.position);
    }
};

}  // namespace ZQ
