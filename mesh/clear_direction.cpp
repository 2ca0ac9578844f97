// The projection direction of a mesh patch.
#include "mesh/clear_direction.h"

#include <cfloat>
#include <vector>

#include "mesh/base_mesh.h"

CClearDirection::CClearDirection(Mesh::CBaseMesh *m, const float *w)
    : CConjugateGradient(2, true), chart(), spare(), n(3), dnda(3), dndb(3), current(), mesh(m), weights(w)
{
}

CClearDirection::~CClearDirection() { destroyPlaneFitRecord(chart); }

double CClearDirection::evaluate(int mode, Vector &g, Vector &x, double alpha, Vector &d)
{
    chart.a = x[0] + alpha * d[0];
    chart.b = x[1] + alpha * d[1];
    planeFrameFromCoefficients(chart, n, dnda, dndb);
    const float nf[3] = {float(n[0]), float(n[1]), float(n[2])};
    const float af[3] = {float(dnda[0]), float(dnda[1]), float(dnda[2])};
    const float bf[3] = {float(dndb[0]), float(dndb[1]), float(dndb[2])};
    for (int k = 0; k < 3; ++k)
        current[k] = nf[k];
    if (mode == 1) {
        g[0] = 0.0;
        g[1] = 0.0;
    }
    const int facets = mesh->getFacetCount();
    double f = 0.0;
    for (int l = 0; l < facets; ++l) {
        const float *m = weights + 3 * size_t(l);
        f += double(m[0] * nf[0] + m[1] * nf[1] + m[2] * nf[2]);
        if (mode == 1) {
            g[0] += double(m[0] * af[0] + m[1] * af[1] + m[2] * af[2]);
            g[1] += double(m[0] * bf[0] + m[1] * bf[1] + m[2] * bf[2]);
        }
    }
    if (facets > 0) {
        f /= facets;
        if (mode == 1) {
            g[0] /= facets;
            g[1] /= facets;
        }
    }
    return f;
}

CVector<float, 3> computeClearDirection(Mesh::CBaseMesh *mesh)
{
    CVector<float, 3> result;
    if (!mesh)
        return result;
    const int facets = mesh->getFacetCount();
    if (facets <= 0)
        return result;

    std::vector<float> weights(3 * size_t(facets));
    CVector<float, 3> normal, sum;
    for (int j = 0; j < facets; ++j) {
        const float area = float(mesh->getFacetAreaNormal(j, normal));
        for (int k = 0; k < 3; ++k) {
            weights[3 * size_t(j) + k] = area * normal[k];
            sum[k] += weights[3 * size_t(j) + k];
        }
    }
    sum.normalize();
    for (int k = 0; k < 3; ++k)
        result[k] = float(double(sum[k]) * -1.0);
    if (facets <= 1)
        return result;

    CClearDirection problem(mesh, weights.data());
    problem.chart.setDirection(Vector(double(result[0]), double(result[1]), double(result[2])));
    problem.m_fTarget = -DBL_MAX;
    problem.m_bFiniteDifferences = false;
    Vector x(problem.chart.a, problem.chart.b);
    problem.minimize(x, 100, 0);
    problem.chart.a = x[0];
    problem.chart.b = x[1];
    planeFrameFromCoefficients(problem.chart, problem.n, problem.dnda, problem.dndb);
    for (int k = 0; k < 3; ++k)
        result[k] = float(problem.n[k]);
    return result;
}
