#pragma once
// The least-squares sphere through a list of mesh points: Gauss-Newton (CNLS) over the centre and
// the radius, one residual |p - centre| - radius per point.

#include "containers/list.h"
#include "containers/vertex.h"
#include "numerics/sparse_matrix.h"

// The sphere-fit problem over a list of point pointers (not owned). The unknowns are centre x, y,
// z and the radius, in that order.
template <class PointList>
class CSphereFit : public CNLS {
public:
    const PointList *points;
    CVertex<float, 3> centre;      // of the parameters last evaluated
    CVertex<float, 3> difference;  // scratch: point - centre
    double radius;                 // of the parameters last evaluated; -1.0 before any
    double lastResidual;
    double lastDistance;
    bool converged;

    explicit CSphereFit(const PointList *list)
        : CNLS(4, list ? list->count : 0),
          points(list),
          centre(),
          difference(),
          radius(-1.0),
          lastResidual(0.0),
          lastDistance(0.0),
          converged(true)
    {
    }
    ~CSphereFit() override {}

    // Residuals and, with withJacobian, the rows (-(p - centre) / s, -1), s = |p - centre| or
    // 1e-8 when that is not larger. True.
    bool residuals(bool withJacobian, const Vector &x, Vector &r, CSparseMatrix &J) override;
    // Every row: columns 0 .. 3, four values. True.
    bool prepareJacobian(CSparseMatrix &J) override;
};

// Fits a sphere to the points: true when the fit converged (squared gradient norm below 1e-6) to a
// positive radius. Below 4 points there is no fit: centre = the mean of the points (the origin
// for none), radius -1.0, false. Otherwise the outputs are the solver's final parameters, also
// when the answer is false. Each fit appends the line from the mirrored centre to the mean to the
// trace file "c:/tmp/lc.out" (a debug file).
bool fitSphere(const ZQ::List<CVertex<float, 3> *> &points, CVertex<float, 3> &centre, double &radius);
