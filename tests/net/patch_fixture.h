#pragma once
// Patches and curves the tests of faces, seams and edge curves share.

#include <cmath>
#include <memory>
#include <vector>

#include "net/face.h"
#include "net/graph_algorithm.h"
#include "containers/vector.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/nurbs_test_support.h"

namespace patchtest {

// Clamped uniform knot values of degree p for n control points over [a, b].
inline std::vector<double> clampedUniform(int n, int p, double a, double b)
{
    std::vector<double> k;
    for (int i = 0; i <= p; ++i)
        k.push_back(a);
    const int inner = n - p - 1;
    for (int i = 1; i <= inner; ++i)
        k.push_back(a + (b - a) * i / (inner + 1));
    for (int i = 0; i <= p; ++i)
        k.push_back(b);
    return k;
}

// The flat patch z = 0 over [0, sx] x [0, sy] with nu x nv control points of degree 1,
// on the parameter domain [u0, u1] x [v0, v1]: S(u, v) = (sx (u - u0)/(u1 - u0), sy (v - v0)/(v1 - v0), 0).
inline NurbsSurf *flatPatch(int nu, int nv, double sx = 10.0, double sy = 10.0, double u0 = 0.0, double u1 = 1.0,
                            double v0 = 0.0, double v1 = 1.0)
{
    const knots ku = nurbs_test::makeKnots(clampedUniform(nu, 1, u0, u1), 1);
    const knots kv = nurbs_test::makeKnots(clampedUniform(nv, 1, v0, v1), 1);
    NurbsSurf *s = new NurbsSurf(&ku, &kv);
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j)
            s->setControlPoint(i, j, Vector(sx * i / (nu - 1), sy * j / (nv - 1), 0.0));
    return s;
}

inline double distance(const Vector &a, const Vector &b)
{
    double s = 0.0;
    for (int k = 0; k < 3; ++k)
        s += (a[k] - b[k]) * (a[k] - b[k]);
    return std::sqrt(s);
}

// A loop whose cycle runs through the points and back to the first (the caller's).
inline TD::Loop *loopThrough(const std::vector<CVertex<float, 3> *> &points)
{
    GraphAlgorithm::Cycle c;
    std::vector<std::unique_ptr<GraphAlgorithm::_CVertex>> wrappers;
    for (CVertex<float, 3> *p : points)
        wrappers.emplace_back(new GraphAlgorithm::_CVertex(p));
    for (auto &w : wrappers)
        c.append(w.get());
    c.append(wrappers.front().get());
    TD::Loop *l = new TD::Loop();
    l->setCycle(c);
    return l;
}

}  // namespace patchtest
