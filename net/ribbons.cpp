// Ribbon edges: a network edge whose shape is given (a strip surface along its uvSouth
// side, or a curve) and whose points are markers on it.
#include <iostream>

#include "net/face.h"
#include "net/grid_point.h"
#include "net/point_list.h"
#include "nurbs/boundary_curves.h"
#include "nurbs/nurbs_surf.h"

namespace {

// divisions + 1 parameters evenly over the u domain (none for divisions <= 0).
void appendEvenParameters(ZQ::List<double> &parameters, CParametricGeometry *g, int divisions)
{
    // Example: lo = 0, hi = 1, divisions = 4 appends 0, 0.25, 0.5, 0.75, 1.
    const double lo = g->startU(), hi = g->endU();
    for (int k = 0; divisions > 0 && k <= divisions; ++k)
        parameters.append(lo + (static_cast<double>(k) / divisions) * (hi - lo));
}

double squaredDistance(const CVertex<float, 3> &p, const Vector &q)
{
    double s = 0.0;
    for (int k = 0; k < 3; ++k)
        s += (p.coords[k] - q[k]) * (p.coords[k] - q[k]);
    return s;
}

}  // namespace

bool COffset_PointList::hasRibbon() const { return isRibbon && geometry && geometry->isCurve(); }

int COffset_PointList::setRibbon(NurbsSurf *ribbon, double facetTolerance, int divisions)
{
    // The old geometry is deleted unless it is the ribbon being set again. A null ribbon still
    // marks the list as a ribbon.
    if (geometry && geometry != ribbon) {
        std::cout << "deleting a know Ribbon." << std::endl;
        delete geometry;
    }
    geometry = ribbon;
    if (ribbon) {
        parameters.clear();
        // More than one division forces even spacing. Otherwise the curve is faceted, with even
        // spacing as the fallback when faceting yields nothing.
        if (divisions > 1) {
            appendEvenParameters(parameters, ribbon, divisions);
        } else if (ribbon->isCurve()) {
            if (ribbon->facetCurve(parameters, facetTolerance, false, 2000, false, false, -1.0) <= 0)
                appendEvenParameters(parameters, ribbon, divisions);
        } else if (ribbon->isSurface()) {
            // A surface ribbon is faceted along its uvSouth boundary curve, which is deleted
            // afterwards.
            if (NurbsSurf *south = getBoundaryCurveWithConstraints(ribbon, uvSouth)) {
                if (south->facetCurve(parameters, facetTolerance, false, 2000, false, false, -1.0) <= 0)
                    appendEvenParameters(parameters, ribbon, divisions);
                delete south;
            }
        }
    }
    isRibbon = true;
    bool reversed = false;
    // The ribbon counts as reversed when the first point lies closer to its end than to its start.
    if (ribbon && points.count > 0)
        reversed = squaredDistance(*points[0], ribbon->startPoint()) > squaredDistance(*points[0], ribbon->endPoint());
    if (ribbon) {
        const bool withNormal = ribbon->vKnots && ribbon->vKnots->n > 0;
        // Only the interior parameters become new grid points; the first and last are skipped.
        for (int k = 1; k < parameters.count - 1; ++k) {
            const double t = parameters[k];
            const Vector p = ribbon->pointAt(t, 0.0);
            Tamsid::CGridPoint *g = new Tamsid::CGridPoint();
            for (int c = 0; c < 3; ++c)
                g->coords[c] = static_cast<float>(p[c]);
            // A normal is set only when the ribbon has v knots.
            if (withNormal) {
                const Vector n = ribbon->unitNormalAt(t, 0.0);
                for (int c = 0; c < 3; ++c)
                    g->getNormal()[c] = static_cast<float>(n[c]);
            }
            int after = reversed ? 0 : points.count - 2;
            if (after < -1)
                after = -1;
            points.insert(g, after);
        }
    }
    // Returns the number of intervals between parameters. With no parameters this is -1.
    return parameters.count - 1;
}

void COffset_PointList::setRibbonPiece(NurbsSurf *piece, const ZQ::List<double> &given, int first, int last)
{
    // The copy is taken first because given may be this list's own parameters, which the next line
    // clears.
    const ZQ::List<double> copy(given);
    parameters.clear();
    geometry = piece;
    // Negative indices are skipped, and the loop stops at the end of the copy.
    for (int k = first; k <= last && k < copy.count; ++k) {
        if (k >= 0)
            parameters.append(copy[k]);
    }
    isRibbon = true;
}

void COffset_PointList::updateRibbonParameters()
{
    if (!isRibbon || !geometry)
        return;
    parameters.clear();
    for (int k = 0; k < points.count; ++k) {
        const CVertex<float, 3> &p = *points[k];
        // -1 is appended unless getBoundaryParameter writes t.
        double t = -1.0;
        getBoundaryParameter(Vector(p.coords[0], p.coords[1], p.coords[2]), geometry, t, uvSouth, 0.01);
        parameters.append(t);
    }
}
