#pragma once
// The projection direction of a mesh patch: the unit direction that points most against the
// patch's facets, i.e. that minimises the mean of (area-weighted facet normal . direction). The
// whole-mesh fit builds its fallback boundary in the plane normal to it and drops points onto the
// mesh along it.

#include "containers/vertex.h"
#include "containers/vector.h"
#include "numerics/conjugate_gradient.h"
#include "numerics/plane_fit.h"

namespace Mesh {
class CBaseMesh;
}

// The objective over the two stereographic coordinates (a, b) of the direction n(a, b):
// f = (1 / N) sum over the N facets of m_l . n, m_l the facet's area times its unit normal, with
// the analytic gradient. Goldstein line search.
class CClearDirection : public CConjugateGradient {
public:
    StereoDirection chart;
    Vector spare;
    Vector n, dnda, dndb;       // the direction and its derivatives at the last evaluation
    CVector<float, 3> current;  // n as floats
    Mesh::CBaseMesh *mesh;      // not owned
    const float *weights;       // 3 floats per facet; not owned

    CClearDirection(Mesh::CBaseMesh *mesh, const float *weights);
    ~CClearDirection() override;

    double evaluate(int mode, Vector &g, Vector &x, double alpha, Vector &d) override;
};

// The unit projection direction of the mesh: minus the normalised sum of the area-weighted facet
// normals, refined by the minimiser (at most 100 iterations) when there is more than one facet.
// The zero vector for a null mesh or a mesh without facets. When the weighted normals cancel
// (a closed mesh) the minimiser starts from the chart's origin, a = b = 0.
CVector<float, 3> computeClearDirection(Mesh::CBaseMesh *mesh);
