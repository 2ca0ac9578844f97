#pragma once
// The host's geometry value types, shaped as the plug-in uses them: points, lines, boxes, NURBS
// curves and surfaces (homogeneous control points, the knot vectors without their outermost
// knots), poly-line curves and Breps of untrimmed NURBS faces.  Our own minimal code.

#include <memory>
#include <vector>

struct ON_3dPoint {
    double x = 0, y = 0, z = 0;
    ON_3dPoint() = default;
    ON_3dPoint(double x, double y, double z) : x(x), y(y), z(z) {}
};

struct ON_3dVector {
    double x = 0, y = 0, z = 0;
    ON_3dVector() = default;
    ON_3dVector(double x, double y, double z) : x(x), y(y), z(z) {}
};

struct ON_4dPoint {
    double x = 0, y = 0, z = 0, w = 1;
    ON_4dPoint() = default;
    ON_4dPoint(double x, double y, double z, double w) : x(x), y(y), z(z), w(w) {}
};

// Two end points; the direction is the second minus the first.
struct ON_Line {
    ON_3dPoint from, to;
    ON_3dVector Direction() const { return ON_3dVector(to.x - from.x, to.y - from.y, to.z - from.z); }
};

struct ON_BoundingBox {
    ON_3dPoint m_min{1, 1, 1}, m_max{-1, -1, -1};  // empty until set
    bool IsValid() const { return m_min.x <= m_max.x && m_min.y <= m_max.y && m_min.z <= m_max.z; }
};

// A NURBS surface of dimension 3: order p + 1 and cv count per direction, control vertex (i, j)
// homogeneous, cv count + order - 2 knots per direction.
class ON_NurbsSurface {
public:
    ON_NurbsSurface(int dimension, bool rational, int orderU, int orderV, int cvCountU, int cvCountV);

    int Dimension() const { return dimension; }
    bool IsRational() const { return rational; }
    int Order(int dir) const { return order[dir]; }
    int CVCount(int dir) const { return cvCount[dir]; }
    int KnotCount(int dir) const { return order[dir] + cvCount[dir] - 2; }
    bool SetCV(int i, int j, const ON_4dPoint &cv);
    ON_4dPoint CV(int i, int j) const;
    bool SetKnot(int dir, int k, double value);
    double Knot(int dir, int k) const;
    // Orders at least 2, cv counts at least the orders, knots non-decreasing.
    bool IsValid() const;

private:
    int dimension;
    bool rational;
    int order[2];
    int cvCount[2];
    std::vector<ON_4dPoint> cvs;
    std::vector<double> knots[2];
};

// A NURBS curve of dimension 3: order, cv count, homogeneous control vertices, cv count + order
// - 2 knots.
class ON_NurbsCurve {
public:
    ON_NurbsCurve(int dimension, bool rational, int order, int cvCount);

    int Order() const { return order; }
    int CVCount() const { return int(cvs.size()); }
    int KnotCount() const { return int(knots.size()); }
    bool IsRational() const { return rational; }
    bool SetCV(int i, const ON_4dPoint &cv);
    ON_4dPoint CV(int i) const;
    bool SetKnot(int k, double value);
    double Knot(int k) const;
    bool IsValid() const;

private:
    int dimension;
    bool rational;
    int order;
    std::vector<ON_4dPoint> cvs;
    std::vector<double> knots;
};

// The poly-line through the points.
struct ON_PolylineCurve {
    std::vector<ON_3dPoint> points;
};

// A Brep of untrimmed NURBS faces.
class ON_Brep {
public:
    // Makes this a one-face Brep on the surface and takes it over (the pointer is cleared); false
    // for a null or invalid surface, which stays the caller's.
    bool Create(ON_NurbsSurface *&surface);
    // Appends copies of the other Brep's faces.
    void Append(const ON_Brep &other);
    int FaceCount() const { return int(faces.size()); }
    const ON_NurbsSurface &Face(int i) const { return *faces[i]; }

private:
    std::vector<std::shared_ptr<const ON_NurbsSurface>> faces;
};
