/*
 * Samples a parametric surface on a regular grid spanning its parameter domain and appends one
 * quad per grid cell to a mesh; the control-point variant only scales the cell counts by the net
 * size first.
 */
#include "mesh/surface_tessellation.h"

#include <iostream>
#include <vector>

#include "containers/vertex.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/parametric_geometry.h"

int tessellateSurface(CParametricGeometry *surface, Mesh::CBaseMesh &mesh, int nu, int nv) {
    if (surface == nullptr)
        return 0;
    const int before = mesh.getFacetCount();
    // Counts below 1 become 1, so there is always at least one cell and a 2 x 2 grid of samples.
    nu = nu > 1 ? nu : 1;
    nv = nv > 1 ? nv : 1;
    const Interval u = *surface->domain(0);
    const Interval v = *surface->domain(1);
    // Grid point (i, j) at j (nu + 1) + i.
    std::vector<CLocalVertex3f> grid(std::size_t(nu + 1) * std::size_t(nv + 1));
    for (int i = 0; i <= nu; ++i)
        for (int j = 0; j <= nv; ++j) {
            // s = i / nu runs from 0 at u.lo to 1 at u.hi, and t likewise in v.
            const double s = double(i) / nu, t = double(j) / nv;
            const Vector p = surface->pointAt(s * u.hi + (1.0 - s) * u.lo, t * v.hi + (1.0 - t) * v.lo);
            CLocalVertex3f &g = grid[std::size_t(j) * (nu + 1) + i];
            for (int c = 0; c < 3; ++c)
                g[c] = float(p[c]);
        }
    auto at = [&](int i, int j) -> const CLocalVertex3f & { return grid[std::size_t(j) * (nu + 1) + i]; };
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j)
            if (mesh.addQuad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1), false) < 0)
                std::cout << "Virtual Call addQuad is not Supported !" << std::endl;
    mesh.modified = true;
    // The change in facet count rather than nu * nv, so it reports what the mesh actually gained.
    return mesh.getFacetCount() - before;
}

int tessellateSurfaceByControlPoints(NurbsSurf *surface, Mesh::CBaseMesh &mesh, int a, int b) {
    if (surface == nullptr)
        return 0;
    return tessellateSurface(surface, mesh, a * surface->nuCtrlPts(), b * surface->nvCtrlPts());
}
