#pragma once
// CFitPointsToVertexNormals: moves every vertex of a flat mesh along its (smoothed) normal by an
// unknown t so that the surface around each vertex faces along that normal. The objective sums,
// over the vertices, the squared part of the moved wedge normals (the cross products of the two
// sides of every polygon at the vertex) that lies across the vertex normal, scaled by twice the
// area around the vertex; boundary vertices keep t = 0. The constructor does all the work: it
// runs the minimisation and adds t times the normal to every vertex's third derived vector.

#include "mesh/flat_mesh.h"
#include "numerics/conjugate_gradient.h"
#include "containers/vector.h"

class CFitPointsToVertexNormals : public CConjugateGradient {
public:
    Vector unknowns;   // t per vertex
    CFlatMesh *mesh;   // not owned
    CFlatMesh::CPolygonLeg *legs;  // the problem's own legs while it runs
    int legCount;

    // Builds and solves the problem with at most maxIterations iterations. A mesh without
    // derived data or vertices gives a problem without unknowns: nothing runs, nothing changes.
    CFitPointsToVertexNormals(CFlatMesh *mesh, int maxIterations);
    ~CFitPointsToVertexNormals() override;

    // Writes "f=" and the current objective value.
    void onIteration(Vector &x, Vector &d) override;
    // The objective at t = x + h d; with mode 1 also its gradient (zero at boundary vertices).
    double evaluate(int mode, Vector &g, Vector &x, double h, Vector &d) override;

private:
    CFitPointsToVertexNormals(const CFitPointsToVertexNormals &) = delete;
    CFitPointsToVertexNormals &operator=(const CFitPointsToVertexNormals &) = delete;
};
