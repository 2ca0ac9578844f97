/*
 * Gives the geometry types their storage and checks: NURBS curves and surfaces size their vertex
 * and knot arrays at construction, clamping negative counts to zero. Out-of-range writes are
 * refused and out-of-range reads answer defaults. Breps hold their faces through shared pointers.
 */
#include "platform/host/on_types.h"

ON_NurbsSurface::ON_NurbsSurface(int dimension, bool rational, int orderU, int orderV, int cvCountU, int cvCountV)
    : dimension(dimension), rational(rational), order{orderU, orderV}, cvCount{cvCountU, cvCountV}
{
    cvs.resize(std::size_t(cvCountU > 0 ? cvCountU : 0) * std::size_t(cvCountV > 0 ? cvCountV : 0));
    // Each direction gets order + cvCount - 2 knots, all zero until set. For example, order 4 with
    // 5 vertices gives 7 knots, so a fresh surface fails IsValid until its knots are set.
    for (int dir = 0; dir < 2; ++dir)
        knots[dir].assign(KnotCount(dir) > 0 ? KnotCount(dir) : 0, 0.0);
}

bool ON_NurbsSurface::SetCV(int i, int j, const ON_4dPoint &cv)
{
    if (i < 0 || j < 0 || i >= cvCount[0] || j >= cvCount[1])
        return false;
    // Vertices are stored with i varying fastest, so (i, j) sits at i + j * cvCount[0]; with 4 by
    // 3 vertices, (1, 2) is entry 9.
    cvs[std::size_t(i) + std::size_t(j) * cvCount[0]] = cv;
    return true;
}

ON_4dPoint ON_NurbsSurface::CV(int i, int j) const
{
    if (i < 0 || j < 0 || i >= cvCount[0] || j >= cvCount[1])
        return ON_4dPoint();
    return cvs[std::size_t(i) + std::size_t(j) * cvCount[0]];
}

bool ON_NurbsSurface::SetKnot(int dir, int k, double value)
{
    if (dir < 0 || dir > 1 || k < 0 || k >= int(knots[dir].size()))
        return false;
    knots[dir][k] = value;
    return true;
}

double ON_NurbsSurface::Knot(int dir, int k) const
{
    if (dir < 0 || dir > 1 || k < 0 || k >= int(knots[dir].size()))
        return 0.0;
    return knots[dir][k];
}

namespace {

bool ascending(const std::vector<double> &k)
{
    for (std::size_t i = 1; i < k.size(); ++i)
        if (k[i] < k[i - 1])
            return false;
    // Besides never decreasing, the knots must span some length, so an empty vector or one whose
    // knots are all equal is refused.
    return !k.empty() && k.back() > k.front();
}

}  // namespace

bool ON_NurbsSurface::IsValid() const
{
    return dimension == 3 && order[0] >= 2 && order[1] >= 2 && cvCount[0] >= order[0] && cvCount[1] >= order[1] &&
           ascending(knots[0]) && ascending(knots[1]);
}

ON_NurbsCurve::ON_NurbsCurve(int dimension, bool rational, int order, int cvCount)
    : dimension(dimension), rational(rational), order(order)
{
    cvs.resize(cvCount > 0 ? cvCount : 0);
    const int k = order + cvCount - 2;
    knots.assign(k > 0 ? k : 0, 0.0);
}

bool ON_NurbsCurve::SetCV(int i, const ON_4dPoint &cv)
{
    if (i < 0 || i >= CVCount())
        return false;
    cvs[i] = cv;
    return true;
}

ON_4dPoint ON_NurbsCurve::CV(int i) const { return i < 0 || i >= CVCount() ? ON_4dPoint() : cvs[i]; }

bool ON_NurbsCurve::SetKnot(int k, double value)
{
    if (k < 0 || k >= KnotCount())
        return false;
    knots[k] = value;
    return true;
}

double ON_NurbsCurve::Knot(int k) const { return k < 0 || k >= KnotCount() ? 0.0 : knots[k]; }

bool ON_NurbsCurve::IsValid() const
{
    return dimension == 3 && order >= 2 && CVCount() >= order && ascending(knots);
}

bool ON_Brep::Create(ON_NurbsSurface *&surface)
{
    if (surface == nullptr || !surface->IsValid())
        return false;
    faces.clear();
    // The Brep takes the surface over into a shared pointer and nulls the caller's pointer, so the
    // caller no longer owns it.
    faces.emplace_back(surface);
    surface = nullptr;
    return true;
}

void ON_Brep::Append(const ON_Brep &other)
{
    // Copying the shared pointers makes both Breps share the same const surfaces rather than
    // duplicating them.
    for (const auto &face : other.faces)
        faces.push_back(face);
}
